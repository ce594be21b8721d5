// The table manager: matrix, measures, column and row fitting, placement and painting.
#include "console/html/KVDrawHTMLTable.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "console/html/KVDrawHTML.h"

namespace
{
// A span of 0 or 1 means the cell covers a single column, so the result is at least 1 and can
// drive a loop directly.
std::int32_t Portee(std::int32_t ASpan) { return ASpan > 1 ? ASpan : 1; }
TRect Decale(const TRect& R, std::int32_t ADx, std::int32_t ADy) { return TRect{R.Left + ADx, R.Top + ADy, R.Right + ADx, R.Bottom + ADy}; }
}  // namespace

// The matrix is built once, here. Building it also rewrites the spans and percentage widths stored
// in the cell blocks, and the layout and painting passes then rely on those corrected values.
TTableManager::TTableManager(THtmlBlock* ATable) : FTable(ATable) { BuildCells(); }

THtmlDocument& TTableManager::Doc() const { return *FTable->Document(); }

// The gap between cells is the border width, but at least 1, so a table without borders still
// keeps its neighbouring cells apart.
std::int32_t TTableManager::Spacing() const { return std::max(1, FTable->BorderWidth()); }

THtmlBlock* TTableManager::Caption() const
{
  for (auto& e : FTable->FChildNodes)
    if (auto* b = dynamic_cast<THtmlBlock*>(e.get()); b && b->FBlockType == hbCaption) return b;
  return nullptr;
}

// Rows may differ in length, so a loop over columns has to test c against each row's own size
// before it indexes.
std::int32_t TTableManager::LongestRow() const
{
  std::size_t m = 0;
  for (const auto& r : FCells) m = std::max(m, r.size());
  return static_cast<std::int32_t>(m);
}

// Opens an empty entry at APosition and moves the rest of the row right: [A, B] with position 1
// becomes [A, empty, B]. A position past the end pads the row with empty entries up to it. A row
// index out of range is ignored.
void TTableManager::InsertEmpty(std::size_t ARow, std::size_t APosition)
{
  if (ARow >= FCells.size()) return;
  auto& r = FCells[ARow];
  r.resize(std::max(r.size(), APosition) + 1);
  for (std::size_t k = r.size() - 1; k > APosition; --k) r[k] = r[k - 1];
  r[APosition] = TypeCellSizes{};
}

