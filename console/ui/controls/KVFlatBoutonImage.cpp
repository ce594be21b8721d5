/*
 * Draws and drives a flat button showing a PNG or a font glyph, with an optional caption, toggle
 * groups and auto-repeat. Mouse, focus and enable events set or clear bits in FStates through
 * Inclure and Exclure; UpdateDrawState then reduces these bits to the one FDrawState that
 * paintEvent draws. Mouse release, the keyboard and the repeat timer all end in Click, which moves
 * the toggle, informs the sibling buttons and calls the handlers. AdjustBounds, ImageRect and
 * paintEvent share Margin and SideMargins, so a layout change has to keep the three in agreement.
 */
#include "console/ui/controls/KVFlatBoutonImage.h"

#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>

#include "console/ui/draw/KVBulle.h"
#include "console/ui/draw/KVDessinGdi.h"
#include "console/ui/draw/KVDessinLisse.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/draw/TracePngEcran.h"
#include "console/ui/menus/KVCurseurs.h"
#include "console/ui/panels/KVShowCaption.h"
#include "console/ui/skin/Couleur.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/JournalException.h"
#include "platform/gui/Ecran.h"

KV_CLASSE_IMPL(TKVFlatBoutonImage)

namespace
{
constexpr std::uint32_t MINUTERIE_REPETITION = 1;
constexpr std::int32_t INTERVALLE_REPETITION_MS = 150;

// The control's font measured at the DPI it is drawn at.
QFontMetrics MetriquesPolice(TKVControle& AControle, const QWidget* AWidget)
{
  // The DPI is set on a local font, so measuring uses the same density as paintEvent.
  TFont police = AControle.Font();
  police.SetPixelsPerInch(AWidget->logicalDpiY());
  return QFontMetrics(police.EnQFont(), const_cast<QWidget*>(AWidget));
}

// Right and Bottom lie just outside the rectangle, so the plain differences are the width and the
// height: 0 to 20 covers pixels 0 to 19.
QRect EnQRect(const TRect& ARect) { return QRect(ARect.Left, ARect.Top, ARect.Right - ARect.Left, ARect.Bottom - ARect.Top); }
}  // namespace

TKVFlatBoutonImage::TKVFlatBoutonImage(QWidget* AParent) : QWidget(AParent), TKVControle(this)
{
  InstallerAccessibilite(this);
  setFocusPolicy(Qt::StrongFocus);
  Bulle::MarquerTexteCalcule(this);
  Ecran::AppliquerCurseur(this, crKVClic);
  SetParentDoubleBuffered(false);
  InitialiserPoliceStandard(&Font());
  AppliquerFont();
  // Without tracking, moves would arrive only while a button is held, and ebOverImage could not
  // follow a hovering pointer.
  setMouseTracking(true);
  resize(20, 20);
}

TKVFlatBoutonImage::~TKVFlatBoutonImage()
{
  // The owner is told first, while the button and its pictures are still whole.
  if (FOnDestroyCmd) FOnDestroyCmd(this);
  CommencerDestruction();
  LibererEtats();
}

std::int32_t TKVFlatBoutonImage::Echelle(std::int32_t AValeur) const
{
  // Rounds to the nearest pixel, halves away from zero: 3 at 144 PPI is 4.5 and gives 5.
  return static_cast<std::int32_t>(std::lround(AValeur * CurrentPPI() / 96.0));
}

void TKVFlatBoutonImage::LibererEtats()
{
  // Frees the per-state pictures but not FImage, the source from which ImageEtat asks for them
  // again.
  for (auto& e : FStateImages)
    try
    {
      e.reset();
    }
    catch (...)
    {
      // A picture that fails to free is let go: the button goes on.
      JournaliserExceptionCourante("TKVFlatBoutonImage, image d'un état");
      e.release();
    }
}

void TKVFlatBoutonImage::Inclure(TypeEtatBouton AEtat)
{
  // The enum value is a bit number. StateChanged is called on a real change only, and nothing is
  // repainted here: callers group their changes and then call UpdateDrawState.
  if (Contient(AEtat)) return;
  FStates |= static_cast<TypeEtatsBouton>(1u << AEtat);
  StateChanged(AEtat, true);
}

void TKVFlatBoutonImage::Exclure(TypeEtatBouton AEtat)
{
  if (!Contient(AEtat)) return;
  FStates &= static_cast<TypeEtatsBouton>(~(1u << AEtat));
  StateChanged(AEtat, false);
}

void TKVFlatBoutonImage::UpdateDrawState()
{
  // The order of the tests is the priority: disabled, pressed, hovered, then at rest. A disabled
  // button keeps its down look only with FDownHorsGroupe; a grouped one that is down is drawn as
  // disabled.
  if (!isEnabled())
    FDrawState = FDownHorsGroupe && GetDown() ? FBITI_Down : FBITI_Disabled;
  else if (Contient(ebPressed))
    FDrawState = FBITI_Click;
  else if (Contient(ebHot))
    FDrawState = GetDown() ? FBITI_DownMouseOn : FBITI_MouseOn;
  else
    FDrawState = GetDown() ? FBITI_Down : FBITI_Normal;
  // repaint draws at once rather than at the next event loop turn, so the new look shows before a
  // click handler starts its work.
  if (!EnEtat(csDestroying)) repaint();
}

