// Load test of the relay on loopback, in one run: N client programs each keep one
// enciphered network order in flight (a) through a relay started here in a temporary
// home, linked to the main-server simulator that answers each order to its source
// with the GUIDs swapped; (b) against a bare echo endpoint over the same frame codec
// (the simulator takes a single link, not client programs). Bounded by an order
// count and a duration per case; prints round trips per second and latency.
//
//   charge_relais [--connexions N] [--trames M] [--taille OCTETS] [--duree S] [--ponteral CHEMIN]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/peers/ChiffreurCommunication.h"
#include "framework/transport/CommunicationTcpServeur.h"
#include "tools/ProprietaireTcpFonctions.h"
#include "framework/transport/EnvoiHost.h"
#include "framework/transport/I_Chiffreur.h"
#include "framework/transport/KvZororo.h"
#include "platform/core/BoucleEvenements.h"
#include "tools/LiaisonSimulee.h"
#include "tools/SimulateurServeurPrincipal.h"

namespace
{
using Horloge = std::chrono::steady_clock;
constexpr std::int32_t DRAPEAUX = 0x100;  // default channel key
const TGUID GUID_SERVEUR = TGUID::Depuis("{66666666-7777-8888-9999-AAAAAAAAAAAA}");

struct TParametres
{
  int Connexions = 8;
  long Trames = 1000000;
  std::size_t Taille = 1024;
  long Duree = 5;
};

struct TResultat
{
  std::vector<double> Latences;  // µs
  double Secondes = 0;
  bool Ok = false;
};

long Argument(int argc, char** argv, const char* ANom, long ADefaut)
{
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], ANom) == 0) return std::atol(argv[i + 1]);
  return ADefaut;
}

TGUID GuidClient(int AIndice)
{
  char t[64];
  std::snprintf(t, sizeof t, "{11111111-2222-3333-4444-%012X}", AIndice + 1);
  return TGUID::Depuis(t);
}

