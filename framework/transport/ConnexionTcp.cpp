/*
 * Opens, reads, writes and closes one TCP connection, on its endpoint's loop or on another loop
 * that carries it. An outgoing connection resolves and connects through Asio, then releases its
 * descriptor to the reactor; an accepted one arrives as a bare descriptor through Adopter. From
 * then on Pret drives reads through Recevoir and Lire, while frames gather in FEnvoi until
 * FinDeLot or write readiness sends them. While FDeport is set, the public calls go to the
 * carrying loop's porteur, and the methods ending in Ici do the work on the loop that owns the
 * socket. Every local close passes through FermerIci, which acts once.
 */
#include "framework/transport/ConnexionTcp.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "framework/core/ExceptionCourante.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/TraceSimple.h"
#include "framework/transport/BouclesConnexionsTcp.h"
#include "framework/transport/SocketTcp.h"
#include "platform/core/BoucleAsio.h"

namespace
{
bool Bloquerait(int AErreur) { return AErreur == EAGAIN || AErreur == EWOULDBLOCK; }

void NoterPointTcp(const asio::ip::tcp::endpoint& APoint, std::string& AAdresse, std::uint16_t& APort)
{
  AAdresse = APoint.address().to_string();
  APort = APoint.port();
}

// A point that is not IPv4 gives address 0 and keeps its port: [::1]:5000 becomes 0 with port
// 5000.
TAdresseSocketIPv4 AdresseSocketDePointTcp(const asio::ip::tcp::endpoint& APoint)
{
  const std::uint32_t v4 = APoint.address().is_v4() ? APoint.address().to_v4().to_uint() : 0;
  return TAdresseSocketIPv4::Depuis(v4, APoint.port());
}
}  // namespace

// ---------------------------------------------------------------------------

TConnexionTcp::TConnexionTcp(TReacteurTcp& AReacteur, IObservateurConnexionTcp& AObservateur)
    : FReacteur(&AReacteur), FPresenceReacteur(AReacteur.Presence()), FObservateur(&AObservateur)
{
}

TConnexionTcp::~TConnexionTcp()
{
  // Destroying the Asio side first abandons pending work; its handlers then fail to lock their
  // weak pointer and touch nothing here.
  FSocket.reset();
  if (FDescripteur >= 0)
  {
    // Never handed to the loop that was to carry it: that loop's reactor never had it.
    const bool inscrite = !FDeport || FDeport->Confiee;
    // The descriptor leaves the reactor before it is closed, since the system may give its number
    // to a new socket right after the close. An expired presence means the reactor is gone and
    // FReacteur must not be followed.
    if (inscrite && !FPresenceReacteur.expired()) FReacteur->Retirer(FInscription, FDescripteur);
    ::close(FDescripteur);
  }
}

std::shared_ptr<TConnexionTcp> TConnexionTcp::Creer(IBoucleEvenements& ABoucle, IObservateurConnexionTcp& AObservateur)
{
  asio::io_context* contexte = ContexteAsio(ABoucle);
  TReacteurTcp* reacteur = ReacteurTcp(ABoucle);
  if (!contexte || !reacteur) return nullptr;
  auto c = std::make_shared<TConnexionTcp>(*reacteur, AObservateur);
  c->FSocket = std::make_unique<TSocketTcp>(*contexte);
  return c;
}

namespace
{
// A connection made for another loop, with what that loop keeps of it in the same block
// (destroyed after the connection, which reads it to the end).
struct TPlaceDeportTcp
{
  TDeportTcp Reserve;
};

// The order of the bases matters: Reserve is built first and destroyed last, so ~TConnexionTcp can
// still read FDeport->Confiee. Swapping them would leave FDeport dangling there.
class TConnexionTcpDeportable final : public TPlaceDeportTcp, public TConnexionTcp
{
public:
  using TConnexionTcp::TConnexionTcp;
};
}  // namespace

