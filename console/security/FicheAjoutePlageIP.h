// The dialog that adds allowed addresses: a block (address and mask length) or an
// interval (first and last address, given back as the fewest blocks that cover it). It
// may be preset with a block. GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/ui/forms/KVSkinForm.h"
#include "framework/core/ResourceStrings.h"
#include "framework/transport/Type_AdresseIP.h"

class TKVButton;
class TKVCustomSkinPanel;
class TKVEdit;
class TKVLabel;
class TKVRadioButton;

KV_RESOURCESTRING(FicheAjoutePlageIP_RS_Titre, "Ajouter des adresses IP autorisées")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_ParBloc, "Bloc d'adresses")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_ParIntervalle, "Intervalle d'adresses")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_Adresse, "Adresse IP")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_Masque, "Longueur du masque")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_Debut, "Première adresse")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_Fin, "Dernière adresse")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_Valider, "Valider")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_Annuler, "Annuler")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_AdresseInvalide, "Adresse invalide")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_MasqueInvalide_D, "La longueur du masque doit être entre 0 et %d")
KV_RESOURCESTRING(FicheAjoutePlageIP_RS_FamillesDifferentes,
                  "Les adresses de début et de fin doivent être du même type (IPv4 ou IPv6)")

class TFicheAjoutePlageIP : public TKVSkinForm
{
  KV_CLASSE(TFicheAjoutePlageIP, TKVSkinForm)
  explicit TFicheAjoutePlageIP(QObject* AOwner = nullptr);

  // Shows the block in the block fields, the block mode chosen.
  void Prerenseigner(const TypeAdresseIP& ABloc);
  // The blocks of the validated entry (each a first address with its block size).
  const std::vector<TypeAdresseIP>& Blocs() const { return FBlocs; }

  // Modal; true with the blocks when validated.
  static bool Saisir(QObject* AOwner, const TypeAdresseIP* APreselection, std::vector<TypeAdresseIP>& ABlocs);

  // Reads the fields into the blocks; false, with a simple message, when they are wrong.
  bool Valider();

  TKVRadioButton* RadioBloc() const { return FRadioBloc; }
  TKVRadioButton* RadioIntervalle() const { return FRadioIntervalle; }
  TKVEdit* EditAdresse() const { return FEditAdresse; }
  TKVEdit* EditMasque() const { return FEditMasque; }
  TKVEdit* EditDebut() const { return FEditDebut; }
  TKVEdit* EditFin() const { return FEditFin; }
  TKVButton* BtnOK() const { return FBtnOK; }
  TKVButton* BtnAnnuler() const { return FBtnAnnuler; }

  // Called when a dialog opens, so that a test can drive it; none by default.
  static void SetObservateurOuverture(std::function<void(TFicheAjoutePlageIP*)> AObservateur);

protected:
  void showEvent(QShowEvent* AEvenement) override;

private:
  void MettreAJourModes();

  TKVRadioButton* FRadioBloc = nullptr;
  TKVRadioButton* FRadioIntervalle = nullptr;
  TKVLabel* FLabelAdresse = nullptr;
  TKVEdit* FEditAdresse = nullptr;
  TKVLabel* FLabelMasque = nullptr;
  TKVEdit* FEditMasque = nullptr;
  TKVLabel* FLabelDebut = nullptr;
  TKVEdit* FEditDebut = nullptr;
  TKVLabel* FLabelFin = nullptr;
  TKVEdit* FEditFin = nullptr;
  TKVCustomSkinPanel* FPanelBoutons = nullptr;
  TKVButton* FBtnOK = nullptr;
  TKVButton* FBtnAnnuler = nullptr;
  std::vector<TypeAdresseIP> FBlocs;
};
