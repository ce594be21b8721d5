/*
 * Reports the life of a program run as a system service to the service manager, in datagrams sent
 * to the notification socket, and turns stop signals into a call to the program's stop handler.
 * Demarrer creates the single g_service object that holds the state, the stop reason and the
 * thread that keeps the stop time-out extended; Finaliser takes it apart again. In between, the
 * SetStatut methods move the state from start pending to running to stop pending and send a
 * message only when the switch "svc" was given. The stop reason and who asked for the stop live
 * partly in globals, so that they can be set before Demarrer and read after Finaliser.
 * RetenirSocketNotification has to run before the other notifications if the socket is to stay
 * hidden from child programs.
 */
#include "framework/application/ServiceNTKovalin.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "framework/application/ImplParametresServiceNT.h"
#include "framework/core/Dates.h"
#include "framework/core/FichierTexte.h"
#include "framework/core/Encodage.h"
#include "framework/core/Format.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/Path.h"
#include "framework/core/ReouvertureFichiers.h"
#include "framework/core/Unicode.h"
#include "framework/core/Chaines.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/core/Fichiers.h"

// The reason's rank is shifted by 999: RA_TropInstancesLancees is 2 and gives 1001. The order of
// the enumeration therefore fixes the codes, and a value inserted in the middle would renumber
// those after it.
std::uint32_t CodeSpecifiqueRaisonArret(TypeRaisonArretServiceNT ARaison)
{
  return ARaison == RA_NonSpecifiee ? 0 : 999 + static_cast<std::uint32_t>(ARaison);
}

// Same rank, shifted by 9, so RA_TropInstancesLancees gives 11. It must stay exactly 990 below the
// specific code, since CodeSpecifiqueDeCodeSortie relies on that distance.
int CodeSortieRaisonArret(TypeRaisonArretServiceNT ARaison)
{
  return ARaison == RA_NonSpecifiee ? 0 : 9 + static_cast<int>(ARaison);
}

std::uint32_t CodeSpecifiqueDeCodeSortie(int ACodeSortie)
{
  // 11 + 990 = 1001. Exit statuses outside 10 to 12 carry no stop reason and give 0; a new reason
  // needs the upper bound raised.
  return ACodeSortie >= 10 && ACodeSortie <= 12 ? static_cast<std::uint32_t>(ACodeSortie + 990) : 0;
}

namespace
{
std::string* g_socketRetenu = nullptr;  // never freed: notifications may come from the last finalisations
// Read only while g_socketRetenu is set; before that, IntervalleChienDeGarde asks the environment
// directly.
std::int64_t g_chienDeGardeMs = 0;
// The test hook's hold of the loop (0: none).
std::int64_t g_blocageBoucleMs = 0;

// Converts microseconds to milliseconds: "30000000" gives 30000. A positive value under 1000 is
// raised to 1, because 0 would mean that there is no watchdog.
std::int64_t LireChienDeGarde()
{
  const char* usec = std::getenv("WATCHDOG_USEC");
  if (!usec || !*usec) return 0;
  // An unset or empty WATCHDOG_PID lets the interval apply to this process; text that is not a
  // number reads as 0, which matches no process here.
  if (const char* pid = std::getenv("WATCHDOG_PID"); pid && *pid && std::strtoll(pid, nullptr, 10) != ::getpid()) return 0;
  char* fin = nullptr;
  const long long v = std::strtoll(usec, &fin, 10);
  // The whole text must be a number: "30s" leaves fin on the "s" and counts as no watchdog.
  return fin && *fin == '\0' && v > 0 ? std::max<std::int64_t>(v / 1000, 1) : 0;
}
}  // namespace

