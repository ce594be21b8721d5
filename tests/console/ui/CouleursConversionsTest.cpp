#include <gtest/gtest.h>

#include <QImage>

#include "console/ui/skin/BitmapChangeColor.h"
#include "console/ui/skin/Couleur.h"
#include "console/ui/skin/UtilitairesCouleur.h"
#include "platform/gui/Graphiques.h"

using U = TUtilitairesCouleur;

TEST(CouleursHLS, ConversionsEtContraste)
{
  struct Cas
  {
    std::uint32_t Rrggbb;
    TypeCouleurHLS Hls;
    std::uint32_t Retour;
  };
  const Cas cas[] = {
      {0xFF0000, {0, 120, 240}, 0xFF0000},  {0x00FF00, {80, 120, 240}, 0x00FF00},
      {0x0000FF, {160, 120, 240}, 0x0000FF}, {0x000080, {160, 60, 240}, 0x000080},
      {0x808080, {160, 120, 0}, 0x7F7F7F},  {0xFFFFFF, {160, 240, 0}, 0xFFFFFF},
      {0x000000, {160, 0, 0}, 0x000000},    {0x336699, {140, 96, 120}, 0x336699},
  };
  for (const Cas& c : cas)
  {
    const TypeCouleurHLS h = CouleurVersHLS(CouleurHex(c.Rrggbb));
    EXPECT_EQ(h, c.Hls) << std::hex << c.Rrggbb << std::dec << " -> " << h.Teinte << "," << h.Luminance << ","
                        << h.Saturation;
    EXPECT_EQ(HLSVersCouleur(h), CouleurHex(c.Retour)) << std::hex << c.Rrggbb;
  }
  EXPECT_EQ(CouleurTexteContrastee(CouleurHex(0xFF0000)), clBlack);
  EXPECT_EQ(CouleurTexteContrastee(CouleurHex(0x000080)), clWhite);
  EXPECT_EQ(CouleurTexteContrastee(clWhite), clBlack);
  // Mid luminance: the hue decides (blue is above 120).
  EXPECT_EQ(CouleurTexteContrastee(CouleurHex(0x0000FF)), clWhite);
  EXPECT_EQ(CouleurHex(0x000000), AssombrirCouleur(CouleurHex(0x202020), 100));
  EXPECT_EQ(CouleurHex(0xFFFFFF), EclaircirCouleur(CouleurHex(0xE0E0E0), 100));
  EXPECT_EQ(CouleurVersHLS(EclaircirCouleur(CouleurHex(0x000080), 30)).Luminance, 90);
}

TEST(CouleursHSV, DeuxSens)
{
  struct Cas
  {
    std::uint32_t Rrggbb;
    double H, S, V;
  };
  const Cas cas[] = {
      {0xFF0000, 0, 100, 100},   {0x00FF00, 120, 100, 100}, {0x0000FF, 240, 100, 100},
      {0x808080, 0, 0, 50},      {0x000000, 0, 0, 0},       {0xFF8000, 30, 100, 100},
      {0x336699, 210, 67, 60},   {0xFF00FF, 300, 100, 100},
  };
  for (const Cas& c : cas)
  {
    double h, s, v;
    U::RGBtoHSV(CouleurHex(c.Rrggbb), h, s, v);
    EXPECT_EQ(h, c.H) << std::hex << c.Rrggbb;
    EXPECT_EQ(s, c.S) << std::hex << c.Rrggbb;
    EXPECT_EQ(v, c.V) << std::hex << c.Rrggbb;
  }
  EXPECT_EQ(U::HSVtoRGB(0, 100, 100), CouleurHex(0xFF0000));
  EXPECT_EQ(U::HSVtoRGB(120, 100, 100), CouleurHex(0x00FF00));
  EXPECT_EQ(U::HSVtoRGB(300, 100, 100), CouleurHex(0xFF00FF));
  // A hue just below 360 rounds to 360, which must come back as red, not magenta.
  {
    double h, s, v;
    U::RGBtoHSV(CouleurHex(0xFF0001), h, s, v);
    EXPECT_EQ(h, 360);
    EXPECT_EQ(U::HSVtoRGB(h, s, v), CouleurHex(0xFF0000));
  }
  EXPECT_EQ(U::HSVtoRGB(42, 0, 50), CouleurHex(0x808080));     // 127.5 rounds to the even 128
  EXPECT_EQ(U::HSVtoRGB(210, 67, 60), CouleurHex(0x326699));

  EXPECT_EQ(U::GetRGB(CouleurHex(0x123456)), 0x123456);
  EXPECT_EQ(U::SetRGB(0x123456), CouleurHex(0x123456));
  EXPECT_EQ(U::SetRGB(0x12, 0x34, 0x56), CouleurHex(0x123456));
  EXPECT_TRUE(U::EstUnNiveauDeGris(CouleurHex(0x7F7F7F)));
  EXPECT_FALSE(U::EstUnNiveauDeGris(CouleurHex(0x7F7F7E)));
  EXPECT_TRUE(U::CouleursIdentique(0x7F123456, 0x00123456));
}

