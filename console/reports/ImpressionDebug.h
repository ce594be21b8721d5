// Debug frames on print canvases: the zones of a page laid out, framed dash-dot in a
// colour, with a caption fitted inside.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/Graphiques.h"

class TTraceDebug
{
public:
  TTraceDebug() = delete;
  // Frames the zone dash-dot in AColor (pen put back); with a text, TraceTexte too.
  static void TraceZone(TCanvas& ACanvas, const TRect& ARect, TColor AColor, const std::string& ATexte = {});
  // The text in AColor, at most 60 points and at least 5 pixels, centred, cut with "."; the
  // canvas font is put back.
  static void TraceTexte(TCanvas& ACanvas, const TRect& ARect, TColor AColor, const std::string& ATexte);
};

// A dash-dot rectangle in AColor through the four coordinates; the pen is put back.
void RectanglePointille(TCanvas& ACanvas, std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                        TColor AColor);
