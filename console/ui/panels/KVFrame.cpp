/*
 * A container that scrolls by moving its child widgets itself, and a skinned variant that adds
 * callbacks for its creation, loading, showing and destruction. A child's move, resize, showing or
 * hiding posts a message, whose handling recomputes the scroll ranges and places the bars. A bar's
 * change of value then shifts the children by its difference from FDecalage, the offset already
 * applied to them. FMiseAJourBarres is raised during both steps so that the moves they cause do
 * not ask for another update. A resize also starts a timer that leads to the post-resize
 * notification.
 */
#include "console/ui/panels/KVFrame.h"

#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

#include "console/ui/draw/KVDPI.h"
#include "console/ui/skin/KVSkinData.h"
#include "console/ui/skin/KVSkinnable.h"
#include "console/ui/skin/TypeJeuCouleur.h"

KV_CLASSE_IMPL(TKVCustomFrame)
KV_CLASSE_IMPL(TKVSkinFrame)

namespace
{
// Identifier of the post-resize timer.
constexpr std::uint32_t MINUTERIE_POST_RESIZE = 1;
// What one wheel turn scrolls, in pixels.
constexpr std::int32_t CRAN_MOLETTE_FRAME = 120;

std::int32_t EpaisseurBarre() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

// The scroll code of a scroll bar's action; false for none.
bool CodeDefilement(int AAction, TScrollCode& ACode)
{
  switch (AAction)
  {
    case QAbstractSlider::SliderSingleStepSub: ACode = scLineUp; return true;
    case QAbstractSlider::SliderSingleStepAdd: ACode = scLineDown; return true;
    case QAbstractSlider::SliderPageStepSub: ACode = scPageUp; return true;
    case QAbstractSlider::SliderPageStepAdd: ACode = scPageDown; return true;
    case QAbstractSlider::SliderMove: ACode = scTrack; return true;
    case QAbstractSlider::SliderToMinimum: ACode = scTop; return true;
    case QAbstractSlider::SliderToMaximum: ACode = scBottom; return true;
    default: return false;
  }
}
}  // namespace

TKVCustomFrame::TKVCustomFrame(QWidget* AParent) : QWidget(AParent), TKVControle(this)
{
  InstallerAccessibilite(this);
  FBarreH = new QScrollBar(Qt::Horizontal, this);
  FBarreV = new QScrollBar(Qt::Vertical, this);
  for (QScrollBar* b : {FBarreH, FBarreV})
  {
    b->hide();
    b->setRange(0, 0);
    // The content follows valueChanged alone; the other two signals go to SurActionBarre for the
    // scroll handlers, where -1 stands for the release of the slider.
    connect(b, &QAbstractSlider::valueChanged, this, [this] { DefilerContenu(); });
    connect(b, &QAbstractSlider::actionTriggered, this, [this, b](int AAction) { SurActionBarre(b, AAction); });
    connect(b, &QAbstractSlider::sliderReleased, this, [this, b] { SurActionBarre(b, -1); });
  }
  PreparerControleSkin(this, TousStyleElements);
  InitialiserPoliceStandard(&Font());
  AppliquerFont();
  SetParentBackground(false);
  SetColor(CouleurFondNeutre());
}

TKVCustomFrame::~TKVCustomFrame() { CommencerDestruction(); }

void TKVCustomFrame::SetShowCaption(const std::string& ATexte)
{
  FShowCaption = ATexte;
  update();
}

void TKVCustomFrame::SetShowCaptionFormat(TypePCaptionFormat AFormat)
{
  FShowCaptionFormat = AFormat;
  update();
}

void TKVCustomFrame::SetShowCaptionHAlign(TAlignment AAlign)
{
  FShowCaptionHAlign = AAlign;
  update();
}

void TKVCustomFrame::SetShowCaptionVAlign(TVerticalAlignment AAlign)
{
  FShowCaptionVAlign = AAlign;
  update();
}

void TKVCustomFrame::SetAutoScroll(bool AValeur)
{
  FAutoScroll = AValeur;
  MettreAJourBarres();
}

void TKVCustomFrame::SetPortees(std::int32_t AHorizontale, std::int32_t AVerticale)
{
  // Automatic scrolling has to go off first, or MettreAJourBarres would overwrite the given ranges
  // with computed ones.
  FAutoScroll = false;
  FPorteeH = std::max(AHorizontale, 0);
  FPorteeV = std::max(AVerticale, 0);
  MettreAJourBarres();
}

