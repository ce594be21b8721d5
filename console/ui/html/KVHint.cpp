/*
 * Measures and paints a tooltip in one pass into an off-screen bitmap, then shows a frameless
 * window that copies that bitmap. The manager's event filter turns a tool-tip event into
 * AfficherBulle, which calls CalcHintRect, then ActivateHintData, which ends in ActivateHint. That
 * order matters, because paintEvent draws what CalcHintRect left in FBitmap and FHintRect. The
 * manager keeps the control, text and delay of the current hint, and two single-shot timers either
 * end it or ask the control for its text again.
 */
#include "console/ui/html/KVHint.h"

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/CouleursQt.h"
#include "platform/gui/Ecran.h"

namespace
{
// Before DPI scaling: the width handed to ExtractKovalinHtml for HTML, and the widest line of
// plain text.
constexpr std::int32_t LARGEUR_BULLE = 450;
constexpr std::int32_t TAILLE_POLICE_BULLE = 8;
// A hint below the cursor leaves room for the arrow.
constexpr std::int32_t DECALAGE_SOUS_CURSEUR = 16;
// How long a hint stays without a move, as Qt's own.
constexpr int DUREE_BULLE_MS = 10000;

// QRect takes a width and a height, so the exclusive Right and Bottom of TRect need no correction:
// 0, 0, 10, 5 becomes 10 by 5 pixels.
QRect EnQRectBulle(const TRect& R) { return QRect(R.Left, R.Top, R.Width(), R.Height()); }
}  // namespace

// ---------------------------------------------------------------- TKVHintCommun

