/*
 * Gives a Qt widget alignment to its parent's edges, anchors, size limits, colours and fonts taken
 * from a parent, timers and posted messages. Each control has a filter object that watches the
 * widget and its parent and turns their events into layout calls. Setters such as SetAlign and
 * SetMargins lead to AlignerControles, which first moves the anchored children of a widget, then
 * places the aligned ones in the space left. FEnAlignement on the container and FPlaceParParent on
 * the control being placed keep that pass from starting itself again.
 */
#include "console/ui/controls/KVControle.h"

#include <QBasicTimer>
#include <QCoreApplication>
#include <QEvent>
#include <QTimerEvent>
#include <QFont>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/gui/Ecran.h"
#include "platform/gui/CouleursQt.h"

KV_CLASSE_IMPL(TKVControle)

// Sees the control's own resizes, parent changes and visibility, and its parent's
// resizes: the layout follows them.
namespace
{
// A private message of a control, posted to its filter object.
class TEvenementMessage : public QEvent
{
public:
  static QEvent::Type Genre()
  {
    // Registered once, at the first call: registerEventType returns a new number each time, and
    // customEvent must compare with the one the messages carry.
    static const auto g = static_cast<QEvent::Type>(QEvent::registerEventType());
    return g;
  }
  TEvenementMessage(std::uint32_t AMessage, std::intptr_t AParametre)
      : QEvent(Genre()), Message(AMessage), Parametre(AParametre)
  {
  }
  const std::uint32_t Message;
  const std::intptr_t Parametre;
};
}  // namespace

// Serves as event filter, timer owner and receiver of messages for one control. It is a child of
// the widget, but the control's destructor deletes it earlier, so FControle stays valid for as
// long as the filter exists.
class TFiltreControle : public QObject
{
public:
  TFiltreControle(TKVControle* AControle, QWidget* AWidget) : QObject(AWidget), FControle(AControle)
  {
    AWidget->installEventFilter(this);
  }

  void EcouterParent(QWidget* AParent)
  {
    if (FParent == AParent) return;
    if (FParent) FParent->removeEventFilter(this);
    FParent = AParent;
    if (AParent) AParent->installEventFilter(this);
  }

  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override
  {
    // False lets the event go on to the widget, as on the last line: the filter watches and
    // consumes nothing.
    if (FControle->EnEtat(csDestroying)) return false;
    const QEvent::Type t = AEvenement->type();
    if (AObjet == FControle->Widget())
    {
      if (t == QEvent::Resize)
        TKVControle::AlignerControles(FControle->Widget());
      else if (t == QEvent::ParentChange)
      {
        FControle->EcouterParent();
        // The new parent's size becomes the reference before the layout runs; otherwise the
        // difference between the two parents would move the control as if one parent had been
        // resized.
        FControle->NoterAncres();
        FControle->RealignerParent();
      }
      else if (t == QEvent::ShowToParent || t == QEvent::HideToParent)
        FControle->RealignerParent();
    }
    else if (AObjet == FParent && t == QEvent::Resize && !TKVControle::De(FParent.data()))
    {
      // A plain parent: its KV controls lay it out themselves.
      FControle->SuivreAncres();
      if (FControle->Align() != alNone) TKVControle::AlignerControles(FParent);
    }
    return false;
  }

  void DemarrerMinuterie(std::uint32_t AIdentifiant, std::int32_t AIntervalleMs)
  {
    // Starting a timer that runs already restarts its interval. It then fires again and again
    // until stopped, so a handler that wants one call must stop it.
    FMinuteries[AIdentifiant].start(AIntervalleMs, this);
  }
  void ArreterMinuterie(std::uint32_t AIdentifiant)
  {
    auto it = FMinuteries.find(AIdentifiant);
    if (it != FMinuteries.end()) it->second.stop();
  }
  bool MinuterieActive(std::uint32_t AIdentifiant) const
  {
    auto it = FMinuteries.find(AIdentifiant);
    return it != FMinuteries.end() && it->second.isActive();
  }

protected:
  void timerEvent(QTimerEvent* AEvenement) override
  {
    for (const auto& [ident, minuterie] : FMinuteries)
      if (minuterie.timerId() == AEvenement->timerId())
      {
        // The walk ends right after the handler, which may itself start or stop timers of this
        // map.
        if (!FControle->EnEtat(csDestroying)) FControle->SurMinuterie(ident);
        return;
      }
  }
  void customEvent(QEvent* AEvenement) override
  {
    if (AEvenement->type() != TEvenementMessage::Genre() || FControle->EnEtat(csDestroying)) return;
    const auto* m = static_cast<TEvenementMessage*>(AEvenement);
    FControle->SurMessage(m->Message, m->Parametre);
  }

private:
  TKVControle* FControle;
  // Becomes null when the parent is destroyed, so EcouterParent does not take the filter off a
  // dead widget.
  QPointer<QWidget> FParent;
  std::map<std::uint32_t, QBasicTimer> FMinuteries;
};