// One client program: waits for its direct identifier (sends its host record when
// AEnvoyerHost), then round trips until the shared deadline or order budget.
void Client(int AIndice, std::uint16_t APort, bool AEnvoyerHost, const TBytes& AChiffre, std::atomic<int>& APrets,
            std::atomic<bool>& ADepart, std::atomic<long>& ABudget, const std::atomic<Horloge::rep>& ALimite, std::mutex& AVerrou,
            TResultat& AResultat, std::atomic<bool>& AEchec)
{
  const TGUID moi = GuidClient(AIndice);
  TLiaisonSimulee l;
  auto echouer = [&](const char* AQuoi) {
    std::fprintf(stderr, "client %d: %s\n", AIndice, AQuoi);
    AEchec = true;
    ++APrets;
  };
  if (!l.Connecter("127.0.0.1", APort)) return echouer("connexion impossible");
  std::int32_t direct = 0;
  const auto finAttente = Horloge::now() + std::chrono::seconds(10);
  while (direct == 0 && l.Ouverte() && Horloge::now() < finAttente)
    if (auto o = l.Lire(100))
      if (o->Ordre == CM_ENVOYER_IDENT_CONNEXION && LireIdentsConnexion(o->Parametres()).IdentLocal == 0)
        direct = o->IdentConnexion;
  if (direct == 0) return echouer("pas d'identifiant");
  if (AEnvoyerHost)
  {
    TEnvoiHostClient h;
    h.FGenreProduit = PKV_MIRELTO;
    h.FGenreApplication = GAI_Client;
    h.FNomApplication = "Client de charge";
    h.FVersion = {1, 0, 0, 0};
    h.FStrVersion = h.FVersion.EnChaine();
    h.FHost = "poste-charge";
    h.FIdPoste = "{}";
    TBytes octets;
    h.Serialiser(VHC_HostClient, octets);
    l.EnvoyerOrdre(direct, CM_ENVOYER_HOST, octets);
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
  for (int i = 0; i < 20 && !chaud; ++i) chaud = allerRetour(500);
  if (!chaud) return echouer("pas de réponse à l'ordre d'essai");
  ++APrets;

  for (int i = 0; i < 8000 && !ADepart; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const Horloge::time_point limite{Horloge::duration(ALimite.load())};
  std::vector<double> latences;
  latences.reserve(1 << 16);
  while (ADepart && !AEchec && Horloge::now() < limite && ABudget.fetch_sub(1) > 0)
  {
    const auto t0 = Horloge::now();
    if (!allerRetour(5000)) return echouer("réponse perdue");
    latences.push_back(std::chrono::duration<double, std::micro>(Horloge::now() - t0).count());
  }
  std::lock_guard v(AVerrou);
  AResultat.Latences.insert(AResultat.Latences.end(), latences.begin(), latences.end());
}

TResultat Mesurer(const TParametres& AP, std::uint16_t APort, bool AEnvoyerHost)
{
  const TBytes clair(AP.Taille, 0x5A);
  const TBytes chiffre = ChiffreurCanalParDefaut()->Chiffrer(clair);
  TResultat r;
  std::atomic<int> prets{0};
  std::atomic<bool> depart{false}, echec{false};
  std::atomic<long> budget{AP.Trames};
  std::atomic<Horloge::rep> limite{Horloge::now().time_since_epoch().count()};
  std::mutex verrou;
  std::vector<std::thread> fils;
  for (int i = 0; i < AP.Connexions; ++i)
    fils.emplace_back([&, i] {
      try
      {
        Client(i, APort, AEnvoyerHost, chiffre, prets, depart, budget, limite, verrou, r, echec);
      }
      catch (const std::exception& e)
      {
        std::fprintf(stderr, "client %d: %s\n", i, e.what());
        echec = true;
      }
    });
  for (int i = 0; i < 3000 && prets < AP.Connexions; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto debut = Horloge::now();
  limite = (debut + std::chrono::seconds(AP.Duree)).time_since_epoch().count();
  if (prets < AP.Connexions) echec = true;
  depart = true;
  for (auto& f : fils) f.join();
  r.Secondes = std::chrono::duration<double>(Horloge::now() - debut).count();
  r.Ok = !echec && !r.Latences.empty();
  std::sort(r.Latences.begin(), r.Latences.end());
  return r;
}

// The relay in a temporary home, stopped with SIGTERM (killed after 10 s).
class TRelais
{
public:
  bool Lancer(const std::string& AChemin, std::uint16_t APortTcp, std::uint16_t APortServeur)
  {
    char modele[] = "/tmp/charge_relais.XXXXXX";
    if (!::mkdtemp(modele)) return false;
    FRacine = modele;
    const std::string dossier = FRacine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR";
    std::filesystem::create_directories(dossier);
    std::ofstream(dossier + "/config.xcfg")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n"
           "<PARAMETRESSERVICENT VERSION=\"1\"><ADRESSEIPSERVEUR>127.0.0.1</ADRESSEIPSERVEUR><PORTTCPSERVEUR>"
        << APortServeur
        << "</PORTTCPSERVEUR></PARAMETRESSERVICENT>\n"
           "<ParametresConnexionServeur VERSION=\"2\"><DeconnexionClientsTcpMuets>false</DeconnexionClientsTcpMuets>"
           "<PortTCP>"
        << APortTcp
        << "</PortTCP><AdresseEcoute>127.0.0.1</AdresseEcoute><ServeurSignalementUdp><EcouterIpV4>true</EcouterIpV4>"
           "<JoindreGroupeMulticastV4>false</JoindreGroupeMulticastV4><EcouterIpV6>false</EcouterIpV6><PortUdp>"
        << PortLibre(SOCK_DGRAM) << "</PortUdp></ServeurSignalementUdp></ParametresConnexionServeur>\n</ROOT>\n";
    std::vector<std::string> env = {"HOME=" + FRacine, "PATH=/usr/bin:/bin"};
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
      env.push_back(std::string(v) + "=" + FRacine + "/" + v);
    std::vector<std::string> args = {AChemin, "-svc"};
    FPid = ::fork();
    if (FPid == 0)
    {
      const int nul = ::open("/dev/null", O_WRONLY);
      ::dup2(nul, 1);
      ::dup2(nul, 2);
      std::vector<char*> a, e;
      for (auto& s : args) a.push_back(s.data());
      for (auto& s : env) e.push_back(s.data());
      a.push_back(nullptr);
      e.push_back(nullptr);
      ::execve(a[0], a.data(), e.data());
      ::_exit(127);
    }
    return FPid > 0;
  }
  // The exit status; -1 when it had to be killed.
  int Arreter()
  {
    if (FPid <= 0) return -1;
    ::kill(FPid, SIGTERM);
    int statut = 0, r = -1;
    for (int i = 0; i < 500; ++i)
      if (::waitpid(FPid, &statut, WNOHANG) == FPid)
      {
        r = WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
        break;
      }
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (r < 0)
    {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
    FPid = -1;
    return r;
  }
  ~TRelais()
  {
    Arreter();
    std::error_code ec;
    if (!FRacine.empty()) std::filesystem::remove_all(FRacine, ec);
  }

private:
  pid_t FPid = -1;
  std::string FRacine;
};

double Centile(const std::vector<double>& AV, double AP)
{
  return AV[std::min(AV.size() - 1, static_cast<std::size_t>(AP * static_cast<double>(AV.size())))];
}
}  // namespace

int main(int argc, char** argv)
{
  TParametres p;
  p.Connexions = static_cast<int>(std::clamp(Argument(argc, argv, "--connexions", 8), 1L, 256L));
  p.Trames = std::clamp(Argument(argc, argv, "--trames", 1000000), 1L, 10000000L);
  p.Taille = static_cast<std::size_t>(std::clamp(Argument(argc, argv, "--taille", 1024), 0L, 1L << 20));
  p.Duree = std::clamp(Argument(argc, argv, "--duree", 5), 1L, 120L);
  std::string chemin = KV_PONTERAL;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--ponteral") == 0) chemin = argv[i + 1];

  // (a) Through the relay.
  TResultat relais;
  int statutRelais = -1;
  {
    TSimulateurServeurPrincipal simulateur;
    simulateur.FEchoInverse = true;
    simulateur.FConserverOrdres = false;
    if (!simulateur.Demarrer())
    {
      std::fprintf(stderr, "simulateur: écoute impossible\n");
      return 1;
    }
    const std::uint16_t portTcp = PortLibre(SOCK_STREAM);
    TRelais r;
    if (!r.Lancer(chemin, portTcp, simulateur.Port()))
    {
      std::fprintf(stderr, "relais: lancement impossible\n");
      return 1;
    }
    if (!simulateur.AttendreQue([&] { return simulateur.IdentRelais() != 0; }, 15000))
      std::fprintf(stderr, "relais: pas de liaison au serveur principal\n");
    else
      relais = Mesurer(p, portTcp, true);
    statutRelais = r.Arreter();
    simulateur.Arreter();
  }

  // (b) Bare echo endpoint on its own loop, same codec and envelope work.
  TResultat direct;
  {
    auto boucle = CreerBoucleAsio();
    TGestionnaireInvocateursMultiples evenements(geiAbandonner);
    TCommunicationTcpServeur serveur(&evenements, *boucle);
    serveur.SetAdresseLocal("127.0.0.1");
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
    serveur.Activer();
    const std::uint16_t port = serveur.PortEcoute();
    std::thread fil([&] { boucle->Executer(); });
    direct = Mesurer(p, port, false);
    boucle->Poster([&] {
      serveur.Desactiver(MDA_Aucun);
      boucle->Arreter();
    });
    fil.join();
  }

  std::printf("connexions=%d charge=%zu o (chiffrée, enveloppe 44 o) durée max=%ld s, trames max=%ld\n", p.Connexions,
              p.Taille, p.Duree, p.Trames);
  std::printf("référence directe: écho nu sur le même codec de trames (le simulateur n'accepte qu'une liaison)\n");
  std::printf("%-28s %12s %10s %10s %10s %12s\n", "cas", "allers-ret.", "par s", "p50 µs", "p99 µs", "durée s");
  auto ligne = [](const char* ANom, const TResultat& AR) {
    if (!AR.Ok)
    {
      std::printf("%-28s échec\n", ANom);
      return;
    }
    std::printf("%-28s %12zu %10.0f %10.1f %10.1f %12.2f\n", ANom, AR.Latences.size(),
                static_cast<double>(AR.Latences.size()) / AR.Secondes, Centile(AR.Latences, 0.50),
                Centile(AR.Latences, 0.99), AR.Secondes);
  };
  ligne("(a) via ponteral -svc", relais);
  ligne("(b) écho nu direct", direct);
  if (relais.Ok && direct.Ok)
    std::printf("rapport débit (a)/(b)=%.2f, rapport p50 (a)/(b)=%.2f\n",
                (static_cast<double>(relais.Latences.size()) / relais.Secondes) /
                    (static_cast<double>(direct.Latences.size()) / direct.Secondes),
                Centile(relais.Latences, 0.50) / Centile(direct.Latences, 0.50));
  std::printf("arrêt du relais (SIGTERM): statut %d\n", statutRelais);
  return relais.Ok && direct.Ok && statutRelais == 0 ? 0 : 1;
}
