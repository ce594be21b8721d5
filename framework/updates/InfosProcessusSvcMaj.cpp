/*
 * Gathers from /proc what describes the running process and turns kernel text into plain strings.
 * LireInfosProcessusSvcMaj is the entry point: it takes either the raw /proc values or, for a
 * program first started from a remote drive, the recorded original path and command line. The text
 * parsers (arguments, cgroup, mount table) take their input as a string, and thin wrappers feed
 * them the files of /proc/self. Nothing is cached, so a call reads the current state again.
 */
#include "framework/updates/InfosProcessusSvcMaj.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "framework/core/LigneDeCommande.h"
#include "platform/core/Fichiers.h"

namespace
{
std::string LireFichier(const char* AChemin)
{
  std::ifstream f(AChemin, std::ios::binary);
  // Reads to the end of the stream instead of asking for a size, because files in /proc report a
  // length of zero. A file that does not open gives an empty string.
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string LireLien(const char* AChemin)
{
  char tampon[PATH_MAX];
  // readlink adds no terminating NUL, so the string is built from the returned length. A failure
  // returns -1 and becomes an empty string.
  const ssize_t n = ::readlink(AChemin, tampon, sizeof tampon - 1);
  return n > 0 ? std::string(tampon, static_cast<std::size_t>(n)) : std::string();
}

// mountinfo writes a space, a tab, a newline and a backslash as \040, \011, \012, \134.
std::string DecoderChampMontage(const std::string& AChamp)
{
  std::string r;
  for (std::size_t i = 0; i < AChamp.size(); ++i)
  {
    // Three characters must follow the backslash: in "\040" at i = 0, 3 < 4 holds. A shorter tail,
    // or one with a non-octal digit, is copied as it stands.
    if (AChamp[i] == '\\' && i + 3 < AChamp.size())
    {
      const std::string o = AChamp.substr(i + 1, 3);
      if (o.find_first_not_of("01234567") == std::string::npos)
      {
        r += static_cast<char>(std::stoi(o, nullptr, 8));
        // Moves to the last digit; the loop's own increment then passes it. "a\040b" thus becomes
        // "a b", since octal 040 is 32, the space.
        i += 3;
        continue;
      }
    }
    r += AChamp[i];
  }
  return r;
}

bool EstSystemeDeFichiersReseau(const std::string& AType)
{
  for (const char* t : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "ncp", "afs"})
    if (AType == t) return true;
  return false;
}

// "//serveur/partage" (SMB), "serveur:/export/dossier" (NFS), else as written.
std::string RacinePartage(const std::string& ASource)
{
  if (ASource.starts_with("//")) return ASource.back() == '/' ? ASource.substr(0, ASource.size() - 1) : ASource;
  // NFS: the host may be an IPv6 address in brackets.
  const std::size_t debutRecherche = ASource.starts_with("[") ? ASource.find(']') : 0;
  // For a bracketed host the search starts at the closing bracket, so colons inside the address
  // are passed over: "[fe80::1]:/export" splits after the bracket.
  const std::size_t deuxPoints = ASource.find(":/", debutRecherche == std::string::npos ? 0 : debutRecherche);
  if (deuxPoints == std::string::npos) return ASource;
  // The slash after the colon stays in the path and separates host from folder: "srv:/export/"
  // gives "//srv/export", while "srv:/" gives "//srv" with no trailing slash.
  std::string chemin = ASource.substr(deuxPoints + 1);
  if (chemin.size() > 1 && chemin.back() == '/') chemin.pop_back();
  return "//" + ASource.substr(0, deuxPoints) + (chemin == "/" ? std::string() : chemin);
}
}  // namespace

std::string LigneDeCommandeDepuisArguments(const std::string& AArgumentsSepares)
{
  std::string ligne;
  std::size_t debut = 0;
  while (debut < AArgumentsSepares.size())
  {
    std::size_t fin = AArgumentsSepares.find('\0', debut);
    // The last argument may lack its NUL; it then runs to the end of the text.
    if (fin == std::string::npos) fin = AArgumentsSepares.size();
    const std::string a = AArgumentsSepares.substr(debut, fin - debut);
    if (!ligne.empty()) ligne += ' ';
    // An empty argument is quoted too, otherwise it would vanish from the line. The arguments "-m"
    // and "a b" give: -m "a b".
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
    // Steps over the NUL. When that NUL ends the text, debut equals the size and the loop stops,
    // so no extra empty argument appears.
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
    // In "0::/system.slice/x.service" the first ":/" is at index 2, so the path kept below starts
    // at its slash. A line without an absolute path is passed over.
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
      // Later components overwrite earlier ones, which is how the innermost unit wins. The length
      // test rejects a component that is just ".service" and keeps the subtraction from going
      // below zero.
      if (composant.size() > 8 && composant.compare(composant.size() - 8, 8, ".service") == 0) unite = composant;
      debut = fin + 1;
    }
    // The first line that names a service decides; later hierarchies are not looked at.
    if (!unite.empty()) return unite;
  }
  return {};
}

