/*
 * Draws radio buttons and check boxes whose caption is laid out by the HTML engine, and handles
 * links, hit events and tooltips inside that caption. The shared base keeps one document, one
 * off-screen buffer and the rectangles of box and caption; a setter changes the document or a
 * size, then Disposer measures again and asks for a repaint. DisposerEtPeindre serves both
 * measuring and painting, directly or through a style hook when a theme is active. The mouse
 * handlers test the caption rectangle it last computed. Derived classes supply the state and what
 * a click does to it, and must call Construit at the end of their constructor.
 */
#include "console/ui/html/KVRadioCheck.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QStyleHints>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "console/ui/controls/KVStyleHooks.h"
#include "console/ui/draw/KVBulle.h"
#include "console/ui/draw/KVDessinLisse.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "console/ui/menus/KVCurseurs.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/ExceptionCourante.h"
#include "platform/gui/CouleursQt.h"
#include "platform/gui/Ecran.h"
#include "platform/gui/Theme.h"

KV_CLASSE_IMPL(TKVBoutonLegendeHtml)
KV_CLASSE_IMPL(TKVRadioButton)
KV_CLASSE_IMPL(TKVCustomCheckBox)
KV_CLASSE_IMPL(TKVCheckBox)

namespace
{
// Painted by their own code under the console's themes: the hooks below.
const TEnregistrementStyleHooks::TLigne LIGNES_RADIO_COCHE[] = {
    {"TKVCustomCheckBox", "THtmlCheckBoxStyleHook", TPeintureStyle::ParSonCode},
    {"TKVRadioButton", "THtmlRadioStyleHook", TPeintureStyle::ParSonCode},
};
// The class names in the table are the ones the constructors below pass to AppliquerStyleHook; the
// two must stay equal.
const TEnregistrementStyleHooks g_stylesRadioCoche(LIGNES_RADIO_COCHE);

// Pixels before scaling; DisposerEtPeindre converts them to the control's own DPI.
constexpr std::int32_t TAILLE_ROND = 12, TAILLE_CARRE = 11, ECART_LEGENDE = 2, MARGE_HAUT_LEGENDE = 1, HAUTEUR_MIN_LEGENDE = 17;
constexpr std::int32_t DECALAGE_ROND = 4, DECALAGE_CARRE = 5, TAILLE_INITIALE_CASE = 17;
// Passed with the tooltip, so that it is asked for again once the mouse has rested this long on
// the control.
constexpr std::int32_t REAFFICHAGE_BULLE_MS = 300;
// The accelerator's marker while the caption is rewritten.
constexpr std::string_view MARQUEUR_ACCELERATEUR = "\xE2\x95\x9A";

// Shared by the measure and the painting, so that the caption breaks its lines the same way in
// both; the measure just adds doCalcSize.
constexpr TypeDrawOptions OPTIONS_LEGENDE =
    DrawOpt(doForceFontSize) | DrawOpt(doCompactMode) | DrawOpt(doViewerMode) | DrawOpt(doDoNotEraseBkg);

// The length of the UTF-8 sequence that starts at APos.
std::size_t LongueurCaractereUtf8(std::string_view ATexte, std::size_t APos)
{
  // Read from the lead byte: 0xC3 shifted right by 5 is 6, so two bytes. A byte that starts no
  // valid sequence counts as one, and a sequence cut short stops at the end of the text. APos must
  // be inside the text.
  const auto c = static_cast<unsigned char>(ATexte[APos]);
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  return std::min(n, ATexte.size() - APos);
}

TShiftBoutons ShiftDeSouris(Qt::KeyboardModifiers AModificateurs, Qt::MouseButtons ABoutons)
{
  TShiftBoutons s = 0;
  if (AModificateurs & Qt::ShiftModifier) s |= sbShift;
  if (AModificateurs & Qt::AltModifier) s |= sbAlt;
  if (AModificateurs & Qt::ControlModifier) s |= sbCtrl;
  if (ABoutons & Qt::LeftButton) s |= sbLeft;
  if (ABoutons & Qt::RightButton) s |= sbRight;
  if (ABoutons & Qt::MiddleButton) s |= sbMiddle;
  return s;
}

// Right and bottom edges are excluded, so an empty rectangle contains no point.
bool ContientPointLegende(const TRect& R, const QPoint& P) { return P.x() >= R.Left && P.x() < R.Right && P.y() >= R.Top && P.y() < R.Bottom; }
}  // namespace

