/*
 * Converts lengths to pixels at the printer's or the screen's resolution, and draws texts, frames
 * and pictures on a canvas. A converter takes its resolutions when built, and a manual one can be
 * given another later; the one installed as current sizes the fonts in FixerPolice. A text of
 * several lines is split into paragraphs, wrapped into lines, then passed line by line to
 * EcrireTexte, which cuts, aligns and draws. Widths are measured with the canvas's font as it
 * stands, so the font must be set before a text is wrapped, fitted or cut.
 */
#include "console/printing/ImpressionDessin.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gui/CouleursQt.h"
#include "platform/gui/Ecran.h"

namespace
{
// Inches in one centimetre (1 / 2.54): multiplying by it turns centimetres into inches, dividing
// by it turns inches into centimetres.
constexpr double DessinImp_CmParInch = 0.3937007874015748;
// A point is 1/72 of an inch.
constexpr double DessinImp_InchParPoint = 0.013888888888888888;

// To the nearest integer, halves to the even neighbour.
std::int32_t DessinImp_Arrondir(double AValeur) { return static_cast<std::int32_t>(std::nearbyint(AValeur)); }

TSize DessinImp_ResolutionParDefaut() { return TSize{ResolutionImpressionParDefaut, ResolutionImpressionParDefaut}; }

std::unique_ptr<TConvertisseurUnitesImp>& DessinImp_Courant()
{
  // Built at the first call and shared by the whole program; it holds nothing until
  // DefinirConvertisseurCourant fills it.
  static std::unique_ptr<TConvertisseurUnitesImp> convertisseur;
  return convertisseur;
}

// Blanks and control characters at both ends go.
std::string DessinImp_Trim(std::string_view ATexte)
{
  // The comparisons go through unsigned char because the bytes of an accented letter are 0x80 and
  // above: as a signed char they would be negative and be trimmed like blanks.
  std::size_t debut = 0, fin = ATexte.size();
  while (debut < fin && static_cast<unsigned char>(ATexte[debut]) <= ' ') ++debut;
  while (fin > debut && static_cast<unsigned char>(ATexte[fin - 1]) <= ' ') --fin;
  return std::string(ATexte.substr(debut, fin - debut));
}

// Texts are UTF-8: a character is a code point, never a byte of one.
std::size_t DessinImp_TailleDernierCar(std::string_view ATexte)
{
  // Without this, size() - 1 would wrap around on an empty text.
  if (ATexte.empty()) return 0;
  // Steps back over the continuation bytes (10xxxxxx) to the byte that starts the character: "é"
  // is C3 A9, so the result is 2.
  std::size_t i = ATexte.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(ATexte[i]) & 0xC0) == 0x80) --i;
  return ATexte.size() - i;
}

std::size_t DessinImp_TaillePremierCar(std::string_view ATexte)
{
  if (ATexte.empty()) return 0;
  // At least one byte is counted, even for a stray continuation byte, so the loop in
  // DessinImp_Debut advances on every turn.
  std::size_t i = 1;
  while (i < ATexte.size() && (static_cast<unsigned char>(ATexte[i]) & 0xC0) == 0x80) ++i;
  return i;
}

std::size_t DessinImp_NombreCar(std::string_view ATexte)
{
  // Counts the bytes that start a character: "été" has five bytes and gives 3.
  std::size_t n = 0;
  for (char c : ATexte)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// The first ANombre characters.
std::string DessinImp_Debut(std::string_view ATexte, std::size_t ANombre)
{
  // i is a byte offset and n a number of characters: two characters of "été" end at byte 3. A
  // shorter text is returned whole.
  std::size_t i = 0;
  for (std::size_t n = 0; i < ATexte.size() && n < ANombre; ++n) i += DessinImp_TaillePremierCar(ATexte.substr(i));
  return std::string(ATexte.substr(0, i));
}

// A value other than right or centre counts as left, and in the next function one other than
// bottom or centre counts as top.
TAlignment DessinImp_Horizontal(TAlignment A) { return A == taRightJustify || A == taCenter ? A : taLeftJustify; }
TVerticalAlignment DessinImp_Vertical(TVerticalAlignment A)
{
  return A == taAlignBottom || A == taVerticalCenter ? A : taAlignTop;
}
}  // namespace

