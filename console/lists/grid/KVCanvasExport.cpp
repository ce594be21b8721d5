/*
 * Turns a cell's paint calls into a record: texts and pictures feed one string and one bounding
 * rectangle, as the mode decides. The same object serves cell after cell, so Reinitialiser must
 * come before each paint; the mode, the cell rectangle and the measuring function survive it. The
 * results are then read through TexteCellule and LargeurNecessaire.
 */
#include "console/lists/grid/KVCanvasExport.h"

#include <algorithm>

#include "console/ui/draw/KVTextesHtml.h"

namespace
{
// Characters up to the space are blanks at both ends.
std::string SansBlancsExport(const std::string& ATexte)
{
  std::size_t debut = 0, fin = ATexte.size();
  while (debut < fin && static_cast<unsigned char>(ATexte[debut]) <= ' ') ++debut;
  while (fin > debut && static_cast<unsigned char>(ATexte[fin - 1]) <= ' ') --fin;
  return ATexte.substr(debut, fin - debut);
}
}  // namespace

TCanvasExportCSV::TCanvasExportCSV(TCanvas& ACanvas, std::int32_t ACellPadding, std::int32_t APicPadding)
    : TCanvas(TSansSupport{ACanvas.PixelsPerInch()}), FFont(ACanvas.Font()), FCellPadding(ACellPadding),
      FPicPadding(APicPadding)
{
  // The font passes through the canvas to take its density and is copied back, so that
  // Reinitialiser restores a font already at that density.
  Font() = FFont;
  Font().SetPixelsPerInch(ACanvas.PixelsPerInch());
  FFont = Font();
}

TCanvasExportCSV::~TCanvasExportCSV() = default;

void TCanvasExportCSV::Reinitialiser()
{
  FTextes.clear();
  FGraphic = nullptr;
  FRect = TRect{};
  Font() = FFont;
  FMinOffset = 0;
  FEncodeHtml = false;
}

TSize TCanvasExportCSV::TextExtent(const std::string& ATexte)
{
  if (FTextExtentProc) return FTextExtentProc(Font(), ATexte);
  return TCanvas::TextExtent(ATexte);
}

void TCanvasExportCSV::TextOut(std::int32_t AX, std::int32_t AY, const std::string& ATexte) { AjouterTexte(AX, AY, ATexte); }

std::int32_t TCanvasExportCSV::DrawText(const std::string& ATexte, TRect& ARect, std::uint32_t AFormat)
{
  if (AFormat & DT_CALCRECT) return TCanvas::DrawText(ATexte, ARect, AFormat);
  // The rectangle's top matches the y of TextOut.
  return AjouterTexte(ARect.Left, ARect.Top, ATexte).cy;
}

void TCanvasExportCSV::Draw(std::int32_t AX, std::int32_t AY, TGraphic& AGraphique)
{
  FGraphic = &AGraphique;
  if (FModeExport == meCalcSize || FModeExport == meHint)
    AjouterRect(TRect{AX, AY, AX + AGraphique.Width() + FPicPadding, AY + AGraphique.Height()});
}

void TCanvasExportCSV::StretchDraw(const TRect& ARect, TGraphic& AGraphique)
{
  FGraphic = &AGraphique;
  if (FModeExport == meCalcSize || FModeExport == meHint) AjouterRect(ARect);
}

TSize TCanvasExportCSV::AjouterTexte(std::int32_t AX, std::int32_t AY, const std::string& ATexte)
{
  const std::string t = SansBlancsExport(ATexte);
  if (t.empty()) return TSize{};
  switch (FModeExport)
  {
    case meCalcSize:
    {
      const TSize e = TextExtent(t);
      if (e.cx > 0) AjouterRect(TRect{AX, AY, AX + e.cx, AY + e.cy});
      return e;
    }
    case meHint:
    {
      // Once in HTML, texts no longer widen the rectangle: the width given to MakeKovalinHtml
      // covers pictures and the texts recorded before the switch.
      TSize e{};
      std::string texte;
      if (FEncodeHtml)
        texte = HtmlEscapeMultiLine(t);
      else
      {
        texte = t;
        e = TextExtent(t);
        if (e.cx > 0) AjouterRect(TRect{AX, AY, AX + e.cx, AY + e.cy});
      }
      FTextes = FTextes.empty() ? texte : FTextes + " " + texte;
      return e;
    }
    case meCSV:
    case meInfosCell:
      FTextes = FTextes.empty() ? t : SansBlancsExport(FTextes) + " " + t;
      return TSize{};
  }
  return TSize{};
}

void TCanvasExportCSV::PasserEnHtml()
{
  // Without this guard a second call would escape the markup already in FTextes.
  if (FEncodeHtml) return;
  FEncodeHtml = true;
  FTextes = HtmlEscapeMultiLine(FTextes);
}

void TCanvasExportCSV::AjouterHtml(const std::string& AHtml)
{
  if (FModeExport != meHint) return;
  PasserEnHtml();
  FTextes += " " + AHtml;
}

void TCanvasExportCSV::AjouterRect(const TRect& R)
{
  if (FRect.IsEmpty())
  {
    FRect = R;
    FMinOffset = R.Left;
    return;
  }
  const std::int32_t h0 = TextHeight("0");
  // Overlap of the two rectangles; touching edges give 0 and do not count. Example with h0 = 16:
  // 0..50 recorded, 10..40 added on the same 16-pixel line, gives Right = 50 + 30 + 16 = 96 and
  // leaves Bottom alone, 16 - 16 being 0.
  const std::int32_t wI = std::min(R.Right, FRect.Right) - std::max(R.Left, FRect.Left);
  const std::int32_t hI = std::min(R.Bottom, FRect.Bottom) - std::max(R.Top, FRect.Top);
  if (wI > 0 && hI > 0)
  {
    // Drawn over what was there: the two contents are side by side once shown.
    FRect.Right += R.Width() + h0;
    FRect.Bottom += R.Height() - hI;
  }
  else
  {
    // A union by size only: Left stays that of the first rectangle while FMinOffset keeps the
    // leftmost one. With 20..50 recorded, adding 0..10 gives w = 50, hence 20..70 and FMinOffset
    // 0.
    const std::int32_t w = std::max(R.Right, FRect.Right) - std::min(R.Left, FRect.Left);
    const std::int32_t h = std::max(R.Bottom, FRect.Bottom) - std::min(R.Top, FRect.Top);
    FRect.Right = FRect.Left + w;
    FRect.Bottom = FRect.Top + h;
  }
  FMinOffset = std::min(FMinOffset, R.Left);
}

// Distance from the cell's left to the content's right end: cell at 100, content 104..150, gives
// 46 + 104 - 100 = 50.
std::int32_t TCanvasExportCSV::LargeurNecessaire() const { return FRect.Width() + FMinOffset - FCellRect.Left; }

std::string TCanvasExportCSV::TexteCellule() const
{
  if (FModeExport == meHint && FEncodeHtml) return MakeKovalinHtml(FTextes, FRect.Width());
  return FTextes;
}
