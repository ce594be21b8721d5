// The relay's settings live in one "config.xcfg", at the application level of its
// folders. Earlier versions also kept one at the versioned level (the update client's
// settings, the main server memorised for updates): read once at start, it goes away.
#pragma once

#include <string>

class IDossierSpecial;
class IPersistanceParametresApplicatif;

// The name the old file takes once read: kept for the administrator, never read again.
inline constexpr const char* NomConfigurationMigree = "config.migre.xcfg";

// The old file's place ("config.xcfg" at the versioned level), whether or not it exists.
std::string FichierConfigurationVersionnee(IDossierSpecial* ADossierSpecial);
// When AAncienFichier exists: each node of its root that AParametres lacks is copied into
// it (a node both hold keeps the main file's), the main file is written, and the old one
// is renamed NomConfigurationMigree beside itself. Unreadable, it is renamed all the same.
// True when there was a file to read.
bool MigrerConfigurationVersionnee(const std::string& AAncienFichier, IPersistanceParametresApplicatif* AParametres);
