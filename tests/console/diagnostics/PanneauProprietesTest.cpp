#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/diagnostics/PanneauProprietesF11.h"
#include "console/lists/composites/KVTreeviewListe.h"
#include "console/framework/ResolveUnitPathDebug.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVNumericEdit.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/forms/KVColorDialog.h"
#include "console/ui/html/KVRadioCheck.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/console/AttenteQt.h"

namespace panneau_proprietes_test
{
// The spy form as the panel sees it: a current control and a selection set by the test.
class THoteEssai : public IHoteProprietesF11
{
public:
  // The getters hand back what the test stored and the setters record what the panel asked for, so
  // both directions can be checked without a spy form.
  QWidget* ControleCourant() const override { return Courant; }
  std::vector<QWidget*> ControlesSelectionnes() const override { return Selection; }
  TWCtrlFrameRect::TDrawingType DrawingType() const override { return Type; }
  void SetDrawingType(TWCtrlFrameRect::TDrawingType AType) override { Type = AType; }
  void MontrerOverlay(QWidget* AControle) override { Overlay = AControle; }
  void MasquerOverlay() override { Overlay = nullptr; }
  // Repainting the tree has no effect to observe here, so the request is dropped.
  void RepeindreArbre() override {}
  void Reselectionner(const std::vector<QWidget*>& AControles) override { Reselectionnes = AControles; }

  QWidget* Courant = nullptr;
  std::vector<QWidget*> Selection;
  TWCtrlFrameRect::TDrawingType Type = TWCtrlFrameRect::dtControls;
  QWidget* Overlay = nullptr;
  // Stays empty until the panel asks for the selection to be restored, which lets a test check
  // when that happens as well as for which controls.
  std::vector<QWidget*> Reselectionnes;
};

class PanneauProprietes : public ::testing::Test
{
protected:
  // The panel is built last because it needs the host and both parent areas. It goes on reading
  // Hote afterwards, so a test changes Hote's fields and then refreshes.
  PanneauProprietes()
  {
    Bas = new QWidget(&Fiche);
    Droite = new QWidget(&Fiche);
    Bas->setGeometry(0, 0, 500, 400);
    Droite->setGeometry(500, 0, 400, 400);
    Fiche.resize(900, 400);
    Echantillon.resize(300, 200);
    Panneau = std::make_unique<TPanneauProprietesF11>(Hote, Bas, Droite);
  }
  // Finds a component by name and casts it to the wanted type. A missing name or a wrong type is
  // reported with the name; EXPECT is used because Google Test's ASSERT macros cannot stand in a
  // function that returns a value.
  template <class T>
  T* C(const std::string& ANom)
  {
    auto* w = dynamic_cast<T*>(Panneau->Composant(ANom));
    EXPECT_NE(w, nullptr) << ANom;
    return w;
  }
  // Both the whole text, leading spaces included, and the anomaly flag must match. A false result
  // can therefore also mean that the text is there with the other flag.
  bool ALigne(const std::string& ATexte, bool AAnomalie)
  {
    for (const TLigneProprieteF11& l : Panneau->Lignes())
      if (l.Texte == ATexte && l.Anomalie == AAnomalie) return true;
    return false;
  }

