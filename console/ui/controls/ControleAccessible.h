// What a control the library draws itself tells assistive technologies. Qt describes its own
// widgets; a drawn tab, picture button or list is a bare QWidget to it, with no role and no
// name. Such a control implements IControleAccessible and calls InstallerAccessibilite()
// once built: Qt then asks it its role, name, state and, for a list, its rows or cells, and its
// default action presses it. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QAccessible>

class QWidget;

class IControleAccessible
{
public:
  virtual QAccessible::Role RoleAccessible() const = 0;
  // Empty: the text of the label whose buddy the control is, as Qt names a plain widget.
  virtual std::string NomAccessible() const = 0;
  // Selected, checked, pressed…; focusable, focused and disabled come from the widget.
  virtual QAccessible::State EtatAccessible() const { return {}; }
  // The press an assistive technology asks for (nothing by default).
  virtual void ActionAccessible() {}
  // A list's rows as texts, each read as a child of the list (none by default).
  virtual std::vector<std::string> LignesAccessibles() const { return {}; }
  // A control read as a table: its column headers, then its rows' cells, each a child of
  // the control (column header and cell roles, the table interface over them). Rows
  // shorter than the headers are completed with empty cells.
  struct TTableAccessible
  {
    std::vector<std::string> Entetes;
    // What each header means, where its text is short (the description of the header).
    std::vector<std::string> DescriptionsEntetes;
    std::vector<std::vector<std::string>> Lignes;
  };
  virtual std::optional<TTableAccessible> TableAccessible() const { return std::nullopt; }
  // What the control tells beyond its name and contents now (an empty list saying so).
  virtual std::string DescriptionAccessible() const { return {}; }
  // The text an input holds, read as its value and through the text interface (none: the
  // control holds no text).
  virtual std::optional<std::string> ValeurAccessible() const { return std::nullopt; }
  // The rows of a list or table now selected (0-based, among the rows it gives).
  virtual std::vector<int> LignesSelectionneesAccessibles() const { return {}; }

protected:
  ~IControleAccessible() = default;
};

// What a reader is told of a caption: an HTML one without its tags and with its entities
// read, a plain one without its accelerator marks ("&&" reads "&").
std::string TexteAccessible(std::string_view ATexte, bool AHtml);

// Registers, once for the process, the factory that describes IControleAccessible widgets.
void InstallerAccessibilite();
// The same, from the constructor of the control AControle: a description an assistive
// technology got for it before it was whole is replaced by its own.
void InstallerAccessibilite(QWidget* AControle);
