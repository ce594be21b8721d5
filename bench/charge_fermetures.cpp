// Closing many idle client programs of the relay at once, on loopback. For each count N
// asked, a relay started here in a temporary home (logged in to the main-server
// simulator) takes N client programs that connect, take their identifiers, send their
// host record and declare their endpoint, then stay silent; all N then close together.
// Measured from the first close to the last of the N disconnection notices and N
// withdrawals the relay sends the main server: the relay's CPU time (the run time of
// all its threads) and the wall time, both per closed program. A close that walked
// every connection would cost ten times more per program at 10,000 than at 1,000.
// The greeting before (connect, identifiers, host record, declaration passed on to the
// main server) is timed too, per program, with the relay's CPU: a walk per new
// subscription would make it grow with the count.
//
//   charge_fermetures [--clients N[,N...]] [--repetitions R] [--ponteral CHEMIN] [--pause-avant-fermeture MS]
//
// The pause leaves time to attach a profiler to the relay (its process id is printed)
// once the programs are ready and before they close.
// Pin it (the relay inherits the affinity) to compare runs: taskset -c 2 charge_fermetures
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/ClientsInactifs.h"
#include "tools/CompteRelaisSimule.h"
#include "tools/LiaisonSimulee.h"
#include "tools/RelaisCharge.h"
#include "tools/ServeurPrincipalSimule.h"
#include "tools/SimulateurServeurPrincipal.h"

