/*
 * Walks /proc for other processes whose executable is a given path, then counts them or stops them
 * one after another. The class applies that search to its own executable path during its run
 * phase, with a command-line parameter choosing to count without stopping. The count becomes the
 * exit status, and a failed phase sets a negative status of its own.
 */
#include "framework/application/ApplicationFermetureApplicationSoeurs.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "framework/core/LigneDeCommande.h"
#include "platform/core/Fichiers.h"

KV_CLASSE_IMPL(TApplicationFermetureApplicationSoeurs)

namespace
{
constexpr auto DELAI_ARRET = std::chrono::milliseconds(10000);

std::string ExecutableDe(pid_t APid)
{
  char tampon[4096];
  const std::string lien = "/proc/" + std::to_string(APid) + "/exe";
  // readlink writes no terminating NUL, so the returned length bounds the string; a failure, such
  // as a process that has just ended, gives an empty path.
  const ssize_t n = ::readlink(lien.c_str(), tampon, sizeof tampon);
  return n > 0 ? std::string(tampon, static_cast<std::size_t>(n)) : std::string();
}

// Ended, or only a zombie waiting for its parent.
bool EstTermine(pid_t APid)
{
  std::ifstream f("/proc/" + std::to_string(APid) + "/stat");
  std::string contenu;
  if (!std::getline(f, contenu)) return true;
  // The command name stands in parentheses and may itself contain a parenthesis, hence the search
  // from the end: in "12 (a) b) S 1" the state letter S is two characters after the last one.
  const auto p = contenu.rfind(')');
  return p == std::string::npos || p + 2 >= contenu.size() || contenu[p + 2] == 'Z' || contenu[p + 2] == 'X';
}
}  // namespace

// Paths are compared exactly: letter case names another program here.
std::int32_t FermerApplicationsSoeurs(const std::string& AChemin, bool ASeulementChercher)
{
  std::vector<std::string> entrees;
  if (!Fichiers::Lister("/proc", entrees)) return 0;
  const pid_t moi = ::getpid();
  std::int32_t compte = 0;
  for (const std::string& e : entrees)
  {
    // Entries such as "self" are not process numbers and would make stol throw.
    if (e.empty() || e.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(e));
    if (pid == moi || ExecutableDe(pid) != AChemin) continue;
    // Counted before the signal, so a process that refuses it still counts.
    ++compte;
    if (ASeulementChercher) continue;
    // The program's stop request is SIGTERM, the same as the service manager's.
    if (::kill(pid, SIGTERM) != 0) continue;
    // The delay restarts for each process: three that ignore SIGTERM take about 30 s.
    const auto limite = std::chrono::steady_clock::now() + DELAI_ARRET;
    while (!EstTermine(pid) && std::chrono::steady_clock::now() < limite)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!EstTermine(pid)) ::kill(pid, SIGKILL);
  }
  return compte;
}

// No information object is registered here; without one the base Initialiser creates no special
// folders and sweeps no temporary files.
TApplicationFermetureApplicationSoeurs::TApplicationFermetureApplicationSoeurs()
    : TApplicationKovalin(nullptr, nullptr, false)
{
}

void TApplicationFermetureApplicationSoeurs::Initialiser()
{
  TApplicationKovalin::Initialiser();
  FCheminCompletApplication = Fichiers::CheminExecutable();
  FChercherSeulement = TLigneDeCommande::ParametrePresent("RechercherUniquement");
}

void TApplicationFermetureApplicationSoeurs::Executer()
{
  const std::int32_t compte = FermerApplicationsSoeurs(FCheminCompletApplication, FChercherSeulement);
  // Finding three copies gives 2 when searching, but 1 after stopping them; a search that finds
  // none also gives 1.
  DefinirCodeSortieApplication(compte > 0 && FChercherSeulement ? 2 : 1);
}

void TApplicationFermetureApplicationSoeurs::SignalerErreurInitialisation(TClass, const std::string&)
{
  DefinirCodeSortieApplication(-500);
}

void TApplicationFermetureApplicationSoeurs::SignalerErreurExecution(TClass, const std::string&)
{
  DefinirCodeSortieApplication(-501);
}

void TApplicationFermetureApplicationSoeurs::SignalerErreurFinalisation(TClass, const std::string&)
{
  DefinirCodeSortieApplication(-502);
}
