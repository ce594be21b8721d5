#include "console/ui/controls/ControleAccessible.h"

#include <QAccessibleWidget>
#include <QFocusFrame>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <utility>

namespace
{
IControleAccessible* Controle(QObject* AObjet) { return dynamic_cast<IControleAccessible*>(AObjet); }

class TAccessibleElement;

// The child widgets a reader is told of: Qt's own choice (no window, menu, focus frame or
// inner part of a compound widget), less the hidden ones, whose whole branch is then absent.
std::vector<QWidget*> EnfantsVisibles(const QWidget* AWidget)
{
  std::vector<QWidget*> enfants;
  for (QObject* o : AWidget->children())
  {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isWindow() || w->isHidden() || qobject_cast<QMenu*>(w) || qobject_cast<QFocusFrame*>(w)) continue;
    const QString nom = w->objectName();
    if (nom == QLatin1String("qt_rubberband") || nom == QLatin1String("qt_qmainwindow_extended_splitter") ||
        nom == QLatin1String("qt_spinbox_lineedit"))
      continue;
    enfants.push_back(w);
  }
  return enfants;
}

// A container Qt describes as a bare widget (a plain widget, a frame, a toolbar, a dialog, a
// splitter) lists every child widget, hidden ones included: this one, same role and name,
// lists only those shown.
class TAccessibleConteneur final : public QAccessibleWidget
{
public:
  using QAccessibleWidget::QAccessibleWidget;
  int childCount() const override { return static_cast<int>(EnfantsVisibles(widget()).size()); }
  QAccessibleInterface* child(int AIndex) const override
  {
    const std::vector<QWidget*> enfants = EnfantsVisibles(widget());
    if (AIndex < 0 || AIndex >= static_cast<int>(enfants.size())) return nullptr;
    return QAccessible::queryAccessibleInterface(enfants[static_cast<std::size_t>(AIndex)]);
  }
  int indexOfChild(const QAccessibleInterface* AEnfant) const override
  {
    if (!AEnfant) return -1;
    const std::vector<QWidget*> enfants = EnfantsVisibles(widget());
    const auto it = std::find(enfants.begin(), enfants.end(), AEnfant->object());
    return it == enfants.end() ? -1 : static_cast<int>(it - enfants.begin());
  }
};

// The drawn control: its widget's geometry and focus, its own role, name and action; a list
// its rows as children, a table its column headers then its cells, row by row.
class TAccessibleControle final : public QAccessibleWidget, public QAccessibleTableInterface, public QAccessibleTextInterface
{
public:
  explicit TAccessibleControle(QWidget* AWidget) : QAccessibleWidget(AWidget, Controle(AWidget)->RoleAccessible()) {}
  ~TAccessibleControle() override
  {
    for (const auto& [cle, id] : FElements)
      if (id != 0 && QAccessible::accessibleInterface(id)) QAccessible::deleteAccessibleInterface(id);
  }

  // Asked each time: a form embedded or shown as a window is not the same thing.
  QAccessible::Role role() const override { return Controle(widget())->RoleAccessible(); }
  QString text(QAccessible::Text AGenre) const override
  {
    if (AGenre == QAccessible::Name && widget()->accessibleName().isEmpty())
      if (const std::string n = Controle(widget())->NomAccessible(); !n.empty()) return QString::fromStdString(n);
    if (AGenre == QAccessible::Value)
      if (const auto v = Controle(widget())->ValeurAccessible()) return QString::fromStdString(*v);
    if (AGenre == QAccessible::Description && widget()->accessibleDescription().isEmpty())
      if (const std::string d = Controle(widget())->DescriptionAccessible(); !d.empty()) return QString::fromStdString(d);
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
    s.editable |= propre.editable;
    s.readOnly |= propre.readOnly;
    s.multiSelectable |= propre.multiSelectable;
    return s;
  }
  QStringList actionNames() const override
  {
    const QAccessible::Role r = role();
    if (r == QAccessible::PushButton || r == QAccessible::PageTab || r == QAccessible::CheckBox ||
        r == QAccessible::RadioButton || r == QAccessible::EditableText)
      return {pressAction()};
    return QAccessibleWidget::actionNames();
  }
  void doAction(const QString& AAction) override
  {
    if (AAction != pressAction() || !widget()->isEnabled())
    {
      QAccessibleWidget::doAction(AAction);
      return;
    }
    // On a turn of its own: a dialog the press opens must not hold the reader's call.
    QTimer::singleShot(0, widget(), [w = QPointer<QWidget>(widget())] {
      if (w && w->isEnabled())
        if (IControleAccessible* c = Controle(w)) c->ActionAccessible();
    });
  }
  void* interface_cast(QAccessible::InterfaceType AType) override
  {
    if (AType == QAccessible::TableInterface && Donnees().Table) return static_cast<QAccessibleTableInterface*>(this);
    if (AType == QAccessible::TextInterface && Controle(widget())->ValeurAccessible())
      return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(AType);
  }
  // The rows or cells, then the child widgets shown (a hidden control is nothing to a reader).
  int childCount() const override { return Elements() + static_cast<int>(EnfantsVisibles().size()); }
  QAccessibleInterface* child(int AIndex) const override;
  int indexOfChild(const QAccessibleInterface* AEnfant) const override;

