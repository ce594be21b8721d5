// The library's own mouse cursors, numbered 1 to 42, read by name from the program's
// cursor module when the application initialises, into the screen's cursor table.
// The module is a Qt resource file beside the program, "<program>.curseurs.rcc", whose
// cursors are images under "/curseurs/<name>"; an image's text keys "HotspotX" and
// "HotspotY" give its hot spot. It is read only from the program's own folder.
#pragma once

#include <cstdint>
#include <string>

inline constexpr std::int32_t NOMBRE_CURSEURS_KV = 42;
inline constexpr std::int32_t crKVClic = 25;

// The resource name of cursor ANumero (1 to 42), empty outside.
std::string NomCurseurKV(std::int32_t ANumero);
// The program's cursor module.
std::string FichierModuleCurseurs();
// Loads the 42 cursors from AFichier (2, 1, then 3 to 42); an absent cursor leaves its
// number on the arrow. Nothing raises; false when the module could not be opened.
bool ChargerCurseursDepuis(const std::string& AFichier);
// The initialisation step: the program's module.
void ChargerCurseursApplication();
