/*
 * Checks the overlay drawn over an inspected control: where it lies on screen, its size and the
 * colour of chosen pixels. Each drawing test builds real widgets in a shown window, calls Dessiner
 * with a drawing type and reads back the rectangle, the bitmap or the controls found. The search
 * modes also depend on the control tree, which must be built before drawing. The last test ties
 * the list of mode texts to the mode values.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QTest>

#include <memory>

#include "console/diagnostics/ArbreControlesF11.h"
#include "console/diagnostics/WCtrlFrameRect.h"
#include "console/ui/controls/KVControle.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/CouleursQt.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace wctrl_frame_rect_test
{
// Opaque ARGB values, compared whole with the bitmap's pixels; outline checks mask the alpha byte
// instead.
constexpr QRgb CielOverlay = 0xFF87CEEB;
constexpr QRgb OrangeOverlay = 0xFFFF8C00;

class Overlay : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Fenetre = std::make_unique<QWidget>();
    Fenetre->resize(400, 300);
    Fenetre->move(50, 40);
    Fenetre->show();
    // Expected positions come from mapToGlobal, so the window must be on screen before a test
    // compares coordinates.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Fenetre.get()));
    Calque.SetArbre(&Arbre);
  }
  QRect Ecran(const QWidget* AControle, const QRect& ALocal) const
  {
    return QRect(AControle->mapToGlobal(ALocal.topLeft()), ALocal.size());
  }
  // Built from width and height because QRect's right and bottom lie one pixel inside the edge,
  // unlike a rectangle whose width is Right minus Left.
  QRect Calque_() const
  {
    const TRect r = Calque.RectangleEcran();
    return QRect(r.Left, r.Top, r.Width(), r.Height());
  }
  std::unique_ptr<QWidget> Fenetre;
  TArbreControlesF11 Arbre;
  TWCtrlFrameRect Calque;
};

// The client area of a bordered frame, not its border; a child reaching past it widens it.
TEST_F(Overlay, CadreBordeZoneClientePlusEnfants)
{
  auto* cadre = new QFrame(Fenetre.get());
  cadre->setFrameStyle(QFrame::Box | QFrame::Plain);
  cadre->setLineWidth(3);
  cadre->setGeometry(20, 20, 100, 80);
  cadre->show();
  Calque.Dessiner(cadre, TWCtrlFrameRect::dtControls);
  // A border of 3 on each side leaves 100 - 6 = 94 by 80 - 6 = 74, starting at (3, 3).
  EXPECT_EQ(Calque_(), Ecran(cadre, QRect(3, 3, 94, 74)));
  EXPECT_EQ(Calque.Bitmap().size(), QSize(94, 74));
  EXPECT_EQ(Calque.Bitmap().pixel(40, 40), CielOverlay);

  auto* enfant = new QWidget(cadre);
  enfant->setGeometry(50, 50, 80, 10);
  enfant->show();
  Calque.Dessiner(cadre, TWCtrlFrameRect::dtControls);
  // The child ends at 50 + 80 = 130, so the width grows to 130 - 3 = 127. Its bottom, 60, is
  // within the client area and the height stays 74. Its corner (50, 50) becomes (47, 47) in the
  // bitmap, which starts at (3, 3).
  EXPECT_EQ(Calque_(), Ecran(cadre, QRect(3, 3, 127, 74)));
  // The child is outlined in green where it lies, the frame in black.
  EXPECT_EQ(Calque.Bitmap().pixel(47, 47) & 0xFFFFFF, 0x008000u);
  // dtControl keeps the client area alone.
  Calque.Dessiner(cadre, TWCtrlFrameRect::dtControl);
  EXPECT_EQ(Calque_(), Ecran(cadre, QRect(3, 3, 94, 74)));
}

TEST_F(Overlay, LargeurNulleUnPixelCacheEnOrange)
{
  auto* mince = new QWidget(Fenetre.get());
  mince->setGeometry(10, 10, 0, 30);
  mince->show();
  Calque.Dessiner(mince, TWCtrlFrameRect::dtControl);
  // A control without width would have nothing to draw, so it is widened to one pixel while its
  // height is kept.
  EXPECT_EQ(Calque_().width(), 1);
  EXPECT_EQ(Calque_().height(), 30);

  auto* cache = new QWidget(Fenetre.get());
  cache->setGeometry(100, 100, 40, 40);
  cache->hide();
  Calque.Dessiner(cache, TWCtrlFrameRect::dtControl);
  EXPECT_EQ(Calque.Bitmap().pixel(20, 20), OrangeOverlay);
}

TEST_F(Overlay, TrouverLesControlesIdentiquesDeLaFiche)
{
  auto* seul = new TKVSkinPanel(Fenetre.get());
  seul->setGeometry(10, 10, 60, 60);
  TKVButton* boutons[3];
  for (int i = 0; i < 3; ++i)
  {
    boutons[i] = new TKVButton(Fenetre.get());
    boutons[i]->setGeometry(100 + 70 * i, 150, 60, 25);
  }
  auto* autre = new TKVSkinPanel(Fenetre.get());  // a button deeper down is not counted
  autre->setGeometry(10, 200, 80, 80);
  new TKVButton(autre);
  // Qt does not show children added to a window already visible, so they are shown explicitly
  // before the tree is built.
  for (QWidget* w : Fenetre->findChildren<QWidget*>()) w->show();
  Arbre.Construire(Fenetre.get(), false);

  // Created after Construire, so the tree does not know it and the search finds nothing, even
  // though other buttons exist.
  auto* unique = new TKVButton(seul);  // not in the tree: nothing drawn from it
  Calque.Dessiner(unique, TWCtrlFrameRect::dtFindFormControls);
  EXPECT_TRUE(Calque.TexteTrouves().empty());

  Calque.Dessiner(boutons[1], TWCtrlFrameRect::dtFindFormControls);
  EXPECT_EQ(Calque.TexteTrouves(), "3 TKVButton trouvé(s)");
  ASSERT_EQ(Calque.RectanglesTrouves().size(), 3u);
  // In search mode the overlay covers the whole window, so the rectangles found are in window
  // coordinates: the first button is 100 to 160 across and 150 to 175 down.
  EXPECT_EQ(Calque_(), QRect(Fenetre->mapToGlobal(QPoint(0, 0)), Fenetre->size()));
  const TRect premier = Calque.RectanglesTrouves()[0];
  EXPECT_EQ(premier, Rect(100, 150, 160, 175));
  EXPECT_EQ(Calque.Bitmap().pixel(premier.Left, premier.Top + 12) & 0xFFFFFF, 0u);  // black frame
  EXPECT_EQ(Calque.Bitmap().pixel(premier.Left + 1, premier.Top + 12) & 0xFFFFFF, 0xFFFFFFu);  // white inside
  EXPECT_EQ(Calque.Bitmap().pixel(150, 100), CielOverlay);

  // This mode finds both panels, seul and autre, although the form search above left out the
  // button inside autre.
  Calque.Dessiner(seul, TWCtrlFrameRect::dtFindTVControls);
  EXPECT_EQ(Calque.TexteTrouves(), "2 TKVCustomSkinPanel trouvé(s)");
}

// Margins record the size the alignment gave their control: once the control is resized
// behind the alignment's back, the whole margins overlay is outlined in red, and no longer
// after the next alignment.
TEST_F(Overlay, MargesDontLaTailleNoteeEstPerimee)
{
  auto* conteneur = new TKVSkinPanel(Fenetre.get());
  conteneur->setGeometry(10, 10, 200, 120);
  auto* aligne = new TKVSkinPanel(conteneur);
  TKVControle* kv = TKVControle::De(aligne);
  kv->SetAlignWithMargins(true);
  kv->SetMargins(TMargins{6, 6, 6, 6});
  aligne->resize(50, 30);
  kv->SetAlign(alTop);
  Fenetre->show();
  // Lets pending layout work finish before the size is read: the initial width of 50 must have
  // become 200 less two margins of 6, or 188.
  QApplication::processEvents();
  ASSERT_EQ(aligne->width(), 200 - 12);
  EXPECT_EQ(kv->Margins().ControlWidth, aligne->width());
  EXPECT_EQ(kv->Margins().ControlHeight, aligne->height());
  const QRgb rouge = 0xFF000000 | EnQColor(CouleurRouge(false)).rgb();
  // Counts red pixels along the top row of the bitmap, where the outline of the margins overlay
  // runs.
  const auto rougeEnHaut = [&] {
    std::int32_t n = 0;
    for (int x = 0; x < Calque.Bitmap().width(); ++x) n += Calque.Bitmap().pixel(x, 0) == rouge;
    return n;
  };
  Calque.Dessiner(aligne, TWCtrlFrameRect::dtMargins);
  EXPECT_EQ(Calque_(), Ecran(aligne, QRect(-6, -6, aligne->width() + 12, aligne->height() + 12)));
  EXPECT_EQ(rougeEnHaut(), 0);

  // The width drops from 188 to 148 while the recorded one stays 188, and that mismatch turns the
  // outline red.
  aligne->resize(aligne->width() - 40, aligne->height());
  Calque.Dessiner(aligne, TWCtrlFrameRect::dtMargins);
  EXPECT_GT(rougeEnHaut(), Calque.Bitmap().width() / 3);

  // Setting the margins' sides keeps the recorded size; the next alignment records anew.
  kv->SetMargins(TMargins{6, 6, 6, 6});
  // Width and record agree again after the margins are set, so the next drawing has no red on top.
  EXPECT_EQ(kv->Margins().ControlWidth, aligne->width());
  Calque.Dessiner(aligne, TWCtrlFrameRect::dtMargins);
  EXPECT_EQ(rougeEnHaut(), 0);
}

TEST(TextesDrawingType, SixTextesDansLOrdre)
{
  // The texts are indexed by drawing type, so their order must follow the enumeration.
  ASSERT_EQ(TextesDrawingType().size(), 6u);
  EXPECT_EQ(TextesDrawingType()[TWCtrlFrameRect::dtMargins], "Ctrl + Margins/Padding");
  EXPECT_EQ(TextesDrawingType()[TWCtrlFrameRect::dtNone], "Sans surimpression");
}
}  // namespace wctrl_frame_rect_test
