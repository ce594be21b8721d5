// Channels between two services on a loop's reactor, over loopback: local sockets named
// like pipes, the listening TCP endpoint and the calling one, with framing, peer checks
// and stops.
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ServiceCanalEssai.h"
#include "framework/core/Exceptions.h"
#include "framework/transport/EncapsulationMessage.h"
#include "framework/transport/FiltreSocketsParAdresseIp.h"
#include "framework/transport/PointDAttacheClientSocket.h"
#include "framework/transport/PointDAttacheServeurSockets.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "platform/core/BoucleAsio.h"
#include "platform/core/JournalSysteme.h"

namespace
{
// The segments after the pipe prefix become folders and a file: with the fixture's environment,
// the socket is Kovalin/Essai/Administration under FDossier.
const std::string NomTube = "\\\\.\\pipe\\Kovalin\\Essai\\Administration";
// Windows security descriptor text: all access denied to network logons, then granted to everyone.
const char* const Sddl = "D:(D;;GA;;;NU)(A;;GA;;;WD)";

// With AModeDonnees left at 0 the pipe is a byte stream and messages travel with a framing header;
// the message flags make each message a unit of its own. A client has to be given the matching
// mode.
TRef<TPointDAttacheServeurTubesNommes> ServeurTube(std::uint32_t AModeDonnees = 0)
{
  return NouveauRef<TPointDAttacheServeurTubesNommes>(NomTube, 0x40080003u, AModeDonnees, 255u, 65536u, 65536u, 50u, Sddl);
}

TRef<TPointDAttacheClientTubeNomme> ClientTube(std::uint32_t AMode = 0)
{
  return NouveauRef<TPointDAttacheClientTubeNomme>(NomTube, 0xC0000000u, AMode);
}

// Every test gets its own HOME and runtime folder (traversable, for the peer test).
class Canaux : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char modele[] = "/tmp/kv-canaux-XXXXXX";
    // mkdtemp writes the chosen name over the X's, hence the writable array rather than a string
    // literal.
    ASSERT_NE(mkdtemp(modele), nullptr);
    FDossier = modele;
    ::chmod(FDossier.c_str(), 0755);
    // Local socket paths are resolved from the environment, so it has to be in place before an
    // endpoint starts. The change is process-wide, and the next test's SetUp replaces it.
    setenv("HOME", FDossier.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", FDossier.c_str(), 1);
    FBoucle = CreerBoucleAsio();
  }
  void TearDown() override
  {
    // Services are given a reference to the loop. They are locals of the test bodies and have been
    // released by the time TearDown runs; one kept as a fixture member would outlive the loop it
    // uses.
    FBoucle.reset();
    std::string commande = "rm -rf '" + FDossier + "'";
    (void)std::system(commande.c_str());
  }

  TRef<TServiceCanalEssai> Service() { return NouveauRef<TServiceCanalEssai>(*FBoucle); }

  // A blocking loopback TCP client with a receive deadline.
  static int ConnecterTcp(std::uint16_t APort)
  {
    // The connect may block although the server runs on this same thread: the kernel completes the
    // handshake into the listen queue before the loop accepts. Returns -1 on failure, otherwise a
    // descriptor the caller closes.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // After five seconds without data recv fails instead of hanging the whole run.
    timeval t{5, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(APort);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    {
      ::close(s);
      return -1;
    }
    return s;
  }

  static std::uint16_t Port(TPointDAttacheServeurSockets& APointDAttache)
  {
    // The endpoints are opened without a fixed port, so the kernel picks one. Ask for it only once
    // the service reports Initialise.
    return ntohs(CommeIPv4(APointDAttache.AdresseEcoute()).sin_port);
  }

  std::string FDossier;
  std::unique_ptr<IBoucleEvenements> FBoucle;
};

// Reads exactly ATaille bytes, or fewer when the peer closed or the deadline passed.
std::vector<std::uint8_t> LireTout(int ASocket, std::size_t ATaille)
{
  std::vector<std::uint8_t> r(ATaille);
  std::size_t fait = 0;
  while (fait < ATaille)
  {
    const ssize_t n = ::recv(ASocket, r.data() + fait, ATaille - fait, 0);
    // 0 is the peer's close and -1 an error or the deadline; either way the short result tells the
    // caller that bytes are missing.
    if (n <= 0) break;
    fait += static_cast<std::size_t>(n);
  }
  r.resize(fait);
  return r;
}

// LireTout on its own thread, joined whatever happens: a failed check leaving the test
// early ends the reading (its socket shut) instead of leaving a joinable thread behind.
class TLecteurEnFond
{
public:
  // The thread writes straight into ARecu, which must outlive this object and be read only after
  // Joindre. Socket and size are captured by value, so the thread touches no member.
  TLecteurEnFond(int ASocket, std::size_t ATaille, std::vector<std::uint8_t>& ARecu)
      : FSocket(ASocket), FThread([=, &ARecu] { ARecu = LireTout(ASocket, ATaille); })
  {
  }
  ~TLecteurEnFond()
  {
    // After Joindre there is nothing left to stop. Otherwise the shutdown makes a blocked recv
    // return 0, LireTout ends and the join cannot wait for ever; destroying a joinable std::thread
    // would terminate the program.
    if (!FThread.joinable()) return;
    ::shutdown(FSocket, SHUT_RD);
    FThread.join();
  }
  void Joindre() { FThread.join(); }

private:
  int FSocket;
  std::thread FThread;
};
}  // namespace

