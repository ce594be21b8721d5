// A program started by a test as a separate process, in the test's isolated instance,
// and never left behind it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Attendre.h"

struct Processus
{
  pid_t Pid = -1;
  int Sortie = -1;  // read end of what it writes on its standard error (and output, when asked)
};

class ProcessusLances
{
public:
  ProcessusLances() = default;
  ProcessusLances(const ProcessusLances&) = delete;
  ProcessusLances& operator=(const ProcessusLances&) = delete;
  // A failed check must not leave a program running behind the test.
  ~ProcessusLances() { Tuer(); }

  // AArguments[0] is the program; AEnv is its whole environment.
  Processus Lancer(std::vector<std::string> AArguments, std::vector<std::string> AEnv, bool ASortieAussi)
  {
    // Built before the fork: the child of a threaded process must not allocate (another
    // thread may have held the allocator's lock at the fork, and the child would wait forever).
    std::vector<char*> a, e;
    for (auto& s : AArguments) a.push_back(s.data());
    for (auto& s : AEnv) e.push_back(s.data());
    a.push_back(nullptr);
    e.push_back(nullptr);
    int tube[2];
    EXPECT_EQ(::pipe2(tube, O_CLOEXEC), 0);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
    {
      // A test that crashes runs no destructor: the program dies with it rather than
      // holding its ports and sockets against the next run.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      if (ASortieAussi) ::dup2(tube[1], 1);
      ::dup2(tube[1], 2);
      ::execve(a[0], a.data(), e.data());
      ::_exit(127);
    }
    ::close(tube[1]);
    FPids.push_back(pid);
    return {pid, tube[0]};
  }

  void Tuer()
  {
    for (const pid_t pid : FPids)
      if (::waitpid(pid, nullptr, WNOHANG) == 0)
      {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    FPids.clear();
  }

  // The exit status, or -1 when the program has not ended within 60 s (it is then killed;
  // a sanitized program on a loaded machine is slow); ATexte receives what it wrote.
  static int Attendre(Processus& AProcessus, std::string* ATexte = nullptr)
  {
    int statut = 0;
    std::string texte;
    if (!essai::AttendreQue([&] { return ::waitpid(AProcessus.Pid, &statut, WNOHANG) != 0; }, 60000,
                            [&] { LireDisponible(AProcessus.Sortie, texte, 20); }))
    {
      ::kill(AProcessus.Pid, SIGKILL);
      ::waitpid(AProcessus.Pid, &statut, 0);
      ::close(AProcessus.Sortie);
      return -1;
    }
    char tampon[4096];
    ssize_t n;
    while ((n = ::read(AProcessus.Sortie, tampon, sizeof tampon)) > 0) texte.append(tampon, static_cast<std::size_t>(n));
    ::close(AProcessus.Sortie);
    // A program that died of a signal says why nowhere else: its last words go in the test's log.
    if (WIFSIGNALED(statut))
      std::fprintf(stderr, "[process %d ended by signal %d; what it wrote:]\n%s\n[end]\n", static_cast<int>(AProcessus.Pid),
                   WTERMSIG(statut), texte.c_str());
    if (ATexte) *ATexte = texte;
    return WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
  }

  // What AFd holds within ADelaiMs, appended to ATexte. A waiting caller drains the pipe so
  // that a program writing much (a sanitizer's report at its exit) never blocks on it.
  static void LireDisponible(int AFd, std::string& ATexte, int ADelaiMs)
  {
    pollfd p{AFd, POLLIN, 0};
    if (::poll(&p, 1, ADelaiMs) <= 0 || !(p.revents & POLLIN)) return;
    char tampon[4096];
    const ssize_t n = ::read(AFd, tampon, sizeof tampon);
    if (n > 0) ATexte.append(tampon, static_cast<std::size_t>(n));
  }

  // HOME, PATH and the XDG folders of the isolated instance under ARacine.
  static std::vector<std::string> EnvironnementIsole(const std::string& ARacine)
  {
    std::vector<std::string> env = {"HOME=" + ARacine, "PATH=/usr/bin:/bin"};
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
      env.push_back(std::string(v) + "=" + ARacine + "/" + v);
    // A race detector's settings (its reports' file) reach the programs a test starts and kills.
    if (const char* t = std::getenv("TSAN_OPTIONS")) env.push_back(std::string("TSAN_OPTIONS=") + t);
    return env;
  }

private:
  std::vector<pid_t> FPids;
};
