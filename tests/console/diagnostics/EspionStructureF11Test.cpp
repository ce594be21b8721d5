#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <memory>
#include <sstream>

#include "console/diagnostics/EspionStructureF11.h"
#include "console/diagnostics/WCtrlFrameRect.h"
#include "console/html/KVHTMLViewer.h"
#include "console/lists/composites/KVTreeviewListe.h"
#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/grid/KVDragControlKovalin.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "tests/console/AttenteQt.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace espion_structure_f11_test
{
// A sample window with a panel of two buttons and a hidden panel; the spy opened on the
// second button as if the cursor were on it, shown without its modal loop.
class Espion : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Fenetre = std::make_unique<QWidget>();
    Fenetre->setObjectName("Echantillon");
    Fenetre->setGeometry(30, 30, 400, 300);
    Panneau = new TKVSkinPanel(Fenetre.get());
    Panneau->SetName("Panneau");
    Panneau->setGeometry(0, 0, 200, 200);
    Bouton1 = new TKVButton(Panneau);
    Bouton1->SetName("Bouton1");
    Bouton1->setGeometry(10, 10, 60, 24);
    Bouton2 = new TKVButton(Panneau);
    Bouton2->SetName("Bouton2");
    Bouton2->setGeometry(10, 40, 60, 24);
    Cache = new TKVSkinPanel(Fenetre.get());
    Cache->SetName("Cache");
    Cache->hide();
    Fenetre->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Fenetre.get()));
    Parametres.Reset();
    Parametres.ShowInvisibles = false;
    Instanciateur = std::make_unique<TInstanciateurF11>(Parametres);
    Fiche.reset(TKVCustomForm::Creer<TFicheEspionStructureF11>(nullptr, *Instanciateur, Bouton2, Bouton1, &Calque));
    Calque.SetArbre(&Fiche->Arbre());
    Fiche->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Fiche.get()));
    Attendre([&] { return Fiche->NumeroCourant() != 0; });
  }
  void TearDown() override
  {
    Fiche.reset();
    Instanciateur.reset();
    Fenetre.reset();
  }
  template <class P>
  static void Attendre(P APredicat)
  {
    essai::AttendreQue(APredicat, 1000, [] { QTest::qWait(10); });
  }
  bool ArbreContient(const std::string& ADebut) const
  {
    const TArbreControlesF11& a = Fiche->Arbre();
    for (std::uint32_t n = 1; n <= a.Count(); ++n)
      if (a.Noeud(n).Noeud.Caption.rfind(ADebut, 0) == 0) return true;
    return false;
  }

  std::unique_ptr<QWidget> Fenetre;
  TKVSkinPanel* Panneau = nullptr;
  TKVButton* Bouton1 = nullptr;
  TKVButton* Bouton2 = nullptr;
  TKVSkinPanel* Cache = nullptr;
  TypeParametresF11 Parametres;
  TWCtrlFrameRect Calque;
  std::unique_ptr<TInstanciateurF11> Instanciateur;
  std::unique_ptr<TFicheEspionStructureF11> Fiche;
};

TEST_F(Espion, OuvertSurLeControleSousLeCurseur)
{
  EXPECT_EQ(Fiche->windowTitle().toStdString(), "Emplacement contrôle sous le curseur");
  QWidget* courant = nullptr;
  ASSERT_TRUE(Fiche->ControleCourant(courant));
  EXPECT_EQ(courant, Bouton2);
  EXPECT_EQ(Fiche->TVControls()->GetNombreNoeuds(), 4);
  EXPECT_EQ(Fiche->ControlesSelectionnes(), std::vector<QWidget*>{Bouton2});
  // The overlay follows the selection, sky blue over a shown control.
  EXPECT_EQ(Calque.RectangleEcran().Left, Bouton2->mapToGlobal(QPoint(0, 0)).x());
  EXPECT_EQ(Calque.Bitmap().pixel(30, 12), 0xFF87CEEBu);
  // The focused control's button.
  ASSERT_TRUE(Fiche->BoutonListe(0));
  Fiche->BoutonListe(0)->Click();
  ASSERT_TRUE(Fiche->ControleCourant(courant));
  EXPECT_EQ(courant, Bouton1);
  EXPECT_NE(Fiche->LblInfos()->Caption().find(" RAM: "), std::string::npos);
}

