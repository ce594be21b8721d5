/*
 * Turns Asio readiness notifications into completion packets: a pending operation waits until its
 * descriptor is readable or writable, makes the system call itself without blocking, then queues a
 * key, a code and a byte count. The waits pass through TImpl::Attendre, which ties them to the
 * generation of the descriptor's table entry, so a cancel or a new attachment makes older waits
 * end with ECANCELED. The queue and the table have no lock: they belong to the serving thread, and
 * Signaler crosses threads by posting a handler. A descriptor must be attached before a wait
 * starts on it. Handlers run inside the public Attendre, so pending operations advance while it is
 * being called.
 */
#include "framework/transport/PortTerminaison.h"

#include <sys/socket.h>
#include <unistd.h>

#include <asio.hpp>
#include <cerrno>
#include <chrono>
#include <deque>
#include <map>

namespace
{
struct TPaquet
{
  const void* Cle;
  std::uint32_t Code;
  std::uint32_t NbOctets;
};

struct TEntree
{
  std::unique_ptr<asio::posix::stream_descriptor> Descripteur;
  // Changes at attachment and at cancellation. If a wait starts under generation 1 and Annuler
  // then sets 2, the late handler finds 1 != 2 and stops.
  std::uint64_t Generation;
};
}  // namespace

struct TPortTerminaison::TImpl
{
  // Declared first so that it is destroyed last: the guard and the descriptors refer to it.
  asio::io_context Contexte{1};
  // Without this guard run_one would return 0 once no operation is pending, and an unlimited wait
  // would end with no packet.
  asio::executor_work_guard<asio::io_context::executor_type> Garde{Contexte.get_executor()};
  // Touched on the serving thread only (handlers run there).
  std::map<int, TEntree> Descripteurs;
  std::deque<TPaquet> Paquets;
  std::uint64_t GenerationSuivante = 1;

  void Pousser(const void* ACle, std::uint32_t ACode, std::uint32_t ANbOctets) { Paquets.push_back({ACle, ACode, ANbOctets}); }

  // The descriptor still attached under the generation an operation started with:
  // a readiness that raced a close must not touch a descriptor number reused since.
  asio::posix::stream_descriptor* Trouver(int AHandle, std::uint64_t AGeneration)
  {
    auto it = Descripteurs.find(AHandle);
    if (it == Descripteurs.end() || it->second.Generation != AGeneration) return nullptr;
    return it->second.Descripteur.get();
  }

  // An error whose value is 0 would read as success in the packet, so it becomes EIO.
  static std::uint32_t CodeDe(const asio::error_code& AErreur)
  {
    if (AErreur == asio::error::operation_aborted) return ECANCELED;
    return static_cast<std::uint32_t>(AErreur.value() ? AErreur.value() : EIO);
  }

  // Waits for readiness, then runs AAction; AAction answers false to wait again.
  template <class F>
  void Attendre(int AHandle, asio::posix::stream_descriptor::wait_type AType, const void* ACle, F AAction)
  {
    // The failure travels as a packet rather than a return value, so callers have one completion
    // path for their key.
    auto it = Descripteurs.find(AHandle);
    if (it == Descripteurs.end())
    {
      Pousser(ACle, EBADF, 0);
      return;
    }
    // Captured by value: the entry may be erased or replaced before the handler runs, so the
    // handler looks it up again.
    const std::uint64_t g = it->second.Generation;
    it->second.Descripteur->async_wait(AType, [this, AHandle, AType, ACle, g, AAction](const asio::error_code& e) {
      if (e)
      {
        Pousser(ACle, CodeDe(e), 0);
        return;
      }
      if (!Trouver(AHandle, g))
      {
        Pousser(ACle, ECANCELED, 0);
        return;
      }
      // An action that answers true has pushed its packet or started another wait that will; one
      // that answers false must have pushed nothing.
      if (!AAction()) Attendre(AHandle, AType, ACle, AAction);
    });
  }

