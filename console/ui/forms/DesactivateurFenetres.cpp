/*
 * Disables the visible, enabled top-level windows and remembers exactly those, so a window that
 * was already disabled stays so afterwards. FActif pairs the two calls, and the destructor makes
 * the second.
 */
#include "console/ui/forms/DesactivateurFenetres.h"

#include <QApplication>

#include "console/ui/controls/KVControle.h"

KV_CLASSE_IMPL(TDesactivateurFenetres)

namespace
{
bool RefuseDesactivation(QWidget* AFenetre)
{
  // A window that is no TKVControle, or lacks the interface, cannot refuse.
  if (TKVControle* c = TKVControle::De(AFenetre))
    if (TRef<IRequeteFenetreDesactivable> r = Supports<IRequeteFenetreDesactivable>(c)) return r->RefuseDesactivation();
  return false;
}
}  // namespace

TDesactivateurFenetres::~TDesactivateurFenetres() { Reactiver(); }

void TDesactivateurFenetres::Desactiver()
{
  if (FActif) return;
  FActif = true;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->isEnabled() && !RefuseDesactivation(w))
    {
      w->setEnabled(false);
      // The QPointer becomes null if the window is destroyed meanwhile, which Reactiver checks.
      FFenetres.emplace_back(w);
    }
}

void TDesactivateurFenetres::Reactiver()
{
  if (!FActif) return;
  FActif = false;
  for (const QPointer<QWidget>& w : FFenetres)
    if (w) w->setEnabled(true);
  FFenetres.clear();
}

TRef<IDesactivateurFenetres> CreerDesactivateurFenetres()
{
  TRef<IDesactivateurFenetres> d = NouveauRef<TDesactivateurFenetres>();
  d->Desactiver();
  return d;
}
