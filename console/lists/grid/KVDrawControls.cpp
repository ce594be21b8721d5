/*
 * Draws clickable controls on canvases obtained from callbacks, at a position held in each
 * control. Setters mostly end in Invalidate, which erases, paints and notifies at once, while
 * PaintAt and PaintHot draw on demand. A press arms FPressed, the base Click acts on an armed
 * control, and Relacher disarms and repaints. The hot and direct flags choose the canvas, so they
 * must be set before Canvas() is called. As the canvas is shared, the Paint methods put back its
 * font, pen and brush through TEtatCanvasDC, whereas PrepareFont alone leaves them changed.
 */
#include "console/lists/grid/KVDrawControls.h"

#include <algorithm>
#include <cmath>

#include <QWidget>

#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDessinGdi.h"
#include "console/ui/draw/KVDessinLisse.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/panels/KVShowCaption.h"
#include "console/ui/skin/Couleur.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/Exceptions.h"
#include "framework/core/JournalException.h"

KV_CLASSE_IMPL(TAbstractDrawControl)
KV_CLASSE_IMPL(TDrawControl)
KV_CLASSE_IMPL(TDrawPictoClass)
KV_CLASSE_IMPL(TDrawImage)
KV_CLASSE_IMPL(TDrawButton)
KV_CLASSE_IMPL(TDrawGroupButtons)
KV_CLASSE_IMPL(TTransparentZoneClick)
KV_CLASSE_IMPL(TDrawCBRB)
KV_CLASSE_IMPL(TDrawCheckbox)
KV_CLASSE_IMPL(TDrawRadioButton)
KV_CLASSE_IMPL(TDrawToggleSwitch)
KV_CLASSE_IMPL(TDrawCombobox)

TSourceCanvas CanvasFixe(TCanvas* ACanvas)
{
  // The source holds the bare pointer, so the canvas must outlive the controls that use it.
  return [ACanvas] { return ACanvas; };
}

namespace
{
// Keeps a canvas's font, pen and brush across a paint.
class TEtatCanvasDC
{
public:
  // Takes full copies, which the destructor puts back on whichever way the paint is left, early
  // returns and exceptions included.
  explicit TEtatCanvasDC(TCanvas& ACanvas) : FCanvas(ACanvas), FFont(ACanvas.Font()), FPen(ACanvas.Pen()), FBrush(ACanvas.Brush()) {}
  ~TEtatCanvasDC()
  {
    FCanvas.Font() = FFont;
    FCanvas.Pen() = FPen;
    FCanvas.Brush() = FBrush;
  }
  TEtatCanvasDC(const TEtatCanvasDC&) = delete;
  TEtatCanvasDC& operator=(const TEtatCanvasDC&) = delete;

private:
  TCanvas& FCanvas;
  TFont FFont;
  TPen FPen;
  TBrush FBrush;
};
}  // namespace

// ---------------------------------------------------------------------------
// TDrawControl

TDrawControl::TDrawControl(QWidget* AOwner, TSourceCanvas ACellCanvas, TSourceCanvas ADirectCanvas, bool ADirect,
                           TCursor ACursor)
    : FCellCanvas(std::move(ACellCanvas)),
      FDirectCanvas(std::move(ADirectCanvas)),
      FPaintFlags(ADirect ? PEINT_DIRECT : 0),
      FOwner(AOwner),
      FCursor(ACursor)
{
  // FCharSize is measured once, in the font the canvas has at this moment, and keeps its default
  // when neither source gives a canvas. The combo's height and the gap before a check box's label
  // rely on it later without measuring again.
  TCanvas* c = CellCanvas();
  if (!c && FDirectCanvas) c = FDirectCanvas();
  if (c) FCharSize = c->TextExtent("0");
}

TDrawControl::~TDrawControl()
{
  if (FOnDestroy)
  {
    // A handler that fails must not stop the list freeing its controls.
    try
    {
      FOnDestroy(this);
    }
    catch (...)
    {
      JournaliserExceptionCourante("TDrawControl, on-destroy");
    }
  }
}

// The size is asked of the derived class at each call, and for several controls that means
// measuring text on the canvas.
TRect TDrawControl::GetBoundsRect()
{
  return Rect(FPosition.X, FPosition.Y, FPosition.X + GetWidth(), FPosition.Y + GetHeight());
}

void TDrawControl::SetPosition(TPoint APosition)
{
  // A refusal leaves the position, the colour and the picture alone.
  if (FPeutDeplacer && !FPeutDeplacer(*this)) return;
  FPosition = APosition;
  // Unless SetColors gave a background, the control takes over the canvas's current brush colour,
  // which EraseBackground then fills with. A clear brush counts as no colour and leads to the
  // neutral background.
  if (!FBrushSet) FColors.Brush = GetCanvasBrushColor();
  // A hot or direct control is not repainted by a move.
  if (FPaintFlags == 0) Invalidate();
}

void TDrawControl::SetCaption(const std::string& ACaption)
{
  if (ACaption == FCaption) return;
  FCaption = ACaption;
  Invalidate();
}

void TDrawControl::SetEnabled(bool AEnabled)
{
  FEnabled = AEnabled;
  Invalidate();
}

// Nothing is drawn here: Invalidate does nothing on a hidden control, and the pixels already on
// the canvas stay until something paints over them.
void TDrawControl::SetVisible(bool AVisible)
{
  PoserHot(false);
  FVisible = AVisible;
}

void TDrawControl::SetBoundsRect(const TRect& ARect)
{
  // The size goes first, because SetPosition may repaint and must do so at the final size.
  SetWidth(ARect.Width());
  SetHeight(ARect.Height());
  SetPosition(TPoint{ARect.Left, ARect.Top});
}

TCursor TDrawControl::GetCursor() const { return FEnabled ? FCursor : crDefault; }

TColor TDrawControl::GetCanvasBrushColor()
{
  TCanvas* c = Canvas();
  if (!c || c->Brush().Style == bsClear) return clNone;
  return c->Brush().Color;
}

void TDrawControl::EraseBackground()
{
  TCanvas* c = Canvas();
  if (!c) return;
  const TBrush avant = c->Brush();
  c->Brush() = TBrush{FColors.Brush == clNone ? CouleurFondNeutre() : FColors.Brush, bsSolid};
  c->FillRect(GetBoundsRect());
  c->Brush() = avant;
}

