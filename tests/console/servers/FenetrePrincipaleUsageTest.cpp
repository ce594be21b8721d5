// The main window as a user drives it from the keyboard and sees it: its shortcuts, the
// Tab chain through the menu bar and the tabs, what assistive technologies are told, its
// placement kept per arrangement of screens, its least size, the lock picture after a
// resize, the menu bar's captions, the dark mode's contrast, and the pictures a dense
// screen is given. Offscreen, real widgets; keys sent to the shown window.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <map>

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "console/forms/TuningBoutonAssistance2022.h"
#include "console/framework/OptionsConsole.h"
#include "console/servers/AffichageAS.h"
#include "console/servers/FicheParametreSecuriteClientServeur.h"
#include "console/servers/FormePrincipaleAdminServeur.h"
#include "console/shell/VerrouillageAdministration.h"
#include "console/shell/interfaces/I_FournisseurActionsAssistance.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/controls/KVImage.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/draw/KVPNGImage.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "console/ui/panels/KVFrame.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/CouleursQt.h"
#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Registre.h"
#include "framework/core/SystemeHote.h"
#include "tests/console/servers/ServeurAdministreEssai.h"
#include "tests/console/ui/SondesImage.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace fenetre_principale_usage_test
{
using namespace serveurs_essai;

class TEcranEssai : public TInstanciateurFrameAS
{
public:
  using TInstanciateurFrameAS::TInstanciateurFrameAS;
  TKVSkinFrame* Instancier(QWidget* AOwner) override
  {
    auto* f = new TKVSkinFrame(AOwner);
    f->resize(Taille);
    return f;
  }
  QSize Taille{400, 300};
};

// The relay's security screen, the widest of its screens, as it is built.
class TEcranSecuriteEssai : public TInstanciateurFrameAS
{
public:
  using TInstanciateurFrameAS::TInstanciateurFrameAS;
  TKVSkinFrame* Instancier(QWidget* AOwner) override { return new TFicheParametreSecuriteClientServeur(AOwner); }
};

// Three tabs with the relay's pictures, each with a screen.
// Tabs after the three of every test, for a test that needs the relay's seven.
std::vector<std::array<const char*, 3>> OngletsEnPlus;

class TServeurOngletsEssai : public TServeurEssai
{
public:
  using TServeurEssai::TServeurEssai;
  bool EstAccessible() override { return true; }
  std::uint8_t GetEtat() override { return ESA_EnService; }
  std::string GetMessageInaccessibilite() override { return {}; }
  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override
  {
    auto c = std::make_unique<TCollectionAffichage>();
    const char* onglets[][3] = {{"un", "Choix du serveur", "ConsoleChoixServeur"},
                                {"deux", "Utilisateurs connectés", "ConsoleUtilisateurConnecte"},
                                {"trois", "Journal des opérations", "ConsoleJournal"}};
    std::vector<std::array<const char*, 3>> tous;
    for (const auto& o : onglets) tous.push_back({o[0], o[1], o[2]});
    tous.insert(tous.end(), OngletsEnPlus.begin(), OngletsEnPlus.end());
    for (const auto& o : tous)
    {
      auto* onglet = new TOngletAS(c.get(), o[0], this);
      onglet->SetCaption(o[1]);
      onglet->ChargerImages(o[2]);
      onglet->SetInstanciateur(NouveauRef<TEcranEssai>(this).get());
    }
    return c;
  }
};

// A support source with nothing in it: the support button shows, its window opens empty.
class TAssistanceEssai : public TObjetInterfacable, public virtual IFournisseurActionsAssistance
{
  KV_INTERFACES(IFournisseurActionsAssistance)
public:
  using Heritee = TObjetInterfacable;
  TAssistanceEssai() : TObjetInterfacable(true) {}
  std::string GetNomImageEntete() override { return {}; }
  std::vector<std::unique_ptr<TActionQuestion>> GetQuestions() override { return {}; }
  std::vector<std::unique_ptr<TActionReponse>> GetReponses() override { return {}; }
  std::vector<std::unique_ptr<TActionService>> GetServices() override { return {}; }
  std::vector<std::unique_ptr<TActionFooter>> GetFooters() override { return {}; }
};

class TBandeauAssistanceEssai : public TObjetInterfacable, public virtual IInstanciateurFrameAdminServeur
{
  KV_INTERFACES(IInstanciateurFrameAdminServeur)
public:
  using Heritee = TObjetInterfacable;
  TBandeauAssistanceEssai() : TObjetInterfacable(true) {}
  TKVSkinFrame* InstancierBandeau(QWidget* AOwner, TKVMenuItem*, TEntiteAdministrable*, std::int32_t, TColor,
                                  const std::string&, TGestionMenuConfiguration*, std::vector<TypeInfosMenus>&,
                                  TRef<IFournisseurActionsAssistance>& AActionsAssistance) override
  {
    AActionsAssistance = NouveauRef<TAssistanceEssai>().get();
    auto* f = new TKVSkinFrame(AOwner);
    f->resize(300, 60);
    return f;
  }
};

class FenetrePrincipale : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    InstallerRegistreProcessus(std::make_unique<TRegistre>(), "\\Software\\Kovalin");
  }
  void TearDown() override
  {
    FTraitements->Vider();
    InstallerRegistreProcessus(nullptr, {});
    EnvironnementIsole::TearDown();
  }
  std::unique_ptr<TFormePrincipaleAdminServeur> Creer()
  {
    TComposantsFormePrincipaleAdminServeur& c = TFormePrincipaleAdminServeur::ComposantsACreer();
    c.TraitementsDifferes = FTraitements;
    c.Verrouillage = FVerrouFenetre ? FVerrouFenetre : TRef<IVerrouillageAdministrationAuthentification>(FVerrou.get());
    c.GestionServeurs = FGestion;
    c.Information = FConsole;
    auto f = std::make_unique<TFormePrincipaleAdminServeur>();
    f->TerminerCreation();
    c = TComposantsFormePrincipaleAdminServeur{};
    TypeParametresPersonnalisationFenetre p;
    p.InstanciateurBandeauServeurs = NouveauRef<TBandeauAssistanceEssai>().get();
    p.NomImageVerrouillage = "AccueilReseau";
    p.JeuCouleurs = JeuCouleursIdentite;
    p.CouleurFond = CouleurFondNeutre();
    f->InitialiserPersonnalisation(p);
    return f;
  }
  // The window shown and active, on one server.
  std::unique_ptr<TFormePrincipaleAdminServeur> Montrer()
  {
    auto f = Creer();
    f->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    f->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f.get()));
    FServeur = NouveauRef<TServeurOngletsEssai>(nullptr, "", FVerrou.get(), FTraitements.get(), FConsole.get(), nullptr,
                                                "IconeZororo", "IconeZororo64", GAI_Zororo, nullptr, nullptr);
    FServeur->SetIdentifiant("A");
    FServeur->SetNomDescriptif("Relais A", "");
    FGestion->Serveurs.emplace_back(FServeur.get());
    FGestion->Abonnes().SurChangementServeurActif(nullptr, FServeur.get(), false);
    Passes();
    return f;
  }
  void Passes()
  {
    for (int i = 0; i < 5; ++i)
    {
      FTraitements->Traiter(true);
      FTraitements->Traiter(false);
    }
    QApplication::processEvents();
  }
  std::string Courant() const
  {
    TObjetAffichage* o = FServeur->CollectionAffichage()->ObjetAffichageCourant();
    return o ? o->Identifiant() : std::string();
  }
  TGraphicTab* Onglet(TFormePrincipaleAdminServeur& AForme, const std::string& AId) const
  {
    return AForme.ControleCollection()->GetOngletParID(AId);
  }
  static QToolButton* BoutonMenu(TFormePrincipaleAdminServeur& AForme, TKVMenuItem* AItem)
  {
    return qobject_cast<QToolButton*>(AForme.BarreMenus()->widgetForAction(AItem));
  }

  TRef<TGestionTraitementDiffere> FTraitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  TRef<TVerrouillageEssai> FVerrou = NouveauRef<TVerrouillageEssai>();
  // The window's lock when set, instead of FVerrou.
  TRef<IVerrouillageAdministrationAuthentification> FVerrouFenetre;
  TRef<TGestionServeursEssai> FGestion = NouveauRef<TGestionServeursEssai>();
  TRef<IInformationApplication> FConsole = InformationConsole();
  TRef<TServeurOngletsEssai> FServeur;
};
// The console's own lock machinery (button, delay menu, watch, no settings file) over one flag.
class TVerrouMenuEssai : public TCustomVerrouillageAdmin
{
public:
  TVerrouMenuEssai() : TCustomVerrouillageAdmin(nullptr) {}
  bool EstVerrouille() override { return FVerrou; }

protected:
  void AppliquerVerrouillage(bool AVerrou, bool) override { FVerrou = AVerrou; }
  bool EstToutVerrouille() override { return FVerrou; }

private:
  bool FVerrou = false;
};
}  // namespace fenetre_principale_usage_test
using namespace fenetre_principale_usage_test;