// ---------------------------------------------------------------------------
// TConvertisseurUnitesImp

TConvertisseurUnitesImp::TConvertisseurUnitesImp(TypeGenreHandleConvertisseur AGenreHandle,
                                                 const QPaintDevice* AContexte)
    : FGenreHandle(AGenreHandle), FPixelsPerInchPrinter(DessinImp_ResolutionParDefaut()),
      FPixelsPerInchScreen(PixelsPerInchScreen())
{
  // A given device supplies its own resolution, except for a manual converter, which ignores it
  // and waits for SetPixelsPerInchPrinter. Without a device, the printer kind asks the current
  // printer, the screen kind takes the screen's resolution, and the others keep the default set
  // above.
  switch (FGenreHandle)
  {
    case ghcImprimante:
      if (AContexte)
        FPixelsPerInchPrinter = GetResolution(AContexte);
      else if (GetPrinterHandle() != 0)
      {
        // Asked after GetPrinterHandle, which may just have selected the default printer. Without
        // a device the default resolution stays.
        if (const QPrinter* imprimante = TImprimante::Courante().Peripherique())
          FPixelsPerInchPrinter = GetResolution(imprimante);
      }
      break;
    case ghcEcran: FPixelsPerInchPrinter = AContexte ? GetResolution(AContexte) : FPixelsPerInchScreen; break;
    case ghcSpecifique:
      if (AContexte) FPixelsPerInchPrinter = GetResolution(AContexte);
      break;
    case ghcManuel: break;
  }
  // A device that answers nothing would make every conversion divide by zero.
  if (FPixelsPerInchPrinter.cx <= 0 || FPixelsPerInchPrinter.cy <= 0)
    FPixelsPerInchPrinter = DessinImp_ResolutionParDefaut();
}

TConvertisseurUnitesImp::~TConvertisseurUnitesImp()
{
  FPixelsPerInchPrinter = TSize{};
  FPixelsPerInchScreen = TSize{};
}

// Can change the current printer: when it has no handle, the default one is selected and asked in
// its turn. 0 means that printing is disabled or that no handle could be had.
THandleImprimante TConvertisseurUnitesImp::GetPrinterHandle()
{
  TImprimante& imprimante = TImprimante::Courante();
  if (imprimante.ImpressionDesactivee()) return 0;
  if (const THandleImprimante h = imprimante.Handle(); h != 0) return h;
  if (!imprimante.SelectionnerParDefaut()) return 0;
  return imprimante.Handle();
}

// The logical resolution, separately for each axis, since a printer's two may differ; no device
// gives the default one.
TSize TConvertisseurUnitesImp::GetResolution(const QPaintDevice* AContexte)
{
  if (!AContexte) return DessinImp_ResolutionParDefaut();
  return TSize{AContexte->logicalDpiX(), AContexte->logicalDpiY()};
}

TSize TConvertisseurUnitesImp::PixelsPerInchScreen()
{
  const std::int32_t ppi = Ecran::PixelsPerInch();
  return TSize{ppi, ppi};
}

void TConvertisseurUnitesImp::SetPixelsPerInchPrinter(TSize AValeur)
{
  // Ignored without notice unless the converter is manual and both values are positive; the
  // conversions divide by them.
  if (FGenreHandle != ghcManuel || AValeur.cx <= 0 || AValeur.cy <= 0) return;
  FPixelsPerInchPrinter = AValeur;
}

std::int32_t TConvertisseurUnitesImp::InchesEnPixelsX(double AInches) const
{
  return DessinImp_Arrondir(AInches * FPixelsPerInchPrinter.cx);
}

std::int32_t TConvertisseurUnitesImp::InchesEnPixelsY(double AInches) const
{
  return DessinImp_Arrondir(AInches * FPixelsPerInchPrinter.cy);
}

std::int32_t TConvertisseurUnitesImp::CentimetresEnPixelsX(double ACentimetres) const
{
  // 2.54 cm at 300 pixels per inch gives 300.
  return DessinImp_Arrondir(ACentimetres * FPixelsPerInchPrinter.cx * DessinImp_CmParInch);
}

std::int32_t TConvertisseurUnitesImp::CentimetresEnPixelsY(double ACentimetres) const
{
  return DessinImp_Arrondir(ACentimetres * FPixelsPerInchPrinter.cy * DessinImp_CmParInch);
}

