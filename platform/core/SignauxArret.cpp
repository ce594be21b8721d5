#include "platform/core/SignauxArret.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <asio.hpp>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <stdexcept>
#include <thread>

#include "platform/core/BoucleAsio.h"

namespace
{
constexpr int cSignauxArret[] = {SIGINT, SIGHUP, SIGTERM};

// Before the loop turns, the handlers Asio installed are called from ours, which also notes
// the signal for the watching thread. One such watch at a time (signals are the process's).
struct sigaction g_handlersAsio[NSIG];
std::atomic<unsigned> g_signauxAvantBoucle{0};  // a bit per signal number
std::atomic<int> g_eveilAvantBoucle{-1};

void SurSignalAvantBoucle(int ASignal, siginfo_t* AInfo, void* AContexte)
{
  const int erreur = errno;
  g_signauxAvantBoucle.fetch_or(1u << ASignal, std::memory_order_relaxed);
  if (const int fd = g_eveilAvantBoucle.load(std::memory_order_relaxed); fd >= 0)
  {
    const std::uint64_t un = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &un, sizeof un);
  }
  const struct sigaction& asio = g_handlersAsio[ASignal];
  if (asio.sa_flags & SA_SIGINFO)
  {
    if (asio.sa_sigaction) asio.sa_sigaction(ASignal, AInfo, AContexte);
  }
  else if (asio.sa_handler != SIG_DFL && asio.sa_handler != SIG_IGN)
    asio.sa_handler(ASignal);
  errno = erreur;
}

// From its construction until the loop turns: a signal noted, then the delay, then the
// owner asked. Its end puts Asio's handlers back.
class TGardeAvantBoucle
{
public:
  explicit TGardeAvantBoucle(std::function<bool(int)> AAvantBoucle) : FAvantBoucle(std::move(AAvantBoucle))
  {
    FEveil = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    FFin = ::eventfd(0, EFD_CLOEXEC);
    if (FEveil < 0 || FFin < 0) throw std::runtime_error("TSignauxArret: eventfd");
    g_signauxAvantBoucle.store(0);
    g_eveilAvantBoucle.store(FEveil);
    for (int s : cSignauxArret)
    {
      struct sigaction nouvelle{};
      ::sigaction(s, nullptr, &g_handlersAsio[s]);
      nouvelle.sa_sigaction = &SurSignalAvantBoucle;
      nouvelle.sa_mask = g_handlersAsio[s].sa_mask;
      nouvelle.sa_flags = (g_handlersAsio[s].sa_flags & ~SA_RESETHAND) | SA_SIGINFO;
      ::sigaction(s, &nouvelle, nullptr);
    }
    FFil = std::thread([this] { Veiller(); });
  }
  ~TGardeAvantBoucle()
  {
    for (int s : cSignauxArret) ::sigaction(s, &g_handlersAsio[s], nullptr);
    g_eveilAvantBoucle.store(-1);
    const std::uint64_t un = 1;
    [[maybe_unused]] const ssize_t n = ::write(FFin, &un, sizeof un);
    FFil.join();
    ::close(FEveil);
    ::close(FFin);
  }
  TGardeAvantBoucle(const TGardeAvantBoucle&) = delete;
  TGardeAvantBoucle& operator=(const TGardeAvantBoucle&) = delete;

private:
  void Veiller()
  {
    for (;;)
    {
      pollfd p[2] = {{FEveil, POLLIN, 0}, {FFin, POLLIN, 0}};
      if (::poll(p, 2, -1) < 0 && errno != EINTR) return;
      if (p[1].revents) return;
      if (!(p[0].revents & POLLIN)) continue;
      std::uint64_t n = 0;
      [[maybe_unused]] const ssize_t lu = ::read(FEveil, &n, sizeof n);
      // The loop may still turn in time: the signal then takes its usual way.
      pollfd fin{FFin, POLLIN, 0};
      if (::poll(&fin, 1, DELAI_SIGNAL_AVANT_BOUCLE_MS) > 0) return;
      const unsigned recus = g_signauxAvantBoucle.exchange(0);
      for (int s : cSignauxArret)
        if ((recus & (1u << s)) && FAvantBoucle(s)) ::_exit(0);
    }
  }

  std::function<bool(int)> FAvantBoucle;
  int FEveil = -1;
  int FFin = -1;
  std::thread FFil;
};
}  // namespace

struct TSignauxArret::TImpl : std::enable_shared_from_this<TImpl>
{
  TImpl(asio::io_context& C, std::function<void(int)> G) : Signaux(C, SIGINT, SIGHUP, SIGTERM), Gestion(std::move(G)) {}

  void Attendre()
  {
    std::weak_ptr<TImpl> moi = shared_from_this();
    Signaux.async_wait([moi](const asio::error_code& e, int ASignal) {
      auto p = moi.lock();
      if (!p || e) return;
      if (p->Gestion) p->Gestion(ASignal);
      p->Attendre();
    });
  }

  asio::signal_set Signaux;
  std::function<void(int)> Gestion;
  std::unique_ptr<TGardeAvantBoucle> Garde;
};

TSignauxArret::TSignauxArret(IBoucleEvenements& ABoucle, std::function<void(int)> AGestion, std::function<bool(int)> AAvantBoucle)
{
  asio::io_context* c = ContexteAsio(ABoucle);
  if (!c) throw std::invalid_argument("TSignauxArret: loop without io_context");
  // Held back until both handlers are in place: one that came between them would reach the
  // loop only, and a start that hangs would never hear it.
  sigset_t arret, avant;
  sigemptyset(&arret);
  for (int s : cSignauxArret) sigaddset(&arret, s);
  ::pthread_sigmask(SIG_BLOCK, &arret, &avant);
  struct TRetablissement
  {
    const sigset_t& Masque;
    ~TRetablissement() { ::pthread_sigmask(SIG_SETMASK, &Masque, nullptr); }
  } retablissement{avant};
  FImpl = std::make_shared<TImpl>(*c, std::move(AGestion));
  FImpl->Attendre();
  if (AAvantBoucle)
  {
    FImpl->Garde = std::make_unique<TGardeAvantBoucle>(std::move(AAvantBoucle));
    // The loop's first turn runs this: from then on, signals take the loop's way alone.
    std::weak_ptr<TImpl> moi = FImpl;
    asio::post(*c, [moi] {
      if (auto p = moi.lock()) p->Garde.reset();
    });
  }
}

TSignauxArret::~TSignauxArret()
{
  FImpl->Garde.reset();
  FImpl->Gestion = nullptr;
  asio::error_code e;
  FImpl->Signaux.cancel(e);
  FImpl->Signaux.clear(e);
}