TKVControle::TKVControle(QWidget* AWidget)
    : TObjetInterfacable(false), FWidget(AWidget), FFiltre(new TFiltreControle(this, AWidget))
{
  // A parent passed to the widget's constructor was set before the filter existed, and no
  // ParentChange event tells of it.
  EcouterParent();
}

// The filter goes first: the widget part outlives this one and must not reach it.
TKVControle::~TKVControle() { delete FFiltre; }

// Crosses from the widget to its TKVControle base; null for a plain Qt widget or a null pointer.
TKVControle* TKVControle::De(QWidget* AWidget) { return dynamic_cast<TKVControle*>(AWidget); }

namespace
{
// Plain widgets in between are skipped: a control on a scroll box's content takes its colour and
// font from the box, two levels further up.
TKVControle* ControleParent(QWidget* AWidget)
{
  for (QWidget* p = AWidget->parentWidget(); p; p = p->parentWidget())
    if (TKVControle* c = TKVControle::De(p)) return c;
  return nullptr;
}
}  // namespace

// Asks upwards until a control has a colour of its own, is a window or has no KV control above it.
TColor TKVControle::Color() const
{
  if (FCouleurParent && !FWidget->isWindow())
    if (TKVControle* parent = ControleParent(FWidget)) return parent->Color();
  return FCouleur;
}

void TKVControle::SetParentColor(bool AValeur)
{
  FCouleurParent = AValeur;
  if (!AValeur) return;
  // Back to the parent's: the widget inherits its palette's background again.
  QPalette p = FWidget->palette();
  p.setColor(QPalette::Window, FWidget->parentWidget() ? FWidget->parentWidget()->palette().color(QPalette::Window)
                                                      : QPalette().color(QPalette::Window));
  p.setResolveMask(p.resolveMask() & ~(quint64(1) << QPalette::Window));
  FWidget->setPalette(p);
  FWidget->update();
}

// While the parent's font is followed, each call copies it over FFont. A change made through the
// reference lasts only if AppliquerFont comes before the next call.
TFont& TKVControle::Font()
{
  if (FPoliceParent && !FWidget->isWindow())
    if (TKVControle* parent = ControleParent(FWidget)) FFont = parent->Font();
  return FFont;
}

void TKVControle::SetParentFont(bool AValeur)
{
  FPoliceParent = AValeur;
  if (AValeur) FWidget->setFont(QFont());
}

void TKVControle::SetColor(TColor ACouleur)
{
  FCouleurParent = false;
  FCouleur = ACouleur;
  QPalette p = FWidget->palette();
  p.setColor(QPalette::Window, EnQColor(ACouleur));
  FWidget->setPalette(p);
  FWidget->update();
}

void TKVControle::SetParentBackground(bool AValeur)
{
  FFondParent = AValeur;
  FWidget->setAutoFillBackground(!AValeur);
}

// Ends the following of the parent's font. The colour goes to the WindowText role only, so a
// control that draws with another role, like the list box with Text, sets it separately.
void TKVControle::AppliquerFont()
{
  FPoliceParent = false;
  FWidget->setFont(FFont.EnQFont());
  QPalette p = FWidget->palette();
  p.setColor(QPalette::WindowText, EnQColor(FFont.Color()));
  FWidget->setPalette(p);
}

std::int32_t TKVControle::CurrentPPI() const { return Ecran::PixelsPerInchDe(FWidget); }

std::int32_t TKVControle::Left() const { return FWidget->x(); }
std::int32_t TKVControle::Top() const { return FWidget->y(); }

namespace
{
// A limit of 0 or less means none. The minimum is applied last and wins over a smaller maximum:
// 100 with a minimum of 80 and a maximum of 60 gives 60, then 80.
std::int32_t Borner(std::int32_t AValeur, std::int32_t AMin, std::int32_t AMax)
{
  if (AMax > 0) AValeur = std::min(AValeur, AMax);
  if (AMin > 0) AValeur = std::max(AValeur, AMin);
  return AValeur;
}
}  // namespace

void TKVControle::SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight)
{
  FWidget->setGeometry(ALeft, ATop, Borner(AWidth, FContraintes.MinWidth, FContraintes.MaxWidth),
                       Borner(AHeight, FContraintes.MinHeight, FContraintes.MaxHeight));
  // A placement from outside makes the parent's present size the new reference for the anchors and
  // lays the parent out again. One made by the layout does neither, or it would call itself.
  if (!FPlaceParParent)
  {
    NoterAncres();
    RealignerParent();
  }
}

