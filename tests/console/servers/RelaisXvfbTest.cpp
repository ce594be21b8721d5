// The relay's banner and tab strip on a real X display at 96 and 144 DPI: the banner's
// 100-pixel band (150 at 144 DPI) ending in its white base band, its state text, the red
// gauge while the link is being made, and the tabs' own pictures (never the loader's red
// placeholder). The screenshots land beside the gallery's pictures for a reviewer.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "tests/console/ServeurXvfb.h"
#include "tests/framework/application/ProcessusLance.h"
#include "tests/support/Attendre.h"

namespace relais_xvfb_test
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
  return r;
}

// "NOM X Y L H" in the program's output.
bool Zone(const std::string& ATexte, const std::string& ANom, QRect& AZone)
{
  std::istringstream lignes(ATexte);
  std::string ligne;
  while (std::getline(lignes, ligne))
  {
    std::istringstream mots(ligne);
    std::string nom;
    int x, y, l, h;
    if (mots >> nom >> x >> y >> l >> h && nom == ANom)
    {
      AZone = QRect(x, y, l, h);
      return true;
    }
  }
  return false;
}

int Compter(const QImage& AImage, const QRect& AZone, bool (*AFiltre)(QColor))
{
  int n = 0;
  const QRect z = AZone.intersected(AImage.rect());
  for (int y = z.top(); y <= z.bottom(); ++y)
    for (int x = z.left(); x <= z.right(); ++x)
      if (AFiltre(QColor(AImage.pixel(x, y)))) ++n;
  return n;
}
}  // namespace relais_xvfb_test

TEST(RelaisXvfb, BandeauEtOngletsA96Et144Dpi)
{
  using namespace relais_xvfb_test;
  serveur_xvfb::TXvfb xvfb;
  if (xvfb.Affichage().empty()) GTEST_SKIP() << "Xvfb absent";
  struct
  {
    const char* Nom;
    const char* Fichier;
    std::vector<std::string> Env;
    int Echelle;  // percent
  } cas[] = {{"96 DPI", "xvfb_96dpi", {}, 100},
             {"144 DPI", "xvfb_144dpi", {"QT_ENABLE_HIGHDPI_SCALING=0", "QT_FONT_DPI=144"}, 150}};
  std::filesystem::create_directories(KV_GALERIE_SORTIE);
  for (const auto& c : cas)
  {
    ProcessusLances lances;
    std::vector<std::string> env = {"DISPLAY=" + xvfb.Affichage(), "QT_QPA_PLATFORM=xcb", "HOME=" + std::string(::testing::TempDir()),
                                    "XDG_RUNTIME_DIR=" + std::string(::testing::TempDir())};
    env.insert(env.end(), c.Env.begin(), c.Env.end());
    // Linking in progress: the red gauge turns in the banner.
    Processus p = lances.Lancer({KV_VITRINE_RELAIS, "2"}, env, true);
    std::string sortie;
    QRect fenetre, bandeau, onglets;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Zone(sortie, "onglets", onglets) && std::chrono::steady_clock::now() < limite)
      ProcessusLances::LireDisponible(p.Sortie, sortie, 100);
    ASSERT_TRUE(Zone(sortie, "fenetre", fenetre) && Zone(sortie, "bandeau", bandeau) && Zone(sortie, "onglets", onglets))
        << c.Nom << "\n" << sortie;
    EXPECT_NEAR(bandeau.height(), 100 * c.Echelle / 100, 1) << c.Nom;

    const std::string fichier = std::string(KV_GALERIE_SORTIE) + "/" + c.Fichier + ".png";
    QImage image;
    // A few tries while the first frames land (the gauge turns: any frame will do).
    (void)essai::AttendreQue(
        [&] {
          std::filesystem::remove(fichier);
          Executer("DISPLAY=" + xvfb.Affichage() + " QT_SCALE_FACTOR=1 " + KV_SONDE_ECRAN + " " + std::to_string(fenetre.x()) +
                   " " + std::to_string(fenetre.y()) + " " + std::to_string(fenetre.width()) + " " +
                   std::to_string(fenetre.height()) + " " + fichier + " 2>/dev/null");
          image.load(QString::fromStdString(fichier));
          return !image.isNull() && Compter(image, onglets, [](QColor C) { return C == QColor(75, 75, 75); }) > 50;
        },
        20000, 200);
    ASSERT_FALSE(image.isNull()) << c.Nom;
    // The base band: the banner's bottom rows are white across, the strip below is not.
    const int bas = bandeau.bottom();
    for (int x : {bandeau.width() / 100, bandeau.width() / 2, bandeau.width() * 98 / 100})
    {
      EXPECT_EQ(QColor(image.pixel(x, bas - 2)), QColor(Qt::white)) << c.Nom << " x " << x;
      EXPECT_EQ(QColor(image.pixel(x, bas - 35 * c.Echelle / 100)), QColor(Qt::white)) << c.Nom << " x " << x;
    }
    const QRect haut(bandeau.left(), bandeau.top(), bandeau.width(), bandeau.height() * 6 / 10);
    EXPECT_GT(Compter(image, haut, [](QColor C) { return C.lightness() < 110 && C.saturation() < 40; }), 40)
        << c.Nom << " : the banner's texts";
    EXPECT_GT(Compter(image, haut, [](QColor C) { return C.red() > 200 && C.green() < 80 && C.blue() < 80; }), 0)
        << c.Nom << " : the red gauge";
    // The tabs' pictures: ours (dark grey strokes), never the loader's pure red squares.
    EXPECT_EQ(Compter(image, onglets, [](QColor C) { return C == QColor(255, 0, 0); }), 0) << c.Nom << " : a picture is missing";
    EXPECT_GT(Compter(image, onglets, [](QColor C) { return C == QColor(75, 75, 75); }), 50 * c.Echelle / 100) << c.Nom;
  }
}
