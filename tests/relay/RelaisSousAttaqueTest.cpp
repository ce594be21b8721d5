// The built relay (ponteral -svc, linked to the main-server simulator) under what an
// unauthenticated peer of its network can send: identifier requests by the ten thousand,
// a decompression bomb, lengths declared on both listeners, discovery datagrams, slow
// senders, connections by the thousand from one address. Through each, a client program
// from another address is still served, and the memory goes back once the attack ends.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/OctetsLE.h"
#include "framework/transport/EncapsulationMessage.h"
#include "framework/transport/EnvoiHost.h"
#include "framework/transport/MessageSignalement.h"
#include "framework/transport/SequenceurSignalementUdp.h"
#include "framework/transport/TrameTCP.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/framework/application/ProcessusLance.h"
#include "tests/support/RelaisSousEssai.h"
#include "tests/framework/transport/BombeZlib.h"
#include "tests/framework/transport/DatagrammeDepuis.h"
#include "tools/LiaisonSimulee.h"
#include "tools/PairSimule.h"
#include "tools/ServeurPrincipalSimule.h"
#include "tools/SimulateurClient.h"
#include "tools/SimulateurServeurPrincipal.h"
#include "tests/support/Attendre.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace relais_sous_attaque_test
{

namespace
{
using Horloge = std::chrono::steady_clock;
// Long enough for a relay whose port was taken at its start to try again (every 15 s).
constexpr int DELAI_MS = 30000;
// The sanitized build runs every hop several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr double MARGE_SERVICE_MS = 3000;
// Beyond the slowest of a few usual answers, what the close of thousands of programs may add.
constexpr double MARGE_FERMETURE_MS = 400;
#else
constexpr double MARGE_SERVICE_MS = 1000;
constexpr double MARGE_FERMETURE_MS = 100;
#endif

double MillisecondesDepuis(Horloge::time_point ADebut)
{
  return std::chrono::duration<double, std::milli>(Horloge::now() - ADebut).count();
}

// VmRSS of a process in KiB; -1 when unreadable.
long RssKio(pid_t APid)
{
  std::ifstream f("/proc/" + std::to_string(APid) + "/status");
  std::string ligne;
  while (std::getline(f, ligne))
    if (ligne.rfind("VmRSS:", 0) == 0) return std::stol(ligne.substr(6));
  return -1;
}

// What a process wrote so far, to files and sockets alike (/proc's wchar); -1 when unreadable.
long long OctetsEcrits(pid_t APid)
{
  std::ifstream f("/proc/" + std::to_string(APid) + "/io");
  std::string ligne;
  while (std::getline(f, ligne))
    if (ligne.rfind("wchar:", 0) == 0) return std::stoll(ligne.substr(6));
  return -1;
}

// A client program's host record, as the relay answers with its own.
TBytes HostClient(std::int32_t AIdent)
{
  TEnvoiHostClient h;
  h.FGenreProduit = PKV_MIRELTO;
  h.FGenreApplication = GAI_Client;
  h.FVersion = TypeVersion{1, 0, 0, 0};
  h.FStrVersion = "1.0.0.0";
  h.FHost = "poste-attaquant";
  TBytes octets;
  h.Serialiser(VHC_HostClient, octets);
  return EncoderTrame(AIdent, CM_ENVOYER_HOST, {octets});
}

// Whether the peer closed the connection within ADelaiMs (what it sent is read and dropped).
bool FermeeParLeRelais(TLiaisonSimulee& ALiaison, int ADelaiMs)
{
  const auto fin = Horloge::now() + std::chrono::milliseconds(ADelaiMs);
  while (ALiaison.Ouverte() && Horloge::now() < fin) ALiaison.Lire(50);
  return !ALiaison.Ouverte();
}

std::size_t Occurrences(const std::string& ATexte, const std::string& AMotif)
{
  std::size_t n = 0;
  for (auto p = ATexte.find(AMotif); p != std::string::npos; p = ATexte.find(AMotif, p + 1)) ++n;
  return n;
}

// CPU seconds a process has spent so far (user and system), -1 when unreadable.
double CpuSecondes(pid_t APid)
{
  std::ifstream f("/proc/" + std::to_string(APid) + "/stat");
  std::string texte((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const auto fin = texte.rfind(')');
  if (fin == std::string::npos) return -1;
  std::istringstream champs(texte.substr(fin + 2));
  std::string c;
  double utime = 0, stime = 0;
  // Fields 3 to 13, then utime (14) and stime (15).
  for (int i = 3; i <= 15 && champs >> c; ++i)
    if (i == 14)
      utime = std::stod(c);
    else if (i == 15)
      stime = std::stod(c);
  return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The processor time each thread of APid has run so far (ns, by thread id), as the scheduler
// counts it: what a loop really worked, not the time the machine's load kept it waiting.
std::map<std::string, std::int64_t> CpuParFil(pid_t APid)
{
  std::map<std::string, std::int64_t> fils;
  std::error_code e;
  for (auto i = std::filesystem::directory_iterator("/proc/" + std::to_string(APid) + "/task", e);
       !e && i != std::filesystem::directory_iterator(); i.increment(e))
  {
    std::ifstream f(i->path() / "schedstat");
    std::int64_t ns = 0;
    if (f >> ns) fils[i->path().filename().string()] = ns;
  }
  return fils;
}

// The most processor time one thread ran between two readings (ms).
double CpuMaxUnFilMs(const std::map<std::string, std::int64_t>& AAvant, const std::map<std::string, std::int64_t>& AApres)
{
  std::int64_t plus = 0;
  for (const auto& [fil, ns] : AApres)
  {
    const auto avant = AAvant.find(fil);
    plus = std::max(plus, ns - (avant == AAvant.end() ? 0 : avant->second));
  }
  return static_cast<double>(plus) / 1e6;
}

// The nanoseconds the calling thread has waited for a core so far (runnable, not running).
std::int64_t AttenteDUnCoeurCeFil()
{
  std::ifstream f("/proc/thread-self/schedstat");
  std::int64_t execution = 0, attente = 0;
  f >> execution >> attente;
  return attente;
}

// Descriptors a process has open.
std::size_t DescripteursOuverts(pid_t APid)
{
  std::size_t n = 0;
  std::error_code e;
  for (auto i = std::filesystem::directory_iterator("/proc/" + std::to_string(APid) + "/fd", e);
       !e && i != std::filesystem::directory_iterator(); i.increment(e))
    ++n;
  return n;
}

// AParAdresse raw connections from each of the loopback addresses 127.0.0.<APremier> on,
// AAdresses of them, to APort; each sends AEnvoi once connected (nothing when empty).
// Connected by batches no larger than the listener's queue, so that no SYN waits for a
// retry; the descriptors of those connected.
std::vector<int> ConnexionsBrutes(std::uint16_t APort, int APremier, int AAdresses, int AParAdresse, const TBytes& AEnvoi)
{
  std::vector<int> connexions;
  sockaddr_in cible{};
  cible.sin_family = AF_INET;
  cible.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  cible.sin_port = htons(APort);
  for (int a = 0; a < AAdresses; ++a)
  {
    std::vector<pollfd> lot;
    for (int i = 0; i < AParAdresse; ++i)
    {
      const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (c < 0) break;
      sockaddr_in source{};
      source.sin_family = AF_INET;
      source.sin_addr.s_addr = htonl(0x7F000000u | static_cast<std::uint32_t>(APremier + a));
      if (::bind(c, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
          (::connect(c, reinterpret_cast<sockaddr*>(&cible), sizeof cible) != 0 && errno != EINPROGRESS))
      {
        ::close(c);
        continue;
      }
      lot.push_back({c, POLLOUT, 0});
    }
    // Each connect ends (or fails) within the delay: a refused one is dropped.
    for (const auto fin = Horloge::now() + std::chrono::seconds(30);
         Horloge::now() < fin && std::any_of(lot.begin(), lot.end(), [](const pollfd& p) { return p.events != 0; });)
    {
      ::poll(lot.data(), lot.size(), 100);
      for (pollfd& p : lot)
        if (p.events != 0 && p.revents != 0)
        {
          int erreur = 0;
          socklen_t l = sizeof erreur;
          ::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &erreur, &l);
          p.events = 0;
          if (erreur != 0)
          {
            ::close(p.fd);
            p.fd = -1;
            continue;
          }
          if (!AEnvoi.empty()) (void)::send(p.fd, AEnvoi.data(), AEnvoi.size(), MSG_NOSIGNAL);
          connexions.push_back(p.fd);
        }
    }
    for (pollfd& p : lot)
      if (p.events != 0) ::close(p.fd);
  }
  return connexions;
}

// Of ADescripteurs, those the peer has closed (what it sent is read and dropped).
std::size_t FermeesParLePair(const std::vector<int>& ADescripteurs)
{
  std::size_t n = 0;
  std::uint8_t tampon[4096];
  for (int c : ADescripteurs)
  {
    ssize_t r;
    while ((r = ::recv(c, tampon, sizeof tampon, MSG_DONTWAIT)) > 0) {}
    if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) ++n;
  }
  return n;
}

double Maximum(const std::vector<double>& AValeurs) { return AValeurs.empty() ? -1 : *std::max_element(AValeurs.begin(), AValeurs.end()); }

class RelaisSousAttaque : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    const std::uint32_t compte = FPrincipal.AjouterCompte("Relais", "relais.zororo", "secret du relais");
    FLoginHexa = TypeLoginChiffre::Create("relais.zororo").EnHexa();
    FEmpreinteHexa = FPrincipal.Empreinte(compte).EnHexa();
    ASSERT_TRUE(FSimulateur.Demarrer());
  }
  void TearDown() override
  {
    FLances.Tuer();
    FSimulateur.Arreter();
    EnvironnementIsole::TearDown();
  }

  // The relay linked to the simulator, serving on loopback, with ALimites as the children
  // of its connection limits node, run under APrefixe (prlimit); returns once it listens.
  void Demarrer(const std::string& ALimites = {}, const std::vector<std::string>& APrefixe = {})
  {
    FPortTcp = PortLibre(SOCK_STREAM);
    FPortUdp = PortLibre(SOCK_DGRAM);
    Ecrire(Chemin("XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg"),
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n<PARAMETRESSERVICENT VERSION=\"1\"><ADRESSEIPSERVEUR>127.0.0.1"
           "</ADRESSEIPSERVEUR><PORTTCPSERVEUR>" + std::to_string(FSimulateur.Port()) + "</PORTTCPSERVEUR><LOGIN>" +
               FLoginHexa + "</LOGIN><EMPREINTENUMERIQUE>" + FEmpreinteHexa +
               "</EMPREINTENUMERIQUE></PARAMETRESSERVICENT>\n"
               "<ParametresConnexionServeur VERSION=\"2\"><DeconnexionClientsTcpMuets>false</DeconnexionClientsTcpMuets>"
               "<PortTCP>" + std::to_string(FPortTcp) + "</PortTCP><AdresseEcoute>0.0.0.0</AdresseEcoute>"
               "<ServeurSignalementUdp><EcouterIpV4>true</EcouterIpV4><JoindreGroupeMulticastV4>false"
               "</JoindreGroupeMulticastV4><EcouterIpV6>false</EcouterIpV6><PortUdp>" + std::to_string(FPortUdp) +
               "</PortUdp></ServeurSignalementUdp><LimitesConnexions>" + ALimites +
               "</LimitesConnexions></ParametresConnexionServeur>\n</ROOT>\n");
    FRelais = FRelaisSousEssai.Lancer(FRacine, {.Prefixe = APrefixe});
    ASSERT_TRUE(FRelaisSousEssai.AttendrePret());
    ASSERT_TRUE(FSimulateur.AttendreQue([&] { return FSimulateur.IdentRelais() != 0; }, DELAI_MS));
    // The programs' port opens once logged in, which the relay's status says: before it, a
    // loaded machine could spend the first client's whole delay on refused connects.
    // Its standard error says why it does not listen (the port refused, the put in service failed).
    ASSERT_TRUE(FRelaisSousEssai.AttendreNotification("à l'écoute sur le port " + std::to_string(FPortTcp), DELAI_MS))
        << SortieErreur();
    // A client program served warms the relay up.
    ASSERT_GE(Servir("127.0.0.3", 1), 0.0) << "the relay did not serve a first client";
  }

  // A client program from ASource: identifiers, then an echo of the main server through
  // the relay. The milliseconds it took, -1 when it was not served.
  double Servir(const std::string& ASource, std::int32_t AEchange, std::size_t ATaille = 6)
  {
    const auto debut = Horloge::now();
    TSimulateurClient client;
    client.FIdInterlocuteur.D1 = static_cast<std::uint32_t>(0x10000000u + AEchange);
    // Not connected in time: the wait for the identifiers below says so.
    (void)essai::AttendreQue([&] { return client.Connecter("127.0.0.1", FPortTcp, ASource); }, DELAI_MS, 20);
    if (!client.AttendreQue([&] { return Contient(client.Declares(), FSimulateur.FIdInterlocuteur); }, DELAI_MS))
      return -1;
    client.AppelerEcho(FSimulateur.FIdInterlocuteur, AEchange, TBytes(ATaille, 'e'));
    if (!client.AttendreQue([&] { return ReponseEcho(client, AEchange); }, DELAI_MS)) return -1;
    return MillisecondesDepuis(debut);
  }

  static bool Contient(const std::vector<TGUID>& AListe, const TGUID& AId)
  {
    return std::find(AListe.begin(), AListe.end(), AId) != AListe.end();
  }
  bool ReponseEcho(const TSimulateurClient& AClient, std::int32_t AEchange) const
  {
    for (const auto& m : AClient.MessagesRecus())
      if ((m.Autorisations & AUT_Reponse) && m.Source == FSimulateur.FIdInterlocuteur && m.Echange == AEchange) return true;
    return false;
  }

  // A raw connection to the programs' port, and the identifier the relay gave it.
  std::unique_ptr<TLiaisonSimulee> Connecter(std::int32_t* AIdent = nullptr)
  {
    auto l = std::make_unique<TLiaisonSimulee>();
    EXPECT_TRUE(l->Connecter("127.0.0.1", FPortTcp));
    if (!AIdent) return l;
    *AIdent = 0;
    for (const auto fin = Horloge::now() + std::chrono::milliseconds(DELAI_MS); *AIdent == 0 && Horloge::now() < fin;)
      if (auto o = l->Lire(50); o && o->Ordre == CM_ENVOYER_IDENT_CONNEXION && LireIdentsConnexion(o->Parametres()).IdentLocal == 0)
        *AIdent = o->IdentConnexion;
    return l;
  }

  // The relay started once (its settings files made), stopped, its administration TCP
  // listener switched on for AAutorisees at the port returned: the next Demarrer opens it.
  std::uint16_t OuvrirPorteDAdministration(const std::string& AAutorisees = "127.0.0.1")
  {
    Demarrer();
    EXPECT_EQ(::kill(FRelais.Pid, SIGTERM), 0);
    EXPECT_EQ(ProcessusLances::Attendre(FRelais), 0);
    const std::string parametres = FRelaisSousEssai.CheminParametres();
    EXPECT_FALSE(parametres.empty());
    const std::uint16_t port = PortLibre(SOCK_STREAM);
    Ecrire(parametres, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT><PARAMETRESADMINISTRATIONADISTANCE VERSION=\"1\">"
                       "<NOM>Relais</NOM><DESCRIPTIF/><TCPACTIF>true</TCPACTIF><ADRESSEECOUTE>127.0.0.1</ADRESSEECOUTE>"
                       "<PORTTCP>" + std::to_string(port) + "</PORTTCP><ADRESSESAUTORISEES>" + AAutorisees +
                           "</ADRESSESAUTORISEES></PARAMETRESADMINISTRATIONADISTANCE></ROOT>\n");
    FSortie.clear();
    return port;
  }

  std::string JournalOperations()
  {
    for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
      if (e.path().filename() == "JournalOperations.xml") return Lire(e.path());
    return {};
  }
  // The events of the operations journal and of its archives.
  std::size_t EvenementsJournal()
  {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
      if (e.path().parent_path().filename() == "JournalOperations" && e.path().extension() == ".xml")
        n += Occurrences(Lire(e.path()), "<EVENT>");
    return n;
  }
  // What the relay wrote on its standard error so far.
  std::string SortieErreur()
  {
    ProcessusLances::LireDisponible(FRelais.Sortie, FSortie, 100);
    return FSortie;
  }

  // A client program from ASource whose login the main server reported to the relay,
  // AIdentifiant its endpoint; null when it was not served.
  std::unique_ptr<TSimulateurClient> ClientLogue(const std::string& ASource, const TGUID& AIdentifiant)
  {
    auto client = std::make_unique<TSimulateurClient>();
    client->FIdInterlocuteur = AIdentifiant;
    if (!client->Connecter("127.0.0.1", FPortTcp, ASource) ||
        !client->AttendreQue([&] { return Contient(client->Declares(), FSimulateur.FIdInterlocuteur); }, DELAI_MS))
      return nullptr;
    TLoginRelayeSimule login;
    login.IdInterlocuteur = AIdentifiant;
    login.IdentUtilisateur = 7;
    login.Jeton = TGUID::Parse("{A1A1A1A1-0000-0000-0000-000000000002}");
    if (!FPrincipal.SignalerLoginClient(login)) return nullptr;
    // The report reaches the relay on its link; an echo after it comes back after it.
    if (Echos(*client, 1).empty()) return nullptr;
    return client;
  }
  // ANombre echoes of AClient one after the other: the milliseconds of each (fewer when
  // one was not answered).
  std::vector<double> Echos(TSimulateurClient& AClient, int ANombre)
  {
    std::vector<double> durees;
    for (int i = 0; i < ANombre; ++i)
    {
      const std::int32_t echange = FEchange++;
      const auto debut = Horloge::now();
      AClient.AppelerEcho(FSimulateur.FIdInterlocuteur, echange, TBytes(6, 'e'));
      if (!AClient.AttendreQue([&] { return ReponseEcho(AClient, echange); }, DELAI_MS)) break;
      durees.push_back(MillisecondesDepuis(debut));
    }
    return durees;
  }
  std::int32_t FEchange = 1000;

  TSimulateurServeurPrincipal FSimulateur;
  TServeurPrincipalSimule FPrincipal{FSimulateur};
  std::string FLoginHexa, FEmpreinteHexa;
  ProcessusLances FLances;
  essai::RelaisSousEssai FRelaisSousEssai{FLances};
  Processus FRelais;
  std::string FSortie;
  std::uint16_t FPortTcp = 0, FPortUdp = 0;
};
}  // namespace

// 60,000 identifier requests on one connection, allowed by the settings: the thirtieth
// thousand costs what the first did (a counter, not a walk of the connection's programs).
TEST_F(RelaisSousAttaque, DemandesDIdentifiantACoutConstant)
{
  // The rates lifted, and the budgets of inflated bytes too: the requests come compressed.
  Demarrer("<ProgrammesMaxParConnexion>65536</ProgrammesMaxParConnexion><ProgrammesMaxParAdresse>65536"
           "</ProgrammesMaxParAdresse><DemandesIdentParSeconde>1000000</DemandesIdentParSeconde>"
           "<DemandesIdentParSecondeParAdresse>1000000</DemandesIdentParSecondeParAdresse>"
           "<OctetsDecompressesParSeconde>0</OctetsDecompressesParSeconde><OctetsDecompressesParSecondeParAdresse>0"
           "</OctetsDecompressesParSecondeParAdresse><OctetsDecompressesParSecondeEnTout>0</OctetsDecompressesParSecondeEnTout>");
  const double usuel = Servir("127.0.0.2", 2);
  ASSERT_GE(usuel, 0.0);
  std::int32_t ident = 0;
  auto attaque = Connecter(&ident);
  ASSERT_NE(ident, 0);
  const TBytes sonde = HostClient(ident);
  // One lot: a thousand requests, then a host record whose answer says they are done.
  std::vector<double> durees;
  for (std::int32_t lot = 0; lot < 60; ++lot)
  {
    TBytes tout;
    for (std::int32_t i = 1; i <= 1000; ++i)
    {
      TypeParametresDemandeIdentConnexionAvecCanal d;
      d.IdentConnexionClient = lot * 1000 + i;
      d.AdresseIpClient = TAdresseSocketIPv4::Depuis(0x0A000001u, 1000);
      d.NomCanal = "programme " + std::to_string(d.IdentConnexionClient);
      const TBytes t = EncoderTrame(0, CM_DEMANDER_IDENT_CONNEXION, {EncoderDemandeIdentConnexion(d)});
      tout.insert(tout.end(), t.begin(), t.end());
    }
    tout.insert(tout.end(), sonde.begin(), sonde.end());
    const auto debut = Horloge::now();
    ASSERT_TRUE(attaque->Envoyer(tout));
    bool repondu = false;
    // The relay's own record answers at once (the main server's, forwarded later, is not it).
    for (const auto fin = debut + std::chrono::seconds(60); !repondu && attaque->Ouverte() && Horloge::now() < fin;)
      if (auto o = attaque->Lire(100); o && o->Ordre == CM_ENVOYER_HOST)
      {
        TEnvoiHostServeur h;
        const auto p = o->Parametres();
        repondu = h.Deserialiser(TBytes(p.begin(), p.end())) && h.FPortTCP == FPortTcp;
      }
    ASSERT_TRUE(repondu) << "lot " << lot;
    durees.push_back(MillisecondesDepuis(debut));
  }
  const auto mediane = [&](std::size_t ADebut) {
    std::vector<double> v(durees.begin() + static_cast<std::ptrdiff_t>(ADebut),
                          durees.begin() + static_cast<std::ptrdiff_t>(ADebut) + 5);
    std::sort(v.begin(), v.end());
    return v[2];
  };
  // Lots 1 to 5 (requests 1,000 to 6,000) against lots 28 to 32 (around 30,000): a walk
  // of the connection's programs would make the second about thirty times the first.
  // The margin leaves room for a loaded machine.
  const double debut = mediane(1), milieu = mediane(28);
  EXPECT_LT(milieu, 5 * debut + 50) << "ms per thousand requests: " << debut << " near 1,000, " << milieu << " near 30,000";
  EXPECT_GE(Servir("127.0.0.2", 3), 0.0) << "a client from another address was not served";
  // Its close takes its 60,000 programs away in a time linear in their number: the other
  // address waits less than announcing them took (a walk per program would take minutes).
  double annonce = 0;
  for (double d : durees) annonce += d;
  attaque.reset();
  const double apres = Servir("127.0.0.2", 4);
  ASSERT_GE(apres, 0.0) << "a client from another address was not served after the close";
  EXPECT_LT(apres - usuel, annonce) << "usual " << usuel << " ms; announcing took " << annonce << " ms";
}

// Four decompression bombs at once (a heartbeat followed by 400 MB of zeros), and four
// that claim those zeros as their parameters: the first read as heartbeats, the others
// refused, nothing inflated; a client from another address is served as quickly as before.
TEST_F(RelaisSousAttaque, BombesDeDecompression)
{
  Demarrer();
  const double usuel = Servir("127.0.0.2", 2);
  ASSERT_GE(usuel, 0.0);
  const long rssAvant = RssKio(FRelais.Pid);
  // A heartbeat followed by 400 MB of zeros in its zlib stream, about 400 KB on the wire.
  const TBytes lue = BombeZlib(0, 400), refusee = BombeZlib(400u << 20, 400);
  std::vector<std::unique_ptr<TLiaisonSimulee>> lues, refusees;
  for (int i = 0; i < 4; ++i)
  {
    lues.push_back(Connecter());
    refusees.push_back(Connecter());
  }
  for (int i = 0; i < 4; ++i)
  {
    ASSERT_TRUE(lues[i]->Envoyer(lue));
    ASSERT_TRUE(refusees[i]->Envoyer(refusee));
  }
  const double pendant = Servir("127.0.0.2", 3);
  ASSERT_GE(pendant, 0.0);
  EXPECT_LT(pendant, usuel + MARGE_SERVICE_MS) << "usual " << usuel << " ms";
  for (auto& r : refusees) EXPECT_TRUE(FermeeParLeRelais(*r, DELAI_MS)) << "a bomb claimed as parameters was kept";
  for (auto& l : lues) EXPECT_FALSE(FermeeParLeRelais(*l, 200)) << "a heartbeat with trailing bytes was refused";
  const long rssApres = RssKio(FRelais.Pid);
  EXPECT_LT(rssApres, rssAvant + 64 * 1024) << "KiB before " << rssAvant;
}

// A stranger declaring 500 MB is closed from the header; forty holding a megabyte each are
// kept, then gone: the relay's memory comes back within a fifth of what it was.
TEST_F(RelaisSousAttaque, LongueursDeclareesEtMemoireRendue)
{
  Demarrer();
  ASSERT_GE(Servir("127.0.0.2", 2), 0.0);
  const long rssDebut = RssKio(FRelais.Pid);
  auto geant = Connecter();
  TBytes entete{5, 'K', 'o', 'v', 'a', 'l', 'i', 'n', 1, 0, 0, 0, 0};
  EcrireU32LE(entete.data() + 9, 500u << 20);
  ASSERT_TRUE(geant->Envoyer(entete));
  EXPECT_TRUE(FermeeParLeRelais(*geant, DELAI_MS)) << "500 MB declared by a stranger was waited for";

  EcrireU32LE(entete.data() + 9, 1000000);
  TBytes presque = entete;
  presque.resize(presque.size() + 999000, 0x5A);
  std::vector<std::unique_ptr<TLiaisonSimulee>> retenues;
  for (int i = 0; i < 40; ++i)
  {
    retenues.push_back(Connecter());
    ASSERT_TRUE(retenues.back()->Envoyer(presque));
  }
  long rssPendant = 0;
  for (const auto fin = Horloge::now() + std::chrono::milliseconds(DELAI_MS);
       (rssPendant = RssKio(FRelais.Pid)) < rssDebut + 30 * 1024 && Horloge::now() < fin;)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GE(rssPendant, rssDebut + 30 * 1024) << "the frames were not held";
  for (auto& r : retenues) EXPECT_FALSE(FermeeParLeRelais(*r, 10));
  retenues.clear();
  long rssFin = 0;
  for (const auto fin = Horloge::now() + std::chrono::milliseconds(DELAI_MS);
       (rssFin = RssKio(FRelais.Pid)) > rssDebut * 6 / 5 && Horloge::now() < fin;)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_LE(rssFin, rssDebut * 6 / 5) << "KiB at start " << rssDebut << ", while held " << rssPendant;
}

// The administration channel's TCP listener: a console that has not logged in and declares
// the longest message the framing allows is closed from its header.
TEST_F(RelaisSousAttaque, LongueurDeclareeSurLaPorteDAdministration)
{
  const std::uint16_t portAdmin = OuvrirPorteDAdministration();
  Demarrer();
  TLiaisonSimulee console;
  (void)essai::AttendreQue([&] { return console.Connecter("127.0.0.1", portAdmin); }, DELAI_MS, 50);
  ASSERT_TRUE(console.Ouverte()) << "the administration listener did not open\n"
                                 << JournalOperations() << Lire(FRelaisSousEssai.CheminParametres());
  TBytes entete{0xA0, 'K', 'o', 'v', 'a', 'l', 'i', 'n', 0, 0, 0, 0, 0, 0, 0, 0};
  EcrireU64LE(entete.data() + 8, TailleMaxMessageCanal * MultiplicateurIntegriteMessage);
  ASSERT_TRUE(console.Envoyer(entete));
  ASSERT_TRUE(console.Envoyer(TBytes(65536, 0)));
  pollfd p{console.Descripteur(), POLLIN, 0};
  std::uint8_t tampon[4096];
  bool fermee = false;
  for (const auto fin = Horloge::now() + std::chrono::milliseconds(DELAI_MS); !fermee && Horloge::now() < fin;)
    if (::poll(&p, 1, 100) == 1) fermee = ::recv(console.Descripteur(), tampon, sizeof tampon, 0) <= 0;
  EXPECT_TRUE(fermee) << "a message of 2 GB announced before any login was waited for";
}

// Discovery answers what the protocol's peers send: the plain text request and the one
// behind the system's header, however short (a one-letter label, 42 bytes). The announce
// names the system, not its kernel's release. Twenty thousand datagrams from one sender
// draw a burst and a few answers a second, never one each.
TEST_F(RelaisSousAttaque, DecouverteDesDeuxFormesEtReflexionBornee)
{
  Demarrer();
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(FPortUdp);
  const auto envoyer = [&](const TBytes& ADatagramme) {
    ::sendto(s, ADatagramme.data(), ADatagramme.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  };
  TBytes tampon(65536);
  // What arrives until ASuivantsMs pass without a datagram (APremierMs for the first).
  const auto recevoir = [&](int APremierMs, int ASuivantsMs) {
    std::vector<TBytes> recus;
    pollfd p{s, POLLIN, 0};
    while (::poll(&p, 1, recus.empty() ? APremierMs : ASuivantsMs) == 1)
    {
      const ssize_t n = ::recv(s, tampon.data(), tampon.size(), 0);
      if (n > 0) recus.emplace_back(tampon.begin(), tampon.begin() + n);
    }
    return recus;
  };
  const std::string texte = "Demande présence serveur depuis ";
  const TBytes entete{0x50, 'K', 'o', 'v', 'a', 'l', 'i', 'n'};
  const auto avecEntete = [&](const std::string& ALibelle) {
    TBytes d = entete;
    d.insert(d.end(), texte.begin(), texte.end());
    d.insert(d.end(), ALibelle.begin(), ALibelle.end());
    return d;
  };
  const std::string nomme = texte + "Consoral 2023.1.0.0";
  const TBytes formes[] = {TBytes(nomme.begin(), nomme.end()), avecEntete("X"), avecEntete("Consoral 2023.1.0.0")};
  ASSERT_EQ(formes[1].size(), 42u);
  for (const TBytes& demande : formes)
  {
    envoyer(demande);
    const std::vector<TBytes> recus = recevoir(DELAI_MS, 200);
    ASSERT_EQ(recus.size(), 1u) << std::string(demande.begin(), demande.end());
    const auto charge = LireMessageSignalement(recus[0]);
    ASSERT_TRUE(charge.has_value());
    TEnvoiHostServeur annonce;
    ASSERT_TRUE(annonce.Deserialiser(*charge));
    EXPECT_EQ(annonce.FPortTCP, FPortTcp);
    EXPECT_EQ(annonce.FVersionWindows, "Linux");
  }
  const auto debut = Horloge::now();
  for (int i = 0; i < 20000; ++i) envoyer(TBytes{1});
  const std::size_t reponses = recevoir(500, 500).size();
  const double secondes = MillisecondesDepuis(debut) / 1000;
  EXPECT_LE(reponses, 10 + 5 * (static_cast<std::size_t>(secondes) + 2)) << "in " << secondes << " s";
  ::close(s);
}

// 4,200 sources of 17 networks of 256 addresses, each asking 5 times a second (the most
// one sender is answered): a new console of another network asking 4 times a second is
// answered throughout.
TEST_F(RelaisSousAttaque, NouvelleConsoleRepondueSousUneInondation)
{
  Demarrer();
  const int inondation = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const int console = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(FPortUdp);
  sockaddr_in c{};
  c.sin_family = AF_INET;
  c.sin_addr.s_addr = htonl(0x7F000005);
  ASSERT_EQ(::bind(console, reinterpret_cast<sockaddr*>(&c), sizeof c), 0);
  TBytes demande{0x50, 'K', 'o', 'v', 'a', 'l', 'i', 'n'};
  const std::string texte = "Demande présence serveur depuis Consoral 2023.1.0.0";
  demande.insert(demande.end(), texte.begin(), texte.end());
  TBytes tampon(65536);
  const auto vider = [&](int ASocket) {
    std::size_t n = 0;
    for (pollfd p{ASocket, POLLIN, 0}; ::poll(&p, 1, 0) == 1; ++n) ::recv(ASocket, tampon.data(), tampon.size(), 0);
    return n;
  };
  // Each round a hundredth of the sources, so that each asks 5 times a second.
  constexpr int SOURCES = 4200, TOURS_PAR_SECONDE = 500, SECONDES = 8;
  std::size_t demandesConsole = 0, reponsesConsole = 0, reponsesInondation = 0;
  const auto debut = Horloge::now();
  // Not a wait: the flood's pace, 2 ms a round, and the console every 120 rounds.
  for (int tour = 0; tour < TOURS_PAR_SECONDE * SECONDES; ++tour)
  {
    for (int i = tour % 100; i < SOURCES; i += 100)
      outils::EnvoyerDepuis(inondation, a,
                            htonl((127u << 24) | (1u << 16) | (static_cast<std::uint32_t>(i / 250) << 8) |
                                  static_cast<std::uint32_t>(i % 250 + 1)),
                            demande);
    if (tour % 120 == 0)
    {
      ::sendto(console, demande.data(), demande.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
      ++demandesConsole;
    }
    reponsesInondation += vider(inondation);
    reponsesConsole += vider(console);
    std::this_thread::sleep_until(debut + std::chrono::microseconds(1000000ll * (tour + 1) / TOURS_PAR_SECONDE));
  }
  for (pollfd p{console, POLLIN, 0}; ::poll(&p, 1, 500) == 1; ++reponsesConsole)
    ::recv(console, tampon.data(), tampon.size(), 0);
  ::close(inondation);
  ::close(console);
  EXPECT_GE(reponsesConsole * 2, demandesConsole)
      << reponsesConsole << " answers of " << demandesConsole << "; the flood drew " << reponsesInondation;
  EXPECT_GE(Servir("127.0.0.2", 2), 0.0) << "a client program was not served after the flood";
}

// One malformed frame from each of 2,000 addresses: the first ones are journalled, the
// others folded, and the operations journal grows by those lines rather than being written
// again whole for each (which wrote hundreds of MB): the relay writes a few MB in all.
TEST_F(RelaisSousAttaque, JournalAjouteSansSeReecrire)
{
  Demarrer();
  const long long avant = OctetsEcrits(FRelais.Pid);
  const std::size_t evenementsAvant = EvenementsJournal();
  const TBytes mauvaise{'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1', '.', '1', '\r', '\n', '\r', '\n'};
  constexpr int ADRESSES = 2000, LOT = 100;
  for (int lot = 0; lot < ADRESSES / LOT; ++lot)
  {
    std::vector<std::unique_ptr<TLiaisonSimulee>> liaisons;
    for (int i = lot * LOT; i < (lot + 1) * LOT; ++i)
    {
      liaisons.push_back(std::make_unique<TLiaisonSimulee>());
      const std::string source = "127.2." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
      ASSERT_TRUE(liaisons.back()->Connecter("127.0.0.1", FPortTcp, source)) << source;
      ASSERT_TRUE(liaisons.back()->Envoyer(mauvaise)) << source;
    }
    for (auto& l : liaisons) EXPECT_TRUE(FermeeParLeRelais(*l, DELAI_MS));
    // Each event is a line on its standard error too: read, so that the pipe never fills.
    for (std::size_t lu = FSortie.size() + 1; lu != FSortie.size();)
    {
      lu = FSortie.size();
      ProcessusLances::LireDisponible(FRelais.Sortie, FSortie, 0);
    }
  }
  ASSERT_GE(Servir("127.0.0.2", 2), 0.0);
  const long long ecrits = OctetsEcrits(FRelais.Pid) - avant;
  const std::size_t evenements = EvenementsJournal() - evenementsAvant;
  EXPECT_GE(evenements, 1u) << "the frames were not journalled";
  // Some twenty a category, the rest folded into a summary a minute later.
  EXPECT_LE(evenements, 50u) << "the strangers' events were not folded";
  EXPECT_LT(ecrits, 16ll << 20) << "bytes written by the relay for " << evenements << " events";
}

// A stranger blacklisted, then one malformed frame from each of 30,000 fresh addresses:
// they cost a few entries and a summary with their count, so the start, the put in service
// that follows the relay's login, the blacklisting and the stop all stay in the journal,
// and nothing went to an archive.
TEST_F(RelaisSousAttaque, HistoireGardeeSousTrenteMilleEtrangers)
{
  Demarrer();
  const TBytes mauvaise{'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1', '.', '1', '\r', '\n', '\r', '\n'};
  // The blacklisting's level suspends an address after a few malformed frames.
  for (int i = 0; i < 8; ++i)
  {
    TLiaisonSimulee l;
    if (!l.Connecter("127.0.0.1", FPortTcp, "127.0.0.9")) continue;
    (void)l.Envoyer(mauvaise);
    (void)FermeeParLeRelais(l, DELAI_MS);
  }
  ASSERT_TRUE(essai::AttendreQue([&] { return JournalOperations().find("<MESSAGE>Blacklistage - ") != std::string::npos; }, DELAI_MS))
      << JournalOperations();
  constexpr int ADRESSES = 30000, LOT = 200;
  for (int lot = 0; lot < ADRESSES / LOT; ++lot)
  {
    std::vector<std::unique_ptr<TLiaisonSimulee>> liaisons;
    for (int i = lot * LOT; i < (lot + 1) * LOT; ++i)
    {
      liaisons.push_back(std::make_unique<TLiaisonSimulee>());
      const std::string source = "127.3." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
      ASSERT_TRUE(liaisons.back()->Connecter("127.0.0.1", FPortTcp, source)) << source;
      ASSERT_TRUE(liaisons.back()->Envoyer(mauvaise)) << source;
    }
    for (auto& l : liaisons) EXPECT_TRUE(FermeeParLeRelais(*l, DELAI_MS));
    ProcessusLances::LireDisponible(FRelais.Sortie, FSortie, 0);
  }
  ASSERT_GE(Servir("127.0.0.2", 2), 0.0);
  // The stop says what is still folded.
  ASSERT_EQ(::kill(FRelais.Pid, SIGTERM), 0);
  ASSERT_EQ(ProcessusLances::Attendre(FRelais), 0);
  const std::string journal = JournalOperations();
  for (const char* attendu : {"Lancement du relais", "Mise en service du Zororo", "Arrêt du relais"})
    EXPECT_NE(journal.find(attendu), std::string::npos) << attendu;
  EXPECT_NE(journal.find("<MESSAGE>Blacklistage - Version 71 non supportée (ceci concerne l'adresse IP 127.0.0.9)"),
            std::string::npos)
      << "the blacklisting before the flood is gone";
  EXPECT_NE(journal.find("événements causés avant une authentification regroupés"), std::string::npos);
  EXPECT_EQ(journal.find("<JOURNAL>"), std::string::npos) << "the flood rotated the journal";
  EXPECT_LT(EvenementsJournal(), 100u);
  // What was folded is counted: every frame is in an entry or in a summary's count.
  std::size_t comptes = 0;
  for (std::size_t p = journal.find("<MESSAGE>"); p != std::string::npos; p = journal.find("<MESSAGE>", p + 1))
  {
    const std::string message = journal.substr(p + 9, journal.find("</MESSAGE>", p) - p - 9);
    if (message.rfind("GestionExceptionErreurCommunication", 0) == 0)
      ++comptes;
    else if (const auto q = message.find(" événements causés avant une authentification"); q != std::string::npos &&
                                                                                         message.find("erreur de communication") != std::string::npos)
      comptes += std::stoul(message.substr(0, q));
  }
  EXPECT_GE(comptes, static_cast<std::size_t>(ADRESSES)) << journal.substr(0, 4000);
}

// Twenty connections bringing a frame header at one byte a second are closed once the
// delay of the first frame has passed; their address makes one line in the journal and on
// the standard error.
TEST_F(RelaisSousAttaque, EnvoyeursLents)
{
  Demarrer("<DelaiPremiereTrame>2</DelaiPremiereTrame><DelaiTrame>2</DelaiTrame>");
  std::vector<std::unique_ptr<TLiaisonSimulee>> lents;
  for (int i = 0; i < 20; ++i) lents.push_back(Connecter());
  const TBytes entete = EncoderTrame(0, CM_HEARTBEAT);
  const auto debut = Horloge::now();
  std::size_t fermees = 0;
  // Not a wait: the slow clients' header, one byte a second.
  for (std::size_t octet = 0; fermees < lents.size() && octet < 8; ++octet)
  {
    for (auto& l : lents)
      if (l->Ouverte()) l->Envoyer(std::span<const std::uint8_t>(&entete[octet], 1));
    // What the relay sent them is read through, up to their close when it came.
    for (auto& l : lents)
      while (l->Ouverte() && l->Lire(10)) {}
    std::this_thread::sleep_for(std::chrono::seconds(1));
    fermees = static_cast<std::size_t>(std::count_if(lents.begin(), lents.end(), [](auto& l) { return !l->Ouverte(); }));
  }
  for (auto& l : lents) EXPECT_TRUE(FermeeParLeRelais(*l, 2000));
  EXPECT_LT(MillisecondesDepuis(debut), 8000.0);
  const std::string journal = JournalOperations();
  EXPECT_EQ(Occurrences(journal, "Connexions de 127.0.0.1 refusées"), 1u) << journal;
  EXPECT_EQ(Occurrences(SortieErreur(), "Connexions de 127.0.0.1 refusées"), 1u) << FSortie;
}

// 1,100 connections from one address: past its cap they are refused, said once, and a
// client program from 127.0.0.2 is served as quickly as before.
TEST_F(RelaisSousAttaque, MilleCentConnexionsDUneAdresse)
{
  rlimit r{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &r), 0);
  if (r.rlim_cur < 1400 && r.rlim_max >= 1400)
  {
    r.rlim_cur = std::min<rlim_t>(r.rlim_max, 4096);
    ::setrlimit(RLIMIT_NOFILE, &r);
  }
  if (r.rlim_cur < 1400) GTEST_SKIP() << "not enough descriptors for the test itself";
  Demarrer();
  const double usuel = Servir("127.0.0.2", 2);
  ASSERT_GE(usuel, 0.0);
  std::vector<int> connexions;
  for (int i = 0; i < 1100; ++i)
  {
    const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(FPortTcp);
    if (::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
      connexions.push_back(c);
    else
      ::close(c);
  }
  const double pendant = Servir("127.0.0.2", 3);
  ASSERT_GE(pendant, 0.0) << "the client from another address was not served";
  EXPECT_LT(pendant, usuel + MARGE_SERVICE_MS) << "usual " << usuel << " ms";
  // The refused are closed by the relay: their reads end.
  std::size_t fermees = 0;
  for (int c : connexions)
  {
    pollfd p{c, POLLIN, 0};
    std::uint8_t o;
    if (::poll(&p, 1, 0) == 1 && ::recv(c, &o, 1, MSG_DONTWAIT) <= 0) ++fermees;
  }
  for (int c : connexions) ::close(c);
  EXPECT_GE(fermees, 1100u - 256u);
  const std::string journal = JournalOperations();
  EXPECT_EQ(Occurrences(journal, "Connexions de 127.0.0.1 refusées"), 1u) << journal;
  EXPECT_EQ(Occurrences(SortieErreur(), "Connexions de 127.0.0.1 refusées"), 1u) << FSortie;
}

// A frame larger than a stranger may send passes once the main server has reported the
// program's login.
TEST_F(RelaisSousAttaque, GrandeTrameAccepteeApresLeLogin)
{
  Demarrer();
  TSimulateurClient client;
  ASSERT_TRUE(client.Connecter("127.0.0.1", FPortTcp, "127.0.0.2"));
  ASSERT_TRUE(client.AttendreQue([&] { return Contient(client.Declares(), FSimulateur.FIdInterlocuteur); }, DELAI_MS));
  TLoginRelayeSimule login;
  login.IdInterlocuteur = client.FIdInterlocuteur;
  login.IdentUtilisateur = 7;
  login.Jeton = TGUID::Parse("{A1A1A1A1-0000-0000-0000-000000000001}");
  ASSERT_TRUE(FPrincipal.SignalerLoginClient(login));
  // The report reaches the relay on its link; a small call after it comes back after it.
  client.AppelerEcho(FSimulateur.FIdInterlocuteur, 4, TBytes(6, 'e'));
  ASSERT_TRUE(client.AttendreQue([&] { return ReponseEcho(client, 4); }, DELAI_MS));
  client.AppelerEcho(FSimulateur.FIdInterlocuteur, 5, TBytes(2 << 20, 'e'));
  EXPECT_TRUE(client.AttendreQue([&] { return ReponseEcho(client, 5); }, DELAI_MS)) << "the logged-in program's large call was refused";
  EXPECT_TRUE(client.Ouvert());

  // Without a login, the same call closes the connection.
  TSimulateurClient etranger;
  etranger.FIdInterlocuteur = TGUID::Parse("{22222222-2222-3333-4444-555555555555}");
  ASSERT_TRUE(etranger.Connecter("127.0.0.1", FPortTcp, "127.0.0.4"));
  ASSERT_TRUE(etranger.AttendreQue([&] { return Contient(etranger.Declares(), FSimulateur.FIdInterlocuteur); }, DELAI_MS));
  etranger.AppelerEcho(FSimulateur.FIdInterlocuteur, 6, TBytes(2 << 20, 'e'));
  EXPECT_TRUE(etranger.AttendreQue([&] { return !etranger.Ouvert(); }, DELAI_MS));
}

// The cap of all connections held by strangers: 40 addresses of 127.0.0.0/8 open 256
// connections each, send a heartbeat and stay silent. At the cap the longest idle of
// them make room: a newcomer from another address is served about as quickly as before,
// and a program logged in and idle before them keeps its connection.
TEST_F(RelaisSousAttaque, PorteTenueParDesEtrangersInactifs)
{
  rlimit r{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &r), 0);
  if (r.rlim_cur < 12000 && r.rlim_max >= 12000)
  {
    r.rlim_cur = std::min<rlim_t>(r.rlim_max, 20000);
    ::setrlimit(RLIMIT_NOFILE, &r);
  }
  if (r.rlim_cur < 12000) GTEST_SKIP() << "not enough descriptors for the test itself";
  // The relay inherits the limit: its cap of all connections is the default 10,000.
  Demarrer();
  const double usuel = Servir("127.0.0.2", 2);
  ASSERT_GE(usuel, 0.0);
  auto logue = ClientLogue("127.0.0.4", TGUID::Parse("{44444444-2222-3333-4444-555555555555}"));
  ASSERT_TRUE(logue) << "the logged-in program was not served";

  const std::vector<int> attaque = ConnexionsBrutes(FPortTcp, 10, 40, 256, EncoderTrame(0, CM_HEARTBEAT));
  ASSERT_GT(attaque.size(), 10000u) << "the test's own connections";
  // Each has its identifier, or was closed: the relay has taken them all.
  std::vector<pollfd> lecture;
  for (int c : attaque) lecture.push_back({c, POLLIN, 0});
  for (const auto fin = Horloge::now() + std::chrono::milliseconds(4 * DELAI_MS);
       Horloge::now() < fin && std::any_of(lecture.begin(), lecture.end(), [](const pollfd& p) { return p.events != 0; });)
  {
    ::poll(lecture.data(), lecture.size(), 100);
    for (pollfd& p : lecture)
      if (p.revents != 0) p.events = 0;
  }
  ASSERT_TRUE(std::none_of(lecture.begin(), lecture.end(), [](const pollfd& p) { return p.events != 0; }))
      << "the relay did not take every connection";

  const double pendant = Servir("127.0.0.60", 3);
  ASSERT_GE(pendant, 0.0) << "a newcomer from another address was refused at the cap";
  EXPECT_LT(pendant, usuel + MARGE_SERVICE_MS) << "usual " << usuel << " ms";
  // Places were given by the idle strangers, not by the program logged in.
  const std::size_t fermees = FermeesParLePair(attaque);
  EXPECT_GE(fermees, attaque.size() + 1 - 10000u + 1) << "of " << attaque.size();
  EXPECT_TRUE(logue->Ouvert()) << "a logged-in idle program lost its connection";
  EXPECT_FALSE(Echos(*logue, 1).empty()) << "the logged-in program is no longer served";
  for (int c : attaque) ::close(c);
  const std::string journal = JournalOperations();
  EXPECT_NE(journal.find("place cédée à une nouvelle connexion"), std::string::npos);
}

// The delay of strangers' idle connections: heartbeats alone do not keep a connection that
// has not logged in, orders relayed for it do until they stop; a program logged in stays
// whatever its silence.
TEST_F(RelaisSousAttaque, EtrangersInactifsFermesApresLeDelai)
{
  Demarrer("<DelaiInactiviteAvantLogin>3</DelaiInactiviteAvantLogin>");
  auto logue = ClientLogue("127.0.0.4", TGUID::Parse("{44444444-2222-3333-4444-555555555555}"));
  ASSERT_TRUE(logue);
  auto battements = Connecter();
  TSimulateurClient actif;
  actif.FIdInterlocuteur = TGUID::Parse("{55555555-2222-3333-4444-555555555555}");
  ASSERT_TRUE(actif.Connecter("127.0.0.1", FPortTcp, "127.0.0.5"));
  const TBytes battement = EncoderTrame(0, CM_HEARTBEAT);
  // Not a wait: six seconds of the peers' traffic, a heartbeat and an echo every half second.
  for (const auto fin = Horloge::now() + std::chrono::seconds(6); Horloge::now() < fin;)
  {
    if (battements->Ouverte()) battements->Envoyer(battement);
    while (battements->Ouverte() && battements->Lire(10)) {}
    EXPECT_FALSE(Echos(actif, 1).empty()) << "a stranger whose orders are relayed was closed";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  EXPECT_TRUE(FermeeParLeRelais(*battements, 2000)) << "heartbeats kept a stranger's connection";
  EXPECT_TRUE(actif.Ouvert());
  // Silent now: it goes within the delay and a tick.
  EXPECT_TRUE(actif.AttendreQue([&] { return !actif.Ouvert(); }, 6000)) << "an idle stranger was kept";
  EXPECT_TRUE(logue->Ouvert()) << "the logged-in program was closed for its silence";
  EXPECT_FALSE(Echos(*logue, 1).empty());
  EXPECT_NE(JournalOperations().find("aucun ordre depuis 3 s avant l'authentification"), std::string::npos);
}

// Five strangers stream host records of 100 KiB compressed to a few hundred bytes: what
// they inflate is bounded by the budget of their address, so the records wait their turn
// (none refused), a client's echo beside them is served as before and so is a newcomer.
TEST_F(RelaisSousAttaque, HostsCompressesAcoteDUnEcho)
{
  Demarrer();
  auto client = ClientLogue("127.0.0.2", TGUID::Parse("{22222222-2222-3333-4444-555555555555}"));
  ASSERT_TRUE(client);
  const std::vector<double> usuels = Echos(*client, 20);
  ASSERT_EQ(usuels.size(), 20u);
  const double servi = Servir("127.0.0.3", 2);
  ASSERT_GE(servi, 0.0);

  TEnvoiHostClient h;
  h.FGenreProduit = PKV_MIRELTO;
  h.FGenreApplication = GAI_Client;
  h.FVersion = TypeVersion{1, 0, 0, 0};
  h.FStrVersion = "1.0.0.0";
  h.FHost = std::string(100000, 'h');
  TBytes xml;
  h.Serialiser(VHC_HostClient, xml);
  ASSERT_LE(xml.size(), TAILLE_MAX_HOST);
  std::vector<std::unique_ptr<TLiaisonSimulee>> attaque;
  std::vector<TBytes> trames;
  for (int i = 0; i < 5; ++i)
  {
    auto l = std::make_unique<TLiaisonSimulee>();
    ASSERT_TRUE(l->Connecter("127.0.0.1", FPortTcp, "127.0.0.20"));
    std::int32_t ident = 0;
    for (const auto fin = Horloge::now() + std::chrono::milliseconds(DELAI_MS); ident == 0 && Horloge::now() < fin;)
      if (auto o = l->Lire(50); o && o->Ordre == CM_ENVOYER_IDENT_CONNEXION) ident = o->IdentConnexion;
    ASSERT_NE(ident, 0);
    trames.push_back(EncoderTrame(ident, CM_ENVOYER_HOST, {xml}));
    attaque.push_back(std::move(l));
  }
  ASSERT_LT(trames[0].size(), 2048u) << "the record is not a small frame";
  const std::size_t hostsAvant = FSimulateur.NbHostsClients();
  std::atomic<bool> fin{false};
  std::thread flux([&] {
    std::uint8_t tampon[65536];
    while (!fin)
    {
      for (std::size_t i = 0; i < attaque.size(); ++i)
      {
        const int d = attaque[i]->Descripteur();
        (void)::send(d, trames[i].data(), trames[i].size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        while (::recv(d, tampon, sizeof tampon, MSG_DONTWAIT) > 0) {}
      }
    }
  });
  const auto debut = Horloge::now();
  const std::vector<double> pendant = Echos(*client, 40);
  const double nouveau = Servir("127.0.0.21", 3);
  const double secondes = MillisecondesDepuis(debut) / 1000;
  fin = true;
  flux.join();
  ASSERT_EQ(pendant.size(), 40u) << "the echo beside the records was not served";
  EXPECT_LT(Maximum(pendant), Maximum(usuels) + MARGE_SERVICE_MS) << "usual at most " << Maximum(usuels) << " ms";
  ASSERT_GE(nouveau, 0.0);
  EXPECT_LT(nouveau, servi + MARGE_SERVICE_MS) << "a newcomer, usually " << servi << " ms";
  // Per address 512 KiB a second after a burst of twice that: a record of 100 KiB each
  // fifth of a second or so; the connections wait, none is closed.
  const std::size_t relayes = FSimulateur.NbHostsClients() - hostsAvant;
  EXPECT_LE(relayes, static_cast<std::size_t>(12 + 6 * (secondes + 2))) << "in " << secondes << " s";
  for (auto& l : attaque) EXPECT_TRUE(l->Ouverte()) << "a budget closed a stranger";
}

// The administration TCP listener when the relay's descriptors run out: it stops accepting
// for a while rather than spinning (the loop's CPU over two seconds), says so once in the
// journal and on the standard error (not again for each descriptor freed and taken at the
// limit), and accepts again once descriptors are freed; the programs' port is served again
// then.
TEST_F(RelaisSousAttaque, PorteDAdministrationALaLimiteDesDescripteurs)
{
  const std::uint16_t portAdmin = OuvrirPorteDAdministration();
  Demarrer();
  const double usuel = Servir("127.0.0.2", 2);
  ASSERT_GE(usuel, 0.0);
  // The limit brought down to what the relay has open, and a few more.
  const std::size_t ouverts = DescripteursOuverts(FRelais.Pid);
  rlimit avant{};
  ASSERT_EQ(::prlimit(FRelais.Pid, RLIMIT_NOFILE, nullptr, &avant), 0);
  rlimit limite{static_cast<rlim_t>(ouverts + 8), avant.rlim_max};
  ASSERT_EQ(::prlimit(FRelais.Pid, RLIMIT_NOFILE, &limite, nullptr), 0);
  // More consoles than descriptors: the rest wait in the listener's queue.
  std::vector<std::unique_ptr<TLiaisonSimulee>> consoles;
  for (int i = 0; i < 24; ++i)
  {
    consoles.push_back(std::make_unique<TLiaisonSimulee>());
    ASSERT_TRUE(consoles.back()->Connecter("127.0.0.1", portAdmin));
  }
  TLiaisonSimulee client;
  ASSERT_TRUE(client.Connecter("127.0.0.1", FPortTcp, "127.0.0.2"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // not a wait: the failures begin
  const double cpuAvant = CpuSecondes(FRelais.Pid);
  std::this_thread::sleep_for(std::chrono::seconds(2));  // not a wait: the window measured
  const double cpu = CpuSecondes(FRelais.Pid) - cpuAvant;
  EXPECT_LT(cpu, 0.5) << "CPU seconds of the relay in 2 s at its descriptor limit";

  // Descriptors back: what waited is taken.
  consoles.clear();
  ASSERT_EQ(::prlimit(FRelais.Pid, RLIMIT_NOFILE, &avant, nullptr), 0);
  bool servi = false;
  for (const auto fin = Horloge::now() + std::chrono::milliseconds(DELAI_MS); !servi && client.Ouverte() && Horloge::now() < fin;)
    if (auto o = client.Lire(50); o && o->Ordre == CM_ENVOYER_IDENT_CONNEXION) servi = true;
  EXPECT_TRUE(servi) << "the programs' port did not accept again";
  const double apres = Servir("127.0.0.2", 3);
  ASSERT_GE(apres, 0.0);
  EXPECT_LT(apres, usuel + MARGE_SERVICE_MS) << "usual " << usuel << " ms";
  TLiaisonSimulee console;
  ASSERT_TRUE(console.Connecter("127.0.0.1", portAdmin));
  pollfd p{console.Descripteur(), POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, DELAI_MS), 1) << "the administration listener did not accept again";
  // Each listener's line once (at most one a minute, whatever descriptors were freed meanwhile),
  // with the system's cause in French and the limit.
  const std::string attendu = "Connexions d'administration refusées sur le port TCP " + std::to_string(portAdmin) +
                              " : Trop de fichiers ouverts (limite de ";
  EXPECT_TRUE(essai::AttendreQue([&] { return SortieErreur().find(attendu) != std::string::npos; }, DELAI_MS)) << FSortie;
  EXPECT_EQ(Occurrences(SortieErreur(), attendu), 1u) << FSortie;
  EXPECT_EQ(Occurrences(JournalOperations(), attendu), 1u);
  // The programs' port refuses only when it comes to accept while none is left (the consoles
  // may take them all first): at most once then.
  const std::string programmes = "Connexions refusées sur le port " + std::to_string(FPortTcp) + " : ";
  EXPECT_LE(Occurrences(SortieErreur(), programmes), 1u) << FSortie;
}

// Under a limit of 1,024 descriptors (ulimit -n 1024), 1,280 idle strangers on the
// programs' port, then 64 connections on the administration listener: its consoles come out
// of their own share, so the programs' port still accepts, and a newcomer there is served
// in a stranger's place.
TEST_F(RelaisSousAttaque, NouveauVenuServiACoteDeLaPorteDAdministrationPleine)
{
  rlimit r{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &r), 0);
  if (r.rlim_cur < 4000 && r.rlim_max >= 4000)
  {
    r.rlim_cur = std::min<rlim_t>(r.rlim_max, 8192);
    ::setrlimit(RLIMIT_NOFILE, &r);
  }
  if (r.rlim_cur < 4000 || !std::filesystem::exists("/usr/bin/prlimit")) GTEST_SKIP() << "not enough descriptors, or no prlimit";
  const std::uint16_t portAdmin = OuvrirPorteDAdministration("127.0.0.0/8");
  Demarrer({}, {"/usr/bin/prlimit", "--nofile=1024:1024", "--"});
  const std::vector<int> etrangers = ConnexionsBrutes(FPortTcp, 10, 5, 256, EncoderTrame(0, CM_HEARTBEAT));
  ASSERT_GT(etrangers.size(), 1024u) << "the test's own connections";
  // Each has its identifier, or was closed: the relay has taken them all.
  std::vector<pollfd> lecture;
  for (int c : etrangers) lecture.push_back({c, POLLIN, 0});
  for (const auto fin = Horloge::now() + std::chrono::milliseconds(4 * DELAI_MS);
       Horloge::now() < fin && std::any_of(lecture.begin(), lecture.end(), [](const pollfd& p) { return p.events != 0; });)
  {
    ::poll(lecture.data(), lecture.size(), 100);
    for (pollfd& p : lecture)
      if (p.revents != 0) p.events = 0;
  }
  ASSERT_TRUE(std::none_of(lecture.begin(), lecture.end(), [](const pollfd& p) { return p.events != 0; }))
      << "the relay did not take every connection";
  // Sixteen from each of four addresses, silent: held until their first message's delay.
  const std::vector<int> consoles = ConnexionsBrutes(portAdmin, 50, 4, 16, {});
  ASSERT_EQ(consoles.size(), 64u);
  const double servi = Servir("127.0.0.60", 3);
  EXPECT_GE(servi, 0.0) << "a newcomer on the programs' port was not served beside the administration listener\n" << SortieErreur();
  EXPECT_EQ(SortieErreur().find("Connexions refusées sur le port"), std::string::npos) << FSortie;
  EXPECT_LE(DescripteursOuverts(FRelais.Pid), 1024u);
  for (int c : etrangers) ::close(c);
  for (int c : consoles) ::close(c);
}

// Eight relays behind this one announce 4,096 programs each, then close together: their
// programs leave by steps, so the relay's own answer to another connection (its host
// record, which it gives at once) waits no longer than a step, and a client's echo
// through the main server is served meanwhile. A step is read as the processor time the
// relay's busiest thread ran while the test awaited an answer (less the time the test's own
// thread waited for a core, in which the relay may go on with its steps after answering),
// against the same reading of the usual answers: on a loaded machine the wall time of an
// answer also holds the time either side waited for a core, which says nothing of the steps.
TEST_F(RelaisSousAttaque, FermetureDeMilliersDeProgrammesAcoteDUnEcho)
{
  Demarrer();
  auto client = ClientLogue("127.0.0.2", TGUID::Parse("{22222222-2222-3333-4444-555555555555}"));
  ASSERT_TRUE(client);
  std::int32_t identSonde = 0;
  TLiaisonSimulee sonde;
  ASSERT_TRUE(sonde.Connecter("127.0.0.1", FPortTcp, "127.0.0.3"));
  for (const auto fin = Horloge::now() + std::chrono::milliseconds(DELAI_MS); identSonde == 0 && Horloge::now() < fin;)
    if (auto o = sonde.Lire(50); o && o->Ordre == CM_ENVOYER_IDENT_CONNEXION) identSonde = o->IdentConnexion;
  ASSERT_NE(identSonde, 0);
  // The relay's answer to a host record: the milliseconds its busiest thread ran during each
  // round trip while this thread was not waiting for a core.
  const auto reponsesDuRelais = [&](int ANombre) {
    std::vector<double> durees;
    const TBytes h = HostClient(identSonde);
    for (int i = 0; i < ANombre && sonde.Ouverte(); ++i)
    {
      const auto debut = Horloge::now();
      const auto cpuAvant = CpuParFil(FRelais.Pid);
      const std::int64_t attenteAvant = AttenteDUnCoeurCeFil();
      if (!sonde.Envoyer(h)) break;
      bool repondu = false;
      for (const auto fin = debut + std::chrono::milliseconds(DELAI_MS); !repondu && sonde.Ouverte() && Horloge::now() < fin;)
        if (auto o = sonde.Lire(20); o && o->Ordre == CM_ENVOYER_HOST)
        {
          TEnvoiHostServeur r;
          const auto p = o->Parametres();
          repondu = r.Deserialiser(TBytes(p.begin(), p.end())) && r.FPortTCP == FPortTcp;
        }
      if (!repondu) break;
      const double attente = static_cast<double>(AttenteDUnCoeurCeFil() - attenteAvant) / 1e6;
      durees.push_back(std::max(0.0, CpuMaxUnFilMs(cpuAvant, CpuParFil(FRelais.Pid)) - attente));
    }
    return durees;
  };
  const std::vector<double> usuels = reponsesDuRelais(20);
  ASSERT_EQ(usuels.size(), 20u);
  constexpr int relais = 8, programmes = 4096;
  std::vector<std::unique_ptr<TLiaisonSimulee>> derriere;
  for (int k = 0; k < relais; ++k)
  {
    auto l = std::make_unique<TLiaisonSimulee>();
    ASSERT_TRUE(l->Connecter("127.0.0.1", FPortTcp, "127.0.0." + std::to_string(30 + k)));
    std::int32_t ident = 0;
    for (const auto fin = Horloge::now() + std::chrono::milliseconds(DELAI_MS); ident == 0 && Horloge::now() < fin;)
      if (auto o = l->Lire(50); o && o->Ordre == CM_ENVOYER_IDENT_CONNEXION && LireIdentsConnexion(o->Parametres()).IdentLocal == 0)
        ident = o->IdentConnexion;
    ASSERT_NE(ident, 0);
    TBytes tout;
    for (std::int32_t i = 1; i <= programmes; ++i)
    {
      TypeParametresDemandeIdentConnexionAvecCanal d;
      d.IdentConnexionClient = i;
      d.AdresseIpClient = TAdresseSocketIPv4::Depuis(0x0A000001u, 1000);
      d.NomCanal = "programme " + std::to_string(i);
      const TBytes t = EncoderTrame(0, CM_DEMANDER_IDENT_CONNEXION, {EncoderDemandeIdentConnexion(d)});
      tout.insert(tout.end(), t.begin(), t.end());
    }
    // The relay's answer to a host record after them says they are done.
    const TBytes h = HostClient(ident);
    tout.insert(tout.end(), h.begin(), h.end());
    ASSERT_TRUE(l->Envoyer(tout));
    bool repondu = false;
    for (const auto fin = Horloge::now() + std::chrono::milliseconds(2 * DELAI_MS); !repondu && l->Ouverte() && Horloge::now() < fin;)
      if (auto o = l->Lire(100); o && o->Ordre == CM_ENVOYER_HOST)
      {
        TEnvoiHostServeur r;
        const auto p = o->Parametres();
        repondu = r.Deserialiser(TBytes(p.begin(), p.end())) && r.FPortTCP == FPortTcp;
      }
    ASSERT_TRUE(repondu) << "relay " << k;
    derriere.push_back(std::move(l));
  }
  std::atomic<bool> fermer{false};
  std::thread fermeture([&] {
    while (!fermer) std::this_thread::yield();
    derriere.clear();
  });
  fermer = true;
  const std::vector<double> pendant = reponsesDuRelais(60);
  fermeture.join();
  ASSERT_EQ(pendant.size(), 60u);
  EXPECT_LT(Maximum(pendant), Maximum(usuels) + MARGE_FERMETURE_MS)
      << "the relay's busiest thread during an answer, usually at most " << Maximum(usuels) << " ms of processor";
  EXPECT_EQ(Echos(*client, 20).size(), 20u) << "the echo beside the close was not served";
  EXPECT_GE(Servir("127.0.0.4", 5), 0.0) << "a client from another address was not served after the close";
}

// Connections from one address announcing 4,096 programs each, then closing, back to back
// for ten seconds: the address's budgets (identifiers, inflated bytes) are not given afresh
// to each, so past one burst its requests are refused at its rate (each connection with a
// fresh budget was granted all of them), and the relay's own answer to a newcomer from
// another address waits no longer than usual.
TEST_F(RelaisSousAttaque, ProgrammesAnnoncesPuisFermesSansBudgetNeuf)
{
  Demarrer();
  std::int32_t identSonde = 0;
  TLiaisonSimulee sonde;
  ASSERT_TRUE(sonde.Connecter("127.0.0.1", FPortTcp, "127.0.0.3"));
  for (const auto fin = Horloge::now() + std::chrono::milliseconds(DELAI_MS); identSonde == 0 && Horloge::now() < fin;)
    if (auto o = sonde.Lire(50); o && o->Ordre == CM_ENVOYER_IDENT_CONNEXION) identSonde = o->IdentConnexion;
  ASSERT_NE(identSonde, 0);
  // The relay's answer to a host record: the milliseconds of each round trip.
  const auto reponsesDuRelais = [&](int ANombre) {
    std::vector<double> durees;
    const TBytes h = HostClient(identSonde);
    for (int i = 0; i < ANombre && sonde.Ouverte(); ++i)
    {
      const auto debut = Horloge::now();
      if (!sonde.Envoyer(h)) break;
      bool repondu = false;
      for (const auto fin = debut + std::chrono::milliseconds(DELAI_MS); !repondu && sonde.Ouverte() && Horloge::now() < fin;)
        if (auto o = sonde.Lire(20); o && o->Ordre == CM_ENVOYER_HOST) repondu = true;
      if (!repondu) break;
      durees.push_back(MillisecondesDepuis(debut));
    }
    return durees;
  };
  const std::vector<double> usuels = reponsesDuRelais(20);
  ASSERT_EQ(usuels.size(), 20u);
  TBytes demandes;
  for (std::int32_t i = 1; i <= 4096; ++i)
  {
    TypeParametresDemandeIdentConnexionAvecCanal d;
    d.IdentConnexionClient = i;
    d.AdresseIpClient = TAdresseSocketIPv4::Depuis(0x0A000001u, 1000);
    d.NomCanal = "programme " + std::to_string(i);
    const TBytes t = EncoderTrame(0, CM_DEMANDER_IDENT_CONNEXION, {EncoderDemandeIdentConnexion(d)});
    demandes.insert(demandes.end(), t.begin(), t.end());
  }
  std::atomic<bool> fin{false};
  std::atomic<std::size_t> connexions{0};
  const auto debut = Horloge::now();
  std::thread attaque([&] {
    while (!fin)
    {
      TLiaisonSimulee l;
      if (!l.Connecter("127.0.0.1", FPortTcp, "127.0.0.40")) continue;
      std::int32_t ident = 0;
      for (const auto limite = Horloge::now() + std::chrono::milliseconds(DELAI_MS); ident == 0 && l.Ouverte() && Horloge::now() < limite;)
        if (auto o = l.Lire(50); o && o->Ordre == CM_ENVOYER_IDENT_CONNEXION && LireIdentsConnexion(o->Parametres()).IdentLocal == 0)
          ident = o->IdentConnexion;
      if (ident == 0) continue;
      // The relay's answer to a host record after the requests says they are done.
      TBytes tout = demandes;
      const TBytes h = HostClient(ident);
      tout.insert(tout.end(), h.begin(), h.end());
      if (!l.Envoyer(tout)) continue;
      ++connexions;
      for (bool fini = false; !fini && l.Ouverte();)
        if (auto o = l.Lire(100); o && o->Ordre == CM_ENVOYER_HOST) fini = true;
    }
  });
  std::this_thread::sleep_for(std::chrono::seconds(2));  // not a wait: the attack under way
  const std::vector<double> pendant = reponsesDuRelais(60);
  std::this_thread::sleep_until(debut + std::chrono::seconds(10));  // not a wait: the attack's length
  fin = true;
  attaque.join();
  ASSERT_GE(connexions.load(), 3u) << "the attack did not run";
  ASSERT_EQ(pendant.size(), 60u);
  EXPECT_LT(Maximum(pendant), Maximum(usuels) + MARGE_SERVICE_MS) << "the relay's answer, usually at most " << Maximum(usuels) << " ms";
  EXPECT_GE(Servir("127.0.0.4", 5), 0.0) << "a client from another address was not served";
  EXPECT_NE(JournalOperations().find("Connexions de 127.0.0.40 refusées : demande d'identifiant : 200 demandes par seconde au plus "
                                     "par adresse"),
            std::string::npos)
      << connexions << " connections each granted 4,096 programs";
}

// Ten thousand small connections (an identifier, a heartbeat) open then close: the relay's
// memory comes back near what it was before them.
TEST_F(RelaisSousAttaque, MemoireRendueApresDixMilleConnexions)
{
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator holds freed memory back in its quarantine: what the relay gives back is not seen";
#endif
  rlimit r{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &r), 0);
  if (r.rlim_cur < 12000 && r.rlim_max >= 12000)
  {
    r.rlim_cur = std::min<rlim_t>(r.rlim_max, 20000);
    ::setrlimit(RLIMIT_NOFILE, &r);
  }
  if (r.rlim_cur < 12000) GTEST_SKIP() << "not enough descriptors for the test itself";
  Demarrer();
  ASSERT_GE(Servir("127.0.0.2", 2), 0.0);
  const long rssDebut = RssKio(FRelais.Pid);
  std::vector<int> connexions = ConnexionsBrutes(FPortTcp, 10, 40, 250, EncoderTrame(0, CM_HEARTBEAT));
  ASSERT_GE(connexions.size(), 9990u);
  // All taken (their identifiers came), then gone.
  std::vector<pollfd> lecture;
  for (int c : connexions) lecture.push_back({c, POLLIN, 0});
  for (const auto fin = Horloge::now() + std::chrono::milliseconds(4 * DELAI_MS);
       Horloge::now() < fin && std::any_of(lecture.begin(), lecture.end(), [](const pollfd& p) { return p.events != 0; });)
  {
    ::poll(lecture.data(), lecture.size(), 100);
    for (pollfd& p : lecture)
      if (p.revents != 0) p.events = 0;
  }
  const long rssPic = RssKio(FRelais.Pid);
  for (int c : connexions) ::close(c);
  ASSERT_TRUE(essai::AttendreQue([&] { return FSimulateur.DeconnexionsPasserelle().size() >= connexions.size(); }, 4 * DELAI_MS))
      << "the relay did not see them all close";
  long rssFin = 0;
  // Near its start: at most half of what the connections took may stay, or 8 MiB for a small
  // relay. The tables keep their largest size and the heap keeps fragments, more of them the
  // more the loops' threads were interleaved: about 5 MiB at four loops on a quiet machine, 13
  // on a loaded one. Kept whole, it is the 100 MiB of the connections, far past the bound.
  const long seuil = rssDebut + std::max((rssPic - rssDebut) / 2, 8192L);
  for (const auto fin = Horloge::now() + std::chrono::milliseconds(DELAI_MS);
       (rssFin = RssKio(FRelais.Pid)) > seuil && Horloge::now() < fin;)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_LE(rssFin, seuil) << "KiB at start " << rssDebut << ", with the connections " << rssPic;
  EXPECT_GE(Servir("127.0.0.2", 3), 0.0);
}

}  // namespace relais_sous_attaque_test