void TKVCustomFrame::CalculerPortees()
{
  // A control counts where it stays put when the frame grows: left (top) aligned, or
  // anchored to the left (top) edge only; those aligned on the far edge add their size.
  std::int32_t h = 0, v = 0, margeH = 0, margeV = 0;
  for (QObject* o : children())
  {
    auto* w = qobject_cast<QWidget*>(o);
    // isHidden is used rather than visibility so that a shown child still counts while the frame
    // itself is hidden.
    if (!w || EstBarre(w) || w->isWindow() || w->isHidden()) continue;
    TKVControle* c = TKVControle::De(w);
    const TAlign align = c ? c->Align() : alNone;
    const TAnchors ancres = c ? c->Anchors() : TAnchors(akLeft | akTop);
    const QRect g = w->geometry();
    // Positions are those of the scrolled content, so the offset is added back to get a stable
    // range: a control 300 wide, at x = -40 after scrolling by 40, still reaches 40 - 40 + 300 =
    // 300.
    if (align == alLeft || (align == alNone && (ancres & (akLeft | akRight)) == akLeft))
      h = std::max(h, FDecalage.X + g.x() + g.width());
    else if (align == alRight)
      margeH += g.width();
    if (align == alTop || (align == alNone && (ancres & (akTop | akBottom)) == akTop))
      v = std::max(v, FDecalage.Y + g.y() + g.height());
    else if (align == alBottom)
      margeV += g.height();
  }
  // Far-edge controls need room beyond the others: a reach of 300 and a right-aligned control of
  // 50 give a range of 350.
  FPorteeH = h + margeH;
  FPorteeV = v + margeV;
}

void TKVCustomFrame::MettreAJourBarres()
{
  // Setting a bar's range can change its value and so move the children; the flag stops that from
  // starting a nested update.
  if (FMiseAJourBarres || EnEtat(csDesigning) || EnEtat(csDestroying)) return;
  FMiseAJourBarres = true;
  if (FAutoScroll) CalculerPortees();
  const bool h = width() < FPorteeH, v = height() < FPorteeV;
  const std::int32_t e = EpaisseurBarre();
  // A visible bar shortens the other one and the view by its thickness. With a width of 200, a
  // range of 300 and a vertical bar of 16, the page is 184 and the horizontal bar runs from 0 to
  // 116.
  const std::int32_t largeur = width() - (v ? e : 0), hauteur = height() - (h ? e : 0);
  const auto placer = [](QScrollBar* ABarre, bool AVisible, const QRect& ARect, std::int32_t APortee,
                         std::int32_t APage) {
    if (!AVisible)
    {
      ABarre->hide();
      ABarre->setRange(0, 0);  // back to the origin
      return;
    }
    ABarre->setGeometry(ARect);
    ABarre->setPageStep(std::max(APage, 1));
    ABarre->setSingleStep(std::max(APage / 10, 1));
    ABarre->setRange(0, std::max(0, APortee - APage));
    ABarre->show();
    // Children added since the last update would otherwise cover the bar.
    ABarre->raise();
  };
  placer(FBarreH, h, QRect(0, height() - e, largeur, e), FPorteeH, largeur);
  placer(FBarreV, v, QRect(width() - e, 0, e, hauteur), FPorteeV, hauteur);
  FMiseAJourBarres = false;
}

void TKVCustomFrame::DefilerContenu()
{
  // A hidden bar counts as position 0, which brings the content back to its origin on that axis.
  const TPoint voulu{FBarreH->isVisibleTo(this) ? FBarreH->value() : 0, FBarreV->isVisibleTo(this) ? FBarreV->value() : 0};
  // Only the difference is applied: going from 40 to 100 moves each child 60 pixels to the left.
  const std::int32_t dx = voulu.X - FDecalage.X, dy = voulu.Y - FDecalage.Y;
  if (dx == 0 && dy == 0) return;
  FDecalage = voulu;
  // The previous value is restored at the end, not simply cleared, because setRange in
  // MettreAJourBarres can lead here while its own update is still running.
  const bool enCours = FMiseAJourBarres;
  FMiseAJourBarres = true;  // moving the content changes no range
  // Hidden children move as well, so that they are at the right place once shown.
  for (QObject* o : children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !EstBarre(w) && !w->isWindow()) w->move(w->x() - dx, w->y() - dy);
  FMiseAJourBarres = enCours;
  update();
}

