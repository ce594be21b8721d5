#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <vector>

#include "console/ui/forms/KVMessages.h"
#include "console/ui/draw/KVVantorFontImage.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "framework/core/ServicesApplication.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// A content for a box the test frees: the box gives it back, the test frees it after.
std::unique_ptr<QLabel> Contenu(const char* ATexte)
{
  auto l = std::make_unique<QLabel>(QString::fromUtf8(ATexte));
  l->resize(220, 40);
  return l;
}

// A content for a queued box that frees itself, and its content with it.
QLabel* Texte(const char* ATexte) { return Contenu(ATexte).release(); }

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
  const auto a = Contenu("a"), b = Contenu("b"), c = Contenu("c"), d = Contenu("d");
  TKVInformation info(nullptr, a.get());
  EXPECT_EQ(info.Titre(), "Information - " + produit);
  EXPECT_EQ(info.Boutons(), TKVBDBoutons{KVBFermer});
  EXPECT_EQ(info.CouleurTitre(), CouleurHex(0x1B9465));
  EXPECT_TRUE(info.Empilable());
  EXPECT_FALSE(info.EstModale());
  EXPECT_TRUE(info.SansBordure());
  EXPECT_EQ(info.BorderWidth(), info.LargeurCadre());
  EXPECT_EQ(info.Caption(), info.Titre()) << "the band's title is the window's";

  TKVInformation erreur(nullptr, c.get());
  erreur.PresenterCommeErreur();
  EXPECT_EQ(erreur.Titre(), "Erreur - " + produit);
  EXPECT_EQ(erreur.Caption(), erreur.Titre());
  EXPECT_EQ(erreur.CouleurTitre(), CouleurHex(0xE55555));
  EXPECT_TRUE(erreur.Empilable());

  TKVConfirmation confirmation(nullptr, {KVBYes, KVBNo}, b.get());
  EXPECT_EQ(confirmation.Titre(), "Confirmation - " + produit);
  EXPECT_EQ(confirmation.CouleurTitre(), CouleurHex(0x4576BA));
  EXPECT_FALSE(confirmation.Empilable());

  TKVMrFiche fiche(nullptr, "Assistant", d.get());
  EXPECT_EQ(fiche.Titre(), "Assistant");
  EXPECT_EQ(fiche.CouleurTitre(), CouleurHex(0xF38F19));
  EXPECT_FALSE(fiche.Empilable());
  // No help key: no help button.
  fiche.show();
  EXPECT_TRUE(!fiche.BoutonAide() || !fiche.BoutonAide()->isVisibleTo(&fiche));
  fiche.hide();
  TRef<IGestionEmpilable> g = Supports<IGestionEmpilable>(static_cast<TKVControle*>(&fiche));
  ASSERT_TRUE(g);
  g->SetEmpilable(true);
  EXPECT_TRUE(fiche.Empilable());
}

// The band's height comes above the content.
TEST(Messages, ContenuSousLaBande)
{
  const auto contenu = Contenu("contenu");
  TKVCustomMessage* m = TKVCustomForm::Creer<TKVMrFiche>(nullptr, "Titre", contenu.get());
  EXPECT_GE(contenu->y(), m->PanneauTitre()->y() + m->PanneauTitre()->height());
  delete m;
  // Given back to its caller.
  EXPECT_EQ(contenu->parent(), nullptr);
}

