// What each node measures (sizes under zoom and canvas ratio, margins, paddings, content
// rectangle, line height), which routine of the document draws its kind, and how it
// paints its borders, outline and, for a fieldset, the frame broken by its legend.
#include <algorithm>
#include <cmath>

#include <QPainter>

#include "console/html/KVDrawHTML.h"
#include "console/ui/draw/KVVantorFont.h"

// ---------------------------------------------------------------- sizes

std::int32_t THtmlContent::RealSize(std::int32_t ASize)
{
  // Without a document there is no zoom to apply, so the raw size comes back. Otherwise the
  // product is cut toward zero, not rounded: 5 at a zoom of 1.25 gives 6.
  if (!FDocument) return ASize;
  return static_cast<std::int32_t>(std::trunc(static_cast<double>(FDocument->ZoomFactor()) * ASize));
}

std::int32_t THtmlContent::RealDPISize(std::int32_t ASize)
{
  // Zoom and canvas ratio are multiplied together before a single truncation. For a size of 3, a
  // zoom of 1.5 and a ratio of 2, this gives 9; scaling through RealSize first would give 4, then
  // 8.
  if (FDocument && FDocument->CnvsFontRatio() != 1.0f)
    return static_cast<std::int32_t>(
        std::trunc(ASize * static_cast<double>(FDocument->ZoomFactor()) * FDocument->CnvsFontRatio()));
  return RealSize(ASize);
}

// A nonzero pixel value wins over a percentage, and zero means that the value is not set. Only
// pixels are zoomed here: ARef has to be a measured width already, so 10 percent of 455 gives 45
// with no further scaling.
std::int32_t THtmlContent::ResolveSize(std::int32_t APixels, std::int32_t APercent, std::int32_t ARef)
{
  if (APixels != 0) return RealSize(APixels);
  if (APercent != 0) return static_cast<std::int32_t>(std::trunc(static_cast<double>(APercent) * ARef / 100.0));
  return 0;
}

std::int32_t THtmlContent::MarginLeft(std::int32_t ARef) { return ResolveSize(FMarginPixels[bLeft], FMarginPerCent.Left, ARef); }
std::int32_t THtmlContent::MarginRight(std::int32_t ARef) { return ResolveSize(FMarginPixels[bRight], FMarginPerCent.Right, ARef); }
// Top and bottom margins come from pixels only; unlike the horizontal ones they have no percentage
// and need no reference width.
std::int32_t THtmlContent::MarginTop() { return RealSize(FMarginPixels[bTop]); }
std::int32_t THtmlContent::MarginBottom() { return RealSize(FMarginPixels[bBottom]); }
std::int32_t THtmlContent::PaddingLeft(std::int32_t AWidth) { return ResolveSize(FPaddingPixels[bLeft], FPaddingPerCent.Left, AWidth); }
std::int32_t THtmlContent::PaddingRight(std::int32_t AWidth) { return ResolveSize(FPaddingPixels[bRight], FPaddingPerCent.Right, AWidth); }
// Vertical paddings are not zoomed.
std::int32_t THtmlContent::PaddingTop() { return FPaddingPixels[bTop]; }
std::int32_t THtmlContent::PaddingBottom() { return FPaddingPixels[bBottom]; }

// The widest of the four sides stands for all of them, so a node with a single bordered side keeps
// the same room on every side.
std::int32_t THtmlContent::BorderWidth()
{
  return RealSize(*std::max_element(FBorderPixels.begin(), FBorderPixels.end()));
}

// Height taken up below the content by the padding, the border and the margin together.
std::int32_t THtmlContent::LostBottom() { return PaddingBottom() + BorderWidth() + MarginBottom(); }

// Hidden overflow cuts the content only when some height limits it, either its own or one relative
// to another node. In print mode nothing is cut, and ContentRect then lets the block run down to
// the bottom of the area it received.
bool THtmlContent::ClipsOverflow()
{
  return FOverflowAttribute == oaHidden && (FHeight > 0 || FRelativeHCHeight) && !(FDocument && FDocument->PrintMode());
}

// Any other alignment starts its lines at the left edge with normal word gaps, so nothing has to
// be recorded for each line.
bool THtmlContent::NeedsLineInfo() { return FHAlign == haRight || FHAlign == haCenter || FHAlign == haJustify; }

