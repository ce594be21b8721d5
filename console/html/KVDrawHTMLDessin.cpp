// The document's layout walk: one routine measures (doCalcSize) or measures and paints a
// document in a rectangle, node after node, through the canvas's one text routine so that
// both passes agree to the pixel. Here: the draw entry point, the flow (position, line
// state, right-most extent), text runs with wrapping, ellipsis and justification, the
// automatic colours, the shapes, the repaint of one node, page breaking, and the block
// routines (paragraphs, headings, lists, quotes, fieldsets, captions).
#include <algorithm>
#include <chrono>
#include <cmath>

#include "console/framework/Numerotations.h"
#include "console/html/KVDrawHTML.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDessinGdi.h"
#include "console/ui/draw/KVDessinLisse.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "console/ui/skin/UtilitairesCouleur.h"
#include "framework/core/Chaines.h"
#include "framework/core/ExceptionCourante.h"

namespace
{
constexpr TColor clSilverHtml = RGB(0xC0, 0xC0, 0xC0);
constexpr TColor clGrayHtml = RGB(0x80, 0x80, 0x80);
// Height given to a measuring pass: BeginDraw puts the bottom this far below the top, so the
// caller's rectangle does not limit what is measured. The same figure bounds FLastPageY when a
// document is painted over several pages.
constexpr std::int32_t HAUTEUR_CALCUL = 65535;
// Nodes nested deeper are not laid out: the walk recurses per level and must keep to the stack.
constexpr std::int32_t PROFONDEUR_MAX = 1000;

// Length of the separator at I (0 when none): the blank and the punctuation after which a
// line may break; ¡ » ¿ in their UTF-8 form.
std::size_t LongueurSeparateur(const std::string& T, std::size_t I)
{
  // char may be signed, in which case a byte such as 0xC2 would be negative and match no case
  // below; the cast keeps it in 0..255.
  const unsigned char c = static_cast<unsigned char>(T[I]);
  switch (c)
  {
    // The carriage return (13) counts as a separator so that the word scan stops on it;
    // DrawTextRun then tests for it and turns it into a forced line break.
    case 0: case 13: case 32: case 33: case 41: case 44: case 45: case 46: case 58: case 63: case 93: case 125: return 1;
    case 0xC2:
      if (I + 1 < T.size())
      {
        // Another second byte gives 0, so a no-break space (C2 A0) stays inside its word and holds
        // its neighbours on one line. A lone C2 at the end of the text is not read past.
        const unsigned char d = static_cast<unsigned char>(T[I + 1]);
        if (d == 0xA1 || d == 0xBB || d == 0xBF) return 2;
      }
      return 0;
    default: return 0;
  }
}

std::string SansBlancsAGauche(const std::string& S)
{
  // Spaces and tabs alone are skipped; a text made of nothing else gives an empty string, which
  // EstToutBlanc relies on.
  std::size_t i = 0;
  while (i < S.size() && (S[i] == ' ' || S[i] == '\t')) ++i;
  return S.substr(i);
}

bool EstToutBlanc(const std::string& S) { return SansBlancsAGauche(S).empty(); }

std::int32_t BulletSize(std::int32_t ACharHeight)
{
  // A third of the character height, made odd so that the bullet has a middle pixel: 16 gives 5
  // and stays 5, 18 gives 6 and becomes 7, and a height below 3 still gives 1.
  std::int32_t b = ACharHeight / 3;
  return (b % 2 == 0) ? b + 1 : b;
}

std::string EnMinuscules(std::string S)
{
  // tolower is undefined for negative values, hence the pass through unsigned char. Bytes are
  // treated one by one, which suits the ASCII letters of list labels.
  for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}
}  // namespace

// ---------------------------------------------------------------- automatic colours

TColor THtmlDocument::AutoWindowColor()
{
  // The dark background needs both the automatic colours and the dark mode; with automatic colours
  // off the answer is white whatever the mode.
  return FCouleursAuto && EstModeSombre() ? CouleurHex(0x000000) : CouleurHex(0xFFFFFF);
}
TColor THtmlDocument::AutoTextColor()
{
  return FCouleursAuto && EstModeSombre() ? CouleurHex(0xFFFFFF) : CouleurHex(0x000000);
}
TColor THtmlDocument::AutoDisabledColor()
{
  if (!FCouleursAuto) return clGrayHtml;
  return EstModeSombre() ? CouleurHex(0x4B4B4B) : CouleurHex(0xE2E2E2);
}
TColor THtmlDocument::AutoGrayTextColor()
{
  if (!FCouleursAuto) return clGrayText;
  // The mode's grey, as far from the document's background as a greyed text must read.
  const TColor grise = EstModeSombre() ? CouleurHex(0x808080) : CouleurHex(0x6B6E77);
  // The contrast is computed against a real colour, so a document without a background of its own
  // is judged against the neutral one.
  const TColor fond = ColorBack() == clNone ? CouleurFondNeutre() : ColorBack();
  return TUtilitairesCouleur::CouleurLisible(grise, fond, CONTRASTE_TEXTE_GRISE);
}
TColor THtmlDocument::AutoChipsColor() { return FCouleursAuto && EstModeSombre() ? clGrayHtml : clSilverHtml; }
TColor THtmlDocument::AutoChipsFrameColor() { return FCouleursAuto && EstModeSombre() ? clSilverHtml : clGrayHtml; }

// Maps an author's colour to one readable in the current mode, by exact match; a colour that is
// not listed passes unchanged, except in a selected document where it becomes the highlight text
// colour.
TColor THtmlDocument::AutoColor(TColor AColor)
{
  if (!FCouleursAuto) return AColor;
  const bool sombre = EstModeSombre();
  const bool clair = FSelected || sombre;
  // Red, green and blue are tested before the selection, so they keep a distinct pale shade on a
  // selected background instead of merging into the highlight text colour.
  if (AColor == CouleurHex(0xFF0000)) return clair ? CouleurHex(0xF58B91) : CouleurHex(0xDC001E);
  if (AColor == CouleurHex(0x008000)) return clair ? CouleurHex(0xC0DCC0) : CouleurHex(0x008000);
  if (AColor == CouleurHex(0x0000FF)) return clair ? CouleurHex(0x87CEFA) : CouleurHex(0x0000FF);
  if (FSelected) return clHighlightText;
  // clNone is handled as ordinary text: a node without a colour gets white in dark mode and the
  // window text colour otherwise.
  if (AColor == clBlack || AColor == clNone || AColor == clWindowText) return sombre ? CouleurHex(0xFFFFFF) : clWindowText;
  if (AColor == CouleurHex(0x1452D2)) return sombre ? CouleurHex(0x5889EF) : CouleurHex(0x1452D2);
  if (AColor == clGrayText) return sombre ? CouleurHex(0x4B4B4B) : CouleurHex(0xE2E2E2);
  return AColor;
}

void THtmlDocument::SetCouleursAuto(bool A)
{
  FCouleursAuto = A;
  Reset();
}

void THtmlDocument::SetDefaultFont(const std::string& AFontName, std::int32_t AFontSize, TFontStyles AFontStyles)
{
  FDefaultFont.SetName(AFontName);
  FDefaultFont.SetSize(AFontSize);
  FDefaultFont.SetStyle(AFontStyles);
}

// ---------------------------------------------------------------- shapes

void THtmlDocument::Ellipse(const TRect& ARect, std::uint8_t AAlpha)
{
  // FCanvas is set by Draw; before the first draw there is nothing to paint on and the shape is
  // skipped.
  if (!FCanvas) return;
  if (!UseGdiPlus())
  {
    FCanvas->Ellipse(ARect);
    return;
  }
  auto g = CreerGraphicsGdiPlus(*FCanvas);
  // The fill comes before the outline so that the outline stays whole on top. A clear brush or a
  // clear pen drops its own half, and AAlpha acts on the fill alone.
  if (FCanvas->Brush().Style != bsClear) EllipseRemplieLisse(*g, *FCanvas, ARect, 53, AAlpha);
  if (FCanvas->Pen().Style != psClear) EllipseContourLisse(*g, *FCanvas, ARect);
}

void THtmlDocument::Line(TPoint APt1, TPoint APt2)
{
  if (!FCanvas) return;
  if (!UseGdiPlus())
  {
    FCanvas->Polyline({APt1, APt2});
    return;
  }
  auto g = CreerGraphicsGdiPlus(*FCanvas);
  LigneLisse(*g, *FCanvas, APt1.X, APt1.Y, APt2.X, APt2.Y);
}

void THtmlDocument::Rectangle(const TRect& ARect)
{
  if (FCanvas) FCanvas->Rectangle(ARect);
}

void THtmlDocument::RoundRectangle(const TRect& ARect, std::int32_t ARadius)
{
  if (!FCanvas) return;
  if (!UseGdiPlus())
  {
    // Printing: the plain shape; the canvas has no rounded one, the corners stay square.
    (void)ARadius;
    FCanvas->Rectangle(ARect);
    return;
  }
  DrawRoundRect(*FCanvas, ARect, 0, RealDPISize(5));
}

// ---------------------------------------------------------------- draw