// Draws immediately instead of queueing a paint. PaintHot(false) drops the hot bit, so a property
// change also ends the hover look until the next mouse move. The callback runs last, when the
// pixels are in place.
void TDrawControl::Invalidate()
{
  if (!FVisible || !PeutDessiner()) return;
  EraseBackground();
  PaintHot(false);
  if (FSurRafraichi) FSurRafraichi(*this);
}

void TDrawControl::MouseDown(std::int32_t X, std::int32_t Y)
{
  // A control disabled while held down would otherwise keep its pressed state; releasing it here
  // clears that.
  if (!FEnabled)
  {
    Relacher();
    return;
  }
  FPressed = true;
  FPressPoint = TPoint{X, Y};
  Invalidate();
}

// Sets the flag without painting; drawing the hover look takes a PaintHot(true).
void TDrawControl::MouseMove(std::int32_t, std::int32_t) { PoserHot(true); }

// True when a press was pending and has been released, with a repaint. On false nothing was drawn
// and the hot bit is untouched.
bool TDrawControl::MouseLeave()
{
  const bool etait = FPressed;
  if (etait) Relacher();
  return etait;
}

std::string TDrawControl::GetHintText(std::int32_t, std::int32_t) { return FHint.empty() ? FCaption : FHint; }

TCursor TDrawControl::GetCursorAt(std::int32_t, std::int32_t) { return GetCursor(); }

void TDrawControl::Click()
{
  // A click needs a press before it. The handler runs while the control is still pressed;
  // MouseLeave then disarms it, so a second Click without a new MouseDown has no effect.
  if (!FEnabled || !FPressed) return;
  if (FOnClick) FOnClick(this);
  MouseLeave();
}

void TDrawControl::Relacher()
{
  FPressed = false;
  // (-1, -1) stands for no press. The repaint comes last, so that it shows the released state.
  FPressPoint = TPoint{-1, -1};
  PoserHot(false);
  Invalidate();
}

void TDrawControl::PoserHot(bool AHot)
{
  if (AHot)
    FPaintFlags |= PEINT_HOT;
  else
    FPaintFlags &= static_cast<std::uint8_t>(~PEINT_HOT);
}

std::int32_t TDrawControl::Scale(std::int32_t N)
{
  if (!FEchelle) return N;
  // Truncates, it does not round: 11 at a factor of 1.25 is 13.75 and gives 13.
  return static_cast<std::int32_t>(std::trunc(FEchelle(*this) * N));
}

bool TDrawControl::HitTest(TPoint P)
{
  if (!FVisible) return false;
  const TRect r = GetBoundsRect();
  // The right and bottom edges are excluded: a control from 10 to 20 answers for 10 to 19, so two
  // controls side by side never both claim a point.
  return P.X >= r.Left && P.X < r.Right && P.Y >= r.Top && P.Y < r.Bottom;
}

// Draws the control somewhere else without moving it. Position and flags are swapped directly, not
// through SetPosition, which could refuse the move or trigger a repaint. Unlike PaintHot, it does
// not test visibility.
void TDrawControl::PaintAt(TPoint AOrigin, bool AHot)
{
  const TPoint avant = FPosition;
  const std::uint8_t drapeaux = FPaintFlags;
  FPosition = AOrigin;
  PoserHot(AHot);
  Paint();
  FPosition = avant;
  FPaintFlags = drapeaux;
}

void TDrawControl::PaintHot(bool AHot)
{
  if (!FVisible) return;
  // The bit stays as set after the paint, and it is set before Paint because Canvas() reads it.
  PoserHot(AHot);
  Paint();
}

void TDrawControl::SetColors(const TDrawControlColors& AColors)
{
  FColors = AColors;
  // A brush of clNone hands the background colour back to SetPosition, which then follows the
  // canvas.
  FBrushSet = AColors.Brush != clNone;
}

TColor TDrawControl::FontColor(bool AEnabled) const
{
  return FColors.Font == clNone ? CouleurTexte(AEnabled) : FColors.Font;
}

// Leaves the canvas changed: the caller saves what it wants back, with TEtatCanvasDC or a copy of
// the font.
void TDrawControl::PrepareFont()
{
  TCanvas* c = Canvas();
  if (!c) return;
  if (FPreparationPolice)
    FPreparationPolice(*this, *c);
  else
  {
    // Setting up the standard font must not change the canvas's density, so it is read before and
    // put back after.
    const std::int32_t ppi = c->Font().PixelsPerInch();
    InitialiserPoliceStandard(&c->Font());
    c->Font().SetPixelsPerInch(ppi);
  }
  // Applied last, so that the control's own colours win over those of the standard font or of the
  // callback.
  if (FColors.Font != clNone) c->Font().SetColor(FColors.Font);
  if (FColors.Brush != clNone) c->Brush().Color = FColors.Brush;
  if (FColors.Pen != clNone) c->Pen().Color = FColors.Pen;
}

// A hot or direct control draws on the direct canvas when it has such a source, any other on the
// cell's. The source may answer null, which is why callers test the result.
TCanvas* TDrawControl::Canvas()
{
  if ((FPaintFlags & (PEINT_HOT | PEINT_DIRECT)) != 0 && FDirectCanvas) return FDirectCanvas();
  return CellCanvas();
}

void TDrawControl::SetCanvases(TSourceCanvas ACellCanvas, TSourceCanvas ADirectCanvas)
{
  FCellCanvas = std::move(ACellCanvas);
  FDirectCanvas = std::move(ADirectCanvas);
}

bool TDrawControl::UtiliseCanvas(const TCanvas* ACanvas) const { return CellCanvas() == ACanvas; }

TPoint TDrawControl::ScreenTopLeft()
{
  const TRect r = GetBoundsRect();
  return TPoint{r.Left + FClientOrigin.X, r.Top + FClientOrigin.Y};
}

TPoint TDrawControl::ScreenBottomLeft()
{
  const TRect r = ScreenRect();
  return TPoint{r.Left, r.Bottom};
}

TRect TDrawControl::ScreenRect()
{
  const TRect r = GetBoundsRect();
  return Rect(r.Left + FClientOrigin.X, r.Top + FClientOrigin.Y, r.Right + FClientOrigin.X, r.Bottom + FClientOrigin.Y);
}

