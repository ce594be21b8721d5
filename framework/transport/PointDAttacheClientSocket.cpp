/*
 * Opens one outgoing TCP connection without blocking the reactor. InitialiserSurReacteur arms the
 * object for a single channel, OuvrirCanalSurReacteur binds a socket and starts the connect, and
 * ValiderOuvertureCanal then checks that a peer is there and describes the channel. Once handed
 * over, the descriptor belongs to the caller, who gives it back through FermerCanal. System errors
 * travel as errno values, 0 meaning success.
 */
#include "framework/transport/PointDAttacheClientSocket.h"

#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "framework/transport/UtilitairesWinsock.h"

KV_CLASSE_IMPL(TPointDAttacheClientSocket)

namespace
{
socklen_t LongueurAdresse(const sockaddr_storage& AAdresse)
{
  return AAdresse.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}
}  // namespace

TPointDAttacheClientSocket::TPointDAttacheClientSocket(const sockaddr_storage& AAdresse, const sockaddr_storage* ALocale)
    : FAdresse(AAdresse)
{
  std::memset(&FAdresseLocale, 0, sizeof FAdresseLocale);
  // Zeroed but for the family, this address means any local address and a system-chosen port. It
  // stays so when ALocale is null or of another family, which could not be bound on this socket.
  FAdresseLocale.ss_family = AAdresse.ss_family;
  if (ALocale && ALocale->ss_family == AAdresse.ss_family)
  {
    FAdresseLocale = *ALocale;
    // The system chooses the port.
    if (FAdresseLocale.ss_family == AF_INET6)
      reinterpret_cast<sockaddr_in6&>(FAdresseLocale).sin6_port = 0;
    else
      reinterpret_cast<sockaddr_in&>(FAdresseLocale).sin_port = 0;
  }
}

int TPointDAttacheClientSocket::Socket(std::uint32_t& ACode)
{
  const int s = ::socket(FAdresse.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (s < 0)
  {
    ACode = static_cast<std::uint32_t>(errno);
    return -1;
  }
  if (::bind(s, reinterpret_cast<const sockaddr*>(&FAdresseLocale), LongueurAdresse(FAdresseLocale)) != 0)
  {
    // Saved before close, which may overwrite errno.
    ACode = static_cast<std::uint32_t>(errno);
    ::close(s);
    return -1;
  }
  ACode = 0;
  return s;
}

std::uint32_t TPointDAttacheClientSocket::InitialiserSurReacteur(int& AEcoute)
{
  AEcoute = -1;
  FCanalOuvert = false;
  return 0;
}

std::uint32_t TPointDAttacheClientSocket::OuvrirCanalSurReacteur(TypeCanal& ACanal, bool& AEnCours)
{
  AEnCours = false;
  if (FCanalOuvert) return 0;
  // Set before the attempt, so a failed one also uses up the turn: later calls answer 0 and leave
  // ACanal as it was until InitialiserSurReacteur clears the flag.
  FCanalOuvert = true;
  std::uint32_t code = 0;
  const int s = Socket(code);
  if (s < 0) return code;
  int r;
  do r = ::connect(s, reinterpret_cast<const sockaddr*>(&FAdresse), LongueurAdresse(FAdresse));
  while (r != 0 && errno == EINTR);
  // EINPROGRESS is the normal answer of a non-blocking connect; it leads to AEnCours true and a
  // result of 0.
  if (r != 0 && errno != EINPROGRESS)
  {
    const int e = errno;
    ::close(s);
    return static_cast<std::uint32_t>(e);
  }
  // Handed over at once: the owner closes it if the connection fails.
  AEnCours = r != 0;
  ACanal = static_cast<TypeCanal>(s);
  return 0;
}

bool TPointDAttacheClientSocket::ValiderOuvertureCanal(TypeCanal ACanal, std::string& ANomCanal)
{
  ANomCanal.clear();
  const int s = static_cast<int>(ACanal);
  sockaddr_storage locale{}, distante{};
  socklen_t ll = sizeof locale, ld = sizeof distante;
  // getpeername fails on a socket without a peer, so a connection that did not come about is
  // refused here.
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&locale), &ll) != 0 ||
      ::getpeername(s, reinterpret_cast<sockaddr*>(&distante), &ld) != 0)
    return false;
  char handle[32];
  std::snprintf(handle, sizeof handle, "0x%llX", static_cast<unsigned long long>(ACanal));
  try
  {
    ANomCanal = "{\"type\":\"tcp\",\"role\":\"client\",\"localaddress\":\"" + AdresseSocketEnChaine(locale) + "\",\"remoteaddress\":\"" +
                AdresseSocketEnChaine(distante) + "\",\"handle\":\"" + handle + "\"}";
  }
  catch (const std::exception&)
  {
    ANomCanal.clear();
    return false;
  }
  return true;
}

std::uint32_t TPointDAttacheClientSocket::FermerCanal(TypeCanal ACanal)
{
  if (ACanal == CanalAucun) return 0;
  return ::close(static_cast<int>(ACanal)) == 0 ? 0 : static_cast<std::uint32_t>(errno);
}