TEST_F(Canaux, EchoEncapsuleParSocketLocale)
{
  auto serveur = Service();
  serveur->Echo = true;
  // The endpoint's TRef is a temporary that ends with this statement, so the service has to hold a
  // reference of its own for as long as it uses it.
  serveur->Demarrer(ServeurTube().get(), true);
  // AttendreQue turns the loop until the condition holds or its time runs out. Errors are part of
  // the condition so that a failed start shows its message at once instead of a timeout.
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Initialise || !serveur->Erreurs.empty(); }));
  ASSERT_TRUE(serveur->Erreurs.empty()) << serveur->Erreurs.front();

  auto client = Service();
  client->Demarrer(ClientTube().get(), true);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return client->Ouverts.size() == 1 && serveur->Ouverts.size() == 1; }));
  // rfind with position 0 tests for a prefix. The name is escaped twice, once for JSON and once
  // for the C++ literal: the two leading backslashes become four in the JSON and eight here.
  EXPECT_EQ(client->Noms[0].rfind("{\"type\":\"namedpipe\",\"role\":\"client\",\"name\":\"\\\\\\\\.\\\\pipe\\\\Kovalin\\\\Essai", 0), 0u)
      << client->Noms[0];
  // The server names the connected process as the kernel gives it, not as it says.
  const std::string pair = ",\"uid\":" + std::to_string(::getuid()) + ",\"pid\":" + std::to_string(::getpid()) + "}";
  // Both ends live in this process, so the expected uid and pid are the test's own. They close the
  // description, which is why the tail is compared.
  EXPECT_EQ(serveur->Noms[0].substr(serveur->Noms[0].size() - pair.size()), pair) << serveur->Noms[0];

  // A small message and one far larger than a read: each comes back whole, once.
  const std::vector<std::uint8_t> petit = Octets("bonjour");
  std::vector<std::uint8_t> grand(200000);
  // 7 is odd, so the pattern goes through all 256 byte values before repeating. A piece lost or
  // shifted shows up, unless it is by a multiple of 256 bytes.
  for (std::size_t i = 0; i < grand.size(); ++i) grand[i] = static_cast<std::uint8_t>(i * 7);
  const TypeCanal canal = client->Ouverts[0];
  // The last argument is the exchange id. 7 asks for a report once the data is sent, 0 asks for
  // none, so Envois ends up with a single entry for the two sends.
  client->Thread().DemanderEnvoiDonnees(canal, petit, 7);
  client->Thread().DemanderEnvoiDonnees(canal, grand, 0);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return client->Recus[canal].size() == 2; }));
  EXPECT_EQ(client->Recus[canal][0], petit);
  EXPECT_EQ(client->Recus[canal][1], grand);
  EXPECT_EQ(client->Envois, std::vector<std::int32_t>{7}) << "only a non-zero exchange id is reported";
  EXPECT_EQ(client->Ouverts.size(), 1u) << "a client endpoint gives one channel per start";

  // The client stops first so that the server is still running to see the channel close.
  ASSERT_TRUE(client->Arreter());
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Fermes.size() == 1; })) << "the server sees the client leave";
  ASSERT_TRUE(serveur->Arreter());
  EXPECT_TRUE(serveur->Erreurs.empty());
  struct stat s;
  EXPECT_NE(::stat((FDossier + "/Kovalin/Essai/Administration").c_str(), &s), 0) << "the socket file goes with its server";
}

TEST_F(Canaux, TubeEnModeMessageLivreChaqueMessageEntier)
{
  auto serveur = Service();
  // Both ends are put in message mode, where the pipe itself keeps the boundaries: the 2-byte and
  // the 50,000-byte message must arrive as two entries, neither merged nor cut.
  serveur->Demarrer(ServeurTube(PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE).get(), true);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Initialise; }));
  auto client = Service();
  client->Demarrer(ClientTube(PIPE_READMODE_MESSAGE).get(), true);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return client->Ouverts.size() == 1 && serveur->Ouverts.size() == 1; }));

  std::vector<std::uint8_t> long_(50000, 0x5A);
  client->Thread().DemanderEnvoiDonnees(client->Ouverts[0], Octets("un"), 0);
  client->Thread().DemanderEnvoiDonnees(client->Ouverts[0], long_, 0);
  const TypeCanal canal = serveur->Ouverts[0];
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Recus[canal].size() == 2; }));
  EXPECT_EQ(serveur->Recus[canal][0], Octets("un")) << "message mode carries no framing header";
  EXPECT_EQ(serveur->Recus[canal][1].size(), long_.size());
  ASSERT_TRUE(client->Arreter());
  ASSERT_TRUE(serveur->Arreter());
}

TEST_F(Canaux, PremiereInstanceRefuseeQuandUnServeurVivantTientLeNom)
{
  auto premier = Service();
  premier->Demarrer(ServeurTube().get(), true);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return premier->Initialise; }));

  auto second = Service();
  second->Demarrer(ServeurTube().get(), true);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return second->Fini; })) << "a failed start ends the thread at once";
  ASSERT_EQ(second->Erreurs.size(), 1u);
  // Only the fixed start of the message is compared; the code and the system's text after it are
  // left free.
  EXPECT_EQ(second->Erreurs[0].rfind("Communication impossible (0x", 0), 0u) << second->Erreurs[0];
  EXPECT_FALSE(second->Initialise);
  ASSERT_TRUE(second->Arreter());
  ASSERT_TRUE(premier->Arreter());

  // A socket file left by a dead server does not keep a new one out.
  const std::string chemin = FDossier + "/Kovalin/Essai/Administration";
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strcpy(a.sun_path, chemin.c_str());
  // A bind followed by a close without unlink leaves the file in place with nobody behind it, as a
  // crashed server does. The bind also needs the path to be free, so it shows that the first
  // server removed its own file.
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(s);
  auto troisieme = Service();
  troisieme->Demarrer(ServeurTube().get(), true);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return troisieme->Initialise || !troisieme->Erreurs.empty(); }));
  EXPECT_TRUE(troisieme->Erreurs.empty());
  ASSERT_TRUE(troisieme->Arreter());
}

TEST_F(Canaux, ClientSansServeurSignaleUneErreurDeConnexion)
{
  auto client = Service();
  client->Demarrer(ClientTube().get(), true);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return client->Fini; })) << "with no channel the loop ends";
  ASSERT_EQ(client->Erreurs.size(), 1u);
  // The code is the system's errno in hexadecimal; 2 is ENOENT, since no server has created the
  // socket file.
  EXPECT_EQ(client->Erreurs[0].rfind("Erreur de connexion (0x00000002) : ", 0), 0u) << client->Erreurs[0];
  ASSERT_TRUE(client->Arreter());
}

