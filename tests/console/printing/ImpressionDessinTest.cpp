/*
 * Checks the conversion of physical lengths into printer and screen pixels, and the placing of
 * text, frames and pictures on a canvas, against values worked out by hand or from measured text.
 * Text layout is tested on a canvas that records its writes, so strings, positions and font
 * heights can be compared; rotated text, frames and pictures go to a real bitmap whose pixels are
 * read back. Several tests walk a table of cases and name the failing case in the message. The
 * current converter and the current printer outlive a test, so the tests that change them put them
 * back at their end.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPdfWriter>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "console/printing/ConvertisseurUnitesImp.h"
#include "console/printing/ImpressionDessin.h"
#include "console/ui/draw/KVPNGImage.h"
#include "platform/gui/Graphiques.h"
#include "tests/console/ServeurCupsEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

#include <QPrinter>

namespace impression_dessin_test
{
// A canvas that keeps what is written instead of drawing it; text is measured as on a
// 600 dpi device.
struct DessinTest_Ecrit
{
  std::int32_t X, Y;
  std::string Texte;
  // Signed font height at the moment of the write. It is negative here, as set by SetHeight(-20),
  // so tests interested only in the size take its absolute value.
  std::int32_t Hauteur;
};

// Only TextOut is replaced; the measuring methods stay those of TCanvas, so the widths the tests
// compute are the ones the drawing code sees.
class DessinTest_Canevas : public TCanvas
{
public:
  DessinTest_Canevas() : TCanvas(TSansSupport{600})
  {
    // A fixed-pitch font lets every expected width be written as a number of characters times
    // Car().
    Font().SetName("DejaVu Sans Mono");
    // The size of 20 pixels is the base of later expectations, such as the line height of 20 + 2
    // in the multiline test.
    Font().SetHeight(-20);
  }
  void TextOut(std::int32_t AX, std::int32_t AY, const std::string& ATexte) override
  {
    Ecrits.push_back({AX, AY, ATexte, Font().Height()});
    // Checked on each write, so every test using this canvas also verifies that the brush was made
    // clear before the text went out.
    EXPECT_EQ(Brush().Style, bsClear) << "texte écrit sur un fond opaque";
  }
  // The width of one character of the fixed-pitch font.
  std::int32_t Car() { return TextWidth("M"); }
  std::vector<DessinTest_Ecrit> Ecrits;
};

// ---------------------------------------------------------------------------
// Converter

TEST(ConvertisseurUnitesImp, ValeursA600Dpi)
{
  const TConvertisseurUnitesImp c(ghcManuel);
  // Fatal on purpose: every number below supposes 600 pixels an inch.
  ASSERT_EQ(c.PixelsPerInchPrinter(), (TSize{600, 600}));
  struct Cas
  {
    const char* Nom;
    std::int32_t Obtenu, Attendu;
  } cas[] = {
      {"1 cm en X", c.CentimetresEnPixelsX(1), 236},          // 236.22
      {"1 cm en Y", c.CentimetresEnPixelsY(1), 236},
      {"21 cm", c.CentimetresEnPixelsX(21), 4961},            // 4960.63
      {"29,7 cm", c.CentimetresEnPixelsY(29.7), 7016},        // 7015.75
      {"2100 dixièmes de mm", c.Convert10eMillimetresEnPixelsX(2100), 4961},
      {"15 dixièmes de mm", c.Convert10eMillimetresEnPixelsY(15), 35},  // 35.43
      {"1 pouce", c.InchesEnPixelsX(1), 600},
      {"8,27 pouces", c.InchesEnPixelsY(8.27), 4962},
      {"8 points", c.PicasEnPixelsY(8), 67},                  // 66.67
      {"12 points", c.PicasEnPixelsY(12), 100},
      {"0 point", c.PicasEnPixelsY(0), 0},
      {"-1 cm", c.CentimetresEnPixelsX(-1), -236},
  };
  for (const Cas& k : cas) EXPECT_EQ(k.Obtenu, k.Attendu) << k.Nom;
  // 2970 pixels / 600 = 4.95 inches, and 4.95 x 254 = 1257.3. The result stays a real number, with
  // no rounding.
  EXPECT_DOUBLE_EQ(c.PixelsEnMillimetresX(2970), 1257.3);  // tenths of a millimetre: 254, not 25.4
  EXPECT_DOUBLE_EQ(c.PixelsEnMillimetresY(600), 254.0);
}

TEST(ConvertisseurUnitesImp, DemisArrondisAuPairEtEcran)
{
  TConvertisseurUnitesImp c(ghcManuel);
  // Tiny resolutions make exact halves: 1.25 x 2 = 2.5 goes to 2 and 1.75 x 2 = 3.5 goes to 4.
  // Rounding halves upwards would give 3 for the first. Different values for the two axes show
  // which one a conversion used.
  c.SetPixelsPerInchPrinter(TSize{2, 4});
  EXPECT_EQ(c.PixelsPerInchPrinter(), (TSize{2, 4}));
  EXPECT_EQ(c.InchesEnPixelsX(1.25), 2);  // 2.5
  EXPECT_EQ(c.InchesEnPixelsX(1.75), 4);  // 3.5
  EXPECT_EQ(c.InchesEnPixelsY(0.625), 2);  // 2.5, the vertical resolution
  // A resolution of nothing is refused: conversions would divide by zero.
  c.SetPixelsPerInchPrinter(TSize{0, 600});
  EXPECT_EQ(c.PixelsPerInchPrinter(), (TSize{2, 4}));

  const TConvertisseurUnitesImp m(ghcManuel);
  // Read from the converter instead of written as a constant, because the screen resolution
  // depends on the machine and the Qt platform in use.
  const std::int32_t ecran = m.ResolutionEcran().cx;
  ASSERT_GT(ecran, 0);
  // Here 254 counts whole millimetres: 25.4 cm, or 10 inches, so the result is ten times the
  // screen resolution, for example 960 at 96 dpi.
  EXPECT_EQ(m.MillimetresEnPixelsEcranX(254), std::lrint(254 * 0.1 * ecran * 0.3937007874015748));
  // Screen pixels come back as true millimetres, 25.4 an inch, whereas PixelsEnMillimetresX gives
  // tenths, 254 an inch.
  EXPECT_NEAR(m.PixelsEcranXEnMillimetres(ecran), 25.4, 1e-9);
  // The horizontal resolution also serves for the vertical check, so the expectation supposes a
  // screen with equal resolutions on both axes.
  EXPECT_NEAR(m.PixelsEcranYEnMillimetres(2 * ecran), 50.8, 1e-9);
  // 600 printer pixels are one inch at the default resolution, and one inch on the screen is its
  // resolution in pixels.
  EXPECT_EQ(m.PixelsEnPixelsEcranX(600), ecran);
  EXPECT_EQ(m.PixelsEnPixelsEcranY(6000), 10 * ecran);
}

TEST(ConvertisseurUnitesImp, ResolutionSelonLeGenre)
{
  QImage image(10, 10, QImage::Format_RGB32);
  // Qt stores dots per metre: 11811 x 0.0254 = 299.9994, read as 300. The vertical value differs
  // so that swapped axes would be noticed.
  image.setDotsPerMeterX(11811);  // 300 dpi
  image.setDotsPerMeterY(5906);   // 150 dpi
  // The writer only lends its resolution; it needs a destination, and nothing has to be kept.
  QPdfWriter pdf(QStringLiteral("/dev/null"));
  pdf.setResolution(1200);

  const TConvertisseurUnitesImp specifique(ghcSpecifique, &image);
  EXPECT_EQ(specifique.PixelsPerInchPrinter(), (TSize{300, 150}));
  EXPECT_EQ(specifique.CentimetresEnPixelsX(1), 118);
  EXPECT_EQ(specifique.CentimetresEnPixelsY(1), 59);
  EXPECT_EQ(TConvertisseurUnitesImp(ghcSpecifique, &pdf).PixelsPerInchPrinter(), (TSize{1200, 1200}));
  EXPECT_EQ(TConvertisseurUnitesImp(ghcImprimante, &pdf).PixelsPerInchPrinter(), (TSize{1200, 1200}));
  // A device given to the screen kind takes precedence over the screen; without one, as just
  // below, the screen's own resolution is used. The manual kind ignores its device and keeps 600.
  EXPECT_EQ(TConvertisseurUnitesImp(ghcEcran, &image).PixelsPerInchPrinter(), (TSize{300, 150}));

  const TConvertisseurUnitesImp ecran(ghcEcran);
  EXPECT_EQ(ecran.PixelsPerInchPrinter(), TConvertisseurUnitesImp::PixelsPerInchScreen());
  EXPECT_EQ(TConvertisseurUnitesImp(ghcManuel, &image).PixelsPerInchPrinter(), (TSize{600, 600}));

  // Only a converter given by hand takes a resolution.
  TConvertisseurUnitesImp imprimante(ghcImprimante, &pdf);
  imprimante.SetPixelsPerInchPrinter(TSize{72, 72});
  EXPECT_EQ(imprimante.PixelsPerInchPrinter(), (TSize{1200, 1200}));
  TConvertisseurUnitesImp s(ghcSpecifique, &image);
  s.SetPixelsPerInchPrinter(TSize{72, 72});
  EXPECT_EQ(s.PixelsPerInchPrinter(), (TSize{300, 150}));
}

// A printer converter without a device asks the current printer, of a print service of
// the test's own.
TEST(ConvertisseurUnitesImp, ImprimanteCouranteOuDefaut)
{
  serveur_cups_essai::TServeurCups serveur;
  // The test is skipped, not failed, on a machine where the private print service cannot start.
  if (!serveur.Demarre()) GTEST_SKIP() << "Pas de service d'impression privé : " << serveur.Raison();
  TImprimante& imprimante = TImprimante::Courante();
  EXPECT_EQ(imprimante.Peripherique(), nullptr);
  EXPECT_EQ(TConvertisseurUnitesImp(ghcImprimante).PixelsPerInchPrinter(), (TSize{600, 600}));

  ASSERT_TRUE(serveur.AjouterQueue("KvDessin"));
  // No queue was selected by the test: the one just added is picked up by itself.
  QPrinter* peripherique = imprimante.Peripherique();
  ASSERT_NE(peripherique, nullptr);
  EXPECT_EQ(peripherique->printerName().toStdString(), "KvDessin");
  EXPECT_EQ(imprimante.Peripherique(), peripherique);  // kept while the same queue is selected
  const TSize resolution = TConvertisseurUnitesImp(ghcImprimante).PixelsPerInchPrinter();
  // Compared with the device's own answer, since the resolution depends on the queue and not on
  // this code.
  EXPECT_EQ(resolution, (TSize{peripherique->logicalDpiX(), peripherique->logicalDpiY()}));
  EXPECT_GT(resolution.cx, 0);

  // Printing switched off: no printer is asked.
  imprimante.SetImpressionDesactivee(true);
  EXPECT_EQ(TConvertisseurUnitesImp(ghcImprimante).PixelsPerInchPrinter(), (TSize{600, 600}));
  // Printing is switched on again and the queue removed so that later tests find the printer
  // object as it was.
  imprimante.SetImpressionDesactivee(false);
  ASSERT_TRUE(serveur.RetirerQueue("KvDessin"));
  EXPECT_EQ(imprimante.Peripherique(), nullptr);
}

TEST(ConvertisseurUnitesImp, ConvertisseurCourantEtFixerPolice)
{
  // Clears whatever converter an earlier test may have left, since the current one is shared.
  LibererConvertisseurCourant();
  EXPECT_EQ(ConvertisseurCourant(), nullptr);
  TFont police;
  // Between generations the default resolution holds.
  TDessinImp::FixerPolice(police, "Liberation Serif", 8);
  EXPECT_EQ(police.Name(), "Liberation Serif");
  // 8 points / 72 x 600 = 66.67, rounded to 67 and made negative, the sign used for font heights
  // here.
  EXPECT_EQ(police.Height(), -67);

  auto convertisseur = std::make_unique<TConvertisseurUnitesImp>(ghcManuel);
  convertisseur->SetPixelsPerInchPrinter(TSize{300, 300});
  // Ownership passes to the shared holder; the local pointer is empty afterwards and must not be
  // used.
  DefinirConvertisseurCourant(std::move(convertisseur));
  ASSERT_NE(ConvertisseurCourant(), nullptr);
  TDessinImp::FixerPolice(police, "Liberation Sans", 8);
  EXPECT_EQ(police.Height(), -33);  // 33.33
  // Leaves no 300 dpi converter behind, which would change the font heights computed by later
  // tests.
  LibererConvertisseurCourant();
  EXPECT_EQ(ConvertisseurCourant(), nullptr);
}

// ---------------------------------------------------------------------------
// Fonts

TEST(DessinImp, AdapterResolutionFontGardeLesPoints)
{
  TFont police;
  police.SetPixelsPerInch(96);
  police.SetSize(8);
  // The answer tells whether the font was changed: false when it already has the resolution asked
  // for.
  EXPECT_FALSE(TDessinImp::AdapterResolutionFont(96, police));
  EXPECT_TRUE(TDessinImp::AdapterResolutionFont(600, police));
  EXPECT_EQ(police.PixelsPerInch(), 600);
  EXPECT_EQ(police.Size(), 8);
  // Computed from the points: 8 x 600 / 72 = 66.67. Scaling a height already rounded to 11 pixels
  // at 96 dpi would give 69 instead.
  EXPECT_EQ(police.Height(), -67);
}

TEST(DessinImp, PoliceInclineeCopieLeModele)
{
  TFont modele;
  modele.SetName("DejaVu Sans");
  modele.SetPixelsPerInch(600);
  modele.SetHeight(-40);
  modele.SetStyle(fsBold | fsItalic);
  modele.SetColor(RGB(200, 0, 0));
  // The orientation is in tenths of a degree, so 900 is a quarter turn anticlockwise. The result
  // is a separate font owned by the caller, and the model keeps its orientation of 0.
  const std::unique_ptr<TFont> inclinee = TDessinImp::CreerPoliceInclinee(modele, 900);
  EXPECT_EQ(inclinee->Orientation(), 900);
  EXPECT_EQ(inclinee->Height(), -40);
  EXPECT_EQ(inclinee->Name(), "DejaVu Sans");
  EXPECT_EQ(inclinee->Style(), fsBold | fsItalic);
  EXPECT_EQ(inclinee->Color(), RGB(200, 0, 0));
  EXPECT_EQ(inclinee->PixelsPerInch(), 600);
  EXPECT_EQ(modele.Orientation(), 0);

  // Turned a quarter, a line of text stands upright, rising from where it starts.
  TBitmap bitmap(200, 400);
  // A real bitmap is needed here, because the recording canvas draws no pixels.
  TCanvas& c = bitmap.Canvas();
  c.Brush() = TBrush{clWhite, bsSolid};
  c.FillRect(Rect(0, 0, 200, 400));
  c.Font() = *inclinee;
  c.Font().SetColor(clBlack);
  c.Brush().Style = bsClear;
  c.TextOut(50, 350, "MMMMMMMM");
  // Starts inside out so that the first dark pixel sets all four edges. If none is found, Right
  // stays below Left and the assertion after the loops fails.
  TRect encre{1000, 1000, -1, -1};
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 200; ++x)
      if (qGray(bitmap.Image().pixel(x, y)) < 128)
      {
        encre.Left = std::min(encre.Left, x);
        encre.Top = std::min(encre.Top, y);
        // Right and Bottom are exclusive, hence the + 1; otherwise the width and height would be
        // one pixel short.
        encre.Right = std::max(encre.Right, x + 1);
        encre.Bottom = std::max(encre.Bottom, y + 1);
      }
  ASSERT_GT(encre.Right, encre.Left) << "rien d'écrit";
  EXPECT_GT(encre.Height(), 3 * encre.Width());
  // Bottom being exclusive, 351 means that the lowest inked row is at most 350, the row where the
  // text starts.
  EXPECT_LE(encre.Bottom, 351);
  EXPECT_GE(encre.Left, 50);
}

// ---------------------------------------------------------------------------
// Text on one line

TEST(DessinImp, CouperTexte)
{
  DessinTest_Canevas c;
  const std::int32_t w = c.Car();
  ASSERT_GT(w, 0);
  // The table below counts widths in characters, which means nothing if the font found is not
  // fixed-pitch.
  ASSERT_EQ(c.TextWidth("ABCD"), 4 * w) << "la police d'essai doit être à chasse fixe";
  // The marker counts in the width: in four characters, "ABCDEF" keeps three letters and ".", but
  // only one letter before "...". Text that fits exactly gets no marker, and half a character of
  // spare room adds nothing.
  struct Cas
  {
    const char* Texte;
    std::int32_t Largeur;
    const char* Marqueur;
    const char* Attendu;
  } cas[] = {
      {"ABCDEF", 4 * w, ".", "ABC."},
      {"ABCDEF", 4 * w + w / 2, ".", "ABC."},
      {"ABCD", 4 * w, ".", "ABCD"},
      {"ABCDEF", 4 * w, "...", "A..."},
      {"ABCDEF", 0, ".", "."},  // the marker alone at worst
      {"", 0, ".", ""},
      {"ABCDEF", 3 * w, "", "ABC"},
      {"éèàùçô", 4 * w, ".", "éèà."},  // characters, never bytes of one
  };
  for (const Cas& k : cas)
    EXPECT_EQ(TDessinImp::CouperTexte(c, k.Largeur, k.Texte, k.Marqueur), k.Attendu)
        << k.Texte << " en " << k.Largeur;
}

TEST(DessinImp, EcrireTextePlaceLeTexte)
{
  DessinTest_Canevas c;
  const TSize e = c.TextExtent("ABCD");
  const TRect r = Rect(100, 200, 500, 300);
  // The corner comes from the measured extent: bottom right is the far edge minus the extent, and
  // centring halves the sum of both edges minus it, (100 + 500 - e.cx) / 2. Unknown alignments
  // fall back to left and top.
  struct Cas
  {
    const char* Nom;
    TAlignment H;
    TVerticalAlignment V;
    std::int32_t X, Y;
  } cas[] = {
      {"haut gauche", taLeftJustify, taAlignTop, 100, 200},
      {"bas droite", taRightJustify, taAlignBottom, 500 - e.cx, 300 - e.cy},
      {"centré", taCenter, taVerticalCenter, (600 - e.cx) / 2, (500 - e.cy) / 2},
      {"valeurs inconnues", static_cast<TAlignment>(7), static_cast<TVerticalAlignment>(9), 100, 200},
  };
  for (const Cas& k : cas)
  {
    c.Ecrits.clear();
    // Set to solid before each call so that two things show: TextOut must see a clear brush, and
    // the solid style must be back afterwards.
    c.Brush().Style = bsSolid;
    TDessinImp::EcrireTexte(c, r, "ABCD", k.H, k.V, false, ".");
    ASSERT_EQ(c.Ecrits.size(), 1u) << k.Nom;
    EXPECT_EQ(c.Ecrits[0].X, k.X) << k.Nom;
    EXPECT_EQ(c.Ecrits[0].Y, k.Y) << k.Nom;
    EXPECT_EQ(c.Brush().Style, bsSolid) << k.Nom << " : style du pinceau rendu";
  }

  // Cut to the rectangle's width when asked, whole otherwise.
  const std::int32_t w = c.Car();
  c.Ecrits.clear();
  TDessinImp::EcrireTexte(c, Rect(0, 0, 4 * w, 50), "ABCDEF", taRightJustify, taAlignTop, true, ".");
  TDessinImp::EcrireTexte(c, Rect(0, 0, 4 * w, 50), "ABCDEF", taLeftJustify, taAlignTop, false, ".");
  ASSERT_EQ(c.Ecrits.size(), 2u);
  EXPECT_EQ(c.Ecrits[0].Texte, "ABC.");
  // Alignment uses the cut text: "ABC." fills the four characters exactly, so it starts at 0.
  // Measuring the whole text would start it at -2 x w.
  EXPECT_EQ(c.Ecrits[0].X, 0);
  EXPECT_EQ(c.Ecrits[1].Texte, "ABCDEF");

  // Turned a quarter: the text stands cx high and cy wide, starting at its bottom.
  c.Ecrits.clear();
  c.Font().SetOrientation(900);
  TDessinImp::EcrireTexte(c, r, "ABCD", taCenter, taVerticalCenter, false, ".");
  ASSERT_EQ(c.Ecrits.size(), 1u);
  // The middle of the rectangle is y = 250; the text rises from its start, so it begins half its
  // length lower, at 250 + e.cx / 2.
  EXPECT_EQ(c.Ecrits[0].Y, (500 + e.cx) / 2);
  EXPECT_EQ(c.Ecrits[0].X, (600 - e.cy) / 2);
}

TEST(DessinImp, CalculerTaillePolice)
{
  DessinTest_Canevas c;
  const std::int32_t w = c.Car();  // at 20 pixels
  const TFont avant = c.Font();
  // A rectangle with no width, or no height on the next line, gives 0 instead of a size.
  EXPECT_EQ(TDessinImp::CalculerTaillePolice(c, Rect(0, 0, 0, 100), "A"), 0);
  EXPECT_EQ(TDessinImp::CalculerTaillePolice(c, Rect(0, 100, 100, 100), "A"), 0);
  // The text fits, so the current size comes back: the room of 100 pixels never makes the font
  // grow.
  EXPECT_EQ(TDessinImp::CalculerTaillePolice(c, Rect(0, 0, 1000, 100), "ABCD"), 20);
  // Lower than the font: the rectangle's height.
  EXPECT_EQ(TDessinImp::CalculerTaillePolice(c, Rect(0, 0, 1000, 12), "ABCD"), 12);
  // Twice too wide: about half the height, and the text then fits.
  const std::int32_t t = TDessinImp::CalculerTaillePolice(c, Rect(0, 0, 4 * w, 100), "ABCDEFGH");
  EXPECT_GE(t, 8);
  EXPECT_LE(t, 10);
  c.Font().SetHeight(-t);
  EXPECT_LE(c.TextWidth("ABCDEFGH"), 4 * w);
  c.Font() = avant;
  // Never below one pixel.
  EXPECT_EQ(TDessinImp::CalculerTaillePolice(c, Rect(0, 0, 1, 100), std::string(500, 'M')), 1);
  EXPECT_EQ(c.Font(), avant);
}

TEST(DessinImp, EcrireTexteAjusteRetrecitSansDescendreSousLeMinimum)
{
  DessinTest_Canevas c;
  const std::int32_t w = c.Car();
  const TFont avant = c.Font();
  // Three minimum sizes for a text that needs about 10 pixels: 3 lets it shrink and stay whole, 15
  // stops the shrinking so it is cut, and 0 turns shrinking off.
  TDessinImp::EcrireTexteAjuste(c, Rect(0, 0, 4 * w, 100), "ABCDEFGH", 3, taLeftJustify, taAlignTop, true, ".");
  TDessinImp::EcrireTexteAjuste(c, Rect(0, 0, 4 * w, 100), "ABCDEFGH", 15, taLeftJustify, taAlignTop, true, ".");
  TDessinImp::EcrireTexteAjuste(c, Rect(0, 0, 4 * w, 100), "ABCDEFGH", 0, taLeftJustify, taAlignTop, true, ".");
  ASSERT_EQ(c.Ecrits.size(), 3u);
  EXPECT_LE(std::abs(c.Ecrits[0].Hauteur), 10);
  EXPECT_EQ(c.Ecrits[0].Texte, "ABCDEFGH");
  EXPECT_EQ(std::abs(c.Ecrits[1].Hauteur), 15);
  EXPECT_EQ(c.Ecrits[1].Texte.back(), '.');  // too big at 15: cut
  EXPECT_EQ(c.Ecrits[2].Hauteur, -20);       // no minimum: not shrunk
  EXPECT_EQ(c.Ecrits[2].Texte, "ABC.");
  // The font is given back unchanged after each call, which is why the third write was at 20
  // again.
  EXPECT_EQ(c.Font(), avant);
}

TEST(DessinImp, TextesDroiteEtGauche)
{
  DessinTest_Canevas c;
  const std::int32_t w = c.Car();
  const TRect r = Rect(10, 0, 10 + 40 * w, 30);
  // Both fit: left at the left edge, right against the right one.
  TDessinImp::EcrireTextesDroiteEtGaucheAjustes(c, r, "Page 1", "16/12/2026 10:00", 5, taAlignTop);
  ASSERT_EQ(c.Ecrits.size(), 2u);
  EXPECT_EQ(c.Ecrits[0].Texte, "16/12/2026 10:00");
  EXPECT_EQ(c.Ecrits[0].X, 10);
  EXPECT_EQ(c.Ecrits[1].Texte, "Page 1");
  EXPECT_EQ(c.Ecrits[1].X, r.Right - 6 * w);
  EXPECT_EQ(c.Font().Height(), -20);

  // Twice too long: the font shrinks (and stays so), not below the minimum.
  c.Ecrits.clear();
  // 40 + 39 characters and the space kept between them make 80, for a rectangle of 40.
  const std::string droite(40, 'D'), gauche(39, 'G');
  const double ratio = static_cast<double>(c.TextWidth(droite) + c.TextWidth(gauche) + c.TextWidth(" ")) / r.Width();
  ASSERT_NEAR(ratio, 2.0, 0.05);
  TDessinImp::EcrireTextesDroiteEtGaucheAjustes(c, r, droite, gauche, 5, taAlignTop);
  // Rounded down, so that the size chosen is never larger than the ratio allows.
  EXPECT_EQ(c.Font().Height(), -static_cast<std::int32_t>(std::floor(20 / ratio)));  // about 20 / 2
  ASSERT_EQ(c.Ecrits.size(), 2u);
  // The previous call left the font reduced, so the starting size must be set again.
  c.Font().SetHeight(-20);
  c.Ecrits.clear();
  // 400 characters in 40 would need a size of 2, so the minimum holds and the text is cut. A
  // minimum given as a negative height counts by its magnitude, and the empty left text causes no
  // write.
  TDessinImp::EcrireTextesDroiteEtGaucheAjustes(c, r, std::string(400, 'D'), "", -12, taAlignTop);
  EXPECT_EQ(c.Font().Height(), -12);
  ASSERT_EQ(c.Ecrits.size(), 1u);
  EXPECT_EQ(c.Ecrits[0].Texte.back(), '.');

  // A rectangle without width draws nothing.
  c.Ecrits.clear();
  TDessinImp::EcrireTextesDroiteEtGaucheAjustes(c, Rect(5, 0, 5, 30), "D", "G", 5, taAlignTop);
  EXPECT_TRUE(c.Ecrits.empty());
}

// ---------------------------------------------------------------------------
// Wrapped text

TEST(DessinImp, DecomposerTexte)
{
  DessinTest_Canevas c;
  const std::int32_t w = c.Car();
  // Outer spaces are trimmed and the space at a break disappears, but a hyphen stays at the end of
  // its line. A word that is too long is split, its remainder joining the next words ("HIJ xy"),
  // or, with Couper false, kept up to and including the first character that overflows: 8 for a
  // width of 7.
  struct Cas
  {
    const char* Nom;
    const char* Texte;
    std::int32_t Caracteres;  // the line's width in characters
    bool Couper;
    bool Reponse;
    std::vector<std::string> Lignes;
  } cas[] = {
      {"tient", "  abc  ", 7, true, true, {"abc"}},
      {"vide", "   ", 7, true, true, {""}},
      {"mots", "aaa bbb ccc ddd", 7, true, true, {"aaa bbb", "ccc ddd"}},
      {"trois lignes", "aa bb cc dd ee ff", 5, true, true, {"aa bb", "cc dd", "ee ff"}},
      {"séparateur tiret", "aaa-bbb-ccc", 8, true, true, {"aaa-bbb-", "ccc"}},
      {"mot trop long coupé et reporté", "ABCDEFGHIJ", 7, true, true, {"ABCDEFG", "HIJ"}},
      {"mot trop long tronqué", "ABCDEFGHIJ", 7, false, true, {"ABCDEFGH"}},
      {"mot trop long puis mots", "ABCDEFGHIJ xy", 7, true, true, {"ABCDEFG", "HIJ xy"}},
      {"ligne plus étroite qu'un caractère", "abc", 0, true, false, {}},
  };
  for (const Cas& k : cas)
  {
    std::vector<std::string> lignes;
    EXPECT_EQ(TDessinImp::DecomposerTexte(c, k.Texte, k.Caracteres * w, " -", &lignes, k.Couper), k.Reponse)
        << k.Nom;
    EXPECT_EQ(lignes, k.Lignes) << k.Nom;
  }
  // Without a list to receive the lines the answer is false, even for text that would fit.
  EXPECT_FALSE(TDessinImp::DecomposerTexte(c, "abc", 100, " ", nullptr, true));
}

TEST(DessinImp, DecomposerParParagraphes)
{
  DessinTest_Canevas c;
  const std::int32_t w = c.Car();
  std::vector<std::string> lignes;
  // Each paragraph is broken by itself, and the empty one in the middle is kept as an empty line.
  EXPECT_TRUE(TDessinImp::DecomposerTexteAvecRetourChariot(c, "aaa bbb\r\ncc\r\n\r\ndd", 4 * w, " ", &lignes, true));
  EXPECT_EQ(lignes, (std::vector<std::string>{"aaa", "bbb", "cc", "", "dd"}));
  lignes.clear();
  // Text made only of blanks and line breaks gives a single empty line, not one for each
  // paragraph.
  EXPECT_TRUE(TDessinImp::DecomposerTexteAvecRetourChariot(c, " \r\n ", 4 * w, " ", &lignes, true));
  EXPECT_EQ(lignes, (std::vector<std::string>{""}));
  // One paragraph that cannot be broken makes the answer false; the others are still broken.
  lignes.clear();
  EXPECT_FALSE(TDessinImp::DecomposerTexteAvecRetourChariot(c, "aa\r\nb\xc2\xa0", 0, " ", &lignes, true));
  EXPECT_FALSE(TDessinImp::DecomposerTexteAvecRetourChariot(c, "aa", 4 * w, " ", nullptr, true));
}

TEST(DessinImp, EcrireTexteMultiligne)
{
  DessinTest_Canevas c;
  const std::int32_t w = c.Car();
  const std::int32_t l = 20 + 2;  // font height and the vertical margin
  // Lower than one line: nothing, false.
  EXPECT_FALSE(TDessinImp::EcrireTexteMultiligne(c, Rect(0, 0, 10 * w, l - 1), "aa bb", taLeftJustify, taAlignTop,
                                                 2, " ", ".", true));
  EXPECT_FALSE(TDessinImp::EcrireTexteMultiligne(c, Rect(0, 0, 10 * w, 100), "  ", taLeftJustify, taAlignTop, 2,
                                                 " ", ".", true));
  // A negative margin that leaves lines no height: nothing (no division by zero).
  EXPECT_FALSE(TDessinImp::EcrireTexteMultiligne(c, Rect(0, 0, 10 * w, 100), "aa bb", taLeftJustify, taAlignTop,
                                                 -20, " ", ".", true));
  EXPECT_TRUE(c.Ecrits.empty());

  // Three lines in room for two: the second takes the third and is cut.
  const TRect r = Rect(0, 100, 5 * w, 100 + 2 * l + 5);
  const std::int32_t cy = c.TextHeight("a");
  struct Cas
  {
    const char* Nom;
    TVerticalAlignment V;
    std::int32_t Y0, Y1;  // tops of the two lines' rectangles
  } cas[] = {
      {"haut", taAlignTop, 100, 100 + l},
      {"bas", taAlignBottom, r.Bottom - 2 * l, r.Bottom - l},
      {"centre", taVerticalCenter, 100 + (2 * l + 5) / 2 - l, 100 + (2 * l + 5) / 2},
  };
  for (const Cas& k : cas)
  {
    c.Ecrits.clear();
    EXPECT_TRUE(TDessinImp::EcrireTexteMultiligne(c, r, "aa bb cc dd ee ff", taLeftJustify, k.V, 2, " ", ".", true))
        << k.Nom;
    ASSERT_EQ(c.Ecrits.size(), 2u) << k.Nom;
    EXPECT_EQ(c.Ecrits[0].Texte, "aa bb") << k.Nom;
    EXPECT_EQ(c.Ecrits[1].Texte, "cc d.") << k.Nom;  // "cc dd" + " " + "ee ff", cut
    // Each line vertically centred in its own rectangle.
    EXPECT_EQ(c.Ecrits[0].Y, (2 * k.Y0 + l - cy) / 2) << k.Nom;
    EXPECT_EQ(c.Ecrits[1].Y, (2 * k.Y1 + l - cy) / 2) << k.Nom;
  }

  // A text that cannot be broken: one cut line in the first line's place, false.
  c.Ecrits.clear();
  // Half a character wide, the rectangle cannot hold even the marker, which is still written
  // alone. A false answer therefore does not mean that nothing was drawn.
  EXPECT_FALSE(TDessinImp::EcrireTexteMultiligne(c, Rect(0, 0, w / 2, 100), "abc", taLeftJustify, taAlignTop, 2,
                                                 " ", ".", true));
  ASSERT_EQ(c.Ecrits.size(), 1u);
  EXPECT_EQ(c.Ecrits[0].Texte, ".");
  EXPECT_EQ(c.Ecrits[0].Y, (l - cy) / 2);
}

// ---------------------------------------------------------------------------
// Frames, rectangles and pictures

TEST(DessinImp, ReduireRect)
{
  // Each side moves by half of what the rate removes: width 100 at 0.5 gives (100 - 50) / 2 = 25.
  // At -1 the left edge would reach 100 and the right one 0, so the right is held at the left; the
  // same goes for top and bottom.
  struct Cas
  {
    TRect Avant;
    double Taux;
    TRect Apres;
  } cas[] = {
      {Rect(0, 0, 100, 50), 0.5, Rect(25, 12, 75, 38)},  // dy = Round(12.5) = 12: 50 x 26
      {Rect(10, 10, 110, 60), 1.0, Rect(10, 10, 110, 60)},
      {Rect(0, 0, 100, 50), 0.0, Rect(50, 25, 50, 25)},
      {Rect(0, 0, 100, 50), 3.0, Rect(-100, -50, 200, 100)},  // grown: the edges move outwards
      {Rect(0, 0, 100, 50), -1.0, Rect(100, 50, 100, 50)},  // edges never cross
  };
  for (const Cas& k : cas)
  {
    const TRect r = TDessinImp::ReduireRect(k.Avant, k.Taux);
    EXPECT_EQ(r, k.Apres) << "taux " << k.Taux << " : " << r.Left << "," << r.Top << "," << r.Right << ","
                          << r.Bottom;
  }
}

// Whether the pixel is dark, on a white page.
bool DessinTest_Encre(TBitmap& ABitmap, int X, int Y) { return qGray(ABitmap.Image().pixel(X, Y)) < 128; }

TEST(DessinImp, EncadrerRect)
{
  struct Cas
  {
    const char* Nom;
    TypeTraitsCellule Traits;
    // The sides expected to be inked. The frame trait stands for all four, even when combined with
    // a single side.
    bool Haut, Bas, Gauche, Droite;
  } cas[] = {
      {"cadre", TypeTraitsCellule{impTraitCadre, impTraitHaut}, true, true, true, true},
      {"haut", TypeTraitsCellule{impTraitHaut}, true, false, false, false},
      {"bas et droite", TypeTraitsCellule{impTraitBas, impTraitDroite}, false, true, false, true},
      {"gauche", TypeTraitsCellule{impTraitGauche}, false, false, true, false},
      {"rien", TypeTraitsCellule{}, false, false, false, false},
  };
  for (const Cas& k : cas)
  {
    TBitmap bitmap(60, 60);
    TCanvas& c = bitmap.Canvas();
    c.Brush() = TBrush{clWhite, bsSolid};
    c.FillRect(Rect(0, 0, 60, 60));
    c.Pen() = TPen{clBlack, 1, psSolid};
    TDessinImp::EncadrerRect(c, Rect(10, 10, 50, 40), k.Traits);
    // Each side is sampled at its middle, away from the corners it shares with its neighbours. The
    // right and bottom lines lie on the rectangle's own coordinates, 50 and 40, not one pixel
    // inside.
    EXPECT_EQ(DessinTest_Encre(bitmap, 30, 10), k.Haut) << k.Nom;
    EXPECT_EQ(DessinTest_Encre(bitmap, 30, 40), k.Bas) << k.Nom;
    EXPECT_EQ(DessinTest_Encre(bitmap, 10, 25), k.Gauche) << k.Nom;
    EXPECT_EQ(DessinTest_Encre(bitmap, 50, 25), k.Droite) << k.Nom;
    EXPECT_FALSE(DessinTest_Encre(bitmap, 30, 25)) << k.Nom;
  }
}

TEST(DessinImp, ImageEnNiveauxDeGrisSurSonFond)
{
  // Red, green, blue and a transparent pixel.
  QImage source(4, 1, QImage::Format_ARGB32);
  source.setPixel(0, 0, qRgba(255, 0, 0, 255));
  source.setPixel(1, 0, qRgba(0, 255, 0, 255));
  source.setPixel(2, 0, qRgba(0, 0, 255, 255));
  source.setPixel(3, 0, qRgba(0, 0, 0, 0));
  TKVPngImage png(source);

  TBitmap page(80, 20);
  TCanvas& c = page.Canvas();
  // A blue brush, unlike the grey background passed in, so the last sample shows which of the two
  // filled the transparent pixel.
  c.Brush() = TBrush{RGB(0, 0, 200), bsSolid};
  TDessinImp::DessinerImageSurCanvas(c, Rect(0, 0, 80, 20), &png, true, RGB(100, 100, 100));
  // The mask drops the alpha byte, leaving only red, green and blue to compare.
  auto gris = [&](int x) { return page.Image().pixel(x, 10) & 0xFFFFFF; };
  EXPECT_EQ(gris(10), 0x4C4C4Cu);  // Round(0.3 x 255) = 76
  EXPECT_EQ(gris(30), 0x969696u);  // Round(0.59 x 255) = 150
  EXPECT_EQ(gris(50), 0x1C1C1Cu);  // Round(0.11 x 255) = 28
  EXPECT_EQ(gris(70), 0x646464u);  // the background given, not the brush
}

TEST(DessinImp, ImageEnCouleursFondDuPinceauSansFond)
{
  QImage source(2, 1, QImage::Format_ARGB32);
  source.setPixel(0, 0, qRgba(255, 0, 0, 255));
  source.setPixel(1, 0, qRgba(0, 0, 0, 0));
  TKVPngImage png(source);
  TBitmap page(40, 10);
  TCanvas& c = page.Canvas();
  c.Brush() = TBrush{RGB(0, 0, 200), bsSolid};
  // With clNone no background is given, so the brush colour shows through the transparent half:
  // 200 is 0xC8 in the blue byte.
  TDessinImp::DessinerImageSurCanvas(c, Rect(0, 0, 40, 10), &png, false, clNone);
  EXPECT_EQ(page.Image().pixel(5, 5) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(page.Image().pixel(35, 5) & 0xFFFFFF, 0x0000C8u);
  // No picture: nothing drawn, nothing raised.
  TDessinImp::DessinerImageSurCanvas(c, Rect(0, 0, 40, 10), nullptr, true, clNone);
}
}  // namespace impression_dessin_test
