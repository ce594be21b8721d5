#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/forms/FicheCPAssistance.h"
#include "console/forms/TuningBarreEcranPrincipal.h"
#include "console/forms/TuningBoutonAssistance2022.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/skin/ImplGestionSkin.h"
#include "framework/core/DictionnaireExtensions.h"
#include "platform/gui/CouleursQt.h"
#include "platform/gui/Ecran.h"
#include "tests/console/ServeurXvfb.h"
#include "tests/console/forms/AssistanceEssai.h"
#include "tests/console/forms/BarreEcranEssai.h"
#include "tests/console/ui/SondesImage.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/framework/application/ProcessusLance.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/support/Attendre.h"

namespace barre_ecran_test
{
// How many pixels of the picture have exactly that colour.
int Compter(const QImage& AImage, TColor ACouleur)
{
  const QColor c = EnQColor(ACouleur);
  int n = 0;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x)
      if (AImage.pixelColor(x, y) == c) ++n;
  return n;
}

class BarreEcran : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, FCache);
    FSkin->SetJeuxCouleursCourant(JeuCouleursBleuOcean());
    FFenetre.resize(600, 60);
  }
  void TearDown() override { TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID); }

  // The mouse enters the button and moves over it, or leaves it.
  static void Survoler(QWidget* AWidget, bool ADedans)
  {
    if (ADedans)
    {
      QEnterEvent entree(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
      QApplication::sendEvent(AWidget, &entree);
      QMouseEvent deplacement(QEvent::MouseMove, QPointF(4, 4), QPointF(4, 4), Qt::NoButton, Qt::NoButton,
                              Qt::NoModifier);
      QApplication::sendEvent(AWidget, &deplacement);
    }
    else
    {
      QEvent sortie(QEvent::Leave);
      QApplication::sendEvent(AWidget, &sortie);
    }
  }

  TRef<TGestionCacheImages> FCache = NouveauRef<TGestionCacheImages>();
  TRef<IGestionSkin> FSkin = NouveauRef<TGestionSkin>(nullptr);
  QWidget FFenetre;
};
}  // namespace barre_ecran_test

using namespace barre_ecran_test;

// The bar: 24 pixels at the window's top, filled with its colour; the tool bar on the
// darkest grey, white texts when active, light grey otherwise.
TEST_F(BarreEcran, BarreEtCouleursDeLaBarreDOutils)
{
  const barre_essai::TBarreEcran b = barre_essai::ConstruireBarre(&FFenetre, FSkin.get(), nullptr);
  EXPECT_EQ(b.Barre->height(), 24);
  EXPECT_EQ(b.Barre->Align(), alTop);
  EXPECT_EQ(b.Barre->FenetrePrincipale(), &FFenetre);
  for (const bool actif : {false, true, false})
  {
    MettreAJourCouleursBarre(b.Outils, actif);
    EXPECT_EQ(b.Outils->CouleurFond(), CouleurHex(0x4B4B4B));
    EXPECT_EQ(b.Outils->CouleurPolice(), actif ? clWhite : CouleurHex(0xC5C5C5));
  }
  b.Barre->SetCouleurRemplissage(CouleurHex(0x123456));
  const QImage image = b.Barre->grab().toImage();
  EXPECT_EQ(image.pixelColor(image.width() / 2, 12), QColor(0x12, 0x34, 0x56));
  MettreAJourCouleursBarre(nullptr, true);
}

// A round button: white rounded face on its colour, its caption in the normal colour,
// in the active one under the mouse, normal again once it left; sized to its parent.
TEST_F(BarreEcran, BoutonRondSurvolEtTaille)
{
  const barre_essai::TBarreEcran b = barre_essai::ConstruireBarre(&FFenetre, FSkin.get(), nullptr);
  TBoutonSansImageEcranPrincipaux* d = b.Deconnexion;
  const TJeuxCouleurs jeu = FSkin->GetJeuxCouleursCourant();
  FFenetre.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&FFenetre));
  EXPECT_EQ(d->height(), b.Boutons->height() - 4);
  EXPECT_EQ(d->Font().Name(), "Tahoma");
  EXPECT_FALSE(d->TabStop());
  QImage image = d->grab().toImage();
  EXPECT_EQ(image.pixelColor(0, 0), QColor(0x4B, 0x4B, 0x4B)) << "coin hors de la face";
  EXPECT_EQ(image.pixelColor(image.width() / 2, 1), QColor(Qt::white));
  EXPECT_GT(Compter(image, CouleurHex(0x4B4B4B)), 20);
  EXPECT_EQ(Compter(image, jeu.CouleurMoyen), 0);
  Survoler(d, true);
  EXPECT_EQ(d->CouleurTexte(), jeu.CouleurMoyen);
  image = d->grab().toImage();
  EXPECT_GT(Compter(image, jeu.CouleurMoyen), 5);
  Survoler(d, false);
  EXPECT_EQ(d->CouleurTexte(), CouleurHex(0x4B4B4B));
  EXPECT_EQ(Compter(d->grab().toImage(), jeu.CouleurMoyen), 0);
}

