// A UDP datagram sent from a chosen loopback address through one socket (IP_PKTINFO), so
// that a test speaks as thousands of senders without a socket each; the answers come back
// to that socket when it is bound to the any address.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace outils
{
// ASource: the IPv4 source address, in network order. False when the system refused it.
inline bool EnvoyerDepuis(int ASocket, const sockaddr_in& ADestination, std::uint32_t ASource,
                          const std::vector<std::uint8_t>& AOctets)
{
  iovec morceau{const_cast<std::uint8_t*>(AOctets.data()), AOctets.size()};
  alignas(cmsghdr) char controle[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  msghdr m{};
  m.msg_name = const_cast<sockaddr_in*>(&ADestination);
  m.msg_namelen = sizeof ADestination;
  m.msg_iov = &morceau;
  m.msg_iovlen = 1;
  m.msg_control = controle;
  m.msg_controllen = sizeof controle;
  cmsghdr* c = CMSG_FIRSTHDR(&m);
  c->cmsg_level = IPPROTO_IP;
  c->cmsg_type = IP_PKTINFO;
  c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
  in_pktinfo info{};
  info.ipi_spec_dst.s_addr = ASource;
  std::memcpy(CMSG_DATA(c), &info, sizeof info);
  return ::sendmsg(ASocket, &m, 0) == static_cast<ssize_t>(AOctets.size());
}
}  // namespace outils
