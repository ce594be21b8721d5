/*
 * Starts a child program, waits for it with a time limit and stops it. Lancer forks and learns
 * through a pipe whether exec succeeded, then keeps the pid with a pidfd, which poll can wait on.
 * Attendre reaps the child once that descriptor is readable, and Arreter builds on it, going from
 * the requested signal to SIGKILL. Oublier then clears both values, after which the object can
 * launch again.
 */
#include "tools/ProcessusEnfant.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace
{
using Horloge = std::chrono::steady_clock;

// Whether the pidfd turned readable (the child ended) within ADelaiMs.
bool Fini(int APidfd, int ADelaiMs)
{
  // A fixed deadline: a wait interrupted by a signal resumes with the time that remains instead of
  // starting over. A delay of 0 checks once without blocking.
  const auto fin = Horloge::now() + std::chrono::milliseconds(ADelaiMs);
  for (;;)
  {
    const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(fin - Horloge::now()).count();
    pollfd p{APidfd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(reste > 0 ? reste : 0));
    if (r > 0) return true;
    if (r == 0 || errno != EINTR) return false;
  }
}

// An exit code is kept as it is; death by signal gives 128 plus its number, so SIGKILL (9) gives
// 137.
int Statut(int AStatut) { return WIFEXITED(AStatut) ? WEXITSTATUS(AStatut) : 128 + WTERMSIG(AStatut); }
}  // namespace

TProcessusEnfant::~TProcessusEnfant()
{
  if (FPid > 0) Arreter(SIGKILL, 0);
}

bool TProcessusEnfant::Lancer(const std::vector<std::string>& AArguments, const std::vector<std::string>& AEnvironnement,
                              const std::vector<int>& AGardes, const std::string& ASorties)
{
  if (FPid > 0 || AArguments.empty()) return false;
  // Everything the child uses is made here: the child of a threaded process must not allocate.
  std::vector<char*> arguments, environnement;
  // These pointers refer to the caller's strings, which stay alive until Lancer returns. exec
  // needs the null pointer at the end of the list.
  for (const std::string& a : AArguments) arguments.push_back(const_cast<char*>(a.c_str()));
  arguments.push_back(nullptr);
  for (const std::string& e : AEnvironnement) environnement.push_back(const_cast<char*>(e.c_str()));
  environnement.push_back(nullptr);
  char** const env = AEnvironnement.empty() ? environ : environnement.data();
  // A name without a slash is searched for along PATH; otherwise it is used as a path.
  const bool chercher = AArguments[0].find('/') == std::string::npos;
  const int nul = ASorties.empty() ? -1 : ::open(ASorties.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (!ASorties.empty() && nul < 0)
  {
    std::fprintf(stderr, "%s: %s: %s\n", AArguments[0].c_str(), ASorties.c_str(), std::strerror(errno));
    return false;
  }
  // Closed by a successful exec; otherwise the child writes its errno there.
  int rapport[2];
  if (::pipe2(rapport, O_CLOEXEC) != 0)
  {
    std::fprintf(stderr, "%s: pipe2: %s\n", AArguments[0].c_str(), std::strerror(errno));
    if (nul >= 0) ::close(nul);
    return false;
  }
  const pid_t pid = ::fork();
  if (pid == 0)
  {
    sigset_t vide;
    ::sigemptyset(&vide);
    ::sigprocmask(SIG_SETMASK, &vide, nullptr);
    // An ignored signal stays ignored across exec: a perf that inherited an ignored SIGINT
    // would never stop.
    struct sigaction defaut{};
    defaut.sa_handler = SIG_DFL;
    // The kernel refuses to change SIGKILL and SIGSTOP; those failures need no handling.
    for (int s = 1; s < NSIG; ++s) ::sigaction(s, &defaut, nullptr);
    if (nul >= 0)
    {
      ::dup2(nul, 1);
      ::dup2(nul, 2);
    }
    // Clears close-on-exec, so these descriptors stay open in the launched program.
    for (int fd : AGardes) ::fcntl(fd, F_SETFD, 0);
    if (chercher)
      ::execvpe(arguments[0], arguments.data(), env);
    else
      ::execve(arguments[0], arguments.data(), env);
    // Saved before write, which may change it.
    const int e = errno;
    [[maybe_unused]] const ssize_t n = ::write(rapport[1], &e, sizeof e);
    ::_exit(127);
  }
  // Kept for the message below, since the close calls may change errno.
  const int erreurFork = errno;
  ::close(rapport[1]);
  if (nul >= 0) ::close(nul);
  if (pid < 0)
  {
    ::close(rapport[0]);
    std::fprintf(stderr, "%s: fork: %s\n", AArguments[0].c_str(), std::strerror(erreurFork));
    return false;
  }
  int erreurExec = 0;
  ssize_t n;
  // Blocks until exec or failure. A successful exec closes the child's write end and the read
  // returns 0; this works only because the parent has already closed its own copy.
  while ((n = ::read(rapport[0], &erreurExec, sizeof erreurExec)) < 0 && errno == EINTR) {}
  ::close(rapport[0]);
  if (n > 0)
  {
    ::waitpid(pid, nullptr, 0);  // it has called _exit
    std::fprintf(stderr, "%s: exec: %s\n", AArguments[0].c_str(), std::strerror(erreurExec));
    return false;
  }
  FPid = pid;
  // The system call itself: glibc 2.36's <sys/pidfd.h> declares its wrapper without C linkage.
  FPidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (FPidfd < 0)
  {
    // No way to wait with a bound: the child is not kept.
    std::fprintf(stderr, "%s: pidfd_open: %s (Linux 5.3 ou plus)\n", AArguments[0].c_str(), std::strerror(errno));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    FPid = -1;
    return false;
  }
  return true;
}

// Empty when no child is held or it is still running at the end of the delay. Once the child has
// ended, it is reaped and forgotten, so its status is given only once.
std::optional<int> TProcessusEnfant::Attendre(int ADelaiMs)
{
  if (FPid <= 0 || !Fini(FPidfd, ADelaiMs)) return std::nullopt;
  int statut = 0;
  pid_t r;
  while ((r = ::waitpid(FPid, &statut, 0)) < 0 && errno == EINTR) {}
  Oublier();
  return r < 0 ? -1 : Statut(statut);
}

// Gives the child's status only if it ended within ADelaiMs of ASignal. After SIGKILL the result
// is -1, and ADelaiMs is not used when SIGKILL is what was asked for.
int TProcessusEnfant::Arreter(int ASignal, int ADelaiMs)
{
  if (FPid <= 0) return -1;
  if (ASignal != SIGKILL)
  {
    ::kill(FPid, ASignal);
    if (const auto statut = Attendre(ADelaiMs)) return *statut;
  }
  const pid_t pid = FPid;
  ::kill(pid, SIGKILL);
  if (!Attendre(DELAI_APRES_KILL_MS))
  {
    std::fprintf(stderr, "processus %d : toujours là %d ms après SIGKILL, laissé sans l'attendre davantage\n",
                 static_cast<int>(pid), DELAI_APRES_KILL_MS);
    Oublier();
  }
  return -1;
}

// Releases the pidfd without signalling or reaping the child.
void TProcessusEnfant::Oublier()
{
  if (FPidfd >= 0) ::close(FPidfd);
  FPidfd = -1;
  FPid = -1;
}
