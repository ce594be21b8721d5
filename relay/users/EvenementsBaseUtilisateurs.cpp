/*
 * Ties subscriber objects to the successive pairs of base object and networked base. A creation
 * event, or a pair that already exists, makes the instantiator build a subscriber and register it
 * in the base object. The subscriber then listens to its networked base, passes on the end of each
 * load and shuts itself down when that base is destroyed. The session-cache subscriber skips this
 * chain and listens to the creation event directly.
 */
#include "relay/users/EvenementsBaseUtilisateurs.h"

#include <utility>

#include "relay/users/BaseUtilisateurs.h"
#include "relay/users/I_GestionBaseUtilisateurs.h"

KV_CLASSE_IMPL(TCustomInstanciateurAbonneEvenementsBaseUtilisateurs)
KV_CLASSE_IMPL(TCustomAbonneEvenementsBaseUtilisateurs)
KV_CLASSE_IMPL(TAbonneGestionCachesSessions)
KV_CLASSE_IMPL(TAbonneGestionCachesSessionsBaseUTI)

TGestionEvenementsBaseUtilisateurs::TGestionEvenementsBaseUtilisateurs(IGestionNetBaseUtilisateurs* AGestionNetBaseUtilisateurs,
                                                                       IInstanciateurAbonneEvenementsBaseUtilisateurs* AInstanciateurAbonne)
    : FInstanciateurAbonne(AInstanciateurAbonne), FGestionNetBaseUtilisateurs(AGestionNetBaseUtilisateurs)
{
  // The handler captures this plain pointer; the FInstanciateurAbonne member keeps the object
  // alive until the destructor has removed the handler.
  IInstanciateurAbonneEvenementsBaseUtilisateurs* instanciateur = FInstanciateurAbonne.get();
  if (TGestionnaireInvocateursMultiples* g = FGestionNetBaseUtilisateurs->GetGestionnaireInvocateurs())
    FAbonnement = g->GetInvocateur<TEvenementCreationBaseUtilisateurs>().Abonner(
        [instanciateur](TBaseXiUTI* ABaseXi, TNetBaseUTI* ANetBase) { instanciateur->AbonnerBase(ABaseXi, ANetBase); });
  // The creation event will not come again for a pair that already exists, so that pair is
  // subscribed by hand.
  if (TBaseXiUTI* b = FGestionNetBaseUtilisateurs->GetBaseXiUTI())
    FInstanciateurAbonne->AbonnerBase(b, FGestionNetBaseUtilisateurs->GetNetBaseUTI());
}

TGestionEvenementsBaseUtilisateurs::~TGestionEvenementsBaseUtilisateurs()
{
  if (TBaseXiUTI* b = FGestionNetBaseUtilisateurs->GetBaseXiUTI()) FInstanciateurAbonne->DesabonnerBase(b);
  if (TGestionnaireInvocateursMultiples* g = FGestionNetBaseUtilisateurs->GetGestionnaireInvocateurs(); g && FAbonnement)
    g->GetInvocateur<TEvenementCreationBaseUtilisateurs>().Desabonner(FAbonnement);
}

// ---------------------------------------------------------------------------

void TCustomInstanciateurAbonneEvenementsBaseUtilisateurs::AbonnerBase(TBaseXiUTI* ABaseXiUTI, TNetBaseUTI* ANetBaseUTI)
{
  TObject* abonne = CreerAbonne(ABaseXiUTI, ANetBaseUTI);
  // The class is known only once the subscriber exists. It is remembered as the key DesabonnerBase
  // uses to find the object again.
  FClasseAbonne = abonne->ClassType();
  ABaseXiUTI->EnregistrerObjet(FClasseAbonne, abonne, true);
}

void TCustomInstanciateurAbonneEvenementsBaseUtilisateurs::DesabonnerBase(TBaseXiUTI* ABaseXiUTI)
{
  // The lookup covers a base that holds no subscriber of this class, and a null class means
  // AbonnerBase never ran.
  if (FClasseAbonne && ABaseXiUTI->ObjetParClasse(FClasseAbonne)) ABaseXiUTI->DeEnregistrerObjet(FClasseAbonne, true);
}

