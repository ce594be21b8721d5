// The multicast invoker of an interface event: it hands out a reference of the interface
// (its trigger) and every call made through it reaches each subscriber in turn with the
// same call record. Subscribers are interface references; one may act for a key only
// (a connection identifier), reached by InvoquerPour without walking the others.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <unordered_map>
#include <vector>

#include "framework/core/ConcentrateurDInterface.h"
#include "framework/core/GestionnaireInvocateursMultiples.h"

class IAvecInfoServiceInvocable : public virtual IInterface
{
public:
  KV_INTERFACE("{3E2A7C61-5B0F-4D8E-9C21-7A4F1D6B8E03}")
  virtual TRef<IInfoServiceInvocable> GetInfoServiceInvocable() = 0;
};

class IInvocateurMultiple : public virtual IInterface
{
public:
  KV_INTERFACE("{A0C4E7D2-1F36-4B59-8E7A-2D9C5B1F0634}")
  // The multicast interface to call.
  virtual TRef<IInterface> GetDeclencheur() = 0;
  virtual std::int32_t NombreAbonnes() = 0;
  // False when already subscribed.
  virtual bool Abonner(IInterface* AAbonne, bool ATete) = 0;
  // False when it was not subscribed.
  virtual bool Desabonner(IInterface* AAbonne) = 0;
  virtual void Vider() = 0;
  virtual void Suspendre() = 0;
  virtual void Reprendre() = 0;
};

class TObjInvocateurMultipleInterface;

// The generated multicast interface: calls past _Release go to the invoker.
class TConcentrateurInvocateurMultiple : public TConcentrateurDInterface
{
  KV_CLASSE(TConcentrateurInvocateurMultiple, TConcentrateurDInterface)
  TConcentrateurInvocateurMultiple(IInfoServiceInvocable* ADescription, TObjInvocateurMultipleInterface* AInvocateur);
  std::int32_t TraiterAppel(std::int32_t AIndiceMethode, TAppel& AAppel) override;
  void Detacher() { FInvocateur = nullptr; }

private:
  TObjInvocateurMultipleInterface* FInvocateur;  // cleared when the invoker goes
};

class TObjInvocateurMultipleInterface : public TObjetInterfacable,
                                        public TInvocateurMultipleBase,
                                        public virtual IAvecInfoServiceInvocable,
                                        public virtual IInvocateurMultiple
{
  KV_CLASSE(TObjInvocateurMultipleInterface, TObjetInterfacable)
  KV_INTERFACES(IAvecInfoServiceInvocable, IInvocateurMultiple)
  // Without a queue the invoker makes and owns its own.
  TObjInvocateurMultipleInterface(IInfoServiceInvocable* ADescription, TypeGestionExceptionInvocationMultiple AGestion,
                                  TPileInvocationsMultiples* APile = nullptr, bool APileGeree = false);
  ~TObjInvocateurMultipleInterface() override;

  // IAvecInfoServiceInvocable
  TRef<IInfoServiceInvocable> GetInfoServiceInvocable() override { return FDescription; }
  // IInvocateurMultiple
  TRef<IInterface> GetDeclencheur() override;
  std::int32_t NombreAbonnes() override { return static_cast<std::int32_t>(FAbonnes.Nombre()); }
  bool Abonner(IInterface* AAbonne, bool ATete) override { return AbonnerPourCle(std::nullopt, AAbonne, ATete) != 0; }
  bool Desabonner(IInterface* AAbonne) override;
  void Vider() override
  {
    FAbonnes.Vider();
    FIdentDAbonne.clear();
    FAbonneDIdent.clear();
  }
  void Suspendre() override { TInvocateurMultipleBase::Suspendre(); }
  void Reprendre() override { TInvocateurMultipleBase::Reprendre(); }

  // With a key, only InvoquerPour(that key) and calls for every key reach it. The
  // identifier (0 when already subscribed) unsubscribes it.
  std::uint64_t AbonnerPourCle(std::optional<std::int64_t> ACle, IInterface* AAbonne, bool ATete = false);
  void DesabonnerIdent(std::uint64_t AIdent);

  // The trigger as I (the interface the invoker was made for).
  template <class I>
  I& Declencheur()
  {
    return *static_cast<I*>(FPointeurDeclencheur);
  }
  // Calls made through the trigger inside AAppel reach the subscribers of ACle and those
  // without a key; calls that subscribers make in turn are not keyed.
  template <class I, class F>
  void InvoquerPour(std::int64_t ACle, F&& AAppel)
  {
    TCleEnCours c(*this, ACle);
    AAppel(Declencheur<I>());
  }

  // Called by the generated interface.
  void Diffuser(std::int32_t AIndiceMethode, TAppel& AAppel);

private:
  class TLivraison;
  struct TCleEnCours
  {
    TCleEnCours(TObjInvocateurMultipleInterface& I, std::int64_t ACle) : FI(I), FAvant(std::exchange(I.FCle, ACle)) {}
    ~TCleEnCours() { FI.FCle = FAvant; }
    TCleEnCours(const TCleEnCours&) = delete;
    TCleEnCours& operator=(const TCleEnCours&) = delete;
    TObjInvocateurMultipleInterface& FI;
    std::optional<std::int64_t> FAvant;
  };

  TRef<IInfoServiceInvocable> FDescription;
  TRef<TConcentrateurInvocateurMultiple> FConcentrateur;
  TRef<IInterface> FDeclencheur;
  void* FPointeurDeclencheur = nullptr;
  TListeAbonnes<TRef<IInterface>> FAbonnes;
  // Each subscriber's subscription both ways: a subscription or its removal costs the
  // same with ten or ten thousand subscribers (one per connection of a server).
  std::unordered_map<IInterface*, std::uint64_t> FIdentDAbonne;
  std::unordered_map<std::uint64_t, IInterface*> FAbonneDIdent;
  std::optional<std::int64_t> FCle;
  std::vector<TLivraison*> FLibres;
};

// An invoker for an event type: an interface type gives a TObjInvocateurMultipleInterface
// on its description; any other kind gives nothing (method events are tag structs).
TRef<TObjInvocateurMultipleInterface> CreerInvocateurMultiple(PTypeInfo ATypeInfo, TypeGestionExceptionInvocationMultiple AGestion,
                                                              TPileInvocationsMultiples* APile = nullptr, bool APileGeree = false);
TRef<TObjInvocateurMultipleInterface> CreerInvocateurMultiple(IInfoServiceInvocable* ADescription,
                                                              TypeGestionExceptionInvocationMultiple AGestion,
                                                              TPileInvocationsMultiples* APile = nullptr, bool APileGeree = false);
