// A port free on every address at the time of the call, for tests that start servers.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <utility>

namespace outils
{
// Whether APort can be bound on every address now.
inline bool PortBindable(std::uint16_t APort, int AType)
{
  const int s = ::socket(AF_INET, AType | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // Every address: a server listening on all of them is refused a port that a client still
  // holds on another loopback address (127.0.0.3, in TIME_WAIT).
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(APort);
  const bool libre = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return libre;
}

// A port given stays free only until its server binds it, a second or more later: a test
// program running beside this one could be given the same port in between, and its
// clients would then reach this test's server. Each port given is noted in a file of the
// user's, which the other test programs skip for a quarter of an hour.
inline constexpr std::time_t cDureeReservationPortS = 15 * 60;

inline std::string DossierReservationsPorts()
{
  return "/tmp/kv-ports-essai-" + std::to_string(::geteuid());
}

inline std::string CheminReservationPort(std::uint16_t APort, int AType)
{
  return DossierReservationsPorts() + (AType == SOCK_DGRAM ? "/udp-" : "/tcp-") + std::to_string(APort);
}

inline bool ReserverPort(std::uint16_t APort, int AType)
{
  const std::string dossier = DossierReservationsPorts();
  ::mkdir(dossier.c_str(), 0700);
  // Taking over an old note is a stat, an unlink and a create: two programs doing it at once
  // could each unlink the other's fresh note and both take the port. One at a time, then.
  const int verrou = ::open((dossier + "/verrou").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (verrou < 0) return false;
  while (::flock(verrou, LOCK_EX) != 0)
    if (errno != EINTR)
    {
      ::close(verrou);
      return false;
    }
  const std::string chemin = CheminReservationPort(APort, AType);
  bool reserve = false;
  for (int essai = 0; essai < 2 && !reserve; ++essai)
  {
    const int f = ::open(chemin.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (f >= 0)
    {
      ::close(f);
      reserve = true;
      break;
    }
    struct stat e{};
    if (::stat(chemin.c_str(), &e) != 0) continue;
    if (std::time(nullptr) - e.st_mtime < cDureeReservationPortS) break;
    ::unlink(chemin.c_str());  // an old reservation, of a test long ended
  }
  ::close(verrou);  // releases the lock
  return reserve;
}

// Where PortLibre draws its ports from: below the kernel's range for outgoing connections.
// Empty (first >= second) when there is no room there.
inline std::pair<int, int> PlagePortsEssai()
{
  int bas = 32768, haut = 60999;
  if (std::FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r"))
  {
    if (std::fscanf(f, "%d %d", &bas, &haut) != 2) bas = 32768;
    std::fclose(f);
  }
  const int debut = bas - 1024 > 10000 ? 10000 : 1024;
  if (bas - debut < 1000) return {0, 0};
  return {debut, bas};
}

// SOCK_DGRAM for a relay whose announcement a test switches on: its default port is the one
// any other relay of the machine holds.
//
// Taken below the kernel's range for outgoing connections: a port of that range can be given
// to one of the thousands of connections the tests run beside this one make, between this
// pick and the server's bind (seen: "l'application test_relay utilise ce port").
inline std::uint16_t PortLibre(int AType = SOCK_STREAM)
{
  if (const auto [debut, fin] = PlagePortsEssai(); debut < fin)
  {
    thread_local std::mt19937 alea{std::random_device{}()};
    std::uniform_int_distribution<int> tirage(debut, fin - 1);
    for (int essai = 0; essai < 200; ++essai)
    {
      const auto port = static_cast<std::uint16_t>(tirage(alea));
      if (PortBindable(port, AType) && ReserverPort(port, AType)) return port;
    }
  }
  // No room below that range: the kernel's choice.
  for (int essai = 0;; ++essai)
  {
    const int s = ::socket(AF_INET, AType | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t l = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l);
    ::close(s);
    const std::uint16_t port = ntohs(a.sin_port);
    if (essai >= 50 || ReserverPort(port, AType)) return port;
  }
}
}  // namespace outils