TKVHintCommun::TKVHintCommun(QWidget* AParent)
    : QWidget(AParent, Qt::ToolTip | Qt::FramelessWindowHint), FHtml(std::make_unique<THtmlDocument>()),
      FBitmap(std::make_unique<TBitmap>()),
      FDrawOptions(DrawOpt(doForceFontSize) | DrawOpt(doCompactMode))
{
  FHtml->SetCouleursAuto(true);
  FHtml->SetDocMargin(0);
  // paintEvent fills the whole window itself, so Qt need not erase it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Taking the activation would deactivate the user's window, and the manager hides the hint on
  // WindowDeactivate and FocusOut.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

TKVHintCommun::~TKVHintCommun() = default;

void TKVHintCommun::PreparerPolice(TCanvas& ACanvas)
{
  ACanvas.Font().SetName(QToolTip::font().family().toStdString());
  ACanvas.Font().SetColor(CouleurTexte(true));
  ACanvas.Font().SetSize(TAILLE_POLICE_BULLE);
  ACanvas.Font().SetStyle(0);
}

// Clamped to 1 by 1, so that an empty measure still leaves a surface with a canvas to draw on.
void TKVHintCommun::DimensionnerBitmap(std::int32_t ALargeur, std::int32_t AHauteur)
{
  // A new size is a new surface: its canvas takes the hint's font again.
  FBitmap->SetSize(std::max(1, ALargeur), std::max(1, AHauteur));
  PreparerPolice(FBitmap->Canvas());
}

// Does more than measure: on return FBitmap already holds the painted hint, and FHintRect its
// size.
TRect TKVHintCommun::CalcHintRect(std::int32_t AMaxWidth, const std::string& AHint, const QWidget* AForme)
{
  const QWidget* forme = AForme ? AForme->window() : QApplication::activeWindow();
  if (!forme) return TRect{};
  FMargeH = ScaleToDPI(3);
  FMargeV = ScaleToDPI(1);
  const double ratio = devicePixelRatioF();
  // The surface must have the window's pixel ratio. When it has not, a 1 by 1 bitmap is enough to
  // measure on; its size also differs from the last hint's, which forces a new painting below.
  if (FBitmap->DevicePixelRatio() != ratio || FBitmap->Empty())
  {
    FBitmap->SetDevicePixelRatio(ratio);
    DimensionnerBitmap(1, 1);
  }
  TCanvas& c = FBitmap->Canvas();
  PreparerPolice(c);

  if (IsKovalinHtml(AHint))
  {
    std::int32_t largeur = 0;
    std::string html = ExtractKovalinHtml(AHint, largeur, LARGEUR_BULLE);
    // The document is measured again only for a new text. For the same text, a bitmap that still
    // has the hint's size is still its picture, and is returned as it is.
    if (html != FHtml->HTMLString())
    {
      FHtml->SetHTMLString(std::move(html));
      FHtml->SetColorBack(CouleurArrierePlan());
      FHtml->SetColorFont(CouleurTexte(true));
      FHtml->SetDefaultFont(c.Font().Name(), c.Font().Size(), c.Font().Style());
      FHtml->SetDocMargin(FMargeH);
      const TRect zone = Ecran::ZoneTravail(forme);
      TypeDrawErrors erreurs = 0;
      ++FNombreMesures;
      FHintRect = FHtml->Draw(c, TRect{0, 0, ScaleToDPI(largeur), zone.Height()},
                              static_cast<TypeDrawOptions>(FDrawOptions | DrawOpt(doCalcSize)), erreurs);
    }
    else if (FBitmap->Width() == FHintRect.Width() && FBitmap->Height() == FHintRect.Height())
      return FHintRect;
    DimensionnerBitmap(FHintRect.Width(), FHintRect.Height());
    TypeDrawErrors erreurs = 0;
    ++FNombrePeintures;
    FHtml->Draw(FBitmap->Canvas(), FHintRect, FDrawOptions, erreurs);
    // The space under the last line is cut off.
    FHintRect.Bottom -= FHtml->LineSpacingPx();
    // Copied before the resize below, which gives a new surface. The copy counts in device pixels,
    // rounded up to keep a partial last row or column: 101 pixels at a ratio of 1.25 are 126.25,
    // so 127.
    const QImage peinte = FBitmap->Image().copy(0, 0, static_cast<int>(std::ceil(FHintRect.Width() * ratio)),
                                                 static_cast<int>(std::ceil(FHintRect.Height() * ratio)));
    DimensionnerBitmap(FHintRect.Width(), FHintRect.Height());
    FBitmap->Image() = peinte;
    FBitmap->Image().setDevicePixelRatio(ratio);
    return FHintRect;
  }

  // The bitmap is about to hold plain text. Forgetting the HTML keeps a later hint with the same
  // HTML from taking this picture for its own.
  FHtml->SetHTMLString(std::string());
  const std::int32_t w = std::min(AMaxWidth, ScaleToDPI(LARGEUR_BULLE));
  TRect r{0, 0, w, 0};
  // DT_CALCRECT turns r into the measured size, and the margins are then added on both sides: a
  // text of 200 by 13 with margins of 3 and 1 gives 206 by 15. DT_NOPREFIX keeps "&" as a plain
  // character.
  c.DrawText(AHint, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  r.Right += 2 * FMargeH;
  r.Bottom += 2 * FMargeV;
  DimensionnerBitmap(r.Width(), r.Height());
  TCanvas& d = FBitmap->Canvas();
  d.Brush().Color = CouleurArrierePlan();
  d.FillRect(TRect{0, 0, FBitmap->Width(), FBitmap->Height()});
  TRect texte{r.Left + FMargeH, r.Top + FMargeV, r.Right - FMargeH, r.Bottom - FMargeV};
  d.DrawText(AHint, texte, DT_WORDBREAK | DT_NOPREFIX);
  FHintRect = r;
  return FHintRect;
}

// The flips come first, then the left and top edges, then the cut, so the top left corner stays
// visible. In an area of 1920 by 1080, a hint of 200 by 50 anchored at 1850, 1066 for a cursor at
// 1850, 1050 would end at 2050, 1116; it moves up to 1000..1050 and left to 1650..1850.
TRect TKVHintCommun::PlacerDansZone(TRect ARect, TPoint AAncre, TPoint ACurseur, const TRect& AZone)
{
  const std::int32_t w = ARect.Width(), h = ARect.Height();
  TRect r{AAncre.X, AAncre.Y, AAncre.X + w, AAncre.Y + h};
  if (r.Bottom > AZone.Bottom) r = TRect{r.Left, ACurseur.Y - h, r.Right, ACurseur.Y};
  if (r.Right > AZone.Right) r = TRect{ACurseur.X - w, r.Top, ACurseur.X, r.Bottom};
  if (r.Left < AZone.Left) r = TRect{AZone.Left, r.Top, AZone.Left + w, r.Bottom};
  if (r.Top < AZone.Top) r = TRect{r.Left, AZone.Top, r.Right, AZone.Top + h};
  if (r.Width() > AZone.Width()) r.Right = r.Left + AZone.Width();
  if (r.Height() > AZone.Height()) r.Bottom = r.Top + AZone.Height();
  return r;
}

void TKVHintCommun::ActivateHintData(TRect ARect, const std::string& AHint, std::unique_ptr<TKVHintData> AData,
                                     const QPoint& ACurseur)
{
  const TPoint curseur{ACurseur.x(), ACurseur.y()};
  const TPoint ancre = AData ? TPoint{AData->X(), AData->Y()}
                             : TPoint{curseur.X, curseur.Y + ScaleToDPI(DECALAGE_SOUS_CURSEUR)};
  AData.reset();
  TRect zone = Ecran::ZoneTravail(nullptr);
  // No screen holds the point when the cursor is outside them; the default work area then stands.
  if (QScreen* ecran = QGuiApplication::screenAt(ACurseur))
  {
    const QRect a = ecran->availableGeometry();
    // Built from left plus width, because QRect::right() is one less than the exclusive edge TRect
    // uses.
    zone = TRect{a.left(), a.top(), a.left() + a.width(), a.top() + a.height()};
  }
  ActivateHint(PlacerDansZone(ARect, ancre, curseur, zone), AHint);
}

void TKVHintCommun::ActivateHint(const TRect& ARect, const std::string&)
{
  setGeometry(EnQRectBulle(ARect));
  // The effect is a setting of the whole application, so it is off just while show() runs, and is
  // restored only if it was on.
  const bool animation = QApplication::isEffectEnabled(Qt::UI_AnimateTooltip);
  if (animation) QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
  show();
  // A window already visible at the same place gets no repaint from show(), yet its bitmap may
  // have changed.
  update();
  if (animation) QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, true);
}

bool TKVHintCommun::ShouldHideHint() const
{
  return QThread::currentThread() == qApp->thread();
}

void TKVHintCommun::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), EnQColor(CouleurArrierePlan()));
  const QImage& image = FBitmap->Image();
  const int lb = FHintRect.Width(), hb = FHintRect.Height();
  // A window larger than the hint shows it centred, with the background around it.
  if (lb < width() || hb < height())
    p.drawImage(QPoint((width() - lb) / 2, (height() - hb) / 2), image);
  else
    p.drawImage(QPoint(0, 0), image);
  p.setPen(EnQColor(CouleurTrait()));
  p.setBrush(Qt::NoBrush);
  // A one-pixel outline covers one pixel more than the rectangle's size, hence the minus one.
  p.drawRect(QRect(0, 0, width() - 1, height() - 1));
}