void TKVFlatBoutonImage::UpdateHotFromPosition(const QPoint& APosition)
{
  if (rect().contains(APosition))
    Inclure(ebHot);
  else
    Exclure(ebHot);
  UpdateDrawState();
}

void TKVFlatBoutonImage::NotifierGroupe()
{
  // Index 0 means no group. A group is made of buttons with the same direct parent, so equal
  // indexes in two panels do not interact.
  if (FGroupIndex == 0 || !parentWidget()) return;
  // The library's controls carry no Qt meta-object: found by their C++ type.
  for (QWidget* w : parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (auto* frere = dynamic_cast<TKVFlatBoutonImage*>(w); frere && frere != this) frere->RecevoirGroupe(this);
}

void TKVFlatBoutonImage::RecevoirGroupe(TKVFlatBoutonImage* AEmetteur)
{
  if (EnEtat(csDesigning) || AEmetteur->FGroupIndex != FGroupIndex) return;
  // Each sibling decides for itself. If A is down and B of the same group goes down, B notifies A,
  // which finds both down and rises.
  if (GetDown() && AEmetteur->GetDown())
  {
    Exclure(ebDown);
    UpdateDrawState();
  }
  // Assigned directly: SetAllowAllUp would send the notification round the group again.
  FAllowAllUp = AEmetteur->FAllowAllUp;
}

void TKVFlatBoutonImage::SetDownHorsGroupe(bool AValeur)
{
  FDownHorsGroupe = AValeur;
  UpdateDrawState();
}

void TKVFlatBoutonImage::SetDown(bool AValeur)
{
  // A button without a group refuses to stay down unless FDownHorsGroupe is set; for it, true
  // falls through and releases the button like false.
  if ((FGroupIndex != 0 || FDownHorsGroupe) && AValeur)
  {
    if (GetDown()) return;
    // The bit must be set before the group is notified, because the siblings test GetDown() on the
    // sender.
    Inclure(ebDown);
    UpdateDrawState();
    NotifierGroupe();
    return;
  }
  if (GetDown())
  {
    Exclure(ebDown);
    UpdateDrawState();
  }
}

void TKVFlatBoutonImage::SetDownSansClic(bool AValeur)
{
  // The handler is taken out during the change and put back on both exits, the exception included.
  // A moved-from std::function has no defined content, hence the explicit null. A handler
  // installed meanwhile would be overwritten.
  TNotifyEvent clic = std::move(FOnClick);
  FOnClick = nullptr;
  try
  {
    SetDown(AValeur);
  }
  catch (...)
  {
    FOnClick = std::move(clic);
    throw;
  }
  FOnClick = std::move(clic);
}

void TKVFlatBoutonImage::Click()
{
  // Without a group the button springs back. In a group a click presses it, and a second click
  // releases it only if FAllowAllUp lets the whole group be up.
  if (FGroupIndex == 0)
    Exclure(ebDown);
  else if (!GetDown())
    Inclure(ebDown);
  else if (FAllowAllUp)
    Exclure(ebDown);
  UpdateDrawState();
  NotifierGroupe();
  // Set by a press made while the drop-down was open. The toggle has already moved, but the
  // handlers are skipped, so the click that closes the drop-down does not open it again.
  if (FSkipNextClick)
  {
    FSkipNextClick = false;
    return;
  }
  // Members are read after this call, so a handler must not delete the button directly;
  // MESSAGE_LIBERATION defers the deletion.
  if (FOnClick) FOnClick(this);
  if (FOnImageClick && Contient(ebOverImage)) FOnImageClick(this);
}

void TKVFlatBoutonImage::SetImage(const TKVPngImage* APng)
{
  FPicto.Reset();
  FPictoDown.Reset();
  FResourceName.clear();
  FImageKind = gibPng;
  FImage.reset();
  LibererEtats();
  // A null picture leaves the button empty of images; GetImage builds the error picture when one
  // is next needed.
  if (!APng) return;
  // A picture given directly counts as a single state. FImage and the state slot hold separate
  // objects, so freeing the states leaves the source in place.
  FButtonStates = bs1Etat;
  if (!APng->NomRessource().empty())
  {
    FImage = APng->CloneNoDPI();
    FStateImages[0] = APng->CloneNoDPI();
  }
  else
  {
    FImage = std::make_unique<TKVPngImage>(APng->Image());
    FStateImages[0] = std::make_unique<TKVPngImage>(APng->Image());
  }
  AdjustBounds();
  update();
}

void TKVFlatBoutonImage::SetImageRessource(const std::string& ANom)
{
  FPicto.Reset();
  FPictoDown.Reset();
  FImageKind = gibPng;
  // The kind is set before this test, so naming the same resource again still switches a glyph
  // button back to its picture without reloading it.
  if (ANom == FResourceName && FImage) return;
  FResourceName = ANom;
  FImage = std::make_unique<TKVPngImage>();
  FImage->LoadFromResourceNameNoDPI(ANom);
  AdjustBounds();
  LibererEtats();
  ImageEtat(FBITI_Normal);
  UpdateDrawState();
}

TKVPngImage* TKVFlatBoutonImage::GetImage()
{
  // Built on first demand, so callers get an object even when no picture was set.
  if (!FImage)
  {
    FImage = std::make_unique<TKVPngImage>();
    TGestionPngImage::GenericPngLoadFromRessError(FImage.get(), 20);
  }
  return FImage.get();
}

TKVPngImage* TKVFlatBoutonImage::ImageEtat(EnumFBITypeImage AEtat)
{
  // With a single state, every request is served by the normal picture: asking for the hovered or
  // disabled one returns the same object.
  const bool six = FButtonStates == bs6Etats;
  const EnumFBITypeImage etat = six ? AEtat : FBITI_Normal;
  TGestionPngImage::AddOrUpdateState(FStateImages, GetImage(), etat, six ? NOMBRE_ETATS_FBI : 1);
  return FStateImages[etat].get();
}

void TKVFlatBoutonImage::SetPictos(TypeCodeChar ACode, TypeCodeChar ACodeDown, TColor AColour, TColor AColourDown)
{
  FPicto = TypeInfoChar::CreateBasic(ACode, AColour, efsNormal, rNormal);
  // Code 0 gives a default TypeInfoChar; paintEvent tests Initialized() before it uses the down
  // glyph.
  FPictoDown = ACodeDown ? TypeInfoChar::CreateBasic(ACodeDown, AColourDown, efsNormal, rNormal) : TypeInfoChar();
  FImageKind = gibPicto;
  AdjustBounds();
  update();
}

void TKVFlatBoutonImage::SetPictoInfos(const TypeInfoChar& AUp, const TypeInfoChar& ADown)
{
  FImageKind = gibPicto;
  // Compares the side now visible, before both are overwritten. A change to the hidden side alone
  // asks for no repaint.
  const bool change = GetDown() ? !(FPictoDown.FCodeChar == ADown.FCodeChar && FPictoDown.FVantorString == ADown.FVantorString &&
                                    FPictoDown.FontColor == ADown.FontColor)
                                : !(FPicto.FCodeChar == AUp.FCodeChar && FPicto.FVantorString == AUp.FVantorString &&
                                    FPicto.FontColor == AUp.FontColor && FPicto.FSuperposition == AUp.FSuperposition);
  FPicto = AUp;
  FPictoDown = ADown;
  if (change) update();
  AdjustBounds();
}

void TKVFlatBoutonImage::SetCaption(const std::string& ATexte)
{
  if (ATexte == FCaption) return;
  FCaption = ATexte;
  if (AutoSizeApplies())
    AdjustBounds();
  update();
}

void TKVFlatBoutonImage::SetCaptionLayout(TypeFlatTextLayout ALayout)
{
  FCaptionLayout = ALayout;
  AdjustBounds();
  update();
}

void TKVFlatBoutonImage::SetCaptionLineCount(std::int32_t ANombre)
{
  FCaptionLineCount = ANombre;
  AdjustBounds();
  update();
}

void TKVFlatBoutonImage::SetButtonStates(TypeButtonStates AStates)
{
  FButtonStates = AStates;
  // The pictures were prepared for the former number of states and have to be made again.
  LibererEtats();
  update();
}

void TKVFlatBoutonImage::SetAutosize(bool AValeur)
{
  FAutosize = AValeur;
  if (AValeur) AdjustBounds();
}

void TKVFlatBoutonImage::SetFaceColor(TColor ACouleur)
{
  FFaceColor = ACouleur;
  update();
}

void TKVFlatBoutonImage::SetAllowAllUp(bool AValeur)
{
  if (AValeur == FAllowAllUp) return;
  // Stored before the group is notified, as the siblings copy it from the sender.
  FAllowAllUp = AValeur;
  NotifierGroupe();
}

void TKVFlatBoutonImage::SetDrawButtonFace(bool AValeur)
{
  FDrawButtonFace = AValeur;
  AdjustBounds();
  update();
}

void TKVFlatBoutonImage::SetFaceStyle(TypeFaceStyle AStyle)
{
  FFaceStyle = AStyle;
  update();
}

void TKVFlatBoutonImage::SetAutoRepeat(bool AValeur)
{
  FAutoRepeat = AValeur;
  if (!AValeur) ArreterRepetition();
}

void TKVFlatBoutonImage::SetVantorFontRatio(TypeVantorFontRatio ARatio)
{
  FVantorFontRatio = ARatio;
  update();
}

void TKVFlatBoutonImage::SetTabStop(bool AValeur)
{
  FTabStop = AValeur;
  // Out of the tab chain, the button still takes the focus when clicked.
  setFocusPolicy(AValeur ? Qt::StrongFocus : Qt::ClickFocus);
}

void TKVFlatBoutonImage::SetHint(const std::string& ATexte) { FHint = ATexte; }

QAccessible::State TKVFlatBoutonImage::EtatAccessible() const
{
  QAccessible::State s;
  s.pressed = IsPressed();
  // Just a grouped button is announced as a toggle.
  s.checkable = FGroupIndex != 0;
  s.checked = GetDown();
  return s;
}

void TKVFlatBoutonImage::BeginDropDown()
{
  // Until EndDropDown, the button is drawn down, shows no tip, and a press on it marks the next
  // click to be skipped. The two calls therefore go in pairs.
  FDropDownShown = true;
  repaint();
}

void TKVFlatBoutonImage::EndDropDown()
{
  FDropDownShown = false;
  repaint();
}

TRect TKVFlatBoutonImage::GetScreenRect()
{
  const QPoint o = mapToGlobal(QPoint(0, 0));
  return Rect(o.x(), o.y(), o.x() + width(), o.y() + height());
}

TPoint TKVFlatBoutonImage::GetDropDownPoint()
{
  const QPoint o = mapToGlobal(QPoint(0, 0));
  return TPoint{o.x(), o.y() + height()};
}

bool TKVFlatBoutonImage::CanShowFocus() const
{
  // The focus frame is rectangular, so it is left out on rounded faces, and also while pressed or
  // outside the tab chain.
  return !Contient(ebPressed) && (!FDrawButtonFace || FFaceStyle == fsRect) && FTabStop;
}

// A caption equal to the control's name counts as no caption.
bool TKVFlatBoutonImage::AvecLibelle() const { return !FCaption.empty() && FCaption != Name(); }

std::int32_t TKVFlatBoutonImage::Margin() const
{
  if (FImageKind == gibPng || (AvecLibelle() && FCaptionLayout == ftlBottom)) return Echelle(3);
  // A tenth of the smaller side, rounded down: a 100 by 24 glyph button gets 2.
  if (AvecLibelle()) return static_cast<std::int32_t>(std::min(width(), height()) * 0.1);
  return 1;
}

bool TKVFlatBoutonImage::DoCustomBkg(EnumFBITypeImage AState)
{
  if (!FOnCustomBkg) return false;
  TCanvas canvas(this);
  // The handler replaces the whole background, the face included; the image and the caption are
  // still drawn over it.
  FOnCustomBkg(this, canvas, AState);
  return true;
}

bool TKVFlatBoutonImage::AutoSizeApplies() const
{
  if (!FAutosize || EnEtat(csLoading)) return false;
  if (!AvecLibelle()) return true;
  // Autosize with a caption works for a single line beside the picture. With several lines or the
  // caption below, the owner's size stands.
  if (FCaptionLineCount != 1) return false;
  return FCaptionLayout == ftlRight || FCaptionLayout == ftlLeft;
}

void TKVFlatBoutonImage::SideMargins(std::int32_t AD, std::int32_t& AGauche, std::int32_t& ADroite) const
{
  AGauche = ADroite = AD;
  if (FFaceStyle != fsRounded) return;
  // A rounded end needs more room, a quarter of the height. With a height of 40 and the caption on
  // the right, the left margin is 10 and the right one stays AD; with the caption below, both are
  // 10.
  const std::int32_t q = height() / 4;
  if (FCaptionLayout != ftlLeft) AGauche = q;
  if (FCaptionLayout != ftlRight) ADroite = q;
}

void TKVFlatBoutonImage::AdjustBounds()
{
  // A hidden button is not measured; showEvent calls this again. With alClient the parent decides
  // the size.
  if (isHidden() || Align() == alClient || !AutoSizeApplies()) return;
  std::int32_t li, hi;
  if (FImageKind == gibPng)
  {
    TKVPngImage* image = ImageEtat(FDrawState);
    li = image ? image->Width() : 20;
    hi = image ? image->Height() : 20;
  }
  else
    li = hi = Echelle(20);
  std::int32_t l = li, h = hi;
  if (AvecLibelle())
  {
    const std::int32_t c = Margin();
    // For a 20 by 20 glyph button at 96 PPI with a 50 pixel caption on a square face, the margins
    // are 2 and the width is 20 + 2 + 2 + 50 + 2 = 76. A 16 pixel PNG has margins of 3 and gives
    // 16 + 3 + 3 + 50 + 3 = 75.
    const std::int32_t d = FImageKind == gibPng ? c : static_cast<std::int32_t>(hi * 0.1);
    std::int32_t g, dr;
    SideMargins(d, g, dr);
    const QFontMetrics fm = MetriquesPolice(*this, this);
    const std::int32_t lt = fm.horizontalAdvance(QString::fromStdString(FCaption)), ht = fm.height();
    l = li + g + c + lt + dr;
    if (FImageKind == gibPng) h = std::max(2 * c + ht, hi + 2 * c);
  }
  else if (FDrawButtonFace)
    l = h;
  // A docked button changes just the dimension its alignment leaves free: the width on the left or
  // right, the height otherwise. Unchanged sizes are not set again.
  switch (Align())
  {
    case alNone:
    case alCustom: SetBounds(Left(), Top(), l, h); break;
    case alLeft:
    case alRight:
      if (l != width()) SetBounds(Left(), Top(), l, height());
      break;
    default:
      if (h != height()) SetBounds(Left(), Top(), width(), h);
      break;
  }
}

TRect TKVFlatBoutonImage::FaceRect() const
{
  // Docking can stretch a lone glyph button, whose face then stays a square at the top left: 20 by
  // 32 gives a 20 by 20 face.
  if (FImageKind == gibPicto && FAutosize && FDrawButtonFace && !AvecLibelle() && width() != height())
  {
    const std::int32_t c = std::min(width(), height());
    return Rect(0, 0, c, c);
  }
  return Rect(0, 0, width(), height());
}

TRect TKVFlatBoutonImage::ImageRect()
{
  const TRect r = FaceRect();
  if (!AvecLibelle())
  {
    if (FImageKind == gibPng) return r;
    std::int32_t k = Margin();
    if (FDrawButtonFace)
    {
      // Indexed by FVantorFontRatio, so the table needs one entry for each value of that enum. A
      // larger inset makes a smaller glyph.
      static constexpr std::int32_t RETRAITS[] = {1, 3, 4, 5};
      k = Echelle(RETRAITS[FVantorFontRatio]);
    }
    return Rect(r.Left + k, r.Top + k, r.Right - k, r.Bottom - k);
  }
  const QFontMetrics fm = MetriquesPolice(*this, this);
  const std::int32_t h = fm.height() * FCaptionLineCount, m = Margin();
  TRect res;
  if (FCaptionLayout == ftlBottom)
  {
    if (FImageKind == gibPng)
    {
      TKVPngImage* image = ImageEtat(FDrawState);
      const std::int32_t li = image->Width(), hi = image->Height();
      // Picture, margin and text are centred as one block: for a height of 100, a picture of 32, a
      // text of 15 and a margin of 3, the top is (100 - 32 - 15 - 3) / 2 = 25.
      const std::int32_t haut = (height() - hi - h - m) / 2;
      return Rect((width() - li) / 2, haut, (width() - li) / 2 + li, haut + hi);
    }
    const std::int32_t a = height() - 3 * m;
    // When half the room is less than the text height, the text keeps its full height and the
    // glyph gets what is left: at height 30 with a text of 15 and margins of 3, a is 21 and the
    // glyph gets 6.
    if (a / 2 < h) return Rect(m, m, width() - m, m + a - h);
    std::int32_t e = h;
    if (a - h < static_cast<std::int32_t>(h * 1.2)) e = static_cast<std::int32_t>(h * 1.2);
    const std::int32_t haut = std::max(m, (a - e - h) / 2);
    return Rect(m, haut, width() - m, haut + e);
  }
  std::int32_t g, d;
  SideMargins(m, g, d);
  if (FImageKind == gibPng)
  {
    TKVPngImage* image = ImageEtat(FDrawState);
    const std::int32_t haut = (height() - image->Height()) / 2;
    res = Rect(g, haut, g + image->Width() + d, haut + image->Height());
  }
  else
    res = Rect(g, m, g + std::min(height(), width()) + g + d - 2 * m, height() - m);
  // The rectangle was computed for a picture on the left and is mirrored here: in a width of 100,
  // 3 to 22 becomes 78 to 97.
  if (FCaptionLayout == ftlLeft) res = Rect(width() - res.Right, res.Top, width() - res.Left, res.Bottom);
  return res;
}

TColor TKVFlatBoutonImage::CouleurGlypheAuRepos(EnumFBITypeImage AEtat) const
{
  // A glyph that is white at rest turns to the face colour in the other states.
  if (FWhiteGlyphAtRest) return (AEtat == FBITI_Normal || AEtat == FBITI_Disabled) ? clWhite : FFaceColor;
  return FPicto.FontColor;
}

void TKVFlatBoutonImage::paintEvent(QPaintEvent*)
{
  TCanvas canvas(this);
  canvas.Font() = Font();
  canvas.Font().SetPixelsPerInch(logicalDpiY());
  const TRect r = FaceRect();
  // An open drop-down overrides the mouse state, so the button looks down for as long as it is
  // shown.
  const EnumFBITypeImage s = FDropDownShown ? FBITI_Down : FDrawState;
  const bool sombre = EstModeSombre();

  // Background.
  if (!DoCustomBkg(s) && FDrawButtonFace)
  {
    if (FFaceStyle == fsRect)
      TCanvasHelper::DessinerFondEtat(canvas, r, s, true, clNone);
    else if (parentWidget())
    {
      const TKVControle* parent = TKVControle::De(parentWidget());
      // The whole widget first takes the parent's colour, because the corners outside the rounded
      // shape remain visible. A parent that is not one of the library's controls gives null, and
      // the button's own colour serves.
      canvas.Brush().Color = parent ? parent->Color() : Color();
      canvas.FillRect(Rect(0, 0, width(), height()));
      // Zero in FFaceColor means that no face colour was chosen.
      TColor face = FFaceColor != 0 ? FFaceColor : Color();
      if (!isEnabled()) face = EclaircirCouleur(face, 80);
      canvas.Brush().Color = face;
      const bool trait = s == FBITI_Click || s == FBITI_Down || s == FBITI_MouseOn || s == FBITI_DownMouseOn;
      canvas.Pen().Color = trait ? CouleursNeutres[7] : face;
      canvas.Pen().Width = trait ? 2 : 1;
      if (FFaceStyle == fsRoundRect)
        DrawRoundRect(canvas, r, 0, 10);
      else
        DrawPilule(canvas, r, 0);
      // The wider pen of the outlined states must not carry over to what is drawn next.
      canvas.Pen().Width = 1;
    }
  }
  else if (FImageKind == gibPng)
  {
    // Without a face, a picture gets a background in dark mode only.
    if (sombre)
    {
      canvas.Brush().Color = CouleursNeutres[3];
      canvas.FillRect(r);
    }
  }
  else
  {
    // The state's fill under the glyph, dark under a light glyph (a white padlock on the top
    // bar): the light grey of a hovered or pressed button left it at 1.3:1.
    AppliquerCouleursEtat(canvas, TRect(), s, false, Color(), CouleurGlypheAuRepos(s), FPictoDown.FontColor);
    TColor glyphe = canvas.Font().Color();
    if (FPictoDown.Initialized() && GetDown() && FPictoDown.FontColor != clNone) glyphe = FPictoDown.FontColor;
    TCanvasHelper::DessinerFondEtat(canvas, r, s, false, TCanvasHelper::FondEtatSousGlyphe(s, glyphe));
  }

  // Image.
  TColor couleurLibelle = canvas.Font().Color();
  if (FImageKind == gibPng)
  {
    EnumFBITypeImage etat = s;
    // When the picture has its own click on a button with a face, it reacts only under the
    // pointer; elsewhere on the button it keeps its normal look.
    if (FOnImageClick && FDrawButtonFace && !Contient(ebOverImage)) etat = FBITI_Normal;
    if (TKVPngImage* image = ImageEtat(etat))
    {
      const TRect ri = ImageRect();
      const std::int32_t hauteurRi = ri.Bottom - ri.Top;
      // ImageRect may be wider than the picture, as it can include a margin. The picture is
      // centred when alone or above its caption, and otherwise pushed to the outer side.
      std::int32_t x = ri.Left;
      if (FCaptionLayout == ftlBottom || !AvecLibelle()) x = ri.Left + (ri.Right - ri.Left - image->Width()) / 2;
      else if (FCaptionLayout == ftlLeft) x = ri.Right - image->Width();
      const std::int32_t y = ri.Top + (hauteurRi - image->Height()) / 2;
      image->Draw(canvas, Rect(x, y, x + image->Width(), y + image->Height()));
      if (!FResourceName.empty()) TDebuggerListeImage::TraceImgRessource(FResourceName);
    }
  }
  else
  {
    const TColor couleur = CouleurGlypheAuRepos(s);
    // A rounded face is already painted: only the state's colours are taken.
    const bool fondRect = FDrawButtonFace && FFaceStyle == fsRect;
    AppliquerCouleursEtat(canvas, fondRect ? r : TRect(), s, fondRect, Color(), couleur, FPictoDown.FontColor);
    if (FDrawButtonFace && AvecLibelle() && isEnabled() && Contient(ebOverImage))
      canvas.Font().SetColor(FPictoDown.FontColor);
    const bool enBas = s == FBITI_Click || s == FBITI_Down || s == FBITI_DownMouseOn;
    const bool glypheBas = FPictoDown.Initialized() && GetDown();
    // Works on a local description, so the state's colours do not alter the stored glyph.
    TypeInfoChar info = glypheBas ? FPictoDown : FPicto;
    info.PictoState = !isEnabled() ? efsDisabled : enBas ? efsDown : efsNormal;
    info.FRatio = FVantorFontRatio;
    // The up glyph takes the state's colour; the down glyph keeps its own.
    if (!glypheBas)
      info.FontColor = canvas.Font().Color();
    else if (info.SuperposClr == fcNone)
      info.SuperposClr = fcBaseColor;
    DrawVantorFontChar(canvas, ImageRect(), info, 2, 2, clNone);
    // The caption takes the colour the state gave to the canvas font, so that it matches the
    // glyph.
    couleurLibelle = canvas.Font().Color();
  }

  // Caption.
  if (AvecLibelle())
  {
    canvas.Font() = Font();
    canvas.Font().SetPixelsPerInch(logicalDpiY());
    canvas.Font().SetColor(isEnabled() ? couleurLibelle : CouleurTexte(false));
    // A clear brush keeps the text from painting a box over the face; it is made solid again for
    // the focus frame.
    canvas.Brush().Style = bsClear;
    const TRect ri = ImageRect();
    const std::int32_t m = Margin();
    std::int32_t g, d;
    SideMargins(m, g, d);
    if (FCaptionLayout == ftlBottom)
      DrawTextInRect(canvas, Rect(g, ri.Bottom + m, width() - d, height() - m), FCaption, 2, 0, clNone);
    else if (FCaptionLayout == ftlRight)
      DrawTextInRect(canvas, Rect(ri.Right, 0, width() - d, height()), FCaption, 0, DESSIN_LIGNE_SIMPLE, clNone);
    else
      DrawTextInRect(canvas, Rect(g, 0, ri.Left, height()), FCaption, 1, DESSIN_LIGNE_SIMPLE, clNone);
    canvas.Brush().Style = bsSolid;
  }

  // Focus.
  if (!EnEtat(csDesigning) && CanShowFocus() && hasFocus())
  {
    canvas.Brush().Color = clHighlight;
    canvas.FrameRect(r);
  }
  // Called last, so the owner draws on top of everything.
  if (FOnPaint) FOnPaint(this);
}

void TKVFlatBoutonImage::DemarrerRepetition()
{
  // A timer already running is left alone, which keeps a second press from changing its rhythm.
  if (!FAutoRepeat || EnEtat(csLoading) || EnEtat(csDestroying) || EnEtat(csDesigning) ||
      MinuterieActive(MINUTERIE_REPETITION))
    return;
  DemarrerMinuterie(MINUTERIE_REPETITION, INTERVALLE_REPETITION_MS);
}

void TKVFlatBoutonImage::ArreterRepetition()
{
  if (EnEtat(csLoading) || EnEtat(csDestroying) || EnEtat(csDesigning)) return;
  ArreterMinuterie(MINUTERIE_REPETITION);
}

void TKVFlatBoutonImage::SurMinuterie(std::uint32_t AIdentifiant)
{
  if (AIdentifiant != MINUTERIE_REPETITION) return;
  // The timer is stopped before Click and started again after it, so a slow handler does not pile
  // up ticks.
  ArreterMinuterie(MINUTERIE_REPETITION);
  if (BoutonTenu() && rect().contains(FPositionSouris))
  {
    // The count starts at 0 on the press, and the first two ticks merely raise it. At 150 ms a
    // tick, repeating begins after about 450 ms, then continues at each tick. If the pointer is
    // outside while the button is held, the timer is not started again.
    if (FRepeatCount > 1)
      Click();
    else
      ++FRepeatCount;
    DemarrerRepetition();
  }
  else if (!BoutonTenu())
  {
    Exclure(ebPressed);
    UpdateHotFromPosition(FPositionSouris);
  }
}

void TKVFlatBoutonImage::SurMessage(std::uint32_t AMessage, std::intptr_t)
{
  // Deletion waits for the event loop, so a handler still running on this button can finish.
  if (AMessage == MESSAGE_LIBERATION) deleteLater();
}

void TKVFlatBoutonImage::mousePressEvent(QMouseEvent* AEvenement)
{
  if (AEvenement->button() == Qt::LeftButton && !EnEtat(csDesigning) && !hasFocus())
  {
    // A button that cannot take the focus ignores the click.
    if (focusPolicy() == Qt::NoFocus) return;
    // The focus moves before anything else, so the field being left can run its checks first.
    setFocus(Qt::MouseFocusReason);
    // If the focus did not come, the press is dropped before FBoutonsTenus is set, and the release
    // then makes no click. The second test accepts a window that is not active, where hasFocus()
    // is false although the button is its focus widget.
    if (!hasFocus() && window()->focusWidget() != this) return;
  }
  FBoutonsTenus = AEvenement->buttons();
  FPositionSouris = AEvenement->position().toPoint();
  if (FDropDownShown) FSkipNextClick = true;
  // A picture button that is already down does not show the press, whereas a glyph button does.
  if (AEvenement->button() == Qt::LeftButton && isEnabled() && (!GetDown() || FImageKind == gibPicto))
  {
    Inclure(ebPressed);
    Exclure(ebHot);
    UpdateDrawState();
  }
  if (AEvenement->button() == Qt::LeftButton)
  {
    FRepeatCount = 0;
    DemarrerRepetition();
  }
}

// Qt sends the second press of a fast pair as a double click; treating it as a press makes both
// clicks count.
void TKVFlatBoutonImage::mouseDoubleClickEvent(QMouseEvent* AEvenement) { mousePressEvent(AEvenement); }

void TKVFlatBoutonImage::mouseReleaseEvent(QMouseEvent* AEvenement)
{
  // Read before the buttons are updated, since the release event no longer lists the left one.
  const bool etaitTenu = FBoutonsTenus & Qt::LeftButton;
  FBoutonsTenus = AEvenement->buttons();
  FPositionSouris = AEvenement->position().toPoint();
  const bool presse = Contient(ebPressed);
  if (presse)
  {
    Exclure(ebPressed);
    UpdateDrawState();
  }
  if (AEvenement->button() == Qt::LeftButton)
  {
    // The pointer may have left during the press, so the hover state is taken from its position.
    UpdateHotFromPosition(FPositionSouris);
    ArreterRepetition();
    FRepeatCount = 0;
    // A click is a press and a release over the button.
    if (etaitTenu && rect().contains(FPositionSouris) && isEnabled()) Click();
  }
}

void TKVFlatBoutonImage::mouseMoveEvent(QMouseEvent* AEvenement)
{
  // Kept even without an image handler, because the repeat timer checks this position.
  FPositionSouris = AEvenement->position().toPoint();
  if (!FOnImageClick) return;
  const TypeEtatsBouton avant = FStates;
  if (EnQRect(ImageRect()).contains(FPositionSouris))
    Inclure(ebOverImage);
  else
    Exclure(ebOverImage);
  // Repaints when the pointer crosses the picture's edge, not on every move.
  if (FStates != avant) UpdateDrawState();
}

void TKVFlatBoutonImage::keyPressEvent(QKeyEvent* AEvenement)
{
  if ((AEvenement->key() == Qt::Key_Return || AEvenement->key() == Qt::Key_Enter || AEvenement->key() == Qt::Key_Space) &&
      isEnabled())
  {
    Click();
    return;
  }
  QWidget::keyPressEvent(AEvenement);
}

void TKVFlatBoutonImage::enterEvent(QEnterEvent* AEvenement)
{
  QWidget::enterEvent(AEvenement);
  if (EnEtat(csDesigning)) return;
  Inclure(ebHot);
  UpdateDrawState();
}

void TKVFlatBoutonImage::leaveEvent(QEvent* AEvenement)
{
  QWidget::leaveEvent(AEvenement);
  if (EnEtat(csDesigning)) return;
  // ebPressed is left alone: the release or the repeat timer clears it.
  Exclure(ebHot);
  Exclure(ebOverImage);
  UpdateDrawState();
}

void TKVFlatBoutonImage::focusInEvent(QFocusEvent* AEvenement)
{
  QWidget::focusInEvent(AEvenement);
  if (!EnEtat(csDesigning) && !EnEtat(csDestroying) && CanShowFocus()) update();
}

void TKVFlatBoutonImage::focusOutEvent(QFocusEvent* AEvenement)
{
  QWidget::focusOutEvent(AEvenement);
  if (!EnEtat(csDesigning) && !EnEtat(csDestroying) && CanShowFocus()) update();
}

void TKVFlatBoutonImage::showEvent(QShowEvent* AEvenement)
{
  QWidget::showEvent(AEvenement);
  AdjustBounds();
}

void TKVFlatBoutonImage::changeEvent(QEvent* AEvenement)
{
  QWidget::changeEvent(AEvenement);
  if (AEvenement->type() == QEvent::EnabledChange)
  {
    // A toggle keeps its position: down is a state, not a passing look.
    const TypeEtatsBouton enfonce = FStates & static_cast<TypeEtatsBouton>(1u << ebDown);
    // Pressed, hovered and over-image bits are dropped together, as a disabled button would not
    // receive the events that clear them. The bits are written directly, so StateChanged is called
    // by hand.
    FStates = static_cast<TypeEtatsBouton>((1u << (isEnabled() ? ebNormal : ebDisabled)) | enfonce);
    StateChanged(isEnabled() ? ebNormal : ebDisabled, true);
    UpdateDrawState();
  }
  else if (AEvenement->type() == QEvent::FontChange)
    AdjustBounds();
}

std::string TKVFlatBoutonImage::NomAccessible() const
{
  if (!FCaption.empty()) return FCaption;
  const std::string& etat = GetDown() ? FHintDown : FHintUp;
  std::string texte = etat.empty() ? FHint : etat;
  // The first line of the hint is enough for a name: "Save\nCtrl+S" gives "Save".
  if (const auto fin = texte.find_first_of("\r\n"); fin != std::string::npos) texte.erase(fin);
  return texte;
}

std::string TKVFlatBoutonImage::HintCourant()
{
  std::string texte = FHint;
  // A button that is down without a hint of its own falls back to FHintUp, then to FHint. FOnHint
  // comes last and can change the text or empty it, in which case no tip is shown.
  if (GetDown() && !FHintDown.empty())
    texte = FHintDown;
  else if (!FHintUp.empty())
    texte = FHintUp;
  if (FOnHint) FOnHint(texte);
  return texte;
}

bool TKVFlatBoutonImage::event(QEvent* AEvenement)
{
  if (AEvenement->type() == QEvent::ToolTip)
  {
    // Nothing at all while the drop-down is open.
    if (FDropDownShown) return true;
    const std::string texte = HintCourant();
    if (FShowHint && !texte.empty())
      Bulle::Afficher(this, static_cast<QHelpEvent*>(AEvenement)->globalPos(), texte);
    // Handled even when there is nothing to show, so that the parent's tip does not appear over
    // the button.
    return true;
  }
  // The base class handles the screen change first; the pictures and sizes are then rebuilt from
  // the new density.
  const bool resultat = QWidget::event(AEvenement);
  // On another screen (another density): the state picture again, then the size.
  if (AEvenement->type() == QEvent::ScreenChangeInternal && !EnEtat(csDestroying)) ChangeScale();
  return resultat;
}

void TKVFlatBoutonImage::ChangeScale()
{
  if (FImageKind == gibPng && FImage)
  {
    // The state pictures belong to the former density. The current one is requested before
    // AdjustBounds, which measures it.
    LibererEtats();
    ImageEtat(FDrawState);
  }
  AdjustBounds();
  update();
}