  // Members are destroyed in reverse order, so the panel goes first, while the host and the
  // widgets it was built on still exist. Bas and Droite are then deleted by Fiche.
  QWidget Fiche, Echantillon;
  QWidget *Bas, *Droite;
  THoteEssai Hote;
  std::unique_ptr<TPanneauProprietesF11> Panneau;
};

TEST(LignesProprietes, DeuxParRangeeAnomaliesEnRouge)
{
  // Five lines make two full rows and a last row with a single cell, with no filler added. The
  // anomalies b and c fall one on the right and one on the left, which covers the red style both
  // alone and joined to the width that left cells carry.
  const std::vector<TLigneProprieteF11> lignes{{"a", false}, {"b", true}, {"c", true}, {"d", false}, {"e", false}};
  EXPECT_EQ(LignesProprietesEnHtml(lignes),
            "<table style=\"width: 100%;\">"
            "<tr><td style=\"width: 50%;\">a</td><td style=\"color: red;\">b</td></tr>"
            "<tr><td style=\"width: 50%; color: red;\">c</td><td>d</td></tr>"
            "<tr><td style=\"width: 50%;\">e</td></tr></table>");
}

TEST_F(PanneauProprietes, AlignHautDesactiveGaucheEtLargeur)
{
  auto* panneau = new TKVCheckBox(&Echantillon);  // any library control
  // Top alignment dictates the left edge and the width, so their edits are disabled, while the top
  // edit and the margins box stay usable.
  TKVControle::De(panneau)->SetAlign(alTop);
  Hote.Courant = panneau;
  Hote.Selection = {panneau};
  Panneau->RafraichirProprietes();
  EXPECT_FALSE(C<QWidget>("EdLeft")->isEnabled());
  EXPECT_FALSE(C<QWidget>("EdWidth")->isEnabled());
  EXPECT_TRUE(C<QWidget>("EdTop")->isEnabled());
  EXPECT_TRUE(C<QWidget>("CBAlignWithMargins")->isEnabled());
  EXPECT_TRUE(ALigne("      Anchors : Align", false));
  // The combo box entries must stay in the order of the alignment enumeration, since the value
  // itself serves as the index.
  EXPECT_EQ(C<TKVComboBox>("CBAlign")->currentIndex(), alTop);
  EXPECT_EQ(Hote.Overlay, panneau);

  // Unaligned with other anchors: a warning, the anchors listed.
  TKVControle::De(panneau)->SetAlign(alNone);
  // Left and right without top is the combination reported as an anomaly; the line names the
  // anchors that are set.
  TKVControle::De(panneau)->SetAnchors(akLeft | akRight);
  Panneau->RafraichirProprietes();
  EXPECT_TRUE(ALigne("Anchors incompatible DPI ! [akLeft,akRight]", true));
  EXPECT_TRUE(C<QWidget>("EdLeft")->isEnabled());
  EXPECT_FALSE(C<QWidget>("CBAlignWithMargins")->isEnabled());

  // Without a control the overlay goes and the panel keeps its values.
  Hote.Courant = nullptr;
  Panneau->RafraichirProprietes();
  // Null in the host's Overlay means the panel called MasquerOverlay, as the earlier refresh had
  // set it to the control.
  EXPECT_EQ(Hote.Overlay, nullptr);
  EXPECT_FALSE(Panneau->Lignes().empty());
}

TEST_F(PanneauProprietes, CouleurPoliceEgaleAuFondEnRouge)
{
  auto* label = new TKVLabel(&Echantillon);
  label->SetCaption("Texte");
  // Background and font get the same value, which is what raises the anomaly line; changing the
  // font to black below must remove it at the next refresh.
  TKVControle::De(label)->SetColor(0x00FF00);
  label->Font().SetColor(0x00FF00);
  label->AppliquerFont();
  Hote.Courant = label;
  Hote.Selection = {label};
  Panneau->RafraichirProprietes();
  EXPECT_TRUE(ALigne("Couleur Font = Arrière-plan !!!", true));
  EXPECT_EQ(C<TKVEdit>("EdCaption")->text().toStdString(), "Texte");
  // The label was given no name, so the edit shows a placeholder instead of an empty text.
  EXPECT_EQ(C<TKVEdit>("EdName")->text().toStdString(), "[PAS DE NOM]");

  label->Font().SetColor(0x000000);
  label->AppliquerFont();
  Panneau->RafraichirProprietes();
  EXPECT_FALSE(ALigne("Couleur Font = Arrière-plan !!!", true));
}

// A label whose hint follows its caption says so instead of listing the hint; a windowed
// control shows its native handle, or that it has none.
TEST_F(PanneauProprietes, IndiceAutomatiqueEtHandle)
{
  auto* label = new TKVLabel(&Echantillon);
  label->SetCaption("Texte");
  Hote.Courant = label;
  Hote.Selection = {label};
  Panneau->RafraichirProprietes();
  EXPECT_TRUE(ALigne(" AutoShowHint : True", false));
  EXPECT_FALSE(ALigne("         Hint : Texte", false));
  // An explicit hint ends the automatic one: the AutoShowHint line goes and the hint itself is
  // listed.
  label->SetHint("Aide");
  Panneau->RafraichirProprietes();
  EXPECT_FALSE(ALigne(" AutoShowHint : True", false));
  EXPECT_TRUE(ALigne("         Hint : Aide", false));

  // A plain Qt child normally has no native window of its own until one is requested, which gives
  // the case without a handle.
  auto* enfant = new QWidget(&Echantillon);
  Hote.Courant = enfant;
  Hote.Selection = {enfant};
  Panneau->RafraichirProprietes();
  EXPECT_TRUE(ALigne("       Handle : NOT ALLOCATED", false));
  // Calling winId makes Qt create the native window, so it must come before the refresh that is
  // expected to print the number.
  const WId handle = Echantillon.winId();
  Hote.Courant = &Echantillon;
  Hote.Selection = {&Echantillon};
  Panneau->RafraichirProprietes();
  EXPECT_TRUE(ALigne("       Handle : " + std::to_string(handle), false));
}

TEST_F(PanneauProprietes, NouvelleGaucheAppliqueeATousLesSelectionnes)
{
  auto* a = new TKVButton(&Echantillon);
  auto* b = new TKVButton(&Echantillon);
  a->setGeometry(10, 10, 50, 20);
  b->setGeometry(10, 40, 60, 20);
  Hote.Courant = a;
  Hote.Selection = {a, b};
  Panneau->RafraichirProprietes();
  // Setting the value is enough to apply it; no button is pressed. Both controls start at 10 and
  // must move to 77.
  C<TKVNumericEdit>("EdLeft")->SetValue(77);
  EXPECT_EQ(a->x(), 77);
  EXPECT_EQ(b->x(), 77);
  // Every bound is the edits': the second control takes the first one's size too.
  EXPECT_EQ(b->width(), 50);
  EXPECT_EQ(C<TKVNumericEdit>("EdLeft")->GetValue(), 77);

  // A check applies to the whole selection as well.
  C<TKVCheckBox>("CBEnabled")->SetChecked(false);
  // The handler is called directly with a null sender, so it must work from the box's state and
  // not from who clicked.
  C<TKVCheckBox>("CBEnabled")->OnClick()(nullptr);
  EXPECT_FALSE(a->isEnabled());
  EXPECT_FALSE(b->isEnabled());
}

TEST_F(PanneauProprietes, MotDePasseMasqueEtNonModifiable)
{
  auto* mdp = new TKVEdit(&Echantillon);
  mdp->setEchoMode(QLineEdit::Password);
  mdp->setText("secret");
  Hote.Courant = mdp;
  Hote.Selection = {mdp};
  Panneau->RafraichirProprietes();
  auto* caption = C<TKVEdit>("EdCaption");
  // The test looks for the absence of the password and not for a given mask, so the masking text
  // may change freely.
  EXPECT_EQ(caption->text().toStdString().find("secret"), std::string::npos);
  EXPECT_FALSE(C<QWidget>("BtnApplyString")->isEnabled());
  caption->setText("autre");
  // The handler is called although its button is disabled: it has to refuse by itself, and the
  // password must remain as it was.
  Panneau->BtnApplyStringClick();
  EXPECT_EQ(mdp->text().toStdString(), "secret");
  // Its hint stays editable.
  C<TKVComboBox>("CBChangeString")->setCurrentIndex(1);
  // Index 1 selects the hint, so the button's state depends on the chosen string as well as on the
  // kind of control.
  EXPECT_TRUE(C<QWidget>("BtnApplyString")->isEnabled());
}

TEST_F(PanneauProprietes, FichierProjetPiegeNOuvreRien)
{
  namespace fs = std::filesystem;
  // The process number in the name keeps test runs going on at the same time out of each other's
  // folder.
  const fs::path dossier = fs::temp_directory_path() / ("panneau_f11_" + std::to_string(::getpid()));
  fs::create_directories(dossier / "Piege.cpp");  // a folder under a source's name
  {
    // The inner block closes the stream, so the contents are on disk before the panel looks the
    // unit up.
    std::ofstream f(dossier / "Vrai.cpp");
    f << "// source\n";
  }
  {
    std::ofstream f(dossier / "compile_commands.json");
    // Three entries with different fates: Piege is a folder, Absent does not exist on disk, and
    // Vrai is a real file.
    f << "[{\"file\": \"" << (dossier / "Piege.cpp").string() << "\"},\n"
      << "{\"file\": \"" << (dossier / "Absent.cpp").string() << "\"},\n"
      << "{\"file\": \"" << (dossier / "Vrai.cpp").string() << "\"}]\n";
  }
  // This program file is never created; its path tells the resolver which folder to start from,
  // the one holding compile_commands.json.
  const std::string programme = (dossier / "consoral").string();
  std::vector<std::string> ouverts, messages;
  Panneau->SetResoudreUnite([&](const std::string& AUnite, std::string& ATexte) {
    return ResoudreCheminUniteDepuis(programme, AUnite, ATexte);
  });
  Panneau->SetOuvrirFichier([&](const std::string& AChemin) {
    // The path is recorded instead of being opened, and true reports success to the panel.
    ouverts.push_back(AChemin);
    return true;
  });
  Panneau->SetAfficherMessage([&](const std::string& ATexte) { messages.push_back(ATexte); });
  auto* unite = C<TKVEdit>("EdUnit");
  // A folder, a listed but missing file and a unit that is not listed must each give one message
  // and open nothing.
  for (const char* u : {"Piege", "Absent", "Inconnue"})
  {
    unite->setText(u);
    Panneau->BtnOpenUnitClick();
  }
  EXPECT_TRUE(ouverts.empty());
  EXPECT_EQ(messages.size(), 3u);
  unite->setText("Vrai");
  Panneau->BtnOpenUnitClick();
  // Stops here if nothing was opened, since the next line reads the first element.
  ASSERT_EQ(ouverts.size(), 1u);
  EXPECT_EQ(ouverts[0], (dossier / "Vrai.cpp").string());
  fs::remove_all(dossier);
}

TEST_F(PanneauProprietes, DoubleClicCouleurPoliceOuFond)
{
  auto* label = new TKVLabel(&Echantillon);
  TKVControle::De(label)->SetColor(0x112233);
  label->Font().SetColor(0x445566);
  label->AppliquerFont();
  Hote.Courant = label;
  Hote.Selection = {label};
  // The panel's widgets live in Fiche, which must be on screen to receive the simulated mouse
  // events.
  Fiche.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Fiche));
  Panneau->RafraichirProprietes();
  std::vector<TColor> ouvertures;
  // Takes the place of running the dialog: it notes the colour the dialog opens with, picks
  // another and returns true as an accepted dialog would.
  Panneau->SetExecuterCouleur([&](TKVColorDialog& ADialogue) {
    ouvertures.push_back(ADialogue.Color());
    ADialogue.SetColor(0x0000FF);
    return true;
  });
  // Qt Test's double click leaves its button down for the tests after: each released, as a
  // user's is.
  for (const char* nom : {"PFtClr", "EdColor"})
  {
    QTest::mouseDClick(C<QWidget>(nom), Qt::LeftButton);
    QTest::mouseRelease(C<QWidget>(nom), Qt::LeftButton);
  }
  ASSERT_EQ(ouvertures.size(), 2u);
  // The order follows the loop: PFtClr opens on the font colour, then EdColor on the background.
  EXPECT_EQ(ouvertures[0], 0x445566);
  EXPECT_EQ(ouvertures[1], 0x112233);
  EXPECT_EQ(label->Font().Color(), 0x0000FF);
  EXPECT_EQ(TKVControle::De(label)->Color(), 0x0000FF);
  // A chosen background is the control's own: the skin no longer paints its client area.
  EXPECT_FALSE(TKVControle::De(label)->StyleElements() & seClient);
}

