// Anti-aliased shapes over a canvas: the canvas's pen and brush become the painter's,
// rounded rectangles and capsules, check boxes and radio buttons, and a short text
// centred in a shape. Coordinates: integers are pixel corners, as the canvas has them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/ui/draw/KVDrawTypes.h"

class QPainter;

// The canvas's painter set up for smooth drawing; gives the painter's state back when it ends.
class TGraphicsLisse
{
public:
  explicit TGraphicsLisse(TCanvas& ACanvas);
  ~TGraphicsLisse();
  TGraphicsLisse(const TGraphicsLisse&) = delete;
  TGraphicsLisse& operator=(const TGraphicsLisse&) = delete;
  QPainter& Peintre() { return FPeintre; }

private:
  QPainter& FPeintre;
};

std::unique_ptr<TGraphicsLisse> CreerGraphicsGdiPlus(TCanvas& ACanvas);
// Inset by ceil(pen width / 2) so a stroke stays inside.
TRect RectGdiPlusInterieur(TCanvas& ACanvas, const TRect& ARect);

// The primitives, with the canvas's pen (outlines, skipped when clear) or brush (fills,
// skipped when clear). AHachure: 53 a solid fill, else a hatch of the pen colour over
// the brush colour.
void PolylineLisse(TGraphicsLisse& AGraphics, TCanvas& ACanvas, const TPointArr& APoints);
void PolygoneRempliLisse(TGraphicsLisse& AGraphics, TCanvas& ACanvas, const TPointArr& APoints, std::int32_t AHachure,
                         std::uint8_t AAlpha);
void EllipseRemplieLisse(TGraphicsLisse& AGraphics, TCanvas& ACanvas, const TRect& ARect, std::int32_t AHachure,
                         std::uint8_t AAlpha);
void EllipseContourLisse(TGraphicsLisse& AGraphics, TCanvas& ACanvas, const TRect& ARect);
void LigneLisse(TGraphicsLisse& AGraphics, TCanvas& ACanvas, std::int32_t AX1, std::int32_t AY1, std::int32_t AX2,
                std::int32_t AY2);
void RectangleLisse(TGraphicsLisse& AGraphics, TCanvas& ACanvas, const TRect& ARect);

// AAlpha: 0 opaque, else the alpha of the fill.
void DrawPilule(TCanvas& ACanvas, const TRect& ARect, std::uint8_t AAlpha);
// ACote: 0 top, 1 right, 2 bottom, 3 left; filled only.
void DrawOngletArrondi(TCanvas& ACanvas, const TRect& ARect, std::int32_t ACote, std::int32_t ARayon, std::uint8_t AAlpha);
// A pen of width w draws w nested one-pixel outlines.
void DrawRoundRect(TCanvas& ACanvas, const TRect& ARect, std::uint8_t AAlpha, std::int32_t ARayon);
void DrawCheckBox(TGraphicsLisse& AGraphics, TCanvas& ACanvas, const TRect& ARect, TypeEtatDessinControle AEtat);
void DrawRadioButton(TGraphicsLisse& AGraphics, TCanvas& ACanvas, const TRect& ARect, TypeEtatDessinControle AEtat);
void DrawToggleSwitch(TGraphicsLisse& AGraphics, TCanvas& ACanvas, const TRect& ARect, TypeEtatDessinControle AEtat,
                      std::int32_t ALargeurCrayon);
// A badge pointed at one end (ADirection 0: left, 1: right) holding a text, vertically
// centred on the anchor's top; its rectangle.
TRect DrawEtiquetteFleche(TGraphicsLisse& AGraphics, TCanvas& ACanvas, const TRect& AAncre, std::int32_t ALargeurMax,
                          const std::string& ATexte, std::int32_t ADirection, TColor ARemplissage, TColor AContour);
// clNone: the standard text colour.
void DrawTroisPoints(TCanvas& ACanvas, const TRect& ARect, std::int32_t ACote, TColor ACouleur);
void DrawCercleAjouter(TGraphicsLisse& AGraphics, TCanvas& ACanvas, TColor ACouleur, const TRect& ARect);
// AGraphicPosition: 0 left, 1 right, 2 nothing drawn at all.
void DrawPiluleTexte(TGraphicsLisse& AGraphics, TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte,
                     TGraphic* AGraphic, std::int32_t AGraphicPosition);
// ANombre + 1 points, the last repeating the first.
TPointArr PointsPolygoneRegulier(const TRect& ARect, std::int32_t ANombre, double AAngleDepart);

struct TResultatTexteDansForme
{
  TRect RectTexte;
  TRect RectForme;
  TColor CouleurCrayon = clNone;
  TColor CouleurPinceau = clNone;
  std::string Texte;  // what remained of the text to fit
  std::int32_t HauteurPolice = 0;
};
TResultatTexteDansForme DrawTexteDansForme(TCanvas& ACanvas, TypeCharShape AForme, const TRect& ARect,
                                           const TCtrlColors& ACouleurs, const std::string& ATexte, TypeSurface ASurface,
                                           TypePerimetre APerimetre, bool AMesureSeulement, bool ALisse);