// Works in a fixed order: read the rows, widen them for column spans, push row spans down, drop
// columns in which no cell starts, recount the spans against the result, then gather the declared
// widths. Each step indexes the matrix the previous one left, so they cannot be swapped.
void TTableManager::BuildCells()
{
  for (auto& e : FTable->FChildNodes)
    if (auto* tr = dynamic_cast<THtmlBlock*>(e.get()); tr && tr->FBlockType == hbTr && !tr->FChildNodes.empty())
    {
      std::vector<TypeCellSizes> ligne;
      for (auto& c : tr->FChildNodes)
        if (auto* td = dynamic_cast<THtmlBlock*>(c.get())) ligne.push_back(TypeCellSizes{{}, {}, td});
      // A row with children but no block among them still adds an empty line. LayoutCells walks
      // the same rows with the same test and counts on the indexes matching.
      FCells.push_back(std::move(ligne));
    }
  FMaxRows = static_cast<std::int32_t>(FCells.size());
  FMaxCols = LongestRow();
  if (FMaxRows == 0 || FMaxCols == 0) return;
  // Column spans, each row as it grows.
  for (auto& ligne : FCells)
    for (std::size_t c = 0; c < ligne.size(); ++c)
    {
      THtmlBlock* b = ligne[c].Block;
      if (!b || b->FColSpan <= 0) continue;
      // The limit is the longest row before any widening. With 3 columns, a span of 5 at column 1
      // becomes 2; at column 2 it would become 1, which is stored as 0, meaning no span.
      if (static_cast<std::int32_t>(c) + b->FColSpan > FMaxCols)
      {
        b->FColSpan = FMaxCols - static_cast<std::int32_t>(c);
        if (b->FColSpan == 1) b->FColSpan = 0;
      }
      for (std::int32_t k = 1; k < b->FColSpan; ++k)
      {
        // The covered entries go right after the cell, so later cells of the row shift right. The
        // loop then passes over them because their Block is null. Inserting may move the row's
        // storage, which is why b is a block pointer and not a reference to the entry.
        ligne.insert(ligne.begin() + static_cast<std::ptrdiff_t>(c) + 1, TypeCellSizes{});
      }
    }
  FMaxCols = LongestRow();
  // Row spans, from the last row up.
  for (std::size_t r = FCells.size(); r-- > 0;)
    for (std::size_t c = 0; c < FCells[r].size(); ++c)
    {
      THtmlBlock* b = FCells[r][c].Block;
      if (!b || b->FRowSpan <= 0) continue;
      // A span cannot reach below the last row: 4 at row 1 of a 3-row table becomes 2.
      if (static_cast<std::int32_t>(r) + b->FRowSpan > FMaxRows) b->FRowSpan = FMaxRows - static_cast<std::int32_t>(r);
      // Both spans together cover a rectangle. A cell of 3 rows by 2 columns inserts two empty
      // entries in each of the two rows below it.
      for (std::int32_t k = 1; k < b->FRowSpan; ++k)
        for (std::int32_t j = 0; j < Portee(b->FColSpan); ++j) InsertEmpty(r + static_cast<std::size_t>(k), c);
    }
  FMaxCols = LongestRow();
  // Columns no cell starts in.
  bool retiree = false;
  // Going from right to left keeps the indexes of the columns still to be tested unchanged when
  // one is erased.
  for (std::size_t c = static_cast<std::size_t>(FMaxCols); c-- > 0;)
  {
    // If every row starts with a cell spanning two columns, no cell starts in column 1, and the
    // column would only add a useless gap.
    const bool vide = std::none_of(FCells.begin(), FCells.end(), [&](const auto& l) { return c < l.size() && l[c].Block; });
    if (!vide) continue;
    retiree = true;
    for (auto& l : FCells)
      if (c < l.size()) l.erase(l.begin() + static_cast<std::ptrdiff_t>(c));
  }
  if (retiree)
  {
    // Removing columns leaves some spans too wide, so each is recounted from the empty entries
    // that still follow its cell. A span of 3 with one such entry left becomes 2; with none left
    // it becomes 0.
    FMaxCols = LongestRow();
    for (auto& l : FCells)
      for (std::size_t c = 0; c < l.size(); ++c)
        if (THtmlBlock* b = l[c].Block; b && b->FColSpan > 0)
        {
          std::int32_t n = 0;
          for (std::size_t k = c + 1; k < l.size() && !l[k].Block && n + 1 < b->FColSpan; ++k) ++n;
          b->FColSpan = n > 0 ? n + 1 : 0;
        }
  }
  for (std::size_t r = 0; r < FCells.size(); ++r)
    for (std::size_t c = 0; c < FCells[r].size(); ++c)
      if (THtmlBlock* b = FCells[r][c].Block; b && b->FRowSpan > 0)
      {
        // Entries inserted for other spans may have put a real cell below a spanning one. The
        // count stops at the first block or at a row too short to reach this column, so a span of
        // 3 with only one empty entry beneath becomes 2.
        std::int32_t n = 0;
        for (std::size_t k = r + 1; k < FCells.size() && n + 1 < b->FRowSpan; ++k)
        {
          if (c >= FCells[k].size() || FCells[k][c].Block) break;
          ++n;
        }
        b->FRowSpan = n > 0 ? n + 1 : 0;
      }
  // Declared widths per column.
  const auto nc = static_cast<std::size_t>(FMaxCols);
  FColFixedWidth.assign(nc, 0);
  FColPerCentWidth.assign(nc, 0);
  FCellWPaddings.assign(nc, 0);
  for (const auto& l : FCells)
    for (std::size_t c = 0; c < l.size(); ++c)
      if (THtmlBlock* b = l[c].Block)
      {
        // Within one cell a pixel width hides a percentage. Across the rows each column keeps the
        // largest value of either kind.
        if (b->FWidth > 0) FColFixedWidth[c] = std::max(FColFixedWidth[c], b->FWidth);
        else if (b->FWidthPerCent > 0) FColPerCentWidth[c] = std::max(FColPerCentWidth[c], b->FWidthPerCent);
        FCellWPaddings[c] = std::max(FCellWPaddings[c], Doc().RealDPISize(b->FCellPadding));
      }
  const std::int32_t somme = std::accumulate(FColPerCentWidth.begin(), FColPerCentWidth.end(), 0);
  if (somme > 100)
  {
    // Percentages over 100 are scaled down and truncated, and the first column that has one takes
    // what truncation lost. For example 80 and 60 add up to 140, give 57 and 42, and end as 58 and
    // 42.
    for (std::int32_t& p : FColPerCentWidth) p = static_cast<std::int32_t>(std::trunc(p * 100.0 / somme));
    const std::int32_t nouvelle = std::accumulate(FColPerCentWidth.begin(), FColPerCentWidth.end(), 0);
    if (nouvelle < 100)
      for (std::int32_t& p : FColPerCentWidth)
        if (p > 0)
        {
          p += 100 - nouvelle;
          break;
        }
    // The cells take over their column's corrected percentage, so blocks and column table agree.
    for (const auto& l : FCells)
      for (std::size_t c = 0; c < l.size(); ++c)
        if (THtmlBlock* b = l[c].Block; b && b->FWidthPerCent > 0) b->FWidthPerCent = FColPerCentWidth[c];
  }
  for (std::size_t c = 0; c < nc; ++c)
  {
    // Each column is counted in exactly one of the three groups, and ExpandColumns uses these
    // counts to choose who receives spare width. They are added to and not reset, so this must run
    // once per manager.
    if (FColFixedWidth[c] <= 0)
    {
      if (FColPerCentWidth[c] > 0) ++FSizePerCentColCnt;
      else ++FNoSizeDefinedColCnt;
    }
    else
    {
      ++FSizePxColCnt;
      // A pixel width and a percentage met in one column: compared as plain numbers.
      FColFixedWidth[c] = std::max(FColFixedWidth[c], FColPerCentWidth[c]);
      // Clearing the percentage makes ExpandColumns treat the column as a pixel column only.
      FColPerCentWidth[c] = 0;
    }
  }
  FReservedWidth = 0;
  for (std::size_t c = 0; c < nc; ++c) FReservedWidth += std::max(FColFixedWidth[c], 0) + 2 * FCellWPaddings[c];
  FCacheColWidths.assign(nc, 0);
  FCacheRowHeights.assign(static_cast<std::size_t>(FMaxRows), 0);
}

