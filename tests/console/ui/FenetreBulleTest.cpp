#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QStyle>
#include <QTest>
#include <QToolTip>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDrawingZone.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "console/ui/html/KVHint.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/OptionsKovalin.h"
#include "platform/gui/Ecran.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
void EnvoyerEvenementBulle(QWidget& AControle, const QPoint& ALocal)
{
  QHelpEvent aide(QEvent::ToolTip, ALocal, AControle.mapToGlobal(ALocal));
  QApplication::sendEvent(&AControle, &aide);
}

// A form with one control, shown, and the manager installed for the test.
struct FormeAvecBulles
{
  FormeAvecBulles()
  {
    Forme.resize(300, 200);
    Controle = new QLabel(&Forme);
    Controle->setGeometry(10, 10, 200, 40);
    Forme.show();
  }
  ~FormeAvecBulles() { Gestion.reset(); }
  std::unique_ptr<THintManager> Gestion = std::make_unique<THintManager>();
  QWidget Forme;
  QLabel* Controle;
};

std::string TexteLongBulle()
{
  std::string t;
  for (int i = 0; i < 40; ++i) t += "mot" + std::to_string(i) + " ";
  return t;
}
}  // namespace

// A control without a text is left to Qt; with one, the manager's window shows it, and
// Qt's own tooltip stays hidden.
TEST(FenetreBulle, TexteVideLaisseAQt)
{
  FormeAvecBulles f;
  EnvoyerEvenementBulle(*f.Controle, QPoint(5, 5));
  EXPECT_EQ(f.Gestion->Fenetre(), nullptr);
  EXPECT_FALSE(f.Gestion->BulleVisible());
  f.Controle->setToolTip("Une aide");
  EnvoyerEvenementBulle(*f.Controle, QPoint(5, 5));
  ASSERT_TRUE(f.Gestion->BulleVisible());
  EXPECT_FALSE(QToolTip::isVisible());
  // The hint goes away with a click, and comes back on the next tool-tip event.
  QTest::mouseClick(f.Controle, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(f.Gestion->BulleVisible());
  EnvoyerEvenementBulle(*f.Controle, QPoint(5, 5));
  EXPECT_TRUE(f.Gestion->BulleVisible());
  // Once the manager is gone, Qt's own machinery answers again.
  f.Gestion.reset();
  EXPECT_EQ(Bulle::Afficheur(), nullptr);
}

// Plain text: a long one wraps at 450 pixels, a short one gets just its size and the margins;
// the frame is the line colour and the text inside the margins.
TEST(FenetreBulle, TexteSimpleRevientALaLigneA450)
{
  QWidget forme;
  TKVHintCommun h;
  const int mh = ScaleToDPI(3), mv = ScaleToDPI(1);
  const TRect court = h.CalcHintRect(2000, "Court", &forme);
  TBitmap mesure(1, 1);
  TCanvas& c = mesure.Canvas();
  c.Font().SetName(QToolTip::font().family().toStdString());
  c.Font().SetSize(8);
  TRect texte{0, 0, 2000, 0};
  c.DrawText("Court", texte, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  EXPECT_EQ(court.Width(), texte.Width() + 2 * mh);
  EXPECT_EQ(court.Height(), texte.Height() + 2 * mv);
  EXPECT_LT(texte.Width(), c.TextWidth("Court") + 4);
  const TRect lng = h.CalcHintRect(2000, TexteLongBulle(), &forme);
  EXPECT_LE(lng.Width(), ScaleToDPI(450) + 2 * mh);
  EXPECT_GT(lng.Width(), ScaleToDPI(450) * 3 / 4);
  EXPECT_GE(lng.Height(), 3 * c.TextHeight("M"));
  // A narrower maximum wins.
  EXPECT_LE(h.CalcHintRect(200, TexteLongBulle(), &forme).Width(), 200 + 2 * mh);
  // Without a form there is nothing to show.
  EXPECT_TRUE(TKVHintCommun().CalcHintRect(2000, "x", nullptr).IsEmpty());

  h.CalcHintRect(2000, "Court", &forme);
  h.ActivateHint(TRect{0, 0, court.Width(), court.Height()}, "Court");
  const QImage image = h.grab().toImage();
  const double r = image.devicePixelRatio();
  EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(0xC5, 0xC5, 0xC5));
  EXPECT_EQ(QColor(image.pixel(int((court.Width() - 1) * r), int((court.Height() - 1) * r))), QColor(0xC5, 0xC5, 0xC5));
  // Inside the frame, the margin is the background's.
  EXPECT_EQ(QColor(image.pixel(int(r), int(court.Height() / 2 * r))), QColor(Qt::white));
}

// The same HTML hint shown twice is measured and painted once; another one is measured again.
TEST(FenetreBulle, MemeHtmlMesureEtPeintUneFois)
{
  // In the light mode, whatever a test before left.
  const auto avant = OptionsLibrairies.GestionThemesVCL;
  const QPalette paletteAvant = QApplication::palette();
  OptionsLibrairies.GestionThemesVCL.ModeSombre = false;
  QApplication::setPalette(QApplication::style()->standardPalette());
  FormeAvecBulles f;
  const std::string html = MakeKovalinHtml("<div style=\"font-weight: bold\">Un titre complet</div>", 0);
  f.Controle->setToolTip(QString::fromStdString(html));
  EnvoyerEvenementBulle(*f.Controle, QPoint(5, 5));
  TKVHintCommun* h = f.Gestion->Fenetre();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->NombreMesuresHtml(), 1);
  EXPECT_EQ(h->NombrePeinturesHtml(), 1);
  const TRect premier = h->HintRect();
  EXPECT_GT(premier.Width(), 20);
  EXPECT_LT(premier.Width(), ScaleToDPI(450));
  f.Gestion->CacherBulle();
  EnvoyerEvenementBulle(*f.Controle, QPoint(6, 5));
  EXPECT_TRUE(f.Gestion->BulleVisible());
  EXPECT_EQ(h->NombreMesuresHtml(), 1);
  EXPECT_EQ(h->NombrePeinturesHtml(), 1);
  EXPECT_EQ(h->HintRect(), premier);
  // A plain hint in between empties the document: the HTML is laid out again after it.
  f.Controle->setToolTip("simple");
  EnvoyerEvenementBulle(*f.Controle, QPoint(5, 5));
  f.Controle->setToolTip(QString::fromStdString(html));
  EnvoyerEvenementBulle(*f.Controle, QPoint(5, 5));
  EXPECT_EQ(h->NombreMesuresHtml(), 2);
  // The bold text is painted dark on white, inside the frame.
  const QImage image = h->grab().toImage();
  bool fonce = false;
  for (int x = 0; x < image.width() && !fonce; ++x)
    for (int y = 1; y < image.height() - 1 && !fonce; ++y) fonce = QColor(image.pixel(x, y)).lightness() < 80;
  EXPECT_TRUE(fonce);
  OptionsLibrairies.GestionThemesVCL = avant;
  QApplication::setPalette(paletteAvant);
}

