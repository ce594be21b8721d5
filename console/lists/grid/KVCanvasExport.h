// The grid's canvas without a device: to learn what a cell shows, the grid paints the
// cell again onto it, and it records the texts, pictures and extents drawn instead of
// drawing them. Its mode says what the pass collects: the plain text of the cell (copy),
// the width its content needs (automatic column width), the cell's hint in HTML, or the
// cell's description (paint spy).
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/gui/Graphiques.h"

enum TModeExport : std::uint8_t { meCSV, meCalcSize, meHint, meInfosCell };

class TCanvasExportCSV : public TCanvas
{
public:
  // Measures a text in the canvas's current font as the grid's real canvas would.
  using TTextExtentProc = std::function<TSize(const TFont& AFont, const std::string& ATexte)>;

  // The font of ACanvas is copied; texts are measured at ACanvas's density.
  TCanvasExportCSV(TCanvas& ACanvas, std::int32_t ACellPadding, std::int32_t APicPadding);
  ~TCanvasExportCSV() override;

  TModeExport ModeExport() const { return FModeExport; }
  void SetModeExport(TModeExport AMode) { FModeExport = AMode; }
  void SetTextExtentProc(TTextExtentProc AProc) { FTextExtentProc = std::move(AProc); }
  const TRect& CellRect() const { return FCellRect; }
  void SetCellRect(const TRect& ARect) { FCellRect = ARect; }
  std::int32_t CellPadding() const { return FCellPadding; }
  std::int32_t PicPadding() const { return FPicPadding; }

  // Before each cell: nothing recorded, the font back to the one copied at creation.
  void Reinitialiser();

  TSize TextExtent(const std::string& ATexte) override;
  void TextOut(std::int32_t AX, std::int32_t AY, const std::string& ATexte) override;
  // Measuring (DT_CALCRECT) answers as a canvas would; drawing records the text at the
  // rectangle's left and top.
  std::int32_t DrawText(const std::string& ATexte, TRect& ARect, std::uint32_t AFormat) override;
  // Both keep the picture; in meCalcSize and meHint its rectangle counts in the extent,
  // with the picture padding after a Draw.
  void Draw(std::int32_t AX, std::int32_t AY, TGraphic& AGraphique) override;
  void StretchDraw(const TRect& ARect, TGraphic& AGraphique) override;

  // One text drawn at (X, Y), trimmed; the measured extent in meCalcSize and in meHint
  // before the switch to HTML, else zero.
  TSize AjouterTexte(std::int32_t AX, std::int32_t AY, const std::string& ATexte);
  // meHint only: the recorded texts become HTML, then the fragment follows one space.
  void AjouterHtml(const std::string& AHtml);
  void AjouterRect(const TRect& ARect);

  std::int32_t LargeurNecessaire() const;
  // meHint with HTML: the in-house HTML for the hint window; else the texts.
  std::string TexteCellule() const;

  const std::string& Textes() const { return FTextes; }
  TGraphic* Graphic() const { return FGraphic; }
  const TRect& RectEnregistre() const { return FRect; }
  std::int32_t MinOffset() const { return FMinOffset; }
  bool EncodeHtml() const { return FEncodeHtml; }

private:
  void PasserEnHtml();

  std::string FTextes;
  TGraphic* FGraphic = nullptr;  // borrowed
  TFont FFont;
  TRect FRect{};
  std::int32_t FMinOffset = 0;
  TRect FCellRect{};
  TTextExtentProc FTextExtentProc;
  bool FEncodeHtml = false;
  std::int32_t FCellPadding = 0;
  std::int32_t FPicPadding = 0;
  TModeExport FModeExport = meCSV;
};