void THtmlDocument::SetDrawOptions(TypeDrawOptions A)
{
  // The one place where FDrawOptions, FIsDrawing and FPrintMode change together. Code that
  // switches between measuring and painting goes through here; setting FDrawOptions directly would
  // leave IsDrawing answering for the previous pass.
  FDrawOptions = A;
  FIsDrawing = !(A & DrawOpt(doCalcSize));
  FPrintMode = (A & DrawOpt(doPrintMode)) != 0;
}

// Runs one whole pass: prepares the document, paints the background when painting, walks the nodes
// inside the margins and returns the rectangle taken up. A pass that stops early still returns its
// extent, with deNotFinished set in AErrors; other exceptions are passed on once the canvas is
// restored.
TRect THtmlDocument::Draw(TCanvas& ACanvas, TRect ARect, TypeDrawOptions AOptions, TypeDrawErrors& AErrors)
{
  const TFont police = ACanvas.Font();
  const TBrush brosse = ACanvas.Brush();
  const TPen crayon = ACanvas.Pen();
  FCanvas = &ACanvas;
  AErrors = 0;
  const auto debut = std::chrono::steady_clock::now();
  TRect result = ARect;
  result.Bottom = result.Top;
  SetDrawOptions(AOptions);
  FDestRect = ARect;
  FLoaded = FPageBreak = FSizeOverflow = false;
  // Scale from 96 dots per inch to the target, taken from the canvas when printing and from the
  // screen otherwise: 144 dots per inch gives 1.5.
  FCnvsFontRatio = (AOptions & DrawOpt(doPrintMode)) ? static_cast<float>(ACanvas.Font().PixelsPerInch()) / 96.0f
                                                     : static_cast<float>(DPICourant()) / 96.0f;
  // The options are set again first, since a walk ended by an exception may have been left in its
  // measuring half. With ATout false the font stays as the last node selected it while the result
  // is computed; Draw puts it back at its end.
  auto restaurer = [&](bool ATout) {
    SetDrawOptions(AOptions);
    ACanvas.Font().SetColor(police.Color());
    ACanvas.Brush() = brosse;
    ACanvas.Pen() = crayon;
    if (ATout) ACanvas.Font() = police;
  };
  if (!DocumentReady()) PrepareDocument();
  if (IsDrawing() && !(AOptions & DrawOpt(doDoNotEraseBkg)))
  {
    TColor fond = FColors[fcsBkg];
    if (fond == clNone || ACanvas.Brush().Style == bsClear) fond = AutoWindowColor();
    SetBackgroundColor(fond);
    ACanvas.FillRect(ARect);
  }
  // Called after the fill and before the nodes, with the full rectangle without margins, so what
  // the handler paints lies under the text.
  if (IsDrawing() && FOnBackgroundReady) FOnBackgroundReady(this, ACanvas, ARect);
  ACanvas.Brush().Style = bsClear;
  // An empty text is laid out as a document without nodes: its margins only.
  const std::int32_t marge = RealDPISize(FDocMargin == -1 ? 3 : FDocMargin);
  // From here FDestRect is the area inside the margins, and page heights and overflow are counted
  // from its top. A document margin of -1 stands for the default of 3, scaled like the others.
  FDestRect.Left += marge;
  FDestRect.Top += marge;
  FDestRect.Right -= marge;
  FDestRect.Bottom -= marge;
  TPoint pos{FDestRect.Left, FDestRect.Top};
  std::int32_t maxX = 0;
  FSuggestedCuts.clear();
  // Two rectangles for the document, empty for now: the first will span the available width and
  // the full height, the second the extent reached. Both are completed after the walk.
  FRects = {TRect{pos.X, pos.Y, pos.X, pos.Y}, TRect{pos.X, pos.Y, pos.X, pos.Y}};
  ResetLine();
  try
  {
    BeginDraw(pos);
  }
  catch (...)
  {
    restaurer(true);
    throw;
  }
  try
  {
    // False means that the walk stopped before the last node for want of room, which is reported
    // as an error bit and not as an exception.
    if (!DrawChildNodes(this, FDestRect, pos, maxX)) AErrors |= 1u << deNotFinished;
  }
  catch (const EMultiPageException&)
  {
    // A full page ends the walk by exception, and this is a normal outcome: the page position is
    // kept, and the next painting Draw goes on from there.
    AErrors |= 1u << deNotFinished;
  }
  catch (...)
  {
    restaurer(true);
    throw;
  }
  restaurer(false);
  result.Bottom = std::max(pos.Y, FCurrentCut) + marge;
  // pos.Y is the top of a line still open, so its height is added. With pos.Y at 100, a line of 20
  // and a margin of 3 the bottom is 123. An empty document leaves pos.X at the left edge and adds
  // nothing.
  if (!(AOptions & DrawOpt(doMultiPages)) && pos.X > FDestRect.Left) result.Bottom += CurrentLineHeight();
  // maxX is still 0 when no node moved it, as in a document without nodes. The left edge then
  // serves as the extent, and a rectangle starting at 0 with a margin of 3 ends at 6.
  if (maxX == 0) maxX = (pos.X > FDestRect.Left && result.Bottom > FDestRect.Bottom) ? pos.X : FDestRect.Left;
  result.Right = maxX + marge;
  FRects[0].Right = FDestRect.Right;
  FRects[0].Bottom = result.Bottom;
  FRects[1].Right = result.Right;
  FRects[1].Bottom = pos.Y;
  FDrawingTime = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - debut);
  FLoaded = IsDrawing();
  ACanvas.Font() = police;
  return result;
}

// Clears what the previous walk left, then chooses where this one starts. A measuring or
// single-page draw starts from nothing; a multi-page painting draw resumes after the last cut, so
// its calls must follow one another page by page.
void THtmlDocument::BeginDraw(TPoint& APos)
{
  FProfondeur = 0;
  FCurrentCut = 0;
  FLiIndent = 0;
  // A zero height tells SelectNodeStyle that no measured font is current, which forces it to
  // select and measure the first one.
  FCurrTxtSize.cy = 0;
  FCurrContent = nullptr;
  FLastBlock = nullptr;
  FCurrentUlOl = nullptr;
  FCurrInline = nullptr;
  FFullyVisible = true;
  for (THtmlContent* n : FFlatChildNodes)
  {
    // ReDrawNode skips a node without rectangles, so clearing them here keeps nodes that this walk
    // does not reach from being repainted at an old place.
    n->FRects.clear();
    n->FDrawBorderRect = TRect{};
    n->FFullyVisible = true;
  }
  // The first canvas supplies whatever the default font lacks, and the document keeps it for later
  // draws, even on a canvas with another font.
  if (FDefaultFont.Name().empty()) FDefaultFont.SetName(FCanvas->Font().Name());
  if (FDefaultFont.Size() == 0) FDefaultFont.SetSize(FCanvas->Font().Size());
  if (!(FDrawOptions & DrawOpt(doMultiPages)) || !IsDrawing())
  {
    ResetPages();
    if (!IsDrawing()) FDestRect.Bottom = FDestRect.Top + HAUTEUR_CALCUL;
    else FPageSize = 0;
    return;
  }
  const std::int32_t t = FDestRect.Top;
  if (FLastPageY <= 0)
  {
    FLastPageY = 0;
    FPageIndex = 0;
    FSumTopPages = t;
    if (FPagesHeights.empty())
      throw EMultiPageException("Il faut d'abord faire appel à GetPagesHeights avant d'utiliser le mode multi-pages");
  }
  else
  {
    if (FLastPageY >= HAUTEUR_CALCUL) throw EContentException(KVDrawHTML_RS_ErrorPrintOverflow);
    // Starts the document above the page so that the last cut falls on its top. With a top of 10
    // and a first cut at 500, page two starts at 10 + 10 - 500 = -480, and the content that was at
    // 500 lands on 10.
    APos.Y = t + FSumTopPages - FLastPageY;
    // Cuts are recorded in page coordinates, each including one top margin; adding the top once
    // per page compensates for it. A second cut at 510 makes FLastPageY 1010, and page three
    // starts at 10 + 20 - 1010 = -980.
    FSumTopPages += t;
  }
}

void THtmlDocument::ResetPages()
{
  FLastPageY = 0;
  FPageIndex = 0;
  FSumTopPages = 0;
  FMPOptions = 0;
  // A calculation draw keeps the heights it is given for the painting draws to come.
  if (IsDrawing() || !(FDrawOptions & DrawOpt(doMultiPages))) FPagesHeights.clear();
}

// Derives the common spacings from the extent of an M in the selected font. DrawChildNodes calls
// it for the document just after selecting the document's style, and this order matters: another
// font would give other bullets, indents and field widths.
void THtmlDocument::CalculerMetriques()
{
  TCanvas& c = *FCanvas;
  const TSize m = c.TextExtent("M");
  FDefaultCharHeight = m.cy;
  FMWidth = m.cx;
  switch (FLineSpacing)
  {
    case TypeLineSpacing::lsTiny: FLineSpacingPx = RealDPISize(3); break;
    case TypeLineSpacing::lsNormal: FLineSpacingPx = RealDPISize(6); break;
    case TypeLineSpacing::lsLarge: FLineSpacingPx = RealDPISize(12); break;
    case TypeLineSpacing::lsMemo: FLineSpacingPx = 0; break;
  }
  FComponentSpace = RealDPISize(3);
  FInputPadding = RealDPISize(1);
  FButtonSpace = m.cy;
  FMinInputWidth = 5 * m.cx;
  FMinButtonWidth = 2 * m.cx;
}