// Placement in the work area: below the cursor, above it near the bottom, left of it near the
// right, cut to the area when larger.
TEST(FenetreBulle, PlacementDansLaZoneDeTravail)
{
  const TRect zone{0, 0, 1280, 1024};
  struct Cas
  {
    const char* Nom;
    TRect R;
    TPoint Ancre, Curseur;
    TRect Attendu;
  } cas[] = {
      {"au milieu", {0, 0, 100, 20}, {500, 516}, {500, 500}, {500, 516, 600, 536}},
      {"en bas", {0, 0, 100, 20}, {500, 1016}, {500, 1000}, {500, 980, 600, 1000}},
      {"à droite", {0, 0, 100, 20}, {1250, 516}, {1250, 500}, {1150, 516, 1250, 536}},
      {"coin", {0, 0, 100, 20}, {1250, 1016}, {1250, 1000}, {1150, 980, 1250, 1000}},
      {"plus large", {0, 0, 1500, 20}, {10, 16}, {10, 0}, {0, 16, 1280, 36}},
      {"plus haute", {0, 0, 100, 1300}, {10, 16}, {10, 0}, {10, 0, 110, 1024}},
  };
  for (const Cas& c : cas) EXPECT_EQ(TKVHintCommun::PlacerDansZone(c.R, c.Ancre, c.Curseur, zone), c.Attendu) << c.Nom;
}

