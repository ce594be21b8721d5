// The pop-up choice form: where it opens beside its anchor, and, on a real X server of
// 1920 × 1080 (the program runs itself again on a virtual one), its results, its buttons,
// a click outside, the program stopping while it waits, and a caller that sleeps.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "console/lists/selection/KVSelec.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/skin/ImplGestionSkin.h"
#include "framework/core/DictionnaireExtensions.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/gui/BoucleQt.h"
#include "tests/console/AttenteQt.h"
#include "tests/console/ServeurXvfb.h"
#include "tests/console/lists/selection/ContenuEssai.h"

namespace
{
using namespace contenu_essai;

// The screen's work area of these tests.
const TRect cEcran = Rect(0, 0, 1920, 1080);

bool SousX() { return QGuiApplication::platformName() == "xcb"; }

// A provider whose creation reports the form's buttons while it edits.
class TContenuFiche : public TContenuEssai
{
public:
  using TContenuEssai::TContenuEssai;
  std::function<void()> PendantEdition;
  bool Editer(TListeSelec*, TypeModeEditionSelec, std::int32_t, std::int32_t&) override
  {
    if (PendantEdition) PendantEdition();
    return false;
  }
};

// The skin service the form takes its look from, for the test's duration.
struct TServiceSkin
{
  TRef<IGestionSkin> Skin = NouveauRef<TGestionSkin>(nullptr);
  TServiceSkin() { TSingletonDictionnaireExtensions::AjouterExtension(IGestionSkin::IID, TRef<IInterface>(Skin.get())); }
  ~TServiceSkin() { TSingletonDictionnaireExtensions::SupprimerExtension(IGestionSkin::IID); }
};

// A form beside an anchor, its provider, and the way to act while Executer waits.
struct TFiche
{
  TServiceSkin Service;
  TPossede<TContenuFiche> Contenu;
  TKVSelec* Fiche;
  explicit TFiche(const TRect& AAncre = Rect(300, 200, 400, 220), std::int32_t ANombre = 30)
      : Contenu(Nouveau<TContenuFiche>(ANombre)), Fiche(new TKVSelec("Serveurs", AAncre))
  {
  }
  ~TFiche() { delete Fiche; }
  // AAction runs once the form shows, inside Executer's wait.
  TModalResult Executer(std::uint32_t AOptions, std::uint32_t AOptionsListe, std::function<void()> AAction)
  {
    QObject contexte;
    std::function<void()> attendre;
    attendre = [&] {
      if (Fiche->isVisible())
        AAction();
      else
        QTimer::singleShot(20, &contexte, attendre);
    };
    QTimer::singleShot(20, &contexte, attendre);
    return Fiche->Executer(Contenu.get(), AOptions, AOptionsListe);
  }
};

double TempsProcesseurSecondes()
{
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// ---------------------------------------------------------------------------
// Offscreen.

TEST(FicheSelec, PlacementAupresDeLAncre)
{
  struct TCas
  {
    const char* Nom;
    TRect Ancre;
    std::int32_t Largeur, Hauteur;
    TRect Zone;
    TRect Attendu;
  };
  const TCas cas[] = {
      {"à droite et dessous", Rect(100, 100, 150, 120), 300, 200, cEcran, Rect(155, 125, 455, 325)},
      {"trop à droite", Rect(1800, 100, 1850, 120), 300, 200, cEcran, Rect(1620, 125, 1920, 325)},
      {"trop bas", Rect(100, 1000, 150, 1020), 300, 200, cEcran, Rect(155, 880, 455, 1080)},
      // Both overflow: a wide form goes to the left, raised by its overflow.
      {"large en bas à droite", Rect(1800, 1000, 1850, 1020), 600, 300, cEcran, Rect(1195, 780, 1795, 1080)},
      // A tall one goes above the anchor.
      {"haute en bas à droite", Rect(1800, 1000, 1850, 1020), 200, 700, cEcran, Rect(1720, 295, 1920, 995)},
      // Never above the work area: shortened to it.
      {"plus haute que la zone", Rect(100, 500, 150, 520), 300, 1200, Rect(0, 40, 1920, 1080),
       Rect(155, 40, 455, 1080)},
      {"vingt pixels au moins", Rect(100, 2, 150, 4), 300, 50, Rect(0, 0, 1920, 10), Rect(155, 0, 455, 20)},
  };
  for (const TCas& c : cas)
  {
    const TRect r = TKVSelec::PlacementAupres(c.Ancre, c.Largeur, c.Hauteur, c.Zone);
    EXPECT_EQ(r, c.Attendu) << c.Nom << " : " << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
  }
}

// A provider with no lines and a caption on the panel: the list hides and the caption
// shows in its place (dark text pixels across the panel's middle); with lines the list shows.
TEST(FicheSelec, SansLigneLeLibelleDuPanneau)
{
  for (const std::int32_t nombre : {0, 5})
  {
    TFiche f(Rect(300, 200, 400, 220), nombre);
    f.Fiche->PanelPrincipal()->SetCaption("Aucun serveur n'est déclaré");
    ASSERT_EQ(f.Fiche->Executer(f.Contenu.get(), OptionsSelec::NonBloquante | OptionsSelec::ResteOuverte, 0), 0);
    QApplication::processEvents();
    ASSERT_TRUE(f.Fiche->isVisible());
    EXPECT_EQ(f.Fiche->ListeSelec()->isVisible(), nombre > 0) << nombre;
    if (nombre > 0) continue;
    const QImage image = f.Fiche->PanelPrincipal()->grab().toImage();
    const std::int32_t y = image.height() / 2;
    std::int32_t sombres = 0;
    for (std::int32_t x = 0; x < image.width(); ++x)
      for (std::int32_t dy = -6; dy <= 6; ++dy)
        if (qGray(image.pixel(x, std::clamp(y + dy, 0, image.height() - 1))) < 100) ++sombres;
    EXPECT_GT(sombres, 20) << "le libellé du panneau ne se voit pas";
  }
}

TEST(FicheSelec, SansServiceDeSkinLeve)
{
  EXPECT_THROW(TKVSelec("Choix", TRect{}), Exception);
}

// The cases that need a real X server run in this program again, on a virtual one.
TEST(FicheSelec, CasSousXvfb)
{
  if (SousX()) GTEST_SKIP() << "déjà sous X";
  if (std::getenv("KV_FICHE_SELEC_SOUS_X")) GTEST_SKIP() << "pas de serveur X";
  serveur_xvfb::TXvfb xvfb("1920x1080x24");
  if (xvfb.Affichage().empty()) GTEST_SKIP() << "Xvfb absent";
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QString::fromStdString(xvfb.Affichage()));
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("KV_FICHE_SELEC_SOUS_X", "1");
  env.remove("WAYLAND_DISPLAY");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()),
          {"--gtest_filter=FicheSelecX.*"});
  ASSERT_TRUE(p.waitForFinished(180000));
  const std::string sortie = p.readAll().toStdString();
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << sortie;
  EXPECT_EQ(p.exitCode(), 0) << sortie;
  EXPECT_NE(sortie.find("[  PASSED  ]"), std::string::npos) << sortie;
}