TEST_F(Espion, BasculeDesInvisiblesReconstruitEtGardeLaSelection)
{
  EXPECT_FALSE(ArbreContient("INVISIBLE - "));
  Fiche->BoutonListe(0)->Click();  // Bouton1 current: it stays chosen across the rebuild
  Fiche->BasculerInvisibles(true);
  Attendre([&] { return ArbreContient("INVISIBLE - Cache"); });
  EXPECT_TRUE(ArbreContient("INVISIBLE - Cache"));
  EXPECT_TRUE(Fiche->Params().ShowInvisibles);
  QWidget* courant = nullptr;
  ASSERT_TRUE(Fiche->ControleCourant(courant));
  EXPECT_EQ(courant, Bouton1);
}

TEST_F(Espion, ExportDesEnfantsQuatreEspacesParNiveau)
{
  ASSERT_TRUE(Fiche->ChoisirControle(Panneau));
  QTemporaryDir dossier;
  const std::string fichier = dossier.filePath("export.txt").toStdString();
  ASSERT_TRUE(Fiche->EcrireExport(fichier));
  std::ifstream f(fichier);
  std::stringstream contenu;
  contenu << f.rdbuf();
  EXPECT_EQ(contenu.str(), "Panneau: TKVCustomSkinPanel [ 2 - 2/3 ]\r\n    Bouton1: TKVButton\r\n    Bouton2: TKVButton\r\n");
}

TEST_F(Espion, SectionsEtAltClicGardantUneSeuleSection)
{
  ASSERT_TRUE(Fiche->ChoisirControle(Panneau));
  EXPECT_TRUE(Fiche->CBEfficiency()->Checked());
  TKVCheckBox* infos = Fiche->CBDebug(dgInfos);
  infos->SetCheckedSansClic(false);
  QTest::mouseClick(infos, Qt::LeftButton, Qt::AltModifier, QPoint(5, infos->height() / 2));
  EXPECT_TRUE(infos->Checked());
  EXPECT_FALSE(Fiche->CBEfficiency()->Checked());
  EXPECT_FALSE(Fiche->CBPictures()->Checked());
  EXPECT_FALSE(Fiche->CBDebug(dgErreur)->Checked());
  EXPECT_FALSE(Fiche->Params().ShowEfficiency);
  EXPECT_TRUE(Fiche->Params().CheckBoxDebugState[dgInfos]);
}

TEST_F(Espion, EchapFermeLaFiche)
{
  QTest::keyClick(Fiche->TVControls(), Qt::Key_Escape);
  QTest::keyClick(Fiche.get(), Qt::Key_Escape);
  EXPECT_EQ(Fiche->ModalResult(), mrCancel);
}
}  // namespace espion_structure_f11_test