void RetenirSocketNotification()
{
  const char* chemin = std::getenv("NOTIFY_SOCKET");
  // The string is created even when there is no socket. A non-null pointer holding an empty path
  // means "retained, none", and stops later notifications from falling back on the environment.
  // Call this once: a second call would find the variables gone and replace the path with an empty
  // one.
  if (!g_socketRetenu) g_socketRetenu = new std::string();
  *g_socketRetenu = chemin ? chemin : "";
  // Has to be read before the variables are removed below.
  g_chienDeGardeMs = LireChienDeGarde();
  ::unsetenv("NOTIFY_SOCKET");
  ::unsetenv("WATCHDOG_USEC");
  ::unsetenv("WATCHDOG_PID");
}

std::int64_t IntervalleChienDeGarde() { return g_socketRetenu ? g_chienDeGardeMs : LireChienDeGarde(); }

std::uint64_t DemarrerChienDeGarde(IBoucleEvenements& ABoucle)
{
  // The interval is halved for the timer: 30000 ms gives a beat every 15000 ms, which leaves room
  // for one late beat.
  const std::int64_t intervalle = IntervalleChienDeGarde();
  if (intervalle <= 0) return 0;
  if (g_blocageBoucleMs > 0)
  {
    // The callback must cancel its own timer, but the identifier is known only once
    // ProgrammerMinuterie has returned; the shared cell carries it into the lambda.
    auto id = std::make_shared<std::uint64_t>(0);
    *id = ABoucle.ProgrammerMinuterie(1000, [&ABoucle, id] {
      // Cancelled before the sleep, so the hold happens once.
      ABoucle.AnnulerMinuterie(*id);
      std::this_thread::sleep_for(std::chrono::milliseconds(g_blocageBoucleMs));
    });
  }
  // The first beat goes out at once instead of after half an interval.
  NotifierGestionnaireServices("WATCHDOG=1");
  return ABoucle.ProgrammerMinuterie(std::max<std::int64_t>(intervalle / 2, 1), [] { NotifierGestionnaireServices("WATCHDOG=1"); });
}

bool NotifierGestionnaireServices(const std::string& AMessage)
{
  // The retained path wins; the environment serves only when RetenirSocketNotification has not
  // been called.
  const char* chemin = g_socketRetenu ? g_socketRetenu->c_str() : std::getenv("NOTIFY_SOCKET");
  if (!chemin || !*chemin) return false;
  sockaddr_un adresse{};
  adresse.sun_family = AF_UNIX;
  const std::size_t n = std::strlen(chemin);
  // The path must be shorter than sun_path, so the zeroed structure always keeps a terminating
  // zero after it.
  if (n >= sizeof adresse.sun_path) return false;
  std::memcpy(adresse.sun_path, chemin, n);
  // An abstract name begins with a zero byte in place of the "@": "@abc" becomes a zero byte, then
  // "abc", and n stays 4.
  if (chemin[0] == '@') adresse.sun_path[0] = '\0';
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // The length covers exactly the n bytes of the name. Passing the size of the whole structure
  // would make the trailing zeros part of an abstract name, and the manager's socket would not be
  // found.
  const auto taille = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + n);
  // Never waits: a manager that does not read (its queue full) loses a status or a
  // watchdog's beat, never the loop that says them.
  const bool ok = ::sendto(fd, AMessage.data(), AMessage.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                           reinterpret_cast<sockaddr*>(&adresse), taille) == static_cast<ssize_t>(AMessage.size());
  ::close(fd);
  return ok;
}

