#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/draw/KVPNGImage.h"
#include "console/ui/forms/KVSkinForm.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/Ecran.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// A button whose repeat timer ticks on demand.
class TBoutonTicks : public TKVFlatBoutonImage
{
public:
  using TKVFlatBoutonImage::TKVFlatBoutonImage;
  void Tick() { SurMinuterie(1); }
};

// A shown and active form holding buttons.
struct TFormeBoutons
{
  TKVSkinForm Forme;
  TFormeBoutons()
  {
    Forme.resize(300, 100);
    Forme.show();
    Forme.activateWindow();
    QApplication::setActiveWindow(&Forme);
  }
  template <class T = TKVFlatBoutonImage>
  T* Bouton(int AX, std::int32_t AGroupe = 0)
  {
    auto* b = new T(&Forme);
    b->SetPicto(0xF013, clBlack);
    b->move(AX, 10);
    b->SetGroupIndex(AGroupe);
    b->show();
    return b;
  }
};

// A widget whose logical DPI can change, as when its window moves to another monitor.
template <class TBase>
class TAvecDPI : public TBase
{
public:
  using TBase::TBase;
  int DPI = 0;  // 0: the screen's

protected:
  int metric(QPaintDevice::PaintDeviceMetric AMetrique) const override
  {
    if (DPI > 0 && (AMetrique == QPaintDevice::PdmDpiX || AMetrique == QPaintDevice::PdmDpiY)) return DPI;
    return TBase::metric(AMetrique);
  }
};

std::uint32_t PixelBouton(QWidget& AWidget, int AX, int AY)
{
  const QImage image = AWidget.grab().toImage();
  const qreal r = image.devicePixelRatio();
  return image.pixel(static_cast<int>(AX * r), static_cast<int>(AY * r)) & 0xFFFFFF;
}
}  // namespace

TEST(FlatBouton, ClicSansFocusPossibleNeFaitRien)
{
  TFormeBoutons f;
  auto* b = f.Bouton(10);
  int clics = 0;
  b->SetOnClick([&](TObject*) { ++clics; });
  b->setFocusPolicy(Qt::NoFocus);
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_EQ(clics, 0);
  b->SetTabStop(false);  // out of the tab chain, still clickable
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_EQ(clics, 1);
  QTest::keyClick(b, Qt::Key_Space);
  QTest::keyClick(b, Qt::Key_Return);
  EXPECT_EQ(clics, 3);
}

TEST(FlatBouton, GroupesEtEnfoncement)
{
  TFormeBoutons f;
  auto* a = f.Bouton(10, 1);
  auto* b = f.Bouton(40, 1);
  auto* seul = f.Bouton(70);
  new QLineEdit(&f.Forme);  // siblings that are not buttons are left alone
  QTest::mouseClick(a, Qt::LeftButton);
  EXPECT_TRUE(a->GetDown());
  // Down in its group: a click leaves it down, without AllowAllUp.
  QTest::mouseClick(a, Qt::LeftButton);
  EXPECT_TRUE(a->GetDown());
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_TRUE(b->GetDown());
  EXPECT_FALSE(a->GetDown());
  // AllowAllUp is carried to the group.
  b->SetAllowAllUp(true);
  EXPECT_TRUE(a->AllowAllUp());
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_FALSE(b->GetDown());
  // Without a group SetDown never puts a button down.
  seul->SetDown(true);
  EXPECT_FALSE(seul->GetDown());
  int clics = 0;
  a->SetOnClick([&](TObject*) { ++clics; });
  a->SetDownSansClic(true);
  EXPECT_TRUE(a->GetDown());
  EXPECT_EQ(clics, 0);
  // The handler is back once the state is set.
  QTest::mouseClick(a, Qt::LeftButton);
  EXPECT_EQ(clics, 1);
}

// A toggle stays down while its window is disabled for a wait (the console's lock button
// showed locked after every screen that waited for the relay, the console being open).
TEST(FlatBouton, EnfonceResteEnfonceQuandDesactivePuisReactive)
{
  TFormeBoutons f;
  auto* b = f.Bouton(10, 1);
  b->SetAllowAllUp(true);
  QTest::mouseClick(b, Qt::LeftButton);
  ASSERT_TRUE(b->GetDown());
  f.Forme.setEnabled(false);
  EXPECT_TRUE(b->GetDown());
  f.Forme.setEnabled(true);
  EXPECT_TRUE(b->GetDown());
  // And still a toggle: a click puts it up.
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_FALSE(b->GetDown());
}