// ---------------------------------------------------------------- flow

bool THtmlDocument::RoutineInterne(THtmlInLine* AHI, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  // Dispatches to the drawing routine named by the node. A routine without a case here returns
  // true, so the walk carries on with the next node instead of reporting a lack of room.
  switch (AHI->DrawFunc().Routine())
  {
    case rdDrawTextNode: return DrawTextNode(AHI, ARect, APos, AMaxX);
    case rdDrawLineBreak: return DrawLineBreak(AHI, ARect, APos, AMaxX);
    case rdDrawRule: return DrawRule(AHI, ARect, APos, AMaxX);
    case rdDrawInput: return DrawInput(AHI, ARect, APos, AMaxX);
    case rdDrawSelect: return DrawSelect(AHI, ARect, APos, AMaxX);
    case rdDrawTextArea: return DrawTextArea(AHI, ARect, APos, AMaxX);
    case rdDrawImage: return DrawImage(AHI, ARect, APos, AMaxX);
    case rdDrawPictogram: return DrawPictogram(AHI, ARect, APos, AMaxX);
    case rdDrawInlineContainer: return DrawInlineContainer(AHI, ARect, APos, AMaxX);
    default: return true;
  }
}

bool THtmlDocument::RoutineInterne(THtmlBlock* AHB, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  switch (AHB->DrawFunc().Routine())
  {
    case rdDrawDivision: return DrawDivision(AHB, ARect, APos, AMaxX);
    case rdDrawTable: return DrawTable(AHB, ARect, APos, AMaxX);
    case rdDrawHeading: return DrawHeading(AHB, ARect, APos, AMaxX);
    case rdDrawList: return DrawList(AHB, ARect, APos, AMaxX);
    case rdDrawListItem: return DrawListItem(AHB, ARect, APos, AMaxX);
    case rdDrawBlockquote: return DrawBlockquote(AHB, ARect, APos, AMaxX);
    case rdDrawFieldSet: return DrawFieldSet(AHB, ARect, APos, AMaxX);
    case rdDrawCaption: return DrawCaption(AHB, ARect, APos, AMaxX);
    default: return true;
  }
}

void THtmlDocument::ResetLine()
{
  // A line size of 0 means that nothing has given the line a height yet; NewLine and
  // CurrentLineHeight both test for it.
  FLineSize = FIncreaseLineInputTop = FIncreaseLineInputBottom = 0;
  FFirstOfTheLine = true;
}

std::int32_t THtmlDocument::CurrentLineHeight()
{
  // On a line without height, selecting the current node's style raises FLineSize to the height of
  // its font as a side effect. It needs a current node, hence the exception.
  if (FLineSize == 0)
  {
    if (!FCurrContent) throw EContentException("Null content !");
    SelectNodeStyle(FCurrContent);
  }
  return FLineSize + FIncreaseLineInputTop + FIncreaseLineInputBottom;
}

void THtmlDocument::IncreaseLineForInput(std::int32_t ATop, std::int32_t ABottom)
{
  // The largest extra height wins, so several fields on one line make it taller once and not once
  // per field.
  FIncreaseLineInputTop = std::max(FIncreaseLineInputTop, ATop);
  FIncreaseLineInputBottom = std::max(FIncreaseLineInputBottom, ABottom);
}

void THtmlDocument::SetCurPosX(TPoint& APos, std::int32_t AX, std::int32_t& AMaxX)
{
  // The position may move back to the left, as it does at a new line, while the right-most extent
  // can only grow.
  APos.X = AX;
  AMaxX = std::max(AMaxX, AX);
}

void THtmlDocument::UpdateMaxX(const TRect& ARect, const TRect& AInner, std::int32_t AInnerMax, std::int32_t& AMaxX)
{
  // Carries an inner extent out to the enclosing rectangle by adding the space lost on the right.
  // With an outer right of 300, an inner one of 290 and content up to 200, the extent is 210.
  AMaxX = std::max(AMaxX, AInnerMax + ARect.Right - AInner.Right);
}

void THtmlDocument::ClearFullyVisible(THtmlContent* ANode)
{
  // A node that is cut makes its ancestors incomplete too, and the document's own flag follows.
  for (THtmlContent* n = ANode; n; n = n->FParent) n->FFullyVisible = false;
  FFullyVisible = false;
}

void THtmlDocument::SetBackgroundColor(TColor AColor)
{
  if (!FCanvas) return;
  FCanvas->Brush().Color = AColor;
  FCanvas->Brush().Style = bsSolid;
  // Remembers the colour now lying under the text; nodes save it, and ReDrawNode uses it to erase
  // them.
  FBckUpBrushColor = AColor;
}

// Size in points after the default, the node's own size, its relative change and the scale, in
// that order. doForceFontSize makes the node's own size ignored unless FOverrideFtSize is set; the
// relative change applies in both cases.
std::int32_t THtmlDocument::NodeFontSize(THtmlContent* ANode)
{
  std::int32_t s = FDefaultFont.Size();
  if ((ANode->FOverrideFtSize || !(FDrawOptions & DrawOpt(doForceFontSize))) && ANode->FftSize > 0)
  {
    if (ANode->FFtUnit == puPx)
    {
      TFont f = FCanvas->Font();
      // A negative font height is the character height without the internal leading. Setting it on
      // a copy of the canvas font converts pixels to points at that font's resolution and leaves
      // the canvas alone.
      f.SetHeight(-ANode->FftSize);
      s = f.Size();
    }
    else s = ANode->FftSize;
  }
  s += ANode->FDeltaFtSize;
  // With a default of 10, a change of -10 gives 0 and falls back to 10, while a change of -12
  // gives -2 and is raised to 1 before scaling.
  if (s == 0) s = FDefaultFont.Size();
  return RealSize(std::max(s, 1));
}

// Makes the node current and selects its colours and font on the canvas. It also raises the height
// of the line in progress, so calling it is part of the layout and not just of the painting.
void THtmlDocument::SelectNodeStyle(THtmlContent* ANode)
{
  FCurrContent = ANode;
  // Inheritance is resolved at the node's first selection and then kept; the flag is raised before
  // the call.
  if (!ANode->FAttrDecoded)
  {
    ANode->FAttrDecoded = true;
    ANode->InheritAttributes();
  }
  TCanvas& c = *FCanvas;
  c.Font().SetColor(ANode->ColorFont());
  ANode->FBckUpBrushColor = FBckUpBrushColor;
  // The document itself gets a clear brush even when it has a background colour, since Draw has
  // already filled that background.
  if (ANode == this || ANode->ColorBack() == clNone) c.Brush().Style = bsClear;
  else SetBackgroundColor(ANode->ColorBack());
  const std::int32_t s = NodeFontSize(ANode);
  const std::string& nom = ANode->FftName.empty() ? FDefaultFont.Name() : ANode->FftName;
  const TFontStyles styles = static_cast<TFontStyles>(ANode->FftStyles | FDefaultFont.Style());
  // Selecting and measuring a font is skipped when the canvas already has it. FCurrTxtSize must
  // therefore match the selected font, and code that changes the font elsewhere has to measure the
  // blank again or set cy to 0.
  if (FCurrTxtSize.cy == 0 || s != c.Font().Size() || styles != c.Font().Style() || nom != c.Font().Name())
  {
    c.Font().SetStyle(styles);
    c.Font().SetName(nom);
    c.Font().SetSize(s);
    FCurrTxtSize = c.TextExtent(" ");
  }
  // Text of several sizes shares one line, and the tallest font so far gives its height.
  FLineSize = std::max(FLineSize, FCurrTxtSize.cy);
}

// Tells whether the span from ATop to ABottom lacks room. With a single page the answer is true or
// false. With several pages it returns false and calls for a page cut at ATop, which ends a
// painting walk by exception, so callers must check before they paint.
bool THtmlDocument::CheckOverflow(std::int32_t ATop, std::int32_t ABottom, const TRect& ARect)
{
  if (!(FDrawOptions & DrawOpt(doMultiPages)))
  {
    FSizeOverflow = ARect.Bottom < ABottom;
    return FSizeOverflow;
  }
  if (FPageBreak) return false;
  std::int32_t hauteur;
  // Measuring uses one nominal page size and collects cuts; painting uses the height recorded for
  // the current page, so an index outside the list is an error.
  if (!IsDrawing()) hauteur = FPageSize;
  else
  {
    if (FPageIndex < 0 || FPageIndex >= static_cast<std::int32_t>(FPagesHeights.size()))
      throw EMultiPageException("Index page incorrect !");
    hauteur = FPagesHeights[static_cast<std::size_t>(FPageIndex)];
  }
  if (ABottom - FDestRect.Top > hauteur)
  {
    bool couper = true;
    if (!IsDrawing())
    {
      // While measuring, positions are not reset at a cut, so a new cut must wait until a full
      // page has followed the last one. With pages of 1000 and a cut at 980, a bottom of 1500 adds
      // nothing and a bottom of 1990 adds a cut.
      if (!FSuggestedCuts.empty() && ABottom < hauteur + FSuggestedCuts.back()) couper = false;
      else FSuggestedCuts.push_back(ATop);
    }
    if (couper) PageBreak(ATop);
  }
  FSizeOverflow = false;
  return false;
}

