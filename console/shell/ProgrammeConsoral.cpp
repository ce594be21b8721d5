/*
 * Runs the console: the Qt application and the event loop are created first, the loop is
 * registered as the main one around the application object's life, and the exit code is read once
 * Execute returns.
 */
#include "console/shell/ProgrammeConsoral.h"

#include <QApplication>

#include "console/shell/ApplicationCommuneGraphique.h"
#include "framework/application/ApplicationKovalin.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/gui/ApplicationGui.h"
#include "platform/gui/BoucleQt.h"

int ExecuterProgrammeConsoral(int& AArgc, char** AArgv)
{
  std::unique_ptr<QApplication> qt = CreerApplicationGui(AArgc, AArgv);
  auto boucle = CreerBoucleQt();
  DefinirBouclePrincipale(boucle.get());
  int code = 0;
  try
  {
    TApplicationCommuneGraphique application;
    application.Execute();
    code = CodeSortieApplication();
  }
  catch (...)
  {
    // The loop was registered as a raw pointer, so it is withdrawn before boucle is destroyed.
    DefinirBouclePrincipale(nullptr);
    throw;
  }
  DefinirBouclePrincipale(nullptr);
  return code;
}
