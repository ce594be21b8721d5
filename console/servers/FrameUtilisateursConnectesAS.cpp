/*
 * Shows the users connected to the server reached through an administered entity, and carries the
 * list's actions back to that server. The frame and the actions object both find the server
 * through ServiceInfosServeurDe: the frame once, while it is built, the actions anew at each call.
 * Their calls go through the entity's Etat() under the Utilisateurs subject, and the continuation
 * raises what failed. Refreshes from the entity arrive at the frame's Actualiser, which hands them
 * to the inner list.
 */
#include "console/servers/FrameUtilisateursConnectesAS.h"

#include "console/framework/ColonnesUtilisateursConnectes.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/security/FrameUtilisateurConnecte.h"
#include "console/servers/EtatServeurAdministre.h"
#include "console/servers/GestionServeurAdministre.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "framework/peers/I_Interlocuteur.h"

namespace
{
// The peers that answer for the main server.
constexpr std::int32_t MASQUE_SERVEUR_PRINCIPAL = 2;
}  // namespace

// Nil comes back from three places: no entity, no peer matching the mask, or a peer whose proxies
// lack the service. Callers therefore test a single result.
TRef<IServiceInfosServeur> ServiceInfosServeurDe(TGestionServeurAdministre* AEntite)
{
  if (!AEntite) return nullptr;
  TRef<IInterlocuteur> pair = AEntite->GetInterlocuteurServeur(MASQUE_SERVEUR_PRINCIPAL);
  if (!pair) return nullptr;
  return pair->GetListeProxies().TryService<IServiceInfosServeur>();
}

// ---------------------------------------------------------------------------
TActionUtilisateursConnectesAS::TActionUtilisateursConnectesAS(TGestionServeurAdministre* AEntite)
    : TObjetInterfacable(true), FEntite(AEntite)
{
}

void TActionUtilisateursConnectesAS::DeconnecterSession(const TGUID& AIdSession, TypeModeDeconnexionApplicatif AMode)
{
  TRef<IServiceInfosServeur> service = ServiceInfosServeurDe(FEntite);
  if (!service) return;
  // The list is read again once the server disconnected the session; a failure reaches the
  // caller's handling, as it did.
  TRef<TActionUtilisateursConnectesAS> moi(this);
  // The continuation holds moi, so this object outlives the call even if the list lets go of it
  // meanwhile. Lever comes first: a failed disconnection raises there and the list is not read
  // again.
  FEntite->Etat()
      .AppelerSur(service, TypeSujetServeur::Utilisateurs, &IServiceInfosServeur::DeconnecterClientConnecte, AIdSession, AMode)
      .Puis([moi](TReponseAppel<void, TGUID, TypeModeDeconnexionApplicatif>& R) {
        R.Lever();
        if (moi->FActualisable) moi->FActualisable->Actualiser();
      });
}

// Nil is accepted: DeconnecterSession tests the field before refreshing.
void TActionUtilisateursConnectesAS::SetActualisable(IActualisable* AActualisable) { FActualisable = AActualisable; }

TGUID TActionUtilisateursConnectesAS::GetIdentifiant() { return TGUID{}; }

void TActionUtilisateursConnectesAS::DemanderInfosClients(const TypeSessionsClients& ASessions)
{
  // Unlike a disconnection, a successful request refreshes nothing here; the continuation is there
  // only to raise a failure.
  if (TRef<IServiceInfosServeur> service = ServiceInfosServeurDe(FEntite))
    FEntite->Etat()
        .AppelerSur(service, TypeSujetServeur::Utilisateurs, &IServiceInfosServeur::DemanderInfosClients, ASessions)
        .Puis([](TReponseAppel<void, TypeSessionsClients>& R) { R.Lever(); });
}

// ---------------------------------------------------------------------------
TFrameUtilisateursConnectesAS::TFrameUtilisateursConnectesAS(QWidget* AOwner, TGestionServeurAdministre* AEntite,
                                                             IGestionColonneApplication* AColonnes)
    : TKVSkinFrame(AOwner), FEntite(AEntite)
{
  SetName("FrameUtilisateursConnectesAS");
  FPanelTitreConnections = new TKVCustomPanelTitre(this);
  FPanelTitreConnections->SetName("PanelTitreConnections");
  FPanelTitreConnections->SetAlign(alTop);
  FPanelTitreConnections->SetCaption(LoadResString(FrameUtilisateursConnectesAS_RS_Titre));
  TRef<IServiceInfosServeur> service = ServiceInfosServeurDe(FEntite);
  FFrameListe = new TFrameUtilisateurConnecte(this, service.get());
  // A relay that offers no list of its users: the empty list says that, not that nobody is
  // connected.
  if (!service) FFrameListe->ListeConnections()->Grille().SetTexteSiVide(LoadResString(FrameUtilisateursConnectesAS_RS_ListeNonFournie));
  FFrameListe->SetActions(NouveauRef<TActionUtilisateursConnectesAS>(FEntite).get());
  FFrameListe->SetAlign(alClient);
  FFrameListe->SetGestionColonneApplication(AColonnes);
  if (FEntite)
  {
    // Subscribed last, once the inner list exists, so a refresh finds it built. FAbonne records
    // this for the destructor.
    FEntite->AbonnerActualisable(this, false);
    FAbonne = true;
  }
}

TFrameUtilisateursConnectesAS::~TFrameUtilisateursConnectesAS()
{
  // Unsubscribed before the list goes, so the entity cannot refresh a frame half destroyed.
  // Deleting the child by hand is sound, as Qt removes it from its parent's children.
  if (FAbonne && FEntite) FEntite->DesabonnerActualisable(this, false);
  delete FFrameListe;
  FFrameListe = nullptr;
}

void TFrameUtilisateursConnectesAS::Actualiser()
{
  if (FFrameListe) FFrameListe->Actualiser();
}

// ---------------------------------------------------------------------------
TInstanciateurUtilisateurConnectesAS::TInstanciateurUtilisateurConnectesAS(TEntiteAdministrable* AEntite,
                                                                           IGestionColonneApplication* AColonnes)
    : TInstanciateurFrameAS(AEntite), FColonnes(AColonnes)
{
}

// An entity of another type makes the cast yield nil: the frame is still created, with the "not
// provided" text and no subscription.
TKVSkinFrame* TInstanciateurUtilisateurConnectesAS::Instancier(QWidget* AOwner)
{
  return new TFrameUtilisateursConnectesAS(AOwner, dynamic_cast<TGestionServeurAdministre*>(Entite()), FColonnes.get());
}

KV_CLASSE_IMPL(TActionUtilisateursConnectesAS)
KV_CLASSE_IMPL(TFrameUtilisateursConnectesAS)
KV_CLASSE_IMPL(TInstanciateurUtilisateurConnectesAS)