// In plain mode "&&" gives one "&", the first single "&" marks the next character for underlining,
// and later single ones are dropped. "A&&B &Copy" becomes "A&B ", the marker, then "Copy", and the
// C is underlined. HTML captions go to the document as they are, with "&" left to HTML.
void DefinirLegendeHtml(const std::string& ACaption, bool AHtml, THtmlDocument& ADoc)
{
  if (AHtml)
  {
    ADoc.SetHTMLString(ACaption);
    return;
  }
  std::string texte;
  bool marque = false;
  for (std::size_t i = 0; i < ACaption.size(); ++i)
  {
    if (ACaption[i] != '&')
    {
      texte += ACaption[i];
      continue;
    }
    // Also keeps the look at the next character, just below, inside the string.
    if (i + 1 == ACaption.size()) break;  // a final "&" is cut
    if (ACaption[i + 1] == '&')
    {
      texte += '&';
      ++i;
    }
    else if (!marque)
    {
      texte += MARQUEUR_ACCELERATEUR;
      marque = true;
    }
  }
  std::string html;
  const std::size_t p = marque ? texte.find(MARQUEUR_ACCELERATEUR) : std::string::npos;
  if (p == std::string::npos)
    html = HtmlEscapeMultiLine(texte);
  else
  {
    // Escaped piece by piece: the underlined character may itself become an entity.
    const std::size_t suite = p + MARQUEUR_ACCELERATEUR.size();
    const std::string avant = HtmlEscapeMultiLine(texte.substr(0, p));
    if (suite >= texte.size())
      html = avant;
    else
    {
      // The whole UTF-8 character is taken, since splitting an accented letter would leave invalid
      // bytes on both sides of the tag.
      const std::size_t n = LongueurCaractereUtf8(texte, suite);
      html = avant + "<span style=\"text-decoration: underline;\">" + HtmlEscapeMultiLine(texte.substr(suite, n)) +
             "</span>" + HtmlEscapeMultiLine(texte.substr(suite + n));
    }
  }
  ADoc.SetHTMLString("<pre style=\"font-family: Arial;\">" + html + "</pre>");
}

// ---------------------------------------------------------------- TKVBoutonLegendeHtml

TKVBoutonLegendeHtml::TKVBoutonLegendeHtml(QWidget* AParent, bool ARond)
    : QAbstractButton(AParent), TKVControle(this), FRond(ARond), FTargetSize(this),
      FHtml(std::make_unique<THtmlDocument>()), FBuffer(std::make_unique<TBitmap>())
{
  FHtml->SetDocMargin(0);
  FHtml->SetLineSpacing(TypeLineSpacing::lsMemo);
  FHtml->SetCouleursAuto(true);
  InitialiserPoliceStandard(&Font());
  SetParentFont(false);
  AppliquerFont();
  SetStyleElements(seClient);
  SetParentColor(true);
  // The tooltip manager's filter lets events for marked widgets through, which is how event()
  // below gets to answer with the title under the mouse.
  Bulle::MarquerTexteCalcule(this);
  // Moves must arrive with no button held, for the cursor to change over a link.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  const std::int32_t t = ScaleToDPI(TAILLE_INITIALE_CASE);
  resize(t, t);
  // Zero width: no click can hit the caption before the first layout.
  FCaptionRect = Rect(t, 0, t, t);
  // Clicks come as Qt's: a release inside the control, or the space bar.
  QObject::connect(this, &QAbstractButton::clicked, this, [this] { Basculer(); });
}

TKVBoutonLegendeHtml::~TKVBoutonLegendeHtml()
{
  CommencerDestruction();
  // The hook keeps bare pointers to this control and its buffer, so it goes while both still
  // exist.
  FStyleHook.reset();
}

// The document must be rebuilt before Disposer, which measures the document and not FCaption.
void TKVBoutonLegendeHtml::SetCaption(const std::string& ACaption)
{
  FCaption = ACaption;
  DefinirLegendeHtml(FCaption, FHTMLCaption, *FHtml);
  Disposer();
}

// FCaption keeps the text as it was given, so switching the mode reads the same text again in the
// other way.
void TKVBoutonLegendeHtml::SetHTMLCaption(bool AValeur)
{
  FHTMLCaption = AValeur;
  DefinirLegendeHtml(FCaption, FHTMLCaption, *FHtml);
  Disposer();
}