namespace
{
// Accepts "-svc" and "/svc" in any letter case, anywhere among the parameters; "--svc" has five
// characters and is refused.
bool SvcPresent()
{
  const std::int32_t n = TLigneDeCommande::ParamCount();
  for (std::int32_t i = 1; i <= n; ++i)
  {
    const std::string p = TLigneDeCommande::ParamStr(i);
    if (p.size() == 4 && (p[0] == '-' || p[0] == '/') && MinusculesInvariantes(p.substr(1)) == "svc") return true;
  }
  return false;
}

// Keeps the manager waiting while the program stops: each second it extends the
// stop time-out (the check point of the stop-pending state), for 200 s at most.
class TThreadSignalementStatusEnCours
{
public:
  // The hint is in milliseconds, with 10000 standing in for 0. The thread starts in the body, once
  // the members it reads are all built.
  explicit TThreadSignalementStatusEnCours(std::uint32_t AWaitHint)
      : FTickcountMax(TickCountActuel() + 200000), FWaitHint(AWaitHint == 0 ? 10000 : AWaitHint)
  {
    FThread = std::thread([this] { Executer(); });
  }
  ~TThreadSignalementStatusEnCours()
  {
    {
      // The flag changes under the mutex so that the thread cannot miss it between testing it and
      // going to sleep. The join then guarantees that no extension is sent after the destructor
      // returns.
      std::lock_guard<std::mutex> v(FMutex);
      FFin = true;
    }
    FCondition.notify_all();
    FThread.join();
  }

private:
  void Executer()
  {
    // The lock is held except while wait_for sleeps, so the destructor can set the flag during the
    // wait and cut the second short.
    std::unique_lock<std::mutex> v(FMutex);
    std::uint32_t checkPoint = 0;
    while (!FFin && TickCountActuel() < FTickcountMax)
    {
      if (FCondition.wait_for(v, std::chrono::milliseconds(1000), [this] { return FFin; })) break;
      ++checkPoint;
      // The field is in microseconds: a hint of 10000 ms is sent as 10000000. The product is made
      // in 64 bits because 32 would overflow above 4294967 ms. The first failed send ends the
      // extensions.
      if (!NotifierGestionnaireServices("EXTEND_TIMEOUT_USEC=" + std::to_string(std::uint64_t(FWaitHint) * 1000)))
        break;
    }
  }

  std::int64_t FTickcountMax;
  std::uint32_t FWaitHint;
  std::mutex FMutex;
  std::condition_variable FCondition;
  bool FFin = false;
  std::thread FThread;
};

// State of one run, from Demarrer to Finaliser. FEtat stays 0 when the program was not launched as
// a service.
struct TServiceNTKovalin
{
  TRef<IParametresServicesNT> FParametresServiceNT;
  bool FEstLance = false;
  std::uint32_t FEtat = 0;
  TypeRaisonArretServiceNT FRaisonArret = RA_NonSpecifiee;
  // In milliseconds; used as the hint when a stop is announced without one.
  std::uint32_t FEstimationTempsArret = 0;
  std::unique_ptr<TThreadSignalementStatusEnCours> FThreadSignalementStatusEnCours;

