// The built relay program, started in an isolated home with a datagram socket
// standing in for the service manager, on loopback ports chosen at run time.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <pugixml.hpp>
#include <thread>

#include "framework/application/I_InformationApplication.h"
#include "framework/application/ModuleLangue.h"
#include "framework/peers/ChiffreurCommunication.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/transport/EnvoiHost.h"
#include "framework/transport/I_Chiffreur.h"
#include "framework/transport/KvZororo.h"
#include "framework/transport/MessageSignalement.h"
#include "framework/security/UtilitaireInfoProtection.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/TimeoutInterlocuteur.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "platform/core/BoucleEvenements.h"
#include "relay/login/ServiceSecuriteServeurTCP.h"
#include "relay/remoteadmin/GestionAdministrationADistance.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "tools/ConsoleEssai.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/framework/application/ProcessusLance.h"
#include "tests/support/RelaisSousEssai.h"
#include "tests/relay/remoteadmin/EcouteDeclarationEssai.h"
#include "tools/LiaisonSimulee.h"
#include "tools/NoticesDeconnexionSimulees.h"
#include "tools/RefusServiceProxiesSimule.h"
#include "tools/PairSimule.h"
#include "tools/SimulateurClient.h"
#include "tools/SimulateurServeurPrincipal.h"
#include "tools/ServeurPrincipalSimule.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace ponteral_test
{

namespace
{
constexpr int DELAI_MS = 10000;

bool Contient(const std::vector<TGUID>& AListe, const TGUID& AId)
{
  return std::find(AListe.begin(), AListe.end(), AId) != AListe.end();
}

// The payload of a status-0 response from ASource in exchange AEchange, when one came.
std::optional<TBytesPair> ReponseA(const TSimulateurClient& AClient, const TGUID& ASource, std::int32_t AEchange)
{
  for (const auto& m : AClient.MessagesRecus())
    if ((m.Autorisations & AUT_Reponse) && m.Source == ASource && m.Echange == AEchange && m.Cible == AClient.FIdInterlocuteur)
      return LireReponse(m.Corps);
  return std::nullopt;
}

// A status-1 response in exchange AEchange (its source whatever), when one came.
bool RefusA(const TSimulateurClient& AClient, std::int32_t AEchange)
{
  for (const auto& m : AClient.MessagesRecus())
    if ((m.Autorisations & AUT_Reponse) && m.Echange == AEchange && !m.Corps.empty() && m.Corps[0] == 1) return true;
  return false;
}

// A datagram to 127.0.0.1:APort and the answer, asked again every half second until one
// comes or DELAI_MS passes: the announce starts just after the programs' port opens, and a
// datagram sent before is lost.
std::optional<std::vector<std::uint8_t>> DemanderUdp(std::uint16_t APort)
{
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(APort);
  std::optional<std::vector<std::uint8_t>> r;
  // A console's presence request: the system's header, then its text.
  const char requete[] = "\x50Kovalin" "Demande présence serveur depuis Consoral 2023.1";
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(DELAI_MS);
  while (!r && std::chrono::steady_clock::now() < fin)
  {
    if (::sendto(s, requete, sizeof requete - 1, 0, reinterpret_cast<sockaddr*>(&a), sizeof a) != sizeof requete - 1) break;
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, 500) == 1)
    {
      std::vector<std::uint8_t> tampon(65536);
      const ssize_t n = ::recv(s, tampon.data(), tampon.size(), 0);
      if (n >= 0) r = std::vector<std::uint8_t>(tampon.begin(), tampon.begin() + n);
    }
  }
  ::close(s);
  return r;
}

class Ponteral : public EnvironnementIsole
{
protected:
  Processus Lancer(const std::vector<std::string>& AArguments, const std::string& AProgramme = KV_PONTERAL)
  {
    return FSousEssai.Lancer(FRacine, {.Arguments = AArguments, .Programme = AProgramme});
  }

  void TearDown() override
  {
    FLances.Tuer();
    EnvironnementIsole::TearDown();
  }

  static int Attendre(Processus& AProcessus, std::string* AErreur = nullptr)
  {
    return ProcessusLances::Attendre(AProcessus, AErreur);
  }

  // The relay's settings file: listening on loopback at APortTcp, announce on APortUdp
  // (IPv4 only, no group: loopback is enough), main server at AAdresse:APortServeur.
  void EcrireConfiguration(std::uint16_t APortTcp, std::uint16_t APortUdp, const std::string& AAdresse,
                           std::uint16_t APortServeur)
  {
    Ecrire(FRacine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg",
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n"
           "<PARAMETRESSERVICENT VERSION=\"1\"><ADRESSEIPSERVEUR>" + AAdresse + "</ADRESSEIPSERVEUR>"
           "<PORTTCPSERVEUR>" + std::to_string(APortServeur) + "</PORTTCPSERVEUR>" +
           (FLoginHexa.empty() ? std::string()
                               : "<LOGIN>" + FLoginHexa + "</LOGIN><EMPREINTENUMERIQUE>" + FEmpreinteHexa + "</EMPREINTENUMERIQUE>") +
           "</PARAMETRESSERVICENT>\n"
           "<ParametresConnexionServeur VERSION=\"2\"><DeconnexionClientsTcpMuets>false</DeconnexionClientsTcpMuets>"
           "<PortTCP>" + std::to_string(APortTcp) + "</PortTCP><AdresseEcoute>127.0.0.1</AdresseEcoute>"
           "<ServeurSignalementUdp><EcouterIpV4>true</EcouterIpV4><JoindreGroupeMulticastV4>false"
           "</JoindreGroupeMulticastV4><EcouterIpV6>false</EcouterIpV6><PortUdp>" + std::to_string(APortUdp) +
           "</PortUdp></ServeurSignalementUdp></ParametresConnexionServeur>\n</ROOT>\n");
  }

  static std::size_t Occurrences(const std::string& ATexte, const std::string& AMotif)
  {
    std::size_t n = 0;
    for (auto p = ATexte.find(AMotif); p != std::string::npos; p = ATexte.find(AMotif, p + 1)) ++n;
    return n;
  }

  ProcessusLances FLances;
  essai::RelaisSousEssai FSousEssai{FLances};
  // The relay's account on the main server, written with the link's settings once set.
  std::string FLoginHexa, FEmpreinteHexa;
  // The relay listens once linked and logged in.
  static ::testing::AssertionResult AttendreEcoute(std::uint16_t APort)
  {
    return essai::AttendreQue([APort] {
      const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(APort);
      const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      ::close(s);
      return ok;
    }, DELAI_MS, 50);
  }
  void Compte(TServeurPrincipalSimule& AServeur)
  {
    const std::uint32_t compte = AServeur.AjouterCompte("Relais", "relais.zororo", "secret du relais");
    FLoginHexa = TypeLoginChiffre::Create("relais.zororo").EnHexa();
    FEmpreinteHexa = AServeur.Empreinte(compte).EnHexa();
  }

  std::string Fichier(const std::string& ANom)
  {
    for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
      if (e.path().filename() == ANom) return Lire(e.path());
    return {};
  }

  // The operations journal in its own folder of "Journaux".
  std::string JournalOperations()
  {
    for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
      if (e.path().filename() == "JournalOperations.xml" && e.path().parent_path().filename() == "JournalOperations" &&
          e.path().parent_path().parent_path().filename() == "Journaux")
        return Lire(e.path());
    return {};
  }
};
}  // namespace

// Run from a network file system, the relay refuses to start and says why.
TEST_F(Ponteral, DepuisUnDisqueDistantRefuseDeDemarrer)
{
  EcrireConfiguration(PortLibre(SOCK_STREAM), PortLibre(SOCK_DGRAM), "", 0);
  Processus relais = Lancer({"-svc", "-DebugSimulerDistant"});
  EXPECT_NE(Attendre(relais), 0);
  const std::string journal = JournalOperations();
  const auto lancement = journal.find("<MESSAGE>Lancement du relais</MESSAGE>");
  const auto refus = journal.find("Exécution à distance interdite!");
  ASSERT_NE(refus, std::string::npos) << journal;
  EXPECT_LT(lancement, refus);
}

// As a service: READY once built, a second copy of the same context refused with
// its stop reason, STOPPING on SIGTERM and a clean end, both lines journalled.
TEST_F(Ponteral, ServiceDemarreEtSArretePropre)
{
  // No main server given: the link stays down and the journal says so once.
  EcrireConfiguration(PortLibre(SOCK_STREAM), PortLibre(SOCK_DGRAM), "", 0);
  Processus relais = Lancer({"-svc"});
  ASSERT_TRUE(FSousEssai.AttendrePret());

  Processus second = FSousEssai.Lancer(FRacine, {.Copie = true});
  EXPECT_EQ(Attendre(second), 12);

  ASSERT_EQ(::kill(relais.Pid, SIGTERM), 0);
  EXPECT_TRUE(FSousEssai.AttendreNotification("STOPPING=1"));
  EXPECT_EQ(Attendre(relais), 0);

  const std::string journal = JournalOperations();
  const auto lancement = journal.find("<MESSAGE>Lancement du relais</MESSAGE>");
  const auto arret = journal.find("<MESSAGE>Arrêt du relais</MESSAGE>");
  ASSERT_NE(lancement, std::string::npos) << journal;
  ASSERT_NE(arret, std::string::npos) << journal;
  EXPECT_LT(lancement, arret);
  EXPECT_EQ(Occurrences(journal, "Adresse du serveur principal non renseignée"), 1u) << journal;
}