// ---------------------------------------------------------------------------
// Under X (1920 × 1080).

// An anchor near the bottom-right corner: a wide form opens to its left, raised by its
// overflow; a tall one above it. Neither starts above the screen.
TEST(FicheSelecX, AncreEnBasADroite)
{
  if (!SousX()) GTEST_SKIP() << "sous X seulement";
  const TRect ancre = Rect(1800, 1000, 1850, 1020);
  struct TCas
  {
    const char* Nom;
    std::int32_t Largeur, Hauteur;
    bool Large;
  };
  for (const TCas& c : {TCas{"large", 900, 300, true}, TCas{"haute", 300, 800, false}})
  {
    TFiche f(ancre);
    // The frame asks for its size on loading: its columns and lines give it.
    f.Fiche->ListeSelec()->DefinirColonnes({0, 1}, {-(c.Largeur - 40), -10});
    f.Fiche->ListeSelec()->SetNbLignesAfficheesMax(c.Hauteur / 20);
    // The form keeps the list's current height (HauteurCourante).
    f.Fiche->ListeSelec()->resize(c.Largeur, c.Hauteur);
    QRect g;
    const TModalResult r = f.Executer(OptionsSelec::HauteurCourante, OptionsListeSelec::ColonneCoche, [&] {
      g = f.Fiche->frameGeometry();
      f.Fiche->BoutonFermer()->click();
    });
    EXPECT_EQ(r, mrCancel) << c.Nom;
    EXPECT_GE(g.top(), 0) << c.Nom;
    EXPECT_LE(g.bottom() + 1, 1080) << c.Nom;
    EXPECT_LE(g.right() + 1, 1920) << c.Nom;
    if (c.Large)
    {
      EXPECT_GT(g.width(), g.height()) << c.Nom;
      EXPECT_EQ(g.right() + 1, ancre.Left - 5) << c.Nom;  // to the left of the anchor
      EXPECT_EQ(g.bottom() + 1, 1080) << c.Nom;           // raised by its overflow
    }
    else
    {
      EXPECT_GT(g.height(), g.width()) << c.Nom;
      EXPECT_EQ(g.bottom() + 1, ancre.Top - 5) << c.Nom;  // above the anchor
      EXPECT_EQ(g.right() + 1, 1920) << c.Nom;
    }
  }
}