void THtmlDocument::PageBreak(std::int32_t AY)
{
  // Once the page is broken, later requests are ignored until the next Draw clears the flag.
  if (!(FDrawOptions & DrawOpt(doMultiPages)) || FPageBreak) return;
  FCurrentCut = AY;
  // A measuring pass notes where the cut lies and goes on to the end of the document; a painting
  // pass advances to the next page and leaves the whole walk at once, up to Draw.
  if (!IsDrawing()) return;
  FLastPageY += AY;
  FPageIndex += 1;
  FPageBreak = true;
  throw EMultiPageException("new page !");
}

// Closes the current line and moves to the start of the next. False means no room: APos.Y is then
// unchanged, and the caller should stop laying out in this rectangle.
bool THtmlDocument::NewLine(const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  if (FLineSize == 0) FLineSize = FCurrTxtSize.cy;
  // The node may set its own line height from the content height and the spacing; without a
  // current node the two are simply added.
  const std::int32_t pas =
      FCurrContent ? FCurrContent->LineHeight(CurrentLineHeight(), FLineSpacingPx) : FLineSize + FLineSpacingPx;
  const std::int32_t newY = APos.Y + pas;
  std::int32_t newX = ARect.Left;
  if (FCurrInline && FCurrInline->NeedsLineInfo())
    if (auto* b = dynamic_cast<THtmlBlock*>(FCurrInline->ParentBlock()))
    {
      // For blocks that shift or stretch their lines, measuring stores one record per line ended
      // and painting takes the next record for the line it begins. Both passes must therefore
      // break lines at the same places, or the offsets would go to the wrong lines.
      if (IsDrawing()) newX += b->NextLineInfo().LineOffsetX;
      else b->AddLineInfo(FCurrInline, ARect, APos);
    }
  if (CheckOverflow(APos.Y, newY, ARect)) return false;
  SetCurPosX(APos, newX, AMaxX);
  // CheckOverflow answers false in multi-page mode, so the rectangle's own bottom is tested here
  // as well.
  if (newY > ARect.Bottom) return false;
  APos.Y = newY;
  ResetLine();
  // Blanks at the start of a line are dropped, so the space at which a line was broken does not
  // indent the next one.
  FIgnoreSpace = true;
  return true;
}

bool THtmlDocument::DrawChildNodes(THtmlContent* ANode, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  // Without width nothing can be laid out. A node that clips its overflow counts this as done,
  // while another reports that it did not fit.
  if (ARect.Width() <= 0) return ANode->ClipsOverflow();
  SelectNodeStyle(ANode);
  FIgnoreSpace = true;
  if (ANode == this) CalculerMetriques();
  bool r = true;
  // Children may be added while walking (never during a draw); an index stays valid.
  for (std::size_t i = 0; i < ANode->FChildNodes.size(); ++i)
  {
    THtmlContent* e = ANode->FChildNodes[i].get();
    r = DrawNode(e, ARect, APos, AMaxX, false);
    AMaxX = std::max(AMaxX, APos.X);
    if (!r)
    {
      // A child that clips its overflow is expected to run out of room, so its siblings are still
      // laid out. Another child that fails ends the loop and marks this node and its ancestors as
      // not fully visible.
      if (e->ClipsOverflow())
      {
        r = true;
        continue;
      }
      ClearFullyVisible(ANode);
      break;
    }
  }
  return r;
}

bool THtmlDocument::DrawNode(THtmlContent* ANode, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX, bool ARedraw)
{
  if (IsDrawing())
  {
    // Saves the flow state as it was before the node, so that ReDrawNode can later repaint it
    // alone at the same place, on a line of the same height.
    ANode->FBckUpTopLeftPos = APos;
    ANode->FBckUpDrawingRect = ARect;
    ANode->FBckUpLineSize = FLineSize;
    ANode->FBckUpIncreaseLineInputTop = FIncreaseLineInputTop;
    ANode->FBckUpIncreaseLineInputBottom = FIncreaseLineInputBottom;
    ANode->FBckUpBrushColor = FBckUpBrushColor;
    ANode->FBckUpFirstOfTheLine = FFirstOfTheLine;
  }
  if (ANode->FHidden) return true;
  if (FProfondeur >= PROFONDEUR_MAX)
  {
    ClearFullyVisible(ANode);
    return true;
  }
  // Counts the nesting level by scope: the destructor lowers it on an early return and also when a
  // page break leaves by exception.
  struct TNiveau
  {
    std::int32_t& P;
    explicit TNiveau(std::int32_t& AP) : P(AP) { ++P; }
    ~TNiveau() { --P; }
  } niveau(FProfondeur);
  if (auto* b = dynamic_cast<THtmlBlock*>(ANode))
  {
    b->FEndingBlock = false;
    FIgnoreSpace = true;
    SelectNodeStyle(b);
    if (CheckOverflow(APos.Y, APos.Y, ARect)) return false;
    bool r = true;
    const bool aRoutine = b->FDrawFunc.Routine() != rdAucune;
    if (aRoutine)
    {
      if (!ARedraw)
      {
        THtmlBlock* j = nullptr;
        if (FCurrInline && FCurrInline->NeedsLineInfo()) j = dynamic_cast<THtmlBlock*>(FCurrInline->ParentBlock());
        if (IsDrawing())
        {
          // Line offsets are known once a whole line has been measured, so painting such a block
          // needs its lines beforehand. Records made for the same width are reused from the start;
          // otherwise the block is measured now.
          if (b->NeedsLineInfo())
          {
            if (b->FBkpLinesRect.Width() == ARect.Width() && b->FLinesInfo && !b->FLinesInfo->empty())
            {
              b->RestoreLineModulos();
              b->FLinesIndex = 0;
              b->FOffsetNextInline = true;
            }
            else
            {
              b->ResetLinesInfo();
              b->FBkpLinesRect = ARect;
              const TypeDrawOptions avant = FDrawOptions;
              SetDrawOptions(static_cast<TypeDrawOptions>(avant | DrawOpt(doCalcSize)));
              FCurrInline = nullptr;
              // The trial walk works on copies, so the real position and extent are untouched when
              // the block is painted afterwards.
              TPoint p = APos;
              std::int32_t m = AMaxX;
              // A failed measurement leaves the lines gathered so far.
              try
              {
                AppelerRoutine(b, ARect, p, m);
              }
              catch (...)
              {
                SignalerExceptionCouranteJournalSysteme("THtmlDocument.DrawNode", "mesure");
              }
              SetDrawOptions(avant);
              b->FLinesIndex = 0;
              b->RestoreLineModulos();
              b->FOffsetNextInline = true;
            }
          }
          if (j) j->FOffsetNextInline = true;
        }
        else
        {
          // A measuring pass starts the block's own line records afresh. When the block instead
          // interrupts a line of an enclosing block, that line ends here and is recorded for the
          // enclosing block.
          if (b->NeedsLineInfo())
          {
            b->ResetLinesInfo();
            b->FBkpLinesRect = ARect;
          }
          else if (j) j->AddLineInfo(FCurrInline, ARect, APos);
        }
      }
      // The inline before this block belongs to an outer line; left current, it would make the
      // first NewLine inside the block work on the outer block's records.
      FCurrInline = nullptr;
      r = AppelerRoutine(b, ARect, APos, AMaxX);
    }
    // ParagraphEdge looks at the last block to decide on a blank line. The children changed the
    // canvas, so the block's style is selected again, and the line height this produces is cleared
    // at once.
    if (aRoutine) FLastBlock = b;
    SelectNodeStyle(b);
    ResetLine();
    return r;
  }
  auto* i = static_cast<THtmlInLine*>(ANode);
  FCurrInline = i;
  if (i->FInLineType != hiBr && i->FInLineType != hiHr) SelectNodeStyle(i);
  if (IsDrawing() && !ARedraw && i->NeedsLineInfo())
    if (auto* pb = dynamic_cast<THtmlBlock*>(i->ParentBlock());
        pb && pb->FLinesInfo && !pb->FLinesInfo->empty() && pb->FOffsetNextInline)
    {
      // The first line of a block is not begun by NewLine, so its offset is applied here, by the
      // first inline to arrive. The flag is then lowered so that the next inlines of the line are
      // not shifted again.
      const auto li = pb->NextLineInfo();
      if (i->FInLineType != hiHr) SetCurPosX(APos, APos.X + li.LineOffsetX, AMaxX);
      pb->FOffsetNextInline = false;
    }
  if (CheckOverflow(APos.Y, APos.Y, ARect)) return false;
  bool r = true;
  if (i->FDrawFunc.Routine() != rdAucune)
  {
    // Saved again because the line offset may have moved the position since entry. A repaint
    // starts from this shifted place and does not apply the offset a second time.
    if (IsDrawing()) i->FBckUpTopLeftPos = APos;
    r = AppelerRoutine(i, ARect, APos, AMaxX);
  }
  // The routine may have walked nested inlines and left one of them current.
  FCurrInline = i;
  i->FinishDraw(APos, AMaxX);
  SelectNodeStyle(i);
  if (APos.X > ARect.Left) FFirstOfTheLine = false;
  return r;
}