  void Signaler(const std::string& AMessage)
  {
    if (FEstLance) NotifierGestionnaireServices(AMessage);
  }
};

TServiceNTKovalin* g_service = nullptr;
// Holds the reason whenever there is no service object: Demarrer takes it from here and Finaliser
// puts it back, so RaisonArret still answers afterwards.
TypeRaisonArretServiceNT g_raisonAvantDemarrage = RA_NonSpecifiee;
// Outlives the service object: the exit status's words are made after its finalisation.
std::string* g_demandeurArret = nullptr;

// Builds the words, then who asked if known, then the specific code, as in "arrêt pour une mise à
// jour, X (1000)" for a requester X.
std::string TexteRaison(TypeRaisonArretServiceNT ARaison)
{
  std::string texte;
  switch (ARaison)
  {
    case RA_NonSpecifiee: return {};
    case RA_MiseAJour: texte = LoadResString(ServiceNTKovalin_RS_RaisonMiseAJour); break;
    case RA_TropInstancesLancees: texte = LoadResString(ServiceNTKovalin_RS_RaisonTropInstances); break;
    case RA_ServeurMemeContexteExecution: texte = LoadResString(ServiceNTKovalin_RS_RaisonMemeContexte); break;
  }
  if (g_demandeurArret && !g_demandeurArret->empty()) texte += ", " + *g_demandeurArret;
  return texte + " (" + std::to_string(CodeSpecifiqueRaisonArret(ARaison)) + ")";
}

// The stop request of the service manager (SIGTERM) and the console signals. A service's
// SIGHUP is a daemon's: its journals and traces are opened again (after a rotation), and it
// runs on.
class TGestionSignauxService : public TInterfacedObject, public virtual IGestionSignauxArretApp
{
  KV_CLASSE(TGestionSignauxService, TInterfacedObject)
  KV_INTERFACES(IGestionSignauxArretApp)
  bool TraiterSignal(std::uint32_t ACode) override
  {
    // Only SIGNAL_FERMETURE leaves the service running; each other code received here is treated
    // as a stop request.
    if (ACode == SIGNAL_FERMETURE)
      DemanderReouvertureFichiers();
    else
      TSingletonServiceNTKovalin::TraiterControle(1);
    return true;
  }
};

// Test hooks: "<program>.TestServiceWindows" beside the program, an ini file.
void AppliquerTestsLancement(const char* APhase)
{
  std::string nom = Fichiers::CheminExecutable();
  nom = nom.substr(nom.find_last_of('/') + 1);
  const auto point = nom.find_last_of('.');
  // A dot in first position is kept, otherwise a name such as ".prog" would become empty.
  if (point != std::string::npos && point > 0) nom.erase(point);
  const std::string fichier = TPath::Combine({DossierBinApplication(0), nom + ".TestServiceWindows"});
  if (!Fichiers::Existe(fichier)) return;
  std::string texte;
  {
    TFichierTexte f(fichier, TFichierTexte::oLecture);
    f.LireContenu(texte, TEncoding::UTF8());
  }
  std::string section;
  std::int64_t sommeil = 0;
  bool exception = false;
  std::string raison;
  std::size_t p = 0;
  // The bound includes texte.size() so that a last line without a line feed is read too; p then
  // goes one past the size to end the loop.
  while (p <= texte.size())
  {
    std::size_t q = texte.find('\n', p);
    std::string ligne = texte.substr(p, q == std::string::npos ? std::string::npos : q - p);
    p = q == std::string::npos ? texte.size() + 1 : q + 1;
    while (!ligne.empty() && (ligne.back() == '\r' || ligne.back() == ' ')) ligne.pop_back();
    if (ligne.size() > 1 && ligne.front() == '[' && ligne.back() == ']')
    {
      section = ligne.substr(1, ligne.size() - 2);
      continue;
    }
    const auto egal = ligne.find('=');
    // Lines outside the section named after the phase are ignored. The section and the keys are
    // compared without regard to case, but spaces before "=" are not trimmed and make a key
    // unknown.
    if (egal == std::string::npos || MinusculesInvariantes(section) != MinusculesInvariantes(APhase)) continue;
    const std::string cle = MinusculesInvariantes(ligne.substr(0, egal));
    const std::string valeur = ligne.substr(egal + 1);
    if (cle == "tempssleep")
      sommeil = std::atoll(valeur.c_str());
    else if (cle == "declencherexception")
      exception = MinusculesInvariantes(valeur) == "true" || valeur == "1";
    else if (cle == "raisonarret")
      raison = valeur;
    else if (cle == "bloquerbouclems")
      g_blocageBoucleMs = std::atoll(valeur.c_str());
  }
  // The effects come in a fixed order whatever the order in the file: the sleep, the exception,
  // then the stop reason.
  if (sommeil > 0) std::this_thread::sleep_for(std::chrono::milliseconds(sommeil));
  if (exception) throw Exception("GestionTestsLancementServiceWindows");
  if (!raison.empty() && std::string(APhase) == "ApresDemarrage")
  {
    std::int64_t v = 0;
    // A name that is not in the enumeration is ignored and the start goes on.
    if (TypeInfo<TypeRaisonArretServiceNT>()->ValeurDuNom(raison, v))
    {
      TSingletonServiceNTKovalin::SignalerDemandeurArret(Format(LoadResString(ServiceNTKovalin_RS_FichierEssai_S), {fichier}));
      TSingletonServiceNTKovalin::SignalerRaisonArret(static_cast<TypeRaisonArretServiceNT>(v));
      // Leaves Demarrer after the reason is recorded; the empty message leaves the explanation to
      // TexteRaisonArret.
      throw Exception(std::string());
    }
  }
}
}  // namespace