// The band is the library's title panel: the title in white bold on the kind's colour,
// which also frames the box, after the kind's pictogram drawn white from the pictogram font.
TEST(Messages, BandeDeTitreEtPictogramme)
{
  const auto contenu = Contenu("contenu");
  const auto pixel = [](const QImage& AImage, QPoint APoint) {
    return QColor(AImage.pixel((QPointF(APoint) * AImage.devicePixelRatio()).toPoint()));
  };
  const auto blanc = [](QColor ACouleur) { return ACouleur.red() > 235 && ACouleur.green() > 235 && ACouleur.blue() > 235; };
  struct
  {
    const char* Genre;
    TypeCodeChar Code;
    std::uint32_t Couleur;
  } cas[] = {{"information", 0xF05A, 0x1B9465},
             {"erreur", 0xF06A, 0xE55555},
             {"confirmation", 0xF059, 0x4576BA},
             {"assistant", 0xF059, 0xF38F19}};
  std::vector<std::vector<bool>> masques;
  for (const auto& c : cas)
  {
    const std::string genre = c.Genre;
    std::unique_ptr<TKVCustomMessage> m;
    if (genre == "information" || genre == "erreur")
    {
      auto* information = TKVCustomForm::Creer<TKVInformation>(nullptr, contenu.get());
      if (genre == "erreur") information->PresenterCommeErreur();
      m.reset(information);
    }
    else if (genre == "confirmation")
      m.reset(TKVCustomForm::Creer<TKVConfirmation>(nullptr, TKVBDBoutons{KVBYes, KVBNo}, contenu.get()));
    else
      m.reset(TKVCustomForm::Creer<TKVMrFiche>(nullptr, std::string("Assistant"), contenu.get()));
    TKVCustomPanelTitre* bande = m->PanneauTitre();
    EXPECT_EQ(bande->Caption(), m->Titre()) << c.Genre;
    EXPECT_EQ(bande->CouleurPoliceTitre(), clWhite) << c.Genre;
    EXPECT_EQ(m->PictoTitre().FCodeChar, c.Code) << c.Genre;
    EXPECT_EQ(m->PictoTitre().FontColor, clWhite) << c.Genre;
    m->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m.get()));
    const QImage image = m->grab().toImage();
    const QColor couleur(static_cast<QRgb>(c.Couleur));
    const QPoint origine = bande->mapTo(m.get(), QPoint(0, 0));
    // The band at its right end and the frame at the left of the content.
    EXPECT_EQ(pixel(image, origine + QPoint(bande->width() - 3, bande->height() / 2)), couleur) << c.Genre;
    EXPECT_EQ(pixel(image, QPoint(1, m->height() / 2)), couleur) << c.Genre;
    // The title in white within its rectangle.
    const TRect t = bande->RectTitre();
    int blancsTitre = 0;
    for (int x = t.Left; x < t.Right; ++x)
      for (int y = t.Top; y < t.Bottom; ++y) blancsTitre += blanc(pixel(image, origine + QPoint(x, y))) ? 1 : 0;
    EXPECT_GT(blancsTitre, 20) << c.Genre;
    // The pictogram: a white disc with the sign cut out, on the band's colour. The white
    // part's box is square and mostly filled (a plain letter's would be narrow or sparse).
    ASSERT_NE(bande->ImageTitre(), nullptr);
    const QRect r = bande->ImageTitre()->geometry().translated(origine);
    int blancs = 0, fond = 0;
    QRect boite;
    std::vector<bool> masque;
    for (int x = r.left(); x <= r.right(); ++x)
      for (int y = r.top(); y <= r.bottom(); ++y)
      {
        const QColor p = pixel(image, QPoint(x, y));
        masque.push_back(blanc(p));
        if (blanc(p))
        {
          ++blancs;
          boite |= QRect(x, y, 1, 1);
        }
        fond += p == couleur ? 1 : 0;
      }
    ASSERT_GT(boite.width(), 8) << c.Genre;
    EXPECT_NEAR(static_cast<double>(boite.width()) / boite.height(), 1.0, 0.2) << c.Genre;
    EXPECT_GT(blancs * 100, 45 * boite.width() * boite.height()) << c.Genre;
    EXPECT_GT(fond * 100, 30 * r.width() * r.height()) << c.Genre;
    masques.push_back(masque);
    m->hide();
  }
  // Three different signs: information, exclamation, question (the assistant's too).
  EXPECT_NE(masques[0], masques[1]);
  EXPECT_NE(masques[1], masques[2]);
  EXPECT_NE(masques[0], masques[2]);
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
    const auto contenu = Contenu("?");
    std::unique_ptr<TKVConfirmation> m(TKVCustomForm::Creer<TKVConfirmation>(nullptr, c.Boutons, contenu.get()));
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
  const QPointer<QLabel> contenu1 = Texte("1"), contenu2 = Texte("2");
  QPointer<TKVInformation> premiere = TKVCustomForm::Creer<TKVInformation>(nullptr, contenu1.data());
  QPointer<TKVInformation> seconde = TKVCustomForm::Creer<TKVInformation>(nullptr, contenu2.data());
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
  // Their callers get nothing back: the contents go with the boxes.
  EXPECT_TRUE(contenu1.isNull());
  EXPECT_TRUE(contenu2.isNull());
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
    const auto contenu = Contenu("?");
    std::unique_ptr<TKVConfirmation> c(
        TKVCustomForm::Creer<TKVConfirmation>(nullptr, TKVBDBoutons{KVBYes, KVBNo}, contenu.get()));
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
  const auto contenu = Contenu("attente");
  std::unique_ptr<TKVInformation> attente(TKVCustomForm::Creer<TKVInformation>(nullptr, contenu.get()));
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