// Reached by Tab, the Assistance button says so on the screen: a ring inside its white face
// at the pill's rounded end, where the caption never reaches, dark enough to see (3:1); it
// goes with the focus. Read from what the screen shows, not from a fresh rendering.
TEST_F(BarreEcran, AssistanceAtteinteParTabMontreSonFocus)
{
  const barre_essai::TBarreEcran b = barre_essai::ConstruireBarre(&FFenetre, FSkin.get(), nullptr);
  auto source = NouveauRef<assistance_essai::TFournisseurEssai>();
  b.Assistance->SetSource(source.get());
  b.Assistance->SetTabStop(true);
  FFenetre.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&FFenetre));
  TBoutonAssistance* a = b.Assistance;
  // The darkest contrast against the white face over the few pixels at the face's left end.
  const auto contrasteBout = [&] {
    const QImage ecran = FFenetre.screen()->grabWindow(FFenetre.winId()).toImage();
    const qreal r = ecran.devicePixelRatio();
    const QPoint o = a->mapTo(&FFenetre, QPoint(0, a->height() / 2));
    double pire = 1;
    for (int dx = 1; dx <= 5; ++dx)
      for (int dy = -2; dy <= 2; ++dy)
      {
        const QColor c = ecran.pixelColor(int((o.x() + dx) * r), int((o.y() + dy) * r));
        pire = std::max(pire, (1.05) / (sondes_image::Luminance(c) + 0.05));
      }
    return pire;
  };
  const auto tour = [] { QTest::qWait(10); };
  ASSERT_TRUE(essai::AttendreQue([&] { return contrasteBout() < 1.5; }, 5000, tour))
      << "bout de la face déjà marqué : " << contrasteBout();
  a->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(a->hasFocus());
  EXPECT_TRUE(essai::AttendreQue([&] { return contrasteBout() >= 3.0; }, 5000, tour))
      << "aucun anneau de focus à l'écran : " << contrasteBout();
  a->clearFocus();
  EXPECT_TRUE(essai::AttendreQue([&] { return contrasteBout() < 1.5; }, 5000, tour)) << "anneau resté : " << contrasteBout();
}

// Without a source the Assistance button is hidden and a click opens nothing; with one
// it is shown and opens the support window, modal, with the source's actions.
TEST_F(BarreEcran, AssistanceSelonSaSource)
{
  const barre_essai::TBarreEcran b = barre_essai::ConstruireBarre(&FFenetre, FSkin.get(), nullptr);
  TBoutonAssistance* a = b.Assistance;
  FFenetre.show();
  EXPECT_EQ(a->Name(), "BtnAssistanceAdminConnexionSrvEcranPri");
  EXPECT_EQ(a->Caption(), "Assistance");
  EXPECT_EQ(a->Color(), FSkin->GetJeuxCouleursCourant().CouleurSombre);
  EXPECT_FALSE(a->isVisible());
  // Its corners outside the rounded face are the panel's, not its colour set's.
  const QImage face = a->grab().toImage();
  EXPECT_EQ(face.pixelColor(0, 0), EnQColor(TKVControle::De(a->parentWidget())->Color())) << "coin carré";
  int fiches = 0;
  QObject contexte;
  auto surveiller = [&] {
    QTimer::singleShot(0, &contexte, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<TFicheAssistance*>(w); f && f->isVisible())
        {
          ++fiches;
          EXPECT_TRUE(f->EstModale());
          EXPECT_EQ(f->Tuiles(f->FlowReponses()).size(), 2u);
          f->close();
        }
    });
  };
  a->Click();
  EXPECT_EQ(fiches, 0);

  auto source = NouveauRef<assistance_essai::TFournisseurEssai>();
  source->NbReponses = 2;
  a->SetSource(source.get());
  EXPECT_TRUE(a->isVisible());
  surveiller();
  a->Click();
  EXPECT_EQ(fiches, 1);
  a->SetSource(nullptr);
  EXPECT_FALSE(a->isVisible());
}

// ---------------------------------------------------------------------------------------
// On a real X server.

