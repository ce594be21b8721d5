/*
 * Exercises the list printing panel, TKVSkinImprimanteListeDesign, and the form that sizes itself
 * around it. The fixture builds a panel inside a window; tests that examine the state at creation
 * use it as it stands, several others first call Charger, which runs Loaded and shows the window.
 * Several checks take HauteurNecessaire as a baseline, flip a switch and compare the difference
 * with the height of the block concerned. Captions go through a replaceable translator, the
 * transfer list through events and a column manager, and the printer name through a private CUPS
 * service, whose test is skipped when it cannot start.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "console/lists/composites/KVSkinFormImpression.h"
#include "console/lists/composites/KVSkinImprimanteListeDesign.h"
#include "console/printing/ChainesImpressionVCL.h"
#include "console/printing/Imprimante.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVNumericEdit.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/html/KVGroupBox.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "framework/core/ResourceStrings.h"
#include "tests/console/ServeurCupsEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace imprimante_liste_design_test
{
// Empty: it creates no QApplication, so one has to exist before a test constructs its first
// QWidget.
void AssurerApplication()
{
}

QWidget* Composant(QWidget& APanneau, const char* ANom)
{
  return APanneau.findChild<QWidget*>(QString::fromLatin1(ANom));
}

// Tries the captioned kinds in turn and returns the first match. A control of none of these kinds
// yields an empty string, which is also what ARBRE expects for controls without a caption. A null
// control fails the casts and gives the same.
std::string Legende(QWidget* AControle)
{
  if (auto* c = dynamic_cast<TKVBoutonLegendeHtml*>(AControle)) return c->Caption();
  if (auto* c = dynamic_cast<TKVCustomLabel*>(AControle)) return c->Caption();
  if (auto* c = dynamic_cast<TKVButton*>(AControle)) return c->Caption();
  if (auto* c = dynamic_cast<TKVCustomGroupBox*>(AControle)) return c->Caption();
  if (auto* c = dynamic_cast<TKVCustomPanelTitre*>(AControle)) return c->Caption();
  return {};
}

// A column manager whose answers the test chooses; it writes down what it was asked.
class TGestionnaireEssai : public TObjetInterfacable, public virtual IGestionnaireColonnes
{
  KV_CLASSE(TGestionnaireEssai, TObjetInterfacable)
  KV_INTERFACES(IGestionnaireColonnes)
  TGestionnaireEssai() : TObjetInterfacable(true) {}
  void ActualiserPointeurInfosColonne() override {}
  void ColonneDeplacee() override {}
  void TrierColonnes(TypeTrisChanges) override {}
  bool AutoriserBoutonBas(TObject*) override { return true; }
  bool AutoriserBoutonHaut(TObject*) override { return true; }
  void ListeChange(TObject*) override { ++Changements; }
  // Refuses one element at a time. Refuse starts at 0, which is not among the elements 1 to 3 used
  // here, so by default the three pass.
  bool RequetePassage(std::uint32_t AElement) override { return AElement != Refuse; }
  void DeplacerElement(TObject*, std::uint32_t, std::uint32_t) override {}
  std::string InfoDragDestination(TObject*, std::int32_t, std::int32_t) override { return {}; }
  std::string InfoDragOrigine(TObject*, std::int32_t, std::int32_t) override { return {}; }
  std::uint32_t Refuse = 0;
  std::int32_t Changements = 0;
};
KV_CLASSE_IMPL(TGestionnaireEssai)

// A panel on a shown window, loaded as a host loads it.
class ImprimanteListeDesign : public ::testing::Test
{
protected:
  void SetUp() override
  {
    AssurerApplication();
    Fenetre = std::make_unique<QWidget>();
    Fenetre->resize(700, 720);
    // The window owns the panel as its Qt child; Panneau is a plain observer and must not be
    // deleted.
    Panneau = new TKVSkinImprimanteListeDesign(Fenetre.get());
    Panneau->resize(680, 700);
  }
  void Charger()
  {
    // Loaded comes before show, so the panel is complete when the window appears. The wait matters
    // to tests reading positions or isVisible, which need a window really on screen. A failed
    // ASSERT here leaves this function alone, not the test that called it.
    Panneau->Loaded();
    Fenetre->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Fenetre.get()));
  }
  std::unique_ptr<QWidget> Fenetre;
  TKVSkinImprimanteListeDesign* Panneau = nullptr;
};

// One row per control: its kind, its parent, its alignment, its place at 96 DPI (-1: not
// compared, the alignment places it), whether it is shown, its creation caption.
struct TLigneControle
{
  const char* Nom;
  const char* Classe;
  // Name of the direct parent widget, which for a tab's content is the tab page and not
  // PageControle.
  const char* Parent;
  TAlign Align;
  // The two are compared independently: LabelImp2 has -1 across and 5 down, because its left edge
  // follows LabelImp1.
  int Gauche, Haut;
  // The control's own state, not that of its ancestors: EmailRBIcalSansFuseauHoraire is true
  // although EmailPanelIcal, its parent, is false.
  bool Visible;
  // Null means the caption is not compared, unlike an empty string, which is. LabelImp2 uses it
  // because it shows the printer's name, which depends on the machine.
  const char* Legende;
};

// clang-format off
const TLigneControle ARBRE[] = {
    {"PanelSurChoixDonnees", "TKVCustomSkinPanel", "KVSkinImprimanteListeDesign", alTop, -1, -1, true, ""},
    {"GBRessAImprimer", "TKVGroupBox", "KVSkinImprimanteListeDesign", alTop, -1, -1, true, " Données à imprimer "},
    {"PanelRessAImprimer", "TKVCustomSkinPanel", "GBRessAImprimer", alTop, -1, -1, true, ""},
    {"RBSelection", "TKVRadioButton", "PanelRessAImprimer", alLeft, -1, -1, true, "Sélection"},
    {"RBExtraction", "TKVRadioButton", "PanelRessAImprimer", alLeft, -1, -1, true, "Extraction"},
    {"RBTout", "TKVRadioButton", "PanelRessAImprimer", alLeft, -1, -1, true, "Tout"},
    {"PanelDetailRessAImprimer", "TKVCustomSkinPanel", "GBRessAImprimer", alBottom, -1, -1, false, ""},
    {"LabelTitreDetailRessources", "TKVLabel", "PanelDetailRessAImprimer", alLeft, -1, -1, true, "Détail :"},
    {"LabelDetailRessources", "TKVLabel", "PanelDetailRessAImprimer", alLeft, -1, -1, true, ""},
    {"PanelSousChoixDonnees", "TKVCustomSkinPanel", "KVSkinImprimanteListeDesign", alTop, -1, -1, true, ""},
    {"GBSortieImpression", "TKVGroupBox", "KVSkinImprimanteListeDesign", alTop, -1, -1, true, ""},
    {"PanelSousChoixCible", "TKVCustomSkinPanel", "KVSkinImprimanteListeDesign", alTop, -1, -1, true, ""},
    {"PageControle", "TPageControlHacked", "KVSkinImprimanteListeDesign", alClient, -1, -1, true, ""},
    {"PanelBoutons", "TKVCustomSkinPanel", "KVSkinImprimanteListeDesign", alBottom, -1, -1, true, ""},
    {"BoutonPrint", "TKVButton", "PanelBoutons", alRight, -1, -1, true, "Imprimer"},
    {"BoutonPreview", "TKVButton", "PanelBoutons", alRight, -1, -1, true, "Aperçu"},
    {"BoutonQuitter", "TKVButton", "PanelBoutons", alRight, -1, -1, true, "Fermer"},
    {"BoutonFormatImpression", "TKVButton", "PanelBoutons", alLeft, -1, -1, false, "Gestion des paramètres d'impression"},
    {"PanelSousListe", "TKVCustomSkinPanel", "KVSkinImprimanteListeDesign", alBottom, -1, -1, false, ""},
    {"PanelSousOnglet", "TKVCustomSkinPanel", "KVSkinImprimanteListeDesign", alBottom, -1, -1, false, ""},
    {"PanelTypeSortie", "TKVCustomPanelTitre", "GBSortieImpression", alTop, -1, -1, true, "Type de sortie :"},
    {"RBSortieImprimante", "TKVRadioButton", "PanelTypeSortie", alNone, -1, -1, true, "Imprimante"},
    {"RBSortieEmail", "TKVRadioButton", "PanelTypeSortie", alNone, -1, -1, true, "E-mail"},
    {"RBSortiePDF", "TKVRadioButton", "PanelTypeSortie", alNone, -1, -1, true, "PDF"},
    {"RBSortieIcal", "TKVRadioButton", "PanelTypeSortie", alNone, -1, -1, false, "iCal"},
    {"RBSortieCourrier", "TKVRadioButton", "PanelTypeSortie", alNone, -1, -1, false, "Courrier"},
    {"PanelImprimante", "TKVCustomSkinPanel", "GBSortieImpression", alClient, -1, -1, true, ""},
    {"LabelImp1", "TKVLabel", "PanelImprimante", alNone, 10, 5, true, "Nom :"},
    {"LabelImp2", "TKVLabel", "PanelImprimante", alNone, -1, 5, true, nullptr},
    {"LabelFormat", "TKVLabel", "PanelImprimante", alNone, 10, 25, true, "Format :"},
    {"ELabelFormat", "TKVComboBox", "PanelImprimante", alNone, 60, 23, true, ""},
    {"LabelCopies", "TKVLabel", "PanelImprimante", alNone, 275, 25, true, "Nb. de copies :"},
    {"ELabelCopies", "TKVComboBox", "PanelImprimante", alNone, 355, 23, true, ""},
    {"CopiesTriees", "TKVCheckBox", "PanelImprimante", alNone, 415, 24, true, "Copies triées"},
    {"ImpressionNoirEtBlanc", "TKVCheckBox", "PanelImprimante", alNone, 10, 46, true, "Impression en noir et blanc"},
    {"AdapterLisibiliteNoirEtBlanc", "TKVCheckBox", "PanelImprimante", alNone, 200, 46, false, "Améliorer la lisibilité"},
    {"CBUnDocumentParRessource", "TKVCheckBox", "PanelImprimante", alNone, 10, 64, false, "Un document par ressource"},
    {"BoutonImprimante", "TKVFlatBoutonImage", "PanelImprimante", alNone, -1, 4, true, ""},
    {"PanelEmail", "TKVCustomSkinPanel", "GBSortieImpression", alClient, -1, -1, true, ""},
    {"EmailLabelJoindre", "TKVLabel", "PanelEmail", alNone, 8, 6, true, "Joindre"},
    {"EmailCBAvecPDF", "TKVCheckBox", "PanelEmail", alNone, 52, 4, true, "*.pdf"},
    {"EmailCBProtegerPDF", "TKVCheckBox", "PanelEmail", alNone, 110, 4, true, "Protégé"},
    {"EmailBtnPDFProtegerAvance", "TKVFlatBoutonImage", "PanelEmail", alNone, -1, 2, true, ""},
    {"EmailCBPDFImprimable", "TKVCheckBox", "PanelEmail", alNone, -1, 4, true, "Imprimable"},
    {"EmailCBAvecMhtml", "TKVCheckBox", "PanelEmail", alNone, 52, 20, true, "*.mhtml"},
    {"EmailBtnPDFOptionsAvancees", "TKVFlatBoutonImage", "PanelEmail", alNone, -1, 20, true, ""},
    {"EmailCBApercu", "TKVCheckBox", "PanelEmail", alNone, 8, 40, true, "Aperçu (*.png) dans le corps du mail"},
    {"EmailCBAjusterDansEditeur", "TKVCheckBox", "PanelEmail", alNone, 30, 57, true, "Ajuster dans l'éditeur de mail du destinataire s'il le permet"},
    {"EmailLabelFormat", "TKVLabel", "PanelEmail", alNone, 345, 5, true, "Format :"},
    {"EmailPanelTailleFormat", "TKVCustomSkinPanel", "PanelEmail", alNone, 350, 20, true, ""},
    {"EmailCBAvecIcal", "TKVCheckBox", "PanelEmail", alNone, 52, 36, false, "*.ics (iCal)"},
    {"EmailPanelIcal", "TKVCustomSkinPanel", "PanelEmail", alNone, 240, 35, false, ""},
    {"EmailRBIcalAvecFuseauHoraire", "TKVRadioButton", "EmailPanelIcal", alNone, 0, 0, true, "Utiliser le fuseau horaire des paramètres système"},
    {"EmailRBIcalSansFuseauHoraire", "TKVRadioButton", "EmailPanelIcal", alNone, 0, 16, true, "Ne pas se référer au fuseau horaire"},
    {"EmailPanelSeparateur", "TKVCustomSkinPanel", "EmailPanelTailleFormat", alNone, 0, 0, false, ""},
    {"EmailRBA5", "TKVRadioButton", "EmailPanelTailleFormat", alNone, 0, 0, true, "A5"},
    {"EmailRBA4", "TKVRadioButton", "EmailPanelTailleFormat", alNone, 0, 20, true, "A4"},
    {"EmailRBA3", "TKVRadioButton", "EmailPanelTailleFormat", alNone, 0, 40, true, "A3"},
    {"EmailRBPersonnalise", "TKVRadioButton", "EmailPanelTailleFormat", alNone, 42, 0, true, "Personnalisé"},
    {"EmailLabelL", "TKVLabel", "EmailPanelTailleFormat", alNone, 55, 22, true, "L :"},
    {"EmailLabelH", "TKVLabel", "EmailPanelTailleFormat", alNone, 55, 42, true, "H :"},
    {"EmailEditL", "TKVEdit", "EmailPanelTailleFormat", alNone, 75, 20, true, ""},
    {"EmailEditH", "TKVEdit", "EmailPanelTailleFormat", alNone, 75, 40, true, ""},
    {"EmailComboL", "TKVComboBox", "EmailPanelTailleFormat", alNone, 120, 20, true, ""},
    {"EmailComboH", "TKVComboBox", "EmailPanelTailleFormat", alNone, 120, 40, true, ""},
    {"PanelPDF", "TKVCustomSkinPanel", "GBSortieImpression", alClient, -1, -1, true, ""},
    {"PDFPanelFormat", "TKVCustomSkinPanel", "PanelPDF", alRight, -1, -1, true, ""},
    {"PDFLabelFormat", "TKVLabel", "PDFPanelFormat", alNone, 0, 5, true, "Format :"},
    {"PDFRBA5", "TKVRadioButton", "PDFPanelFormat", alNone, 5, 20, true, "A5"},
    {"PDFRBA4", "TKVRadioButton", "PDFPanelFormat", alNone, 5, 40, true, "A4"},
    {"PDFRBA3", "TKVRadioButton", "PDFPanelFormat", alNone, 5, 60, true, "A3"},
    {"PDFRBPersonnalise", "TKVRadioButton", "PDFPanelFormat", alNone, 45, 20, true, "Personnalisé"},
    {"PDFLabelL", "TKVLabel", "PDFPanelFormat", alNone, 60, 42, true, "L :"},
    {"PDFLabelH", "TKVLabel", "PDFPanelFormat", alNone, 60, 60, true, "H :"},
    {"PDFEditL", "TKVEdit", "PDFPanelFormat", alNone, 80, 40, true, ""},
    {"PDFEditH", "TKVEdit", "PDFPanelFormat", alNone, 80, 60, true, ""},
    {"PDFComboL", "TKVComboBox", "PDFPanelFormat", alNone, 125, 40, true, ""},
    {"PDFComboH", "TKVComboBox", "PDFPanelFormat", alNone, 125, 60, true, ""},
    {"PDFPanelOptions", "TKVCustomSkinPanel", "PanelPDF", alClient, -1, -1, true, ""},
    {"PDFPanelDocParRess", "TKVCustomSkinPanel", "PDFPanelOptions", alTop, -1, -1, false, ""},
    {"PDFCBUnDocumentParRessource", "TKVCheckBox", "PDFPanelDocParRess", alLeft, -1, -1, false, "Un document *.pdf par ressource"},
    {"PDFPanelProtectionsPDF", "TKVCustomSkinPanel", "PDFPanelOptions", alTop, -1, -1, true, ""},
    {"PDFCBProtegerPDF", "TKVCheckBox", "PDFPanelProtectionsPDF", alLeft, -1, -1, true, "Protégé"},
    {"PDFBtnProtegerAvance", "TKVFlatBoutonImage", "PDFPanelProtectionsPDF", alLeft, -1, -1, true, ""},
    {"PDFCBPDFImprimable", "TKVCheckBox", "PDFPanelProtectionsPDF", alLeft, -1, -1, true, "Imprimable"},
    {"PDFBtnOptionsPDFAvancees", "TKVFlatBoutonImage", "PDFPanelProtectionsPDF", alLeft, -1, -1, true, ""},
    {"PDFPanelDossier", "TKVCustomSkinPanel", "PDFPanelOptions", alTop, -1, -1, true, ""},
    {"PDFCBOuvertureDossier", "TKVCheckBox", "PDFPanelDossier", alLeft, -1, -1, true, "Ouvrir le dossier à l'issue de la génération"},
    {"PanelIcal", "TKVCustomSkinPanel", "GBSortieImpression", alClient, -1, -1, true, ""},
    {"IcalCBAvecDateDansNomFichier", "TKVCheckBox", "PanelIcal", alNone, 10, 5, true, "Ajouter la date au nom du fichier"},
    {"IcalCBOuvertureDossier", "TKVCheckBox", "PanelIcal", alNone, 10, 25, true, "Ouvrir le dossier à l'issue de la génération"},
    {"PanelCourrier", "TKVCustomSkinPanel", "GBSortieImpression", alClient, -1, -1, true, ""},
    {"CadreMMP", "TKVCustomSkinPanel", "TabMiseEnPage", alTop, -1, -1, true, ""},
    {"GBPolice", "TKVGroupBox", "CadreMMP", alLeft, -1, -1, true, " Police "},
    {"EFont", "TKVComboBox", "GBPolice", alNone, 10, 17, true, ""},
    {"TailleFont", "TKVLabel", "GBPolice", alNone, 10, 42, true, "Taille standard"},
    {"ETailleFont", "TKVComboBox", "GBPolice", alNone, 125, 40, true, ""},
    {"GBOrientation", "TKVGroupBox", "CadreMMP", alClient, -1, -1, true, " Orientation "},
    {"Portrait", "TKVRadioButton", "GBOrientation", alNone, 10, 17, true, "Portrait"},
    {"Paysage", "TKVRadioButton", "GBOrientation", alNone, 10, 37, true, "Paysage"},
    {"ImagePortrait", "TImage", "GBOrientation", alNone, 100, 34, true, ""},
    {"ImagePaysage", "TImage", "GBOrientation", alNone, 100, 57, true, ""},
    {"GBMarges", "TKVGroupBox", "CadreMMP", alRight, -1, -1, true, " Marges (cm) "},
    {"Haut", "TKVLabel", "GBMarges", alNone, 10, 19, true, "Haut :"},
    {"Bas", "TKVLabel", "GBMarges", alNone, 10, 39, true, "Bas :"},
    {"Gauche", "TKVLabel", "GBMarges", alNone, 95, 19, true, "Gauche :"},
    {"Droite", "TKVLabel", "GBMarges", alNone, 95, 39, true, "Droite :"},
    {"EHaut", "TKVNumericEdit", "GBMarges", alNone, 45, 17, true, ""},
    {"EBas", "TKVNumericEdit", "GBMarges", alNone, 45, 37, true, ""},
    {"EGauche", "TKVNumericEdit", "GBMarges", alNone, 147, 17, true, ""},
    {"EDroite", "TKVNumericEdit", "GBMarges", alNone, 147, 37, true, ""},
    {"GBTitrePage", "TKVGroupBox", "TabMiseEnPage", alTop, -1, -1, true, " En-tête et pied de page "},
    {"PanelEntete", "TKVCustomSkinPanel", "GBTitrePage", alTop, -1, -1, true, ""},
    {"ImpressionEntete", "TKVLabel", "PanelEntete", alLeft, -1, -1, true, "En-tête :"},
    {"ImpressionDateEtHeure", "TKVCheckBox", "PanelEntete", alLeft, -1, -1, true, "Date et heure"},
    {"ImpressionNumeroPage", "TKVCheckBox", "PanelEntete", alLeft, -1, -1, true, "Numéro de page"},
    {"AvecNomBase", "TKVCheckBox", "PanelEntete", alLeft, -1, -1, true, "Nom de base"},
    {"ImpressionNomEtablissement", "TKVCheckBox", "PanelEntete", alLeft, -1, -1, true, "Nom de l'établissement"},
    {"PanelTitrePage", "TKVCustomSkinPanel", "GBTitrePage", alTop, -1, -1, true, ""},
    {"ImpressionTitreDePage", "TKVLabel", "PanelTitrePage", alLeft, -1, -1, true, "Titre de page :"},
    {"ChkTitre", "TKVCheckBox", "PanelTitrePage", alLeft, -1, -1, true, ""},
    {"ETitre", "TKVEdit", "PanelTitrePage", alLeft, -1, -1, true, ""},
    {"ChoixEnteteEtablissement", "TKVComboBox", "PanelTitrePage", alRight, -1, -1, true, ""},
    {"FLblChoixEnteteEtab", "TKVLabel", "PanelTitrePage", alRight, -1, -1, true, "Choix en-tête"},
    {"PanelPiedDePage", "TKVCustomSkinPanel", "GBTitrePage", alTop, -1, -1, true, ""},
    {"ImpressionPiedDePage", "TKVLabel", "PanelPiedDePage", alLeft, -1, -1, true, "Pied de page :"},
    {"ChkPied", "TKVCheckBox", "PanelPiedDePage", alLeft, -1, -1, true, ""},
    {"EPied", "TKVEdit", "PanelPiedDePage", alLeft, -1, -1, true, ""},
    {"ChoixPiedDePagePersonnalise", "TKVComboBox", "PanelPiedDePage", alRight, -1, -1, true, ""},
    {"FLblChoixPied", "TKVLabel", "PanelPiedDePage", alRight, -1, -1, true, "Choix pied de page"},
    {"GBContenu", "TKVGroupBox", "TabContenu", alTop, -1, -1, false, " Personnalisation des colonnes "},
    {"PanelSelection", "TKVCustomSkinPanel", "GBContenu", alClient, -1, -1, true, ""},
    {"EdtSelection", "TKVSkinTransfert", "PanelSelection", alClient, -1, -1, true, ""},
};
// clang-format on

TEST_F(ImprimanteListeDesign, ArbreDesControlesALaCreation)
{
  // Reads the panel without Charger, so neither Loaded nor a shown window has changed the values
  // set at creation.
  for (const TLigneControle& l : ARBRE)
  {
    SCOPED_TRACE(l.Nom);
    QWidget* w = Composant(*Panneau, l.Nom);
    ASSERT_NE(w, nullptr);
    TKVControle* c = TKVControle::De(w);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Name(), l.Nom);
    EXPECT_EQ(c->ClassName(), l.Classe);
    QWidget* parent = w->parentWidget();
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(TKVControle::De(parent), nullptr);
    EXPECT_EQ(TKVControle::De(parent)->Name(), l.Parent);
    EXPECT_EQ(c->Align(), l.Align);
    if (l.Gauche >= 0)
    {
      EXPECT_EQ(w->x(), l.Gauche);
    }
    if (l.Haut >= 0)
    {
      EXPECT_EQ(w->y(), l.Haut);
    }
    // isHidden looks at the control's own flag. isVisible would be false for the whole tree here,
    // since the window has not been shown.
    EXPECT_EQ(!w->isHidden(), l.Visible);
    if (l.Legende)
    {
      EXPECT_EQ(Legende(w), l.Legende);
    }
  }
  // Places that follow a neighbour.
  auto* imp1 = Panneau->LabelImp1();
  // Computed from the neighbour's width, which varies with the font; the gaps are 10 after the
  // label, none after the check box and 8 after the button.
  EXPECT_EQ(Panneau->LabelImp2()->x(), imp1->x() + imp1->width() + 10);
  EXPECT_EQ(Panneau->EmailBtnPDFProtegerAvance()->x(),
            Panneau->EmailCBProtegerPDF()->x() + Panneau->EmailCBProtegerPDF()->width());
  EXPECT_EQ(Panneau->EmailCBPDFImprimable()->x(),
            Panneau->EmailBtnPDFProtegerAvance()->x() + Panneau->EmailBtnPDFProtegerAvance()->width() + 8);
  // Fixed settings of some kinds.
  EXPECT_TRUE(Panneau->EFont()->Sorted());
  EXPECT_TRUE(Panneau->ELabelFormat()->Sorted());
  // Sorting as text would put 10 before 2, so the numeric lists keep the order in which they are
  // filled.
  EXPECT_FALSE(Panneau->ELabelCopies()->Sorted());
  EXPECT_FALSE(Panneau->ETailleFont()->Sorted());
  EXPECT_EQ(Panneau->EFont()->Style(), csDropDownList);
  EXPECT_EQ(Panneau->ELabelFormat()->Style(), csDropDownList);
  EXPECT_EQ(Panneau->ETitre()->MaxLength(), 250);
  EXPECT_EQ(Panneau->EHaut()->ValueType(), vtFloat);
  EXPECT_EQ(Panneau->EHaut()->MaxValue(), 99);
  EXPECT_EQ(Panneau->EHaut()->Decimal(), 2);
  EXPECT_EQ(Panneau->EmailBtnPDFOptionsAvancees()->GroupIndex(), 1);
  EXPECT_TRUE(Panneau->EmailBtnPDFOptionsAvancees()->AllowAllUp());
  // The 8 pixels counted again in InterrupteursEtEspaceurs, where hiding this group must give back
  // its height plus this margin.
  EXPECT_EQ(Panneau->GBRessAImprimer()->Margins().Bottom, 8);
  EXPECT_TRUE(Panneau->GBRessAImprimer()->AlignWithMargins());
}

TEST_F(ImprimanteListeDesign, OngletsEtListesDUnitesALEtapeDuParent)
{
  QTabWidget* pc = Panneau->PageControle();
  // The five pages exist from the start and are hidden or shown in place, so an index keeps naming
  // the same tab whatever the switches say.
  ASSERT_EQ(pc->count(), 5);
  const char* titres[] = {"Mise en page", "Contenu", "Options", "Autres options", "Paramètres e-mail"};
  for (int i = 0; i < 5; ++i)
  {
    EXPECT_EQ(pc->tabText(i).toStdString(), titres[i]);
    EXPECT_EQ(pc->isTabVisible(i), i == 0) << i;
  }
  EXPECT_EQ(pc->currentIndex(), 0);
  EXPECT_EQ(pc->widget(0), Panneau->TabMiseEnPage());
  for (TKVComboBox* c : {Panneau->EmailComboL(), Panneau->PDFComboH()})
  {
    ASSERT_EQ(c->count(), 2);
    EXPECT_EQ(c->itemText(0).toStdString(), "mm");
    EXPECT_EQ(c->itemText(1).toStdString(), "px");
  }
  // Two switches, two tabs: Contenu opens index 1 and Options2 opens index 3, while index 2 must
  // stay hidden. GBContenu, hidden at creation, comes out with its tab.
  Panneau->SetContenu_Affichage(true);
  Panneau->SetOptions2_Affichage(true);
  EXPECT_TRUE(pc->isTabVisible(1));
  EXPECT_FALSE(pc->isTabVisible(2));
  EXPECT_TRUE(pc->isTabVisible(3));
  EXPECT_FALSE(Panneau->GBContenu()->isHidden());
}

TEST_F(ImprimanteListeDesign, TaillesDePoliceBorneesEtSelection)
{
  struct TCas
  {
    const char* Nom;
    // Applied in sequence because a setter is checked against the other bound at that moment: with
    // M 10 then m 12, the minimum meets a maximum that is already 10.
    std::vector<std::pair<char, int>> Affectations;  // 'm' Min, 'M' Max, in order
    int Min, Max;
    const char* Premier;
    const char* Dernier;
    const char* Choisi;
  };
  // A minimum of 0, 40 or 41 is dropped and 1 stays, whereas 12 over a maximum of 10 is brought
  // down to 10, and a maximum of 5 under a minimum of 6 is brought up to 6. Size 8 is selected
  // when the range holds it, otherwise the first size is: 10 for 10 to 30.
  const TCas cas[] = {
      {"defauts", {}, 1, 40, "1", "40", "8"},
      {"min0ignore", {{'m', 0}}, 1, 40, "1", "40", "8"},
      {"min40ignore", {{'m', 40}}, 1, 40, "1", "40", "8"},
      {"min41ignore", {{'m', 41}}, 1, 40, "1", "40", "8"},
      {"minAuDelaDuMax", {{'M', 10}, {'m', 12}}, 10, 10, "10", "10", "10"},
      {"maxEnDecaDuMin", {{'m', 6}, {'M', 5}}, 6, 6, "6", "6", "6"},
      {"dixATrente", {{'m', 10}, {'M', 30}}, 10, 30, "10", "30", "10"},
      {"unAVingt", {{'M', 20}}, 1, 20, "1", "20", "8"},
  };
  for (const TCas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    // A new panel for each case, with the bounds set before Loaded: the size list is read after
    // it, and a bound left by an earlier case would change the result.
    TKVSkinImprimanteListeDesign p;
    for (auto [genre, valeur] : c.Affectations)
      genre == 'm' ? p.SetTailleFontMin(valeur) : p.SetTailleFontMax(valeur);
    EXPECT_EQ(p.TailleFontMin(), c.Min);
    EXPECT_EQ(p.TailleFontMax(), c.Max);
    p.Loaded();
    TKVComboBox* t = p.ETailleFont();
    // Both ends are included: 10 to 30 gives 21 entries, 10 to 10 gives one. Fatal because the
    // last item is read at count - 1.
    ASSERT_EQ(t->count(), c.Max - c.Min + 1);
    EXPECT_EQ(t->itemText(0).toStdString(), c.Premier);
    EXPECT_EQ(t->itemText(t->count() - 1).toStdString(), c.Dernier);
    EXPECT_EQ(t->currentText().toStdString(), c.Choisi);
  }
}

TEST_F(ImprimanteListeDesign, CopiesEtCopiesTriees)
{
  Charger();
  TKVComboBox* copies = Panneau->ELabelCopies();
  ASSERT_EQ(copies->count(), 50);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(copies->itemText(i).toStdString(), std::to_string(i + 1));
  EXPECT_EQ(copies->currentIndex(), 0);
  // With one copy there is nothing to collate, so the box is disabled; index 1 stands for two
  // copies and enables it.
  EXPECT_FALSE(Panneau->CopiesTriees()->isEnabled());
  copies->setCurrentIndex(1);
  // Recomputes the enabled states from the current choices; the test calls it itself after each
  // change instead of counting on the combo's signal.
  Panneau->ActualiserEtatsOptions();
  EXPECT_TRUE(Panneau->CopiesTriees()->isEnabled());
  copies->setCurrentIndex(0);
  Panneau->ActualiserEtatsOptions();
  EXPECT_FALSE(Panneau->CopiesTriees()->isEnabled());
}

TEST_F(ImprimanteListeDesign, LisibiliteNoirEtBlancSuitSonInterrupteur)
{
  Charger();
  TKVCheckBox* lisibilite = Panneau->AdapterLisibiliteNoirEtBlanc();
  Panneau->ImpressionNoirEtBlanc()->SetChecked(true);
  Panneau->ActualiserEtatsOptions();
  // The black and white box is checked, yet the option stays hidden and disabled while its switch
  // is off.
  EXPECT_TRUE(lisibilite->isHidden());
  EXPECT_FALSE(lisibilite->isEnabled());
  // The setter refreshes visibility and enabled state by itself: no ActualiserEtatsOptions call
  // stands between it and the checks.
  Panneau->SetAffichageAdapterLisibiliteNoirEtBlanc(true);
  EXPECT_FALSE(lisibilite->isHidden());
  EXPECT_TRUE(lisibilite->isEnabled());
  Panneau->ImpressionNoirEtBlanc()->SetChecked(false);
  Panneau->ActualiserEtatsOptions();
  EXPECT_FALSE(lisibilite->isEnabled());
  // The other half of the condition: box checked but switch off. Enabled thus requires both, and
  // either one missing disables it.
  Panneau->SetAffichageAdapterLisibiliteNoirEtBlanc(false);
  Panneau->ImpressionNoirEtBlanc()->SetChecked(true);
  Panneau->ActualiserEtatsOptions();
  EXPECT_FALSE(lisibilite->isEnabled());
}

TEST_F(ImprimanteListeDesign, BoutonsVisibleEtHauteurNecessaire)
{
  Charger();
  const int avec = Panneau->HauteurNecessaire();
  TKVSkinPanel* barre = Panneau->PanelBoutons();
  // The bar takes its margins along when it goes, so the loss is its height plus the top and
  // bottom margins. Measured before hiding.
  const int hauteurBarre = barre->height() + barre->Margins().Top + barre->Margins().Bottom;
  EXPECT_FALSE(Panneau->BoutonFormatImpression()->isVisible());

  // An empty set hides the bar itself, not just its buttons, which is why the height shrinks.
  Panneau->SetBoutonsVisible(0);
  EXPECT_TRUE(barre->isHidden());
  EXPECT_EQ(Panneau->HauteurNecessaire(), avec - hauteurBarre);

  Panneau->SetBoutonsVisible(EnsembleBoutons(TypeBouton::BoutonFormatImpression));
  EXPECT_FALSE(barre->isHidden());
  EXPECT_TRUE(barre->AlignWithMargins());
  EXPECT_FALSE(Panneau->BoutonFormatImpression()->isHidden());
  EXPECT_TRUE(Panneau->BoutonPrint()->isHidden());
  // A single button brings the bar back at its full height: the total does not depend on which
  // buttons it holds.
  EXPECT_EQ(Panneau->HauteurNecessaire(), avec);

  // The bar reads "Fermer", "Aperçu", "Imprimer" from the left.
  Panneau->SetBoutonsVisible(EnsembleBoutons(BoutonFermer) | EnsembleBoutons(BoutonApercu) |
                             EnsembleBoutons(BoutonImprimer));
  // Lets pending layout events run before the positions are read. The three buttons are aligned
  // right, so their order comes from the layout and not from fixed coordinates.
  QApplication::processEvents();
  EXPECT_LT(Panneau->BoutonQuitter()->x(), Panneau->BoutonPreview()->x());
  EXPECT_LT(Panneau->BoutonPreview()->x(), Panneau->BoutonPrint()->x());
}

TEST_F(ImprimanteListeDesign, EnTeteEtPiedDePageCachesAvecLeursTroisLignes)
{
  Charger();
  // The group must outlive two of its three lines; the height measured with the footer line alone
  // is the reference once that line has been hidden and shown again.
  Panneau->SetAvecChoixInfosPageEntete(false);
  Panneau->SetAvecChoixInfosPageTitreDePage(false);
  EXPECT_FALSE(Panneau->GBTitrePage()->isHidden());
  const int avantDerniere = Panneau->GBTitrePage()->height();
  Panneau->SetAvecChoixInfosPagePiedDePage(false);
  EXPECT_TRUE(Panneau->GBTitrePage()->isHidden());
  Panneau->SetAvecChoixInfosPagePiedDePage(true);
  EXPECT_FALSE(Panneau->GBTitrePage()->isHidden());
  EXPECT_EQ(Panneau->GBTitrePage()->height(), avantDerniere);
  // The layout block: no font choice, no margins, no orientation, no frame.
  Panneau->SetAvecChoixPolice(false);
  Panneau->SetAvecChoixMarges(false);
  // Orientation alone keeps the frame in place; with the font block gone it starts at the edge,
  // hence a left margin of 0.
  EXPECT_FALSE(Panneau->CadreMMP()->isHidden());
  EXPECT_EQ(Panneau->GBOrientation()->Margins().Left, 0);
  Panneau->SetAvecChoixOrientation(false);
  EXPECT_TRUE(Panneau->CadreMMP()->isHidden());
}

TEST_F(ImprimanteListeDesign, InterrupteursEtEspaceurs)
{
  Charger();
  const int h0 = Panneau->HauteurNecessaire();
  Panneau->SetHauteurPanelSurChoixDonnees(12);
  EXPECT_TRUE(Panneau->PanelSurChoixDonnees()->AlignWithMargins());
  // The spacer gains margins once it has a height, so 12 pixels cost 12 + 3 = 15. At 0
  // AlignWithMargins goes off again, otherwise those 3 pixels would stay in the total.
  EXPECT_EQ(Panneau->HauteurNecessaire(), h0 + 12 + 3);
  Panneau->SetHauteurPanelSurChoixDonnees(0);
  EXPECT_FALSE(Panneau->PanelSurChoixDonnees()->AlignWithMargins());
  EXPECT_EQ(Panneau->HauteurNecessaire(), h0);

  // The 8 is the bottom margin checked at creation. The height is read while the group is shown,
  // and the group is restored right after so that the later checks start from the full panel.
  const int donnees = Panneau->GBRessAImprimer()->height() + 8;
  Panneau->SetAvecChoixDonnees(false);
  EXPECT_EQ(Panneau->HauteurNecessaire(), h0 - donnees);
  Panneau->SetAvecChoixDonnees(true);

  Panneau->SetB_DetailRessources(true);
  EXPECT_FALSE(Panneau->PanelDetailRessAImprimer()->isHidden());
  EXPECT_EQ(Panneau->LabelTitreDetailRessources()->x(), 5);
  EXPECT_EQ(Panneau->LabelDetailRessources()->x(),
            Panneau->LabelTitreDetailRessources()->x() + Panneau->LabelTitreDetailRessources()->width() + 5);
  Panneau->SetB_DetailRessources(false);
  EXPECT_TRUE(Panneau->PanelDetailRessAImprimer()->isHidden());

  Panneau->SetAffichagePDFUnDocumentParRessource(true);
  EXPECT_FALSE(Panneau->PDFPanelDocParRess()->isHidden());
  // One switch hides two boxes: adjusting the preview in the mail makes no sense without the
  // preview.
  Panneau->SetAffichageEmailApercuDansLeCorpsDuMail(false);
  EXPECT_TRUE(Panneau->EmailCBApercu()->isHidden());
  EXPECT_TRUE(Panneau->EmailCBAjusterDansEditeur()->isHidden());
  Panneau->SetAvecChoixCible(false);
  EXPECT_FALSE(Panneau->AvecChoixCible());
}

TEST_F(ImprimanteListeDesign, FormeDImpressionALaTailleDeSonPanneau)
{
  AssurerApplication();
  // Created without an owner, so the test deletes the form itself; that also destroys the panel,
  // its child.
  TKVSkinFormImpression* forme = TKVCustomForm::Creer<TKVSkinFormImpression>(nullptr, "Impression des élèves", nullptr);
  auto* panneau = new TKVSkinImprimanteListeDesign(forme);
  panneau->Loaded();
  // The form finds the panel because it was built on the form: no call hands it over.
  EXPECT_EQ(forme->GetPanneauImpression(), panneau);
  EXPECT_EQ(forme->Texte(), "Impression des élèves");
  forme->AjusterHauteur();
  EXPECT_EQ(panneau->Align(), alClient);
  // The panel's top is added because the panel may not start at the client area's origin before
  // the form is shown; after show the height alone is expected.
  EXPECT_EQ(forme->ClientHeight(), panneau->y() + panneau->HauteurNecessaire());
  // Shown, the form takes its height again and the panel lays its blocks out in it: the
  // page control ends where the button bar begins.
  forme->show();
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(forme->ClientHeight(), panneau->HauteurNecessaire());
  EXPECT_EQ(panneau->height(), forme->ClientHeight());
  const QWidget* pc = panneau->PageControle();
  EXPECT_LE(pc->y() + pc->height(), panneau->PanelBoutons()->y());
  // Bar top, bar height, its bottom margin and the panel's bottom padding add up to the panel's
  // height, so the bar sits at the very bottom with no gap left.
  EXPECT_EQ(panneau->PanelBoutons()->y() + panneau->PanelBoutons()->height() +
                panneau->PanelBoutons()->Margins().Bottom + panneau->Padding().Bottom,
            panneau->height());
  // Fewer blocks, a shorter form.
  const int avant = forme->ClientHeight();
  panneau->SetBoutonsVisible(0);
  forme->AjusterHauteur();
  EXPECT_LT(forme->ClientHeight(), avant);
  delete forme;

  TKVSkinFormImpression* vide = TKVCustomForm::Creer<TKVSkinFormImpression>(nullptr, "", nullptr);
  EXPECT_EQ(vide->GetPanneauImpression(), nullptr);
  const int hauteur = vide->ClientHeight();
  // With no panel to measure, the height is left alone.
  vide->AjusterHauteur();
  EXPECT_EQ(vide->ClientHeight(), hauteur);
  delete vide;
}

// The texts of the print screens, marked; "Configuration" empty or not as the test says.
bool g_configurationVide = false;
// Translator installed for one test. It returns false for keys outside the print screens, which
// leaves their created texts, and wraps the others in guillemets, so a translated caption can be
// told from an untouched one: Police becomes «Police».
bool Traduire(const TResourceString& ARessource, std::string& ATexte)
{
  const std::string cle = ARessource.Cle;
  // rfind with position 0 matches at the start and nowhere else, which makes it a prefix test.
  if (cle.rfind("ChainesImpressionVCL_", 0) != 0) return false;
  // An empty text is still reported as translated, the function returning true; that is how the
  // test presents an empty Configuration.
  ATexte = (g_configurationVide && cle == "ChainesImpressionVCL_RS_Configuration") ? std::string()
                                                                                   : "«" + std::string(ARessource.Texte) + "»";
  return true;
}

TEST_F(ImprimanteListeDesign, LibellesDesTextesDImpression)
{
  // Removes the translator when the test ends, including through a failed ASSERT, so later tests
  // read the built-in texts.
  struct TGardeTraducteur
  {
    TGardeTraducteur() { DefinirTraducteurRessources(&Traduire); }
    ~TGardeTraducteur() { DefinirTraducteurRessources(nullptr); }
  } garde;
  // Set before Charger. With Configuration empty, the captions keep their created values even
  // though Traduire would supply «Police» and «Nom»: that single text decides whether the set is
  // applied.
  g_configurationVide = true;
  Charger();
  EXPECT_EQ(Panneau->GBPolice()->Caption(), " Police ");
  EXPECT_EQ(Panneau->LabelImp1()->Caption(), "Nom :");

  g_configurationVide = false;
  Panneau->ActualiserLibelles();
  // The surrounding spaces and the final colon lie outside the marks, so the panel adds them and
  // the resource holds the bare word.
  EXPECT_EQ(Panneau->GBPolice()->Caption(), " «Police» ");
  EXPECT_EQ(Panneau->LabelImp1()->Caption(), "«Nom» :");
  EXPECT_EQ(Panneau->PanelTypeSortie()->Caption(), "«Type de sortie» :");
  EXPECT_EQ(Panneau->RBSortieCourrier()->Caption(), "«Courrier»");
  EXPECT_EQ(Panneau->ImpressionEntete()->Caption(), "«En-tête» :");
  EXPECT_EQ(Panneau->PDFLabelFormat()->Caption(), "«Format» :");
  EXPECT_EQ(Panneau->PageControle()->tabText(4).toStdString(), "«Paramètres e-mail»");
  EXPECT_EQ(Panneau->BoutonImprimante()->Hint(), "«Configuration»");
  EXPECT_EQ(Panneau->EmailCBProtegerPDF()->toolTip().toStdString(), "«Empêche toutes modifications du *.pdf»");
  EXPECT_EQ(Panneau->LabelImp2()->Hint(), Panneau->LabelImp2()->Caption());
  // Not one of the print screens' texts; "Imprimer" stays as created.
  EXPECT_EQ(Panneau->GBContenu()->Caption(), " Personnalisation des colonnes ");
  EXPECT_EQ(Panneau->BoutonPrint()->Caption(), "Imprimer");
}

TEST_F(ImprimanteListeDesign, ListeDeTransfertRelieeAuxEvenementsPuisAuGestionnaire)
{
  TKVSkinTransfert* recu = nullptr;
  int definitions = 0;
  // Assigned before Charger, because the event fires once during it and a later handler would miss
  // it.
  Panneau->SetOnDefinirContenuListe([&](TObject* ASender, TKVSkinTransfert* AListe) {
    EXPECT_EQ(ASender, Panneau);
    recu = AListe;
    ++definitions;
  });
  Charger();
  EXPECT_EQ(definitions, 1);
  ASSERT_EQ(recu, Panneau->EdtSelection());

  // Starts again from three origin elements and tries to move them all; a refused element stays at
  // the origin. The result is the number that passed.
  const auto remplir = [&] {
    recu->Vider();
    for (std::uint32_t e : {1u, 2u, 3u}) recu->AjouterOrigine(e);
    recu->Rafraichir();
    recu->TransfererToutVersDestination();
    return static_cast<std::int32_t>(recu->GetElementsDestination().Count);
  };
  // Nothing assigned: every element passes.
  EXPECT_EQ(remplir(), 3);
  // The column manager answers when the panel's event is not assigned.
  TRef<TGestionnaireEssai> gestionnaire = NouveauRef<TGestionnaireEssai>();
  gestionnaire->Refuse = 2;
  Panneau->SetGestionnaireColonnes(gestionnaire);
  EXPECT_EQ(remplir(), 2);
  EXPECT_GT(gestionnaire->Changements, 0);
  // The panel's event goes first, with the panel and the transfer list.
  Panneau->SetOnEdtSelectionSurRequetePassage([&](TObject* ASender, TKVSkinTransfert* AListe, std::uint32_t AElement) {
    EXPECT_EQ(ASender, Panneau);
    EXPECT_EQ(AListe, recu);
    return AElement != 3;
  });
  // The event refuses 3 while the manager still refuses 2. Asking both would leave 1 alone; two
  // passing and 3 remaining at the origin show that the event replaces the manager's answer.
  EXPECT_EQ(remplir(), 2);
  EXPECT_EQ(recu->GetElementsOrigine().Count, 1);
  EXPECT_TRUE(recu->GetElementsOrigine().Contains(3));
}

// The panel against a print service of the test's own.
class ImprimanteListeDesignCups : public ::testing::Test
{
protected:
  // The service is shared by the tests of the suite, so a test must leave its queues as it found
  // them.
  static void SetUpTestSuite()
  {
    AssurerApplication();
    Serveur = std::make_unique<serveur_cups_essai::TServeurCups>();
  }
  static void TearDownTestSuite() { Serveur.reset(); }
  void SetUp() override
  {
    // A machine where the service cannot start skips the test instead of failing it. GTEST_SKIP in
    // SetUp also prevents the body from running.
    if (!Serveur->Demarre()) GTEST_SKIP() << "Pas de service d'impression privé : " << Serveur->Raison();
  }
  static std::unique_ptr<serveur_cups_essai::TServeurCups> Serveur;
};
std::unique_ptr<serveur_cups_essai::TServeurCups> ImprimanteListeDesignCups::Serveur;

TEST_F(ImprimanteListeDesignCups, NomDeLImprimanteEtPolices)
{
  {
    TKVSkinImprimanteListeDesign p;
    p.Loaded();
    // Without a queue the name falls back to Aucune and the font list stays empty with no
    // selection.
    EXPECT_EQ(p.LabelImp2()->Caption(), "Aucune");
    EXPECT_EQ(p.EFont()->count(), 0);
    EXPECT_EQ(p.EFont()->currentIndex(), -1);
  }
  ASSERT_TRUE(Serveur->AjouterQueue("KvEssaiPanneau"));
  {
    // A second panel, since the printer and the fonts are read as the panel loads; the first is
    // destroyed before the queue exists.
    TKVSkinImprimanteListeDesign p;
    p.Loaded();
    EXPECT_EQ(p.LabelImp2()->Caption(), "KvEssaiPanneau");
    EXPECT_EQ(p.LabelImp2()->Hint(), "KvEssaiPanneau");
    ASSERT_GT(p.EFont()->count(), 0);
    const int arial = p.EFont()->findText(QStringLiteral("Arial"), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Arial when the printer's list has it in that exact spelling, otherwise the first entry. Both
    // outcomes are accepted because the fonts depend on the machine.
    EXPECT_EQ(p.EFont()->currentIndex(), arial >= 0 ? arial : 0);
    // Sorted, case ignored.
    for (int i = 1; i < p.EFont()->count(); ++i)
      EXPECT_LE(p.EFont()->itemText(i - 1).compare(p.EFont()->itemText(i), Qt::CaseInsensitive), 0);
  }
  // Gives the shared service back without a queue, as the first block needs when the test is
  // repeated.
  ASSERT_TRUE(Serveur->RetirerQueue("KvEssaiPanneau"));
}

TEST(ImprimanteListeDesignPolices, ArialChercheeExactement)
{
  AssurerApplication();
  TKVSkinImprimanteListeDesign p;
  // Sorted, the list is Abadi, arial, Times. The lower-case arial does not count as Arial, so the
  // choice falls to index 0, Abadi.
  p.RemplirPolices({"Times", "arial", "Abadi"});
  EXPECT_EQ(p.EFont()->itemText(0).toStdString(), "Abadi");
  EXPECT_EQ(p.EFont()->currentIndex(), 0);
  p.RemplirPolices({"Times", "Arial", "Abadi"});
  EXPECT_EQ(p.EFont()->currentText().toStdString(), "Arial");
  p.RemplirPolices({});
  EXPECT_EQ(p.EFont()->currentIndex(), -1);
}

TEST_F(ImprimanteListeDesign, OrganisateurPlaceEnBasEtCompteDansLaHauteur)
{
  Charger();
  const int sans = Panneau->HauteurNecessaire();
  // Built without a parent; SetListeParametrable puts it in the panel, which as Qt parent then
  // destroys it.
  auto* org = new TKVSkinListeParametrable();
  org->Loaded();
  Panneau->SetListeParametrable(org);
  EXPECT_EQ(Panneau->ListeParametrable(), org);
  EXPECT_EQ(org->parentWidget(), Panneau);
  EXPECT_EQ(org->Align(), alBottom);
  QApplication::processEvents();
  const int hauteurOrg = org->height() + (org->AlignWithMargins() ? org->Margins().Top + org->Margins().Bottom : 0);
  EXPECT_EQ(Panneau->HauteurNecessaire(), sans + hauteurOrg);
  // Stacked from the bottom: the buttons, then the organiser, the tabs above it.
  EXPECT_LE(org->y() + org->height(), Panneau->PanelBoutons()->y());
  EXPECT_LE(Panneau->PageControle()->y() + Panneau->PageControle()->height(), org->y());
  // Hidden directly and not through the panel: the needed height is computed at the call from what
  // is shown, so it follows at once.
  org->hide();
  EXPECT_EQ(Panneau->HauteurNecessaire(), sans);
}
TEST_F(ImprimanteListeDesign, HauteurDuPlusHautDesOngletsVisibles)
{
  Charger();
  // The layout page's content is these two blocks stacked; h1 contains their sum while that tab is
  // the only one shown.
  const int miseEnPage = Panneau->CadreMMP()->height() + Panneau->GBTitrePage()->height();
  const int contenu = Panneau->GBContenu()->height();
  // A precondition: if the content page were not the taller, showing its tab would change nothing
  // and the next check would prove nothing.
  ASSERT_GT(contenu, miseEnPage);
  const int h1 = Panneau->HauteurNecessaire();
  // A hidden tab counts for nothing, a shown one for its content.
  Panneau->SetContenu_Affichage(true);
  // The tabs share the space, so the tallest shown one counts and not the sum. With 200 for the
  // layout and 300 for the content, the height grows by 300 - 200 = 100.
  EXPECT_EQ(Panneau->HauteurNecessaire(), h1 + contenu - miseEnPage);
  Panneau->SetAvecChoixInfosPageEntete(false);
  EXPECT_EQ(Panneau->HauteurNecessaire(), h1 + contenu - miseEnPage);
  // Without tabs, the blocks alone.
  Panneau->SetAvecOnglets(false);
  // Removes the layout page counted in h1 and also the tab bar and frame, which is the page
  // control's height less that of its current page.
  EXPECT_EQ(Panneau->HauteurNecessaire(), h1 - miseEnPage -
                                              (Panneau->PageControle()->height() -
                                               Panneau->PageControle()->currentWidget()->height()));
}
}  // namespace imprimante_liste_design_test
