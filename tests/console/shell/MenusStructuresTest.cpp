// The menu builders on real menus: the sectored structure (order, lines, rebuild in
// place, emptying), menus made from action lists (category sub-menus, pictures, lines,
// counts, links), the internal menu (visibility from the registry file, completion,
// environments) and the general configuration menu (shield, languages, pages).
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPointer>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/shell/GestionMenuConfiguration.h"
#include "console/shell/MenuKovalin.h"
#include "console/shell/interfaces/StructureMenu.h"
#include "console/shell/interfaces/UtilAffichageListeActions.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "framework/application/ImplInformationApplication.h"
#include "framework/application/Traduction.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/Registre.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace menus_structures_test
{
// What the user sees once the level opened: visible captions, "-" for a visible line,
// "Outils>" for a sub-menu.
std::vector<std::string> Lecture(const std::vector<TKVMenuItem*>& AItems)
{
  // Reads visibility as it stands, so the level must have been prepared first, as both forms of
  // Ouvrir do. Only direct items are read; a sub-menu is marked by ">" and its content is not
  // followed.
  std::vector<std::string> vus;
  for (const TKVMenuItem* item : AItems)
    if (item->isVisible()) vus.push_back(item->IsLine() ? "-" : item->Caption() + (item->Count() ? ">" : ""));
  return vus;
}

// Returns the item pointers of one level, hidden ones included. Comparing two such lists shows
// whether a rebuild kept the same objects or made new ones.
std::vector<TKVMenuItem*> Items(const TKVMenuItem& AMenu)
{
  std::vector<TKVMenuItem*> items;
  for (std::int32_t i = 0; i < AMenu.Count(); ++i) items.push_back(AMenu.Items(i));
  return items;
}

// Preparing comes first because opening is the moment when the actions' update handlers run and
// when needless lines are hidden. Read earlier, the menu would show outdated states.
std::vector<std::string> Ouvrir(TKVMenuItem& AMenu)
{
  AMenu.PreparerOuverture();
  return Lecture(Items(AMenu));
}

// Same reading for a popup menu, which gives its items as a list.
std::vector<std::string> Ouvrir(TKVPopupMenu& AMenu)
{
  AMenu.PreparerOuverture();
  return Lecture(AMenu.ListeItems());
}

// Every item, hidden ones too, as they stand ("-" for lines).
std::vector<std::string> Brut(const TKVMenuItem& AMenu)
{
  // Doesn't prepare the opening, so it shows the structure as built, before any item or line is
  // hidden.
  std::vector<std::string> tous;
  for (const TKVMenuItem* item : Items(AMenu)) tous.push_back(item->IsLine() ? "-" : item->Caption());
  return tous;
}

using V = std::vector<std::string>;

// An action list with a shortcut for filling it. The list owns the actions, so the pointers
// returned by Nouvelle are valid only as long as this object lives.
class TActions
{
public:
  TAction* Nouvelle(const std::string& ACaption, const std::string& ACategorie = {})
  {
    TAction* a = FListe.Add(std::make_unique<TAction>(ACaption));
    a->SetCategory(ACategorie);
    return a;
  }
  TActionList FListe;
};
// Positions inside a sector, sectors in registration order and nested sectors after
// their parent's subtree, each behind a line unless its flag was cleared.
TEST(StructureMenu, OrdreDesSecteursEtPositions)
{
  // Each case builds the same sectors X and Y, with two variations: Y without its line, or a
  // sector Z nested in X.
  struct Cas
  {
    const char* Nom;
    bool SansLigneY;
    bool AvecZ;
    V Attendu;
  };
  // In X, a1 is added at the end, a2 in sequence and a3 at the start, which gives a3, a2, a1: an
  // action placed at the end stays behind those added in sequence later. Z belongs to X, so z1
  // comes after X's own actions and before Y's a4.
  const Cas cas[] = {
    {"positions", false, false, {"a3", "a2", "a1", "-", "a4"}},
    {"sans ligne", true, false, {"a3", "a2", "a1", "a4"}},
    {"secteur imbrique", false, true, {"a3", "a2", "a1", "-", "z1", "-", "a4"}},
  };
  for (const Cas& c : cas)
  {
    TActions actions;
    TStructureMenu structure;
    structure.AjouterSecteurs("Racine", {"X", "Y"});
    if (c.AvecZ) structure.AjouterSecteurs("X", {"Z"});
    EXPECT_GE(structure.AjouterActionMenu("X", actions.Nouvelle("a1"), aLaFin), 0) << c.Nom;
    // Lower case on purpose: sector names are matched without regard to case, so a2 joins X.
    structure.AjouterActionMenu("x", actions.Nouvelle("a2"), aLaSuite);
    structure.AjouterActionMenu("X", actions.Nouvelle("a3"), auDebut);
    structure.AjouterActionMenu("Y", actions.Nouvelle("a4"), aLaSuite);
    if (c.AvecZ) structure.AjouterActionMenu("Z", actions.Nouvelle("z1"), aLaFin);
    // An unknown sector gives -1 and the action appears nowhere in the menu, where a known sector
    // gives 0 or more.
    EXPECT_EQ(structure.AjouterActionMenu("Inconnu", actions.Nouvelle("perdue"), aLaFin), -1) << c.Nom;
    if (c.SansLigneY) structure.SetSeparateur("Y", false);
    TKVMenuItem menu;
    structure.MettreAJourMenu(menu, "");
    // Both readings must agree: with every sector filled and every action visible, opening has
    // nothing to hide.
    EXPECT_EQ(Brut(menu), c.Attendu) << c.Nom;
    EXPECT_EQ(Ouvrir(menu), c.Attendu) << c.Nom;
  }
}

// A rebuild reuses the items; a new action's item is inserted in place; emptying a
// sector frees its items and the lines are weighed again.
TEST(StructureMenu, ReconstructionEnPlaceEtVidage)
{
  // Pointers are compared along with captions, because a rebuild that recreated its items would
  // give the same captions and yet break whatever holds an item.
  TActions actions;
  TStructureMenu structure;
  structure.AjouterSecteurs("Racine", {"X", "Y", "W"});
  structure.AjouterActionMenu("X", actions.Nouvelle("x1"), aLaFin);
  structure.AjouterActionMenu("Y", actions.Nouvelle("y1"), aLaFin);
  structure.AjouterActionMenu("W", actions.Nouvelle("w1"), aLaFin);
  TKVMenuItem menu;
  structure.MettreAJourMenu(menu, "");
  // Five items at this stage: x1, a line, y1, a line, w1.
  const std::vector<TKVMenuItem*> avant = Items(menu);
  structure.MettreAJourMenu(menu, "");
  EXPECT_EQ(Items(menu), avant);

  structure.AjouterActionMenu("Y", actions.Nouvelle("y0"), auDebut);
  structure.MettreAJourMenu(menu, "");
  EXPECT_EQ(Brut(menu), (V{"x1", "-", "y0", "y1", "-", "w1"}));
  EXPECT_EQ(menu.Items(0), avant[0]);
  // The new y0 takes position 2 and pushes y1 to 3. That must be the very item that stood at 2
  // before.
  EXPECT_EQ(menu.Items(3), avant[2]);

  // QPointer becomes null when its object is destroyed, so the test can check that the item was
  // freed without touching freed memory.
  QPointer<TKVMenuItem> x1 = menu.Items(0);
  structure.ViderContenu("X");
  EXPECT_TRUE(x1.isNull());
  structure.MettreAJourMenu(menu, "");
  // With X empty, the line that stood before Y would come first in the menu, so it must not show.
  EXPECT_EQ(Ouvrir(menu), (V{"y0", "y1", "-", "w1"}));

  // A hidden sector in the middle leaves one line between its neighbours.
  structure.AjouterActionMenu("X", actions.Nouvelle("x2"), aLaFin);
  structure.MettreAJourMenu(menu, "");
  // Hides y0 and y1 through their update handlers, so they disappear only at the next opening. The
  // null test passes over items that have no action, and the first letter of the caption picks Y's
  // actions.
  for (TKVMenuItem* item : Items(menu))
    if (TAction* a = TAction::DeItem(*item); a && a->Caption()[0] == 'y') a->SetOnUpdate([](TAction* A) { A->SetVisible(false); });
  EXPECT_EQ(Ouvrir(menu), (V{"x2", "-", "w1"}));
  structure.ViderContenu("Inconnu");
  // Still x2, a line, y0, y1, a line and w1. Emptying an unknown sector changes nothing, and
  // hidden items stay in the count.
  EXPECT_EQ(menu.Count(), 6);
}

// An item follows its action: caption, states, a click runs it, and an action freed
// leaves the item unlinked.
TEST(MenuListeActions, LienActionItem)
{
  // The test owns this action and only attaches it to the list, so it can free the action while
  // the list and the menu are still alive.
  TActionList liste;
  int executions = 0;
  auto action = std::make_unique<TAction>("Copier");
  action->SetOnExecute([&](TAction*) { ++executions; });
  TKVPopupMenu menu;
  liste.Attacher(action.get());
  TUtilAffichageListeActions::ConstruireMenu(liste, menu);
  ASSERT_EQ(menu.Count(), 1);
  TKVMenuItem* item = menu.Items(0);
  action->SetCaption("Copier tout");
  action->SetEnabled(false);
  EXPECT_EQ(item->Caption(), "Copier tout");
  EXPECT_FALSE(item->isEnabled());
  // The item took over the disabled state, and Qt ignores a trigger on a disabled action, so the
  // counter stays at 0.
  item->trigger();
  EXPECT_EQ(executions, 0);
  action->SetEnabled(true);
  action->SetChecked(true);
  EXPECT_TRUE(item->isChecked());
  item->trigger();
  EXPECT_EQ(executions, 1);
  // Freeing the action must both take it off the list and clear the item's link. The item itself
  // remains in the menu, and triggering it afterwards must do nothing rather than reach a freed
  // object.
  action.reset();
  EXPECT_EQ(liste.Count(), 0);
  EXPECT_EQ(item->ActionLiee(), nullptr);
  item->trigger();
  EXPECT_EQ(executions, 1);
}

// Lines, categories and the count of top-level additions.
TEST(MenuListeActions, CategoriesLignesEtCompte)
{
  struct Cas
  {
    const char* Nom;
    V Existants;
    bool AvecLigne;
    std::vector<std::pair<std::string, std::string>> Actions;
    V Attendu;
    // Counts what was added to the top level: the separating line if there is one, and a new
    // sub-menu once, however many actions it holds.
    std::int32_t Compte;
  };
  // After "x" a line and "a" are added, so 2; after "x", "-" the existing line serves, so 1.
  // "Liste" alone names the root and makes no sub-menu. "Outils<1>" and "&outils" meet in one
  // sub-menu, since the picture, the "&" and the case don't count when titles are compared; with a
  // and d that makes 3.
  const Cas cas[] = {
    {"menu vide, pas de ligne en tete", {}, true, {{"a", ""}}, {"a"}, 1},
    {"derniere ligne, pas de seconde", {"x", "-"}, true, {{"a", ""}}, {"x", "-", "a"}, 1},
    {"ligne apres un item", {"x"}, true, {{"a", ""}}, {"x", "-", "a"}, 2},
    {"sans ligne demandee", {"x"}, false, {{"a", ""}}, {"x", "a"}, 1},
    {"racine seule ou suivie d'une barre", {}, false, {{"a", "Liste"}, {"b", "Liste/"}}, {"a", "b"}, 2},
    {"un sous-menu partage", {}, false,
     {{"a", ""}, {"b", "Liste/Outils<1>"}, {"c", "Liste/&outils"}, {"d", ""}}, {"a", "Outils>", "d"}, 3},
    {"deux niveaux", {}, false, {{"a", "Liste/Outils/Plus"}}, {"Outils>"}, 1},
  };
  for (const Cas& c : cas)
  {
    TActions actions;
    for (const auto& [caption, categorie] : c.Actions) actions.Nouvelle(caption, categorie);
    TKVPopupMenu menu;
    for (const std::string& e : c.Existants)
    {
      // The caption "-" is what turns an item into a line, so the existing lines need no special
      // call.
      auto* item = new TKVMenuItem();
      item->SetCaption(e);
      menu.Add(item);
    }
    EXPECT_EQ(TUtilAffichageListeActions::ConstruireMenu(actions.FListe, menu, c.AvecLigne), c.Compte) << c.Nom;
    EXPECT_EQ(Ouvrir(menu), c.Attendu) << c.Nom;
  }
}

// Two actions under Liste/Outils<1> and Liste/Outils share one sub-menu whose picture is
// the list's image 1; a sub-menu whose actions are all hidden is hidden.
TEST(MenuListeActions, SousMenuImageEtVisibilite)
{
  TActions actions;
  auto images = std::make_unique<TKVListeImages>();
  // Red becomes image 0 and green image 1, so the colour found later tells which number was used.
  for (QColor couleur : {Qt::red, Qt::green})
  {
    QPixmap p(16, 16);
    p.fill(couleur);
    images->Add(p);
  }
  actions.FListe.SetImagesPropres(std::move(images));
  TAction* b = actions.Nouvelle("b", "Liste/Outils<1>");
  TAction* c = actions.Nouvelle("c", "Liste/Outils");
  actions.Nouvelle("d", "Liste/Cachees");
  // Action 2 is d, the only one under Cachees. Hiding it at opening must hide its sub-menu too.
  actions.FListe.Actions(2)->SetOnUpdate([](TAction* A) { A->SetVisible(false); });

  TKVPopupMenu menu;
  TUtilAffichageListeActions::ConstruireMenu(actions.FListe, menu);
  // Both sub-menus exist from the start. Cachees is hidden at opening, not left out of the menu.
  ASSERT_EQ(menu.Count(), 2);
  TKVMenuItem* outils = menu.Items(0);
  EXPECT_EQ(outils->Count(), 2);
  EXPECT_EQ(outils->ImageIndex(), 1);
  EXPECT_EQ(Ouvrir(menu), (V{"Outils>"}));
  // Until this call the item has only an image number; this step turns the number into an icon.
  // The centre pixel must then be green, the colour of image 1.
  menu.PreparerImages();
  EXPECT_EQ(outils->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::green));

  // Both hidden: so is the sub-menu; one back: the sub-menu too.
  b->SetOnUpdate([](TAction* A) { A->SetVisible(false); });
  c->SetOnUpdate([](TAction* A) { A->SetVisible(false); });
  // The visibility of a sub-menu is worked out again at each opening from its actions. It must
  // also come back: once c is visible the sub-menu returns, with b still hidden inside.
  EXPECT_EQ(Ouvrir(menu), V{});
  c->SetOnUpdate([](TAction* A) { A->SetVisible(true); });
  EXPECT_EQ(Ouvrir(menu), (V{"Outils>"}));
  EXPECT_EQ(Ouvrir(*outils), (V{"c"}));
}

