#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "console/lists/composites/KVControleCollectionAffichage.h"
#include "console/ui/menus/GroupesOngletsAffichages.h"
#include "framework/core/Dates.h"
#include "tests/console/AttenteQt.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// A strip over a collection of three groups; the second has sub-objects, one of them
// without caption and one with sub-objects of its own.
class OngletsAffichage : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Collection = std::make_unique<TCollectionAffichage>();
    for (const char* id : {"eleves", "notes", "absences"})
    {
      auto* o = new TObjetAffichage(Collection.get(), id);
      o->SetCaption(std::string("Gestion des ") + id);
      o->SetCaption2(id);
    }
    TObjetAffichage* notes = Collection->GetItemFromID("notes");
    auto* enfants = new TCollectionAffichage(notes);
    notes->AffecterCollectionEnfants(enfants);
    auto* saisie = new TObjetAffichage(enfants, "saisie");
    saisie->SetCaption("Saisie");
    new TObjetAffichage(enfants, "bulletins");  // no caption
    auto* bilans = new TObjetAffichage(enfants, "bilans");
    auto* petits = new TCollectionAffichage(bilans);
    bilans->SetCaption("Bilans");
    bilans->AffecterCollectionEnfants(petits);
    new TObjetAffichage(petits, "annuel");
    Fenetre = std::make_unique<QWidget>();
    Fenetre->resize(800, 60);
    Strip = new TKVControleCollectionAffichage(Fenetre.get());
    Strip->resize(800, 30);
  }
  void TearDown() override
  {
    TUTabTimer::Instance().Arreter();
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    Fenetre.reset();
  }
  void Montrer()
  {
    Fenetre->show();
    Fenetre->activateWindow();
    QApplication::setActiveWindow(Fenetre.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Fenetre.get()));
  }
  TGraphicTab* Onglet(const std::string& AID) const { return Strip->GetOngletParID(AID); }
  // The pointer over the tab, and the tab told it entered.
  static void Survoler(TGraphicTab* ATab)
  {
    QCursor::setPos(ATab->mapToGlobal(ATab->rect().center()));
    ATab->Entrer();
  }
  static QMenu* MenuOuvert() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

  std::unique_ptr<TCollectionAffichage> Collection;
  std::unique_ptr<QWidget> Fenetre;
  TKVControleCollectionAffichage* Strip = nullptr;
};
}  // namespace

// Full captions while they fit, short ones when not, then every tab but the current one
// shrunk in proportion; the last visible object becomes current when none is.
TEST_F(OngletsAffichage, LibellesCompletsCourtsPuisReduits)
{
  Strip->SetCollection(Collection.get());
  Montrer();
  ASSERT_EQ(Strip->Onglets().size(), 3u);
  EXPECT_EQ(Strip->Onglets().front()->ObjetAffichage()->Identifiant(), "absences") << "reverse collection order";
  EXPECT_EQ(Collection->ObjetAffichageCourant(), Collection->GetItemFromID("absences"));
  std::int32_t pleine = 0, courte = 0;
  for (TGraphicTab* t : Strip->Onglets())
  {
    pleine += t->GetLargeur(0);
    courte += t->GetLargeur(1);
  }
  struct
  {
    std::int32_t Largeur;
    std::int32_t Mode;
    const char* Libelle;
    bool Reduits;
  } cas[] = {{pleine + 10, 0, "Gestion des notes", false},
             {pleine - 1, 1, "notes", false},
             {courte - 20, 1, "notes", true}};
  for (const auto& c : cas)
  {
    Strip->resize(c.Largeur, 30);
    EXPECT_EQ(Strip->ModeLibelle(), c.Mode) << c.Largeur;
    EXPECT_EQ(Onglet("notes")->Libelle(), c.Libelle);
    EXPECT_EQ(Onglet("notes")->width() < Onglet("notes")->GetLargeur(1), c.Reduits) << c.Largeur;
    EXPECT_EQ(Onglet("absences")->width(), Onglet("absences")->GetLargeur(c.Mode)) << "the current tab keeps its width";
    // Side by side in collection order from the left.
    EXPECT_EQ(Onglet("eleves")->x(), 0);
    EXPECT_EQ(Onglet("notes")->x(), Onglet("eleves")->width());
  }
}

