#include "framework/transport/ConnexionTcp.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "framework/transport/SocketTcp.h"
#include "platform/core/BoucleAsio.h"

namespace
{
// One receive area for the whole main thread: bytes are copied from it into the queue
// once, and nothing is zero-filled per read.
constexpr std::size_t TAILLE_LECTURE = 65536;
std::uint8_t* ZoneLecture()
{
  thread_local std::unique_ptr<std::uint8_t[]> zone(new std::uint8_t[TAILLE_LECTURE]);
  return zone.get();
}
bool Bloquerait(int AErreur) { return AErreur == EAGAIN || AErreur == EWOULDBLOCK || AErreur == EINTR; }
}  // namespace

// ---------------------------------------------------------------------------

TConnexionTcp::TConnexionTcp(IObservateurConnexionTcp& AObservateur) : FObservateur(AObservateur) {}

TConnexionTcp::~TConnexionTcp() = default;

std::shared_ptr<TConnexionTcp> TConnexionTcp::Creer(IBoucleEvenements& ABoucle, IObservateurConnexionTcp& AObservateur)
{
  asio::io_context* contexte = ContexteAsio(ABoucle);
  if (!contexte) return nullptr;
  auto c = std::make_shared<TConnexionTcp>(AObservateur);
  c->FSocket = std::make_unique<TSocketTcp>(*contexte, *c);
  return c;
}

bool TConnexionTcp::Ouvert() const { return FSocket && FSocket->FOuvert; }
bool TConnexionTcp::Connecte() const { return FSocket && FSocket->FConnecte; }
int TConnexionTcp::Descripteur() const
{
  if (!FSocket) return -1;
  if (FSocket->FDescripteur >= 0) return FSocket->FDescripteur;
  return FSocket->FSocketAsio.is_open() ? FSocket->FSocketAsio.native_handle() : -1;
}

void TConnexionTcp::NoterAdresses()
{
  asio::error_code ec;
  auto local = FSocket->FSocketAsio.local_endpoint(ec);
  if (!ec)
  {
    FAdresseLocale = local.address().to_string();
    FPortLocal = local.port();
  }
  auto distant = FSocket->FSocketAsio.remote_endpoint(ec);
  if (!ec)
  {
    FAdresseDistante = distant.address().to_string();
    FPortDistant = distant.port();
    std::uint32_t v4 = distant.address().is_v4() ? distant.address().to_v4().to_uint() : 0;
    FAdresseSocketDistante = TAdresseSocketIPv4::Depuis(v4, FPortDistant);
  }
}

void TConnexionTcp::Connecter(const std::string& AHote, bool AEstAdresse, std::uint16_t APort)
{
  std::weak_ptr<TConnexionTcp> faible = weak_from_this();
  TSocketTcp& s = *FSocket;
  auto connecter = [this, &s, faible](const asio::ip::tcp::endpoint& AFin) {
    s.FOuvert = true;
    s.FSocketAsio.async_connect(AFin, [this, &s, faible](const asio::error_code& ec) {
      auto garde = faible.lock();
      if (!garde || ec == asio::error::operation_aborted || !s.FOuvert) return;
      if (ec)
      {
        s.Erreur(eeConnect, ec.value());
        return;
      }
      NoterAdresses();
      try
      {
        s.Confier();
      }
      catch (const std::exception&)
      {
        s.Erreur(eeConnect, errno ? errno : EBADF);
        return;
      }
      s.FConnecte = true;
      FObservateur.ConnexionEtablie(*this);
    });
  };
  if (AEstAdresse)
  {
    asio::error_code ec;
    auto adresse = asio::ip::make_address(AHote, ec);
    if (ec) throw Exception(ec.message());
    connecter(asio::ip::tcp::endpoint(adresse, APort));
    return;
  }
  s.FOuvert = true;
  s.FResolveur.async_resolve(AHote, std::to_string(APort),
                             [faible, connecter, &s](const asio::error_code& ec, asio::ip::tcp::resolver::results_type r) {
                               auto garde = faible.lock();
                               if (!garde || ec == asio::error::operation_aborted || !s.FOuvert) return;
                               if (ec || r.empty())
                               {
                                 s.Erreur(eeLookup, ec ? ec.value() : EHOSTUNREACH);
                                 return;
                               }
                               connecter(*r.begin());
                             });
}

void TConnexionTcp::DemarrerLecture()
{
  if (FSocket && FSocket->FOuvert && FSocket->FDescripteur >= 0) FSocket->Interet(true, FSocket->FEcriture);
}