// A menu that has pictures receives the list's after its own: the items' numbers follow.
TEST(MenuListeActions, ImagesFusionnees)
{
  // The list brings two pictures to a menu that already has three. They are appended, so the
  // list's numbers move up by 3: a's 1 becomes 4 and the sub-menu's 0 becomes 3.
  TActions actions;
  auto images = std::make_unique<TKVListeImages>();
  images->Add(QPixmap(16, 16));
  images->Add(QPixmap(16, 16));
  actions.FListe.SetImagesPropres(std::move(images));
  actions.Nouvelle("a")->SetImageIndex(1);
  actions.Nouvelle("b", "Liste/Sous<0>");

  // The image list belongs to the test and the menu only points to it. Merging adds to this very
  // object, which therefore goes from 3 to 5 pictures.
  TKVListeImages propres;
  propres.Add(QPixmap(16, 16));
  propres.Add(QPixmap(16, 16));
  propres.Add(QPixmap(16, 16));
  TKVPopupMenu menu;
  auto* existant = new TKVMenuItem();
  existant->SetCaption("x");
  menu.Add(existant);
  menu.SetImages(&propres);
  TUtilAffichageListeActions::ConstruireMenu(actions.FListe, menu);
  EXPECT_EQ(propres.Count(), 5);
  ASSERT_EQ(menu.Count(), 3);
  EXPECT_EQ(menu.Items(1)->ImageIndex(), 4);
  EXPECT_EQ(menu.Items(2)->ImageIndex(), 3);

  // Emptied, the menu forgets those pictures and takes a copy of the list's.
  menu.ClearItems();
  TUtilAffichageListeActions::ConstruireMenu(actions.FListe, menu);
  // The menu must have let go of the test's images: merged into them again, the numbers would be
  // shifted once more. With its own copy of two pictures, a keeps its number 1.
  ASSERT_NE(menu.Images(), &propres);
  EXPECT_EQ(menu.Images()->Count(), 2);
  EXPECT_EQ(menu.Items(0)->ImageIndex(), 1);
}