// Validate: 1; refused and reloaded: the form stays for another choice; refused and the
// reload failed: 3; a provider that fails to load: 3 at once.
TEST(FicheSelecX, Resultats)
{
  if (!SousX()) GTEST_SKIP() << "sous X seulement";
  {
    TFiche f;
    const TModalResult r = f.Executer(0, OptionsListeSelec::ColonneCoche, [&] {
      f.Fiche->ListeSelec()->CocherLignes({2});
      EXPECT_TRUE(f.Fiche->BoutonValider()->isEnabled());
      f.Fiche->BoutonValider()->click();
    });
    EXPECT_EQ(r, mrOk);
    EXPECT_EQ(f.Contenu->DernieresCochesValidees, std::vector<std::int32_t>{2});
  }
  {
    TFiche f;
    f.Contenu->AccepterValidation = false;
    bool resteOuverte = false;
    const TModalResult r = f.Executer(0, OptionsListeSelec::ColonneCoche, [&] {
      f.Fiche->ListeSelec()->CocherLignes({2});
      f.Fiche->BoutonValider()->click();
      QApplication::processEvents();
      resteOuverte = f.Fiche->isVisible() && f.Fiche->ModalResult() == mrNone;
      f.Fiche->BoutonFermer()->click();
    });
    EXPECT_TRUE(resteOuverte);
    EXPECT_EQ(r, mrCancel);
  }
  {
    TFiche f;
    f.Contenu->AccepterValidation = false;
    f.Contenu->EchecRechargementApresRefus = true;
    const TModalResult r = f.Executer(0, OptionsListeSelec::ColonneCoche, [&] {
      f.Fiche->ListeSelec()->CocherLignes({2});
      f.Fiche->BoutonValider()->click();
    });
    EXPECT_EQ(r, mrAbort);
  }
  {
    TFiche f;
    f.Contenu->EchecCharger = true;
    EXPECT_EQ(f.Fiche->Executer(f.Contenu.get(), 0, OptionsListeSelec::ColonneCoche), mrAbort);
    EXPECT_FALSE(f.Fiche->isVisible());
  }
}

// No validation offered: "Fermer" alone, which still hands the pending checks over, then 2.
TEST(FicheSelecX, FermerSeulSansValidation)
{
  if (!SousX()) GTEST_SKIP() << "sous X seulement";
  TFiche f;
  bool valideCache = false;
  std::string libelle;
  const TModalResult r = f.Executer(OptionsSelec::SansValidation, OptionsListeSelec::ColonneCoche, [&] {
    valideCache = f.Fiche->BoutonValider()->isHidden();
    libelle = f.Fiche->BoutonFermer()->Caption();
    f.Fiche->ListeSelec()->CocherLignes({4, 5});
    f.Fiche->BoutonFermer()->click();
  });
  EXPECT_TRUE(valideCache);
  EXPECT_EQ(libelle, "Fermer");
  EXPECT_EQ(f.Contenu->NombreAppels("Valider"), 1);
  EXPECT_EQ(f.Contenu->DernieresCochesValidees, (std::vector<std::int32_t>{4, 5}));
  EXPECT_EQ(r, mrCancel);
}

