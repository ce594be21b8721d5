// The document's routines for inline nodes other than plain text runs: containers, rotated
// text, line breaks, rules, pictures, pictograms and the form controls an HTML text carries,
// measured and painted from the node's state (the viewer makes them interactive).
#include <algorithm>
#include <cmath>
#include <numbers>

#include <QPainter>

#include "console/html/KVDrawHTML.h"
#include "console/ui/draw/KVDessinGdi.h"
#include "console/ui/draw/KVDessinLisse.h"
#include "console/ui/draw/KVDraw6Etats.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/CouleursQt.h"

namespace
{
// Frame colour of an enabled control when neither hover nor the node's own frame colour replaces
// it.
constexpr TColor GRIS_CADRE = CouleurHex(0x6B6E77);
constexpr TColor GRIS_3D_CLAIR = CouleurHex(0xE3E3E3);

}  // namespace

// The left edge (margin, padding, border) advances the cursor, the children follow, then the right
// edge advances it again. The right edge is applied even when the children report false, and their
// result is returned afterwards, so the cursor stays consistent.
bool THtmlDocument::DrawInlineContainer(THtmlInLine* AHI, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  const std::int32_t w = ARect.Width();
  const std::int32_t lead = AHI->MarginLeft(w) + AHI->PaddingLeft(w) + AHI->BorderWidth();
  // A wrap is tried only when something already stands on the line. At the left edge a new line
  // would offer no more room, so the container starts there even if its edge is too wide.
  if (APos.X > ARect.Left && APos.X + lead > ARect.Right && !NewLine(ARect, APos, AMaxX)) return false;
  SetCurPosX(APos, APos.X + lead, AMaxX);
  // Seeds the border rectangle with zero width at the point where the content starts. It has to be
  // set before the children move APos.
  if (AHI->HasBorders()) AHI->FDrawBorderRect = TRect{APos.X, APos.Y, APos.X, APos.Y + CurrentLineHeight()};
  const bool r = DrawChildNodes(AHI, ARect, APos, AMaxX);
  const std::int32_t trail = AHI->MarginRight(w) + AHI->PaddingRight(w) + AHI->BorderWidth();
  if (APos.X > ARect.Left && APos.X + trail > ARect.Right && !NewLine(ARect, APos, AMaxX)) return false;
  SetCurPosX(APos, APos.X + trail, AMaxX);
  return r;
}