namespace barre_ecran_test
{
std::string Executer(const std::string& ACommande)
{
  std::string r;
  if (FILE* f = ::popen(ACommande.c_str(), "r"))
  {
    char tampon[4096];
    std::size_t n;
    while ((n = std::fread(tampon, 1, sizeof tampon, f)) > 0) r.append(tampon, n);
    ::pclose(f);
  }
  while (!r.empty() && r.back() == '\n') r.pop_back();
  return r;
}

bool Champ(const std::string& ATexte, const std::string& ACle, int& AValeur)
{
  const auto p = ATexte.find(ACle);
  if (p == std::string::npos) return false;
  AValeur = std::atoi(ATexte.c_str() + p + ACle.size());
  return true;
}

class BarreEcranXvfb : public EnvironnementIsole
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

  // The program on the display; its pieces' places (in its window) once it is ready.
  Processus Lancer(const std::string& AAffichage, const std::vector<std::string>& AArguments,
                   std::map<std::string, QRect>& APlaces)
  {
    std::vector<std::string> env = ProcessusLances::EnvironnementIsole(FRacine);
    env.push_back("DISPLAY=" + AAffichage);
    env.push_back("QT_QPA_PLATFORM=xcb");
    for (const char* v : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* valeur = std::getenv(v)) env.push_back(std::string(v) + "=" + valeur);
    std::vector<std::string> args = {KV_BARRE_ESSAI};
    args.insert(args.end(), AArguments.begin(), AArguments.end());
    Processus p = FLances.Lancer(std::move(args), std::move(env), true);
    std::string sortie;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (sortie.find("pret\n") == std::string::npos && std::chrono::steady_clock::now() < limite)
      ProcessusLances::LireDisponible(p.Sortie, sortie, 50);
    std::istringstream lignes(sortie);
    std::string nom;
    int x, y, l, h;
    while (lignes >> nom && nom != "pret")
      if (lignes >> x >> y >> l >> h) APlaces[nom] = QRect(x, y, l, h);
    EXPECT_NE(sortie.find("pret\n"), std::string::npos) << sortie;
    return p;
  }

  // The window's place on the screen.
  static bool Origine(const std::string& AAffichage, QPoint& AOrigine)
  {
    return static_cast<bool>(essai::AttendreQue(
        [&] {
          const std::string info = Executer("xwininfo -display " + AAffichage + " -name 'Barre essai' 2>/dev/null");
          int x = 0, y = 0;
          if (!Champ(info, "Absolute upper-left X:", x) || !Champ(info, "Absolute upper-left Y:", y)) return false;
          AOrigine = QPoint(x, y);
          return true;
        },
        30000, 100));
  }

  std::string Sonde(const std::string& AAffichage, const QPoint& AP, const std::string& ASuite = {}) const
  {
    return Executer("DISPLAY=" + AAffichage + " QT_SCALE_FACTOR=1 XDG_RUNTIME_DIR=" + FRacine + "/XDG_RUNTIME_DIR " +
                    KV_SONDE_ECRAN_FORMES + " " + std::to_string(AP.x()) + " " + std::to_string(AP.y()) + ASuite +
                    " 2>/dev/null");
  }
  // The screen's pixels of that area, taken until ACondition holds (5 s).
  QImage Capturer(const std::string& AAffichage, const QRect& AZone, const std::function<bool(const QImage&)>& ACondition)
  {
    const std::string fichier = Chemin("zone.png");
    QImage image;
    (void)essai::AttendreQue(
        [&] {
          std::filesystem::remove(fichier);
          Sonde(AAffichage, AZone.topLeft(),
                " " + std::to_string(AZone.width()) + " " + std::to_string(AZone.height()) + " " + fichier);
          image = QImage(QString::fromStdString(fichier));
          return !image.isNull() && ACondition(image);
        },
        10000, 100);
    return image;
  }

  ProcessusLances FLances;
};
}  // namespace barre_ecran_test

