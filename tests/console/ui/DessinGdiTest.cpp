/*
 * Checks the canvas drawing helpers for arrows, markers, translucent veils, check boxes and radio
 * buttons. Point and rectangle results are compared exactly, then single pixels are read back from
 * small bitmaps through Rgb, and blended colours go through Proche, which allows for rounding. New
 * bitmaps start out white, so an untouched pixel reads 0xFFFFFF. The last test runs drawing
 * routines on one canvas and checks that each leaves the caller's pen and brush as they were.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <functional>

#include "console/ui/draw/KVDessinGdi.h"

namespace
{
std::uint32_t Rgb(TBitmap& B, int AX, int AY) { return B.Image().pixel(AX, AY) & 0xFFFFFF; }
bool Proche(std::uint32_t A, std::uint32_t B, int ATolerance)
{
  // Compares blue, green and red separately, at shifts 0, 8 and 16, so that the tolerance applies
  // to each channel and not to the packed number: 0xAFD7AF and 0xAED8AF differ by 1 in two
  // channels and pass with a tolerance of 1.
  for (int d = 0; d < 24; d += 8)
    if (std::abs(static_cast<int>((A >> d) & 0xFF) - static_cast<int>((B >> d) & 0xFF)) > ATolerance) return false;
  return true;
}
}  // namespace

TEST(DessinGdi, FlechesTriangulaires)
{
  struct Cas
  {
    std::int32_t Taille, Type;
    TPointArr Points;
    TRect R;
  };
  // Pen width 2: only kinds 3 and 4 count it in their rectangle.
  const Cas cas[] = {
      {8, 1, {{0, 0}, {5, 5}, {0, 10}}, Rect(0, 0, 5, 10)},
      {8, 0, {{5, 0}, {0, 5}, {5, 10}}, Rect(0, 0, 5, 10)},
      {9, 2, {{0, 5}, {5, 0}, {10, 5}}, Rect(0, 0, 10, 5)},
      {8, 3, {{0, 0}, {5, 5}, {10, 0}}, Rect(0, 0, 12, 7)},
      {8, 4, {{0, 7}, {7, 7}, {7, 0}}, Rect(0, 0, 9, 9)},
      {8, 5, {}, TRect{}},
  };
  for (const Cas& c : cas)
  {
    TPointArr p;
    // Filled with non-zero values so that kind 5 proves the rectangle is cleared, not merely left
    // alone.
    TRect r{1, 1, 1, 1};
    EXPECT_EQ(PointsTriangleArrow(0, 0, c.Taille, c.Type, 2, p, r), c.Type <= 4) << c.Type;
    EXPECT_EQ(p, c.Points) << c.Type;
    EXPECT_EQ(r, c.R) << c.Type;
  }
  TBitmap b(20, 20);
  EXPECT_EQ(DrawTriangleArrow(b.Canvas(), 0, 0, 8, 1, clBlack, CouleurHex(0xFF0000)), Rect(0, 0, 5, 10));
  EXPECT_EQ(Rgb(b, 1, 5), 0xFF0000u);  // inside
  EXPECT_EQ(Rgb(b, 0, 0), 0x000000u);  // the outline
  EXPECT_EQ(Rgb(b, 8, 5), 0xFFFFFFu);
  EXPECT_EQ(DrawTriangleArrow(b.Canvas(), 0, 0, 8, 9, clBlack, clBlack), TRect{});
}

TEST(DessinGdi, FlechesBlocEtMarqueurs)
{
  TPointArr p;
  ASSERT_TRUE(PointsFlecheBloc(0, 0, 8, 1, p));  // size 9, d = 4, e = 3
  EXPECT_EQ(p, (TPointArr{{0, 3}, {4, 3}, {4, 0}, {9, 5}, {4, 10}, {4, 7}, {0, 7}}));
  // The odd size 9 stays as it is, so the downward tip lies at y = 20 + 9 = 29, centred on x = 10
  // + 5 = 15.
  ASSERT_TRUE(PointsFlecheBloc(10, 20, 9, 3, p));
  EXPECT_EQ(p, (TPointArr{{10, 24}, {13, 24}, {13, 20}, {17, 20}, {17, 24}, {20, 24}, {15, 29}}));
  EXPECT_FALSE(PointsFlecheBloc(0, 0, 9, 4, p));

  TBitmap b(40, 40);
  EXPECT_EQ(DrawFlecheBloc(b.Canvas(), 0, 0, 8, 1, clBlack, clBlack), Rect(0, 0, 9, 10));
  EXPECT_EQ(DrawFlecheBloc(b.Canvas(), 0, 0, 8, 7, clBlack, clBlack), TRect{});
  struct Cas
  {
    std::int32_t Type;
    TRect R;
  };
  // The origin is (5, 6) and the size 8: kind 2 is 2 high (6 to 8), kind 3 is 1 high, and kind 4
  // grows to 9 by 10. The unknown kind 5 gives an empty rectangle.
  for (const Cas c : {Cas{0, Rect(5, 6, 13, 14)}, Cas{1, Rect(5, 6, 13, 14)}, Cas{2, Rect(5, 6, 13, 8)},
                      Cas{3, Rect(5, 6, 13, 7)}, Cas{4, Rect(5, 6, 14, 16)}, Cas{5, Rect(0, 0, 0, 0)}})
    EXPECT_EQ(DrawMarqueur(b.Canvas(), 5, 6, 8, c.Type, CouleurHex(0x0000FF), CouleurHex(0x00FF00)), c.R) << c.Type;
  // The line marker is filled with the pen colour.
  EXPECT_EQ(Rgb(b, 9, 6), 0x0000FFu);
}

TEST(DessinGdi, VoileTranslucide)
{
  TBitmap b(10, 10);
  TCanvasHelper::FillRectAlpha(b.Canvas(), 80, Rect(2, 2, 8, 8), clNone, CouleurHex(0x008000));
  // Over white: 255 × 175/255 for red and blue, 128 × 80/255 + 175 for green.
  EXPECT_TRUE(Proche(Rgb(b, 4, 4), 0xAFD7AF, 1)) << std::hex << Rgb(b, 4, 4);
  // Right and bottom are exclusive: Rect(2, 2, 8, 8) covers pixels 2 to 7, so 8 stays white.
  EXPECT_EQ(Rgb(b, 1, 1), 0xFFFFFFu);
  EXPECT_EQ(Rgb(b, 8, 8), 0xFFFFFFu);

  // A frame colour frames the rectangle once covered.
  TBitmap c(10, 10);
  TCanvasHelper::FillRectAlpha(c.Canvas(), 255, Rect(2, 2, 8, 8), clBlack, CouleurHex(0xFF0000));
  EXPECT_EQ(Rgb(c, 2, 2), 0u);
  EXPECT_EQ(Rgb(c, 7, 5), 0u);
  EXPECT_EQ(Rgb(c, 4, 4), 0xFF0000u);

  // Zero width: nothing at all, frame included.
  TBitmap d(10, 10);
  TCanvasHelper::FillRectAlpha(d.Canvas(), 255, Rect(3, 0, 3, 10), clBlack, clBlack);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(Rgb(d, x, y), 0xFFFFFFu) << x << "," << y;

  TBitmap e(4, 4);
  // With false the veil is red: over white, red stays at 255 while green and blue fall to 175
  // (0xAF).
  TCanvasHelper::DessinerVoileDepot(e.Canvas(), Rect(0, 0, 4, 4), false);
  EXPECT_TRUE(Proche(Rgb(e, 1, 1), 0xFFAFAF, 1)) << std::hex << Rgb(e, 1, 1);
}

TEST(DessinGdi, CocheEtRadio)
{
  TBitmap b(20, 20);
  TypeEtatDessinControle etat;
  etat.Coche = true;  // disabled
  EXPECT_EQ(DessinerCocheGdi(b.Canvas(), 2, 2, 13, etat), Rect(2, 2, 15, 15));
  EXPECT_EQ(Rgb(b, 2, 2), 0x6B6E77u);
  EXPECT_EQ(Rgb(b, 14, 8), 0x6B6E77u);
  EXPECT_EQ(Rgb(b, 4, 12), 0xEDEDEDu);
  // Pen width 1: b = 2, e = 4; the tick's low point (x + e, y + a - b - 2) = (6, 11), then
  // one pixel lower on the second pass.
  EXPECT_EQ(Rgb(b, 6, 11), 0x6B6E77u);
  EXPECT_EQ(Rgb(b, 6, 12), 0x6B6E77u);
  EXPECT_EQ(Rgb(b, 6, 10), 0xEDEDEDu);
  EXPECT_EQ(Rgb(b, 16, 16), 0xFFFFFFu);

  TBitmap r(12, 12);
  etat.Actif = true;
  etat.Enfonce = true;
  // The even size 6 becomes 7, which gives the circle a centre pixel at (3, 3). Coche is still set
  // from the box above.
  EXPECT_EQ(DessinerRadioGdi(r.Canvas(), 0, 0, 6, etat), Rect(0, 0, 7, 7));
  EXPECT_EQ(Rgb(r, 3, 0), 0u);        // the circle, 7 wide
  EXPECT_EQ(Rgb(r, 6, 3), 0u);
  EXPECT_EQ(Rgb(r, 7, 3), 0xFFFFFFu);
  EXPECT_EQ(Rgb(r, 3, 3), 0u);        // the inner circle, inset by 2
  EXPECT_EQ(Rgb(r, 3, 1), 0xFFFFFFu);  // the white ring between
}

TEST(DessinGdi, EtatDuCanvasRendu)
{
  TBitmap b(30, 30);
  TCanvas& c = b.Canvas();
  c.Pen() = TPen{CouleurHex(0x123456), 2, psDash};
  c.Brush() = TBrush{CouleurHex(0x654321), bsBDiagonal};
  TypeEtatCanvas etat;
  TCanvasHelper::SauverEtat(c, etat);
  EXPECT_EQ(etat.CouleurCrayon, CouleurHex(0x123456));
  EXPECT_EQ(etat.StylePinceau, bsBDiagonal);
  TypeEtatDessinControle coche;
  coche.Coche = true;
  const std::function<void()> routines[] = {
      [&] { TCanvasHelper::FillRectAlpha(c, 80, Rect(0, 0, 5, 5), clBlack, CouleurHex(0xFF0000)); },
      [&] { TCanvasHelper::DessinerVoileDepot(c, Rect(0, 0, 5, 5), true); },
      [&] { DessinerCocheGdi(c, 0, 0, 12, coche); },
      [&] { DessinerRadioGdi(c, 0, 0, 12, coche); },
      [&] { DrawTriangleArrow(c, 0, 0, 8, 3, clBlack, clWhite); },
      [&] { DrawFlecheBloc(c, 0, 0, 8, 2, clBlack, clWhite); },
      [&] { DrawMarqueur(c, 0, 0, 8, 3, clBlack, clWhite); },
  };
  // Nothing resets the canvas between routines, so one that fails to restore it can make the
  // following ones fail too.
  for (const auto& r : routines)
  {
    r();
    EXPECT_EQ(c.Pen(), (TPen{CouleurHex(0x123456), 2, psDash}));
    EXPECT_EQ(c.Brush(), (TBrush{CouleurHex(0x654321), bsBDiagonal}));
  }
  // Overwrites the pen and brush saved in etat, so that the checks below depend on RestaurerEtat
  // and not on values still in place.
  c.Pen() = TPen{};
  c.Brush() = TBrush{};
  TCanvasHelper::RestaurerEtat(c, etat);
  EXPECT_EQ(c.Pen().Style, psDash);
  EXPECT_EQ(c.Brush().Color, CouleurHex(0x654321));
}