// Lays out the cell's content through DrawChildNodes and returns the size it took, padding
// included. With AAlign the lines are also recorded for painting, so that mode must be run with
// the final column width. A covered entry or a width of zero or less gives an empty size.
TSize TTableManager::MeasureCell(std::int32_t AWidth, std::size_t ARow, std::size_t ACol, bool AAlign)
{
  if (ARow >= FCells.size() || ACol >= FCells[ARow].size()) return {};
  THtmlBlock* cell = FCells[ARow][ACol].Block;
  if (!cell || AWidth <= 0) return {};
  THtmlDocument& d = Doc();
  // Resets the line state on every way out, so that a line begun in this cell does not run on into
  // the next one measured.
  struct Fin
  {
    THtmlDocument& D;
    ~Fin() { D.ResetLine(); }
  } fin{d};
  const std::int32_t ph = cell->PaddingLeft(0) + cell->PaddingRight(0), pv = cell->PaddingTop() + cell->PaddingBottom();
  const std::int32_t w = d.RealSize(cell->FWidth) + ph, h = d.RealSize(cell->FHeight) + pv;
  d.SelectNodeStyle(cell);
  // A cell counts as fixed when both sizes are declared and it either clips its overflow or fits
  // the offered width.
  const bool fixe = cell->FWidth > 0 && cell->FHeight > 0 && (cell->ClipsOverflow() || w <= AWidth);
  // Content wraps at the declared width when there is one that fits. A clipping cell that needs
  // line records wraps there even when it is wider than AWidth.
  if (fixe && AAlign && cell->NeedsLineInfo()) AWidth = w;
  else if (cell->FWidth > 0 && w <= AWidth) AWidth = w;
  // The zone is relative to the cell's own corner, since its place in the table is not known yet.
  // Its height is borrowed from the whole destination area.
  const TRect zone{cell->PaddingLeft(AWidth), cell->PaddingTop(), AWidth - cell->PaddingRight(AWidth),
                   cell->PaddingTop() + d.FDestRect.Height()};
  TPoint pos{zone.Left, zone.Top};
  std::int32_t maxX = zone.Left;
  if (AAlign) cell->ResetLinesInfo();
  const bool ok = d.DrawChildNodes(cell, zone, pos, maxX);
  // A line may still be open when the children end. It is recorded here, and its height is added
  // just below if something stands on it.
  if (AAlign && d.FCurrInline) cell->AddLineInfo(d.FCurrInline, zone, pos);
  const std::int32_t hauteur = pos.Y + cell->PaddingBottom() + (pos.X > zone.Left ? d.CurrentLineHeight() : 0);
  if (fixe)
  {
    // For centred or bottom alignment the height of the content is returned, not the declared one,
    // because PaintCells derives the vertical shift from the difference between the two.
    // ComputeRowHeights brings the declared height back into the final size.
    if (ok && (cell->FVAlign == vaAlignCenter || cell->FVAlign == vaAlignBottom)) return TSize{w, std::min(h, hauteur)};
    if (cell->NeedsLineInfo()) return TSize{w, h};
  }
  // Content wider than the declared width enlarges the cell, unless the cell clips, in which case
  // the declared sizes win.
  TSize r{std::max(maxX + cell->PaddingRight(AWidth), w), hauteur};
  if (cell->ClipsOverflow())
  {
    if (cell->FWidth > 0) r.cx = w;
    if (cell->FHeight > 0) r.cy = h;
  }
  return r;
}