namespace espion_structure_f11_test
{
// The list shows the controls in child order, each under its parent, whatever was hidden.
TEST_F(Espion, LignesDansLOrdreDesEnfants)
{
  {
    std::vector<std::uint32_t> ordre;
    TypeNodeInfo info;
    for (std::int32_t ligne = 1; Fiche->TVControls()->GetInfoNoeud(ligne, info); ++ligne)
      ordre.push_back(Fiche->NumeroModele(info.Numero));
    EXPECT_EQ(ordre, (std::vector<std::uint32_t>{1, 2, 3, 4}));
  }
  Fiche->BasculerInvisibles(true);
  Attendre([&] { return ArbreContient("INVISIBLE - Cache"); });
  Fiche->TVControls()->DeployerNoeud(Fiche->TVControls()->GetPremierNumero(), true);
  std::vector<std::uint32_t> ordre;
  TypeNodeInfo info;
  for (std::int32_t ligne = 1; Fiche->TVControls()->GetInfoNoeud(ligne, info); ++ligne)
    ordre.push_back(Fiche->NumeroModele(info.Numero));
  EXPECT_EQ(ordre, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
}
}  // namespace espion_structure_f11_test

namespace espion_structure_f11_test
{
// A control dropped on a node of the tree moves under that node's control, but never
// under itself or one of its descendants (that would make a parent loop).
TEST_F(Espion, GlisserDeposerChangeLeParentSaufVersUnDescendant)
{
  TKVTreeviewListe& tv = *Fiche->TVControls();
  tv.DeployerNoeud(tv.GetPremierNumero(), true);
  auto rangee = [&](const QWidget* AControle)
  { return tv.Table().GetLigneDuNumero(Fiche->NumeroListe(Fiche->Arbre().GetNumeroDeData(AControle))) + tv.FixedRows() - 1; };
  TDragControlKovalin glisser(&tv.Grille(), dlaInsererDedans);
  glisser.SetLookDragAction(dlaInsererDedans);

  tv.DoDragInfos(glisser, dsDragMove, TListCoord{0, rangee(Panneau)}, TListCoord{0, rangee(Bouton1)});
  EXPECT_FALSE(glisser.AcceptDrag());
  glisser.SetLookDragAction(dlaInsererDedans);
  tv.DoDropInfos(glisser, dtiExchangePos, TListCoord{0, rangee(Panneau)}, TListCoord{0, rangee(Bouton1)});
  EXPECT_EQ(Panneau->parentWidget(), Fenetre.get());
  EXPECT_EQ(Bouton1->parentWidget(), Panneau);

  glisser.SetLookDragAction(dlaInsererDedans);
  tv.DoDropInfos(glisser, dtiExchangePos, TListCoord{0, rangee(Bouton1)}, TListCoord{0, rangee(Fenetre.get())});
  EXPECT_EQ(Bouton1->parentWidget(), Fenetre.get());
  EXPECT_TRUE(Bouton1->isVisible());
}
}  // namespace espion_structure_f11_test

namespace espion_structure_f11_test
{
// The section boxes take a second row when the strip is too narrow for them.
TEST_F(Espion, BandeauDesSectionsSurDeuxRangsQuandEtroit)
{
  QWidget* bandeau = Fiche->CBEfficiency()->parentWidget();
  QWidget* filtres = bandeau->parentWidget();
  const int haute = filtres->height();
  Fiche->resize(1100, 600);
  Attendre([&] { return filtres->height() == haute; });
  const int base = filtres->height();
  Fiche->TVControls()->resize(950, Fiche->TVControls()->height());
  TKVControle::AlignerControles(Fiche.get());
  Attendre([&] { return filtres->height() != base; });
  EXPECT_EQ(filtres->height(), 2 * base);
  Fiche->TVControls()->resize(200, Fiche->TVControls()->height());
  TKVControle::AlignerControles(Fiche.get());
  Attendre([&] { return filtres->height() == base; });
  EXPECT_EQ(filtres->height(), base);
}
}  // namespace espion_structure_f11_test

namespace espion_structure_f11_test
{
// "Commandes debug" lists the current control's commands, runs them by position, and
// stays empty for a control without any.
TEST_F(Espion, CommandesDebugDuControleCourant)
{
  ASSERT_TRUE(Fiche->ChoisirControle(Panneau));
  TKVMenuItem* commandes = Fiche->CmdDebug();
  ASSERT_EQ(commandes->Count(), 2);
  EXPECT_EQ(commandes->Items(0)->Caption(), "ShowCaption := True");
  commandes->Items(0)->OnClick()(commandes->Items(0));
  EXPECT_TRUE(Panneau->ShowCaption());
  ASSERT_TRUE(Fiche->ChoisirControle(Fenetre.get()));
  EXPECT_EQ(Fiche->CmdDebug()->Count(), 0);
}
}  // namespace espion_structure_f11_test

#include <QPainter>

#include "console/diagnostics/InfosDebugF11.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/draw/KVDrawingZone.h"
#include "console/ui/draw/TracePngEcran.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/OptionsKovalin.h"
#include "tests/support/Attendre.h"

namespace espion_structure_f11_test
{
// A widget that takes a picture from the image cache at each paint.
class TDessinateurImage : public QWidget
{
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override { GetImageFromCache("CocheVerte"); }
};

// "Images" lists what the current control drew, with the trace on.
TEST_F(Espion, ImagesDessineesParLeControleCourant)
{
  auto cache = NouveauRef<TGestionCacheImages>();
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, cache);
  OptionsLibrairies.EspionStructureKovalin = true;
  GetImageFromCache("CocheVerte");  // loaded beforehand: a cache hit is what is traced
  auto* dessinateur = new TDessinateurImage(Panneau);
  dessinateur->setGeometry(100, 10, 40, 40);
  dessinateur->show();
  ASSERT_TRUE(Fiche->CBPictures()->Checked());
  ASSERT_TRUE(Fiche->ChoisirControle(Panneau));
  const std::string html = Fiche->HtmlInfosDebug();
  OptionsLibrairies.EspionStructureKovalin = false;
  TDebuggerListeImage::Reset();
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
  EXPECT_NE(html.find(TitreSectionHtml("Images") + "<table border=\"1\"><tr><th>PngImage</th></tr><tr><td>CocheVerte</td>"),
            std::string::npos)
      << html;
}

// "Menu" shows the current control's popup menu, and nothing for a control without one.
TEST_F(Espion, MenuDuControleCourantEnTable)
{
  auto* menu = new TKVPopupMenu(Bouton1);
  auto* item = new TKVMenuItem();
  item->SetCaption("Ouvrir la fiche");
  menu->Add(item);
  EXPECT_EQ(PopupMenuDuControle(Bouton1), menu);
  EXPECT_EQ(PopupMenuDuControle(Bouton2), nullptr);
  EXPECT_EQ(PopupMenuToHtml(nullptr), "");
  const std::string table = PopupMenuToHtml(menu);
  EXPECT_NE(table.find("Ouvrir la fiche"), std::string::npos) << table;

  Fiche->CBDebug(dgInfosMenu)->SetCheckedSansClic(true);
  ASSERT_TRUE(Fiche->ChoisirControle(Bouton1));
  EXPECT_NE(Fiche->HtmlInfosDebug().find(TitreSectionHtml("Menu") + table), std::string::npos) << Fiche->HtmlInfosDebug();
  ASSERT_TRUE(Fiche->ChoisirControle(Bouton2));
  EXPECT_EQ(Fiche->HtmlInfosDebug().find(TitreSectionHtml("Menu")), std::string::npos);
  // Unchecked, the section goes.
  Fiche->CBDebug(dgInfosMenu)->SetCheckedSansClic(false);
  ASSERT_TRUE(Fiche->ChoisirControle(Bouton1));
  EXPECT_EQ(Fiche->HtmlInfosDebug().find(TitreSectionHtml("Menu")), std::string::npos);
}

// A picture left undrawn gets the red notice in its block, drawn after the document.
TEST_F(Espion, ImageNonDessineeSignaleeEnRouge)
{
  auto rouges = [&]
  {
    QTest::qWait(50);
    const QImage image = Fiche->HTMLViewer()->Zone()->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
      {
        const QColor c = image.pixelColor(x, y);
        if (c.red() > 150 && c.green() < 110 && c.blue() < 110) ++n;
      }
    return n;
  };
  TKVHTMLViewer* vue = Fiche->HTMLViewer();
  // The offscreen screen is narrow: room for the viewer beside the property panel.
  Fiche->resize(1300, 734);
  QTest::qWait(20);
  ASSERT_TRUE(vue->SetHTML("<div style=\"width: 180px; height: 60px;\">a</div>"));
  vue->Zone()->repaint();
  EXPECT_EQ(rouges(), 0);
  ASSERT_TRUE(vue->SetHTML("<div style=\"width: 180px; height: 60px;\">a<img src=\"absente\"></div>"));
  vue->Zone()->repaint();
  EXPECT_GT(rouges(), 0);
}
}  // namespace espion_structure_f11_test

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/gui/FenetresX11.h"