// ---------------------------------------------------------------- text runs

bool THtmlDocument::DrawTextRun(THtmlInLine* AHI, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  // Rectangles and strings are rebuilt at each pass, so none remain from a previous wrapping.
  AHI->FRects.clear();
  AHI->FCalcRects.clear();
  AHI->FTextArray.clear();
  bool result = true, lineOverflow = false, stop = false;
  THtmlBlock* j = nullptr;
  if (AHI->FParent)
  {
    // A text node is drawn in its parent's style. A cumulated size change is applied on top, and
    // the blank is measured again because FCurrTxtSize must match the font in use.
    SelectNodeStyle(AHI->FParent);
    if (AHI->FCumulDeltaFtSize)
    {
      FCanvas->Font().SetSize(NodeFontSize(AHI));
      FCurrTxtSize = FCanvas->TextExtent(" ");
      FLineSize = std::max(FLineSize, FCurrTxtSize.cy);
    }
    // With a coloured brush, DrawWord would fill the word's background after drawing its shadow
    // and cover it.
    if (AHI->FShadowText == TypeOnOffNot::SetOn) FCanvas->Brush().Style = bsClear;
    if (auto* pb = dynamic_cast<THtmlBlock*>(AHI->ParentBlock()); pb && pb->FHAlign == haJustify) j = pb;
  }
  std::uint32_t flags = DT_NOPREFIX | DT_NOCLIP;
  if (AHI->FWhiteSpace != whsNoWrap || AHI->FOverflowAttribute == oaHidden)
  {
    if (AHI->FTxtOverflowAttribute == toaClip) flags |= DT_WORDBREAK;
    else if (AHI->FTxtOverflowAttribute == toaEllipsis) flags |= DT_WORDBREAK | DT_WORD_ELLIPSIS;
  }
  const std::string texte = AHI->ClearText();
  std::size_t i = 0;
  // Each turn takes a word with all the separators that follow it: "Bonjour, monde" gives
  // "Bonjour, " and then "monde". Punctuation thus stays with its word, and a line can break only
  // between two pieces.
  while (i < texte.size() && !stop)
  {
    std::size_t fin = i;
    while (fin < texte.size() && LongueurSeparateur(texte, fin) == 0) ++fin;
    std::string mot = texte.substr(i, fin - i);
    std::string suite;
    bool saut = false;
    if (fin < texte.size() && texte[fin] == '\r')
    {
      saut = true;
      i = fin + 1;
    }
    else
    {
      std::size_t k = fin;
      while (k < texte.size() && texte[k] != '\r')
      {
        const std::size_t l = LongueurSeparateur(texte, k);
        if (l == 0) break;
        k += l;
      }
      suite = texte.substr(fin, k - fin);
      // A carriage return after separators ends the piece like one directly after the word, and is
      // consumed without being drawn. Two in a row give two line breaks, hence an empty line.
      if (k < texte.size() && texte[k] == '\r')
      {
        saut = true;
        ++k;
      }
      i = k;
    }
    // The break asked for by a word that filled the line waits until another piece follows, so a
    // text that ends there does not leave an empty line behind.
    if (lineOverflow)
    {
      lineOverflow = false;
      if (!NewLine(ARect, APos, AMaxX)) return false;
    }
    if (FIgnoreSpace && AHI->FPreStyle) FIgnoreSpace = false;
    if (FIgnoreSpace)
    {
      // A piece made of blanks alone at the start of a line is skipped and leaves FIgnoreSpace set
      // for the next one.
      if (mot.empty() && EstToutBlanc(suite)) result = true;
      else result = DrawWord(AHI, j, SansBlancsAGauche(mot) + suite, flags, ARect, APos, AMaxX, lineOverflow, stop);
      // Cleared after the drawing and not before, because DrawWord may itself start a line, which
      // sets the flag again.
      if (!(mot.empty() && EstToutBlanc(suite))) FIgnoreSpace = false;
    }
    else result = DrawWord(AHI, j, mot + suite, flags, ARect, APos, AMaxX, lineOverflow, stop);
    if (!result) return false;
    if (saut && !NewLine(ARect, APos, AMaxX)) return false;
  }
  return result;
}

// Places one piece, on a new line if it must, paints it when painting, and advances the position.
// ALineOverflow asks the caller for a line break before the next piece; AStop ends the run.
bool THtmlDocument::DrawWord(THtmlInLine* AHI, THtmlBlock* AJustify, const std::string& AS, std::uint32_t AFlags,
                             const TRect& ARect, TPoint& APos, std::int32_t& AMaxX, bool& ALineOverflow, bool& AStop)
{
  TCanvas& c = *FCanvas;
  TSize ext = c.TextExtent(AS);
  const bool noWrap = AHI->FWhiteSpace == whsNoWrap;
  const bool cache = AHI->FOverflowAttribute == oaHidden;
  const bool multi = (FDrawOptions & DrawOpt(doMultiPages)) != 0;
  // A piece that fits the width moves down when the rest of the line is too short: in 0..200, at
  // 150, a width of 60 would reach 210. One wider than the rectangle moves down only if something
  // precedes it, since a new line could not hold it either.
  const bool aLaLigne = (ext.cx > ARect.Width() && APos.X > ARect.Left) ||
                        (ext.cx <= ARect.Width() && APos.X + ext.cx > ARect.Right);
  if (aLaLigne)
  {
    // When this line fits but a second one would not, the piece stays here and is cut at the edge.
    // With a bottom of 100, a line at 70 and a height of 20, the line ends at 90 and the next
    // would end at 110.
    if (!CheckOverflow(APos.Y, APos.Y + FLineSize, ARect) && CheckOverflow(APos.Y, APos.Y + 2 * FLineSize, ARect))
      ALineOverflow = true;
    else if (!noWrap && !NewLine(ARect, APos, AMaxX))
    {
      if (multi || !cache) return false;
    }
  }
  if (noWrap && cache && APos.X > ARect.Right)
  {
    ClearFullyVisible(AHI);
    return true;
  }
  if (APos.Y + FCurrTxtSize.cy > ARect.Bottom && CheckOverflow(APos.Y, APos.Y + FCurrTxtSize.cy, ARect)) return false;
  TRect r{APos.X, APos.Y, 0, APos.Y + FCurrTxtSize.cy};
  std::int32_t d = 0;
  bool coupe = false;
  if (noWrap) r.Right = cache ? ARect.Right : FDestRect.Right;
  else
  {
    // One blank of slack is left on the right for DrawText, within the rectangle, and is taken off
    // again before the word's rectangle is stored.
    d = FCurrTxtSize.cx;
    r.Right = std::min(APos.X + ext.cx + d, ARect.Right);
  }
  if (r.Right < APos.X + ext.cx)
  {
    coupe = true;
    ClearFullyVisible(AHI);
  }
  if (!FTextHappened && !EstToutBlanc(AS)) FTextHappened = true;
  if (AHI->FVAlign == vaAlignTop || AHI->FVAlign == vaAlignBottom)
  {
    // The font height is negative for a character height, so the sum is the internal leading: 16
    // with -13 gives 3. Top alignment moves the word up by half of it; bottom alignment moves it
    // down by all of it and makes the line taller.
    const std::int32_t leading = std::abs(FCurrTxtSize.cy + c.Font().Height());
    if (AHI->FVAlign == vaAlignTop)
    {
      r.Top -= leading / 2;
      r.Bottom -= leading / 2;
    }
    else
    {
      r.Top += leading;
      r.Bottom += leading;
      FLineSize = std::max(FLineSize, FCurrTxtSize.cy + leading);
    }
  }
  // A calculation pass has measured the word already (its extent): nothing is drawn.
  if (IsDrawing())
  {
    // A word cut at the rectangle's edge is clipped there.
    const std::uint32_t f = coupe ? (AFlags & ~DT_NOCLIP) : AFlags;
    if (AHI->FShadowText == TypeOnOffNot::SetOn)
    {
      const TColor avant = c.Font().Color();
      c.Font().SetColor(AHI->FShadowClr);
      TRect ombre = r;
      const std::int32_t dx = AHI->RealDPISize(AHI->FShadowSize.cx), dy = AHI->RealDPISize(AHI->FShadowSize.cy);
      ombre.Left += dx;
      ombre.Right += dx;
      ombre.Top += dy;
      ombre.Bottom += dy;
      c.DrawText(AS, ombre, f);
      c.Font().SetColor(avant);
    }
    if (c.Brush().Style != bsClear)
    {
      TRect r2 = r;
      // Measures the area the text really takes, so that the fill covers the word and not the
      // slack beside it. The text is then drawn with a clear brush, and style and colour are put
      // back for the next word.
      c.DrawText(AS, r2, AFlags | DT_CALCRECT);
      r2.Right = std::min(r2.Right, ARect.Right);
      c.FillRect(r2);
      const TColor couleur = c.Brush().Color;
      c.Brush().Style = bsClear;
      c.DrawText(AS, r, f);
      c.Brush().Style = bsSolid;
      c.Brush().Color = couleur;
    }
    else c.DrawText(AS, r, f);
    r.Right -= d;
    AHI->FRects.push_back(r);
    // In viewer mode each string is added together with its rectangle, so the two lists share
    // their indexes.
    if (FDrawOptions & DrawOpt(doViewerMode)) AHI->FTextArray.push_back(AS);
  }
  if (AJustify)
  {
    if (IsDrawing())
    {
      const std::int32_t n = AJustify->FLinesInfo ? static_cast<std::int32_t>(AJustify->FLinesInfo->size()) : 0;
      const std::int32_t k = AJustify->FLinesIndex;
      if (k >= 1 && k <= n - 1)
      {
        auto& li = (*AJustify->FLinesInfo)[static_cast<std::size_t>(k - 1)];
        ext.cx += li.WordSpacingX;
        // The pixels that do not divide evenly go to the first words of the line, one each: a
        // spacing of 2 with a remainder of 3 gives the first three words 3 pixels and the others
        // 2.
        if (li.TmpLineModulo > 0)
        {
          --li.TmpLineModulo;
          ++ext.cx;
        }
      }
    }
    else ++AJustify->FWordsCount;
  }
  // Clipped text that does not wrap has reached the edge, so nothing after it could be seen and
  // the run ends here.
  if (noWrap && cache && APos.X + ext.cx > ARect.Right)
  {
    SetCurPosX(APos, ARect.Right, AMaxX);
    ALineOverflow = false;
    AStop = true;
  }
  else if (ext.cx > ARect.Width())
  {
    SetCurPosX(APos, ARect.Right, AMaxX);
    ALineOverflow = true;
  }
  else SetCurPosX(APos, APos.X + ext.cx, AMaxX);
  return true;
}

