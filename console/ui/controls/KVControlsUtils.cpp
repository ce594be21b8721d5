/*
 * Works on Qt widgets from outside, reading alignment, margins and padding from TKVControle where
 * a widget is one and taking no alignment and zero margins for a plain widget. The one lasting
 * state is a shared list of forms: an event filter or a direct call appends to it, and the search
 * for the form in front reads it from the main form upward. The two size functions call each other
 * to go down nested containers. Restacking sets the tab order, moves the controls, then hands over
 * to TKVControle::AlignerControles. The inspection functions at the end only read the widgets.
 */
#include "console/ui/controls/KVControlsUtils.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

#include "console/ui/controls/KVControle.h"
#include "console/ui/forms/I_KVForm.h"
#include "console/ui/panels/I_ClientRectAtypique.h"
#include "console/ui/panels/KVFrame.h"
#include "platform/gui/Ecran.h"

namespace
{
// The forms in the order they were last shown, raised or activated.
std::vector<QPointer<QWidget>>& OrdreFormes()
{
  // The list owns no form: a QPointer turns null when its widget is destroyed, so readers must
  // expect null entries until the next noting removes them.
  static std::vector<QPointer<QWidget>> ordre;
  return ordre;
}

// One filter can serve many forms because it keeps no state and acts on the object it is handed.
// The isWindow test keeps events of child widgets out of the list.
class TSuiviPremierPlan : public QObject
{
public:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override
  {
    const QEvent::Type t = AEvenement->type();
    if (t == QEvent::Show || t == QEvent::WindowActivate || t == QEvent::ZOrderChange)
      if (auto* w = qobject_cast<QWidget*>(AObjet); w && w->isWindow()) NoterFormePremierPlan(w);
    // False lets the event go on to the form, which still has to handle it.
    return false;
  }
};

bool EstModale(QWidget* AForme)
{
  // A form that implements IKVForm answers for itself; Qt's own modal flag decides just for other
  // windows.
  if (auto* f = dynamic_cast<IKVForm*>(AForme)) return f->EstModale();
  return AForme->isModal();
}

bool EstFormeEcran(QWidget* AForme)
{
  // Compares pointers without dereferencing AForme, so it can run before the widget is asked
  // anything.
  const QWidgetList formes = QApplication::topLevelWidgets();
  return std::find(formes.begin(), formes.end(), AForme) != formes.end();
}

TMargins MargesDe(const TKVControle* AControle)
{
  // The zeros must be written out, since a default TMargins has 3 on each side.
  return AControle && AControle->AlignWithMargins() ? AControle->Margins() : TMargins{0, 0, 0, 0};
}

TAlign AlignDe(const QWidget* AWidget)
{
  const TKVControle* c = TKVControle::De(const_cast<QWidget*>(AWidget));
  return c ? c->Align() : alNone;
}

bool AClientRectAtypique(QWidget* AWidget, TRect& ARect)
{
  // Cross-cast from the widget to an interface it may also implement. ARect is left untouched when
  // the answer is false.
  auto* a = dynamic_cast<IClientRectAtypique*>(AWidget);
  if (!a) return false;
  ARect = a->GetClientRectAtypique();
  return true;
}
}  // namespace

bool DonnerFocusSiPossible(QWidget* AControle)
{
  if (!AControle) return false;
  if (!AControle->hasFocus())
  {
    const TKVControle* c = TKVControle::De(AControle);
    // A plain widget has no component state and counts as live; a control being destroyed or
    // designed is never given the focus.
    const bool vivant = !c || !(c->EnEtat(csDestroying) || c->EnEtat(csDesigning));
    if (vivant && AControle->isVisible() && AControle->isEnabled() && AControle->focusPolicy() != Qt::NoFocus)
      AControle->setFocus(Qt::OtherFocusReason);
  }
  // Read again rather than assumed: setFocus in a window that is not active does not give the
  // focus at once, and the answer is then false.
  return AControle->hasFocus();
}