void TKVCustomFrame::SurActionBarre(QScrollBar* ABarre, int AAction)
{
  const TScrollEvent& evenement = ABarre == FBarreH ? FOnScrollHorizontal : FOnScrollVertical;
  if (!evenement) return;
  TScrollCode code = scPosition;
  // A release keeps scPosition; an action without a scroll code is not reported.
  if (AAction >= 0 && !CodeDefilement(AAction, code)) return;
  // Qt tells the action before the slider moves: the position given is the one it goes to.
  std::int32_t position = ABarre->sliderPosition();
  evenement(this, code, position);
  position &= 0xFFFF;
  if (position != ABarre->sliderPosition()) ABarre->setSliderPosition(position);
}

void TKVCustomFrame::RendreVisible(QWidget* AControle)
{
  // mapTo needs the frame to be an ancestor of the control.
  if (!AControle || !isAncestorOf(AControle)) return;
  const QRect r(AControle->mapTo(this, QPoint(0, 0)), AControle->size());
  // Coordinates are relative to the view, so a negative start lies before it. With a view of 200,
  // a control from 250 to 300 scrolls by min(100, 250) = 100 and ends at the far edge; one from 50
  // to 400 scrolls by min(200, 50) = 50 only, which keeps its start in sight.
  const auto ajuster = [](QScrollBar* ABarre, std::int32_t ADebut, std::int32_t AFin, std::int32_t AVue) {
    if (!ABarre->isVisibleTo(ABarre->parentWidget())) return;
    if (ADebut < 0)
      ABarre->setValue(ABarre->value() + ADebut);
    else if (AFin > AVue)
      ABarre->setValue(ABarre->value() + std::min(AFin - AVue, ADebut));
  };
  // QRect::right is the last pixel inside the rectangle, hence the + 1 to get the end.
  ajuster(FBarreH, r.left(), r.right() + 1, FBarreH->pageStep());
  ajuster(FBarreV, r.top(), r.bottom() + 1, FBarreV->pageStep());
}

bool TKVCustomFrame::event(QEvent* AEvenement)
{
  switch (AEvenement->type())
  {
    case QEvent::ChildAdded:
      // The frame follows its controls' geometry for its scroll ranges.
      if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(AEvenement)->child()); w && !EstBarre(w))
        w->installEventFilter(this);
      break;
    case QEvent::ChildRemoved:
      // Posted rather than done at once, since the removed child may be in the middle of its
      // destruction.
      if (!EnEtat(csDestroying)) PosterMessage(MESSAGE_BARRES);
      break;
    default:
      break;
  }
  return QWidget::event(AEvenement);
}

bool TKVCustomFrame::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  // The filter stays installed on a child moved to another parent; the parent test discards its
  // events.
  if (AObjet->parent() == this && !EstBarre(AObjet) && !EnEtat(csDestroying))
    switch (AEvenement->type())
    {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::ShowToParent:
      case QEvent::HideToParent:
        // Moves made by DefilerContenu or during a bar update are skipped here, otherwise each
        // scroll step would ask for a new computation.
        if (!FMiseAJourBarres) PosterMessage(MESSAGE_BARRES);
        break;
      default:
        break;
    }
  return QWidget::eventFilter(AObjet, AEvenement);
}

void TKVCustomFrame::wheelEvent(QWheelEvent* AEvenement)
{
  // QWidget's own handler ignores the event, which lets the code below take it when scrolling by
  // wheel is on.
  QWidget::wheelEvent(AEvenement);
  if (AEvenement->isAccepted() || !FDefilementMolette || !FBarreV->isVisibleTo(this)) return;
  const int cran = AEvenement->angleDelta().y();
  if (cran == 0) return;
  // Only the sign of the turn counts, so each event scrolls by the same step; setValue keeps the
  // result within the bar's range.
  FBarreV->setValue(FBarreV->value() + (cran < 0 ? CRAN_MOLETTE_FRAME : -CRAN_MOLETTE_FRAME));
  AEvenement->accept();
}

