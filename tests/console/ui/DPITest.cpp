#include <gtest/gtest.h>

#include <QWidget>

#include <cstdlib>

#include "console/ui/draw/KVDPI.h"
#include "console/ui/forms/KVSkinForm.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/OptionsKovalin.h"
#include "platform/gui/Ecran.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// A control whose screen the test chooses (a move to another monitor).
class TControleEcran : public QWidget, public TKVControle
{
  KV_CLASSE(TControleEcran, TKVControle)
  TControleEcran() : TKVControle(this) {}
  std::int32_t CurrentPPI() const override { return PPI; }
  std::int32_t PPI = 96;
};
KV_CLASSE_IMPL(TControleEcran)
}  // namespace

// CTest runs this program at 96 DPI and again at 144.
TEST(DPI, MiseALEchelleSelonLeDPICourant)
{
  ASSERT_EQ(Ecran::FormePrincipale(), nullptr);
  const std::int32_t dpi = DPICourant();
  // Without a main form the screen's DPI serves.
  EXPECT_EQ(dpi, Ecran::PixelsPerInch());
  if (const char* force = std::getenv("QT_FONT_DPI"))
  {
    EXPECT_EQ(dpi, std::atoi(force));
  }
  EXPECT_EQ(EstHautDPI(), dpi > 96);
  EXPECT_EQ(ScaleToDPI(20), static_cast<std::int32_t>(20.0 * dpi / 96));
  EXPECT_EQ(HauteurStandardDPI(), ScaleToDPI(20));
  if (dpi == 144)
  {
    EXPECT_EQ(ScaleToDPI(20), 30);
  }
  else if (dpi == 96)
  {
    EXPECT_EQ(ScaleToDPI(20), 20);
    EXPECT_EQ(ScaleToFontHeight(37), 37);
  }
  EXPECT_GT(HauteurCocheMenuDPI(), 0);
}

TEST(DPI, ScaleToGivenDPI)
{
  struct
  {
    std::int32_t Valeur, Dpi, Attendu;
  } cas[] = {{20, 96, 20}, {20, 144, 30}, {13, 120, 16}, {7, 120, 8}, {0, 144, 0}, {-10, 144, -15}, {100, 72, 75}};
  for (const auto& c : cas) EXPECT_EQ(ScaleToGivenDPI(c.Valeur, c.Dpi), c.Attendu) << c.Valeur << " @" << c.Dpi;
}

TEST(DPI, HauteurDePoliceAuDessusDe96)
{
  if (!EstHautDPI())
  {
    // At 96 DPI and below the value comes back untouched, whatever the font.
    for (std::int32_t v : {0, 1, 14, 1000}) EXPECT_EQ(ScaleToFontHeight(v), v);
    return;
  }
  // Scaled by the measured height of "0" over 14: grows with the DPI.
  EXPECT_GT(ScaleToFontHeight(140), 140);
  EXPECT_LE(ScaleToFontHeight(140), 140 * 2);
}

TEST(DPI, LaFormePrincipaleDonneLeDPI)
{
  TKVSkinForm forme;
  Ecran::DefinirFormePrincipale(&forme);
  EXPECT_EQ(DPICourant(), forme.logicalDpiX());
  Ecran::DefinirFormePrincipale(nullptr);
}

TEST(DPI, TailleCibleSuitLeDPIDuControle)
{
  TControleEcran c;
  TypeTailleCibleDPI t(&c);
  EXPECT_EQ(t.PPILargeur(), 96);
  EXPECT_EQ(t.GetLargeur(), 0);
  t.SetLargeur(100);
  t.SetHauteur(40);
  EXPECT_EQ(t.GetLargeur(), 100);
  c.PPI = 144;  // moved to a 144-DPI monitor
  EXPECT_EQ(t.GetLargeur(), 150);
  EXPECT_EQ(t.GetHauteur(), 60);
  // Set there, read back there and at 96.
  t.SetLargeur(30);
  EXPECT_EQ(t.PPILargeur(), 144);
  EXPECT_EQ(t.GetLargeur(), 30);
  c.PPI = 96;
  EXPECT_EQ(t.GetLargeur(), 20);
}

TEST(DPI, TailleCibleEnConception)
{
  TControleEcran c;
  c.InclureEtat(csDesigning);
  TypeTailleCibleDPI t(&c);
  t.SetLargeur(100);
  EXPECT_EQ(t.PPILargeur(), 0);
  c.PPI = 144;
  EXPECT_EQ(t.GetLargeur(), 100);
  // Once running, a size set at design time was designed at 96: it scales, and a
  // stored DPI of 0 never divides.
  c.ExclureEtat(csDesigning);
  EXPECT_EQ(t.GetLargeur(), 150);
}

TEST(DPI, PreparationDesControles)
{
  PreparerControleSkin(nullptr, seBorder);
  PreparerControleSkinTailleDefaut(nullptr, seBorder);
  PreparerBoutonSkin(nullptr);

  TControleEcran c;
  c.SetBounds(5, 7, 10, 10);
  PreparerControleSkinTailleDefaut(&c, seFont | seBorder);
  EXPECT_FALSE(c.ParentBackground());
  EXPECT_FALSE(c.DoubleBuffered());
  EXPECT_FALSE(c.ParentDoubleBuffered());
  EXPECT_EQ(c.StyleElements(), seFont | seBorder);
  EXPECT_EQ(c.Widget()->geometry(), QRect(5, 7, 60, 20));
  PreparerBoutonSkin(&c);
  EXPECT_EQ(c.StyleElements(), seClient | seBorder);
  EXPECT_EQ(c.Widget()->geometry(), QRect(5, 7, 69, 22));
}

TEST(DPI, AspectStandardDUneForme)
{
  const bool avant = OptionsLibrairies.GestionThemesVCL.ModeSombre;
  for (bool sombre : {false, true})
  {
    OptionsLibrairies.GestionThemesVCL.ModeSombre = sombre;
    TKVSkinForm forme;
    AppliquerAspectStandard(&forme);
    EXPECT_EQ(forme.Color(), sombre ? clBlack : CouleurHex(0xF8F8F8));
    EXPECT_EQ(forme.StyleElements(), seBorder);
    EXPECT_FALSE(forme.ParentBackground());
    EXPECT_EQ(forme.PixelsPerInch(), 96);
    EXPECT_EQ(forme.Font().Name(), "Arial");
    EXPECT_EQ(forme.Font().Height(), -ScaleToDPI(11));
    EXPECT_EQ(forme.Font().Color(), CouleurTexte(true));
  }
  OptionsLibrairies.GestionThemesVCL.ModeSombre = avant;
}