std::int32_t THtmlContent::LineSpacingSize()
{
  // The minimum of one pixel is applied before the scaling, not after it.
  return FDocument ? FDocument->RealDPISize(std::max(1, FDocument->LineSpacingPx())) : 1;
}

// Zero in either dimension means "not specified", which is why callers that want to detect a
// missing size pass AFill as false. Pixel sizes are zoomed and limited to ARect; a width of 50
// percent in an area of 301 gives 150.
TSize THtmlContent::CalcSize(const TRect& ARect, bool AFill)
{
  TSize s;
  if (FWidth > 0) s.cx = std::min(RealSize(FWidth), ARect.Width());
  else if (FWidthPerCent != 0) s.cx = static_cast<std::int32_t>(std::trunc(FWidthPerCent / 100.0 * ARect.Width()));
  // The three cases exclude each other: a height relative to another node is based on that node's
  // zoomed height, is not limited to ARect, and is not replaced by the fill height even when it
  // comes to zero.
  if (FHeight > 0) s.cy = std::min(RealSize(FHeight), ARect.Height());
  else if (FRelativeHCHeight)
    s.cy = static_cast<std::int32_t>(std::trunc(FHeightPerCent / 100.0 * RealSize(FRelativeHCHeight->FHeight)));
  else if (AFill) s.cy = ARect.Height();
  // A negative width becomes zero and stays so; the fill applies only to a width that was still
  // exactly zero.
  if (s.cx != 0) s.cx = std::max(0, s.cx);
  else if (AFill) s.cx = ARect.Width();
  return s;
}

// The search starts at the node itself and climbs to the nearest block, skipping inlines. Pixels
// come before percentage, and percentage before factor. The percentage applies to the text height
// alone, the factor to text plus spacing: with a text of 16 and a spacing of 2, 150 percent gives
// 24 and a factor of 1.5 gives 27.
std::int32_t THtmlContent::LineHeight(std::int32_t ATextHeight, std::int32_t ASpacing)
{
  for (THtmlContent* n = this; n; n = n->FParent)
  {
    if (!dynamic_cast<THtmlBlock*>(n)) continue;
    if (n->FLineHeight != 0) return RealSize(n->FLineHeight);
    if (n->FLineHPerCent != 0) return static_cast<std::int32_t>(std::trunc(ATextHeight * n->FLineHPerCent / 100.0));
    if (n->FLineHFactor != 0) return static_cast<std::int32_t>(std::trunc(n->FLineHFactor * (ATextHeight + ASpacing)));
    // The first block met decides, even when it sets no line height; values on blocks further up
    // are not inherited.
    break;
  }
  return ATextHeight + ASpacing;
}

bool THtmlContent::HasBorders()
{
  return std::any_of(FBorderPixels.begin(), FBorderPixels.end(), [](std::int32_t w) { return w != 0; });
}

// ---------------------------------------------------------------- inlines

std::int32_t THtmlInLine::BorderWidth() { return std::min(THtmlContent::BorderWidth(), LineSpacingSize()); }

// Only text areas are measured in characters, with the letter M as the unit; the other inlines use
// the common rule. For a text area, the column and row counts take precedence over a width or
// height set on the node.
TSize THtmlInLine::CalcSize(const TRect& ARect, bool AFill)
{
  if (FInLineType != hiTextArea) return THtmlContent::CalcSize(ARect, AFill);
  TSize m{8, 16};
  if (FDocument && FDocument->Canvas()) m = FDocument->Canvas()->TextExtent("M");
  TSize s;
  if (FCols > 0) s.cx = std::min(FCols * m.cx, ARect.Width());
  // Two rows are added to the requested count: 3 rows of 16 pixels give a height of 80.
  if (FRows > 0) s.cy = (FRows + 2) * m.cy;
  if (s.cx == 0 || s.cy == 0)
  {
    // AFill is false here so that an unset dimension stays zero and can be told apart. It then
    // falls back to 25 characters in width or 2 in height instead of taking the whole area.
    TSize base = THtmlContent::CalcSize(ARect, false);
    if (s.cx == 0) s.cx = base.cx != 0 ? base.cx : 25 * m.cx;
    if (s.cy == 0) s.cy = base.cy != 0 ? base.cy : 2 * m.cy;
  }
  return s;
}

