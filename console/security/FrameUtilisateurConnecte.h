// The connected-users list frame: the list of a display table loaded from a server's
// information service, with the commands of its actions object. The least form: the
// list with its columns and the reload; the list's own drawing, hints and disconnection
// dialogue come with the server-security screens. Main thread only.
#pragma once

#include <memory>

#include "console/security/AffichageListeUtilisateurConnecte.h"
#include "console/ui/panels/KVFrame.h"

class IGestionColonneApplication;
class TKVSkinListe;

KV_RESOURCESTRING(FrameUtilisateurConnecte_RS_OrdonnerParMode, "Ordonner par mode de connexion")
KV_RESOURCESTRING(FrameUtilisateurConnecte_RS_DemanderInfosClients, "Demander infos clients sélectionnés")

class TFrameUtilisateurConnecte : public TKVSkinFrame, public virtual IActualisable
{
  KV_CLASSE(TFrameUtilisateurConnecte, TKVSkinFrame)
  KV_INTERFACES(IActualisable)
  // AService may be nil: the list stays empty.
  TFrameUtilisateurConnecte(QWidget* AOwner, IServiceInfosServeur* AService);
  ~TFrameUtilisateurConnecte() override;

  // Subscribes to the actions and keeps their list identifier, then refreshes.
  void SetActions(IActionAffichageUtilisateurConnecte* AActions);
  // Its presence adds the application column, with versions when it manages applications.
  void SetGestionColonneApplication(IGestionColonneApplication* AColonnes);
  // IActualisable: the table reloaded from the service, then the list redrawn.
  void Actualiser() override;

  TAffichageListeUtilisateurConnecte& Table() const { return *FTable; }
  TKVSkinListe* ListeConnections() const { return FListe; }
  IActionAffichageUtilisateurConnecte* Actions() const { return FActions.get(); }
  const TGUID& IdentifiantSession() const { return FIdentifiantSession; }

private:
  void ConstruireColonnes();

  std::unique_ptr<TAffichageListeUtilisateurConnecte> FTable;
  TKVSkinListe* FListe = nullptr;
  TRef<IServiceInfosServeur> FService;
  TRef<IActionAffichageUtilisateurConnecte> FActions;
  TRef<IGestionColonneApplication> FColonnes;
  TGUID FIdentifiantSession{};
};
