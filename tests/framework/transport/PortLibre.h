// A port free on every address at the time of the call, for tests that start servers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace outils
{
// SOCK_DGRAM for a relay whose announcement a test switches on: its default port is the one
// any other relay of the machine holds.
inline std::uint16_t PortLibre(int AType = SOCK_STREAM)
{
  const int s = ::socket(AF_INET, AType | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // Every address: a server listening on all of them is refused a port that a client still
  // holds on another loopback address (127.0.0.3, in TIME_WAIT).
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  socklen_t l = sizeof a;
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l);
  ::close(s);
  return ntohs(a.sin_port);
}
}  // namespace outils
