/*
 * Checks lines and points in the plane, then the helpers that place, scale and draw a graphic in a
 * rectangle, round to odd or even, and test a point against a polygon. Several tests run over a
 * small table that holds the expected result beside the input. Where a function reports failure by
 * returning false, the tests also look at what it leaves in its output arguments.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "console/ui/draw/Droite2D.h"
#include "console/ui/draw/KVDrawTypes.h"
#include "tests/platform/gui/EnvironnementQt.h"

TEST(Droite2D, EquationEtAbscissesOrdonnees)
{
  TDroite2D horizontale(TPoint2D(0, 0), TPoint2D(2, 0));
  double a, b, c, v = 99;
  ASSERT_TRUE(horizontale.GetEquationForme(a, b, c));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, -2);
  EXPECT_EQ(c, 0);
  // A horizontal line has no single x for a given y, so the call fails; the vertical line below
  // fails the other way round.
  EXPECT_FALSE(horizontale.CalcXFromY(1, v));
  ASSERT_TRUE(horizontale.CalcYFromX(5, v));
  EXPECT_EQ(v, 0);

  TDroite2D verticale(TPoint2D(3, 0), TPoint2D(3, 4));
  EXPECT_FALSE(verticale.CalcYFromX(1, v));
  // 17 lies beyond the two points, whose y runs from 0 to 4: the line is infinite, not a segment.
  ASSERT_TRUE(verticale.CalcXFromY(17, v));
  EXPECT_EQ(v, 3);

  TDroite2D oblique(TPoint2D(1, 1), TPoint2D(3, 5));  // y = 2x - 1
  ASSERT_TRUE(oblique.CalcYFromX(4, v));
  EXPECT_DOUBLE_EQ(v, 7);
  ASSERT_TRUE(oblique.CalcXFromY(9, v));
  EXPECT_DOUBLE_EQ(v, 5);

  TDroite2D nulle;
  // There is no equation here, yet the outputs are written: b still held -2 from the horizontal
  // line and must now be 0.
  EXPECT_FALSE(nulle.GetEquationForme(a, b, c));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 0);
  EXPECT_FALSE(nulle.CalcXFromY(0, v));
  EXPECT_FALSE(nulle.CalcYFromX(0, v));
  // A nil point is ignored.
  nulle.SetPoint(nullptr);
  const TPoint2D p(4, 5);
  nulle.SetPoint(&p);
  EXPECT_EQ(nulle.Point().Y(), 5);
}

TEST(Point2D, Operations)
{
  TPoint2D p(3, 4);
  const TPoint2D d = p.Moins(TPoint2D(1, 1));
  EXPECT_EQ(d.X(), 2);
  EXPECT_EQ(d.Y(), 3);
  EXPECT_FALSE(p.EstVecteurNul());
  p.SetNull();
  EXPECT_TRUE(p.EstVecteurNul());
  p.SetCoord(1, 8);
  EXPECT_EQ(p.Coord(1), 8);
}

// Mode 0 keeps to the left or top, 1 to the right or bottom, 2 centres. A width of 3 in 10 leaves
// 7, so margins of 3 and a result from 13 to 17. A height of 5 in 20 also leaves an odd remainder,
// but the result keeps its height, 27 to 32.
TEST(KVDrawTypes, AlignRect)
{
  const TRect conteneur = Rect(10, 20, 20, 40);  // 10 × 20
  struct
  {
    std::int32_t L, H, Horizontal, Vertical;
    TRect Attendu;
  } cas[] = {
      {3, 4, 0, 0, Rect(10, 20, 13, 24)},
      {3, 4, 1, 1, Rect(17, 36, 20, 40)},
      // An odd remainder widens the centred rectangle by one pixel.
      {3, 4, 2, 2, Rect(13, 28, 17, 32)},
      {4, 5, 2, 2, Rect(13, 27, 17, 32)},
  };
  for (const auto& c : cas)
    EXPECT_EQ(AlignRect(c.L, c.H, conteneur, c.Horizontal, c.Vertical), c.Attendu) << c.L << "x" << c.H;
}

TEST(KVDrawTypes, AjusterGraphicDansRect)
{
  struct
  {
    std::int32_t L, H;
    TRect Conteneur;
    bool Resultat;
    TRect Attendu;
  } cas[] = {
      {200, 100, Rect(0, 0, 50, 50), true, Rect(0, 0, 50, 25)},
      {100, 200, Rect(0, 0, 50, 50), true, Rect(0, 0, 25, 50)},
      {20, 10, Rect(0, 0, 50, 50), true, Rect(0, 0, 20, 10)},  // never enlarged
      {20, 10, Rect(5, 5, 5, 50), false, Rect(5, 5, 5, 50)},   // no width
      {0, 0, Rect(0, 0, 50, 50), false, Rect(0, 0, 0, 50)},    // empty graphic
  };
  for (const auto& c : cas)
  {
    TBitmap image;
    // The 0 x 0 case leaves the bitmap as constructed, which stands for the empty graphic.
    if (c.L > 0) image.SetSize(c.L, c.H);
    TRect r;
    EXPECT_EQ(AjusterGraphicDansRect(c.Conteneur, &image, 0, 0, r), c.Resultat) << c.L << "x" << c.H;
    EXPECT_EQ(r, c.Attendu) << c.L << "x" << c.H;
  }
  TRect r;
  EXPECT_FALSE(AjusterGraphicDansRect(Rect(1, 2, 30, 40), nullptr, 0, 0, r));
  // On failure the rectangle is still filled in: it is the container with its right edge brought
  // back to its left.
  EXPECT_EQ(r, Rect(1, 2, 1, 40));
}

TEST(KVDrawTypes, DessinDansUnRectangle)
{
  TBitmap image(4, 2);
  image.Canvas().Brush().Color = clBlack;
  image.Canvas().FillRect(Rect(0, 0, 4, 2));
  TBitmap cible(20, 20);
  const TRect r = DrawGraphicInRect(cible.Canvas(), Rect(0, 0, 8, 8), &image, 2, 2);
  // The 4 x 2 image is centred in 8 x 8 at its own size, with margins of 2 across and 3 down.
  EXPECT_EQ(r, Rect(2, 3, 6, 5));
  EXPECT_EQ(cible.Pixel(3, 4), clBlack);
  EXPECT_EQ(cible.Pixel(1, 1), clWhite);
}

TEST(KVDrawTypes, Parite)
{
  EXPECT_EQ(MakeOdd(4, true), 5);
  EXPECT_EQ(MakeOdd(4, false), 3);
  EXPECT_EQ(MakeOdd(5, true), 5);
  EXPECT_EQ(MakeOdd(5, false), 5);
  EXPECT_EQ(MakeEven(5, true), 6);
  EXPECT_EQ(MakeEven(5, false), 4);
  // Rounding up goes towards the larger number, not away from zero.
  EXPECT_EQ(MakeEven(-3, true), -2);
  // In C++ -3 % 2 is -1, so a parity test that compares the remainder with 1 would miss negative
  // numbers.
  EXPECT_TRUE(EstImpair(-3));
  EXPECT_TRUE(EstPair(0));
}

TEST(KVDrawTypes, PointDansPolygone)
{
  const TPointArr carre = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const TPointArr triangle = {{0, 0}, {10, 0}, {5, 10}};
  struct
  {
    const TPointArr* Polygone;
    std::int32_t X, Y;
    bool Dedans;
  } cas[] = {
      {&carre, 5, 5, true},   {&carre, -5, 0, false}, {&carre, 15, 5, false},
      {&carre, 5, 15, false}, {&triangle, 5, 3, true}, {&triangle, 1, 8, false},
  };
  // At y = 8 the triangle only spans x 4 to 6, so (1, 8) is outside although it is within the
  // bounding box. No case lies on an outline.
  for (const auto& c : cas) EXPECT_EQ(PointDansPolygone(c.X, c.Y, *c.Polygone), c.Dedans) << c.X << "," << c.Y;
  EXPECT_FALSE(PointDansPolygone(1, 1, {}));
}

TEST(KVDrawTypes, CouleursDeControle)
{
  EXPECT_EQ(TCtrlColors::CreateOne(clWhite), TCtrlColors::CreateMulti(clWhite, clWhite, clWhite));
  TypeEtatDessinControle a, b;
  // The two states differ only by this field, so the comparison has to take it into account.
  b.Rond = true;
  EXPECT_FALSE(a == b);
}
