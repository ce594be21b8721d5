// The connected-users list frame: the list of a display table loaded from a server's
// information service, its cells, hints and popup menu, and the disconnection of the
// chosen sessions through its actions object (which carries them to the server): one
// question, then the allowed rows, the sessions read before the first call since each
// call reloads the list; the console's own session cannot be disconnected from it. Main
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/security/AffichageListeUtilisateurConnecte.h"
#include "console/ui/panels/KVFrame.h"

class IGestionColonneApplication;
class TKVSkinListe;

KV_RESOURCESTRING(FrameUtilisateurConnecte_RS_NomListe, "Utilisateurs connectés")
KV_RESOURCESTRING(FrameUtilisateurConnecte_RS_AucunUtilisateur, "Aucun utilisateur n'est connecté.")
KV_RESOURCESTRING(FrameUtilisateurConnecte_RS_OrdonnerParMode, "Ordonner par mode de connexion")
KV_RESOURCESTRING(FrameUtilisateurConnecte_RS_DemanderInfosClients, "Demander infos clients sélectionnés")
KV_RESOURCESTRING(FrameUtilisateurConnecte_RS_DeconnecterZororo_S, "Déconnecter le %s")
KV_RESOURCESTRING(FrameUtilisateurConnecte_RS_DeconnecterServeurHttp_S, "Déconnecter %s")
KV_RESOURCESTRING(FrameUtilisateurConnecte_RS_DeconnecterUtilisateur_S, "Déconnecter l'utilisateur %s")
KV_RESOURCESTRING(FrameUtilisateurConnecte_RS_DeconnecterSelection, "Déconnecter les utilisateurs sélectionnés")
KV_RESOURCESTRING(FrameUtilisateurConnecte_RS_QuestionUtilisateur, "Voulez-vous vraiment déconnecter l'utilisateur")
KV_RESOURCESTRING(FrameUtilisateurConnecte_RS_QuestionZororo, "Voulez-vous vraiment déconnecter le Zororo ?")
KV_RESOURCESTRING(FrameUtilisateurConnecte_RS_QuestionServeurHttp, "Voulez-vous vraiment déconnecter le Serveur HTTP ?")
KV_RESOURCESTRING(FrameUtilisateurConnecte_RS_QuestionServiceWeb, "Voulez-vous vraiment déconnecter le Service Web ?")
KV_RESOURCESTRING(FrameUtilisateurConnecte_RS_QuestionEchangeData, "Voulez-vous vraiment déconnecter le Daleron.data ?")
KV_RESOURCESTRING(FrameUtilisateurConnecte_RS_QuestionSelection,
                  "Voulez-vous vraiment déconnecter les utilisateurs sélectionnés ?")
KV_RESOURCESTRING(FrameUtilisateurConnecte_RS_HintModeExclusif, "Ce client est en mode usage exclusif")
KV_RESOURCESTRING(FrameUtilisateurConnecte_RS_HintModeExclusifVerrouille,
                  "L'état de la connexion de ce client empêche le passage en mode usage exclusif")

struct TypeInfosCell;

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
  // The rows asked of the service without waiting; shown when they land.
  void Actualiser() override;

  // The list's handlers. ALigne: a display rank from 1; ANomCol: a column's name.
  void ListeConnectionsBoutonFamillesClick();
  std::string ListeConnectionsSurAccederHint(std::int32_t ALigne, const std::string& ANomCol);
  bool ListeConnectionsSurForcerHint(std::int32_t ALigne, const std::string& ANomCol);
  std::string ListeConnectionsSurAccederInfoFantome();
  // Asks first (one question), then disconnects the allowed sessions, last first.
  void ListeConnectionsSurSuppression();
  void ListeConnectionsSurTrierColonnes();
  void ListeConnectionsSurDemanderInfosClients();
  // The shared columns take the width the fixed ones leave.
  void KVSkinFramePostResize();
  // The popup menu's items for the current selection (rebuilt before each popup).
  void ConstruireMenu();

  // Neither the application's own session nor a session without a connection's rights.
  bool PeutDeconnecter(const TypeAffUtilisateurConnecte& ALigne) const;
  // A row's cell in a column; false when the number reads no row or the column shows
  // nothing for it. AIndentation: how far the text starts to the right.
  bool InfosCellule(TypeColonneUtilisateurConnecte AColonne, std::uint32_t ANumero, TypeInfosCell& ACell,
                    std::int32_t& AIndentation);
  // The rows of the selection in display order (rows that no longer read are left out).
  std::vector<const TypeAffUtilisateurConnecte*> LignesSelectionnees() const;

  TAffichageListeUtilisateurConnecte& Table() const { return *FTable; }
  TKVSkinListe* ListeConnections() const { return FListe; }
  IActionAffichageUtilisateurConnecte* Actions() const { return FActions.get(); }
  const TGUID& IdentifiantSession() const { return FIdentifiantSession; }

private:
  void AfficherLignes();
  void ConstruireColonnes();

  std::unique_ptr<TAffichageListeUtilisateurConnecte> FTable;
  TKVSkinListe* FListe = nullptr;
  TRef<IServiceInfosServeur> FService;
  TRef<IActionAffichageUtilisateurConnecte> FActions;
  TRef<IGestionColonneApplication> FColonnes;
  TGUID FIdentifiantSession{};
  // 1 or 2; 1 also lets HTTP servers be disconnected. Never changed here.
  std::uint8_t FNiveauAcces = 1;
};
