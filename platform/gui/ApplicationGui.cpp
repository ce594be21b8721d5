#include "platform/gui/ApplicationGui.h"

#include <QApplication>

#include <clocale>

std::unique_ptr<QApplication> CreerApplicationGui(int& AArgc, char** AArgv)
{
  auto app = std::make_unique<QApplication>(AArgc, AArgv);
  std::setlocale(LC_NUMERIC, "C");
  // A window's closing is the application's decision (its main form), not Qt's.
  QApplication::setQuitOnLastWindowClosed(false);
  return app;
}
