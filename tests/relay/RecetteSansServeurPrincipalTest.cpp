// The recipe in docs/operations.md to watch a relay work without a main server, step by step
// with the built programs: the main-server simulator gives the relay an account and prints its
// settings node, the relay (ponteral -svc, in an isolated home) links and logs in with it,
// and the client-program simulator's echo comes back through the relay. The recipe's
// fixed ports become free loopback ports, with no multicast group (the listening node).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/framework/application/ProcessusLance.h"
#include "tests/support/RelaisSousEssai.h"
#include "tools/LiaisonSimulee.h"

namespace
{
using Horloge = std::chrono::steady_clock;

class RecetteSansServeurPrincipal : public EnvironnementIsole
{
protected:
  void TearDown() override
  {
    FLances.Tuer();
    EnvironnementIsole::TearDown();
  }

  Processus Lancer(std::vector<std::string> AArguments, bool ASortie)
  {
    return FLances.Lancer(std::move(AArguments), ProcessusLances::EnvironnementIsole(FRacine), ASortie);
  }

  // What AProcessus writes until a whole line holding AMotif, at most ADelaiMs.
  static std::string LireJusqua(Processus& AProcessus, const std::string& AMotif, int ADelaiMs)
  {
    std::string texte;
    essai::AttendreQue([&] {
      const auto p = texte.find(AMotif);
      return p != std::string::npos && texte.find('\n', p) != std::string::npos;
    }, ADelaiMs, [&] { ProcessusLances::LireDisponible(AProcessus.Sortie, texte, 50); });
    return texte;
  }

  static std::string Ligne(const std::string& ATexte, const std::string& AMotif)
  {
    const auto p = ATexte.find(AMotif);
    if (p == std::string::npos) return {};
    const auto debut = ATexte.rfind('\n', p);
    const auto fin = ATexte.find('\n', p);
    const std::size_t d = debut == std::string::npos ? 0 : debut + 1;
    return ATexte.substr(d, fin - d);
  }

  // Whether a socket listens on 127.0.0.1:APort, from the system's table.
  static bool EcouteSurBouclage(std::uint16_t APort)
  {
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", APort);
    std::ifstream f("/proc/net/tcp");
    std::string ligne;
    while (std::getline(f, ligne))
    {
      std::istringstream champs(ligne);
      std::string numero, adresse, distante, etat;
      if (champs >> numero >> adresse >> distante >> etat && adresse == local && etat == "0A") return true;
    }
    return false;
  }

  ProcessusLances FLances;
  essai::RelaisSousEssai FRelaisSousEssai{FLances};
};
}  // namespace

TEST_F(RecetteSansServeurPrincipal, LeClientSimuleObtientLEchoAuTraversDuRelais)
{
  // 1. The main-server simulator with an account for the relay: it prints the node.
  Processus simulateur = Lancer({KV_SIMULATEUR_SERVEUR_PRINCIPAL, "--port", "0", "--echo", "--duree", "60", "--compte-relais"}, true);
  const std::string sortie = LireJusqua(simulateur, "</PARAMETRESSERVICENT>", 10000);
  const std::string noeud = Ligne(sortie, "<PARAMETRESSERVICENT");
  ASSERT_NE(noeud, "") << sortie;
  EXPECT_NE(noeud.find("<ADRESSEIPSERVEUR>127.0.0.1</ADRESSEIPSERVEUR>"), std::string::npos) << noeud;
  EXPECT_NE(noeud.find("<LOGIN>"), std::string::npos) << noeud;
  EXPECT_NE(noeud.find("<EMPREINTENUMERIQUE>"), std::string::npos) << noeud;

  // 2. The relay's config.xcfg: that node alone, beside the listening one of a test.
  const std::uint16_t portRelais = PortLibre(SOCK_STREAM);
  Ecrire(Chemin("XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg"),
         "<ROOT>\n" + noeud + "\n"
         "<ParametresConnexionServeur VERSION=\"2\"><PortTCP>" + std::to_string(portRelais) +
         "</PortTCP><AdresseEcoute>127.0.0.1</AdresseEcoute><ServeurSignalementUdp><EcouterIpV4>true</EcouterIpV4>"
         "<JoindreGroupeMulticastV4>false</JoindreGroupeMulticastV4><EcouterIpV6>false</EcouterIpV6><PortUdp>" +
         std::to_string(PortLibre(SOCK_DGRAM)) + "</PortUdp></ServeurSignalementUdp></ParametresConnexionServeur>\n</ROOT>\n");

  // 3. The relay: it listens for programs once linked and logged in (seen without
  // connecting, so that the client below is its first program).
  Processus relais = FRelaisSousEssai.Lancer(FRacine, {.Notification = false});
  ASSERT_TRUE(essai::AttendreQue([&] { return EcouteSurBouclage(portRelais); }, 20000, 100))
      << "the relay never listened: no link or no login with the printed account";

  // 4. The client program's echo, and what the recipe says it prints.
  Processus client = Lancer({KV_SIMULATEUR_CLIENT, "--port", std::to_string(portRelais), "--ordre", "bonjour", "--duree", "2"}, true);
  std::string texte;
  EXPECT_EQ(ProcessusLances::Attendre(client, &texte), 0) << texte;
  EXPECT_EQ(texte, "direct 1, serveur de données 1001\nhosts serveur 2, messages 3\nréponse : bonjour\n");

  // The relay stops cleanly.
  ASSERT_EQ(::kill(relais.Pid, SIGTERM), 0);
  EXPECT_EQ(ProcessusLances::Attendre(relais), 0);
}