// ---------------------------------------------------------------- repaint of one node

void THtmlDocument::ReDrawNode(THtmlContent* AHC)
{
  // Repaints a node where the last painting put it, so it needs rectangles from an earlier draw
  // and the canvas of that draw.
  if (!AHC || !FCanvas || AHC->FRects.empty()) return;
  const TPoint p = AHC->FBckUpTopLeftPos;
  if (p.X < FDestRect.Left || p.X > FDestRect.Right || p.Y < FDestRect.Top || p.Y > FDestRect.Bottom) return;
  FLineSize = AHC->FBckUpLineSize;
  FIncreaseLineInputTop = AHC->FBckUpIncreaseLineInputTop;
  FIncreaseLineInputBottom = AHC->FBckUpIncreaseLineInputBottom;
  FFirstOfTheLine = AHC->FBckUpFirstOfTheLine;
  FCurrTxtSize.cy = 0;
  // Must precede SelectNodeStyle, which copies this value back into the node; otherwise the
  // erasing below would use the colour left by the last node drawn.
  FBckUpBrushColor = AHC->FBckUpBrushColor;
  SetDrawOptions(FDrawOptions);
  SelectNodeStyle(AHC);
  TCanvas& c = *FCanvas;
  c.Brush().Color = AHC->FBckUpBrushColor == clNone ? AutoWindowColor() : AHC->FBckUpBrushColor;
  c.Brush().Style = bsSolid;
  auto* i = dynamic_cast<THtmlInLine*>(AHC);
  if (i && i->FInLineType == hiInput && i->FInputAttribute == iaRadio)
  {
    TRect r = AHC->FRects[0];
    // The radio button is erased one pixel beyond its rectangle on each side.
    c.FillRect(TRect{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1});
  }
  else
    for (const TRect& r : AHC->FRects) c.FillRect(r);
  TPoint pos = p;
  std::int32_t maxX = 0;
  // Position and extent are local, so the repaint does not move the rest of the document, and the
  // last argument keeps the line records from being consumed again.
  DrawNode(AHC, AHC->FBckUpDrawingRect, pos, maxX, true);
}

// ---------------------------------------------------------------- blocks

bool THtmlDocument::EnsureLineStart(const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  if (APos.X <= ARect.Left) return true;
  return NewLine(ARect, APos, AMaxX);
}

bool THtmlDocument::EndBlockLine(THtmlBlock* AHB, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  // Raised for the closing line break alone, so that code called from NewLine can tell a block's
  // last line from the others.
  AHB->FEndingBlock = true;
  const bool r = EnsureLineStart(ARect, APos, AMaxX);
  AHB->FEndingBlock = false;
  return r;
}

// Prepares the two rectangles that EndBlock completes: the first with the margins, the second
// inside them. Their bottoms are provisional, since the height is known after the children.
void THtmlDocument::BeginBlock(THtmlBlock* AHB, const TRect& ARect, TPoint APos)
{
  const std::int32_t w = ARect.Width();
  AHB->FRects = {TRect{ARect.Left, APos.Y, ARect.Right, APos.Y},
                 TRect{ARect.Left + AHB->MarginLeft(w), APos.Y + AHB->MarginTop(), ARect.Right - AHB->MarginRight(w), APos.Y}};
  if (!IsDrawing()) AHB->FCalcRects = {AHB->FRects[0]};
}

void THtmlDocument::EndBlock(THtmlBlock* AHB, const TRect& ARect, const TRect& AInner, TPoint& APos, std::int32_t& AMaxX)
{
  if (AHB->FRects.size() < 2) BeginBlock(AHB, ARect, APos);
  TRect& marge = AHB->FRects[0];
  TRect& bord = AHB->FRects[1];
  if (AHB->ClipsOverflow())
  {
    marge.Bottom = AInner.Bottom;
    bord.Bottom = AInner.Bottom;
  }
  else
  {
    std::int32_t h = 0;
    // A set height, fixed or as a percentage of another element's, acts as a minimum. With 100
    // asked for, content of 60 is extended to 100 and content of 140 keeps its 140.
    if (AHB->FHeight > 0) h = AHB->RealSize(AHB->FHeight);
    else if (AHB->FRelativeHCHeight)
      h = AHB->RealSize(static_cast<std::int32_t>(AHB->FHeightPerCent * AHB->FRelativeHCHeight->FHeight / 100));
    if (h > 0 && APos.Y - AInner.Top < h) marge.Bottom = AInner.Top + h;
    else marge.Bottom = APos.Y;
    if (FSizeOverflow && marge.Height() <= 0) marge.Bottom = AInner.Bottom;
    bord.Bottom = marge.Bottom + AHB->PaddingBottom() + AHB->BorderWidth();
    marge.Bottom += AHB->LostBottom();
  }
  bord.Right = AInner.Right + AHB->PaddingRight(ARect.Width()) + AHB->BorderWidth();
  // Brings the rectangle in by half the border, so that a line of that width centred on it stays
  // inside the block: a border of 4 moves each side by 2.
  const std::int32_t demi = AHB->BorderWidth() / 2;
  bord.Left += demi;
  bord.Top += demi;
  bord.Right -= demi;
  bord.Bottom -= demi;
  // The flow resumes at the left edge under the block, its bottom margin included.
  SetCurPosX(APos, ARect.Left, AMaxX);
  APos.Y = marge.Bottom;
  if (!IsDrawing()) AHB->FCalcRects = {marge};
}

namespace
{
bool ParentParagraphe(THtmlContent* AN) { return THtmlDocument::TestBlockType(AN->Parent(), Blocs({hbP, hbLi, hbBlockquote})); }
}  // namespace

bool THtmlDocument::ParagraphEdge(THtmlBlock* AHB, bool AStart, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  const bool compact = (FDrawOptions & DrawOpt(doCompactMode)) != 0;
  if (AStart)
  {
    if (!EnsureLineStart(ARect, APos, AMaxX)) return false;
    BeginBlock(AHB, ARect, APos);
    // No blank line is added after a paragraph or quote, which has left its own, nor inside a
    // paragraph, list item or quote, nor in compact mode.
    if (!TestBlockType(FLastBlock, Blocs({hbP, hbBlockquote})) && !ParentParagraphe(AHB) && !compact)
      return NewLine(ARect, APos, AMaxX);
    return true;
  }
  // In compact mode a paragraph without text takes no line at all.
  if (!FTextHappened && compact)
  {
    SetCurPosX(APos, ARect.Left, AMaxX);
    return true;
  }
  AHB->FEndingBlock = true;
  bool r = EnsureLineStart(ARect, APos, AMaxX);
  if (r && !ParentParagraphe(AHB) && !compact) r = NewLine(ARect, APos, AMaxX);
  AHB->FEndingBlock = false;
  return r;
}

// A background must be painted under the children but needs the height they reach. The first walk
// is therefore turned into a measurement; when this returns true the caller must end with
// FillBlockBackground, which turns painting back on and walks the children again.
bool THtmlDocument::BeginBackgroundPass(THtmlBlock* AHB)
{
  if (!IsDrawing() || AHB->ColorBack() == clNone) return false;
  SetDrawOptions(static_cast<TypeDrawOptions>(FDrawOptions | DrawOpt(doCalcSize)));
  return true;
}

