// The administration lock's machinery: the stored delay, the inactivity watch driven by
// key and mouse events on a clock of the test's, the lock's state rules and notifications,
// its button and delay menu, and the deferred lock's readiness.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "console/shell/VerrouillageAdministration.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/I_Attente.h"
#include "framework/errors/TraitementDiffere.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace verrouillage_administration_test
{
// Makes a new folder at each call, so tests never share a settings file. The caller has to remove
// it.
std::string DossierTemporaire()
{
  std::string modele = (std::filesystem::temp_directory_path() / "verrou.XXXXXX").string();
  // mkdtemp writes the real name over the XXXXXX in place, so modele holds the created path
  // afterwards.
  if (::mkdtemp(modele.data()) == nullptr) throw std::runtime_error("mkdtemp");
  return modele;
}

// A file that can't be opened gives an empty string, not an error.
std::string LireFichier(const std::string& AChemin)
{
  std::ifstream f(AChemin);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A settings file of the test's, with an optional <ControleurActiviteUtilisateur> body.
struct Parametres
{
  explicit Parametres(const std::string& AContenuControleur = {})
  {
    Fichier = DossierTemporaire() + "/consoral.xcfg";
    // With no content the file isn't created at all, which is a different case from an empty Delai
    // node.
    if (!AContenuControleur.empty())
    {
      // The stream lives in this block so that it is closed, and its text flushed, before the
      // persistence object is created on the file.
      std::ofstream f(Fichier);
      f << "<?xml version=\"1.0\"?><ROOT VERSION=\"1.0\"><ControleurActiviteUtilisateur VERSION=\"1\">"
        << AContenuControleur << "</ControleurActiviteUtilisateur></ROOT>";
    }
    Persistance = TPersistanceParametresApplicatif::CreateFichier(Fichier, nullptr, "1.0");
  }
  // Removes the whole temporary folder, not just the file. The Persistance member is destroyed
  // after this body, once the folder is gone.
  ~Parametres() { std::filesystem::remove_all(std::filesystem::path(Fichier).parent_path()); }
  std::string Fichier;
  TRef<TPersistanceParametresApplicatif> Persistance;
};

// A clock the test moves, and the application's active flag.
struct Horloge
{
  TDateTime Maintenant = 46000.5;
  bool Active = true;
  // Both functions keep a pointer to this object, so it must neither move nor die before the
  // controller that uses them. The tests declare the clock first for that reason.
  TypeEnvironnementActivite Environnement()
  {
    return {[this] { return Maintenant; }, [this] { return Active; }};
  }
};

class ControleurEssai : public TControleurActiviteUtilisateur
{
public:
  ControleurEssai(IPersistanceParametresApplicatif* APersistance, std::int32_t ADelai, TypeEnvironnementActivite AEnv)
      : TControleurActiviteUtilisateur(APersistance, ADelai, std::move(AEnv))
  {
  }
  int Inactivites = 0;

protected:
  // Counts the expiries instead of locking anything, so a test can check that the hook ran exactly
  // once.
  void SurInactivite() override { ++Inactivites; }
};

// Entities as flags: the active one is an index, -1 for none.
class VerrouillageEssai : public TCustomVerrouillageAdmin
{
public:
  VerrouillageEssai(IPersistanceParametresApplicatif* APersistance, TypeEnvironnementActivite AEnv)
      : TCustomVerrouillageAdmin(APersistance, nullptr, std::move(AEnv))
  {
  }
  // One flag per entity, true when locked. Active must be -1 or a valid index here, since the
  // accesses aren't checked.
  std::vector<bool> Verrous;
  int Active = -1;
  // Makes AppliquerVerrouillage throw before it touches a flag.
  bool Refuser = false;
  // Answers for the active entity alone: without one the result is false, even if every flag is
  // set.
  bool EstVerrouille() override { return Active >= 0 && Verrous[static_cast<std::size_t>(Active)]; }

protected:
  // ATous ignores the active entity and sets every flag. Otherwise only the active one changes,
  // and nothing does when there is none.
  void AppliquerVerrouillage(bool AVerrou, bool ATous) override
  {
    if (Refuser) throw std::runtime_error("refus");
    if (ATous)
      for (std::size_t i = 0; i < Verrous.size(); ++i) Verrous[i] = AVerrou;
    else if (Active >= 0)
      Verrous[static_cast<std::size_t>(Active)] = AVerrou;
  }
  // True for an empty list, so a lock without entities counts as fully locked and its watch stays
  // stopped.
  bool EstToutVerrouille() override
  {
    for (bool v : Verrous)
      if (!v) return false;
    return true;
  }
};

// One second as a fraction of a day, the unit of the clock and of the deadlines: 300 * SECONDE is
// about 0.00347.
constexpr double SECONDE = 1.0 / 86400.0;

TEST(ControleurActiviteUtilisateur, DelaiLuDesParametres)
{
  struct Cas
  {
    const char* nom;
    std::string contenu;
    std::int32_t initial;
    std::int32_t attendu;
  };
  // A numeric stored value wins, even 0 or one the menu doesn't offer, like 45. When it is
  // missing, empty or not a number, the initial value is used, and an initial value of 0 gives
  // 180.
  const Cas cas[] = {
      {"absent", "", 0, 180},           {"absent, initial donné", "", 90, 90}, {"300", "<Delai>300</Delai>", 0, 300},
      {"hors menu", "<Delai>45</Delai>", 0, 45}, {"zéro", "<Delai>0</Delai>", 0, 0},  {"non numérique", "<Delai>abc</Delai>", 0, 180},
      {"vide", "<Delai></Delai>", 120, 120},   {"sans Delai", "<Autre>5</Autre>", 0, 180},
  };
  for (const Cas& c : cas)
  {
    Parametres p(c.contenu);
    Horloge h;
    auto w = NouveauRef<ControleurEssai>(p.Persistance.get(), c.initial, h.Environnement());
    EXPECT_EQ(w->GetDelai(), c.attendu) << c.nom;
    // Construction only reads the delay; the watch waits for Demarrer.
    EXPECT_FALSE(w->EstActif()) << c.nom;
  }
}

TEST(ControleurActiviteUtilisateur, DelaiZeroNeDemarreJamais)
{
  Parametres p("<Delai>0</Delai>");
  Horloge h;
  auto w = NouveauRef<ControleurEssai>(p.Persistance.get(), 0, h.Environnement());
  // A delay of 0 turns the watch off: neither an explicit start nor the key press below gets it
  // running.
  w->Demarrer();
  EXPECT_FALSE(w->EstActif());
  QLineEdit edit;
  edit.show();
  QTest::keyClick(&edit, Qt::Key_A);
  EXPECT_FALSE(w->EstActif());
}

TEST(ControleurActiviteUtilisateur, SetDelaiEcritUnSeulNoeudVersionne)
{
  Parametres p("<Delai>300</Delai>");
  Horloge h;
  auto w = NouveauRef<ControleurEssai>(p.Persistance.get(), 0, h.Environnement());
  w->SetDelai(600);
  w->SetDelai(1200);
  EXPECT_FALSE(w->EstActif()) << "SetDelai ne réarme pas";
  const std::string texte = LireFichier(p.Fichier);
  // The first and last occurrences coincide when the second SetDelai replaced the node instead of
  // adding one. They would also coincide if there were none, which the next check rules out.
  EXPECT_EQ(texte.find("<ControleurActiviteUtilisateur"), texte.rfind("<ControleurActiviteUtilisateur")) << texte;
  EXPECT_NE(texte.find("<ControleurActiviteUtilisateur VERSION=\"1\">"), std::string::npos) << texte;
  EXPECT_NE(texte.find("<Delai>1200</Delai>"), std::string::npos) << texte;
  // A second console reads it back.
  auto relu = NouveauRef<ControleurEssai>(TPersistanceParametresApplicatif::CreateFichier(p.Fichier, nullptr, "1.0").get(), 0,
                                          h.Environnement());
  // The initial value given is 0, so 1200 can only come from the file.
  EXPECT_EQ(relu->GetDelai(), 1200);
}

TEST(ControleurActiviteUtilisateur, ActiviteRelanceLeDecompte)
{
  Horloge h;
  // Without persistence the delay is the initial value, 300 seconds.
  auto w = NouveauRef<ControleurEssai>(nullptr, 300, h.Environnement());
  QLineEdit edit;
  edit.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
  h.Active = true;

  // Before the start nothing counts.
  QTest::keyClick(&edit, Qt::Key_A);
  // The deadline is still the clock's starting value: a counted key would have put it 300 seconds
  // later.
  EXPECT_DOUBLE_EQ(w->GetEcheance(), 46000.5);

  w->Demarrer();
  EXPECT_TRUE(w->EstActif());
  // In milliseconds: 300 s * 1000.
  EXPECT_EQ(w->IntervalleMinuterie(), 300000);
  EXPECT_DOUBLE_EQ(w->GetEcheance(), 46000.5 + 300 * SECONDE);

  struct Cas
  {
    const char* nom;
    std::function<void()> action;
    bool compte;
  };
  // The order of the rows matters, as mouse moves are judged against the previous position: "même
  // position" repeats the point of the row before it, and "de retour" needs a point other than the
  // one used while the application was inactive.
  const Cas cas[] = {
      {"touche", [&] { QTest::keyClick(&edit, Qt::Key_B); }, true},
      {"clic", [&] { QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(3, 3)); }, true},
      {"clic droit", [&] { QTest::mouseClick(&edit, Qt::RightButton, {}, QPoint(4, 4)); }, true},
      {"déplacement", [&] { QTest::mouseMove(&edit, QPoint(10, 5)); }, true},
      {"même position", [&] { QTest::mouseMove(&edit, QPoint(10, 5)); }, false},
      {"autre application active",
       [&] {
         // Lowered just for this move, then raised again so that the following rows can count.
         h.Active = false;
         QTest::mouseMove(&edit, QPoint(12, 6));
         h.Active = true;
       },
       false},
      {"de retour", [&] { QTest::mouseMove(&edit, QPoint(13, 6)); }, true},
      {"redimensionnement", [&] { edit.resize(edit.width() + 1, edit.height()); }, false},
  };
  for (const Cas& c : cas)
  {
    // The clock advances before each action; otherwise a restarted countdown would give the same
    // deadline as an untouched one. The 10 seconds are far above the tolerance of 1e-9 day, about
    // 0.09 ms.
    h.Maintenant += 10 * SECONDE;
    const TDateTime avant = w->GetEcheance();
    c.action();
    if (c.compte)
      EXPECT_NEAR(w->GetEcheance(), h.Maintenant + 300 * SECONDE, 1e-9) << c.nom;
    else
      EXPECT_DOUBLE_EQ(w->GetEcheance(), avant) << c.nom;
  }
}

TEST(ControleurActiviteUtilisateur, SaisieApresExpirationNeRelancePas)
{
  Horloge h;
  auto w = NouveauRef<ControleurEssai>(nullptr, 180, h.Environnement());
  QLineEdit edit;
  edit.show();
  w->Demarrer();
  // Triggers the expiry directly, without waiting the 180 seconds. It calls the hook once and
  // stops the watch.
  w->TEST_Expirer();
  EXPECT_EQ(w->Inactivites, 1);
  EXPECT_FALSE(w->EstActif());
  // A whole day, so a countdown restarted by the key below would show clearly in the deadline.
  // Once expired, the watch restarts through Demarrer, not through input.
  h.Maintenant += 1;
  const TDateTime echeance = w->GetEcheance();
  QTest::keyClick(&edit, Qt::Key_A);
  EXPECT_FALSE(w->EstActif());
  EXPECT_DOUBLE_EQ(w->GetEcheance(), echeance);
  // Demarrer again when running keeps the countdown where it is.
  w->Demarrer();
  const TDateTime relance = w->GetEcheance();
  // Moved before the second Demarrer: had it re-armed the watch, the deadline would be a day later
  // than relance.
  h.Maintenant += 1;
  w->Demarrer();
  EXPECT_DOUBLE_EQ(w->GetEcheance(), relance);
}

struct Notifications
{
  // The subscription captures this object, so it must stay in place for as long as V can notify.
  // Recues keeps the values in order of arrival, repeats included.
  explicit Notifications(TCustomVerrouillageAdmin& V)
  {
    V.GetNotificationsChangement().Abonner([this](bool AVerrou) { Recues.push_back(AVerrou); });
  }
  std::vector<bool> Recues;
};

TEST(CustomVerrouillageAdmin, EtatsEtNotifications)
{
  Horloge h;
  auto v = NouveauRef<VerrouillageEssai>(nullptr, h.Environnement());
  Notifications n(*v);

  // No entity: a lock changes nothing, stops the watch (everything is locked) and still notifies.
  v->SetVerrouille(true);
  // Still false because there is no active entity to be locked.
  EXPECT_FALSE(v->EstVerrouille());
  EXPECT_FALSE(v->Controleur()->EstActif());
  EXPECT_EQ(n.Recues, std::vector<bool>({true}));

  v->Verrous = {true, true};
  v->Active = 0;
  v->SetVerrouille(true);  // already locked: nothing
  EXPECT_EQ(n.Recues.size(), 1u);

  v->SetVerrouille(false);
  EXPECT_FALSE(v->Verrous[0]);
  EXPECT_TRUE(v->Controleur()->EstActif()) << "something is unlocked: the watch runs";
  // Unlocks the second entity too, then goes back to lock the first, leaving one of the two open.
  v->Active = 1;
  v->SetVerrouille(false);
  v->Active = 0;
  v->SetVerrouille(true);
  EXPECT_TRUE(v->Controleur()->EstActif()) << "the other one is still unlocked";
  v->VerrouillerTout();
  EXPECT_EQ(v->Verrous, std::vector<bool>({true, true}));
  EXPECT_FALSE(v->Controleur()->EstActif());
  // In order: the lock without entity, entity 0 unlocked, entity 1 unlocked, entity 0 locked,
  // everything locked. The call made on an already locked entity left no trace.
  EXPECT_EQ(n.Recues, std::vector<bool>({true, false, false, true, true}));

  // A refusal still reaches the subscribers, then the caller.
  v->Refuser = true;
  EXPECT_THROW(v->AppliquerEtat(false), std::runtime_error);
  // Subscribers receive the state that was asked for, although the flag was never changed.
  EXPECT_EQ(n.Recues.back(), false);
  EXPECT_EQ(n.Recues.size(), 6u);
}

TEST(CustomVerrouillageAdmin, DelaiEtMenu)
{
  Parametres p("<Delai>45</Delai>");
  Horloge h;
  auto v = NouveauRef<VerrouillageEssai>(p.Persistance.get(), h.Environnement());
  v->Verrous = {true};
  v->Active = 0;
  TKVFlatBoutonImage bouton;
  bouton.resize(24, 24);
  bouton.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bouton));
  v->InitialiserBouton(&bouton);
  EXPECT_FALSE(bouton.GetDown()) << "up while locked";
  EXPECT_EQ(bouton.Picto().FCodeChar, 0xF023u);
  EXPECT_EQ(bouton.PictoDown().FCodeChar, 0xF09Cu);
  EXPECT_TRUE(bouton.TabStop()) << "the keyboard's way to the lock";

  // Locked: neither the right click nor the keyboard opens the menu.
  QTest::mouseClick(&bouton, Qt::RightButton);
  QTest::keyClick(&bouton, Qt::Key_Menu);
  QTest::keyClick(&bouton, Qt::Key_F10, Qt::ShiftModifier);
  // Sent directly to cover the context-menu event as well as the two key presses.
  QContextMenuEvent clavier(QContextMenuEvent::Keyboard, QPoint(1, 1), bouton.mapToGlobal(QPoint(1, 1)));
  QApplication::sendEvent(&bouton, &clavier);
  // Still null after all four attempts: the menu doesn't exist until it is first opened.
  EXPECT_EQ(v->MenuDelais(), nullptr);

  v->SetVerrouille(false);
  v->ActualiserBouton(&bouton);
  EXPECT_TRUE(bouton.GetDown());
  EXPECT_NE(bouton.HintCourant().find("Verrouiller l'accès à l'application."), std::string::npos);

  std::vector<std::string> libelles;
  std::vector<bool> coches;
  // Must be scheduled before the click, which returns only after the menu is closed: the checks on
  // the open menu run from this timer, inside the click, and fill the two vectors compared
  // afterwards.
  QTimer::singleShot(50, [&] {
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu, v->MenuDelais());
    // The heading, out of the arrows' way, then the delays.
    ASSERT_FALSE(v->MenuDelais()->actions().isEmpty());
    EXPECT_FALSE(v->MenuDelais()->actions().front()->isEnabled());
    EXPECT_EQ(v->MenuDelais()->actions().front()->text().toStdString(), "Verrouillage automatique après");
    // The context-menu key's own event, sent after its key press, opens no second menu.
    QContextMenuEvent clavier(QContextMenuEvent::Keyboard, QPoint(1, 1), bouton.mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(&bouton, &clavier);
    // ListeItems leaves out the heading seen at the front of actions(), so the six delays start at
    // index 0.
    for (TKVMenuItem* item : v->MenuDelais()->ListeItems())
    {
      libelles.push_back(item->Caption());
      coches.push_back(item->isChecked());
    }
    // Lets the right click below return.
    menu->close();
  });
  QTest::mouseClick(&bouton, Qt::RightButton);
  // Closing the menu doesn't destroy it, and the checks below trigger its items directly.
  ASSERT_NE(v->MenuDelais(), nullptr);
  EXPECT_EQ(libelles, std::vector<std::string>({"3 min", "5 min", "10 min", "20 min", "30 min", "60 min"}));
  EXPECT_EQ(coches, std::vector<bool>(6, false)) << "45 s is none of them";

  // Choosing 5 min stores it, re-arms the watch and moves the tick; choosing it again writes nothing.
  v->MenuDelais()->Items(1)->trigger();
  // Item 1 is "5 min", stored in seconds: 5 * 60 = 300.
  EXPECT_EQ(v->GetDelaiVerrouillage(), 300);
  EXPECT_TRUE(v->MenuDelais()->Items(1)->isChecked());
  EXPECT_FALSE(v->MenuDelais()->Items(0)->isChecked());
  EXPECT_NEAR(v->GetEcheanceVerrouillage(), h.Maintenant + 300 * SECONDE, 1e-9);
  EXPECT_NE(LireFichier(p.Fichier).find("<Delai>300</Delai>"), std::string::npos);
  // Deleting the file turns it into a probe: if choosing the current delay again wrote anything,
  // the file would be back.
  std::filesystem::remove(p.Fichier);
  v->MenuDelais()->Items(1)->trigger();
  EXPECT_FALSE(std::filesystem::exists(p.Fichier));
}

