/*
 * Turns stop signals into calls on the event loop: the handler writes the signal number as one
 * byte to a pipe, and a notifier reads it and calls Gestion. All the signals share one pipe, known
 * to the handler through g_tubeEcriture, which is why a second object is refused. The dispositions
 * replaced are kept in Anciens for the destructor.
 */
#include "platform/gui/SignauxArretQt.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <utility>

namespace
{
// Read by the handler (a lock-free atomic is safe there): only async-signal-safe work in it.
std::atomic<int> g_tubeEcriture{-1};

void Gestionnaire(int ASignal)
{
  // write may change errno under the interrupted code.
  const int sauve = errno;
  const unsigned char n = static_cast<unsigned char>(ASignal);
  // A full pipe loses the byte: the signals before it are still to be read.
  if (const int tube = g_tubeEcriture.load(); tube >= 0)
  {
    const ssize_t r = ::write(tube, &n, 1);
    static_cast<void>(r);
  }
  errno = sauve;
}
}  // namespace

struct TSignauxArretQt::TImpl
{
  int Tube[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> Lecteur;
  std::vector<std::pair<int, struct sigaction>> Anciens;
  std::function<void(int)> Gestion;
};

TSignauxArretQt::TSignauxArretQt(std::vector<int> ASignaux, std::vector<int> AIgnores,
                                 std::function<void(int)> AGestion)
    : FImpl(std::make_unique<TImpl>())
{
  if (g_tubeEcriture >= 0) throw std::logic_error("TSignauxArretQt: déjà en place");
  // Non-blocking, so that the handler does not wait on a full pipe and the read loop ends on an
  // empty one.
  if (::pipe2(FImpl->Tube, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("TSignauxArretQt: pipe");
  FImpl->Gestion = std::move(AGestion);
  // Set before any handler is installed, so that the first signal already finds the pipe.
  g_tubeEcriture = FImpl->Tube[1];
  FImpl->Lecteur = std::make_unique<QSocketNotifier>(FImpl->Tube[0], QSocketNotifier::Read);
  TImpl* impl = FImpl.get();
  QObject::connect(FImpl->Lecteur.get(), &QSocketNotifier::activated, FImpl->Lecteur.get(), [impl] {
    unsigned char n;
    while (::read(impl->Tube[0], &n, 1) == 1)
      if (impl->Gestion) impl->Gestion(n);
  });
  auto installer = [this](int ASignal, void (*AAction)(int)) {
    struct sigaction nouveau = {};
    nouveau.sa_handler = AAction;
    sigemptyset(&nouveau.sa_mask);
    nouveau.sa_flags = SA_RESTART;
    struct sigaction ancien = {};
    // Only a disposition really replaced is recorded, so the destructor restores nothing else.
    if (::sigaction(ASignal, &nouveau, &ancien) == 0) FImpl->Anciens.emplace_back(ASignal, ancien);
  };
  for (int s : ASignaux) installer(s, Gestionnaire);
  for (int s : AIgnores) installer(s, SIG_IGN);
}

TSignauxArretQt::~TSignauxArretQt()
{
  // Last first: a signal given in both lists is recorded twice, the second time with Gestionnaire
  // as its old action, and only the reverse order ends on the original.
  for (auto it = FImpl->Anciens.rbegin(); it != FImpl->Anciens.rend(); ++it)
    ::sigaction(it->first, &it->second, nullptr);
  g_tubeEcriture = -1;
  FImpl->Lecteur.reset();
  ::close(FImpl->Tube[0]);
  ::close(FImpl->Tube[1]);
}

bool ProcessusAvecTerminal()
{
  // Opening /dev/tty fails when there is no controlling terminal; O_NOCTTY keeps the test from
  // acquiring one.
  const int fd = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}
