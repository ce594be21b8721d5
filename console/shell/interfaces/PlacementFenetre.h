// A form's placement kept between runs in the current user's registry, through the
// process's registry object (nothing happens while none is installed): the key is its
// base key followed by "\Windows" and the caller's path, the value named after the form's
// class and the caller's suffix, the text "maximised;top;left;bottom;right" in screen
// pixels (the window's frame position and its client size). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QScreen;
class TKVCustomForm;

// What a saved placement says.
struct TypePlacementFenetre
{
  std::int32_t Gauche = 0, Haut = 0, Droite = 0, Bas = 0;
  bool Maximise = false;
  // The screen that holds the top-left point; nullptr outside every screen.
  QScreen* Ecran = nullptr;
};

// How a form without a valid placement is placed.
enum TypeCentrage : std::uint8_t
{
  // Its own size, centred on the main form's screen (the primary one without it).
  tcFicheSurEcranPrincipal = 1,
  // 80 % of the primary screen's work area, centred on it.
  tcQuatreVingtPourCent = 2,
};

// False without registry object, value, or with a value that is not exactly five parts
// split at ";" (a Boolean, then four integers).
bool LirePlacementFenetre(TKVCustomForm* AForme, const std::vector<std::string>& AChemin, const std::string& ASuffixe,
                          TypePlacementFenetre& APlacement);
// The saved placement, brought back onto the screens (a rectangle whose corner is off
// every screen goes to the primary one's corner; one that leaves the screens is centred
// on its screen); without a valid one, placed as ACentrage says.
void RestaurerPlacementFenetre(TKVCustomForm* AForme, const std::vector<std::string>& AChemin = {},
                               const std::string& ASuffixe = {}, TypeCentrage ACentrage = tcFicheSurEcranPrincipal);
// The name the console's forms have used for the above since before it was complete.
inline void ChargerPlacementFenetre(TKVCustomForm* AForme, const std::vector<std::string>& AChemin = {},
                                    const std::string& ASuffixe = {})
{
  RestaurerPlacementFenetre(AForme, AChemin, ASuffixe, tcFicheSurEcranPrincipal);
}
// The form's normal placement (its restored bounds when maximised), ALargeurExclue pixels
// narrower (a side part the form adds on its own when it shows); nothing is raised when the
// registry cannot be written.
void SauverPlacementFenetre(TKVCustomForm* AForme, const std::vector<std::string>& AChemin = {},
                            const std::string& ASuffixe = {}, std::int32_t ALargeurExclue = 0);