// An inline starts at the current position, and neither margins nor borders enter the result. Left
// has already moved by the left padding when Right is derived from it: at X 10, with a width of
// 100 and paddings of 5, the content runs from 15 to 110.
TRect THtmlInLine::ContentRect(const TRect& ARect, TPoint ACurPos)
{
  TSize s = CalcSize(ARect, true);
  TRect r;
  r.Left = ACurPos.X + PaddingLeft(s.cx);
  r.Top = ACurPos.Y + PaddingTop();
  r.Right = r.Left + s.cx - PaddingRight(s.cx);
  r.Bottom = r.Top + s.cy - PaddingBottom();
  return r;
}

std::int32_t THtmlInLine::LineHeight(std::int32_t ATextHeight, std::int32_t ASpacing)
{
  // Lines of a text area follow the font height alone, whatever line height or spacing the
  // surrounding block sets.
  if (FInLineType == hiTextArea) return ATextHeight;
  return THtmlContent::LineHeight(ATextHeight, ASpacing);
}

// Widths alone are not enough for an inline: its kind must also be in the list. Plain text, line
// breaks and form controls therefore report no border even if widths are set on them.
bool THtmlInLine::HasBorders()
{
  constexpr TypeHtmlsInLine avecBordure =
      Inlines({hiSpan, hiA, hiSub, hiSup, hiDel, hiIns, hiMark, hiDfn, hiCode, hiCite, hiVar, hiKbd, hiSamp,
               hiAddress, hiPre, hiImg, hiVantorFont});
  // The kinds form a bit set in which the enumerator value is the bit position.
  return (avecBordure & (1u << FInLineType)) && THtmlContent::HasBorders();
}

// The position moves by two pixels in the measuring pass as well as in the drawing pass, although
// borders are painted only in the latter. Both passes must advance alike, or the text after the
// node would be drawn somewhere other than where it was measured.
bool THtmlInLine::FinishDraw(TPoint& ACurPos, std::int32_t& AMaxX)
{
  if (!HasBorders()) return false;
  if (FDocument && FDocument->IsDrawing()) DrawBorders();
  ACurPos.X += 2;
  AMaxX = std::max(AMaxX, ACurPos.X);
  return true;
}

// An inline can spread over several lines, so this yields one rectangle per line, built from the
// rectangles of its descendants and then widened by padding and border.
bool THtmlInLine::GetBorderRects(std::vector<TRect>& ARects)
{
  ARects.clear();
  std::function<void(THtmlContent*)> collecter = [&](THtmlContent* ANoeud) {
    for (auto& e : ANoeud->FChildNodes)
    {
      if (!THtmlDocument::TestInLineType(e.get(), Inlines({hiBr})))
        for (const TRect& r : e->FRects)
        {
          if (r.IsEmpty()) continue;
          // Only the last rectangle collected is compared, so pieces of one line must come one
          // after another, from left to right. Pieces 10 to 40 and 40 to 70 with the same top
          // become one from 10 to 70, with the lower of the two bottoms.
          if (!ARects.empty() && ARects.back().Top == r.Top)
          {
            ARects.back().Right = std::max(ARects.back().Right, r.Right);
            ARects.back().Bottom = std::max(ARects.back().Bottom, r.Bottom);
          }
          else ARects.push_back(r);
        }
      collecter(e.get());
    }
  };
  collecter(this);
  // A node whose children left no rectangle, such as an image, falls back on its own rectangles,
  // then on the border rectangle kept from drawing.
  if (ARects.empty())
    for (const TRect& r : FRects)
      if (!r.IsEmpty()) ARects.push_back(r);
  if (ARects.empty() && FDrawBorderRect.Height() > 0) ARects.push_back(FDrawBorderRect);
  if (ARects.empty()) return false;
  // Half the pen width plus one keeps the stroke off the content: a border of 1 moves out by 1, a
  // border of 4 by 3.
  std::int32_t f = BorderWidth() / 2 + 1;
  // Percentage paddings are resolved against the saved drawing area, because a single line's
  // rectangle would give a different padding on each line.
  std::int32_t w = FBckUpDrawingRect.Width();
  for (TRect& r : ARects)
  {
    r.Left -= PaddingLeft(w) + f;
    r.Top -= PaddingTop() + f;
    r.Right += PaddingRight(w) + f;
    r.Bottom += PaddingBottom() + f;
  }
  return true;
}

