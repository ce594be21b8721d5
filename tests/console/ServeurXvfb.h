#pragma once
// A virtual X server for the console's tests that need a real X display (windows, the
// clipboard). Header only, shared by the console's test folders.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace serveur_xvfb
{
// A virtual frame buffer on a display the server picks itself (several test programs
// may start one at the same time); stopped with the object. It never resets: by default
// the server regenerates when its last client leaves, and a client connecting meanwhile
// (the program starting while xwininfo or the probe just closed) is refused.
class TXvfb
{
public:
  // AEcran: the screen's geometry and depth, as Xvfb's -screen takes it.
  explicit TXvfb(const char* AEcran = "1280x1024x24")
  {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) return;
    int tube[2];
    if (::pipe(tube) != 0) return;
    // Made before the fork: the child of a threaded process must not allocate.
    const std::string fd = std::to_string(tube[1]);
    FPid = ::fork();
    if (FPid == 0)
    {
      ::close(tube[0]);
      const int nul = ::open("/dev/null", O_WRONLY);
      ::dup2(nul, 1);
      ::dup2(nul, 2);
      ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", AEcran, "-nolisten", "tcp",
              "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(tube[1]);
    // Ready once it writes its display number.
    std::string numero;
    pollfd attente{tube[0], POLLIN, 0};
    while (FPid > 0 && ::poll(&attente, 1, 10000) > 0)
    {
      char c;
      if (::read(tube[0], &c, 1) != 1 || c == '\n') break;
      numero += c;
    }
    ::close(tube[0]);
    if (!numero.empty())
      FAffichage = ":" + numero;
    else
      Arreter();
  }
  TXvfb(const TXvfb&) = delete;
  TXvfb& operator=(const TXvfb&) = delete;
  ~TXvfb() { Arreter(); }
  // ":N"; empty when the server could not start (or is not installed).
  const std::string& Affichage() const { return FAffichage; }

private:
  void Arreter()
  {
    if (FPid <= 0) return;
    ::kill(FPid, SIGTERM);
    ::waitpid(FPid, nullptr, 0);
    FPid = -1;
  }

  pid_t FPid = -1;
  std::string FAffichage;
};
}  // namespace serveur_xvfb