TEST_F(Canaux, MemePointDAttacheRefuseUnSecondSequenceur)
{
  // Kept in a variable, unlike in the other pipe tests: the same object is offered to a second
  // sequencer and asked about its lock after the stop.
  auto point = ServeurTube();
  auto premier = Service();
  premier->Demarrer(point.get(), true);
  try
  {
    // The sequencer is built directly on the endpoint that the first service already drives. The
    // refusal comes from the constructor, so no second object exists to clean up.
    TCanauxSurReacteur second(*ReacteurTcp(*FBoucle), point.get(), premier.get(), true, {});
    ADD_FAILURE() << "a second sequencer on a locked endpoint must be refused";
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "Impossible d'accéder aux mêmes canaux de communication depuis plusieurs threads.");
  }
  ASSERT_TRUE(premier->Arreter());
  EXPECT_FALSE(point->Verrouille()) << "the lock goes with the sequencer";
}

TEST_F(Canaux, NomsDeTubesDangereuxRefuses)
{
  struct Cas
  {
    std::string nom;
    bool accepte;
  };
  // The refused names hold a parent segment, a slash, an empty segment, a lone dot, an embedded
  // NUL, no pipe prefix, and 200 letters where a Linux socket path holds 108 bytes. The explicit
  // 17 counts 9 for the prefix, 3 for "Kov", 1 for the NUL and 4 for "alin"; without it the string
  // would stop at the NUL.
  const Cas cas[] = {
      {"\\\\.\\pipe\\Kovalin\\ServiceMiseAJour\\v1.0", true},
      {"\\\\.\\pipe\\Kovalin\\..\\..\\etc", false},
      {"\\\\.\\pipe\\Kovalin\\a/b", false},
      {"\\\\.\\pipe\\Kovalin\\\\x", false},
      {"\\\\.\\pipe\\Kovalin\\.", false},
      {std::string("\\\\.\\pipe\\Kov\0alin", 17), false},
      {"/tmp/x", false},
      {"\\\\.\\pipe\\" + std::string(200, 'a'), false},
  };
  for (const Cas& c : cas)
  {
    std::string chemin;
    EXPECT_EQ(CheminTubeNomme(c.nom, chemin), c.accepte) << c.nom;
    if (c.accepte) { EXPECT_EQ(chemin, FDossier + "/Kovalin/ServiceMiseAJour/v1.0"); }
  }
  // Backslashes are doubled for JSON and the handle is written in hexadecimal.
  EXPECT_EQ(DescriptionTubeNomme("server", "\\\\.\\pipe\\a", 0x1F),
            "{\"type\":\"namedpipe\",\"role\":\"server\",\"name\":\"\\\\\\\\.\\\\pipe\\\\a\",\"handle\":\"0x1F\"}");
}

namespace
{
// Guards GJournal: the writer installed below takes it for each line, on whichever thread logs,
// and the test takes it to clear and to read.
std::mutex GVerrouJournal;
std::vector<std::string> GJournal;

// A group id that nobody belongs to.
gid_t GroupeSansMembre()
{
  // The first id without an entry in the group database is taken; if the whole range is in use,
  // the last one serves anyway.
  for (gid_t g = 64000; g < 65000; ++g)
    if (!getgrgid(g)) return g;
  return 64999;
}
}  // namespace

TEST_F(Canaux, PairHorsDuGroupeAdministrationRefuseEtJournalise)
{
  if (::geteuid() != 0) GTEST_SKIP() << "another user's client needs root to be started";
  {
    std::lock_guard<std::mutex> v(GVerrouJournal);
    GJournal.clear();
  }
  // The writer is process-wide, so it is taken out again further down, before the captured lines
  // are examined.
  DefinirEcrivainJournalSysteme([](const std::string&, int, const std::string& AMessage) {
    std::lock_guard<std::mutex> v(GVerrouJournal);
    GJournal.push_back(AMessage);
  });
  auto point = ServeurTube();
  // Set before Demarrer, so that the socket is opened with this group in force.
  point->DefinirGroupeAutorise(GroupeSansMembre());
  auto serveur = Service();
  serveur->Demarrer(point.get(), true);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Initialise; }));
  const std::string chemin = FDossier + "/Kovalin/Essai/Administration";
  struct stat s;
  ASSERT_EQ(::stat(chemin.c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 0777, 0660u) << "owner and administration group only";
  // Open the file to everyone so that only the credential check stands in the way.
  ::chmod(chemin.c_str(), 0666);

  // The child inherits a copy of the loop and of the test state. It makes direct system calls and
  // leaves by _exit, so no destructor, exit handler or test report runs twice.
  const pid_t enfant = fork();
  ASSERT_GE(enfant, 0);
  if (enfant == 0)
  {
    // The order matters: groups first, then gid, then uid, because once the uid is dropped the
    // process may no longer change its groups.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    const int c = ::socket(AF_UNIX, SOCK_STREAM, 0);
    timeval t{5, 0};
    ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, chemin.c_str());
    if (::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) _exit(2);
    char o;
    // The exit codes tell the failures apart: 1 for data or no close within five seconds, 2 for a
    // failed connect, 3 for privileges that could not be dropped. Only 0 means that the connection
    // was made and then closed by the server.
    _exit(::recv(c, &o, 1, 0) == 0 ? 0 : 1);  // 0: the server closed on us
  }
  int statut = -1;
  // WNOHANG keeps this thread turning the loop. A blocking waitpid would stop the server that has
  // to close the child's connection, and the child would sit until its own deadline.
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return waitpid(enfant, &statut, WNOHANG) == enfant; })) << "client stuck";
  EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << "exit status " << statut;
  EXPECT_TRUE(serveur->Ouverts.empty()) << "a refused peer is closed without report";
  ASSERT_TRUE(serveur->Arreter());
  DefinirEcrivainJournalSysteme(nullptr);
  std::lock_guard<std::mutex> v(GVerrouJournal);
  ASSERT_EQ(GJournal.size(), 1u);
  EXPECT_NE(GJournal[0].find("Connexion refusée sur le canal local"), std::string::npos) << GJournal[0];
  EXPECT_NE(GJournal[0].find("utilisateur 65534"), std::string::npos) << GJournal[0];
}