void TDrawControl::BeginDropDown()
{
  // Look treats a highlighted button as pressed, so it keeps that look while its menu is open,
  // until EndDropDown.
  FHighlighted = true;
  PaintHot(true);
}

void TDrawControl::EndDropDown()
{
  FHighlighted = false;
  PaintHot(false);
}

// ---------------------------------------------------------------------------
// TDrawPictoClass

void TDrawPictoClass::SetSize(std::int32_t AHeight, std::int32_t AWidth)
{
  FHeight = AHeight;
  // A width of 0 asks for a square: a height of 16 alone gives 16 x 16.
  FWidth = AWidth != 0 ? AWidth : AHeight;
  Invalidate();
}

void TDrawPictoClass::SetPicto(TypeCodeChar ACode, std::int32_t AHeight, std::int32_t AWidth)
{
  FPicto = TypeInfoChar::CreateBasic(ACode, clNone, efsNormal, rNormal);
  SetSize(AHeight, AWidth);
}

void TDrawPictoClass::SetPictoInfo(const TypeInfoChar& APicto, std::int32_t AHeight, std::int32_t AWidth)
{
  FPicto = APicto;
  SetSize(AHeight, AWidth);
}

void TDrawPictoClass::SetPictos(const TypeInfoChar& APicto, const TypeInfoChar& APictoPressed, std::int32_t AHeight,
                                std::int32_t AWidth)
{
  FPicto = APicto;
  FPictoPressed = APictoPressed;
  SetSize(AHeight, AWidth);
}

void TDrawPictoClass::SetPng(const std::string& AResourceName)
{
  auto image = std::make_unique<TKVPngImage>();
  try
  {
    image->LoadFromResourceNameNoDPI(AResourceName);
  }
  catch (const EInvalidGraphic&)
  {
    // The same object is filled with the generic picture instead. Any other exception passes
    // through, and as FPicture is assigned only after loading, the previous image then survives.
    TGestionPngImage::GenericPngLoadFromRessError(image.get(), 16);
  }
  FPicture = std::move(image);
  Invalidate();
}

// ---------------------------------------------------------------------------
// TDrawImage

namespace
{
// The width of a pictogram's glyph at a font height, the canvas font given back.
std::int32_t LargeurGlyphe(TCanvas* ACanvas, const TypeInfoChar& APicto, std::int32_t AHauteur)
{
  // A font height of 0 would select a default size and not an empty glyph, so it is answered here.
  if (!ACanvas || AHauteur <= 0) return 0;
  const TFont avant = ACanvas->Font();
  ACanvas->Font().SetName(NOM_POLICE_VANTOR);
  ACanvas->Font().SetStyle(0);
  // A negative height sets the height of the characters themselves, without the internal leading,
  // by GDI convention.
  ACanvas->Font().SetHeight(-AHauteur);
  const std::int32_t l = ACanvas->TextWidth(APicto.CharsString());
  ACanvas->Font() = avant;
  return l;
}
}  // namespace

std::int32_t TDrawImage::GetWidth()
{
  // A picture takes precedence over a pictogram, here as in GetHeight and Paint. With neither, the
  // size is 0 and HitTest cannot succeed.
  if (FPicture) return ScaleToFontHeight(Scale(FPicture->Width()));
  if (FPicto.Initialized()) return LargeurGlyphe(Canvas(), FPicto, Scale(FHeight));
  return 0;
}

std::int32_t TDrawImage::GetHeight()
{
  if (FPicture) return ScaleToFontHeight(Scale(FPicture->Height()));
  if (FPicto.Initialized()) return Scale(FHeight);
  return 0;
}

void TDrawImage::Paint()
{
  TCanvas* c = Canvas();
  if (!c) return;
  TEtatCanvasDC etat(*c);
  const TRect r = GetBoundsRect();
  if (FPicture)
    FPicture->Draw(*c, r);
  else if (FPicto.Initialized())
  {
    // A copy, so that the override colour does not stay in FPicto once the colours change.
    TypeInfoChar picto = FPicto;
    if (Colors().Font != clNone) picto.FontColor = Colors().Font;
    DrawVantorFontChar(*c, r, picto, 2, 2, c->Brush().Color);
  }
}

// ---------------------------------------------------------------------------
// TDrawButton

std::int32_t TDrawButton::Spacing() const { return std::max(FSpacingBase, ScaleToDPI(FSpacingBase)); }

std::int32_t TDrawButton::GetWidth()
{
  // The picture holds one image per state side by side, so the button is as wide as one of them.
  if (FPicture) return Scale(ScaleToFontHeight(FPicture->Width() / NOMBRE_ETATS_FBI));
  return FWidth;
}

std::int32_t TDrawButton::GetHeight()
{
  if (FPicture) return Scale(ScaleToFontHeight(FPicture->Height()));
  return FHeight;
}

void TDrawButton::SetCaption(const std::string& ACaption)
{
  // Set before the base call, which may repaint at once and needs the captioned layout. The flag
  // is never lowered, so an empty caption keeps that layout.
  FHasCaption = true;
  TDrawPictoClass::SetCaption(ACaption);
}

void TDrawButton::SetDown(bool AValue)
{
  if (FDown == AValue) return;
  FDown = AValue;
  Invalidate();
}

void TDrawButton::SetThreeDots(bool AValue)
{
  FThreeDots = AValue;
  Invalidate();
}

// The first match decides: disabled, then pressed or with its menu open, then held down, then
// hovered. A button that is down shows FBITI_DownMouseOn under the mouse, but plain FBITI_Down
// while pressed.
EnumFBITypeImage TDrawButton::Look() const
{
  if (!FEnabled) return FBITI_Disabled;
  if (Pressed() || Highlighted()) return FDown ? FBITI_Down : FBITI_Click;
  if (FDown) return Hot() ? FBITI_DownMouseOn : FBITI_Down;
  return Hot() ? FBITI_MouseOn : FBITI_Normal;
}

TKVPngImage* TDrawButton::LookPicture(EnumFBITypeImage ALook)
{
  if (!FPicture) return nullptr;
  // Each state's image is cut from the strip into FLooks, which keeps ownership; callers just
  // borrow the pointer.
  TGestionPngImage::AddOrUpdateState(FLooks, FPicture.get(), ALook, NOMBRE_ETATS_FBI);
  return FLooks[ALook].get();
}

