// Load test of the relay on loopback, in one run: N client programs each keep one
// enciphered network order in flight (a) through a relay started here in a temporary
// home, linked to the main-server simulator that answers each order to its source
// with the GUIDs swapped; (b) against a bare echo endpoint over the same frame codec
// (the simulator takes a single link, not client programs); (c) against the same echo
// through a TCP proxy started by the caller (its port and process given). Bounded by
// an order count and a duration per case; prints round trips per second, latency,
// CPU time per 100,000 round trips and, asked for, system calls per round trip of the
// server-side processes, and the CPU of the tool's own clients (which must leave the
// cores to the server side). Idle client programs may stand beside the active ones on
// the relay; the relay's resident memory is read before and after they connect.
//
//   charge_relais [--connexions N] [--inactifs N] [--trames M] [--taille OCTETS] [--duree S]
//                 [--ponteral CHEMIN] [--controle-activite] [--seulement-relais]
//                 [--cas relais|direct|proxy] [--port-echo P] [--proxy P --pid-proxy PID]
//                 [--appels-systeme] [--boucles K] [--part-principale N] [--simulateur-seul]
//
// --boucles K: the relay's loops for its client programs (its setting BouclesConnexions;
// 0, the default, leaves the relay's own: one per core it may use); --part-principale N:
// the connections its own loop keeps (ConnexionsBouclePrincipale; by default the relay's).
// The relay's link goes to an echo front (tools/FrontalEcho.h) that answers the load's echo
// calls itself and passes the rest to the simulator, so that the simulator's one thread, which
// deciphers every call, does not set the pace; --simulateur-seul links the relay to the
// simulator itself. Each thread of the relay is measured over the window: its share of a core
// and its CPU per 100,000 round trips.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/peers/ChiffreurCommunication.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/transport/CommunicationTcpServeur.h"
#include "tools/ProprietaireTcpFonctions.h"
#include "framework/transport/EnvoiHost.h"
#include "framework/transport/I_Chiffreur.h"
#include "framework/transport/KvZororo.h"
#include "platform/core/BoucleEvenements.h"
#include "tools/ClientsInactifs.h"
#include "tools/CompteurAppels.h"
#include "tools/CompteRelaisSimule.h"
#include "tools/FrontalEcho.h"
#include "tools/LiaisonSimulee.h"
#include "tools/PairSimule.h"
#include "tools/RelaisCharge.h"
#include "tools/SimulateurServeurPrincipal.h"
#include "tools/ServeurPrincipalSimule.h"

namespace
{
using Horloge = std::chrono::steady_clock;
// The main server's endpoint, whose echo the clients call.
TGUID GUID_SERVEUR = TGUID::Parse("{66666666-7777-8888-9999-AAAAAAAAAAAA}");
// A request under the default channel key.
constexpr std::int32_t DRAPEAUX = AUT_Requete | AUT_ChiffrementParDefaut;

struct TParametres
{
  int Connexions = 8;
  int Inactifs = 0;
  long Trames = 1000000;
  std::size_t Taille = 1024;
  long Duree = 5;
  bool ControleActivite = false;
  // Cases run: (a), (b), (c).
  bool Relais = true;
  bool Direct = true;
  bool Proxy = false;
  std::uint16_t PortEcho = 0;   // 0: the system's choice
  std::uint16_t PortProxy = 0;  // where the proxy in front of the echo listens
  pid_t PidProxy = 0;
  bool Appels = false;  // count system calls with perf
  int Boucles = 0;      // the relay's loops (0: its default)
  int PartPrincipale = -1;  // the connections its own loop keeps (negative: its default)
  bool SimulateurSeul = false;  // the relay's link to the simulator, without the echo front
};

// CPU seconds consumed so far; negative where it does not apply.
struct TCpu
{
  double Processus = -1;  // the relay or the proxy process, all its threads
  double Echo = -1;       // the thread that answers the orders
  double Outil = -1;      // this process, all its threads (the clients, the echo thread)
  std::vector<TFilCpu> Fils;  // the relay's threads
};
using TReleveCpu = std::function<TCpu()>;

// The server side whose system calls are counted: a process and a thread; 0 for none.
struct TCiblesAppels
{
  pid_t Processus = 0;
  pid_t FilEcho = 0;
};

struct TMesure
{
  std::vector<double> Latences;  // µs
  double Secondes = 0;
  TCpu Cpu;  // over the measured window
  // The tool's clients' CPU seconds (this process but the echoing thread): before the window
  // (warm-up, waits) and over it.
  double CpuClientsMiseEnRoute = -1, CpuClients = -1;
  double SecondesMiseEnRoute = 0;
  int ClientsEnEchec = 0;
  double AppelsProcessus = -1, AppelsEcho = -1;  // system calls over the window
  std::vector<TFilCpu> Fils;  // the relay's threads over the window (those that ran)
  pid_t Pid = 0;              // the server-side process measured (its main thread has its number)
  bool Ok = false;
};

long Argument(int argc, char** argv, const char* ANom, long ADefaut)
{
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], ANom) == 0) return std::atol(argv[i + 1]);
  return ADefaut;
}

