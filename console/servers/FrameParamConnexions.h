// The relay's tab "PARAMETRESCONNEXION": its publication to the client programs (TCP port,
// UDP announce with its port and multicast group, the machine's addresses), editable only
// while the relay is out of service; each change goes to the relay at once. Main thread only.
// A value typed stays in its field, marked beneath the boxes, until the relay has taken it;
// one it did not take stays there with why.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "console/servers/AffichageAS.h"
#include "console/shell/interfaces/I_Actualisable.h"
#include "console/ui/panels/KVFrame.h"

class TGestionASPublicationZororo;
class TGestionServeurAdministre;
class TOccupationEcran;
class TKVButton;
class TKVCheckBoxGroupBox;
class TKVGroupBox;
class TKVLabel;
class TKVListBox;
class TKVPanelEdit;
class TKVCustomPanelTitre;
class TKVCustomSkinPanel;

KV_RESOURCESTRING(FrameParamConnexions_RS_TitreConnexions, "Paramètres de publication")
KV_RESOURCESTRING(FrameParamConnexions_RS_PortUDP, "Port UDP :")
KV_RESOURCESTRING(FrameParamConnexions_RS_PortTCP, "Port TCP :")
KV_RESOURCESTRING(FrameParamConnexions_RS_ActiverUDP, "Connexion par recherche automatique du relais")
KV_RESOURCESTRING(FrameParamConnexions_RS_AccesDirect, "Accès direct au relais")
KV_RESOURCESTRING(FrameParamConnexions_RS_Message,
                  "Pour modifier les paramètres de publication, veuillez arrêter la mise en service du relais.")
KV_RESOURCESTRING(FrameParamConnexions_RS_CommentaireUDP,
                  "À saisir dans les paramètres de connexion du client pour une recherche automatique des relais "
                  "accessibles.")
KV_RESOURCESTRING(FrameParamConnexions_RS_CommentaireTCP,
                  "À saisir dans les paramètres de connexion du client pour une connexion directe au relais.")
KV_RESOURCESTRING(FrameParamConnexions_RS_GroupeMulticast, "Adresse groupe multicast :")
KV_RESOURCESTRING(FrameParamConnexions_RS_Defaut, "Valeurs par défaut")
KV_RESOURCESTRING(FrameParamConnexions_RS_AideCocher_S, "Pour modifier la valeur, veuillez cocher \"%s\"")
KV_RESOURCESTRING(FrameParamConnexions_RS_AdresseIP, "Adresse IP :")
KV_RESOURCESTRING(FrameParamConnexions_RS_AdressesIP, "Adresses IP :")
KV_RESOURCESTRING(FrameParamConnexions_RS_AdresseInvalide_S, "Adresse de type IPV4 invalide : %s")
KV_RESOURCESTRING(FrameParamConnexions_RS_Enregistrement_SS, "%s %s : enregistrement de la valeur...")
KV_RESOURCESTRING(FrameParamConnexions_RS_NonEnregistre_SSS, "%s %s : valeur non enregistrée. %s")

class TFrameParamConnexions : public TKVSkinFrame, public virtual IActualisable
{
  KV_CLASSE(TFrameParamConnexions, TKVSkinFrame)
  KV_INTERFACES(IActualisable)
  // A display refreshable of AZororo from here to the destructor. Raises when the entity
  // has no publication companion.
  TFrameParamConnexions(QWidget* AOwner, TGestionServeurAdministre* AZororo);
  ~TFrameParamConnexions() override;

  // From the publication companion's last values.
  void Actualiser() override;