  // QAccessibleTableInterface: cells read, nothing selected or selectable through it.
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int ALigne, int AColonne) const override
  {
    if (ALigne < 0 || ALigne >= rowCount() || AColonne < 0 || AColonne >= columnCount()) return nullptr;
    return Element(ALigne, AColonne);
  }
  int selectedCellCount() const override { return 0; }
  QList<QAccessibleInterface*> selectedCells() const override { return {}; }
  QString columnDescription(int AColonne) const override { return QString::fromStdString(Texte(-1, AColonne)); }
  QString rowDescription(int) const override { return {}; }
  int columnCount() const override
  {
    const auto& t = Donnees().Table;
    if (!t) return 0;
    std::size_t n = t->Entetes.size();
    for (const auto& l : t->Lignes) n = std::max(n, l.size());
    return static_cast<int>(n);
  }
  int rowCount() const override { return Donnees().Table ? static_cast<int>(Donnees().Table->Lignes.size()) : 0; }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return static_cast<int>(Selection().size()); }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override
  {
    const std::vector<int> s = Selection();
    return QList<int>(s.begin(), s.end());
  }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int ALigne) const override
  {
    const std::vector<int> s = Selection();
    return std::find(s.begin(), s.end(), ALigne) != s.end();
  }
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

  // QAccessibleTextInterface: the input's text, read only, nothing selected, the caret at
  // its end.
  void selection(int, int* ADebut, int* AFin) const override { *ADebut = *AFin = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return characterCount(); }
  void setCursorPosition(int) override {}
  QString text(int ADebut, int AFin) const override
  {
    const QString t = Valeur();
    if (AFin < 0 || AFin > t.size()) AFin = static_cast<int>(t.size());
    ADebut = std::clamp(ADebut, 0, AFin);
    return t.mid(ADebut, AFin - ADebut);
  }
  int characterCount() const override { return static_cast<int>(Valeur().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* ADebut, int* AFin) const override
  {
    *ADebut = 0;
    *AFin = characterCount();
    return {};
  }
  QString Valeur() const { return QString::fromStdString(Controle(widget())->ValeurAccessible().value_or(std::string())); }
  std::vector<int> Selection() const { return Controle(widget())->LignesSelectionneesAccessibles(); }

  bool EstTableau() const { return Donnees().Table.has_value(); }
  int Entetes() const { return Donnees().Table && !Donnees().Table->Entetes.empty() ? columnCount() : 0; }
  // A list's row (AColonne -1), a header (ALigne -1) or a cell; empty when gone.
  std::string Texte(int ALigne, int AColonne) const
  {
    const TDonnees& d = Donnees();
    auto dans = [](const std::vector<std::string>& AV, int AI) {
      return AI >= 0 && AI < static_cast<int>(AV.size()) ? AV[static_cast<std::size_t>(AI)] : std::string();
    };
    if (!d.Table) return AColonne < 0 ? dans(d.Lignes, ALigne) : std::string();
    if (ALigne < 0) return dans(d.Table->Entetes, AColonne);
    return ALigne < static_cast<int>(d.Table->Lignes.size()) ? dans(d.Table->Lignes[static_cast<std::size_t>(ALigne)], AColonne)
                                                              : std::string();
  }
  std::string DescriptionEntete(int AColonne) const
  {
    const auto& t = Donnees().Table;
    if (!t || AColonne < 0 || AColonne >= static_cast<int>(t->DescriptionsEntetes.size())) return {};
    return t->DescriptionsEntetes[static_cast<std::size_t>(AColonne)];
  }
  // The one registered interface of a row, header or cell, kept for the control's life (Qt
  // owns and frees them).
  QAccessibleInterface* Element(int ALigne, int AColonne) const;

  std::vector<QWidget*> EnfantsVisibles() const { return ::EnfantsVisibles(widget()); }

private:
  struct TDonnees
  {
    std::vector<std::string> Lignes;
    std::optional<IControleAccessible::TTableAccessible> Table;
  };
  int Elements() const
  {
    if (!EstTableau()) return static_cast<int>(Donnees().Lignes.size());
    return Entetes() + rowCount() * columnCount();
  }
  // The texts, asked once per turn of the event loop: a reader walking a list's cells does
  // not make the list write them all again for each one.
  const TDonnees& Donnees() const
  {
    if (!FDonnees)
    {
      TDonnees d;
      d.Table = Controle(widget())->TableAccessible();
      if (!d.Table) d.Lignes = Controle(widget())->LignesAccessibles();
      FDonnees = std::move(d);
      QTimer::singleShot(0, widget(), [this] { FDonnees.reset(); });
    }
    return *FDonnees;
  }

  mutable std::map<std::pair<int, int>, QAccessible::Id> FElements;
  mutable std::optional<TDonnees> FDonnees;
};