TEST(FlatBouton, EtatsDeDessin)
{
  TFormeBoutons f;
  auto* b = f.Bouton(10, 3);
  EXPECT_EQ(b->DrawState(), FBITI_Normal);
  QTest::mousePress(b, Qt::LeftButton);
  EXPECT_EQ(b->DrawState(), FBITI_Click);
  QTest::mouseRelease(b, Qt::LeftButton);
  EXPECT_EQ(b->DrawState(), FBITI_DownMouseOn);
  QEvent sortie(QEvent::Leave);
  QApplication::sendEvent(b, &sortie);
  EXPECT_EQ(b->DrawState(), FBITI_Down);
  // Disabled, it draws disabled and stays down.
  b->setEnabled(false);
  EXPECT_EQ(b->DrawState(), FBITI_Disabled);
  EXPECT_EQ(b->States(), (1u << ebDisabled) | (1u << ebDown));
  b->setEnabled(true);
  EXPECT_EQ(b->States(), (1u << ebNormal) | (1u << ebDown));
  EXPECT_EQ(b->DrawState(), FBITI_Down);
}

TEST(FlatBouton, RepetitionAuTroisiemeTick)
{
  TFormeBoutons f;
  auto* b = f.Bouton<TBoutonTicks>(10);
  b->SetAutoRepeat(true);
  int clics = 0;
  b->SetOnClick([&](TObject*) { ++clics; });
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(b->MinuterieActive(1));
  b->Tick();
  b->Tick();
  EXPECT_EQ(clics, 0);
  b->Tick();
  EXPECT_EQ(clics, 1);
  b->Tick();
  EXPECT_EQ(clics, 2);
  // Out of the button the repetition stops for this press.
  QMouseEvent dehors(QEvent::MouseMove, QPointF(200, 5), b->mapToGlobal(QPointF(200, 5)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
  QApplication::sendEvent(b, &dehors);
  b->Tick();
  EXPECT_EQ(clics, 2);
  EXPECT_FALSE(b->MinuterieActive(1));
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(200, 5));
  EXPECT_EQ(clics, 2);
}

TEST(FlatBouton, GlypheCarreEtLibelleEgalAuNom)
{
  TFormeBoutons f;
  auto* b = f.Bouton(10);
  b->SetBounds(10, 10, 50, 24);
  b->AdjustBounds();
  EXPECT_EQ(b->width(), b->height());
  b->SetName("BoutonOk");
  b->SetCaption("BoutonOk");  // the name: no caption
  b->AdjustBounds();
  EXPECT_EQ(b->width(), b->height());
  b->SetCaptionLineCount(1);
  b->SetCaptionLayout(ftlRight);
  b->SetCaption("Valider");
  EXPECT_GT(b->width(), b->height());
}

TEST(FlatBouton, CouleursDesEtatsEtFocus)
{
  TFormeBoutons f;
  auto* b = f.Bouton(10, 4);
  b->SetBounds(10, 10, 30, 30);
  const std::uint32_t normal = PixelBouton(*b, 15, 2);
  QEvent entree(QEvent::Enter);
  QApplication::sendEvent(b, &entree);
  const std::uint32_t survol = PixelBouton(*b, 15, 2);
  b->SetDown(true);
  const std::uint32_t basSurvol = PixelBouton(*b, 15, 2);
  EXPECT_NE(normal, survol);
  EXPECT_NE(survol, basSurvol);
  EXPECT_EQ(basSurvol, 0x4B4B4Bu);
  // The focus rectangle in the highlight colour, when the button can show it.
  QEvent sortie(QEvent::Leave);
  QApplication::sendEvent(b, &sortie);
  b->SetDown(false);
  b->setFocus();
  ASSERT_TRUE(b->hasFocus());
  const QColor surbrillance = QApplication::palette().color(QPalette::Highlight);
  EXPECT_EQ(PixelBouton(*b, 0, 15), surbrillance.rgb() & 0xFFFFFF);
  b->SetFaceStyle(TKVFlatBoutonImage::fsRounded);
  EXPECT_FALSE(b->CanShowFocus());
}

TEST(FlatBouton, DeroulantAvaleLeClicSuivant)
{
  TFormeBoutons f;
  auto* b = f.Bouton(10);
  int clics = 0;
  TRef<IActionCmd> cmd = Supports<IActionCmd>(static_cast<TKVControle*>(b));
  ASSERT_TRUE(cmd);
  cmd->SetOnClick([&](TObject*) { ++clics; });
  cmd->BeginDropDown();
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_EQ(clics, 0);
  cmd->EndDropDown();
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_EQ(clics, 1);
  const TPoint p = cmd->GetDropDownPoint();
  EXPECT_EQ(p.Y, cmd->GetScreenRect().Bottom);
  int detruit = 0;
  cmd->SetOnDestroy([&](TObject*) { ++detruit; });
  cmd = nullptr;
  b->PosterMessage(TKVFlatBoutonImage::MESSAGE_LIBERATION);
  QTest::qWait(5);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(detruit, 1);
}

TEST(FlatBouton, ImageParDefautEtIndices)
{
  TFormeBoutons f;
  auto* b = new TKVFlatBoutonImage(&f.Forme);
  // Neither image nor glyph: the placeholder picture of size 20.
  EXPECT_EQ(b->GetImage()->Height(), 20);
  b->SetHintUp("Ouvrir");
  b->SetHintDown("Fermer");
  EXPECT_EQ(b->HintCourant(), "Ouvrir");
  b->SetGroupIndex(9);
  b->SetDown(true);
  EXPECT_EQ(b->HintCourant(), "Fermer");
  b->SetOnHint([](std::string& AHint) { AHint += " !"; });
  EXPECT_EQ(b->HintCourant(), "Fermer !");
}

TEST(FlatBouton, RefaitALaNouvelleEchelle)
{
  // The main form and the buttons move to a screen half as dense again as the one they
  // were built on; the window system then tells each widget its screen changed.
  TAvecDPI<QWidget> forme;
  const QWidget* avant = Ecran::FormePrincipale();
  Ecran::DefinirFormePrincipale(&forme);
  forme.resize(200, 100);
  const int dpi = forme.logicalDpiX();
  auto* png = new TAvecDPI<TKVFlatBoutonImage>(&forme);
  png->move(10, 10);
  png->show();
  QImage carre(20, 20, QImage::Format_ARGB32_Premultiplied);  // 20 pixels at design
  carre.fill(QColor(0x33, 0x66, 0x99));
  TKVPngImage image(carre);
  png->SetImage(&image);
  auto* glyphe = new TAvecDPI<TKVFlatBoutonImage>(&forme);
  glyphe->SetPicto(0xF013, clBlack);
  glyphe->move(80, 10);
  glyphe->show();
  forme.show();
  const int cote = 20 * dpi / 96;
  ASSERT_EQ(png->width(), cote);
  ASSERT_EQ(glyphe->width(), cote);

  forme.DPI = png->DPI = glyphe->DPI = dpi * 3 / 2;
  for (QWidget* w : std::initializer_list<QWidget*>{&forme, png, glyphe})
  {
    QEvent changement(QEvent::ScreenChangeInternal);
    QApplication::sendEvent(w, &changement);
  }
  const int nouveau = 30 * dpi / 96;
  EXPECT_EQ(png->width(), nouveau);
  EXPECT_EQ(png->height(), nouveau);
  EXPECT_EQ(glyphe->width(), nouveau);
  EXPECT_EQ(glyphe->height(), nouveau);
  // The picture is drawn whole at its new size: its colour up to its corners.
  for (const QPoint p : {QPoint(1, 1), QPoint(nouveau - 2, nouveau / 2), QPoint(nouveau - 2, nouveau - 2)})
    EXPECT_EQ(PixelBouton(*png, p.x(), p.y()), 0x336699u) << p.x() << "," << p.y() << " " << std::hex << PixelBouton(*png, p.x(), p.y());
  // The glyph's ink reaches past the old side.
  bool encre = false;
  for (int x = cote; x < nouveau; ++x)
    for (int y = 0; y < nouveau; ++y) encre = encre || PixelBouton(*glyphe, x, y) == 0;
  EXPECT_TRUE(encre);
  Ecran::DefinirFormePrincipale(const_cast<QWidget*>(avant));
}
