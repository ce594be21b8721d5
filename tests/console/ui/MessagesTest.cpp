#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <vector>

#include "console/ui/forms/KVMessages.h"
#include "framework/core/ServicesApplication.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
QLabel* Texte(const char* ATexte)
{
  auto* l = new QLabel(QString::fromUtf8(ATexte));
  l->resize(220, 40);
  return l;
}

// The program's idle moments, as its main loop gives them.
struct TRalenti
{
  QTimer Minuterie;
  TRalenti()
  {
    QObject::connect(&Minuterie, &QTimer::timeout, [] { TServicesApplication::Invoquer(dsiIdle); });
    Minuterie.start(20);
  }
};

double TempsProcesseurSecondes()
{
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TKVCustomMessage* MessageVisible()
{
  TKVCustomMessage* m = nullptr;
  TSingletonPileMessagesEnAttente::GetPile()->MessageAffiche(m);
  return m;
}
}  // namespace

TEST(Messages, GenresDesBoites)
{
  const std::string produit = std::filesystem::path(QCoreApplication::applicationFilePath().toStdString()).stem().string();
  TKVInformation info(nullptr, Texte("a"));
  EXPECT_EQ(info.Titre(), "Information - " + produit);
  EXPECT_EQ(info.Boutons(), TKVBDBoutons{KVBFermer});
  EXPECT_EQ(info.CouleurTitre(), CouleurHex(0x1B9465));
  EXPECT_TRUE(info.Empilable());
  EXPECT_FALSE(info.EstModale());
  EXPECT_TRUE(info.SansBordure());
  EXPECT_EQ(info.BorderWidth(), info.LargeurCadre());
  EXPECT_TRUE(info.Caption().empty());  // the title is in the band

  TKVConfirmation confirmation(nullptr, {KVBYes, KVBNo}, Texte("b"));
  EXPECT_EQ(confirmation.Titre(), "Confirmation - " + produit);
  EXPECT_EQ(confirmation.CouleurTitre(), CouleurHex(0xE55555));
  EXPECT_FALSE(confirmation.Empilable());

  TKVMrFiche fiche(nullptr, "Assistant", Texte("c"));
  EXPECT_EQ(fiche.Titre(), "Assistant");
  EXPECT_EQ(fiche.CouleurTitre(), CouleurHex(0xF38F19));
  EXPECT_FALSE(fiche.Empilable());
  // No help key: no help button.
  fiche.show();
  EXPECT_FALSE(fiche.BoutonAide()->isVisibleTo(&fiche));
  fiche.hide();
  TRef<IGestionEmpilable> g = Supports<IGestionEmpilable>(static_cast<TKVControle*>(&fiche));
  ASSERT_TRUE(g);
  g->SetEmpilable(true);
  EXPECT_TRUE(fiche.Empilable());
}

// The band's height comes above the content.
TEST(Messages, ContenuSousLaBande)
{
  QLabel* contenu = Texte("contenu");
  TKVCustomMessage* m = TKVCustomForm::Creer<TKVMrFiche>(nullptr, "Titre", contenu);
  EXPECT_GE(contenu->y(), m->PanneauTitre()->y() + m->PanneauTitre()->height());
  delete m;
}

TEST(Messages, FocusParDefaut)
{
  struct
  {
    TKVBDBoutons Boutons;
    TKVBDBouton Attendu;
  } cas[] = {{{KVBFermer}, KVBFermer}, {{KVBYes, KVBNo}, KVBYes}, {{KVBNo, KVBYes}, KVBYes}};
  for (const auto& c : cas)
  {
    std::unique_ptr<TKVConfirmation> m(TKVCustomForm::Creer<TKVConfirmation>(nullptr, c.Boutons, Texte("?")));
    QWidget* focus = nullptr;
    QObject contexte;
    QTimer::singleShot(0, &contexte, [&] {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(m.get()));
      focus = m->focusWidget();
      m->close();
    });
    m->Afficher(true);
    EXPECT_EQ(focus, m->Bouton(c.Attendu)) << static_cast<int>(c.Attendu);
  }
}