void THtmlDocument::FillBlockBackground(THtmlBlock* AHB, const TRect& AInner, std::size_t AFrom)
{
  SetDrawOptions(static_cast<TypeDrawOptions>(FDrawOptions & ~DrawOpt(doCalcSize)));
  SetBackgroundColor(AHB->ColorBack());
  if (AHB->FRects.size() >= 2) FCanvas->FillRect(AHB->FRects[1]);
  // A position of its own, since the caller's flow has already moved past the block. AFrom leaves
  // out leading children that are painted separately, such as a fieldset's legend.
  TPoint pos{AInner.Left, AInner.Top};
  std::int32_t maxX = AInner.Right;
  ResetLine();
  FIgnoreSpace = true;
  FTextHappened = false;
  // The measurement ran through the line records, so they are rewound to give the painting the
  // same offsets from the first line.
  if (AHB->NeedsLineInfo()) AHB->FLinesIndex = 0, AHB->RestoreLineModulos(), AHB->FOffsetNextInline = true;
  try
  {
    for (std::size_t i = AFrom; i < AHB->FChildNodes.size(); ++i)
      if (!DrawNode(AHB->FChildNodes[i].get(), AInner, pos, maxX, false)) break;
  }
  catch (...)
  {
    // The measured walk went through: a failure while painting leaves the background.
    SignalerExceptionCouranteJournalSysteme("THtmlDocument.FillBlockBackground");
  }
}

bool THtmlDocument::DrawDivision(THtmlBlock* AHB, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  if (AHB->FBlockType == hbP)
  {
    if (!ParagraphEdge(AHB, true, ARect, APos, AMaxX)) return false;
  }
  else
  {
    if (!EnsureLineStart(ARect, APos, AMaxX)) return false;
    BeginBlock(AHB, ARect, APos);
  }
  FTextHappened = false;
  const TRect inner = AHB->ContentRect(ARect, APos);
  APos = TPoint{inner.Left, inner.Top};
  // A block of fixed height is checked as a whole before its content starts, so a page is cut
  // above it and not through it.
  if (CheckOverflow(inner.Top, inner.Top + AHB->RealSize(AHB->FHeight) + AHB->LostBottom(), ARect)) return false;
  const bool bg = BeginBackgroundPass(AHB);
  // Records are cleared when measuring only, because a painting pass needs those gathered
  // beforehand.
  if (!IsDrawing()) AHB->ClearLinesInfo();
  std::int32_t innerMax = ARect.Left;
  const bool r = DrawChildNodes(AHB, inner, APos, innerMax);
  if (r)
  {
    UpdateMaxX(ARect, inner, innerMax, AMaxX);
    // At the left edge no line is open, so the closing steps below have none to end.
    if (APos.X <= inner.Left) APos.X = ARect.Left;
    if (AHB->FBlockType == hbP) ParagraphEdge(AHB, false, inner, APos, AMaxX);
    else if (FTextHappened) EndBlockLine(AHB, inner, APos, AMaxX);
  }
  EndBlock(AHB, ARect, inner, APos, AMaxX);
  // Comes after EndBlock, which settles the bottom of the rectangle to fill.
  if (bg) FillBlockBackground(AHB, inner, 0);
  AHB->FinishDraw(APos, AMaxX);
  return r;
}

bool THtmlDocument::DrawHeading(THtmlBlock* AHB, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  // A heading breaks the line even when the position is already at the left edge, which leaves a
  // blank line above it; another break follows its text.
  if (!NewLine(ARect, APos, AMaxX)) return false;
  BeginBlock(AHB, ARect, APos);
  const TRect inner = AHB->ContentRect(ARect, APos);
  APos = TPoint{inner.Left, inner.Top};
  const bool bg = BeginBackgroundPass(AHB);
  AHB->ClearLinesInfo();
  std::int32_t innerMax = ARect.Left;
  bool r = DrawChildNodes(AHB, inner, APos, innerMax);
  if (r) r = NewLine(inner, APos, innerMax);
  UpdateMaxX(ARect, inner, innerMax, AMaxX);
  EndBlock(AHB, ARect, inner, APos, AMaxX);
  if (bg) FillBlockBackground(AHB, inner, 0);
  AHB->FinishDraw(APos, AMaxX);
  return r;
}

bool THtmlDocument::DrawList(THtmlBlock* AHB, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  ++FLiIndent;
  if (!EnsureLineStart(ARect, APos, AMaxX)) return false;
  BeginBlock(AHB, ARect, APos);
  FOlSequence = AHB->FBlockType == hbOl;
  FLiCounter = 0;
  FCurrentUlOl = AHB;
  if (FOlSequence)
  {
    // The items are counted first, so that the widest expected label sizes a column common to all
    // of them.
    for (auto& e : AHB->FChildNodes)
      if (TestBlockType(e.get(), Blocs({hbLi}))) ++FLiCounter;
    std::string etiquette;
    switch (AHB->FOlAttribute)
    {
      case TypeOlAttribute::ABCUpper: etiquette = TNumerotation::IntToTypeNumerotation(FLiCounter, nABC); break;
      case TypeOlAttribute::ABCLower: etiquette = EnMinuscules(TNumerotation::IntToTypeNumerotation(FLiCounter, nABC)); break;
      case TypeOlAttribute::RomanUpper: etiquette = TNumerotation::IntToTypeNumerotation(FLiCounter, NRoman); break;
      case TypeOlAttribute::RomanLower: etiquette = EnMinuscules(TNumerotation::IntToTypeNumerotation(FLiCounter, NRoman)); break;
      default: etiquette = std::to_string(FLiCounter); break;
    }
    std::int32_t w = FCanvas->TextWidth(etiquette);
    // The highest Roman number is not the longest one: with nine items the last label is IX, yet
    // VIII is wider, so the width is doubled.
    if (AHB->FOlAttribute == TypeOlAttribute::RomanUpper || AHB->FOlAttribute == TypeOlAttribute::RomanLower) w *= 2;
    // Back to zero, because DrawListItem numbers the items by raising this same counter.
    FLiCounter = 0;
    FLiLeftSpace = static_cast<std::int32_t>(std::trunc(1.5 * w));
  }
  else FLiLeftSpace = BulletSize(FDefaultCharHeight);
  TRect inner = AHB->ContentRect(ARect, APos);
  if (CheckOverflow(inner.Top, inner.Top + std::max(AHB->RealSize(AHB->FHeight), CurrentLineHeight()) + AHB->LostBottom(),
                    ARect))
    return false;
  inner.Left += FDefaultCharHeight;
  APos = TPoint{inner.Left, inner.Top};
  const bool bg = BeginBackgroundPass(AHB);
  AHB->ClearLinesInfo();
  std::int32_t innerMax = ARect.Left;
  const bool r = DrawChildNodes(AHB, inner, APos, innerMax);
  UpdateMaxX(ARect, inner, innerMax, AMaxX);
  EndBlock(AHB, ARect, inner, APos, AMaxX);
  if (bg) FillBlockBackground(AHB, inner, 0);
  AHB->FinishDraw(APos, AMaxX);
  --FLiIndent;
  return r;
}