void THtmlInLine::InitDrawFunc()
{
  TypeRoutineDessin r;
  switch (FInLineType)
  {
    case hiText: r = rdDrawTextNode; break;
    case hiBr: r = rdDrawLineBreak; break;
    case hiHr: r = rdDrawRule; break;
    case hiInput: r = rdDrawInput; break;
    case hiSelect: r = rdDrawSelect; break;
    case hiTextArea: r = rdDrawTextArea; break;
    case hiImg: r = rdDrawImage; break;
    case hiVantorFont: r = rdDrawPictogram; break;
    default: r = rdDrawInlineContainer; break;
  }
  // The routine object receives the document here, so FDocument must be set before this call, as
  // InsertNode does.
  FDrawFunc = TRoutineNoeud<THtmlInLine>(FDocument, r);
}

// ---------------------------------------------------------------- blocks

std::int32_t THtmlBlock::BorderWidth() { return THtmlContent::BorderWidth(); }

namespace
{
bool EstCellule(THtmlBlock* B) { return THtmlDocument::TestBlockType(B, Blocs({hbTd, hbTh})); }
}  // namespace

// Cells add the table's cell padding to their own. It goes through RealDPISize, whereas
// ContentRect passes AWidth only for percentage paddings.
std::int32_t THtmlBlock::PaddingLeft(std::int32_t AWidth)
{
  return THtmlContent::PaddingLeft(AWidth) + (EstCellule(this) ? RealDPISize(FCellPadding) : 0);
}
std::int32_t THtmlBlock::PaddingRight(std::int32_t AWidth)
{
  return THtmlContent::PaddingRight(AWidth) + (EstCellule(this) ? RealDPISize(FCellPadding) : 0);
}
// The two parts scale differently: a padding of 4 with a cell padding of 2, at a zoom of 2 and a
// ratio of 1, gives 4 + 4 = 8.
std::int32_t THtmlBlock::PaddingTop() { return THtmlContent::PaddingTop() + (EstCellule(this) ? RealDPISize(FCellPadding) : 0); }
std::int32_t THtmlBlock::PaddingBottom()
{
  return THtmlContent::PaddingBottom() + (EstCellule(this) ? RealDPISize(FCellPadding) : 0);
}

bool THtmlBlock::HasBorders() { return THtmlContent::HasBorders(); }

// Horizontal percentages refer to the block's own computed width, not to the area. With an area
// from 0 to 300, a width of 100, margins of 10, paddings of 5 and a border of 1, Left is 16 and
// Right is min(116, 285) - 1 = 115.
TRect THtmlBlock::ContentRect(const TRect& ARect, TPoint ACurPos)
{
  TSize s = CalcSize(ARect, true);
  std::int32_t b = BorderWidth();
  TRect r;
  r.Left = MarginLeft(s.cx) + ARect.Left + PaddingLeft(s.cx) + b;
  r.Top = MarginTop() + ACurPos.Y + PaddingTop() + b;
  r.Right = std::min(r.Left + s.cx, ARect.Right - MarginRight(s.cx) - PaddingRight(s.cx)) - b;
  // The upper bound is raised to at least r.Top because std::clamp requires its low bound not to
  // exceed the high one, which would fail for a block starting below the area.
  if (ClipsOverflow())
    r.Bottom = std::clamp(r.Top + s.cy - MarginBottom() - PaddingBottom() - b, r.Top, std::max(r.Top, ARect.Bottom));
  else r.Bottom = ARect.Bottom;
  return r;
}

// Unlike an inline, a block leaves the current position and the maximum X untouched.
bool THtmlBlock::FinishDraw(TPoint&, std::int32_t&)
{
  if (!HasBorders()) return false;
  if (FDocument && FDocument->IsDrawing()) DrawBorders();
  return true;
}

// A block yields one rectangle at most. The one set for border drawing comes first; otherwise
// table parts use their first recorded rectangle and other blocks their second, so such a block
// with a single rectangle gets no border.
bool THtmlBlock::GetBorderRects(std::vector<TRect>& ARects)
{
  ARects.clear();
  if (FDrawBorderRect.IsEmpty() && FRects.empty()) return false;
  if (!FDrawBorderRect.IsEmpty()) ARects.push_back(FDrawBorderRect);
  else if (THtmlDocument::TestBlockType(this, Blocs({hbTable, hbTr, hbTd, hbTh}))) ARects.push_back(FRects[0]);
  else if (FRects.size() >= 2) ARects.push_back(FRects[1]);
  return !ARects.empty();
}

