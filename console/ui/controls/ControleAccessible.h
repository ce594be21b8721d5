// What a control the library draws itself tells assistive technologies. Qt describes its own
// widgets; a drawn tab, picture button or list is a bare QWidget to it, with no role and no
// name. Such a control implements IControleAccessible and calls InstallerAccessibilite()
// once built: Qt then asks it its role, name, state and, for a list, its rows, and its
// default action presses it. Main thread only.
#pragma once

#include <string>
#include <vector>

#include <QAccessible>

class QWidget;

class IControleAccessible
{
public:
  virtual QAccessible::Role RoleAccessible() const = 0;
  virtual std::string NomAccessible() const = 0;
  // Selected, checked, pressed…; focusable, focused and disabled come from the widget.
  virtual QAccessible::State EtatAccessible() const { return {}; }
  // The press an assistive technology asks for (nothing by default).
  virtual void ActionAccessible() {}
  // A list's rows as texts, each read as a child of the list (none by default).
  virtual std::vector<std::string> LignesAccessibles() const { return {}; }

protected:
  ~IControleAccessible() = default;
};

// Registers, once for the process, the factory that describes IControleAccessible widgets.
void InstallerAccessibilite();
// The same, from the constructor of the control AControle: a description an assistive
// technology got for it before it was whole is replaced by its own.
void InstallerAccessibilite(QWidget* AControle);