  // AFait counts the bytes already sent. With 100 bytes and room for 60, the first send returns
  // 60, the next gives EAGAIN, a new wait starts with AFait at 60, and the final packet reports
  // 100.
  void EcrireSuite(int AHandle, const std::uint8_t* ADonnees, std::size_t ATaille, std::size_t AFait, const void* ACle)
  {
    Attendre(AHandle, asio::posix::stream_descriptor::wait_write, ACle, [=, this]() {
      std::size_t fait = AFait;
      while (fait < ATaille)
      {
        const ssize_t n = ::send(AHandle, ADonnees + fait, ATaille - fait, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0)
        {
          if (errno == EINTR) continue;
          if (errno == EAGAIN || errno == EWOULDBLOCK)
          {
            // The new wait carries the updated count. Answering false instead would repeat this
            // action from the old AFait and send bytes twice.
            EcrireSuite(AHandle, ADonnees, ATaille, fait, ACle);
            return true;
          }
          // The count tells how much went out before the failure.
          Pousser(ACle, static_cast<std::uint32_t>(errno), static_cast<std::uint32_t>(fait));
          return true;
        }
        fait += static_cast<std::size_t>(n);
      }
      Pousser(ACle, 0, static_cast<std::uint32_t>(fait));
      return true;
    });
  }
};

TPortTerminaison::TPortTerminaison() : FImpl(std::make_unique<TImpl>()) {}

TPortTerminaison::~TPortTerminaison()
{
  // Destroying an Asio descriptor closes it, and these numbers belong to the callers, so they are
  // released first.
  for (auto& [h, e] : FImpl->Descripteurs) e.Descripteur->release();
}

void TPortTerminaison::Attacher(int AHandle)
{
  auto d = std::make_unique<asio::posix::stream_descriptor>(FImpl->Contexte, AHandle);
  // accept4 and connect have no per-call flag like MSG_DONTWAIT for the listening or connecting
  // socket; this mode keeps them from blocking.
  d->non_blocking(true);
  auto& e = FImpl->Descripteurs[AHandle];
  if (e.Descripteur) e.Descripteur->release();
  e.Descripteur = std::move(d);
  e.Generation = FImpl->GenerationSuivante++;
}

bool TPortTerminaison::Annuler(int AHandle)
{
  auto it = FImpl->Descripteurs.find(AHandle);
  if (it == FImpl->Descripteurs.end()) return false;
  asio::error_code e;
  it->second.Descripteur->cancel(e);
  // A readiness already queued must not start the operation (nor wait again) after this.
  it->second.Generation = FImpl->GenerationSuivante++;
  return true;
}

// Handlers of the cancelled waits run later and still push ECANCELED packets, so their keys must
// stay valid after this returns.
void TPortTerminaison::Detacher(int AHandle)
{
  auto it = FImpl->Descripteurs.find(AHandle);
  if (it == FImpl->Descripteurs.end()) return;
  asio::error_code e;
  it->second.Descripteur->cancel(e);
  it->second.Descripteur->release();
  FImpl->Descripteurs.erase(it);
}

void TPortTerminaison::Signaler(const void* ACle, std::uint32_t ACode, std::uint32_t ANbOctets)
{
  TImpl* impl = FImpl.get();
  // The posted handler also wakes a serving thread blocked in Attendre.
  asio::post(impl->Contexte, [impl, ACle, ACode, ANbOctets] { impl->Pousser(ACle, ACode, ANbOctets); });
}

void TPortTerminaison::AttendreLecture(int AHandle, const void* ACle)
{
  TImpl* impl = FImpl.get();
  impl->Attendre(AHandle, asio::posix::stream_descriptor::wait_read, ACle, [impl, ACle] {
    impl->Pousser(ACle, 0, 0);
    return true;
  });
}