// Zero means no target: with automatic sizing the caption may then use the room up to the parent's
// edge.
void TKVBoutonLegendeHtml::SetTargetWidth(std::int32_t AValeur)
{
  FTargetSize.SetLargeur(AValeur);
  Disposer();
}

void TKVBoutonLegendeHtml::SetTargetHeight(std::int32_t AValeur)
{
  FTargetSize.SetHauteur(AValeur);
  Disposer();
}

void TKVBoutonLegendeHtml::SetAutoSize(bool AValeur)
{
  if (AValeur == FAutoSize) return;
  FAutoSize = AValeur;
  // Switching it off leaves the control at its current size.
  if (FAutoSize) Disposer();
}

void TKVBoutonLegendeHtml::SetAlignment(TAlignment AValeur)
{
  // Two layouts exist: taLeftJustify puts the caption at the left and the box at the right edge;
  // other values count as taRightJustify, with the box first.
  FAlignment = AValeur == taLeftJustify ? taLeftJustify : taRightJustify;
  Disposer();
  update();
}

void TKVBoutonLegendeHtml::SetWordWrap(bool AValeur)
{
  FWordWrap = AValeur;
  Disposer();
}

// Takes the snapshot that the painting reads, so it has to run before a drawing. Returns whether
// the look changed, focus included. Before Construit it does nothing, because the state comes from
// the derived class.
bool TKVBoutonLegendeHtml::ActualiserEtat()
{
  if (!FConstruit) return false;
  TypeEtatDessinControle e;
  e.Coche = EstCoche();
  e.Partiel = EstGrise();
  e.Actif = isEnabled();
  e.Rond = FRond;
  const bool focus = hasFocus();
  const bool change = !(e == FEtat) || focus != FFocusedDrawn;
  FEtat = e;
  FFocusedDrawn = focus;
  return change;
}

// False sends the painting through the style hook, which needs an active theme, an installed hook
// and at least one style element left on. In design mode the control draws itself whatever the
// theme.
bool TKVBoutonLegendeHtml::DessinPropre() const
{
  if (EnEtat(csDesigning)) return true;
  if (!Theme::ThemeActif().empty() && FStyleHook) return StyleElements() == 0;
  return true;
}