TEST_F(Canaux, EchoEncapsuleParTcpEtEnTeteIncorrectNeFermeQueSonCanal)
{
  // Port 0 lets the kernel choose a free port, so runs side by side do not collide.
  const sockaddr_storage adresse = ChaineEnAdresseSocket(AF_INET, "127.0.0.1:0");
  auto point = NouveauRef<TPointDAttacheServeurSockets>(adresse, nullptr, 5);
  auto serveur = Service();
  serveur->Echo = true;
  serveur->Demarrer(point.get(), true);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Initialise; }));
  const std::uint16_t port = Port(*point);
  ASSERT_NE(port, 0);

  const int bon = ConnecterTcp(port);
  const int mauvais = ConnecterTcp(port);
  ASSERT_GE(bon, 0);
  ASSERT_GE(mauvais, 0);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Ouverts.size() == 2; }));
  // The peer's port is chosen by the kernel, so the comparison stops right before it.
  EXPECT_EQ(serveur->Noms[0].rfind("{\"type\":\"tcp\",\"role\":\"server\",\"localaddress\":\"127.0.0.1:" + std::to_string(port) +
                                       "\",\"remoteaddress\":\"127.0.0.1:",
                                   0),
            0u)
      << serveur->Noms[0];

  std::vector<std::uint8_t> trame = Octets("salut");
  // Puts the framing header in front of the text, in place; trame is from here on what travels on
  // the wire.
  EncapsulerMessage(trame);
  std::vector<std::uint8_t> corrompue = trame;
  // Spoils the first byte of the header and leaves the rest intact, so the refusal can only come
  // from the header check.
  corrompue[0] = 0xA1;
  // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE would end
  // the whole test program.
  ASSERT_EQ(::send(mauvais, corrompue.data(), corrompue.size(), MSG_NOSIGNAL), static_cast<ssize_t>(corrompue.size()));
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Fermes.size() == 1; }));
  ASSERT_EQ(serveur->Erreurs.size(), 1u);
  EXPECT_EQ(serveur->Erreurs[0], "En-tête de message incorrect.");
  char o;
  EXPECT_EQ(::recv(mauvais, &o, 1, 0), 0) << "the bad channel is closed";

  // The other channel still echoes, a frame split across two writes included.
  ASSERT_EQ(::send(bon, trame.data(), 10, MSG_NOSIGNAL), 10);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(::send(bon, trame.data() + 10, trame.size() - 10, MSG_NOSIGNAL), static_cast<ssize_t>(trame.size() - 10));
  std::vector<std::uint8_t> retour;
  // LireTout blocks, while the echo needs the loop turned on this thread, hence the separate
  // thread. retour is not touched until the join.
  std::thread lecteur([&] { retour = LireTout(bon, trame.size()); });
  // One entry in Recus means that the spoiled channel delivered nothing. The map is read through
  // begin() because indexing it with another channel would add an entry and upset the count.
  EXPECT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Recus.size() == 1 && !serveur->Recus.begin()->second.empty(); }));
  lecteur.join();
  EXPECT_EQ(retour, trame) << "the echo comes back framed";

  ::close(bon);
  ::close(mauvais);
  ASSERT_TRUE(serveur->Arreter());
}

// On a listener open to the network, a channel not yet authenticated may announce no more
// than its bound, and such channels hold no more than theirs together; an authenticated
// channel is bound by the framing only.
TEST_F(Canaux, TcpBorneAvantAuthentificationPuisLeveeApresLogin)
{
  auto point = NouveauRef<TPointDAttacheServeurSockets>(ChaineEnAdresseSocket(AF_INET, "127.0.0.1"), nullptr, 5);
  TLimitesCanaux limites;
  // Two separate bounds: 1,000 bytes for one announced message, 1,500 held by all the
  // unauthenticated channels together.
  limites.TailleMaxMessage = 1000;
  limites.OctetsMax = 1500;
  point->DefinirLimitesAvantAuthentification(limites);
  auto serveur = Service();
  serveur->Demarrer(point.get(), true);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Initialise; }));
  const std::uint16_t port = Port(*point);
  const auto message = [](std::size_t ATaille) {
    std::vector<std::uint8_t> m(ATaille, 'm');
    EncapsulerMessage(m);
    return m;
  };

  const int trop = ConnecterTcp(port);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Ouverts.size() == 1; }));
  const auto grand = message(2000);
  // Only the first 17 bytes of the 2,000-byte message are sent. The refusal must come from the
  // announced size, before the body is received.
  ASSERT_EQ(::send(trop, grand.data(), 17, MSG_NOSIGNAL), 17);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Fermes.size() == 1; }));
  EXPECT_EQ(serveur->Erreurs.back(), "Message refusé : au plus 1000 octets avant l'authentification.");

  const int connu = ConnecterTcp(port);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Ouverts.size() == 2; }));
  // Requested before the message goes out: under the earlier bound its 2,000 bytes would be
  // refused as they were on the first channel.
  serveur->Thread().DemanderAuthentificationCanal(serveur->Ouverts[1], true);
  ASSERT_EQ(::send(connu, grand.data(), grand.size(), MSG_NOSIGNAL), static_cast<ssize_t>(grand.size()));
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Recus[serveur->Ouverts[1]].size() == 1; }));
  EXPECT_EQ(serveur->Recus[serveur->Ouverts[1]][0].size(), 2000u);
  EXPECT_EQ(serveur->Fermes.size(), 1u);

  // Two strangers holding 816 bytes each: the second goes past the 1,500 held in all.
  const auto partiel = message(900);
  const int un = ConnecterTcp(port), deux = ConnecterTcp(port);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Ouverts.size() == 4; }));
  ASSERT_EQ(::send(un, partiel.data(), 816, MSG_NOSIGNAL), 816);
  // A condition that never holds just turns the loop for 100 ms. The first partial message gets
  // read and held, and a wrongful close would have time to show.
  AttendreQue(*FBoucle, [] { return false; }, 100);
  EXPECT_EQ(serveur->Fermes.size(), 1u);
  ASSERT_EQ(::send(deux, partiel.data(), 816, MSG_NOSIGNAL), 816);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Fermes.size() == 2; }));
  EXPECT_EQ(serveur->Erreurs.back(), "Canal fermé : les canaux non authentifiés retiennent au plus 1500 octets en tout.");
  for (int s : {trop, connu, un, deux}) ::close(s);
  ASSERT_TRUE(serveur->Arreter());
}