// Places icon and text as one group centred in the button. The widths come from the prepared font,
// which is left on the canvas, so the caller must hold a TEtatCanvasDC.
TDrawButton::TDisposition TDrawButton::Disposition(EnumFBITypeImage ALook)
{
  TDisposition d;
  TRect r = GetBoundsRect();
  if (FHasCaption)
  {
    ++r.Top;
    --r.Bottom;
  }
  d.Bounds = r;
  d.Icon = r;
  d.TextFlags = DESSIN_LIGNE_SIMPLE | DESSIN_SANS_ELLIPSE;
  // Without a caption the icon gets the whole rectangle and Text stays empty.
  if (!FHasCaption) return d;
  TCanvas* c = Canvas();
  if (!c) return d;
  PrepareFont();
  const TSize t = c->TextExtent(FCaption);
  const std::int32_t s = Spacing();
  TSize icone{};
  if (FThreeDots)
    icone = TSize{t.cy, t.cy};
  else if (FPicto.Initialized())
  {
    const TRect g = MesurerVantorFontChar(*c, r, FPicto);
    icone = TSize{g.Width(), g.Height()};
  }
  else if (TKVPngImage* p = LookPicture(ALook))
    icone = TSize{p->Width(), p->Height()};
  const bool avecIcone = icone.cx > 0;
  // The icon counts with two spacings. In a button 100 wide with a text of 40, an icon of 16 and s
  // = 4, a is 24 and the group starts at 18. With FIconSide 1 the icon is at 18 and the text at
  // 42; otherwise the text is at 22 and the icon at 66.
  const std::int32_t a = avecIcone ? icone.cx + 2 * s : 0;
  // Too narrow for both: the flag that forbids the ellipsis is dropped, so the text may be
  // shortened.
  if (r.Width() < t.cx + a)
  {
    d.Ellipsis = true;
    d.TextFlags = DESSIN_LIGNE_SIMPLE;
  }
  // Never negative: in a very narrow button the text zone becomes empty and Paint leaves the
  // caption out.
  const std::int32_t largeur = std::max(0, std::min(t.cx, avecIcone ? r.Width() - a - s : r.Width() - 2 * s));
  const std::int32_t x0 = r.Left + (r.Width() - largeur - a) / 2;
  std::int32_t xTexte = 0, xIcone = 0;
  if (FIconSide == 1)
  {
    xTexte = x0 + a;
    xIcone = x0;
  }
  else
  {
    xTexte = x0 + s;
    xIcone = xTexte + largeur + s;
  }
  d.Text = Rect(xTexte, r.Top, xTexte + largeur, r.Bottom);
  d.Icon = avecIcone ? Rect(xIcone, r.Top, xIcone + icone.cx, r.Bottom) : TRect{};
  return d;
}

void TDrawButton::Paint()
{
  TCanvas* c = Canvas();
  if (!c) return;
  TEtatCanvasDC etat(*c);
  // Taken once, so that layout, frame, colours and picture all show the same state.
  const EnumFBITypeImage k = Look();
  TKVPngImage* image = LookPicture(k);
  PrepareFont();
  const TDisposition d = Disposition(k);
  const TRect& r = d.Bounds;
  if (FPicto.Initialized() || FThreeDots)
  {
    // The state's frame first; its colours then fill inside the frame.
    TCanvasHelper::DessinerFondEtat(*c, r, k, FHasCaption, clNone);
    const TRect interieur = FHasCaption ? Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1) : r;
    AppliquerCouleursEtat(*c, interieur, k, false, Colors().Brush, Colors().Font, clNone);
    TRect icone = FHasCaption ? d.Icon : d.Bounds;
    ++icone.Left;
    --icone.Right;
    if (FThreeDots)
    {
      const std::int32_t s = Spacing();
      DrawTroisPoints(*c, icone, 2 * s, CouleurTexte(FEnabled));
    }
    else
    {
      // The second pictogram is optional: without it, a pressed button shows the normal one on the
      // pressed background.
      const bool enfonce = k == FBITI_Click || k == FBITI_Down || k == FBITI_DownMouseOn;
      if (enfonce && FPictoPressed.Initialized())
        DrawVantorFontChar(*c, icone, FPictoPressed, 2, 2, c->Brush().Color);
      else
      {
        TypeInfoChar picto = FPicto;
        if (!FEnabled) picto.PictoState = efsDisabled;
        DrawVantorFontChar(*c, icone, picto, 2, 2, Colors().Brush == clNone ? c->Brush().Color : Colors().Brush);
      }
    }
  }
  else
  {
    c->Brush().Style = bsSolid;
    if (Colors().Brush != clNone) c->Brush().Color = Colors().Brush;
    // The ground goes first, since the state's picture may be transparent in places.
    c->FillRect(r);
    if (image) c->Draw(FHasCaption ? d.Icon.Left : r.Left, r.Top, *image);
  }
  if (FHasCaption && !d.Text.IsEmpty())
  {
    c->Brush().Style = bsClear;
    DrawTextInRect(*c, d.Text, FCaption, 0, d.TextFlags, clNone);
  }
}

void TDrawButton::Click()
{
  TDrawPictoClass::Click();
  if (FDropDownMenu)
  {
    // The menu opens from the button's top right corner, in screen coordinates, after the click
    // handler has run.
    const TPoint p = ScreenTopLeft();
    DropDown(p.X + GetWidth(), p.Y);
  }
}

// ---------------------------------------------------------------------------
// TDrawGroupButtons

TColor TDrawGroupButtons::CouleurActive(TGroupButtonColor AColor)
{
  switch (AColor)
  {
    case clrRed: return CouleurHex(0xEF494F);
    case clrLightRed: return CouleurHex(0xFAAFBB);
    case clrOrange: return CouleurHex(0xE6A446);
    case clrLightOrange: return CouleurHex(0xF2D0A2);
    case clrGreen: return CouleurHex(0x208C47);
    case clrLightGreen: return CouleurHex(0xC3DCCC);
    case clrBlue: return CouleurHex(0x6699FF);
    case clrLightBlue: return CouleurHex(0xB7CDFD);
    case clrGray: return CouleurHex(0xBDBDBD);
    default: return CouleurFondSecondaire();
  }
}