KV_CLASSE_IMPL(TGestionSignauxService)

void TSingletonServiceNTKovalin::Demarrer(IParametresServicesNT* AParametresServiceNT,
                                          std::uint32_t AEstimationTempsArret)
{
  AppliquerTestsLancement("AvantDemarrage");
  // Closes a previous run first. Its reason goes back to g_raisonAvantDemarrage and is inherited
  // by the new object below.
  Finaliser();
  auto s = std::make_unique<TServiceNTKovalin>();
  s->FParametresServiceNT = AParametresServiceNT;
  s->FEstLance = SvcPresent();
  s->FEstimationTempsArret = AEstimationTempsArret;
  s->FRaisonArret = g_raisonAvantDemarrage;
  g_service = s.release();
  if (g_service->FEstLance)
  {
    // The service main: start pending until the program reports it runs; the stop
    // request reaches the control handler.
    g_service->FEtat = SERVICE_START_PENDING;
    // The signals are taken before the manager hears of the start: a stop it sends then is heard.
    TRef<IGestionSignauxArretApp> g(Nouveau<TGestionSignauxService>());
    // g_service is already set here, which TraiterControle needs in order to accept a stop.
    DefinirGestionSignaux(g.get());
    g_service->Signaler("STATUS=Démarrage\nMAINPID=" + std::to_string(::getpid()));
  }
  // Registered before the second test hook, so the service object is still finalised when that
  // hook throws.
  RecenserClasseFinalisable(&TSingletonServiceNTKovalin::Finaliser, cfFinalisationPrecoce);
  AppliquerTestsLancement("ApresDemarrage");
}

// Before Demarrer and after Finaliser the answer comes from the command line itself.
bool TSingletonServiceNTKovalin::EstLance() { return g_service ? g_service->FEstLance : SvcPresent(); }

std::uint32_t TSingletonServiceNTKovalin::Etat() { return g_service ? g_service->FEtat : 0; }

void TSingletonServiceNTKovalin::SetStatutDemarre(const std::string& AStatut)
{
  if (!g_service || !g_service->FEstLance) return;
  // A start that completes after a stop was requested must not bring the state back to running.
  if (g_service->FEtat == SERVICE_STOPPED || g_service->FEtat == SERVICE_STOP_PENDING) return;
  g_service->FEtat = SERVICE_RUNNING;
  g_service->Signaler("READY=1\nSTATUS=" + (AStatut.empty() ? std::string("En fonctionnement") : AStatut));
}

void TSingletonServiceNTKovalin::SetStatutTexte(const std::string& AStatut)
{
  if (!g_service || !g_service->FEstLance || g_service->FEtat != SERVICE_RUNNING) return;
  // One line: a line break would end the STATUS field and start another.
  std::string texte = AStatut;
  for (char& c : texte)
    if (c == '\n' || c == '\r') c = ' ';
  g_service->Signaler("STATUS=" + texte);
}

