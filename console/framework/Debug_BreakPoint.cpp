#include "console/framework/Debug_BreakPoint.h"

#include <dirent.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

namespace
{
std::mutex g_verrouEnvironnement;
TypeEnvironnementDebug g_environnement;
std::atomic<std::int32_t> g_pointsArretOuverts{0};

TypeEnvironnementDebug Environnement()
{
  std::lock_guard<std::mutex> v(g_verrouEnvironnement);
  return g_environnement;
}

constexpr const char* ProprieteIdBouton = "kvIdBouton";

const char* const CaptionsUsuelles[11] = {"OK",    "Annuler", "Abandonner", "Réessayer",   "Ignorer",  "Oui",
                                          "Non",   "Fermer",  "Aide",       "Recommencer", "Continuer"};

QMessageBox::ButtonRole RoleBouton(TypeIdBouton AId)
{
  switch (AId)
  {
    case ID_BOUTON_OK:
    case ID_BOUTON_OUI:
    case ID_BOUTON_REESSAYER:
    case ID_BOUTON_RECOMMENCER:
    case ID_BOUTON_CONTINUER: return QMessageBox::AcceptRole;
    case ID_BOUTON_NON:
    case ID_BOUTON_IGNORER: return QMessageBox::NoRole;
    case ID_BOUTON_AIDE: return QMessageBox::HelpRole;
    default: return QMessageBox::RejectRole;
  }
}

std::int32_t BoiteQt(const std::string& ACaption, const std::string& ATexte, std::uint32_t AFlags, const TypeNomsBoutons& ANoms)
{
  EntretenirSuspension();
  std::unique_ptr<QMessageBox> boite = CreerBoiteMessageBoutons(ACaption, ATexte, AFlags, ANoms);
  // The box's loop turns: the threads it stopped may stay so.
  QTimer signe;
  QObject::connect(&signe, &QTimer::timeout, [] { EntretenirSuspension(); });
  signe.start(100);
  boite->exec();
  if (QAbstractButton* b = boite->clickedButton())
    if (const QVariant id = b->property(ProprieteIdBouton); id.isValid()) return id.toInt();
  return ID_BOUTON_ANNULER;
}

// The box belongs to the interface's thread: another thread waits there for the answer.
std::int32_t BoiteSysteme(const std::string& ACaption, const std::string& ATexte, std::uint32_t AFlags,
                          const TypeNomsBoutons& ANoms)
{
  QCoreApplication* app = QCoreApplication::instance();
  if (!qobject_cast<QApplication*>(app))
  {
    std::fprintf(stderr, "%s\n%s\n", ACaption.c_str(), ATexte.c_str());
    return ID_BOUTON_AUCUN;
  }
  if (QThread::currentThread() == app->thread()) return BoiteQt(ACaption, ATexte, AFlags, ANoms);
  std::int32_t r = ID_BOUTON_AUCUN;
  QMetaObject::invokeMethod(app, [&] { r = BoiteQt(ACaption, ATexte, AFlags, ANoms); }, Qt::BlockingQueuedConnection);
  return r;
}


// ===== Suspension of the other threads =====
// What the signal handler and the watchdog touch is fixed in size and lock-free: a stopped
// thread may hold any lock, the allocator's among them.

pid_t TidCourant() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

long Futex(std::atomic<std::int32_t>& AMot, int AOperation, std::int32_t AValeur, const timespec* ADelai = nullptr)
{
  return ::syscall(SYS_futex, reinterpret_cast<std::int32_t*>(&AMot), AOperation, AValeur, ADelai, nullptr, 0);
}

void Reveiller(std::atomic<std::int32_t>& AMot) { Futex(AMot, FUTEX_WAKE_PRIVATE, INT32_MAX); }

std::int64_t MaintenantNs()
{
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

timespec DureeNs(std::int64_t ANs)
{
  if (ANs < 0) ANs = 0;
  return timespec{static_cast<time_t>(ANs / 1000000000), static_cast<long>(ANs % 1000000000)};
}

// One stopped thread: asked (the signal is on its way), stopped (in the handler, waiting
// on Etat), free.
enum : std::int32_t { PlaceLibre = 0, PlaceDemandee = 1, PlaceArretee = 2 };
struct TPlaceThread
{
  std::atomic<pid_t> Tid{0};
  std::atomic<std::int32_t> Etat{PlaceLibre};
};
constexpr std::size_t NombrePlaces = 1024;
TPlaceThread g_places[NombrePlaces];
// Threads come into the handler: its count, which the suspending thread waits on.
std::atomic<std::int32_t> g_arrivees{0};

// A thread that takes the signal late, once its suspension gave it up or ended, goes on at once.
void SurSignalSuspension(int)
{
  const int erreur = errno;
  const pid_t moi = TidCourant();
  for (TPlaceThread& p : g_places)
  {
    // A place left free by an earlier suspension may still carry this identifier.
    if (p.Tid.load(std::memory_order_acquire) != moi) continue;
    std::int32_t attendu = PlaceDemandee;
    if (!p.Etat.compare_exchange_strong(attendu, PlaceArretee)) continue;
    g_arrivees.fetch_add(1);
    Reveiller(g_arrivees);
    while (p.Etat.load() == PlaceArretee) Futex(p.Etat, FUTEX_WAIT_PRIVATE, PlaceArretee);
    break;
  }
  errno = erreur;
}

// Lets the thread of the place go; true when it had stopped or was about to.
bool LibererPlace(TPlaceThread& APlace)
{
  const std::int32_t avant = APlace.Etat.exchange(PlaceLibre);
  if (avant == PlaceArretee) Reveiller(APlace.Etat);
  return avant != PlaceLibre;
}

// The suspension in force, if any. Its fields change under g_verrouSuspension; the watchdog
// reads only atomics.
std::mutex g_verrouSuspension;
bool g_suspensionEnCours = false;
std::thread g_chien;
std::atomic<pid_t> g_tidChien{0};
std::atomic<std::int32_t> g_finChien{0};
std::atomic<std::int64_t> g_dernierSigne{0};
std::atomic<bool> g_abandonnee{false};

void SurveillerSuspension()
{
  g_tidChien.store(TidCourant());
  Reveiller(g_tidChien);
  const std::int64_t delai = DELAI_ABANDON_SUSPENSION_MS * 1000000;
  while (g_finChien.load() == 0)
  {
    const timespec pas = DureeNs(50000000);
    Futex(g_finChien, FUTEX_WAIT_PRIVATE, 0, &pas);
    if (g_finChien.load() != 0) break;
    if (MaintenantNs() - g_dernierSigne.load() < delai) continue;
    bool libere = false;
    for (TPlaceThread& p : g_places)
    {
      if (p.Etat.load() == PlaceLibre) continue;
      // Said before the thread runs again: what it then lets go of may be what a reader of
      // the flag was waiting for.
      g_abandonnee.store(true);
      libere = LibererPlace(p) || libere;
    }
    if (libere)
    {
      static const char message[] =
          "Point d'arrêt : la boîte ne répond plus depuis 2 s, les threads suspendus reprennent.\n";
      [[maybe_unused]] const ssize_t n = ::write(2, message, sizeof message - 1);
    }
  }
}

// Ends the suspension in force (under g_verrouSuspension).
void TerminerSuspension()
{
  g_finChien.store(1);
  Reveiller(g_finChien);
  if (g_chien.joinable()) g_chien.join();
  g_suspensionEnCours = false;
}

int SignalSuspension() { return SIGRTMIN + 4; }

bool InstallerSignalSuspension()
{
  static const bool installe = [] {
    struct sigaction ancien{};
    if (::sigaction(SignalSuspension(), nullptr, &ancien) != 0) return false;
    // Someone else's signal: left to them, and nothing is ever stopped.
    if (ancien.sa_handler != SIG_DFL && ancien.sa_handler != SIG_IGN) return false;
    struct sigaction a{};
    a.sa_handler = &SurSignalSuspension;
    // Nothing else runs on a stopped thread meanwhile; its interrupted calls start again
    // where the kernel allows.
    sigfillset(&a.sa_mask);
    a.sa_flags = SA_RESTART;
    return ::sigaction(SignalSuspension(), &a, nullptr) == 0;
  }();
  return installe;
}

std::string LireFichier(const std::string& AChemin)
{
  std::ifstream f(AChemin);
  std::string s;
  std::getline(f, s, '\0');
  return s;
}

// The toolkit's threads that the box needs to show itself and take its answer.
bool NecessaireALaBoite(pid_t ATid)
{
  std::string nom = LireFichier("/proc/self/task/" + std::to_string(ATid) + "/comm");
  while (!nom.empty() && nom.back() == '\n') nom.pop_back();
  static const char* const Noms[] = {"QXcbEventQueue", "QDBusConnection", "gdbus", "gmain", "dconf worker"};
  return std::any_of(std::begin(Noms), std::end(Noms), [&](const char* N) { return nom == N; });
}

// The thread blocks the signal: it would never take it.
bool BloqueLeSignal(pid_t ATid)
{
  const std::string statut = LireFichier("/proc/self/task/" + std::to_string(ATid) + "/status");
  const std::size_t p = statut.find("SigBlk:");
  if (p == std::string::npos) return false;
  const unsigned long long masque = std::strtoull(statut.c_str() + p + 7, nullptr, 16);
  return (masque >> (SignalSuspension() - 1)) & 1;
}

// The GUI thread's identifier. Qt's GUI thread is the process's main one, whose identifier
// is the process's; were it another, the box's watchdog would let it go.
pid_t TidThreadInterface()
{
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return 0;
  return QThread::currentThread() == app->thread() ? TidCourant() : ::getpid();
}
}  // namespace

namespace
{
std::string NomExecutable()
{
  char chemin[4096];
  const ssize_t n = ::readlink("/proc/self/exe", chemin, sizeof(chemin) - 1);
  return n > 0 ? std::string(chemin, static_cast<std::size_t>(n)) : std::string();
}
}  // namespace

std::unique_ptr<QMessageBox> CreerBoiteMessageBoutons(const std::string& ACaption, const std::string& ATexte,
                                                      std::uint32_t AFlags, const TypeNomsBoutons& ANoms)
{
  auto boite = std::make_unique<QMessageBox>();
  boite->setWindowTitle(QString::fromStdString(ACaption));
  // The texts keep the system's "\r\n"; a label breaks its lines at "\n" alone.
  boite->setText(QString::fromStdString(ATexte).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  switch (AFlags & 0xF0)
  {
    case BOITE_ICONE_ARRET: boite->setIcon(QMessageBox::Critical); break;
    case BOITE_ICONE_QUESTION: boite->setIcon(QMessageBox::Question); break;
    case BOITE_ICONE_ATTENTION: boite->setIcon(QMessageBox::Warning); break;
    case BOITE_ICONE_INFORMATION: boite->setIcon(QMessageBox::Information); break;
    default: break;
  }
  for (TypeIdBouton id : BoutonsBoite(AFlags))
  {
    const std::string& nom = ANoms[id];
    QPushButton* b = boite->addButton(QString::fromStdString(nom.empty() ? CaptionsUsuelles[id - 1] : nom), RoleBouton(id));
    b->setProperty(ProprieteIdBouton, static_cast<int>(id));
    if (id == ID_BOUTON_ANNULER) boite->setEscapeButton(b);
  }
  return boite;
}

std::vector<TypeIdBouton> BoutonsBoite(std::uint32_t AFlags)
{
  switch (AFlags & 0xF)
  {
    case BOITE_OK_ANNULER: return {ID_BOUTON_OK, ID_BOUTON_ANNULER};
    case BOITE_ABANDONNER_REESSAYER_IGNORER: return {ID_BOUTON_ABANDONNER, ID_BOUTON_REESSAYER, ID_BOUTON_IGNORER};
    case BOITE_OUI_NON_ANNULER: return {ID_BOUTON_OUI, ID_BOUTON_NON, ID_BOUTON_ANNULER};
    case BOITE_OUI_NON: return {ID_BOUTON_OUI, ID_BOUTON_NON};
    case BOITE_REESSAYER_ANNULER: return {ID_BOUTON_REESSAYER, ID_BOUTON_ANNULER};
    case BOITE_ANNULER_RECOMMENCER_CONTINUER: return {ID_BOUTON_ANNULER, ID_BOUTON_RECOMMENCER, ID_BOUTON_CONTINUER};
    default: return {ID_BOUTON_OK};
  }
}

TypeEnvironnementDebug DefinirEnvironnementDebug(TypeEnvironnementDebug AEnvironnement)
{
  std::lock_guard<std::mutex> v(g_verrouEnvironnement);
  return std::exchange(g_environnement, std::move(AEnvironnement));
}

std::vector<std::uint32_t> ListerThreadsProcessus(bool AInclureAppelant)
{
  std::vector<std::uint32_t> r;
  const auto appelant = static_cast<std::uint32_t>(::syscall(SYS_gettid));
  if (DIR* d = ::opendir("/proc/self/task"))
  {
    while (const dirent* e = ::readdir(d))
    {
      char* fin = nullptr;
      const unsigned long id = std::strtoul(e->d_name, &fin, 10);
      if (fin == e->d_name || *fin) continue;  // "." and ".."
      if (!AInclureAppelant && id == appelant) continue;
      r.push_back(static_cast<std::uint32_t>(id));
    }
    ::closedir(d);
  }
  return r;
}

std::vector<std::uint32_t> SuspendreAutresThreads()
{
  const pid_t interface = TidThreadInterface();
  std::lock_guard<std::mutex> v(g_verrouSuspension);
  if (g_pointsArretOuverts.load() > 0 || g_suspensionEnCours || !InstallerSignalSuspension()) return {};
  const pid_t moi = TidCourant();
  std::vector<pid_t> candidats;
  for (const std::uint32_t t : ListerThreadsProcessus(false))
  {
    const auto tid = static_cast<pid_t>(t);
    if (tid == moi || tid == interface || NecessaireALaBoite(tid) || BloqueLeSignal(tid)) continue;
    candidats.push_back(tid);
  }
  if (candidats.empty()) return {};
  std::vector<std::uint32_t> arretes;
  arretes.reserve(candidats.size());

  g_suspensionEnCours = true;
  g_abandonnee.store(false);
  g_finChien.store(0);
  g_tidChien.store(0);
  EntretenirSuspension();
  g_chien = std::thread(&SurveillerSuspension);
  // The watchdog runs before anyone stops: it is never among the stopped.
  while (g_tidChien.load() == 0) Futex(g_tidChien, FUTEX_WAIT_PRIVATE, 0);

  // Each candidate gets a place, then its signal; a place left from a thread that ended is free.
  g_arrivees.store(0);
  std::vector<TPlaceThread*> places;
  places.reserve(candidats.size());
  std::size_t libre = 0;
  for (const pid_t tid : candidats)
  {
    while (libre < NombrePlaces && g_places[libre].Etat.load() != PlaceLibre) ++libre;
    if (libre == NombrePlaces) break;
    TPlaceThread& p = g_places[libre++];
    p.Tid.store(tid, std::memory_order_release);
    p.Etat.store(PlaceDemandee);
    if (::syscall(SYS_tgkill, ::getpid(), tid, SignalSuspension()) != 0)
    {
      p.Etat.store(PlaceLibre);  // ended meanwhile
      continue;
    }
    places.push_back(&p);
  }
  // Each signalled thread comes into its handler, within half a second for all.
  const std::int64_t fin = MaintenantNs() + 500000000;
  for (;;)
  {
    const std::int32_t n = g_arrivees.load();
    if (static_cast<std::size_t>(n) >= places.size()) break;
    const std::int64_t reste = fin - MaintenantNs();
    if (reste <= 0) break;
    const timespec d = DureeNs(reste);
    Futex(g_arrivees, FUTEX_WAIT_PRIVATE, n, &d);
  }
  for (TPlaceThread* p : places)
  {
    // One that did not come in time goes on when it does.
    std::int32_t attendu = PlaceDemandee;
    if (p->Etat.compare_exchange_strong(attendu, PlaceLibre)) continue;
    if (attendu == PlaceArretee) arretes.push_back(static_cast<std::uint32_t>(p->Tid.load()));
  }
  if (arretes.empty()) TerminerSuspension();
  return arretes;
}

void ReprendreThreads(const std::vector<std::uint32_t>& AThreads)
{
  if (AThreads.empty()) return;
  std::lock_guard<std::mutex> v(g_verrouSuspension);
  for (const std::uint32_t tid : AThreads)
    for (TPlaceThread& p : g_places)
      if (p.Tid.load() == static_cast<pid_t>(tid) && p.Etat.load() != PlaceLibre) LibererPlace(p);
  if (!g_suspensionEnCours) return;
  for (const TPlaceThread& p : g_places)
    if (p.Etat.load() != PlaceLibre) return;
  TerminerSuspension();
}

void EntretenirSuspension() { g_dernierSigne.store(MaintenantNs()); }

bool DerniereSuspensionAbandonnee() { return g_abandonnee.load(); }

int SignalSuspensionThreads() { return SignalSuspension(); }

bool DebuggerAttache()
{
  if (auto f = Environnement().DebuggerAttache) return f();
  std::ifstream statut("/proc/self/status");
  for (std::string ligne; std::getline(statut, ligne);)
    if (ligne.rfind("TracerPid:", 0) == 0) return std::strtol(ligne.c_str() + 10, nullptr, 10) != 0;
  return false;
}

void ArreterDansDebugger()
{
  if (auto f = Environnement().Arreter) return f();
  std::raise(SIGTRAP);
}

void EcrireSortieDebugger(const std::string& ATexte)
{
  if (auto f = Environnement().SortieDebugger) return f(ATexte);
  std::fprintf(stderr, "%s\n", ATexte.c_str());
}

std::int32_t BoiteMessageBoutons(const std::string& ACaption, const std::string& ATexte, std::uint32_t AFlags,
                                 const TypeNomsBoutons& ANoms)
{
  const std::vector<std::uint32_t> threads = SuspendreAutresThreads();
  struct TReprise
  {
    const std::vector<std::uint32_t>& T;
    ~TReprise() { ReprendreThreads(T); }
  } reprise{threads};
  if (auto f = Environnement().Boite) return f(ACaption, ATexte, AFlags, ANoms);
  return BoiteSysteme(ACaption, ATexte, AFlags, ANoms);
}

std::int32_t BoiteMessageSimple(const std::string& ACaption, const std::string& ATexte, std::uint32_t AFlags)
{
  return BoiteMessageBoutons(ACaption, ATexte, AFlags, TypeNomsBoutons{});
}

std::int32_t PointArret(const std::string& ACaption, const std::string& ATexte, const std::string& ADetail)
{
  // Stopped once for all its boxes: theirs find the counter raised and stop nothing more.
  struct TFermeture
  {
    std::vector<std::uint32_t> Threads;
    ~TFermeture()
    {
      --g_pointsArretOuverts;
      ReprendreThreads(Threads);
    }
  } fermeture{SuspendreAutresThreads()};
  ++g_pointsArretOuverts;
  TypeNomsBoutons noms;
  noms[ID_BOUTON_OUI] = "Arrêter (INT3)";
  noms[ID_BOUTON_NON] = "Continuer";
  noms[ID_BOUTON_ANNULER] = "Tjs ignorer";
  for (;;)
  {
    const std::int32_t r = BoiteMessageBoutons(ACaption, ATexte, BOITE_OUI_NON_ANNULER | BOITE_ICONE_ARRET, noms);
    if (r == ID_BOUTON_ANNULER)
    {
      if (BoiteMessageSimple("Confirmation",
                             ADetail + "\r\n\r\n(Cliquez sur \"Non\" pour revenir à l'écran précédent)",
                             BOITE_OUI_NON | BOITE_ICONE_QUESTION) == ID_BOUTON_OUI)
        return rpaIgnorer;
      continue;
    }
    if (r == ID_BOUTON_OUI)
    {
      if (DebuggerAttache()) return rpaArreter;
      BoiteMessageSimple("Opération impossible",
                         "Aucun débugger n'a été détecté.\r\nVeuiller attacher un debugger au processus actuel.\r\n\r\n" +
                             NomExecutable() + " (" + std::to_string(::getpid()) + ")",
                         BOITE_OK | BOITE_ICONE_ARRET);
      continue;
    }
    return rpaContinuer;
  }
}

std::int32_t NombrePointsArretOuverts() { return g_pointsArretOuverts.load(); }
