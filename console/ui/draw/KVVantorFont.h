// Drawing pictograms of the font "Vantor-Font": its private registration, a pictogram
// drawn into a rectangle with its superposed glyph or text, and its conversions into a
// bitmap, a PNG image and an HTML image element. Every routine gives the canvas its
// font, pen and brush back. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/ui/draw/KVDrawTypes.h"
#include "console/ui/draw/KVDessinLisse.h"
#include "console/ui/draw/KVVantorFontCombinaisons.h"
#include "platform/gui/Graphiques.h"

class TKVPngImage;

inline constexpr const char* NOM_POLICE_VANTOR = "Vantor-Font";

// The backdrop drawn under a superposed glyph or text.
enum TypeFondSuperposition : std::uint8_t { fspAucun, fspRectangle, fspEllipse };

// The measurement of one drawn string.
struct TypeDrawInfo
{
  TRect ZoneRect;
  TPoint Origin;  // offset of the ink from the text origin
  TSize Size;
  std::int32_t FontHeight = 0;
  std::string FontName;
  TFontStyles FontStyles = 0;
  std::string Texte;
};

// Registers the font from the program's resources for this process only (never
// system-wide); false when the resource is missing or refused. Once per process.
bool ChargerPoliceVantor();

// The glyph of a superposition kind (0 for fsNone) and its backdrop.
TypeCodeChar GlypheSuperposition(TypeVantorFontSuperposition AKind);
TypeFondSuperposition FondSuperposition(TypeVantorFontSuperposition AKind);
TColor CouleurPictogramme(TypeVantorFontColor AColor, TypeVantorFontState AState);
// The superposition's backdrop, colour and glyph; fcBaseColor takes the canvas font colour.
void ProprietesSuperposition(TCanvas& ACanvas, TypeVantorFontSuperposition AKind, TypeVantorFontColor ASuperposClr,
                             TypeVantorFontState AState, TypeFondSuperposition& AFond, TColor& ACouleur,
                             TypeCodeChar& ACode);
bool SuperpositionColoree(const TypeInfoChar& AInfo);
// True when a character of the UTF-8 text is above U+E000.
bool ContientGlyphePictogramme(const std::string& ATexte);
// The canvas font becomes the pictogram font (regular for glyphs, bold otherwise), its
// height fitted to ATaille (never below 3); name and height given back, the style kept.
// ATaille comes back as the text's extent; true when it fits.
bool AjusterHauteurPictogramme(TCanvas& ACanvas, TSize& ATaille, const std::string& ATexte);

// The core drawing: the main string (glyphs in the pictogram font, any other text in
// Arial bold filling the box by its ink), then the superposed glyph or text at the right
// of the box. Returns the main glyph box; draws nothing with AMesureSeulement.
TRect DrawVantorFontText(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte, std::int32_t AHAlign,
                         std::int32_t AVAlign, TypeCodeChar ACodeSuperpose, const std::string& ATexteSuperpose,
                         TColor ACouleurSuperposition, TypeFondSuperposition AFond, std::uint8_t ASupVAlign,
                         TColor ACouleurFondSuperposition, TColor ACouleurFond, bool AMesureSeulement);
// The pictogram of AInfo; AFondSuperposition clNone: the background, else the canvas brush.
TRect DrawVantorFontChar(TCanvas& ACanvas, const TRect& ARect, const TypeInfoChar& AInfo, std::int32_t AHAlign,
                         std::int32_t AVAlign, TColor AFondSuperposition);
TRect MesurerVantorFontChar(TCanvas& ACanvas, const TRect& ARect, const TypeInfoChar& AInfo);
TRect DrawVantorFontCode(TCanvas& ACanvas, const TRect& ARect, const std::string& AGlyphes, std::int32_t AHAlign,
                         std::int32_t AVAlign, TypeVantorFontSuperposition AKind, TypeVantorFontColor ASuperposClr,
                         std::uint8_t ASupVAlign, TypeVantorFontState AState, TColor AFondSuperposition,
                         TColor ACouleurFond);

// A bitmap of that size in that colour, the pictogram centred on it, the colour transparent.
std::unique_ptr<TBitmap> BitmapPictogramme(const TypeInfoChar& AInfo, TSize ATaille, TColor ACouleur);
// nil for an uninitialised pictogram; the caller owns the image.
std::unique_ptr<TKVPngImage> PictogrammeEnPng(TSize ATaille, const TypeInfoChar& AInfo, bool ATransparent,
                                              TColor ACouleur);
// An "img" element with the PNG of a square of that side; empty for an uninitialised pictogram.
std::string PictogrammeEnHtml(std::int32_t ACote, const TypeInfoChar& AInfo, TColor ACouleur);
// The pictogram as the text of a shape (list cells).
TResultatTexteDansForme DrawVantorFontCharInShape(TCanvas& ACanvas, const TRect& ARect, const TypeInfoChar& AInfo,
                                                  TypeCharShape AForme, const TCtrlColors& ACouleurs,
                                                  TypeSurface ASurface, TypePerimetre APerimetre,
                                                  bool AMesureSeulement, bool ALisse);