// Takes ownership of ADescripteur from the call on, even when it throws. Without AInscrire no
// reactor knows the descriptor yet, and the connection has room to be deported.
std::shared_ptr<TConnexionTcp> TSocketTcp::Adopter(int ADescripteur, const asio::ip::tcp::endpoint& ADistant,
                                                   TReacteurTcp& AReacteur, IObservateurConnexionTcp& AObservateur,
                                                   bool AInscrire)
{
  std::shared_ptr<TConnexionTcp> c;
  try
  {
    if (AInscrire)
      c = std::make_shared<TConnexionTcp>(AReacteur, AObservateur);
    else
    {
      c = std::make_shared<TConnexionTcpDeportable>(AReacteur, AObservateur);
      // Records the real type of the object: Deporter relies on it for its downcast to
      // TConnexionTcpDeportable.
      c->FPlaceDeport = true;
    }
  }
  catch (...)
  {
    ::close(ADescripteur);
    throw;
  }
  // Owned from here: a failure below closes it with the connection.
  c->FDescripteur = ADescripteur;
  asio::ip::tcp::endpoint local;
  socklen_t longueur = static_cast<socklen_t>(local.capacity());
  if (::getsockname(ADescripteur, local.data(), &longueur) == 0)
  {
    // The buffer was offered at full capacity, so the length actually written must be set before
    // the address is read.
    local.resize(longueur);
    NoterPointTcp(local, c->FAdresseLocale, c->FPortLocal);
  }
  NoterPointTcp(ADistant, c->FAdresseDistante, c->FPortDistant);
  c->FAdresseSocketDistante = AdresseSocketDePointTcp(ADistant);
  c->FOuvert = true;
  // Registered once the addresses and open state are filled in. No read interest is asked for
  // here: DemarrerLecture does that.
  if (AInscrire) c->FInscription = AReacteur.Inscrire(ADescripteur, c->weak_from_this());
  c->FConnecte = true;
  return c;
}

// A deported connection answers with the number copied by Deporter, because FDescripteur then
// belongs to the carrying loop. Otherwise it is the reactor's descriptor, then Asio's while
// connecting, or -1.
int TConnexionTcp::Descripteur() const
{
  if (FDeport) return FDeport->Numero;
  if (FDescripteur >= 0) return FDescripteur;
  return FSocket && FSocket->FSocketAsio.is_open() ? FSocket->FSocketAsio.native_handle() : -1;
}

void TConnexionTcp::NoterAdresses()
{
  asio::error_code ec;
  auto local = FSocket->FSocketAsio.local_endpoint(ec);
  if (!ec) NoterPointTcp(local, FAdresseLocale, FPortLocal);
  auto distant = FSocket->FSocketAsio.remote_endpoint(ec);
  if (!ec)
  {
    NoterPointTcp(distant, FAdresseDistante, FPortDistant);
    FAdresseSocketDistante = AdresseSocketDePointTcp(distant);
  }
}

void TConnexionTcp::Confier(int ADescripteur)
{
  // Stored before the registration, so that if that throws, the connection already owns the number
  // and closing it releases the socket.
  FDescripteur = ADescripteur;
  const int drapeaux = ::fcntl(FDescripteur, F_GETFL);
  if (drapeaux >= 0) ::fcntl(FDescripteur, F_SETFL, drapeaux | O_NONBLOCK);
  FInscription = FReacteur->Inscrire(FDescripteur, weak_from_this());
}

void TConnexionTcp::Interet(bool ALecture, bool AEcriture)
{
  // No reactor call when nothing changes: asking twice for reads without writes makes one
  // Modifier. Both fields must therefore match what the reactor was last told.
  if (FLecture == ALecture && FEcriture == AEcriture) return;
  FLecture = ALecture;
  FEcriture = AEcriture;
  if (FDescripteur >= 0) FReacteur->Modifier(FInscription, FDescripteur, ALecture, AEcriture);
}

void TConnexionTcp::Erreur(TErrorEvent AEvenement, std::int32_t ACode)
{
  // The observer may drop its last reference during the report, and the connection is still used
  // afterwards. If the observer has already closed it, FermerIci returns at once and no second
  // ConnexionFermee follows.
  auto garde = shared_from_this();
  FObservateur->ConnexionErreur(*this, AEvenement, ACode);
  FermerIci(true);
}

