// The helper program serving the sample service, started by the tests and the bench
// (its path in KV_SERVEUR_ESSAI), or another helper that says "PRET <n>" when ready.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/support/Attendre.h"

extern char** environ;

// The helper program, stopped by closing its input.
class TProcessusServeur
{
public:
#ifdef KV_SERVEUR_ESSAI
  // Its TCP port once it is ready.
  bool Lancer(const std::string& ANomTube, std::uint16_t& APort) { return Lancer(KV_SERVEUR_ESSAI, ANomTube, APort); }
#endif
  // Another helper program that follows the same protocol.
  bool Lancer(const std::string& AProgramme, const std::string& ANomTube, std::uint16_t& APort)
  {
    int entree[2], sortie[2];
    if (::pipe(entree) != 0) return false;
    if (::pipe(sortie) != 0)
    {
      ::close(entree[0]);
      ::close(entree[1]);
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, entree[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, sortie[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, entree[1]);
    posix_spawn_file_actions_addclose(&actions, sortie[0]);
    const std::string programme = AProgramme;
    char* args[] = {const_cast<char*>(programme.c_str()), const_cast<char*>(ANomTube.c_str()), nullptr};
    const int r = posix_spawn(&FPid, programme.c_str(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(entree[0]);
    ::close(sortie[1]);
    FEntree = entree[1];
    FSortie = sortie[0];
    if (r != 0)
    {
      FPid = -1;
      return false;
    }
    // Ready once it says so (30 s at most: a sanitized start on a loaded machine is slow).
    std::string lu;
    pollfd p{FSortie, POLLIN, 0};
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (lu.find('\n') == std::string::npos && std::chrono::steady_clock::now() < fin)
    {
      if (::poll(&p, 1, 100) <= 0) continue;
      char tampon[64];
      const ssize_t n = ::read(FSortie, tampon, sizeof tampon);
      if (n <= 0) return false;
      lu.append(tampon, static_cast<std::size_t>(n));
    }
    unsigned port = 0;
    if (std::sscanf(lu.c_str(), "PRET %u\n", &port) != 1 || port == 0 || port > 65535) return false;
    APort = static_cast<std::uint16_t>(port);
    return true;
  }
  // The exit status, or -1 when it had to be killed.
  int Arreter()
  {
    if (FPid <= 0) return -1;
    ::close(FEntree);
    FEntree = -1;
    int statut = 0;
    if (!essai::AttendreQue([&] { return ::waitpid(FPid, &statut, WNOHANG) != 0; }, 30000))
    {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, &statut, 0);
      FPid = -1;
      return -1;
    }
    FPid = -1;
    return WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
  }
  // Killed at once (a peer that disappears); true when it ran.
  bool Tuer()
  {
    if (FPid <= 0) return false;
    ::kill(FPid, SIGKILL);
    int statut = 0;
    ::waitpid(FPid, &statut, 0);
    FPid = -1;
    FTue = true;
    return true;
  }
  bool Tue() const { return FTue; }
  ~TProcessusServeur()
  {
    (void)Arreter();
    if (FSortie >= 0) ::close(FSortie);
  }

private:
  pid_t FPid = -1;
  int FEntree = -1, FSortie = -1;
  bool FTue = false;
};