void TConnexionTcp::DemanderEcriture()
{
  if (FSocket && FSocket->FOuvert && FSocket->FDescripteur >= 0) FSocket->Interet(FSocket->FLecture, true);
}

void TConnexionTcp::Pret(std::uint32_t AEvenements)
{
  auto garde = shared_from_this();
  TSocketTcp& s = *FSocket;
  if (!s.FOuvert) return;
  if ((AEvenements & EPOLLOUT) && s.FEcriture)
  {
    s.Interet(s.FLecture, false);
    FObservateur.ConnexionInscriptible(*this);
    if (!s.FOuvert) return;
  }
  if ((AEvenements & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) && s.FLecture)
  {
    // The observer reads until the socket would block; false stops the notifications.
    if (!FObservateur.ConnexionLisible(*this) && s.FOuvert) s.Interet(false, s.FEcriture);
  }
  else if ((AEvenements & (EPOLLHUP | EPOLLERR)) && !s.FLecture && s.FOuvert)
  {
    int erreur = 0;
    socklen_t l = sizeof erreur;
    ::getsockopt(s.FDescripteur, SOL_SOCKET, SO_ERROR, &erreur, &l);
    if (erreur != 0)
      s.Erreur(eeGeneral, erreur);
    else
      Fermer(true);
  }
}

void TConnexionTcp::Fermer(bool ANotifier)
{
  if (!Ouvert()) return;
  auto garde = shared_from_this();
  TSocketTcp& s = *FSocket;
  s.FOuvert = false;
  s.FConnecte = false;
  asio::error_code ec;
  s.FResolveur.cancel();
  s.FSocketAsio.close(ec);
  if (s.FDescripteur >= 0)
  {
    if (s.FReacteur) s.FReacteur->Retirer(s.FInscription, s.FDescripteur);
    ::shutdown(s.FDescripteur, SHUT_RDWR);
    ::close(s.FDescripteur);
    s.FDescripteur = -1;
  }
  if (ANotifier) FObservateur.ConnexionFermee(*this);
}

TResultatLecture TConnexionTcp::Lire(bool& ADonnees, std::int32_t& ACodeErreur)
{
  ADonnees = false;
  ACodeErreur = 0;
  const int fd = Descripteur();
  if (fd < 0) return TResultatLecture::Fermee;
  std::uint8_t* zone = ZoneLecture();
  for (;;)
  {
    const ssize_t n = ::recv(fd, zone, TAILLE_LECTURE, MSG_DONTWAIT);
    if (n > 0)
    {
      FReception.Put(zone, n);
      ADonnees = true;
      // A short read emptied the socket; re-arming the wait checks it again, so a
      // close that came with these bytes is still seen.
      if (static_cast<std::size_t>(n) < TAILLE_LECTURE) return TResultatLecture::Attente;
      continue;
    }
    if (n == 0) return TResultatLecture::Fermee;
    if (errno == EINTR) continue;
    if (Bloquerait(errno)) return TResultatLecture::Attente;
    ACodeErreur = errno;
    return TResultatLecture::Erreur;
  }
}

void TConnexionTcp::Envoyer(TBytes&& ATrame)
{
  // Not connected yet (or any more): the frame is dropped, as such a socket sends nothing.
  if (!Connecte() || !FSocket->FReacteur) return;
  FEnvoi.Put(std::move(ATrame));
  // Waiting for room: the write notification sends it. Otherwise it leaves with the
  // other frames queued for this connection in the same batch, in one call.
  if (FSocket->FEcriture || FSocket->FEnvoiPlanifie) return;
  FSocket->FEnvoiPlanifie = true;
  FSocket->FReacteur->PlanifierEnvoi(*this);
}

void TConnexionTcp::EnvoiPlanifie()
{
  FSocket->FEnvoiPlanifie = false;
  // The endpoint's write handler sends, as when room comes back.
  if (Connecte() && !FEnvoi.EstVide()) FObservateur.ConnexionInscriptible(*this);
}

void TConnexionTcp::EnvoyerFile()
{
  if (!FSocket) return;
  FSocket->FEnvoiPlanifie = false;
  if (!Connecte()) return;
  if (!FEnvoi.EcrireSocket(Descripteur()))
  {
    FSocket->Erreur(eeSend, errno);
    return;
  }
  if (!FEnvoi.EstVide()) DemanderEcriture();
}
