/*
 * Opens many loopback connections to one port and holds them with little traffic, as idle client
 * programs would. Ouvrir prepares an epoll set and a wake-up eventfd, then starts a thread running
 * Boucle, which alone launches, reads and drops connections until Fermer has joined it. A
 * connection goes from connecting to connected, then identified once Direct is non-zero, then
 * declared if asked. FEnCours counts those not yet identified and limits how many start at once.
 * The other counters record progress, and SurChangement is called on that thread when they move.
 */
#include "tools/ClientsInactifs.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "framework/peers/I_Interlocuteur.h"
#include "framework/transport/BufferDynamique.h"
#include "framework/transport/CommunicationTcp.h"
#include "framework/transport/EnvoiHost.h"
#include "framework/transport/TrameTCP.h"
#include "tools/PairSimule.h"

namespace
{
// Handshakes in progress at a time: the relay asks the main server for each
// program's identifier over one link, a flood would only lengthen every wait.
constexpr int EN_COURS_MAX = 256;
// The eventfd's key in the epoll set, apart from every connection's index.
constexpr std::uint64_t REVEIL = ~std::uint64_t{0};

// Apart from those of charge_relais's active clients.
TGUID GuidInactif(std::size_t AIndice)
{
  // The last group is the index plus one, in twelve hexadecimal digits: index 0 gives 000000000001
  // and index 255 gives 000000000100. The text takes 38 characters, well within the buffer.
  char t[64];
  std::snprintf(t, sizeof t, "{11111111-2222-3333-5555-%012zX}", AIndice + 1);
  return TGUID::Depuis(t);
}
}  // namespace

std::vector<std::uint8_t> HostClientCharge()
{
  TEnvoiHostClient h;
  h.FGenreProduit = PKV_MIRELTO;
  h.FGenreApplication = GAI_Client;
  h.FNomApplication = "Client de charge";
  h.FVersion = {1, 0, 0, 0};
  h.FStrVersion = h.FVersion.EnChaine();
  h.FHost = "poste-charge";
  h.FIdPoste = "{}";
  TBytes octets;
  h.Serialiser(VHC_HostClient, octets);
  return octets;
}

struct TClientsInactifs::TConnexion
{
  // Set to -1 once lost. The object itself stays in its slot, so the index stored in epoll still
  // leads to it.
  int Fd = -1;
  std::size_t Indice = 0;
  // 0 until the relay gives an identifier. It also tells whether the connection still counts in
  // FEnCours.
  std::int32_t Direct = 0;
  bool Connectee = false;
  // Set when this client's own declaration has been sent, so that it goes out a single time.
  bool Declaree = false;  // the non-blocking connect completed
  bool HostServeur = false;
  // Bytes received but not yet decoded; an incomplete frame waits here for the next read.
  TBufferDynamique File;
};

TClientsInactifs::TClientsInactifs() = default;

TClientsInactifs::~TClientsInactifs() { Fermer(); }

bool TClientsInactifs::Ouvrir(std::uint16_t APort, int ANombre, bool ADeclarer)
{
  // Joins a previous thread before FThread is assigned again: assigning over a running thread
  // would end the program.
  Fermer();
  FPort = APort;
  FDeclarer = ADeclarer;
  FEpoll = ::epoll_create1(EPOLL_CLOEXEC);
  if (FEpoll < 0) return false;
  FReveil = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_event e{};
  e.events = EPOLLIN;
  e.data.u64 = REVEIL;
  if (FReveil < 0 || ::epoll_ctl(FEpoll, EPOLL_CTL_ADD, FReveil, &e) != 0)
  {
    Fermer();
    return false;
  }
  // Fermer has just set it, so it must be cleared before the thread starts or Boucle would leave
  // at once.
  FArret = false;
  FIdentifies = FHostsServeur = FHeartbeats = FPerdus = FDeclares = 0;
  FEnCours = 0;
  // Sized before the thread starts, and not resized while it runs. A slot stays null until its
  // connection is launched.
  FConnexions.resize(static_cast<std::size_t>(ANombre));
  FThread = std::thread([this] { Boucle(); });
  return true;
}

void TClientsInactifs::Fermer()
{
  // Set before the eventfd is written, so that the woken thread finds it true. The descriptors are
  // closed after the join, when nothing uses them any more. This also works on an object never
  // opened or opened halfway.
  FArret = true;
  if (FThread.joinable())
  {
    const std::uint64_t un = 1;
    [[maybe_unused]] const ssize_t n = ::write(FReveil, &un, sizeof un);
    FThread.join();
  }
  for (auto& c : FConnexions)
    if (c && c->Fd >= 0) ::close(c->Fd);
  FConnexions.clear();
  if (FEpoll >= 0) ::close(FEpoll);
  FEpoll = -1;
  if (FReveil >= 0) ::close(FReveil);
  FReveil = -1;
}