// Unrotated text goes to DrawTextRun. Rotated text is placed as one unbroken box: its size is
// estimated from the angle, the rotation origin is chosen so the turned text falls inside the box,
// and painting happens only in the drawing pass.
bool THtmlDocument::DrawTextNode(THtmlInLine* AHI, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  const std::int32_t angle = AHI->FTextAngle;
  if (angle == 0) return DrawTextRun(AHI, ARect, APos, AMaxX);
  // The measurement below uses the canvas font, so the parent's style must be selected before
  // TextExtent is called.
  if (AHI->FParent) SelectNodeStyle(AHI->FParent);
  TCanvas& c = *FCanvas;
  const std::string texte = AHI->ClearText();
  const TSize ext = c.TextExtent(texte);
  const double rad = angle * std::numbers::pi / 180.0;
  const double sn = std::sin(rad), cs = std::cos(rad);
  // The box is the text length projected on each axis plus one full text height. For a 100 by 20
  // text at 90 degrees this gives 20 by 120; the exact-angle cases below then trim the excess
  // height, leaving 20 by 100.
  std::int32_t boxW = static_cast<std::int32_t>(std::lround(std::abs(cs * ext.cx) + ext.cy));
  std::int32_t boxH = static_cast<std::int32_t>(std::lround(std::abs(sn * ext.cx) + ext.cy));
  if (APos.X + boxW > ARect.Right && APos.X > ARect.Left && !NewLine(ARect, APos, AMaxX)) return false;
  const std::int32_t h = ext.cy;
  // The C++ remainder keeps the sign of the angle, so 360 is added and the remainder taken again:
  // -90 becomes 270, and 450 becomes 90. An angle of 360 becomes 0 here and is still drawn through
  // the rotated path.
  const std::int32_t a = ((angle % 360) + 360) % 360;
  // Copied only after the possible wrap, because NewLine moves APos. From here on o is the pivot
  // of the rotation while APos stays the corner of the box.
  TPoint o = APos;
  if (a < 45) o.X += h / 2;
  else if (a == 45)
  {
    o.X += h / 2;
    boxW -= h / 2;
  }
  else if (a < 90) o.X += h;
  else if (a == 90)
  {
    o.X += h;
    boxH -= h;
  }
  else if (a < 180)
  {
    o.X += boxW;
    o.Y += h;
  }
  else if (a == 180)
  {
    // With a 100 by 20 text the width goes from 120 back to 100 and the pivot lands at (100, 20),
    // the box's bottom right corner. The upside-down text then runs left and up from there,
    // filling the box exactly.
    boxW -= h;
    o.X += boxW;
    o.Y += h;
  }
  else if (a < 270)
  {
    o.X += boxW - h;
    o.Y += boxH;
  }
  else if (a == 270)
  {
    boxH -= h;
    o.X += boxW - h;
    o.Y += boxH;
  }
  else o.Y += boxH - h;
  FTextHappened = true;
  const TRect box{APos.X, APos.Y, APos.X + boxW, APos.Y + boxH};
  // The cursor advances by one text height, not by the box width, so what follows may start beside
  // the slanted text. The full width therefore has to be reported to AMaxX separately, and the box
  // height to the line size.
  SetCurPosX(APos, box.Left + h, AMaxX);
  AMaxX = std::max(AMaxX, box.Left + boxW);
  FLineSize = std::max(FLineSize, boxH);
  if (IsDrawing())
  {
    AHI->FRects = {box};
    // Positive angles turn clockwise; the text's top-left corner is the origin.
    QPainter& p = c.Peintre();
    // The text goes straight to the QPainter, so font and pen are copied from the canvas by hand.
    // The save and restore pair keeps them, the translation and the rotation from affecting later
    // painting.
    p.save();
    p.setFont(c.Font().EnQFont());
    p.setPen(EnQColor(c.Font().Color()));
    // Translate must come before rotate: the pivot is given in unrotated canvas coordinates, and
    // the text is then drawn at (0, 0) of the turned system.
    p.translate(o.X, o.Y);
    p.rotate(angle);
    p.drawText(QRect(0, 0, ext.cx, ext.cy), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine,
               QString::fromStdString(texte));
    p.restore();
  }
  return true;
}

// The rectangle is taken after NewLine, so it describes the line that the break opens, over the
// full width and one line spacing high. It is recorded in the measuring pass too, and even when
// NewLine fails.
bool THtmlDocument::DrawLineBreak(THtmlInLine* AHI, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  const bool r = NewLine(ARect, APos, AMaxX);
  AHI->FRects = {TRect{ARect.Left, APos.Y, ARect.Right, APos.Y + FLineSpacingPx}};
  return r;
}

// A rule takes a line of its own: pending content is ended first, then a line is opened for it.
// The method computes the same bottom in both passes and leaves the cursor there, so measuring and
// painting agree on the height.
bool THtmlDocument::DrawRule(THtmlInLine* AHI, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  if (!EnsureLineStart(ARect, APos, AMaxX) || !NewLine(ARect, APos, AMaxX)) return false;
  TRect r = ARect;
  r.Top = APos.Y - CurrentLineHeight();
  if (CheckOverflow(APos.Y, APos.Y + AHI->MarginTop() + AHI->MarginBottom(), ARect)) return false;
  const TSize taille = AHI->CalcSize(ARect, false);
  // Without a height of its own the rule takes the current line size, and the stroke is later
  // centred in the whole band, margins included.
  const std::int32_t lh = taille.cy != 0 ? taille.cy : FLineSize;
  r.Bottom = r.Top + AHI->MarginTop() + lh + AHI->MarginBottom();
  if (IsDrawing())
  {
    AHI->FRects = {r};
    const std::int32_t w = ARect.Width();
    const std::int32_t ml = AHI->MarginLeft(w), mr = AHI->MarginRight(w), wa = taille.cx;
    std::int32_t x1, x2;
    // Margins decide the alignment. In an area from 0 to 400 with a width of 200, no margins
    // centre the rule at 100 to 300; a left margin of 20 gives 20 to 220; a right margin of 30
    // alone gives 170 to 370. With both margins set, the right one counts only if there is no
    // width.
    if (ml == 0 && mr == 0)
    {
      if (wa == 0) x1 = ARect.Left, x2 = ARect.Right;
      else x1 = ARect.Left + (w - wa) / 2, x2 = x1 + wa;
    }
    else if (ml != 0)
    {
      x1 = ARect.Left + ml;
      x2 = wa == 0 ? ARect.Right - mr : x1 + wa;
    }
    else
    {
      x2 = ARect.Right - mr;
      x1 = wa == 0 ? ARect.Left : x2 - wa;
    }
    TCanvas& c = *FCanvas;
    const TPen crayon = c.Pen();
    const std::int32_t y = r.Top + r.Height() / 2;
    const std::int32_t p = AHI->RealDPISize(1);
    c.Brush().Style = bsSolid;
    c.Brush().Color = AHI->ColorFrame() == clNone ? AutoColor(clGrayText) : AHI->ColorFrame();
    // The etched look comes from two rows, each p high: a dark one on top, then a light one whose
    // first p pixels stay dark to close the left end.
    c.FillRect(TRect{x1, y, x2, y + p});
    c.FillRect(TRect{x1, y + p, x1 + p, y + 2 * p});
    c.Brush().Color = GRIS_3D_CLAIR;
    c.FillRect(TRect{x1 + p, y + p, x2, y + 2 * p});
    c.Pen() = crayon;
    c.Brush().Style = bsClear;
  }
  APos.Y = r.Bottom;
  return true;
}