void THtmlBlock::InitDrawFunc()
{
  TypeRoutineDessin r = rdAucune;
  switch (FBlockType)
  {
    case hbDiv: case hbP: r = rdDrawDivision; break;
    case hbTable: r = rdDrawTable; break;
    case hbH1: case hbH2: case hbH3: case hbH4: case hbH5: case hbH6: r = rdDrawHeading; break;
    case hbUl: case hbOl: r = rdDrawList; break;
    case hbLi: r = rdDrawListItem; break;
    case hbBlockquote: r = rdDrawBlockquote; break;
    case hbFieldSet: r = rdDrawFieldSet; break;
    case hbCaption: r = rdDrawCaption; break;
    default: break;  // tr, td, th, head, meta, script, link, legend
  }
  FDrawFunc = TRoutineNoeud<THtmlBlock>(FDocument, r);
}

// ---------------------------------------------------------------- borders

void THtmlContent::DrawBorders() { DrawBordersBase(); }

void THtmlContent::DrawBordersBase()
{
  // Also guards the direct uses of the canvas below, which have no other check.
  if (!FDocument || !FDocument->Canvas()) return;
  std::vector<TRect> rects;
  if (!GetBorderRects(rects)) return;
  TCanvas& c = *FDocument->Canvas();
  // With a clear brush, Rectangle draws the outline only and does not cover the content already
  // painted. The style is set to solid again at the end, so an early return must not be added in
  // between.
  c.Brush().Style = bsClear;
  // One rectangle can replace four lines only if width, colour and style are the same on all
  // sides.
  const bool uniforme = std::all_of(FBorderPixels.begin(), FBorderPixels.end(), [&](auto w) { return w == FBorderPixels[bLeft]; }) &&
                        std::all_of(FBorderColors.begin(), FBorderColors.end(), [&](auto k) { return k == FBorderColors[bLeft]; }) &&
                        std::all_of(FBorderStyles.begin(), FBorderStyles.end(), [&](auto s) { return s == FBorderStyles[bLeft]; });
  // The base version is named on purpose: it looks at the widths only, without the filter on
  // inline kinds.
  const bool bordure = THtmlContent::HasBorders();
  for (const TRect& r : rects)
  {
    if (bordure && uniforme)
    {
      c.Pen().Color = FBorderColors[bLeft];
      c.Pen().Style = FBorderStyles[bLeft];
      c.Pen().Width = RealSize(FBorderPixels[bLeft]);
      // Rounded corners are painted straight through Qt, with a pen that takes over colour and
      // width but not the style. The radius is used without zoom. A clear pen goes to the plain
      // rectangle instead.
      if (FBorderRadius != 0 && c.Pen().Style != psClear)
      {
        QPainter& p = c.Peintre();
        QPen crayon(QColor(RougeDe(ColorToRGB(c.Pen().Color)), VertDe(ColorToRGB(c.Pen().Color)),
                           BleuDe(ColorToRGB(c.Pen().Color))),
                    c.Pen().Width);
        p.setPen(crayon);
        p.setBrush(Qt::NoBrush);
        // Qt draws an outline one pixel beyond the given width and height, hence the subtraction
        // that keeps it within r.
        p.drawRoundedRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1), FBorderRadius, FBorderRadius);
      }
      else c.Rectangle(r);
    }
    else if (bordure)
    {
      // Right and Bottom lie just outside the rectangle, so the last pixels are one less.
      const TPoint hg{r.Left, r.Top}, hd{r.Right - 1, r.Top}, bg{r.Left, r.Bottom - 1}, bd{r.Right - 1, r.Bottom - 1};
      struct Cote
      {
        TypeBorder B;
        TPoint De, A;
      };
      // Sides are painted in this order, so where two of them share a corner the later one covers
      // the earlier.
      const Cote cotes[] = {{bLeft, hg, bg}, {bTop, hg, hd}, {bRight, bd, hd}, {bBottom, bd, bg}};
      for (const Cote& k : cotes)
      {
        if (FBorderPixels[k.B] == 0) continue;
        c.Pen().Color = FBorderColors[k.B];
        c.Pen().Style = FBorderStyles[k.B];
        c.Pen().Width = RealSize(FBorderPixels[k.B]);
        c.Polyline({k.De, k.A});
      }
    }
    // The outline does not depend on the borders and is read from the first entry of each array
    // only. Style, width and colour must all be set for it to appear.
    if (FOutlineStyles[0] != psClear && FOutlinePixels[0] != 0 && FOutlineColors[0] != clNone)
    {
      c.Pen().Color = FOutlineColors[0];
      c.Pen().Style = FOutlineStyles[0];
      c.Pen().Width = RealSize(FOutlinePixels[0]);
      // The outline moves outward by half its unzoomed width: 4 pixels give a rectangle larger by
      // 2 on each side.
      std::int32_t d = FOutlinePixels[0] / 2;
      c.Rectangle(TRect{r.Left - d, r.Top - d, r.Right + d, r.Bottom + d});
    }
  }
  c.Brush().Style = bsSolid;
}

