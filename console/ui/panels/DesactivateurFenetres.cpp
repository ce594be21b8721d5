/*
 * Disables the program's visible top-level windows for the length of a modal wait, then gives them
 * back their focus, caret and selection. Desactiver records one entry per window before disabling
 * any of them; Reactiver walks those entries backwards and empties the list, so a further call
 * finds nothing to do. The modal-wait class holds a disabler by reference, and dropping that
 * reference is what re-enables the windows, through the destructor. Its wait cursor is switched
 * separately.
 */
#include "console/ui/panels/DesactivateurFenetres.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include "framework/application/I_FenetresAttenteModale.h"

KV_CLASSE_IMPL(TDesactivateurFenetres)

namespace
{
QLineEdit* LigneDe(QWidget* AControle)
{
  if (auto* l = qobject_cast<QLineEdit*>(AControle)) return l;
  if (auto* c = qobject_cast<QComboBox*>(AControle)) return c->lineEdit();
  return nullptr;
}

// The caret and selection of a text control, read before and put back after the focus
// went away: a line edit loses its selection with the focus. A rich or plain text keeps
// its cursor in its document: putting it back is enough.
void LireCurseur(QWidget* AControle, QString& ATexte, int& AAncre, int& ACurseur)
{
  if (QLineEdit* l = LigneDe(AControle))
  {
    ATexte = l->text();
    ACurseur = l->cursorPosition();
    // The anchor is the end of the selection where the caret is not. With characters 2 to 5
    // selected and the caret at 2, the anchor is 5, and RendreCurseur then calls setSelection(5,
    // -3), which puts the caret back at 2.
    AAncre = !l->hasSelectedText()                  ? ACurseur
             : ACurseur == l->selectionStart()      ? l->selectionEnd()
                                                    : l->selectionStart();
  }
}

void RendreCurseur(QWidget* AControle, const QString& ATexte, int AAncre, int ACurseur)
{
  if (QLineEdit* l = LigneDe(AControle))
  {
    // A negative caret means that none was recorded; over a changed text the old positions would
    // no longer point at the same characters.
    if (ACurseur < 0 || l->text() != ATexte) return;
    if (AAncre == ACurseur)
      l->setCursorPosition(ACurseur);
    else
      l->setSelection(AAncre, ACurseur - AAncre);
  }
  else if (auto* t = qobject_cast<QTextEdit*>(AControle))
    t->setTextCursor(t->textCursor());
  else if (auto* p = qobject_cast<QPlainTextEdit*>(AControle))
    p->setTextCursor(p->textCursor());
}
}  // namespace

// The forms' side of the program's modal waits.
class TFenetresAttenteModale : public TObjetInterfacable, public virtual IFenetresAttenteModale
{
  KV_CLASSE(TFenetresAttenteModale, TObjetInterfacable)
  KV_INTERFACES(IFenetresAttenteModale)
  TFenetresAttenteModale() : TObjetInterfacable(true) {}
  ~TFenetresAttenteModale() override { Sablier(false); }

  // IFenetresAttenteModale
  void Desactiver() override
  {
    // Replacing a disabler still held releases it first, so its windows are enabled again before
    // the new one takes its record.
    FDesactivateur = CreerDesactivateurFenetres();
    FDesactivateur->Desactiver();
  }
  void Reactiver() override { FDesactivateur = nullptr; }
  void Sablier(bool AVisible) override
  {
    // Qt stacks override cursors: this test pairs each set with one restore, and makes the
    // destructor's call harmless when no wait cursor is shown.
    if (AVisible == FSablier) return;
    FSablier = AVisible;
    if (AVisible)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  }

private:
  TRef<IDesactivateurFenetres> FDesactivateur;
  bool FSablier = false;
};
KV_CLASSE_IMPL(TFenetresAttenteModale)

TDesactivateurFenetres::TDesactivateurFenetres() : TObjetInterfacable(true) {}

TDesactivateurFenetres::~TDesactivateurFenetres() { Reactiver(); }

void TDesactivateurFenetres::Desactiver()
{
  FFenetres.clear();
  FPositionActive = -1;
  QWidget* active = QApplication::activeWindow();
  for (QWidget* w : QApplication::topLevelWidgets())
  {
    // Windows already disabled are left out, otherwise Reactiver would enable them.
    if (!w->isWindow() || !w->isVisible() || !w->isEnabled()) continue;
    if (auto* r = dynamic_cast<IRequeteFenetreDesactivable*>(w); r && r->RefuseDesactivation()) continue;
    // The size before the push is the index this window is about to get.
    if (w == active) FPositionActive = static_cast<std::int32_t>(FFenetres.size());
    TFenetre f{w, w->focusWidget()};
    if (f.Focus) LireCurseur(f.Focus, f.Texte, f.Ancre, f.Curseur);
    FFenetres.push_back(std::move(f));
  }
  // A separate pass, because disabling a window clears its focus and can change the active one,
  // which must be read beforehand.
  for (const TFenetre& f : FFenetres) f.Fenetre->setEnabled(false);
}

void TDesactivateurFenetres::Reactiver()
{
  for (auto it = FFenetres.rbegin(); it != FFenetres.rend(); ++it)
  {
    QWidget* w = it->Fenetre;
    if (!w) continue;
    w->setEnabled(true);
    QWidget* focus = it->Focus;
    // The focus returns only to a control that still belongs to this window and can take it.
    if (!focus || w->focusWidget() || focus->window() != w || !focus->isEnabled() || !focus->isVisible()) continue;
    focus->setFocus(Qt::OtherFocusReason);
    RendreCurseur(focus, it->Texte, it->Ancre, it->Curseur);
  }
  // The position indexes FFenetres, so the activation has to come before the list is cleared.
  if (FPositionActive >= 0)
    if (QWidget* w = FFenetres[static_cast<std::size_t>(FPositionActive)].Fenetre) w->activateWindow();
  FFenetres.clear();
  FPositionActive = -1;
}

TRef<IDesactivateurFenetres> CreerDesactivateurFenetres() { return NouveauRef<TDesactivateurFenetres>(); }

TRef<IInterface> CreerFenetresAttenteModale() { return NouveauRef<TFenetresAttenteModale>(); }