TEST(MenuListeActions, CheminCategorie)
{
  struct Cas
  {
    const char* Categorie;
    std::vector<std::pair<std::string, std::int32_t>> Niveaux;
  };
  // The first part of the path is the root and gives no level. A number between angle brackets is
  // the picture, and -1 stands for none or for one that can't be read, as with "x". Without the
  // closing bracket the last character is lost, so "<12" comes out as 1.
  const Cas cas[] = {
    {"", {}},
    {"Liste", {}},
    {"Liste/", {}},
    {"Liste/Outils<2>", {{"Outils", 2}}},
    {"Liste/Outils<x>/Plus", {{"Outils", -1}, {"Plus", -1}}},
    {"Liste/Outils<12", {{"Outils", 1}}},
  };
  for (const Cas& c : cas)
  {
    std::vector<std::pair<std::string, std::int32_t>> lus;
    // Copied into pairs so that a whole path can be compared with the expected one in a single
    // check.
    for (const auto& n : TUtilAffichageListeActions::CheminCategorie(c.Categorie)) lus.emplace_back(n.FTitre, n.FIndiceImage);
    EXPECT_EQ(lus, c.Niveaux) << c.Categorie;
  }
}

// The product's options and the registry file of an isolated instance.
class MenuKovalinTest : public EnvironnementIsole
{
protected:
  void TearDown() override
  {
    // The option is global to the process. Left changed, it would alter the visibility of the menu
    // in the tests that run next.
    OptionsCommunProduits.VerifRegistreMenuKovalin = FOptionAvant;
    EnvironnementIsole::TearDown();
  }
  // Saved while the fixture is being constructed, before the body of the test can change it.
  bool FOptionAvant = OptionsCommunProduits.VerifRegistreMenuKovalin;
};