void THtmlBlock::DrawBorders()
{
  // The frame is the second recorded rectangle, so a fieldset without one takes the ordinary path.
  if (FBlockType == hbFieldSet && BorderWidth() > 0 && FRects.size() >= 2) DrawFieldSetBorders();
  else DrawBordersBase();
}

// The frame is drawn in the colour of the top border on all sides, with a thickness limited to the
// line spacing.
void THtmlBlock::DrawFieldSetBorders()
{
  if (!FDocument || !FDocument->Canvas()) return;
  TCanvas& c = *FDocument->Canvas();
  const std::int32_t p = std::min(BorderWidth(), LineSpacingSize());
  const TRect cadre = FRects[1];
  c.Pen().Style = psSolid;
  c.Pen().Width = p;
  THtmlBlock* legende = nullptr;
  // Only a legend that is the very first child, and that already has a rectangle, breaks the
  // frame.
  if (!FChildNodes.empty()) legende = dynamic_cast<THtmlBlock*>(FChildNodes.front().get());
  if (legende && legende->FBlockType == hbLegend && !legende->FRects.empty())
  {
    const TRect l = legende->FRects[0];
    // The top side runs through the middle of the legend: with a top of 10, a height of 20 and a
    // thickness of 1, y is 19.
    const std::int32_t y = l.Top + l.Height() / 2 - p;
    c.Pen().Color = FBorderColors[bTop];
    // A single open line starts left of the legend, goes down the left side, along the bottom and
    // up the right side, and ends right of the legend, leaving the gap for its text.
    c.Polyline({{l.Left - p, y}, {cadre.Left, y}, {cadre.Left, cadre.Bottom - 1}, {cadre.Right - 1, cadre.Bottom - 1},
                {cadre.Right - 1, y}, {l.Right + p, y}});
    c.Pen().Color = FDocument->AutoWindowColor();
    // A second line in the window colour runs just under the top side. The max here and the min
    // below stop either segment from turning back past the frame when the legend touches its edge.
    c.Polyline({{cadre.Left + p, y + p}, {std::max(l.Left - p, cadre.Left + p), y + p}});
    c.Polyline({{std::min(l.Right + p, cadre.Right - p), y + p}, {cadre.Right - p, y + p}});
  }
  else
  {
    c.Brush().Color = FBorderColors[bTop];
    c.FrameRect(cadre);
    c.Pen().Color = FDocument->AutoWindowColor();
    c.Polyline({{cadre.Left + p, cadre.Top + p}, {cadre.Right - p, cadre.Top + p}});
  }
}

// ---------------------------------------------------------------- line data

void THtmlBlock::ClearLinesInfo()
{
  // The drawing pass reads the records gathered by the measuring pass, so they must survive while
  // drawing.
  if (FLinesInfo && !(FDocument && FDocument->IsDrawing())) FLinesInfo->clear();
}

// Prepares a pass over the lines. The list is created on first use; until then AddLineInfo and
// NextLineInfo record and count nothing. Rewinding the index lets the drawing pass read the kept
// records from the first line again.
void THtmlBlock::ResetLinesInfo()
{
  if (!FLinesInfo) FLinesInfo = std::make_unique<std::vector<TypeLineInfo>>();
  ClearLinesInfo();
  FLinesIndex = 0;
  FWordsCount = 0;
  FBkpLinesRect = TRect{};
  FOffsetNextInline = true;
}

