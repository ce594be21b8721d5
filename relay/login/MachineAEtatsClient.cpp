/*
 * Runs a client connection's states from the main loop. AffecterEtat only queues a target; at each
 * pass the service calls Traiter, which makes one transition through Avancer or, when there is
 * none to make, lets the current state do its idle work. Demarrer must come before Suspendre or
 * Reprendre, and events tell subscribers of each queued target and transition.
 */
#include "relay/login/MachineAEtatsClient.h"

#include "framework/core/ExceptionCourante.h"

KV_CLASSE_IMPL(TServiceIdleClient)
KV_CLASSE_IMPL(TMachineAEtatsClient)

bool TServiceIdleClient::Executer()
{
  if (!FMachine) return true;
  try
  {
    return FMachine->Traiter();
  }
  catch (const Exception&)
  {
    // The states answer their own errors; what reaches here (a subscriber of the
    // machine's events) must not stop the main loop.
    SignalerExceptionCouranteJournalSysteme("Échec d'une étape de machine à états client");
    return true;
  }
}

// The service may be registered this early because Traiter does nothing until Demarrer has set
// FDemarree.
TMachineAEtatsClient::TMachineAEtatsClient(bool ACompteReferences)
    : TObjetInterfacable(ACompteReferences),
      FServiceIdle(NouveauRef<TServiceIdleClient>(this)),
      FGestionnaireEvenements(std::make_unique<TGestionnaireInvocateursMultiples>(geiAbandonner))
{
  TServicesApplication::Ajouter(FServiceIdle.get(), dsiBouclePrincApp, psiIndifferent, true);
}

TMachineAEtatsClient::~TMachineAEtatsClient()
{
  // The service holds a plain pointer to the machine and is reference counted, so it may outlive
  // it; once detached, its step does nothing.
  FServiceIdle->Detacher();
  TServicesApplication::Enlever(FServiceIdle.get());
}

void TMachineAEtatsClient::AfterConstruction()
{
  TObjetInterfacable::AfterConstruction();
  // DeclarerEtats is pure virtual, so the base constructor can't call it. FDeclaree keeps Demarrer
  // from declaring the states a second time.
  DeclarerEtats();
  FDeclaree = true;
}

std::size_t TMachineAEtatsClient::AjouterEtat(TEtatConnexionClient* AEtat)
{
  FEtats.emplace_back(AEtat);
  return FEtats.size() - 1;
}

void TMachineAEtatsClient::Demarrer(TEtatConnexionClient* AInitial)
{
  if (FDemarree) throw Exception(MachineAEtatsClient_RS_DejaDemarree);
  if (!FDeclaree)
  {
    DeclarerEtats();
    FDeclaree = true;
  }
  // Arreter keeps the state it left; without this reset, the first transition after a restart
  // would call Quitter on it again.
  FEtatCourant = nullptr;
  AffecterEtat(AInitial);
  FDemarree = true;
  FSuspendue = false;
  FGestionnaireEvenements->GetInvocateur<TEvenementDemarrage>().Invoquer(AInitial);
}

void TMachineAEtatsClient::Suspendre()
{
  if (!FDemarree) throw Exception(MachineAEtatsClient_RS_NonDemarree);
  // The event goes out before the flag changes, so a subscriber still reads Suspendue() as false;
  // Reprendre follows the same order.
  FGestionnaireEvenements->GetInvocateur<TEvenementSuspension>().Invoquer();
  FSuspendue = true;
}

void TMachineAEtatsClient::Reprendre()
{
  if (!FDemarree) throw Exception(MachineAEtatsClient_RS_NonDemarree);
  FGestionnaireEvenements->GetInvocateur<TEvenementReprise>().Invoquer();
  FSuspendue = false;
}

void TMachineAEtatsClient::Arreter()
{
  if (!FDemarree) return;
  if (FEtatCourant) FEtatCourant->Quitter(nullptr);
  FDemarree = false;
  FGestionnaireEvenements->GetInvocateur<TEvenementArret>().Invoquer();
}

void TMachineAEtatsClient::AffecterEtat(TEtatConnexionClient* AEtat)
{
  // Only the last target is compared. With A and B queued and neither a root, adding B changes
  // nothing, adding A gives A, B, A, and adding a root R leaves R alone.
  if (!FPileEtats.empty() && FPileEtats.back() == AEtat) return;
  if (AEtat && AEtat->EstEtatRacine())
    FPileEtats.assign(1, AEtat);
  else
    FPileEtats.push_back(AEtat);
  FGestionnaireEvenements->GetInvocateur<TEvenementAffectationEtat>().Invoquer(AEtat, FPileEtats);
}

bool TMachineAEtatsClient::Avancer(void* A1, void* A2, void* A3)
{
  if (!FDemarree || FSuspendue || FPileEtats.empty()) return false;
  if (!PeutAvancer(A1, A2, A3)) return false;
  // The target leaves the queue before any state code runs: Quitter or Entrer may queue a root
  // state, which replaces the queue, and a later erase would remove that new target.
  TEtatConnexionClient* nouvel = FPileEtats.front();
  FPileEtats.erase(FPileEtats.begin());
  TEtatConnexionClient* ancien = FEtatCourant;
  FEtatCourant = nouvel;
  if (ancien)
  {
    // An error while leaving goes to the old state's handler; if that handler returns, the new
    // state is still entered.
    try
    {
      ancien->Quitter(nouvel);
    }
    catch (const Exception& e)
    {
      ancien->ErreurEnQuittant(e);
    }
  }
  // A nil target leaves the current state without entering another.
  if (nouvel)
  {
    try
    {
      nouvel->Entrer(ancien);
    }
    catch (const Exception& e)
    {
      nouvel->ErreurEnEntrant(e);
    }
  }
  FGestionnaireEvenements->GetInvocateur<TEvenementTransitionEtat>().Invoquer(ancien, nouvel);
  return true;
}

bool TMachineAEtatsClient::Traiter(void* A1, void* A2, void* A3)
{
  if (!FDemarree || FSuspendue) return true;
  // False after a transition means there is more to do; the new state's idle work waits for a
  // later call.
  if (Avancer(A1, A2, A3)) return false;
  if (!FEtatCourant) return true;
  try
  {
    return FEtatCourant->TraiterIdle();
  }
  catch (const Exception& e)
  {
    FEtatCourant->ErreurIdle(e);
    return true;
  }
}
