/*
 * Runs a PAC script in a child process and collects its answer under a deadline. Evaluer hands the
 * script over as the child's standard input, the address and host as arguments, then reads
 * standard output through a pipe while also watching the eventfd that Annuler writes. The answer
 * is returned, trimmed, only after a normal exit with status 0. The time limit is shared by the
 * whole process, whereas a cancellation belongs to one object and is not reset.
 * ProxiesDepuisReponsePac then works on the answer's text alone.
 */
#include "framework/http/EvaluateurPac.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "framework/core/Dates.h"
#include "framework/core/ExceptionSysteme.h"
#include "platform/core/Fichiers.h"

extern char** environ;

namespace
{
std::atomic<std::int64_t> g_delaiMaximal{10000};
constexpr std::size_t TAILLE_MAX_REPONSE = 64 * 1024;

// Resets the variable to -1, so a second call on it does nothing and Evaluer can call it on a
// descriptor that never opened.
void Fermer(int& AFd)
{
  if (AFd >= 0) close(AFd);
  AFd = -1;
}

// Trims every byte up to 0x20 at both ends, line ends included. The unsigned cast keeps UTF-8
// bytes, negative where char is signed, from passing for blanks.
std::string RognerReponse(const std::string& ATexte)
{
  std::size_t d = 0, f = ATexte.size();
  while (d < f && static_cast<unsigned char>(ATexte[d]) <= 0x20) ++d;
  while (f > d && static_cast<unsigned char>(ATexte[f - 1]) <= 0x20) --f;
  return ATexte.substr(d, f - d);
}
}  // namespace

