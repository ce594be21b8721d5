/*
 * Runs perf stat as a child process and drives it through a socket pair. Demarrer launches it with
 * its counters off, Ouvrir enables them, and Arreter disables them, ends perf with SIGINT and
 * reads the count from a temporary file. The calls go in that order; Commander carries both
 * commands and waits for each answer. Fermer drops the socket and both files on the failure paths
 * as well as after a count.
 */
#include "tools/CompteurAppels.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

TCompteurAppels::TCompteurAppels(std::string AProgramme) : FProgramme(std::move(AProgramme)) {}

TCompteurAppels::~TCompteurAppels()
{
  // perf goes first: Fermer removes the files it may still be writing.
  if (FPerf.EnCours()) FPerf.Arreter(SIGINT, DELAI_PERF_MS);
  Fermer();
}

bool TCompteurAppels::Demarrer(const char* AOption, pid_t AId)
{
  if (FPerf.EnCours()) return false;
  char modele[] = "/tmp/charge_appels.XXXXXX";
  // Only the unique name is wanted, since perf opens the file by its path; the journal's name
  // derives from it.
  const int fd = ::mkstemp(modele);
  if (fd < 0)
  {
    std::fprintf(stderr, "perf : fichier de sortie : %s\n", std::strerror(errno));
    return false;
  }
  ::close(fd);
  FFichier = modele;
  FJournal = FFichier + ".journal";
  // One socket both ways: perf reads its commands there and writes its answers back. A
  // socket, not a pipe: a command to a perf that has died fails instead of raising SIGPIPE.
  int paire[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, paire) != 0)
  {
    std::fprintf(stderr, "perf : socketpair : %s\n", std::strerror(errno));
    Fermer();
    return false;
  }
  FControle = paire[0];
  const std::string controle = "fd:" + std::to_string(paire[1]) + "," + std::to_string(paire[1]);
  // "-x," asks for comma-separated fields, which Arreter relies on to find the count at the start
  // of the line.
  const bool lance = FPerf.Lancer({FProgramme, "stat", "-e", "raw_syscalls:sys_enter", "-x,", "-o", FFichier, "-D", "-1",
                                   "--control", controle, AOption, std::to_string(AId)},
                                  {}, {paire[1]}, FJournal);
  ::close(paire[1]);
  if (!lance) Fermer();
  return lance;
}

bool TCompteurAppels::Commander(const char* ACommande, int ADelaiMs)
{
  const std::size_t longueur = std::strlen(ACommande);
  if (::send(FControle, ACommande, longueur, MSG_NOSIGNAL) != static_cast<ssize_t>(longueur)) return false;
  // One deadline for the whole answer: an interrupted wait or a partial read does not extend it.
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ADelaiMs);
  // Gathers the pieces, so an answer split as "a" then "ck\n" is still recognised.
  std::string recu;
  // perf answers "ack\n" (and a NUL) once the command is done.
  while (recu.find("ack") == std::string::npos)
  {
    const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now()).count();
    if (reste <= 0) return false;
    pollfd p{FControle, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(reste));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char t[64];
    const ssize_t n = ::recv(FControle, t, sizeof t, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // perf has gone
    recu.append(t, static_cast<std::size_t>(n));
  }
  return true;
}

bool TCompteurAppels::Ouvrir(int ADelaiMs)
{
  if (!FPerf.EnCours()) return false;
  // Remembered so that Arreter sends "disable" only for a window that did open.
  FOuvert = Commander("enable\n", ADelaiMs);
  if (FOuvert) return true;
  std::fprintf(stderr, "perf : pas de réponse à « enable » en %d ms, arrêté\n", ADelaiMs);
  if (FPerf.Arreter(SIGINT, DELAI_PERF_MS) < 0) std::fprintf(stderr, "perf : ne s'arrête pas sur SIGINT, tué\n");
  // The journal is shown before Fermer deletes it.
  MontrerJournal();
  Fermer();
  return false;
}

double TCompteurAppels::Arreter()
{
  if (!FPerf.EnCours())
  {
    Fermer();
    return -1;
  }
  // Without this acknowledgement the window's end is unknown, so the count is not read.
  const bool ferme = FOuvert && Commander("disable\n", DELAI_PERF_MS);
  if (FOuvert && !ferme) std::fprintf(stderr, "perf : pas de réponse à « disable » en %d ms\n", DELAI_PERF_MS);
  // perf writes its counts on SIGINT, then ends.
  const int statut = FPerf.Arreter(SIGINT, DELAI_PERF_MS);
  if (statut < 0) std::fprintf(stderr, "perf : ne s'arrête pas sur SIGINT, tué ; pas de compte\n");
  double n = -1;
  if (ferme && statut >= 0)
  {
    // The last matching line wins: "1234,,raw_syscalls:sys_enter" gives 1234, as atof stops at the
    // comma, while "<not counted>" leaves n at -1.
    std::ifstream f(FFichier);
    std::string ligne;
    // "<count>,,raw_syscalls:sys_enter,…"; "<not counted>" when it could not count.
    while (std::getline(f, ligne))
      if (ligne.find("raw_syscalls:sys_enter") != std::string::npos && !ligne.empty() &&
          std::isdigit(static_cast<unsigned char>(ligne[0])))
        n = std::atof(ligne.c_str());
  }
  if (n < 0) MontrerJournal();
  Fermer();
  return n;
}

void TCompteurAppels::MontrerJournal() const
{
  std::ifstream f(FJournal);
  for (std::string ligne; std::getline(f, ligne);)
    if (!ligne.empty()) std::fprintf(stderr, "perf : %s\n", ligne.c_str());
}

void TCompteurAppels::Fermer()
{
  // Each member is reset once released, so a second call, as from the destructor after Arreter,
  // does nothing.
  if (FControle >= 0) ::close(FControle);
  FControle = -1;
  FOuvert = false;
  if (!FFichier.empty())
  {
    // With an error code, remove does not throw on a file system error, which matters when the
    // destructor calls this.
    std::error_code ec;
    std::filesystem::remove(FFichier, ec);
    std::filesystem::remove(FJournal, ec);
    FFichier.clear();
    FJournal.clear();
  }
}