// Counts its destructions: the menu frees each action once.
class TActionComptee : public TActionMenuKovalin
{
public:
  // Keeps a reference to the counter, so the counter must be declared before the menu that will
  // own the action.
  TActionComptee(const std::string& ACaption, int& ADetruites) : TActionMenuKovalin(ACaption), FDetruites(ADetruites) {}
  ~TActionComptee() override { ++FDetruites; }

private:
  int& FDetruites;
};
TEST_F(MenuKovalinTest, VisibiliteSelonOptionEtRegistre)
{
  // CleSansValeur is a key that exists but holds only another value, as opposed to Aucun, where
  // the registry file itself is absent.
  enum Registre { Aucun, CleSansValeur, Zero, Un };
  struct Cas
  {
    const char* Nom;
    bool Option;
    Registre Etat;
    bool Visible;
  };
  // With the option off the registry has no say and the menu shows even on "0". With it on, only
  // the value "1" shows the menu; an absent key, an absent value and "0" all hide it.
  const Cas cas[] = {
    {"option eteinte, rien", false, Aucun, true},     {"option eteinte, 0", false, Zero, true},
    {"cle absente", true, Aucun, false},              {"valeur absente", true, CleSansValeur, false},
    {"valeur 0", true, Zero, false},                  {"valeur 1", true, Un, true},
  };
  for (const Cas& c : cas)
  {
    // Each case starts without a registry file. Otherwise the value written by the previous case
    // would still be there, and Aucun would test nothing.
    std::filesystem::remove(TRegistreXml::CheminFichier());
    if (c.Etat == CleSansValeur) TRegistreXml::EcrireValeurs(CleRegistreMenuKovalin, {{"Autre", "1"}});
    if (c.Etat == Zero) TRegistreXml::EcrireValeurs(CleRegistreMenuKovalin, {{"MenuKovalin", "0"}});
    if (c.Etat == Un) TRegistreXml::EcrireValeurs(CleRegistreMenuKovalin, {{"MenuKovalin", "1"}});
    OptionsCommunProduits.VerifRegistreMenuKovalin = c.Option;
    EXPECT_EQ(TMenuKovalin::EstVisible(), c.Visible) << c.Nom;

    TKVMenuItem menu;
    auto* ancien = new TKVMenuItem();
    ancien->SetCaption("Options debug AdminServeur");
    menu.Add(ancien);
    // Configurer returns the same answer as EstVisible, and when the menu is hidden it must leave
    // the items already present alone.
    EXPECT_EQ(TMenuKovalin::Configurer(menu, nullptr, {}), c.Visible) << c.Nom;
    // Items and no actions: one line on top when shown, nothing otherwise.
    EXPECT_EQ(Brut(menu), c.Visible ? V({"-", "Options debug AdminServeur"}) : V({"Options debug AdminServeur"})) << c.Nom;
  }
}

