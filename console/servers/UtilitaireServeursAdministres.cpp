/*
 * Answers two questions from Qt's own window and shutdown state, keeping nothing between calls.
 */
#include "console/servers/UtilitaireServeursAdministres.h"

#include <QApplication>
#include <QWidget>

bool ApplicationMinimisee()
{
  if (!qApp) return false;
  bool fenetre = false;
  for (QWidget* w : QApplication::topLevelWidgets())
  {
    if (!w->isVisible() || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup) continue;
    if (!w->isMinimized()) return false;
    fenetre = true;
  }
  // With no window counted the answer is false.
  return fenetre;
}

bool ApplicationTerminee() { return QCoreApplication::closingDown(); }
