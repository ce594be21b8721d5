#include <gtest/gtest.h>

#include <functional>

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>

#include <chrono>
#include <string>
#include <thread>

#include "console/forms/KVFenetrePrincipaleCommune.h"
#include "console/ui/controls/I_Saisies.h"
#include "framework/application/ImplGestionInstancesApplication.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/ServicesApplication.h"
#include "framework/core/SystemeHote.h"
#include "tests/console/AttenteQt.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/framework/application/ProcessusLance.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// A window that counts its periodic work, its restorations and the shortcuts it took.
class TFenetreComptee : public TKVFenetrePrincipaleCommune
{
public:
  int Traitements = 0;
  int Restaurations = 0;
  int Raccourcis = 0;
  bool Prioritaire = false;
  bool Accord = true;
  std::function<void()> PendantTraitement;

protected:
  bool AccepterFinDeSession() override { return Accord; }
  void TraitementPeriodique() override
  {
    ++Traitements;
    if (PendantTraitement) PendantTraitement();
  }
  void RestaurerApplication() override { ++Restaurations; }
  bool RaccourciPrioritaire(QKeyEvent* AMessage) override
  {
    if (!Prioritaire || AMessage->key() != Qt::Key_S) return false;
    ++Raccourcis;
    return true;
  }
  bool RaccourciFenetre(QKeyEvent* AMessage) override
  {
    if (AMessage->key() != Qt::Key_S || !(AMessage->modifiers() & Qt::ControlModifier)) return false;
    ++Raccourcis;
    return true;
  }
};

// Stands for the instance manager: only its message id is read.
class TInstancesFactices : public TObjetInterfacable, public virtual IGestionInstancesApplication
{
  KV_CLASSE(TInstancesFactices, TObjetInterfacable)
  KV_INTERFACES(IGestionInstancesApplication)
  TInstancesFactices() : TObjetInterfacable(true) {}
  std::string NomSemaphore() override { return "essai"; }
  std::uint32_t MessageDiffusion() override { return 0xC123; }
  bool Reserver(std::int32_t) override { return true; }
  bool Verifier(std::int32_t, std::string&, bool) override { return true; }
  bool InstanceExiste(std::int32_t) override { return false; }
};

KV_CLASSE_IMPL(TInstancesFactices)

class FenetrePrincipaleCommune : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    std::filesystem::permissions(FRacine + "/XDG_RUNTIME_DIR", std::filesystem::perms::owner_all);
  }
};
}  // namespace

TEST_F(FenetrePrincipaleCommune, ExecuterUneFoisParDemiSeconde)
{
  std::unique_ptr<TFenetreComptee> f(TKVCustomForm::Creer<TFenetreComptee>());
  EXPECT_TRUE(f->Executer());
  EXPECT_TRUE(f->Executer());
  EXPECT_EQ(f->Traitements, 1);
  // Through the application services, as the program's loop runs it.
  ASSERT_TRUE(TServicesApplication::Ajouter(f.get(), dsiIdle, psiIndifferent, true));
  EXPECT_TRUE(TServicesApplication::Invoquer(dsiIdle));
  EXPECT_EQ(f->Traitements, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(520));
  EXPECT_TRUE(TServicesApplication::Invoquer(dsiIdle));
  EXPECT_EQ(f->Traitements, 2) << "once the half second went by, the work runs again";
  TServicesApplication::Enlever(f.get());
}

// Its treatment runs as a step of the idle services: a pass nested in it (a wait the
// treatment makes) does not enter it again.
TEST_F(FenetrePrincipaleCommune, TraitementSansReentree)
{
  std::unique_ptr<TFenetreComptee> f(TKVCustomForm::Creer<TFenetreComptee>());
  bool enCours = false;
  int imbriques = -1;
  f->PendantTraitement = [&] {
    enCours = TEtapeServiceKovalin::EnCours(f.get());
    const int avant = f->Traitements;
    TServicesApplication::Invoquer(dsiIdle);
    imbriques = f->Traitements - avant;
  };
  ASSERT_TRUE(TServicesApplication::Ajouter(f.get(), dsiIdle, psiIndifferent, true));
  TServicesApplication::Invoquer(dsiIdle);
  TServicesApplication::Enlever(f.get());
  EXPECT_EQ(f->Traitements, 1);
  EXPECT_TRUE(enCours);
  EXPECT_EQ(imbriques, 0);
  EXPECT_FALSE(TEtapeServiceKovalin::EnCours(f.get()));
  f->SetActif(true);
  EXPECT_TRUE(f->GetActif());
}

