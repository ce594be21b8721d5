#include "console/ui/controls/ControleAccessible.h"

#include <QAccessibleWidget>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace
{
IControleAccessible* Controle(QObject* AObjet) { return dynamic_cast<IControleAccessible*>(AObjet); }

class TAccessibleLigne;

// The drawn control: its widget's geometry and focus, its own role, name and action.
class TAccessibleControle final : public QAccessibleWidget
{
public:
  explicit TAccessibleControle(QWidget* AWidget) : QAccessibleWidget(AWidget, Controle(AWidget)->RoleAccessible()) {}
  ~TAccessibleControle() override
  {
    for (const QAccessible::Id id : FLignes)
      if (id != 0 && QAccessible::accessibleInterface(id)) QAccessible::deleteAccessibleInterface(id);
  }

  // Asked each time: a form embedded or shown as a window is not the same thing.
  QAccessible::Role role() const override { return Controle(widget())->RoleAccessible(); }
  QString text(QAccessible::Text AGenre) const override
  {
    if (AGenre == QAccessible::Name && widget()->accessibleName().isEmpty())
      return QString::fromStdString(Controle(widget())->NomAccessible());
    return QAccessibleWidget::text(AGenre);
  }
  QAccessible::State state() const override
  {
    QAccessible::State s = QAccessibleWidget::state();
    const QAccessible::State propre = Controle(widget())->EtatAccessible();
    s.selected |= propre.selected;
    s.checked |= propre.checked;
    s.checkable |= propre.checkable;
    s.pressed |= propre.pressed;
    s.selectable |= propre.selectable;
    return s;
  }
  QStringList actionNames() const override
  {
    const QAccessible::Role r = role();
    if (r == QAccessible::PushButton || r == QAccessible::PageTab || r == QAccessible::CheckBox)
      return {pressAction()};
    return QAccessibleWidget::actionNames();
  }
  void doAction(const QString& AAction) override
  {
    if (AAction == pressAction() && widget()->isEnabled())
      Controle(widget())->ActionAccessible();
    else
      QAccessibleWidget::doAction(AAction);
  }
  // The rows of a list, then the child widgets shown (a hidden control is nothing to a reader).
  int childCount() const override { return Lignes() + static_cast<int>(EnfantsVisibles().size()); }
  QAccessibleInterface* child(int AIndex) const override;
  int indexOfChild(const QAccessibleInterface* AEnfant) const override;

  int Lignes() const { return static_cast<int>(TexteLignes().size()); }
  std::string Ligne(int AIndex) const
  {
    const std::vector<std::string>& lignes = TexteLignes();
    return AIndex >= 0 && AIndex < static_cast<int>(lignes.size()) ? lignes[static_cast<std::size_t>(AIndex)] : std::string();
  }

  std::vector<QWidget*> EnfantsVisibles() const
  {
    std::vector<QWidget*> enfants;
    for (QObject* o : widget()->children())
      if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && !w->isHidden() && !qobject_cast<QMenu*>(w))
        enfants.push_back(w);
    return enfants;
  }

private:
  // The rows' texts, asked once per turn of the event loop: a reader walking a list's rows
  // does not make the list write them all again for each one.
  const std::vector<std::string>& TexteLignes() const
  {
    if (!FTextes)
    {
      FTextes = Controle(widget())->LignesAccessibles();
      QTimer::singleShot(0, widget(), [this] { FTextes.reset(); });
    }
    return *FTextes;
  }

  mutable std::vector<QAccessible::Id> FLignes;
  mutable std::optional<std::vector<std::string>> FTextes;
};

// A row of a drawn list: its text, inside the list.
class TAccessibleLigne final : public QAccessibleInterface
{
public:
  TAccessibleLigne(QWidget* AListe, int AIndex) : FListe(AListe), FIndex(AIndex) {}
  bool isValid() const override { return FListe != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return FListe ? FListe->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(FListe); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text AGenre) const override
  {
    if (AGenre != QAccessible::Name || !FListe) return {};
    auto* liste = static_cast<TAccessibleControle*>(parent());
    return QString::fromStdString(liste->Ligne(FIndex));
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override { return {}; }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override { return {}; }
  int Index() const { return FIndex; }

private:
  QPointer<QWidget> FListe;
  int FIndex;
};

QAccessibleInterface* TAccessibleControle::child(int AIndex) const
{
  const int lignes = Lignes();
  if (AIndex >= lignes)
  {
    const std::vector<QWidget*> enfants = EnfantsVisibles();
    const auto i = static_cast<std::size_t>(AIndex - lignes);
    return i < enfants.size() ? QAccessible::queryAccessibleInterface(enfants[i]) : nullptr;
  }
  if (AIndex < 0) return nullptr;
  // One registered interface per row, kept for the list's life (Qt owns and frees them).
  if (FLignes.size() < static_cast<std::size_t>(lignes)) FLignes.resize(static_cast<std::size_t>(lignes), 0);
  QAccessible::Id& id = FLignes[static_cast<std::size_t>(AIndex)];
  if (id == 0 || !QAccessible::accessibleInterface(id))
    id = QAccessible::registerAccessibleInterface(new TAccessibleLigne(widget(), AIndex));
  return QAccessible::accessibleInterface(id);
}

int TAccessibleControle::indexOfChild(const QAccessibleInterface* AEnfant) const
{
  if (AEnfant && AEnfant->role() == QAccessible::ListItem && !AEnfant->object())
    return static_cast<const TAccessibleLigne*>(AEnfant)->Index();
  if (!AEnfant) return -1;
  const std::vector<QWidget*> enfants = EnfantsVisibles();
  const auto it = std::find(enfants.begin(), enfants.end(), AEnfant->object());
  return it == enfants.end() ? -1 : static_cast<int>(it - enfants.begin()) + Lignes();
}

QAccessibleInterface* Fabrique(const QString&, QObject* AObjet)
{
  auto* w = qobject_cast<QWidget*>(AObjet);
  if (!w || !Controle(AObjet)) return nullptr;
  return new TAccessibleControle(w);
}
}  // namespace

void InstallerAccessibilite()
{
  static const bool installee = (QAccessible::installFactory(Fabrique), true);
  (void)installee;
}

void InstallerAccessibilite(QWidget* AControle)
{
  InstallerAccessibilite();
  if (!AControle) return;
  // Asked for while its constructors still ran (Qt and the bus bridge hear of a new child
  // at once), the widget got Qt's plain description, kept for its life: once the control is
  // whole, that one is dropped and the control's own made in its place.
  QAccessibleInterface* i = QAccessible::queryAccessibleInterface(AControle);
  if (!i || dynamic_cast<TAccessibleControle*>(i)) return;
  QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(i));
  QAccessible::queryAccessibleInterface(AControle);
}
