// A console call to a relay: `ponteral -svc` started in an isolated HOME, the test console
// on its local socket, one call of a service open before login per iteration (the smallest
// answer the relay gives: the state of its users' base).
//   build/bench/bench_relay_console --benchmark_repetitions=10
// PONTERAL=<program> runs another build of the relay (a before/after comparison keeps a copy
// of both programs).
// What it measures is the administration channel's round trip: the proxy, the channel
// frame, the socket both ways, the relay's dispatch and guard.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "framework/core/AttenteBloquante.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Exceptions.h"
#include "framework/security/I_ServiceASAuthentification.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "platform/core/BoucleEvenements.h"
#include "tests/framework/transport/PortLibre.h"
#include "tests/support/RelaisSousEssai.h"
#include "tools/ConsoleEssai.h"

namespace
{
// HOME and the XDG folders in a temporary folder, removed at the end.
class TInstanceIsolee
{
public:
  TInstanceIsolee()
  {
    char m[] = "/tmp/kv-banc-relais-XXXXXX";
    if (::mkdtemp(m) == nullptr) return;
    Racine = m;
    ::setenv("HOME", Racine.c_str(), 1);
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
    {
      std::filesystem::create_directories(Racine + "/" + v);
      ::setenv(v, (Racine + "/" + v).c_str(), 1);
    }
    for (const char* v : {"RUNTIME_DIRECTORY", "STATE_DIRECTORY", "LOGS_DIRECTORY"}) ::unsetenv(v);
    // No main server, clients on a free loopback port, no discovery.
    const std::string config = Racine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg";
    std::filesystem::create_directories(std::filesystem::path(config).parent_path());
    std::ofstream(config) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n"
                             "<PARAMETRESSERVICENT VERSION=\"1\"><ADRESSEIPSERVEUR></ADRESSEIPSERVEUR><PORTTCPSERVEUR>0"
                             "</PORTTCPSERVEUR></PARAMETRESSERVICENT>\n"
                             "<ParametresConnexionServeur VERSION=\"2\"><PortTCP>"
                          << outils::PortLibre()
                          << "</PortTCP><AdresseEcoute>127.0.0.1</AdresseEcoute><ServeurSignalementUdp><EcouterIpV4>false"
                             "</EcouterIpV4><EcouterIpV6>false</EcouterIpV6></ServeurSignalementUdp>"
                             "</ParametresConnexionServeur>\n</ROOT>\n";
  }
  ~TInstanceIsolee()
  {
    std::error_code e;
    if (!Racine.empty()) std::filesystem::remove_all(Racine, e);
  }
  std::string Racine;
};

bool SocketOuvert(const std::string& ARacine)
{
  std::error_code e;
  for (auto i = std::filesystem::recursive_directory_iterator(ARacine + "/XDG_RUNTIME_DIR", e);
       !e && i != std::filesystem::end(i); i.increment(e))
    if (i->is_socket()) return true;
  return false;
}

void BM_AppelConsoleRelais(benchmark::State& AEtat)
{
  TInstanceIsolee instance;
  if (instance.Racine.empty())
  {
    AEtat.SkipWithError("no temporary folder");
    return;
  }
  auto boucle = CreerBoucleAsio();
  TRef<IAttente> attente = NouveauRef<TAttenteBloquante>(true, boucle.get());
  auto memoire = NouveauRef<TMemorisationJetonLogin>(0);
  TSingletonDictionnaireExtensions::AjouterExtension(IMemorisationJetonLogin::IID, TRef<IMemorisationJetonLogin>(memoire.get()));
  {
    ProcessusLances lances;
    essai::RelaisSousEssai relais(lances);
    essai::LancementRelais options;
    if (const char* programme = ::getenv("PONTERAL")) options.Programme = programme;
    relais.Lancer(instance.Racine, options);
    std::unique_ptr<TConsoleEssai> console;
    std::string erreur = "the relay did not say it was ready";
    // The servers list is written before the local socket opens.
    if (relais.AttendrePret())
    {
      erreur = "the relay's local socket did not open";
      if (essai::AttendreQue([&] { return !relais.Tube().empty() && SocketOuvert(instance.Racine); }, 30000))
      {
        erreur = "the relay's endpoint was not seen";
        console = TConsoleEssai::SurTube(attente.get(), relais.Tube());
        if (!console->Connecter(30000)) console.reset();
      }
    }
    TRef<IServiceASAuthentification> service = console ? console->Service<IServiceASAuthentification>() : nullptr;
    if (!service)
      AEtat.SkipWithError(erreur.c_str());
    else
      try
      {
        if (service->BaseUtilisateursPrete() != EBUP_NonConnecte) AEtat.SkipWithError("unexpected state of the users' base");
        else
          for (auto _ : AEtat) benchmark::DoNotOptimize(service->BaseUtilisateursPrete());
      }
      catch (const Exception& e)
      {
        AEtat.SkipWithError(e.Message().c_str());
      }
    service = nullptr;
    console.reset();
    lances.Tuer();
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IMemorisationJetonLogin::IID);
}
BENCHMARK(BM_AppelConsoleRelais)->UseRealTime()->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
