// Helpers of the profile-file tests: a temporary folder, a child process that holds a
// file's lock, and a run as the unprivileged account when the tests run as root.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "framework/database/net/FichierReseau.h"

namespace profils
{
struct TDossierTemporaire
{
  TDossierTemporaire()
  {
    char modele[] = "/tmp/kv-profils-XXXXXX";
    Chemin = ::mkdtemp(modele);
    ::chmod(Chemin.c_str(), 0777);  // reachable by the unprivileged account
  }
  ~TDossierTemporaire()
  {
    std::error_code e;
    std::filesystem::permissions(Chemin, std::filesystem::perms::all, e);
    std::filesystem::remove_all(Chemin, e);
  }
  std::string Fichier(const std::string& ANom) const { return (std::filesystem::path(Chemin) / ANom).string(); }
  std::string Chemin;
};

// A child process holding the file open under an exclusive sharing lock until destroyed.
class TDetenteurVerrou
{
public:
  explicit TDetenteurVerrou(const std::string& AChemin)
  {
    int pret[2], fin[2];
    if (::pipe(pret) != 0 || ::pipe(fin) != 0) std::abort();
    FPid = ::fork();
    if (FPid == 0)
    {
      ::close(pret[0]);
      ::close(fin[1]);
      const int fd = ::open(AChemin.c_str(), O_RDWR);
      const char ok = fd >= 0 && VerrouillerSelonMode(fd, GOF_LectureEcritureExclusive) ? 1 : 0;
      (void)!::write(pret[1], &ok, 1);
      char c;
      (void)!::read(fin[0], &c, 1);
      _exit(0);
    }
    ::close(pret[1]);
    ::close(fin[0]);
    FFin = fin[1];
    char ok = 0;
    Pret = ::read(pret[0], &ok, 1) == 1 && ok == 1;
    ::close(pret[0]);
  }
  ~TDetenteurVerrou()
  {
    ::close(FFin);
    int statut = 0;
    ::waitpid(FPid, &statut, 0);
  }
  bool Pret = false;

private:
  pid_t FPid = -1;
  int FFin = -1;
};

// Runs AAction in a child process as the account 65534 (when root) and gives back the
// text it answers; empty when the switch failed.
inline std::string CommeNonPrivilegie(const std::function<std::string()>& AAction)
{
  int tube[2];
  if (::pipe(tube) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0)
  {
    ::close(tube[0]);
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(3);
    const std::string r = "=" + AAction();
    (void)!::write(tube[1], r.data(), r.size());
    _exit(0);
  }
  ::close(tube[1]);
  std::string r;
  char tampon[512];
  for (ssize_t n; (n = ::read(tube[0], tampon, sizeof tampon)) > 0;) r.append(tampon, static_cast<std::size_t>(n));
  ::close(tube[0]);
  int statut = 0;
  ::waitpid(pid, &statut, 0);
  return r.empty() ? std::string() : r.substr(1);
}
}  // namespace profils
