/*
 * Carries a signal from its handler to the event loop through a pipe. The handler checks the
 * sender, writes one fixed-size record with its pid and value, and returns; a socket notifier then
 * reads the records and calls Gestion outside signal context. The table g_tubes links the two
 * sides, one slot per signal, and also marks a signal as taken. The constructor therefore fills
 * the slot before installing the handler, and the destructor undoes this in the opposite order.
 */
#include "platform/gui/SignalExpediteurQt.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace
{
constexpr int NOMBRE_SIGNAUX = 65;
// The write end of each signal's pipe plus one (0: none, so zero-initialised means none);
// read by the handler (lock-free atomics only there).
std::atomic<int> g_tubes[NOMBRE_SIGNAUX];
// This process's executable, read once before any handler is installed.
char g_executable[4096];
// Negative until a read succeeds, so a later constructor tries again; meanwhile MemeExecutable
// refuses every sender.
ssize_t g_longueurExecutable = -1;

struct TReception
{
  pid_t Pid;
  std::int32_t Valeur;
};

// Async-signal-safe: "/proc/<pid>/exe" built by hand, readlink and memcmp only.
bool MemeExecutable(pid_t APid)
{
  if (APid <= 0 || g_longueurExecutable <= 0) return false;
  char chemin[32] = "/proc/";
  char chiffres[16];
  int n = 0;
  // Digits come out last first: 1234 is stored as 4, 3, 2, 1, and the next loop lays them down
  // reversed after the six characters of "/proc/".
  for (unsigned v = static_cast<unsigned>(APid); v != 0; v /= 10) chiffres[n++] = static_cast<char>('0' + v % 10);
  int p = 6;
  while (n > 0) chemin[p++] = chiffres[--n];
  // Five bytes: the terminating zero goes with it.
  std::memcpy(chemin + p, "/exe", 5);
  char lien[sizeof g_executable];
  const ssize_t l = ::readlink(chemin, lien, sizeof lien);
  // readlink adds no terminator, so the lengths are compared first; its -1 on failure cannot equal
  // a positive length.
  return l == g_longueurExecutable && std::memcmp(lien, g_executable, static_cast<std::size_t>(l)) == 0;
}

void GestionnaireExpediteur(int ASignal, siginfo_t* AInfo, void*)
{
  // readlink and write may change errno under the code that was interrupted.
  const int sauve = errno;
  if (ASignal > 0 && ASignal < NOMBRE_SIGNAUX && AInfo && AInfo->si_uid == ::getuid() && MemeExecutable(AInfo->si_pid))
    if (const int tube = g_tubes[ASignal].load() - 1; tube >= 0)
    {
      // si_value has a meaning only for a queued signal.
      const TReception r{AInfo->si_pid, AInfo->si_code == SI_QUEUE ? AInfo->si_value.sival_int : -1};
      // Less than PIPE_BUF: written whole or not at all.
      const ssize_t e = ::write(tube, &r, sizeof r);
      static_cast<void>(e);
    }
  errno = sauve;
}
}  // namespace

struct TSignalExpediteurQt::TImpl
{
  int Signal = 0;
  int Tube[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> Lecteur;
  struct sigaction Ancien = {};
  bool Installe = false;
  std::function<void(int, std::int32_t)> Gestion;
};

TSignalExpediteurQt::TSignalExpediteurQt(int ASignal, std::function<void(int, std::int32_t)> AGestion)
    : FImpl(std::make_unique<TImpl>())
{
  if (ASignal <= 0 || ASignal >= NOMBRE_SIGNAUX) throw std::invalid_argument("TSignalExpediteurQt: signal");
  if (g_tubes[ASignal].load() != 0) throw std::logic_error("TSignalExpediteurQt: déjà en place");
  if (g_longueurExecutable < 0) g_longueurExecutable = ::readlink("/proc/self/exe", g_executable, sizeof g_executable);
  // Non-blocking at both ends: a full pipe cannot hold up the handler, and the read loop stops
  // once the pipe is empty.
  if (::pipe2(FImpl->Tube, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("TSignalExpediteurQt: pipe");
  FImpl->Signal = ASignal;
  FImpl->Gestion = std::move(AGestion);
  // Descriptor 7 is stored as 8, which keeps 0 for a free slot.
  g_tubes[ASignal] = FImpl->Tube[1] + 1;
  FImpl->Lecteur = std::make_unique<QSocketNotifier>(FImpl->Tube[0], QSocketNotifier::Read);
  TImpl* impl = FImpl.get();
  QObject::connect(FImpl->Lecteur.get(), &QSocketNotifier::activated, FImpl->Lecteur.get(), [impl] {
    TReception r;
    // One activation may stand for several records, so the pipe is drained.
    while (::read(impl->Tube[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r))
      if (impl->Gestion) impl->Gestion(static_cast<int>(r.Pid), r.Valeur);
  });
  struct sigaction nouveau = {};
  nouveau.sa_sigaction = GestionnaireExpediteur;
  sigemptyset(&nouveau.sa_mask);
  nouveau.sa_flags = SA_RESTART | SA_SIGINFO;
  FImpl->Installe = ::sigaction(ASignal, &nouveau, &FImpl->Ancien) == 0;
}

TSignalExpediteurQt::~TSignalExpediteurQt()
{
  // Ancien is filled only if the installation succeeded. It goes back before the pipe closes, so
  // that a later signal does not start the handler on a closed or reused descriptor.
  if (FImpl->Installe) ::sigaction(FImpl->Signal, &FImpl->Ancien, nullptr);
  g_tubes[FImpl->Signal] = 0;
  FImpl->Lecteur.reset();
  ::close(FImpl->Tube[0]);
  ::close(FImpl->Tube[1]);
}