void TConnexionTcp::Connecter(const std::string& AHote, bool AEstAdresse, std::uint16_t APort)
{
  std::weak_ptr<TConnexionTcp> faible = weak_from_this();
  TSocketTcp& s = *FSocket;
  auto connecter = [this, &s, faible](const asio::ip::tcp::endpoint& AFin) {
    FOuvert = true;
    s.FSocketAsio.async_connect(AFin, [this, &s, faible](const asio::error_code& ec) {
      auto garde = faible.lock();
      // The lock is tested first, as this and s dangle once the connection is gone. FOuvert
      // catches a close that came after the handler was queued with a success.
      if (!garde || ec == asio::error::operation_aborted || !FOuvert) return;
      if (ec)
      {
        Erreur(eeConnect, ec.value());
        return;
      }
      // Read while Asio still holds the socket; after release it has no endpoints to give.
      NoterAdresses();
      try
      {
        asio::error_code e;
        const int fd = s.FSocketAsio.release(e);
        if (e || fd < 0) throw Exception("Descripteur de socket indisponible : " + MessageErreurSysteme(static_cast<std::uint32_t>(e.value())));
        Confier(fd);
      }
      catch (const std::exception&)
      {
        Erreur(eeConnect, errno ? errno : EBADF);
        return;
      }
      // Set before the report, so that frames the endpoint sends from ConnexionEtablie are queued
      // and not dropped.
      FConnecte = true;
      FObservateur->ConnexionEtablie(*this);
    });
  };
  if (AEstAdresse)
  {
    asio::error_code ec;
    auto adresse = asio::ip::make_address(AHote, ec);
    // A malformed literal address throws to the caller before anything is opened, whereas a failed
    // lookup is reported later through Erreur.
    if (ec) throw Exception(MessageErreurSysteme(static_cast<std::uint32_t>(ec.value())));
    connecter(asio::ip::tcp::endpoint(adresse, APort));
    return;
  }
  // Opened before the lookup ends: the handler gives up on a connection that is not open, and
  // Fermer can cancel the lookup.
  FOuvert = true;
  s.FResolveur.async_resolve(AHote, std::to_string(APort),
                             [this, faible, connecter](const asio::error_code& ec, asio::ip::tcp::resolver::results_type r) {
                               auto garde = faible.lock();
                               if (!garde || ec == asio::error::operation_aborted || !FOuvert) return;
                               if (ec || r.empty())
                               {
                                 Erreur(eeLookup, ec ? ec.value() : EHOSTUNREACH);
                                 return;
                               }
                               // Only the first address found is tried; if it fails, the
                               // connection ends with eeConnect.
                               connecter(*r.begin());
                             });
}

void TConnexionTcp::DemarrerLecture()
{
  if (FDeport)
  {
    if (FDeport->Ouverte) PorteurConnexionDeportee(*this).DemarrerLecture(*this);
    return;
  }
  if (FOuvert && FDescripteur >= 0) Interet(true, FEcriture);
}

void TConnexionTcp::Deporter(TBoucleConnexionsTcp& ABoucle)
{
  if (!FPlaceDeport || FDeport || &TBouclesConnexionsTcp::Observateur(ABoucle) != FObservateur)
    throw std::logic_error("TConnexionTcp::Deporter : connexion non faite pour cette boucle");
  // The cast is valid only because FPlaceDeport was checked above. Once FDeport is set, the public
  // calls stop acting on the socket directly.
  FDeport = &static_cast<TConnexionTcpDeportable&>(*this).Reserve;
  FDeport->Numero = FDescripteur;
}

void TConnexionTcp::Rapatrier(TReacteurTcp& AReacteur, IObservateurConnexionTcp& AObservateur)
{
  FReacteur = &AReacteur;
  FPresenceReacteur = AReacteur.Presence();
  FObservateur = &AObservateur;
  FDeport = nullptr;
  // These flags describe the registration on the former reactor. Left at true and false, they
  // would make the Interet call below return early, and the new reactor would never be asked for
  // reads.
  FLecture = FEcriture = false;
  FInscription = FReacteur->Inscrire(FDescripteur, weak_from_this());
  Interet(true, false);
}

void TConnexionTcp::Fermer(bool ANotifier)
{
  if (FDeport)
  {
    // The endpoint's view closes now, as a connection of its own loop would; the socket
    // closes on its loop.
    if (!FDeport->Ouverte) return;
    auto garde = shared_from_this();
    // Cleared before the call, so a second Fermer stops at the test above and the carrying loop
    // gets a single close order.
    FDeport->Ouverte = false;
    PorteurConnexionDeportee(*this).Fermer(*this, ANotifier);
    return;
  }
  FermerIci(ANotifier);
}