void TDrawGroupButtons::AddButton(const std::string& ACaption, const std::string& AHint, TGroupButtonColor AColor,
                                  bool AEnabled)
{
  TGroupButton b;
  b.FCaption = ACaption;
  b.FHint = AHint;
  b.FActiveClr = AColor;
  b.FEnabled = AEnabled;
  FButtons.push_back(std::move(b));
  Invalidate();
}

void TDrawGroupButtons::ClearButtons()
{
  FButtons.clear();
  // The hovered index would otherwise point into a list that no longer holds it.
  FHovered = -1;
  Invalidate();
}

void TDrawGroupButtons::SetButtonEnabled(std::int32_t AIndex, bool AEnabled)
{
  if (AIndex < 0 || AIndex >= ButtonCount()) return;
  FButtons[static_cast<std::size_t>(AIndex)].FEnabled = AEnabled;
  Invalidate();
}

bool TDrawGroupButtons::GetChecked(std::int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= ButtonCount()) return false;
  return FButtons[static_cast<std::size_t>(AIndex)].FChecked;
}

void TDrawGroupButtons::SetChecked(std::int32_t AIndex, bool AChecked)
{
  if (AIndex < 0 || AIndex >= ButtonCount()) return;
  if (FButtons[static_cast<std::size_t>(AIndex)].FChecked == AChecked) return;
  // Outside ModeIndependant at most one button stays checked, so all are cleared first. ModeRadio
  // then forces the value to true: unchecking the checked button leaves it checked. The remaining
  // mode allows none at all.
  if (FMode != ModeIndependant)
  {
    for (TGroupButton& b : FButtons) b.FChecked = false;
    if (FMode == ModeRadio) AChecked = true;
  }
  FButtons[static_cast<std::size_t>(AIndex)].FChecked = AChecked;
  Invalidate();
}

void TDrawGroupButtons::Layout()
{
  const std::int32_t n = ButtonCount();
  if (n == 0) return;
  const TRect r = GetBoundsRect();
  const std::int32_t g = ScaleToDPI(4);
  // n buttons leave n + 1 gaps. For a width of 200, 3 buttons and g = 4, (200 - 16) / 3 truncates
  // to 61 and the buttons start at 4, 69 and 134. The last would end at 195 and is stretched to
  // 196, so the truncation does not widen the right margin.
  const std::int32_t bw = static_cast<std::int32_t>(std::trunc(static_cast<double>(r.Width() - (n + 1) * g) / n));
  std::int32_t h = FCharSize.cy;
  if (TCanvas* c = Canvas()) h = c->TextHeight("0");
  // The buttons are one text line high and centred, so a taller control has bands above and below
  // that answer to no button.
  const std::int32_t haut = r.Top + (r.Height() - h) / 2;
  for (std::int32_t i = 0; i < n; ++i)
  {
    const std::int32_t x = r.Left + g + i * (bw + g);
    TRect& b = FButtons[static_cast<std::size_t>(i)].FRect;
    b = Rect(x, haut, x + bw, haut + h);
    if (i == n - 1) b.Right = r.Right - g;
  }
}

void TDrawGroupButtons::EraseBackground()
{
  TCanvas* c = Canvas();
  if (!c) return;
  const TBrush avant = c->Brush();
  c->Brush() = TBrush{Colors().Brush == clNone ? CouleurFondNeutre() : Colors().Brush, bsSolid};
  // The rectangles are recomputed before filling, as position or size may have changed. The gaps
  // between buttons are not erased.
  Layout();
  for (const TGroupButton& b : FButtons) c->FillRect(b.FRect);
  c->Brush() = avant;
}