// Runs twice per layout: on the natural sizes, then on the final ones after shrinking or
// expanding. It evens out each column, reconciles the column spans, and fills the width and
// left-edge caches. The sum returned excludes the gaps; 0 means that no column has any width.
std::int32_t TTableManager::ComputeColumnWidths(bool AFinal)
{
  auto largeur = [&](TypeCellSizes& C) -> std::int32_t& { return AFinal ? C.FinalSize.cx : C.OrigSize.cx; };
  const auto nc = static_cast<std::size_t>(FMaxCols);
  const std::int32_t s = Spacing();
  FCacheColWidths.assign(nc, 0);
  auto simple = [](const TypeCellSizes& C) { return C.Block && (C.Block->FColSpan <= 1 || C.Block->FRowSpan > 0); };
  for (std::size_t c = 0; c < nc; ++c)
  {
    // The widest cell sets the column, and the others in it are then stretched to the same width.
    std::int32_t w = 0;
    for (auto& l : FCells)
      if (c < l.size() && simple(l[c])) w = std::max(w, largeur(l[c]));
    for (auto& l : FCells)
      if (c < l.size() && simple(l[c])) largeur(l[c]) = w;
    FCacheColWidths[c] = w;
  }
  if (std::accumulate(FCacheColWidths.begin(), FCacheColWidths.end(), 0) == 0) return 0;
  for (std::size_t c = 0; c < nc; ++c)
  {
    bool recommencer = false;
    for (auto& l : FCells)
    {
      if (c >= l.size() || !l[c].Block || l[c].Block->FColSpan <= 1) continue;
      const std::size_t n = std::min(static_cast<std::size_t>(l[c].Block->FColSpan), nc - c);
      const std::int32_t t = std::accumulate(FCacheColWidths.begin() + static_cast<std::ptrdiff_t>(c),
                                             FCacheColWidths.begin() + static_cast<std::ptrdiff_t>(c + n), 0);
      if (t <= 0) continue;
      const std::int32_t ecarts = static_cast<std::int32_t>(n - 1) * s;
      // In a collapsed table a spanning cell takes what its columns offer, even if it wanted more;
      // letting it widen them would undo the shrinking. The gaps it crosses are added to its
      // width.
      if (FLayout == tlCollapsed || largeur(l[c]) <= t)
      {
        largeur(l[c]) = t + ecarts;
        for (std::size_t k = c + 1; k < c + n && k < l.size(); ++k) largeur(l[k]) = 0;
        continue;
      }
      // The columns must provide the width less the gaps crossed. With columns 40 and 60, a gap of
      // 2 and a cell of 152, 150 is needed: the first gets 40 * 150 / 100 = 60 and the last the
      // remaining 90, so rounding loses nothing.
      const std::int32_t a = largeur(l[c]) - ecarts;
      if (a <= t) continue;
      std::int32_t reste = a;
      for (std::size_t k = c; k < c + n; ++k)
      {
        const std::int32_t nouvelle =
            k + 1 < c + n ? static_cast<std::int32_t>(std::trunc(static_cast<double>(FCacheColWidths[k]) * a / t)) : reste;
        reste -= nouvelle;
        FCacheColWidths[k] = nouvelle;
        for (auto& m : FCells)
          if (k < m.size() && m[k].Block && m[k].Block->FColSpan <= 1) largeur(m[k]) = nouvelle;
      }
      recommencer = true;
      break;
    }
    // Widened columns may change the sum under spans already handled, so the scan starts again;
    // the increment wraps this value to 0. It ends because columns only grow here and the span
    // just served now finds enough room.
    if (recommencer) c = static_cast<std::size_t>(-1);
  }
  // Left edges are relative to the table: widths 60 and 90 with a gap of 2 start at 0 and 62.
  FCacheLefts.assign(nc, 0);
  std::int32_t x = 0;
  for (std::size_t c = 0; c < nc; ++c)
  {
    FCacheLefts[c] = x;
    x += FCacheColWidths[c] + s;
  }
  return std::accumulate(FCacheColWidths.begin(), FCacheColWidths.end(), 0);
}

// Used when the natural width exceeds the space. FWidthOrigine must still be without gaps here, as
// FTableSize.cx is. Spanning cells are set to 0 so that the second ComputeColumnWidths rebuilds
// them from their columns.
void TTableManager::ShrinkColumns()
{
  FLayout = tlCollapsed;
  const auto nc = static_cast<std::size_t>(FMaxCols);
  for (auto& l : FCells)
    for (auto& e : l)
      if (e.Block && e.Block->FColSpan > 1) e.FinalSize.cx = 0;
  // Equal columns are all reduced by one ratio: three of 200 in a space of 300 become 100 each.
  const bool egales = std::all_of(FCacheColWidths.begin(), FCacheColWidths.end(),
                                  [&](std::int32_t w) { return w == FCacheColWidths.front(); });
  if (!egales)
  {
    // Columns no wider than an even share keep their width and the wider ones absorb the loss. For
    // 50 and 400 in 250 the share is 125, so 50 stays and 400 is multiplied by (250 - 50) / (450 -
    // 50), giving 200.
    const std::int32_t f = FTableSize.cx / FMaxCols;
    std::int32_t n = 0;
    for (std::int32_t w : FCacheColWidths)
      if (w <= f) n += w;
    for (std::int32_t& w : FCacheColWidths)
      if (w > f && FWidthOrigine > n)
        w = static_cast<std::int32_t>(std::trunc(static_cast<double>(FTableSize.cx - n) / (FWidthOrigine - n) * w));
    for (auto& l : FCells)
      for (std::size_t c = 0; c < l.size() && c < nc; ++c)
        if (l[c].Block && l[c].Block->FColSpan <= 1) l[c].FinalSize.cx = FCacheColWidths[c];
  }
  else
    for (auto& l : FCells)
      for (auto& e : l)
        if (e.Block && e.Block->FColSpan <= 1 && e.FinalSize.cx > 0)
          e.FinalSize.cx = static_cast<std::int32_t>(std::trunc(static_cast<double>(e.FinalSize.cx) * FTableSize.cx / FWidthOrigine));
}