// Client programs relayed to a simulated main server, discovery answered, the link's
// loss dropping the relayed programs, and a clean stop.
TEST_F(Ponteral, RelaieLesClientsVersLeServeurPrincipalEtRepondALaDecouverte)
{
  TSimulateurServeurPrincipal simulateur;
  TServeurPrincipalSimule principal{simulateur};
  Compte(principal);
  simulateur.FConserverOrdres = true;
  ASSERT_TRUE(simulateur.Demarrer());
  const std::uint16_t portTcp = PortLibre(SOCK_STREAM), portUdp = PortLibre(SOCK_DGRAM);
  EcrireConfiguration(portTcp, portUdp, "127.0.0.1", simulateur.Port());
  Processus relais = Lancer({"-svc"});
  ASSERT_TRUE(FSousEssai.AttendrePret());
  ASSERT_TRUE(simulateur.AttendreQue([&] { return simulateur.IdentRelais() != 0; }, DELAI_MS))
      << "the relay did not link to the main server";
  ASSERT_TRUE(AttendreEcoute(portTcp)) << "the relay did not listen once logged in\n" << Fichier("ponteralEtats.traces") << JournalOperations();

  // Discovery: the announce carries the relay's own port.
  const auto reponse = DemanderUdp(portUdp);
  ASSERT_TRUE(reponse.has_value()) << "no answer on the announce port";
  const auto charge = LireMessageSignalement(*reponse);
  ASSERT_TRUE(charge.has_value()) << "bad announce datagram";
  TEnvoiHostServeur annonce;
  ASSERT_TRUE(annonce.Deserialiser(*charge));
  EXPECT_EQ(annonce.FPortTCP, portTcp);
  EXPECT_EQ(annonce.FGenreApplication, GAI_Zororo);
  // The console's reader gives the same payload; any byte changed gives nothing.
  EXPECT_EQ(LireDatagrammeAnnonce(*reponse), *charge);
  for (std::size_t i = 0; i < reponse->size(); ++i)
  {
    auto change = *reponse;
    change[i] = static_cast<std::uint8_t>(change[i] + 1);
    EXPECT_TRUE(LireDatagrammeAnnonce(change).empty()) << "byte " << i;
  }

  TSimulateurClient client;
  ASSERT_TRUE(client.Connecter("127.0.0.1", portTcp));
  ASSERT_TRUE(client.AttendreQue([&] { return client.IdentDirect() != 0; }, DELAI_MS)) << "no identifiers";
  const std::int32_t n = client.IdentDirect();
  const std::int32_t m = simulateur.IdentDonne(n);
  ASSERT_NE(m, 0);
  EXPECT_EQ(client.Idents().IdentSrvDonnees, m);
  ASSERT_TRUE(simulateur.AttendreQue(
      [&] {
        for (const auto& h : simulateur.HostsClients())
          if (h.Ident == m && h.Relaye && h.Host.FHost == "poste-simule") return true;
        return false;
      },
      DELAI_MS))
      << "the client's host record did not reach the main server as relayed";

  // Main server to the program, under the relay's identifier.
  const std::vector<std::uint8_t> descente{1, 2, 3, 4, 5};
  simulateur.EnvoyerOrdreReseau(m, 0x400, descente);
  ASSERT_TRUE(client.AttendreQue([&] { return !client.OrdresRecus().empty(); }, DELAI_MS));
  EXPECT_EQ(client.OrdresRecus()[0].Ident, n);
  EXPECT_EQ(client.OrdresRecus()[0].Payload, descente);

  // Peers: the relay declares its side to the program, which declares its endpoint; that
  // reaches the main server, whose endpoint the program learns.
  const TGUID guidClient = client.FIdInterlocuteur;
  const TGUID guidServeur = simulateur.FIdInterlocuteur;
  ASSERT_TRUE(client.AttendreQue([&] { return Contient(client.Declares(), guidServeur); }, DELAI_MS))
      << "the main server's endpoint was not declared to the program";
  ASSERT_TRUE(simulateur.AttendreQue([&] { return Contient(simulateur.DeclaresRecus(), guidClient); }, DELAI_MS))
      << "the program's endpoint was not declared to the main server";

  // The program's call reaches the echo and its answer comes back.
  const TBytes valeur{'m', 'o', 'n', 't', 'e', 'e'};
  client.AppelerEcho(guidServeur, 7, valeur);
  ASSERT_TRUE(client.AttendreQue([&] { return ReponseA(client, guidServeur, 7).has_value(); }, DELAI_MS))
      << "the echo's answer did not come back to the program";
  EXPECT_EQ(*ReponseA(client, guidServeur, 7), ParametresEcho(valeur));
  EXPECT_EQ(simulateur.NbEchos(), 1u);

  client.Fermer();
  EXPECT_TRUE(simulateur.AttendreQue(
      [&] {
        const auto d = simulateur.DeconnexionsPasserelle();
        return std::find(d.begin(), d.end(), m) != d.end();
      },
      DELAI_MS))
      << "the main server was not told that the program left";
  EXPECT_TRUE(simulateur.AttendreQue([&] { return Contient(simulateur.RetraitsRecus(), guidClient); }, DELAI_MS))
      << "the program's endpoint was not withdrawn at the main server";

  TSimulateurClient second;
  ASSERT_TRUE(second.Connecter("127.0.0.1", portTcp));
  ASSERT_TRUE(second.AttendreQue([&] { return second.IdentDirect() != 0; }, DELAI_MS));
  simulateur.Arreter();
  EXPECT_TRUE(second.AttendreQue([&] { return !second.Ouvert(); }, DELAI_MS))
      << "losing the link did not drop the relayed program";

  ASSERT_EQ(::kill(relais.Pid, SIGTERM), 0);
  EXPECT_TRUE(FSousEssai.AttendreNotification("STOPPING=1"));
  EXPECT_EQ(Attendre(relais), 0);
  const std::string journal = JournalOperations();
  EXPECT_NE(journal.find("Mise en service du Zororo"), std::string::npos) << journal;

  // The connection trace, on by default, followed the programs and the client host record.
  const std::string trace = Fichier("EvenementsTCP.log");
  EXPECT_NE(trace.find("[00-00]Initialisation de la liste des clients connectés"), std::string::npos) << trace;
  // The two programs and the probe that waited for the relay to listen.
  EXPECT_EQ(Occurrences(trace, "[00-02]Connexion établie Canal:"), 3u) << trace;
  EXPECT_NE(trace.find("[05-00]Réception host client sur la connexion Canal:"), std::string::npos) << trace;
  EXPECT_NE(trace.find("[00-03]Connexion fermée Canal:"), std::string::npos) << trace;
}

// Two programs behind the relay: the second cannot speak for the first, by its identifier
// or by declaring it; a probe for an unknown identifier is answered with a withdrawal.
TEST_F(Ponteral, LesProgrammesNeParlentQuePourEuxMemes)
{
  TSimulateurServeurPrincipal simulateur;
  TServeurPrincipalSimule principal{simulateur};
  Compte(principal);
  ASSERT_TRUE(simulateur.Demarrer());
  const std::uint16_t portTcp = PortLibre(SOCK_STREAM);
  EcrireConfiguration(portTcp, PortLibre(SOCK_DGRAM), "127.0.0.1", simulateur.Port());
  Processus relais = Lancer({"-svc"});
  ASSERT_TRUE(FSousEssai.AttendrePret());
  ASSERT_TRUE(simulateur.AttendreQue([&] { return simulateur.IdentRelais() != 0; }, DELAI_MS));
  ASSERT_TRUE(AttendreEcoute(portTcp));
  const TGUID serveur = simulateur.FIdInterlocuteur;

  TSimulateurClient un, deux;
  deux.FIdInterlocuteur = TGUID::Parse("{22222222-2222-3333-4444-555555555555}");
  for (TSimulateurClient* c : {&un, &deux})
  {
    ASSERT_TRUE(c->Connecter("127.0.0.1", portTcp));
    ASSERT_TRUE(c->AttendreQue([&] { return Contient(c->Declares(), serveur); }, DELAI_MS));
    ASSERT_TRUE(simulateur.AttendreQue([&] { return Contient(simulateur.DeclaresRecus(), c->FIdInterlocuteur); }, DELAI_MS));
  }
  EXPECT_FALSE(Contient(deux.Declares(), un.FIdInterlocuteur)) << "programs are isolated from each other";

  // Program 2 calls under program 1's identifier: refused back to it, nothing reaches 1.
  deux.EnvoyerMessage({un.FIdInterlocuteur, serveur, 5, AUT_Requete | AUT_ChiffrementParDefaut,
                       CorpsRequete(IEchoSimule::IID, INDICE_ECHO_SIMULE, ParametresEcho(TBytes{1}))});
  ASSERT_TRUE(deux.AttendreQue([&] { return RefusA(deux, 5); }, DELAI_MS));
  // Program 2 declares program 1's identifier as its own: taken for nothing.
  deux.EnvoyerMessage({un.FIdInterlocuteur, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_DeclarationConnectes | AUT_ChiffrementParDefaut,
                       CorpsDeclaration(un.FIdInterlocuteur, 8)});
  // A probe for an identifier nobody has: withdrawn back.
  const TGUID inconnu = TGUID::Parse("{0BADF00D-0000-0000-0000-000000000000}");
  deux.EnvoyerMessage({TGUID{}, inconnu, 0, AUT_Controle | AUT_ChiffrementParDefaut, {}});
  ASSERT_TRUE(deux.AttendreQue([&] { return Contient(deux.Retraits(), inconnu); }, DELAI_MS)) << "the probe was not answered";

  // Program 1 keeps working, and got nothing meant for it through 2.
  un.AppelerEcho(serveur, 9, TBytes{4, 2});
  ASSERT_TRUE(un.AttendreQue([&] { return ReponseA(un, serveur, 9).has_value(); }, DELAI_MS));
  EXPECT_EQ(simulateur.NbEchos(), 1u) << "program 2's call under 1's identifier never reached the echo";
  // (Only the refusal of its own false call came back to 2 under 1's identifier.)
  for (const auto& m : deux.MessagesRecus())
    if (m.Cible == un.FIdInterlocuteur)
    {
      EXPECT_TRUE(m.Echange == 5 && !m.Corps.empty() && m.Corps[0] == 1);
    }
  EXPECT_FALSE(ReponseA(deux, serveur, 9).has_value());

  ASSERT_EQ(::kill(relais.Pid, SIGTERM), 0);
  EXPECT_EQ(Attendre(relais), 0);
}