TEST_F(MenuKovalinTest, CompletionEtEnvironnements)
{
  int detruites = 0;
  {
    // The inner block ends the life of the menu. The actions were handed over to Configurer and
    // belong to the menu from then on, so the counter is 0 inside the block and exactly 2 after
    // it.
    TKVMenuItem menu;
    std::vector<std::unique_ptr<TActionMenuKovalin>> actions;
    actions.push_back(std::make_unique<TActionComptee>("action 1", detruites));
    actions.push_back(std::make_unique<TActionComptee>("action 2", detruites));
    ASSERT_TRUE(TMenuKovalin::Configurer(menu, nullptr, std::move(actions)));
    EXPECT_EQ(Brut(menu), (V{"-", "action 1", "action 2"}));
    EXPECT_EQ(detruites, 0);
  }
  EXPECT_EQ(detruites, 2);

  auto information = NouveauRef<TInformationApplication>("CONSORAL", PKV_MIRELTO, GAI_AdminZororo, FRANCE, SEN_Environnement);
  information->SetEnvironnementDeploiement(1);
  TKVMenuItem menu;
  auto* ancien = new TKVMenuItem();
  ancien->SetCaption("Déclencher une exception");
  menu.Add(ancien);
  std::vector<std::unique_ptr<TActionMenuKovalin>> actions;
  actions.push_back(std::make_unique<TActionComptee>("action 1", detruites));
  ASSERT_TRUE(TMenuKovalin::Configurer(menu, information.get(), std::move(actions)));
  // Full order: the environments, a line, the actions supplied, a line, then the items that were
  // already in the menu.
  EXPECT_EQ(Brut(menu), (V{"Environnement Développement", "Environnement PréProduction", "Environnement Production", "-",
                           "action 1", "-", "Déclencher une exception"}));
  // Opens the menu before each reading so that the check marks follow the current environment,
  // including after a click has changed it.
  auto coches = [&] {
    menu.PreparerOuverture();
    V c;
    for (TKVMenuItem* item : Items(menu))
      if (item->isChecked()) c.push_back(item->Caption());
    return c;
  };
  EXPECT_EQ(coches(), V{"Environnement PréProduction"});
  // Clicking the first entry must change the application information itself, from 1 to 2, and the
  // mark must move with it; the former one must not stay checked.
  menu.Items(0)->trigger();
  EXPECT_EQ(information->EnvironnementDeploiement(), 2);
  EXPECT_EQ(coches(), V{"Environnement Développement"});

  // An application whose environment is fixed gets no environment action.
  auto fixe = NouveauRef<TInformationApplication>("CONSORAL", PKV_MIRELTO, GAI_AdminZororo, FRANCE, SEN_Aucune);
  TKVMenuItem autre;
  TMenuKovalin::Configurer(autre, fixe.get(), {});
  // With no environment, no action and no existing item, not even a line is added.
  EXPECT_EQ(autre.Count(), 0);
}