namespace
{
using Horloge = std::chrono::steady_clock;

struct TMesureFermeture
{
  bool Ok = false;
  double SecondesMiseEnPlace = 0;
  double CpuMiseEnPlace = 0;     // the relay's CPU seconds while the programs were greeted
  double SecondesFermeture = 0;  // wall
  double CpuFermeture = 0;       // the relay's CPU seconds
};

// CPU seconds of every thread of a process so far, to the nanosecond (the scheduler's
// run time of each thread, /proc/<pid>/task/*/schedstat); the 10 ms ticks of
// /proc/<pid>/stat would blur a thousand closes. -1 when unreadable.
double SecondesCpuFinesProcessus(pid_t APid)
{
  std::error_code ec;
  double total = 0;
  bool lu = false;
  for (const auto& fil : std::filesystem::directory_iterator("/proc/" + std::to_string(APid) + "/task", ec))
  {
    std::ifstream f(fil.path() / "schedstat");
    unsigned long long ns = 0;
    if (f >> ns)
    {
      total += static_cast<double>(ns) * 1e-9;
      lu = true;
    }
  }
  return lu ? total : SecondesCpuProcessus(APid);
}

double Depuis(Horloge::time_point AT0) { return std::chrono::duration<double>(Horloge::now() - AT0).count(); }

TMesureFermeture Mesurer(const std::string& AChemin, int AClients, int APauseMs)
{
  TMesureFermeture r;
  TSimulateurServeurPrincipal simulateur;
  TServeurPrincipalSimule principal{simulateur};
  const TCompteRelaisSimule compte = AjouterCompteRelais(principal);
  if (!simulateur.Demarrer())
  {
    std::fprintf(stderr, "simulateur: écoute impossible\n");
    return r;
  }
  const std::uint16_t portTcp = PortLibre(SOCK_STREAM);
  TRelais relais;
  TClientsInactifs clients;
  if (!relais.Lancer(AChemin, portTcp, NoeudParametresServiceNT("127.0.0.1", simulateur.Port(), compte), false))
  {
    std::fprintf(stderr, "relais: lancement impossible\n");
    return r;
  }
  const pid_t pid = relais.Pid();
  // The waits below sleep on the simulator's records, the clients' counts waking them too.
  clients.SurChangement = [&] { simulateur.Signaler(); };
  if (!simulateur.AttendreQue([&] { return simulateur.IdentRelais() != 0; }, 15000))
  {
    std::fprintf(stderr, "relais: pas de liaison au serveur principal\n");
    return r;
  }
  if (!simulateur.AttendreQue([&] { return Ecoute(portTcp); }, 15000))
  {
    std::fprintf(stderr, "relais: le port des programmes ne s'ouvre pas\n");
    return r;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // Ready: every program declared and its endpoint passed on to the main server.
  const auto t0 = Horloge::now();
  const double cpuAvantMiseEnPlace = SecondesCpuFinesProcessus(pid);
  const std::size_t declaresAvant = simulateur.NbDeclaresRecus();
  if (!clients.Ouvrir(portTcp, AClients, true)) return r;
  const bool prets = simulateur.AttendreQue(
      [&] {
        return clients.Perdus() > 0 || (clients.Declares() == AClients &&
                                        simulateur.NbDeclaresRecus() >= declaresAvant + static_cast<std::size_t>(AClients));
      },
      60000 + 100 * AClients);
  r.SecondesMiseEnPlace = Depuis(t0);
  r.CpuMiseEnPlace = SecondesCpuFinesProcessus(pid) - cpuAvantMiseEnPlace;
  if (!prets || clients.Perdus() > 0)
  {
    std::fprintf(stderr, "clients: %d identifiés, %d déclarés, %d perdus sur %d en %.1f s\n", clients.Identifies(),
                 clients.Declares(), clients.Perdus(), AClients, r.SecondesMiseEnPlace);
    return r;
  }
  // Let the relay settle: its answers to the last declarations, the server host records.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  if (APauseMs > 0)
  {
    std::fprintf(stderr, "relais %d prêt avec %d programmes; fermeture dans %d ms\n", static_cast<int>(pid), AClients,
                 APauseMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(APauseMs));
  }

  const std::size_t noticesAvant = simulateur.NbDeconnexionsPasserelle();
  const std::size_t retraitsAvant = simulateur.NbRetraitsRecus();
  const double cpuAvant = SecondesCpuFinesProcessus(pid);
  const auto debut = Horloge::now();
  clients.Fermer();
  const bool fini = simulateur.AttendreQue(
      [&] {
        return simulateur.NbDeconnexionsPasserelle() >= noticesAvant + static_cast<std::size_t>(AClients) &&
               simulateur.NbRetraitsRecus() >= retraitsAvant + static_cast<std::size_t>(AClients);
      },
      60000 + 100 * AClients);
  r.SecondesFermeture = Depuis(debut);
  r.CpuFermeture = SecondesCpuFinesProcessus(pid) - cpuAvant;
  if (!fini)
  {
    std::fprintf(stderr, "fermeture: %zu avis de déconnexion et %zu retraits sur %d en %.1f s\n",
                 simulateur.NbDeconnexionsPasserelle() - noticesAvant, simulateur.NbRetraitsRecus() - retraitsAvant,
                 AClients, r.SecondesFermeture);
    return r;
  }
  r.Ok = relais.Arreter(10000 + 10 * AClients) == 0;
  if (!r.Ok) std::fprintf(stderr, "relais: arrêt en échec\n");
  simulateur.Arreter();
  return r;
}

std::vector<int> Comptes(const char* ATexte)
{
  std::vector<int> r;
  std::stringstream s(ATexte);
  std::string t;
  while (std::getline(s, t, ','))
    if (const int n = std::atoi(t.c_str()); n > 0) r.push_back(std::min(n, 30000));
  return r;
}
}  // namespace

int main(int argc, char** argv)
{
  std::vector<int> comptes = {1000, 10000};
  int repetitions = 1;
  int pauseMs = 0;
  std::string chemin = KV_PONTERAL;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--clients") == 0) comptes = Comptes(argv[i + 1]);
    else if (std::strcmp(argv[i], "--repetitions") == 0) repetitions = std::clamp(std::atoi(argv[i + 1]), 1, 20);
    else if (std::strcmp(argv[i], "--ponteral") == 0) chemin = argv[i + 1];
    else if (std::strcmp(argv[i], "--pause-avant-fermeture") == 0) pauseMs = std::clamp(std::atoi(argv[i + 1]), 0, 60000);
  if (comptes.empty()) return 2;
  // Here the client sockets; in the relay the same and its own; it inherits the limit.
  const int plus = *std::max_element(comptes.begin(), comptes.end());
  if (!MonterLimiteDescripteurs(static_cast<rlim_t>(plus) + 256)) return 1;

  bool ok = true;
  std::printf("%8s %14s %12s %12s %16s %16s\n", "clients", "mise en place s", "fermeture s", "CPU relais s",
              "CPU µs/client", "durée µs/client");
  std::vector<double> parClient(comptes.size(), 0);
  // Greeting (set-up) wall time per program, each run, by count.
  std::vector<std::vector<double>> accueils(comptes.size());
  for (std::size_t c = 0; c < comptes.size(); ++c)
  {
    std::vector<double> mesures;
    for (int k = 0; k < repetitions; ++k)
    {
      const TMesureFermeture r = Mesurer(chemin, comptes[c], pauseMs);
      if (!r.Ok)
      {
        std::printf("%8d échec\n", comptes[c]);
        ok = false;
        continue;
      }
      const double n = comptes[c];
      std::printf("%8d %14.1f %12.3f %12.3f %16.1f %16.1f\n", comptes[c], r.SecondesMiseEnPlace, r.SecondesFermeture,
                  r.CpuFermeture, r.CpuFermeture * 1e6 / n, r.SecondesFermeture * 1e6 / n);
      std::printf("RESULTAT clients=%d cpu_us_par_client=%.1f duree_us_par_client=%.1f mise_en_place_s=%.1f "
                  "mise_en_place_us_par_client=%.1f cpu_mise_en_place_us_par_client=%.1f\n",
                  comptes[c], r.CpuFermeture * 1e6 / n, r.SecondesFermeture * 1e6 / n, r.SecondesMiseEnPlace,
                  r.SecondesMiseEnPlace * 1e6 / n, r.CpuMiseEnPlace * 1e6 / n);
      std::fflush(stdout);
      mesures.push_back(r.CpuFermeture * 1e6 / n);
      accueils[c].push_back(r.SecondesMiseEnPlace * 1e6 / n);
    }
    if (!mesures.empty())
    {
      std::sort(mesures.begin(), mesures.end());
      parClient[c] = mesures[mesures.size() / 2];
    }
  }
  if (comptes.size() >= 2 && parClient.front() > 0 && parClient.back() > 0)
    std::printf("rapport CPU par client (médianes) %d / %d: %.2f\n", comptes.back(), comptes.front(),
                parClient.back() / parClient.front());
  if (comptes.size() >= 2 && !accueils.front().empty() && !accueils.back().empty())
  {
    auto mediane = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    std::printf("rapport mise en place par client (médianes) %d / %d: %.2f\n", comptes.back(), comptes.front(),
                mediane(accueils.back()) / mediane(accueils.front()));
  }
  {
    std::ifstream f("/proc/loadavg");
    std::string charge;
    std::getline(f, charge);
    std::printf("charge de la machine (/proc/loadavg) à la fin: %s\n", charge.c_str());
  }
  return ok ? 0 : 1;
}