TEST_F(PanneauProprietes, StyleElementsPuisResselectionApresLeRepaint)
{
  auto* a = new TKVButton(&Echantillon);
  auto* b = new TKVButton(&Echantillon);
  Hote.Courant = a;
  Hote.Selection = {a, b};
  // The current control starts with the full set, so unticking the client box must leave exactly
  // font and border.
  TKVControle::De(a)->SetStyleElements(TousStyleElements);
  Panneau->RafraichirProprietes();
  auto* client = C<TKVCheckBox>("CBseClient");
  client->SetChecked(false);
  client->OnClick()(nullptr);
  // The current control's boxes give the set to every selected control.
  EXPECT_EQ(TKVControle::De(a)->StyleElements(), seFont | seBorder);
  EXPECT_EQ(TKVControle::De(b)->StyleElements(), seFont | seBorder);
  // The tree's choice comes back once the controls had their repaint, the loop running meanwhile.
  EXPECT_TRUE(Hote.Reselectionnes.empty());
  KV_ATTENDRE_EGAL(Hote.Reselectionnes.size(), std::size_t{2}, 5000);
}

TEST(SourceOuvrable, SeulUnFichierSourceExistant)
{
  namespace fs = std::filesystem;
  const fs::path dossier = fs::temp_directory_path() / ("source_f11_" + std::to_string(::getpid()));
  fs::create_directories(dossier / "Dossier.cpp");
  std::ofstream(dossier / "Vrai.cpp") << "x";
  std::ofstream(dossier / "script.sh") << "x";
  // The link has a source's name but leads to a program, so a check of the extension and of
  // existence alone would accept it.
  fs::create_symlink("/bin/sh", dossier / "Lien.cpp");
  struct Cas
  {
    std::string Chemin;
    bool Attendu;
  };
  // Only the regular .cpp file given by its full path passes. The folder, the missing file, the
  // script, the link and the bare relative name are refused, each for a different reason.
  const Cas cas[] = {{(dossier / "Vrai.cpp").string(), true},   {(dossier / "Dossier.cpp").string(), false},
                     {(dossier / "Absent.cpp").string(), false}, {(dossier / "script.sh").string(), false},
                     {(dossier / "Lien.cpp").string(), false},   {"Vrai.cpp", false}};
  for (const Cas& c : cas) EXPECT_EQ(EstSourceOuvrable(c.Chemin), c.Attendu) << c.Chemin;
  fs::remove_all(dossier);
}
}  // namespace panneau_proprietes_test