// The bar and its round buttons as the screen shows them; the tool bar's texts follow the
// window's activation; the hovered Assistance button writes in the set's middle shade; no
// Assistance button without a source.
TEST_F(BarreEcranXvfb, BarreSurUnVraiServeurX)
{
  for (const char* outil : {"/usr/bin/xwininfo", "/usr/bin/xdotool"})
    if (::access(outil, X_OK) != 0) GTEST_SKIP() << outil << " absent";
  serveur_xvfb::TXvfb xvfb;
  if (xvfb.Affichage().empty()) GTEST_SKIP() << "Xvfb absent";
  const std::string& ecran = xvfb.Affichage();
  const std::string display = "DISPLAY=" + ecran + " ";
  const TJeuxCouleurs jeu = JeuCouleursBleuOcean();
  std::map<std::string, QRect> places;
  Processus p = Lancer(ecran, {}, places);
  ASSERT_EQ(places.count("assistance"), 1u);
  QPoint o;
  ASSERT_TRUE(Origine(ecran, o));
  const QRect barre = places["barre"].translated(o), outils = places["outils"].translated(o),
              assistance = places["assistance"].translated(o), deconnexion = places["deconnexion"].translated(o);
  EXPECT_EQ(barre.height(), 24);

  // The bar's grey between the tool bar and the buttons; round buttons: white faces, outside
  // the rounded corners the bar's grey (never Assistance's own colour in square corners). A
  // loaded X server may show the bar before the buttons: every probe is waited for, then each
  // is checked.
  std::vector<std::pair<QPoint, std::string>> sondes{{QPoint(outils.right() + 10, barre.top() + 12), "4B4B4B"}};
  for (const QRect& r : {assistance, deconnexion})
  {
    sondes.push_back({QPoint(r.center().x(), r.top() + 1), "FFFFFF"});
    sondes.push_back({QPoint(r.left() + r.height() / 2, r.bottom() - 1), "FFFFFF"});
  }
  sondes.push_back({deconnexion.topLeft(), "4B4B4B"});
  sondes.push_back({assistance.topLeft(), "4B4B4B"});
  auto toutesVues = [&] {
    for (const auto& [point, attendu] : sondes)
      if (Sonde(ecran, point) != attendu) return false;
    return true;
  };
  EXPECT_TRUE(essai::AttendreQue(toutesVues, 15000, 100));
  for (const auto& [point, attendu] : sondes)
    EXPECT_EQ(Sonde(ecran, point), attendu) << point.x() << "," << point.y();

  // Active: white tool bar texts; inactive (the other window has the focus): light grey,
  // nothing brighter (the smoothed edges of white letters hold lighter greys as well).
  auto blancs = [](const QImage& I) { return Compter(I, clWhite) > 5; };
  auto gris_ = [](const QImage& I) { return Compter(I, CouleurHex(0xC5C5C5)) > 0 && Compter(I, clWhite) == 0; };
  Executer(display + "xdotool search --name 'Barre essai' windowfocus --sync");
  EXPECT_TRUE(blancs(Capturer(ecran, outils, blancs))) << "active";
  Executer(display + "xdotool search --name 'Autre essai' windowfocus --sync");
  EXPECT_TRUE(gris_(Capturer(ecran, outils, gris_))) << "inactive";
  Executer(display + "xdotool search --name 'Barre essai' windowfocus --sync");
  EXPECT_TRUE(blancs(Capturer(ecran, outils, blancs))) << "active à nouveau";

  // The caption of the Assistance button under the mouse, then away from it.
  auto actif = [&](const QImage& I) { return Compter(I, jeu.CouleurMoyen) > 5; };
  auto normal = [&](const QImage& I) { return Compter(I, jeu.CouleurMoyen) == 0 && Compter(I, jeu.CouleurSombre) > 20; };
  EXPECT_TRUE(normal(Capturer(ecran, assistance, normal))) << "au repos";
  Executer(display + "xdotool mousemove --sync " + std::to_string(assistance.center().x()) + " " +
           std::to_string(assistance.center().y()));
  EXPECT_TRUE(actif(Capturer(ecran, assistance, actif))) << "survolé";
  Executer(display + "xdotool mousemove --sync " + std::to_string(barre.left() + 5) + " " + std::to_string(barre.bottom() + 40));
  EXPECT_TRUE(normal(Capturer(ecran, assistance, normal))) << "quitté";
  ::kill(p.Pid, SIGTERM);
  std::string sortie;
  EXPECT_EQ(ProcessusLances::Attendre(p, &sortie), 0) << sortie;

  // Without a source: nothing where the button stood, the bar's grey only.
  std::map<std::string, QRect> sans;
  Processus q = Lancer(ecran, {"--sans-source"}, sans);
  EXPECT_EQ(sans.count("assistance"), 0u);
  ASSERT_TRUE(Origine(ecran, o));
  const QRect ici = places["assistance"].translated(o);
  std::string contenu;
  (void)essai::AttendreQue(
      [&] {
        contenu = Sonde(ecran, ici.topLeft(), " " + std::to_string(ici.width()) + " " + std::to_string(ici.height()));
        return contenu == "vide";
      },
      10000, 100);
  EXPECT_EQ(contenu, "vide");
  EXPECT_EQ(Sonde(ecran, ici.center()), "4B4B4B");
  EXPECT_EQ(Sonde(ecran, sans["deconnexion"].translated(o).topLeft() + QPoint(sans["deconnexion"].width() / 2, 1)),
            "FFFFFF");
  ::kill(q.Pid, SIGTERM);
  EXPECT_EQ(ProcessusLances::Attendre(q, &sortie), 0) << sortie;
}
