// Units and drawing of printed pages. TConvertisseurUnitesImp turns centimetres, tenths of a
// millimetre, inches and points into pixels of a device (a printer, the screen, any paint
// device, or a resolution given by hand) and back; TDessinImp draws on a canvas what reports
// need: one line of text fitted to a rectangle (shrunk, cut with a marker, aligned), two texts
// sharing a line, wrapped text, frames and lines, a turned font, pictures in grey.
//
// Rounding is to the nearest integer, halves to the even neighbour. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/printing/Imprimante.h"
#include "console/ui/draw/KVDrawTypes.h"
#include "framework/core/TypeInfo.h"
#include "platform/gui/Graphiques.h"

class QPaintDevice;

// Typographic points (1/72 inch).
using TypePica = std::int32_t;
using TypeMillimetres = double;

KV_ENUM(TypeUniteImp, std::uint8_t, impCentimetre, impPixel, impInch)
KV_ENUM(TypeUniteConversion, std::uint8_t, MillimetreEnPixel, PixelEnMillimetre)
KV_ENUM(TypeAxeImp, std::uint8_t, impAbscisse, impOrdonnee)
// Bit 0 top, 1 bottom, 2 left, 3 right, 4 the whole frame.
KV_ENUM(TypeTraitCellule, std::uint8_t, impTraitHaut, impTraitBas, impTraitGauche, impTraitDroite, impTraitCadre)
using TypeTraitsCellule = TEnsemble<TypeTraitCellule>;
// Which device a converter stands for.
KV_ENUM(TypeGenreHandleConvertisseur, std::uint8_t, ghcImprimante, ghcEcran, ghcSpecifique, ghcManuel)

// The resolution used when no device can be asked.
inline constexpr std::int32_t ResolutionImpressionParDefaut = 600;

class TConvertisseurUnitesImp
{
public:
  // AContexte is borrowed for the call only; nullptr stands for the default device:
  // ghcImprimante: the device's resolution, else the current printer's, else 600 x 600;
  // ghcEcran: the device's, else the screen's; ghcSpecifique: the device's (600 x 600
  // without one); ghcManuel: 600 x 600.
  explicit TConvertisseurUnitesImp(TypeGenreHandleConvertisseur AGenreHandle, const QPaintDevice* AContexte = nullptr);
  ~TConvertisseurUnitesImp();
  TConvertisseurUnitesImp(const TConvertisseurUnitesImp&) = default;
  TConvertisseurUnitesImp& operator=(const TConvertisseurUnitesImp&) = default;

  // The handle of the current printer; when it cannot be read, the default printer is
  // selected and read again. 0 when that fails too or printing is switched off.
  static THandleImprimante GetPrinterHandle();
  // Logical pixels per inch of a device, horizontally (cx) and vertically (cy).
  static TSize GetResolution(const QPaintDevice* AContexte);
  static TSize PixelsPerInchScreen();

  // Only a ghcManuel converter takes it; the others ignore it.
  void SetPixelsPerInchPrinter(TSize AValeur);
  TSize PixelsPerInchPrinter() const { return FPixelsPerInchPrinter; }
  // The screen's resolution as read at creation.
  TSize ResolutionEcran() const { return FPixelsPerInchScreen; }
  TypeGenreHandleConvertisseur GenreHandle() const { return FGenreHandle; }

  std::int32_t InchesEnPixelsX(double AInches) const;
  std::int32_t InchesEnPixelsY(double AInches) const;
  std::int32_t CentimetresEnPixelsX(double ACentimetres) const;
  std::int32_t CentimetresEnPixelsY(double ACentimetres) const;
  std::int32_t Convert10eMillimetresEnPixelsX(double ADixiemes) const;
  std::int32_t Convert10eMillimetresEnPixelsY(double ADixiemes) const;
  std::int32_t PicasEnPixelsY(double APoints) const;
  // Device pixels into tenths of a millimetre.
  double PixelsEnMillimetresX(std::int32_t APixels) const;
  double PixelsEnMillimetresY(std::int32_t APixels) const;
  // Millimetres into screen pixels and back.
  std::int32_t MillimetresEnPixelsEcranX(double AMillimetres) const;
  std::int32_t MillimetresEnPixelsEcranY(double AMillimetres) const;
  double PixelsEcranXEnMillimetres(std::int32_t APixels) const;
  double PixelsEcranYEnMillimetres(std::int32_t APixels) const;
  // Device pixels into screen pixels.
  std::int32_t PixelsEnPixelsEcranX(std::int32_t APixels) const;
  std::int32_t PixelsEnPixelsEcranY(std::int32_t APixels) const;

private:
  TypeGenreHandleConvertisseur FGenreHandle;
  TSize FPixelsPerInchPrinter;
  TSize FPixelsPerInchScreen;
};

