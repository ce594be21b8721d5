// Main-server simulator for manual runs against a relay on loopback:
//   simulateur_serveur_principal [--port P] [--echo] [--duree S] [--version A.B.C.D] [--compte-relais]
//                                [--udp U] [--base NOM]
// It declares its endpoint to the relay and serves the echo call on it; with --echo the
// other network orders on the relay's identifier go back with source and target swapped;
// --version sets the version its host record announces. It serves the main server's login
// services; --compte-relais gives a relay an account and prints, after the port, the
// PARAMETRESSERVICENT node that links the relay to it with that account (its fingerprint
// is made at each start: the node goes in the relay's config.xcfg each time). --udp answers
// the console's presence requests on loopback port U (0: the system's choice, printed as
// "udp U") with its host record, naming the base --base.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tools/CompteRelaisSimule.h"
#include "tools/RepondeurAnnonceServeur.h"
#include "tools/ServeurPrincipalSimule.h"
#include "tools/SimulateurServeurPrincipal.h"

int main(int argc, char** argv)
{
  long port = 0, duree = 60;
  long udp = -1;
  std::string base;
  bool echo = false, compteRelais = false;
  TypeVersion version{1, 0, 0, 0};
  for (int i = 1; i < argc; ++i)
  {
    if (!std::strcmp(argv[i], "--port") && i + 1 < argc) port = std::atol(argv[++i]);
    else if (!std::strcmp(argv[i], "--duree") && i + 1 < argc) duree = std::atol(argv[++i]);
    else if (!std::strcmp(argv[i], "--echo")) echo = true;
    else if (!std::strcmp(argv[i], "--compte-relais")) compteRelais = true;
    else if (!std::strcmp(argv[i], "--udp") && i + 1 < argc) udp = std::atol(argv[++i]);
    else if (!std::strcmp(argv[i], "--base") && i + 1 < argc) base = argv[++i];
    else if (!std::strcmp(argv[i], "--version") && i + 1 < argc && !TypeVersion::TryDepuisChaine(argv[++i], version)) return 2;
  }
  if (port < 0 || port > 65535 || duree < 1 || duree > 86400 || udp > 65535) return 2;
  TSimulateurServeurPrincipal s;
  s.FEchoInverse = echo;
  s.AnnoncerVersion(version);
  // Served on the simulator's thread; a relay without an account is still answered.
  TServeurPrincipalSimule services{s};
  TCompteRelaisSimule compte;
  if (compteRelais) compte = AjouterCompteRelais(services);
  if (!s.Demarrer("127.0.0.1", static_cast<std::uint16_t>(port)))
  {
    std::fprintf(stderr, "écoute impossible\n");
    return 1;
  }
  std::printf("port %u\n", s.Port());
  TRepondeurAnnonceServeur repondeur;
  if (udp >= 0)
  {
    repondeur.DefinirHost(HostServeurPrincipalSimule(s.FProduit, version, "127.0.0.1", s.Port(), base));
    if (!repondeur.Demarrer("127.0.0.1", static_cast<std::uint16_t>(udp)))
    {
      std::fprintf(stderr, "écoute UDP impossible\n");
      return 1;
    }
  }
  if (compteRelais) std::printf("%s\n", NoeudParametresServiceNT("127.0.0.1", s.Port(), compte).c_str());
  // After the node, where the readers of the first lines do not look.
  if (udp >= 0) std::printf("udp %u\n", repondeur.Port());
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::seconds(duree));
  std::printf("hosts %zu, ordres %zu, départs %zu\n", s.HostsClients().size(), s.NbOrdresRecus(),
              s.DeconnexionsPasserelle().size());
  return 0;
}