// A waiting service whose answer to EstEnAttente the test sets through a field; its other methods
// do nothing.
class AttenteEssai : public TObjetInterfacable, public virtual IAttente
{
  KV_CLASSE(AttenteEssai, TObjetInterfacable)
  KV_INTERFACES(IAttente)
  AttenteEssai() : TObjetInterfacable(true) {}
  bool EnAttente = false;
  void Attendre(IConditionFinDAttente*, std::int64_t) override {}
  bool EstEnAttente() override { return EnAttente; }
  void* DesactiverFenetres() override { return nullptr; }
  void ReactiverFenetres(void*) override {}
  void Reveiller(TObject*) override {}
};
KV_CLASSE_IMPL(AttenteEssai)

TEST(TraitementVerrouillageDiffere, AttendLaFinDUneAttenteBloquante)
{
  Horloge h;
  auto v = NouveauRef<VerrouillageEssai>(nullptr, h.Environnement());
  v->Verrous = {false, false};
  auto attente = NouveauRef<AttenteEssai>();
  // The task is given no reference to the waiting service, so the double is registered under the
  // interface's IID for GetEtat to find.
  TSingletonDictionnaireExtensions::AjouterExtension(IAttente::IID, TRef<IInterface>(attente.get()));
  auto t = NouveauRef<TTraitementVerrouillageDiffere>(v.get());
  attente->EnAttente = true;
  // A blocking wait in progress postpones the lock instead of cancelling it.
  EXPECT_EQ(t->GetEtat(false), ETD_Attendre);
  attente->EnAttente = false;
  EXPECT_EQ(t->GetEtat(false), ETD_Pret);
  // With true the task is abandoned, even though nothing is waiting any more and the same call
  // with false just said it was ready.
  EXPECT_EQ(t->GetEtat(true), ETD_Abandonner);
  // The dictionary is shared by the whole process, so the double must be taken out or later tests
  // would find it.
  TSingletonDictionnaireExtensions::SupprimerExtension(IAttente::IID);
  t->Executer();
  // Both flags are set although no entity is active, so the task locks everything rather than just
  // the active entity.
  EXPECT_EQ(v->Verrous, std::vector<bool>({true, true}));
}
}  // namespace verrouillage_administration_test
