// The relay's connected-users tab: the console's connected-users list over the
// information service of the server reached through the relay (the main server), and the
// actions of that list carried to that server. The relay itself offers no such service:
// the list then stays empty and the actions do nothing. Main thread only.
#pragma once

#include "console/servers/AffichageAS.h"
#include "console/security/AffichageListeUtilisateurConnecte.h"
#include "console/shell/interfaces/I_Actualisable.h"
#include "console/ui/panels/KVFrame.h"
#include "framework/core/ResourceStrings.h"

class IGestionColonneApplication;
class IServiceInfosServeur;
class TFrameUtilisateurConnecte;
class TGestionServeurAdministre;
class TKVCustomPanelTitre;

KV_RESOURCESTRING(FrameUtilisateursConnectesAS_RS_Titre, "Liste des utilisateurs connectés")
KV_RESOURCESTRING(FrameUtilisateursConnectesAS_RS_ListeNonFournie,
                  "Ce serveur ne fournit pas la liste des utilisateurs connectés.")

// The information service of the entity's peer of attribute mask 2, or of the first peer
// connected to it with that mask; nil when there is none.
TRef<IServiceInfosServeur> ServiceInfosServeurDe(TGestionServeurAdministre* AEntite);

class TActionUtilisateursConnectesAS : public TObjetInterfacable, public virtual IActionAffichageUtilisateurConnecte
{
  KV_CLASSE(TActionUtilisateursConnectesAS, TObjetInterfacable)
  KV_INTERFACES(IActionAffichageUtilisateurConnecte)
  explicit TActionUtilisateursConnectesAS(TGestionServeurAdministre* AEntite);

  // Each one asks the service anew and does nothing without it; the server's
  // exceptions reach the caller.
  void DeconnecterSession(const TGUID& AIdSession, TypeModeDeconnexionApplicatif AMode) override;
  void SetActualisable(IActualisable* AActualisable) override;
  TGUID GetIdentifiant() override;
  void DemanderInfosClients(const TypeSessionsClients& ASessions) override;
  bool AvecDemandeInfosClients() override { return true; }

private:
  TGestionServeurAdministre* FEntite;  // not owned
  TRef<IActualisable> FActualisable;
};

class TFrameUtilisateursConnectesAS : public TKVSkinFrame, public virtual IActualisable
{
  KV_CLASSE(TFrameUtilisateursConnectesAS, TKVSkinFrame)
  KV_INTERFACES(IActualisable)
  TFrameUtilisateursConnectesAS(QWidget* AOwner, TGestionServeurAdministre* AEntite, IGestionColonneApplication* AColonnes);
  ~TFrameUtilisateursConnectesAS() override;

  // The list reloaded from the service, then redrawn.
  void Actualiser() override;

  TFrameUtilisateurConnecte* FrameListe() const { return FFrameListe; }
  TKVCustomPanelTitre* PanelTitreConnections() const { return FPanelTitreConnections; }

private:
  TKVCustomPanelTitre* FPanelTitreConnections = nullptr;
  TFrameUtilisateurConnecte* FFrameListe = nullptr;  // owned (a child)
  TGestionServeurAdministre* FEntite;                // not owned
  bool FAbonne = false;
};

class TInstanciateurUtilisateurConnectesAS : public TInstanciateurFrameAS
{
  KV_CLASSE(TInstanciateurUtilisateurConnectesAS, TInstanciateurFrameAS)
  // AColonnes: the application column's manager handed to every list (may be nil).
  TInstanciateurUtilisateurConnectesAS(TEntiteAdministrable* AEntite, IGestionColonneApplication* AColonnes);

  TKVSkinFrame* Instancier(QWidget* AOwner) override;

private:
  TRef<IGestionColonneApplication> FColonnes;
};