TEST_F(Canaux, FiltreTcpFermeLePairRefuseSansSignalement)
{
  auto filtre = NouveauRef<TFiltreSocketsParAdresseIp>(AF_INET);
  // The loopback peer used below lies outside this block.
  filtre->DefinirAdressesAutorisees({TypeAdresseIP("10.0.0.0/8")});
  auto point = NouveauRef<TPointDAttacheServeurSockets>(ChaineEnAdresseSocket(AF_INET, "127.0.0.1"), filtre.get(), 5);
  auto serveur = Service();
  serveur->Demarrer(point.get(), true);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Initialise; }));
  // The connect succeeds even for a refused peer: the kernel completes it and the filter decides
  // afterwards, so the refusal is seen as a close.
  const int c = ConnecterTcp(Port(*point));
  ASSERT_GE(c, 0);
  char o;
  // The server runs on this test's loop: its turns go on while the peer waits.
  EXPECT_TRUE(AttendreQue(*FBoucle, [&] { return ::recv(c, &o, 1, MSG_DONTWAIT) == 0; })) << "the refused peer is closed";
  ::close(c);
  // Turns the loop a little longer, so that a late report of the refused peer would be caught by
  // the checks below.
  AttendreQue(*FBoucle, [] { return false; }, 50);
  EXPECT_TRUE(serveur->Ouverts.empty());
  EXPECT_TRUE(serveur->Fermes.empty());
  EXPECT_TRUE(serveur->Erreurs.empty());
  ASSERT_TRUE(serveur->Arreter());
}

TEST_F(Canaux, EnvoiSurCanalFermeEtEnvoisAnnulesApresArret)
{
  auto point = NouveauRef<TPointDAttacheServeurSockets>(ChaineEnAdresseSocket(AF_INET, "127.0.0.1"), nullptr, 5);
  auto serveur = Service();
  serveur->Demarrer(point.get(), true);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Initialise; }));
  // No channel has this number. The send must end in an error, not be dropped silently.
  serveur->Thread().DemanderEnvoiDonnees(12345, Octets("x"), 3);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return !serveur->Erreurs.empty(); }));
  EXPECT_EQ(serveur->Erreurs[0], "Impossible d'accéder à un canal de communication fermé.");

  // Requests queued after the thread ended are cancelled: only those with an exchange id say so.
  serveur->Thread().DemanderArret(true);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Fini; }));
  // The thread has ended, so these requests stay queued until AnnulerParamDeService goes through
  // them. The one with id 0 is dropped without a word and the one with id 9 gives the single error
  // expected.
  serveur->Thread().DemanderEnvoiDonnees(1, Octets("a"), 0);
  serveur->Thread().DemanderEnvoiDonnees(1, Octets("b"), 9);
  serveur->Erreurs.clear();
  serveur->Thread().AnnulerParamDeService(serveur.get());
  EXPECT_EQ(serveur->Erreurs, std::vector<std::string>{"La communication a dû être interrompue."});
  ASSERT_TRUE(serveur->Arreter());
}

TEST_F(Canaux, PortTcpOccupeEmpecheLeDemarrage)
{
  auto premier = NouveauRef<TPointDAttacheServeurSockets>(ChaineEnAdresseSocket(AF_INET, "127.0.0.1"), nullptr, 5);
  auto serveur = Service();
  serveur->Demarrer(premier.get(), true);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Initialise; }));

  auto second = Service();
  // AdresseEcoute carries the port that the first endpoint really obtained, so the second asks for
  // one that is certainly taken.
  second->Demarrer(NouveauRef<TPointDAttacheServeurSockets>(premier->AdresseEcoute(), nullptr, 5).get(), true);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return second->Fini; }));
  ASSERT_EQ(second->Erreurs.size(), 1u);
  // Hexadecimal 62 is 98, EADDRINUSE on Linux.
  EXPECT_EQ(second->Erreurs[0].rfind("Communication impossible (0x00000062) : ", 0), 0u) << second->Erreurs[0];
  ASSERT_TRUE(second->Arreter());
  ASSERT_TRUE(serveur->Arreter());
}

TEST_F(Canaux, PointsDAttacheIPv4EtIPv6PartagentLeMemePort)
{
  // Only probes whether the system can make an IPv6 socket; a machine without IPv6 skips the test
  // instead of failing it.
  const int sonde = ::socket(AF_INET6, SOCK_STREAM, 0);
  if (sonde < 0) GTEST_SKIP() << "IPv6 indisponible";
  ::close(sonde);
  auto v4 = NouveauRef<TPointDAttacheServeurSockets>(ChaineEnAdresseSocket(AF_INET, "127.0.0.1"), nullptr, 5);
  auto serveur4 = Service();
  serveur4->Demarrer(v4.get(), true);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur4->Initialise; }));

  // Every IPv6 address on the same port: it must not claim the IPv4 side too.
  auto v6 = NouveauRef<TPointDAttacheServeurSockets>(
      ChaineEnAdresseSocket(AF_INET6, "[::]:" + std::to_string(Port(*v4))), nullptr, 5);
  auto serveur6 = Service();
  serveur6->Demarrer(v6.get(), true);
  // Waits for either outcome, so a refused bind ends the wait at once and is reported by the
  // checks below.
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur6->Initialise || serveur6->Fini; }));
  EXPECT_TRUE(serveur6->Initialise);
  // The streamed text is evaluated only when the check fails, so Erreurs[0] is not read from an
  // empty list.
  EXPECT_TRUE(serveur6->Erreurs.empty()) << serveur6->Erreurs[0];
  ASSERT_TRUE(serveur6->Arreter());
  ASSERT_TRUE(serveur4->Arreter());
}