// Two non-waiting information boxes from one handler: the first shows when the program
// is idle, the second only once the first is closed; each frees itself.
TEST(Messages, DeuxInformationsLUneApresLAutre)
{
  TRalenti ralenti;
  QPointer<TKVInformation> premiere = TKVCustomForm::Creer<TKVInformation>(nullptr, Texte("1"));
  QPointer<TKVInformation> seconde = TKVCustomForm::Creer<TKVInformation>(nullptr, Texte("2"));
  premiere->Afficher(false);
  seconde->Afficher(false);
  EXPECT_FALSE(premiere->isVisible());
  std::vector<std::string> vues;
  QObject contexte;
  QTimer suivi;
  QObject::connect(&suivi, &QTimer::timeout, &contexte, [&] {
    TKVCustomMessage* m = MessageVisible();
    if (!m) return;
    vues.push_back(m == premiere ? "1" : m == seconde ? "2" : "?");
    EXPECT_FALSE(m == premiere && seconde && seconde->isVisible());
    m->Bouton(KVBFermer)->click();
  });
  suivi.start(30);
  EXPECT_TRUE(QTest::qWaitFor([&] { return premiere.isNull() && seconde.isNull(); }, 5000));
  EXPECT_EQ(vues, (std::vector<std::string>{"1", "2"}));
}

// A confirmation raised while a queued box is open is shown at once above it.
TEST(Messages, ConfirmationAuDessusDUneInformation)
{
  TRalenti ralenti;
  QPointer<TKVInformation> info = TKVCustomForm::Creer<TKVInformation>(nullptr, Texte("info"));
  info->Afficher(false);
  bool infoOuverte = false, confirmationVue = false;
  QObject contexte;
  QTimer::singleShot(100, &contexte, [&] {
    ASSERT_TRUE(info && info->isVisible());
    std::unique_ptr<TKVConfirmation> c(TKVCustomForm::Creer<TKVConfirmation>(nullptr, TKVBDBoutons{KVBYes, KVBNo}, Texte("?")));
    QTimer::singleShot(0, &contexte, [&] {
      confirmationVue = c->isVisible();
      infoOuverte = info && info->isVisible();
      c->Bouton(KVBYes)->click();
    });
    c->Afficher(true);
    EXPECT_EQ(TKVCustomBoiteDeDialogue::ModalResultBouton(c->BoutonFermeture()), mrYes);
    info->Bouton(KVBFermer)->click();
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return info.isNull(); }, 5000));
  EXPECT_TRUE(confirmationVue);
  EXPECT_TRUE(infoOuverte);
}

// A waiting box raised while another queued box is open blocks its caller until that box
// closes, then shows and returns once closed itself; the caller sleeps meanwhile.
TEST(Messages, AttenteBloqueeSansOccuperLeProcesseur)
{
  TRalenti ralenti;
  QPointer<TKVInformation> ouverte = TKVCustomForm::Creer<TKVInformation>(nullptr, Texte("ouverte"));
  std::unique_ptr<TKVInformation> attente(TKVCustomForm::Creer<TKVInformation>(nullptr, Texte("attente")));
  bool ouverteAvant = false, vueAvantFermeture = false, vueEnsuite = false, fini = false;
  double processeur = 0;
  QObject contexte;
  ouverte->Afficher(false);
  // Raised by a handler while the first box is open.
  QTimer::singleShot(200, &contexte, [&] {
    ouverteAvant = ouverte && ouverte->isVisible();
    const double debut = TempsProcesseurSecondes();
    QTimer::singleShot(3000, &contexte, [&] {
      processeur = TempsProcesseurSecondes() - debut;
      vueAvantFermeture = attente->isVisible();
      if (ouverte) ouverte->Bouton(KVBFermer)->click();
      QTimer::singleShot(200, &contexte, [&] {
        vueEnsuite = attente->isVisible();
        attente->Bouton(KVBFermer)->click();
      });
    });
    attente->Afficher(true);
    fini = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return fini; }, 15000));
  EXPECT_TRUE(ouverteAvant);
  EXPECT_FALSE(vueAvantFermeture);
  EXPECT_TRUE(vueEnsuite);
  EXPECT_FALSE(attente->isVisible());
  EXPECT_EQ(TKVCustomBoiteDeDialogue::ModalResultBouton(attente->BoutonFermeture()), mrOk);
  EXPECT_LT(processeur, 3.0 * 0.05) << "secondes de processeur en 3 s d'attente";
}