// Only a table with a declared width is stretched. Any other keeps its natural columns and stays
// tlFixed.
void TTableManager::ExpandColumns()
{
  if (FTable->FWidth <= 0 && FTable->FWidthPerCent <= 0) return;
  FLayout = tlExpanded;
  const auto nc = static_cast<std::size_t>(FMaxCols);
  for (auto& l : FCells)
    for (auto& e : l)
      if (e.Block && e.Block->FColSpan > 1) e.FinalSize.cx = 0;
  if (FSizePerCentColCnt == 0)
  {
    const std::int32_t e = FTableSize.cx - FWidthOrigine;
    // Pixel columns share the extra width only when the table has no other kind; otherwise they
    // keep their size and the columns without a declared width take it all.
    const bool toutesPx = FSizePxColCnt == FMaxCols;
    const std::int32_t k = toutesPx ? FSizePxColCnt : FNoSizeDefinedColCnt;
    if (k <= 0) return;
    for (auto& l : FCells)
    {
      // The pixels left by the division go one by one to the first cells: 11 over 3 columns gives
      // 4, 4 and 3.
      std::int32_t bonus = e % k;
      for (std::size_t c = 0; c < l.size() && c < nc; ++c)
      {
        TypeCellSizes& cell = l[c];
        if (!cell.Block || cell.Block->FColSpan > 1 || cell.OrigSize.cx <= 0) continue;
        if (!toutesPx && FColFixedWidth[c] > 0) continue;
        cell.FinalSize.cx += e / k + (bonus > 0 ? 1 : 0);
        if (bonus > 0) --bonus;
      }
    }
    return;
  }
  // The percentages apply to what remains once the columns without one have taken their width.
  std::int32_t reste = FTableSize.cx;
  for (std::size_t c = 0; c < nc; ++c)
    if (FColPerCentWidth[c] <= 0) reste -= FCacheColWidths[c];
  const std::int32_t libre = reste;
  std::vector<std::size_t> partage;
  for (std::size_t c = 0; c < nc; ++c)
  {
    if (FColPerCentWidth[c] <= 0) continue;
    // A column whose content already exceeds its share keeps its natural width, which is taken
    // from the others. The test uses the unchanged base libre, so it does not depend on column
    // order.
    if (FCacheColWidths[c] > FColPerCentWidth[c] * libre / 100) reste -= FCacheColWidths[c];
    else partage.push_back(c);
  }
  if (!partage.empty())
  {
    std::int32_t donne = 0;
    for (std::size_t c : partage)
    {
      // With 300 left for columns of 25 and 50 per cent, they get 75 and 150. The other 75 is
      // split evenly as 38 and 37, so they end at 113 and 187 and fill the space.
      FCacheColWidths[c] = static_cast<std::int32_t>(std::trunc(static_cast<double>(FColPerCentWidth[c]) * reste / 100.0));
      donne += FCacheColWidths[c];
    }
    const std::int32_t m = static_cast<std::int32_t>(partage.size());
    const std::int32_t surplus = std::max(0, reste - donne);
    for (std::size_t i = 0; i < partage.size(); ++i)
      FCacheColWidths[partage[i]] += surplus / m + (static_cast<std::int32_t>(i) < surplus % m ? 1 : 0);
  }
  for (auto& l : FCells)
    for (std::size_t c = 0; c < l.size() && c < nc; ++c)
      if (l[c].Block && l[c].Block->FColSpan <= 1) l[c].FinalSize.cx = FCacheColWidths[c];
}

