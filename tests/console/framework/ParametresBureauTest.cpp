// The running desktop as xdg-open recognises it, and its language settings found on PATH.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "console/framework/ParametresBureau.h"

namespace
{
// The names in XDG_CURRENT_DESKTOP are tried from left to right and the first one known wins:
// "ubuntu:GNOME" passes over ubuntu, while "Budgie:GNOME" stops at budgie. With nothing recognised
// the result is an empty text.
TEST(ParametresBureau, BureauSelonLesVariablesDeLaSession)
{
  struct Cas
  {
    std::map<std::string, std::string> Variables;
    const char* Bureau;
  } cas[] = {
      {{{"XDG_CURRENT_DESKTOP", "GNOME"}}, "gnome"},
      {{{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}, "gnome"},
      {{{"XDG_CURRENT_DESKTOP", "GNOME-Classic:GNOME"}}, "gnome"},
      {{{"XDG_CURRENT_DESKTOP", "Budgie:GNOME"}}, "budgie"},
      {{{"XDG_CURRENT_DESKTOP", "KDE"}}, "kde"},
      {{{"XDG_CURRENT_DESKTOP", "LXQt"}}, "lxqt"},
      {{{"XDG_CURRENT_DESKTOP", "X-Cinnamon"}}, "cinnamon"},
      {{{"XDG_CURRENT_DESKTOP", "XFCE"}}, "xfce"},
      // An unknown name gives way to the older session variables.
      {{{"XDG_CURRENT_DESKTOP", "Hyprland"}, {"KDE_FULL_SESSION", "true"}}, "kde"},
      {{{"GNOME_DESKTOP_SESSION_ID", "this-is-deprecated"}}, "gnome"},
      {{{"MATE_DESKTOP_SESSION_ID", "1"}}, "mate"},
      {{{"DESKTOP_SESSION", "Lubuntu"}}, "lxde"},
      {{{"DESKTOP_SESSION", "xfce4"}}, "xfce"},
      {{{"DESKTOP_SESSION", "sway"}}, ""},
      {{}, ""},
  };
  for (const Cas& c : cas)
  {
    // Stands in for getenv, null for an absent variable included, so the cases do not depend on
    // the session running the tests.
    const auto lire = [&c](const char* ANom) -> const char* {
      auto it = c.Variables.find(ANom);
      return it == c.Variables.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(ParametresBureau::BureauCourant(lire), c.Bureau) << c.Variables.begin()->second;
  }
}

// The page is the desktop's program when installed; another desktop's program, or none,
// gives no page and no address.
TEST(ParametresBureau, ProgrammeDuBureauTrouveSurLeChemin)
{
  // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
  // literal.
  char m[] = "/tmp/kvbureauXXXXXX";
  const std::string dossier = ::mkdtemp(m);
  const std::string chemin = dossier + "/systemsettings";
  std::ofstream(chemin) << "#!/bin/sh\n";
  // The execute permission is what makes the script count as a program on the path.
  std::filesystem::permissions(chemin, std::filesystem::perms::owner_all);
  const std::string ancienChemin = std::getenv("PATH") ? std::getenv("PATH") : "";
  const char* ancienBureau = std::getenv("XDG_CURRENT_DESKTOP");
  // Copied before setenv, which may invalidate the text returned by getenv; the old pointer then
  // only tells whether the variable existed.
  const std::string bureauAvant = ancienBureau ? ancienBureau : "";
  ::setenv("PATH", dossier.c_str(), 1);
  ::setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
  // PATH holds only the temporary folder, so programs installed on the machine cannot change the
  // result.
  EXPECT_EQ(ParametresBureau::CommandeParametresLangues(), (std::vector<std::string>{chemin, "kcm_regionandlang"}));
  EXPECT_EQ(ParametresBureau::AdresseParametresLangues(), "parametres-bureau:langues");
  ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
  // systemsettings is still on PATH here, but it is KDE's program and GNOME must not pick it up.
  EXPECT_TRUE(ParametresBureau::CommandeParametresLangues().empty());
  EXPECT_TRUE(ParametresBureau::AdresseParametresLangues().empty());
  EXPECT_FALSE(ParametresBureau::OuvrirParametresLangues());
  ::setenv("PATH", ancienChemin.c_str(), 1);
  // An absent variable is removed again, since an empty one is not the same thing to later
  // readers.
  if (ancienBureau)
    ::setenv("XDG_CURRENT_DESKTOP", bureauAvant.c_str(), 1);
  else
    ::unsetenv("XDG_CURRENT_DESKTOP");
  std::filesystem::remove_all(dossier);
}
}  // namespace