// With ADimensionner it measures and resizes the control but does not paint; without it, the size
// stays and the painting is done if the control is visible. Both rectangles are recomputed in
// either mode, relative to the control's top left corner.
void TKVBoutonLegendeHtml::DisposerEtPeindre(TCanvas& ACanvas, bool ADimensionner, TColor AFond, TRect& AGlyphRect,
                                             TRect& ACaptionRect)
{
  QWidget* parent = parentWidget();
  // resize() in step 5 can lead back here through resizeEvent and Disposer; FEnDisposition ends
  // that inner call at once.
  if (EnEtat(csLoading) || EnEtat(csDestroying) || !parent || FEnDisposition) return;
  FEnDisposition = true;
  const std::int32_t ppi = CurrentPPI();
  const auto dpi = [ppi](std::int32_t AValeur) { return ScaleToGivenDPI(AValeur, ppi); };
  const std::int32_t boite = dpi(FRond ? TAILLE_ROND : TAILLE_CARRE), ecart = dpi(ECART_LEGENDE), margeHaut = dpi(MARGE_HAUT_LEGENDE);
  const std::int32_t hauteurMin = dpi(HAUTEUR_MIN_LEGENDE), decalage = dpi(FRond ? DECALAGE_ROND : DECALAGE_CARRE);

  // 1. Room.
  TPadding padding;
  if (TKVControle* p = TKVControle::De(parent)) padding = p->Padding();
  const std::int32_t largeurParent = parent->width(), hauteurParent = parent->height();
  std::int32_t largeur, hauteur;
  // An aligned side belongs to the parent's layout and is taken as it is. Otherwise the room runs
  // to the parent's padding: in a parent 300 wide with a right padding of 5, a control at x 20
  // gets 275, or its current width if larger.
  if (Align() == alTop || Align() == alBottom) largeur = width();
  else if (!ADimensionner) largeur = width();
  else if (TargetWidth() != 0) largeur = TargetWidth();
  else largeur = std::max(width(), largeurParent - x() - padding.Right);
  if (Align() == alLeft || Align() == alRight) hauteur = height();
  else if (!ADimensionner) hauteur = height();
  else if (TargetHeight() != 0) hauteur = TargetHeight();
  else hauteur = std::max(height(), hauteurParent - y() - padding.Bottom);

  // 2. Layout box.
  TFont& police = Font();
  // Without word wrap the box must hold the caption on one line. The length of the HTML times the
  // font height is a generous width: 40 bytes at height 13 give 520. The absolute value is needed
  // because a font height can be negative.
  const std::int32_t longueurHtml = static_cast<std::int32_t>(FHtml->HTMLString().size());
  const TRect boiteLegende = FWordWrap ? Rect(0, 0, largeur, hauteur)
                                       : Rect(0, 0, std::max(largeur, longueurHtml * std::abs(police.Height())), hauteurMin);
  // 3. Fonts and colours.
  ACanvas.Font() = police;
  FHtml->SetColorFont(police.Color());
  FHtml->SetColorBack((StyleElements() & seClient) ? CouleurFondNeutre() : Color());
  FHtml->SetDefaultFont(police.Name(), police.Size(), police.Style());
  // 4. The box and the caption measured beside it.
  AGlyphRect = Rect(0, 0, boite, boite);
  // Before scaling, 12 + 4 for the round box and 11 + 5 for the square one both give 16, so
  // captions of radio buttons and check boxes start in line.
  const std::int32_t debut = boite + decalage;
  const bool avecTexte = !FHtml->HTMLString().empty();
  TRect mesure = Rect(debut, 0, debut, 0);
  if (avecTexte)
  {
    TypeDrawErrors erreurs = 0;
    // At least one pixel of width is offered, even when the control is narrower than its box.
    mesure = FHtml->Draw(ACanvas, Rect(debut, 0, std::max(debut + 1, boiteLegende.Right), boiteLegende.Bottom),
                         static_cast<TypeDrawOptions>(OPTIONS_LEGENDE | DrawOpt(doCalcSize)), erreurs);
  }
  // 5. Size.
  if (ADimensionner)
  {
    // mesure.Right already includes the box and its offset. For the height at 96 DPI, a caption 15
    // high gives 2 + 15 = 17, the minimum, and one 30 high gives 32.
    const std::int32_t w = avecTexte ? mesure.Right + ecart : AGlyphRect.Right;
    const std::int32_t h = std::max(hauteurMin, 2 * margeHaut + mesure.Bottom);
    switch (Align())
    {
      case alTop:
      case alBottom: resize(width(), h); break;
      case alLeft:
      case alRight: resize(w, height()); break;
      case alNone:
      case alCustom: resize(w, h); break;
      // The parent fixes both sides here, so nothing is resized.
      case alClient: break;
    }
  }
  // 6. Caption rectangle, and the box at the right edge for taLeftJustify.
  ACaptionRect = avecTexte ? Rect(mesure.Left - ecart, margeHaut, mesure.Right + ecart, mesure.Bottom + margeHaut)
                           : Rect(debut, 0, debut, height());
  // Placed after the resize, because the box position depends on the final width. The caption
  // keeps its width and starts at 0.
  if (FAlignment == taLeftJustify)
  {
    AGlyphRect = Rect(width() - boite, 0, width(), boite);
    ACaptionRect = Rect(0, ACaptionRect.Top, ACaptionRect.Width(), ACaptionRect.Bottom);
  }
  // 7. Painting.
  if (!ADimensionner && (isVisible() || EnEtat(csDesigning)))
  {
    // clNone leaves the canvas as it is; the style hook has cleared it to transparent beforehand.
    if (AFond != clNone)
    {
      ACanvas.Brush() = TBrush{AFond, bsSolid};
      ACanvas.FillRect(Rect(0, 0, width(), height()));
    }
    // Centres the box on the first line, whatever the number of lines: with a text height of 15, a
    // box of 11 and a caption top of 1, the top is 1 - (11 - 15) / 2 = 3. It never goes above the
    // control.
    const std::int32_t haut = std::max(0, ACaptionRect.Top - (boite - ACanvas.TextHeight("0")) / 2);
    AGlyphRect = Rect(AGlyphRect.Left, haut, AGlyphRect.Right, haut + boite);
    {
      TGraphicsLisse g(ACanvas);
      if (FRond) DrawRadioButton(g, ACanvas, AGlyphRect, FEtat);
      else DrawCheckBox(g, ACanvas, AGlyphRect, FEtat);
    }
    FHtml->SetVCLEnabled(FEtat.Actif);
    if (avecTexte)
    {
      TypeDrawErrors erreurs = 0;
      // The text where it was measured, the gap on both sides.
      FHtml->Draw(ACanvas, Rect(ACaptionRect.Left + ecart, ACaptionRect.Top, ACaptionRect.Right - ecart + 1,
                                ACaptionRect.Bottom + 1), OPTIONS_LEGENDE, erreurs);
    }
    // Dotted frame drawn last, over the caption; without antialiasing its one-pixel dots stay
    // sharp. An empty caption rectangle gets none.
    if (hasFocus() && !ACaptionRect.IsEmpty())
    {
      QPainter& p = ACanvas.Peintre();
      p.save();
      p.setRenderHint(QPainter::Antialiasing, false);
      QPen pointille(EnQColor(police.Color()), 1, Qt::DotLine);
      p.setPen(pointille);
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRect(ACaptionRect.Left, ACaptionRect.Top, ACaptionRect.Width() - 1, ACaptionRect.Height() - 1));
      p.restore();
    }
  }
  FEnDisposition = false;
}