// A row of a drawn list (column -1), a column header of a drawn table (row -1) or one of
// its cells: its text, inside the control.
class TAccessibleElement final : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
  TAccessibleElement(QWidget* AListe, int ALigne, int AColonne) : FListe(AListe), FLigne(ALigne), FColonne(AColonne) {}
  bool isValid() const override { return FListe != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return FListe ? FListe->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return FListe ? QAccessible::queryAccessibleInterface(FListe) : nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text AGenre) const override
  {
    if (!Liste()) return {};
    if (AGenre == QAccessible::Description && FLigne < 0 && FColonne >= 0)
      return QString::fromStdString(Liste()->DescriptionEntete(FColonne));
    if (AGenre != QAccessible::Name) return {};
    return QString::fromStdString(Liste()->Texte(FLigne, FColonne));
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override { return {}; }
  QAccessible::Role role() const override
  {
    return FColonne < 0 ? QAccessible::ListItem : FLigne < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
  }
  QAccessible::State state() const override
  {
    QAccessible::State s;
    // A list's row or a table's row of cells: selectable, and selected with its row.
    if (FLigne >= 0 && Liste())
    {
      s.selectable = true;
      s.selected = Liste()->isRowSelected(FLigne);
    }
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType AType) override
  {
    return AType == QAccessible::TableCellInterface && role() == QAccessible::Cell ? static_cast<QAccessibleTableCellInterface*>(this)
                                                                                   : nullptr;
  }

  // QAccessibleTableCellInterface.
  bool isSelected() const override { return FLigne >= 0 && Liste() && Liste()->isRowSelected(FLigne); }
  QList<QAccessibleInterface*> columnHeaderCells() const override
  {
    const TAccessibleControle* l = Liste();
    if (!l || FColonne >= l->Entetes()) return {};
    return {l->Element(-1, FColonne)};
  }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return FColonne; }
  int rowIndex() const override { return FLigne; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

  bool De(const QWidget* AListe) const { return FListe == AListe; }
  int Ligne() const { return FLigne; }
  int Colonne() const { return FColonne; }

private:
  TAccessibleControle* Liste() const { return dynamic_cast<TAccessibleControle*>(parent()); }

  QPointer<QWidget> FListe;
  int FLigne, FColonne;
};

QAccessibleInterface* TAccessibleControle::Element(int ALigne, int AColonne) const
{
  QAccessible::Id& id = FElements[{ALigne, AColonne}];
  if (id == 0 || !QAccessible::accessibleInterface(id))
    id = QAccessible::registerAccessibleInterface(new TAccessibleElement(widget(), ALigne, AColonne));
  return QAccessible::accessibleInterface(id);
}

