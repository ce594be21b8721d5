// The settings pages of the running desktop that the console sends the user to: the
// desktop is recognised as xdg-open does (XDG_CURRENT_DESKTOP, then the variables that
// older sessions set), and each page is a program of that desktop found on PATH. A
// desktop without such a program has no page: callers keep their text without a link.
// The pages open from links of the scheme "parametres-bureau:", which the console
// handles itself (EnregistrerSchemaInterne).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ParametresBureau
{
// "gnome", "kde", "budgie", "lxqt", "xfce", "mate", "lxde", "cinnamon", ... or empty;
// AVariable reads an environment variable (null when unset).
std::string BureauCourant(const std::function<const char*(const char*)>& AVariable);
std::string BureauCourant();

// The language settings of the running desktop: the program's full path and its
// arguments; empty when the desktop has none or its program is not installed.
std::vector<std::string> CommandeParametresLangues();
// Starts it, without waiting; false when there is none or it cannot start.
bool OuvrirParametresLangues();

// The address that opens them from a link of the console's texts (its scheme handled by
// the console itself, see EnregistrerSchemaInterne); empty when there is no such page.
std::string AdresseParametresLangues();
}  // namespace ParametresBureau