TEST_F(OngletsAffichage, SurvolOuvreLeMenuApresLeDelai)
{
  TUTabTimer& minuterie = TUTabTimer::Instance();
  // The program's one hover timer keeps the time of the last menu closed, another test's
  // maybe: one closed under the delay ago would open this menu at the first tick. Waited out
  // before the strip shows, the pointer off it, so that no tab is hovered meanwhile.
  QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
  KV_ATTENDRE_VRAI(minuterie.DerniereFermeture() == 0 || TickCountActuel() - minuterie.DerniereFermeture() >= minuterie.Delai(),
                   3 * minuterie.Delai());
  Strip->SetCollection(Collection.get());
  Montrer();
  EXPECT_EQ(minuterie.Intervalle(), 100);
  EXPECT_EQ(minuterie.Delai(), 1500);
  TGraphicTab* notes = Onglet("notes");
  Survoler(notes);
  EXPECT_TRUE(notes->Chaud());
  EXPECT_EQ(minuterie.Onglet(), notes);
  EXPECT_TRUE(minuterie.Actif());
  for (int i = 0; i < minuterie.Delai() / minuterie.Intervalle() - 1; ++i) minuterie.Tic();
  EXPECT_EQ(MenuOuvert(), nullptr) << "not before the delay";
  minuterie.Tic();
  QMenu* menu = MenuOuvert();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->objectName(), "notes");
  std::vector<std::string> libelles;
  for (QAction* a : menu->actions()) libelles.push_back(a->text().toStdString());
  EXPECT_EQ(libelles, (std::vector<std::string>{"Saisie", "bulletins Oubli de la description !", "Bilans"}));
  EXPECT_NE(menu->actions()[2]->menu(), nullptr) << "an object with sub-objects opens a submenu";
  EXPECT_EQ(menu->pos(), notes->mapToGlobal(QPoint(0, notes->height())));

  // Closed, the next tab's menu opens at the first tick.
  menu->close();
  KV_ATTENDRE_VRAI(MenuOuvert() == nullptr, 2000);
  EXPECT_NE(minuterie.DerniereFermeture(), 0);
  TGraphicTab* eleves = Onglet("eleves");
  Survoler(eleves);
  minuterie.Tic();
  ASSERT_NE(MenuOuvert(), nullptr);
  EXPECT_EQ(MenuOuvert()->objectName(), "eleves");
}

TEST_F(OngletsAffichage, ChoixDansLeMenuActiveLeSousObjet)
{
  Strip->SetCollection(Collection.get());
  Montrer();
  TGraphicTab* notes = Onglet("notes");
  notes->OuvrirMenu(notes->mapToGlobal(notes->rect().center()));
  ASSERT_NE(MenuOuvert(), nullptr);
  MenuOuvert()->actions()[0]->trigger();
  EXPECT_EQ(Collection->ObjetAffichageCourant(), Collection->GetItemFromID("notes")) << "with its owners";
  EXPECT_EQ(Collection->GetItemFromID("notes")->CollectionEnfants()->ObjetAffichageCourant()->Identifiant(), "saisie");
  // A point outside the tab opens nothing.
  MenuOuvert()->close();
  KV_ATTENDRE_VRAI(MenuOuvert() == nullptr, 2000);
  notes->OuvrirMenu(notes->mapToGlobal(QPoint(-5, -5)));
  EXPECT_EQ(MenuOuvert(), nullptr);
}

TEST_F(OngletsAffichage, PictogrammeSansMenu)
{
  TypeInfoChar picto;
  picto.FCodeChar = 0xE001;
  Collection->GetItemFromID("notes")->SetPictogramme(picto);
  Strip->SetCollection(Collection.get());
  Montrer();
  TGraphicTab* notes = Onglet("notes");
  EXPECT_FALSE(notes->EstTexte());
  EXPECT_EQ(notes->width(), notes->height()) << "a pictogram tab is square";
  Survoler(notes);
  EXPECT_NE(TUTabTimer::Instance().Onglet(), notes);
  notes->OuvrirMenu(notes->mapToGlobal(notes->rect().center()));
  EXPECT_EQ(MenuOuvert(), nullptr);
}

