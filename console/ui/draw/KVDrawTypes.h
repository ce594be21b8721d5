// Drawing types shared by the painting routines, the placement of a rectangle or a
// graphic inside a rectangle, parity helpers and the even-odd polygon test.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gui/Graphiques.h"

// Horizontal and vertical text alignment, one definition for every control that lays out text.
enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
enum TVerticalAlignment : std::uint8_t { taAlignTop, taAlignBottom, taVerticalCenter };

enum TypeCharShape : std::uint8_t { csRect, csFixedRect, csRoundRect, csLosange, csCircle, csTriangle, csFicheT, csPentagon, csHexagon, csOctogon };
enum TypeSurface : std::uint8_t { sEncadree, sRemplie };
enum TypePerimetre : std::uint8_t { pLisere, pSans };

struct TCtrlColors
{
  TColor FFontColor = clBlack;
  TColor FClientColor = clBlack;
  TColor FBorderColor = clBlack;
  static TCtrlColors CreateMulti(TColor AFontColor, TColor AClientColor, TColor ABorderColor)
  {
    return TCtrlColors{AFontColor, AClientColor, ABorderColor};
  }
  static TCtrlColors CreateOne(TColor AColor) { return TCtrlColors{AColor, AColor, AColor}; }
  friend bool operator==(const TCtrlColors&, const TCtrlColors&) = default;
};

using TPointArr = std::vector<TPoint>;

// The state of a drawn check box, radio button or toggle.
struct TypeEtatDessinControle
{
  bool Coche = false;
  bool Partiel = false;
  bool Actif = false;
  bool Focus = false;
  bool Enfonce = false;
  bool Rond = false;
  friend bool operator==(const TypeEtatDessinControle&, const TypeEtatDessinControle&) = default;
};

// Horizontal: 0 left, 1 right, 2 centre; vertical: 0 top, 1 bottom, 2 centre.
TRect AlignRect(std::int32_t ALargeur, std::int32_t AHauteur, const TRect& AConteneur, std::int32_t AHorizontal,
                std::int32_t AVertical);
// The graphic shrunk (never enlarged) to fit, then placed; false with an empty
// rectangle at the container's left edge for an empty graphic or container.
bool AjusterGraphicDansRect(const TRect& AConteneur, const TGraphic* AGraphique, std::int32_t AHorizontal,
                            std::int32_t AVertical, TRect& ARect);
TRect DrawGraphicInRect(TCanvas& ACanvas, const TRect& AConteneur, TGraphic* AGraphique, std::int32_t AHorizontal,
                        std::int32_t AVertical);

constexpr bool EstImpair(std::int32_t AN) { return (AN & 1) != 0; }
constexpr bool EstPair(std::int32_t AN) { return !EstImpair(AN); }
constexpr std::int32_t MakeOdd(std::int32_t AN, bool AVersLeHaut) { return EstImpair(AN) ? AN : (AVersLeHaut ? AN + 1 : AN - 1); }
constexpr std::int32_t MakeEven(std::int32_t AN, bool AVersLeHaut) { return EstPair(AN) ? AN : (AVersLeHaut ? AN + 1 : AN - 1); }

// Even-odd test; a vertex exactly at height AY counts for both edges that meet there.
bool PointDansPolygone(std::int32_t AX, std::int32_t AY, const TPointArr& APoints);
