// A port free on every address at the time of the call, for tests that start servers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <random>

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

// SOCK_DGRAM for a relay whose announcement a test switches on: its default port is the one
// any other relay of the machine holds.
//
// Taken below the kernel's range for outgoing connections: a port of that range can be given
// to one of the thousands of connections the tests run beside this one make, between this
// pick and the server's bind (seen: "l'application test_relay utilise ce port").
inline std::uint16_t PortLibre(int AType = SOCK_STREAM)
{
  int bas = 32768, haut = 60999;
  if (std::FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r"))
  {
    if (std::fscanf(f, "%d %d", &bas, &haut) != 2) bas = 32768;
    std::fclose(f);
  }
  const int debut = bas - 1024 > 10000 ? 10000 : 1024;
  if (bas - debut >= 1000)
  {
    thread_local std::mt19937 alea{std::random_device{}()};
    std::uniform_int_distribution<int> tirage(debut, bas - 1);
    for (int essai = 0; essai < 200; ++essai)
    {
      const auto port = static_cast<std::uint16_t>(tirage(alea));
      if (PortBindable(port, AType)) return port;
    }
  }
  // No room below that range: the kernel's choice.
  const int s = ::socket(AF_INET, AType | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  socklen_t l = sizeof a;
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l);
  ::close(s);
  return ntohs(a.sin_port);
}
}  // namespace outils