// An icon theme of the test's own holding the shield.
class ConfigurationMenuTest : public EnvironnementIsole
{
protected:
  // Builds a small icon theme on disk so that the shield doesn't depend on the themes installed on
  // the machine. Its single picture carries the name security-high and a plain blue that the tests
  // can recognise in a menu item.
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    // Theme name and search paths are global to Qt. They are saved before being replaced and put
    // back in TearDown.
    FThemeAvant = QIcon::themeName();
    FCheminsAvant = QIcon::themeSearchPaths();
    const std::string theme = Chemin("icones/essai");
    std::filesystem::create_directories(theme + "/16x16");
    Ecrire(theme + "/index.theme", "[Icon Theme]\nName=essai\nDirectories=16x16\n\n[16x16]\nSize=16\nType=Fixed\n");
    QImage bouclier(16, 16, QImage::Format_ARGB32);
    bouclier.fill(QColor(0, 0, 200));
    bouclier.save(QString::fromStdString(theme + "/16x16/security-high.png"));
    // Replaces the search paths instead of extending them, so a system theme can't be picked up in
    // place of this one.
    QIcon::setThemeSearchPaths({QString::fromStdString(Chemin("icones"))});
    QIcon::setThemeName(QStringLiteral("essai"));
  }
  void TearDown() override
  {
    QIcon::setThemeSearchPaths(FCheminsAvant);
    QIcon::setThemeName(FThemeAvant);
    // The translation dictionary is a singleton. Without this release, the languages declared by
    // one test would still be active in the next.
    TSingletonDictionnaireTraductions::Liberer();
    EnvironnementIsole::TearDown();
  }
  // Declares the languages offered, as a comma-separated list such as "1036,1033", through a
  // translation file naming one module. The module's own file is left empty, since only the number
  // of languages matters here.
  void Langues(const std::string& ALangues)
  {
    Ecrire(Chemin("essai.lng"), "[Module_A]\nFichier=module.kvl\nLangues=" + ALangues + "\n");
    Ecrire(Chemin("module.kvl"), "");
    ActiverTraduction(Chemin("essai.lng"));
    DefinirTraducteurRessources(nullptr);
  }
  QString FThemeAvant;
  QStringList FCheminsAvant;
};
// Without the administrator's rights the host settings carry the shield; with them not.
// They show only when pages are offered; "Langues ..." only with two languages.
TEST_F(ConfigurationMenuTest, BouclierPagesEtLangues)
{
  // Each flag controls separate entries: Pages the system settings, Langues the language entry,
  // and AvecProviders the two entries that need a function supplied by the application.
  struct Cas
  {
    const char* Nom;
    bool Eleve;
    bool Pages;
    const char* Langues;
    bool AvecProviders;
    V Attendu;
  };
  // The fullest menu expected here, with pages, both functions and two languages.
  const V tout = {"Gérer les profils d'envoi d'e-mails", "Configuration HTTP...", "Diagnostiquer la connexion réseau ...",
                  "Mettre à jour le fichier vacances", "-", "Administration des paramètres du système ...",
                  "Accéder aux fichiers de configuration de l'application ...", "-", "Langues ...", "À propos ...",
                  "À propos de la base ..."};
  // The second case takes everything away at once: no pages, no functions, one language. The
  // matching entries disappear, but a single line still separates each remaining group.
  const Cas cas[] = {
    {"console simple", false, true, "1036,1033", true, tout},
    {"eleve, une langue, sans pages", true, false, "1036", false,
     {"Gérer les profils d'envoi d'e-mails", "Configuration HTTP...", "-",
      "Accéder aux fichiers de configuration de l'application ...", "-", "À propos ...", "À propos de la base ..."}},
  };
  for (const Cas& c : cas)
  {
    Langues(c.Langues);
    TypeParamGestionMenuConfiguration p;
    p.ConsoleEleve = c.Eleve;
    p.AfficherAProposDeLaBase = true;
    if (c.Pages) p.Affichages = TypeAffichagesConfigAdminWindows{cawServices};
    if (c.AvecProviders)
    {
      // Empty functions are enough: the entries for the network diagnosis and the holiday file
      // appear because a function is present, and it isn't called here.
      p.TesterPerformancesConnexion = [] {};
      p.MettreAJourFichierVacances = [] {};
    }
    TGestionMenuConfiguration gestion(std::move(p));
    TKVMenuItem menu;
    gestion.SetMenu(&menu);
    EXPECT_EQ(Ouvrir(menu), c.Attendu) << c.Nom;
    // The position counts hidden items too, so it doesn't match the visible list. The check that
    // follows stops the test if the order of the menu changes, before a wrong item is examined.
    TKVMenuItem* admin = menu.Items(7);  // after the hidden e-mail and delegation settings
    ASSERT_EQ(TAction::DeItem(*admin), gestion.Action_AdministrerParametresWindows()) << c.Nom;
    if (c.Eleve)
    {
      // With the administrator's rights no shield is loaded: its number is -1 and the item has no
      // icon, even though it is hidden in this case for want of pages.
      EXPECT_EQ(gestion.IndiceImageBouclier(), -1) << c.Nom;
      EXPECT_TRUE(admin->icon().isNull()) << c.Nom;
    }
    else
    {
      EXPECT_EQ(admin->ImageIndex(), gestion.IndiceImageBouclier()) << c.Nom;
      ASSERT_FALSE(admin->icon().isNull()) << c.Nom;
      // The blue is the one painted in SetUp, which proves that the picture came from the test's
      // theme and ended up on this item.
      EXPECT_EQ(admin->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(0, 0, 200)) << c.Nom;
    }
    // Released after each case, not only in TearDown, so that the next call to Langues starts from
    // an empty dictionary.
    TSingletonDictionnaireTraductions::Liberer();
  }
}