  TKVCustomSkinPanel* PanelPrincipal() const { return FPanelPrincipal; }
  TKVCustomPanelTitre* PanelTitreConnexions() const { return FPanelTitreConnexions; }
  TKVLabel* LabelMessage() const { return FLabelMessage; }
  TKVButton* BtnDefaut() const { return FBtnDefaut; }
  TKVGroupBox* GroupBoxPortTCP() const { return FGroupBoxPortTCP; }
  TKVPanelEdit* PanelSaisiePortDEcouteTCP() const { return FPanelSaisiePortDEcouteTCP; }
  TKVLabel* LabelPourInformations() const { return FLabelPourInformations; }
  TKVListBox* ListAdressesIp() const { return FListAdressesIp; }
  TKVCheckBoxGroupBox* GroupBoxPortUDP() const { return FGroupBoxPortUDP; }
  TKVPanelEdit* PanelSaisiePortDEcouteUDP() const { return FPanelSaisiePortDEcouteUDP; }
  TKVPanelEdit* EditAdresseMulticastIPV4() const { return FEditAdresseMulticastIPV4; }
  TKVLabel* LabelGroupeMulticastIPV4() const { return FLabelGroupeMulticastIPV4; }
  // Under the boxes: the values typed that the relay has not taken (yet), and why not.
  TKVLabel* LabelSaisies() const { return FLabelSaisies; }

  // The edits, as the controls' events run them.
  void SurClicActiverUDP();
  void SurClicPort(TKVPanelEdit* AChamp);
  void SurClicAdresseMulticast();
  // A validated multicast text: refused before any call unless it reads as IPv4.
  void ValiderAdresseMulticast(const std::string& ATexte);
  void SurClicDefaut();

protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
  void Construire();
  void Disposer();
  // A value typed, shown and marked in AChamp until the relay has taken it.
  void Retenir(TKVPanelEdit* AChamp, const std::string& ATexte);
  // The relay's answer to the value ATexte of AChamp (a later value typed there is its own).
  void Conclure(TKVPanelEdit* AChamp, const std::string& ATexte, bool AReussi, const std::string& AErreur);
  void AfficherSaisies();

  TGestionServeurAdministre* FZororo;  // not owned
  TGestionASPublicationZororo* FGestion = nullptr;  // the entity's
  TOccupationEcran* FOccupation = nullptr;  // a child
  TKVCustomSkinPanel* FPanelPrincipal = nullptr;
  TKVCustomPanelTitre* FPanelTitreConnexions = nullptr;
  TKVLabel* FLabelMessage = nullptr;
  TKVButton* FBtnDefaut = nullptr;
  TKVGroupBox* FGroupBoxPortTCP = nullptr;
  TKVLabel* FLabelPortDEcouteTCP = nullptr;
  TKVPanelEdit* FPanelSaisiePortDEcouteTCP = nullptr;
  TKVLabel* FLabelPourInformations = nullptr;
  TKVListBox* FListAdressesIp = nullptr;
  TKVLabel* FLabelCommentaireTCP = nullptr;
  TKVCheckBoxGroupBox* FGroupBoxPortUDP = nullptr;
  TKVLabel* FLabelPortDEcouteUDP = nullptr;
  TKVPanelEdit* FPanelSaisiePortDEcouteUDP = nullptr;
  TKVLabel* FLabelGroupeMulticastIPV4 = nullptr;
  TKVPanelEdit* FEditAdresseMulticastIPV4 = nullptr;
  TKVLabel* FLabelCommentaireUDP = nullptr;
  TKVLabel* FLabelSaisies = nullptr;
  bool FAbonne = false;
  // The values typed the relay has not taken: the text, and why not (empty: still writing).
  struct TSaisieNonPrise
  {
    std::string Texte;
    std::string Erreur;
  };
  std::map<const TKVPanelEdit*, TSaisieNonPrise> FSaisies;
};

class TInstanciateurFrameParametresConnexionZororo : public TInstanciateurFrameAS
{
  KV_CLASSE(TInstanciateurFrameParametresConnexionZororo, TInstanciateurFrameAS)
  explicit TInstanciateurFrameParametresConnexionZororo(TEntiteAdministrable* AEntite);

  TKVSkinFrame* Instancier(QWidget* AOwner) override;
};