void THtmlBlock::RestoreLineModulos()
{
  if (!FLinesInfo) return;
  // The working remainder is set back to the one computed by AddLineInfo, so that changes made to
  // it in one pass do not carry over to the next.
  for (auto& l : *FLinesInfo) l.TmpLineModulo = l.LineModulo;
}

// Called once a line is complete, with ACurPos at its end. The free space f is shared out by
// alignment: 60 pixels left give an offset of 60 to the right, or 30 when centred. Justified with
// 8 words, the 7 gaps get 8 pixels each and a remainder of 4.
void THtmlBlock::AddLineInfo(THtmlInLine* AInline, const TRect& ARect, TPoint ACurPos)
{
  if (!FLinesInfo) return;
  TRect c = EstCellule(this) ? ARect : ContentRect(ARect, ACurPos);
  std::int32_t f = c.Right - ACurPos.X;
  TypeLineInfo li;
  if (FHAlign == haRight) li.LineOffsetX = f;
  else if (FHAlign == haCenter) li.LineOffsetX = f / 2;
  else if (FHAlign == haJustify && FWordsCount > 1 && !FEndingBlock &&
           !THtmlDocument::TestInLineType(AInline, Inlines({hiBr, hiHr})))
  {
    li.WordSpacingX = f / (FWordsCount - 1);
    li.LineModulo = li.TmpLineModulo = f % (FWordsCount - 1);
  }
  // A record is added even when all its values are zero, since NextLineInfo matches records to
  // lines by their order.
  FLinesInfo->push_back(li);
  FWordsCount = 0;
}

// Returns the horizontal offset of the next line, or zero once the records run out. The index has
// already moved on when this returns, so the record of the line being started is at FLinesIndex -
// 1.
THtmlBlock::TypeLineInfo THtmlBlock::NextLineInfo()
{
  TypeLineInfo r;
  if (!FLinesInfo) return r;
  if (FLinesIndex < static_cast<std::int32_t>(FLinesInfo->size())) r.LineOffsetX = (*FLinesInfo)[FLinesIndex].LineOffsetX;
  ++FLinesIndex;
  if (FDocument) FDocument->FFirstOfTheLine = true;
  return r;
}

// ---------------------------------------------------------------- pictograms

TypeInfoChar THtmlInLine::GetVantorInfo(bool ADisabled)
{
  // A disabled pictogram loses its own superposition colour and, further down, its background.
  const TypeVantorFontColor couleur = ADisabled ? fcBaseColor : FVantorSupClr;
  std::uint8_t alignement = SUP_VALIGN_HAUT;
  if (FVAlign == vaAlignCenter) alignement = SUP_VALIGN_CENTRE;
  else if (FVAlign == vaAlignBottom) alignement = SUP_VALIGN_BAS;
  // Codes beyond the basic plane name no pictogram.
  const TypeCodeChar code = FVantorCode <= 0xFFFF ? static_cast<TypeCodeChar>(FVantorCode) : 0;
  // A superposed symbol takes precedence; the state text is used only when no symbol position is
  // set.
  TypeInfoChar r = FVantorSuperPos != fsNone
                       ? TypeInfoChar::CreateFull(code, FVantorSuperPos, alignement, couleur, efsNormal)
                       : TypeInfoChar::CreateFullSupText(code, FVantorStateText, alignement, couleur, efsNormal);
  r.FontColor = ColorFont();
  if (!ADisabled) r.BkgColor = ColorBack();
  return r;
}

// Only the height of ASize counts: 16 gives a box of 32 by 16 for the font's own glyphs and of 16
// by 16 for other characters.
TSize THtmlInLine::MeasureVantorGlyph(const TypeInfoChar& AInfo, TSize ASize)
{
  const std::int32_t h = ASize.cy;
  // The font's own glyphs are drawn twice as wide as high.
  const TRect boite{0, 0, AInfo.FCodeChar > 0xE000 ? 2 * h : h, h};
  TCanvas* canvas = FDocument ? FDocument->Canvas() : nullptr;
  // Declared at function level because the canvas pointer may refer to it until the measure is
  // done.
  TBitmap mesure(1, 1);
  if (!canvas) canvas = &mesure.Canvas();  // outside a drawing: measured on a screen bitmap
  const TRect r = MesurerVantorFontChar(*canvas, boite, AInfo);
  return TSize{r.Width(), r.Height()};
}
