/*
 * Carries whole frames over one blocking TCP socket, and opens listening sockets with the same
 * address parsing. Outgoing orders are encoded, then pushed out in a loop; incoming bytes gather
 * in FReception, from which the decoder takes one order at a time. FSocket doubles as the state:
 * -1 means closed, and the send and read loops test it on each turn. Closing also empties the
 * buffer, so bytes of one connection are not decoded on the next.
 */
#include "tools/LiaisonSimulee.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "framework/transport/I_KvClientServeur.h"
#include "tools/PortLibre.h"

namespace
{
// Tries IPv4, then IPv6, on numeric text; names are not resolved, so "localhost" gives false.
// ALong is set only on success.
bool AdresseDepuisTexte(const std::string& AAdresse, std::uint16_t APort, sockaddr_storage& ASa, socklen_t& ALong)
{
  std::memset(&ASa, 0, sizeof ASa);
  auto* v4 = reinterpret_cast<sockaddr_in*>(&ASa);
  if (::inet_pton(AF_INET, AAdresse.c_str(), &v4->sin_addr) == 1)
  {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(APort);
    ALong = sizeof(sockaddr_in);
    return true;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&ASa);
  if (::inet_pton(AF_INET6, AAdresse.c_str(), &v6->sin6_addr) == 1)
  {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(APort);
    ALong = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}
}  // namespace

bool TLiaisonSimulee::Connecter(const std::string& AAdresse, std::uint16_t APort, const std::string& ASource)
{
  Fermer();
  sockaddr_storage sa{};
  socklen_t l = 0;
  if (!AdresseDepuisTexte(AAdresse, APort, sa, l)) return false;
  FSocket = ::socket(sa.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (FSocket < 0) return false;
  if (!ASource.empty())
  {
    sockaddr_storage source{};
    socklen_t ls = 0;
    if (!AdresseDepuisTexte(ASource, 0, source, ls) || source.ss_family != sa.ss_family ||
        ::bind(FSocket, reinterpret_cast<sockaddr*>(&source), ls) != 0)
    {
      Fermer();
      return false;
    }
  }
  if (::connect(FSocket, reinterpret_cast<sockaddr*>(&sa), l) != 0)
  {
    Fermer();
    return false;
  }
  int un = 1;
  ::setsockopt(FSocket, IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);
  return true;
}

void TLiaisonSimulee::Fermer()
{
  if (FSocket >= 0) ::close(FSocket);
  FSocket = -1;
  FReception.Clear();
}

bool TLiaisonSimulee::Envoyer(std::span<const std::uint8_t> ATrame)
{
  // One send may take part of the frame: if 4 bytes of 10 go, the next turn starts at offset 4.
  // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
  // process.
  std::size_t fait = 0;
  while (FSocket >= 0 && fait < ATrame.size())
  {
    const ssize_t n = ::send(FSocket, ATrame.data() + fait, ATrame.size() - fait, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    fait += static_cast<std::size_t>(n);
  }
  return FSocket >= 0;
}

bool TLiaisonSimulee::EnvoyerOrdre(std::int32_t AIdent, std::uint32_t AOrdre, std::span<const std::uint8_t> AParametres)
{
  std::vector<std::span<const std::uint8_t>> blocs;
  if (!AParametres.empty()) blocs.push_back(AParametres);
  return Envoyer(EncoderTrame(AIdent, AOrdre, blocs));
}

bool TLiaisonSimulee::EnvoyerOrdreReseau(std::int32_t AIdent, std::int32_t AAutorisations,
                                         std::span<const std::uint8_t> APayload)
{
  // As the endpoints send theirs: the envelope's authorisations with the network-order bit.
  return Envoyer(EncoderTrameOrdreReseau(AIdent, AAutorisations | AUTORISATION_SPECIALE_ORDRE_RESEAU, APayload));
}

std::optional<TOrdreRecu> TLiaisonSimulee::Lire(int ADelaiMs)
{
  // Fixed once, so a frame arriving in pieces does not prolong the wait.
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ADelaiMs);
  while (FSocket >= 0)
  {
    try
    {
      // Decoding precedes waiting because one recv may bring several orders, and poll does not
      // report bytes already taken from the socket.
      TOrdreRecu o;
      if (DecoderTrame(FReception, "simulateur", o)) return o;
    }
    catch (const std::exception&)
    {
      // After a malformed frame the start of the next one is unknown, so the connection cannot go
      // on.
      Fermer();
      return std::nullopt;
    }
    const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now()).count();
    // The cast drops fractions: 0.6 ms left counts as 0. A delay of 0 thus returns only an order
    // already buffered.
    if (reste <= 0) return std::nullopt;
    pollfd p{FSocket, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(reste));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    std::uint8_t tampon[65536];
    const ssize_t n = ::recv(FSocket, tampon, sizeof tampon, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
    {
      Fermer();
      return std::nullopt;
    }
    FReception.Put(tampon, n);
  }
  return std::nullopt;
}

int EcouterTcp(const std::string& AAdresse, std::uint16_t& APort)
{
  sockaddr_storage sa{};
  socklen_t l = 0;
  if (!AdresseDepuisTexte(AAdresse, APort, sa, l)) return -1;
  const int s = ::socket(sa.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  int un = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &un, sizeof un);
  if (::bind(s, reinterpret_cast<sockaddr*>(&sa), l) != 0 || ::listen(s, 16) != 0)
  {
    ::close(s);
    return -1;
  }
  // getsockname reads l as the room available, so it is reset from the bound address's length to
  // the full storage.
  l = sizeof sa;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&sa), &l);
  APort = ntohs(sa.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&sa)->sin_port
                                        : reinterpret_cast<sockaddr_in6*>(&sa)->sin6_port);
  return s;
}

std::uint16_t PortLibre(int AType) { return outils::PortLibre(AType); }