// The converter of the generation in progress, one per process (a generation at a time),
// owned here; nullptr between generations.
TConvertisseurUnitesImp* ConvertisseurCourant();
// Frees the current converter and puts AConvertisseur (possibly empty) in its place.
void DefinirConvertisseurCourant(std::unique_ptr<TConvertisseurUnitesImp> AConvertisseur);
inline void LibererConvertisseurCourant() { DefinirConvertisseurCourant(nullptr); }

// Drawing operations of reports; they hold no state. Horizontal alignment: taLeftJustify,
// taRightJustify, taCenter; vertical: taAlignTop, taAlignBottom, taVerticalCenter; any other
// value behaves as the first.
class TDessinImp
{
public:
  TDessinImp() = delete;

  // False when the font is already at that resolution; otherwise sets it, keeping the size
  // in points, and answers true.
  static bool AdapterResolutionFont(std::int32_t APixelsPerInch, TFont& AFont);
  // The sides named in ATraits with the pen (impTraitCadre: the closed frame alone).
  static void EncadrerRect(TCanvas& ACanvas, const TRect& ARect, TypeTraitsCellule ATraits);
  static void TracerTrait(TCanvas& ACanvas, std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2);
  // A copy of the model turned by AAngle tenths of a degree (counter-clockwise).
  static std::unique_ptr<TFont> CreerPoliceInclinee(const TFont& AModele, std::int32_t AAngle);

  // One line of text placed in the rectangle, on a transparent background.
  static void EcrireTexte(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte, TAlignment AAlignHoriz,
                          TVerticalAlignment AAlignVert, bool ACouperSiDepasse, const std::string& ATexteCoupure);
  // The text itself when it fits in ALargeur; otherwise its longest start that fits once
  // followed by the marker (the marker alone at worst).
  static std::string CouperTexte(TCanvas& ACanvas, std::int32_t ALargeur, const std::string& ATexte,
                                 const std::string& ATexteCoupure);
  // EcrireTexte after shrinking the font to fit, never below ATailleMin pixels when
  // ATailleMin is positive; the font's height is put back.
  static void EcrireTexteAjuste(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte,
                                std::int32_t ATailleMin, TAlignment AAlignHoriz, TVerticalAlignment AAlignVert,
                                bool ACouperSiDepasse, const std::string& ATexteCoupure);
  // A left text and a right text on one line; the font is shrunk (and left so) when they
  // do not fit together.
  static void EcrireTextesDroiteEtGaucheAjustes(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexteDroite,
                                                const std::string& ATexteGauche, std::int32_t ATailleMin,
                                                TVerticalAlignment AAlignVert);
  // Wrapped text; false when nothing fits or the text could not be broken (it is then
  // written as one cut line).
  static bool EcrireTexteMultiligne(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte,
                                    TAlignment AAlignHoriz, TVerticalAlignment AAlignVert,
                                    std::int32_t AMargeVertical, const std::string& ASeparateur,
                                    const std::string& ATexteCoupure, bool ACouperChaineSansSeparateur);
  // The font height in pixels at which the text fits in the rectangle (0 for an empty one);
  // the font is left as it was.
  static std::int32_t CalculerTaillePolice(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte);
  // Greedy line breaking at the characters of ASeparateur into ATableauChaine (false without
  // a list). A word longer than the line is cut: with ACouperChaineSansSeparateur its end goes
  // to the next line, otherwise it is dropped and the line ends with one more character.
  // False when some line could not be made to fit.
  static bool DecomposerTexte(TCanvas& ACanvas, const std::string& AChaineADecouper, std::int32_t ALargeurMax,
                              const std::string& ASeparateur, std::vector<std::string>* ATableauChaine,
                              bool ACouperChaineSansSeparateur);
  // The same, paragraph by paragraph (CR LF ends a paragraph).
  static bool DecomposerTexteAvecRetourChariot(TCanvas& ACanvas, const std::string& AChaineADecouper,
                                               std::int32_t ALargeurMax, const std::string& ASeparateur,
                                               std::vector<std::string>* ATableauChaine,
                                               bool ACouperChaineSansSeparateur);
  // The font's name, and its height as AHauteur points through the current converter
  // (600 dpi when no generation is in progress).
  static void FixerPolice(TFont& APolice, const std::string& ANomPolice, TypePica AHauteur);
  // The rectangle scaled around its centre by ATaux.
  static TRect ReduireRect(const TRect& ARect, double ATaux);
  // The picture stretched over the rectangle, over AColorFondImage (clNone: the brush's
  // colour) where it is transparent, in grey levels with ANiveauDeGris.
  static void DessinerImageSurCanvas(TCanvas& ACanvas, const TRect& ARect, TGraphic* AImage, bool ANiveauDeGris,
                                     TColor AColorFondImage);
};
