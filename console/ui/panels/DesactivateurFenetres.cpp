#include "console/ui/panels/DesactivateurFenetres.h"

#include <QApplication>
#include <QWidget>

KV_CLASSE_IMPL(TDesactivateurFenetres)

TDesactivateurFenetres::TDesactivateurFenetres() : TObjetInterfacable(true) {}

TDesactivateurFenetres::~TDesactivateurFenetres() { Reactiver(); }

void TDesactivateurFenetres::Desactiver()
{
  FFenetres.clear();
  FPositionActive = -1;
  QWidget* active = QApplication::activeWindow();
  for (QWidget* w : QApplication::topLevelWidgets())
  {
    if (!w->isWindow() || !w->isVisible() || !w->isEnabled()) continue;
    if (auto* r = dynamic_cast<IRequeteFenetreDesactivable*>(w); r && r->RefuseDesactivation()) continue;
    if (w == active) FPositionActive = static_cast<std::int32_t>(FFenetres.size());
    FFenetres.emplace_back(w);
  }
  for (const QPointer<QWidget>& w : FFenetres) w->setEnabled(false);
}

void TDesactivateurFenetres::Reactiver()
{
  for (auto it = FFenetres.rbegin(); it != FFenetres.rend(); ++it)
    if (*it) (*it)->setEnabled(true);
  if (FPositionActive >= 0)
    if (QWidget* w = FFenetres[static_cast<std::size_t>(FPositionActive)]) w->activateWindow();
  FFenetres.clear();
  FPositionActive = -1;
}

TRef<IDesactivateurFenetres> CreerDesactivateurFenetres() { return NouveauRef<TDesactivateurFenetres>(); }
