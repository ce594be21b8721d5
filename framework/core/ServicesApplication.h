// Application services: small steps of periodic or background work run on the main
// thread, each time the program passes through its trigger (main loop or idle).
#pragma once

#include <cstdint>
#include <functional>

#include "framework/core/ClasseFinalisable.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/TypeInfo.h"

KV_ENUM(TypeDeclenchementServiceKovalin, std::uint8_t, dsiBouclePrincApp, dsiIdle)
KV_ENUM(TypePrioriteServiceKovalin, std::uint8_t, psiEnPremier, psiIndifferent, psiEnDernier)

class IServiceKovalin : public virtual IInterface
{
public:
  KV_INTERFACE("{1C4FC6CA-13B2-43DA-896D-A8534D13CB79}")
  virtual bool GetActif() = 0;
  virtual void SetActif(bool AActif) = 0;
  // One step of work; true when the service has no more immediate work.
  virtual bool Executer() = 0;
  // False refuses the entry (the service is already running further up the stack).
  virtual bool Entrer() = 0;
  virtual void Sortir() = 0;
};

// A service whose every piece of work comes with a wake-up of the main loop (posted by the
// thread that brings it): it needs no periodic pass of its own.
class IServiceKovalinSurReveil : public virtual IInterface
{
public:
  KV_INTERFACE("{DAE99389-33C0-4A16-9B52-C727784567A6}")
};

// A service that knows when it next has work: the loop runs it then, not at a pace, and
// again each time TServicesApplication::Reveiller says its work moved (work arrived, it was
// switched on).
class IServiceKovalinEcheance : public virtual IInterface
{
public:
  KV_INTERFACE("{5B0E6D21-8F4A-4C3E-9D27-61A4C0F3B8E2}")
  // The tick count (TickCountActuel, ms) of its next pass; at or before now: at once;
  // INT64_MAX: none until it is woken.
  virtual std::int64_t ProchaineEcheance() = 0;
};

class TServiceKovalinNonReentrant : public TObjetInterfacable, public virtual IServiceKovalin
{
  KV_CLASSE(TServiceKovalinNonReentrant, TObjetInterfacable)
  KV_INTERFACES(IServiceKovalin)
  TServiceKovalinNonReentrant() : TObjetInterfacable(true) {}

  bool GetActif() override { return FActif; }
  // Switched on, it is woken: the loop counts it from now.
  void SetActif(bool AActif) override;
  bool Entrer() override;
  void Sortir() override { --FCompteurEntrees; }

protected:
  bool FActif = false;
  std::int32_t FCompteurEntrees = 0;
};

class TServicesApplication : public TClasseFinalisable
{
public:
  // Moves the service to the list of (trigger, priority); true when it was not registered before.
  static bool Ajouter(IServiceKovalin* AServiceKovalin, TypeDeclenchementServiceKovalin ADeclenchement,
                      TypePrioriteServiceKovalin APriorite, bool AActiverService);
  static bool Enlever(IServiceKovalin* AServiceKovalin);
  // Runs the active services of the trigger; true when each one had no more immediate work.
  static bool Invoquer(TypeDeclenchementServiceKovalin ADeclenchement);
  // True while some service is registered, active or not, that is not woken on demand
  // (IServiceKovalinSurReveil): the loop that runs them needs its timer only then.
  static bool AuMoinsUnService();
  // Milliseconds until the active services next need a pass: the earliest deadline of those
  // that give one (IServiceKovalinEcheance), APas for any other that is not woken on demand;
  // -1 when none needs one until it is woken.
  static std::int64_t ProchainPassage(std::int64_t APas);
  // Called after each registration and each Reveiller (one observer; empty: none), on the
  // main thread.
  static void DefinirSurAjout(std::function<void()> AObservateur);
  // A service's next pass moved (work came, it was switched on): the loop computes its
  // timer again. Main thread only; a thread calls ReveillerThreadPrincipal.
  static void Reveiller();
  // Deactivates and unregisters every service.
  static void Arreter();
  static void Finaliser();
};
