#include "framework/transport/SocketTcp.h"

#include <sys/socket.h>

#include <cerrno>

TSocketTcp::TSocketTcp(asio::io_context& AContexte, ISocketTcpObservateur& AObservateur)
    : FSocket(AContexte), FResolveur(AContexte), FObservateur(AObservateur)
{
}

TSocketTcp::TSocketTcp(asio::ip::tcp::socket&& ASocket, ISocketTcpObservateur& AObservateur)
    : FSocket(std::move(ASocket)), FResolveur(FSocket.get_executor()), FObservateur(AObservateur)
{
  FOuvert = FSocket.is_open();
  FConnecte = FOuvert;
  asio::error_code ec;
  FSocket.non_blocking(true, ec);
  NoterAdresses();
}

TSocketTcp::~TSocketTcp()
{
  asio::error_code ec;
  FResolveur.cancel();
  FSocket.close(ec);
}

void TSocketTcp::NoterAdresses()
{
  asio::error_code ec;
  auto local = FSocket.local_endpoint(ec);
  if (!ec)
  {
    FAdresseLocale = local.address().to_string();
    FPortLocal = local.port();
  }
  auto distant = FSocket.remote_endpoint(ec);
  if (!ec)
  {
    FAdresseDistante = distant.address().to_string();
    FPortDistant = distant.port();
    std::uint32_t v4 = distant.address().is_v4() ? distant.address().to_v4().to_uint() : 0;
    FAdresseSocketDistante = TAdresseSocketIPv4::Depuis(v4, FPortDistant);
  }
}

void TSocketTcp::Connecter(const std::string& AHote, bool AEstAdresse, std::uint16_t APort)
{
  std::weak_ptr<TSocketTcp> faible = weak_from_this();
  auto connecter = [this, faible](const asio::ip::tcp::endpoint& AFin) {
    FOuvert = true;
    FSocket.async_connect(AFin, [this, faible](const asio::error_code& ec) {
      auto moi = faible.lock();
      if (!moi || ec == asio::error::operation_aborted || !FOuvert) return;
      if (ec)
      {
        Erreur(eeConnect, ec.value());
        return;
      }
      asio::error_code e;
      FSocket.non_blocking(true, e);
      FConnecte = true;
      NoterAdresses();
      FObservateur.SocketConnecte(*this);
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
  FOuvert = true;
  FResolveur.async_resolve(AHote, std::to_string(APort),
                           [faible, connecter, this](const asio::error_code& ec, asio::ip::tcp::resolver::results_type r) {
                             auto moi = faible.lock();
                             if (!moi || ec == asio::error::operation_aborted || !FOuvert) return;
                             if (ec || r.empty())
                             {
                               Erreur(eeLookup, ec ? ec.value() : EHOSTUNREACH);
                               return;
                             }
                             connecter(*r.begin());
                           });
}

void TSocketTcp::DemarrerLecture()
{
  if (!FLectureArmee) ArmerLecture();
}

void TSocketTcp::ArmerLecture()
{
  if (!FOuvert) return;
  FLectureArmee = true;
  std::weak_ptr<TSocketTcp> faible = weak_from_this();
  FSocket.async_wait(asio::socket_base::wait_read, [this, faible](const asio::error_code& ec) {
    auto moi = faible.lock();
    if (!moi) return;
    FLectureArmee = false;
    if (ec == asio::error::operation_aborted || !FOuvert) return;
    if (ec)
    {
      Erreur(eeReceive, ec.value());
      return;
    }
    asio::error_code e;
    std::size_t n = FSocket.available(e);
    if (!e && n == 0)
    {
      // Readable with nothing to read: the peer closed, or an error is pending.
      char c;
      ssize_t r = ::recv(FSocket.native_handle(), &c, 1, MSG_PEEK | MSG_DONTWAIT);
      if (r == 0)
      {
        Fermer(true);
        return;
      }
      if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
      {
        Erreur(eeReceive, errno);
        return;
      }
    }
    // Readiness is level-triggered: re-arming without reading would spin the loop.
    if (FObservateur.SocketLisible(*this) && FOuvert && !FLectureArmee) ArmerLecture();
  });
}

void TSocketTcp::DemanderEcriture()
{
  if (!FOuvert || FEcritureArmee) return;
  FEcritureArmee = true;
  std::weak_ptr<TSocketTcp> faible = weak_from_this();
  FSocket.async_wait(asio::socket_base::wait_write, [this, faible](const asio::error_code& ec) {
    auto moi = faible.lock();
    if (!moi) return;
    FEcritureArmee = false;
    if (ec == asio::error::operation_aborted || !FOuvert) return;
    if (ec)
    {
      Erreur(eeSend, ec.value());
      return;
    }
    FObservateur.SocketInscriptible(*this);
  });
}

void TSocketTcp::Erreur(TErrorEvent AEvenement, std::int32_t ACode)
{
  auto garde = shared_from_this();
  FObservateur.SocketErreur(*this, AEvenement, ACode);
  Fermer(true);
}

void TSocketTcp::Fermer(bool ANotifier)
{
  if (!FOuvert) return;
  auto garde = shared_from_this();
  FOuvert = false;
  FConnecte = false;
  asio::error_code ec;
  FResolveur.cancel();
  FSocket.shutdown(asio::socket_base::shutdown_both, ec);
  FSocket.close(ec);
  if (ANotifier) FObservateur.SocketFerme(*this);
}
