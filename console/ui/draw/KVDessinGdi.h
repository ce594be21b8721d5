// Plain (aliased) drawing on a canvas: saving its pen and brush, translucent overlays,
// check boxes and radio buttons, triangular and block arrows, legend markers, texts in
// rectangles and the backgrounds of the six button states. Every routine that draws
// gives the canvas its pen and brush back (but AppliquerCouleursEtat, whose purpose is
// to set them); clNone keeps the canvas's colour.
#pragma once

#include <cstdint>
#include <string>

#include "console/ui/draw/KVDraw6Etats.h"
#include "console/ui/draw/KVDrawTypes.h"

class QWidget;

struct TypeEtatCanvas
{
  TColor CouleurCrayon = clBlack;
  TColor CouleurPinceau = clWhite;
  TBrushStyle StylePinceau = bsSolid;
  TPenStyle StyleCrayon = psSolid;
};

class TCanvasHelper
{
public:
  TCanvasHelper() = delete;
  static void SauverEtat(TCanvas& ACanvas, TypeEtatCanvas& AEtat);
  static void RestaurerEtat(TCanvas& ACanvas, const TypeEtatCanvas& AEtat);
  // The colour at a constant opacity (0..255) over the rectangle, then its frame
  // unless AFrameColor is clNone; nothing for an empty rectangle.
  static void FillRectAlpha(TCanvas& ACanvas, std::uint8_t AOpacite, const TRect& ARect, TColor AFrameColor,
                            TColor AColor);
  // The drop-target highlight: green when accepted, red when not.
  static void DessinerVoileDepot(TCanvas& ACanvas, const TRect& ARect, bool AAccepte);

  // A canvas always has its paint device here: false, nothing written.
  static bool EcrireSansDC(TCanvas& ACanvas, std::int32_t AX, std::int32_t AY, const std::string& ATexte);
  // The rectangle moved in by ADx at the left and right and by ADy at the top, then DessinerTexteRect.
  static void DessinerTexteDecale(TCanvas& ACanvas, const TRect& ARect, std::int32_t ADx, std::int32_t ADy,
                                  const std::string& ATexte, std::uint32_t AFormat);
  // Filled with the brush, then the text as DessinerTexteDecale.
  static void FillTextRect(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte, std::uint32_t AFormat,
                           std::int32_t ADx, std::int32_t ADy);
  // The background of a button state, filled, or framed when asked; nothing for a normal
  // state unframed. AColor clNone: the state's own fill.
  static void DessinerFondEtat(TCanvas& ACanvas, const TRect& ARect, EnumFBITypeImage AEtat, bool AEncadre,
                               TColor AColor);
  // The fill DessinerFondEtat should take for a state under a glyph of colour AGlyphe:
  // clNone (the state's own) while the glyph reads on it at 3:1, else a dark grey under a
  // light glyph, a light one under a dark glyph.
  static TColor FondEtatSousGlyphe(EnumFBITypeImage AEtat, TColor AGlyphe);
};

// ARect narrowed to the block of the text, centred vertically; a block higher than the
// rectangle is cut to whole lines and starts AMarge below the top.
void CentrerTexteVerticalement(TCanvas& ACanvas, TRect& ARect, const std::string& ATexte, std::uint32_t AFormat,
                               std::int32_t AMarge);
// The text in the rectangle, transparent, without prefix characters, on one line unless
// DT_WORDBREAK; a centred line too wide is written from the left, 3 pixels in.
void DessinerTexteRect(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte, std::uint32_t AFormat);
// The brush and font colours of a button state, the background filled (all of it with
// AFillWhole, else every state but the normal one); returns ARect shrunk by 1 pixel.
TRect AppliquerCouleursEtat(TCanvas& ACanvas, const TRect& ARect, EnumFBITypeImage AEtat, bool AFillWhole,
                            TColor ABrushColor, TColor ATextColor, TColor APressedTextColor);

class TKVRetaillageObjet
{
public:
  TKVRetaillageObjet() = delete;
  // The width of the text in that font at the primary screen's DPI.
  static std::int32_t LargeurTexteSelonPolice(const TFont& AFont, const std::string& ATexte);
};

// The widget's rectangle in screen coordinates (its own geometry without a parent).
TRect RectEcranControle(const QWidget* AControle);

TRect DessinerCocheGdi(TCanvas& ACanvas, std::int32_t AX, std::int32_t AY, std::int32_t ACote,
                       const TypeEtatDessinControle& AEtat);
TRect DessinerRadioGdi(TCanvas& ACanvas, std::int32_t AX, std::int32_t AY, std::int32_t ACote,
                       const TypeEtatDessinControle& AEtat);

// Kinds: 0 left, 1 right, 2 up, 3 down, 4 bottom-right corner. The points of the
// triangle and its rectangle; false (empty rectangle) for another kind.
bool PointsTriangleArrow(std::int32_t AX, std::int32_t AY, std::int32_t ATaille, std::int32_t AType,
                         std::int32_t ALargeurCrayon, TPointArr& APoints, TRect& ARect);
TRect DrawTriangleArrow(TCanvas& ACanvas, std::int32_t AX, std::int32_t AY, std::int32_t ATaille, std::int32_t AType,
                        TColor ACouleurCrayon, TColor ACouleurPinceau);
// Directions: 0 left, 1 right, 2 up, 3 down; seven points.
bool PointsFlecheBloc(std::int32_t AX, std::int32_t AY, std::int32_t ATaille, std::int32_t ADirection,
                      TPointArr& APoints);
TRect DrawFlecheBloc(TCanvas& ACanvas, std::int32_t AX, std::int32_t AY, std::int32_t ATaille, std::int32_t ADirection,
                     TColor ACouleurCrayon, TColor ACouleurPinceau);
// Kinds: 0 square, 1 circle, 2 bar, 3 line, 4 block arrow; (0,0,0,0) for another.
TRect DrawMarqueur(TCanvas& ACanvas, std::int32_t AX, std::int32_t AY, std::int32_t ATaille, std::int32_t AType,
                   TColor ACouleurCrayon, TColor ACouleurPinceau);