namespace espion_structure_f11_test
{
// The number after ANom in the counters line; -1 when absent.
long long CompteurDuTexte(const std::string& ATexte, const std::string& ANom)
{
  const std::size_t p = ATexte.find(" " + ANom + ": ");
  return p == std::string::npos ? -1 : std::strtoll(ATexte.c_str() + p + ANom.size() + 3, nullptr, 10);
}

// The bottom line holds the process's own counters, read again at each rebuild of the tree:
// 100 descriptors more show once the invisibles button is clicked, and fewer once they are
// closed; the limit is the soft RLIMIT_NOFILE.
TEST_F(Espion, CompteursDuProcessusAChaqueReconstruction)
{
  const std::string depart = Fiche->LblInfos()->Caption();
  const long long avant = CompteurDuTexte(depart, "Descripteurs");
  ASSERT_GT(avant, 2) << depart;
  rlimit limite{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limite), 0);
  EXPECT_NE(depart.find("Descripteurs: " + std::to_string(avant) + "/" + std::to_string(limite.rlim_cur)),
            std::string::npos)
      << depart;
  EXPECT_GT(CompteurDuTexte(depart, "RAM"), 0) << depart;
  EXPECT_GE(CompteurDuTexte(depart, "Virtuelle"), CompteurDuTexte(depart, "RAM")) << depart;
  // Offscreen: Qt's own widgets and windows stand for the X resources.
  const long long widgets = CompteurDuTexte(depart, "Widgets Qt");
  EXPECT_GE(widgets, 10) << depart;
  EXPECT_GE(CompteurDuTexte(depart, "Fenêtres Qt"), 2) << depart;

