// The program's look: a Qt style sheet on the Fusion style with a light or a dark
// palette filling every role and group, and the application's font. A theme comes from
// a Qt resource (":/styles/<name>") or from a file. In dark mode Fusion outlines spin,
// check and radio boxes as on a mid grey; else they vanish on black. The tool bars'
// extension arrows are Qt's own pictures, read without loading the picture format plugins.
// GUI thread only; a QApplication must exist.
#pragma once

#include <string>

class QFont;
class QPalette;

namespace Theme
{
// False, with the reason, when the sheet cannot be read; the look is then unchanged.
bool ChargerDepuisRessource(const std::string& ANom, bool ASombre, std::string& AErreur);
bool ChargerDepuisFichier(const std::string& AChemin, bool ASombre, std::string& AErreur);
// The resource name or file path of the theme in use; empty: the system's look.
std::string ThemeActif();
// The palette a theme installs: every role of every group, one selection colour.
QPalette PaletteMode(bool ASombre);
// The application's font, which Qt's own widgets take under the style sheet.
void DefinirPolice(const QFont& APolice);
// Back to the system's look: no sheet, the font of before (the palette stays).
void Reinitialiser();
}  // namespace Theme
