/*
 * Checks the debug drawing helpers by painting on an in-memory bitmap and reading its pixels back.
 * Each test fills the page white, draws in one red, then counts pixels through a shared colour
 * predicate, so the limits hold for a range of dash patterns. The canvas state is compared as
 * well, because the helpers must give back the pen they found.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "console/reports/ImpressionDebug.h"
#include "platform/gui/Graphiques.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace impression_debug_test
{
constexpr TColor ImpressionDebugTest_Rouge = RGB(220, 0, 0);

// A half blend of the red with white is about (237, 127, 127) and fails on green, so faint
// antialiased edges are not counted.
bool ImpressionDebugTest_Rouge_(TBitmap& ABitmap, int X, int Y)
{
  const QRgb c = ABitmap.Image().pixel(X, Y);
  return qRed(c) > 150 && qGreen(c) < 100 && qBlue(c) < 100;
}

TEST(TraceDebug, ZoneEnPointillesEtTexteAjuste)
{
  TBitmap page(300, 200);
  TCanvas& c = page.Canvas();
  c.Brush() = TBrush{clWhite, bsSolid};
  c.FillRect(Rect(0, 0, 300, 200));
  c.Pen() = TPen{clBlack, 3, psSolid};
  c.Font().SetName("DejaVu Sans");
  c.Font().SetHeight(-12);
  const TFont police = c.Font();

  TTraceDebug::TraceZone(c, Rect(20, 20, 280, 180), ImpressionDebugTest_Rouge, "Entête");
  EXPECT_EQ(c.Pen(), (TPen{clBlack, 3, psSolid}));
  EXPECT_EQ(c.Font(), police);
  EXPECT_EQ(c.Brush().Style, bsSolid);

  // Dash-dot: the top side is partly drawn, partly not.
  int rouges = 0;
  // Columns 21 to 278 make 258 samples, so a count below 258 proves at least one gap.
  for (int x = 21; x < 279; ++x) rouges += ImpressionDebugTest_Rouge_(page, x, 20);
  EXPECT_GT(rouges, 50);
  EXPECT_LT(rouges, 258);
  // The caption, in red, around the centre; nothing outside the zone.
  int texte = 0;
  for (int y = 60; y < 140; ++y)
    for (int x = 40; x < 260; ++x) texte += ImpressionDebugTest_Rouge_(page, x, y);
  EXPECT_GT(texte, 100);
  for (int x = 0; x < 300; ++x) EXPECT_FALSE(ImpressionDebugTest_Rouge_(page, x, 5)) << x;
}

TEST(TraceDebug, RectanglePointilleSansTexte)
{
  TBitmap page(100, 100);
  TCanvas& c = page.Canvas();
  c.Brush() = TBrush{clWhite, bsSolid};
  c.FillRect(Rect(0, 0, 100, 100));
  RectanglePointille(c, 10, 10, 90, 90, ImpressionDebugTest_Rouge);
  EXPECT_EQ(c.Pen(), TPen{});
  int cotes = 0, dedans = 0;
  for (int i = 11; i < 89; ++i)
  {
    cotes += ImpressionDebugTest_Rouge_(page, i, 10) + ImpressionDebugTest_Rouge_(page, i, 90) +
             ImpressionDebugTest_Rouge_(page, 10, i) + ImpressionDebugTest_Rouge_(page, 90, i);
    dedans += ImpressionDebugTest_Rouge_(page, i, 50);
  }
  EXPECT_GT(cotes, 4 * 20);
  EXPECT_EQ(dedans, 0);
}
}  // namespace impression_debug_test
