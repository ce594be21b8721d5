/*
 * Draws dash-dot frames and fitted captions on a canvas, changing its pen and font for the drawing
 * and then putting them back.
 */
#include "console/reports/ImpressionDebug.h"

#include "console/printing/ImpressionDessin.h"
#include "console/reports/FontSauvegarde.h"

void RectanglePointille(TCanvas& ACanvas, std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                        TColor AColor)
{
  // A copy of the whole pen, so that style and colour both come back at the end.
  const TPen crayon = ACanvas.Pen();
  ACanvas.Pen().Style = psDashDot;
  ACanvas.Pen().Color = AColor;
  // The first corner is repeated as the fifth point to close the outline.
  ACanvas.Polyline({TPoint{X1, Y1}, TPoint{X2, Y1}, TPoint{X2, Y2}, TPoint{X1, Y2}, TPoint{X1, Y1}});
  ACanvas.Pen() = crayon;
}

void TTraceDebug::TraceZone(TCanvas& ACanvas, const TRect& ARect, TColor AColor, const std::string& ATexte)
{
  RectanglePointille(ACanvas, ARect.Left, ARect.Top, ARect.Right, ARect.Bottom, AColor);
  if (!ATexte.empty()) TraceTexte(ACanvas, ARect, AColor, ATexte);
}

void TTraceDebug::TraceTexte(TCanvas& ACanvas, const TRect& ARect, TColor AColor, const std::string& ATexte)
{
  // Restores the font when it goes out of scope, on an exception too.
  const TFontSauvegarde sauvegarde(ACanvas.Font());
  ACanvas.Font().SetColor(AColor);
  // The size comes first, as the height read next follows from it.
  ACanvas.Font().SetSize(60);
  // A height in pixels, so that pictures recorded for a device of another density keep it.
  ACanvas.Font().SetHeight(ACanvas.Font().Height());
  TDessinImp::EcrireTexteAjuste(ACanvas, ARect, ATexte, 5, taCenter, taVerticalCenter, true, ".");
}