// ---------------------------------------------------------------------------

TCustomAbonneEvenementsBaseUtilisateurs::TCustomAbonneEvenementsBaseUtilisateurs(TBaseXiUTI* ABaseXiUTI, TNetBaseUTI* ANetBaseUTI)
    : TObjetInterfacable(false), FBaseXiUTI(ABaseXiUTI), FNetBaseUTI(ANetBaseUTI)
{
}

TCustomAbonneEvenementsBaseUtilisateurs::~TCustomAbonneEvenementsBaseUtilisateurs() { Retirer(); }

void TCustomAbonneEvenementsBaseUtilisateurs::Demarrer()
{
  if (!FNetBaseUTI) return;
  FAbonnement = FNetBaseUTI->GestionnaireEvenements().GetInvocateur<TEvenementNetBase>().Abonner(
      [this](TNetBase* ANetBase, TypeEvenementNetBase AEvenement) { SurEvenementNetBase(ANetBase, AEvenement); });
  // Activated after the handler is in place. Without a networked base neither step happens.
  Activer(true);
}

void TCustomAbonneEvenementsBaseUtilisateurs::Retirer()
{
  if (FNetBaseUTI && FAbonnement)
    FNetBaseUTI->GestionnaireEvenements().GetInvocateur<TEvenementNetBase>().Desabonner(std::exchange(FAbonnement, 0));
}

void TCustomAbonneEvenementsBaseUtilisateurs::Terminer()
{
  if (!FNetBaseUTI) return;
  Retirer();
  // Cleared before Activer(false), so derived classes find NetBaseUTI() null there. It also makes
  // a second Terminer return at once, so deactivation runs once.
  FNetBaseUTI = nullptr;
  Activer(false);
}

void TCustomAbonneEvenementsBaseUtilisateurs::SurEvenementNetBase(TNetBase* ANetBase, TypeEvenementNetBase AEvenement)
{
  if (AEvenement == evt_FinLectureBase)
    SurFinLectureBase(ANetBase, AEvenement);
  else if (AEvenement == evt_DestructionBase && FNetBaseUTI)
  {
    // BaseXiUTI() still answers while Activer(false) runs; it is cleared only afterwards.
    Terminer();
    FBaseXiUTI = nullptr;
  }
}

// ---------------------------------------------------------------------------

TAbonneGestionCachesSessionsBaseUTI::TAbonneGestionCachesSessionsBaseUTI(IGestionNetBaseUtilisateurs* AGestionNetBaseUtilisateurs)
    : FGestionNetBaseUtilisateurs(AGestionNetBaseUtilisateurs)
{
}

TAbonneGestionCachesSessionsBaseUTI::~TAbonneGestionCachesSessionsBaseUTI() { SetActif(false); }

void TAbonneGestionCachesSessionsBaseUTI::SetActif(bool AActif)
{
  TGestionnaireInvocateursMultiples* g = FGestionNetBaseUtilisateurs ? FGestionNetBaseUtilisateurs->GetGestionnaireInvocateurs() : nullptr;
  if (!g) return;
  auto& invocateur = g->GetInvocateur<TEvenementCreationBaseUtilisateurs>();
  // Any earlier handler is dropped first, so activating twice still leaves one handler and one
  // clearing per new pair.
  if (FAbonnement) invocateur.Desabonner(std::exchange(FAbonnement, 0));
  if (AActif)
    FAbonnement = invocateur.Abonner([this](TBaseXiUTI*, TNetBaseUTI*) {
      // The caches are looked up at each event, because the sessions manager may have set or
      // cleared them since activation.
      if (IGestionCachesSessionsUtilisateurs* caches = GestionCaches()) caches->ViderCachesSessions();
    });
}
