/*
 * Finds the host and domain name of the machine, and the program that holds a local TCP or UDP
 * port, on Linux. The port search runs through /proc: a socket table gives the inode, the
 * descriptors of the processes give the one holding it, and that process gives the program name.
 * Every call reads the system afresh, so an answer is a snapshot. A failing gethostname throws
 * EOSError, whereas a port whose owner cannot be found gives an empty string.
 */
#include "framework/transport/UtilitairesIpHlpApi.h"

#include <dirent.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <vector>

#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Exceptions.h"

void LireNomEtDomaineMachine(std::string& ANomHote, std::string& ADomaine)
{
  char nom[256];
  if (gethostname(nom, sizeof nom) != 0)
  {
    // Read first, before loading and formatting the message can change the system's error code.
    const std::uint32_t code = DerniereErreurSysteme();
    throw EOSError(Format(LoadResString(UtilitairesIpHlpApi_RS_EchecGetNetworkParams_DS), {code, MessageErreurSysteme(code)}), code);
  }
  // A truncated name need not be terminated by gethostname.
  nom[sizeof nom - 1] = '\0';
  std::string complet = nom;
  // The resolver's canonical name carries the domain when the host name does not.
  if (complet.find('.') == std::string::npos)
  {
    addrinfo indices{};
    indices.ai_flags = AI_CANONNAME;
    addrinfo* liste = nullptr;
    // A failed lookup is no error; the domain just stays empty.
    if (getaddrinfo(nom, nullptr, &indices, &liste) == 0)
    {
      if (liste && liste->ai_canonname) complet = liste->ai_canonname;
      freeaddrinfo(liste);
    }
  }
  const auto p = complet.find('.');
  // The host part comes from the machine's own name, even if the canonical name differs: "pc1"
  // resolved as "pc1.reseau.lan" gives "pc1" and "reseau.lan".
  ANomHote = std::string(nom).substr(0, std::string(nom).find('.'));
  ADomaine = p == std::string::npos ? std::string() : complet.substr(p + 1);
}

std::string NomCompletMachine()
{
  std::string hote, domaine;
  LireNomEtDomaineMachine(hote, domaine);
  return domaine.empty() ? hote : hote + "." + domaine;
}

namespace
{
// Inode of the first socket of the tables whose local port is APort; 0 when none.
unsigned long InodePort(const std::vector<std::string>& ATables, std::uint16_t APort)
{
  for (const std::string& t : ATables)
  {
    std::ifstream f(t);
    std::string ligne;
    std::getline(f, ligne);  // headings
    while (std::getline(f, ligne))
    {
      std::istringstream l(ligne);
      std::string rang, locale, distante, etat, files, minuterie, retransmis, uid, delai;
      unsigned long inode = 0;
      if (!(l >> rang >> locale >> distante >> etat >> files >> minuterie >> retransmis >> uid >> delai >> inode)) continue;
      const auto p = locale.rfind(':');
      if (p == std::string::npos) continue;
      // The tables write ports in hexadecimal after the last colon: ":1F90" is 8080.
      if (std::stoul(locale.substr(p + 1), nullptr, 16) == APort) return inode;
    }
  }
  return 0;
}

std::string ProgrammeDuProcessus(const std::string& APid)
{
  char cible[4096];
  // readlink adds no terminator, so the length it returns delimits the path.
  const ssize_t n = readlink(("/proc/" + APid + "/exe").c_str(), cible, sizeof cible - 1);
  if (n > 0)
  {
    std::string chemin(cible, static_cast<std::size_t>(n));
    // Linux appends this mark when the executable was removed or replaced while running.
    if (const auto p = chemin.find(" (deleted)"); p != std::string::npos) chemin.resize(p);
    return chemin.substr(chemin.rfind('/') + 1);
  }
  // Another user's process: its short name is still readable.
  std::ifstream f("/proc/" + APid + "/comm");
  std::string nom;
  std::getline(f, nom);
  return nom;
}

std::string ProprietaireInode(unsigned long AInode)
{
  // Zero means no socket was found, which spares the walk through /proc.
  if (AInode == 0) return {};
  const std::string attendu = "socket:[" + std::to_string(AInode) + "]";
  DIR* procs = opendir("/proc");
  if (!procs) return {};
  std::string trouve;
  while (dirent* e = readdir(procs))
  {
    const std::string pid = e->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string dossier = "/proc/" + pid + "/fd";
    DIR* fds = opendir(dossier.c_str());
    // Descriptors of other users' processes are usually unreadable without privileges; such
    // processes are skipped.
    if (!fds) continue;
    while (dirent* d = readdir(fds))
    {
      // Large enough for "socket:[", 20 digits and "]"; a longer link is cut and cannot match.
      char cible[64];
      const ssize_t n = readlink((dossier + "/" + d->d_name).c_str(), cible, sizeof cible - 1);
      if (n > 0 && attendu.compare(0, std::string::npos, cible, static_cast<std::size_t>(n)) == 0)
      {
        trouve = ProgrammeDuProcessus(pid);
        break;
      }
    }
    closedir(fds);
    // An empty program name lets the search go on to another process sharing the socket.
    if (!trouve.empty()) break;
  }
  closedir(procs);
  return trouve;
}

std::string Proprietaire(const std::vector<std::string>& ATables, std::uint16_t APort)
{
  try
  {
    // std::stoul throws on a malformed port; the handler turns that into an unknown owner.
    return ProprietaireInode(InodePort(ATables, APort));
  }
  catch (const std::exception&)
  {
    return {};
  }
}
}  // namespace

// A listener on both families shows in the IPv6 table only, so both are read.
std::string ModuleProprietairePortTcp(std::uint16_t APort) { return Proprietaire({"/proc/net/tcp", "/proc/net/tcp6"}, APort); }
std::string ModuleProprietairePortUdpIPv4(std::uint16_t APort) { return Proprietaire({"/proc/net/udp"}, APort); }
std::string ModuleProprietairePortUdpIPv6(std::uint16_t APort) { return Proprietaire({"/proc/net/udp6"}, APort); }