// Ctrl+Tab and Ctrl+PgDn go to the next screen, Ctrl+Shift+Tab and Ctrl+PgUp back, round
// the tabs; each builds the screen as a click on the tab would.
TEST_F(FenetrePrincipale, ClavierEntreLesEcrans)
{
  auto f = Montrer();
  ASSERT_EQ(Courant(), "trois") << "with none current, the strip takes the last tab";
  struct
  {
    Qt::Key Touche;
    Qt::KeyboardModifiers Modificateurs;
    const char* Attendu;
  } cas[] = {{Qt::Key_Tab, Qt::ControlModifier, "un"},
             {Qt::Key_PageDown, Qt::ControlModifier, "deux"},
             {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "un"},
             {Qt::Key_PageUp, Qt::ControlModifier, "trois"}};
  for (const auto& c : cas)
  {
    QTest::keyClick(f.get(), c.Touche, c.Modificateurs);
    Passes();
    EXPECT_EQ(Courant(), c.Attendu) << c.Attendu;
    EXPECT_NE(f->FrameEcran(), nullptr) << c.Attendu;
  }
}

// F5 asks the server shown for a forced refresh; Ctrl+Q quits.
TEST_F(FenetrePrincipale, F5ActualiseEtCtrlQQuitte)
{
  auto f = Montrer();
  auto compteur = NouveauRef<TActualisableEssai>();
  FServeur->AbonnerActualisable(compteur.get(), false);
  Passes();
  const int avant = compteur->Nombre;
  QTest::keyClick(f.get(), Qt::Key_F5);
  Passes();
  EXPECT_GT(compteur->Nombre, avant);
  FServeur->DesabonnerActualisable(compteur.get(), false);
  QTest::keyClick(f.get(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(f->isVisible());
}

// F1 opens the support window, as the support button does.
TEST_F(FenetrePrincipale, F1OuvreLAssistance)
{
  // The support window's pictures come from the image cache.
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  struct TRetrait
  {
    ~TRetrait() { TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID); }
  } retrait;
  auto f = Montrer();
  ASSERT_TRUE(f->BoutonAssistance()->isVisible());
  QString ouverte;
  QTimer::singleShot(0, [&] {
    if (QWidget* w = QApplication::activeModalWidget())
    {
      ouverte = QString::fromUtf8(w->metaObject()->className());
      w->close();
    }
  });
  QTest::keyClick(f.get(), Qt::Key_F1);
  EXPECT_FALSE(ouverte.isEmpty()) << "no window opened";
}

// F10 puts the focus on the menu bar; Alt and a menu's letter opens that menu, its letter
// underlined; the arrows move along the bar.
TEST_F(FenetrePrincipale, F10EtAltLettreVersLesMenus)
{
  auto f = Montrer();
  QToolButton* fichier = BoutonMenu(*f, f->CmdFichier());
  QToolButton* configuration = BoutonMenu(*f, f->CmdConfiguration());
  ASSERT_NE(fichier, nullptr);
  ASSERT_NE(configuration, nullptr);
  QTest::keyClick(f.get(), Qt::Key_F10);
  EXPECT_EQ(QApplication::focusWidget(), fichier);
  QTest::keyClick(fichier, Qt::Key_Right);
  EXPECT_EQ(QApplication::focusWidget(), configuration);
  EXPECT_EQ(TKVToolBar::Mnemonique(f->CmdFichier()), 0) << "F of Fichier";
  EXPECT_EQ(TKVToolBar::Mnemonique(f->CmdConfiguration()), 0) << "C of Configuration";
  QWidget* ouvert = nullptr;
  QTimer::singleShot(0, [&] {
    ouvert = QApplication::activePopupWidget();
    if (ouvert) ouvert->close();
  });
  QTest::keyClick(f.get(), Qt::Key_C, Qt::AltModifier);
  ASSERT_NE(ouvert, nullptr) << "Alt+C opened no menu";
  EXPECT_EQ(ouvert, f->CmdConfiguration()->menu());
}

// The automatic lock's delay from the keyboard alone: F10 to the menu bar, Tab to the lock
// button, the context-menu key or Shift+F10 opens its delay menu, named for assistive
// technologies; the arrows and Enter choose a delay, which the watch then counts down.
TEST_F(FenetrePrincipale, DelaiDeVerrouillageAuClavier)
{
  auto verrou = NouveauRef<TVerrouMenuEssai>();
  FVerrouFenetre = verrou.get();
  auto f = Montrer();
  TKVFlatBoutonImage* bouton = f->BtnVerrou();
  ASSERT_TRUE(bouton->isVisible());
  struct
  {
    Qt::Key Touche;
    Qt::KeyboardModifiers Modificateurs;
    int Descentes;
    const char* Choix;
    std::int32_t Secondes;
  } cas[] = {{Qt::Key_F10, Qt::ShiftModifier, 3, "10 min", 600}, {Qt::Key_Menu, Qt::NoModifier, 4, "20 min", 1200}};
  for (const auto& c : cas)
  {
    // The closed menu gave the activation back (the off-screen platform does not).
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    QTest::keyClick(f.get(), Qt::Key_F10);
    for (int i = 0; i < 40 && QApplication::focusWidget() != bouton; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), bouton) << c.Choix << ": Tab never reached the lock button";
    std::string etapes;
    std::string nom;
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu || menu != verrou->MenuDelais())
      {
        etapes = "no delay menu";
        if (menu) menu->close();
        return;
      }
      if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(menu)) nom = a->text(QAccessible::Name).toStdString();
      for (int i = 0; i < c.Descentes; ++i) QTest::keyClick(menu, Qt::Key_Down);
      if (!menu->activeAction() || menu->activeAction()->text() != QString::fromUtf8(c.Choix))
        etapes = "on " + (menu->activeAction() ? menu->activeAction()->text().toStdString() : std::string("nothing"));
      QTest::keyClick(menu, Qt::Key_Return);
      if (menu->isVisible()) menu->close();
    });
    QTest::keyClick(bouton, c.Touche, c.Modificateurs);
    ASSERT_EQ(etapes, "") << c.Choix;
    EXPECT_EQ(nom, "Délai de verrouillage automatique");
    EXPECT_EQ(verrou->GetDelaiVerrouillage(), c.Secondes);
    EXPECT_TRUE(verrou->Controleur()->EstActif()) << c.Choix;
    EXPECT_NEAR(verrou->GetEcheanceVerrouillage(), MillisecondesUtcVersDateTime(MaintenantUtcMillisecondes(), false) + c.Secondes / 86400.0, 5 / 86400.0) << c.Choix;
    for (TKVMenuItem* item : verrou->MenuDelais()->ListeItems()) EXPECT_EQ(item->isChecked(), item->Caption() == c.Choix) << item->Caption();
  }
}

