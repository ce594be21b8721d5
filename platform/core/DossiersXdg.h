// The program's base folders. A user instance follows the XDG variables (so that
// HOME and XDG_* isolate an instance); a system service uses /etc, /var/lib and /run.
#pragma once

#include <string>

namespace DossiersXdg
{
// Chosen once by the program (the service switch) before any folder is asked for.
void DefinirModeSysteme(bool ASysteme);
bool EstModeSysteme();

std::string DossierConfiguration();  // XDG_CONFIG_HOME or ~/.config; /etc
std::string DossierDonnees();        // XDG_DATA_HOME or ~/.local/share; /var/lib
std::string DossierExecution();      // XDG_RUNTIME_DIR or /run/user/UID; /run
std::string DossierPersonnel();      // HOME, else the password entry's folder
}  // namespace DossiersXdg