// The key goes to the window or stays with the control that has the focus.
TEST_F(FenetrePrincipaleCommune, RaccourcisGardesParLesSaisies)
{
  std::unique_ptr<TFenetreComptee> f(TKVCustomForm::Creer<TFenetreComptee>());
  auto* edit = new QLineEdit(f.get());
  auto* combo = new QComboBox(f.get());
  combo->setEditable(true);
  auto* texte = new QTextEdit(f.get());
  auto* arbre = new QTreeView(f.get());
  auto* bouton = new QPushButton("Ok", f.get());
  f->show();
  f->activateWindow();
  QApplication::setActiveWindow(f.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
  struct
  {
    QWidget* Focus;
    bool Prioritaire;
    bool EnSaisie;
    int Attendu;
  } cas[] = {
      {edit, false, false, 0},  {combo, false, false, 0}, {texte, false, false, 0}, {arbre, false, false, 0},
      {bouton, false, false, 1}, {edit, true, false, 1},   {bouton, false, true, 0},
  };
  for (const auto& c : cas)
  {
    f->Raccourcis = 0;
    f->Prioritaire = c.Prioritaire;
    if (c.EnSaisie) TSingletonGestionSaisies::SetTestEnSaisie([] { return true; });
    c.Focus->setFocus();
    KV_ATTENDRE_VRAI(QApplication::focusWidget() == c.Focus, 2000);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    TSingletonGestionSaisies::SetTestEnSaisie({});
    EXPECT_EQ(f->Raccourcis, c.Attendu) << c.Focus->metaObject()->className() << " prioritaire " << c.Prioritaire
                                        << " en saisie " << c.EnSaisie;
  }
  // The edit got its key: nothing took it.
  f->Prioritaire = false;
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_A);
  EXPECT_EQ(edit->text(), "a");
}

// The end of the session, agreed by the standard answer, closes the main window (which
// ends the program); refused, the window stays.
TEST_F(FenetrePrincipaleCommune, FinDeSessionFermeLaFenetre)
{
  std::unique_ptr<TFenetreComptee> f(TKVCustomForm::Creer<TFenetreComptee>());
  for (const bool accord : {false, true})
  {
    f->Accord = accord;
    f->show();
    f->FinDeSessionDemandee();
    EXPECT_EQ(f->isVisible(), !accord) << accord;
  }
}

TEST_F(FenetrePrincipaleCommune, DeplacerSeulementSansBordure)
{
  std::unique_ptr<TFenetreComptee> f(TKVCustomForm::Creer<TFenetreComptee>());
  auto* panneau = new QWidget(f.get());
  f->show();
  // A grab stands for the capture the button press took: the move releases it.
  struct
  {
    bool SansBordure;
    Qt::MouseButton Bouton;
    bool Relachee;
  } cas[] = {{false, Qt::LeftButton, false}, {true, Qt::RightButton, false}, {true, Qt::LeftButton, true}};
  for (const auto& c : cas)
  {
    f->SetSansBordure(c.SansBordure);
    if (!c.SansBordure) f->SetResizeable(true);
    f->show();
    panneau->grabMouse();
    f->DeplacerFenetre(c.Bouton);
    EXPECT_EQ(QWidget::mouseGrabber() == nullptr, c.Relachee) << c.SansBordure << " " << c.Bouton;
    panneau->releaseMouse();
  }
}

// The activation comes only from the sender's own session, and only when the window
// listens for it (an instance manager is there).
TEST_F(FenetrePrincipaleCommune, ActivationDeLaMemeSessionSeulement)
{
  {
    std::unique_ptr<TFenetreComptee> sans(TKVCustomForm::Creer<TFenetreComptee>());
    EXPECT_EQ(sans->MessageActivation(), 0u);
    sans->RecevoirActivation(static_cast<std::int32_t>(SessionBureau()));
    EXPECT_EQ(sans->Restaurations, 0);
  }
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionInstancesApplication::IID,
                                                     NouveauRef<TInstancesFactices>());
  std::unique_ptr<TFenetreComptee> f(TKVCustomForm::Creer<TFenetreComptee>());
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionInstancesApplication::IID);
  EXPECT_EQ(f->MessageActivation(), 0xC123u);
  f->RecevoirActivation(static_cast<std::int32_t>(SessionBureau()) + 1);
  EXPECT_EQ(f->Restaurations, 0) << "another session's request";
  f->RecevoirActivation(static_cast<std::int32_t>(SessionBureau()));
  EXPECT_EQ(f->Restaurations, 1);
  // Delivered as a signal: a plain kill carries no session and is ignored; a queued one
  // with ours comes through the event loop.
  ::kill(::getpid(), SIGUSR1);
  QTest::qWait(50);
  EXPECT_EQ(f->Restaurations, 1);
  union sigval v = {};
  v.sival_int = static_cast<int>(SessionBureau());
  ASSERT_EQ(::sigqueue(::getpid(), SIGUSR1, v), 0);
  KV_ATTENDRE_EGAL(f->Restaurations, 2, 5000);
}