  std::vector<int> descripteurs;
  for (int i = 0; i < 100; ++i) descripteurs.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(std::count(descripteurs.begin(), descripteurs.end(), -1), 0);
  auto* panneau = new QWidget(Fenetre.get());
  for (int i = 0; i < 9; ++i) new QWidget(panneau);
  QTest::mouseClick(Fiche->BoutonListe(4), Qt::LeftButton);
  Attendre([&] { return Fiche->LblInfos()->Caption() != depart; });
  const std::string ouverts = Fiche->LblInfos()->Caption();
  // Other threads of the test may hold a few descriptors of their own meanwhile.
  EXPECT_GE(CompteurDuTexte(ouverts, "Descripteurs") - avant, 100) << ouverts;
  EXPECT_LE(CompteurDuTexte(ouverts, "Descripteurs") - avant, 110) << ouverts;
  EXPECT_GE(CompteurDuTexte(ouverts, "Widgets Qt") - widgets, 10) << ouverts;

  for (const int d : descripteurs) ::close(d);
  QTest::mouseClick(Fiche->BoutonListe(4), Qt::LeftButton);
  Attendre([&] { return Fiche->LblInfos()->Caption() != ouverts; });
  EXPECT_LE(CompteurDuTexte(Fiche->LblInfos()->Caption(), "Descripteurs"), avant + 10) << Fiche->LblInfos()->Caption();
}

// On a real X server the line counts the X resources the console holds (X-Resource
// extension) against its identifier space: ten more native windows show there.
TEST(EspionCompteurs, RessourcesXSousUnVraiServeurX)
{
  if (!FenetresX11::SousX11())
  {
    if (std::getenv("KV_ESPION_SOUS_X")) GTEST_SKIP() << "pas de serveur X";
    if (::access("/usr/bin/xvfb-run", X_OK) != 0 || ::access("/usr/bin/xauth", X_OK) != 0)
      GTEST_SKIP() << "xvfb-run ou xauth absent";
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string commande =
        "exec /usr/bin/xvfb-run -a -s '-screen 0 1280x1024x24' env KV_ESPION_SOUS_X=1 QT_QPA_PLATFORM=xcb '" + exe +
        "' --gtest_filter=EspionCompteurs.RessourcesXSousUnVraiServeurX >/tmp/kv_espion_x_$$.log 2>&1; r=$?; "
        "[ $r -eq 0 ] || cat /tmp/kv_espion_x_$$.log; rm -f /tmp/kv_espion_x_$$.log; exit $r";
    EXPECT_EQ(std::system(commande.c_str()), 0);
    return;
  }
  const TypeCompteursProcessusF11 avant = LireCompteursProcessusF11();
  ASSERT_TRUE(avant.AvecX);
  EXPECT_GT(avant.RessourcesX, 0u);
  EXPECT_GT(avant.QuotaX, avant.RessourcesX);
  std::vector<std::unique_ptr<QWidget>> fenetres;
  for (int i = 0; i < 10; ++i)
  {
    fenetres.push_back(std::make_unique<QWidget>());
    fenetres.back()->setGeometry(10 * i, 10, 50, 50);
    fenetres.back()->winId();
  }
  const TypeCompteursProcessusF11 apres = LireCompteursProcessusF11();
  EXPECT_GE(apres.RessourcesX - avant.RessourcesX, 10u);
  const std::string texte = TexteCompteursF11(apres);
  EXPECT_NE(texte.find(" - Ressources X: " + std::to_string(apres.RessourcesX) + "/" + std::to_string(apres.QuotaX) + " "),
            std::string::npos)
      << texte;
  EXPECT_EQ(texte.find("Widgets Qt"), std::string::npos) << texte;
}
}  // namespace espion_structure_f11_test
