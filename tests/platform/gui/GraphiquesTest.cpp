/*
 * Checks the drawing layer through its results: colour values and names first, then pixels read
 * back from small in-memory bitmaps, then text and font measures. Each canvas test draws through
 * the canvas of a TBitmap and reads the same bitmap with Pixel, so no window is needed. Brush,
 * clip and font settings stay on the canvas between calls, which makes the order of the statements
 * part of each test.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "platform/gui/Couleurs.h"
#include "platform/gui/Graphiques.h"
#include "tests/platform/gui/EnvironnementQt.h"

TEST(Couleurs, OrdreDesOctetsEtNoms)
{
  // CouleurHex takes red, green, blue and swaps the outer bytes: 6B 6E 77 becomes 77 6E 6B, with
  // red in the lowest byte.
  EXPECT_EQ(CouleurHex(0x6B6E77), 0x776E6B);
  EXPECT_EQ(RougeDe(CouleurHex(0x123456)), 0x12);
  EXPECT_EQ(BleuDe(CouleurHex(0x123456)), 0x56);
  struct
  {
    TColor Couleur;
    const char* Texte;
  } cas[] = {{clBlack, "clBlack"},      {clWhite, "clWhite"},           {0x0000FF, "clRed"},
             {clNone, "clNone"},        {clWindowText, "clWindowText"}, {CouleurHex(0x6B6E77), "$00776E6B"},
             {clHighlight, "clHighlight"}};
  for (const auto& c : cas) EXPECT_EQ(ColorToString(c.Couleur), c.Texte);
  // System colours come from the palette; plain ones stay.
  EXPECT_FALSE(EstCouleurSysteme(ColorToRGB(clWindowText)));
  EXPECT_EQ(ColorToRGB(CouleurHex(0x123456)), CouleurHex(0x123456));
}

TEST(Canvas, RemplissageClipEtTransparence)
{
  TBitmap b(20, 10);
  TCanvas& c = b.Canvas();
  c.Brush().Color = CouleurHex(0x0000FF);
  c.FillRect(Rect(0, 0, 20, 10));
  EXPECT_EQ(b.Pixel(19, 9), CouleurHex(0x0000FF));
  c.DefinirClip(Rect(0, 0, 5, 10));
  c.Brush().Color = clBlack;
  c.FillRect(Rect(0, 0, 20, 10));
  EXPECT_EQ(b.Pixel(2, 2), clBlack);
  EXPECT_EQ(b.Pixel(10, 2), CouleurHex(0x0000FF));
  // The pixel checked below lies outside the earlier clip, which would protect it whatever the
  // brush did.
  c.DefinirClip({});
  // A clear brush paints nothing.
  c.Brush().Style = bsClear;
  c.FillRect(Rect(0, 0, 20, 10));
  EXPECT_EQ(b.Pixel(10, 2), CouleurHex(0x0000FF));

  // Pixels of the transparent colour are not drawn.
  TBitmap motif(2, 1);
  motif.Canvas().Brush().Color = clWhite;
  motif.Canvas().FillRect(Rect(0, 0, 1, 1));
  motif.Canvas().Brush().Color = clBlack;
  motif.Canvas().FillRect(Rect(1, 0, 2, 1));
  motif.SetTransparent(true);
  motif.SetTransparentColor(clWhite);
  TBitmap cible(2, 1);
  cible.Canvas().Brush().Color = CouleurHex(0x00FF00);
  cible.Canvas().FillRect(Rect(0, 0, 2, 1));
  cible.Canvas().Draw(0, 0, motif);
  EXPECT_EQ(cible.Pixel(0, 0), CouleurHex(0x00FF00));
  EXPECT_EQ(cible.Pixel(1, 0), clBlack);
}

TEST(Canvas, MesureDuTexte)
{
  TBitmap b(10, 10);
  TCanvas& c = b.Canvas();
  c.Font().SetSize(8);
  const TSize petit = c.TextExtent("Mirelto");
  c.Font().SetSize(16);
  const TSize grand = c.TextExtent("Mirelto");
  EXPECT_GT(petit.cx, 0);
  EXPECT_GT(grand.cx, petit.cx);
  EXPECT_GT(grand.cy, petit.cy);
  EXPECT_EQ(c.TextExtent("").cx, 0);
  // The extent computed without drawing anything.
  TRect r = Rect(0, 0, 1000, 0);
  c.DrawText("Mirelto", r, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(r.Width(), grand.cx);
  EXPECT_EQ(b.Pixel(1, 1), clWhite);
  // Sizes in points and heights in pixels convert at the font's pixels per inch.
  TFont f;
  f.SetSize(9);
  // 9 points at 96 pixels per inch make 9 * 96 / 72 = 12 pixels, held as a negative height; at 144
  // they make 18.
  EXPECT_EQ(f.Height(), -12);
  f.SetPixelsPerInch(144);
  EXPECT_EQ(f.Height(), -18);
  f.SetHeight(-11);
  EXPECT_EQ(f.Height(), -11);
}