void TDrawGroupButtons::Paint()
{
  TCanvas* c = Canvas();
  if (!c) return;
  TEtatCanvasDC etat(*c);
  PrepareFont();
  // A paint without the hot bit means the mouse is no longer tracked here, so the highlight goes
  // with it.
  if (!Hot()) FHovered = -1;
  EraseBackground();
  const std::int32_t marge = ScaleToDPI(2);
  for (std::int32_t i = 0; i < ButtonCount(); ++i)
  {
    const TGroupButton& b = FButtons[static_cast<std::size_t>(i)];
    c->Font().SetStyle(0);
    const bool actif = b.FEnabled && FEnabled;
    TColor fond;
    if (b.FChecked)
    {
      // A checked button keeps its active colour and bold text even when disabled; the text colour
      // is then chosen against that background.
      fond = CouleurActive(b.FActiveClr);
      c->Font().SetStyle(fsBold);
    }
    else
      fond = actif ? CouleurHex(0xE2E2E2) : CouleurHex(0xC5C5C5);
    c->Brush() = TBrush{fond, bsSolid};
    c->Font().SetColor(actif || b.FChecked ? CouleurTexteContrastee(fond) : CouleurTexte(false));
    c->Pen() = TPen{i == FHovered && actif ? clHighlight : CouleurHex(0xC5C5C5), 1, psSolid};
    c->Rectangle(b.FRect);
    c->Brush().Style = bsClear;
    TRect t = Rect(b.FRect.Left + marge, b.FRect.Top, b.FRect.Right - marge, b.FRect.Bottom);
    c->DrawText(b.FCaption, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
}

std::int32_t TDrawGroupButtons::ButtonAt(std::int32_t X, std::int32_t Y)
{
  // Hit testing does not depend on an earlier paint, because the rectangles are placed again for
  // the current bounds.
  Layout();
  for (std::int32_t i = 0; i < ButtonCount(); ++i)
  {
    const TRect& r = FButtons[static_cast<std::size_t>(i)].FRect;
    if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) return i;
  }
  return -1;
}

// Clicks, cursor and hints all go through here, so a disabled button gives the same answer as a
// gap to each of them.
std::int32_t TDrawGroupButtons::BoutonActifEn(std::int32_t X, std::int32_t Y)
{
  if (!FEnabled) return -1;
  const std::int32_t i = ButtonAt(X, Y);
  return i >= 0 && FButtons[static_cast<std::size_t>(i)].FEnabled ? i : -1;
}

// Acts on the press itself and does not call the base method: FPressed stays false, and a later
// base Click does nothing. The handler is called even when a radio button was already checked.
void TDrawGroupButtons::MouseDown(std::int32_t X, std::int32_t Y)
{
  const std::int32_t i = BoutonActifEn(X, Y);
  if (i < 0) return;
  if (FMode == ModeRadio)
    SetChecked(i, true);
  else
    SetChecked(i, !GetChecked(i));
  if (FOnButtonClick) FOnButtonClick(this, i);
}

void TDrawGroupButtons::MouseMove(std::int32_t X, std::int32_t Y)
{
  // The base call sets the hot bit first. The repaint then happens only when the pointer reaches
  // another button or a gap, not at each move within one.
  TDrawControl::MouseMove(X, Y);
  const std::int32_t i = ButtonAt(X, Y);
  if (i == FHovered) return;
  FHovered = i;
  PaintHot(true);
}

TCursor TDrawGroupButtons::GetCursorAt(std::int32_t X, std::int32_t Y)
{
  return BoutonActifEn(X, Y) >= 0 ? Cursor() : crDefault;
}

std::string TDrawGroupButtons::GetHintText(std::int32_t X, std::int32_t Y)
{
  const std::int32_t i = BoutonActifEn(X, Y);
  return i >= 0 ? FButtons[static_cast<std::size_t>(i)].FHint : std::string();
}

// ---------------------------------------------------------------------------
// TTransparentZoneClick

void TTransparentZoneClick::SetBounds(std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H)
{
  FVisible = true;
  // Size before position, as SetPosition may repaint. Giving bounds also makes the zone visible
  // again.
  FWidth = W;
  FHeight = H;
  SetPosition(TPoint{X, Y});
}

void TTransparentZoneClick::SetBoundsRect(const TRect& ARect)
{
  SetBounds(ARect.Left, ARect.Top, ARect.Width(), ARect.Height());
}

// ---------------------------------------------------------------------------
// Check box and radio button

std::int32_t TDrawCBRB::GetHeight() { return BoxSize(); }

// The label is measured again when the font size or the caption has changed, and otherwise
// answered from the last measure, as is also done when there is no canvas. This keeps the repeated
// calls from GetBoundsRect cheap.
std::int32_t TDrawCBRB::LargeurLibelle()
{
  TCanvas* c = Canvas();
  if (!c) return FLargeurLibelle;
  const TFont avant = c->Font();
  PrepareFont();
  const std::int32_t taille = c->Font().Height() != 0 ? c->Font().Height() : c->Font().Size();
  if (taille != FTaillePoliceMesure || FLibelleMesure != FCaption)
  {
    FTaillePoliceMesure = taille;
    FLibelleMesure = FCaption;
    FLargeurLibelle = c->TextWidth(FCaption);
  }
  c->Font() = avant;
  return FLargeurLibelle;
}

std::int32_t TDrawCBRB::GetWidth()
{
  if (FWidth > 0) return FWidth;
  const std::int32_t boite = BoxSize();
  if (FCaption.empty()) return boite;
  // A second box width is reserved for the space around the label: a box of 11 and a label of 40
  // give 62. A fixed FWidth takes precedence over this.
  return 2 * boite + LargeurLibelle();
}

void TDrawCBRB::Paint()
{
  TCanvas* c = Canvas();
  if (!c) return;
  TEtatCanvasDC etat(*c);
  const std::int32_t cote = GetHeight();
  TypeEtatDessinControle e;
  e.Coche = FChecked;
  e.Actif = FEnabled;
  e.Focus = Hot();
  DrawBox(Rect(FPosition.X, FPosition.Y, FPosition.X + cote, FPosition.Y + cote), e);
  // A hot paint redraws the box alone; the label from the last normal paint stays as it is.
  if (FCaption.empty() || Hot()) return;
  PrepareFont();
  c->Font().SetColor(FontColor(FEnabled));
  c->Brush().Style = bsClear;
  const TRect b = GetBoundsRect();
  const TRect t = Rect(b.Left + cote + FCharSize.cy / 3, b.Top, b.Right, b.Bottom);
  DrawTextInRect(*c, t, FCaption, 0, DESSIN_LIGNE_SIMPLE, clNone);
}

void TDrawCBRB::SetChecked(bool AChecked)
{
  FChecked = AChecked;
  Invalidate();
}

std::int32_t TDrawCheckbox::BoxSize() { return ScaleToFontHeight(Scale(11)); }

void TDrawCheckbox::DrawBox(const TRect& ARect, const TypeEtatDessinControle& AState)
{
  TCanvas* c = Canvas();
  if (!c) return;
  auto g = CreerGraphicsGdiPlus(*c);
  DrawCheckBox(*g, *c, ARect, AState);
}

void TDrawCheckbox::Click()
{
  // The state changes before the base call, so the click handler reads the new value. The base
  // still wants a press before it calls that handler.
  if (FEnabled) SetChecked(!FChecked);
  TDrawCBRB::Click();
}

std::int32_t TDrawRadioButton::BoxSize() { return ScaleToFontHeight(Scale(13)); }

void TDrawRadioButton::DrawBox(const TRect& ARect, const TypeEtatDessinControle& AState)
{
  TCanvas* c = Canvas();
  if (!c) return;
  auto g = CreerGraphicsGdiPlus(*c);
  DrawRadioButton(*g, *c, ARect, AState);
}

void TDrawRadioButton::Click()
{
  if (FEnabled) SetChecked(true);
  TDrawCBRB::Click();
}

void TDrawRadioButton::SetChecked(bool AChecked)
{
  if (!FGroupHandler)
  {
    TDrawCBRB::SetChecked(AChecked);
    return;
  }
  // With a group handler the control neither repaints nor touches the other buttons: both are left
  // to the handler, which finds FChecked already updated.
  FChecked = AChecked;
  FGroupHandler(*this);
}

void TDrawRadioButton::SetGroupIndex(std::int32_t AIndex)
{
  FGroupIndex = AIndex;
  // Sends the current state through SetChecked again, so that the handler can apply it within the
  // new group.
  SetChecked(FChecked);
}

// ---------------------------------------------------------------------------
// TDrawToggleSwitch

namespace
{
std::int32_t HauteurInterrupteur(TDrawControl& AControl) { return ScaleToFontHeight(AControl.Scale(14)); }

// A text measured to fit its zone is drawn whole (the measure rounds its advance); one
// cut short by the control's edge ends with an ellipsis.
std::uint32_t FormatZone(TCanvas& ACanvas, const std::string& ATexte, const TRect& AZone)
{
  const std::uint32_t f = DT_LEFT | DT_SINGLELINE | DT_NOPREFIX;
  return ACanvas.TextWidth(ATexte) <= AZone.Width() ? f | DT_NOCLIP : f | DT_END_ELLIPSIS;
}
}  // namespace

void TDrawToggleSwitch::SetTexts(const std::string& ALeft, const std::string& ARight)
{
  FLeftText = ALeft;
  FRightText = ARight;
  // Mesurer compares font sizes and not texts; the zero makes it measure the new ones.
  FTaillePoliceMesure = 0;
  Invalidate();
}

void TDrawToggleSwitch::Mesurer()
{
  TCanvas* c = Canvas();
  if (!c) return;
  const TFont avant = c->Font();
  PrepareFont();
  const std::int32_t taille = c->Font().Height() != 0 ? c->Font().Height() : c->Font().Size();
  if (taille != FTaillePoliceMesure)
  {
    FTaillePoliceMesure = taille;
    // Both texts: either may be bold, so both are measured bold.
    if (!FLeftText.empty() && !FRightText.empty()) c->Font().SetStyle(fsBold);
    // A lone text is measured in the prepared style, without the bold.
    FLargeurGauche = FLeftText.empty() ? 0 : c->TextWidth(FLeftText);
    FLargeurDroite = FRightText.empty() ? 0 : c->TextWidth(FRightText);
  }
  c->Font() = avant;
}

std::int32_t TDrawToggleSwitch::GetHeight() { return HauteurInterrupteur(*this); }

std::int32_t TDrawToggleSwitch::GetWidth()
{
  if (FWidth > 0) return FWidth;
  const std::int32_t h = GetHeight();
  Mesurer();
  // The switch is twice as wide as it is high, and each text adds half a height. With h = 14 and
  // texts of 30 and 40, the width is 28 + 37 + 47 = 112.
  std::int32_t l = 2 * h;
  if (!FLeftText.empty()) l += FLargeurGauche + h / 2;
  if (!FRightText.empty()) l += FLargeurDroite + h / 2;
  return l;
}

void TDrawToggleSwitch::SetChecked(bool AChecked)
{
  FChecked = AChecked;
  Invalidate();
}

void TDrawToggleSwitch::Paint()
{
  TCanvas* c = Canvas();
  if (!c) return;
  TEtatCanvasDC etat(*c);
  const std::int32_t h = GetHeight();
  const TRect b = GetBoundsRect();
  PrepareFont();
  std::int32_t x = FPosition.X;
  if (!FLeftText.empty())
  {
    c->Font().SetStyle(0);
    const std::int32_t wr = c->TextWidth(FLeftText);
    c->Font().SetStyle(fsBold);
    const std::int32_t wb = c->TextWidth(FLeftText);
    // Never beyond the control's right edge; FormatZone then picks the ellipsis.
    const std::int32_t largeur = std::min(b.Right - x, wb);
    const TSize t = c->TextExtent(FLeftText);
    const TRect zone = Rect(x, b.Top + (b.Height() - t.cy) / 2, x + largeur, b.Top + (b.Height() - t.cy) / 2 + t.cy);
    // A hot paint redraws the switch alone. The text and its zone, which GetHintText uses, stay
    // from the last normal paint.
    if (!Hot())
    {
      // The bold text names the current side: left while unchecked, right while checked.
      c->Font().SetStyle(FChecked ? 0 : fsBold);
      c->Font().SetColor(FontColor(FEnabled));
      c->Brush().Style = bsClear;
      TRect r = zone;
      c->DrawText(FLeftText, r, FormatZone(*c, FLeftText, zone));
      FLeftZone = zone;
    }
    // The regular text is narrower than the bold one: the switch stays where the bold puts it.
    x += wr + (FRightText.empty() ? 0 : wb - wr) + h / 3;
  }
  const TRect interrupteur = Rect(x, b.Top + (b.Height() - h) / 2, x + 2 * h, b.Top + (b.Height() - h) / 2 + h);
  // A switch that would cross the right edge is left out whole, and FSwitchRect keeps its former
  // value.
  if (interrupteur.Right <= b.Right)
  {
    TypeEtatDessinControle e;
    e.Coche = FChecked;
    e.Actif = FEnabled;
    e.Focus = Hot();
    auto g = CreerGraphicsGdiPlus(*c);
    DrawToggleSwitch(*g, *c, interrupteur, e, 1);
    FSwitchRect = interrupteur;
  }
  if (!FRightText.empty() && !Hot())
  {
    const std::int32_t xd = interrupteur.Right + h / 3;
    c->Font().SetStyle(FChecked ? fsBold : 0);
    c->Font().SetColor(FontColor(FEnabled));
    c->Brush().Style = bsClear;
    const TSize t = c->TextExtent(FRightText);
    const TRect zone = Rect(xd, b.Top + (b.Height() - t.cy) / 2, std::min(b.Right, xd + t.cx),
                            b.Top + (b.Height() - t.cy) / 2 + t.cy);
    TRect r = zone;
    c->DrawText(FRightText, r, FormatZone(*c, FRightText, zone));
    FRightZone = zone;
  }
}

std::string TDrawToggleSwitch::GetHintText(std::int32_t X, std::int32_t Y)
{
  if (!GetHint().empty()) return GetHint();
  const auto dans = [X, Y](const TRect& R) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; };
  // The zones date from the last normal paint; a point outside both gives no hint.
  if (!FLeftText.empty() && dans(FLeftZone)) return FLeftText;
  if (!FRightText.empty() && dans(FRightZone)) return FRightText;
  return {};
}