std::int32_t TConvertisseurUnitesImp::Convert10eMillimetresEnPixelsX(double ADixiemes) const
{
  // A hundred tenths of a millimetre make a centimetre: 254 becomes 2.54 cm, which is 300 pixels
  // at 300 per inch.
  return DessinImp_Arrondir(ADixiemes / 100 * FPixelsPerInchPrinter.cx * DessinImp_CmParInch);
}

std::int32_t TConvertisseurUnitesImp::Convert10eMillimetresEnPixelsY(double ADixiemes) const
{
  return DessinImp_Arrondir(ADixiemes / 100 * FPixelsPerInchPrinter.cy * DessinImp_CmParInch);
}

std::int32_t TConvertisseurUnitesImp::PicasEnPixelsY(double APoints) const
{
  // The value is in points: 12 points at 600 pixels per inch are 12 / 72 * 600 = 100 pixels.
  return DessinImp_Arrondir(APoints * DessinImp_InchParPoint * FPixelsPerInchPrinter.cy);
}

double TConvertisseurUnitesImp::PixelsEnMillimetresX(std::int32_t APixels) const
{
  // An inch holds 254 tenths of a millimetre, so 300 pixels at 300 per inch give 254.0, the unit
  // Convert10eMillimetresEnPixelsX takes.
  return APixels * 254.0 / FPixelsPerInchPrinter.cx;
}

double TConvertisseurUnitesImp::PixelsEnMillimetresY(std::int32_t APixels) const
{
  return APixels * 254.0 / FPixelsPerInchPrinter.cy;
}

std::int32_t TConvertisseurUnitesImp::MillimetresEnPixelsEcranX(double AMillimetres) const
{
  // Uses the screen's resolution, not the printer's: 25.4 mm at 96 pixels per inch gives 96.
  return DessinImp_Arrondir(AMillimetres * 0.1 * FPixelsPerInchScreen.cx * DessinImp_CmParInch);
}

std::int32_t TConvertisseurUnitesImp::MillimetresEnPixelsEcranY(double AMillimetres) const
{
  return DessinImp_Arrondir(AMillimetres * 0.1 * FPixelsPerInchScreen.cy * DessinImp_CmParInch);
}

double TConvertisseurUnitesImp::PixelsEcranXEnMillimetres(std::int32_t APixels) const
{
  // Here the result is in whole millimetres with decimals: 96 pixels at 96 per inch give 25.4.
  return APixels * 10 / DessinImp_CmParInch / FPixelsPerInchScreen.cx;
}

double TConvertisseurUnitesImp::PixelsEcranYEnMillimetres(std::int32_t APixels) const
{
  return APixels * 10 / DessinImp_CmParInch / FPixelsPerInchScreen.cy;
}

std::int32_t TConvertisseurUnitesImp::PixelsEnPixelsEcranX(std::int32_t APixels) const
{
  // The product is made in 64 bits, as a large pixel count times a resolution can exceed 32. 600
  // printer pixels at 600 per inch become 96 on a screen at 96.
  const std::int64_t produit = static_cast<std::int64_t>(APixels) * FPixelsPerInchScreen.cx;
  return DessinImp_Arrondir(static_cast<double>(produit) / FPixelsPerInchPrinter.cx);
}

std::int32_t TConvertisseurUnitesImp::PixelsEnPixelsEcranY(std::int32_t APixels) const
{
  const std::int64_t produit = static_cast<std::int64_t>(APixels) * FPixelsPerInchScreen.cy;
  return DessinImp_Arrondir(static_cast<double>(produit) / FPixelsPerInchPrinter.cy);
}

// Null while none is installed. The pointer is not owned and ends with the next
// DefinirConvertisseurCourant.
TConvertisseurUnitesImp* ConvertisseurCourant() { return DessinImp_Courant().get(); }

void DefinirConvertisseurCourant(std::unique_ptr<TConvertisseurUnitesImp> AConvertisseur)
{
  // Takes ownership and destroys the converter installed before; a null one leaves no current
  // converter.
  DessinImp_Courant() = std::move(AConvertisseur);
}

// ---------------------------------------------------------------------------
// TDessinImp

