// The program's base folders. A user instance follows the XDG variables (so that
// HOME and XDG_* isolate an instance); a system service uses /etc, /var/lib and /run.
// Started by systemd with RuntimeDirectory=, StateDirectory= and LogsDirectory=, the
// program keeps to the folders systemd made for it (RUNTIME_DIRECTORY, STATE_DIRECTORY,
// LOGS_DIRECTORY), whichever of them it was given.
#pragma once

#include <string>

namespace DossiersXdg
{
// Chosen once by the program (the service switch) before any folder is asked for.
void DefinirModeSysteme(bool ASysteme);
bool EstModeSysteme();

std::string DossierConfiguration();  // STATE_DIRECTORY; XDG_CONFIG_HOME or ~/.config; /etc
std::string DossierDonnees();        // STATE_DIRECTORY; XDG_DATA_HOME or ~/.local/share; /var/lib
std::string DossierExecution();      // RUNTIME_DIRECTORY; XDG_RUNTIME_DIR or /run/user/UID; /run
std::string DossierPersonnel();      // HOME, else the password entry's folder

// The folder systemd gave the service for its journals (LOGS_DIRECTORY); empty without it,
// the journals then stay in the program's data folder.
std::string DossierJournauxService();
// True when systemd gave the service its state folder: data and settings live there.
bool EstServiceAvecDossierEtat();
}  // namespace DossiersXdg