void TDrawToggleSwitch::Click()
{
  if (FEnabled) SetChecked(!FChecked);
  TDrawControl::Click();
}

// ---------------------------------------------------------------------------
// TDrawCombobox

std::int32_t TDrawCombobox::GetWidth()
{
  if (FWidth > 0) return FWidth;
  TCanvas* c = Canvas();
  // Without a canvas the width rests on the character size stored by the constructor; otherwise it
  // is that of eight bold digits, matching the bold item text.
  if (!c) return 8 * FCharSize.cx;
  const TFont avant = c->Font();
  PrepareFont();
  c->Font().SetStyle(fsBold);
  const std::int32_t l = 8 * c->TextWidth("0");
  c->Font() = avant;
  return l;
}

std::int32_t TDrawCombobox::GetHeight()
{
  if (FHeight > 0) return FHeight;
  return 2 * ScaleToFontHeight(Scale(2)) + FCharSize.cy;
}

TRect TDrawCombobox::ButtonRect()
{
  const TRect b = GetBoundsRect();
  // The arrow's button is a square on the right, as wide as the combo is high.
  return Rect(b.Right - b.Height(), b.Top, b.Right, b.Bottom);
}

void TDrawCombobox::SetItemIndex(std::int32_t AIndex)
{
  // Setting the index from code does not call FOnChange; that is done when a choice in the list is
  // accepted.
  if (FItemIndex == AIndex) return;
  FItemIndex = AIndex;
  Invalidate();
}