TEST_F(Canaux, ArretNonForceLaisseOuvertUnCanalQuiEcrit)
{
  auto point = NouveauRef<TPointDAttacheServeurSockets>(ChaineEnAdresseSocket(AF_INET, "127.0.0.1"), nullptr, 5);
  auto serveur = Service();
  serveur->Demarrer(point.get(), true);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Initialise; }));
  const int c = ConnecterTcp(Port(*point));
  ASSERT_GE(c, 0);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Ouverts.size() == 1; }));
  const TypeCanal canal = serveur->Ouverts[0];

  // The client reads nothing yet, so this write stays in flight.
  const std::vector<std::uint8_t> gros(32 * 1024 * 1024, 0x42);
  serveur->Thread().DemanderEnvoiDonnees(canal, gros, 5);
  serveur->Thread().DemanderArret(false);
  // A broadcast comes back in order with the channel's events: the stop was handled by then.
  // The waits are long: a loaded machine (sanitizers, other builds) moves 32 MiB slowly.
  auto temoin = NouveauRef<TFiltreSocketsParAdresseIp>(AF_INET);
  // The filter object serves purely as a marker; its content plays no part.
  serveur->Thread().DemanderDiffusionParametre(canal, temoin.get());
  // Declared before the reader that fills it, so it is destroyed after the reader's thread has
  // been joined.
  std::vector<std::uint8_t> recu;
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Diffusions.size() == 1; }, 30000));
  EXPECT_TRUE(serveur->Fermes.empty()) << "a channel with a write in flight survives a non-forced stop";

  // Replaces the five seconds set by ConnecterTcp, which a slow machine could exceed between two
  // pieces.
  timeval patience{30, 0};
  ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  TLecteurEnFond lecteur(c, gros.size() + TailleEnTeteMessage, recu);
  // The send is reported once the data has gone out, which needs the reader thread to drain the
  // socket while this thread turns the loop.
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Envois.size() == 1; }, 60000));
  lecteur.Joindre();
  EXPECT_EQ(serveur->Envois[0], 5);
  EXPECT_EQ(recu.size(), gros.size() + TailleEnTeteMessage);
  EXPECT_TRUE(serveur->Fermes.empty());
  ASSERT_TRUE(serveur->Arreter());
  EXPECT_EQ(serveur->Fermes, std::vector<TypeCanal>{canal}) << "the forced stop closes it";
  ::close(c);
}

// The calling TCP endpoint: its one channel connects without blocking the loop and echoes
// through a listening one; a refused connection is an error of no channel, and the end.
TEST_F(Canaux, ClientTcpSurLeReacteurConnecteOuSignaleLeRefus)
{
  auto point = NouveauRef<TPointDAttacheServeurSockets>(ChaineEnAdresseSocket(AF_INET, "127.0.0.1"), nullptr, 5);
  auto serveur = Service();
  serveur->Echo = true;
  serveur->Demarrer(point.get(), true);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Initialise; }));
  const std::uint16_t port = Port(*point);

  auto client = Service();
  client->Demarrer(NouveauRef<TPointDAttacheClientSocket>(ChaineEnAdresseSocket(AF_INET, "127.0.0.1:" + std::to_string(port))).get(),
                   true);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return client->Ouverts.size() == 1 && serveur->Ouverts.size() == 1; }));
  EXPECT_EQ(client->Noms[0].rfind("{\"type\":\"tcp\",\"role\":\"client\",\"localaddress\":\"127.0.0.1:", 0), 0u) << client->Noms[0];
  const TypeCanal canal = client->Ouverts[0];
  client->Thread().DemanderEnvoiDonnees(canal, Octets("aller"), 3);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return client->Recus[canal].size() == 1; }));
  EXPECT_EQ(client->Recus[canal][0], Octets("aller"));
  EXPECT_EQ(client->Envois, std::vector<std::int32_t>{3});
  ASSERT_TRUE(client->Arreter());
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Fermes.size() == 1; }));
  ASSERT_TRUE(serveur->Arreter());
  EXPECT_TRUE(client->Erreurs.empty());

  // Nobody listens there any more.
  auto refuse = Service();
  // The server has stopped but its port number is reused, so the connection goes to a port nobody
  // listens on.
  refuse->Demarrer(NouveauRef<TPointDAttacheClientSocket>(ChaineEnAdresseSocket(AF_INET, "127.0.0.1:" + std::to_string(port))).get(),
                   true);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return refuse->Fini; }));
  ASSERT_EQ(refuse->Erreurs.size(), 1u);
  // Hexadecimal 6F is 111, ECONNREFUSED on Linux. With no channel opened, the client's thread ends
  // by itself.
  EXPECT_EQ(refuse->Erreurs[0].rfind("Erreur de connexion (0x0000006F) : ", 0), 0u) << refuse->Erreurs[0];
  EXPECT_TRUE(refuse->Ouverts.empty());
  ASSERT_TRUE(refuse->Arreter());
}