// On a real X screen (a virtual frame buffer): near the right and bottom edges the hint opens
// left of and above the cursor, and a hint larger than the work area is cut to it. The test
// program runs itself again on the X server for this case.
TEST(FenetreBulle, BordsDUnEcranX)
{
  if (QGuiApplication::platformName() != "xcb")
  {
    if (std::getenv("KV_BULLE_SOUS_X")) GTEST_SKIP() << "pas de serveur X";
    if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb absent";
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string commande = "exec /usr/bin/xvfb-run -a -s '-screen 0 1280x1024x24' env KV_BULLE_SOUS_X=1 "
                                 "QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1 '" + exe +
                                 "' --gtest_filter=FenetreBulle.BordsDUnEcranX >/tmp/kv_bulle_x_$$.log 2>&1; "
                                 "r=$?; [ $r -eq 0 ] || cat /tmp/kv_bulle_x_$$.log; rm -f /tmp/kv_bulle_x_$$.log; exit $r";
    if (::access("/usr/bin/xvfb-run", X_OK) != 0 || ::access("/usr/bin/xauth", X_OK) != 0)
      GTEST_SKIP() << "xvfb-run ou xauth absent";
    EXPECT_EQ(std::system(commande.c_str()), 0);
    return;
  }
  FormeAvecBulles f;
  const TRect zone = Ecran::ZoneTravail(&f.Forme);
  ASSERT_GT(zone.Width(), 600);
  f.Controle->setToolTip("Une aide de quelques mots");
  const auto montrer = [&](QPoint AGlobal) {
    f.Gestion->CacherBulle();
    QHelpEvent aide(QEvent::ToolTip, f.Controle->mapFromGlobal(AGlobal), AGlobal);
    QApplication::sendEvent(f.Controle, &aide);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(f.Gestion->Fenetre()));
    return f.Gestion->Fenetre()->geometry();
  };
  const QPoint milieu(zone.Left + 300, zone.Top + 300);
  QRect g = montrer(milieu);
  EXPECT_EQ(g.topLeft(), milieu + QPoint(0, ScaleToDPI(16)));
  const QPoint basDroite(zone.Right - 5, zone.Bottom - 5);
  g = montrer(basDroite);
  EXPECT_EQ(g.right() + 1, basDroite.x());
  EXPECT_EQ(g.bottom() + 1, basDroite.y());
  EXPECT_GE(g.left(), zone.Left);
  // Taller than the screen: cut to the work area.
  std::string haut;
  for (int i = 0; i < 200; ++i) haut += "ligne " + std::to_string(i) + "<br>";
  f.Controle->setToolTip(QString::fromStdString(MakeKovalinHtml(haut, 0)));
  g = montrer(milieu);
  EXPECT_EQ(g.height(), zone.Height());
  EXPECT_EQ(g.top(), zone.Top);
}

// The hide test answers only on the GUI thread.
TEST(FenetreBulle, CacherSeulementSurLeFilPrincipal)
{
  TKVHintCommun h;
  EXPECT_TRUE(h.ShouldHideHint());
  bool ailleurs = true;
  std::thread([&] { ailleurs = h.ShouldHideHint(); }).join();
  EXPECT_FALSE(ailleurs);
}

// The tooltip animation is off while the hint shows, and on again afterwards.
TEST(FenetreBulle, AnimationRetablieApresAffichage)
{
  QApplication::setEffectEnabled(Qt::UI_General, true);
  QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, true);
  if (!QApplication::isEffectEnabled(Qt::UI_AnimateTooltip)) GTEST_SKIP() << "effets indisponibles";
  FormeAvecBulles f;
  f.Controle->setToolTip("Une aide");
  struct Espion : QObject
  {
    bool Vu = false, AnimationPendant = true;
    bool eventFilter(QObject*, QEvent* E) override
    {
      if (E->type() == QEvent::Show)
      {
        Vu = true;
        AnimationPendant = QApplication::isEffectEnabled(Qt::UI_AnimateTooltip);
      }
      return false;
    }
  } espion;
  EnvoyerEvenementBulle(*f.Controle, QPoint(5, 5));
  f.Gestion->CacherBulle();
  f.Gestion->Fenetre()->installEventFilter(&espion);
  EnvoyerEvenementBulle(*f.Controle, QPoint(5, 5));
  EXPECT_TRUE(espion.Vu);
  EXPECT_FALSE(espion.AnimationPendant);
  EXPECT_TRUE(QApplication::isEffectEnabled(Qt::UI_AnimateTooltip));
  QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
}

// The drawing zone's hint is asked at the cursor and shows in the manager's window; a move
// within the zone asks again 300 ms later, and an empty answer hides it.
TEST(FenetreBulle, ZoneDeDessinDansLaFenetreDesBulles)
{
  FormeAvecBulles f;
  auto* zone = new TKVDrawingZone(&f.Forme);
  zone->setGeometry(20, 60, 200, 100);
  zone->show();
  // The pointer on the zone where the hint is asked, and the moves that showing the form
  // under it brought (a pointer an earlier test left over the form's place) delivered now:
  // later, a move over the form beside the zone would hide the hint.
  QCursor::setPos(zone->mapToGlobal(QPoint(10, 10)));
  QApplication::processEvents();
  int demandes = 0;
  zone->SetOnTexteBulle([&](TKVCustomDrawingZone*, std::int32_t AX, std::int32_t, std::string& ATexte) {
    ++demandes;
    ATexte = AX < 100 ? "gauche" : std::string();
  });
  EnvoyerEvenementBulle(*zone, QPoint(10, 10));
  EXPECT_EQ(demandes, 1);
  ASSERT_TRUE(f.Gestion->BulleVisible());
  EXPECT_FALSE(QToolTip::isVisible());
  QCursor::setPos(zone->mapToGlobal(QPoint(150, 10)));
  QMouseEvent deplacement(QEvent::MouseMove, QPointF(150, 10), zone->mapToGlobal(QPointF(150, 10)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(zone, &deplacement);
  EXPECT_EQ(demandes, 1);
  QTest::qWait(450);
  EXPECT_EQ(demandes, 2);
  EXPECT_FALSE(f.Gestion->BulleVisible());
}