void TConnexionTcp::FermerIci(bool ANotifier)
{
  if (!FOuvert) return;
  auto garde = shared_from_this();
  // Cleared before anything is released, so a nested close returns at once and later sends are
  // dropped.
  FOuvert = false;
  FConnecte = false;
  if (FSocket)
  {
    asio::error_code ec;
    FSocket->FResolveur.cancel();
    FSocket->FSocketAsio.close(ec);
  }
  if (FDescripteur >= 0)
  {
    if (!FPresenceReacteur.expired()) FReacteur->Retirer(FInscription, FDescripteur);
    ::shutdown(FDescripteur, SHUT_RDWR);
    ::close(FDescripteur);
    // Keeps the destructor from closing a number that may by now belong to another socket.
    FDescripteur = -1;
  }
  // Comes last, when the socket is already released; garde keeps the object alive if the observer
  // lets go of it.
  if (ANotifier) FObservateur->ConnexionFermee(*this);
}

void TConnexionTcp::ViderFiles()
{
  // The queues then belong to the carrying loop and must not be touched from this one.
  if (FDeport) return;
  FEnvoi.Clear();
  FReception.Clear();
}

// ---------------------------------------------------------------------------
// The reactor's reports. What escapes a handler closes this connection only, so the
// batch and the reactor go on.

// The reactor holds the connection while it reports.
void TConnexionTcp::Pret(std::uint32_t AEvenements) noexcept
{
  try
  {
    if (!FOuvert) return;
    if ((AEvenements & EPOLLOUT) && FEcriture)
    {
      // Write interest is dropped first; EnvoyerFileIci asks for it again if bytes remain. Left on
      // with an empty queue, a level-triggered wait would report a writable socket endlessly.
      Interet(FLecture, false);
      EnvoyerFileIci();
      if (!FOuvert) return;
    }
    // With reads on, hang-ups and errors also go through Recevoir, so bytes still in the socket
    // are taken before the end is reported.
    if ((AEvenements & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) && FLecture)
      Recevoir();
    else if ((AEvenements & (EPOLLHUP | EPOLLERR)) && !FLecture && FOuvert)
    {
      // With reads paused, no recv will discover the end, so SO_ERROR tells a failure from a plain
      // hang-up.
      int erreur = 0;
      socklen_t l = sizeof erreur;
      ::getsockopt(FDescripteur, SOL_SOCKET, SO_ERROR, &erreur, &l);
      if (erreur != 0)
        Erreur(eeGeneral, erreur);
      else
        FermerIci(true);
    }
  }
  catch (...)
  {
    SignalerExceptionCouranteJournalSysteme("TConnexionTcp", FAdresseDistante);
    // FermerIci calls the observer, which may throw again; escaping a noexcept method would end
    // the program.
    try
    {
      FermerIci(true);
    }
    catch (...)
    {
      SignalerExceptionCouranteJournalSysteme("TConnexionTcp.Fermer", FAdresseDistante);
    }
  }
}

void TConnexionTcp::FinDeLot() noexcept
{
  try
  {
    FEnvoiPlanifie = false;
    if (FConnecte && !FEnvoi.EstVide()) EnvoyerFileIci();
  }
  catch (...)
  {
    SignalerExceptionCouranteJournalSysteme("TConnexionTcp", FAdresseDistante);
    try
    {
      FermerIci(true);
    }
    catch (...)
    {
      SignalerExceptionCouranteJournalSysteme("TConnexionTcp.Fermer", FAdresseDistante);
    }
  }
}

// The bytes first, then the close or the error that came with them: frames that
// arrived just before the peer closed are handled.
void TConnexionTcp::Recevoir()
{
  std::int64_t lus = 0;
  std::int32_t code = 0;
  const TFinLecture fin = Lire(lus, code);
  if (lus > 0 && !FObservateur->ConnexionDonnees(*this, FReception, lus))
  {
    // The end that Lire saw is not acted on here: a peer's close is met again by recv once reads
    // resume.
    if (FOuvert) Interet(false, FEcriture);
    return;
  }
  if (!FOuvert) return;  // the endpoint closed it
  if (fin == TFinLecture::Fermee)
    FermerIci(true);
  else if (fin == TFinLecture::Erreur)
    Erreur(eeReceive, code);
}