// Needs the final column widths, since wrapping decides the height. Cells are measured again with
// line recording on, each row takes its tallest cell without a row span, and row spans are then
// reconciled as column spans are.
void TTableManager::ComputeRowHeights()
{
  const std::int32_t s = Spacing();
  for (std::size_t r = 0; r < FCells.size(); ++r)
    for (std::size_t c = 0; c < FCells[r].size(); ++c)
    {
      TypeCellSizes& e = FCells[r][c];
      if (!e.Block)
      {
        e.FinalSize.cy = e.OrigSize.cy;
        continue;
      }
      e.OrigSize.cy = MeasureCell(e.FinalSize.cx, r, c, true).cy;
      e.FinalSize.cy = std::max(e.OrigSize.cy, Doc().RealSize(e.Block->FHeight));
    }
  const auto nr = FCells.size();
  FCacheRowHeights.assign(nr, 0);
  for (std::size_t r = 0; r < nr; ++r)
  {
    std::int32_t h = 0;
    for (auto& e : FCells[r])
      if (e.Block && e.Block->FRowSpan <= 1) h = std::max(h, e.FinalSize.cy);
    for (auto& e : FCells[r])
      if (e.Block && e.Block->FRowSpan <= 1) e.FinalSize.cy = h;
    FCacheRowHeights[r] = h;
  }
  for (std::size_t r = 0; r < nr; ++r)
  {
    bool recommencer = false;
    for (std::size_t c = 0; c < FCells[r].size(); ++c)
    {
      TypeCellSizes& e = FCells[r][c];
      if (!e.Block || e.Block->FRowSpan <= 1) continue;
      const std::size_t n = std::min(static_cast<std::size_t>(e.Block->FRowSpan), nr - r);
      const std::int32_t somme = std::accumulate(FCacheRowHeights.begin() + static_cast<std::ptrdiff_t>(r),
                                                 FCacheRowHeights.begin() + static_cast<std::ptrdiff_t>(r + n), 0);
      if (somme <= 0) continue;
      const std::int32_t ecarts = static_cast<std::int32_t>(n - 1) * s;
      if (somme >= e.FinalSize.cy)
      {
        e.FinalSize.cy = somme + ecarts;
        for (std::size_t k = r + 1; k < r + n; ++k)
          if (c < FCells[k].size()) FCells[k][c].FinalSize.cy = 0;
        continue;
      }
      const std::int32_t dh = e.FinalSize.cy - ecarts;
      if (dh <= somme) continue;
      // Rows of 20 and 30 under a cell of 77 with a gap of 2 must provide 75: the first grows to
      // 30 and the last takes the remaining 45.
      std::int32_t reste = dh;
      for (std::size_t k = r; k < r + n; ++k)
      {
        const std::int32_t nouvelle =
            k + 1 < r + n ? static_cast<std::int32_t>(std::trunc(static_cast<double>(FCacheRowHeights[k]) * dh / somme)) : reste;
        reste -= nouvelle;
        FCacheRowHeights[k] = nouvelle;
        for (auto& f : FCells[k])
          if (f.Block && f.Block->FRowSpan <= 1) f.FinalSize.cy = nouvelle;
      }
      recommencer = true;
      break;
    }
    if (recommencer) r = static_cast<std::size_t>(-1);
  }
}

// Moves the position below the row when it fits. On overflow, multi-page output or a position
// already below the area refuses the row and leaves the position alone; otherwise the position
// stops at the bottom edge and the row is still placed, cut short.
bool TTableManager::RowFits(const TRect& ARect, TPoint& ACurPos, std::int32_t ANeeded, bool& APlace)
{
  THtmlDocument& d = Doc();
  APlace = true;
  if (!d.CheckOverflow(ACurPos.Y, ACurPos.Y + ANeeded, ARect))
  {
    ACurPos.Y += ANeeded;
    return true;
  }
  if ((d.FDrawOptions & DrawOpt(doMultiPages)) || ACurPos.Y > ARect.Bottom) APlace = false;
  else ACurPos.Y = ARect.Bottom;
  return false;
}

