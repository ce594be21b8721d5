/*
 * Describes the running process from its /proc entries: program path, command line, current folder
 * and systemd unit. The reading of /proc is kept apart from the parsing, which works on plain text
 * and can be called with any sample. An unreadable entry gives an empty text instead of an error.
 */
#include "relay/updates/InfosProcessusSvcMaj.h"

#include <unistd.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <sstream>

namespace
{
std::string LireFichier(const char* AChemin)
{
  std::ifstream f(AChemin, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string LireLien(const char* AChemin)
{
  char tampon[PATH_MAX];
  // readlink writes no final NUL, so the text is built from the returned length; a failure (-1)
  // gives an empty text.
  const ssize_t n = ::readlink(AChemin, tampon, sizeof tampon - 1);
  return n > 0 ? std::string(tampon, static_cast<std::size_t>(n)) : std::string();
}
}  // namespace

// Arguments "a", "b c" and an empty one, each ended by NUL, give: a "b c" "". The last NUL adds no
// argument, since the loop stops once the start reaches the size.
std::string LigneDeCommandeDepuisArguments(const std::string& AArgumentsSepares)
{
  std::string ligne;
  std::size_t debut = 0;
  while (debut < AArgumentsSepares.size())
  {
    std::size_t fin = AArgumentsSepares.find('\0', debut);
    if (fin == std::string::npos) fin = AArgumentsSepares.size();
    const std::string a = AArgumentsSepares.substr(debut, fin - debut);
    if (!ligne.empty()) ligne += ' ';
    if (a.empty() || a.find_first_of(" \t\"") != std::string::npos)
    {
      ligne += '"';
      for (char c : a)
      {
        if (c == '"') ligne += '\\';
        ligne += c;
      }
      ligne += '"';
    }
    else
      ligne += a;
    debut = fin + 1;
  }
  return ligne;
}

std::string UniteSystemdDepuisCGroup(const std::string& ATexteCGroup)
{
  std::istringstream lignes(ATexteCGroup);
  std::string ligne;
  while (std::getline(lignes, ligne))
  {
    // "0::/system.slice/ponteral.service" (unified) or "1:name=systemd:/…" (legacy).
    const std::size_t p = ligne.find(":/");
    // For "0::/system.slice/ponteral.service" the match is at 2, and the path kept starts at the
    // slash.
    if (p == std::string::npos) continue;
    // The innermost unit: a user's manager runs in "user@1000.service" itself.
    const std::string chemin = ligne.substr(p + 1);
    std::string unite;
    std::size_t debut = 0;
    while (debut < chemin.size())
    {
      std::size_t fin = chemin.find('/', debut);
      if (fin == std::string::npos) fin = chemin.size();
      const std::string composant = chemin.substr(debut, fin - debut);
      // A later match replaces an earlier one, so the deepest wins; a bare ".service" (8
      // characters) is not a unit name.
      if (composant.size() > 8 && composant.compare(composant.size() - 8, 8, ".service") == 0) unite = composant;
      debut = fin + 1;
    }
    // The first line that names a unit decides; the following ones are not read.
    if (!unite.empty()) return unite;
  }
  return {};
}

std::string UniteSystemdCourante() { return UniteSystemdDepuisCGroup(LireFichier("/proc/self/cgroup")); }

TInfosProcessusSvcMaj LireInfosProcessusSvcMaj()
{
  TInfosProcessusSvcMaj i;
  i.NomExecutable = LireLien("/proc/self/exe");
  i.LigneDeCommande = LigneDeCommandeDepuisArguments(LireFichier("/proc/self/cmdline"));
  i.CheminDemarrage = LireLien("/proc/self/cwd");
  return i;
}