void TKVControle::SetAlign(TAlign AAlign)
{
  FAlign = AAlign;
  RealignerParent();
}

void TKVControle::SetAlignWithMargins(bool AValeur)
{
  FAvecMarges = AValeur;
  RealignerParent();
}

void TKVControle::SetMargins(const TMargins& AMarges)
{
  const TMargins avant = FMarges;
  FMarges = AMarges;
  // These two are measured by AlignerControles, not set by the caller, so the earlier values are
  // kept.
  FMarges.ControlWidth = avant.ControlWidth;
  FMarges.ControlHeight = avant.ControlHeight;
  RealignerParent();
}

void TKVControle::SetPadding(const TPadding& APadding)
{
  FPadding = APadding;
  AlignerControles(FWidget);
}

void TKVControle::SetAnchors(TAnchors AAncres)
{
  FAncres = AAncres;
  NoterAncres();
}

void TKVControle::SetConstraints(const TSizeConstraints& AContraintes)
{
  FContraintes = AContraintes;
  // Passes the present size through the new limits.
  SetBounds(Left(), Top(), FWidget->width(), FWidget->height());
}

void TKVControle::SetAutoSize(bool AValeur)
{
  FAutoSize = AValeur;
  AlignerControles(FWidget);
}

void TKVControle::DemarrerMinuterie(std::uint32_t AIdentifiant, std::int32_t AIntervalleMs)
{
  FFiltre->DemarrerMinuterie(AIdentifiant, AIntervalleMs);
}

void TKVControle::ArreterMinuterie(std::uint32_t AIdentifiant) { FFiltre->ArreterMinuterie(AIdentifiant); }

bool TKVControle::MinuterieActive(std::uint32_t AIdentifiant) const { return FFiltre->MinuterieActive(AIdentifiant); }

void TKVControle::PosterMessage(std::uint32_t AMessage, std::intptr_t AParametre)
{
  // Posted events die with their receiver: a control destroyed first never sees it.
  QCoreApplication::postEvent(FFiltre, new TEvenementMessage(AMessage, AParametre));
}

void TKVControle::EcouterParent() { FFiltre->EcouterParent(FWidget->parentWidget()); }

void TKVControle::RealignerParent()
{
  if (QWidget* parent = FWidget->parentWidget()) AlignerControles(parent);
}

void TKVControle::NoterAncres()
{
  QWidget* parent = FWidget->parentWidget();
  if (!parent) return;
  FLargeurParent = parent->width();
  FHauteurParent = parent->height();
}

void TKVControle::SuivreAncres()
{
  QWidget* parent = FWidget->parentWidget();
  if (!parent || FAlign != alNone) return;
  // Measured from the last size noted. For a parent going from 400 to 500 wide, dl is 100: a
  // control 200 wide at x = 150 becomes 300 wide with both anchors, moves to 250 with the right
  // one only, and to 200 with neither.
  const std::int32_t dl = parent->width() - FLargeurParent, dh = parent->height() - FHauteurParent;
  if (dl == 0 && dh == 0) return;
  std::int32_t x = FWidget->x(), y = FWidget->y(), l = FWidget->width(), h = FWidget->height();
  // Anchored to both edges the control stretches; to the far one only, it moves; to
  // neither, it keeps its place relative to the middle.
  if ((FAncres & akRight) && (FAncres & akLeft))
    l += dl;
  else if (FAncres & akRight)
    x += dl;
  else if (!(FAncres & akLeft))
    x += dl / 2;
  if ((FAncres & akBottom) && (FAncres & akTop))
    h += dh;
  else if (FAncres & akBottom)
    y += dh;
  else if (!(FAncres & akTop))
    y += dh / 2;
  // Noted by hand, as SetBounds skips NoterAncres under FPlaceParParent; without it the same
  // change would be added again in the next pass.
  FLargeurParent = parent->width();
  FHauteurParent = parent->height();
  FPlaceParParent = true;
  SetBounds(x, y, l, h);
  FPlaceParParent = false;
}

