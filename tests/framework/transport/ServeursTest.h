// Local servers for the HTTP client's integration tests: each is started on
// loopback with its own configuration in a temporary folder, on ports chosen
// free at run time, in the foreground as the current user, and stopped at the end.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "OutilsTest.h"
#include "tools/PortLibre.h"
#include "tests/support/Attendre.h"

namespace outils
{
inline bool PortOuvert(std::uint16_t APort)
{
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(APort);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// The path of a server program, searched in PATH and the system folders; "" when absent.
inline std::string TrouverProgramme(const std::string& ANom)
{
  const std::string r = Executer("PATH=\"$PATH:/usr/sbin:/usr/local/sbin:/sbin\" command -v " + ANom);
  return r.empty() ? std::string() : r.substr(0, r.find('\n'));
}

inline std::string UtilisateurCourant()
{
  const passwd* p = getpwuid(getuid());
  return p ? p->pw_name : "root";
}

// A child process in the foreground, stopped when the object ends.
class Processus
{
public:
  Processus(const std::vector<std::string>& AArgs, const std::string& AJournal)
  {
    // Built before the fork: the child of a threaded process must not allocate.
    std::vector<char*> argv;
    for (const auto& a : AArgs) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    FPid = fork();
    if (FPid == 0)
    {
      const int f = open(AJournal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (f >= 0)
      {
        dup2(f, 1);
        dup2(f, 2);
      }
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~Processus() { Arreter(); }
  void Arreter()
  {
    if (FPid <= 0) return;
    kill(FPid, SIGTERM);
    if (essai::AttendreQue([&] { return waitpid(FPid, nullptr, WNOHANG) == FPid; }, 5000, 100))
    {
      FPid = 0;
      return;
    }
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
    FPid = 0;
  }
  // Waits (at most 10 s) until the ports accept connections.
  bool AttendrePorts(const std::vector<std::uint16_t>& APorts)
  {
    bool fini = false;  // the server ended: no need to wait on
    const bool ouverts = static_cast<bool>(essai::AttendreQue([&] {
      bool tous = true;
      for (auto p : APorts) tous = tous && PortOuvert(p);
      if (tous) return true;
      if (waitpid(FPid, nullptr, WNOHANG) == FPid)
      {
        FPid = 0;
        fini = true;
      }
      return fini;
    }, 10000, 50));
    return ouverts && !fini;
  }

private:
  pid_t FPid = -1;
};
}  // namespace outils
