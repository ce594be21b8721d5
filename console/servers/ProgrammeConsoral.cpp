/*
 * Runs the console program from start to exit status. A help request is answered first and ends
 * the run; otherwise the Qt application, the main loop and the application object are created in
 * that order, and the object's Execute does the work. The loop is registered globally by raw
 * pointer for that time.
 */
#include "console/servers/ProgrammeConsoral.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

#include "console/servers/ApplicationConsoral.h"
#include "framework/application/ApplicationKovalin.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/gui/ApplicationGui.h"
#include "platform/gui/BoucleQt.h"

namespace
{
constexpr const char* USAGE =
    "Utilisation : consoral [MODE] [commutateurs] [options de Qt]\n"
    "La console d'administration des relais : une fenêtre de bureau.\n"
    "  CONFIG_ADMIN_WINDOWS [PARAMETRES]  la configuration de l'hôte seule\n"
    "  INSTALLATION_ADMINADISTANCE        passe la console en administration à distance\n"
    "  FERMETUREAPPSOEURS                 ferme les autres copies de la console\n"
    "  -maj                               la mise à jour des serveurs administrés\n"
    "  -AdminDistance -AdresseServeur H -PortServeur P   administre le serveur H:P\n"
    "  --help, -h   affiche cette aide et s'arrête\n"
    "Les options de Qt (-platform, -display, -style...) sont reconnues ; l'aspect vient des\n"
    "options de la librairie, lues à chaque démarrage.\n";

bool AideDemandee(int AArgc, char** AArgv)
{
  for (int i = 1; i < AArgc; ++i)
    if (std::strcmp(AArgv[i], "--help") == 0 || std::strcmp(AArgv[i], "-h") == 0) return true;
  return false;
}
}  // namespace

int ExecuterProgrammeConsoral(int& AArgc, char** AArgv)
{
  // Before Qt: asking for help must not need a display nor open a window.
  if (AideDemandee(AArgc, AArgv))
  {
    std::fputs(USAGE, stdout);
    return 0;
  }
  std::unique_ptr<QApplication> qt = CreerApplicationGui(AArgc, AArgv);
  auto boucle = CreerBoucleQt();
  DefinirBouclePrincipale(boucle.get());
  int code = 0;
  try
  {
    std::unique_ptr<TApplicationKovalin> application = InstancierApplication();
    application->Execute();
    // Destroyed before the exit status is read and while the main loop is still registered, so its
    // destructor runs with the loop in place.
    application.reset();
    code = CodeSortieApplication();
  }
  catch (...)
  {
    // The registration holds a raw pointer, so it is cleared on this path too before boucle is
    // destroyed; the exception then goes on to the caller.
    DefinirBouclePrincipale(nullptr);
    throw;
  }
  DefinirBouclePrincipale(nullptr);
  return code;
}