// Settles the picture's size, wraps or refuses if it does not fit, then advances the cursor. A
// missing or empty picture takes no room and returns true so that the layout goes on.
bool THtmlDocument::DrawImage(THtmlInLine* AHI, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  TGraphic* image = AHI->Image();
  if (!image || image->Empty()) return true;
  std::int32_t w, h;
  // Both dimensions given: the picture is stretched to them without regard to its proportions.
  if (AHI->FWidth > 0 && AHI->FHeight > 0)
  {
    w = AHI->RealSize(AHI->FWidth);
    h = AHI->RealSize(AHI->FHeight);
  }
  else if (AHI->FWidth > 0)
  {
    w = AHI->RealSize(AHI->FWidth);
    // The missing dimension follows the picture's ratio: 800 by 600 shown 200 wide becomes 600 *
    // 200 / 800 = 150 high. The product is taken in 64 bits because it can exceed 32 bits before
    // the division.
    h = static_cast<std::int32_t>(static_cast<std::int64_t>(image->Height()) * w / image->Width());
  }
  else if (AHI->FHeight > 0)
  {
    h = AHI->RealSize(AHI->FHeight);
    w = static_cast<std::int32_t>(static_cast<std::int64_t>(image->Width()) * h / image->Height());
  }
  else if (AHI->FImage)
  {
    w = AHI->RealDPISize(image->Width());
    h = AHI->RealDPISize(image->Height());
  }
  else
  {
    // Pictures of the image cache are already at the screen's DPI.
    w = AHI->RealSize(image->Width());
    h = AHI->RealSize(image->Height());
  }
  const std::int32_t totalW = w + AHI->MarginLeft(ARect.Width()) + AHI->MarginRight(ARect.Width());
  const std::int32_t totalH = h + AHI->MarginTop() + AHI->MarginBottom();
  // Tested against the whole area before any wrap, since a new line cannot help a picture that is
  // larger than the area itself.
  if (ARect.Width() < totalW || ARect.Height() < totalH) return false;
  if (APos.X > ARect.Left && APos.X + totalW > ARect.Right && !NewLine(ARect, APos, AMaxX)) return false;
  // Has to follow the wrap, which changes APos.Y.
  if (CheckOverflow(APos.Y, APos.Y + totalH, ARect)) return false;
  if (IsDrawing())
  {
    const std::int32_t x = APos.X + AHI->MarginLeft(ARect.Width()), y = APos.Y + AHI->MarginTop();
    const TRect r{x, y, x + w, y + h};
    AHI->FRects = {r};
    try
    {
      image->Draw(*FCanvas, r);
    }
    catch (const std::exception&)
    {
      // A picture that cannot be drawn leaves its place empty.
    }
  }
  // Done in both passes and even if drawing threw, so the room reserved does not depend on the
  // picture being painted. The line grows to its tallest element.
  SetCurPosX(APos, APos.X + totalW, AMaxX);
  FLineSize = std::max(FLineSize, totalH);
  FTextHappened = true;
  return true;
}

