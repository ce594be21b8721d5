/*
 * Checks what the state backgrounds and the text helpers leave on a canvas, pixel by pixel. Apart
 * from the last test, the work goes through in-memory bitmaps: BitmapBlancTexte gives a white one
 * with a fixed font, a helper draws on its canvas, and PixelEtat or EncreEtat reads the image
 * back. White therefore stands for "nothing drawn". The rectangles, brush, pen and font left after
 * a call are compared as well. Line heights and word widths are measured during the test, so the
 * expected values follow the font in use.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "console/ui/draw/KVDessinGdi.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/OptionsKovalin.h"

namespace
{
// The mask drops the alpha byte: opaque white, 0xFFFFFFFF, compares equal to 0xFFFFFF.
std::uint32_t PixelEtat(TBitmap& B, int AX, int AY) { return B.Image().pixel(AX, AY) & 0xFFFFFF; }

// The columns and rows that hold a pixel other than white.
TRect EncreEtat(TBitmap& B)
{
  // The rectangle starts inside out, so the first inked pixel sets its four sides. On a blank
  // bitmap Right stays -1, which callers rule out with ASSERT_GT(Right, 0).
  TRect r{B.Width(), B.Height(), -1, -1};
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x)
      if (PixelEtat(B, x, y) != 0xFFFFFF)
      {
        r.Left = std::min(r.Left, x), r.Top = std::min(r.Top, y);
        // Right and Bottom are exclusive: a single pixel at (5, 7) gives 5, 7, 6, 8.
        r.Right = std::max(r.Right, x + 1), r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r;
}

std::unique_ptr<TBitmap> BitmapBlancTexte(int ALargeur, int AHauteur)
{
  auto b = std::make_unique<TBitmap>(ALargeur, AHauteur);
  // This brush stays selected after the fill; the empty text case at the end of
  // CentrageEtLignesEntieres counts on it being white.
  b->Canvas().Brush().Color = clWhite;
  b->Canvas().FillRect(Rect(0, 0, ALargeur, AHauteur));
  b->Canvas().Font().SetName("Arial");
  b->Canvas().Font().SetHeight(-12);
  b->Canvas().Font().SetColor(clBlack);
  return b;
}
}  // namespace

TEST(FondsEtats, CouleursDesSixEtats)
{
  // The colours in the table are those of the light mode, so the test stops here in the dark one.
  ASSERT_FALSE(EstModeSombre());
  struct Cas
  {
    EnumFBITypeImage Etat;
    std::uint32_t Police, Pinceau;
    bool Rempli;  // without AFillWhole
  };
  // Brush given #102030, text colours left to their defaults.
  const Cas cas[] = {
      {FBITI_Normal, 0x4B4B4B, 0x102030, false},   {FBITI_Disabled, 0xC5C5C5, 0x102030, true},
      {FBITI_Click, 0xFFFFFF, 0x6B6E77, true},     {FBITI_Down, 0xFFFFFF, 0x6B6E77, true},
      {FBITI_MouseOn, 0x4B4B4B, 0xE2E2E2, true},   {FBITI_DownMouseOn, 0xFFFFFF, 0x4B4B4B, true},
  };
  for (const Cas& c : cas)
  {
    for (bool entier : {false, true})
    {
      auto b = BitmapBlancTexte(20, 20);
      const TRect r = AppliquerCouleursEtat(b->Canvas(), Rect(0, 0, 20, 20), c.Etat, entier, CouleurHex(0x102030),
                                            clNone, clNone);
      // The result is the rectangle shrunk by one pixel on each side, whatever the state and
      // AFillWhole.
      EXPECT_EQ(r, Rect(1, 1, 19, 19));
      EXPECT_EQ(b->Canvas().Font().Color(), CouleurHex(c.Police)) << int(c.Etat);
      EXPECT_EQ(b->Canvas().Brush().Color, CouleurHex(c.Pinceau)) << int(c.Etat);
      const bool rempli = entier || c.Rempli;
      // Normal sets the brush but paints nothing by itself: the centre stays white without
      // AFillWhole and becomes 0x102030 with it.
      EXPECT_EQ(PixelEtat(*b, 10, 10), rempli ? c.Pinceau : 0xFFFFFFu) << int(c.Etat) << entier;
      // With AFillWhole only the shrunk rectangle is filled.
      EXPECT_EQ(PixelEtat(*b, 0, 0), !entier && c.Rempli ? c.Pinceau : 0xFFFFFFu) << int(c.Etat) << entier;
    }
  }
  auto b = BitmapBlancTexte(10, 10);
  // With no brush colour given either, Normal falls back to a default of its own.
  AppliquerCouleursEtat(b->Canvas(), Rect(0, 0, 10, 10), FBITI_Normal, false, clNone, clNone, clNone);
  EXPECT_EQ(b->Canvas().Brush().Color, CouleurHex(0xE2E2E2));
}

TEST(FondsEtats, FondEtCadre)
{
  struct Cas
  {
    EnumFBITypeImage Etat;
    std::uint32_t Pinceau, Crayon;
  };
  const std::uint32_t neutre = CouleurFondNeutre(), trait = CouleurTrait();
  // Puts a TColor in the layout PixelEtat returns: red 0xD9, green 0xDB and blue 0xDC give
  // 0xD9DBDC.
  auto rgb = [](TColor C) { return static_cast<std::uint32_t>(RougeDe(C)) << 16 | VertDe(C) << 8 | BleuDe(C); };
  const Cas cas[] = {
      {FBITI_Normal, rgb(neutre), rgb(trait)},   {FBITI_Disabled, rgb(neutre), 0xD9DBDC},
      {FBITI_Click, 0xC5C5C5, 0x6B6E77},         {FBITI_Down, 0xC5C5C5, 0x6B6E77},
      {FBITI_MouseOn, 0xE2E2E2, 0x6B6E77},       {FBITI_DownMouseOn, 0xE2E2E2, 0x6B6E77},
  };
  for (const Cas& c : cas)
  {
    auto b = BitmapBlancTexte(20, 20);
    // Copies taken before the call, to show that drawing puts the canvas's pen and brush back.
    const TPen crayon = b->Canvas().Pen();
    const TBrush pinceau = b->Canvas().Brush();
    TCanvasHelper::DessinerFondEtat(b->Canvas(), Rect(0, 0, 20, 20), c.Etat, true, clNone);
    EXPECT_EQ(PixelEtat(*b, 10, 10), c.Pinceau) << int(c.Etat);
    // Column 0 at half height lies on the left side of the frame.
    EXPECT_EQ(PixelEtat(*b, 0, 10), c.Crayon) << int(c.Etat);
    EXPECT_EQ(b->Canvas().Pen(), crayon);
    EXPECT_EQ(b->Canvas().Brush(), pinceau);

    auto nu = BitmapBlancTexte(20, 20);
    TCanvasHelper::DessinerFondEtat(nu->Canvas(), Rect(0, 0, 20, 20), c.Etat, false, CouleurHex(0x00FF00));
    // Without the frame the given green reaches the edge, except for Normal, which leaves it
    // white.
    EXPECT_EQ(PixelEtat(*nu, 0, 10), c.Etat == FBITI_Normal ? 0xFFFFFFu : 0x00FF00u) << int(c.Etat);
  }
}

TEST(TexteRect, CentrageEtLignesEntieres)
{
  EXPECT_FALSE(TCanvasHelper::EcrireSansDC(BitmapBlancTexte(4, 4)->Canvas(), 0, 0, "x"));

  // A centred line wider than its rectangle starts 3 pixels in from the left.
  auto b = BitmapBlancTexte(80, 20);
  // The rectangle spans columns 10 to 60, so with 3 pixels taken on each side the ink must lie
  // between 13 and 57. The bound of 15 on the left allows for blank columns before the first
  // glyph's ink.
  DessinerTexteRect(b->Canvas(), Rect(10, 0, 60, 20), "WWWWWWWWWWWWWWWW", DT_CENTER | DT_VCENTER);
  const TRect encre = EncreEtat(*b);
  ASSERT_GT(encre.Right, 0);
  EXPECT_GE(encre.Left, 13);
  EXPECT_LE(encre.Left, 15);
  EXPECT_LE(encre.Right, 57);  // clipped 3 pixels in on the right too

  // Three lines of wrapped text in a rectangle two lines high: the two first lines whole.
  auto m = BitmapBlancTexte(60, 100);
  TRect ligne = Rect(0, 0, 60, 100);
  // DT_CALCRECT measures without drawing and writes the size into the rectangle, whose height
  // becomes that of one line.
  m->Canvas().DrawText("M", ligne, DT_CALCRECT | DT_SINGLELINE);
  const std::int32_t h = ligne.Height();
  // Two and a half lines high: with h = 14 the zone is 35 high and the result must be 28, still
  // starting at 10.
  TRect zone = Rect(0, 10, 60, 10 + 2 * h + h / 2);
  const std::string texte = "Mmm Mmm Mmm";
  TRect centre = zone;
  CentrerTexteVerticalement(m->Canvas(), centre, texte, DT_WORDBREAK, 0);
  EXPECT_EQ(centre.Top, zone.Top);
  EXPECT_EQ(centre.Height(), 2 * h);

  auto largeur = m->Canvas().TextWidth("Mmm");
  // Room for one measured word and 8 pixels more, too little for a second word, so the text wraps
  // to one word a line.
  auto t = BitmapBlancTexte(largeur + 8, 100);
  TRect zt = Rect(0, 10, largeur + 8, 10 + 2 * h + h / 2);
  DessinerTexteRect(t->Canvas(), zt, texte, DT_WORDBREAK | DT_VCENTER);
  const TRect encreT = EncreEtat(*t);
  ASSERT_GT(encreT.Right, 0);
  EXPECT_GE(encreT.Top, 10);
  // A third line would start at 10 + 2 * h and show its top in the spare half line.
  EXPECT_LE(encreT.Bottom, 10 + 2 * h);

  // A text that fits is centred in the rectangle's height.
  TRect court = Rect(0, 0, 200, 40);
  CentrerTexteVerticalement(m->Canvas(), court, "M", DT_SINGLELINE, 0);
  // Integer division: h = 15 gives a top of 12.
  EXPECT_EQ(court.Top, (40 - h) / 2);
  EXPECT_EQ(court.Height(), h);

  // Empty text: the rectangle filled with the brush (white here), no text.
  auto v = BitmapBlancTexte(20, 20);
  TCanvasHelper::FillTextRect(v->Canvas(), Rect(0, 0, 20, 20), "", 0, 0, 0);
  EXPECT_EQ(PixelEtat(*v, 5, 5), 0xFFFFFFu);
}

TEST(TexteRect, LargeurEtRectEcran)
{
  TFont police;
  police.SetName("Arial");
  police.SetHeight(-12);
  const std::int32_t court = TKVRetaillageObjet::LargeurTexteSelonPolice(police, "ab");
  EXPECT_GT(court, 0);
  EXPECT_GT(TKVRetaillageObjet::LargeurTexteSelonPolice(police, "abab"), court);

  QWidget parent;
  parent.setGeometry(100, 50, 300, 200);
  QWidget enfant(&parent);
  enfant.setGeometry(10, 20, 30, 40);
  EXPECT_EQ(RectEcranControle(nullptr), TRect{});
  // The child's expected place starts from where the parent really maps on the screen; its right
  // and bottom add its size, 10 + 30 and 20 + 40.
  const QPoint origine = parent.mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(RectEcranControle(&enfant), Rect(origine.x() + 10, origine.y() + 20, origine.x() + 40, origine.y() + 60));
  EXPECT_EQ(RectEcranControle(&parent), Rect(100, 50, 400, 250));
}