// A banner's action joins its sector and the menu is rebuilt with it.
TEST_F(ConfigurationMenuTest, ActionAjouteeParUnBandeau)
{
  TypeParamGestionMenuConfiguration p;
  p.ConsoleEleve = true;
  TGestionMenuConfiguration gestion(std::move(p));
  TKVMenuItem menu;
  gestion.SetMenu(&menu);
  // Declared after the module, so destroyed before it. That is allowed because a freed action
  // withdraws from its list and unlinks its item.
  TAction miseAJour("Rechercher une mise à jour");
  // Called once the menu is already in place, so the module has to rebuild it by itself; the test
  // doesn't call SetMenu again.
  gestion.AjouterAction(SecteurConfigurationKovalin2, &miseAJour, aLaFin);
  EXPECT_EQ(Ouvrir(menu), (V{"Rechercher une mise à jour", "-", "Gérer les profils d'envoi d'e-mails",
                             "Configuration HTTP...", "-",
                             "Accéder aux fichiers de configuration de l'application ...", "-", "À propos ..."}));
  // The action is last in the module's list although its item comes first in the menu. The sector
  // decides the place shown, not the order of the list.
  EXPECT_EQ(gestion.ActionsMenuConfiguration().Actions(gestion.ActionsMenuConfiguration().Count() - 1), &miseAJour);
}