bool TTableManager::LayoutCells(const TRect& ARect, TPoint& ACurPos)
{
  ++FNombreCalculs;
  THtmlDocument& d = Doc();
  const std::int32_t s = Spacing();
  FLastContextArea = ARect;
  // One gap per column is set aside before any fitting: 300 wide with 3 columns and a gap of 2
  // leaves 294 for the cells.
  FTableSize = TSize{ARect.Width() - s * FMaxCols, ARect.Height() - s};
  // Stays 0 if the layout gives up early, and PaintCells reads that as nothing to paint.
  FWidthFinal = 0;
  if (FMaxRows == 0 || FMaxCols == 0 || FTableSize.cx <= 0 || FTableSize.cy < d.FLineSize) return false;
  // The first measure offers each cell the full table width, so it reports the width it would like
  // to have.
  for (std::size_t r = 0; r < FCells.size(); ++r)
    for (std::size_t c = 0; c < FCells[r].size(); ++c)
      FCells[r][c].OrigSize = FCells[r][c].FinalSize = MeasureCell(FTableSize.cx, r, c, false);
  FLayout = tlFixed;
  FWidthOrigine = ComputeColumnWidths(false);
  if (FWidthOrigine == 0) return false;
  bool result = true;
  if (FTableSize.cx < FWidthOrigine) ShrinkColumns();
  else if (FTableSize.cx > FWidthOrigine) ExpandColumns();
  // The gaps are added only now, because shrinking and expanding compare widths without them.
  FWidthFinal = ComputeColumnWidths(true) + FMaxCols * s;
  FWidthOrigine += FMaxCols * s;
  ACurPos = TPoint{ARect.Left, ARect.Top};
  FCaptionCalcRect = TRect{};
  if (THtmlBlock* legende = Caption())
  {
    TRect rc = ARect;
    rc.Right = rc.Left + FWidthFinal;
    std::int32_t m = 0;
    // The caption is laid out once the final width is known, so it wraps at the table's width. It
    // moves the position down, and the cells start from there.
    d.DrawNode(legende, rc, ACurPos, m, false);
    rc.Bottom = ACurPos.Y + d.CurrentLineHeight();
    FCaptionCalcRect = rc;
  }
  d.FCanvas->Pen().Width = d.RealDPISize(1);
  d.FCanvas->Brush().Style = bsSolid;
  ComputeRowHeights();
  // Row tops, the rows' own heights raising them.
  FCacheTops.assign(FCells.size(), 0);
  std::int32_t y = 0;
  std::size_t ri = 0;
  for (auto& e : FTable->FChildNodes)
  {
    auto* tr = dynamic_cast<THtmlBlock*>(e.get());
    if (!tr || tr->FBlockType != hbTr) continue;
    if (tr->FChildNodes.empty())
    {
      // A row without children has no line in the matrix, yet its declared height still pushes the
      // following rows down. ri must not advance for it.
      if (tr->FHeight > 0) y += d.RealSize(tr->FHeight) + s;
      continue;
    }
    if (ri >= FCells.size()) break;
    FCacheTops[ri] = y;
    const std::int32_t h = d.RealSize(tr->FHeight);
    if (h > FCacheRowHeights[ri])
    {
      FCacheRowHeights[ri] = h;
      for (auto& c : FCells[ri])
        if (c.Block && c.Block->FRowSpan <= 1) c.FinalSize.cy = h;
    }
    y += FCacheRowHeights[ri] + s;
    ++ri;
  }
  const std::int32_t y0 = ACurPos.Y;
  for (std::size_t r = 0; r < FCells.size(); ++r)
  {
    ACurPos.Y = y0 + FCacheTops[r];
    std::int32_t besoin = FCacheRowHeights[r];
    // A row-spanning cell counts with its full height in the row where it starts, so the overflow
    // test covers all of it and not just the first row's part.
    for (auto& c : FCells[r]) besoin = std::max(besoin, c.FinalSize.cy);
    bool placer = true;
    const bool tient = RowFits(ARect, ACurPos, besoin, placer);
    if (!tient) result = false;
    if (!placer) break;
    for (std::size_t c = 0; c < FCells[r].size(); ++c)
    {
      TypeCellSizes& e = FCells[r][c];
      if (!e.Block) continue;
      THtmlBlock* b = e.Block;
      // The boxes are kept relative to the table in FCalcRects and shifted to the page in FRects.
      // PaintCells can thus place them at another origin without a new layout.
      const TRect boite{FCacheLefts[c], FCacheTops[r], FCacheLefts[c] + e.FinalSize.cx, FCacheTops[r] + e.FinalSize.cy};
      TRect contenu{boite.Left + b->PaddingLeft(e.FinalSize.cx), boite.Top + b->PaddingTop(),
                    boite.Right - b->PaddingRight(e.FinalSize.cx), boite.Bottom - (tient ? b->PaddingBottom() : 0)};
      b->FCalcRects = {boite, contenu};
      b->FRects = {Decale(boite, ARect.Left, y0), Decale(contenu, ARect.Left, y0)};
    }
    if (!tient) break;
  }
  return result;
}