// To be called after a change that can alter the size. It works on the buffer's canvas, which
// gives the measure a font context outside a paint event, and does nothing before Construit or
// during destruction.
void TKVBoutonLegendeHtml::Disposer()
{
  ActualiserEtat();
  if (EnEtat(csDestroying) || !FConstruit) return;
  DisposerEtPeindre(FBuffer->Canvas(), FAutoSize, Color(), FGlyphRect, FCaptionRect);
  update();
}

// For changes of state or focus, which leave the layout as it is: no new measure, just a repaint.
void TKVBoutonLegendeHtml::MettreAJourAffichage()
{
  ActualiserEtat();
  update();
}

void TKVBoutonLegendeHtml::Click()
{
  if (FOnClick) FOnClick(this);
}

void TKVBoutonLegendeHtml::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  if (!DessinPropre())
  {
    FStyleHook->WMPaint(p);
    return;
  }
  ActualiserEtat();
  const double ratio = devicePixelRatioF();
  if (FBuffer->DevicePixelRatio() != ratio) FBuffer->SetDevicePixelRatio(ratio);
  if (FBuffer->Width() != width() || FBuffer->Height() != height()) FBuffer->SetSize(width(), height());
  // Sizing is off here, since a paint event must not resize its own widget. The call also
  // refreshes the caption rectangle that later mouse events test.
  DisposerEtPeindre(FBuffer->Canvas(), false, Color(), FGlyphRect, FCaptionRect);
  p.drawImage(QPoint(0, 0), FBuffer->Image());
}

void TKVBoutonLegendeHtml::resizeEvent(QResizeEvent* AEvenement)
{
  QAbstractButton::resizeEvent(AEvenement);
  Disposer();
}

void TKVBoutonLegendeHtml::changeEvent(QEvent* AEvenement)
{
  QAbstractButton::changeEvent(AEvenement);
  switch (AEvenement->type())
  {
    case QEvent::FontChange:
      // The document takes the font again from its text.
      FHtml->Reset();
      DefinirLegendeHtml(FCaption, FHTMLCaption, *FHtml);
      Disposer();
      break;
    case QEvent::ParentChange:
      // The room left for the caption depends on the parent's size and padding.
      Disposer();
      break;
    case QEvent::EnabledChange:
      MettreAJourAffichage();
      break;
    default:
      break;
  }
}

void TKVBoutonLegendeHtml::focusInEvent(QFocusEvent* AEvenement)
{
  QAbstractButton::focusInEvent(AEvenement);
  MettreAJourAffichage();
}

void TKVBoutonLegendeHtml::focusOutEvent(QFocusEvent* AEvenement)
{
  QAbstractButton::focusOutEvent(AEvenement);
  MettreAJourAffichage();
}

// The caption and the empty room beside it react as the box does.
bool TKVBoutonLegendeHtml::hitButton(const QPoint& APoint) const { return rect().contains(APoint); }

// The result tells whether the handler took the event. Without a handler, or with nothing of the
// document under the point, it is false and the normal click goes on.
bool TKVBoutonLegendeHtml::NotifierNoeuds(const THitNodeEvent& AEvenement, const QPoint& APoint, TShiftBoutons AShift)
{
  if (!AEvenement) return false;
  std::vector<THtmlBlock*> blocs;
  std::vector<THtmlInLine*> inlines;
  FHtml->GetContentsAt(TPoint{APoint.x(), APoint.y()}, blocs, inlines);
  if (blocs.empty() && inlines.empty()) return false;
  return AEvenement(this, AShift, blocs, inlines);
}