// The main window frees the module of the previous entity and lets a new one fill the
// same item: nothing of the first (items, pictures) may stay behind in it.
TEST_F(ConfigurationMenuTest, ModuleRemplaceSurLeMemeItem)
{
  TKVMenuItem menu;
  // Default parameters offer no page, yet the menu already has items and pictures, which is what
  // the replacement needs to have something to clean up.
  auto premier = std::make_unique<TGestionMenuConfiguration>(TypeParamGestionMenuConfiguration{});
  premier->SetMenu(&menu);
  ASSERT_GT(menu.Count(), 0);
  ASSERT_NE(menu.SubMenuImages(), nullptr);
  // The menu item outlives the module. The pictures belong to the module's action list, so a
  // pointer left in the item would refer to freed memory, and leftover items would mix with those
  // of the next module.
  premier.reset();
  EXPECT_EQ(menu.Count(), 0);
  EXPECT_EQ(menu.SubMenuImages(), nullptr);

  TypeParamGestionMenuConfiguration p;
  p.Affichages = TypeAffichagesConfigAdminWindows{cawServices};
  TGestionMenuConfiguration second(std::move(p));
  second.SetMenu(&menu);
  // Compared by address: the item must point to the second module's own image list.
  EXPECT_EQ(menu.SubMenuImages(), second.ActionsMenuConfiguration().Images());
  EXPECT_EQ(Ouvrir(menu), (V{"Gérer les profils d'envoi d'e-mails", "Configuration HTTP...", "-",
                             "Administration des paramètres du système ...",
                             "Accéder aux fichiers de configuration de l'application ...", "-", "À propos ..."}));
  // Position 7 is again the system settings entry. An icon there shows that the second module drew
  // its own shield after the first one's pictures were gone.
  EXPECT_FALSE(menu.Items(7)->icon().isNull());
}
}  // namespace menus_structures_test