namespace panneau_proprietes_test
{
// The panel inside the spy form, opened on a sample window: a new left goes to every node
// selected in the tree, and a password edit shows masked.
TEST(PanneauDansLEspion, GaucheAppliqueeALaSelectionEtMotDePasseMasque)
{
  QWidget fenetre;
  fenetre.setGeometry(30, 30, 400, 300);
  auto* b1 = new TKVButton(&fenetre);
  b1->SetName("B1");
  b1->setGeometry(10, 10, 60, 24);
  auto* b2 = new TKVButton(&fenetre);
  b2->SetName("B2");
  b2->setGeometry(10, 40, 60, 24);
  auto* mdp = new TKVEdit(&fenetre);
  mdp->SetName("Mdp");
  mdp->setEchoMode(QLineEdit::Password);
  mdp->setText("secret");
  mdp->setGeometry(10, 70, 100, 24);
  fenetre.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
  TypeParametresF11 parametres;
  parametres.Reset();
  // Declared before the form, which receives its address, so that it outlives the form.
  TWCtrlFrameRect calque;
  TInstanciateurF11 instanciateur(parametres);
  std::unique_ptr<TFicheEspionStructureF11> fiche(
      TKVCustomForm::Creer<TFicheEspionStructureF11>(nullptr, instanciateur, b2, b1, &calque));
  fiche->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fiche.get()));
  (void)attente_qt::AttendreQue([&] { return fiche->NumeroCourant() != 0; }, 1000);
  // The wait above discards its result, so this check is what fails the test when no node has
  // become current in time.
  ASSERT_NE(fiche->NumeroCourant(), 0u);
  ASSERT_NE(fiche->Proprietes(), nullptr);

  // Both buttons selected, the second current.
  const std::uint32_t n1 = fiche->NumeroListe(fiche->Arbre().GetNumeroDeData(b1));
  const std::uint32_t n2 = fiche->NumeroListe(fiche->Arbre().GetNumeroDeData(b2));
  // Multiple selection has to be on before two nodes are selected together.
  fiche->TVControls()->SetActiverMultiSelection(true);
  fiche->TVControls()->SelectionnerNoeuds({n1, n2});
  ASSERT_EQ(fiche->ControlesSelectionnes().size(), 2u);
  auto* gauche = dynamic_cast<TKVNumericEdit*>(fiche->findChild<QWidget*>("EdLeft"));
  ASSERT_NE(gauche, nullptr);
  gauche->SetValue(120);
  EXPECT_EQ(b1->x(), 120);
  EXPECT_EQ(b2->x(), 120);

  // Makes the password edit current in place of the two buttons, so EdCaption must now be filled
  // from it.
  ASSERT_TRUE(fiche->ChoisirControle(mdp));
  auto* texte = dynamic_cast<QLineEdit*>(fiche->findChild<QWidget*>("EdCaption"));
  ASSERT_NE(texte, nullptr);
  EXPECT_EQ(texte->text().toStdString().find("secret"), std::string::npos);
}
}  // namespace panneau_proprietes_test