// The listening port held by another program once the relay is logged in: the put in
// service fails, is journalled and said once, and is tried again every quarter of a
// minute; once the port is free the relay serves, without a restart.
TEST_F(Ponteral, PortOccupeRetenteLaMiseEnService)
{
  const int occupant = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t l = sizeof a;
  ASSERT_EQ(::bind(occupant, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(occupant, 1), 0);
  ::getsockname(occupant, reinterpret_cast<sockaddr*>(&a), &l);
  const std::uint16_t port = ntohs(a.sin_port);
  TSimulateurServeurPrincipal simulateur;
  TServeurPrincipalSimule principal{simulateur};
  Compte(principal);
  ASSERT_TRUE(simulateur.Demarrer());
  EcrireConfiguration(port, PortLibre(SOCK_DGRAM), "127.0.0.1", simulateur.Port());
  Processus relais = Lancer({"-svc"});
  ASSERT_TRUE(FSousEssai.AttendrePret());
  const auto echec = [&] { return JournalOperations().find("Échec de la mise en service du Zororo") != std::string::npos; };
  ASSERT_TRUE(simulateur.AttendreQue(echec, DELAI_MS)) << JournalOperations() << Fichier("ponteralEtats.traces");
  const std::string journal = JournalOperations();
  EXPECT_NE(journal.find("Impossible d'activer l'application sur le port TCP " + std::to_string(port)), std::string::npos)
      << journal;
  ::close(occupant);
  // The next attempt comes a quarter of a minute after the failure.
  EXPECT_TRUE(AttendreEcoute(port) || AttendreEcoute(port)) << Fichier("ponteralEtats.traces");
  ASSERT_EQ(::kill(relais.Pid, SIGTERM), 0);
  EXPECT_EQ(Attendre(relais), 0);
  const std::string trace = Fichier("ponteralEtats.traces");
  EXPECT_NE(trace.find("Passage de l'état EnEdition à ActiverZororo"), std::string::npos) << trace;
}

// Outside the service the program says how to run it, builds nothing and fails.
TEST_F(Ponteral, HorsServiceRefuse)
{
  Processus p = Lancer({});
  std::string erreur;
  EXPECT_EQ(Attendre(p, &erreur), 64);
  EXPECT_NE(erreur.find("lancez-le avec l'option -svc, sous systemd (systemctl start ponteral)"), std::string::npos) << erreur;
  EXPECT_NE(erreur.find("docs/operations.md"), std::string::npos) << erreur;
  EXPECT_EQ(JournalOperations(), "");
}

// No port given for the main server: the link goes to its usual port, not to port 0.
TEST_F(Ponteral, LiaisonSansPortVaAuPortHabituelDuServeurPrincipal)
{
  TSimulateurServeurPrincipal simulateur;
  TServeurPrincipalSimule principal{simulateur};
  Compte(principal);
  if (!simulateur.Demarrer("127.0.0.1", 49300)) GTEST_SKIP() << "port 49300 is taken on this machine";
  EcrireConfiguration(PortLibre(SOCK_STREAM), PortLibre(SOCK_DGRAM), "127.0.0.1", 0);
  Processus relais = Lancer({"-svc"});
  ASSERT_TRUE(FSousEssai.AttendrePret());
  EXPECT_TRUE(simulateur.AttendreQue([&] { return simulateur.IdentRelais() != 0; }, DELAI_MS))
      << "the relay did not link to the main server's usual port" << Fichier("ponteralEtats.traces") << JournalOperations();
  ASSERT_EQ(::kill(relais.Pid, SIGTERM), 0);
  EXPECT_EQ(Attendre(relais), 0);
}

// "ConfigReseau.ini" in the relay's data folder sizes its sockets: the link's receive
// buffer, which its client host record reports to the main server, is the one asked for.
TEST_F(Ponteral, ConfigReseauDimensionneLesTamponsDuLien)
{
  // What the system gives a socket asked for 100 KiB.
  const int essai = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int demande = 100 * 1024, obtenu = 0;
  socklen_t l = sizeof obtenu;
  ::setsockopt(essai, SOL_SOCKET, SO_RCVBUF, &demande, sizeof demande);
  ::getsockopt(essai, SOL_SOCKET, SO_RCVBUF, &obtenu, &l);
  ::close(essai);

  // A first start makes the data folder (where the journals go); the file is put there.
  TSimulateurServeurPrincipal simulateur;
  TServeurPrincipalSimule principal{simulateur};
  Compte(principal);
  ASSERT_TRUE(simulateur.Demarrer());
  const std::uint16_t portTcp = PortLibre(SOCK_STREAM), portUdp = PortLibre(SOCK_DGRAM);
  EcrireConfiguration(portTcp, portUdp, "", 0);
  {
    Processus premier = Lancer({"-svc"});
    ASSERT_TRUE(FSousEssai.AttendrePret());
    ASSERT_EQ(::kill(premier.Pid, SIGTERM), 0);
    ASSERT_EQ(Attendre(premier), 0);
  }
  std::filesystem::path donnees;
  for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
    if (e.path().filename() == "JournalOperations.xml") donnees = e.path().parent_path().parent_path().parent_path();
  ASSERT_FALSE(donnees.empty());
  Ecrire((donnees / "ConfigReseau.ini").string(), "[sockets]\r\nrcvbuf=100\r\n");

  EcrireConfiguration(portTcp, portUdp, "127.0.0.1", simulateur.Port());
  Processus relais = Lancer({"-svc"});
  ASSERT_TRUE(FSousEssai.AttendrePret());
  std::int32_t recu = -1;
  EXPECT_TRUE(simulateur.AttendreQue(
      [&] {
        for (const auto& h : simulateur.HostsClients())
          if (!h.Relaye && h.Ident == simulateur.IdentRelais()) recu = h.Host.FTailleBufferReception;
        return recu != -1;
      },
      DELAI_MS))
      << "no host record from the relay";
  EXPECT_EQ(recu, obtenu);

  // The main server's side reads the relay's identity document from its declaration.
  std::string info;
  EXPECT_TRUE(simulateur.AttendreQue(
      [&] {
        for (const std::string& i : simulateur.InfosProtectionRecues())
          if (!i.empty()) info = i;
        return !info.empty();
      },
      DELAI_MS));
  if (!info.empty())
  {
    const TRef<IDOMDocument> document = ChargerDocumentDom(info);
    TypeOptionsLancementExecutable options;
    const TRef<IInformationApplication> application = TUtilitaireInfoProtection::LireInfoApp(document.get(), options);
    EXPECT_EQ(application->Produit(), PKV_MIRELTO);
    EXPECT_EQ(application->GenreApplication(), GAI_Zororo);
    EXPECT_EQ(application->PaysDistribution(), FRANCE);
    EXPECT_EQ(application->Plateforme(), win64);
    EXPECT_FALSE(application->Version().Numeros.empty());
    TGUID machine;
    EXPECT_TRUE(TUtilitaireInfoProtection::TryGetIDBlackListage(document.get(), machine)) << info;
    std::string affaibli;
    EXPECT_TRUE(TUtilitaireInfoProtection::TryLireNoeudTexte(TUtilitaireInfoProtection::GetDOMNodeSelect(document.get()),
                                                             "IDAffaibli", affaibli));
    EXPECT_EQ(affaibli.size(), 32u);
    std::string ligne;
    EXPECT_TRUE(TUtilitaireInfoProtection::TryLireNoeudTexte(TUtilitaireInfoProtection::GetDOMNodeSelect(document.get()),
                                                             "LigneDeCommande", ligne));
    EXPECT_NE(ligne.find("-svc"), std::string::npos) << ligne;
  }
  ASSERT_EQ(::kill(relais.Pid, SIGTERM), 0);
  EXPECT_EQ(Attendre(relais), 0);
}

// A copy of the program with its distribution file and, when given, its language files.
namespace
{
std::string CopierProgramme(const std::string& ADossier, const std::string& ALng, const std::string& AModule)
{
  namespace fs = std::filesystem;
  fs::create_directories(ADossier);
  const fs::path source(KV_PONTERAL);
  fs::copy_file(source, ADossier + "/ponteral", fs::copy_options::overwrite_existing);
  fs::copy_file(source.parent_path() / "ponteral.distrib", ADossier + "/ponteral.distrib", fs::copy_options::overwrite_existing);
  if (!ALng.empty()) std::ofstream(ADossier + "/ponteral.lng") << ALng;
  if (!AModule.empty()) std::ofstream(ADossier + "/ponteral.essai.module", std::ios::binary) << AModule;
  return ADossier + "/ponteral";
}
}  // namespace

TEST_F(Ponteral, SansSonFichierDeLanguesLeDemarrageEchoue)
{
  Processus p = Lancer({"-svc"}, CopierProgramme(Chemin("sans-lng"), "", ""));
  std::string sortie;
  EXPECT_NE(Attendre(p, &sortie), 0);
  EXPECT_NE(sortie.find("Installation incorrecte : impossible de charger le module de ressources."), std::string::npos) << sortie;
  EXPECT_EQ(JournalOperations(), "");
}

// A module translating one of the relay's texts into English, chosen on the command line.
TEST_F(Ponteral, TexteTraduitDansLaLangueDemandee)
{
  TModuleLangue m;
  m.Chaines = {{0x040C, ""},
               {0x0409, "<chaine cle=\"ApplicationZororo_RS_LiaisonSansAdresse\">Main server address not set: "
                        "no link with the main server.</chaine>"}};
  const std::string programme = CopierProgramme(
      Chemin("anglais"), "[Module_Essai]\nFichier=ponteral.essai.module\nLangues=1036,1033\nLangueParDefaut=1036\n", m.EnOctets());
  EcrireConfiguration(PortLibre(SOCK_STREAM), PortLibre(SOCK_DGRAM), "", 0);
  Processus relais = Lancer({"-svc", "-Locale", "1033"}, programme);
  ASSERT_TRUE(FSousEssai.AttendrePret());
  ASSERT_EQ(::kill(relais.Pid, SIGTERM), 0);
  EXPECT_EQ(Attendre(relais), 0);
  const std::string journal = JournalOperations();
  EXPECT_NE(journal.find("Main server address not set: no link with the main server."), std::string::npos) << journal;
  EXPECT_EQ(journal.find("Adresse du serveur principal non renseignée"), std::string::npos) << journal;
}

// The HTTP clients configuration lives in the common folder, owner-only; an outside
// edit is read again and a known proxy holding "/" taken out of the rewritten file.
TEST_F(Ponteral, ConfigurationHttpDansLeDossierCommun)
{
  EcrireConfiguration(PortLibre(SOCK_STREAM), PortLibre(SOCK_DGRAM), "", 0);
  Processus relais = Lancer({"-svc"});
  ASSERT_TRUE(FSousEssai.AttendrePret());
  const std::string fichier = FRacine + "/XDG_DATA_HOME/Kovalin/Commun/ConfigClientsHttp.xcfg";
  struct stat s{};
  ASSERT_EQ(::stat(fichier.c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 0777, 0600u);

  const std::string edite = fichier + ".edition";
  Ecrire(edite, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT VERSION=\"1\"><Version1><ProxiesConnus>"
                "<Proxy>mauvais/nom</Proxy><Proxy>bon:3128</Proxy></ProxiesConnus></Version1></ROOT>\n");
  ASSERT_EQ(::rename(edite.c_str(), fichier.c_str()), 0);
  std::string contenu;
  essai::AttendreQue([&] {
    contenu = Lire(fichier);
    return contenu.find("mauvais/nom") == std::string::npos && contenu.find("bon:3128") != std::string::npos;
  }, 10000, 50);
  EXPECT_EQ(contenu.find("mauvais/nom"), std::string::npos) << contenu;
  EXPECT_NE(contenu.find("<Proxy>bon:3128</Proxy>"), std::string::npos) << contenu;
  ASSERT_EQ(::stat(fichier.c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 0777, 0600u);

  ASSERT_EQ(::kill(relais.Pid, SIGTERM), 0);
  EXPECT_EQ(Attendre(relais), 0);
}

namespace
{
class TEchoEssai : public TServiceInvocable, public virtual IEchoSimule
{
public:
  KV_INTERFACES(IEchoSimule)
  using Heritee = TServiceInvocable;
  using TServiceInvocable::TServiceInvocable;
  void DefinirProxies() override { RecenserInterface<IEchoSimule>(); }
  TBytesPair Echo(const TBytesPair& AValeur) override { return AValeur; }
};
}  // namespace

// The simulated main server answers the echo with its call's parameters: they are what
// the service itself would answer.
TEST(EchoSimule, LaReponseDuSimulateurEstCelleDuService)
{
  TListeProxiesServicesInvocables liste;
  TRef<TEchoEssai> service = CreerServiceInvocable<TEchoEssai>(&liste);
  for (const TBytes& v : {TBytes{}, TBytes{1}, TBytes(1000, 0x5A)})
  {
    const TBytesPair p = ParametresEcho(v);
    EXPECT_EQ(liste.InvoquerService(IEchoSimule::IID, INDICE_ECHO_SIMULE, p, {}, nullptr, nullptr, {}), p) << v.size();
  }
  liste.Vider();
}

namespace
{
// Bare connections from ASource, opened together: how many the relay accepted (sent
// them anything) before closing the others at accept.
int ConnexionsAcceptees(int ANombre, std::uint16_t APort, const std::string& ASource)
{
  std::vector<std::unique_ptr<TLiaisonSimulee>> liaisons;
  for (int i = 0; i < ANombre; ++i)
  {
    liaisons.push_back(std::make_unique<TLiaisonSimulee>());
    if (!liaisons.back()->Connecter("127.0.0.1", APort, ASource)) return -1;
  }
  int acceptees = 0;
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(DELAI_MS);
  for (auto& l : liaisons)
  {
    bool recu = false;
    while (!recu && l->Ouverte() && std::chrono::steady_clock::now() < fin) recu = l->Lire(50).has_value();
    if (recu) ++acceptees;
  }
  return acceptees;
}
}  // namespace

// Level 3 in machine mode (the defaults): an address whose connections never identify a
// machine reaches 3000 points at its 1500th and is refused from then on, its open
// connection dropped at its next bytes, while another address is served all along.
TEST_F(Ponteral, AdresseBlacklisteeParSesConnexions)
{
  TSimulateurServeurPrincipal simulateur;
  TServeurPrincipalSimule principal{simulateur};
  Compte(principal);
  ASSERT_TRUE(simulateur.Demarrer());
  const std::uint16_t portTcp = PortLibre(SOCK_STREAM);
  EcrireConfiguration(portTcp, PortLibre(SOCK_DGRAM), "127.0.0.1", simulateur.Port());
  Processus relais = Lancer({"-svc"});
  ASSERT_TRUE(FSousEssai.AttendrePret());
  ASSERT_TRUE(simulateur.AttendreQue([&] { return simulateur.IdentRelais() != 0; }, DELAI_MS));
  ASSERT_TRUE(AttendreEcoute(portTcp));

  TSimulateurClient autre;
  ASSERT_TRUE(autre.Connecter("127.0.0.1", portTcp, "127.0.0.3"));
  ASSERT_TRUE(autre.AttendreQue([&] { return autre.IdentDirect() != 0; }, DELAI_MS));

  TLiaisonSimulee ancienne;
  ASSERT_TRUE(ancienne.Connecter("127.0.0.1", portTcp, "127.0.0.2"));
  ASSERT_TRUE(ancienne.Lire(DELAI_MS).has_value());
  int acceptees = 1;
  for (int lot = 0; lot < 20; ++lot)
  {
    const int n = ConnexionsAcceptees(100, portTcp, "127.0.0.2");
    ASSERT_GE(n, 0);
    acceptees += n;
    if (n < 100) break;
  }
  EXPECT_EQ(acceptees, 1500) << "2 points a connection, suspended at 3000";
  EXPECT_EQ(ConnexionsAcceptees(3, portTcp, "127.0.0.2"), 0);

  // The connection opened before is dropped at its next bytes.
  ASSERT_TRUE(ancienne.Envoyer(EncoderTrame(0, CM_HEARTBEAT)));
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(DELAI_MS);
  while (ancienne.Ouverte() && std::chrono::steady_clock::now() < fin) ancienne.Lire(50);
  EXPECT_FALSE(ancienne.Ouverte());

  // The other address: served both ways, and a new connection of it accepted.
  const std::int32_t m = simulateur.IdentDonne(autre.IdentDirect());
  ASSERT_NE(m, 0);
  simulateur.EnvoyerOrdreReseau(m, 0x400, {9, 8, 7});
  ASSERT_TRUE(autre.AttendreQue([&] { return !autre.OrdresRecus().empty(); }, DELAI_MS));
  EXPECT_EQ(autre.OrdresRecus()[0].Payload, (std::vector<std::uint8_t>{9, 8, 7}));
  const TGUID guidServeur = simulateur.FIdInterlocuteur;
  ASSERT_TRUE(autre.AttendreQue([&] { return Contient(autre.Declares(), guidServeur); }, DELAI_MS));
  const TBytes valeur{'b', 'l'};
  autre.AppelerEcho(guidServeur, 3, valeur);
  ASSERT_TRUE(autre.AttendreQue([&] { return ReponseA(autre, guidServeur, 3).has_value(); }, DELAI_MS));
  TSimulateurClient encore;
  ASSERT_TRUE(encore.Connecter("127.0.0.1", portTcp, "127.0.0.3"));
  EXPECT_TRUE(encore.AttendreQue([&] { return encore.IdentDirect() != 0; }, DELAI_MS));

  ASSERT_EQ(::kill(relais.Pid, SIGTERM), 0);
  EXPECT_EQ(Attendre(relais), 0);
  const std::string journal = JournalOperations();
  EXPECT_EQ(Occurrences(journal, "SECURITE"), 1u) << journal;
  EXPECT_EQ(Occurrences(journal, "<MESSAGE>Blacklistage - Connexion Client (ceci concerne l'adresse IP 127.0.0.2)</MESSAGE>"),
            1u)
      << journal;
  const std::string trace = Fichier("EvenementsTCP.log");
  // The probe that waited for the relay to listen is one more.
  EXPECT_EQ(Occurrences(trace, "[00-02]Connexion établie Canal:"), 1503u) << "no row for a refused connection";
}

// Security settings that stop the start: authorisation mode with no allowed address (the
// server is not put in service), and a bad number in the older form (the file keeps its node).
TEST_F(Ponteral, ParametresDeSecuriteQuiEmpechentLeDemarrage)
{
  const std::string fichier = FRacine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg";
  TSimulateurServeurPrincipal simulateur;
  TServeurPrincipalSimule principal{simulateur};
  Compte(principal);
  ASSERT_TRUE(simulateur.Demarrer());
  auto avecNoeud = [&](const std::string& ANoeud) {
    EcrireConfiguration(PortLibre(SOCK_STREAM), PortLibre(SOCK_DGRAM), "127.0.0.1", simulateur.Port());
    std::string texte = Lire(fichier);
    texte.insert(texte.rfind("</ROOT>"), ANoeud + "\n");
    Ecrire(fichier, texte);
  };

  avecNoeud("<ParametresSecuriteClientServeur VERSION=\"2\"><GererParInterdiction>false</GererParInterdiction>"
            "</ParametresSecuriteClientServeur>");
  // Refused when the relay is to serve, once logged in; the relay stays, linked, and retries.
  Processus relais = Lancer({"-svc"});
  const auto echec = [&] { return JournalOperations().find("Échec de la mise en service du Zororo") != std::string::npos; };
  EXPECT_TRUE(simulateur.AttendreQue(echec, DELAI_MS)) << JournalOperations();
  ASSERT_EQ(::kill(relais.Pid, SIGTERM), 0);
  EXPECT_EQ(Attendre(relais), 0);
  std::string journal = JournalOperations();
  EXPECT_NE(journal.find("Aucune adresse n'est autorisée. Vérifier les paramètres de sécurité."), std::string::npos)
      << journal;

  const std::string ancien = "<PARAMETRESSECURITECLIENTSERVEUR><TOUSPARAMETRES>version 1.0;NiveauSecurite:trois;"
                             "</TOUSPARAMETRES></PARAMETRESSECURITECLIENTSERVEUR>";
  avecNoeud(ancien);
  Processus second = Lancer({"-svc"});
  std::string erreur;
  EXPECT_NE(Attendre(second, &erreur), 0);
  // The node as it was (the file may have been written again meanwhile, laid out anew).
  pugi::xml_document lu;
  ASSERT_TRUE(lu.load_string(Lire(fichier).c_str())) << Lire(fichier);
  EXPECT_STREQ(lu.child("ROOT").child("PARAMETRESSECURITECLIENTSERVEUR").child_value("TOUSPARAMETRES"),
               "version 1.0;NiveauSecurite:trois;")
      << Lire(fichier);
}

// The relay records itself in the machine's list, tells the consoles listening on the
// machine, logs the connections of its local socket, and a TCP port already taken is
// journalled while the local socket serves on.
TEST_F(Ponteral, CanalDAdministrationAuDemarrage)
{
  const std::uint16_t portTcp = PortLibre(SOCK_STREAM), portUdp = PortLibre(SOCK_DGRAM);
  EcrireConfiguration(portTcp, portUdp, "", 0);
  {
    Processus relais = Lancer({"-svc"});
    ASSERT_TRUE(FSousEssai.AttendrePret());
    // Stopped once its local socket is open.
    EXPECT_TRUE(essai::AttendreQue([&] {
      for (const auto& e : std::filesystem::recursive_directory_iterator(Chemin("XDG_RUNTIME_DIR")))
        if (e.is_socket()) return true;
      return false;
    }, DELAI_MS, 20));
    // The announce that follows finds nobody at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(::kill(relais.Pid, SIGTERM), 0);
    EXPECT_EQ(Attendre(relais), 0);
  }
  std::filesystem::remove(Chemin("notify.sock"));
  // The entry of the servers list, valid XML.
  std::string cheminListe, cheminParametres;
  for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
  {
    if (e.path().filename() == "ListeServeursAdministrables.xml") cheminListe = e.path();
    if (e.path().filename() == "ponteral.xcfg") cheminParametres = e.path();
  }
  ASSERT_FALSE(cheminListe.empty());
  EXPECT_EQ(std::system(("xmllint --noout '" + cheminListe + "'").c_str()), 0);
  const std::string liste = Lire(cheminListe);
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(liste.c_str()));
  const pugi::xml_node serveur = document.child("ROOT").child("SERVEURS").child("SERVEUR");
  const std::string tube = serveur.child_value("NOMTUBENOMME");
  ASSERT_EQ(tube.rfind("\\\\.\\pipe\\Kovalin\\", 0), 0u) << liste;
  EXPECT_EQ(std::string(serveur.child_value("CHEMINCOMPLETEXE")), std::string(KV_PONTERAL));
  // The default administration port was saved in the file named after the program.
  ASSERT_FALSE(cheminParametres.empty());
  EXPECT_NE(Lire(cheminParametres).find("<PARAMETRESADMINISTRATIONADISTANCE"), std::string::npos);

  // A console of the relay's version listens on its announce pipe; TCP is switched on, on a
  // port somebody else holds.
  std::vector<std::uint32_t> numeros;
  for (const pugi::xml_node n : serveur.child("TypeVersion").children("Numero")) numeros.push_back(n.text().as_uint());
  ASSERT_EQ(numeros.size(), 4u) << liste;
  std::vector<std::string> parties;
  {
    std::string reste = tube.substr(std::string("\\\\.\\pipe\\Kovalin\\").size());
    for (std::size_t p; (p = reste.find('\\')) != std::string::npos; reste = reste.substr(p + 1)) parties.push_back(reste.substr(0, p));
    parties.push_back(reste);
  }
  ASSERT_EQ(parties.size(), 4u) << tube;
  const std::string tubeDeclaration =
      NomTubeServeurAdministrable(parties[0], "ADMINZORORO", parties[2],
                                  TypeVersion{numeros[0], numeros[1], numeros[2], numeros[3]}) + "\\Declaration";
  const std::uint16_t portAdmin = PortLibre(SOCK_STREAM);
  const int occupant = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(portAdmin);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(occupant, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(occupant, 1), 0);
  Ecrire(cheminParametres, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT><PARAMETRESADMINISTRATIONADISTANCE VERSION=\"1\">"
                           "<NOM>Relais</NOM><DESCRIPTIF/><TCPACTIF>true</TCPACTIF><ADRESSEECOUTE>127.0.0.1</ADRESSEECOUTE>"
                           "<PORTTCP>" + std::to_string(portAdmin) + "</PORTTCP></PARAMETRESADMINISTRATIONADISTANCE></ROOT>\n");

  auto boucle = CreerBoucleAsio();
  TRef<IAttente> attente = NouveauRef<TAttenteBloquante>(true, boucle.get());
  const auto attendre = [&](const std::function<bool()>& APredicat) {
    return essai::AttendreQue(attente.get(), APredicat, DELAI_MS, 20);
  };
  {
    TEcouteDeclaration ecoute(attente.get(), tubeDeclaration);
    Processus relais = Lancer({"-svc"});
    ASSERT_TRUE(FSousEssai.AttendrePret());
    EXPECT_TRUE(attendre([&] { return ecoute.Service->Appels >= 1; })) << "the console was not told";
    AttendreAvecDelai(attente.get(), 300);
    EXPECT_EQ(ecoute.Service->Appels, 1);

    // A console on the local socket: connected, logged; refused without a session.
    {
      auto memoire = NouveauRef<TMemorisationJetonLogin>(0);
      TSingletonDictionnaireExtensions::AjouterExtension(IMemorisationJetonLogin::IID,
                                                         TRef<IMemorisationJetonLogin>(memoire.get()));
      std::unique_ptr<TConsoleEssai> console = TConsoleEssai::SurTube(attente.get(), tube);
      ASSERT_TRUE(console->Connecter(DELAI_MS));
      TRef<IServiceASAdministrationDistance> admin = console->Service<IServiceASAdministrationDistance>();
      ASSERT_TRUE(admin);
      TypeParametresAdministrationDistance p;
      std::vector<TypeAdresseIP> ips;
      std::string message, refus;
      try
      {
        console->Appel(admin, &IServiceASAdministrationDistance::GetParametresAdministration, p, ips, message);
      }
      catch (const std::exception& e)
      {
        refus = e.what();
      }
      EXPECT_EQ(refus, "L'accès est interdit aux utilisateurs non authentifiés.");
      // The TCP security service is on the channel, behind the same check.
      TRef<IServiceSecuriteServeurTCP> securite = console->Service<IServiceSecuriteServeurTCP>();
      ASSERT_TRUE(securite);
      refus.clear();
      try
      {
        console->Appel(securite, &IServiceSecuriteServeurTCP::GetNiveauSecurite);
      }
      catch (const std::exception& e)
      {
        refus = e.what();
      }
      EXPECT_EQ(refus, "L'accès est interdit aux utilisateurs non authentifiés.");
      console.reset();
      TSingletonDictionnaireExtensions::SupprimerExtension(IMemorisationJetonLogin::IID);
    }

    ASSERT_EQ(::kill(relais.Pid, SIGTERM), 0);
    EXPECT_EQ(Attendre(relais), 0);
  }
  ::close(occupant);
  const std::string journal = JournalOperations();
  EXPECT_NE(journal.find("Erreur lors de l'activation de l'administration à distance : "), std::string::npos) << journal;
  EXPECT_EQ(journal.find("Échec lancement administration à distance"), std::string::npos) << journal;
  std::string communication;
  for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
    if (e.path().parent_path().filename() == "CommunicationAdmin" && e.is_regular_file()) communication += Lire(e.path());
  // The console's endpoint (attribute mask 0) came and went.
  const auto etablie = communication.find("Connexion établie (fonction 0x0)");
  ASSERT_NE(etablie, std::string::npos) << communication;
  EXPECT_NE(communication.find("Connexion rompue (fonction 0x0)", etablie), std::string::npos) << communication;
}

namespace
{
// Whether a socket of this machine is bound to APort: listening for TCP, any for UDP.
bool PortLieLocalement(std::uint16_t APort, bool AUdp)
{
  char port[8];
  std::snprintf(port, sizeof port, ":%04X", APort);
  const std::string famille = AUdp ? "udp" : "tcp";
  const std::string fichiers[] = {"/proc/net/" + famille, "/proc/net/" + famille + "6"};
  for (const std::string& f : fichiers)
  {
    std::ifstream entree(f);
    std::string ligne;
    std::getline(entree, ligne);
    while (std::getline(entree, ligne))
    {
      std::istringstream champs(ligne);
      std::string rang, local, distant, etat;
      champs >> rang >> local >> distant >> etat;
      if (local.size() > 5 && local.compare(local.size() - 5, 5, port) == 0 && (AUdp || etat == "0A")) return true;
    }
  }
  return false;
}

// A main server that is not there yet: accepts each connection, notes when, closes it.
class TEcouteQuiFerme
{
public:
  explicit TEcouteQuiFerme(std::uint16_t APort) : FPort(APort)
  {
    FEcoute = EcouterTcp("127.0.0.1", FPort);
    if (FEcoute >= 0) FFil = std::thread([this] { Boucle(); });
  }
  ~TEcouteQuiFerme() { Arreter(); }
  void Arreter()
  {
    FArret = true;
    if (FFil.joinable()) FFil.join();
    if (FEcoute >= 0) ::close(FEcoute);
    FEcoute = -1;
  }
  bool Ecoute() const { return FEcoute >= 0; }
  std::vector<std::chrono::steady_clock::time_point> Connexions() const
  {
    std::lock_guard l(FVerrou);
    return FConnexions;
  }

private:
  void Boucle()
  {
    while (!FArret)
    {
      pollfd p{FEcoute, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int s = ::accept4(FEcoute, nullptr, nullptr, SOCK_CLOEXEC);
      if (s < 0) continue;
      {
        std::lock_guard l(FVerrou);
        FConnexions.push_back(std::chrono::steady_clock::now());
      }
      ::close(s);
    }
  }
  std::uint16_t FPort;
  int FEcoute = -1;
  std::atomic<bool> FArret{false};
  std::thread FFil;
  mutable std::mutex FVerrou;
  std::vector<std::chrono::steady_clock::time_point> FConnexions;
};

// The relay linked to a simulated main server that serves its login.
class PonteralLiaison : public Ponteral
{
protected:
  // Starts the relay towards the simulator's port APortServeur; the simulator is started
  // by the caller, before or after.
  void LancerRelais(std::uint16_t APortServeur)
  {
    FPortTcp = PortLibre(SOCK_STREAM);
    FPortUdp = PortLibre(SOCK_DGRAM);
    EcrireConfiguration(FPortTcp, FPortUdp, "127.0.0.1", APortServeur);
    FRelais = Lancer({"-svc"});
    // A sanitized relay on a busy machine may take longer than one wait to be ready.
    ASSERT_TRUE(FSousEssai.AttendrePret(90000));
  }
  void Arreter()
  {
    ASSERT_EQ(::kill(FRelais.Pid, SIGTERM), 0);
    EXPECT_EQ(Attendre(FRelais), 0);
  }
  // The states the relay entered, in order, as its state trace says.
  std::vector<std::string> Etats()
  {
    std::vector<std::string> r;
    std::istringstream trace(Fichier("ponteralEtats.traces"));
    const std::string passage = "Passage de l'état ";
    for (std::string ligne; std::getline(trace, ligne);)
    {
      const auto p = ligne.find(passage);
      const auto a = p == std::string::npos ? p : ligne.find(" à ", p + passage.size());
      if (a == std::string::npos) continue;
      std::string etat = ligne.substr(a + std::string(" à ").size());
      while (!etat.empty() && (etat.back() == '\r' || etat.back() == ' ')) etat.pop_back();
      r.push_back(etat);
    }
    return r;
  }
  std::size_t Entrees(const std::string& AEtat)
  {
    const auto e = Etats();
    return static_cast<std::size_t>(std::count(e.begin(), e.end(), AEtat));
  }
  ::testing::AssertionResult AttendreQue(const std::function<bool()>& APredicat, int ADelaiMs)
  {
    return essai::AttendreQue(APredicat, ADelaiMs, 20);
  }
  // A program relayed: connected, identified by the main server, its endpoint on both sides.
  void Relayer(TSimulateurClient& AClient, TSimulateurServeurPrincipal& ASimulateur)
  {
    AClient.FImageRelais = true;
    // The listener opens just after the state change the callers wait for.
    ASSERT_TRUE(AttendreEcoute(FPortTcp));
    ASSERT_TRUE(AClient.Connecter("127.0.0.1", FPortTcp));
    ASSERT_TRUE(AClient.AttendreQue([&] { return AClient.IdentDirect() != 0 && ASimulateur.IdentDonne(AClient.IdentDirect()) != 0; },
                                    DELAI_MS));
    ASSERT_TRUE(ASimulateur.AttendreQue([&] { return Contient(ASimulateur.DeclaresRecus(), AClient.FIdInterlocuteur); }, DELAI_MS));
    ASSERT_TRUE(AClient.AttendreQue([&] { return Contient(AClient.Declares(), ASimulateur.FIdInterlocuteur); }, DELAI_MS));
  }

  std::uint16_t FPortTcp = 0, FPortUdp = 0;
  Processus FRelais;
};

// The cases that wait for the relay's quarter-minute between attempts (a test entry each).
class PonteralRetablissement : public PonteralLiaison
{
protected:
  // The relay linked to a main server announcing the relay's version with its number
  // ANumero one higher: ALien is that first link, which the main server has closed.
  void LierAUneAutreVersion(TSimulateurServeurPrincipal& ASimulateur, TServeurPrincipalSimule& APrincipal, std::size_t ANumero,
                            std::int32_t& ALien)
  {
    Compte(APrincipal);
    TypeVersion version = VersionExecutable();
    version.Numeros.resize(4);
    ++version.Numeros[ANumero];
    ASimulateur.AnnoncerVersion(version);
    ASSERT_TRUE(ASimulateur.Demarrer());
    LancerRelais(ASimulateur.Port());
    ASSERT_TRUE(ASimulateur.AttendreQue([&] { return ASimulateur.IdentRelais() != 0; }, DELAI_MS));
    ALien = ASimulateur.IdentRelais();
    ASSERT_TRUE(ASimulateur.AttendreQue([&] { return !ASimulateur.LienOuvert(); }, DELAI_MS)) << "the link was kept";
  }
};

const std::vector<std::string> cEtatsDuCycle = {"ServeurSelectionne", "EnCoursDeConnexion", "ConnecteAuServeur", "ConnexionPrete",
                                                "EnCoursDeSaisieDuLogin", "LoginSaisi",   "EnCoursDeLogin",    "Logue",
                                                "ActiverZororo",     "EnEdition"};
}  // namespace

// From start to service: every state of the cycle once, in order; neither the programs'
// port nor the announce port is bound before the relay activates itself; a relayed program
// cut by the main server hears the mode from the relay and is cut; the relay's host record
// names the main server's base.
TEST_F(PonteralLiaison, EtatsDansLOrdreEtRienNEcouteAvantLActivation)
{
  TSimulateurServeurPrincipal simulateur;
  simulateur.FNomBase = "Lycee.ulv";
  simulateur.FIdentifiantBase = "{B1B1B1B1-0000-0000-0000-000000000001}";
  simulateur.FBaseClient = true;
  TServeurPrincipalSimule principal{simulateur};
  Compte(principal);
  ASSERT_TRUE(simulateur.Demarrer());
  LancerRelais(simulateur.Port());
  bool avantActivation = false;
  ASSERT_TRUE(essai::AttendreQue([&] {
    // The trace is read after the ports: it already says what came before their binding.
    const bool tcp = PortLieLocalement(FPortTcp, false), udp = PortLieLocalement(FPortUdp, true);
    if (!tcp && !udp) return false;
    const std::vector<std::string> apres = Etats();
    if (std::find(apres.begin(), apres.end(), "ActiverZororo") == apres.end())
    {
      ADD_FAILURE() << (tcp ? "TCP" : "UDP") << " bound before the activation; states: " << testing::PrintToString(apres);
      avantActivation = true;
    }
    return avantActivation || (tcp && udp);
  }, DELAI_MS, 5)) << testing::PrintToString(Etats());
  ASSERT_FALSE(avantActivation);
  ASSERT_TRUE(AttendreQue([&] { return Entrees("EnEdition") == 1; }, DELAI_MS));
  EXPECT_EQ(Etats(), cEtatsDuCycle);

  TSimulateurClient client;
  Relayer(client, simulateur);
  // The relay's own record, not the main server's passed on.
  const auto hostRelais = [&]() -> std::optional<TEnvoiHostServeur> {
    for (const TEnvoiHostServeur& h : client.HostsServeur())
      if (h.FHost != "serveur-simule") return h;
    return std::nullopt;
  };
  ASSERT_TRUE(client.AttendreQue([&] { return hostRelais().has_value(); }, DELAI_MS));
  EXPECT_EQ(hostRelais()->FNomFichier, "Lycee.ulv");
  EXPECT_EQ(hostRelais()->FIdentifiantBase, simulateur.FIdentifiantBase);
  EXPECT_TRUE(hostRelais()->FEstUneBaseClient);
  const std::int32_t m = simulateur.IdentDonne(client.IdentDirect());
  ASSERT_TRUE(simulateur.Notifier(CorpsNoticeDeconnecteClient(m, m, MDA_DeconnexionParAdministrateur, 0), AutorisationsNotice()));
  ASSERT_TRUE(client.AttendreQue([&] { return !client.NoticesDeconnexion().empty(); }, DELAI_MS)) << JournalOperations();
  EXPECT_EQ(client.NoticesDeconnexion().front().Mode, MDA_DeconnexionParAdministrateur);
  EXPECT_EQ(client.NoticesDeconnexion().front().IdentConnexion, client.IdentDirect());
  EXPECT_TRUE(client.AttendreQue([&] { return !client.Ouvert(); }, DELAI_MS));
  EXPECT_TRUE(simulateur.LienOuvert()) << "a program's cut leaves the link";
  Arreter();
}

// A program that claims the main server's attribute and sends disconnection notices cuts
// nobody: neither another program nor the relay's own link.
TEST_F(PonteralLiaison, UnProgrammeAvecLAttributDuServeurPrincipalNeCoupePersonne)
{
  TSimulateurServeurPrincipal simulateur;
  TServeurPrincipalSimule principal{simulateur};
  Compte(principal);
  ASSERT_TRUE(simulateur.Demarrer());
  LancerRelais(simulateur.Port());
  ASSERT_TRUE(AttendreEcoute(FPortTcp));
  TSimulateurClient victime, imposteur;
  Relayer(victime, simulateur);
  imposteur.FIdInterlocuteur = TGUID::Parse("{88888888-2222-3333-4444-555555555555}");
  imposteur.FIdImageRelais = TGUID::Parse("{88888888-2222-3333-4444-666666666666}");
  imposteur.FFonctions = 8;
  Relayer(imposteur, simulateur);
  const std::int32_t lien = simulateur.IdentRelais();
  const std::int32_t m = simulateur.IdentDonne(victime.IdentDirect());
  // To every endpoint the relay showed it, both kinds of notice.
  for (const TGUID& cible : imposteur.Declares())
  {
    imposteur.EnvoyerMessage({imposteur.FIdInterlocuteur, cible, 0, AutorisationsNotice(),
                              CorpsNoticeDeconnecteClient(m, m, MDA_DeconnexionParAdministrateur, 0)});
    imposteur.EnvoyerMessage({imposteur.FIdInterlocuteur, cible, 0, AutorisationsNotice(),
                              CorpsNoticeDeconnecteClient(lien, lien, MDA_DeconnexionParAdministrateur, 0)});
    imposteur.EnvoyerMessage({imposteur.FIdInterlocuteur, cible, 0, AutorisationsNotice(),
                              CorpsNoticeDeconnexionImminente(MDA_DeconnexionParAdministrateur)});
  }
  // The echo's round trip after the notices: they were handled before it came back.
  victime.AppelerEcho(simulateur.FIdInterlocuteur, 3, TBytes{1});
  ASSERT_TRUE(victime.AttendreQue([&] { return ReponseA(victime, simulateur.FIdInterlocuteur, 3).has_value(); }, DELAI_MS));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(victime.Ouvert());
  EXPECT_TRUE(victime.NoticesDeconnexion().empty());
  EXPECT_TRUE(simulateur.LienOuvert());
  EXPECT_EQ(simulateur.IdentRelais(), lien);
  // The main server's own notice still cuts it.
  ASSERT_TRUE(simulateur.Notifier(CorpsNoticeDeconnecteClient(m, m, MDA_ArretFonctionServeur, 0), AutorisationsNotice()));
  ASSERT_TRUE(victime.AttendreQue([&] { return !victime.NoticesDeconnexion().empty(); }, DELAI_MS));
  EXPECT_EQ(victime.NoticesDeconnexion().front().Mode, MDA_ArretFonctionServeur);
  EXPECT_TRUE(imposteur.Ouvert());
  Arreter();
}

// The relay stopped by its service manager tells its programs first that the server's
// function stops, then ends cleanly.
TEST_F(PonteralLiaison, ArretDuRelaisAnnonceAuxProgrammes)
{
  TSimulateurServeurPrincipal simulateur;
  TServeurPrincipalSimule principal{simulateur};
  Compte(principal);
  ASSERT_TRUE(simulateur.Demarrer());
  LancerRelais(simulateur.Port());
  ASSERT_TRUE(AttendreEcoute(FPortTcp));
  ASSERT_TRUE(AttendreQue([&] { return PortLieLocalement(FPortUdp, true); }, DELAI_MS));
  TSimulateurClient client;
  Relayer(client, simulateur);
  ASSERT_EQ(::kill(FRelais.Pid, SIGTERM), 0);
  EXPECT_TRUE(FSousEssai.AttendreNotification("STOPPING=1"));
  ASSERT_TRUE(client.AttendreQue([&] { return !client.NoticesDeconnexion().empty(); }, DELAI_MS)) << JournalOperations();
  EXPECT_TRUE(client.NoticesDeconnexion().front().Imminente);
  EXPECT_EQ(client.NoticesDeconnexion().front().Mode, MDA_ArretFonctionServeur);
  EXPECT_EQ(Attendre(FRelais), 0);
  EXPECT_NE(JournalOperations().find("<MESSAGE>Arrêt du relais</MESSAGE>"), std::string::npos) << JournalOperations();
}

// The main server stopping its function cuts the relay's link; the relay, still wanting
// it, links again (at once: its wish was renewed by its login) and serves again.
TEST_F(PonteralLiaison, ArretFonctionServeurLeRelaisSeReconnecte)
{
  TSimulateurServeurPrincipal simulateur;
  TServeurPrincipalSimule principal{simulateur};
  Compte(principal);
  ASSERT_TRUE(simulateur.Demarrer());
  LancerRelais(simulateur.Port());
  ASSERT_TRUE(AttendreEcoute(FPortTcp));
  const std::int32_t lien = simulateur.IdentRelais();
  ASSERT_TRUE(simulateur.Notifier(CorpsNoticeDeconnecteClient(lien, lien, MDA_ArretFonctionServeur, 0), AutorisationsNotice()));
  ASSERT_TRUE(simulateur.AttendreQue([&] { return !simulateur.LienOuvert(); }, DELAI_MS)) << "the relay kept its link";
  ASSERT_TRUE(simulateur.AttendreQue([&] { return simulateur.IdentRelais() != lien; }, 20000)) << testing::PrintToString(Etats());
  EXPECT_TRUE(AttendreQue([&] { return Entrees("EnEdition") == 2; }, DELAI_MS)) << testing::PrintToString(Etats());
  EXPECT_TRUE(AttendreEcoute(FPortTcp));
  // The first login, with the administrator's account, made the relay's own credentials;
  // the second used them.
  EXPECT_EQ(principal.NbLogins(), 2);
  EXPECT_EQ(principal.NbLoginsParService(), 1);
  Arreter();
}

// The administrator's disconnection, announced to all (identifier 0), stops the relay:
// once the link goes, no attempt follows.
TEST_F(PonteralRetablissement, DeconnexionParAdministrateurArreteLeRelais)
{
  TSimulateurServeurPrincipal simulateur;
  TServeurPrincipalSimule principal{simulateur};
  Compte(principal);
  ASSERT_TRUE(simulateur.Demarrer());
  LancerRelais(simulateur.Port());
  ASSERT_TRUE(AttendreEcoute(FPortTcp));
  const std::int32_t lien = simulateur.IdentRelais();
  ASSERT_TRUE(simulateur.Notifier(CorpsNoticeDeconnexionImminente(MDA_DeconnexionParAdministrateur), AutorisationsNotice()));
  // The notice is handled before the link goes.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  simulateur.CouperLien();
  ASSERT_TRUE(simulateur.AttendreQue([&] { return !simulateur.LienOuvert(); }, DELAI_MS));
  EXPECT_FALSE(simulateur.AttendreQue([&] { return simulateur.IdentRelais() != lien; }, 17000))
      << "the relay linked again; states: " << testing::PrintToString(Etats());
  Arreter();
}

// The main server killed while a program is relayed: the program is dropped, the relay's
// port closes, its attempts come a quarter of a minute apart; the main server back, the
// relay serves again within one period plus its login.
TEST_F(PonteralRetablissement, ServeurPrincipalTuePuisRedemarre)
{
  TSimulateurServeurPrincipal simulateur;
  TServeurPrincipalSimule principal{simulateur};
  Compte(principal);
  ASSERT_TRUE(simulateur.Demarrer());
  const std::uint16_t port = simulateur.Port();
  LancerRelais(port);
  ASSERT_TRUE(AttendreEcoute(FPortTcp));
  TSimulateurClient client;
  Relayer(client, simulateur);
  simulateur.Arreter();
  EXPECT_TRUE(client.AttendreQue([&] { return !client.Ouvert(); }, DELAI_MS)) << "the relayed program stayed";
  EXPECT_TRUE(AttendreQue([&] { return !PortLieLocalement(FPortTcp, false); }, DELAI_MS)) << "the programs' port stayed open";
  {
    TEcouteQuiFerme ecoute(port);
    ASSERT_TRUE(ecoute.Ecoute());
    ASSERT_TRUE(AttendreQue([&] { return ecoute.Connexions().size() >= 2; }, 35000)) << testing::PrintToString(Etats());
    const auto c = ecoute.Connexions();
    EXPECT_GE(c[1] - c[0], std::chrono::milliseconds(14900));
  }
  const auto redemarrage = std::chrono::steady_clock::now();
  ASSERT_TRUE(simulateur.Demarrer("127.0.0.1", port));
  ASSERT_TRUE(AttendreQue([&] { return Entrees("EnEdition") == 2; }, 15000 + DELAI_MS)) << testing::PrintToString(Etats());
  EXPECT_LT(std::chrono::steady_clock::now() - redemarrage, std::chrono::milliseconds(15000 + DELAI_MS));
  TSimulateurClient nouveau;
  Relayer(nouveau, simulateur);
  Arreter();
}

// The main server started 20 s after the relay: the relay links at its next attempt.
TEST_F(PonteralRetablissement, ServeurPrincipalDemarreApresLeRelais)
{
  TSimulateurServeurPrincipal simulateur;
  TServeurPrincipalSimule principal{simulateur};
  Compte(principal);
  const std::uint16_t port = PortLibre(SOCK_STREAM);
  LancerRelais(port);
  std::this_thread::sleep_for(std::chrono::seconds(20));
  EXPECT_FALSE(PortLieLocalement(FPortTcp, false));
  ASSERT_TRUE(simulateur.Demarrer("127.0.0.1", port));
  ASSERT_TRUE(AttendreQue([&] { return Entrees("EnEdition") == 1; }, 15000 + DELAI_MS)) << testing::PrintToString(Etats());
  TSimulateurClient client;
  Relayer(client, simulateur);
  Arreter();
}

// The main server refusing the service that loads its proxies: the relay says so, closes
// its link and does not serve; once the service answers, the next attempt brings it in.
TEST_F(PonteralRetablissement, ServiceDesProxiesRefuse)
{
  TSimulateurServeurPrincipal simulateur;
  TServeurPrincipalSimule principal{simulateur};
  Compte(principal);
  TRefusServiceProxiesSimule refus(simulateur);
  refus.Refuser(true);
  ASSERT_TRUE(simulateur.Demarrer());
  LancerRelais(simulateur.Port());
  const std::string texte = "Les services du serveur principal n'ont pas pu être chargés : la liaison est refermée pour être rétablie.";
  ASSERT_TRUE(AttendreQue([&] { return JournalOperations().find(texte) != std::string::npos; }, DELAI_MS)) << JournalOperations();
  EXPECT_GE(refus.NbRefus(), 1);
  ASSERT_TRUE(simulateur.AttendreQue([&] { return !simulateur.LienOuvert(); }, DELAI_MS)) << "the link stayed open";
  EXPECT_FALSE(PortLieLocalement(FPortTcp, false));
  refus.Refuser(false);
  ASSERT_TRUE(AttendreQue([&] { return Entrees("EnEdition") == 1; }, 15000 + DELAI_MS)) << testing::PrintToString(Etats());
  EXPECT_TRUE(AttendreEcoute(FPortTcp));
  Arreter();
}

// The main server refusing the relay's login, then its gateway declaration: each is tried
// again a second later, then twice as late each time up to a quarter of a minute (over 20 s
// at most 6 tries), and journalled once; accepted again, the relay serves within one wait.
TEST_F(PonteralRetablissement, RefusDuServeurPrincipalReessayesAIntervallesCroissants)
{
  TSimulateurServeurPrincipal simulateur;
  TServeurPrincipalSimule principal{simulateur};
  Compte(principal);
  principal.DefinirResultatLogin(RRL_ConnexionRefusee);
  ASSERT_TRUE(simulateur.Demarrer());
  LancerRelais(simulateur.Port());
  const auto occurrences = [this](const std::string& ATexte) {
    const std::string journal = JournalOperations();
    std::size_t n = 0;
    for (std::size_t p = journal.find(ATexte); p != std::string::npos; p = journal.find(ATexte, p + 1)) ++n;
    return n;
  };
  const std::string loginRefuse = "Le serveur principal refuse la connexion du relais";
  ASSERT_TRUE(AttendreQue([&] { return occurrences(loginRefuse) == 1; }, DELAI_MS)) << JournalOperations();
  const int avant = principal.NbInitialisations();
  std::this_thread::sleep_for(std::chrono::seconds(20));
  EXPECT_LE(principal.NbInitialisations() - avant, 6);
  EXPECT_GE(principal.NbInitialisations() - avant, 3) << "the relay keeps trying";
  EXPECT_EQ(occurrences(loginRefuse), 1u) << JournalOperations();
  EXPECT_EQ(Entrees("Logue"), 0u);

  principal.DefinirRefusPasserelle(true);
  principal.DefinirResultatLogin(RRL_LoginOk);
  // The first refusal is journalled as the cycle's failures are; the next ones are not.
  const std::string declarationRefusee = "Passerelle refusée par le serveur principal simulé";
  ASSERT_TRUE(AttendreQue([&] { return occurrences(declarationRefusee) > 0; }, 15000 + DELAI_MS)) << JournalOperations();
  EXPECT_EQ(occurrences("Le serveur principal accepte de nouveau la connexion du relais."), 1u);
  const int declarations = principal.NbDeclarationsPasserelle();
  const std::size_t lignes = occurrences(declarationRefusee);
  std::this_thread::sleep_for(std::chrono::seconds(20));
  EXPECT_LE(principal.NbDeclarationsPasserelle() - declarations, 6);
  EXPECT_GE(principal.NbDeclarationsPasserelle() - declarations, 3);
  EXPECT_EQ(occurrences(declarationRefusee), lignes) << JournalOperations();
  EXPECT_EQ(Entrees("EnEdition"), 0u);

  principal.DefinirRefusPasserelle(false);
  ASSERT_TRUE(AttendreQue([&] { return Entrees("EnEdition") == 1; }, 15000 + DELAI_MS)) << testing::PrintToString(Etats());
  TSimulateurClient client;
  Relayer(client, simulateur);
  Arreter();
}

// A main server of another version: another major one makes the relay give up its link,
// another minor one leaves it trying (a quarter of a minute apart).
TEST_F(PonteralRetablissement, VersionMajeureDifferenteArreteLeRelais)
{
  TSimulateurServeurPrincipal simulateur;
  TServeurPrincipalSimule principal{simulateur};
  std::int32_t lien = 0;
  ASSERT_NO_FATAL_FAILURE(LierAUneAutreVersion(simulateur, principal, 0, lien));
  EXPECT_FALSE(simulateur.AttendreQue([&] { return simulateur.IdentRelais() != lien; }, 17000))
      << "the relay linked again; states: " << testing::PrintToString(Etats());
  EXPECT_EQ(Entrees("ConnexionPrete"), 0u);
  Arreter();
}

TEST_F(PonteralRetablissement, VersionMineureDifferenteLeRelaisReessaie)
{
  TSimulateurServeurPrincipal simulateur;
  TServeurPrincipalSimule principal{simulateur};
  std::int32_t lien = 0;
  ASSERT_NO_FATAL_FAILURE(LierAUneAutreVersion(simulateur, principal, 1, lien));
  // The same version as the relay's from now on: the next attempt serves.
  simulateur.AnnoncerVersion(VersionExecutable());
  ASSERT_TRUE(simulateur.AttendreQue([&] { return simulateur.IdentRelais() != lien; }, 17000))
      << "the relay gave up; states: " << testing::PrintToString(Etats());
  EXPECT_TRUE(AttendreQue([&] { return Entrees("EnEdition") == 1; }, DELAI_MS)) << testing::PrintToString(Etats());
  Arreter();
}
}  // namespace ponteral_test
