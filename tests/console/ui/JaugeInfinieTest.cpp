/*
 * Checks the endless progress gauge: how its train of squares moves, restarts, hides and takes its
 * colour. A derived gauge notes the position after each timer tick, and the tests compare that
 * list with positions worked out from the margin, the square width and the number of squares.
 * Because the list is checked step by step, a slow machine only makes a test longer. The tests
 * that watch the movement need a shown window and a running event loop.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

#include "console/ui/controls/KVGaugeInfinie.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/skin/UtilitairesCouleur.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// A gauge that notes the position of each frame it draws.
class TJaugeEnregistree : public TKVGaugeInfinie
{
public:
  using TKVGaugeInfinie::TKVGaugeInfinie;
  std::vector<std::int32_t> Positions;

protected:
  // The base class moves the train first, so the position noted is the one after the step.
  void SurMinuterie(std::uint32_t AIdentifiant) override
  {
    // Read before the base call, so a tick that reaches a stopped gauge is not noted.
    const bool enMarche = EnMarche();
    TKVGaugeInfinie::SurMinuterie(AIdentifiant);
    if (enMarche) Positions.push_back(Position());
  }
};

struct TFormeJaugeEssai
{
  QWidget Forme;
  // The form is the Qt parent and deletes the gauge, unless a test deletes it first.
  TJaugeEnregistree* Jauge = new TJaugeEnregistree(&Forme);
  TFormeJaugeEssai()
  {
    Forme.resize(300, 60);
    Jauge->setGeometry(10, 10, ScaleToDPI(100), ScaleToDPI(20));
  }
};

// Every frame one step further; the frame that reaches the bar's right edge sends the train
// back to the left. The number of restarts.
int VerifierPositions(TJaugeEnregistree& AJauge, std::int32_t ADepart)
{
  const std::int32_t pas = AJauge.Marge() / 2;
  int reprises = 0;
  for (std::size_t i = 1; i < AJauge.Positions.size(); ++i)
  {
    // With a margin of 2 and a width of 100 the step is 1 and the limit 98: after 97 comes the
    // start position, so 98 itself is never noted.
    const bool reprise = AJauge.Positions[i - 1] + pas >= AJauge.width() - AJauge.Marge();
    if (reprise) ++reprises;
    const std::int32_t attendu = reprise ? ADepart : AJauge.Positions[i - 1] + pas;
    EXPECT_EQ(AJauge.Positions[i], attendu) << i;
    // Later positions build on this one, so a single mistake would otherwise be reported for the
    // whole list.
    if (AJauge.Positions[i] != attendu) break;
  }
  return reprises;
}

// Pixels of the bar's inside that are not the background.
int PixelsDuTrain(TKVGaugeInfinie& AJauge)
{
  const QImage image = AJauge.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const qreal r = image.devicePixelRatio();
  // The margin is logical and the image is in device pixels. The extra pixel keeps a border
  // blurred by a fractional ratio out of the count.
  const int m = static_cast<int>(AJauge.Marge() * r) + 1;
  int n = 0;
  for (int y = m; y < image.height() - m; ++y)
    for (int x = m; x < image.width() - m; ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255)) ++n;
  return n;
}
}  // namespace

TEST(JaugeInfinie, LeTrainAvanceDUnPixelToutesLesDixMillisecondes)
{
  TFormeJaugeEssai f;
  f.Forme.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.Forme));
  EXPECT_EQ(PixelsDuTrain(*f.Jauge), 0);
  f.Jauge->Demarrer();
  // The first train comes in from the left of the bar.
  const std::int32_t depart = f.Jauge->Marge() - f.Jauge->NbImage() * (f.Jauge->Marge() + f.Jauge->LargeurCarre());
  EXPECT_EQ(f.Jauge->Position(), depart);
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.Jauge->Positions.size() >= 40; }, 3000));
  const std::int32_t pas = f.Jauge->Marge() / 2;
  EXPECT_EQ(pas, ScaleToDPI(2) / 2);
  ASSERT_FALSE(f.Jauge->Positions.empty());
  // The first tick already moves the train, so the start position itself is not in the list.
  EXPECT_EQ(f.Jauge->Positions.front(), depart + pas);
  VerifierPositions(*f.Jauge, depart);
  // The train is drawn once it is inside the bar.
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.Jauge->Position() > f.Jauge->Marge(); }, 3000));
  EXPECT_GT(PixelsDuTrain(*f.Jauge), 20);
  f.Jauge->Arreter();
  const std::size_t n = f.Jauge->Positions.size();
  // Long enough for several ticks, had the timer kept running.
  QTest::qWait(60);
  EXPECT_EQ(f.Jauge->Positions.size(), n);
  EXPECT_EQ(PixelsDuTrain(*f.Jauge), 0);
}

TEST(JaugeInfinie, LeTrainBoucleAuBordDroit)
{
  TFormeJaugeEssai f;
  // A narrow bar, so the train reaches the right edge within the time allowed.
  f.Jauge->setGeometry(10, 10, 30, ScaleToDPI(20));
  f.Forme.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.Forme));
  f.Jauge->Demarrer();
  const std::int32_t depart = f.Jauge->Marge() - f.Jauge->NbImage() * (f.Jauge->Marge() + f.Jauge->LargeurCarre());
  // The number of ticks for one pass. With a margin of 2 and a start at -28 it is (30 - 2 + 28) /
  // 1 + 1 = 57. Waiting for more than two beyond that guarantees a restart in the list.
  const std::size_t periode = static_cast<std::size_t>((30 - f.Jauge->Marge() - depart) / (f.Jauge->Marge() / 2)) + 1;
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.Jauge->Positions.size() > periode + 2; }, 5000));
  f.Jauge->Arreter();
  EXPECT_GE(VerifierPositions(*f.Jauge, depart), 1);
  for (const std::int32_t p : f.Jauge->Positions) EXPECT_LT(p, 30 - f.Jauge->Marge());
}

TEST(JaugeInfinie, CacherArreteMontrerRepartDuBordGauche)
{
  TFormeJaugeEssai f;
  f.Jauge->SetStartAuto(true);
  f.Forme.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.Forme));
  EXPECT_TRUE(f.Jauge->EnMarche());
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.Jauge->Positions.size() >= 3; }, 2000));
  f.Jauge->hide();
  EXPECT_FALSE(f.Jauge->EnMarche());
  // Emptied while the gauge is stopped, so the first entry afterwards belongs to the new run.
  f.Jauge->Positions.clear();
  f.Jauge->show();
  EXPECT_TRUE(f.Jauge->EnMarche());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !f.Jauge->Positions.empty(); }, 2000));
  // At the bar's edge, not sliding in from outside.
  EXPECT_EQ(f.Jauge->Positions.front(), ScaleToDPI(2) + f.Jauge->Marge() / 2);
  // Without StartAuto visibility starts nothing.
  TFormeJaugeEssai g;
  g.Forme.show();
  EXPECT_FALSE(g.Jauge->EnMarche());
}

TEST(JaugeInfinie, DetruireUneJaugeEnMarche)
{
  TFormeJaugeEssai f;
  f.Forme.show();
  f.Jauge->Demarrer();
  QTest::qWait(30);
  // A QObject removes itself from its parent when deleted, so the form will not delete the gauge a
  // second time.
  delete f.Jauge;
  f.Jauge = nullptr;
  // The event loop has to run again here: a tick still aimed at the deleted gauge would only show
  // now.
  QTest::qWait(30);
  SUCCEED();
}

TEST(JaugeInfinie, PendantLaConceptionNiTrainNiImage)
{
  TKVGaugeInfinie jauge;
  // In the design state Demarrer is ignored, so no timer runs.
  jauge.InclureEtat(csDesigning);
  jauge.Demarrer();
  EXPECT_FALSE(jauge.EnMarche());
}

TEST(JaugeInfinie, RecolorerVersLaCouleurDominanteNeChangeRien)
{
  TKVGaugeInfinie jauge;
  ASSERT_FALSE(jauge.Image().Empty());
  ASSERT_NE(jauge.Bande(), nullptr);
  const TColor dominante = TUtilitairesCouleur::CouleurDominante(jauge.Image());
  // Deep copies, so later changes to the gauge's picture cannot reach the reference.
  const QImage avant = jauge.Image().Image().copy();
  jauge.SetCouleur(dominante);
  jauge.SetChangeCouleurPicture(true);
  EXPECT_TRUE(jauge.Image().Image() == avant);
  // Switching the option off and on again must give the same picture, with no drift from repeated
  // recolouring.
  jauge.SetChangeCouleurPicture(false);
  jauge.SetChangeCouleurPicture(true);
  EXPECT_TRUE(jauge.Image().Image() == avant);
  // Another colour recolours the picture and its strip.
  const QImage bandeAvant = jauge.Bande()->Image().copy();
  jauge.SetCouleur(RGB(0, 160, 0));
  EXPECT_FALSE(jauge.Image().Image() == avant);
  EXPECT_FALSE(jauge.Bande()->Image() == bandeAvant);
  EXPECT_FALSE(TUtilitairesCouleur::CouleursIdentique(TUtilitairesCouleur::CouleurDominante(jauge.Image()), dominante));
  // Without a picture the train is squares of the colour.
  jauge.Image().SetSize(0, 0);
  // The picture was changed in place, so the gauge has to be told before it drops its strip.
  jauge.ImageModifiee();
  EXPECT_EQ(jauge.Bande(), nullptr);
}