// ---------------------------------------------------------------- THintManager

THintManager::THintManager()
{
  QPalette p = QToolTip::palette();
  p.setColor(QPalette::ToolTipBase, Qt::white);
  QToolTip::setPalette(p);
  FMinuterieReaffichage.setSingleShot(true);
  QObject::connect(&FMinuterieReaffichage, &QTimer::timeout, this, [this] { Reafficher(); });
  FMinuterieFin.setSingleShot(true);
  QObject::connect(&FMinuterieFin, &QTimer::timeout, this, [this] { CacherBulle(); });
  qApp->installEventFilter(this);
  Bulle::DefinirAfficheur(this);
}

THintManager::~THintManager()
{
  // Another displayer may have been registered since; that one is left in place.
  if (Bulle::Afficheur() == this) Bulle::DefinirAfficheur(nullptr);
  if (qApp) qApp->removeEventFilter(this);
}

bool THintManager::BulleVisible() const { return FFenetre && FFenetre->isVisible(); }

void THintManager::AfficherBulle(QWidget* AControle, const QPoint& APositionGlobale, const std::string& ATexte,
                                 std::int32_t AReaffichageMs)
{
  if (ATexte.empty())
  {
    CacherBulle();
    return;
  }
  if (!FFenetre) FFenetre = std::make_unique<TKVHintCommun>();
  // Compared before the fields below take the new values. A repeat restarts the ten seconds and
  // updates the delay, without measuring or moving the window.
  const bool memeBulle = BulleVisible() && FControle == AControle && FTexte == ATexte;
  FControle = AControle;
  FTexte = ATexte;
  FReaffichageMs = AReaffichageMs;
  FMinuterieFin.start(DUREE_BULLE_MS);
  if (memeBulle) return;  // already there: it does not follow the cursor
  const TRect zone = Ecran::ZoneTravail(AControle);
  const TRect r = FFenetre->CalcHintRect(zone.Width(), ATexte, AControle);
  if (r.IsEmpty())
  {
    CacherBulle();
    return;
  }
  FFenetre->ActivateHintData(r, ATexte, nullptr, APositionGlobale);
}

