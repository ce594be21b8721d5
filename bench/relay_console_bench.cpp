// A console call to a relay: `ponteral -svc` started in an isolated HOME, the test console
// on its local socket (/0) or on its TCP listener on loopback (/1, opened by the machine's
// console logged in without password), one call of a service open before login per
// iteration (the smallest answer the relay gives: the state of its users' base).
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
#include <vector>

#include "framework/administration/I_ServiceASAdministrationDistance.h"
#include "framework/application/ImplInformationApplication.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Exceptions.h"
#include "framework/peers/AppelSansAttente.h"
#include "framework/security/I_ServiceASAuthentification.h"
#include "framework/security/UtilitaireInfoProtection.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "platform/core/BoucleEvenements.h"
#include "tools/PortLibre.h"
#include "tests/relay/login/PosteConsoleEssai.h"
#include "tests/support/RelaisSousEssai.h"
#include "tools/ConsoleEssai.h"
#include "tools/LoginConsoleEssai.h"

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

// The machine's console, logged in without password, opens the relay's TCP listener on
// loopback at APort; it stays connected for the listener's sake.
std::unique_ptr<TConsoleEssai> OuvrirTcp(IAttente* AAttente, const std::string& ATube, std::uint16_t APort)
{
  auto information = NouveauRef<TInformationApplication>("CONSORAL", PKV_MIRELTO, GAI_AdminZororo, TypeVersion{1, 0, 0, 0}, win64,
                                                         FRANCE, SEN_Aucune);
  TPosteEssai poste("poste1");
  TRef<IDOMDocument> identite = TUtilitaireInfoProtection::ConstruireInfoStd(information.get(), poste);
  auto locale = TConsoleEssai::SurTube(AAttente, ATube, identite.get());
  if (!locale->Connecter(30000) || !essai::LoguerConsoleSansMotDePasse(*locale).Reussi) return nullptr;
  TRef<IServiceASAdministrationDistance> admin = locale->Service<IServiceASAdministrationDistance>();
  locale->Appel(admin, &IServiceASAdministrationDistance::SetListeMasquesIpAutorisees,
                std::vector<TypeAdresseIP>{TypeAdresseIP("127.0.0.1")});
  locale->Appel(admin, &IServiceASAdministrationDistance::SetParametresAdministration, true, std::string("127.0.0.1"), APort);
  return locale;
}

// The console's round trip: range(0) the channel (0 local socket, 1 TCP); the call completes
// later, its answer awaited by turning the loop one step at a time.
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
    std::unique_ptr<TConsoleEssai> locale;
    std::unique_ptr<TConsoleEssai> console;
    std::string erreur = "the relay did not say it was ready";
    // The servers list is written before the local socket opens.
    if (relais.AttendrePret())
    {
      erreur = "the relay's local socket did not open";
      if (essai::AttendreQue([&] { return !relais.Tube().empty() && SocketOuvert(instance.Racine); }, 30000))
      {
        erreur = "the relay's endpoint was not seen";
        if (AEtat.range(0) == 0)
          console = TConsoleEssai::SurTube(attente.get(), relais.Tube());
        else
        {
          const std::uint16_t port = outils::PortLibre();
          locale = OuvrirTcp(attente.get(), relais.Tube(), port);
          if (locale) console = TConsoleEssai::SurTcp(attente.get(), "127.0.0.1", port);
          else erreur = "the machine's console did not open TCP";
        }
        if (console && !console->Connecter(30000)) console.reset();
      }
    }
    TRef<IServiceASAuthentification> service = console ? console->Service<IServiceASAuthentification>() : nullptr;
    if (!service)
      AEtat.SkipWithError(erreur.c_str());
    else
      try
      {
        if (console->Appel(service, &IServiceASAuthentification::BaseUtilisateursPrete) != EBUP_NonConnecte)
          AEtat.SkipWithError("unexpected state of the users' base");
        else
          for (auto _ : AEtat)
          {
            bool fini = false;
            AppelSansAttente(service, &IServiceASAuthentification::BaseUtilisateursPrete)
                .Puis([&](TReponseAppel<TypeEtatBaseUtilisateurPrete>& R) {
                  fini = true;
                  benchmark::DoNotOptimize(R.Reussi());
                });
            while (!fini) boucle->ExecuterUnPas(10);
          }
      }
      catch (const Exception& e)
      {
        AEtat.SkipWithError(e.Message().c_str());
      }
    service = nullptr;
    console.reset();
    locale.reset();
    lances.Tuer();
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IMemorisationJetonLogin::IID);
}
BENCHMARK(BM_AppelConsoleRelais)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
