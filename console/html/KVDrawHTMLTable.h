// The layout of one table block: its rows and cells as a rectangular matrix (spans
// expanded), every cell measured at its natural width, column widths and row heights fitted
// to the space, cells placed, filled, painted and framed. Owned by its table block; the
// document's table routine calls it and moves the position below the table.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gui/Geometrie.h"

class THtmlBlock;
class THtmlDocument;

class TTableManager
{
public:
  enum TypeTableLayout : std::uint8_t { tlCollapsed, tlExpanded, tlFixed };
  struct TypeCellSizes
  {
    TSize OrigSize, FinalSize;
    THtmlBlock* Block = nullptr;  // nil for an entry a span covers
  };

  explicit TTableManager(THtmlBlock* ATable);

  // Calculation pass: measures and places every cell; false when the table cannot be laid
  // out or does not fit.
  bool LayoutCells(const TRect& ARect, TPoint& ACurPos);
  // Painting pass over the last calculation; false when a row does not fit.
  bool PaintCells(const TRect& ARect, TPoint& ACurPos);
  bool WidthChanged(const TRect& ARect) const { return ARect.Width() != FLastContextArea.Width(); }
  void FinishTable(TPoint& ACurPos);

  std::int32_t MaxCols() const { return FMaxCols; }
  std::int32_t MaxRows() const { return FMaxRows; }
  TypeTableLayout Layout() const { return FLayout; }
  std::int32_t WidthOrigine() const { return FWidthOrigine; }
  std::int32_t WidthFinal() const { return FWidthFinal; }
  const std::vector<std::vector<TypeCellSizes>>& Cells() const { return FCells; }
  const std::vector<std::int32_t>& ColWidths() const { return FCacheColWidths; }
  const std::vector<std::int32_t>& RowHeights() const { return FCacheRowHeights; }
  const std::vector<std::int32_t>& ColPerCentWidths() const { return FColPerCentWidth; }
  // Number of calculations run (a repaint at the same width runs none).
  std::int32_t NombreCalculs() const { return FNombreCalculs; }

private:
  THtmlDocument& Doc() const;
  void BuildCells();
  void InsertEmpty(std::size_t ARow, std::size_t APosition);
  std::int32_t LongestRow() const;
  TSize MeasureCell(std::int32_t AWidth, std::size_t ARow, std::size_t ACol, bool AAlign);
  std::int32_t ComputeColumnWidths(bool AFinal);
  void ShrinkColumns();
  void ExpandColumns();
  void ComputeRowHeights();
  // False when the row overflows; APlace tells whether it is still placed.
  bool RowFits(const TRect& ARect, TPoint& ACurPos, std::int32_t ANeeded, bool& APlace);
  std::int32_t Spacing() const;
  THtmlBlock* Caption() const;

  TRect FLastContextArea;
  std::vector<std::vector<TypeCellSizes>> FCells;
  std::int32_t FMaxCols = 0, FMaxRows = 0;
  std::vector<std::int32_t> FColFixedWidth, FColPerCentWidth, FCellWPaddings;
  TypeTableLayout FLayout = tlFixed;
  std::int32_t FSizePxColCnt = 0, FSizePerCentColCnt = 0, FNoSizeDefinedColCnt = 0, FReservedWidth = 0;
  THtmlBlock* FTable;
  TSize FTableSize;
  std::int32_t FWidthOrigine = 0, FWidthFinal = 0;
  TRect FCaptionCalcRect;
  std::vector<std::int32_t> FCacheColWidths, FCacheRowHeights, FCacheTops, FCacheLefts;
  std::int32_t FNombreCalculs = 0;
};
