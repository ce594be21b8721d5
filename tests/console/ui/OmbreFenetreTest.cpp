// The drop shadow of frameless windows: its picture, and on a real X server the shadow
// window under a message box where a compositing manager runs, none where none does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/ui/forms/KVMessages.h"
#include "console/ui/forms/KVOmbreFenetre.h"
#include "platform/gui/FenetresX11.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
int Alpha(const QImage& AImage, int X, int Y) { return qAlpha(AImage.pixel(X, Y)); }

TOmbreFenetre* OmbreDe(QWidget* AForme)
{
  for (QObject* o : AForme->children())
    if (auto* o2 = dynamic_cast<TOmbreFenetre*>(o)) return o2;
  return nullptr;
}

// Runs this test program again on a virtual X server for one case, with a compositing
// manager first when asked.
int SousXvfb(const char* ACas, bool AAvecCompositeur)
{
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string lancer = std::string(AAvecCompositeur ? "xcompmgr & sleep 0.5; " : "") +
                             "env KV_OMBRE_SOUS_X=1 QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1 '" + exe +
                             "' --gtest_filter=OmbreFenetre." + ACas;
  const std::string commande = "exec /usr/bin/xvfb-run -a -s '-screen 0 1280x1024x24 -wr' sh -c \"" + lancer +
                               "\" >/tmp/kv_ombre_x_$$.log 2>&1; r=$?; [ $r -eq 0 ] || cat /tmp/kv_ombre_x_$$.log; "
                               "rm -f /tmp/kv_ombre_x_$$.log; exit $r";
  return std::system(commande.c_str());
}
}  // namespace

// Dark next to the form, fading outwards, darker below and right than above and left, and
// clear where the form stands.
TEST(OmbreFenetre, DessinAutourDeLaForme)
{
  const int m = TOmbreFenetre::cMarge;
  const QImage i = TOmbreFenetre::Dessiner(QSize(200 + 2 * m, 100 + 2 * m));
  EXPECT_EQ(Alpha(i, m + 100, m + 50), 0);
  EXPECT_GT(Alpha(i, m + 100, m + 100 + 2), Alpha(i, m + 100, m + 100 + m - 2));
  EXPECT_GT(Alpha(i, m + 100, m + 100 + 2), Alpha(i, m + 100, m - 3));
  EXPECT_EQ(Alpha(i, 0, 0), 0);
  EXPECT_EQ(TOmbreFenetre::GeometriePour(QRect(100, 50, 200, 100)), QRect(100 - m, 50 - m, 200 + 2 * m, 100 + 2 * m));
}

// Without a compositing manager a translucent window would show black: no shadow at all.
// With one, a message box has its shadow just around it, and the screen is darker there.
TEST(OmbreFenetre, SousUnVraiServeurX)
{
  if (!FenetresX11::SousX11())
  {
    if (std::getenv("KV_OMBRE_SOUS_X")) GTEST_SKIP() << "pas de serveur X";
    if (::access("/usr/bin/xvfb-run", X_OK) != 0 || ::access("/usr/bin/xauth", X_OK) != 0)
      GTEST_SKIP() << "xvfb-run ou xauth absent";
    EXPECT_EQ(SousXvfb("SousUnVraiServeurX", false), 0) << "sans compositeur";
    if (::access("/usr/bin/xcompmgr", X_OK) != 0) GTEST_SKIP() << "xcompmgr absent";
    EXPECT_EQ(SousXvfb("SousUnVraiServeurX", true), 0) << "avec compositeur";
    return;
  }
  auto* contenu = new QLabel(QStringLiteral("Une information"));
  std::unique_ptr<TKVInformation> boite(TKVCustomForm::Creer<TKVInformation>(nullptr, contenu));
  boite->SetEmpilable(false);
  // The box is modal: it is looked at from inside its loop, then closed.
  TOmbreFenetre* ombre = nullptr;
  bool visible = false;
  QRect cadre, geometrie;
  QColor sous, loin;
  QTimer::singleShot(400, [&] {
    ombre = OmbreDe(boite.get());
    cadre = boite->frameGeometry();
    if (ombre)
    {
      visible = ombre->isVisible();
      geometrie = ombre->geometry();
      // The screen as the compositor made it: below the box darker than the bare root further down.
      const QImage ecran = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
      sous = ecran.pixelColor(cadre.center().x(), cadre.bottom() + 4);
      loin = ecran.pixelColor(cadre.center().x(), std::min(ecran.height() - 1, cadre.bottom() + 200));
    }
    boite->close();
  });
  boite->Afficher(false);
  if (!FenetresX11::CompositeurActif())
  {
    EXPECT_EQ(ombre, nullptr);
    return;
  }
  ASSERT_NE(ombre, nullptr);
  EXPECT_TRUE(visible);
  EXPECT_EQ(geometrie, TOmbreFenetre::GeometriePour(cadre));
  EXPECT_LT(sous.lightness(), loin.lightness()) << sous.name().toStdString() << " / " << loin.name().toStdString();
  // It goes with the box.
  EXPECT_FALSE(ombre->isVisible());
}
