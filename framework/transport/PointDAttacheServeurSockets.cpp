/*
 * Listens on a TCP address and turns waiting clients into channels. InitialiserSurReacteur opens
 * the listener and hands its descriptor to the reactor; each OuvrirCanalSurReacteur then accepts
 * at most one client, and ValiderOuvertureCanal applies the optional filter before naming the
 * channel. The listener stays owned by this object until Finaliser or the destructor, while
 * accepted sockets belong to the caller. The result of each accept also goes to FSuiviAcceptation,
 * reserved after a successful listen and released in Finaliser.
 */
#include "framework/transport/PointDAttacheServeurSockets.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "framework/transport/FiltreSocketsParAdresseIp.h"
#include "framework/transport/UtilitairesWinsock.h"

KV_CLASSE_IMPL(TPointDAttacheServeurSockets)

namespace
{
socklen_t TailleAdresse(const sockaddr_storage& AAdresse)
{
  return AAdresse.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

std::string HandleEnTexte(TypeCanal ACanal)
{
  char texte[32];
  std::snprintf(texte, sizeof texte, "0x%llX", static_cast<unsigned long long>(ACanal));
  return texte;
}
}  // namespace

TPointDAttacheServeurSockets::TPointDAttacheServeurSockets(const sockaddr_storage& AAdresse, IFiltreSockets* AFiltre,
                                                           std::int32_t ANbMaxConnexionsEnAttente)
    : FAdresse(AAdresse), FFiltre(AFiltre), FNbMaxConnexionsEnAttente(ANbMaxConnexionsEnAttente)
{
}

TPointDAttacheServeurSockets::~TPointDAttacheServeurSockets()
{
  if (FSocketServeur >= 0) ::close(FSocketServeur);
}

// Takes one waiting client from a non-blocking listener. A result of 0 with ACanal still
// CanalAucun means that there was nobody to take, so callers have to test the channel as well as
// the code.
std::uint32_t AccepterCanal(int AEcoute, TypeCanal& ACanal)
{
  ACanal = CanalAucun;
  // The flags are asked for again because on Linux an accepted socket does not inherit them from
  // its listener.
  const int c = ::accept4(AEcoute, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (c >= 0)
  {
    ACanal = static_cast<TypeCanal>(c);
    return 0;
  }
  // A client that left before its accept is no error of the endpoint's.
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) return 0;
  return static_cast<std::uint32_t>(errno);
}

std::uint32_t TPointDAttacheServeurSockets::InitialiserSurReacteur(int& AEcoute)
{
  const std::uint32_t code = Ecouter();
  AEcoute = FSocketServeur;
  if (code == 0) FSuiviAcceptation.Reserver();
  return code;
}

std::uint32_t TPointDAttacheServeurSockets::OuvrirCanalSurReacteur(TypeCanal& ACanal, bool& AEnCours)
{
  AEnCours = false;
  ACanal = CanalAucun;
  if (FSocketServeur < 0) return EBADF;
  const std::uint32_t code = AccepterCanal(FSocketServeur, ACanal);
  FSuiviAcceptation.Noter(code);
  return code;
}

std::uint32_t TPointDAttacheServeurSockets::Ecouter()
{
  const int s = ::socket(FAdresse.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return static_cast<std::uint32_t>(errno);
  // Lets a restarted program listen again over connections still in TIME_WAIT; a live
  // listener still makes the bind fail.
  const int un = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &un, sizeof un);
  // An IPv6 endpoint serves IPv6 only, so that an IPv4 endpoint can share its port.
  if (FAdresse.ss_family == AF_INET6) ::setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &un, sizeof un);
  socklen_t l = sizeof FAdresseEcoute;
  // The order matters: getsockname comes after bind so that it reports the port the system chose
  // for port 0. A backlog of 0 or less becomes SOMAXCONN.
  if (::bind(s, reinterpret_cast<const sockaddr*>(&FAdresse), TailleAdresse(FAdresse)) != 0 ||
      ::listen(s, FNbMaxConnexionsEnAttente > 0 ? FNbMaxConnexionsEnAttente : SOMAXCONN) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&FAdresseEcoute), &l) != 0)
  {
    const int e = errno;
    ::close(s);
    return static_cast<std::uint32_t>(e);
  }
  // Stored only once every step has succeeded; after a failure the field keeps its former value,
  // -1 at first, and OuvrirCanalSurReacteur answers EBADF.
  FSocketServeur = s;
  return 0;
}

std::uint32_t TPointDAttacheServeurSockets::Finaliser()
{
  FSuiviAcceptation.Liberer();
  if (FSocketServeur < 0) return 0;
  const int r = ::close(FSocketServeur);
  // Keeps the destructor from closing a number that the system may have given to another file
  // since.
  FSocketServeur = -1;
  return r == 0 ? 0 : static_cast<std::uint32_t>(errno);
}

bool TPointDAttacheServeurSockets::ValiderOuvertureCanal(TypeCanal ACanal, std::string& ANomCanal)
{
  const int s = static_cast<int>(ACanal);
  sockaddr_storage locale{}, distante{};
  socklen_t ll = sizeof locale, ld = sizeof distante;
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&locale), &ll) != 0 ||
      ::getpeername(s, reinterpret_cast<sockaddr*>(&distante), &ld) != 0)
    return false;
  try
  {
    // The filter runs first, so a refused client gets no name. An exception from it counts as a
    // refusal too; in both cases the socket stays open for the caller to close.
    if (FFiltre && !FFiltre->AccepterSocket(s, distante)) return false;
    ANomCanal = "{\"type\":\"tcp\",\"role\":\"server\",\"localaddress\":\"" + AdresseSocketEnChaine(locale) +
                "\",\"remoteaddress\":\"" + AdresseSocketEnChaine(distante) + "\",\"handle\":\"" + HandleEnTexte(ACanal) + "\"}";
  }
  catch (const std::exception&)
  {
    return false;
  }
  return true;
}

std::uint32_t TPointDAttacheServeurSockets::FermerCanal(TypeCanal ACanal)
{
  if (ACanal == CanalAucun) return 0;
  return ::close(static_cast<int>(ACanal)) == 0 ? 0 : static_cast<std::uint32_t>(errno);
}