// Inline elements are asked before blocks, so the title of a word wins over that of the paragraph
// around it; the first non-empty title is returned.
std::string TKVBoutonLegendeHtml::TitreSous(const QPoint& APoint)
{
  std::vector<THtmlBlock*> blocs;
  std::vector<THtmlInLine*> inlines;
  FHtml->GetContentsAt(TPoint{APoint.x(), APoint.y()}, blocs, inlines);
  for (THtmlInLine* i : inlines)
    if (std::string t = i->Title(); !t.empty()) return t;
  for (THtmlBlock* b : blocs)
    if (std::string t = b->Title(); !t.empty()) return t;
  return {};
}

void TKVBoutonLegendeHtml::mousePressEvent(QMouseEvent* AEvenement)
{
  const QPoint pt = AEvenement->position().toPoint();
  QAbstractButton::mousePressEvent(AEvenement);
  // The release compares its own position with this point to tell a click from a drag.
  FMouseDownPoint = pt;
  // The link under the press, as a move there would have found it.
  FLinkNode = nullptr;
  if (ContientPointLegende(FCaptionRect, pt))
  {
    std::vector<THtmlBlock*> blocs;
    std::vector<THtmlInLine*> inlines;
    FHtml->GetContentsAt(TPoint{pt.x(), pt.y()}, blocs, inlines);
    for (THtmlInLine* i : inlines)
      if (THtmlContent* lien = THtmlDocument::GetAHrefParent(i))
      {
        FLinkNode = lien;
        break;
      }
  }
  NotifierNoeuds(FHitNodeMouseDown, pt, ShiftDeSouris(AEvenement->modifiers(), AEvenement->buttons()));
}

// Over a link or an input element the hand cursor is shown and the move handler is not called;
// elsewhere the cursor is reset and the handler gets the nodes. A move with the button held also
// replaces FLinkNode, so the release acts on the link found last.
void TKVBoutonLegendeHtml::mouseMoveEvent(QMouseEvent* AEvenement)
{
  QAbstractButton::mouseMoveEvent(AEvenement);
  const QPoint pt = AEvenement->position().toPoint();
  std::vector<THtmlBlock*> blocs;
  std::vector<THtmlInLine*> inlines;
  if (ContientPointLegende(FCaptionRect, pt)) FHtml->GetContentsAt(TPoint{pt.x(), pt.y()}, blocs, inlines);
  THtmlContent* lien = nullptr;
  bool cliquable = false;
  for (THtmlInLine* i : inlines)
  {
    if ((lien = THtmlDocument::GetAHrefParent(i))) break;
    cliquable = cliquable || i->InLineType() == hiInput;
  }
  if (lien || cliquable)
  {
    FLinkNode = lien;
    Ecran::AppliquerCurseur(this, crKVClic);
    return;
  }
  FLinkNode = nullptr;
  unsetCursor();
  NotifierNoeuds(FHitNodeMouseMove, pt, ShiftDeSouris(AEvenement->modifiers(), AEvenement->buttons()));
}

void TKVBoutonLegendeHtml::mouseReleaseEvent(QMouseEvent* AEvenement)
{
  const QPoint pt = AEvenement->position().toPoint();
  // On a release Qt's buttons() no longer holds the released button, which is why sbLeft is added
  // below.
  const TShiftBoutons shift = ShiftDeSouris(AEvenement->modifiers(), AEvenement->buttons());
  if (AEvenement->button() == Qt::LeftButton)
  {
    // A link in the caption, or a handler that takes the click: the box stays as it is.
    if (isDown() && TraiterClicLegende(pt, Qt::LeftButton, shift | sbLeft))
    {
      // The base class does not see this release, so the pressed state has to be cleared by hand.
      // As clicked is not emitted, Basculer does not run.
      setDown(false);
      AEvenement->accept();
      return;
    }
    // The base class emits clicked from here when the button is down and the point inside, and
    // that leads to Basculer.
    QAbstractButton::mouseReleaseEvent(AEvenement);
    return;
  }
  QAbstractButton::mouseReleaseEvent(AEvenement);
  TraiterClicLegende(pt, AEvenement->button(), shift);
}