// Measures no cell itself: it replays the sizes, tops and boxes of the last LayoutCells. Contents
// come first, then the frames over them.
bool TTableManager::PaintCells(const TRect& ARect, TPoint& ACurPos)
{
  THtmlDocument& d = Doc();
  TCanvas& canvas = *d.FCanvas;
  if (FWidthFinal < 1 || FTableSize.cy < 1) return false;
  const std::int32_t s = Spacing();
  ACurPos = TPoint{ARect.Left, ARect.Top};
  if (THtmlBlock* legende = Caption(); legende && !FCaptionCalcRect.IsEmpty())
  {
    TRect rc = ARect;
    rc.Right = rc.Left + FWidthFinal;
    std::int32_t m = 0;
    d.DrawNode(legende, rc, ACurPos, m, false);
  }
  const std::int32_t y0 = ACurPos.Y;
  canvas.Pen().Width = d.RealDPISize(1);
  canvas.Brush().Style = bsSolid;
  bool result = true;
  for (std::size_t r = 0; r < FCells.size(); ++r)
  {
    ACurPos.Y = y0 + FCacheTops[r];
    bool placer = true;
    const bool tient = RowFits(ARect, ACurPos, FCacheRowHeights[r], placer);
    if (!tient) result = false;
    if (!placer) break;
    for (auto& e : FCells[r])
    {
      THtmlBlock* b = e.Block;
      // Cells in rows that the layout refused have no pair of boxes and are passed over.
      if (!b || b->FCalcRects.size() < 2) continue;
      b->FRects = {Decale(b->FCalcRects[0], ARect.Left, y0), Decale(b->FCalcRects[1], ARect.Left, y0)};
      const TRect contenu = b->FRects[1];
      if (contenu.Width() <= 0) continue;
      d.SelectNodeStyle(b);
      canvas.FillRect(contenu);
      std::int32_t decalage = 0;
      // The shift is half the unused height: content of 20 in a cell of 60 starts 20 lower. A cell
      // with no alignment of its own is centred too.
      if (b->FVAlign == vaInherit || b->FVAlign == vaAlignCenter) decalage = (e.FinalSize.cy - e.OrigSize.cy) / 2;
      else if (b->FVAlign == vaAlignBottom) decalage = contenu.Height() - e.OrigSize.cy;
      if (b->NeedsLineInfo())
      {
        // The recorded lines are replayed from the first, because the same layout may be painted
        // several times.
        b->FLinesIndex = 0;
        b->RestoreLineModulos();
        b->FOffsetNextInline = true;
      }
      TPoint pos{contenu.Left, contenu.Top + decalage};
      std::int32_t maxX = contenu.Left;
      d.DrawChildNodes(b, contenu, pos, maxX);
      d.ResetLine();
    }
    if (!tient) break;
  }
  // Frames stand half a gap outside the cells, so with a gap of 4 the frames of two neighbours
  // meet in its middle.
  const std::int32_t g = s < 2 ? 1 : s / 2;
  if (FTable->THtmlContent::HasBorders())
  {
    // FWidthFinal includes a gap after the last column, which is taken off again for the right
    // edge.
    TRect cadre{ARect.Left - g, y0 - g, ARect.Left + FWidthFinal + g - s, ACurPos.Y + g};
    FTable->FDrawBorderRect = cadre;
    FTable->DrawBorders();
    for (auto& l : FCells)
      for (auto& e : l)
        if (e.Block && !e.Block->FRects.empty() && e.Block->FRects[0].Width() > 0 && e.Block->FRects[0].Height() > 0)
        {
          const TRect b = e.Block->FRects[0];
          FTable->FDrawBorderRect = TRect{b.Left - g, b.Top - g, b.Right + g, b.Bottom + g};
          FTable->DrawBorders();
        }
    // FDrawBorderRect was lent to each cell in turn and now gets the table's own frame back.
    FTable->FDrawBorderRect = cadre;
  }
  for (auto& l : FCells)
    for (auto& e : l)
      if (e.Block && e.Block->THtmlContent::HasBorders() && !e.Block->FRects.empty())
      {
        TRect b = e.Block->FRects[0];
        if (s % 2 == 0 && s > 1 && e.Block->FRowSpan <= 1)
        {
          --b.Right;
          --b.Bottom;
        }
        e.Block->FDrawBorderRect = b;
        e.Block->DrawBorders();
      }
  return result;
}

void TTableManager::FinishTable(TPoint& ACurPos)
{
  ACurPos.Y += Doc().FLineSpacingPx + 2 * Spacing() + FTable->MarginBottom();
}

// ---------------------------------------------------------------- the document's table routine

bool THtmlDocument::DrawTable(THtmlBlock* AHB, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  if (!EnsureLineStart(ARect, APos, AMaxX)) return false;
  AHB->ClearLinesInfo();
  const TRect inner = AHB->ContentRect(ARect, APos);
  APos = TPoint{inner.Left, inner.Top};
  // The manager is created on first use and stays with its block, so the calculation made in one
  // pass is there for the painting pass.
  if (!AHB->FTM) AHB->FTM = std::make_unique<TTableManager>(AHB);
  TTableManager& tm = *AHB->FTM;
  bool r;
  if (!IsDrawing()) r = tm.LayoutCells(inner, APos);
  else
  {
    // Painting at another width than the last calculation would use stale columns. The layout is
    // rerun in calculation mode, on a copy of the position so that APos stays at the table's top,
    // and the drawing options are then restored.
    if (tm.WidthChanged(inner))
    {
      const TypeDrawOptions avant = FDrawOptions;
      SetDrawOptions(static_cast<TypeDrawOptions>(avant | DrawOpt(doCalcSize)));
      TPoint p = APos;
      tm.LayoutCells(inner, p);
      SetDrawOptions(avant);
    }
    r = tm.PaintCells(inner, APos);
  }
  if (r) tm.FinishTable(APos);
  AHB->FRects = {TRect{inner.Left, inner.Top, inner.Left + tm.WidthFinal(), APos.Y}};
  AHB->FCalcRects = {TRect{inner.Left, inner.Top, inner.Left + tm.WidthOrigine(), APos.Y}};
  APos.X = ARect.Left;
  // While calculating, a stretched table reports its natural width, so the measured extent
  // reflects the content and not the space it was offered.
  const std::int32_t largeur = !IsDrawing() && tm.Layout() == TTableManager::tlExpanded ? tm.WidthOrigine() : tm.WidthFinal();
  UpdateMaxX(ARect, inner, inner.Left + largeur, AMaxX);
  return r;
}