bool TDessinImp::AdapterResolutionFont(std::int32_t APixelsPerInch, TFont& AFont)
{
  if (AFont.PixelsPerInch() == APixelsPerInch) return false;
  // The size in points is read before the resolution changes and set again after it, so the font
  // keeps its point size at the new resolution. The result tells whether anything was changed.
  const std::int32_t points = AFont.Size();
  AFont.SetPixelsPerInch(APixelsPerInch);
  AFont.SetSize(points);
  return true;
}

void TDessinImp::EncadrerRect(TCanvas& ACanvas, const TRect& ARect, TypeTraitsCellule ATraits)
{
  // The sides are drawn on Right and Bottom themselves, so two cells that touch share the line
  // between them.
  const std::int32_t g = ARect.Left, h = ARect.Top, d = ARect.Right, b = ARect.Bottom;
  if (ATraits.Contient(impTraitCadre))
  {
    // The full frame is one closed line, and the flags of single sides no longer matter.
    ACanvas.Polyline({TPoint{g, h}, TPoint{d, h}, TPoint{d, b}, TPoint{g, b}, TPoint{g, h}});
    return;
  }
  if (ATraits.Contient(impTraitHaut)) TracerTrait(ACanvas, g, h, d, h);
  if (ATraits.Contient(impTraitDroite)) TracerTrait(ACanvas, d, h, d, b);
  if (ATraits.Contient(impTraitBas)) TracerTrait(ACanvas, d, b, g, b);
  if (ATraits.Contient(impTraitGauche)) TracerTrait(ACanvas, g, b, g, h);
}

void TDessinImp::TracerTrait(TCanvas& ACanvas, std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2)
{
  ACanvas.Polyline({TPoint{X1, Y1}, TPoint{X2, Y2}});
}

std::unique_ptr<TFont> TDessinImp::CreerPoliceInclinee(const TFont& AModele, std::int32_t AAngle)
{
  auto police = std::make_unique<TFont>(AModele);
  AdapterResolutionFont(AModele.PixelsPerInch(), *police);
  // The model's height, as a height in pixels: the turned font is drawn at that size.
  police->SetHeight(AModele.Height());
  // In tenths of a degree: 900 is the quarter turn that EcrireTexte recognises.
  police->SetOrientation(AAngle);
  police->SetColor(AModele.Color());
  return police;
}

std::string TDessinImp::CouperTexte(TCanvas& ACanvas, std::int32_t ALargeur, const std::string& ATexte,
                                    const std::string& ATexteCoupure)
{
  if (ACanvas.TextWidth(ATexte) <= ALargeur) return ATexte;
  std::string travail = ATexte;
  std::string resultat = ATexte;
  // Each turn removes one whole character and puts the marker after what is left: "Bonjour" with
  // "..." becomes "Bonjou...", then "Bonjo...". When nothing is left the marker alone is returned,
  // even if it is wider than the space.
  while (!travail.empty() && ACanvas.TextWidth(resultat) > ALargeur)
  {
    travail.resize(travail.size() - DessinImp_TailleDernierCar(travail));
    resultat = travail + ATexteCoupure;
  }
  return resultat;
}

void TDessinImp::EcrireTexte(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte, TAlignment AAlignHoriz,
                             TVerticalAlignment AAlignVert, bool ACouperSiDepasse, const std::string& ATexteCoupure)
{
  const std::string texte = ACouperSiDepasse ? CouperTexte(ACanvas, ARect.Width(), ATexte, ATexteCoupure) : ATexte;
  const TSize etendue = ACanvas.TextExtent(texte);
  // Text turned a quarter upwards stands cx high and cy wide, its start at the bottom left.
  const bool tourne = ACanvas.Font().Orientation() == 900;
  std::int32_t y = ARect.Top;
  switch (DessinImp_Vertical(AAlignVert))
  {
    case taAlignBottom: y = ARect.Bottom - etendue.cy; break;
    case taVerticalCenter:
      // Turned text rises from y: between 0 and 200, a text 80 long starts at 140 and ends at 60.
      // Upright text is placed by its top instead.
      y = tourne ? (ARect.Top + ARect.Bottom + etendue.cx) / 2 : (ARect.Top + ARect.Bottom - etendue.cy) / 2;
      break;
    default: break;
  }
  std::int32_t x = ARect.Left;
  switch (DessinImp_Horizontal(AAlignHoriz))
  {
    case taRightJustify: x = ARect.Right - etendue.cx; break;
    case taCenter:
      x = tourne ? (ARect.Left + ARect.Right - etendue.cy) / 2 : (ARect.Left + ARect.Right - etendue.cx) / 2;
      break;
    default: break;
  }
  // A clear brush lets what is already drawn show behind the letters; the caller's style comes
  // back afterwards.
  const TBrushStyle style = ACanvas.Brush().Style;
  ACanvas.Brush().Style = bsClear;
  ACanvas.TextOut(x, y, texte);
  ACanvas.Brush().Style = style;
}

