// The relay's tab "ADMINISTRATIONDISTANCE": the TCP administration channel switched on or
// off, its port, and the address blocks allowed to reach it (a red warning while the
// channel is on without any block). Every change is written to
// the relay at once, then the screen shows what the relay answers. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/lists/grid/KVInfoColonneClientGraphique.h"
#include "console/servers/AffichageAS.h"
#include "console/shell/interfaces/I_Actualisable.h"
#include "console/ui/panels/KVFrame.h"
#include "framework/core/ResourceStrings.h"
#include "framework/transport/Type_AdresseIP.h"

class TGestionASAdministrationADistance;
class TGestionServeurAdministre;
class TKVButton;
class TKVCheckBox;
class TKVCustomSkinPanel;
class TKVLabel;
class TKVPanelEdit;
class TKVCustomPanelTitre;
using TKVPanelTitre = TKVCustomPanelTitre;
class TKVSkinListe;

KV_RESOURCESTRING(FrameAdministrationADistance_RS_Autoriser, "Autoriser l'administration à distance")
KV_RESOURCESTRING(FrameAdministrationADistance_RS_Port, "Port d'administration TCP")
KV_RESOURCESTRING(FrameAdministrationADistance_RS_Politique, "Paramètres de sécurité")
KV_RESOURCESTRING(FrameAdministrationADistance_RS_Defaut, "Valeurs par défaut")
KV_RESOURCESTRING(FrameAdministrationADistance_RS_InfoSecurite,
                  "Définissez les blocs d'adresses IP autorisées à se connecter au serveur à distance :")
KV_RESOURCESTRING(FrameAdministrationADistance_RS_AucuneAdresse,
                  "Vous n'avez défini aucun bloc d'adresses IP : personne n'est autorisé à se connecter au serveur à "
                  "distance")
KV_RESOURCESTRING(FrameAdministrationADistance_RS_HintConfigurer,
                  "Pour modifier cette valeur, veuillez cocher l'option \"Configurer l'administration\"")
KV_RESOURCESTRING(FrameAdministrationADistance_RS_AjouterBloc, "Ajouter un bloc d'adresses IP")
KV_RESOURCESTRING(FrameAdministrationADistance_RS_BlocAdresses, "Bloc d'adresses IP")
KV_RESOURCESTRING(FrameAdministrationADistance_RS_BlocsAutorises, "Blocs d'adresses IP autorisées")
KV_RESOURCESTRING(FrameAdministrationADistance_RS_DeA_SS, "De %s à %s")
KV_RESOURCESTRING(FrameAdministrationADistance_RS_ImpossibleActiver, "Impossible d'activer l'administration à distance")
KV_RESOURCESTRING(FrameAdministrationADistance_RS_ImpossibleDesactiver,
                  "Impossible de désactiver l'administration à distance")
KV_RESOURCESTRING(FrameAdministrationADistance_RS_ConfirmerDesactiver,
                  "Désactiver l'administration à distance ? Les consoles connectées au relais à distance seront "
                  "déconnectées et ne pourront plus l'atteindre.")
KV_RESOURCESTRING(FrameAdministrationADistance_RS_PortEnregistrement_S, "Enregistrement du port %s...")
KV_RESOURCESTRING(FrameAdministrationADistance_RS_PortNonEnregistre_SS, "Le port %s n'a pas été enregistré : %s")

KV_ENUM(TypeColKVSkinListe1, std::uint8_t, colMasqueIp)

class TFrameAdministrationADistance;

// The list's one column; its drawing and its edit go to the frame.
class TInfoColonneKVSkinListe1 : public TKVInfoColonneSuppressionDefinirColonnesAEradiquer
{
  KV_CLASSE(TInfoColonneKVSkinListe1, TKVInfoColonneSuppressionDefinirColonnesAEradiquer)
  using TKVInfoColonneSuppressionDefinirColonnesAEradiquer::TKVInfoColonneSuppressionDefinirColonnesAEradiquer;

  static TInfoColonneKVSkinListe1& CreateCol(TFrameAdministrationADistance* AFrame, TKVSkinListe& AListe,
                                             TypeColKVSkinListe1 AColonne, std::int32_t ALargeur);