namespace
{
// A loopback TCP client from ASource (one of 127.0.0.0/8), connected; -1 when it is not.
int ConnecterTcpDepuis(std::uint16_t APort, const char* ASource)
{
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in source{};
  source.sin_family = AF_INET;
  ::inet_pton(AF_INET, ASource, &source.sin_addr);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(APort);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(s, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
      ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
  {
    ::close(s);
    return -1;
  }
  return s;
}

// Whether the peer closed ASocket (what came is read and dropped).
bool FermeParLePair(int ASocket)
{
  char tampon[256];
  ssize_t n;
  // Does not wait: -1 with nothing to read means that the connection is still open, 0 that the
  // peer closed it. Pending bytes have to be read first, since the close is only seen after them.
  while ((n = ::recv(ASocket, tampon, sizeof tampon, MSG_DONTWAIT)) > 0) {}
  return n == 0;
}
}  // namespace

// A listener open to the network holds so many channels, and so many from one address;
// at the cap of all the silent channel open the longest gives its place, a logged-in one
// never does, and with only those left the newcomer is closed.
TEST_F(Canaux, TcpCanauxPlafonnesParAdresseEtEnTout)
{
  auto point = NouveauRef<TPointDAttacheServeurSockets>(ChaineEnAdresseSocket(AF_INET, "127.0.0.1"), nullptr, 16);
  TLimitesCanaux limites;
  limites.CanauxMax = 3;
  limites.CanauxMaxParAdresse = 2;
  point->DefinirLimitesAvantAuthentification(limites);
  auto serveur = Service();
  serveur->Demarrer(point.get(), true);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Initialise; }));
  const std::uint16_t port = Port(*point);
  const int a1 = ConnecterTcpDepuis(port, "127.0.0.1");
  // Waiting between the two connections fixes their order: a1 is Ouverts[0] and the one open the
  // longest.
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Ouverts.size() == 1; }));
  const int a2 = ConnecterTcpDepuis(port, "127.0.0.1");
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Ouverts.size() == 2; }));
  // a2 has spoken; a1 has not.
  auto m = Octets("bonjour");
  EncapsulerMessage(m);
  ASSERT_EQ(::send(a2, m.data(), m.size(), MSG_NOSIGNAL), static_cast<ssize_t>(m.size()));
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Recus[serveur->Ouverts[1]].size() == 1; }));
  // Two channels are open and three allowed, so the cap per address alone refuses this one.
  const int a3 = ConnecterTcpDepuis(port, "127.0.0.1");
  EXPECT_TRUE(AttendreQue(*FBoucle, [&] { return FermeParLePair(a3); })) << "a third channel of one address";
  const int b1 = ConnecterTcpDepuis(port, "127.0.0.2");
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Ouverts.size() == 3; }));
  // The three places are held by a1, a2 and b1. a2 has spoken; a1 and b1 are silent, and a1 has
  // been open longer, so a1 is closed and c1 takes its place.
  const int c1 = ConnecterTcpDepuis(port, "127.0.0.3");
  EXPECT_TRUE(AttendreQue(*FBoucle, [&] { return FermeParLePair(a1); })) << "the silent one open the longest gives its place";
  // Ouverts records openings and does not shrink at a close: a1, a2, b1 and c1 make 4. The refused
  // a3 was never reported.
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Ouverts.size() == 4; }));
  EXPECT_FALSE(FermeParLePair(a2));
  EXPECT_FALSE(FermeParLePair(b1));
  EXPECT_FALSE(FermeParLePair(c1));
  // Starts at 1 because entry 0 is a1, already closed. The three channels left are all logged in,
  // so none can be evicted for d1.
  for (std::size_t i = 1; i < serveur->Ouverts.size(); ++i) serveur->Thread().DemanderAuthentificationCanal(serveur->Ouverts[i], true);
  const int d1 = ConnecterTcpDepuis(port, "127.0.0.4");
  EXPECT_TRUE(AttendreQue(*FBoucle, [&] { return FermeParLePair(d1); })) << "only logged-in channels: the newcomer goes";
  EXPECT_FALSE(FermeParLePair(a2));
  EXPECT_EQ(serveur->Ouverts.size(), 4u);
  // A place freed is taken again, by its address too.
  ::close(a2);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Fermes.size() == 2; }));
  const int a4 = ConnecterTcpDepuis(port, "127.0.0.1");
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Ouverts.size() == 5; }));
  for (int s : {a1, a3, b1, c1, d1, a4}) ::close(s);
  ASSERT_TRUE(serveur->Arreter());
}

// At the cap, a channel whose peer has spoken and waits for its login (a console at its
// login screen) keeps its place, however long it is idle: silent channels give theirs, the
// one open the longest first, and when only channels that have spoken remain the newcomer
// is closed. Connections that come and go by the hundred never push it out.
TEST_F(Canaux, TcpCanalQuiAParleGardeSaPlace)
{
  auto point = NouveauRef<TPointDAttacheServeurSockets>(ChaineEnAdresseSocket(AF_INET, "127.0.0.1"), nullptr, 64);
  TLimitesCanaux limites;
  limites.CanauxMax = 3;
  // Equal to the total, so the cap per address stays out of play and only the overall one acts.
  limites.CanauxMaxParAdresse = 3;
  point->DefinirLimitesAvantAuthentification(limites);
  auto serveur = Service();
  serveur->Demarrer(point.get(), true);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Initialise; }));
  const std::uint16_t port = Port(*point);
  auto m = Octets("bonjour");
  EncapsulerMessage(m);
  // Sends one message and waits until AMessages have been received over all channels since the
  // start. Callers pass the running total, 1, 2 then 3, because the receiving channel's number is
  // not known here.
  const auto parler = [&](int ASocket, std::size_t AMessages) {
    ASSERT_EQ(::send(ASocket, m.data(), m.size(), MSG_NOSIGNAL), static_cast<ssize_t>(m.size()));
    std::size_t recus = 0;
    ASSERT_TRUE(AttendreQue(*FBoucle, [&] {
      recus = 0;
      for (const auto& [canal, messages] : serveur->Recus) recus += messages.size();
      return recus == AMessages;
    }));
  };
  const int console = ConnecterTcpDepuis(port, "127.0.0.1");
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Ouverts.size() == 1; }));
  parler(console, 1);
  // Two hundred connections opened and closed by themselves, two at a time at the cap.
  for (int i = 0; i < 100; ++i)
  {
    // With the console they are four for three places, so one must be closed each round. Any of
    // the three will do; what matters is that the console is not the one.
    const int a = ConnecterTcpDepuis(port, "127.0.0.2"), b = ConnecterTcpDepuis(port, "127.0.0.3");
    const int c = ConnecterTcpDepuis(port, "127.0.0.4");
    ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return FermeParLePair(a) || FermeParLePair(b) || FermeParLePair(c); })) << i;
    for (int s : {a, b, c}) ::close(s);
  }
  EXPECT_FALSE(FermeParLePair(console)) << "churning connections pushed out the console at its login";
  // Only channels that have spoken: the newcomer goes, they stay.
  const int autre = ConnecterTcpDepuis(port, "127.0.0.5"), troisieme = ConnecterTcpDepuis(port, "127.0.0.6");
  // Both lists only grow, so their difference is the number of channels open now: three, once the
  // leftovers of the loop are gone.
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Ouverts.size() == serveur->Fermes.size() + 3; }));
  parler(autre, 2);
  parler(troisieme, 3);
  const int refusee = ConnecterTcpDepuis(port, "127.0.0.7");
  EXPECT_TRUE(AttendreQue(*FBoucle, [&] { return FermeParLePair(refusee); })) << "the newcomer took a speaking channel's place";
  for (int s : {console, autre, troisieme}) EXPECT_FALSE(FermeParLePair(s));
  for (int s : {console, autre, troisieme, refusee}) ::close(s);
  ASSERT_TRUE(serveur->Arreter());
}