void TDrawCombobox::Paint()
{
  TCanvas* c = Canvas();
  if (!c) return;
  TEtatCanvasDC etat(*c);
  PrepareFont();
  const TRect b = GetBoundsRect();
  // The highlight remains while the list is open, even when the mouse has left the combo.
  const bool chaud = Hot() || FDropped;
  c->Pen() = TPen{chaud ? clHighlight : CouleurTexteSecondaire(), 1, psSolid};
  c->Brush() = TBrush{CouleurFondEdition(false), bsSolid};
  c->Rectangle(b);
  const TRect bouton = ButtonRect();
  // An index outside the items, such as -1 for no choice, leaves the box empty.
  if (FItemIndex >= 0 && FItemIndex < static_cast<std::int32_t>(FItems.size()))
  {
    // The margin that centres one text line also serves on the sides: a height of 25 and a line of
    // 15 give 5 all round.
    const std::int32_t e = (b.Height() - c->TextHeight("0")) / 2;
    TRect texte = Rect(b.Left + e, b.Top + e, bouton.Left - e, b.Bottom - e);
    c->Font().SetColor(CouleurTexte(FEnabled));
    c->Font().SetStyle(fsBold);
    if (FOnDrawItem)
      FOnDrawItem(this, false, *c, FItemIndex, texte);
    else
    {
      c->Brush().Style = bsClear;
      c->DrawText(FItems[static_cast<std::size_t>(FItemIndex)], texte,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
  }
  if (chaud)
  {
    const std::int32_t milieu = bouton.Top + bouton.Height() / 2;
    c->Brush() = TBrush{CouleurHex(0xF8F8F8), bsSolid};
    c->FillRect(Rect(bouton.Left, bouton.Top, bouton.Right, milieu));
    c->Brush().Color = CouleurHex(0xE2E2E2);
    c->FillRect(Rect(bouton.Left, milieu, bouton.Right, bouton.Bottom));
    c->Brush().Color = CouleurHex(0x6B6E77);
    c->FrameRect(bouton);
  }
  else
  {
    c->Brush() = TBrush{CouleurFondEdition(false), bsSolid};
    c->FillRect(Rect(bouton.Left + 1, bouton.Top + 1, bouton.Right - 1, bouton.Bottom - 1));
  }
  const std::int32_t taille = std::max(3, b.Height() / 3);
  const TRect fleche = AlignRect(taille, (taille + 1) / 2, bouton, 2, 2);
  DrawTriangleArrow(*c, fleche.Left, fleche.Top, taille, 3, CouleurHex(0x4B4B4B), CouleurHex(0x4B4B4B));
}

void TDrawCombobox::MouseDown(std::int32_t X, std::int32_t Y)
{
  TDrawControl::MouseDown(X, Y);
  // A press on an open combo closes it. Relacher undoes the press the base call has just recorded,
  // so the Click that follows finds no press and does not open the list again.
  if (FDropped)
  {
    if (FLinker) FLinker->Hide();
    FDropped = false;
    Relacher();
  }
}

void TDrawCombobox::Click()
{
  if (!FEnabled) return;
  // Opened before MouseLeave, which clears the press. FOnClick is not called, since the base Click
  // is bypassed.
  if (Pressed()) DropDown();
  MouseLeave();
}

void TDrawCombobox::DropDown()
{
  if (!FLinker) return;
  // Sets the canvas font now, because its size is copied to the list further down.
  PrepareFont();
  FDropped = true;
  // The handlers capture this, so the combo must still exist when the list calls them.
  FLinker->SetOnCloseAccept([this](TObject*) {
    FDropped = false;
    // Read before FOnChange, so that the handler gets the new choice and finds it already stored
    // in the combo.
    FItemIndex = FLinker->GetItemIndex();
    if (FOnChange) FOnChange(this, FItemIndex);
    Invalidate();
  });
  // Also covers a list closed without a choice: the index stays as it was and the combo returns to
  // its resting look.
  FLinker->SetOnHide([this](TObject*) {
    FDropped = false;
    Relacher();
  });
  // The point (and the combo's area with it) in the list's owner.
  TPoint point = FPosition;
  if (FPositionCallback) FPositionCallback(*this, point);
  const TRect b = GetBoundsRect();
  // The callback moves the point alone; the same shift is then applied to the whole rectangle. A
  // combo at (10, 5) sent to (110, 205) gives dx = 100 and dy = 200.
  const std::int32_t dx = point.X - FPosition.X, dy = point.Y - FPosition.Y;
  FLinker->SetComboRect(Rect(b.Left + dx, b.Top + dy, b.Right + dx, b.Bottom + dy));
  if (FOnDrawItem)
    FLinker->SetOnDrawItem([this](TObject*, std::int32_t AIndex, const TRect& ARect, TOwnerDrawState) {
      // The true tells the handler that it is drawing in the list; Paint passes false for the
      // closed combo.
      if (TCanvas* c = FLinker->GetCanvas()) FOnDrawItem(this, true, *c, AIndex, ARect);
    });
  else
    FLinker->SetOnDrawItem(nullptr);
  if (TCanvas* c = Canvas()) FLinker->GetFont().SetSize(c->Font().Size());
  // Comes last, when the handlers, the combo's area and the font are all in place.
  FLinker->DropDown(point, FItems, GetWidth(), GetHeight(), FItemIndex);
}

std::string TDrawCombobox::GetHintText(std::int32_t, std::int32_t)
{
  if (!GetHint().empty()) return GetHint();
  // Without a hint of its own, the combo shows the selected item's text, useful where the box cuts
  // it short.
  if (FItemIndex < 0 || FItemIndex >= static_cast<std::int32_t>(FItems.size())) return {};
  return FItems[static_cast<std::size_t>(FItemIndex)];
}