void NoterFormePremierPlan(QWidget* AForme)
{
  auto& ordre = OrdreFormes();
  // Removing the form before appending keeps it in the list at most once. With A, B, C noted,
  // noting A again gives B, C, A. Entries of destroyed forms go in the same pass.
  std::erase_if(ordre, [AForme](const QPointer<QWidget>& w) { return !w || w == AForme; });
  ordre.emplace_back(AForme);
}

QObject* SuiviPremierPlan()
{
  // Held through a pointer, so no static destructor runs on this QObject at program exit.
  static TSuiviPremierPlan* suivi = new TSuiviPremierPlan();
  return suivi;
}

QWidget* GetFichePremierPlan(QWidget* AExclue)
{
  QWidget* principale = Ecran::FormePrincipale();
  // The null test comes first and guards the rest. A form qualifies when it is a top-level widget,
  // visible, modal and not the excluded one.
  auto compte = [AExclue](QWidget* w) {
    return w && w != AExclue && EstFormeEcran(w) && w->isVisible() && EstModale(w);
  };
  if (principale)
  {
    // The main form is the starting answer and each qualifying form noted after it replaces it, so
    // the last one wins. With F1, main, F2, F3 noted and all the others modal and visible, the
    // answer is F3; F1 is passed over because it was noted before the main form.
    QWidget* resultat = principale;
    const auto& ordre = OrdreFormes();
    auto it = std::find(ordre.begin(), ordre.end(), principale);
    // Before the main form was ever noted, every noted form counts as above it.
    for (it = it == ordre.end() ? ordre.begin() : it + 1; it != ordre.end(); ++it)
      if (compte(*it)) resultat = *it;
    // Qt's active modal widget overrides the choice made from the list, provided it passes the
    // same tests.
    if (QWidget* modale = QApplication::activeModalWidget(); modale != resultat && compte(modale)) resultat = modale;
    return resultat;
  }
  // Without a main form the noted order is not used: the active window is tried first.
  if (QWidget* active = QApplication::activeWindow(); compte(active)) return active;
  // A modal form just shown is activated by the window system later: meanwhile it is the
  // application's active modal widget.
  if (QWidget* modale = QApplication::activeModalWidget(); compte(modale)) return modale;
  return nullptr;
}

QWidget* ProprietairePremierPlan() { return GetFichePremierPlan(nullptr); }

void RendreVisibleDansParents(QWidget* AControle)
{
  if (!AControle) return;
  // Goes from the innermost parent outward, so inner containers have already scrolled when an
  // outer one is asked to show the control.
  for (QWidget* p = AControle->parentWidget(); p; p = p->parentWidget())
  {
    // A hidden ancestor is skipped, but the walk goes on above it.
    if (!p->isVisible()) continue;
    if (auto* zone = qobject_cast<QScrollArea*>(p))
      zone->ensureWidgetVisible(AControle);
    else if (auto* frame = dynamic_cast<TKVCustomFrame*>(p))
      frame->RendreVisible(AControle);
  }
}

