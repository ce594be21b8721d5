// Plain (aliased) drawing on a canvas: saving its pen and brush, translucent overlays,
// check boxes and radio buttons, triangular and block arrows, legend markers. Every
// routine that draws gives the canvas its pen and brush back; clNone keeps the
// canvas's colour.
#pragma once

#include <cstdint>

#include "console/ui/draw/KVDrawTypes.h"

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
};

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