TEST_F(OngletsAffichage, ClicDemandeEtActive)
{
  Strip->SetCollection(Collection.get());
  Montrer();
  bool autoriser = false;
  std::vector<std::string> actives;
  Strip->SetOnQueryPageActivate([&](QObject*, TObjetAffichage*, bool& AActiver) { AActiver = autoriser; });
  Strip->SetOnPageActivate([&](QObject*, TObjetAffichage* AObjet) { actives.push_back(AObjet->Identifiant()); });
  TGraphicTab* eleves = Onglet("eleves");
  QTest::mouseClick(eleves, Qt::LeftButton, {}, eleves->rect().center());
  EXPECT_EQ(Collection->ObjetAffichageCourant()->Identifiant(), "absences") << "refused";
  autoriser = true;
  QTest::mouseClick(eleves, Qt::LeftButton, {}, eleves->rect().center());
  EXPECT_EQ(Collection->ObjetAffichageCourant()->Identifiant(), "eleves");
  EXPECT_EQ(actives, std::vector<std::string>{"eleves"});
  // The current tab again: nothing.
  QTest::mouseClick(eleves, Qt::LeftButton, {}, eleves->rect().center());
  EXPECT_EQ(actives.size(), 1u);
}

// The activation of a clicked tab may rebuild the strip (a login changing the server's state
// sets the collection again): the clicked object's screen is asked all the same, through its
// new tab, and the old one is not used after it went.
TEST_F(OngletsAffichage, ClicQuiReconstruitLaBandeActiveLObjetClique)
{
  Strip->SetCollection(Collection.get());
  Montrer();
  std::vector<std::string> actives;
  Strip->SetOnPageActivate([&](QObject*, TObjetAffichage* AObjet) { actives.push_back(AObjet->Identifiant()); });
  TObjetAffichage* eleves = Collection->GetItemFromID("eleves");
  int reconstructions = 0;
  eleves->SetOnAvantActivation([&](TObjetAffichage*, std::intptr_t, bool&) {
    ++reconstructions;
    Strip->SetCollection(Collection.get());
  });
  QPointer<TGraphicTab> clique = Onglet("eleves");
  QTest::mouseClick(clique, Qt::LeftButton, {}, clique->rect().center());
  EXPECT_EQ(reconstructions, 1);
  EXPECT_EQ(Collection->ObjetAffichageCourant(), eleves);
  ASSERT_FALSE(actives.empty());
  EXPECT_EQ(actives.back(), "eleves");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(clique.isNull()) << "the replaced tab goes once its click is over";
  EXPECT_NE(Onglet("eleves"), nullptr);
}

TEST_F(OngletsAffichage, AllerAUneAdresse)
{
  Strip->SetCollection(Collection.get());
  struct
  {
    const char* Adresse;
    bool Forcer;
    const char* Onglet;  // nullptr: none
    const char* SousCourant;
  } cas[] = {
      {"", false, nullptr, nullptr},
      {"inconnu", false, nullptr, nullptr},
      {"notes.bilans.annuel.plus.loin", false, "notes", "bilans"},
      {"notes.saisie", false, nullptr, "bilans"},  // already current, not forced
      {"notes.saisie", true, "notes", "saisie"},
      {"absences.rien", false, "absences", nullptr},
  };
  for (const auto& c : cas)
  {
    TGraphicTab* t = Strip->AllerA(c.Adresse, c.Forcer);
    EXPECT_EQ(t ? t->ObjetAffichage()->Identifiant() : std::string(), c.Onglet ? c.Onglet : "") << c.Adresse;
    if (c.SousCourant)
    {
      TObjetAffichage* courant = Collection->GetItemFromID("notes")->CollectionEnfants()->ObjetAffichageCourant();
      EXPECT_EQ(courant ? courant->Identifiant() : std::string(), c.SousCourant) << c.Adresse;
    }
  }
  EXPECT_EQ(Collection->ObjetAffichageCourant()->Identifiant(), "absences");
}