namespace
{
// Two copies of the test program, in the test's isolated instance.
class DeuxProcessus : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    std::filesystem::permissions(FRacine + "/XDG_RUNTIME_DIR", std::filesystem::perms::owner_all);
  }
  void TearDown() override
  {
    FLances.Tuer();
    EnvironnementIsole::TearDown();
  }
  Processus Lancer(std::vector<std::string> AAvant, const std::vector<std::string>& AArguments)
  {
    std::vector<std::string> env = ProcessusLances::EnvironnementIsole(FRacine);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    for (const char* v : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* valeur = std::getenv(v)) env.push_back(std::string(v) + "=" + valeur);
    AAvant.push_back(KV_FENETRE_ESSAI);
    AAvant.insert(AAvant.end(), AArguments.begin(), AArguments.end());
    return FLances.Lancer(std::move(AAvant), std::move(env), true);
  }
  // Reads the program's output until it holds ATexte (within 30 s).
  static bool LireJusqua(Processus& AProcessus, std::string& ASortie, const std::string& ATexte)
  {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ASortie.find(ATexte) == std::string::npos)
    {
      if (std::chrono::steady_clock::now() > limite) return false;
      ProcessusLances::LireDisponible(AProcessus.Sortie, ASortie, 50);
    }
    return true;
  }
  static int Compter(const std::string& ATexte, const std::string& AMot)
  {
    int n = 0;
    for (auto p = ATexte.find(AMot); p != std::string::npos; p = ATexte.find(AMot, p + 1)) ++n;
    return n;
  }

  ProcessusLances FLances;
};
}  // namespace

TEST_F(DeuxProcessus, DeuxiemeLancementActivationEtArret)
{
  Processus premier = Lancer({}, {});
  std::string sortiePremier;
  ASSERT_TRUE(LireJusqua(premier, sortiePremier, "pret\n")) << sortiePremier;

  // Another session: refused all the same, but the window stays where it is.
  Processus ailleurs = Lancer({"/usr/bin/setsid"}, {});
  std::string sortie;
  EXPECT_EQ(ProcessusLances::Attendre(ailleurs, &sortie), 3) << sortie;
  EXPECT_NE(sortie.find("Cette application ne peut être lancée qu'une seule fois sur ce poste."), std::string::npos)
      << sortie;
  // A signal from another program (this test) is not a request of a copy.
  union sigval v = {};
  v.sival_int = static_cast<int>(SessionBureau());
  ASSERT_EQ(::sigqueue(premier.Pid, SIGUSR1, v), 0);

  // The same session: the running copy comes forward.
  Processus second = Lancer({}, {});
  EXPECT_EQ(ProcessusLances::Attendre(second, &sortie), 3) << sortie;
  ASSERT_TRUE(LireJusqua(premier, sortiePremier, "restaurer\n")) << sortiePremier;
  EXPECT_EQ(Compter(sortiePremier, "restaurer"), 1) << sortiePremier;

  // Another user's stop request is ignored (the isolated folders are not even theirs).
  if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0)
  {
    Processus autre = Lancer({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}, {"--arret"});
    EXPECT_EQ(ProcessusLances::Attendre(autre, &sortie), 0) << sortie;
    EXPECT_EQ(sortie, "0\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(::waitpid(premier.Pid, nullptr, WNOHANG), 0) << "still running";
  }
  else
    std::printf("[ INFO ] another user's stop request not tried (not root or no setpriv)\n");

  // A sister copy's stop request ends it with status 0.
  Processus arret = Lancer({}, {"--arret"});
  EXPECT_EQ(ProcessusLances::Attendre(arret, &sortie), 0) << sortie;
  EXPECT_EQ(sortie, "1\n");
  EXPECT_EQ(ProcessusLances::Attendre(premier, &sortie), 0) << sortie;
}