TConnexionTcp::TFinLecture TConnexionTcp::Lire(std::int64_t& ALus, std::int32_t& ACodeErreur)
{
  ALus = 0;
  ACodeErreur = 0;
  if (FDescripteur < 0) return TFinLecture::Fermee;
  // The area is the reactor's, not this connection's, so each read is copied into FReception
  // before the next one.
  const std::span<std::uint8_t> zone = FReacteur->ZoneReception();
  for (;;)
  {
    const ssize_t n = ::recv(FDescripteur, zone.data(), zone.size(), MSG_DONTWAIT);
    if (n > 0)
    {
      FReception.Put(zone.data(), n);
      ALus += n;
      // A short read emptied the socket; the level-triggered wait checks it again, so a
      // close that came with these bytes is still seen, and so are bytes left behind
      // by a read that stopped at its bound.
      if (static_cast<std::size_t>(n) < zone.size() || ALus >= LECTURE_MAX_PAR_EVENEMENT) return TFinLecture::Attente;
      continue;
    }
    // ALus may already be above 0 here, when the previous read filled the area exactly: the bytes
    // and the close then go back together.
    if (n == 0) return TFinLecture::Fermee;
    if (errno == EINTR) continue;
    if (Bloquerait(errno)) return TFinLecture::Attente;
    ACodeErreur = errno;
    return TFinLecture::Erreur;
  }
}

void TConnexionTcp::Envoyer(TBytes&& ATrame)
{
  if (FDeport)
  {
    // The frame becomes a single piece, so both overloads reach the porteur by the same path.
    const std::span<const std::uint8_t> morceau[] = {ATrame};
    Envoyer(morceau);
    return;
  }
  // Not connected yet (or any more): the frame is dropped, as such a socket sends nothing.
  if (!FConnecte) return;
  FEnvoi.Put(std::move(ATrame));
  PlanifierEnvoi();
}

void TConnexionTcp::Envoyer(std::span<const std::span<const std::uint8_t>> AMorceaux)
{
  if (FDeport)
  {
    if (FDeport->Ouverte) PorteurConnexionDeportee(*this).Envoyer(*this, AMorceaux);
    return;
  }
  EnvoyerIci(AMorceaux);
}

void TConnexionTcp::EnvoyerIci(std::span<const std::span<const std::uint8_t>> AMorceaux)
{
  if (!FConnecte) return;
  FEnvoi.Put(AMorceaux);
  PlanifierEnvoi();
}

void TConnexionTcp::PlanifierEnvoi()
{
  // Waiting for room: the write readiness sends it. Otherwise it leaves with the other
  // frames queued for this connection in the same batch, in one call.
  if (FEcriture || FEnvoiPlanifie) return;
  // One request serves the whole batch: three frames queued in a row ask for FinDeLot once.
  FEnvoiPlanifie = true;
  FReacteur->DemanderFinDeLot(weak_from_this());
}

void TConnexionTcp::EnvoyerFile()
{
  if (FDeport)
  {
    if (FDeport->Ouverte) PorteurConnexionDeportee(*this).Vider(*this);
    return;
  }
  EnvoyerFileIci();
}

void TConnexionTcp::EnvoyerFileIci()
{
  // Cleared here too because EnvoyerFile can come before the end of the batch; a frame queued
  // afterwards then asks for its own FinDeLot.
  FEnvoiPlanifie = false;
  if (!FConnecte) return;
  const std::int64_t avant = FEnvoi.GetSize();
  TTraceSimple* trace = FTrace ? *FTrace : nullptr;
  if (trace) TTraceSimple::FormatterEtTracer(trace, "Ecriture socket %d (%d octets)", {FDescripteur, avant}, 2);
  if (!FEnvoi.EcrireSocket(FDescripteur))
  {
    Erreur(eeSend, errno);
    return;
  }
  // What the socket refused waits for EPOLLOUT. With 5000 bytes queued and 3000 taken, 2000 stay,
  // and PlanifierEnvoi schedules nothing more while FEcriture is set.
  if (!FEnvoi.EstVide() && FOuvert && FDescripteur >= 0) Interet(FLecture, true);
  if (!trace) return;
  if (FEnvoi.EstVide())
    TTraceSimple::Tracer(trace, "Tout est écrit", 2);
  else
    TTraceSimple::FormatterEtTracer(trace, "Reste à envoyer %d octets", {FEnvoi.GetSize()}, 2);
}