bool THtmlDocument::DrawPictogram(THtmlInLine* AHI, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  const TypeInfoChar info = AHI->GetVantorInfo(AHI->Disabled());
  // The glyph is fitted to the current text height and may be up to twice as wide as it is high.
  const TSize taille = AHI->MeasureVantorGlyph(info, TSize{2 * FCurrTxtSize.cy, FCurrTxtSize.cy});
  const std::int32_t w = ARect.Width();
  const std::int32_t lead = AHI->MarginLeft(w) + AHI->PaddingLeft(w) + AHI->BorderWidth();
  const std::int32_t total = lead + taille.cx + AHI->MarginRight(w) + AHI->PaddingRight(w) + AHI->BorderWidth();
  // As with pictures, an element wider than the whole area is refused before a wrap is tried.
  if (w < total) return false;
  if (!(APos.X <= ARect.Left || APos.X + total <= ARect.Right) && !NewLine(ARect, APos, AMaxX)) return false;
  if (CheckOverflow(APos.Y, APos.Y + taille.cy, ARect)) return false;
  FTextHappened = true;
  const TRect r{APos.X + lead, APos.Y, APos.X + lead + taille.cx, APos.Y + taille.cy};
  AHI->FRects = {r};
  if (IsDrawing())
  {
    // The glyph is drawn with the canvas font, so the current one is put back for the text that
    // follows.
    const TFont police = FCanvas->Font();
    DrawVantorFontChar(*FCanvas, r, info, 0, 0, AHI->ColorBack());
    FCanvas->Font() = police;
  }
  SetCurPosX(APos, APos.X + total, AMaxX);
  return true;
}

// ---------------------------------------------------------------- form controls

TSize THtmlDocument::CalcInputSize(THtmlInLine* AHI, const TRect& ARect, const std::string& AText)
{
  TCanvas& c = *FCanvas;
  const TSize taille = AHI->CalcSize(ARect, false);
  const std::int32_t height = taille.cy > 0 ? taille.cy : FDefaultCharHeight + 2 * FInputPadding;
  std::int32_t width;
  // Order of preference for the width: the styled width, then a number of characters times
  // FMWidth, then the width of the text itself.
  if (taille.cx > 0) width = taille.cx;
  else if (AHI->FInputSize > 0) width = FMWidth * AHI->FInputSize;
  else width = c.TextWidth(AText);
  const std::int32_t inner = height - 2 * FInputPadding;
  AHI->FInputGraphicWidth = 0;
  if (AHI->FPng && !AHI->FPng->Empty())
  {
    const TGraphic* g = AHI->FPng;
    // A picture taller than the inner height is shrunk in proportion, never enlarged. With an
    // inner height of 16, a 64 by 32 picture counts for 64 * 16 / 32 = 32 pixels. Testing inner >
    // 0 keeps a small styled height from producing a zero or negative width.
    AHI->FInputGraphicWidth = g->Height() > inner && inner > 0
                                  ? static_cast<std::int32_t>(static_cast<std::int64_t>(g->Width()) * inner / g->Height())
                                  : g->Width();
  }
  else if (AHI->FVantorCode != 0)
    AHI->FInputGraphicWidth = AHI->MeasureVantorGlyph(AHI->GetVantorInfo(AHI->Disabled()), TSize{2 * inner, inner}).cx;
  if (AHI->FInputGraphicWidth > 0) width += AHI->FInputGraphicWidth + (AText.empty() ? 0 : FComponentSpace);
  // Chips gain their own height in width, the other controls one space on either side.
  width += AHI->FInputAttribute == iaChips ? height : 2 * FComponentSpace;
  width = std::max(width, AHI->FInputAttribute == iaText ? FMinInputWidth : FMinButtonWidth);
  // The cap comes after the minimum, so in a narrow area the available width wins.
  width = std::min(width, ARect.Width());
  return TSize{width, height};
}

void THtmlDocument::DrawInputText(const TRect& AR, const std::string& AText)
{
  if (AText.empty()) return;
  TCanvas& c = *FCanvas;
  c.Brush().Style = bsClear;
  TRect r = AR;
  r.Left += FComponentSpace;
  // The whole rectangle is shifted down rather than shrunk, because the text is drawn from its
  // top: in a 24 pixel frame with 16 pixel text, d is 4. Only the left side is inset; text that is
  // too long ends in an ellipsis.
  const std::int32_t d = (AR.Height() - FCurrTxtSize.cy) / 2;
  r.Top += d;
  r.Bottom += d;
  c.DrawText(AText, r, DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE);
}