void TKVCustomFrame::DoPostResize()
{
  if (FOnPostResize) FOnPostResize(this);
}

void TKVCustomFrame::PaintCaption(TCanvas& ACanvas)
{
  if (FShowCaption.empty())
  {
    FCaptionRect = TRect();
    return;
  }
  ACanvas.Font() = Font();
  ACanvas.Font().SetPixelsPerInch(logicalDpiY());
  DessinerLibelle(ACanvas, Color(), Rect(0, 0, width(), height()), FShowCaption, FShowCaptionHAlign,
                  FShowCaptionVAlign, FShowCaptionFormat, FCaptionRect);
}

void TKVCustomFrame::paintEvent(QPaintEvent* AEvenement)
{
  QWidget::paintEvent(AEvenement);
  TCanvas canvas(this);
  PaintCaption(canvas);
}

void TKVCustomFrame::resizeEvent(QResizeEvent* AEvenement)
{
  QWidget::resizeEvent(AEvenement);
  MettreAJourBarres();
  // The timer only fires once the queue is idle: a burst of sizes gives one notification.
  if (!EnEtat(csLoading)) DemarrerMinuterie(MINUTERIE_POST_RESIZE, 1);
}

void TKVCustomFrame::showEvent(QShowEvent* AEvenement)
{
  QWidget::showEvent(AEvenement);
  if (MinuterieActive(MINUTERIE_POST_RESIZE))
  {
    // A resize still waiting for its timer is notified on showing, and the timer is stopped so
    // that it is not notified twice.
    ArreterMinuterie(MINUTERIE_POST_RESIZE);
    DoPostResize();
  }
}

void TKVCustomFrame::SurMessage(std::uint32_t AMessage, std::intptr_t)
{
  if (AMessage == MESSAGE_BARRES) MettreAJourBarres();
}

void TKVCustomFrame::SurMinuterie(std::uint32_t AIdentifiant)
{
  if (AIdentifiant != MINUTERIE_POST_RESIZE) return;
  // Stopped before the notification: a handler that resizes the frame can then start the timer
  // again without losing it.
  ArreterMinuterie(MINUTERIE_POST_RESIZE);
  DoPostResize();
}

TKVSkinFrame::TKVSkinFrame(QWidget* AParent, TKVSkinData* ASkinData, TEvenementsSkinFrame AEvenements)
    : TKVCustomFrame(AParent),
      TDelegationSkinnable(this),
      FOnCreate(std::move(AEvenements.OnCreate)),
      FOnPostInitSkinData(std::move(AEvenements.OnPostInitSkinData))
{
  SetName({});
  // Installed before the skin data is set and initialised below, so that the callback is in place
  // for both; OnCreate comes last, once they are done.
  KVSkinInformations()->SetOnInitialiseSkinData([this](TKVSkinData* ADonnees) {
    if (FOnPostInitSkinData) FOnPostInitSkinData(ADonnees);
  });
  if (ASkinData) KVSkinInformations()->SetKVSkinData(ASkinData);
  InitSkinData();
  if (FOnCreate) FOnCreate();
}

TKVSkinFrame::~TKVSkinFrame()
{
  CommencerDestruction();
  // Called from the destructor's body, while the frame's members and child widgets still exist.
  if (FOnDestroy) FOnDestroy();
}

void TKVSkinFrame::Loaded()
{
  // Loading ends before the handler runs, so a resize it makes does start the post-resize timer.
  ExclureEtat(csLoading);
  if (FOnLoaded) FOnLoaded();
}

void TKVSkinFrame::DoShowingChanged()
{
  if (FOnShowingChanged) FOnShowingChanged();
}

bool TKVSkinFrame::event(QEvent* AEvenement)
{
  // The base goes first: on Show, a pending post-resize notification is therefore given before
  // DoShowingChanged.
  const bool resultat = TKVCustomFrame::event(AEvenement);
  switch (AEvenement->type())
  {
    case QEvent::ParentChange:
      // Put on an already skinned form or panel, the frame takes its skin data now.
      if (ComponentState() == 0) KVSkinInformations()->InitSiNecessaire();
      break;
    case QEvent::Show:
    case QEvent::Hide:
      if (!EnEtat(csDestroying)) DoShowingChanged();
      break;
    default:
      break;
  }
  return resultat;
}
