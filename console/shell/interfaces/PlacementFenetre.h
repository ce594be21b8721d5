// A form's placement kept between runs in the current user's registry: the key
// "\Software\Kovalin\Windows" followed by the caller's path, the value named after the
// form's class and the caller's suffix, the text "maximised;top;left;bottom;right" in
// screen pixels (the window's frame position and its client size). Main thread only.
#pragma once

#include <string>
#include <vector>

class TKVCustomForm;

// The saved placement, kept within the screens; without a valid one the form keeps its
// size and is centred on the monitor of the application's main form (the primary one
// when there is none).
void ChargerPlacementFenetre(TKVCustomForm* AForme, const std::vector<std::string>& AChemin = {},
                             const std::string& ASuffixe = {});
// The form's normal placement (its restored bounds when maximised); nothing is raised
// when the registry cannot be written.
void SauverPlacementFenetre(TKVCustomForm* AForme, const std::vector<std::string>& AChemin = {},
                            const std::string& ASuffixe = {});