// Heights of top and bottom children add up, as do widths of left and right ones; the client child
// fills the middle, and free children count by how far they reach. Sizes are the children's
// current ones, so the result depends on the layout at the time of the call.
TSize CalculerTailleMinimale(QWidget* AConteneur, bool ARecursive)
{
  if (!AConteneur) return TSize{};
  std::int32_t haut = 0, bas = 0, gauche = 0, droite = 0;
  std::int32_t w = 0, h = 0, cw = 0, ch = 0;
  std::int32_t libreDroite = 0, libreBas = 0;
  bool libres = false;
  for (QWidget* enfant : AConteneur->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
  {
    // isVisibleTo ignores whether the container itself is shown, so a size can be computed before
    // it appears; children hidden on their own account take no room.
    if (enfant->isWindow() || !enfant->isVisibleTo(AConteneur)) continue;
    const TKVControle* c = TKVControle::De(enfant);
    const TMargins m = MargesDe(c);
    const std::int32_t largeur = enfant->width() + m.Left + m.Right;
    const std::int32_t hauteur = enfant->height() + m.Top + m.Bottom;
    const TAlign a = AlignDe(enfant);
    TSize imbrique{};
    const bool avecEnfants = ARecursive && !enfant->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty();
    // The nested size includes the child's own margins, like largeur and hauteur, so they can be
    // compared. For an edge child it only widens the cross direction; the thickness stays the
    // current one.
    if (avecEnfants) imbrique = TailleMinimaleAvecMarges(enfant, true);
    switch (a)
    {
      case alTop:
      case alBottom:
        (a == alTop ? haut : bas) += hauteur;
        w = largeur;
        if (avecEnfants) w = std::max(w, imbrique.cx);
        break;
      case alLeft:
      case alRight:
        (a == alLeft ? gauche : droite) += largeur;
        h = hauteur;
        if (avecEnfants) h = std::max(h, imbrique.cy);
        break;
      case alClient:
        cw = largeur;
        ch = hauteur;
        if (avecEnfants)
        {
          cw = std::max(cw, imbrique.cx);
          ch = std::max(ch, imbrique.cy);
        }
        break;
      default:
        // Unaligned and custom-aligned children count by their right and bottom edges, without
        // margins.
        libres = true;
        libreDroite = std::max(libreDroite, enfant->x() + enfant->width());
        libreBas = std::max(libreBas, enfant->y() + enfant->height());
        break;
    }
  }
  TSize taille;
  // Take a top child 200 by 30, a left child 50 by 100 and a client child 120 by 80. The width is
  // max(200, 50 + 120) = 200. Both directions are used, so the height is 30 + max(100, 80) = 130.
  // Without the left child it would be 30 + 80 = 110.
  taille.cx = std::max(w, gauche + cw + droite);
  if (haut + bas == 0 || gauche + droite == 0)
    taille.cy = std::max(h, haut + ch + bas);
  else
    taille.cy = haut + std::max(h, ch) + bas;
  if (libres)
  {
    TRect atypique;
    // Free children are placed from the widget's corner, so the offset of a special client area is
    // taken off: a child ending at 150 with Left at 10 needs 140.
    if (AClientRectAtypique(AConteneur, atypique))
    {
      libreDroite -= atypique.Left;
      libreBas -= atypique.Top;
    }
    taille.cx = std::max(taille.cx, std::max(w, libreDroite));
    taille.cy = std::max(taille.cy, std::max(h, libreBas));
  }
  return taille;
}

TSize TailleMinimaleAvecMarges(QWidget* AConteneur, bool ARecursive)
{
  TSize taille = CalculerTailleMinimale(AConteneur, ARecursive);
  if (const TKVControle* c = TKVControle::De(AConteneur))
  {
    // Margins count only if the container aligns with them; padding always counts. A plain widget
    // keeps the bare size.
    const TMargins m = MargesDe(c);
    const TPadding& p = c->Padding();
    taille.cx += m.Left + m.Right + p.Left + p.Right;
    taille.cy += m.Top + m.Bottom + p.Top + p.Bottom;
  }
  return taille;
}

// Validates the set, works out the starting edge, chains the tab order, then places the controls
// one by one. Null or parentless entries are dropped, not refused.
std::int32_t OrdonnerControlesAlignes(const std::vector<QWidget*>& AControles)
{
  std::vector<QWidget*> liste;
  for (QWidget* w : AControles)
    if (w && w->parentWidget()) liste.push_back(w);
  if (liste.empty()) return 0;
  QWidget* parent = liste.front()->parentWidget();
  const TAlign align = AlignDe(liste.front());
  // The first control sets the parent and alignment the others must share. Plain widgets read as
  // unaligned, so they are refused too.
  for (QWidget* w : liste)
    if (w->parentWidget() != parent || AlignDe(w) != align || !TKVControle::De(w)) return 0;
  if (align == alNone || align == alClient || align == alCustom) return 0;

  // p is the running edge in the parent's coordinates. A special client rectangle replaces the
  // padding; bottom and right start from the far side, so a parent 300 high with bottom padding 5
  // starts at 295.
  std::int32_t p = 0;
  TRect atypique;
  const bool aAtypique = AClientRectAtypique(parent, atypique);
  const TPadding padding = TKVControle::De(parent) ? TKVControle::De(parent)->Padding() : TPadding{};
  switch (align)
  {
    case alTop: p = aAtypique ? atypique.Top : padding.Top; break;
    case alBottom: p = aAtypique ? atypique.Bottom : parent->height() - padding.Bottom; break;
    case alLeft: p = aAtypique ? atypique.Left : padding.Left; break;
    default: p = aAtypique ? atypique.Right : parent->width() - padding.Right; break;
  }

  // The tab order: the visible windowed controls follow one another from the place of
  // the first of them in the focus chain.
  std::vector<QWidget*> tabulation;
  for (QWidget* w : liste)
    if (w->isVisibleTo(parent) && w->focusPolicy() != Qt::NoFocus) tabulation.push_back(w);
  if (!tabulation.empty())
  {
    // base is the first control of the set met in the focus chain after the parent. The widget
    // just before it is kept as the anchor, so the group stays at its place among the other
    // controls.
    QWidget* base = nullptr;
    for (QWidget* w = parent->nextInFocusChain(); w && w != parent && !base; w = w->nextInFocusChain())
      if (std::find(tabulation.begin(), tabulation.end(), w) != tabulation.end()) base = w;
    QWidget* avant = base ? base->previousInFocusChain() : nullptr;
    if (avant && !avant->isWindow() && std::find(tabulation.begin(), tabulation.end(), avant) == tabulation.end())
      QWidget::setTabOrder(avant, tabulation.front());
    for (std::size_t i = 1; i < tabulation.size(); ++i)
    {
      QWidget::setTabOrder(tabulation[i - 1], tabulation[i]);
      if (tabulation[i - 1]->nextInFocusChain() == tabulation[i]) continue;
      // Qt does not move a control after the last one of the window's chain: a
      // transient control at the end lets it, then goes.
      auto* relais = new QWidget(parent);
      relais->setFocusPolicy(Qt::StrongFocus);
      QWidget::setTabOrder(tabulation[i - 1], tabulation[i]);
      delete relais;
    }
  }

  // The positions first, then one alignment that keeps them.
  for (QWidget* w : liste)
  {
    // Hidden controls are not moved and do not advance p, so they leave no gap.
    if (!w->isVisibleTo(parent)) continue;
    const TMargins m = MargesDe(TKVControle::De(w));
    // With margins of 3 and height 20, a top stack starting at 0 puts the first control at 3 and
    // moves p to 26, so the next lands at 29. A bottom stack starting at 300 puts it at 277 and
    // moves p to 274. Only right alignment can reach the default case.
    switch (align)
    {
      case alTop:
        w->move(w->x(), p + m.Top);
        p = w->y() + w->height() + m.Bottom;
        break;
      case alBottom:
        w->move(w->x(), p - w->height() - m.Bottom);
        p = w->y() - m.Top;
        break;
      case alLeft:
        w->move(p + m.Left, w->y());
        p = w->x() + w->width() + m.Right;
        break;
      default:
        w->move(p - w->width() - m.Right, w->y());
        p = w->x() - m.Left;
        break;
    }
  }
  TKVControle::AlignerControles(parent);
  return p;
}

std::string ChaineHeritage(const QObject* AObjet, const std::string& AStop)
{
  if (!AObjet) return {};
  // For a QPushButton and a stop at QWidget the result is "QPushButton > QAbstractButton". The
  // object's own class is always written, even when it is the stop; a stop outside the lineage
  // lets the walk reach the root.
  const QMetaObject* m = AObjet->metaObject();
  std::string resultat = m->className();
  if (resultat == AStop) return resultat;
  for (m = m->superClass(); m && AStop != m->className(); m = m->superClass()) resultat += std::string(" > ") + m->className();
  return resultat;
}

std::string ChaineHeritage(const TObject* AObjet, const std::string& AStop)
{
  if (!AObjet) return {};
  // Same walk over the object model's own class records instead of Qt's meta-objects.
  TClass c = AObjet->ClassType();
  std::string resultat = c->Nom;
  if (resultat == AStop) return resultat;
  for (c = c->ClasseParente(); c && AStop != c->Nom; c = c->ClasseParente()) resultat += std::string(" > ") + c->Nom;
  return resultat;
}

bool EstVisibleEcran(const QWidget* AControle) { return AControle && AControle->isVisible(); }

bool EtatIncoherent(const QWidget* AControle)
{
  if (!AControle) return false;
  // The control's own states against what the widget shows.
  const bool activePropre = !AControle->testAttribute(Qt::WA_ForceDisabled);
  // isHidden reports the widget's own state, while isVisible also depends on its ancestors.
  const bool visiblePropre = !AControle->isHidden();
  const bool parentMontre = !AControle->parentWidget() || AControle->parentWidget()->isVisible();
  const bool parentActif = !AControle->parentWidget() || AControle->parentWidget()->isEnabled();
  // Compared only under an enabled parent, because a disabled parent rightly disables its
  // children; the visible state below is likewise compared only when the parent is shown.
  if (!AControle->isWindow() && parentActif && AControle->isEnabled() != activePropre) return true;
  return parentMontre && AControle->isVisible() != visiblePropre;
}

bool RectangleEcranVisible(const QWidget* AControle, TRect& ARect)
{
  // Cleared before the tests, so a refused call leaves an empty rectangle and not the caller's old
  // values.
  ARect = TRect();
  if (!AControle || !AControle->isVisible()) return false;
  QSize taille = AControle->size();
  if (auto* zone = qobject_cast<const QScrollArea*>(AControle))
  {
    // A bar's maximum is the part of the content that does not fit: a viewport 200 high over
    // content 500 high has a maximum of 300, and 200 + 300 gives back 500.
    taille = zone->viewport()->size();
    if (zone->verticalScrollBar()->isVisible())
      taille.setHeight(taille.height() + zone->verticalScrollBar()->maximum());
    if (zone->horizontalScrollBar()->isVisible())
      taille.setWidth(taille.width() + zone->horizontalScrollBar()->maximum());
  }
  else if (auto* frame = dynamic_cast<const TKVCustomFrame*>(AControle))
  {
    // Its client area, as wide (tall) as its range where a bar shows.
    const QScrollBar* h = frame->BarreHorizontale();
    const QScrollBar* v = frame->BarreVerticale();
    const bool avecH = h->isVisibleTo(frame), avecV = v->isVisibleTo(frame);
    // A direction without a bar takes the frame's size less the other bar: 300 wide with a
    // vertical bar of 17 gives 283.
    taille = QSize(avecH ? frame->PorteeHorizontale() : frame->width() - (avecV ? v->width() : 0),
                   avecV ? frame->PorteeVerticale() : frame->height() - (avecH ? h->height() : 0));
  }
  const QPoint o = AControle->mapToGlobal(QPoint(0, 0));
  ARect = Rect(o.x(), o.y(), o.x() + taille.width(), o.y() + taille.height());
  return true;
}

bool DepasseDuParent(const QWidget* AControle)
{
  // Both rectangles are compared in screen coordinates, against the parent's full scrolled extent.
  // The comparisons are strict, so a control ending exactly on the parent's edge does not
  // overflow.
  if (!AControle || !AControle->isVisible() || !AControle->parentWidget()) return false;
  TRect parent;
  if (!RectangleEcranVisible(AControle->parentWidget(), parent)) return false;
  const QPoint o = AControle->mapToGlobal(QPoint(0, 0));
  return o.x() < parent.Left || o.y() < parent.Top || o.x() + AControle->width() > parent.Right ||
         o.y() + AControle->height() > parent.Bottom;
}