// The menu bar's buttons and the tabs are in the Tab chain; Space selects the focused tab,
// the arrow keys move between tabs.
TEST_F(FenetrePrincipale, BoutonsEtOngletsDansLaChaineTab)
{
  auto f = Montrer();
  BoutonMenu(*f, f->CmdFichier())->setFocus();
  std::vector<QWidget*> vus;
  for (int i = 0; i < 40; ++i)
  {
    vus.push_back(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  auto vu = [&](QWidget* W) { return std::find(vus.begin(), vus.end(), W) != vus.end(); };
  EXPECT_TRUE(vu(BoutonMenu(*f, f->CmdConfiguration())));
  for (const char* id : {"un", "deux", "trois"}) EXPECT_TRUE(vu(Onglet(*f, id))) << id;
  // Tab walks the strip as it reads, from the top.
  Onglet(*f, "un")->setFocus(Qt::TabFocusReason);
  std::vector<std::string> ordre;
  for (int i = 0; i < 3; ++i)
  {
    if (auto* t = dynamic_cast<TGraphicTab*>(QApplication::focusWidget())) ordre.push_back(t->ObjetAffichage()->Identifiant());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(ordre, (std::vector<std::string>{"un", "deux", "trois"}));
  Onglet(*f, "un")->setFocus();
  QTest::keyClick(Onglet(*f, "un"), Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), Onglet(*f, "deux"));
  QTest::keyClick(Onglet(*f, "deux"), Qt::Key_Space);
  Passes();
  EXPECT_EQ(Courant(), "deux");
}

// From the menu bar, Tab walks the window as it reads: the menu bar's buttons, the lock and
// the support button at its right, then the tabs; Space on the support button opens it.
TEST_F(FenetrePrincipale, VerrouEtAssistanceDansLaChaineTabEnOrdreDeLecture)
{
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, NouveauRef<TGestionCacheImages>());
  struct TRetrait
  {
    ~TRetrait() { TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID); }
  } retrait;
  auto f = Montrer();
  QWidget* verrou = f->BtnVerrou();
  QWidget* assistance = f->BoutonAssistance();
  ASSERT_TRUE(verrou->isVisible());
  ASSERT_TRUE(assistance->isVisible());
  QTest::keyClick(f.get(), Qt::Key_F10);
  ASSERT_EQ(QApplication::focusWidget(), BoutonMenu(*f, f->CmdFichier()));
  std::vector<QWidget*> vus;
  for (int i = 0; i < 12; ++i)
  {
    vus.push_back(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  // The menu bar's buttons come first; what follows them, as it reads.
  std::size_t menus = 0;
  while (menus < vus.size() && vus[menus] && f->BarreMenus()->isAncestorOf(vus[menus])) ++menus;
  ASSERT_GE(menus, 2u);
  const bool verrouAGauche = verrou->mapToGlobal(QPoint()).x() < assistance->mapToGlobal(QPoint()).x();
  const std::vector<QWidget*> attendus = verrouAGauche ? std::vector<QWidget*>{verrou, assistance, Onglet(*f, "un")}
                                                       : std::vector<QWidget*>{assistance, verrou, Onglet(*f, "un")};
  ASSERT_LE(menus + 3, vus.size());
  EXPECT_EQ(std::vector<QWidget*>(vus.begin() + static_cast<long>(menus), vus.begin() + static_cast<long>(menus) + 3), attendus)
      << "after the menu bar: the lock and the support button left to right, then the first tab";
  QString ouverte;
  QTimer::singleShot(0, [&] {
    if (QWidget* w = QApplication::activeModalWidget())
    {
      ouverte = QString::fromUtf8(w->metaObject()->className());
      w->close();
    }
  });
  assistance->setFocus(Qt::TabFocusReason);
  QTest::keyClick(assistance, Qt::Key_Space);
  EXPECT_FALSE(ouverte.isEmpty()) << "Space on the support button opened nothing";
}

// "Fichier" ends with "Quitter", its shortcut beside it, whatever the banner merges into it.
TEST_F(FenetrePrincipale, QuitterEnDernierAvecSonRaccourci)
{
  auto f = Montrer();
  // A banner's items land in "Fichier" sorted by group and caption.
  TAction arret("Arrêter l'application");
  arret.SetOnExecute([](TAction*) {});
  std::vector<TKVMenuItem*> ajoutes;
  std::vector<std::unique_ptr<TAction>> parents;
  TypeInfosMenus menus;
  menus.MenusPeres.push_back({"Fichier", false, 0});
  menus.Actions.push_back({&arret, OFM_Break});
  FusionnerMenus(*f->MenuPrincipal(), {menus}, -1, true, ajoutes, parents);
  QMenu* fichier = f->CmdFichier()->menu();
  ASSERT_NE(fichier, nullptr);
  f->CmdFichier()->PreparerOuverture();
  QAction* dernier = nullptr;
  for (QAction* a : fichier->actions())
    if (a->isVisible() && !a->isSeparator()) dernier = a;
  ASSERT_NE(dernier, nullptr);
  EXPECT_EQ(dernier->text().remove('&').toStdString(), "Quitter");
  EXPECT_EQ(dernier->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  for (auto i = ajoutes.rbegin(); i != ajoutes.rend(); ++i) delete *i;
  // The shortcut shown still quits once, from the window.
  QTest::keyClick(f.get(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(f->isVisible());
}

// Assistive technologies see each drawn tab as a page tab named by its caption, the current
// one selected, and can press it; the support button is a named push button.
TEST_F(FenetrePrincipale, OngletsEtBoutonsNommesPourLAccessibilite)
{
  auto f = Montrer();
  QAccessibleInterface* un = QAccessible::queryAccessibleInterface(Onglet(*f, "un"));
  ASSERT_NE(un, nullptr);
  EXPECT_EQ(un->role(), QAccessible::PageTab);
  EXPECT_EQ(un->text(QAccessible::Name).toStdString(), "Choix du serveur");
  EXPECT_FALSE(un->state().selected);
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(Onglet(*f, "trois"))->state().selected);
  ASSERT_NE(un->actionInterface(), nullptr);
  un->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  Passes();
  EXPECT_EQ(Courant(), "un");
  EXPECT_TRUE(un->state().selected);
  QAccessibleInterface* assistance = QAccessible::queryAccessibleInterface(f->BoutonAssistance());
  ASSERT_NE(assistance, nullptr);
  EXPECT_EQ(assistance->role(), QAccessible::PushButton);
  EXPECT_EQ(assistance->text(QAccessible::Name).toStdString(), "Assistance");
}

// The lock button, reached by Tab, says to a reader what it does and whether the console is
// unlocked (pressed: unlocked, its press locks).
TEST_F(FenetrePrincipale, BoutonDeVerrouillageNommePourLAccessibilite)
{
  auto verrou = NouveauRef<TVerrouMenuEssai>();
  FVerrouFenetre = verrou.get();
  auto f = Montrer();
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(f->BtnVerrou());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->text(QAccessible::Name).toStdString(), "Verrouiller l'accès à l'application.");
  EXPECT_TRUE(a->state().checkable);
  EXPECT_TRUE(a->state().checked) << "unlocked";
}

// A reader walking the whole window from its top meets no hidden control (the internal menu's
// button, a toolbar's unused extension), and still meets every shown one: the menu bar's
// buttons and the tabs. A hidden button shown again comes back.
TEST_F(FenetrePrincipale, ControlesCachesAbsentsDeLArbreAccessible)
{
  auto f = Montrer();
  QToolButton* kovalin = BoutonMenu(*f, f->MenuKovalin());
  ASSERT_NE(kovalin, nullptr);
  // As the machine's setting leaves it.
  f->MenuKovalin()->setVisible(false);
  QApplication::processEvents();
  ASSERT_TRUE(kovalin->isHidden());
  auto parcourir = [&] {
    std::vector<QWidget*> atteints;
    std::vector<QAccessibleInterface*> pile{QAccessible::queryAccessibleInterface(f.get())};
    while (!pile.empty())
    {
      QAccessibleInterface* i = pile.back();
      pile.pop_back();
      if (auto* w = qobject_cast<QWidget*>(i->object()))
      {
        EXPECT_FALSE(w->isHidden()) << w->metaObject()->className() << " " << w->objectName().toStdString() << " « "
                                    << i->text(QAccessible::Name).toStdString() << " »";
        atteints.push_back(w);
      }
      for (int n = 0; n < i->childCount(); ++n)
        if (QAccessibleInterface* e = i->child(n))
        {
          EXPECT_EQ(i->indexOfChild(e), n);
          pile.push_back(e);
        }
    }
    return atteints;
  };
  auto atteint = [](const std::vector<QWidget*>& AAtteints, QWidget* AW) {
    return std::find(AAtteints.begin(), AAtteints.end(), AW) != AAtteints.end();
  };
  std::vector<QWidget*> atteints = parcourir();
  EXPECT_FALSE(atteint(atteints, kovalin));
  for (TKVMenuItem* i : {f->CmdFichier(), f->CmdConfiguration()})
    EXPECT_TRUE(atteint(atteints, BoutonMenu(*f, i))) << i->Caption();
  for (const char* id : {"un", "deux", "trois"}) EXPECT_TRUE(atteint(atteints, Onglet(*f, id))) << id;
  f->MenuKovalin()->setVisible(true);
  QApplication::processEvents();
  ASSERT_FALSE(kovalin->isHidden());
  atteints = parcourir();
  EXPECT_TRUE(atteint(atteints, kovalin));
}

// The placement is kept when the window closes and given back at the next start, under the
// arrangement of screens it was left on.
TEST_F(FenetrePrincipale, PlacementGardeParDispositionDEcrans)
{
  const QRect voulu(60, 50, 1100, 760);
  QPoint coin;
  {
    auto f = Montrer();
    f->setGeometry(voulu);
    QApplication::processEvents();
    coin = f->frameGeometry().topLeft();
    f->close();
  }
  const std::string nom = "TFormePrincipaleAdminServeur" + TFormePrincipaleAdminServeur::SuffixePlacement();
  EXPECT_NE(nom.find('x'), std::string::npos) << nom;
  const std::string texte = RegistreProcessus()->LireUserClef(CleBaseRegistre() + "\\Windows", nom);
  EXPECT_FALSE(RegistreProcessus()->WasError()) << nom;
  auto g = Montrer();
  EXPECT_EQ(g->geometry().size(), voulu.size()) << texte;
  EXPECT_EQ(g->frameGeometry().topLeft(), coin) << texte;
  g->close();
  g.reset();
  // The server list, when it shows, widens the kept width by its own and is left out of
  // what is saved: with and without it, the rest of the window keeps its size.
  struct Barre
  {
    Barre() { OptionsAdminServeur.ForcerVisibiliteBarre = true; }
    ~Barre() { OptionsAdminServeur.ForcerVisibiliteBarre = false; }
  };
  // One server per showing, as at a start.
  FGestion->Serveurs.clear();
  {
    Barre barre;
    auto avec = Montrer();
    ASSERT_TRUE(avec->PanelListeServeurs()->isVisible());
    EXPECT_EQ(avec->width(), voulu.width() + avec->PanelListeServeurs()->width());
    EXPECT_EQ(avec->height(), voulu.height());
    avec->close();
  }
  FGestion->Serveurs.clear();
  auto sans = Montrer();
  EXPECT_FALSE(sans->PanelListeServeurs()->isVisible());
  EXPECT_EQ(sans->geometry().size(), voulu.size());
}

// The window cannot be made smaller than every screen needs: at its least size the widest
// screen shows without a horizontal scroll bar.
TEST_F(FenetrePrincipale, TailleMinimaleSansDefilementLateral)
{
  auto f = Montrer();
  f->resize(300, 200);
  QApplication::processEvents();
  EXPECT_GE(f->width(), f->TailleMinimale().width());
  EXPECT_GE(f->height(), f->TailleMinimale().height());
  EXPECT_GT(f->TailleMinimale().width(), 800) << "room for the tabs and the widest screen";
  ASSERT_TRUE(serveurs_essai::DeverrouillerEtAttendre(*FServeur));
  auto* onglet = dynamic_cast<TAffichageAS*>(FServeur->CollectionAffichage()->GetItemFromID("un"));
  auto* ecran = dynamic_cast<TEcranEssai*>(onglet->Instanciateur());
  for (const int largeur : {TFormePrincipaleAdminServeur::LARGEUR_ECRAN_MAX, TFormePrincipaleAdminServeur::LARGEUR_ECRAN_MAX + 60})
  {
    ecran->Taille = QSize(largeur, 2000);
    f->AfficherEcran(onglet);
    QApplication::processEvents();
    ASSERT_NE(f->FrameEcran(), nullptr);
    EXPECT_EQ(f->ScrollBoxContainer()->horizontalScrollBar()->isVisible(),
              largeur > TFormePrincipaleAdminServeur::LARGEUR_ECRAN_MAX)
        << largeur << " in " << f->ScrollBoxContainer()->viewport()->width();
  }
}

// At the window's least size the security screen's every control can be brought into view
// with the scroll bars, driven from the keyboard: End on each bar shows the farthest one
// whole, nothing of the screen cut off beyond what the bars reach.
TEST_F(FenetrePrincipale, EcranDeSecuriteAtteignableALaTailleMinimale)
{
  auto f = Montrer();
  f->resize(300, 200);
  QApplication::processEvents();
  ASSERT_TRUE(serveurs_essai::DeverrouillerEtAttendre(*FServeur));
  auto* onglet = dynamic_cast<TAffichageAS*>(FServeur->CollectionAffichage()->GetItemFromID("un"));
  ASSERT_NE(onglet, nullptr);
  onglet->SetInstanciateur(NouveauRef<TEcranSecuriteEssai>(FServeur.get()).get());
  f->AfficherEcran(onglet);
  QApplication::processEvents();
  QWidget* ecran = f->FrameEcran();
  ASSERT_NE(dynamic_cast<TFicheParametreSecuriteClientServeur*>(ecran), nullptr);
  TKVScrollBox* boite = f->ScrollBoxContainer();
  QWidget* vue = boite->viewport();
  // The farthest right and lowest controls shown.
  QWidget* droite = nullptr;
  QWidget* bas = nullptr;
  auto bord = [&](QWidget* W) { return QRect(W->mapTo(ecran, QPoint(0, 0)), W->size()); };
  for (QWidget* w : ecran->findChildren<QWidget*>())
  {
    if (!w->isVisibleTo(ecran) || w->isWindow() || w->width() <= 1 || w->height() <= 1) continue;
    if (!droite || bord(w).right() > bord(droite).right()) droite = w;
    if (!bas || bord(w).bottom() > bord(bas).bottom()) bas = w;
  }
  ASSERT_NE(droite, nullptr);
  EXPECT_LE(bord(droite).right(), ecran->width() - 1) << droite->objectName().toStdString() << " cut by its screen";
  EXPECT_LE(bord(bas).bottom(), ecran->height() - 1) << bas->objectName().toStdString() << " cut by its screen";
  for (QScrollBar* barre : {boite->horizontalScrollBar(), boite->verticalScrollBar()})
  {
    barre->setFocus();
    QTest::keyClick(barre, Qt::Key_End);
    QApplication::processEvents();
  }
  auto dit = [&](QWidget* W, const QRect& R) {
    return W->objectName().toStdString() + " at " + std::to_string(R.x()) + "," + std::to_string(R.y()) + " " +
           std::to_string(R.width()) + "x" + std::to_string(R.height()) + " in " + std::to_string(vue->width()) + "x" +
           std::to_string(vue->height()) + ", window " + std::to_string(f->width()) + "x" + std::to_string(f->height());
  };
  const QRect d(droite->mapTo(vue, QPoint(0, 0)), droite->size());
  EXPECT_LT(d.right(), vue->width()) << dit(droite, d);
  EXPECT_GE(d.right(), 0) << dit(droite, d);
  const QRect b(bas->mapTo(vue, QPoint(0, 0)), bas->size());
  EXPECT_LT(b.bottom(), vue->height()) << dit(bas, b);
  EXPECT_GE(b.bottom(), 0) << dit(bas, b);
}

// With more tabs than the least height of the screens holds (the relay's seven, and four
// more), the window at its least size still shows the last tab whole, inside the window,
// where a click reaches it.
TEST_F(FenetrePrincipale, ToutLesOngletsAtteignablesALaTailleMinimale)
{
  OngletsEnPlus = {{"quatre", "Paramètres de publication", "ConsoleChoixServeur"},
                   {"cinq", "Paramètres de sécurité", "ConsoleChoixServeur"},
                   {"six", "Mise à jour automatique", "ConsoleChoixServeur"},
                   {"huit", "Paramètres de messagerie", "ConsoleChoixServeur"},
                   {"neuf", "Certificats du relais", "ConsoleChoixServeur"},
                   {"dix", "Diagnostics du réseau", "ConsoleChoixServeur"},
                   {"onze", "Sauvegarde des paramètres", "ConsoleChoixServeur"},
                   {"sept", "Administration à distance", "ConsoleChoixServeur"}};
  struct Remise
  {
    ~Remise() { OngletsEnPlus.clear(); }
  } remise;
  auto f = Montrer();
  f->resize(300, 200);
  QApplication::processEvents();
  ASSERT_EQ(f->ControleCollection()->Onglets().size(), 11u);
  TGraphicTab* dernier = Onglet(*f, "sept");
  ASSERT_NE(dernier, nullptr);
  const QRect r(dernier->mapTo(f.get(), QPoint(0, 0)), dernier->size());
  EXPECT_LE(r.bottom(), f->ControleCollection()->mapTo(f.get(), QPoint(0, f->ControleCollection()->height() - 1)).y())
      << "tab " << r.y() << "+" << r.height() << " in a window of " << f->height();
  EXPECT_LE(r.bottom(), f->height() - 1);
  ASSERT_TRUE(serveurs_essai::DeverrouillerEtAttendre(*FServeur));
  QApplication::processEvents();
  QTest::mouseClick(dernier, Qt::LeftButton, {}, dernier->rect().center());
  Passes();
  EXPECT_EQ(Courant(), "sept");
}

// The lock picture stays in the middle of the area when the window is resized.
TEST_F(FenetrePrincipale, ImageDeVerrouillageRecentreeApresRedimensionnement)
{
  auto f = Montrer();
  FVerrou->SetVerrouille(true);
  f->AppliquerEtatVerrouillage();
  ASSERT_TRUE(f->ImageVerrouillage()->isVisible());
  for (const QSize taille : {QSize(1300, 900), QSize(1050, 600)})
  {
    f->resize(taille);
    QApplication::processEvents();
    const QWidget* vue = f->ScrollBoxContainer()->viewport();
    const QPoint centreImage = f->ImageVerrouillage()->mapTo(f.get(), f->ImageVerrouillage()->rect().center());
    const QPoint centreVue = vue->mapTo(f.get(), vue->rect().center());
    EXPECT_LE((centreImage - centreVue).manhattanLength(), 2) << taille.width();
    EXPECT_EQ(f->ImageVerrouillage()->size(), vue->size()) << taille.width();
  }
}

// Each menu's caption is drawn whole in its button (the descenders of "Configuration" too),
// and a button is not left highlighted once its menu closes with the pointer gone.
TEST_F(FenetrePrincipale, BarreDeMenusLisible)
{
  auto f = Montrer();
  QToolButton* bouton = BoutonMenu(*f, f->CmdConfiguration());
  const QColor fond = EnQColor(f->BarreMenus()->CouleurFond());
  auto encre = [&](const QImage& AImage) {
    int haut = AImage.height(), bas = -1;
    for (int y = 0; y < AImage.height(); ++y)
      for (int x = 0; x < AImage.width(); ++x)
        if (AImage.pixelColor(x, y) != fond)
        {
          haut = std::min(haut, y);
          bas = std::max(bas, y);
        }
    return std::pair{haut, bas};
  };
  const QImage image = bouton->grab().toImage();
  const auto [haut, bas] = encre(image);
  ASSERT_GE(bas, 0) << "no caption drawn";
  // The ink's middle at the button's middle: nothing pushed below its bottom.
  EXPECT_LE(std::abs((haut + bas) / 2 - image.height() / 2), 2 * image.devicePixelRatio()) << haut << ".." << bas;
  EXPECT_LT(bas, image.height() - 1);

  QTest::mouseMove(bouton);
  QTimer::singleShot(0, [&] {
    QCursor::setPos(f->mapToGlobal(QPoint(f->width() / 2, f->height() - 5)));
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
  });
  QTest::mouseClick(bouton, Qt::LeftButton);
  QApplication::processEvents();
  const QImage apres = bouton->grab().toImage();
  EXPECT_EQ(apres.pixelColor(2, 2), fond) << "still highlighted";
}

// In the dark mode the tabs that are not current read at WCAG AA contrast (4.5:1), hovered
// or not.
TEST_F(FenetrePrincipale, OngletsLisiblesEnModeSombre)
{
  const sondes_image::ModeSombre sombre;
  auto f = Montrer();
  TGraphicTab* un = Onglet(*f, "un");
  ASSERT_FALSE(un->ObjetAffichage()->EstCourant());
  for (const bool survole : {false, true})
  {
    if (survole) un->Entrer();
    const QImage image = un->grab().toImage();
    // The caption's zone: right of the picture.
    const QImage texte = image.copy(image.width() / 2, 0, image.width() / 2, image.height());
    const QColor fond = texte.pixelColor(texte.width() - 2, 2);
    const double contraste = sondes_image::Contraste(sondes_image::Encre(texte, fond), fond);
    EXPECT_GE(contraste, 4.5) << (survole ? "survolé" : "normal");
    // The pictogram of a tab at rest, a graphic: WCAG's 3:1 for its main colour (the
    // commonest one that is not the background), where the strip's dark grey gave 2.4:1 on
    // black. A hovered tab shows its selected picture on the light colour, as in light mode.
    if (survole) continue;
    const QImage picto = image.copy(0, 0, std::min(image.width(), image.height()), image.height());
    std::map<QRgb, int> nombres;
    for (int y = 0; y < picto.height(); ++y)
      for (int x = 0; x < picto.width(); ++x)
        if (const QColor c = picto.pixelColor(x, y); sondes_image::Contraste(c, fond) > 1.2) ++nombres[c.rgb()];
    ASSERT_FALSE(nombres.empty()) << "no pictogram drawn";
    const auto principale = std::max_element(nombres.begin(), nombres.end(),
                                             [](const auto& A, const auto& B) { return A.second < B.second; });
    EXPECT_GE(sondes_image::Contraste(QColor::fromRgb(principale->first), fond), 3.0);
  }
  un->Quitter();
}

// On a dense screen (scale 2) the banner icon, the lock picture and the tab pictures are
// their resources' dense forms, finer than their 1x pixels enlarged.
TEST_F(FenetrePrincipale, ImagesAuxPixelsDeLEcranDense)
{
  if (RatioEcran() != 2.0) GTEST_SKIP() << "needs device pixel ratio 2";
  auto f = Montrer();
  FVerrou->SetVerrouille(true);
  f->AppliquerEtatVerrouillage();
  auto* onglet = dynamic_cast<TOngletAS*>(FServeur->CollectionAffichage()->GetItemFromID("un"));
  struct
  {
    const char* Ressource;
    const TKVPngImage* Image;
  } cas[] = {{"IconeZororo64", f->ImageBandeau()->Picture()},
             {"AccueilReseau", f->ImageVerrouillage()->Picture()},
             {"ConsoleChoixServeur", onglet->ImageNormale()}};
  for (const auto& c : cas)
  {
    SCOPED_TRACE(c.Ressource);
    ASSERT_NE(c.Image, nullptr);
    QImage dense(QStringLiteral(":/images/") + c.Ressource + QStringLiteral("@2x"));
    QImage simple(QStringLiteral(":/images/") + c.Ressource);
    ASSERT_FALSE(dense.isNull());
    if (std::string(c.Ressource) == "ConsoleChoixServeur")
    {
      // The normal state: the strip's first third.
      dense = dense.copy(0, 0, dense.width() / 3, dense.height());
      simple = simple.copy(0, 0, simple.width() / 3, simple.height());
    }
    const QImage& pixels = c.Image->Image();
    EXPECT_EQ(pixels.devicePixelRatio(), 2.0);
    EXPECT_EQ(QSize(c.Image->Width(), c.Image->Height()), simple.size()) << "the logical size stays";
    EXPECT_LT(sondes_image::EcartMoyen(pixels, dense), 1.0);
    const QImage agrandie = simple.scaled(dense.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_GT(sondes_image::DetailFin(pixels), 5 * sondes_image::DetailFin(agrandie) / 4);
  }
}