// True means the click is used up and must not change the box. The tests run in order: inside the
// caption, close to the press, then a link under the left button, and last the mouse-up handler.
bool TKVBoutonLegendeHtml::TraiterClicLegende(const QPoint& APoint, Qt::MouseButton ABouton, TShiftBoutons AShift)
{
  if (!ContientPointLegende(FCaptionRect, APoint)) return false;
  // A click, not a drag: within the double-click distance of the press.
  const int d = std::max(2, QApplication::styleHints()->startDragDistance() / 2);
  if (std::abs(APoint.x() - FMouseDownPoint.x()) > d || std::abs(APoint.y() - FMouseDownPoint.y()) > d) return false;
  if (FLinkNode && ABouton == Qt::LeftButton)
  {
    // By default the link opens and the box keeps its state. The handler can refuse the opening
    // through executer, or let the click change the box as well through cocher.
    bool executer = true, cocher = false;
    if (FOnBeforeBrowse) FOnBeforeBrowse(this, FLinkNode, executer, cocher);
    if (executer)
    {
      // Captions may come from the relay: only web and mail addresses are opened.
      try
      {
        OuvrirUrl(FLinkNode->URL());
      }
      catch (const Exception&)
      {
        // Logged and stopped here, because Qt does not support exceptions that leave an event
        // handler. The click still counts as handled according to cocher.
        SignalerExceptionCouranteJournalSysteme("TKVBoutonLegendeHtml.TraiterClicLegende", "lien refusé");
      }
    }
    return !cocher;
  }
  return NotifierNoeuds(FHitNodeMouseUp, APoint, AShift);
}

// Answers tool-tip events itself: the title of the caption element under the mouse comes first,
// then the widget's own tooltip.
bool TKVBoutonLegendeHtml::event(QEvent* AEvenement)
{
  if (AEvenement->type() != QEvent::ToolTip) return QAbstractButton::event(AEvenement);
  auto* aide = static_cast<QHelpEvent*>(AEvenement);
  std::string texte = TitreSous(aide->pos());
  if (texte.empty()) texte = toolTip().toStdString();
  if (texte.empty())
  {
    Bulle::Cacher();
    // An ignored tool-tip event is offered by Qt to the parent widget, which may have a text of
    // its own.
    AEvenement->ignore();
    return true;
  }
  Bulle::Afficher(this, aide->globalPos(), texte, REAFFICHAGE_BULLE_MS);
  return true;
}

// ---------------------------------------------------------------- TKVRadioButton

TKVRadioButton::TKVRadioButton(QWidget* AParent) : TKVBoutonLegendeHtml(AParent, true)
{
  AppliquerStyleHook(this, "TKVRadioButton");
  InstallerStyleHook(std::make_unique<THtmlRadioStyleHook>(this));
  // An unchecked button takes the focus by click but not by Tab; SetChecked gives the checked one
  // both, so Tab stops at the current choice of a group.
  setFocusPolicy(Qt::ClickFocus);
  Construit();
}

