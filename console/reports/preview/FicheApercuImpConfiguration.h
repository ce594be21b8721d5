// The page-range and copies dialog of the print preview: all pages, the current page or a
// range, and the number of copies. Its answers travel in a TDocumentImprime it owns.
#pragma once

#include <cstdint>
#include <memory>

#include "console/ui/forms/KVSkinForm.h"
#include "framework/core/ResourceStrings.h"

// Forward declarations suffice because this header handles the controls by pointer alone; code
// that calls a control's methods must include its own header.
class TKVButton;
class TKVEdit;
class TKVGroupBox;
class TKVLabel;
class TKVRadioButton;
// Declared under its real name: TKVSkinPanel is an alias, and a class declared with that name
// would clash with it.
class TKVCustomSkinPanel;
using TKVSkinPanel = TKVCustomSkinPanel;

// These are fragments that FormShow joins, adding the blanks and parentheses itself, so a
// translation should carry neither.
KV_RESOURCESTRING(FicheApercuImpConfiguration_RS_PagesAImprimer, "Pages à imprimer")
KV_RESOURCESTRING(FicheApercuImpConfiguration_RS_SelectionDePages, "Sélection de pages")
KV_RESOURCESTRING(FicheApercuImpConfiguration_RS_Toutes, "Toutes")
KV_RESOURCESTRING(FicheApercuImpConfiguration_RS_PageCourante, "Page courante")
KV_RESOURCESTRING(FicheApercuImpConfiguration_RS_Numero, "n°")
KV_RESOURCESTRING(FicheApercuImpConfiguration_RS_Pages, "Pages")
KV_RESOURCESTRING(FicheApercuImpConfiguration_RS_De, "de")
KV_RESOURCESTRING(FicheApercuImpConfiguration_RS_A, "à")
KV_RESOURCESTRING(FicheApercuImpConfiguration_RS_NbCopies, "Nb. de copies")
KV_RESOURCESTRING(FicheApercuImpConfiguration_RS_Fermer, "Fermer")
KV_RESOURCESTRING(FicheApercuImpConfiguration_RS_Imprimer, "Imprimer")

// What the dialog is given and answers.
class TDocumentImprime
{
public:
  // The form reads NombrePage and PageCourante and does not write them; it writes the two bounds,
  // the copy count and the print flag. The setters store what they are given: the limits on typed
  // values are kept by the form's Edit...Change handlers, not here.
  std::int32_t NombrePage() const { return FNombrePage; }
  void SetNombrePage(std::int32_t AValeur) { FNombrePage = AValeur; }
  std::int32_t PremierePage() const { return FPremierePage; }
  void SetPremierePage(std::int32_t AValeur) { FPremierePage = AValeur; }
  std::int32_t DernierePage() const { return FDernierePage; }
  void SetDernierePage(std::int32_t AValeur) { FDernierePage = AValeur; }
  std::int32_t PageCourante() const { return FPageCourante; }
  void SetPageCourante(std::int32_t AValeur) { FPageCourante = AValeur; }
  std::int32_t NombreCopie() const { return FNombreCopie; }
  void SetNombreCopie(std::int32_t AValeur) { FNombreCopie = AValeur; }
  // The user asked to print from the dialog.
  bool ImprimerDepuisConfig() const { return FImprimerDepuisConfig; }
  void SetImprimerDepuisConfig(bool AValeur) { FImprimerDepuisConfig = AValeur; }

private:
  // Zero pages goes with bounds of 0 and 0, the same values the form sets for an empty document.
  std::int32_t FNombrePage = 0;
  std::int32_t FPremierePage = 0;
  std::int32_t FDernierePage = 0;
  // Numbered from 1 like the bounds, as the current page is copied to both of them unchanged.
  std::int32_t FPageCourante = 0;
  std::int32_t FNombreCopie = 0;
  // Stays false until BoutonImprimerClick runs; within the form, the two buttons are what write
  // it.
  bool FImprimerDepuisConfig = false;
};

// A caller fills Document(), shows the form, then reads the answers from the same object.
class TFicheApercuImpConfiguration : public TKVSkinForm
{
  KV_CLASSE(TFicheApercuImpConfiguration, TKVSkinForm)
  explicit TFicheApercuImpConfiguration(QObject* AOwner = nullptr);
  ~TFicheApercuImpConfiguration() override;

  // Gives modifiable access even from a const form, as the constness of a unique_ptr does not
  // extend to its object. The reference is valid only while the form exists.
  TDocumentImprime& Document() const { return *FDocument; }

  // The accessors lend the form's controls; a caller must not delete them.
  TKVLabel* LabelNombreCopies() const { return FLabelNombreCopies; }
  TKVGroupBox* GroupBoxSelectionPage() const { return FGroupBoxSelectionPage; }
  TKVLabel* LabelA() const { return FLabelA; }
  TKVRadioButton* RadioBoutonToutesLesPages() const { return FRadioBoutonToutesLesPages; }
  TKVRadioButton* RadioBoutonPageEnCours() const { return FRadioBoutonPageEnCours; }
  TKVRadioButton* RadioBoutonPagesChoisies() const { return FRadioBoutonPagesChoisies; }
  TKVEdit* EditPremierePageImp() const { return FEditPremierePageImp; }
  TKVEdit* EditDernierePageImp() const { return FEditDernierePageImp; }
  TKVButton* BoutonFermer() const { return FBoutonFermer; }
  TKVEdit* EditNombreCopies() const { return FEditNombreCopies; }
  TKVButton* BoutonImprimer() const { return FBoutonImprimer; }

  // The handlers, public so that a caller or a test runs them as the controls do.
  void FormShow();
  // The three radio handlers set the range in FDocument without touching the checked state of the
  // buttons.
  void RadioBoutonToutesLesPagesClick();
  void RadioBoutonPageEnCoursClick();
  void RadioBoutonPagesChoisiesClick();
  // On leaving the edits.
  void EditPremierePageImpChange();
  // Needs up-to-date PremierePage and NombrePage in the document, which bound the accepted value.
  void EditDernierePageImpChange();
  void EditNombreCopiesChange();
  void BoutonImprimerClick();
  void BoutonFermerClick();

private:
  // Created with the form and never replaced, so the handlers use it without a null test.
  std::unique_ptr<TDocumentImprime> FDocument;
  // Plain pointers that do not own: each control belongs to its Qt parent.
  TKVLabel* FLabelNombreCopies = nullptr;
  TKVGroupBox* FGroupBoxSelectionPage = nullptr;
  TKVLabel* FLabelA = nullptr;
  TKVRadioButton* FRadioBoutonToutesLesPages = nullptr;
  TKVRadioButton* FRadioBoutonPageEnCours = nullptr;
  TKVRadioButton* FRadioBoutonPagesChoisies = nullptr;
  TKVEdit* FEditPremierePageImp = nullptr;
  TKVEdit* FEditDernierePageImp = nullptr;
  TKVButton* FBoutonFermer = nullptr;
  TKVEdit* FEditNombreCopies = nullptr;
  TKVButton* FBoutonImprimer = nullptr;
  TKVSkinPanel* FPanelSeparation2 = nullptr;
};
