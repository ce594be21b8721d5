#include "console/ui/controls/I_Saisies.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

namespace
{
// Swallows the clicks aimed outside the registered field.
class TFiltreSaisies : public QObject
{
public:
  bool eventFilter(QObject* AObjet, QEvent* AEvent) override;
};

// A left click that ended an input: held back while the input ends, then given to its target,
// so that the click on the next field opens that field's input as any other click would.
struct TClicRetenu
{
  QPointer<QWidget> Cible;
  QPointF Position, PositionGlobale;
  Qt::KeyboardModifiers Modificateurs;
  bool Relache = false;  // its release came (and was held back too)
  bool Libre = false;    // the input it ended is over
  bool Annule = false;   // the input went on (a refused value): the click never happened
};

struct TEtatSaisies
{
  TEtatSaisie Etat = esInit;
  bool ValidationParClavier = false;
  IControleDynamiqueSaisie* Controleur = nullptr;
  // Counted only when the field is not its widget: a widget belongs to the widget tree,
  // and is already gone when its destruction ends the registration.
  TRef<IControleDynamiqueSaisie> Reference;
  QPointer<QWidget> Widget;
  QMetaObject::Connection Surveillance;
  QPointer<QCoreApplication> Application;
  std::unique_ptr<TFiltreSaisies> Filtre;
  TypeFonctionTestEnSaisie Test;
  std::optional<TClicRetenu> Clic;

  ~TEtatSaisies()
  {
    Clic.reset();
    Desinscrire();
  }
  void Desinscrire();
  // The filter stays while a held click waits for its release.
  void RetirerFiltre();
};

bool TestParDefaut();

TEtatSaisies& Etat()
{
  static TEtatSaisies s_etat;
  if (!s_etat.Test) s_etat.Test = TestParDefaut;
  return s_etat;
}

bool TestParDefaut()
{
  TEtatSaisies& e = Etat();
  return e.Controleur && e.Controleur->EnSaisie();
}

void RendreClic();

void TEtatSaisies::Desinscrire()
{
  QObject::disconnect(Surveillance);
  Widget = nullptr;
  Controleur = nullptr;
  Reference = nullptr;
  if (Clic && !Clic->Libre)
  {
    Clic->Libre = true;
    // Given once the loop is back, after the caller of the ended input has read its value.
    if (Clic->Relache && Filtre) QTimer::singleShot(0, Filtre.get(), RendreClic);
  }
  RetirerFiltre();
}

void TEtatSaisies::RetirerFiltre()
{
  if (Clic || Widget) return;
  if (Application && Filtre) Application->removeEventFilter(Filtre.get());
  Application = nullptr;
}

// The held click to its target, press then release, unless the input it ended went on, its
// target went or is no longer to be clicked, or another input opened meanwhile (the caller's
// next one, over that target or elsewhere: the click is not to end it too).
void RendreClic()
{
  TEtatSaisies& e = Etat();
  if (!e.Clic || !e.Clic->Libre || !e.Clic->Relache) return;
  const TClicRetenu clic = *std::exchange(e.Clic, std::nullopt);
  e.RetirerFiltre();
  QWidget* cible = clic.Cible;
  if (clic.Annule || !cible || !cible->isVisible() || !cible->isEnabled()) return;
  if (e.Controleur) return;
  QMouseEvent appui(QEvent::MouseButtonPress, clic.Position, clic.PositionGlobale, Qt::LeftButton, Qt::LeftButton,
                    clic.Modificateurs);
  QCoreApplication::sendEvent(cible, &appui);
  if (!clic.Cible) return;
  QMouseEvent relache(QEvent::MouseButtonRelease, clic.Position, clic.PositionGlobale, Qt::LeftButton, Qt::NoButton,
                      clic.Modificateurs);
  QCoreApplication::sendEvent(clic.Cible, &relache);
}

// Is a click aimed at ACible part of the input in AWidgetSaisie?
bool FaitPartieDeLaSaisie(QWidget* ACible, QWidget* AWidgetSaisie)
{
  if (ACible == AWidgetSaisie) return true;
  // A modal window above the field's form: the field cannot be in input meanwhile.
  QWidget* forme = AWidgetSaisie->window();
  if (!forme->isEnabled()) return true;
  if (QWidget* modale = QApplication::activeModalWidget(); modale && modale != forme) return true;
  // A combo box's drop-down list and the popup menus are part of whatever input opened them.
  QWidget* fenetre = ACible->window();
  if (fenetre->inherits("QComboBoxPrivateContainer") || qobject_cast<QMenu*>(fenetre)) return true;
  return AWidgetSaisie->isAncestorOf(ACible);
}

bool EstUnClic(const QEvent* AEvent)
{
  switch (AEvent->type())
  {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
      return true;
    case QEvent::MouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonRelease:
      // The release of a swallowed right or middle press would still open a menu.
      return static_cast<const QMouseEvent*>(AEvent)->button() != Qt::LeftButton;
    case QEvent::ContextMenu:
      return static_cast<const QContextMenuEvent*>(AEvent)->reason() == QContextMenuEvent::Mouse;
    default:
      return false;
  }
}

bool TFiltreSaisies::eventFilter(QObject* AObjet, QEvent* AEvent)
{
  if (!AObjet->isWidgetType()) return false;
  TEtatSaisies& e = Etat();
  const QEvent::Type genre = AEvent->type();
  const bool appui = genre == QEvent::MouseButtonPress || genre == QEvent::MouseButtonDblClick;
  const auto* souris = appui || genre == QEvent::MouseButtonRelease ? static_cast<const QMouseEvent*>(AEvent) : nullptr;
  const bool gauche = souris && souris->button() == Qt::LeftButton;
  // The release of a held click is held with it, also once its input is over: alone, it would
  // reach a field that opens its input on the release.
  if (e.Clic && !e.Clic->Relache && gauche && genre == QEvent::MouseButtonRelease)
  {
    e.Clic->Relache = true;
    if (e.Clic->Libre) QTimer::singleShot(0, e.Filtre.get(), RendreClic);
    AEvent->accept();
    return true;
  }
  if (!EstUnClic(AEvent)) return false;
  if (!e.Widget) return false;
  auto* cible = static_cast<QWidget*>(AObjet);
  if (!cible->isVisible() || !cible->isEnabled() || FaitPartieDeLaSaisie(cible, e.Widget)) return false;
  if (TSingletonGestionSaisies::EstEnSaisie())
  {
    TSingletonGestionSaisies::SetEtatSaisie(esValidationParClickAilleurs);
    if (gauche && appui && (!e.Clic || (e.Clic->Annule && e.Clic->Relache)))
      e.Clic = TClicRetenu{cible, souris->position(), souris->globalPosition(), souris->modifiers()};
  }
  AEvent->accept();
  return true;
}
}  // namespace

