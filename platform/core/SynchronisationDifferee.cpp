/*
 * Delays fdatasync and groups the requests for it on a thread started by the first Demander.
 * FDemande carries a request to Boucle, which spaces the syncs, or to Terminer, which does not
 * wait; both go through Synchroniser.
 */
#include "platform/core/SynchronisationDifferee.h"

#include <errno.h>
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cstring>

#include "platform/core/JournalSysteme.h"
#include "platform/core/TexteSysteme.h"

TSynchronisationDifferee::TSynchronisationDifferee(std::chrono::milliseconds ADelai, std::string AContexte)
    : FDelai(ADelai), FContexte(std::move(AContexte))
{
}

TSynchronisationDifferee::~TSynchronisationDifferee()
{
  {
    std::lock_guard<std::mutex> v(FMutex);
    FArret = true;
  }
  // Boucle returns without serving a pending request, so Terminer does it after the join, while
  // FFd is still open.
  FReveil.notify_all();
  if (FThread.joinable()) FThread.join();
  Terminer();
  if (FFd >= 0) ::close(FFd);
}

void TSynchronisationDifferee::Suivre(int AFd)
{
  // A duplicate, so the caller may close its own descriptor at any time.
  const int copie = AFd >= 0 ? ::fcntl(AFd, F_DUPFD_CLOEXEC, 0) : -1;
  std::lock_guard<std::mutex> v(FMutex);
  if (FFd >= 0) ::close(FFd);
  FFd = copie;
}

void TSynchronisationDifferee::Demander()
{
  {
    std::lock_guard<std::mutex> v(FMutex);
    FDemande = true;
    if (!FThread.joinable() && !FArret) FThread = std::thread([this] { Boucle(); });
  }
  FReveil.notify_one();
}

void TSynchronisationDifferee::Terminer()
{
  std::unique_lock<std::mutex> v(FMutex);
  if (FDemande) Synchroniser(v);
}

void TSynchronisationDifferee::Boucle()
{
  std::unique_lock<std::mutex> v(FMutex);
  // Set one delay back so that the first request is synced at once. With a delay of 1000 ms and a
  // sync ended at 5000, a request at 5200 waits until 6000, one at 7000 does not wait.
  auto derniere = std::chrono::steady_clock::now() - FDelai;
  for (;;)
  {
    FReveil.wait(v, [this] { return FDemande || FArret; });
    if (FArret) return;
    // At most one sync per delay: the writes of that time share it.
    if (FReveil.wait_until(v, derniere + FDelai, [this] { return FArret; })) return;
    Synchroniser(v);
    derniere = std::chrono::steady_clock::now();
  }
}

void TSynchronisationDifferee::Synchroniser(std::unique_lock<std::mutex>& AVerrou)
{
  // Cleared before the lock is left: a request made during the sync sets it again and gets a sync
  // of its own.
  FDemande = false;
  // A descriptor of its own: the file followed may change during the sync.
  const int fd = FFd >= 0 ? ::fcntl(FFd, F_DUPFD_CLOEXEC, 0) : -1;
  AVerrou.unlock();
  int erreur = 0;
  if (fd >= 0)
  {
    if (::fdatasync(fd) != 0) erreur = errno;
    ::close(fd);
  }
  AVerrou.lock();
  // Said once: a disk that refuses syncs would otherwise say it at every write.
  if (erreur != 0 && !FEchecSignale)
  {
    FEchecSignale = true;
    EcrireJournalSysteme(program_invocation_short_name, LOG_ERR,
                         FContexte + " : fdatasync a échoué (" + MessageErreurSysteme(static_cast<std::uint32_t>(erreur)) + ")");
  }
}
