#include "platform/gui/ApplicationGui.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <clocale>

std::unique_ptr<QApplication> CreerApplicationGui(int& AArgc, char** AArgv)
{
  auto app = std::make_unique<QApplication>(AArgc, AArgv);
  std::setlocale(LC_NUMERIC, "C");
  // A window's closing is the application's decision (its main form), not Qt's.
  QApplication::setQuitOnLastWindowClosed(false);
  // Qt's own texts (standard buttons, context menus) in the console's language; without
  // the translation file they stay in English.
  auto* traduction = new QTranslator(app.get());
  if (traduction->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(traduction);
  return app;
}
