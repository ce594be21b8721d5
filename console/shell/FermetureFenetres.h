// Before a treatment that must not run under an open dialog, menu or input field (a
// change of server, a lock), the console closes what the user has open: menus and popups
// close, modal forms are cancelled, other forms hidden, the field being edited abandoned.
// This process's own top-level windows are concerned, never the main window, and under X11
// the windows of other programs that stand over them (transient for one of them), which
// are asked to close as their close button would. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include <QPointer>
#include <QWidget>
#include <vector>

#include "framework/errors/TraitementDiffere.h"

class TKVCustomForm;

// One open top-level window.
struct TypeInfosFenetre
{
  // nullptr for another program's window, known by its X11 identifier.
  QWidget* Handle = nullptr;
  std::uint32_t IdX11 = 0;
  // The form's class name, else the widget's class.
  std::string NomClasse;
  std::string Titre;
  // The form, nullptr for a window that is not one of ours.
  TKVCustomForm* CustomForm = nullptr;
};

// The visible top-level windows but the main form, AExclu and its window (tooltips are
// not windows the user has open), then other programs' windows transient for them.
std::vector<TypeInfosFenetre> ListerFenetresOuvertes(QWidget* AExclu);
// Closes them (and any open popup, and the hint); true when at least one was open.
bool FermerFenetresOuvertes(QWidget* AControle);
// FermerFenetresOuvertes, then the field in input abandoned; true when either found
// something.
bool SortirSaisieEtFermerFenetres(QWidget* AControle);

// A deferred treatment that runs only once no input field and no window is left open:
// each readiness check closes again what it finds and waits. Dropped when the
// application terminates. Subclasses give what it runs.
class TTraitementDiffereApresSortieSaisieEtFermetureFiches : public TTraitementDiffere
{
  KV_CLASSE(TTraitementDiffereApresSortieSaisieEtFermetureFiches, TTraitementDiffere)
  // With a form, what is open is closed at once (the form itself excepted).
  explicit TTraitementDiffereApresSortieSaisieEtFermetureFiches(QWidget* AFiche, std::string ANom = {});

  std::uint8_t GetEtat(bool AApplicationTerminee) override;

private:
  // The form may go first: then nothing is excluded.
  QPointer<QWidget> FFiche;
};