// Raises the line for the control, places it after its leading space, paints it if drawing, then
// records its rectangles and adds the trailing space. Each of these advances may wrap through
// wrapInput. A hidden input returns before it touches any layout state.
bool THtmlDocument::DrawInput(THtmlInLine* AHI, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  if (AHI->FInputAttribute == iaHidden) return true;
  TCanvas& c = *FCanvas;
  // Kept so that wrapInput can undo the raise below. Otherwise the line the control leaves would
  // keep the extra height of a control that is no longer on it.
  const std::int32_t sauveLigne = FLineSize, sauveHaut = FIncreaseLineInputTop, sauveBas = FIncreaseLineInputBottom;
  const std::int32_t p = std::min(FLineSpacingPx, RealDPISize(1));
  IncreaseLineForInput(AHI->PaddingTop() + p, AHI->PaddingBottom() + p);
  if (CheckOverflow(APos.Y, APos.Y + CurrentLineHeight(), ARect)) return false;
  // Moves the input to the next line when x passes the right edge.
  auto wrapInput = [&](std::int32_t AX) {
    if (AX <= ARect.Right) return true;
    FLineSize = sauveLigne;
    FIncreaseLineInputTop = sauveHaut;
    FIncreaseLineInputBottom = sauveBas;
    if (NewLine(ARect, APos, AMaxX) && AHI->FOverflowAttribute != oaHidden)
    {
      IncreaseLineForInput(AHI->PaddingTop() + p, AHI->PaddingBottom() + p);
      return true;
    }
    ClearFullyVisible(AHI);
    return false;
  };
  // A control right after another one is already one space away (the other's trailing space).
  bool apresChamp = false;
  if (AHI->FParent)
  {
    const auto& freres = AHI->FParent->FChildNodes;
    for (std::size_t k = 1; k < freres.size(); ++k)
      if (freres[k].get() == AHI)
      {
        auto* prec = dynamic_cast<THtmlInLine*>(freres[k - 1].get());
        // The previous sibling counts only if it is a select or a visible input and has
        // rectangles, that is, if it was really placed. Text or a hidden input in between brings
        // the leading space back.
        apresChamp = prec && (prec->FInLineType == hiSelect ||
                              (prec->FInLineType == hiInput && prec->FInputAttribute != iaHidden)) &&
                     !prec->FRects.empty();
        break;
      }
  }
  // The condition covers both cases: no leading space at the start of a line or right after
  // another control. The margin is kept either way.
  const std::int32_t lead = AHI->MarginLeft(ARect.Width()) + (FFirstOfTheLine || apresChamp ? 0 : FComponentSpace);
  if (!wrapInput(APos.X + lead)) return false;
  SetCurPosX(APos, APos.X + lead, AMaxX);
  const bool inactif = AHI->Disabled();
  c.Pen().Color = inactif ? AutoDisabledColor() : GRIS_CADRE;
  c.Font().SetColor(inactif ? AutoGrayTextColor() : AHI->ColorFont());
  TRect r;
  const TypeInputAttribute genre = AHI->FInputAttribute;
  if (genre == iaCheckbox || genre == iaRadio || genre == iaToggleSwitch)
  {
    TSize s;
    if (genre == iaCheckbox) s = TSize{RealDPISize(11), RealDPISize(11)};
    else if (genre == iaRadio) s = TSize{RealDPISize(13), RealDPISize(13)};
    else s = TSize{2 * FDefaultCharHeight, FDefaultCharHeight};
    if (!wrapInput(APos.X + s.cx)) return false;
    // Centres the mark in the default character height: an 11 pixel box in a 16 pixel line starts
    // 2 pixels down.
    const std::int32_t y = APos.Y + (FDefaultCharHeight - s.cy) / 2;
    r = TRect{APos.X, y, APos.X + s.cx, y + s.cy};
    if (IsDrawing())
    {
      TypeEtatDessinControle etat;
      etat.Coche = AHI->FChecked;
      etat.Actif = !inactif;
      etat.Focus = AHI->Over;
      etat.Rond = genre == iaRadio;
      if (UseGdiPlus())
      {
        auto g = CreerGraphicsGdiPlus(c);
        if (genre == iaCheckbox) DrawCheckBox(*g, c, r, etat);
        else if (genre == iaRadio) DrawRadioButton(*g, c, r, etat);
        else DrawToggleSwitch(*g, c, r, etat, RealSize(1));
      }
      else if (genre == iaCheckbox) DessinerCocheGdi(c, r.Left, r.Top, s.cx, etat);
      else if (genre == iaRadio) DessinerRadioGdi(c, r.Left, r.Top, s.cx, etat);
    }
  }
  else
  {
    c.Brush().Style = bsClear;
    const std::string texte = AHI->Value();
    const TSize t = CalcInputSize(AHI, ARect, texte);
    // Grows the line to the control's height, then builds the frame from APos. It starts from
    // scratch at each call, so it can be repeated after a wrap.
    auto placer = [&]() {
      if (FLineSize < t.cy)
      {
        FLineSize = t.cy;
        if (CheckOverflow(APos.Y, APos.Y + CurrentLineHeight(), ARect)) return false;
      }
      r = TRect{APos.X, APos.Y, APos.X + t.cx, APos.Y + t.cy + AHI->PaddingTop() + AHI->PaddingBottom()};
      // Half of the line's raise that the control's own padding does not use, which centres it
      // among taller neighbours. With raises of 5 and 5 and paddings of 2 and 2, d is 3. The frame
      // then grows by p on all four sides.
      const std::int32_t d =
          (FIncreaseLineInputTop + FIncreaseLineInputBottom - AHI->PaddingTop() - AHI->PaddingBottom()) / 2;
      r.Top += d - p;
      r.Bottom += d + p;
      r.Left -= p;
      r.Right += p;
      return true;
    };
    if (!placer()) return false;
    if (r.Right > ARect.Right)
    {
      if (APos.X > ARect.Left)
      {
        // The wrap moved APos and reset the line size, so the frame must be placed again. A
        // control still too wide at the start of a line is cut at the right edge below.
        if (!wrapInput(r.Right) || !placer()) return false;
      }
      r.Right = std::min(r.Right, ARect.Right);
    }
    FTextHappened = true;
    if (IsDrawing())
    {
      const bool survol = AHI->Over;
      if (genre == iaText)
      {
        c.Brush().Color = AHI->ColorBack() == clNone ? AutoWindowColor() : AHI->ColorBack();
        c.Brush().Style = bsSolid;
        c.Pen().Width = p;
        if (survol) c.Pen().Color = clHighlight;
        c.Rectangle(r);
        DrawInputText(r, texte);
      }
      else if (genre == iaChips)
      {
        c.Brush().Color = AHI->ColorBack() == clNone ? AutoChipsColor() : AHI->ColorBack();
        c.Brush().Style = bsSolid;
        if (survol)
        {
          c.Pen().Color = AutoChipsFrameColor();
          c.Pen().Style = psSolid;
        }
        else c.Pen().Style = psClear;
        if (UseGdiPlus())
        {
          auto g = CreerGraphicsGdiPlus(c);
          DrawPiluleTexte(*g, c, r, texte, AHI->FPng, 1);
        }
        // Undoes psClear, which would leave the frames drawn later with this pen invisible.
        c.Pen().Style = psSolid;
      }
      else
      {
        // State index handed to the painter: 1 when disabled, 0 at rest, 2 when down, 4 when
        // hovered, 5 when hovered and down.
        std::int32_t code = 1;
        if (!inactif)
        {
          code = AHI->FDown ? 1 : 0;
          if (survol) code += 4;
          else code *= 2;
        }
        // The painter's own face is light in both modes: the secondary background follows the mode.
        AppliquerCouleursEtat(c, r, static_cast<EnumFBITypeImage>(code), true, CouleurFondSecondaire(), clNone, clNone);
        if (AHI->THtmlContent::HasBorders())
        {
          c.Pen().Width = 1;
          c.Pen().Color = AHI->ColorFrame() == clNone ? GRIS_CADRE : AHI->ColorFrame();
          c.Brush().Style = bsClear;
          c.Rectangle(r);
        }
        c.Brush().Style = bsClear;
        TRect texteR = r;
        if (AHI->FInputGraphicWidth > 0)
        {
          TRect img = r;
          img.Top += FInputPadding;
          img.Bottom -= FInputPadding;
          // The graphic takes one end and the label is centred in what remains. For a frame from 0
          // to 100, a space of 4 and a graphic of 16, the graphic sits at 80 to 96 and the text
          // ends at 80; with haRight it sits at 4 to 20 and the text starts at 20.
          if (AHI->FHAlign == haRight)
          {
            img.Left = r.Left + FComponentSpace;
            img.Right = img.Left + AHI->FInputGraphicWidth;
            texteR.Left = r.Left + AHI->FInputGraphicWidth + FComponentSpace;
          }
          else
          {
            img.Right = r.Right - FComponentSpace;
            img.Left = img.Right - AHI->FInputGraphicWidth;
            texteR.Right = r.Right - AHI->FInputGraphicWidth - FComponentSpace;
          }
          if (AHI->FPng) AHI->FPng->Draw(c, img);
          else if (AHI->FVantorCode != 0)
          {
            const TFont f = c.Font();
            DrawVantorFontChar(c, img, AHI->GetVantorInfo(inactif), 2, 2, clNone);
            c.Font() = f;
          }
        }
        DessinerTexteRect(c, texteR, texte, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      }
    }
  }
  SetCurPosX(APos, r.Right, AMaxX);
  const TRect texte{r.Left + FComponentSpace, r.Top + FInputPadding + p, r.Right - FComponentSpace,
                    r.Bottom - FInputPadding - p};
  // Index 0 is the whole control, index 1 the text area inside it. They are stored in the
  // measuring pass too, and the next sibling's spacing test relies on them being there.
  AHI->FRects = {r, texte};
  const std::int32_t trail = FComponentSpace + AHI->MarginRight(ARect.Width());
  if (!wrapInput(APos.X + trail)) return false;
  SetCurPosX(APos, APos.X + trail, AMaxX);
  return true;
}

// The width comes from the widest option rather than the selected one, so a change of selection
// does not move the layout.
bool THtmlDocument::DrawSelect(THtmlInLine* AHI, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  TCanvas& c = *FCanvas;
  const std::int32_t p = RealDPISize(1);
  SetCurPosX(APos, APos.X + FComponentSpace, AMaxX);
  IncreaseLineForInput(AHI->PaddingTop() + p, AHI->PaddingBottom() + p);
  if (CheckOverflow(APos.Y, APos.Y + CurrentLineHeight() + 2 * p, ARect)) return false;
  std::int32_t textW = 0;
  for (auto& e : AHI->FChildNodes)
    if (auto* o = dynamic_cast<THtmlInLine*>(e.get()))
      textW = std::max(textW, c.TextWidth(o->FInLineType == hiOption ? THtmlDocument::GetNodeText(o) : o->ClearText()));
  const std::int32_t boutonW = FCurrTxtSize.cy + 2 * p, boutonH = FCurrTxtSize.cy;
  const std::int32_t w = ARect.Width();
  // With a width of 300, a space of 4, a button of 18, text height 16, margins of 5 and a widest
  // option of 60, this gives min(274, 86) - 5 = 81. The cap leaves room for the button and both
  // spaces.
  textW = std::min(w - 2 * FComponentSpace - boutonW, textW + FCurrTxtSize.cy + AHI->MarginLeft(w) + AHI->MarginRight(w)) -
          AHI->MarginRight(w);
  // Reads APos when called, so calling it again after NewLine gives the frame on the new line.
  auto cadre = [&]() {
    const std::int32_t left = APos.X + AHI->MarginLeft(w);
    return TRect{left - p, APos.Y - p, left + textW + boutonW, APos.Y + boutonH + 2 * p};
  };
  TRect r = cadre();
  if (r.Right > ARect.Right)
  {
    if (APos.X > ARect.Left)
    {
      if (!NewLine(ARect, APos, AMaxX)) return false;
      r = cadre();
    }
    r.Right = std::min(r.Right, ARect.Right);
  }
  // Text part first, then the button. The split is measured from the right, so a clipped frame
  // shortens the text part and keeps the button whole. The painting below uses both entries by
  // index.
  AHI->FRects = {TRect{r.Left, r.Top, r.Right - boutonW, r.Bottom}, TRect{r.Right - boutonW, r.Top, r.Right, r.Bottom}};
  SetCurPosX(APos, r.Right + FComponentSpace + AHI->MarginRight(w), AMaxX);
  if (IsDrawing())
  {
    const TColor brosse = c.Brush().Color;
    c.Pen().Width = p;
    c.Brush().Color = AutoWindowColor();
    c.Brush().Style = bsSolid;
    c.Font().SetColor(AutoTextColor());
    c.Pen().Color = AHI->Over ? clHighlight : GRIS_CADRE;
    c.Rectangle(r);
    c.Brush().Style = bsClear;
    const std::string texte = AHI->ClearText();
    if (!texte.empty()) DrawInputText(AHI->FRects[0], texte);
    FTextHappened = true;
    const std::int32_t b = RealDPISize(2);
    const TRect& bouton = AHI->FRects[1];
    const TRect bb{bouton.Left, bouton.Top + b, bouton.Right - b, bouton.Bottom - b};
    if (AHI->Over)
    {
      c.Brush().Style = bsSolid;
      c.Brush().Color = CouleurHex(0xF8F8F8);
      c.FillRect(TRect{bb.Left, bb.Top, bb.Right, bb.Top + bb.Height() / 2});
      c.Brush().Color = CouleurHex(0xE2E2E2);
      c.FillRect(TRect{bb.Left, bb.Top + bb.Height() / 2, bb.Right, bb.Bottom});
      c.Brush().Style = bsClear;
      // The brush is cleared first so that this call outlines the button without covering the two
      // halves just filled.
      c.Rectangle(bb);
    }
    // The arrow is centred as a box 2 * t wide and t high; the minimum of 2 keeps it visible with
    // very small text.
    const std::int32_t t = std::max(FCurrTxtSize.cy / 3, 2);
    DrawTriangleArrow(c, bb.Left + (bb.Width() - 2 * t) / 2, bb.Top + (bb.Height() - t) / 2, t, 3, CouleurHex(0x4B4B4B),
                      CouleurHex(0x4B4B4B));
    c.Brush().Color = brosse;
  }
  return true;
}

// The area is placed as one block, and its children are then laid out in the inset rectangle with
// the same cursor. That cursor is put back beside the block at the end.
bool THtmlDocument::DrawTextArea(THtmlInLine* AHI, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  TCanvas& c = *FCanvas;
  TColor fond;
  if (AHI->Disabled())
  {
    c.Pen().Color = AutoDisabledColor();
    c.Font().SetColor(AutoGrayTextColor());
    fond = CouleurHex(0xF5F5F5);
  }
  else
  {
    c.Pen().Color = AHI->Over ? clHighlight : GRIS_CADRE;
    c.Font().SetColor(AutoTextColor());
    fond = AHI->ColorBack() == clNone ? AutoWindowColor() : AHI->ColorBack();
  }
  SetBackgroundColor(fond);
  const TSize taille = AHI->CalcSize(ARect, true);
  if (APos.X > ARect.Left && !NewLine(ARect, APos, AMaxX)) return false;
  if (CheckOverflow(APos.Y, APos.Y + taille.cy, ARect)) return false;
  TRect r = AHI->ContentRect(ARect, APos);
  // Saved after the wrap and before APos is redirected into the area; the outer position cannot be
  // recovered afterwards.
  const std::int32_t top = APos.Y, next = APos.X + taille.cx;
  // The frame is painted before the children, otherwise its filled background would cover their
  // text.
  if (IsDrawing()) c.Rectangle(r);
  AHI->FRects = {r};
  r.Left += RealDPISize(6);
  r.Right -= RealDPISize(6);
  r.Top += RealDPISize(3);
  r.Bottom -= RealDPISize(3);
  APos = TPoint{r.Left, r.Top};
  // The colours chosen above are stored in the node before its children are drawn, so that they
  // hold the ones in use for this state.
  AHI->FColors[fcsBkg] = c.Brush().Color;
  AHI->FColors[fcsFont] = c.Font().Color();
  // The children report their extent to a separate maximum, which UpdateMaxX then carries over to
  // the outer one. Their result is ignored: content that does not fit the area does not make the
  // area itself fail.
  std::int32_t innerMax = r.Left;
  DrawChildNodes(AHI, r, APos, innerMax);
  UpdateMaxX(ARect, r, innerMax, AMaxX);
  SetCurPosX(APos, next, AMaxX);
  // The cursor ends at the lower of the block's bottom and the point the children reached, so what
  // follows does not start inside the block.
  APos.Y = std::max(top + taille.cy, APos.Y);
  return true;
}