void TSingletonServiceNTKovalin::SetStatutArretEnCours(std::uint32_t AdwWaitHint)
{
  if (!g_service || !g_service->FEstLance) return;
  // Repeated stop requests end here, so the announcement and the extending thread are not started
  // twice.
  if (g_service->FEtat == SERVICE_STOPPED || g_service->FEtat == SERVICE_STOP_PENDING) return;
  // With neither a hint nor an estimate, the message carries no extension and the thread applies
  // its own default of 10000 ms.
  if (AdwWaitHint == 0 && g_service->FEstimationTempsArret != 0) AdwWaitHint = g_service->FEstimationTempsArret;
  g_service->FEtat = SERVICE_STOP_PENDING;
  std::string m = "STOPPING=1\nSTATUS=Arrêt en cours";
  // The reason appears here only if SignalerRaisonArret was called before the stop; one given
  // later still shows in the final status sent by Finaliser.
  if (g_service->FRaisonArret != RA_NonSpecifiee) m += " : " + TexteRaison(g_service->FRaisonArret);
  if (AdwWaitHint != 0) m += "\nEXTEND_TIMEOUT_USEC=" + std::to_string(std::uint64_t(AdwWaitHint) * 1000);
  g_service->Signaler(m);
  g_service->FThreadSignalementStatusEnCours.reset();
  g_service->FThreadSignalementStatusEnCours = std::make_unique<TThreadSignalementStatusEnCours>(AdwWaitHint);
}

void TSingletonServiceNTKovalin::SignalerRaisonArret(TypeRaisonArretServiceNT ARaison)
{
  if (g_service)
    g_service->FRaisonArret = ARaison;
  else
    g_raisonAvantDemarrage = ARaison;
}

TypeRaisonArretServiceNT TSingletonServiceNTKovalin::RaisonArret()
{
  return g_service ? g_service->FRaisonArret : g_raisonAvantDemarrage;
}

void TSingletonServiceNTKovalin::SignalerDemandeurArret(const std::string& ADemandeur)
{
  if (!g_demandeurArret) g_demandeurArret = new std::string();
  *g_demandeurArret = ADemandeur;
}

std::string TSingletonServiceNTKovalin::TexteRaisonArret() { return TexteRaison(RaisonArret()); }

void TSingletonServiceNTKovalin::ResetParametresServiceNT()
{
  // The run goes on without its parameters: a later stop control still announces the stop but no
  // longer calls SignalerArret.
  if (g_service) g_service->FParametresServiceNT = nullptr;
}

std::uint32_t TSingletonServiceNTKovalin::TraiterControle(std::uint32_t AControle)
{
  if (!g_service) return 120;
  switch (AControle)
  {
    case 1:
    case 5:
    case 15:
      // Announced before the program is told to stop, so the time-out is already being extended
      // while SignalerArret works. Outside service mode this does nothing, yet SignalerArret is
      // still called.
      SetStatutArretEnCours(g_service->FEstimationTempsArret);
      if (g_service->FParametresServiceNT) g_service->FParametresServiceNT->SignalerArret();
      return 0;
    case 4: return 0;
    default: return 120;
  }
}

void TSingletonServiceNTKovalin::Finaliser()
{
  if (!g_service) return;
  std::unique_ptr<TServiceNTKovalin> s(g_service);
  // Cleared first: a second call returns at once, and the static methods called from here on see
  // no service.
  g_service = nullptr;
  if (s->FEstLance)
  {
    // This optional delay comes before the extending thread is ended, so a stop already announced
    // keeps its time-out extended meanwhile.
    if (OptionsLibrairies.TempsRalentissementArretServiceWindows > 0)
      std::this_thread::sleep_for(std::chrono::seconds(OptionsLibrairies.TempsRalentissementArretServiceWindows));
    // Joined before the final status, which no extension can then follow.
    s->FThreadSignalementStatusEnCours.reset();
    const bool arretAnnonce = s->FEtat == SERVICE_STOP_PENDING;
    s->FEtat = SERVICE_STOPPED;
    std::string m = "STATUS=Arrêté";
    if (s->FRaisonArret != RA_NonSpecifiee) m += " : " + TexteRaison(s->FRaisonArret);
    // A program that ends by itself never announced its stop, so STOPPING is added here.
    if (!arretAnnonce) m = "STOPPING=1\n" + m;
    s->Signaler(m);
    DefinirGestionSignaux(nullptr);
  }
  // Kept for the exit status and its words, which are made once the object is gone.
  g_raisonAvantDemarrage = s->FRaisonArret;
}