void TPortTerminaison::Lire(int AHandle, std::uint8_t* ATampon, std::size_t ATaille, const void* ACle)
{
  TImpl* impl = FImpl.get();
  // ATampon is captured as a pointer and filled when the handler runs, so it must live until the
  // packet.
  impl->Attendre(AHandle, asio::posix::stream_descriptor::wait_read, ACle, [=] {
    ssize_t n;
    do n = ::recv(AHandle, ATampon, ATaille, MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    if (n < 0)
      impl->Pousser(ACle, static_cast<std::uint32_t>(errno), 0);
    else
      impl->Pousser(ACle, 0, static_cast<std::uint32_t>(n));
    return true;
  });
}

void TPortTerminaison::LireMessage(int AHandle, std::vector<std::uint8_t>* ATampon, const void* ACle)
{
  TImpl* impl = FImpl.get();
  impl->Attendre(AHandle, asio::posix::stream_descriptor::wait_read, ACle, [=] {
    // The peeked length is the whole message's, so a long message is read at once.
    ssize_t l;
    // MSG_PEEK leaves the message queued. If 5000 bytes are waiting and the buffer holds 4096, l
    // is 5000 and the buffer grows before the real read.
    do l = ::recv(AHandle, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    while (l < 0 && errno == EINTR);
    if (l < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    if (l < 0)
    {
      impl->Pousser(ACle, static_cast<std::uint32_t>(errno), 0);
      return true;
    }
    // The buffer is not shrunk for a shorter message: the packet's byte count gives the length,
    // not the vector's size.
    if (static_cast<std::size_t>(l) > ATampon->size()) ATampon->resize(static_cast<std::size_t>(l));
    ssize_t n;
    do n = ::recv(AHandle, ATampon->data(), ATampon->size(), MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n < 0)
      impl->Pousser(ACle, static_cast<std::uint32_t>(errno), 0);
    else
      impl->Pousser(ACle, 0, static_cast<std::uint32_t>(n));
    return true;
  });
}

void TPortTerminaison::Ecrire(int AHandle, const std::uint8_t* ADonnees, std::size_t ATaille, const void* ACle)
{
  FImpl->EcrireSuite(AHandle, ADonnees, ATaille, 0, ACle);
}

void TPortTerminaison::Accepter(int AHandleEcoute, std::uint64_t* ACanal, const void* ACle)
{
  TImpl* impl = FImpl.get();
  impl->Attendre(AHandleEcoute, asio::posix::stream_descriptor::wait_read, ACle, [=] {
    int s;
    do s = ::accept4(AHandleEcoute, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    while (s < 0 && errno == EINTR);
    // Another pending accept may have taken the client first.
    if (s < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED)) return false;
    if (s < 0)
    {
      impl->Pousser(ACle, static_cast<std::uint32_t>(errno), 0);
      return true;
    }
    *ACanal = static_cast<std::uint64_t>(s);
    impl->Pousser(ACle, 0, 0);
    return true;
  });
}

std::uint32_t TPortTerminaison::Connecter(int AHandle, const void* AAdresse, std::uint32_t ALongueur, const void* ACle)
{
  if (::connect(AHandle, static_cast<const sockaddr*>(AAdresse), static_cast<socklen_t>(ALongueur)) == 0) return 0;
  // An interrupted connect goes on in the background: it completes as a pending one.
  if (errno != EINPROGRESS && errno != EINTR) return static_cast<std::uint32_t>(errno);
  TImpl* impl = FImpl.get();
  // A connection attempt that ends makes the socket writable whether it succeeded or failed;
  // SO_ERROR tells which.
  impl->Attendre(AHandle, asio::posix::stream_descriptor::wait_write, ACle, [=] {
    int erreur = 0;
    socklen_t taille = sizeof erreur;
    if (::getsockopt(AHandle, SOL_SOCKET, SO_ERROR, &erreur, &taille) != 0) erreur = errno;
    impl->Pousser(ACle, static_cast<std::uint32_t>(erreur), 0);
    return true;
  });
  return CodeOperationEnAttente;
}

bool TPortTerminaison::Attendre(std::int64_t ADelaiMs, const void*& ACle, std::uint32_t& ACode, std::uint32_t& ANbOctets)
{
  auto& c = FImpl->Contexte;
  // One poll can queue several packets. Later calls hand them out in order, one per call, before
  // running more handlers.
  if (FImpl->Paquets.empty())
  {
    if (ADelaiMs == 0)
      c.poll();
    else if (ADelaiMs < 0)
      while (FImpl->Paquets.empty() && c.run_one() > 0) {}
    else
    {
      // A handler may push no packet, as when a wait restarts, so the deadline is fixed once:
      // after 40 of 100 ms, 60 remain.
      const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ADelaiMs);
      while (FImpl->Paquets.empty() && std::chrono::steady_clock::now() < fin) c.run_one_until(fin);
    }
  }
  if (FImpl->Paquets.empty()) return false;
  const TPaquet p = FImpl->Paquets.front();
  FImpl->Paquets.pop_front();
  ACle = p.Cle;
  ACode = p.Code;
  ANbOctets = p.NbOctets;
  return true;
}