// The button is marked first, then its siblings are unchecked, then the click is reported.
// Unchecking returns early, so it neither touches the group nor fires an event, and the calls on
// the siblings go no deeper.
void TKVRadioButton::SetChecked(bool AValeur)
{
  if (AValeur == FChecked) return;
  FChecked = AValeur;
  setFocusPolicy(FChecked ? Qt::StrongFocus : Qt::ClickFocus);
  MettreAJourAffichage();
  if (!FChecked) return;
  if (parentWidget())
    for (QWidget* w : parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    {
      auto* autre = dynamic_cast<TKVRadioButton*>(w);
      if (autre && autre != this && autre->FGroupeIndex == FGroupeIndex) autre->SetChecked(false);
    }
  // Click calls SetChecked(true) again, which returns at once as the value is already set, so
  // OnClick is fired a single time.
  if (!FInternalChange) Click();
}

void TKVRadioButton::SetCheckedSansClic(bool AValeur)
{
  FInternalChange = true;
  try
  {
    SetChecked(AValeur);
  }
  catch (...)
  {
    // Reset on failure too; a flag left on would silence later changes.
    FInternalChange = false;
    throw;
  }
  FInternalChange = false;
}

// A user click never unchecks a radio button; on one already checked it still reports OnClick.
void TKVRadioButton::Basculer() { Click(); }

void TKVRadioButton::Click()
{
  // A click checks the button (its group follows), then reports.
  SetCheckedSansClic(true);
  TKVBoutonLegendeHtml::Click();
}

// ---------------------------------------------------------------- TKVCustomCheckBox

TKVCustomCheckBox::TKVCustomCheckBox(QWidget* AParent) : TKVBoutonLegendeHtml(AParent, false)
{
  AppliquerStyleHook(this, "TKVCustomCheckBox");
  InstallerStyleHook(std::make_unique<THtmlCheckBoxStyleHook>(this));
  Construit();
}

// A change made by code fires OnClick just like a user's click, while setting the current state
// again does nothing. FState is stored first, so the handler reads the new value.
void TKVCustomCheckBox::SetState(TCheckBoxState AValeur)
{
  if (AValeur == FState) return;
  FState = AValeur;
  MettreAJourAffichage();
  Click();
}

// The handler is taken off while the state changes and put back on both ways out; a failure would
// otherwise leave the box without it.
void TKVCustomCheckBox::SetCheckedSansClic(bool AValeur)
{
  TNotifyEvent clic = OnClick();
  SetOnClick(nullptr);
  try
  {
    SetChecked(AValeur);
  }
  catch (...)
  {
    SetOnClick(std::move(clic));
    throw;
  }
  SetOnClick(std::move(clic));
}

// With grayed allowed the cycle is unchecked, grayed, checked, unchecked; without it, unchecked
// and checked alternate. A grayed box goes to checked in both cases.
void TKVCustomCheckBox::Basculer()
{
  switch (FState)
  {
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

// ---------------------------------------------------------------- style hooks

THtmlRadioCheckBoxStyleHook::THtmlRadioCheckBoxStyleHook(TKVBoutonLegendeHtml* AControl)
    : FControl(AControl), FBmpBuffer(&AControl->Buffer())
{
}

// Reached from the control's paintEvent when a theme is active. It draws into the control's own
// buffer, so the ratio and size are adjusted before the clearing, and the state is refreshed
// because Peindre reads the snapshot.
void THtmlRadioCheckBoxStyleHook::WMPaint(QPainter& APainter)
{
  if (!FBmpBuffer) return;
  ActualiserEtat();
  const double ratio = FControl->devicePixelRatioF();
  if (FBmpBuffer->DevicePixelRatio() != ratio) FBmpBuffer->SetDevicePixelRatio(ratio);
  if (FBmpBuffer->Width() != FControl->width() || FBmpBuffer->Height() != FControl->height())
    FBmpBuffer->SetSize(FControl->width(), FControl->height());
  // The parent's styled background shows through what the control leaves clear.
  FBmpBuffer->Image().fill(Qt::transparent);
  Peindre();
  APainter.drawImage(QPoint(0, 0), FBmpBuffer->Image());
}

void THtmlCheckBoxStyleHook::ActualiserEtat() { FControl->ActualiserEtat(); }

void THtmlCheckBoxStyleHook::Peindre() { FControl->PeindreSurFondParent(); }

void THtmlRadioStyleHook::ActualiserEtat() { FControl->ActualiserEtat(); }

void THtmlRadioStyleHook::Peindre() { FControl->PeindreSurFondParent(); }

// The control owns its hook; installing another frees the one before.
void TKVBoutonLegendeHtml::InstallerStyleHook(std::unique_ptr<THtmlRadioCheckBoxStyleHook> AHook)
{
  FStyleHook = std::move(AHook);
}

void TKVBoutonLegendeHtml::Construit()
{
  // The state is read through the derived class: once it exists.
  FConstruit = true;
  ActualiserEtat();
  // Comes after FConstruit is set, since EtatAccessible reports unchecked until then.
  InstallerAccessibilite(this);
}

QAccessible::State TKVBoutonLegendeHtml::EtatAccessible() const
{
  QAccessible::State s;
  s.checkable = true;
  s.checked = FConstruit && EstCoche();
  s.checkStateMixed = FConstruit && EstGrise();
  return s;
}

// Same effect as a user's click on the box, and ignored while the control is disabled.
void TKVBoutonLegendeHtml::ActionAccessible()
{
  if (isEnabled()) Basculer();
}

void TKVBoutonLegendeHtml::PeindreSurFondParent()
{
  // clNone skips the background fill, so what lies behind the control stays visible around the box
  // and caption; the size is left alone.
  DisposerEtPeindre(FBuffer->Canvas(), false, clNone, FGlyphRect, FCaptionRect);
}
