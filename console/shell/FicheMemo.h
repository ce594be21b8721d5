// A small modal dialog in which the user types or reads a multi-line text, checked for
// spelling. Enter validates unless the caller asks Enter to type a new line; Shift+Enter
// always types one. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "console/ui/forms/KVSkinForm.h"

class TKVButton;
class TKVLabel;
class TKVCustomSkinPanel;
class TKVSpellRichEdit;

KV_RESOURCESTRING(FicheMemo_RS_Memo, "Mémo")
KV_RESOURCESTRING(FicheMemo_RS_LibelleMemo, "Mémo :")
KV_RESOURCESTRING(FicheMemo_RS_Valider, "Valider")
KV_RESOURCESTRING(FicheMemo_RS_Annuler, "Annuler")
KV_RESOURCESTRING(FicheMemo_RS_RetourALaLigne, "Pour insérer un retour à la ligne taper Maj. + Entrée")

class TFicheMemo : public TKVSkinForm
{
  KV_CLASSE(TFicheMemo, TKVSkinForm)
  explicit TFicheMemo(QObject* AOwner = nullptr);

  // Opens the dialog (at AGauche, AHaut unless both are 0, else centred on the main
  // form) with ATexte, at most ALongueurMax characters (0: no limit). True, and the text
  // typed in ATexte, when validated; ATexte is left alone otherwise. AModifiable false
  // shows the text read-only. AAide is shown above the buttons, in italics.
  static bool Saisir(const std::string& ATitre, const std::string& ALibelle, std::int32_t AGauche, std::int32_t AHaut,
                     std::int32_t ALongueurMax, std::string& ATexte, bool AModifiable, const std::string& AAide,
                     bool AEntreeNouvelleLigne);

  TKVCustomSkinPanel* PanelTitre() const { return FPanelTitre; }
  TKVLabel* LabelMemo() const { return FLabelMemo; }
  TKVSpellRichEdit* MemoTexte() const { return FMemoTexte; }
  TKVCustomSkinPanel* PanelBas() const { return FPanelBas; }
  TKVLabel* LabelRetourALaLigne() const { return FLabelRetourALaLigne; }
  TKVButton* BtnValider() const { return FBtnValider; }
  TKVButton* BtnAnnule() const { return FBtnAnnule; }
  bool EntreeNouvelleLigne() const { return FEntreeNouvelleLigne; }
  void SetEntreeNouvelleLigne(bool AValeur) { FEntreeNouvelleLigne = AValeur; }

  // The help line under the memo: AAide, and the reminder of Shift+Enter unless Enter
  // types new lines.
  void DefinirAide(const std::string& AAide);

  // Called when a dialog opens, so that a test can drive it; none by default.
  static void SetObservateurOuverture(std::function<void(TFicheMemo*)> AObservateur);

protected:
  void showEvent(QShowEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
  void AjusterTailleMinimale();

  TKVCustomSkinPanel* FPanelTitreEtMemo = nullptr;
  TKVCustomSkinPanel* FPanelTitre = nullptr;
  TKVLabel* FLabelMemo = nullptr;
  TKVSpellRichEdit* FMemoTexte = nullptr;
  TKVCustomSkinPanel* FPanelBas = nullptr;
  TKVLabel* FLabelRetourALaLigne = nullptr;
  TKVCustomSkinPanel* FPanelBoutons = nullptr;
  TKVButton* FBtnValider = nullptr;
  TKVButton* FBtnAnnule = nullptr;
  bool FEntreeNouvelleLigne = false;
};
