/*
 * Measures text on a throwaway 1 × 1 bitmap set to the requested DPI.
 */
#include "console/ui/draw/MesureTexteDPI.h"

TSize TextExtentDPI(const TFont& APolice, const std::string& ATexte, std::int32_t APPI)
{
  TBitmap b(1, 1);
  b.SetPixelsPerInch(APPI);
  TCanvas& c = b.Canvas();
  c.Font() = APolice;
  c.Font().SetPixelsPerInch(APPI);
  return c.TextExtent(ATexte);
}

TSize MesurerTexteDPI(const TFont& APolice, const std::string& ATexte, const TRect& ARect, std::uint32_t AFormat,
                      std::int32_t APPI)
{
  TBitmap b(1, 1);
  b.SetPixelsPerInch(APPI);
  TCanvas& c = b.Canvas();
  c.Font() = APolice;
  c.Font().SetPixelsPerInch(APPI);
  // DrawText with DT_CALCRECT writes the extent into the rectangle, so it works on a copy and
  // ARect stays intact.
  TRect r = ARect;
  c.DrawText(ATexte, r, AFormat | DT_CALCRECT);
  return TSize{r.Width(), r.Height()};
}
