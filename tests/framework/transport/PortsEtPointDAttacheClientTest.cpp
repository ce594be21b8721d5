/*
 * Checks port parsing and classification, address conversion and name resolution, then the client
 * attach point against real loopback sockets. The port and address tests are mostly tables of
 * inputs with exact results and messages, so a changed wording fails as surely as a changed value.
 * The attach point tests follow one sequence: initialise, open a channel, wait for the connection
 * when it is still in progress, then close. Their helpers supply a listening peer, a descriptor
 * count and the final result of a pending connection.
 */
#include <arpa/inet.h>
#include <dirent.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/core/Exceptions.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/transport/PointDAttacheClientSocket.h"
#include "framework/transport/Type_AdresseIP.h"
#include "framework/transport/UtilitairesWinsock.h"

namespace
{
// Counts directory entries, which include "." and ".." and the descriptor opendir itself uses. The
// surplus is the same at each call, so compare two counts rather than reading one as a total.
int NombreDescripteursPorts()
{
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd"))
  {
    while (::readdir(d)) ++n;
    ::closedir(d);
  }
  return n;
}

// A listening loopback socket on a free port.
struct TEcoutePorts
{
  int Socket = -1;
  std::uint16_t Port = 0;
  TEcoutePorts()
  {
    Socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(Socket, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(Socket, 4);
    // Port was left at 0 for bind, so the kernel picks one and getsockname is the way to learn it.
    socklen_t l = sizeof a;
    ::getsockname(Socket, reinterpret_cast<sockaddr*>(&a), &l);
    Port = ntohs(a.sin_port);
  }
  // Closing the socket ends the listening, which the refused-connection test relies on to get a
  // port nobody serves.
  ~TEcoutePorts() { ::close(Socket); }
};

sockaddr_storage BouclageIPv4(std::uint16_t APort)
{
  return ChaineEnAdresseSocket(AF_INET, "127.0.0.1:" + std::to_string(APort));
}
}  // namespace

TEST(PortsConsole, ClasseDesBornes)
{
  // Both sides of each boundary are listed: 1023 is still reserved while 1024 is registered, and
  // 49151 is registered while 49152 is dynamic. Zero belongs to no usable class.
  const std::pair<std::uint16_t, TypeClassePort> cas[] = {
      {0, cpInvalide},      {1, cpReserve},       {1023, cpReserve},       {1024, cpEnregistre},
      {49151, cpEnregistre}, {49152, cpDynamique}, {65535, cpDynamique},
  };
  for (const auto& [port, classe] : cas) EXPECT_EQ(ClassePort(port), classe) << port;
}

TEST(PortsConsole, AnalyseDesTextes)
{
  struct Cas
  {
    const char* texte;
    std::uint16_t port;
    TypeClassePort classe;
  };
  // Text that reads as a whole number but falls outside 0 to 65535 is cpNombreInvalide, whereas
  // "12ab" is taken as a service name and not found. Empty text and "0" share cpInvalide, and a
  // leading plus sign is accepted.
  const Cas cas[] = {
      {"", 0, cpInvalide},
      {"0", 0, cpInvalide},
      {"65536", 0, cpNombreInvalide},
      {"-1", 0, cpNombreInvalide},
      {"8080", 8080, cpEnregistre},
      {"+443", 443, cpReserve},
      {"60000", 60000, cpDynamique},
      {"service-que-personne-ne-connait", 0, cpServiceInconnu},
      {"12ab", 0, cpServiceInconnu},
  };
  for (const auto& c : cas)
  {
    // Starting from 1234 proves that a failed analysis writes 0 to the port instead of leaving the
    // caller's old value.
    std::uint16_t port = 1234;
    EXPECT_EQ(AnalyserPort(c.texte, port), c.classe) << c.texte;
    EXPECT_EQ(port, c.port) << c.texte;
  }
  // A service name the system knows.
  if (GetServiceParNom("http", "tcp"))
  {
    std::uint16_t port = 0;
    EXPECT_EQ(LirePort("http", port), cpReserve);
    EXPECT_EQ(port, 80);
  }
}

TEST(PortsConsole, PortDepuisChaineEtRetour)
{
  EXPECT_EQ(PortDepuisChaine("49400"), 49400);
  for (const char* refuse : {"", "0", "65536", "inconnu-du-systeme"})
  {
    try
    {
      PortDepuisChaine(refuse);
      // Reached only if no exception came; the message names the text that was wrongly accepted.
      ADD_FAILURE() << refuse;
    }
    catch (const Exception& e)
    {
      // The refused text is quoted as typed, so the empty string gives a message that begins with
      // a space.
      EXPECT_EQ(e.Message(), std::string(refuse) + " n'est pas un numéro de port valide.");
    }
  }
  // Port 0 becomes empty text, not "0", so it stands for no port when shown.
  EXPECT_EQ(PortEnChaine(0), "");
  EXPECT_EQ(PortEnChaine(49300), "49300");
}

TEST(PortsConsole, VerificationEtMessages)
{
  const std::string reserve80 =
      "80 est un numéro de port TCP réservé. Il est possible que cela pose des problèmes de compatibilité avec d'autres "
      "applications.";
  struct Cas
  {
    std::uint16_t port;
    bool accepterReserve;
    std::initializer_list<std::uint16_t> interdits;
    bool resultat;
    std::string message;
  };
  // A reserved port is accepted with a warning: the result is true and the message is filled. The
  // forbidden list comes before that warning, as port 80 with {80} shows, and accepting reserved
  // ports does not make 0 valid.
  const Cas cas[] = {
      {80, false, {}, true, reserve80},
      {80, true, {}, true, ""},
      {8080, false, {8080}, false, "Le port 8080 n'est pas autorisé dans ce contexte"},
      {80, false, {80}, false, "Le port 80 n'est pas autorisé dans ce contexte"},
      {8080, false, {49400, 49300}, true, ""},
      {0, true, {}, false, "0 n'est pas un numéro de port valide."},
  };
  for (const auto& c : cas)
  {
    // The old text must be gone afterwards, even when a valid port leaves nothing to say.
    std::string message = "ancien";
    EXPECT_EQ(VerifierPort(c.port, c.accepterReserve, c.interdits, message), c.resultat) << c.port;
    EXPECT_EQ(message, c.message) << c.port;
  }

  struct CasTexte
  {
    const char* texte;
    bool resultat;
    std::string message;
  };
  // Empty text is reported as the number 0, an out-of-range number is quoted as typed, and an
  // unknown name gets its own message about the service.
  const CasTexte textes[] = {
      {"", false, "0 n'est pas un numéro de port valide."},
      {"70000", false, "70000 n'est pas un numéro de port valide."},
      {"pas-un-service", false, "Impossible de trouver le service pas-un-service. Vérifier l'orthographe ou définir le service."},
      {"8080", true, ""},
  };
  for (const auto& c : textes)
  {
    std::uint16_t port = 7;
    std::string message;
    EXPECT_EQ(VerifierChainePort(c.texte, false, {}, port, message), c.resultat) << c.texte;
    EXPECT_EQ(message, c.message) << c.texte;
  }
}

TEST(AdressesConsole, ValiditeDesTextesIP)
{
  const std::pair<const char*, bool> cas[] = {
      {"192.168.1.10", true}, {"::1", true}, {"fe80::1", true}, {"", false}, {"bonjour", false}, {"300.1.1.1", false},
  };
  for (const auto& [texte, valide] : cas) EXPECT_EQ(TypeAdresseIP::EstValide(texte), valide) << texte;
}

TEST(AdressesConsole, PortsParFamille)
{
  const sockaddr_storage v4 = ChaineEnAdresseSocket(AF_INET, "10.0.0.1:49400");
  const sockaddr_storage v6 = ChaineEnAdresseSocket(AF_INET6, "[::1]:55100");
  EXPECT_EQ(PortIPv4(v4), 49400);
  EXPECT_EQ(PortIPv6(v6), 55100);
  // Each reader refuses the other family instead of reading a port from the wrong structure.
  EXPECT_THROW(PortIPv6(v4), Exception);
  EXPECT_THROW(PortIPv4(v6), Exception);
}

TEST(AdressesConsole, ResolutionDeLocalhost)
{
  const TypeTableauAdressesWinsock adresses = ResoudreAdresses("localhost", "49400");
  ASSERT_FALSE(adresses.empty());
  bool ipv4 = false;
  for (const auto& a : adresses)
    if (a.ss_family == AF_INET)
    {
      ipv4 = true;
      EXPECT_EQ(AdresseSocketEnChaine(a), "127.0.0.1:49400");
    }
    else
    {
      // The whole IPv6 record, not only the first bytes of an IPv4-sized copy.
      ASSERT_EQ(a.ss_family, AF_INET6);
      EXPECT_EQ(AdresseSocketEnChaine(a), "[::1]:49400");
    }
  // At least one IPv4 record is required; a list holding only ::1 would pass the loop but fail
  // here.
  EXPECT_TRUE(ipv4);
  EXPECT_EQ(PremiereAdresseIPv4(adresses).ss_family, AF_INET);

  // The first IPv4 address even behind an IPv6 one; else the first one.
  const sockaddr_storage v6 = ChaineEnAdresseSocket(AF_INET6, "::1"), v4 = ChaineEnAdresseSocket(AF_INET, "10.1.2.3");
  EXPECT_EQ(AdresseSocketEnChaine(PremiereAdresseIPv4({v6, v4})), "10.1.2.3");
  EXPECT_EQ(AdresseSocketEnChaine(PremiereAdresseIPv4({v6})), "::1");

  try
  {
    // Numeric only: fails without asking any name server.
    ResoudreAdresses("nom.invalide", "", AF_UNSPEC, SOCK_STREAM, 0, AI_NUMERICHOST);
    ADD_FAILURE();
  }
  catch (const Exception& e)
  {
    // rfind with position 0 tests for a prefix, which leaves the error code after the comma free
    // to vary.
    EXPECT_EQ(e.Message().rfind("Échec de la résolution DNS du nom \"nom.invalide\" (GetAddrInfoW, ", 0), 0u) << e.Message();
    EXPECT_NE(e.Message().find("Veuillez vérifier que l'adresse saisie \"nom.invalide\" est correcte."), std::string::npos);
  }
}

namespace
{
// Waits until the connection started on ACanal has ended: its result (0 when connected).
std::uint32_t FinConnexion(TypeCanal ACanal)
{
  // A non-blocking connect makes the socket writable when it ends, whether it succeeded or failed,
  // so writability alone proves nothing and SO_ERROR must be read afterwards. The wait is limited
  // to five seconds.
  pollfd p{static_cast<int>(ACanal), POLLOUT, 0};
  if (::poll(&p, 1, 5000) != 1) return ETIMEDOUT;
  int erreur = 0;
  socklen_t l = sizeof erreur;
  ::getsockopt(static_cast<int>(ACanal), SOL_SOCKET, SO_ERROR, &erreur, &l);
  return static_cast<std::uint32_t>(erreur);
}
}  // namespace

TEST(PointDAttacheClientSocket, ConnexionDecriteEtCanalUnique)
{
  TEcoutePorts ecoute;
  auto point = NouveauRef<TPointDAttacheClientSocket>(BouclageIPv4(ecoute.Port));
  // Starts at 0 so that the expected -1 must have been written by the call.
  int sansEcoute = 0;
  ASSERT_EQ(point->InitialiserSurReacteur(sansEcoute), 0u);
  EXPECT_EQ(sansEcoute, -1) << "a client listens on nothing";
  TypeCanal canal = CanalAucun;
  bool enCours = false;
  ASSERT_EQ(point->OuvrirCanalSurReacteur(canal, enCours), 0u);
  ASSERT_NE(canal, CanalAucun);
  if (enCours)
  {
    EXPECT_EQ(FinConnexion(canal), 0u);
  }

  // The stack asks again after each open: nothing more is created.
  const int avant = NombreDescripteursPorts();
  TypeCanal second = CanalAucun;
  EXPECT_EQ(point->OuvrirCanalSurReacteur(second, enCours), 0u);
  EXPECT_EQ(second, CanalAucun);
  EXPECT_FALSE(enCours);
  EXPECT_EQ(NombreDescripteursPorts(), avant);

  std::string nom;
  // Called only once the connection has ended, because the description includes both ends of the
  // connected socket.
  ASSERT_TRUE(point->ValiderOuvertureCanal(canal, nom));
  sockaddr_in locale{};
  socklen_t l = sizeof locale;
  ::getsockname(static_cast<int>(canal), reinterpret_cast<sockaddr*>(&locale), &l);
  char handle[32];
  // The handle is written in upper-case hexadecimal without padding: descriptor 26 would read
  // 0x1A.
  std::snprintf(handle, sizeof handle, "0x%llX", static_cast<unsigned long long>(canal));
  EXPECT_EQ(nom, "{\"type\":\"tcp\",\"role\":\"client\",\"localaddress\":\"127.0.0.1:" + std::to_string(ntohs(locale.sin_port)) +
                     "\",\"remoteaddress\":\"127.0.0.1:" + std::to_string(ecoute.Port) + "\",\"handle\":\"" + handle + "\"}");
  EXPECT_EQ(point->FermerCanal(canal), 0u);
  // Closing the "no channel" value is accepted and returns 0, so callers need no test before
  // closing.
  EXPECT_EQ(point->FermerCanal(CanalAucun), 0u);

  // A new initialisation allows one channel again.
  point->InitialiserSurReacteur(sansEcoute);
  TypeCanal troisieme = CanalAucun;
  EXPECT_EQ(point->OuvrirCanalSurReacteur(troisieme, enCours), 0u);
  ASSERT_NE(troisieme, CanalAucun);
  if (enCours)
  {
    EXPECT_EQ(FinConnexion(troisieme), 0u);
  }
  point->FermerCanal(troisieme);
}

TEST(PointDAttacheClientSocket, ConnexionRefuseeRapportee)
{
  std::uint16_t libre;
  {
    TEcoutePorts ecoute;
    libre = ecoute.Port;
  }
  auto point = NouveauRef<TPointDAttacheClientSocket>(BouclageIPv4(libre));
  int ecoute = 0;
  point->InitialiserSurReacteur(ecoute);
  TypeCanal canal = CanalAucun;
  bool enCours = false;
  std::uint32_t code = point->OuvrirCanalSurReacteur(canal, enCours);
  // Refused at once (no channel), or later on the channel handed over.
  if (code == 0 && enCours) code = FinConnexion(canal);
  // Both paths must end with the same code, whether the refusal came from the open call or from
  // the pending socket.
  EXPECT_EQ(code, static_cast<std::uint32_t>(ECONNREFUSED));
  // The channel is still open after a late refusal, and the test has to close it.
  if (canal != CanalAucun) point->FermerCanal(canal);
}
