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
  // One step of work; true when the service has no more immediate work. A step is never
  // entered again while it runs (TEtapeServiceKovalin).
  virtual bool Executer() = 0;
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

class TServiceKovalinBase : public TObjetInterfacable, public virtual IServiceKovalin
{
  KV_CLASSE(TServiceKovalinBase, TObjetInterfacable)
  KV_INTERFACES(IServiceKovalin)
  TServiceKovalinBase() : TObjetInterfacable(true) {}

  bool GetActif() override { return FActif; }
  // Switched on, it is woken: the loop counts it from now.
  void SetActif(bool AActif) override;

protected:
  bool FActif = false;
};

// A step of a service under way, from its start to its end. The main loop runs on during
// some steps (a wait for a process, a mail, a peer's answer runs the loop and the idle
// services): the passes meanwhile skip a service whose step is under way further up the
// stack, so no step is ever entered twice. Main thread only.
class TEtapeServiceKovalin
{
public:
  explicit TEtapeServiceKovalin(IServiceKovalin* AService);
  ~TEtapeServiceKovalin();
  TEtapeServiceKovalin(const TEtapeServiceKovalin&) = delete;
  TEtapeServiceKovalin& operator=(const TEtapeServiceKovalin&) = delete;
  // False: a step of that service is already under way; this one must not run.
  bool Entree() const { return FEntree; }
  // Whether a step of AService is under way.
  static bool EnCours(IServiceKovalin* AService);

private:
  IServiceKovalin* FService;
  bool FEntree;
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
  // AAuPas, given, tells whether one of them goes at that pace (else the delay is a deadline's).
  static std::int64_t ProchainPassage(std::int64_t APas, bool* AAuPas = nullptr);
  // Called after each registration and each Reveiller (one observer; empty: none), on the
  // main thread.
  static void DefinirSurAjout(std::function<void()> AObservateur);
  // Called after each removal (one observer; empty: none): a timer armed for the service
  // that left may now be due too soon.
  static void DefinirSurRetrait(std::function<void()> AObservateur);
  // A service's next pass moved (work came, it was switched on): the loop computes its
  // timer again. Main thread only; a thread calls ReveillerThreadPrincipal.
  static void Reveiller();
  // Deactivates and unregisters every service.
  static void Arreter();
  static void Finaliser();
};
