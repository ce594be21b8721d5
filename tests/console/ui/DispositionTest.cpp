/*
 * Checks the geometry and colours of aligned panels, splitters, separators, grids and flow layouts
 * by building small widget trees and reading back positions and pixels. The tests place controls
 * with bounds, sizes or alignments, let the container lay them out, then compare with numbers
 * worked out by hand. Pixel checks go through PixelDe and QtRgb, which bring a grabbed image and a
 * TColor to the same 0xRRGGBB form.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QTest>

#include "console/ui/panels/KVGridPanel.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/panels/KVSplitter.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
std::uint32_t PixelDe(const QImage& AImage, int AX, int AY)
{
  // Callers give logical coordinates, but a grab holds device pixels: at a ratio of 1.5, x = 3 is
  // read at column 4.
  const qreal r = AImage.devicePixelRatio();
  return AImage.pixel(static_cast<int>(AX * r), static_cast<int>(AY * r)) & 0xFFFFFF;
}

std::uint32_t QtRgb(TColor ACouleur)
{
  const TColor c = ColorToRGB(ACouleur);
  // TColor keeps red in its low byte, QImage in its third, so red and blue trade places: 0x112233
  // becomes 0x332211.
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
}  // namespace

TEST(Splitter, HuitPixelsEtCouleurChaude)
{
  TKVSkinPanel parent;
  parent.resize(300, 200);
  auto* gauche = new TKVSkinPanel(&parent);
  gauche->SetBounds(0, 0, 100, 200);
  gauche->SetAlign(alLeft);
  auto* s = new TKVSplitter(&parent);
  // The 30 pixels asked for do not survive the alignment: SetAlign brings the thickness to 8, on
  // the width for alLeft and on the height for alTop.
  s->SetBounds(100, 0, 30, 200);
  s->SetAlign(alLeft);
  EXPECT_EQ(s->width(), 8);
  s->SetAlign(alTop);
  EXPECT_EQ(s->height(), 8);
  s->SetAlign(alLeft);
  EXPECT_EQ(s->width(), 8);
  parent.show();
  EXPECT_EQ(s->ControleVoisin(), gauche);

  // The hot state depends on where the cursor really is, so it is first parked inside the parent
  // but to the right of the splitter, which covers x 100 to 107.
  QCursor::setPos(parent.mapToGlobal(QPoint(250, 100)));
  EXPECT_FALSE(s->EstChaud());
  EXPECT_EQ(PixelDe(s->grab().toImage(), 3, 50), QtRgb(CouleurTrait()));
  QCursor::setPos(s->mapToGlobal(QPoint(4, 50)));
  EXPECT_TRUE(s->EstChaud());
  const QImage chaud = s->grab().toImage();
  EXPECT_EQ(PixelDe(chaud, 3, 50), 0x4B4B4Bu);
  EXPECT_EQ(PixelDe(chaud, 4, 50), 0xFFFFFFu);
}

TEST(Splitter, TirerRedimensionneLeVoisin)
{
  TKVSkinPanel parent;
  parent.resize(300, 200);
  auto* gauche = new TKVSkinPanel(&parent);
  gauche->SetBounds(0, 0, 100, 200);
  gauche->SetAlign(alLeft);
  auto* s = new TKVSplitter(&parent);
  s->SetBounds(100, 0, 8, 200);
  s->SetAlign(alLeft);
  parent.show();
  QTest::mousePress(s, Qt::LeftButton, {}, QPoint(4, 50));
  QMouseEvent mouvement(QEvent::MouseMove, QPointF(44, 50), s->mapToGlobal(QPointF(44, 50)), Qt::NoButton,
                        Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(s, &mouvement);
  QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(44, 50));
  // Pressing at x = 4 and moving to 44 is a drag of 40: the neighbour grows from 100 to 140 and
  // the splitter stays against its edge.
  EXPECT_EQ(gauche->width(), 140);
  EXPECT_EQ(s->x(), 140);
}

TEST(LineSep, DeuxPixelsApresRedimensionnement)
{
  TKVSkinPanel parent;
  parent.resize(200, 100);
  auto* v = new TKVLineSep(&parent);
  v->SetVertical(true);
  v->SetAlign(alRight);
  auto* h = new TKVLineSep(&parent);
  h->SetAlign(alTop);
  parent.resize(320, 180);
  TKVControle::AlignerControles(&parent);
  EXPECT_EQ(v->width(), 2);
  // The top separator takes 2 of the 180 pixels before the right one is placed, which leaves 178.
  EXPECT_EQ(v->height(), 178);
  EXPECT_EQ(h->height(), 2);
  EXPECT_EQ(h->width(), 320);  // the top edge comes first
}

TEST(GridPanel, BorduresDesCellules)
{
  TKVGridPanel grille;
  grille.resize(200, 100);
  // The absolute columns take 60 and 70 of the 200 pixels, the percent column the remaining 70;
  // each row gets 50.
  grille.ColumnCollection() = {{ssAbsolute, 60}, {ssAbsolute, 70}, {ssPercent, 100}};
  grille.RowCollection() = {{ssPercent, 50}, {ssPercent, 50}};
  auto* large = new QWidget();
  large->resize(20, 20);
  grille.AjouterControle(large, 0, 0, 2, 1);
  auto* bas = new QWidget();
  bas->resize(10, 10);
  grille.AjouterControle(bas, 1, 1);
  grille.SetDrawBorders(true);

  EXPECT_EQ(grille.RectangleCellule(&grille.ControlCollection()[0]), Rect(0, 0, 130, 50));
  // Not in the first column or row: one pixel up and left, sharing the line.
  EXPECT_EQ(grille.RectangleCellule(&grille.ControlCollection()[1]), Rect(59, 49, 130, 100));
  EXPECT_EQ(grille.RectangleCellule(nullptr), TRect());
  // The spanning control is centred over both columns.
  EXPECT_EQ(large->geometry(), QRect(55, 15, 20, 20));

  const std::uint32_t trait = QtRgb(CouleurTrait());
  QImage image = grille.grab().toImage();
  EXPECT_EQ(PixelDe(image, 0, 10), trait);
  // The right bound of the cell, 130, is exclusive, so its line is drawn at 129.
  EXPECT_EQ(PixelDe(image, 129, 10), trait);
  // No line between the two spanned columns.
  EXPECT_NE(PixelDe(image, 59, 10), trait);
  EXPECT_NE(PixelDe(image, 60, 10), trait);

  // A zero-size column frames nothing.
  grille.ColumnCollection()[1].Value = 0;
  EXPECT_TRUE(grille.RectangleCellule(&grille.ControlCollection()[1]).IsEmpty());
  image = grille.grab().toImage();
  EXPECT_NE(PixelDe(image, 59, 75), trait);
}

TEST(FlowPanel, ALaLigneAuBordDroit)
{
  TKVFlowPanel flux;
  flux.resize(100, 100);
  std::vector<QWidget*> w;
  for (int i = 0; i < 3; ++i)
  {
    w.push_back(new QWidget(&flux));
    w.back()->resize(40, 20 + i);
  }
  flux.show();
  flux.Disposer();
  EXPECT_EQ(w[0]->pos(), QPoint(0, 0));
  EXPECT_EQ(w[1]->pos(), QPoint(40, 0));
  // Two widgets use 80 of the 100 pixels and a third would need 120, so it wraps below the tallest
  // of the first row, 21 high.
  EXPECT_EQ(w[2]->pos(), QPoint(0, 21));
}

// Controls aligned with their margins keep them in the flow: a row of tiles fits exactly
// when the widths with margins add up to the panel's.
TEST(FlowPanel, MargesDesControlesAlignesAvecMarges)
{
  TKVFlowPanel flux;
  flux.resize(100, 100);
  std::vector<TKVFlowPanel*> w;
  for (int i = 0; i < 3; ++i)
  {
    w.push_back(new TKVFlowPanel(&flux));
    w.back()->resize(34, 20);
    w.back()->SetAlignWithMargins(true);
    w.back()->SetMargins(TMargins{8, 0, 8, 6});
  }
  flux.show();
  flux.Disposer();
  // A tile takes 8 + 34 + 8 = 50 pixels, so two fill the row exactly. The second starts at 50 + 8
  // = 58, and the next row at 20 + 6 = 26.
  EXPECT_EQ(w[0]->pos(), QPoint(8, 0));
  EXPECT_EQ(w[1]->pos(), QPoint(58, 0));
  EXPECT_EQ(w[2]->pos(), QPoint(8, 26));
}