  void DessinerCellule(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override;
  void DessinerCelluleTitre(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override;
  void DessinerCelluleCreation(std::int32_t ACol, std::int32_t ARow, const TRect& ARect,
                               TListORBDrawState AState) override;
  void AppliquerProcedureEdition(std::int32_t ACol, std::int32_t ARow, TypeToucheDeValidation& ATouche,
                                 bool& AContinuer) override;

private:
  TFrameAdministrationADistance* FFrame = nullptr;
  TypeColKVSkinListe1 FColonne = colMasqueIp;
};

class TFrameAdministrationADistance : public TKVSkinFrame, public virtual IActualisable
{
  KV_CLASSE(TFrameAdministrationADistance, TKVSkinFrame)
  KV_INTERFACES(IActualisable)
  TFrameAdministrationADistance(QWidget* AOwner, TGestionServeurAdministre* AEntite);
  ~TFrameAdministrationADistance() override;

  // The display of the manager's last values.
  void Actualiser() override;

  // Handlers.
  void ChkAutoriserClick();
  void KVPanelEditPortClick();
  void BtnDefautClick();
  // The port validated in the in-place input, written with the last switch and address.
  void ChangerPort(std::uint16_t APort);
  // Adds (ALigne 0: the creation line) or replaces (ALigne: the block's 1-based position)
  // with the blocks entered; exposed for the column's edit and the tests.
  void AjouterOuModifierBlocs(std::int32_t ALigne, const std::vector<TypeAdresseIP>& ABlocs);
  void SupprimerBloc(std::int32_t ALigne);
  // The hint of a data row (1-based) and the text carried while dragging it.
  std::string HintBloc(std::int32_t ALigne) const;
  std::string TexteFantome(std::int32_t ALigne) const;

  // The blocks shown, in the list's order.
  std::vector<TypeAdresseIP> Blocs() const;
  TKVCheckBox* ChkAutoriser() const { return FChkAutoriser; }
  TKVPanelEdit* PanelEditPort() const { return FKVPanelEditPort; }
  TKVButton* BtnDefaut() const { return FBtnDefaut; }
  TKVSkinListe* Liste() const { return FKVSkinListe1; }
  TKVLabel* LabelAucuneAdresseDefinie() const { return FLabelAucuneAdresseDefinie; }
  TKVLabel* LabelErreurActivation() const { return FLabelErreurActivation; }
  // Beside the port: a port typed and not yet taken by the relay, or not taken and why.
  TKVLabel* LabelPort() const { return FLabelPort; }
  TGestionASAdministrationADistance* Gestion() const { return FGestion; }

  // Column drawing and edit (ARow: the grid's row).
  void DessinerCellule(std::int32_t ARow, const TRect& ARect);
  void DessinerCelluleTitre(const TRect& ARect);
  void EditerBloc(std::int32_t ARow);

protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;

private:
  class TXiAffichageAdministrationDistance;

  void FrameCreate();
  void ActualiserListe();
  void EcrireListe();
  void Disposer();
  // Writes the channel's switch, address and port; a failure is shown under ATitre.
  void EcrireParametres(bool AActiver, const std::string& AAdresse, std::uint16_t APort, const std::string& ATitre);
  void AfficherPort();

  TKVPanelTitre* FKVPanelTitre = nullptr;
  TKVCheckBox* FChkAutoriser = nullptr;
  TKVCustomSkinPanel* FPanelPrincipal = nullptr;
  TKVLabel* FLblPort = nullptr;
  TKVPanelEdit* FKVPanelEditPort = nullptr;
  TKVLabel* FLblPolitique = nullptr;
  TKVButton* FBtnDefaut = nullptr;
  TKVLabel* FLblInfoSecurite = nullptr;
  TKVSkinListe* FKVSkinListe1 = nullptr;
  TKVLabel* FLabelAucuneAdresseDefinie = nullptr;
  TKVLabel* FLabelErreurActivation = nullptr;
  TKVLabel* FLabelExplication = nullptr;
  TKVLabel* FLabelPort = nullptr;

  TGestionServeurAdministre* FEntite;  // not owned
  TGestionASAdministrationADistance* FGestion = nullptr;  // the entity's
  std::unique_ptr<TXiAffichageAdministrationDistance> FTable;
  bool FAbonne = false;
  // The port typed that the relay has not taken (yet), and why not (empty: still writing).
  std::optional<std::uint16_t> FPortSaisi;
  std::string FErreurPort;
};

class TInstanciateurFrameAdministrationADistance : public TInstanciateurFrameAS
{
  KV_CLASSE(TInstanciateurFrameAdministrationADistance, TInstanciateurFrameAS)
  using TInstanciateurFrameAS::TInstanciateurFrameAS;
  TKVSkinFrame* Instancier(QWidget* AOwner) override;
};