// A click on another window closes the pop-up with 2.
TEST(FicheSelecX, ClicDehorsFerme)
{
  if (!SousX()) GTEST_SKIP() << "sous X seulement";
  if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool absent";
  QWidget autre;
  autre.setWindowTitle("Autre");
  autre.setGeometry(1000, 100, 300, 200);
  autre.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&autre));
  TFiche f(Rect(100, 100, 200, 120));
  QProcess xdotool;
  const TModalResult r = f.Executer(0, OptionsListeSelec::ColonneCoche, [&] {
    EXPECT_TRUE(QTest::qWaitForWindowActive(f.Fiche));
    xdotool.start("xdotool", {"mousemove", "1150", "200", "click", "1"});
  });
  xdotool.waitForFinished(10000);
  EXPECT_EQ(r, mrCancel);
  EXPECT_FALSE(f.Fiche->isVisible());
}

// While the list edits, none of the three buttons can be pressed; afterwards they can.
TEST(FicheSelecX, BoutonsInactifsPendantUneEdition)
{
  if (!SousX()) GTEST_SKIP() << "sous X seulement";
  TFiche f;
  f.Fiche->ListeSelec()->DefinirColonnesEditables({}, {0});
  f.Fiche->SetBoutonPersonnalise("Nouveau", [](const TRect&) { return cActionNeutre; });
  std::vector<bool> pendant;
  f.Contenu->PendantEdition = [&] {
    for (TKVButton* b : {f.Fiche->BoutonCustom(), f.Fiche->BoutonFermer(), f.Fiche->BoutonValider()})
      pendant.push_back(b->isEnabled());
  };
  bool fermerApres = false;
  const TModalResult r =
      f.Executer(0, OptionsListeSelec::ColonneCoche | OptionsListeSelec::LigneCreation, [&] {
        f.Fiche->ListeSelec()->CreerLigne();
        fermerApres = f.Fiche->BoutonFermer()->isEnabled() && f.Fiche->BoutonCustom()->isEnabled();
        f.Fiche->BoutonFermer()->click();
      });
  EXPECT_EQ(pendant, (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(fermerApres);
  EXPECT_EQ(r, mrCancel);
}

// The program's main loop told to stop (SIGTERM comes the same way) ends the wait with 3.
TEST(FicheSelecX, ArretDuProgrammePendantLAttente)
{
  if (!SousX()) GTEST_SKIP() << "sous X seulement";
  IBoucleEvenements* avant = BouclePrincipale();
  std::unique_ptr<IBoucleEvenements> boucle = CreerBoucleQt();
  DefinirBouclePrincipale(boucle.get());
  TFiche f;
  const TModalResult r = f.Executer(OptionsSelec::ResteOuverte, OptionsListeSelec::ColonneCoche, [&] { boucle->Arreter(); });
  DefinirBouclePrincipale(avant);
  EXPECT_EQ(r, mrAbort);
  EXPECT_FALSE(f.Fiche->isVisible());
}

// A caller waiting 3 s in Executer sleeps: under 5 % of a processor.
TEST(FicheSelecX, AttenteSansOccuperLeProcesseur)
{
  if (!SousX()) GTEST_SKIP() << "sous X seulement";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "coût sous les sanitizers sans rapport avec celui du programme";
#endif
  TFiche f;
  double processeur = 0;
  QObject contexte;
  const TModalResult r = f.Executer(OptionsSelec::ResteOuverte, OptionsListeSelec::ColonneCoche, [&] {
    const double debut = TempsProcesseurSecondes();
    QTimer::singleShot(3000, &contexte, [&, debut] {
      processeur = TempsProcesseurSecondes() - debut;
      f.Fiche->BoutonFermer()->click();
    });
  });
  EXPECT_EQ(r, mrCancel);
  EXPECT_LT(processeur, 3.0 * 0.05) << "secondes de processeur en 3 s d'attente";
}
}  // namespace
