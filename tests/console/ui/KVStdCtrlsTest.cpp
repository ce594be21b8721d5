/*
 * Drives buttons, scroll bars, progress bars and the panel that stands for an edit through setters
 * and Qt events, then checks their geometry, callbacks or painted pixels. Buttons with the same
 * group index act on one another, so those tests place and group them before changing a caption.
 * Scroll handlers run during the call that moves the bar, while the end of a phase of line steps
 * comes later from the event loop. The painting tests grab a widget into an image and compare
 * chosen regions, leaving out the edges where borders would disturb the result.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <functional>
#include <string>

#include "console/ui/controls/KVStdCtrls.h"
#include "tests/console/ui/SondesImage.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// Scales a length given for 96 PPI to the control's own density, dropping the fraction: 69 at 144
// PPI gives 103.5, hence 103. Rounding to nearest here would make the exact width checks fail by a
// pixel at such densities.
std::int32_t EchelleStd(const TKVControle& AControle, std::int32_t AValeur)
{
  return static_cast<std::int32_t>(std::trunc(static_cast<double>(AValeur) * AControle.CurrentPPI() / 96.0));
}
}  // namespace

TEST(KVStdCtrls, BoutonVideALaTailleStandard)
{
  // The parent is declared before the button, so the button is destroyed first and leaves the
  // parent's child list. In the other order the parent would delete an object that lives on the
  // stack.
  QWidget parent;
  TKVButton b(&parent);
  EXPECT_EQ(b.width(), EchelleStd(b, 69));
  EXPECT_EQ(b.height(), EchelleStd(b, 22));
  // A long caption widens it by its text and 15 pixels each side.
  b.SetGroupeAlignement(taLeftJustify);
  b.SetCaption("Un libellé bien plus long que le bouton");
  EXPECT_GT(b.width(), EchelleStd(b, 69));
  EXPECT_EQ(b.Left(), 0);
  // With automatic sizing off, an empty caption no longer brings the button back to 69 units; it
  // keeps the width the long caption gave it.
  b.SetAutoSize(false);
  b.SetCaption("");
  EXPECT_GT(b.width(), EchelleStd(b, 69));
}

// A right-aligned button whose caption grows keeps its right edge; its neighbour on the
// left moves to keep the gap, the one on the right stays.
TEST(KVStdCtrls, GroupeAligneADroiteGardeSesEcarts)
{
  QWidget parent;
  parent.resize(600, 100);
  TKVButton gauche(&parent), milieu(&parent), droite(&parent);
  gauche.move(10, 10);
  milieu.move(200, 10);
  droite.move(400, 10);
  // No alignment is set beforehand: the checks below rely on a group that aligns to the right by
  // default. The edges are read only after the grouping, since joining a group may itself move a
  // button.
  for (TKVButton* b : {&gauche, &milieu, &droite}) b->SetGroupeAlignementIndex(1);
  const std::int32_t droiteMilieu = milieu.Left() + milieu.width();
  const std::int32_t gaucheDroite = droite.Left();
  milieu.SetCaption("Enregistrer sous");
  EXPECT_EQ(milieu.Left() + milieu.width(), droiteMilieu);
  EXPECT_GT(milieu.width(), EchelleStd(milieu, 69));
  // The gap is 6 units, not the distance left by the moves: at 96 PPI an empty button placed at 10
  // ends at 79, far from 200, yet it finishes 6 pixels from its neighbour.
  EXPECT_EQ(gauche.Left() + gauche.width(), milieu.Left() - EchelleStd(gauche, 6));
  EXPECT_EQ(droite.Left(), gaucheDroite);
  // The group's alignment is shared.
  gauche.SetGroupeAlignement(taLeftJustify);
  EXPECT_EQ(droite.GroupeAlignement(), taLeftJustify);
}

TEST(KVStdCtrls, GroupeAligneAGauche)
{
  QWidget parent;
  parent.resize(600, 100);
  TKVButton a(&parent), b(&parent);
  a.SetGroupeAlignement(taLeftJustify);
  b.SetGroupeAlignement(taLeftJustify);
  a.move(10, 10);
  b.move(300, 10);
  // Grouping comes after the moves, so it has to override the 300 given to b. At 96 PPI, with a at
  // 10 and 69 wide, b ends at 85.
  a.SetGroupeAlignementIndex(2);
  b.SetGroupeAlignementIndex(2);
  EXPECT_EQ(b.Left(), a.Left() + a.width() + EchelleStd(a, 6));
}

// Two line scrolls 100 ms apart make one phase, ended 250 ms after the second.
TEST(KVStdCtrls, DefilementParLignesUnePhase)
{
  TKVScrollBar barre(Qt::Vertical);
  barre.setRange(0, 100);
  int debuts = 0, fins = 0, scrolls = 0;
  QElapsedTimer horloge;
  qint64 finA = -1, second = -1;
  barre.SetOnBeginScroll([&](TObject*) { ++debuts; });
  // The time is taken inside the handler because the wait below polls and may return noticeably
  // later than the end itself.
  barre.SetOnEndScroll([&](TObject*) {
    ++fins;
    finA = horloge.elapsed();
  });
  barre.SetOnScroll([&](QObject*, TScrollCode, std::int32_t&) { ++scrolls; });
  horloge.start();
  barre.triggerAction(QAbstractSlider::SliderSingleStepAdd);
  // 100 ms is shorter than the 250 ms delay, so the second step falls inside the phase opened by
  // the first and must restart the delay instead of opening another phase.
  QTest::qWait(100);
  second = horloge.elapsed();
  barre.triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_TRUE(barre.EnDefilement());
  EXPECT_TRUE(QTest::qWaitFor([&] { return fins > 0; }, 3000));
  EXPECT_EQ(debuts, 1);
  EXPECT_EQ(fins, 1);
  EXPECT_EQ(scrolls, 2);
  // Qt's coarse timers fire within 5 % of their interval.
  EXPECT_GE(finA - second, 237);
  EXPECT_FALSE(barre.EnDefilement());
}

TEST(KVStdCtrls, DefilementParLeCurseur)
{
  TKVScrollBar barre;
  int debuts = 0, fins = 0;
  barre.SetOnBeginScroll([&](TObject*) { ++debuts; });
  barre.SetOnEndScroll([&](TObject*) { ++fins; });
  std::int32_t p = 10;
  barre.TraiterScroll(scTrack, p);
  barre.TraiterScroll(scTrack, p);
  EXPECT_EQ(debuts, 1);
  // scPosition closes the phase at once: the count is checked with no event loop run in between,
  // unlike line steps, which wait for a timer.
  barre.TraiterScroll(scPosition, p);
  EXPECT_EQ(fins, 1);
  // The handler may move the position.
  barre.setRange(0, 100);
  barre.SetOnScroll([](QObject*, TScrollCode, std::int32_t& APosition) { APosition = 42; });
  barre.triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(barre.value(), 42);
}

TEST(KVStdCtrls, OnBeforeChangeRefuseOnChange)
{
  TKVScrollBar barre;
  barre.setRange(0, 100);
  bool autoriser = false;
  int changements = 0;
  barre.SetOnBeforeChange([&](QObject*, bool& AAllow) { AAllow = autoriser; });
  barre.SetOnChange([&](TObject*) { ++changements; });
  barre.setValue(10);
  EXPECT_EQ(changements, 0);
  autoriser = true;
  // 20 differs from both 0 and 10, so there is a change to report whether or not the refused one
  // left its value in place.
  barre.setValue(20);
  EXPECT_EQ(changements, 1);
}

TEST(KVStdCtrls, ParametresEtPage)
{
  TKVScrollBar barre;
  // 60 exceeds the coming range of 50, so the page of 0 found afterwards shows that the old page
  // was dropped as well as the new one of 80.
  barre.setPageStep(60);
  barre.SetParamsEtPage(0, 50, 10, 80);  // the page larger than the range is dropped, the new one too
  EXPECT_EQ(barre.maximum(), 50);
  EXPECT_EQ(barre.value(), 10);
  EXPECT_EQ(barre.pageStep(), 0);
  barre.SetParamsEtPage(0, 200, 20, 30);
  EXPECT_EQ(barre.pageStep(), 30);
  EXPECT_EQ(barre.value(), 20);
}

TEST(KVStdCtrls, TexteDeLaBarreDeProgression)
{
  // The percentage is the share of the range, 50 of 200 giving 25%. A caption replaces it, and the
  // empty range 5..5 shows nothing, as there is no length to divide by.
  struct
  {
    int Min, Max, Position;
    bool PourCent;
    const char* Caption;
    const char* Attendu;
  } cas[] = {{0, 200, 50, true, "", "25%"},
             {0, 200, 50, true, "Copie", "Copie"},
             {0, 200, 50, false, "", ""},
             {0, 100, 100, true, "", "100%"},
             {5, 5, 5, true, "", ""}};
  for (const auto& c : cas)
  {
    TKVProgressBar barre;
    barre.setRange(c.Min, c.Max);
    barre.setValue(c.Position);
    barre.SetShowPerCent(c.PourCent);
    barre.SetCaption(c.Caption);
    EXPECT_EQ(barre.TexteAffiche(), c.Attendu) << c.Min << ".." << c.Max << " " << c.Caption;
  }
}

// The percentage is painted by the bar itself, whatever the theme: its middle changes
// with the text.
TEST(KVStdCtrls, PourcentagePeintAuMilieu)
{
  // Keeps the middle third only: an image 200 wide is cut from 66 over 66 pixels, so text drawn at
  // either end would not count. The value stays at 0 for the three grabs, leaving the text as the
  // only setting that changes.
  auto milieu = [](TKVProgressBar& ABarre) {
    const QImage image = ABarre.grab().toImage();
    return image.copy(image.width() / 3, 0, image.width() / 3, image.height());
  };
  TKVProgressBar barre;
  barre.resize(200, 24);
  barre.setRange(0, 100);
  barre.setValue(0);
  barre.SetShowPerCent(false);
  const QImage sans = milieu(barre);
  barre.SetShowPerCent(true);
  const QImage pourcent = milieu(barre);
  barre.SetCaption("Copie");
  const QImage caption = milieu(barre);
  EXPECT_NE(sans, pourcent);
  EXPECT_NE(pourcent, caption);
  EXPECT_NE(sans, caption);
}

TEST(KVStdCtrls, PanneauEditionRectTexte)
{
  TKVPanelEdit panneau;
  panneau.resize(120, 24);
  const TRect r = panneau.GetRectTexte();
  EXPECT_EQ(r.Left, 3);
  EXPECT_EQ(r.Right, 117);
  EXPECT_GT(r.Height(), 0);
  // The text height depends on the font, so only the centring is checked, with integer division: a
  // height of 17 in 24 would give a top of 3.
  EXPECT_EQ(r.Top, (24 - r.Height()) / 2);
  TRef<IControleFacadeEdition> facade = Supports<IControleFacadeEdition>(static_cast<TKVControle*>(&panneau));
  ASSERT_TRUE(facade);
  EXPECT_EQ(facade->GetRectTexte(), r);
}

// The field that stands for an edit, enabled and disabled, in both modes: its text reads at
// 4.5:1 on its own background, and in the dark mode that background is dark.
TEST(KVStdCtrls, PanneauEditionLisibleDansLesDeuxModes)
{
  for (const bool sombre : {false, true})
    for (const bool actif : {true, false})
    {
      SCOPED_TRACE(std::string(sombre ? "sombre" : "clair") + (actif ? ", actif" : ", désactivé"));
      // Built before the panel and destroyed after it, so the panel is created, painted and
      // measured within the lifetime of this mode.
      const sondes_image::ModeEtPalette mode(sombre);
      TKVPanelEdit panneau;
      panneau.resize(160, 24);
      panneau.SetCaption("serveur.lycee-exemple.fr");
      panneau.setEnabled(actif);
      const QImage image = panneau.grab().toImage();
      // Samples the background inside the right border, at mid-height, where the left-hand caption
      // is not expected to reach.
      const QColor fond = image.pixelColor(image.width() - 4, image.height() / 2);
      if (sombre)
      {
        EXPECT_LT(sondes_image::Luminance(fond), 0.1) << fond.name().toStdString();
      }
      const QImage texte = image.copy(3, 3, image.width() - 6, image.height() - 6);
      EXPECT_GE(sondes_image::Contraste(sondes_image::Encre(texte, fond), fond), 4.5) << fond.name().toStdString();
    }
}

// Focused from the keyboard, a digit typed opens the field's input (as a click does) with
// the digit in it.
TEST(KVStdCtrls, PanneauEditionOuvertAuClavier)
{
  QWidget fenetre;
  auto* panneau = new TKVPanelEdit(&fenetre);
  panneau->resize(160, 24);
  int clics = 0;
  struct TFiltre : QObject
  {
    std::function<void()> Clic;
    bool eventFilter(QObject*, QEvent* AEvenement) override
    {
      // Counts presses without consuming them: returning false lets the panel still receive the
      // event. The panel turns a typed digit into such a press, which is how the keyboard shares
      // the path of the mouse.
      if (AEvenement->type() == QEvent::MouseButtonPress) Clic();
      return false;
    }
  } filtre;
  filtre.Clic = [&] { ++clics; };
  panneau->installEventFilter(&filtre);
  fenetre.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
  EXPECT_TRUE(panneau->focusPolicy() & Qt::TabFocus);
  panneau->setFocus();
  QTest::keyClick(panneau, Qt::Key_1);
  EXPECT_EQ(clics, 1);
  QTest::keyClick(panneau, Qt::Key_Tab);
  EXPECT_EQ(clics, 1) << "Tab opens nothing";
  panneau->setEnabled(false);
  QTest::keyClick(panneau, Qt::Key_1);
  EXPECT_EQ(clics, 1);
}