TEST(CouleursCourbes, DroitesParMorceaux)
{
  TDroitesParMorceaux d;
  double y = -1;
  EXPECT_FALSE(d.CalculeYFromX(10, y));
  d.AjoutePoint(100, 50);
  EXPECT_FALSE(d.CalculeYFromX(10, y));
  d.AjoutePoint(0, 0);
  d.AjoutePoint(100, 80);  // same x: ignored
  EXPECT_EQ(d.NombrePoints(), 2);
  struct Cas
  {
    double X, Y;
  };
  for (const Cas c : {Cas{50, 25}, Cas{120, 60}, Cas{-20, -10}, Cas{0, 0}})
  {
    ASSERT_TRUE(d.CalculeYFromX(c.X, y));
    EXPECT_DOUBLE_EQ(y, c.Y) << c.X;
  }
  // A third point in the middle: the lines are rebuilt.
  d.AjoutePoint(50, 40);
  ASSERT_TRUE(d.CalculeYFromX(25, y));
  EXPECT_DOUBLE_EQ(y, 20);
  ASSERT_TRUE(d.CalculeYFromX(75, y));
  EXPECT_DOUBLE_EQ(y, 45);
  ASSERT_TRUE(d.CalculeYFromX(50, y));  // a point's x uses the segment on its right
  EXPECT_DOUBLE_EQ(y, 40);
}

namespace
{
void Peindre(TBitmap& B, int AX, int AY, std::uint32_t AArgb) { B.Image().setPixel(AX, AY, AArgb); }
std::uint32_t Lire(TBitmap& B, int AX, int AY) { return B.Image().pixel(AX, AY); }
}  // namespace

TEST(CouleursRecoloriage, MagentaGrisEtCache)
{
  TBitmap b(8, 2);
  const std::uint32_t couleurs[8] = {0xFFFF00FF, 0xFF808080, 0xFF0000FF, 0xFF000080,
                                     0xFFFFFFFF, 0xFF000000, 0x400000FF, 0xFF336699};
  for (int x = 0; x < 8; ++x)
  {
    Peindre(b, x, 0, couleurs[x]);
    Peindre(b, x, 1, couleurs[x]);
  }
  TBitmapChangeColor c;
  EXPECT_EQ(c.TransparentColor(), CouleurHex(0xFF00FF));
  c.AjouterCouleursEnCorrespondance(CouleurHex(0x0000FF), CouleurHex(0xFF0000));
  ASSERT_TRUE(c.ChangeImage(b));
  for (int y = 0; y < 2; ++y)
  {
    EXPECT_EQ(Lire(b, 0, y), 0xFFFF00FFu);  // transparent colour
    EXPECT_EQ(Lire(b, 1, y), 0xFF808080u);  // grey
    EXPECT_EQ(Lire(b, 2, y), 0xFFFF0000u);  // recorded pair
    EXPECT_EQ(Lire(b, 4, y), 0xFFFFFFFFu);
    EXPECT_EQ(Lire(b, 5, y), 0xFF000000u);
    EXPECT_EQ(Lire(b, 6, y), 0x40FF0000u);  // the alpha stays
  }
  // Navy: value 50 on the curve (0,0)-(100,100) stays 50, hue 0: dark red.
  EXPECT_EQ(Lire(b, 3, 0), 0xFF800000u);
  // Two colours needed the curves (navy and #336699), each once over both rows.
  EXPECT_EQ(c.NombreConversions(), 2);
  // A second picture with the same colours: nothing converted again.
  TBitmap b2(1, 1);
  Peindre(b2, 0, 0, 0xFF000080);
  ASSERT_TRUE(c.ChangeImage(b2));
  EXPECT_EQ(Lire(b2, 0, 0), 0xFF800000u);
  EXPECT_EQ(c.NombreConversions(), 2);

  TBitmap vide;
  EXPECT_FALSE(c.ChangeImage(vide));
}