bool Drapeau(int argc, char** argv, const char* ANom)
{
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], ANom) == 0) return true;
  return false;
}

double SecondesCpuOutil()
{
  timespec t{};
  if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return -1;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The clients' start line: each says it is ready (or out), the main thread waits for all of
// them within a bound and then lets them go with one wake-up. No client polls for its start:
// 5,000 clients each waking every few milliseconds took cores from the relay they measure.
class TDepart
{
public:
  explicit TDepart(int AClients) : FClients(AClients) {}
  // Once per client, ready or out.
  void Arrive()
  {
    std::lock_guard v(FVerrou);
    if (++FArrives == FClients) FTous.notify_one();
  }
  // Whether every client had arrived by AFin.
  bool AttendreTous(Horloge::time_point AFin)
  {
    std::unique_lock v(FVerrou);
    return FTous.wait_until(v, AFin, [&] { return FArrives >= FClients; });
  }
  void Lacher()
  {
    FLache = true;
    FLache.notify_all();
  }
  // Clients: until Lacher, which the measure calls on every way out.
  void Attendre() const { FLache.wait(false); }

private:
  const int FClients;
  std::mutex FVerrou;
  std::condition_variable FTous;
  int FArrives = 0;
  std::atomic<bool> FLache{false};
};

// The client threads, let go and joined on every way out of the measure.
struct TFilsClients
{
  explicit TFilsClients(TDepart& ADepart) : Depart(ADepart) {}
  TFilsClients(const TFilsClients&) = delete;
  TFilsClients& operator=(const TFilsClients&) = delete;
  ~TFilsClients() { Joindre(); }
  void Joindre()
  {
    Depart.Lacher();
    for (auto& f : Fils)
      if (f.joinable()) f.join();
  }
  TDepart& Depart;
  std::vector<std::thread> Fils;
};

double SecondesCpuFil(std::thread& AFil)
{
  clockid_t horloge;
  timespec t{};
  if (::pthread_getcpuclockid(AFil.native_handle(), &horloge) != 0 || ::clock_gettime(horloge, &t) != 0) return -1;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

TGUID GuidClient(int AIndice)
{
  char t[64];
  std::snprintf(t, sizeof t, "{11111111-2222-3333-4444-%012X}", AIndice + 1);
  return TGUID::Depuis(t);
}

// One client program: waits for its direct identifier (with the relay: sends its host
// record, waits for the relay's declaration and declares its endpoint), then round
// trips (echo calls of the main server's endpoint) until the shared deadline or budget.
// AArrive: set once the client has said it is ready or out.
void Client(int AIndice, std::uint16_t APort, bool AEnvoyerHost, const TBytes& AChiffre, TDepart& ADepart, bool& AArrive,
            std::atomic<long>& ABudget, const std::atomic<Horloge::rep>& ALimite, std::mutex& AVerrou, TMesure& AResultat,
            std::atomic<int>& AEchecs)
{
  const TGUID moi = GuidClient(AIndice);
  TLiaisonSimulee l;
  auto echouer = [&](const char* AQuoi) {
    std::fprintf(stderr, "client %d: %s\n", AIndice, AQuoi);
    ++AEchecs;
    if (!AArrive) ADepart.Arrive();
    AArrive = true;
  };
  if (!l.Connecter("127.0.0.1", APort)) return echouer("connexion impossible");
  std::int32_t direct = 0;
  // Hundreds of connections at once may each wait their turn behind the others.
  const auto finAttente = Horloge::now() + std::chrono::seconds(60);
  while (direct == 0 && l.Ouverte() && Horloge::now() < finAttente)
    if (auto o = l.Lire(100))
      if (o->Ordre == CM_ENVOYER_IDENT_CONNEXION && LireIdentsConnexion(o->Parametres()).IdentLocal == 0)
        direct = o->IdentConnexion;
  if (direct == 0) return echouer("pas d'identifiant");
  if (AEnvoyerHost)
  {
    l.EnvoyerOrdre(direct, CM_ENVOYER_HOST, HostClientCharge());
    bool declare = false;
    while (!declare && l.Ouverte() && Horloge::now() < finAttente)
      if (auto o = l.Lire(100))
        if (o->Ordre == CM_ENVOYER_OrdreReseau)
          if (auto m = LireMessagePair(LireOrdreReseau(*o, "charge").Payload))
            declare = (m->Autorisations & AUT_DeclarationConnectes) != 0;
    if (!declare) return echouer("pas de déclaration du relais");
    const TMessagePair d{moi, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_DeclarationConnectes | AUT_ChiffrementParDefaut,
                         CorpsDeclaration(moi, 0)};
    l.EnvoyerOrdreReseau(direct, d.Autorisations, EcrireMessagePair(d));
  }

  std::int32_t echange = 0;
  // One round trip; false on time-out or a closed connection.
  auto allerRetour = [&](int ADelaiMs) -> bool {
    const TBytes e = EcrireEnveloppeOrdreReseau(moi, GUID_SERVEUR, ++echange, DRAPEAUX, AChiffre);
    if (!l.EnvoyerOrdreReseau(direct, DRAPEAUX, e)) return false;
    const auto fin = Horloge::now() + std::chrono::milliseconds(ADelaiMs);
    while (l.Ouverte() && Horloge::now() < fin)
      if (auto o = l.Lire(ADelaiMs))
        if (o->Ordre == CM_ENVOYER_OrdreReseau)
        {
          const TOrdreReseauRecu r = LireOrdreReseau(*o, "charge");
          const TEnveloppeOrdreReseau v = LireEnveloppeOrdreReseau(r.Payload);
          if (v.IdCible == moi && v.IdEchange == echange) return true;
        }
    return false;
  };
  // Warm-up: the relay learns this client's route, the link gets the program's identifier.
  bool chaud = false;
  for (int i = 0; i < 15 && !chaud; ++i) chaud = allerRetour(2000);
  if (!chaud) return echouer("pas de réponse à l'ordre d'essai");
  AArrive = true;
  ADepart.Arrive();

  ADepart.Attendre();
  const Horloge::time_point limite{Horloge::duration(ALimite.load())};
  std::vector<double> latences;
  latences.reserve(1 << 16);
  while (AEchecs == 0 && Horloge::now() < limite && ABudget.fetch_sub(1) > 0)
  {
    const auto t0 = Horloge::now();
    if (!allerRetour(30000)) return echouer("réponse perdue");
    latences.push_back(std::chrono::duration<double, std::micro>(Horloge::now() - t0).count());
  }
  std::lock_guard v(AVerrou);
  AResultat.Latences.insert(AResultat.Latences.end(), latences.begin(), latences.end());
}

TMesure Mesurer(const TParametres& AP, std::uint16_t APort, bool AEnvoyerHost, const TReleveCpu& ACpu,
                  const TCiblesAppels& AAppels = {})
{
  // One echo call of AP.Taille bytes, enciphered once: each round trip sends the same body.
  const TBytes clair = CorpsRequete(IEchoSimule::IID, INDICE_ECHO_SIMULE, ParametresEcho(TBytes(AP.Taille, 0x5A)));
  const TBytes chiffre = ChiffreurCanalParDefaut()->Chiffrer(clair);
  TMesure r;
  r.Pid = AAppels.Processus;
  TDepart depart(AP.Connexions);
  std::atomic<int> echecs{0};  // clients
  bool echec = false;
  std::atomic<long> budget{AP.Trames};
  std::atomic<Horloge::rep> limite{Horloge::now().time_since_epoch().count()};
  std::mutex verrou;
  const TCpu cpuDebut = ACpu();
  const auto miseEnRoute = Horloge::now();
  TFilsClients clients(depart);
  auto client = [&](int AIndice) {
    bool arrive = false;
    try
    {
      Client(AIndice, APort, AEnvoyerHost, chiffre, depart, arrive, budget, limite, verrou, r, echecs);
    }
    catch (const std::exception& e)
    {
      std::fprintf(stderr, "client %d: %s\n", AIndice, e.what());
      ++echecs;
      if (!arrive) depart.Arrive();
    }
  };
  for (int i = 0; i < AP.Connexions; ++i)
  {
    try
    {
      clients.Fils.emplace_back(client, i);
    }
    catch (const std::system_error& e)
    {
      // Past the system's threads: this one and those after it never start.
      std::fprintf(stderr, "client %d: fil impossible: %s\n", i, e.what());
      echecs += AP.Connexions - i;
      for (int j = i; j < AP.Connexions; ++j) depart.Arrive();
      break;
    }
  }
  // perf starts meanwhile, its counters off until the window opens.
  TCompteurAppels appelsProcessus, appelsEcho;
  bool compterProcessus = AP.Appels && AAppels.Processus > 0 && appelsProcessus.Demarrer("-p", AAppels.Processus);
  bool compterEcho = AP.Appels && AAppels.FilEcho > 0 && appelsEcho.Demarrer("-t", AAppels.FilEcho);
  // Each client's greeting is bounded (60 s for its identifiers, 30 s for its first round trip).
  if (!depart.AttendreTous(Horloge::now() + std::chrono::seconds(95)))
  {
    std::fprintf(stderr, "clients: pas tous prêts en 95 s\n");
    echec = true;
  }
  if (compterProcessus) compterProcessus = appelsProcessus.Ouvrir();
  if (compterEcho) compterEcho = appelsEcho.Ouvrir();
  const TCpu cpuAvant = ACpu();
  const auto debut = Horloge::now();
  r.SecondesMiseEnRoute = std::chrono::duration<double>(debut - miseEnRoute).count();
  // Not all ready: the clients let go stop at once.
  if (!echec) limite = (debut + std::chrono::seconds(AP.Duree)).time_since_epoch().count();
  clients.Joindre();
  r.Secondes = std::chrono::duration<double>(Horloge::now() - debut).count();
  const TCpu cpuApres = ACpu();
  if (compterProcessus) r.AppelsProcessus = appelsProcessus.Arreter();
  if (compterEcho) r.AppelsEcho = appelsEcho.Arreter();
  auto ecart = [](double AAvant, double AApres) { return AAvant >= 0 && AApres >= 0 ? AApres - AAvant : -1; };
  r.Cpu.Processus = ecart(cpuAvant.Processus, cpuApres.Processus);
  r.Cpu.Echo = ecart(cpuAvant.Echo, cpuApres.Echo);
  for (const TFilCpu& f : cpuApres.Fils)
  {
    auto avant = std::find_if(cpuAvant.Fils.begin(), cpuAvant.Fils.end(), [&](const TFilCpu& A) { return A.Ident == f.Ident; });
    TFilCpu d = f;
    if (avant != cpuAvant.Fils.end())
    {
      d.Secondes -= avant->Secondes;
      d.Sommeils -= avant->Sommeils;
      d.Preemptions -= avant->Preemptions;
    }
    if (d.Secondes > 0) r.Fils.push_back(std::move(d));
  }
  // The tool's clients: this process but the thread that echoes.
  if (const double outil = ecart(cpuAvant.Outil, cpuApres.Outil); outil >= 0 && r.Cpu.Echo >= 0) r.CpuClients = outil - r.Cpu.Echo;
  if (const double outil = ecart(cpuDebut.Outil, cpuAvant.Outil), echo = ecart(cpuDebut.Echo, cpuAvant.Echo); outil >= 0 && echo >= 0)
    r.CpuClientsMiseEnRoute = outil - echo;
  r.ClientsEnEchec = echecs;
  r.Ok = !echec && echecs == 0 && !r.Latences.empty();
  std::sort(r.Latences.begin(), r.Latences.end());
  return r;
}

double Centile(const std::vector<double>& AV, double AP)
{
  return AV[std::min(AV.size() - 1, static_cast<std::size_t>(AP * static_cast<double>(AV.size())))];
}
// The bare echo endpoint on its own loop, same codec and envelope work; the clients
// connect to APortClients (a proxy in front of it) or, when 0, to the echo itself.
TMesure MesurerEcho(const TParametres& AP, std::uint16_t APortClients, pid_t APidProcessus)
{
  auto boucle = CreerBoucleAsio();
  TGestionnaireInvocateursMultiples evenements(geiAbandonner);
  TCommunicationTcpServeur serveur(&evenements, *boucle);
  serveur.SetAdresseLocal("127.0.0.1");
  serveur.SetPortLocal(AP.PortEcho);
  // Every client comes from one address: past the cap an address has by default.
  TLimitesServeurTcp limites = serveur.Limites();
  limites.ConnexionsMaxParAdresse = limites.ConnexionsMax;
  serveur.SetLimites(limites);
  TProprietaireTcpFonctions proprio;
  serveur.SetProprietaire(&proprio);
  serveur.SetDeconnecterClientsMorts(false);
  proprio.SurCommunicationPreteF = [&](std::int32_t, std::int32_t AIdent, std::int32_t, std::int32_t) {
    serveur.EnvoyerIdentConnexion(AIdent, 0, AIdent, 0, 0);
  };
  proprio.ExecuterOrdreReseauF = [&](TCommunicationTcp*, const TAdresseSocketIPv4&, std::int32_t AIdent,
                                    std::int32_t AAutorisations, std::span<const std::uint8_t> AParametre) {
    const TEnveloppeOrdreReseau e = LireEnveloppeOrdreReseau(AParametre);
    const TBytes retour = EcrireEnveloppeOrdreReseau(e.IdCible, e.IdSource, e.IdEchange, e.Autorisations, e.Donnees);
    serveur.EnvoyerOrdreReseau(AIdent, AAutorisations, retour);
  };
  try
  {
    serveur.Activer();
  }
  catch (const std::exception& e)
  {
    std::fprintf(stderr, "écho: écoute impossible sur le port %u: %s\n", AP.PortEcho, e.what());
    return {};
  }
  const std::uint16_t port = APortClients != 0 ? APortClients : serveur.PortEcoute();
  std::atomic<pid_t> idFil{0};
  std::thread fil([&] {
    idFil = ::gettid();
    idFil.notify_one();
    boucle->Executer();
  });
  idFil.wait(0);
  const TMesure r = Mesurer(
      AP, port, false,
      [&] {
        return TCpu{APidProcessus > 0 ? SecondesCpuProcessus(APidProcessus) : -1, SecondesCpuFil(fil), SecondesCpuOutil()};
      },
      {APidProcessus, idFil.load()});
  boucle->Poster([&] {
    serveur.Desactiver(MDA_Aucun);
    boucle->Arreter();
  });
  fil.join();
  return r;
}
}  // namespace

int main(int argc, char** argv)
{
  TParametres p;
  p.Connexions = static_cast<int>(std::clamp(Argument(argc, argv, "--connexions", 8), 1L, 5000L));
  p.Inactifs = static_cast<int>(std::clamp(Argument(argc, argv, "--inactifs", 0), 0L, 30000L));
  p.Trames = std::clamp(Argument(argc, argv, "--trames", 1000000), 1L, 10000000L);
  p.Taille = static_cast<std::size_t>(std::clamp(Argument(argc, argv, "--taille", 1024), 0L, 1L << 20));
  p.Duree = std::clamp(Argument(argc, argv, "--duree", 5), 1L, 120L);
  p.ControleActivite = Drapeau(argc, argv, "--controle-activite");
  if (Drapeau(argc, argv, "--seulement-relais")) p.Direct = false;
  p.PortEcho = static_cast<std::uint16_t>(std::clamp(Argument(argc, argv, "--port-echo", 0), 0L, 65535L));
  p.PortProxy = static_cast<std::uint16_t>(std::clamp(Argument(argc, argv, "--proxy", 0), 0L, 65535L));
  p.PidProxy = static_cast<pid_t>(std::max(Argument(argc, argv, "--pid-proxy", 0), 0L));
  p.Appels = Drapeau(argc, argv, "--appels-systeme");
  p.Boucles = static_cast<int>(std::clamp(Argument(argc, argv, "--boucles", 0), 0L, 256L));
  p.PartPrincipale = static_cast<int>(std::clamp(Argument(argc, argv, "--part-principale", -1), -1L, 100000L));
  p.SimulateurSeul = Drapeau(argc, argv, "--simulateur-seul");
  std::string chemin = KV_PONTERAL;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--ponteral") == 0) chemin = argv[i + 1];
    else if (std::strcmp(argv[i], "--cas") == 0)
    {
      const std::string cas = argv[i + 1];
      p.Relais = cas == "relais";
      p.Direct = cas == "direct";
      p.Proxy = cas == "proxy";
      if (!p.Relais && !p.Direct && !p.Proxy)
      {
        std::fprintf(stderr, "--cas: relais, direct ou proxy\n");
        return 2;
      }
    }
  if (p.Proxy && p.PortProxy == 0)
  {
    std::fprintf(stderr, "--cas proxy: il faut --proxy PORT (le mandataire devant l'écho de --port-echo)\n");
    return 2;
  }

  // Here: with the relay, the idle and active client sockets; in the echo cases (no idle
  // clients) the echo's side of each active one too. The relay inherits the raised limit
  // across fork and exec.
  const rlim_t marge = 128;
  const rlim_t actives = static_cast<rlim_t>(p.Connexions);
  const rlim_t besoinOutil =
      std::max(p.Relais ? static_cast<rlim_t>(p.Inactifs) + actives : 0, p.Direct || p.Proxy ? 2 * actives : 0) + marge;
  const rlim_t besoinRelais = static_cast<rlim_t>(p.Inactifs) + static_cast<rlim_t>(p.Connexions) + marge;
  if (!MonterLimiteDescripteurs(std::max(besoinOutil, besoinRelais))) return 1;

  // (a) Through the relay.
  TMesure relais;
  int statutRelais = -1;
  long rssAvant = -1, rssInactifs = -1, rssFin = -1;
  double secondesOuverture = 0, secondesArret = 0, cpuOuverture = -1, cpuOutilOuverture = -1;
  int inactifsFin = 0, heartbeats = 0, hostsServeur = 0;
  bool miseEnPlaceOk = true;
  if (p.Relais)
  {
    TSimulateurServeurPrincipal simulateur;
    // The main server's services: the relay logs in before it listens for programs.
    TServeurPrincipalSimule principal{simulateur};
    const TCompteRelaisSimule compte = AjouterCompteRelais(principal);
    GUID_SERVEUR = simulateur.FIdInterlocuteur;
    if (!simulateur.Demarrer())
    {
      std::fprintf(stderr, "simulateur: écoute impossible\n");
      return 1;
    }
    TFrontalEcho frontal(simulateur.FIdInterlocuteur, simulateur.Port());
    if (!p.SimulateurSeul && !frontal.Demarrer())
    {
      std::fprintf(stderr, "frontal d'écho: écoute impossible\n");
      return 1;
    }
    const std::uint16_t portLiaison = p.SimulateurSeul ? simulateur.Port() : frontal.Port();
    // The thread that answers the load: the front's, or the simulator's without it.
    const auto cpuEcho = [&] { return p.SimulateurSeul ? simulateur.SecondesCpu() : frontal.SecondesCpu(); };
    const int filEcho = p.SimulateurSeul ? simulateur.IdentFilSysteme() : frontal.IdentFilSysteme();
    const std::uint16_t portTcp = PortLibre(SOCK_STREAM);
    TRelais r;
    TClientsInactifs inactifs;
    // The simulator's waits read the idle clients' counts too: their changes wake them.
    inactifs.SurChangement = [&] { simulateur.Signaler(); };
    if (!r.Lancer(chemin, portTcp, NoeudParametresServiceNT("127.0.0.1", portLiaison, compte), p.ControleActivite,
                  p.Boucles, p.PartPrincipale))
    {
      std::fprintf(stderr, "relais: lancement impossible\n");
      return 1;
    }
    rlimit limiteRelais{};
    if (::prlimit(r.Pid(), RLIMIT_NOFILE, nullptr, &limiteRelais) == 0 && limiteRelais.rlim_cur < besoinRelais)
    {
      std::fprintf(stderr, "relais: limite de fichiers ouverts %llu, il en faut %llu\n",
                   static_cast<unsigned long long>(limiteRelais.rlim_cur), static_cast<unsigned long long>(besoinRelais));
      miseEnPlaceOk = false;
    }
    else if (!simulateur.AttendreQue([&] { return simulateur.IdentRelais() != 0; }, 15000))
      std::fprintf(stderr, "relais: pas de liaison au serveur principal\n");
    else if (!simulateur.AttendreQue([&] { return Ecoute(portTcp); }, 15000))
      std::fprintf(stderr, "relais: le port des programmes ne s'ouvre pas\n");
    else
    {
      const pid_t pid = r.Pid();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      rssAvant = RssKio(pid);
      if (p.Inactifs > 0)
      {
        // Ready: identifiers received, host record sent and seen by the main server.
        const auto t0 = Horloge::now();
        const double cpu0 = SecondesCpuProcessus(pid);
        const double outil0 = SecondesCpuOutil() - simulateur.SecondesCpu() - frontal.SecondesCpu();
        const std::size_t hostsAvant = simulateur.NbHostsClients();
        if (!inactifs.Ouvrir(portTcp, p.Inactifs)) miseEnPlaceOk = false;
        const auto prets = [&] {
          return inactifs.Perdus() > 0 || (inactifs.Identifies() == p.Inactifs &&
                                           simulateur.NbHostsClients() >= hostsAvant + static_cast<std::size_t>(p.Inactifs));
        };
        // Bounded, but generous: each new program may cost the relay a walk over those it has.
        if (miseEnPlaceOk && !simulateur.AttendreQue(prets, 30000 + 50 * p.Inactifs)) miseEnPlaceOk = false;
        if (inactifs.Perdus() > 0) miseEnPlaceOk = false;
        secondesOuverture = std::chrono::duration<double>(Horloge::now() - t0).count();
        if (const double cpu1 = SecondesCpuProcessus(pid); cpu0 >= 0 && cpu1 >= 0) cpuOuverture = cpu1 - cpu0;
        cpuOutilOuverture = SecondesCpuOutil() - simulateur.SecondesCpu() - frontal.SecondesCpu() - outil0;
        // The server host record each one is given back comes through the relay last.
        simulateur.AttendreQue([&] { return inactifs.HostsServeur() >= p.Inactifs; }, 10000);
        if (!miseEnPlaceOk)
          std::fprintf(stderr, "inactifs: %d identifiés, %d perdus sur %d en %.1f s\n", inactifs.Identifies(),
                       inactifs.Perdus(), p.Inactifs, secondesOuverture);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        rssInactifs = RssKio(pid);
      }
      if (miseEnPlaceOk)
        relais = Mesurer(p, portTcp, true,
                         [&] { return TCpu{SecondesCpuProcessus(pid), cpuEcho(), SecondesCpuOutil(), SecondesCpuFils(pid)}; },
                         {pid, filEcho});
      rssFin = RssKio(pid);
      inactifsFin = p.Inactifs > 0 ? inactifs.Identifies() - inactifs.Perdus() : 0;
      heartbeats = inactifs.Heartbeats();
      hostsServeur = inactifs.HostsServeur();
      if (p.Inactifs > 0 && inactifs.Perdus() > 0) miseEnPlaceOk = false;
    }
    // Stopping goes over every program still connected.
    const auto t0 = Horloge::now();
    statutRelais = r.Arreter(10000 + 10 * p.Inactifs);
    secondesArret = std::chrono::duration<double>(Horloge::now() - t0).count();
    inactifs.Fermer();
    frontal.Arreter();
    simulateur.Arreter();
  }

  // (b) Bare echo endpoint; (c) the same behind the caller's proxy.
  TMesure direct, proxy;
  if (p.Direct) direct = MesurerEcho(p, 0, 0);
  if (p.Proxy) proxy = MesurerEcho(p, p.PortProxy, p.PidProxy);

  {
    std::ifstream f("/proc/loadavg");
    std::string charge;
    std::getline(f, charge);
    std::printf("charge de la machine (/proc/loadavg) à la fin: %s\n", charge.c_str());
  }
  std::printf("connexions actives=%d inactives=%d charge=%zu o (chiffrée, enveloppe 44 o) durée max=%ld s, trames max=%ld%s\n",
              p.Connexions, p.Inactifs, p.Taille, p.Duree, p.Trames,
              p.ControleActivite ? ", contrôle d'activité du relais actif" : "");
  if (p.Direct || p.Proxy)
    std::printf("référence directe: écho nu sur le même codec de trames (le simulateur n'accepte qu'une liaison), "
                "sans les connexions inactives\n");
  std::printf("CPU par 100 000 allers-retours: processus = ponteral en (a), le mandataire en (c), entier "
              "(/proc/<pid>/stat); écho = le seul fil qui répond (simulateur du serveur principal en (a), boucle de "
              "l'écho nu en (b) et (c)); clients = les fils clients de l'outil, tout l'outil moins ce fil d'écho\n");
  if (p.Appels)
    std::printf("appels système par aller-retour: perf stat -e raw_syscalls:sys_enter sur le processus (-p) et le "
                "fil d'écho (-t) pendant la mesure\n");
  std::printf("%-24s %11s %9s %9s %9s %8s %11s %11s %10s %10s\n", "cas", "allers-ret.", "par s", "p50 µs", "p99 µs",
              "durée s", "CPU proc. s", "CPU écho s", "appels/ar", "appels/ar");
  std::printf("%-24s %11s %9s %9s %9s %8s %11s %11s %10s %10s\n", "", "", "", "", "", "", "", "", "processus",
              "écho");
  auto parAllerRetour = [](double AValeur, double AFacteur, const TMesure& AR) {
    char t[32] = "-";
    if (AValeur >= 0) std::snprintf(t, sizeof t, "%.3f", AValeur * AFacteur / static_cast<double>(AR.Latences.size()));
    return std::string(t);
  };
  auto debit = [](const TMesure& AR) { return static_cast<double>(AR.Latences.size()) / AR.Secondes; };
  auto ligne = [&](const char* ANom, const char* ACle, const TMesure& AR) {
    if (!AR.Ok)
    {
      std::printf("%-24s échec (%d clients sur %d en échec)\n", ANom, AR.ClientsEnEchec, p.Connexions);
      std::printf("RESULTAT cas=%s connexions=%d echec\n", ACle, p.Connexions);
      return;
    }
    const std::string cpuP = parAllerRetour(AR.Cpu.Processus, 100000.0, AR), cpuE = parAllerRetour(AR.Cpu.Echo, 100000.0, AR);
    const std::string appP = parAllerRetour(AR.AppelsProcessus, 1.0, AR), appE = parAllerRetour(AR.AppelsEcho, 1.0, AR);
    const std::string cpuC = parAllerRetour(AR.CpuClients, 100000.0, AR);
    std::printf("%-24s %11zu %9.0f %9.1f %9.1f %8.2f %11s %11s %10s %10s\n", ANom, AR.Latences.size(), debit(AR),
                Centile(AR.Latences, 0.50), Centile(AR.Latences, 0.99), AR.Secondes, cpuP.c_str(), cpuE.c_str(),
                appP.c_str(), appE.c_str());
    // The relay's threads: its own loop (the main thread), the loops that carry connections,
    // the others; each one's share of a core over the window.
    std::string fils;
    if (!AR.Fils.empty())
    {
      double principale = 0, portees = 0, porteeMax = 0, autres = 0;
      // Each message that crosses between loops may put a thread to sleep and wake it: the
      // sleeps per round trip of the own loop and of the carrying ones say what it costs.
      long long sommeilsPrincipale = 0, sommeilsPortees = 0;
      for (const TFilCpu& f : AR.Fils)
      {
        const double coeur = f.Secondes / AR.Secondes;
        std::printf("  fil %-16s %7d : %.2f cœur, %s s par 100 000 allers-retours, %s sommeils et %s préemptions par "
                    "aller-retour\n",
                    f.Nom.c_str(), f.Ident, coeur, parAllerRetour(f.Secondes, 100000.0, AR).c_str(),
                    parAllerRetour(static_cast<double>(f.Sommeils), 1.0, AR).c_str(),
                    parAllerRetour(static_cast<double>(f.Preemptions), 1.0, AR).c_str());
        if (f.Ident == AR.Pid)
        {
          principale = coeur;
          sommeilsPrincipale = f.Sommeils;
        }
        else if (f.Nom.rfind("connexions-", 0) == 0)
        {
          portees += coeur;
          porteeMax = std::max(porteeMax, coeur);
          sommeilsPortees += f.Sommeils;
        }
        else
          autres += coeur;
      }
      char t[256];
      std::snprintf(t, sizeof t,
                    " coeur_principale=%.3f coeur_portees=%.3f coeur_portee_max=%.3f coeur_autres=%.3f "
                    "sommeils_principale=%s sommeils_portees=%s",
                    principale, portees, porteeMax, autres,
                    parAllerRetour(static_cast<double>(sommeilsPrincipale), 1.0, AR).c_str(),
                    parAllerRetour(static_cast<double>(sommeilsPortees), 1.0, AR).c_str());
      fils = t;
    }
    const std::string coeurEcho = AR.Cpu.Echo >= 0 ? std::to_string(AR.Cpu.Echo / AR.Secondes) : std::string("-");
    // One line for scripts: CPU seconds per 100,000 round trips, system calls per round trip,
    // shares of a core.
    std::printf("RESULTAT cas=%s connexions=%d allers_retours=%zu debit=%.1f p50=%.1f p99=%.1f cpu_processus=%s "
                "cpu_echo=%s appels_processus=%s appels_echo=%s cpu_clients=%s coeur_echo=%s%s\n",
                ACle, p.Connexions, AR.Latences.size(), debit(AR), Centile(AR.Latences, 0.50),
                Centile(AR.Latences, 0.99), cpuP.c_str(), cpuE.c_str(), appP.c_str(), appE.c_str(), cpuC.c_str(),
                coeurEcho.c_str(), fils.c_str());
  };
  // The tool's own share: its clients must not take the cores the server side needs.
  auto outil = [&](const char* ANom, const TMesure& AR) {
    if (AR.CpuClients < 0 || AR.CpuClientsMiseEnRoute < 0 || AR.Secondes <= 0) return;
    std::printf("clients de l'outil %s: %.2f s de CPU en %.1f s de mise en route (%.2f cœur), %.2f s en %.1f s de "
                "mesure (%.2f cœur)\n",
                ANom, AR.CpuClientsMiseEnRoute, AR.SecondesMiseEnRoute,
                AR.SecondesMiseEnRoute > 0 ? AR.CpuClientsMiseEnRoute / AR.SecondesMiseEnRoute : 0.0, AR.CpuClients,
                AR.Secondes, AR.CpuClients / AR.Secondes);
  };
  if (p.Relais) ligne("(a) via ponteral -svc", "relais", relais);
  if (p.Direct) ligne("(b) écho nu direct", "direct", direct);
  if (p.Proxy) ligne("(c) écho via mandataire", "proxy", proxy);
  if (p.Relais) outil("(a)", relais);
  if (p.Direct) outil("(b)", direct);
  if (p.Proxy) outil("(c)", proxy);
  if (relais.Ok && direct.Ok)
    std::printf("rapport (a)/(b): débit %.2f, p50 %.2f, p99 %.2f\n", debit(relais) / debit(direct),
                Centile(relais.Latences, 0.50) / Centile(direct.Latences, 0.50),
                Centile(relais.Latences, 0.99) / Centile(direct.Latences, 0.99));
  if (p.Inactifs > 0)
  {
    std::printf("inactifs: %d prêts en %.1f s, %d encore connectés à la fin, %d hosts serveur et %d heartbeats reçus\n",
                p.Inactifs, secondesOuverture, inactifsFin, hostsServeur, heartbeats);
    if (cpuOuverture >= 0)
      std::printf("CPU du relais pendant l'accueil des inactifs: %.2f s, %.0f µs par client; de l'outil (hors "
                  "simulateur): %.2f s\n",
                  cpuOuverture, 1e6 * cpuOuverture / p.Inactifs, cpuOutilOuverture);
    if (rssAvant > 0 && rssInactifs > 0)
      std::printf("RSS du relais: %ld Kio avant les inactifs, %ld Kio avec, %ld Kio après la mesure; "
                  "%.2f Kio par client inactif\n",
                  rssAvant, rssInactifs, rssFin, static_cast<double>(rssInactifs - rssAvant) / p.Inactifs);
  }
  else if (rssAvant > 0)
    std::printf("RSS du relais: %ld Kio avant la mesure, %ld Kio après\n", rssAvant, rssFin);
  if (p.Relais) std::printf("arrêt du relais (SIGTERM): statut %d en %.1f s\n", statutRelais, secondesArret);
  const bool relaisOk = !p.Relais || (relais.Ok && miseEnPlaceOk && statutRelais == 0);
  return relaisOk && (!p.Direct || direct.Ok) && (!p.Proxy || proxy.Ok) ? 0 : 1;
}