std::string UniteSystemdCourante() { return UniteSystemdDepuisCGroup(LireFichier("/proc/self/cgroup")); }

std::string CheminUncDepuisMontages(const std::string& AChemin, const std::string& ATexteMountinfo)
{
  // The mount whose point is the longest leading folder of the path holds it.
  std::string meilleurPoint, meilleurType, meilleureSource;
  std::istringstream lignes(ATexteMountinfo);
  std::string ligne;
  while (std::getline(lignes, ligne))
  {
    // id parent major:minor root point options [optional fields...] - type source super-options
    std::istringstream champs(ligne);
    std::vector<std::string> c;
    for (std::string m; champs >> m;) c.push_back(m);
    const auto tiret = std::find(c.begin(), c.end(), "-");
    // Guards the accesses below: c[4] is the mount point, and the type and source must both follow
    // the dash. The dash is searched for because the number of optional fields before it varies.
    if (c.size() < 5 || tiret == c.end() || c.end() - tiret < 3) continue;
    const std::string point = DecoderChampMontage(c[4]);
    // The character after the point must be a slash, so "/mnt/a" holds "/mnt/a/x" but not
    // "/mnt/ab/x". The root is tested apart, as it already ends in a slash.
    const bool contient = point == "/" || AChemin == point ||
                          (AChemin.size() > point.size() && AChemin.compare(0, point.size(), point) == 0 &&
                           AChemin[point.size()] == '/');
    // At equal length the later line replaces the earlier one: two points of the same length that
    // both contain the path are the same folder, and a mount stacked there hides the previous one.
    if (!contient || point.size() < meilleurPoint.size()) continue;
    meilleurPoint = point;
    meilleurType = *(tiret + 1);
    meilleureSource = DecoderChampMontage(*(tiret + 2));
  }
  if (meilleurPoint.empty() || !EstSystemeDeFichiersReseau(meilleurType)) return AChemin;
  const std::string racine = RacinePartage(meilleureSource);
  // A source that RacinePartage could not bring to the share form leaves the local path in use.
  if (!racine.starts_with("//")) return AChemin;
  // The remainder keeps its leading slash. With "srv:/export" mounted on "/mnt/p", "/mnt/p/app/x"
  // becomes "//srv/export/app/x"; under a root mount the whole path is the remainder.
  const std::string reste = meilleurPoint == "/" ? AChemin : AChemin.substr(meilleurPoint.size());
  return racine + reste;
}

std::string CheminUnc(const std::string& AChemin)
{
  return CheminUncDepuisMontages(AChemin, LireFichier("/proc/self/mountinfo"));
}

std::string ExecutableLance()
{
  if (TSingletonLancementADistance::EstInitialementLanceSurDisqueDistant())
    return CheminUnc(TSingletonLancementADistance::ExeOriginalDistant());
  return Fichiers::CheminExecutable();
}

TInfosProcessusSvcMaj LireInfosProcessusSvcMaj()
{
  TInfosProcessusSvcMaj i;
  // Path and command line must come from the same source: /proc/self would describe the local
  // copy, not the program the user started.
  if (TSingletonLancementADistance::EstInitialementLanceSurDisqueDistant())
  {
    i.NomExecutable = ExecutableLance();
    i.LigneDeCommande = TSingletonLancementADistance::LigneDeCommandeOriginale();
  }
  else
  {
    i.NomExecutable = LireLien("/proc/self/exe");
    i.LigneDeCommande = LigneDeCommandeDepuisArguments(LireFichier("/proc/self/cmdline"));
  }
  // The current folder is this process's own in both cases.
  i.CheminDemarrage = LireLien("/proc/self/cwd");
  return i;
}
