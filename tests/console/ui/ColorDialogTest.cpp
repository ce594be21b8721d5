#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "console/ui/controls/KVNumericEdit.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/forms/KVColorDialog.h"
#include "framework/core/Exceptions.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// Runs the dialog: AAction inspects it once shown, then it closes with AResultat.
bool LancerCouleur(TKVColorDialog& ADialogue, const std::function<void(TKVPickColorDialog&)>& AAction,
                   TModalResult AResultat = mrOk)
{
  return ADialogue.Execute([&](TKVPickColorDialog* D) {
    QTimer::singleShot(0, D, [D, &AAction, AResultat] {
      if (AAction) AAction(*D);
      D->SetModalResult(AResultat);
    });
  });
}

QColor CouleurLibelle(QLabel* ALibelle) { return ALibelle->palette().color(QPalette::Window); }
QColor EnQ(TColor A) { return QColor(RougeDe(A), VertDe(A), BleuDe(A)); }
std::vector<std::string> Attendues(const std::vector<std::string>& ADebut)
{
  std::vector<std::string> r = ADebut;
  for (std::size_t i = r.size(); i < 16; ++i) r.push_back(std::string("Color") + static_cast<char>('A' + i) + "=00FFFFFF");
  return r;
}
}  // namespace

// A palette colour: its cell outlined in white on the palette shown, the fields read it.
TEST(KVColorDialog, CouleurDeLaPaletteEntoureeEtLue)
{
  TKVColorDialog d;
  d.SetColor(CouleurHex(0xFFED00));
  bool vu = false;
  EXPECT_TRUE(LancerCouleur(d, [&](TKVPickColorDialog& D) {
    vu = true;
    EXPECT_EQ(D.Champ(3)->GetValue(), 255);
    EXPECT_EQ(D.Champ(4)->GetValue(), 237);
    EXPECT_EQ(D.Champ(5)->GetValue(), 0);
    const auto& cellules = D.Cellules();
    ASSERT_EQ(cellules.size(), 61u);
    const auto it = std::find_if(cellules.begin(), cellules.end(), [](const auto& C) { return C.FColor == CouleurHex(0xFFED00); });
    ASSERT_NE(it, cellules.end());
    // Row 4, third cell: x = 13 + 2 × 26, y = 63; its left edge outlined, its middle filled.
    const TPoint bord = it->FPoints[0];
    EXPECT_EQ(bord.X, 65);
    EXPECT_EQ(D.ImagePalette().Pixel(bord.X, bord.Y + 7), clWhite);
    EXPECT_EQ(D.ImagePalette().Pixel(bord.X + 12, bord.Y + 14), CouleurHex(0xFFED00));
    // Another cell is not outlined.
    EXPECT_EQ(D.ImagePalette().Pixel(cellules[0].FPoints[0].X, cellules[0].FPoints[0].Y + 7), cellules[0].FColor);
    // The picture on screen at 96 DPI is the palette itself.
    if (D.ImgPolygon()->width() == TKVPickColorDialog::LARGEUR_PALETTE)
    {
      const QImage ecran = D.ImgPolygon()->grab().toImage();
      const double r = ecran.devicePixelRatio();
      EXPECT_EQ(ecran.pixelColor(int((bord.X + 0.5) * r), int((bord.Y + 7.5) * r)), QColor(255, 255, 255));
    }
    EXPECT_EQ(CouleurLibelle(D.LblNewClr()), QColor(0xFF, 0xED, 0x00));
    EXPECT_EQ(CouleurLibelle(D.LblOldClr()), QColor(0xFF, 0xED, 0x00));
  }));
  EXPECT_TRUE(vu);
  EXPECT_EQ(d.Color(), CouleurHex(0xFFED00));
}

// The custom colours: duplicates and entries without "=" skipped; cancel keeps everything;
// OK writes the sixteen slots, free ones white.
TEST(KVColorDialog, CouleursPersonnalisees)
{
  TKVColorDialog d;
  d.SetColor(CouleurHex(0x00FF00));
  const std::vector<std::string> depart = {"ColorA=000000FF", "ColorB=000000FF", "sans egal", "=00123456",
                                           "ColorE=0000FF00", "ColorF=00ABCDEF"};
  d.SetCustomColors(depart);
  EXPECT_FALSE(LancerCouleur(d, [&](TKVPickColorDialog& D) {
    EXPECT_EQ(D.CouleurPerso(0), 0x0000FF);
    EXPECT_EQ(D.CouleurPerso(1), 0x00FF00);
    EXPECT_EQ(D.CouleurPerso(2), 0xABCDEF);
    EXPECT_EQ(D.CouleurPerso(3), clWhite);
    EXPECT_TRUE(D.PersoMarque(1)) << "the slot holding the colour is marked";
    EXPECT_FALSE(D.PersoMarque(0));
    D.ChoisirPerso(0);
  }, mrCancel));
  EXPECT_EQ(d.Color(), CouleurHex(0x00FF00));
  EXPECT_EQ(d.CustomColors(), depart);

  EXPECT_TRUE(LancerCouleur(d, [&](TKVPickColorDialog& D) {
    D.ChoisirPerso(2);
    D.ChoisirPerso(5);  // free: nothing
  }));
  EXPECT_EQ(d.Color(), 0xABCDEF);
  EXPECT_EQ(d.CustomColors(), Attendues({"ColorA=000000FF", "ColorB=0000FF00", "ColorC=00ABCDEF"}));
}

