#include "console/ui/controls/I_Saisies.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace
{
// Swallows the clicks aimed outside the registered field.
class TFiltreSaisies : public QObject
{
public:
  bool eventFilter(QObject* AObjet, QEvent* AEvent) override;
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

  ~TEtatSaisies() { Desinscrire(); }
  void Desinscrire();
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

void TEtatSaisies::Desinscrire()
{
  QObject::disconnect(Surveillance);
  if (Application && Filtre) Application->removeEventFilter(Filtre.get());
  Application = nullptr;
  Widget = nullptr;
  Controleur = nullptr;
  Reference = nullptr;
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
  if (!EstUnClic(AEvent) || !AObjet->isWidgetType()) return false;
  TEtatSaisies& e = Etat();
  if (!e.Widget) return false;
  auto* cible = static_cast<QWidget*>(AObjet);
  if (!cible->isVisible() || !cible->isEnabled() || FaitPartieDeLaSaisie(cible, e.Widget)) return false;
  if (TSingletonGestionSaisies::EstEnSaisie()) TSingletonGestionSaisies::SetEtatSaisie(esValidationParClickAilleurs);
  AEvent->accept();
  return true;
}
}  // namespace

TEtatSaisie TSingletonGestionSaisies::EtatSaisie() { return Etat().Etat; }

void TSingletonGestionSaisies::SetEtatSaisie(TEtatSaisie AEtat)
{
  TEtatSaisies& e = Etat();
  e.Etat = AEtat;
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
  e.Application = qApp;
  qApp->installEventFilter(e.Filtre.get());
  // A field destroyed without unregistering would otherwise leave the mouse swallowed.
  e.Surveillance = QObject::connect(widget, &QObject::destroyed, e.Filtre.get(), [] { Etat().Desinscrire(); });
}

IControleDynamiqueSaisie* TSingletonGestionSaisies::ControleDynamiqueSaisie() { return Etat().Controleur; }

const TypeFonctionTestEnSaisie& TSingletonGestionSaisies::TestEnSaisie() { return Etat().Test; }

void TSingletonGestionSaisies::SetTestEnSaisie(TypeFonctionTestEnSaisie ATest)
{
  Etat().Test = ATest ? std::move(ATest) : TypeFonctionTestEnSaisie(TestParDefaut);
}