// Returns a positive height in pixels at which the text fits the rectangle, or 0 for an empty
// rectangle. The canvas's font is changed to measure, then put back.
std::int32_t TDessinImp::CalculerTaillePolice(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte)
{
  if (ARect.Top >= ARect.Bottom || ARect.Left >= ARect.Right) return 0;
  const TFont garde = ACanvas.Font();
  TFont& police = ACanvas.Font();
  if (ARect.Height() < std::abs(police.Height())) police.SetHeight(ARect.Height());
  std::int32_t taille = std::abs(police.Height());
  const std::int32_t largeur = ACanvas.TextWidth(ATexte);
  if (largeur > ARect.Width())
  {
    // Width is taken as proportional to height: 40 pixels high and 300 wide, for 200 available,
    // gives floor(26.67) = 26. The result never goes under 1.
    taille = std::max<std::int32_t>(
        1, static_cast<std::int32_t>(std::floor(static_cast<double>(taille) * ARect.Width() / largeur)));
    // The sign of the height is kept, because negative and positive heights do not measure the
    // same thing in a Windows-style font.
    police.SetHeight(police.Height() < 0 ? -taille : taille);
    // Real widths do not follow the height exactly, so the new size is measured and lowered by one
    // pixel if still too wide.
    if (ACanvas.TextWidth(ATexte) > ARect.Width()) taille = std::max(1, taille - 1);
  }
  ACanvas.Font() = garde;
  return taille;
}

void TDessinImp::EcrireTexteAjuste(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte,
                                   std::int32_t ATailleMin, TAlignment AAlignHoriz, TVerticalAlignment AAlignVert,
                                   bool ACouperSiDepasse, const std::string& ATexteCoupure)
{
  const TFont garde = ACanvas.Font();
  // ATailleMin wins over the fitted height, so a long text can still overflow and ACouperSiDepasse
  // keeps its use. At 0 or below, the font is used as it is.
  if (ATailleMin > 0) ACanvas.Font().SetHeight(std::max(ATailleMin, CalculerTaillePolice(ACanvas, ARect, ATexte)));
  EcrireTexte(ACanvas, ARect, ATexte, AAlignHoriz, AAlignVert, ACouperSiDepasse, ATexteCoupure);
  ACanvas.Font() = garde;
}

void TDessinImp::EcrireTextesDroiteEtGaucheAjustes(TCanvas& ACanvas, const TRect& ARect,
                                                   const std::string& ATexteDroite, const std::string& ATexteGauche,
                                                   std::int32_t ATailleMin, TVerticalAlignment AAlignVert)
{
  // Nothing fits in a rectangle without width (and the ratio below would divide by zero).
  if (ARect.Width() <= 0) return;
  // Share of the width that both texts and a space between them need; above about 1 they must
  // shrink.
  const double r = static_cast<double>(ACanvas.TextWidth(ATexteGauche) + ACanvas.TextWidth(ATexteDroite) +
                                       ACanvas.TextWidth(" ")) /
                   ARect.Width();
  if (r - 0.999 > 1e-9)
  {
    TFont& police = ACanvas.Font();
    // Dividing by the ratio brings the texts back to the width: 250 needed for 200 gives 1.25, and
    // a height of 20 becomes 16. The minimum can stop this earlier, and the texts are then cut
    // with ".".
    const std::int32_t hauteur = std::max(
        std::abs(ATailleMin), static_cast<std::int32_t>(std::floor(std::abs(police.Height()) / r)));
    police.SetHeight(police.Height() < 0 ? -hauteur : hauteur);
  }
  if (!ATexteGauche.empty())
  {
    TRect gauche = ARect;
    // The right text is served first: the left one gets what remains after it and a space, and is
    // not drawn when nothing remains.
    gauche.Right -= ACanvas.TextWidth(ATexteDroite) + ACanvas.TextWidth(" ");
    if (!gauche.IsEmpty()) EcrireTexte(ACanvas, gauche, ATexteGauche, taLeftJustify, AAlignVert, true, ".");
  }
  if (!ATexteDroite.empty()) EcrireTexte(ACanvas, ARect, ATexteDroite, taRightJustify, AAlignVert, true, ".");
}