TEST(CouleursRecoloriage, OptionsEtNoirCommeCible)
{
  TBitmap b(3, 1);
  Peindre(b, 0, 0, 0xFFFF00FF);
  Peindre(b, 1, 0, 0xFF808080);
  Peindre(b, 2, 0, 0xFF00FF00);
  TBitmapChangeColor c;
  c.SetTransparent(false);
  c.SetIgnoreNiveauxGris(false);
  c.SetChangeSeulementCouleursDuJeuDeCouleur(true);
  c.AjouterCouleursEnCorrespondance(CouleurHex(0xFF00FF), CouleurHex(0x0000FF));
  // Black is a target like any other.
  c.AjouterCouleursEnCorrespondance(CouleurHex(0x808080), clBlack);
  ASSERT_TRUE(c.ChangeImage(b));
  EXPECT_EQ(Lire(b, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(Lire(b, 1, 0), 0xFF000000u);
  EXPECT_EQ(Lire(b, 2, 0), 0xFF00FF00u);  // no pair: kept
  EXPECT_EQ(c.NombreConversions(), 0);
}

TEST(CouleursRecoloriage, CouleurDominante)
{
  TBitmap b(4, 2);
  const std::uint32_t px[8] = {0xFF0000FF, 0xFF0000FF, 0x000000FF, 0xFF00FF00,
                               0xFF123456, 0xFF123456, 0xFF123456, 0xFF00FF00};
  for (int i = 0; i < 8; ++i) Peindre(b, i % 4, i / 4, px[i]);
  // Blue (alpha ignored) reaches 3 before #123456 does: the tie keeps the first.
  EXPECT_EQ(U::CouleurDominante(b), CouleurHex(0x0000FF));
  Peindre(b, 0, 0, 0xFF123456);
  EXPECT_EQ(U::CouleurDominante(b), CouleurHex(0x123456));
}

// WCAG's own reference points, and a colour brought to a ratio: kept when it reads already,
// else moved the way that can reach the ratio (lighter on a dark background, darker on a
// light one, darker on a mid grey white cannot reach).
TEST(CouleursContraste, RatiosEtCouleurLisible)
{
  EXPECT_NEAR(U::Contraste(clBlack, clWhite), 21.0, 1e-9);
  EXPECT_NEAR(U::Contraste(clWhite, clWhite), 1.0, 1e-9);
  EXPECT_NEAR(U::Contraste(CouleurHex(0x767676), clWhite), 4.54, 0.01);
  struct Cas
  {
    std::uint32_t Voulue, Fond;
    double Ratio;
    int Sens;  // 0 kept, 1 lighter, -1 darker
  };
  const Cas cas[] = {
      {0x6B6E77, 0xFFFFFF, 4.5, 0},  // already 5.1:1
      {0x808080, 0x000000, 4.5, 0},
      {0x808080, 0x2B2D31, 7.0, 1},
      {0x6B6E77, 0xEDEDED, 7.0, -1},
      {0x808080, 0x808080, 4.5, -1},  // white reaches only 3.9:1 on it
  };
  for (const Cas& c : cas)
  {
    const TColor v = CouleurHex(c.Voulue), f = CouleurHex(c.Fond);
    const TColor r = U::CouleurLisible(v, f, c.Ratio);
    EXPECT_GE(U::Contraste(r, f), c.Ratio) << std::hex << c.Voulue << " sur " << c.Fond;
    const int sens = r == v ? 0 : U::Luminance(r) > U::Luminance(v) ? 1 : -1;
    EXPECT_EQ(sens, c.Sens) << std::hex << c.Voulue << " sur " << c.Fond;
  }
}