// On failure the socket is closed and the slot stays null; the caller counts the loss.
bool TClientsInactifs::Lancer(std::size_t AIndice)
{
  auto c = std::make_unique<TConnexion>();
  c->Indice = AIndice;
  c->Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (c->Fd < 0)
  {
    std::fprintf(stderr, "inactifs: socket: %s\n", std::strerror(errno));
    return false;
  }
  int un = 1;
  ::setsockopt(c->Fd, IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);
  // Each block of 1,000 connections comes from its own 127.0.0.x: the kernel finds a
  // connect's free port by trying those its source already uses towards the one
  // endpoint, so from one source N connections cost the tool N² / 2 tries (at 19,000
  // the tool, not the relay, set the pace), and one source has only 28,000 ports.
  if (AIndice >= CONNEXIONS_PAR_SOURCE)
  {
    ::setsockopt(c->Fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &un, sizeof un);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(INADDR_LOOPBACK + static_cast<std::uint32_t>(AIndice / CONNEXIONS_PAR_SOURCE));
    if (::bind(c->Fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0)
    {
      std::fprintf(stderr, "inactifs: bind: %s\n", std::strerror(errno));
      ::close(c->Fd);
      return false;
    }
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(FPort);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(c->Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) c->Connectee = true;
  else if (errno != EINPROGRESS)
  {
    std::fprintf(stderr, "inactifs: connect: %s\n", std::strerror(errno));
    ::close(c->Fd);
    return false;
  }
  epoll_event e{};
  // EPOLLOUT is watched just while the connect is pending, since it is what reports the outcome.
  e.events = EPOLLIN | EPOLLRDHUP | (c->Connectee ? 0u : static_cast<std::uint32_t>(EPOLLOUT));
  e.data.u64 = AIndice;
  if (::epoll_ctl(FEpoll, EPOLL_CTL_ADD, c->Fd, &e) != 0)
  {
    ::close(c->Fd);
    return false;
  }
  // Stored last, once everything has succeeded. No event can find the slot empty, because the
  // thread running this is also the one that waits on epoll.
  FConnexions[AIndice] = std::move(c);
  return true;
}

void TClientsInactifs::Perdre(TConnexion& AConnexion)
{
  // A connection is lost, and counted, once, even if several failures are met.
  if (AConnexion.Fd < 0) return;
  ::epoll_ctl(FEpoll, EPOLL_CTL_DEL, AConnexion.Fd, nullptr);
  ::close(AConnexion.Fd);
  AConnexion.Fd = -1;
  AConnexion.File.Clear();
  // An identified connection already left FEnCours in Lire; taking it off twice would let too many
  // handshakes start.
  if (AConnexion.Direct == 0) --FEnCours;
  ++FPerdus;
}

void TClientsInactifs::Lire(TConnexion& AConnexion)
{
  std::uint8_t tampon[16384];
  for (;;)
  {
    const ssize_t n = ::recv(AConnexion.Fd, tampon, sizeof tampon, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // Zero means the peer closed. Bytes still queued are dropped with the connection, without
    // being decoded.
    if (n <= 0) return Perdre(AConnexion);
    AConnexion.File.Put(tampon, n);
  }
  try
  {
    TOrdreRecu o;
    // One read may bring several frames or part of one: decoding goes on until no whole frame is
    // left.
    while (DecoderTrame(AConnexion.File, "inactif", o))
      switch (o.Ordre)
      {
        case CM_ENVOYER_IDENT_CONNEXION:
          if (AConnexion.Direct == 0 && LireIdentsConnexion(o.Parametres()).IdentLocal == 0)
          {
            // Set before the host is sent: if the send fails, Perdre sees a non-zero Direct and
            // does not lower FEnCours a second time.
            AConnexion.Direct = o.IdentConnexion;
            --FEnCours;
            const TBytes host = HostClientCharge();
            const TBytes trame = EncoderTrame(o.IdentConnexion, CM_ENVOYER_HOST, {host});
            // A few hundred bytes into an empty socket buffer: all or nothing.
            if (::send(AConnexion.Fd, trame.data(), trame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(trame.size()))
              return Perdre(AConnexion);
            ++FIdentifies;
          }
          break;
        case CM_ENVOYER_HOST:
          if (!AConnexion.HostServeur) ++FHostsServeur;
          AConnexion.HostServeur = true;
          break;
        case CM_HEARTBEAT: ++FHeartbeats; break;
        case CM_ENVOYER_OrdreReseau:
          // The relay declares its side once the program has its identifiers; the program
          // answers with its own endpoint.
          if (FDeclarer && !AConnexion.Declaree && AConnexion.Direct != 0)
          {
            const auto m = LireMessagePair(LireOrdreReseau(o, "inactif").Payload);
            // This leaves the switch with Declaree still false, so a later declaration can still
            // be answered.
            if (!m || (m->Autorisations & AUT_DeclarationConnectes) == 0) break;
            const TGUID moi = GuidInactif(AConnexion.Indice);
            const TMessagePair d{moi, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_DeclarationConnectes | AUT_ChiffrementParDefaut,
                                 CorpsDeclaration(moi, 0)};
            const TBytes trame = EncoderTrameOrdreReseau(AConnexion.Direct, d.Autorisations, EcrireMessagePair(d));
            if (::send(AConnexion.Fd, trame.data(), trame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(trame.size()))
              return Perdre(AConnexion);
            AConnexion.Declaree = true;
            ++FDeclares;
          }
          break;
        default: break;
      }
  }
  catch (const std::exception& e)
  {
    std::fprintf(stderr, "inactifs: trame refusée: %s\n", e.what());
    Perdre(AConnexion);
  }
}

void TClientsInactifs::Boucle()
{
  using Horloge = std::chrono::steady_clock;
  const std::size_t total = FConnexions.size();
  std::size_t lances = 0;
  auto prochainHeartbeat = Horloge::now() + std::chrono::milliseconds(DELAI_HEARTBEAT_MS);
  std::vector<epoll_event> evenements(256);
  // These counters only grow during a run, so an unchanged sum means that none of them moved.
  auto comptes = [this] { return FIdentifies + FHostsServeur + FHeartbeats + FPerdus + FDeclares; };
  while (!FArret)
  {
    const int avant = comptes();
    // With 1,000 connections, 256 start at first, then one more for each that is identified or
    // lost. An index that fails to launch is not tried again.
    while (lances < total && FEnCours < EN_COURS_MAX)
      if (Lancer(lances++)) ++FEnCours;
      else ++FPerdus;
    // Rounded up: with 0.4 ms left, a truncated wait of 0 would spin until the heartbeat is due. A
    // time already past is raised to 0 below, as a negative timeout would wait without limit.
    const auto attente = std::chrono::ceil<std::chrono::milliseconds>(prochainHeartbeat - Horloge::now()).count();
    const int n = ::epoll_wait(FEpoll, evenements.data(), static_cast<int>(evenements.size()),
                               static_cast<int>(std::max<std::int64_t>(attente, 0)));
    for (int i = 0; i < n; ++i)
    {
      if (evenements[i].data.u64 == REVEIL) continue;  // FArret, read at the loop's head
      TConnexion& c = *FConnexions[evenements[i].data.u64];
      if (c.Fd < 0) continue;
      if (!c.Connectee && (evenements[i].events & (EPOLLOUT | EPOLLERR | EPOLLHUP)))
      {
        int erreur = 0;
        socklen_t l = sizeof erreur;
        ::getsockopt(c.Fd, SOL_SOCKET, SO_ERROR, &erreur, &l);
        if (erreur != 0)
        {
          std::fprintf(stderr, "inactifs: connect: %s\n", std::strerror(erreur));
          Perdre(c);
          continue;
        }
        c.Connectee = true;
        epoll_event e{};
        // EPOLLOUT is removed because a connected socket is nearly always writable and would wake
        // the loop continually.
        e.events = EPOLLIN | EPOLLRDHUP;
        e.data.u64 = evenements[i].data.u64;
        ::epoll_ctl(FEpoll, EPOLL_CTL_MOD, c.Fd, &e);
      }
      if (evenements[i].events & (EPOLLIN | EPOLLRDHUP | EPOLLERR | EPOLLHUP)) Lire(c);
    }
    // A client program's keep-alive.
    if (Horloge::now() >= prochainHeartbeat)
    {
      // Advanced from the planned time, not from now, so delays do not accumulate.
      prochainHeartbeat += std::chrono::milliseconds(DELAI_HEARTBEAT_MS);
      for (auto& c : FConnexions)
        if (c && c->Fd >= 0 && c->Direct != 0)
        {
          const TBytes trame = EncoderTrame(c->Direct, CM_HEARTBEAT);
          // Perdre closes the socket but leaves the slot in place, so the iteration stays valid.
          if (::send(c->Fd, trame.data(), trame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(trame.size())) Perdre(*c);
        }
    }
    // Called at most once per turn, on this thread: it must not call Fermer, which would have the
    // thread join itself.
    if (SurChangement && comptes() != avant) SurChangement();
  }
}