QAccessibleInterface* TAccessibleControle::child(int AIndex) const
{
  const int elements = Elements();
  if (AIndex >= elements)
  {
    const std::vector<QWidget*> enfants = EnfantsVisibles();
    const auto i = static_cast<std::size_t>(AIndex - elements);
    return i < enfants.size() ? QAccessible::queryAccessibleInterface(enfants[i]) : nullptr;
  }
  if (AIndex < 0) return nullptr;
  if (!EstTableau()) return Element(AIndex, -1);
  const int entetes = Entetes();
  if (AIndex < entetes) return Element(-1, AIndex);
  const int colonnes = columnCount();
  return Element((AIndex - entetes) / colonnes, (AIndex - entetes) % colonnes);
}

int TAccessibleControle::indexOfChild(const QAccessibleInterface* AEnfant) const
{
  if (!AEnfant) return -1;
  if (const auto* e = dynamic_cast<const TAccessibleElement*>(AEnfant))
  {
    if (!e->De(widget())) return -1;
    if (e->Colonne() < 0) return e->Ligne();
    if (e->Ligne() < 0) return e->Colonne();
    return Entetes() + e->Ligne() * columnCount() + e->Colonne();
  }
  const std::vector<QWidget*> enfants = EnfantsVisibles();
  const auto it = std::find(enfants.begin(), enfants.end(), AEnfant->object());
  return it == enfants.end() ? -1 : static_cast<int>(it - enfants.begin()) + Elements();
}

QAccessibleInterface* Fabrique(const QString& AClasse, QObject* AObjet)
{
  auto* w = qobject_cast<QWidget*>(AObjet);
  if (!w) return nullptr;
  if (Controle(AObjet)) return new TAccessibleControle(w);
  // Asked class by class from the most derived, before Qt's own factory: a class reached
  // here is the first one Qt has a description for, and these it describes as a bare widget.
  static const std::map<QString, QAccessible::Role> roles = {
      {QStringLiteral("QWidget"), QAccessible::Client},   {QStringLiteral("QFrame"), QAccessible::Border},
      {QStringLiteral("QToolBar"), QAccessible::ToolBar}, {QStringLiteral("QDialog"), QAccessible::Dialog},
      {QStringLiteral("QMessageBox"), QAccessible::AlertMessage}, {QStringLiteral("QSplitter"), QAccessible::Splitter}};
  const auto r = roles.find(AClasse);
  if (r == roles.end()) return nullptr;
  return new TAccessibleConteneur(w, r->second, r->second == QAccessible::ToolBar ? w->windowTitle() : QString());
}
}  // namespace

std::string TexteAccessible(std::string_view ATexte, bool AHtml)
{
  std::string r;
  r.reserve(ATexte.size());
  if (!AHtml)
  {
    for (std::size_t i = 0; i < ATexte.size(); ++i)
    {
      if (ATexte[i] != '&') r += ATexte[i];
      else if (i + 1 < ATexte.size() && ATexte[i + 1] == '&') r += ATexte[++i];
    }
    return r;
  }
  static const std::pair<std::string_view, std::string_view> entites[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&apos;", "'"}, {"&nbsp;", " "}};
  bool balise = false;
  for (std::size_t i = 0; i < ATexte.size(); ++i)
  {
    const char c = ATexte[i];
    if (balise)
    {
      if (c == '>') balise = false;
      continue;
    }
    if (c == '<')
    {
      // A line break or a new block reads as a space; an inline element as nothing.
      std::size_t n = i + 1;
      if (n < ATexte.size() && ATexte[n] == '/') ++n;
      std::size_t f = n;
      while (f < ATexte.size() && std::isalnum(static_cast<unsigned char>(ATexte[f]))) ++f;
      std::string nom(ATexte.substr(n, f - n));
      for (char& x : nom) x = static_cast<char>(std::tolower(static_cast<unsigned char>(x)));
      static const char* const blocs[] = {"br", "p", "div", "li", "tr", "td", "th", "h1", "h2", "h3", "h4", "table", "ul", "ol"};
      if (std::find(std::begin(blocs), std::end(blocs), nom) != std::end(blocs) && !r.empty() && r.back() != ' ') r += ' ';
      balise = true;
      continue;
    }
    if (c == '&')
    {
      const auto e = std::find_if(std::begin(entites), std::end(entites),
                                  [&](const auto& AE) { return ATexte.substr(i, AE.first.size()) == AE.first; });
      if (e != std::end(entites))
      {
        r += e->second;
        i += e->first.size() - 1;
        continue;
      }
    }
    r += c;
  }
  while (!r.empty() && r.back() == ' ') r.pop_back();
  return r;
}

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