// Before a login a channel brings a whole message within the delay of the first, and a
// message it begins within the delay of one; bytes trickling in do not move it; a logged-in
// channel has neither.
TEST_F(Canaux, TcpDelaisDuPremierMessageEtDesMessagesLents)
{
  auto point = NouveauRef<TPointDAttacheServeurSockets>(ChaineEnAdresseSocket(AF_INET, "127.0.0.1"), nullptr, 16);
  TLimitesCanaux limites;
  limites.DelaiPremierMessageS = 1;
  limites.DelaiMessageS = 1;
  point->DefinirLimitesAvantAuthentification(limites);
  auto serveur = Service();
  serveur->Demarrer(point.get(), true);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Initialise; }));
  const std::uint16_t port = Port(*point);
  // Channels are reported in the order of connection, which makes logue entry 3, the one logged in
  // below. It then stays silent throughout and must survive.
  const int muet = ConnecterTcp(port), lent = ConnecterTcp(port), regulier = ConnecterTcp(port), logue = ConnecterTcp(port);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Ouverts.size() == 4; }));
  serveur->Thread().DemanderAuthentificationCanal(serveur->Ouverts[3], true);
  auto m = Octets("bonjour");
  EncapsulerMessage(m);
  // A whole message meets the first deadline, so only the delay for a message begun can close this
  // channel later.
  ASSERT_EQ(::send(lent, m.data(), m.size(), MSG_NOSIGNAL), static_cast<ssize_t>(m.size()));
  // Then a message begun, a byte at a time; and whole messages at the same pace.
  for (std::size_t octet = 0; octet < 8; ++octet)
  {
    // Until its close: the deadline falls before its eighth byte.
    (void)::send(lent, m.data() + octet, 1, MSG_NOSIGNAL);
    ASSERT_EQ(::send(regulier, m.data(), m.size(), MSG_NOSIGNAL), static_cast<ssize_t>(m.size()));
    // Eight turns of 500 ms last about four seconds against delays of one. muet runs out after the
    // first second, as does the message lent has begun, while regulier completes one every half
    // second.
    AttendreQue(*FBoucle, [] { return false; }, 500);
  }
  EXPECT_TRUE(FermeParLePair(muet)) << "no first message";
  EXPECT_TRUE(FermeParLePair(lent)) << "a byte at a time kept a message open";
  EXPECT_FALSE(FermeParLePair(regulier));
  EXPECT_FALSE(FermeParLePair(logue));
  EXPECT_EQ(serveur->Fermes.size(), 2u);
  for (int s : {muet, lent, regulier, logue}) ::close(s);
  ASSERT_TRUE(serveur->Arreter());
}

// Out of descriptors, a channels' listener rests and tries again rather than spinning,
// says so once, and accepts once descriptors are back.
TEST_F(Canaux, EcouteSansDescripteursPauseSansTournerPuisAccepte)
{
  auto point = NouveauRef<TPointDAttacheServeurSockets>(ChaineEnAdresseSocket(AF_INET, "127.0.0.1"), nullptr, 16);
  std::vector<std::uint32_t> echecs;
  point->DefinirSurEchecAcceptation([&](std::uint32_t ACode, const std::string&) { echecs.push_back(ACode); });
  auto serveur = Service();
  serveur->Demarrer(point.get(), true);
  ASSERT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Initialise; }));
  // The loop is not turned between this connect and the exhaustion of the descriptors, so the
  // connection waits in the listen queue and its accept is the one that fails.
  const int client = ConnecterTcp(Port(*point));
  ASSERT_GE(client, 0);
  rlimit ancienne{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &ancienne), 0);
  const int nul = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(nul, 0);
  rlimit basse = ancienne;
  // The lowered limit leaves at most 16 descriptor numbers from nul upwards, so a few dups fill
  // them. Descriptors already open above it remain usable.
  basse.rlim_cur = static_cast<rlim_t>(nul) + 16;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &basse), 0);
  std::vector<int> occupes{nul};
  // Copies until dup fails, which leaves no descriptor free for accept.
  for (int fd; (fd = ::dup(nul)) >= 0;) occupes.push_back(fd);

  // RUSAGE_THREAD counts the processor time of this thread, the one that turns the loop.
  rusage avant{}, apres{};
  ::getrusage(RUSAGE_THREAD, &avant);
  AttendreQue(*FBoucle, [] { return false; }, 500);
  ::getrusage(RUSAGE_THREAD, &apres);
  const auto cpuMs = [](const rusage& r) {
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
  };
  const double consomme = cpuMs(apres) - cpuMs(avant);
  // The counts are taken while descriptors are short but checked after they are given back, so
  // that a failing check can open what it needs for its report.
  const std::size_t ouvertsPendant = serveur->Ouverts.size();
  const std::size_t erreursPendant = serveur->Erreurs.size();
  for (int fd : occupes) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &ancienne), 0);

  EXPECT_EQ(ouvertsPendant, 0u);
  // A listener retrying without rest would use close to the full 500 ms of the wait; half of that
  // separates the two cases.
  EXPECT_LT(consomme, 250.0) << "the accept was retried in a busy loop";
  // A single entry, though the shortage lasted for the whole wait: the retries that follow the
  // first failure are not reported again.
  EXPECT_EQ(echecs, std::vector<std::uint32_t>{EMFILE});
  EXPECT_EQ(erreursPendant, 1u);
  // No new connection is made here: the one still waiting in the queue is accepted by the
  // listener's own retry.
  EXPECT_TRUE(AttendreQue(*FBoucle, [&] { return serveur->Ouverts.size() == 1; })) << "no accept once descriptors are back";
  ::close(client);
  ASSERT_TRUE(serveur->Arreter());
}
