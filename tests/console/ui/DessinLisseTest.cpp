#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "console/ui/draw/KVDessinLisse.h"
#include "tests/console/ui/SondesImage.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace dessin_lisse_test
{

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

// In the dark mode a drawn box is the mode's black with a white mark, enabled or not: never
// a white patch on the black screens.
TEST(DessinLisse, CaseACocherEnModeSombre)
{
  const sondes_image::ModeSombre sombre;
  for (const bool actif : {true, false})
    for (const bool rond : {false, true})
    {
      TBitmap b(30, 30);
      TypeEtatDessinControle etat;
      etat.Coche = true;
      etat.Actif = actif;
      etat.Rond = rond;
      {
        TGraphicsLisse g(b.Canvas());
        if (rond)
          DrawRadioButton(g, b.Canvas(), Rect(0, 0, 20, 20), etat);
        else
          DrawCheckBox(g, b.Canvas(), Rect(0, 0, 20, 20), etat);
      }
      int blancs = 0, noirs = 0, marque = 0;
      for (int y = 2; y < 18; ++y)
        for (int x = 2; x < 18; ++x)
        {
          const std::uint32_t c = Rgb(b, x, y);
          blancs += c == 0xFFFFFFu;
          noirs += c == 0x000000u;
          marque += QColor::fromRgb(c).lightness() > 120;
        }
      SCOPED_TRACE(std::string(rond ? "rond" : "carré") + (actif ? " actif" : " inactif"));
      EXPECT_GT(noirs, 20) << "the fill";
      EXPECT_GT(marque, 4) << "a light mark";
      if (!actif)
      {
        EXPECT_EQ(blancs, 0);
      }
    }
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
  // Without anti-aliasing a small rounded rectangle has corners of a quarter of its side.
  TBitmap rr(40, 40);
  rr.Canvas().Font() = avant;
  const auto arrondi =
      DrawTexteDansForme(rr.Canvas(), csRoundRect, Rect(0, 0, 20, 20), couleurs, "", sRemplie, pSans, false, false);
  EXPECT_EQ(arrondi.RectForme, Rect(0, 0, 20, 20));
  EXPECT_EQ(Rgb(rr, 10, 10), 0x0000FFu);
  EXPECT_EQ(Rgb(rr, 0, 10), 0u);         // the border
  EXPECT_EQ(Rgb(rr, 0, 0), 0xFFFFFFu);  // outside the rounded corner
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

TEST(DessinLisse, InterrupteurPointsPlusEtEtiquette)
{
  TypeEtatDessinControle etat;
  etat.Actif = true;
  for (const bool coche : {false, true})
  {
    TBitmap b(40, 20);
    etat.Coche = coche;
    {
      TGraphicsLisse g(b.Canvas());
      DrawToggleSwitch(g, b.Canvas(), Rect(0, 0, 40, 20), etat, 1);
    }
    // The knob (black mark) at the left end, or at the right one when ticked.
    EXPECT_EQ(Rgb(b, 10, 10) == 0u, !coche) << coche;
    EXPECT_EQ(Rgb(b, 29, 10) == 0u, coche) << coche;
    EXPECT_EQ(Rgb(b, 20, 10), 0xFFFFFFu);
  }

  TBitmap p(40, 10);
  DrawTroisPoints(p.Canvas(), Rect(0, 0, 40, 10), 6, CouleurHex(0x0000FF));
  // 3 × 6 + 2 × 2 = 22 wide, from 9: dots centred at 12, 20 and 28, gaps at 15..16 and 23..24.
  EXPECT_EQ(Rgb(p, 12, 5), 0x0000FFu);
  EXPECT_EQ(Rgb(p, 20, 5), 0x0000FFu);
  EXPECT_EQ(Rgb(p, 28, 5), 0x0000FFu);
  EXPECT_EQ(Rgb(p, 16, 5), 0xFFFFFFu);
  EXPECT_EQ(Rgb(p, 5, 5), 0xFFFFFFu);

  TBitmap a(21, 21);
  {
    TGraphicsLisse g(a.Canvas());
    DrawCercleAjouter(g, a.Canvas(), clBlack, Rect(0, 0, 21, 21));  // a 20-pixel square
  }
  EXPECT_EQ(Rgb(a, 10, 10), 0u);  // the bars cross in the middle
  EXPECT_EQ(Rgb(a, 5, 10), 0u);
  EXPECT_EQ(Rgb(a, 5, 5), 0xFFFFFFu);

  TBitmap e(120, 40);
  TCanvas& c = e.Canvas();
  c.Font().SetHeight(-12);
  TRect badge;
  {
    TGraphicsLisse g(c);
    badge = DrawEtiquetteFleche(g, c, Rect(100, 20, 100, 20), 0, "Nouveau", 1, CouleurHex(0xFFCC00), clBlack);
  }
  const std::int32_t h = MakeOdd(static_cast<std::int32_t>(c.TextHeight("Nouveau") * 1.2), true);
  EXPECT_EQ(badge, Rect(100 - (2 * h + c.TextWidth("Nouveau") - 2), 20 - h / 2, 100, 20 - h / 2 + h));
  EXPECT_EQ(Rgb(e, badge.Left + 3, 20), 0xFFCC00u);
  {
    TGraphicsLisse g(c);
    EXPECT_EQ(DrawEtiquetteFleche(g, c, Rect(10, 20, 10, 20), 30, "Nouveau", 0, clWhite, clBlack).Width(), 30);
  }
}

TEST(DessinLisse, HachuresEtPrimitives)
{
  TBitmap b(20, 20);
  TCanvas& c = b.Canvas();
  c.Pen().Color = CouleurHex(0xFF0000);
  c.Brush().Color = CouleurHex(0x00FF00);
  {
    TGraphicsLisse g(c);
    PolygoneRempliLisse(g, c, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 53, 0);
    PolygoneRempliLisse(g, c, {{10, 0}, {20, 0}, {20, 10}, {10, 10}}, 21, 0);
  }
  int rouges = 0, verts = 0;
  for (int y = 1; y < 9; ++y)
    for (int x = 1; x < 9; ++x) verts += Rgb(b, x, y) == 0x00FF00u;
  EXPECT_EQ(verts, 64);  // solid
  verts = 0;
  for (int y = 1; y < 9; ++y)
    for (int x = 11; x < 19; ++x)
    {
      rouges += Rgb(b, x, y) == 0xFF0000u;
      verts += Rgb(b, x, y) == 0x00FF00u;
    }
  EXPECT_GT(rouges, 5);  // hatch lines over the brush colour
  EXPECT_GT(verts, 20);

  // Clear styles skip the drawing.
  TBitmap v(10, 10);
  const QImage avant = v.Image().copy();
  v.Canvas().Pen().Style = psClear;
  v.Canvas().Brush().Style = bsClear;
  {
    TGraphicsLisse g(v.Canvas());
    EllipseRemplieLisse(g, v.Canvas(), Rect(0, 0, 10, 10), 53, 0);
    EllipseContourLisse(g, v.Canvas(), Rect(0, 0, 10, 10));
    LigneLisse(g, v.Canvas(), 0, 0, 9, 9);
    RectangleLisse(g, v.Canvas(), Rect(0, 0, 10, 10));
    PolylineLisse(g, v.Canvas(), {{0, 0}, {9, 9}});
  }
  EXPECT_TRUE(v.Image() == avant);
  v.Canvas().Pen().Style = psSolid;
  {
    TGraphicsLisse g(v.Canvas());
    LigneLisse(g, v.Canvas(), 0, 5, 9, 5);
    RectangleLisse(g, v.Canvas(), Rect(0, 0, 10, 10));
  }
  EXPECT_EQ(Rgb(v, 4, 5), 0u);  // on the row it names
  EXPECT_EQ(Rgb(v, 4, 4), 0xFFFFFFu);
  EXPECT_EQ(Rgb(v, 1, 3), 0u);  // the rectangle inset by one for the pen
}

// A filled shape is filled whatever brush the caller left on the canvas: a clear brush
// (after a text drawn without background) must not empty the rounded rectangle.
TEST(DessinLisse, FormeRemplieAvecPinceauTransparent)
{
  const auto couleurs = TCtrlColors::CreateMulti(clWhite, CouleurHex(0x0000FF), clBlack);
  struct
  {
    const char* Nom;
    TypeCharShape Forme;
    bool Lisse;
  } cas[] = {{"rectangle arrondi lissé", csRoundRect, true},   {"rectangle arrondi", csRoundRect, false},
             {"rectangle lissé", csRect, true},                {"rectangle", csRect, false},
             {"cercle lissé", csCircle, true},                 {"cercle", csCircle, false},
             {"losange lissé", csLosange, true},               {"losange", csLosange, false}};
  for (const auto& c : cas)
  {
    TBitmap b(40, 40);
    b.Canvas().Font().SetName("Arial");
    b.Canvas().Brush().Style = bsClear;
    const auto r = DrawTexteDansForme(b.Canvas(), c.Forme, Rect(0, 0, 24, 24), couleurs, "", sRemplie, pSans, false,
                                      c.Lisse);
    const TRect f = r.RectForme;
    EXPECT_EQ(Rgb(b, (f.Left + f.Right) / 2, (f.Top + f.Bottom) / 2), 0x0000FFu) << c.Nom;
    EXPECT_EQ(b.Canvas().Brush().Style, bsClear) << c.Nom << " : le pinceau de l'appelant revient";
  }
}
}  // namespace dessin_lisse_test
