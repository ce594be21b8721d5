/*
 * Checks the functions that measure and draw captions: the flags they build, the cutting of long
 * texts, placement, line clipping, font fitting, halo and redrawing. Drawing goes to small
 * in-memory bitmaps, and the helpers count the pixels that differ from the background to tell
 * where ink has landed. Expected sizes are mostly taken from the same canvas (TextWidth,
 * TextHeight, TextExtent) rather than written down, so they follow the fonts of the machine. A
 * canvas must therefore get its font before it measures or draws.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "console/ui/panels/KVShowCaption.h"
#include "console/ui/skin/Couleur.h"

namespace
{
// The mask drops the alpha byte, so AFond must be given as plain RGB. The comparison is exact: a
// faint smoothed edge counts as ink.
bool Encre(TBitmap& B, int AX, int AY, std::uint32_t AFond) { return (B.Image().pixel(AX, AY) & 0xFFFFFF) != AFond; }
// Inked pixels in the rows [AY1, AY2) and columns [AX1, AX2).
int EncreDans(TBitmap& B, int AX1, int AY1, int AX2, int AY2, std::uint32_t AFond = 0xFFFFFF)
{
  int n = 0;
  // The bounds are cut to the bitmap, so a caller may pass a rectangle that goes past its edges.
  for (int y = std::max(0, AY1); y < std::min(AY2, B.Height()); ++y)
    for (int x = std::max(0, AX1); x < std::min(AX2, B.Width()); ++x) n += Encre(B, x, y, AFond);
  return n;
}
// One fixed font for the tests that compare pictures or widths, since two canvases can only agree
// with the same font.
void Police(TCanvas& C)
{
  C.Font().SetName("Arial");
  C.Font().SetHeight(-13);
  C.Font().SetColor(clBlack);
}
}  // namespace

TEST(TexteLibelle, FormatsEtLimites)
{
  struct Cas
  {
    std::int32_t Alignement;
    std::uint32_t Flags, Format;
  };
  const std::uint32_t ELL = DT_END_ELLIPSIS | DT_WORD_ELLIPSIS;
  // Alignments 0, 1 and 2 are left, right and centre. Flag 1 removes the word break, flag 2 the
  // ellipsis, and flag 4 changes nothing in the format: 7 gives the same result as 3.
  const Cas cas[] = {
      {0, 0, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK | ELL}, {1, 0, DT_RIGHT | DT_NOPREFIX | DT_WORDBREAK | ELL},
      {2, 1, DT_CENTER | DT_NOPREFIX | ELL},              {0, 2, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK},
      {2, 3, DT_CENTER | DT_NOPREFIX},                    {0, 7, DT_LEFT | DT_NOPREFIX},
  };
  for (const Cas& c : cas) EXPECT_EQ(FormatDrawText("x", c.Alignement, c.Flags), c.Format) << c.Alignement << "/" << c.Flags;
  // No ellipsis flag with flag 2, however long the text.
  EXPECT_EQ(FormatDrawText(std::string(50000, 'x'), 0, 2) & ELL, 0u);

  const std::string long2500(2500, 'x');
  EXPECT_EQ(LimiterTexte(long2500, 1).size(), 2000u);
  EXPECT_EQ(LimiterTexte(long2500, 0).size(), 2500u);
  EXPECT_EQ(LimiterTexte(std::string(50000, 'x'), 2).size(), 43679u);
  std::string accents;
  for (int i = 0; i < 2500; ++i) accents += "é";
  // Each é takes two bytes in UTF-8, so 2000 characters make 4000 bytes.
  EXPECT_EQ(LimiterTexte(accents, 1).size(), 4000u);  // characters, not bytes

  // Measured as its first 2000 characters.
  TBitmap b(10, 10);
  TCanvas& c = b.Canvas();
  Police(c);
  // Without word break or ellipsis the text stays on one line, so its width can be compared
  // directly with TextWidth.
  const TRect r = RectTexteEnPoint(c, 0, 0, 0, long2500, 0, 0, 1 | 2);
  EXPECT_EQ(r.Width(), c.TextWidth(std::string(2000, 'x')));
  EXPECT_GT(c.TextWidth(long2500), r.Width());
  const TRect h = RectTexteEnPoint(c, 5, 5, 0, "Mot", 0, 0, 4);
  const TRect s = RectTexteEnPoint(c, 5, 5, 0, "Mot", 0, 0, 0);
  // Flag 4 adds one pixel on each side, the room that a halo needs around the letters.
  EXPECT_EQ(h, Rect(s.Left - 1, s.Top - 1, s.Right + 1, s.Bottom + 1));
  EXPECT_EQ(s.Left, 5);
}

TEST(TexteLibelle, CentreTropLargeAligneAGauche)
{
  const std::string texte = "Ceci est un texte bien trop large";
  TBitmap centre(120, 30), gauche(120, 30);
  Police(centre.Canvas());
  Police(gauche.Canvas());
  const TRect zone = Rect(10, 5, 70, 25);
  const TRect rc = DrawTextInRect(centre.Canvas(), zone, texte, 2, 1 | 2, clNone);
  const TRect rg = DrawTextInRect(gauche.Canvas(), zone, texte, 0, 1 | 2, clNone);
  EXPECT_EQ(rc, rg);
  EXPECT_EQ(rc.Left, 10);
  EXPECT_EQ(rc.Width(), 60);
  // The text is wider than the 60 pixels of the zone. Centred, it would lose both its ends; placed
  // on the left it keeps its beginning, so the two pictures must be identical.
  EXPECT_TRUE(centre.Image() == gauche.Image());
  EXPECT_GT(EncreDans(centre, 10, 5, 14, 25), 0);
  EXPECT_EQ(EncreDans(centre, 70, 0, 120, 30), 0);  // clipped to the rectangle

  // A narrow text is centred both ways.
  TBitmap petit(100, 40);
  Police(petit.Canvas());
  const TRect rp = DrawTextInRect(petit.Canvas(), Rect(0, 0, 100, 40), "ab", 2, 1, clNone);
  // The sum of the two edges is twice the centre, 2 x 50 here. The tolerance of 1 covers an odd
  // amount of space left over.
  EXPECT_NEAR(rp.Left + rp.Right, 100, 1);
  EXPECT_NEAR(rp.Top + rp.Bottom, 40, 1);
}

TEST(TexteLibelle, LignesEntieresSeulement)
{
  TBitmap b(200, 100);
  TCanvas& c = b.Canvas();
  Police(c);
  const int l = c.TextHeight("M");
  // Room for two lines and a half. With lines of 16 pixels the height is 40 and the third would
  // need 48, so it is left out whole rather than cut.
  DessinerTexteEnPoint(c, 0, 0, 200, 2 * l + l / 2, "Alpha\nBeta\nGamma", 0, 0, 2, clNone);
  EXPECT_GT(EncreDans(b, 0, l, 200, 2 * l), 0);
  EXPECT_EQ(EncreDans(b, 0, 2 * l, 200, 100), 0);
  TBitmap t(200, 100);
  Police(t.Canvas());
  DessinerTexteEnPoint(t.Canvas(), 0, 0, 200, 3 * l, "Alpha\nBeta\nGamma", 0, 0, 2, clNone);
  EXPECT_GT(EncreDans(t, 0, 2 * l, 200, 100), 0);

  // Empty text or negative width: the empty rectangle at the point, nothing drawn.
  EXPECT_EQ(DessinerTexteEnPoint(c, 7, 8, 50, 0, "", 0, 0, 0, clNone), Rect(7, 8, 7, 8));
  EXPECT_EQ(DessinerTexteEnPoint(c, 7, 8, -1, 0, "x", 0, 0, 0, clNone), Rect(7, 8, 7, 8));
  // Placements: right within the width, ending at x.
  const TRect m = RectTexteEnPoint(c, 10, 0, 100, "ab", 1, 0, 1);
  // The zone runs from x = 10 over 100 pixels, so text aligned right ends at 110.
  EXPECT_EQ(DessinerTexteEnPoint(c, 10, 0, 100, 0, "ab", 1, 0, 1, clNone), Rect(110 - m.Width(), 0, 110, m.Height()));
  const TRect m0 = RectTexteEnPoint(c, 0, 0, 0, "ab", 0, 0, 1);
  // With alignment 3, x is itself the right end of the text, and the width may be 0.
  EXPECT_EQ(DessinerTexteEnPoint(c, 150, 0, 0, 0, "ab", 3, 0, 1, clNone), Rect(150 - m0.Width(), 0, 150, m0.Height()));
}

TEST(TexteLibelle, HauteurDePoliceAjustee)
{
  TBitmap b(10, 10);
  TCanvas& c = b.Canvas();
  Police(c);
  // Goes in as the room available and comes back as the size of the text in the font chosen.
  TSize t{400, 20};
  EXPECT_TRUE(AjusterHauteurPolice(c, t, "Court"));
  EXPECT_EQ(c.Font().Height(), 20);
  EXPECT_EQ(t, c.TextExtent("Court"));

  t = TSize{60, 30};
  EXPECT_TRUE(AjusterHauteurPolice(c, t, "Un texte plus long"));
  EXPECT_LT(c.Font().Height(), 30);
  EXPECT_LE(t.cx, 60);

  t = TSize{5, 20};
  EXPECT_FALSE(AjusterHauteurPolice(c, t, "Beaucoup trop long pour cinq pixels"));
  // Even the smallest height is too wide for 5 pixels: the answer is False and the font stays at
  // 3.
  EXPECT_EQ(c.Font().Height(), 3);
}

TEST(TexteLibelle, MesuresEtEncre)
{
  TFont f;
  f.SetName("Arial");
  f.SetSize(10);
  const TSize a96 = TextExtentDPI(f, "Mesure", 96), a192 = TextExtentDPI(f, "Mesure", 192);
  // Hinting moves glyph advances by a pixel here and there.
  EXPECT_NEAR(a192.cx, 2 * a96.cx, a96.cx / 10);
  EXPECT_NEAR(a192.cy, 2 * a96.cy, a96.cy / 10 + 1);
  const TSize m = MesurerTexteDPI(f, "un deux trois quatre", Rect(0, 0, 40, 0), DT_WORDBREAK, 96);
  EXPECT_LE(m.cx, 40);
  // Wrapped within 40 pixels, the sentence must take at least two lines.
  EXPECT_GE(m.cy, 2 * a96.cy);

  TBitmap b(10, 10);
  TCanvas& c = b.Canvas();
  Police(c);
  TSize taille;
  TPoint origine;
  ASSERT_TRUE(EtendueEncreTexte(c, "_", taille, origine));
  // Overwrites the values of the underscore, so the checks below concern the dash alone.
  ASSERT_TRUE(EtendueEncreTexte(c, "-", taille, origine));
  EXPECT_LT(taille.cy, c.TextHeight("-") / 2);  // the ink of a dash is thin
  EXPECT_GT(origine.Y, 0);
  EXPECT_FALSE(EtendueEncreTexte(c, " ", taille, origine));
  // A space leaves no ink: the function answers False but still fills in the usual extent, with
  // the origin at zero.
  EXPECT_EQ(taille, c.TextExtent(" "));
  EXPECT_EQ(origine, (TPoint{0, 0}));
}

TEST(TexteLibelle, Halo)
{
  TBitmap b(60, 30);
  TCanvas& c = b.Canvas();
  Police(c);
  c.Font().SetColor(clWhite);
  const TRect r = DessinerTexteAvecHalo(c, Rect(5, 5, 55, 25), "HH", DT_LEFT | DT_NOPREFIX, 1 | 4, clNone);
  // The rectangle returned keeps the full width but only the height of one line, not the 20 pixels
  // offered.
  EXPECT_EQ(r, Rect(5, 5, 55, 5 + c.TextHeight("0")));
  EXPECT_EQ(c.Font().Color(), clWhite);
  // The halo is the contrasting colour of white: black.
  int noirs = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) noirs += (b.Image().pixel(x, y) & 0xFFFFFF) == 0;
  EXPECT_GT(noirs, 10);
}

TEST(TexteLibelle, Libelle)
{
  // The caption's colour is the theme's text colour: the background is its contrast.
  const TColor fond = CouleurTexteContrastee(clWindowText);
  // The background is either white or black, depending on the theme; the ink counts need it as
  // plain RGB.
  const std::uint32_t f = fond == clWhite ? 0xFFFFFF : 0;
  TBitmap b(200, 40);
  TCanvas& c = b.Canvas();
  c.Brush().Color = fond;
  c.FillRect(Rect(0, 0, 200, 40));
  // Starts non-empty, so that the zero rectangle proves an empty caption resets it.
  TRect rl = Rect(1, 1, 50, 20);
  DessinerLibelle(c, fond, Rect(0, 0, 200, 40), "", 2, 2, pcfMainInformation, rl);
  EXPECT_EQ(rl, Rect(0, 0, 0, 0));
  EXPECT_EQ(EncreDans(b, 0, 0, 200, 40, f), 0);

  DessinerLibelle(c, fond, Rect(0, 0, 200, 40), "Consoral", 2, 2, pcfMainInformation, rl);
  EXPECT_EQ(c.Font().Style(), fsBold);
  EXPECT_NEAR(rl.Left + rl.Right, 200, 1);
  EXPECT_NEAR(rl.Top + rl.Bottom, 40, 1);
  EXPECT_GT(EncreDans(b, rl.Left, rl.Top, rl.Right, rl.Bottom, f), 20);
  // No ink to the left or right of rl: the rectangle returned really bounds the caption across.
  EXPECT_EQ(EncreDans(b, 0, 0, rl.Left, 40, f) + EncreDans(b, rl.Right, 0, 200, 40, f), 0);

  // Drawn again on the left: the old caption is erased.
  const TRect ancien = rl;
  DessinerLibelle(c, fond, Rect(0, 0, 200, 40), "Consoral", 0, 0, pcfMainInformation, rl);
  EXPECT_LT(rl.Left, ancien.Left);
  EXPECT_EQ(EncreDans(b, rl.Right + 1, 0, 200, 40, f), 0);
}
