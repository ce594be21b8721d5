/*
 * Watches one file from a worker thread and reports changes and failures to a treatment object
 * from the service's own Executer. The thread polls an inotify descriptor and an eventfd, records
 * a change in an atomic flag, then wakes the main thread. ProchaineEcheance turns the thread's
 * state into a due time, and Executer consumes the flag, collects the error of a finished thread
 * or schedules a new one. The service owns the thread object and deletes it.
 */
#include "framework/application/SurveillantModificationFichier.h"

#include <climits>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include "framework/core/Dates.h"
#include "framework/core/ExceptionSysteme.h"
#include "platform/core/Fichiers.h"

KV_CLASSE_IMPL(TThreadNotificationsFichier)
KV_CLASSE_IMPL(TSurveillantModificationFichier)

TThreadNotificationsFichier::TThreadNotificationsFichier(const std::string& ANomFichier,
                                                         std::uint32_t AFlagNotifications)
    : TKVThread(nullptr, false), FNomFichier(ANomFichier), FFlagNotifications(AFlagNotifications)
{
  FEventFinThreadPrincipal = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (FEventFinThreadPrincipal < 0)
    throw CreerExceptionDerniereErreurSysteme(ExceptionSysteme_RS_ErreurInterne_DSS, "eventfd");
}

TThreadNotificationsFichier::~TThreadNotificationsFichier()
{
  // A thread that has already ended needs no stop request, but it is still joined before the
  // eventfd closes, because Execute polls that descriptor.
  if (!Finished()) Arreter();
  Joindre();
  ::close(FEventFinThreadPrincipal);
}

void TThreadNotificationsFichier::Arreter()
{
  const std::uint64_t un = 1;
  // The write makes the eventfd readable and nothing reads it back, so a request made before
  // Execute reaches poll is still seen there.
  [[maybe_unused]] auto n = ::write(FEventFinThreadPrincipal, &un, sizeof un);
  WaitFor();
}

void TThreadNotificationsFichier::Execute()
{
  const auto barre = FNomFichier.find_last_of('/');
  // "/etc/a.conf" gives the folder "/etc" and the name "a.conf", "/a" gives "/" and "a", and a
  // bare "a" gives "." and "a".
  const std::string dossier = barre == std::string::npos ? "." : barre == 0 ? "/" : FNomFichier.substr(0, barre);
  const std::string nom = FNomFichier.substr(barre == std::string::npos ? 0 : barre + 1);
  const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0) throw CreerExceptionDerniereErreurSysteme(ExceptionSysteme_RS_ErreurInterne_DSS, "inotify_init1");
  struct Fermeture
  {
    int f;
    ~Fermeture() { ::close(f); }
  } fermeture{fd};
  // Last-write changes: a rewrite in place ends with a close after writing, a
  // replacement (editors, sed -i, our own atomic saves) with a rename into the folder.
  std::uint32_t masque = IN_CLOSE_WRITE | IN_MOVED_TO;
  if (FFlagNotifications & ~FILE_NOTIFY_CHANGE_LAST_WRITE) masque |= IN_ATTRIB | IN_DELETE | IN_MOVED_FROM;
  if (::inotify_add_watch(fd, dossier.c_str(), masque | IN_ONLYDIR) < 0)
    throw CreerExceptionDerniereErreurSysteme(ExceptionSysteme_RS_ErreurInterne_DSS, "inotify_add_watch");
  pollfd attente[2] = {{FEventFinThreadPrincipal, POLLIN, 0}, {fd, POLLIN, 0}};
  alignas(inotify_event) char tampon[4096];
  for (;;)
  {
    int r = ::poll(attente, 2, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw CreerExceptionDerniereErreurSysteme(ExceptionSysteme_RS_ErreurInterne_DSS, "poll");
    if (attente[0].revents) break;
    if (attente[1].revents & (POLLERR | POLLHUP | POLLNVAL))
      throw CreerExceptionDerniereErreurSysteme(ExceptionSysteme_RS_ErreurInterne_DSS, "poll");
    // Only events naming the watched file count (the temporary file of a replacement
    // does not); one look at the file's time covers all the queued ones.
    bool concerne = false;
    ssize_t n;
    // The descriptor is non-blocking, so read fails once the queue is empty and ends the loop.
    // Records vary in length: each is stepped over by its header plus e->len.
    while ((n = ::read(fd, tampon, sizeof tampon)) > 0)
      for (ssize_t p = 0; p < n;)
      {
        const auto* e = reinterpret_cast<const inotify_event*>(tampon + p);
        // An overflow event carries no name and means that events were lost, so it counts as a
        // possible change of the file.
        if ((e->mask & IN_Q_OVERFLOW) || (e->len > 0 && nom == e->name)) concerne = true;
        p += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    if (!concerne) continue;
    const std::int64_t date = Fichiers::DateModificationNs(FNomFichier);
    if (date != FLastWriteTime)
    {
      FLastWriteTime = date;
      FFichierModifie.store(true);
      ReveillerThreadPrincipal(this);
    }
  }
}

TSurveillantModificationFichier::TSurveillantModificationFichier(const std::string& ANomFichier,
                                                                 ITraitementSurModificationFichier* ATraitement,
                                                                 std::uint32_t AFlagNotifications)
    : FTraitement(ATraitement), FNomFichier(ANomFichier), FFlagNotifications(AFlagNotifications)
{
  Demarrer();
}

TSurveillantModificationFichier::~TSurveillantModificationFichier()
{
  if (FThread)
  {
    if (!FThread->Finished()) FThread->Arreter();
    delete FThread;
  }
}

void TSurveillantModificationFichier::Demarrer()
{
  FThread = new TThreadNotificationsFichier(FNomFichier, FFlagNotifications);
  FThread->Start();
}

std::int64_t TSurveillantModificationFichier::ProchaineEcheance()
{
  if (!FTraitement) return INT64_MAX;
  if (FThread) return FThread->Finished() || FThread->FichierModifie() ? 0 : INT64_MAX;
  return FTickRedemarrage;
}

bool TSurveillantModificationFichier::Executer()
{
  if (!FTraitement) return true;
  if (FThread && FThread->Finished())
  {
    std::unique_ptr<Exception> e(FThread->GetExceptionNonGeree(true, false));
    if (e) FTraitement->SurErreurSurveillance(FNomFichier, *e);
    delete FThread;
    FThread = nullptr;
    FTickRedemarrage = 0;
  }
  else if (FThread && FThread->FichierModifie())
  {
    // The flag is lowered before the call, so a change seen while the treatment runs raises it
    // again and gets its own call.
    FThread->SetFichierModifie(false);
    FTraitement->SurModificationFichier(FNomFichier);
  }
  else if (!FThread)
  {
    // The first pass after a failure sets the deadline and a later one restarts the thread: at
    // tick 5000 with a delay of 60000, the restart is due at 65000.
    if (FTickRedemarrage == 0)
      FTickRedemarrage = TickCountActuel() + FDelaiRedemarrage;
    else if (TickCountActuel() >= FTickRedemarrage)
    {
      FTickRedemarrage = 0;
      Demarrer();
    }
  }
  return true;
}