// Forgets the control and text as well as hiding the window, so the same hint asked for again is
// shown afresh.
void THintManager::CacherBulle()
{
  FMinuterieReaffichage.stop();
  FMinuterieFin.stop();
  FControle = nullptr;
  FTexte.clear();
  if (FFenetre && FFenetre->ShouldHideHint()) FFenetre->hide();
}

// Sends the control a tool-tip event at the current cursor position, so that it can answer with
// the text for that spot. The control may have been destroyed meanwhile; FControle is then null.
void THintManager::Reafficher()
{
  if (!FControle || !BulleVisible()) return;
  const QPoint global = QCursor::pos();
  QHelpEvent aide(QEvent::ToolTip, FControle->mapFromGlobal(global), global);
  QApplication::sendEvent(FControle, &aide);
}

bool THintManager::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  switch (AEvenement->type())
  {
    case QEvent::ToolTip:
    {
      auto* w = qobject_cast<QWidget*>(AObjet);
      // A widget marked as computing its own text must receive the event itself.
      if (!w || Bulle::TexteCalcule(w)) break;
      const std::string texte = w->toolTip().toStdString();
      // No text: Qt's own handling (the event goes on to the parent).
      if (texte.empty()) break;
      AfficherBulle(w, static_cast<QHelpEvent*>(AEvenement)->globalPos(), texte, 0);
      return true;
    }
    case QEvent::MouseMove:
      if (!BulleVisible()) break;
      if (AObjet == FControle)
      {
        // Each move restarts the delay, so the text is asked for again once the mouse has rested
        // that long.
        if (FReaffichageMs > 0) FMinuterieReaffichage.start(FReaffichageMs);
      }
      else if (AObjet->isWidgetType() && AObjet != FFenetre.get())
        CacherBulle();
      break;
    case QEvent::Leave:
      if (BulleVisible() && AObjet == FControle) CacherBulle();
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::WindowDeactivate:
    case QEvent::FocusOut:
      // The hint goes, but the event still reaches its target, since the filter returns false.
      if (BulleVisible()) CacherBulle();
      break;
    default:
      break;
  }
  return false;
}