// Makes one line at a time: the text is split at its last separator until the beginning fits, that
// beginning goes out as a line, and the rest starts over. With room for "aa bb", "aa bb cc" gives
// "aa bb" then "cc". Lines are added after those already in the vector.
bool TDessinImp::DecomposerTexte(TCanvas& ACanvas, const std::string& AChaineADecouper, std::int32_t ALargeurMax,
                                 const std::string& ASeparateur, std::vector<std::string>* ATableauChaine,
                                 bool ACouperChaineSansSeparateur)
{
  if (!ATableauChaine) return false;
  auto tient = [&](const std::string& T) { return ACanvas.TextWidth(T) <= ALargeurMax; };
  std::string s = DessinImp_Trim(AChaineADecouper);
  // An empty text still gives one empty line, which keeps the blank paragraphs of
  // DecomposerTexteAvecRetourChariot.
  if (s.empty()) ATableauChaine->emplace_back();
  std::string reste;
  bool reponse = true;
  while (!s.empty())
  {
    if (tient(s))
    {
      ATableauChaine->push_back(s);
      break;
    }
    // The last separator, one in the last position aside.
    const std::string_view cherche = s.size() > 1 ? std::string_view(s).substr(0, s.size() - 1) : std::string_view(s);
    // Each character of ASeparateur separates on its own. With none given, the text is treated as
    // a single word.
    const std::size_t p = ASeparateur.empty() ? std::string::npos : cherche.find_last_of(ASeparateur);
    std::string fin = p == std::string::npos ? s : DessinImp_Trim(std::string_view(s).substr(p + 1));
    // The text is trimmed, so this is met only by a lone separator too wide for the line.
    if (fin.empty())
    {
      reponse = false;
      break;
    }
    // The separator stays at the end of the beginning: "a;b" split at ";" gives "a;" and "b".
    std::string debut = p == std::string::npos ? std::string() : DessinImp_Trim(std::string_view(s).substr(0, p + 1));
    bool motCoupe = false;
    if (!tient(fin) && tient(debut))
    {
      // One word wider than the line: cut it.
      debut = s;
      fin.clear();
      while (ACanvas.TextWidth(debut) > 4 * ALargeurMax && !debut.empty())
        debut = DessinImp_Debut(debut, DessinImp_NombreCar(debut) / 2);
      // The end of debut moves to the front of fin until debut fits, a word at a time while a
      // space remains, then a character at a time.
      while (!debut.empty() && !tient(debut))
      {
        const std::string t = DessinImp_Trim(debut);
        const std::size_t dernier = t.size() - DessinImp_TailleDernierCar(t);
        // A single character has nothing before it to search, and dernier - 1 would wrap around.
        const std::size_t espace = dernier == 0 ? std::string::npos : t.rfind(' ', dernier - 1);
        if (espace != std::string::npos)
        {
          fin = DessinImp_Trim(t.substr(espace + 1) + " " + fin);
          debut = DessinImp_Trim(std::string_view(t).substr(0, espace));
        }
        else
        {
          fin = t.substr(dernier) + fin;
          motCoupe = true;
          debut = DessinImp_Trim(std::string_view(t).substr(0, dernier));
        }
      }
      // Provisional: a line that fits sets it back to true below. It stays false when not even one
      // character fits.
      reponse = false;
    }
    // The part taken off goes before the text already set aside, keeping the reading order. When a
    // word was cut and may not continue on the next line, that part is left out.
    if (ACouperChaineSansSeparateur || !motCoupe) reste = reste.empty() ? fin : fin + " " + reste;
    s = debut;
    // Still too wide: the next turn splits this beginning again, while reste keeps what follows
    // it.
    if (s.empty() || !tient(s)) continue;
    std::string ligne = s;
    // One character more than fits is added, so that EcrireTexteMultiligne, which draws with
    // cutting, finds the line too wide and ends it with the marker.
    if (motCoupe && !ACouperChaineSansSeparateur && !fin.empty()) ligne += fin.substr(0, DessinImp_TaillePremierCar(fin));
    ATableauChaine->push_back(std::move(ligne));
    s = std::move(reste);
    reste.clear();
    reponse = true;
  }
  return reponse;
}

