// The dialog that adds addresses allowed to administer the relay from afar: a block (its
// first address and a mask among those that keep that address first) or an interval (first
// and last address, given back as the fewest blocks that cover it exactly). Addresses are
// typed in place over their fields; an interval's two ends must be of one kind, and the
// top address never proposes a next one (it would wrap to the bottom and, swapped, allow
// everything). May be preset with a block. GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/ui/forms/KVSkinForm.h"
#include "framework/core/ResourceStrings.h"
#include "framework/transport/Type_AdresseIP.h"

class TKVButton;
class TKVComboBox;
class TKVGroupBox;
class TKVLabel;
class TKVListBox;
class TKVPanelEdit;
class TKVRadioButton;
class TKVCustomSkinPanel;

KV_RESOURCESTRING(FicheAjoutePlageIP_RS_Titre, "Configuration des IP autorisées")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_ParBloc, "Par bloc")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_ParPlage, "Par plage")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_InformationsBloc,
                  "Saisir le bloc d'adresses IP que vous souhaitez autoriser à "
                  "se connecter au serveur à distance :")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_AdresseDebut, "Première adresse IP du bloc")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_HintAdresseDebut, "Saisir la première adresse du bloc")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_Masque, "Masque")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_HintMasque, "Saisir le masque de sous réseau")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_InformationsPlage,
                  "Saisir la plage d'adresses IP que vous souhaitez autoriser "
                  "à se connecter au serveur à distance :")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_PlageDebut, "Première adresse IP de la plage autorisée")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_HintPlageDebut, "Saisir la première adresse de la plage")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_PlageFin, "Dernière adresse IP de la plage autorisée")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_HintPlageFin, "Saisir la dernière adresse de la plage")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_PlagesAutorisees, "Plages d'adresses IP converties en blocs")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_HintMasquesAAjouter,
                  "Cette liste contient les blocs nécessaires pour autoriser "
                  "toutes les adresses IP de la plage")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_Valider, "Valider")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_Annuler, "Annuler")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_AdresseInvalide, "Adresse invalide")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_FamillesDifferentes,
                  "Les adresses de début et de fin doivent être du même type (IPv4 ou IPv6)")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_UneAdresse_S,
                  "L'adresse %s sera autorisée à se connecter au serveur à distance.")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_Adresses_SS,
                  "Les adresses allant de %s à %s seront autorisées à se "
                  "connecter au serveur à distance.")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_CetteAdresse, "(Cette adresse seulement)")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_ClasseC, "(Adresse classe C)")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_ClasseB, "(Adresse classe B)")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_ClasseA, "(Adresse classe A)")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_Toutes, "(Toutes les adresses)")

class TFicheAjoutePlageIP : public TKVSkinForm
{
  KV_CLASSE(TFicheAjoutePlageIP, TKVSkinForm)
  explicit TFicheAjoutePlageIP(QObject* AOwner = nullptr);

  // A non-empty block fills both pages (the block with its mask; the interval from its
  // first to its last address); an empty one leaves the dialog blank.
  void SetBloc(const TypeAdresseIP& ABloc);
  // Block page: the block typed; interval page: one block per line of the list.
  std::vector<TypeAdresseIP> GetBlocs() const;

  // Modal: create, preset, show; true with the blocks when validated.
  static bool Saisir(QObject* AOwner, const TypeAdresseIP* APreselection, std::vector<TypeAdresseIP>& ABlocs);
  // Called when a dialog of Saisir opens, so that a test can drive it; none by default.
  static void SetObservateurOuverture(std::function<void(TFicheAjoutePlageIP*)> AObservateur);

  // The text of an address field confirmed: what a click on the field and the in-place
  // input end in (false, after "Adresse invalide", for a text refused).
  bool ConfirmerAdresseBloc(const std::string& ATexte);
  bool ConfirmerDebutPlage(const std::string& ATexte);
  bool ConfirmerFinPlage(const std::string& ATexte);

  // The mask item texts for an address, widest mask first ("/n", then for IPv4 the dotted
  // mask and a label for the usual ones, separated by ";").
  static std::vector<std::string> TextesMasques(const TypeAdresseIP& AAdresse);

  TKVRadioButton* RadioBloc() const { return FRadioBloc; }
  TKVRadioButton* RadioPlage() const { return FRadioPlage; }
  TKVCustomSkinPanel* PanelBloc() const { return FPanelBloc; }
  TKVCustomSkinPanel* PanelPlage() const { return FPanelPlage; }
  TKVPanelEdit* EditIPDebut() const { return FEditIPDebut; }
  TKVComboBox* ComboMasque() const { return FComboMasque; }
  TKVLabel* LabelIndication() const { return FLblIndication; }
  TKVPanelEdit* EditPlageDebut() const { return FEditPlageDebut; }
  TKVPanelEdit* EditPlageFin() const { return FEditPlageFin; }
  TKVLabel* LabelPlagesAutorisees() const { return FLblPlagesAutorisees; }
  TKVListBox* ListeMasques() const { return FListeMasques; }
  TKVButton* BtnOk() const { return FBtnOk; }
  TKVButton* BtnAnnuler() const { return FBtnAnnuler; }
  // The lines of the interval's blocks.
  std::vector<std::string> LignesBlocs() const;

protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
  void RadioConfigClick(bool ABloc);
  void KVPanelEditIPDebutClick();
  void KVPanelEditPlageClick(TKVPanelEdit* AChamp);
  void RemplirMasques(const std::string& AAdresse, const std::string& APrefixe);
  void MettreAJourIndication();
  void CalculerBlocs();
  // The item width of the mask list, measured once per address width.
  std::int32_t LargeurItemMasque(TCanvas& ACanvas);
  void DessinerItemMasque(TCanvas& ACanvas, std::int32_t AIndex, const TRect& ARect, bool AFerme);

  TKVRadioButton* FRadioBloc = nullptr;
  TKVRadioButton* FRadioPlage = nullptr;
  TKVGroupBox* FGroupe = nullptr;
  TKVCustomSkinPanel* FPanelBloc = nullptr;
  TKVLabel* FLblInformationsBloc = nullptr;
  TKVLabel* FLblAdresseDebut = nullptr;
  TKVPanelEdit* FEditIPDebut = nullptr;
  TKVLabel* FLblBarre = nullptr;
  TKVLabel* FLblMasque = nullptr;
  TKVComboBox* FComboMasque = nullptr;
  TKVLabel* FLblIndication = nullptr;
  TKVCustomSkinPanel* FPanelPlage = nullptr;
  TKVLabel* FLblInformationsPlage = nullptr;
  TKVLabel* FLblPlageDebut = nullptr;
  TKVPanelEdit* FEditPlageDebut = nullptr;
  TKVLabel* FLblPlageFin = nullptr;
  TKVPanelEdit* FEditPlageFin = nullptr;
  TKVLabel* FLblPlagesAutorisees = nullptr;
  TKVListBox* FListeMasques = nullptr;
  TKVButton* FBtnOk = nullptr;
  TKVButton* FBtnAnnuler = nullptr;
  std::int32_t FColonne2 = -1, FColonne3 = -1, FLargeurIPv4 = -1, FLargeurIPv6 = -1;
};