// A custom colour that is no number raises before the dialog shows; nothing changes.
TEST(KVColorDialog, TexteMalFormeLeveAvantOuverture)
{
  TKVColorDialog d;
  d.SetColor(CouleurHex(0x123456));
  const std::vector<std::string> depart = {"ColorA=000000FF", "ColorB=00XYZ"};
  d.SetCustomColors(depart);
  bool montre = false;
  EXPECT_THROW(d.Execute([&](TKVPickColorDialog*) { montre = true; }), EConvertError);
  EXPECT_FALSE(montre);
  EXPECT_EQ(d.Color(), CouleurHex(0x123456));
  EXPECT_EQ(d.CustomColors(), depart);
}

// Adding a custom colour: to the first free slot, never twice, slot 16 when all are taken.
TEST(KVColorDialog, AjoutCouleurPerso)
{
  TKVColorDialog d;
  std::vector<std::string> pleines;
  for (int i = 0; i < 16; ++i)
  {
    char t[32];
    std::snprintf(t, sizeof t, "Color%c=%.8X", 'A' + i, 0x010101 * (i + 1));
    pleines.emplace_back(t);
  }
  d.SetCustomColors(pleines);
  EXPECT_TRUE(LancerCouleur(d, [&](TKVPickColorDialog& D) {
    EXPECT_EQ(D.CouleurPerso(15), 0x101010);
    D.ChoisirPointPalette(D.Cellules()[0].FPoints[0].X + 12, D.Cellules()[0].FPoints[0].Y + 14);
    EXPECT_EQ(D.GetNouvelleCouleur(), CouleurHex(0xC34C1F));
    D.BtnAddPerso()->click();
    EXPECT_EQ(D.CouleurPerso(15), CouleurHex(0xC34C1F));
    EXPECT_TRUE(D.PersoMarque(15));
    EXPECT_EQ(D.CouleurPerso(14), 0x0F0F0F);
    D.BtnAddPerso()->click();
    EXPECT_EQ(D.CouleurPerso(14), 0x0F0F0F) << "already there: nothing";
  }));
  EXPECT_EQ(d.CustomColors()[15], "ColorP=001F4CC3");
}

// The field chosen at luminance 200: the label shows the field's pixel (luminance 120), the
// fields hold hue, saturation, luminance 200 and that colour's RGB; markers on the field.
TEST(KVColorDialog, ChampTeinteSaturationALuminance200)
{
  TKVPickColorDialog D;
  D.Deployer();
  D.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&D));
  D.Champ(2)->SetValue(200);
  EXPECT_EQ(D.TSL().Luminance, 200);
  QWidget* mire = D.ImgMireHSL();
  // 60, 90 in the field's own pixels.
  const QPoint point(60 * mire->width() / 240, 90 * mire->height() / 240);
  QTest::mouseClick(mire, Qt::LeftButton, {}, point);
  const int x = point.x() * 240 / mire->width(), y = point.y() * 240 / mire->height();
  TypeCouleurHLS champ;
  champ.Teinte = static_cast<std::uint16_t>(x);
  champ.Luminance = 120;
  champ.Saturation = static_cast<std::uint16_t>(240 - y);
  EXPECT_EQ(CouleurLibelle(D.LblNewClr()), EnQ(HLSVersCouleur(champ)));
  EXPECT_EQ(D.Champ(0)->GetValue(), x);
  EXPECT_EQ(D.Champ(1)->GetValue(), 240 - y);
  EXPECT_EQ(D.Champ(2)->GetValue(), 200);
  champ.Luminance = 200;
  const TColor rgb = HLSVersCouleur(champ);
  EXPECT_EQ(D.Champ(3)->GetValue(), RougeDe(rgb));
  EXPECT_EQ(D.Champ(4)->GetValue(), VertDe(rgb));
  EXPECT_EQ(D.Champ(5)->GetValue(), BleuDe(rgb));
  // The cross: white arms outlined in black, a gap at the point.
  const std::int32_t a = ScaleToDPI(7), b = ScaleToDPI(3);
  EXPECT_EQ(D.ImageMire().Pixel(x - b - a / 2, y), clWhite);
  EXPECT_EQ(D.ImageMire().Pixel(x - a - b, y), clBlack);
  EXPECT_NE(D.ImageMire().Pixel(x, y), clWhite);
  // The luminance bar follows the hue and saturation; the arrow the luminance.
  champ.Luminance = 240 - 100;
  EXPECT_EQ(D.ImageDegrade().Pixel(6, 100), HLSVersCouleur(champ));
  EXPECT_EQ(D.HautFleche(), (240 - 200) * D.PanelDegradeL()->height() / 240);
  D.ChoisirLuminance(D.PanelDegradeL()->height() / 2);
  EXPECT_EQ(D.TSL().Luminance, 120);
  EXPECT_EQ(D.Champ(2)->GetValue(), 120);
}

// The dialog's form: collapsed to the custom colours, wider once expanded; help hidden.
TEST(KVColorDialog, ReplieEtDeploye)
{
  TKVColorDialog d;
  d.SetOptions(cdFullOpen | cdShowHelp);
  EXPECT_TRUE(LancerCouleur(d, [&](TKVPickColorDialog& D) {
    EXPECT_TRUE(D.Deploye());
    EXPECT_FALSE(D.BtnOpenPerso()->isEnabled());
    EXPECT_TRUE(D.BtnHelp()->isVisible());
    // Kept within the work area of a small screen.
    if (D.GetZoneTravail().Width() > D.PanelArrow()->geometry().right() + 10)
    {
      EXPECT_GT(D.width(), D.PanelArrow()->geometry().right());
    }
    EXPECT_EQ(D.Caption(), "Choix de couleur");
  }));
  TKVPickColorDialog D;
  EXPECT_FALSE(D.Deploye());
  EXPECT_EQ(D.width(), D.PanelPerso()->geometry().right() + 1);
  EXPECT_EQ(D.GetNouvelleCouleur(), RGB(255, 0, 0));
}