bool TDessinImp::DecomposerTexteAvecRetourChariot(TCanvas& ACanvas, const std::string& AChaineADecouper,
                                                  std::int32_t ALargeurMax, const std::string& ASeparateur,
                                                  std::vector<std::string>* ATableauChaine,
                                                  bool ACouperChaineSansSeparateur)
{
  if (!ATableauChaine) return false;
  const std::string texte = DessinImp_Trim(AChaineADecouper);
  if (texte.empty())
  {
    // One empty line and success, as for an empty paragraph.
    ATableauChaine->emplace_back();
    return true;
  }
  bool reponse = true;
  std::size_t debut = 0;
  for (;;)
  {
    // Only the pair "\r\n" ends a paragraph; a lone "\n" stays in the text.
    const std::size_t fin = texte.find("\r\n", debut);
    const std::string paragraphe = texte.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut);
    // A paragraph that fails does not stop the following ones: their lines are still added, and
    // only the result tells.
    if (!DecomposerTexte(ACanvas, paragraphe, ALargeurMax, ASeparateur, ATableauChaine, ACouperChaineSansSeparateur))
      reponse = false;
    if (fin == std::string::npos) break;
    debut = fin + 2;
  }
  return reponse;
}

bool TDessinImp::EcrireTexteMultiligne(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte,
                                       TAlignment AAlignHoriz, TVerticalAlignment AAlignVert,
                                       std::int32_t AMargeVertical, const std::string& ASeparateur,
                                       const std::string& ATexteCoupure, bool ACouperChaineSansSeparateur)
{
  // Height of one line, the margin included: a font of 30 with a margin of 5 gives 35, so a
  // rectangle of 100 holds two lines.
  const std::int32_t l = std::abs(ACanvas.Font().Height()) + AMargeVertical;
  // A line without height holds nothing (and would divide by zero).
  if (l <= 0) return false;
  const std::int32_t m = ARect.Height() / l;
  if (m <= 0 || DessinImp_Trim(ATexte).empty()) return false;
  const TVerticalAlignment vertical = DessinImp_Vertical(AAlignVert);
  std::vector<std::string> lignes;
  if (!DecomposerTexteAvecRetourChariot(ACanvas, ATexte, ARect.Width(), ASeparateur, &lignes,
                                        ACouperChaineSansSeparateur))
  {
    // When wrapping fails, the whole text goes on a single cut line at the top, the bottom or the
    // middle, and the result is false although something was drawn.
    TRect r = ARect;
    if (vertical == taAlignTop)
      r.Bottom = std::min(r.Bottom, r.Top + l);
    else if (vertical == taAlignBottom)
      r.Top = std::max(r.Top, r.Bottom - l);
    EcrireTexte(ACanvas, r, ATexte, AAlignHoriz, taVerticalCenter, true, ATexteCoupure);
    return false;
  }
  // The last line that fits takes the next one too; it is cut with the marker.
  if (lignes.size() > static_cast<std::size_t>(m)) lignes[m - 1] += ASeparateur + lignes[m];
  // Lines beyond the room are not drawn.
  const std::int32_t n = std::min(static_cast<std::int32_t>(lignes.size()), m);
  TRect r = ARect;
  if (vertical == taVerticalCenter)
  {
    // Narrows the rectangle to the height of the lines around its middle: two lines of 35 in a
    // height of 100 take 15 to 85.
    const std::int32_t h = (r.Bottom - r.Top) / 2;
    const std::int32_t k = (n * l) / 2;
    r = Rect(r.Left, r.Top + h - k, r.Right, r.Bottom - h + k);
  }
  for (std::int32_t i = 0; i < n; ++i)
  {
    // From the bottom, lines are counted back so that the last one ends on the edge: in 100, two
    // lines of 35 take 30 to 65 and 65 to 100. Otherwise they go down from the top.
    const TRect ligne = vertical == taAlignBottom
                            ? Rect(r.Left, std::max(r.Top, r.Bottom - (n - i) * l), r.Right, r.Bottom - l * (n - i - 1))
                            : Rect(r.Left, r.Top + l * i, r.Right, std::min(r.Top + l * (i + 1), r.Bottom));
    EcrireTexte(ACanvas, ligne, lignes[i], AAlignHoriz, taVerticalCenter, true, ATexteCoupure);
  }
  return true;
}

