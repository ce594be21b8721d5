#include <gtest/gtest.h>

#include <QImage>

#include "console/ui/draw/KVDessinLisse.h"

namespace
{
std::uint32_t Rgb(TBitmap& B, int AX, int AY) { return B.Image().pixel(AX, AY) & 0xFFFFFF; }
}  // namespace

TEST(DessinLisse, CaseACocherInactiveCochee)
{
  TBitmap b(30, 30);
  TCanvas& c = b.Canvas();
  c.Pen() = TPen{CouleurHex(0x123456), 3, psDash};
  c.Brush() = TBrush{CouleurHex(0x654321), bsBDiagonal};
  TypeEtatDessinControle etat;
  etat.Coche = true;
  {
    TGraphicsLisse g(c);
    DrawCheckBox(g, c, Rect(0, 0, 40, 20), etat);  // the square takes the height: 20 × 20
  }
  EXPECT_EQ(Rgb(b, 0, 10), 0xC5C5C5u);
  EXPECT_EQ(Rgb(b, 19, 10), 0xC5C5C5u);
  EXPECT_EQ(Rgb(b, 10, 0), 0xC5C5C5u);
  EXPECT_EQ(Rgb(b, 20, 10), 0xFFFFFFu);
  EXPECT_EQ(Rgb(b, 3, 3), 0xEDEDEDu);
  // t = 2, m = 4: the tick's low point is (8, 15).
  EXPECT_EQ(Rgb(b, 8, 14), 0x6B6E77u);
  EXPECT_EQ(c.Pen(), (TPen{CouleurHex(0x123456), 3, psDash}));
  EXPECT_EQ(c.Brush(), (TBrush{CouleurHex(0x654321), bsBDiagonal}));

  // Partial: hatched in the frame colour over the fill.
  TBitmap p(30, 30);
  etat.Partiel = true;
  {
    TGraphicsLisse g(p.Canvas());
    DrawCheckBox(g, p.Canvas(), Rect(0, 0, 20, 20), etat);
  }
  int cadre = 0, fond = 0;
  for (int y = 3; y < 16; ++y)
    for (int x = 3; x < 16; ++x)
    {
      cadre += Rgb(p, x, y) == 0xC5C5C5u;
      fond += Rgb(p, x, y) == 0xEDEDEDu;
    }
  EXPECT_GT(cadre, 10);
  EXPECT_GT(fond, 10);
}

TEST(DessinLisse, RoundRectCrayonDeTrois)
{
  TBitmap b(40, 30);
  TCanvas& c = b.Canvas();
  c.Pen() = TPen{clBlack, 3, psSolid};
  c.Brush() = TBrush{CouleurHex(0x00FF00), bsSolid};
  DrawRoundRect(c, Rect(0, 0, 40, 30), 0, 4);
  // Three nested outlines along the left edge, then the fill.
  EXPECT_EQ(Rgb(b, 0, 15), 0u);
  EXPECT_EQ(Rgb(b, 1, 15), 0u);
  EXPECT_EQ(Rgb(b, 2, 15), 0u);
  EXPECT_EQ(Rgb(b, 3, 15), 0x00FF00u);
  EXPECT_EQ(Rgb(b, 20, 2), 0u);
  EXPECT_EQ(Rgb(b, 20, 3), 0x00FF00u);
  EXPECT_EQ(Rgb(b, 20, 15), 0x00FF00u);

  TBitmap u(40, 30);
  u.Canvas().Pen() = TPen{clBlack, 1, psSolid};
  u.Canvas().Brush() = TBrush{CouleurHex(0x00FF00), bsSolid};
  DrawRoundRect(u.Canvas(), Rect(0, 0, 40, 30), 0, 4);
  EXPECT_EQ(Rgb(u, 0, 15), 0u);
  EXPECT_EQ(Rgb(u, 1, 15), 0x00FF00u);
}