// If eventfd fails, FReveil is -1: poll ignores a negative descriptor and Annuler skips the write,
// so a cancellation is then noticed through the flag alone.
TEvaluateurPac::TEvaluateurPac() : FReveil(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TEvaluateurPac::~TEvaluateurPac() { Fermer(FReveil); }

void TEvaluateurPac::DefinirDelaiMaximal(std::int64_t ADelai) { g_delaiMaximal.store(ADelai); }
std::int64_t TEvaluateurPac::DelaiMaximal() { return g_delaiMaximal.load(); }

// Beside the program's real file only: a path known at build time would run whatever lies
// there once the build tree is gone, or is another account's.
std::string TEvaluateurPac::CheminEvaluateur()
{
  const std::string exe = Fichiers::CheminExecutable();
  // "/opt/app/prog" gives "/opt/app/evaluateur_pac".
  return exe.substr(0, exe.find_last_of('/') + 1) + "evaluateur_pac";
}

void TEvaluateurPac::Annuler()
{
  // The flag is set before the wake-up, so the loop that poll releases finds it already true.
  FAnnule.store(true);
  if (FReveil >= 0)
  {
    const std::uint64_t un = 1;
    [[maybe_unused]] const ssize_t n = write(FReveil, &un, sizeof un);
  }
}

bool TEvaluateurPac::Evaluer(const std::string& AScript, const std::string& AUrl, const std::string& AHote,
                             std::string& AReponse, std::string& AErreur)
{
  AReponse.clear();
  if (FAnnule.load())
  {
    AErreur = "évaluation annulée";
    return false;
  }
  // The script reaches the evaluator as a file in memory: no pipe to block on, no SIGPIPE.
  int script = memfd_create("pac", MFD_CLOEXEC);
  int sortie[2] = {-1, -1};
  if (script < 0 || pipe2(sortie, O_CLOEXEC) != 0)
  {
    AErreur = std::string("création du processus impossible : ") + MessageErreurSysteme(errno);
    Fermer(script);
    return false;
  }
  std::size_t ecrit = 0;
  while (ecrit < AScript.size())
  {
    const ssize_t n = write(script, AScript.data() + ecrit, AScript.size() - ecrit);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    ecrit += static_cast<std::size_t>(n);
  }
  // The child's descriptor shares this file offset: without the rewind it would start at the end
  // and read an empty script.
  lseek(script, 0, SEEK_SET);

  const std::string chemin = CheminEvaluateur();
  std::vector<char*> argv{const_cast<char*>(chemin.c_str()), const_cast<char*>(AUrl.c_str()),
                          const_cast<char*>(AHote.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 lose close-on-exec, so they reach the evaluator while the originals
  // close at exec.
  posix_spawn_file_actions_adddup2(&actions, script, 0);
  posix_spawn_file_actions_adddup2(&actions, sortie[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributs;
  posix_spawnattr_init(&attributs);
  // Ignored signals and the signal mask survive exec. Both are reset so that SIGPIPE and SIGXCPU
  // end the evaluator whatever this program does with them.
  sigset_t defaut;
  sigemptyset(&defaut);
  sigaddset(&defaut, SIGPIPE);
  sigaddset(&defaut, SIGXCPU);
  posix_spawnattr_setsigdefault(&attributs, &defaut);
  sigset_t vide;
  sigemptyset(&vide);
  posix_spawnattr_setsigmask(&attributs, &vide);
  posix_spawnattr_setflags(&attributs, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int e = posix_spawn(&pid, chemin.c_str(), &actions, &attributs, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributs);
  Fermer(script);
  // While this process held a write end, read would never report the end of the output.
  Fermer(sortie[1]);
  // posix_spawn returns its error number, so the message uses e and not errno.
  if (e != 0)
  {
    Fermer(sortie[0]);
    AErreur = "lancement de " + chemin + " impossible : " + MessageErreurSysteme(e);
    return false;
  }

  // One deadline covers the whole evaluation: output arriving in small pieces does not extend it.
  const std::int64_t echeance = TickCountActuel() + DelaiMaximal();
  std::string lu;
  bool fin = false, tue = false;
  while (!fin)
  {
    const std::int64_t reste = echeance - TickCountActuel();
    if (reste <= 0 || FAnnule.load())
    {
      AErreur = FAnnule.load() ? "évaluation annulée" : "délai d'évaluation dépassé";
      tue = true;
      break;
    }
    pollfd p[2] = {{sortie[0], POLLIN, 0}, {FReveil, POLLIN, 0}};
    // Waits at most one second at a time, so the flag and the deadline are looked at again even
    // without a wake-up.
    const int n = poll(p, 2, static_cast<int>(std::min<std::int64_t>(reste, 1000)));
    if (n < 0 && errno != EINTR)
    {
      AErreur = std::string("attente impossible : ") + MessageErreurSysteme(errno);
      tue = true;
      break;
    }
    // A hang-up can come without POLLIN; reading then returns 0, which ends the loop.
    if (n > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR)))
    {
      char tampon[4096];
      const ssize_t k = read(sortie[0], tampon, sizeof tampon);
      if (k > 0)
      {
        lu.append(tampon, static_cast<std::size_t>(k));
        if (lu.size() > TAILLE_MAX_REPONSE)
        {
          AErreur = "réponse trop grande";
          tue = true;
          break;
        }
      }
      else if (k == 0 || errno != EINTR)
        fin = true;
    }
  }
  Fermer(sortie[0]);
  // The kill comes before waitpid, which would otherwise block for as long as the script runs.
  // Until it is reaped, the pid cannot pass to another process.
  if (tue) kill(pid, SIGKILL);
  int statut = 0;
  while (waitpid(pid, &statut, 0) < 0 && errno == EINTR)
  {
  }
  if (tue) return false;
  if (WIFSIGNALED(statut))
  {
    AErreur = std::string("évaluateur arrêté par le signal ") + std::to_string(WTERMSIG(statut));
    return false;
  }
  if (!WIFEXITED(statut) || WEXITSTATUS(statut) != 0)
  {
    AErreur = "script incorrect (statut " + std::to_string(WIFEXITED(statut) ? WEXITSTATUS(statut) : -1) + ")";
    return false;
  }
  AReponse = RognerReponse(lu);
  return true;
}

// " proxy a:1 ;DIRECT; HTTPS b:2" gives "a:1; b:2": kinds are compared in capitals, and an entry
// without a blank inside, such as DIRECT, has no address to keep.
std::string ProxiesDepuisReponsePac(const std::string& AReponse)
{
  std::string r;
  std::size_t debut = 0;
  // With <=, an empty answer still makes one pass, on an empty entry that is skipped; fin + 1 then
  // goes beyond the size and ends the loop.
  while (debut <= AReponse.size())
  {
    std::size_t fin = AReponse.find(';', debut);
    if (fin == std::string::npos) fin = AReponse.size();
    const std::string entree = RognerReponse(AReponse.substr(debut, fin - debut));
    debut = fin + 1;
    const std::size_t espace = entree.find_first_of(" \t");
    if (espace == std::string::npos) continue;
    std::string genre = entree.substr(0, espace);
    for (char& c : genre) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (genre != "PROXY" && genre != "HTTP" && genre != "HTTPS") continue;
    const std::string adresse = RognerReponse(entree.substr(espace + 1));
    if (adresse.empty()) continue;
    r += (r.empty() ? "" : "; ") + adresse;
  }
  return r;
}
