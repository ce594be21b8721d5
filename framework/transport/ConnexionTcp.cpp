#include "framework/transport/ConnexionTcp.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <vector>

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
// The reactor: one per loop, shared by its connections and gone with the last one.

class TReacteurTcp : public std::enable_shared_from_this<TReacteurTcp>
{
public:
  explicit TReacteurTcp(asio::io_context& AContexte) : FContexte(AContexte), FAttente(AContexte)
  {
    const int e = ::epoll_create1(EPOLL_CLOEXEC);
    if (e < 0) throw Exception(std::string("epoll_create1 : ") + std::strerror(errno));
    FAttente.assign(e);
  }
  ~TReacteurTcp()
  {
    asio::error_code ec;
    FAttente.close(ec);
  }

  static std::shared_ptr<TReacteurTcp> De(asio::io_context& AContexte)
  {
    thread_local std::unordered_map<asio::io_context*, std::weak_ptr<TReacteurTcp>> reacteurs;
    auto& r = reacteurs[&AContexte];
    if (auto p = r.lock()) return p;
    auto p = std::make_shared<TReacteurTcp>(AContexte);
    r = p;
    return p;
  }

  std::uint64_t Inscrire(TConnexionTcp& AConnexion, int ADescripteur)
  {
    const std::uint64_t id = ++FDernier;
    epoll_event ev{};
    ev.events = 0;
    ev.data.u64 = id;
    if (::epoll_ctl(FAttente.native_handle(), EPOLL_CTL_ADD, ADescripteur, &ev) != 0)
      throw Exception(std::string("epoll_ctl : ") + std::strerror(errno));
    FConnexions.emplace(id, AConnexion.weak_from_this());
    return id;
  }
  void Modifier(std::uint64_t AId, int ADescripteur, bool ALecture, bool AEcriture)
  {
    epoll_event ev{};
    ev.events = (ALecture ? std::uint32_t{EPOLLIN | EPOLLRDHUP} : 0u) | (AEcriture ? std::uint32_t{EPOLLOUT} : 0u);
    ev.data.u64 = AId;
    ::epoll_ctl(FAttente.native_handle(), EPOLL_CTL_MOD, ADescripteur, &ev);
    Armer();
  }
  void Retirer(std::uint64_t AId, int ADescripteur)
  {
    ::epoll_ctl(FAttente.native_handle(), EPOLL_CTL_DEL, ADescripteur, nullptr);
    FConnexions.erase(AId);
  }
  // The connection's queued frames go out at the end of the current batch (or of the
  // task that queued them).
  void PlanifierEnvoi(TConnexionTcp& AConnexion)
  {
    FAEnvoyer.push_back(AConnexion.weak_from_this());
    if (FDansUnLot || FEnvoiPoste) return;
    FEnvoiPoste = true;
    std::weak_ptr<TReacteurTcp> faible = weak_from_this();
    asio::post(FContexte, [faible] {
      if (auto r = faible.lock())
      {
        r->FEnvoiPoste = false;
        r->Envoyer();
      }
    });
  }

private:
  void Armer()
  {
    if (FArme) return;
    FArme = true;
    std::weak_ptr<TReacteurTcp> faible = weak_from_this();
    FAttente.async_wait(asio::posix::stream_descriptor::wait_read, [faible](const asio::error_code& ec) {
      auto r = faible.lock();
      if (!r) return;
      r->FArme = false;
      if (ec) return;
      r->Traiter();
    });
  }

  void Traiter()
  {
    auto garde = shared_from_this();
    epoll_event evs[256];
    const int n = ::epoll_wait(FAttente.native_handle(), evs, 256, 0);
    FDansUnLot = true;
    for (int i = 0; i < n; ++i)
    {
      auto it = FConnexions.find(evs[i].data.u64);
      if (it == FConnexions.end()) continue;  // gone earlier in this batch
      auto c = it->second.lock();
      if (c) c->Pret(evs[i].events);
    }
    FDansUnLot = false;
    Envoyer();
    if (!FConnexions.empty()) Armer();
  }

  void Envoyer()
  {
    std::vector<std::weak_ptr<TConnexionTcp>> liste;
    liste.swap(FAEnvoyer);
    for (auto& f : liste)
      if (auto c = f.lock()) c->EnvoiPlanifie();
  }

  asio::io_context& FContexte;
  asio::posix::stream_descriptor FAttente;
  std::unordered_map<std::uint64_t, std::weak_ptr<TConnexionTcp>> FConnexions;
  std::vector<std::weak_ptr<TConnexionTcp>> FAEnvoyer;
  std::uint64_t FDernier = 0;
  bool FArme = false;
  bool FDansUnLot = false;
  bool FEnvoiPoste = false;
};

// ---------------------------------------------------------------------------
// The socket part.

TSocketTcp::TSocketTcp(asio::io_context& AContexte, TConnexionTcp& AConnexion)
    : FConnexion(AConnexion), FContexte(AContexte), FSocketAsio(AContexte), FResolveur(AContexte)
{
}

TSocketTcp::~TSocketTcp()
{
  asio::error_code ec;
  FResolveur.cancel();
  FSocketAsio.close(ec);
  if (FDescripteur >= 0)
  {
    if (FReacteur) FReacteur->Retirer(FInscription, FDescripteur);
    ::close(FDescripteur);
  }
}

void TSocketTcp::Confier()
{
  asio::error_code ec;
  FDescripteur = FSocketAsio.release(ec);
  if (ec || FDescripteur < 0) throw Exception("Descripteur de socket indisponible : " + ec.message());
  const int drapeaux = ::fcntl(FDescripteur, F_GETFL);
  if (drapeaux >= 0) ::fcntl(FDescripteur, F_SETFL, drapeaux | O_NONBLOCK);
  FReacteur = TReacteurTcp::De(FContexte);
  FInscription = FReacteur->Inscrire(FConnexion, FDescripteur);
}

void TSocketTcp::Interet(bool ALecture, bool AEcriture)
{
  if (FLecture == ALecture && FEcriture == AEcriture) return;
  FLecture = ALecture;
  FEcriture = AEcriture;
  if (FReacteur && FDescripteur >= 0) FReacteur->Modifier(FInscription, FDescripteur, ALecture, AEcriture);
}

std::shared_ptr<TConnexionTcp> TSocketTcp::Adopter(asio::ip::tcp::socket&& ASocket, IObservateurConnexionTcp& AObservateur)
{
  auto c = std::make_shared<TConnexionTcp>(AObservateur);
  auto& contexte = static_cast<asio::io_context&>(ASocket.get_executor().context());
  c->FSocket = std::make_unique<TSocketTcp>(contexte, *c);
  c->FSocket->FSocketAsio = std::move(ASocket);
  c->NoterAdresses();
  c->FSocket->Confier();
  c->FSocket->FOuvert = true;
  c->FSocket->FConnecte = true;
  return c;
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

bool TConnexionTcp::Envoyer(TBytes&& ATrame)
{
  // Not connected yet (or any more): the frame is dropped, as such a socket sends nothing.
  if (!Connecte() || !FSocket->FReacteur) return true;
  FEnvoi.Put(std::move(ATrame));
  // Waiting for room: the write notification sends it. Otherwise it leaves with the
  // other frames queued for this connection in the same batch, in one call.
  if (FSocket->FEcriture || FSocket->FEnvoiPlanifie) return true;
  FSocket->FEnvoiPlanifie = true;
  FSocket->FReacteur->PlanifierEnvoi(*this);
  return true;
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
