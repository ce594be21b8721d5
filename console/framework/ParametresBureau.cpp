/*
 * Finds and starts the language settings program of the current desktop. BureauCourant reduces the
 * environment to a short desktop name, CommandeParametresLangues matches that name against a table
 * and keeps the first program present on PATH, and OuvrirParametresLangues launches it.
 * AdresseParametresLangues offers the same action as a link: it registers the scheme on first
 * need, and OuvrirPage then leads back to the launch. Desktop and program are looked up again on
 * each call, so a link can outlive the program it was made for.
 */
#include "console/framework/ParametresBureau.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include "framework/application/ProcessusExterne.h"

namespace
{
constexpr const char* SCHEMA = "parametres-bureau";
// Must keep SCHEMA and a colon as its prefix, since OuvrirPage compares the whole address.
constexpr const char* PAGE_LANGUES = "parametres-bureau:langues";

std::string Minuscules(std::string ATexte)
{
  // Taken as unsigned char because std::tolower is undefined for negative values other than EOF.
  std::transform(ATexte.begin(), ATexte.end(), ATexte.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ATexte;
}

// One entry of XDG_CURRENT_DESKTOP, by the names desktops give themselves.
std::string Bureau(const std::string& AEntree)
{
  const std::string e = Minuscules(AEntree);
  // rfind at position 0 tests the prefix only, so "GNOME-Classic" also counts as gnome.
  if (e.rfind("gnome", 0) == 0 || e == "unity") return "gnome";
  if (e.rfind("budgie", 0) == 0) return "budgie";
  if (e == "kde") return "kde";
  if (e == "lxqt") return "lxqt";
  if (e == "xfce") return "xfce";
  if (e == "mate") return "mate";
  if (e == "lxde") return "lxde";
  if (e == "x-cinnamon" || e == "cinnamon") return "cinnamon";
  if (e == "enlightenment") return "enlightenment";
  if (e == "deepin") return "deepin";
  return {};
}

// The executable of that name in a folder of PATH; empty when none.
std::string CheminProgramme(const std::string& ANom)
{
  const char* chemins = std::getenv("PATH");
  if (!chemins) return {};
  const std::string liste = chemins;
  std::size_t d = 0;
  // With "/usr/bin:/bin" (13 characters) d goes 0, 9, 14 and the loop ends; the step past the
  // separator guarantees progress even on empty entries.
  while (d <= liste.size())
  {
    std::size_t f = liste.find(':', d);
    if (f == std::string::npos) f = liste.size();
    const std::string dossier = liste.substr(d, f - d);
    d = f + 1;
    // An empty entry is the current folder: never searched for a desktop program.
    if (dossier.empty() || dossier[0] != '/') continue;
    const std::string chemin = dossier + "/" + ANom;
    struct stat s;
    // The regular-file test matters because a folder can also pass the X_OK check.
    if (::stat(chemin.c_str(), &s) == 0 && S_ISREG(s.st_mode) && ::access(chemin.c_str(), X_OK) == 0) return chemin;
  }
  return {};
}

// An address other than the language page is ignored.
void OuvrirPage(const std::string& AAdresse)
{
  if (AAdresse == PAGE_LANGUES) ParametresBureau::OuvrirParametresLangues();
}
}  // namespace

namespace ParametresBureau
{
std::string BureauCourant(const std::function<const char*(const char*)>& AVariable)
{
  // Turns an unset variable into an empty string, as a std::string must not be built from null.
  const auto variable = [&AVariable](const char* ANom) {
    const char* v = AVariable(ANom);
    return v ? std::string(v) : std::string();
  };
  // A list, the most specific first ("ubuntu:GNOME"): the first one known.
  const std::string courant = variable("XDG_CURRENT_DESKTOP");
  for (std::size_t d = 0; d <= courant.size();)
  {
    std::size_t f = courant.find(':', d);
    if (f == std::string::npos) f = courant.size();
    if (const std::string b = Bureau(courant.substr(d, f - d)); !b.empty()) return b;
    d = f + 1;
  }
  // Reached only when no list entry was recognised, so these older variables never override
  // XDG_CURRENT_DESKTOP.
  if (variable("KDE_FULL_SESSION") == "true") return "kde";
  if (!variable("GNOME_DESKTOP_SESSION_ID").empty()) return "gnome";
  if (!variable("MATE_DESKTOP_SESSION_ID").empty()) return "mate";
  if (!variable("LXQT_SESSION_CONFIG").empty()) return "lxqt";
  const std::string session = variable("DESKTOP_SESSION");
  // Unlike the entries passed to Bureau, these session names are compared with their case.
  if (session == "gnome") return "gnome";
  if (session == "LXDE" || session == "Lubuntu") return "lxde";
  if (session == "MATE") return "mate";
  if (session == "xfce" || session == "xfce4" || session == "Xfce Session") return "xfce";
  return {};
}

std::string BureauCourant()
{
  return BureauCourant([](const char* ANom) -> const char* { return std::getenv(ANom); });
}

std::vector<std::string> CommandeParametresLangues()
{
  struct TCandidat
  {
    const char* Bureau;
    std::vector<std::string> Commande;
  };
  // Xfce, MATE, LXDE and Cinnamon have no language page of their own.
  static const TCandidat candidats[] = {
      {"gnome", {"gnome-control-center", "region"}},
      {"budgie", {"budgie-control-center", "region"}},
      {"budgie", {"gnome-control-center", "region"}},
      {"kde", {"systemsettings", "kcm_regionandlang"}},
      {"kde", {"systemsettings5", "kcm_regionandlang"}},
      {"lxqt", {"lxqt-config-locale"}},
  };
  const std::string bureau = BureauCourant();
  if (bureau.empty()) return {};
  // Row order is the preference: on budgie, gnome-control-center is tried only if
  // budgie-control-center is not found.
  for (const TCandidat& c : candidats)
  {
    if (bureau != c.Bureau) continue;
    const std::string chemin = CheminProgramme(c.Commande.front());
    if (chemin.empty()) continue;
    std::vector<std::string> r = c.Commande;
    // The launch then uses the very file that was checked, with the arguments unchanged.
    r.front() = chemin;
    return r;
  }
  return {};
}

bool OuvrirParametresLangues()
{
  const std::vector<std::string> commande = CommandeParametresLangues();
  // Also protects front() and begin() + 1 below, which need at least one element.
  if (commande.empty()) return false;
  return LancerProcessus(commande.front(), std::vector<std::string>(commande.begin() + 1, commande.end()), {}, {},
                         true, 1, false, nullptr, nullptr);
}

std::string AdresseParametresLangues()
{
  if (CommandeParametresLangues().empty()) return {};
  static std::once_flag enregistre;
  // Registered once even with concurrent callers, and only after a page was found to exist.
  std::call_once(enregistre, [] { EnregistrerSchemaInterne(SCHEMA, OuvrirPage); });
  return PAGE_LANGUES;
}
}  // namespace ParametresBureau