TEST(DessinLisse, TexteDansForme)
{
  TBitmap b(60, 60);
  TCanvas& c = b.Canvas();
  c.Font().SetName("Arial");
  c.Font().SetSize(8);
  const TFont avant = c.Font();
  const auto couleurs = TCtrlColors::CreateMulti(clWhite, CouleurHex(0x0000FF), clBlack);
  const TResultatTexteDansForme r =
      DrawTexteDansForme(c, csCircle, Rect(0, 0, 20, 20), couleurs, "A", sRemplie, pSans, false, true);
  EXPECT_EQ(r.HauteurPolice, 15);
  EXPECT_EQ(r.RectTexte.Height(), 15);
  EXPECT_EQ(r.RectForme, Rect(0, 0, 20, 20));
  EXPECT_EQ(r.CouleurPinceau, CouleurHex(0x0000FF));
  EXPECT_EQ(r.CouleurCrayon, clBlack);
  EXPECT_EQ(r.Texte, "A");
  EXPECT_EQ(Rgb(b, 10, 2), 0x0000FFu);  // the disc
  EXPECT_EQ(c.Font(), avant);
  EXPECT_EQ(c.Pen().Width, 1);

  // A circle higher than wide becomes square.
  const auto carre = DrawTexteDansForme(c, csCircle, Rect(0, 0, 20, 28), couleurs, "A", sRemplie, pSans, true, true);
  EXPECT_EQ(carre.RectForme, Rect(0, 0, 20, 20));

  // Too wide for a losange: the font shrinks first, then letters go, never the last one.
  const auto l = DrawTexteDansForme(c, csLosange, Rect(0, 0, 20, 20), couleurs, "WWW", sEncadree, pSans, true, true);
  EXPECT_LT(l.HauteurPolice, 13);
  EXPECT_FALSE(l.Texte.empty());
  EXPECT_EQ(std::string("WWW").rfind(l.Texte, 0), 0u);
  TBitmap mesure(4, 4);
  mesure.Canvas().Font() = avant;
  mesure.Canvas().Font().SetStyle(fsBold);
  mesure.Canvas().Font().SetHeight(l.HauteurPolice);
  EXPECT_TRUE(l.Texte.size() == 1 || mesure.Canvas().TextWidth(l.Texte) <= 16);
  const auto etroit = DrawTexteDansForme(c, csLosange, Rect(0, 0, 6, 20), couleurs, "WWW", sEncadree, pSans, true, true);
  EXPECT_EQ(etroit.Texte.size(), 1u);
  // A rectangle keeps the font's size, loses letters to the given width, and is at least square.
  const auto rect = DrawTexteDansForme(c, csRect, Rect(0, 0, 10, 20), couleurs, "WWWW", sRemplie, pSans, true, true);
  EXPECT_EQ(rect.HauteurPolice, 15);
  EXPECT_EQ(rect.Texte, "W");
  EXPECT_EQ(rect.RectForme.Width(), std::max(20, 8 + rect.RectTexte.Width()));
}

TEST(DessinLisse, PiluleEtPolygones)
{
  TBitmap b(60, 20);
  const QImage avant = b.Image().copy();
  TCanvas& c = b.Canvas();
  c.Brush().Color = CouleurHex(0xFF0000);
  c.Pen().Style = psClear;  // no outline afterwards
  {
    TGraphicsLisse g(c);
    DrawPiluleTexte(g, c, Rect(0, 0, 60, 20), "OK", nullptr, 2);
  }
  EXPECT_TRUE(b.Image() == avant);
  {
    TGraphicsLisse g(c);
    DrawPiluleTexte(g, c, Rect(0, 0, 60, 20), "OK", nullptr, 0);
  }
  EXPECT_EQ(Rgb(b, 30, 2), 0xFF0000u);
  EXPECT_EQ(Rgb(b, 0, 0), 0xFFFFFFu);  // rounded end
  EXPECT_EQ(c.Pen().Style, psClear);
  EXPECT_EQ(c.Brush().Style, bsSolid);
  // With a pen on entry, the capsule is outlined inside its edge.
  TBitmap o(60, 20);
  o.Canvas().Brush().Color = CouleurHex(0xFF0000);
  {
    TGraphicsLisse g(o.Canvas());
    DrawPiluleTexte(g, o.Canvas(), Rect(0, 0, 60, 20), "", nullptr, 1);
  }
  EXPECT_EQ(Rgb(o, 30, 0), 0xFF0000u);
  EXPECT_NE(Rgb(o, 30, 2), 0xFF0000u);

  const TPointArr losange = PointsPolygoneRegulier(Rect(0, 0, 20, 20), 4, 0);
  EXPECT_EQ(losange, (TPointArr{{20, 10}, {10, 20}, {0, 10}, {10, 0}, {20, 10}}));
  EXPECT_EQ(PointsPolygoneRegulier(Rect(5, 5, 25, 25), 6, 0).size(), 7u);
}