bool THtmlDocument::DrawListItem(THtmlBlock* AHB, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  const TRect inner = AHB->ContentRect(ARect, APos);
  const std::int32_t hauteurLigne = CurrentLineHeight();
  if (CheckOverflow(inner.Top, inner.Top + hauteurLigne, ARect)) return false;
  // The label ends at labelRight and the text starts one bullet further on. For a bullet list from
  // 20 with a character height of 16, the bullet is 5 wide, lies at 20..25, and the text starts at
  // 30.
  std::int32_t labelRight = inner.Left + FLiLeftSpace;
  const std::int32_t bullet = BulletSize(FDefaultCharHeight);
  if (FOlSequence)
  {
    labelRight += bullet;
    ++FLiCounter;
  }
  const std::int32_t textLeft = labelRight + bullet;
  APos = TPoint{textLeft, inner.Top};
  AHB->FRects = {TRect{textLeft, inner.Top, inner.Right, inner.Top + hauteurLigne}};
  AHB->ClearLinesInfo();
  // The list's state as this item found it: a nested list changes it.
  const bool ordonnee = FOlSequence;
  const std::int32_t numero = FLiCounter, profondeur = FLiIndent;
  THtmlBlock* liste = FCurrentUlOl;
  const bool r = DrawChildNodes(AHB, TRect{textLeft, inner.Top, inner.Right, inner.Bottom}, APos, AMaxX);
  const TRect rectTexte{textLeft, inner.Top, inner.Right, inner.Bottom};
  if (AHB->FChildNodes.empty())
  {
    // An item without content still takes a line, so that its label does not share one with the
    // next item.
    if (!NewLine(rectTexte, APos, AMaxX)) return false;
  }
  else if (!TestBlockType(AHB->FChildNodes.back().get(), Blocs({hbUl, hbOl})) && APos.X != textLeft)
    if (!NewLine(rectTexte, APos, AMaxX)) return false;
  AHB->FRects[0].Bottom = APos.Y;
  // The label is painted after the content, since the search below relies on the rectangles that
  // the painted texts have received.
  if (IsDrawing())
  {
    TCanvas& c = *FCanvas;
    const TBrush brosse = c.Brush();
    if (ordonnee)
    {
      std::string t;
      const TypeOlAttribute genre = liste ? liste->FOlAttribute : TypeOlAttribute::Numeric;
      switch (genre)
      {
        case TypeOlAttribute::ABCUpper: t = TNumerotation::IntToTypeNumerotation(numero, nABC) + "."; break;
        case TypeOlAttribute::ABCLower: t = EnMinuscules(TNumerotation::IntToTypeNumerotation(numero, nABC)) + "."; break;
        case TypeOlAttribute::RomanUpper: t = TNumerotation::IntToTypeNumerotation(numero, NRoman) + "."; break;
        case TypeOlAttribute::RomanLower: t = EnMinuscules(TNumerotation::IntToTypeNumerotation(numero, NRoman)) + "."; break;
        default: t = std::to_string(numero) + "."; break;
      }
      SelectNodeStyle(AHB);
      c.Brush().Style = bsClear;
      const TSize ext = c.TextExtent(t);
      // Aligned on the right, so the points of "9." and "10." stand one under the other.
      TRect lr{labelRight - ext.cx, inner.Top, labelRight, inner.Top + ext.cy};
      c.DrawText(t, lr, DT_NOPREFIX | DT_RIGHT | DT_NOCLIP);
    }
    else
    {
      // The bullet takes the colour of the item's first painted text.
      THtmlContent* premier = nullptr;
      for (THtmlContent* n : FFlatChildNodes)
      {
        if (!TestInLineType(n, Inlines({hiText})) || n->FRects.empty()) continue;
        for (THtmlContent* p = n->FParent; p && !premier; p = p->FParent)
          if (p == AHB) premier = n;
        if (premier) break;
      }
      if (premier) SelectNodeStyle(premier->FParent ? premier->FParent : premier);
      const TColor couleur = AHB->FColors[fcsFont] != clNone ? AHB->ColorFont() : AutoColor(CouleurHex(0x4B4B4B));
      c.Brush().Color = couleur;
      c.Brush().Style = bsSolid;
      c.Pen().Color = couleur;
      c.Pen().Style = psSolid;
      c.Pen().Width = RealDPISize(1);
      TypeUlAttribute forme = liste ? liste->FUlAttribute : TypeUlAttribute::ulNone;
      // Without a shape of its own, the list takes one from its depth, in a cycle of five: depth 1
      // gives the first shape and depth 6 the first again. The lower bound keeps the remainder
      // from being negative.
      if (forme == TypeUlAttribute::ulNone) forme = static_cast<TypeUlAttribute>((std::max(profondeur, 1) - 1) % 5);
      // Centres the bullet in the first line: a height of 20 and a bullet of 5 place it 7 pixels
      // down.
      const std::int32_t haut = inner.Top + (hauteurLigne - bullet) / 2;
      const TRect boite{labelRight - bullet, haut, labelRight, haut + bullet};
      switch (forme)
      {
        case TypeUlAttribute::Disc: Ellipse(boite, 0); break;
        case TypeUlAttribute::Square: c.FillRect(boite); break;
        case TypeUlAttribute::Circle:
          c.Brush().Style = bsClear;
          Ellipse(boite, 0);
          break;
        case TypeUlAttribute::Dash:
          DrawMarqueur(c, labelRight - bullet, inner.Top + hauteurLigne / 2, bullet, 3, couleur, couleur);
          break;
        default:
          DrawMarqueur(c, labelRight - FDefaultCharHeight / 2, inner.Top + hauteurLigne / 4, hauteurLigne / 2, 4, couleur,
                       couleur);
          break;
      }
      c.Brush() = brosse;
    }
  }
  if (CheckOverflow(APos.Y, APos.Y + AHB->MarginBottom(), ARect)) return false;
  APos.Y += AHB->MarginBottom();
  APos.X = ARect.Left;
  return r;
}

bool THtmlDocument::DrawBlockquote(THtmlBlock* AHB, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  if (!ParagraphEdge(AHB, true, ARect, APos, AMaxX)) return false;
  // The quote is set in by three line heights on the left, and the same amount is taken off the
  // measured width on the right.
  const std::int32_t indent = 3 * CurrentLineHeight();
  APos.X = ARect.Left + indent;
  std::int32_t innerMax = APos.X;
  const TSize taille = AHB->CalcSize(ARect, true);
  const TRect inner{APos.X, APos.Y, ARect.Left + taille.cx - indent, APos.Y + taille.cy};
  const bool bg = BeginBackgroundPass(AHB);
  AHB->ClearLinesInfo();
  bool r = DrawChildNodes(AHB, inner, APos, innerMax);
  if (r) r = ParagraphEdge(AHB, false, ARect, APos, AMaxX);
  UpdateMaxX(ARect, inner, innerMax, AMaxX);
  EndBlock(AHB, ARect, inner, APos, AMaxX);
  if (bg) FillBlockBackground(AHB, inner, 0);
  AHB->FinishDraw(APos, AMaxX);
  return r;
}

bool THtmlDocument::DrawFieldSet(THtmlBlock* AHB, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  if (!EnsureLineStart(ARect, APos, AMaxX)) return false;
  BeginBlock(AHB, ARect, APos);
  THtmlBlock* legende = nullptr;
  if (!AHB->FChildNodes.empty())
    if (auto* b = dynamic_cast<THtmlBlock*>(AHB->FChildNodes.front().get()); b && b->FBlockType == hbLegend) legende = b;
  const TypeDrawOptions options = FDrawOptions;
  TRect inner = AHB->ContentRect(ARect, APos);
  std::int32_t innerMax = ARect.Left;
  TRect legendRect;
  std::int32_t h = 0;
  const std::int32_t hautCadre = AHB->FRects[1].Top;
  if (legende)
  {
    legendRect = TRect{inner.Left + FButtonSpace, AHB->FRects[0].Top, inner.Right - FButtonSpace, ARect.Bottom};
    // The legend is measured first, because the frame and the content both depend on its height.
    // Page breaks are switched off meanwhile, so that the trial cannot end the page; a legend that
    // does not fit moves the whole fieldset to the next one.
    SetDrawOptions(static_cast<TypeDrawOptions>((options | DrawOpt(doCalcSize)) & ~DrawOpt(doMultiPages)));
    TPoint p{legendRect.Left, legendRect.Top};
    std::int32_t m = 0;
    const bool ok = DrawDivision(legende, legendRect, p, m);
    SetDrawOptions(options);
    if (!ok)
    {
      PageBreak(APos.Y);
      return false;
    }
    legendRect.Bottom = p.Y;
    legendRect.Right = m;
    h = legendRect.Height();
    // Lowers the top of the frame by half the legend, so that the line runs through its middle: a
    // legend of 20 moves it 10 pixels. The content itself starts below the whole legend.
    AHB->FRects[1].Top = (AHB->FRects[1].Top + h) - h / 2;
    inner.Top += h;
    inner.Bottom = std::max(inner.Bottom, inner.Top);
  }
  const std::int32_t haut = legende ? hautCadre + h : APos.Y;
  if (CheckOverflow(haut, haut + AHB->RealSize(AHB->FHeight) + AHB->LostBottom(), ARect)) return false;
  APos = TPoint{inner.Left, inner.Top};
  const bool bg = BeginBackgroundPass(AHB);
  AHB->ClearLinesInfo();
  bool r = true;
  const std::size_t premier = legende ? 1 : 0;
  for (std::size_t i = premier; i < AHB->FChildNodes.size(); ++i)
  {
    r = DrawNode(AHB->FChildNodes[i].get(), inner, APos, innerMax, false);
    UpdateMaxX(ARect, inner, innerMax, AMaxX);
    // A child that stopped early may have left other options in force; they are set again as this
    // pass needs them, measuring if a background is pending, and the next child is still tried.
    if (!r) SetDrawOptions(bg ? static_cast<TypeDrawOptions>(options | DrawOpt(doCalcSize)) : options);
  }
  if (r)
  {
    if (APos.X <= inner.Left) APos.X = ARect.Left;
    EndBlockLine(AHB, inner, APos, AMaxX);
  }
  EndBlock(AHB, ARect, inner, APos, AMaxX);
  if (bg) FillBlockBackground(AHB, inner, premier);
  if (!IsDrawing()) return r;
  if (legende)
  {
    // The legend is painted after the content and the background fill, which would otherwise cover
    // it, and its rectangle is narrowed to the width reached before the borders are drawn.
    TPoint p{legendRect.Left, legendRect.Top};
    std::int32_t m = 0;
    DrawDivision(legende, legendRect, p, m);
    legende->FRects = {TRect{legendRect.Left + legende->MarginLeft(legendRect.Width()), legendRect.Top,
                             m - legende->MarginRight(legendRect.Width()), p.Y}};
  }
  AHB->DrawBorders();
  return r;
}

bool THtmlDocument::DrawCaption(THtmlBlock* AHB, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  // Reset so that the test after the walk concerns this caption alone: without visible text it
  // ends no line.
  FTextHappened = false;
  BeginBlock(AHB, ARect, APos);
  AHB->ClearLinesInfo();
  const bool r = DrawChildNodes(AHB, ARect, APos, AMaxX);
  if (r && FTextHappened) EndBlockLine(AHB, ARect, APos, AMaxX);
  EndBlock(AHB, ARect, ARect, APos, AMaxX);
  return r;
}
