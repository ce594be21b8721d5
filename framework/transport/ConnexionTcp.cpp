#include "framework/transport/ConnexionTcp.h"

#include <sys/socket.h>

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
// The socket part.

TSocketTcp::TSocketTcp(asio::io_context& AContexte, TConnexionTcp& AConnexion)
    : FConnexion(AConnexion), FSocket(AContexte), FResolveur(AContexte)
{
}

TSocketTcp::TSocketTcp(asio::ip::tcp::socket&& ASocket, TConnexionTcp& AConnexion)
    : FConnexion(AConnexion), FSocket(std::move(ASocket)), FResolveur(FSocket.get_executor())
{
  FOuvert = FSocket.is_open();
  FConnecte = FOuvert;
  asio::error_code ec;
  FSocket.non_blocking(true, ec);
}

TSocketTcp::~TSocketTcp()
{
  asio::error_code ec;
  FResolveur.cancel();
  FSocket.close(ec);
}

std::shared_ptr<TConnexionTcp> TSocketTcp::Adopter(asio::ip::tcp::socket&& ASocket, IObservateurConnexionTcp& AObservateur)
{
  auto c = std::make_shared<TConnexionTcp>(AObservateur);
  c->FSocket = std::make_unique<TSocketTcp>(std::move(ASocket), *c);
  c->NoterAdresses();
  return c;
}

void TSocketTcp::ArmerLecture()
{
  if (!FOuvert) return;
  FLectureArmee = true;
  std::weak_ptr<TConnexionTcp> faible = FConnexion.weak_from_this();
  FSocket.async_wait(asio::socket_base::wait_read, [this, faible](const asio::error_code& ec) {
    auto garde = faible.lock();
    if (!garde) return;
    FLectureArmee = false;
    if (ec == asio::error::operation_aborted || !FOuvert) return;
    if (ec)
    {
      Erreur(eeReceive, ec.value());
      return;
    }
    // The observer reads until the socket would block; the next bytes wake the loop again.
    if (FConnexion.FObservateur.ConnexionLisible(FConnexion) && FOuvert && !FLectureArmee) ArmerLecture();
  });
}

void TSocketTcp::Erreur(TErrorEvent AEvenement, std::int32_t ACode)
{
  auto garde = FConnexion.shared_from_this();
  FConnexion.FObservateur.ConnexionErreur(FConnexion, AEvenement, ACode);
  FConnexion.Fermer(true);
}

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
int TConnexionTcp::Descripteur() const { return FSocket && FSocket->FSocket.is_open() ? FSocket->FSocket.native_handle() : -1; }

void TConnexionTcp::NoterAdresses()
{
  asio::error_code ec;
  auto local = FSocket->FSocket.local_endpoint(ec);
  if (!ec)
  {
    FAdresseLocale = local.address().to_string();
    FPortLocal = local.port();
  }
  auto distant = FSocket->FSocket.remote_endpoint(ec);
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
    s.FSocket.async_connect(AFin, [this, &s, faible](const asio::error_code& ec) {
      auto garde = faible.lock();
      if (!garde || ec == asio::error::operation_aborted || !s.FOuvert) return;
      if (ec)
      {
        s.Erreur(eeConnect, ec.value());
        return;
      }
      asio::error_code e;
      s.FSocket.non_blocking(true, e);
      s.FConnecte = true;
      NoterAdresses();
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
  if (FSocket && !FSocket->FLectureArmee) FSocket->ArmerLecture();
}

void TConnexionTcp::DemanderEcriture()
{
  if (!FSocket || !FSocket->FOuvert || FSocket->FEcritureArmee) return;
  TSocketTcp& s = *FSocket;
  s.FEcritureArmee = true;
  std::weak_ptr<TConnexionTcp> faible = weak_from_this();
  s.FSocket.async_wait(asio::socket_base::wait_write, [this, &s, faible](const asio::error_code& ec) {
    auto garde = faible.lock();
    if (!garde) return;
    s.FEcritureArmee = false;
    if (ec == asio::error::operation_aborted || !s.FOuvert) return;
    if (ec)
    {
      s.Erreur(eeSend, ec.value());
      return;
    }
    FObservateur.ConnexionInscriptible(*this);
  });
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
  s.FSocket.shutdown(asio::socket_base::shutdown_both, ec);
  s.FSocket.close(ec);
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

bool TConnexionTcp::Envoyer(TBytes&& ATrame)
{
  if (!Connecte())
  {
    // Not connected yet (or any more): the frame is dropped, as a socket that is not
    // connected sends nothing.
    return true;
  }
  const int fd = Descripteur();
  std::size_t envoye = 0;
  if (FEnvoi.EstVide())
  {
    // One call for the whole frame: the stream is the same as in small pieces.
    const ssize_t n = ::send(fd, ATrame.data(), ATrame.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0)
      envoye = static_cast<std::size_t>(n);
    else if (n < 0 && !Bloquerait(errno))
      return false;
  }
  else
    FEnvoi.EcrireSocket(fd);
  if (envoye < ATrame.size())
  {
    if (envoye == 0)
      FEnvoi.Put(std::move(ATrame));
    else
      FEnvoi.Put(ATrame.data() + envoye, static_cast<std::int64_t>(ATrame.size() - envoye));
  }
  if (!FEnvoi.EstVide()) DemanderEcriture();
  return true;
}

void TConnexionTcp::EnvoyerFile()
{
  if (Connecte()) FEnvoi.EcrireSocket(Descripteur());
  if (!FEnvoi.EstVide()) DemanderEcriture();
}
