// The base of the state machines that drive a client connection: it owns its states,
// queues target states and performs one transition per pass of the main loop, from
// an application service. Main thread only: no lock. A state's own enter or leave
// code may queue targets; they are applied at later steps.
#pragma once

#include <cstddef>
#include <memory>
#include <typeinfo>
#include <vector>

#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ServicesApplication.h"
#include "framework/transport/Type_CommIp.h"  // TEtatConnexionClient
#include "relay/login/EvenementsMachineAEtatsClient.h"

KV_RESOURCESTRING(MachineAEtatsClient_RS_DejaDemarree, "Machine à états déjà en marche !!")
KV_RESOURCESTRING(MachineAEtatsClient_RS_NonDemarree, "Machine à états non démarrée !!")

class TMachineAEtatsClient;

// Runs the machine's idle step at each pass of the main loop.
class TServiceIdleClient : public TServiceKovalinBase
{
  KV_CLASSE(TServiceIdleClient, TServiceKovalinBase)
  explicit TServiceIdleClient(TMachineAEtatsClient* AMachine) : FMachine(AMachine) {}
  // True (no more work) when the step raises.
  bool Executer() override;
  void Detacher() { FMachine = nullptr; }

private:
  TMachineAEtatsClient* FMachine;
};

class TMachineAEtatsClient : public TObjetInterfacable
{
  KV_CLASSE(TMachineAEtatsClient, TObjetInterfacable)
  // Registers the idle service on the main loop (active).
  explicit TMachineAEtatsClient(bool ACompteReferences = false);
  ~TMachineAEtatsClient() override;
  // Nouveau runs it: the states are declared once the object is whole.
  void AfterConstruction();

  // The subclass creates its states and adds them with AjouterEtat.
  virtual void DeclarerEtats() = 0;
  virtual bool PeutAvancer(void* /*A1*/, void* /*A2*/, void* /*A3*/) { return true; }
  // Leaves the current state (towards nil) and stops; the current state stays.
  virtual void Arreter();
  // The idle step: true when nothing more is to do right now.
  virtual bool Traiter(void* A1 = nullptr, void* A2 = nullptr, void* A3 = nullptr);

  // Takes ownership; the state's position.
  std::size_t AjouterEtat(TEtatConnexionClient* AEtat);
  // The first owned state of class T or a descendant, else nullptr.
  template <class T>
  T* TrouverEtat() const
  {
    for (const auto& e : FEtats)
      if (auto* t = dynamic_cast<T*>(e.get())) return t;
    return nullptr;
  }
  // Queues AInitial, entered at the first idle step.
  void Demarrer(TEtatConnexionClient* AInitial);
  void Suspendre();
  void Reprendre();
  // Queues a target state: a root state replaces the queue; the same state twice in a
  // row is queued once.
  void AffecterEtat(TEtatConnexionClient* AEtat);
  // At most one transition; true when one was made.
  bool Avancer(void* A1 = nullptr, void* A2 = nullptr, void* A3 = nullptr);

  TEtatConnexionClient* EtatCourant() const { return FEtatCourant; }
  const TypeEtatsConnexionClient& PileEtats() const { return FPileEtats; }
  bool Demarree() const { return FDemarree; }
  bool Suspendue() const { return FSuspendue; }
  TGestionnaireInvocateursMultiples& GestionnaireEvenements() { return *FGestionnaireEvenements; }

private:
  TypeEtatsConnexionClient FPileEtats;
  bool FDemarree = false;
  bool FSuspendue = false;
  bool FDeclaree = false;
  TEtatConnexionClient* FEtatCourant = nullptr;
  TRef<TServiceIdleClient> FServiceIdle;
  std::unique_ptr<TGestionnaireInvocateursMultiples> FGestionnaireEvenements;
  std::vector<TPossede<TEtatConnexionClient>> FEtats;
};