TEtatSaisie TSingletonGestionSaisies::EtatSaisie() { return Etat().Etat; }

void TSingletonGestionSaisies::SetEtatSaisie(TEtatSaisie AEtat)
{
  TEtatSaisies& e = Etat();
  e.Etat = AEtat;
  // The input that a held click ended goes on: that click never happened.
  if (AEtat == esInit && e.Clic && !e.Clic->Libre) e.Clic->Annule = true;
  if (AEtat == esInit) e.ValidationParClavier = false;
  if (AEtat == esValidationParClavier) e.ValidationParClavier = true;
}

bool TSingletonGestionSaisies::ValidationParClavier() { return Etat().ValidationParClavier; }

bool TSingletonGestionSaisies::EstEnSaisie() { return Etat().Test(); }

bool TSingletonGestionSaisies::SortirSiEnSaisie(bool AAbandonner)
{
  const bool enSaisie = EstEnSaisie();
  if (enSaisie) SetEtatSaisie(AAbandonner ? esAnnulation : esValidationParSortirSiEnSaisie);
  return enSaisie;
}

void TSingletonGestionSaisies::AffecterControleDynamiqueSaisie(IControleDynamiqueSaisie* AControle)
{
  TEtatSaisies& e = Etat();
  e.Desinscrire();
  QWidget* widget = AControle ? AControle->Handle() : nullptr;
  if (!AControle) return;
  e.Controleur = AControle;
  if (!widget || dynamic_cast<QWidget*>(AControle) != widget) e.Reference = AControle;
  SetEtatSaisie(esInit);
  if (!widget || !qApp) return;
  e.Widget = widget;
  if (!e.Filtre) e.Filtre = std::make_unique<TFiltreSaisies>();
  if (e.Application != qApp)
  {
    e.Application = qApp;
    qApp->installEventFilter(e.Filtre.get());
  }
  // A field destroyed without unregistering would otherwise leave the mouse swallowed.
  e.Surveillance = QObject::connect(widget, &QObject::destroyed, e.Filtre.get(), [] { Etat().Desinscrire(); });
}

IControleDynamiqueSaisie* TSingletonGestionSaisies::ControleDynamiqueSaisie() { return Etat().Controleur; }

const TypeFonctionTestEnSaisie& TSingletonGestionSaisies::TestEnSaisie() { return Etat().Test; }

void TSingletonGestionSaisies::SetTestEnSaisie(TypeFonctionTestEnSaisie ATest)
{
  Etat().Test = ATest ? std::move(ATest) : TypeFonctionTestEnSaisie(TestParDefaut);
}