// Lays out the direct children of a widget, which may be a plain one: it then has no padding, no
// automatic size and no FEnAlignement.
void TKVControle::AlignerControles(QWidget* AParent)
{
  if (!AParent) return;
  TKVControle* conteneur = De(AParent);
  if (conteneur && (conteneur->EnEtat(csDestroying) || conteneur->FEnAlignement)) return;
  std::vector<TKVControle*> controles;
  // A hidden control takes no room and its noted parent size stays old. When it is shown,
  // RealignerParent brings it in again and its anchors catch up with the whole change.
  for (QObject* o : AParent->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow())
      if (TKVControle* c = De(w); c && !c->EnEtat(csDestroying) && (!w->isHidden() || c->EnEtat(csDesigning)))
        controles.push_back(c);
  if (conteneur) conteneur->FEnAlignement = true;
  for (TKVControle* c : controles) c->SuivreAncres();

  const TPadding padding = conteneur ? conteneur->FPadding : TPadding{};
  TRect reste = Rect(padding.Left, padding.Top, AParent->width() - padding.Right, AParent->height() - padding.Bottom);
  // The order decides who gets the corners. In 400 by 300, a top control 50 high and a bottom one
  // 30 high take the full width; a left one 100 wide gets the 220 between them, and the client the
  // remaining 300 by 220.
  for (TAlign genre : {alTop, alBottom, alLeft, alRight, alClient})
  {
    std::vector<TKVControle*> alignes;
    for (TKVControle* c : controles)
      if (c->FAlign == genre) alignes.push_back(c);
    // Controls of one kind keep their order along their edge (ties: child order).
    std::stable_sort(alignes.begin(), alignes.end(), [genre](TKVControle* A, TKVControle* B) {
      const QRect a = A->FWidget->geometry(), b = B->FWidget->geometry();
      switch (genre)
      {
        case alTop: return a.top() < b.top();
        // Bottom and right are filled from the far edge inwards, so the control reaching furthest
        // comes first. As the present position decides, moving a control past its neighbour
        // changes their order.
        case alBottom: return a.top() + a.height() > b.top() + b.height();
        case alLeft: return a.left() < b.left();
        case alRight: return a.left() + a.width() > b.left() + b.width();
        default: return false;
      }
    });
    for (TKVControle* c : alignes)
    {
      const TMargins m = c->FAvecMarges ? c->FMarges : TMargins{0, 0, 0, 0};
      const std::int32_t l = c->FWidget->width(), h = c->FWidget->height();
      TRect r;
      switch (genre)
      {
        case alTop:
          r = Rect(reste.Left + m.Left, reste.Top + m.Top, reste.Right - m.Right, reste.Top + m.Top + h);
          break;
        case alBottom:
          r = Rect(reste.Left + m.Left, reste.Bottom - m.Bottom - h, reste.Right - m.Right, reste.Bottom - m.Bottom);
          break;
        case alLeft:
          r = Rect(reste.Left + m.Left, reste.Top + m.Top, reste.Left + m.Left + l, reste.Bottom - m.Bottom);
          break;
        case alRight:
          r = Rect(reste.Right - m.Right - l, reste.Top + m.Top, reste.Right - m.Right, reste.Bottom - m.Bottom);
          break;
        default:
          r = Rect(reste.Left + m.Left, reste.Top + m.Top, reste.Right - m.Right, reste.Bottom - m.Bottom);
          break;
      }
      // For a plain parent this flag alone keeps SetBounds from starting another pass over the
      // same children.
      c->FPlaceParParent = true;
      // Margins wider than the space left give a negative size, which becomes 0: 80 left with
      // margins of 50 and 50 gives -20.
      c->SetBounds(r.Left, r.Top, std::max(r.Width(), 0), std::max(r.Height(), 0));
      c->FPlaceParParent = false;
      // The space taken is the control's size after its constraints; the margins keep it.
      const QRect g = c->FWidget->geometry();
      if (c->FAvecMarges)
      {
        c->FMarges.ControlWidth = g.width();
        c->FMarges.ControlHeight = g.height();
      }
      switch (genre)
      {
        case alTop: reste.Top = g.top() + g.height() + m.Bottom; break;
        case alBottom: reste.Bottom = g.top() - m.Top; break;
        case alLeft: reste.Left = g.left() + g.width() + m.Right; break;
        case alRight: reste.Right = g.left() - m.Left; break;
        // A client control takes nothing away, so several of them get the same rectangle.
        default: break;
      }
    }
  }
  // The anchors count from this size the next time the parent changes.
  for (TKVControle* c : controles) c->NoterAncres();

  // Without visible children the container keeps its size instead of shrinking to its padding.
  if (conteneur && conteneur->FAutoSize && !controles.empty())
  {
    std::int32_t droite = 0, bas = 0;
    for (TKVControle* c : controles)
    {
      const TMargins m = c->FAvecMarges ? c->FMarges : TMargins{0, 0, 0, 0};
      const QRect g = c->FWidget->geometry();
      droite = std::max(droite, g.left() + g.width() + m.Right);
      bas = std::max(bas, g.top() + g.height() + m.Bottom);
    }
    // Called with FEnAlignement still set, so the container's own resize does not start a second
    // pass inside this one. A child at 10, 90 wide, with a right margin of 5 reaches 105; a right
    // padding of 8 makes the container 113 wide.
    conteneur->SetBounds(conteneur->Left(), conteneur->Top(), droite + padding.Right, bas + padding.Bottom);
  }
  if (conteneur) conteneur->FEnAlignement = false;
}