void TDessinImp::FixerPolice(TFont& APolice, const std::string& ANomPolice, TypePica AHauteur)
{
  APolice.SetName(ANomPolice);
  const TConvertisseurUnitesImp* convertisseur = ConvertisseurCourant();
  // Stands in when no converter is current, at the default print resolution.
  const TConvertisseurUnitesImp defaut(ghcManuel);
  // A negative height is that of the characters without the leading above them, as in Windows
  // fonts: 12 points at 600 pixels per inch give -100.
  APolice.SetHeight(-(convertisseur ? *convertisseur : defaut).PicasEnPixelsY(AHauteur));
}

TRect TDessinImp::ReduireRect(const TRect& ARect, double ATaux)
{
  // Half of the reduction goes to each side, so the centre stays: a rate of 0.8 on 100 by 50 takes
  // 10 from the left and right, 5 from the top and bottom.
  const std::int32_t dy = DessinImp_Arrondir(ARect.Height() * (1 - ATaux) / 2);
  const std::int32_t dx = DessinImp_Arrondir(ARect.Width() * (1 - ATaux) / 2);
  TRect r = ARect;
  r.Right -= dx;
  r.Left += dx;
  r.Top += dy;
  r.Bottom -= dy;
  // A negative rate would cross the sides over; the rectangle is then left without width or
  // height.
  r.Right = std::max(r.Right, r.Left);
  r.Bottom = std::max(r.Bottom, r.Top);
  return r;
}

void TDessinImp::DessinerImageSurCanvas(TCanvas& ACanvas, const TRect& ARect, TGraphic* AImage, bool ANiveauDeGris,
                                        TColor AColorFondImage)
{
  if (!AImage || AImage->Empty() || !ACanvas.AvecSupport()) return;
  // clNone means the colour of the canvas's own brush.
  const TColor fond = AColorFondImage == clNone ? ACanvas.Brush().Color : AColorFondImage;
  // The picture over its background (a PNG's alpha, a bitmap's transparent colour), opaque.
  TBitmap travail(AImage->Width(), AImage->Height());
  travail.Canvas().Brush() = TBrush{fond, bsSolid};
  travail.Canvas().FillRect(Rect(0, 0, AImage->Width(), AImage->Height()));
  AImage->Draw(travail.Canvas(), Rect(0, 0, AImage->Width(), AImage->Height()));
  // This format has four bytes per pixel, which is what reading the lines as QRgb below needs.
  QImage pixels = travail.Image().convertToFormat(QImage::Format_RGB32);
  if (ANiveauDeGris)
  {
    for (int y = 0; y < pixels.height(); ++y)
    {
      auto* ligne = reinterpret_cast<QRgb*>(pixels.scanLine(y));
      for (int x = 0; x < pixels.width(); ++x)
      {
        const QRgb c = ligne[x];
        // The weights add up to 1, so white stays white: red 100, green 200, blue 0 gives 30 + 118
        // = 148. The background is already in the pixels and turns grey too.
        const int g = DessinImp_Arrondir(0.3 * qRed(c) + 0.59 * qGreen(c) + 0.11 * qBlue(c));
        ligne[x] = qRgb(g, g, g);
      }
    }
  }
  QPainter& peintre = ACanvas.Peintre();
  peintre.save();
  // Pixels are repeated or skipped when scaling, not blended; save and restore keep this setting
  // from later drawing.
  peintre.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // The picture is stretched to the whole rectangle, whatever its own proportions.
  peintre.drawImage(QRect(ARect.Left, ARect.Top, ARect.Width(), ARect.Height()), pixels);
  peintre.restore();
}
