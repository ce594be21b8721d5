// The administered server's connection stack against a server endpoint of the test, over a
// local socket and over TCP on loopback: reconnection, lock at connection, what a
// disconnection undoes, the compatibility of a remote server; and who may listen on the
// local socket.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "console/ui/forms/KVFichePatience.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/Dates.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "framework/transport/PointDAttacheServeurSockets.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "framework/transport/VerificationTubeLocal.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/gui/BoucleQt.h"
#include "tests/console/servers/ServeurAdministreEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/relay/login/PosteConsoleEssai.h"
#include "tests/support/Attendre.h"

using namespace serveurs_essai;

namespace connexion_serveur_administre_test
{
// Both ends share this name: DemarrerServeurTube listens on it and the local server's instantiator
// connects to it.
const std::string NomTube = "\\\\.\\pipe\\Kovalin\\Essai\\Administration";
constexpr std::int32_t ATTRIBUTS_ADMINISTRATION = 0x100;

// Holds both ends of the connection in one process: the server peer (FConnecteurServeur,
// FPairServeur) and the console's entity under test (FServeur). Both wait on the same FAttente,
// built on FBoucle, and the entity's clock is the real one shifted by FDecalage, so a test moves
// past a reconnection period without sleeping through it.
class ConnexionServeurAdministre : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char modele[] = "/tmp/kv-admin-XXXXXX";
    ASSERT_NE(mkdtemp(modele), nullptr);
    FDossier = modele;
    // Set before any endpoint is made, so that each test has its own runtime folder. The variable
    // belongs to the whole process, and the final 1 replaces the value left by an earlier test.
    setenv("XDG_RUNTIME_DIR", FDossier.c_str(), 1);
    FBoucle = CreerBoucleQt();
    DefinirBouclePrincipale(FBoucle.get());
    FAttente = NouveauRef<TAttenteBloquante>(true, FBoucle.get());
  }
  void TearDown() override
  {
    // The entity goes before the server, otherwise stopping the server would reach it as a lost
    // connection while the test is being taken down.
    FServeur = nullptr;
    ArreterServeur();
    // Before the loop: treatments still queued keep a timer on it.
    FTraitements = nullptr;
    // FAttente was built on the raw loop pointer, and the main loop is a raw pointer too: both are
    // let go before FBoucle is destroyed.
    FAttente = nullptr;
    DefinirBouclePrincipale(nullptr);
    FBoucle.reset();
    (void)std::system(("rm -rf '" + FDossier + "'").c_str());
  }

  void DemarrerServeurTube()
  {
    auto point = NouveauRef<TPointDAttacheServeurTubesNommes>(NomTube, 0x40080003u, 0u, 255u, 65536u, 65536u, 50u, "");
    // No identity document: the console does not ask a local server for one.
    DemarrerServeur(point.get(), nullptr);
  }
  // On loopback, any free port; AIdentite: the identity document the server sends.
  std::uint16_t DemarrerServeurTcp(IDOMDocument* AIdentite)
  {
    // Zeroing leaves sin_port at 0, which makes the kernel pick a free port when the endpoint
    // listens.
    sockaddr_storage adresse{};
    auto* a = reinterpret_cast<sockaddr_in*>(&adresse);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto point = NouveauRef<TPointDAttacheServeurSockets>(adresse, nullptr, 5);
    DemarrerServeur(point.get(), AIdentite);
    // The port is known only once the endpoint listens, hence the read after DemarrerServeur. It
    // comes in network order: port 40000 is stored as the bytes 9C 40, and ntohs gives 40000 back
    // on any host.
    const sockaddr_storage ecoute = point->AdresseEcoute();
    return ntohs(reinterpret_cast<const sockaddr_in*>(&ecoute)->sin_port);
  }
  // Shared by both transports: the connector wraps the endpoint, the peer sits on the connector,
  // and Connecter(true) opens it. The two are kept in fields so that they live until
  // ArreterServeur.
  void DemarrerServeur(IPointDAttacheCanauxCommunication* APoint, IDOMDocument* AIdentite)
  {
    FConnecteurServeur = NouveauRef<TConnecteurServiceCommunication>(APoint, FAttente.get(), nullptr, 14);
    FPairServeur = NouveauRef<TInterlocuteurServiceCommunication>(ATTRIBUTS_ADMINISTRATION, FConnecteurServeur.get(), AIdentite,
                                                                  true, TKVFactoryGUID::NouveauGUID());
    FPairServeur->Connecter(true);
  }
  void ArreterServeur()
  {
    // A test may stop the server itself and TearDown calls this again, so a null FPairServeur
    // means there is nothing to stop.
    if (!FPairServeur) return;
    // The peer stops routing, then disconnects, and is released before the connector it was built
    // on.
    FPairServeur->SetRoutable(false);
    FPairServeur->Connecter(false);
    FPairServeur = nullptr;
    FConnecteurServeur = nullptr;
  }

  // AInstanciateur may be null, which gives an entity with no way to connect.
  TRef<TServeurEssai> Serveur(IInstanciateurPointDAttache* AInstanciateur)
  {
    auto s = NouveauRef<TServeurEssai>(AInstanciateur, "", FVerrou.get(), FTraitements.get(), FConsole.get(), nullptr, "IconeZororo",
                                       "IconeZororo64", GAI_Zororo, FAttente.get(), nullptr);
    // The lambda captures the fixture, so the entity must not outlive it.
    s->SetHorloge([this] { return TickCountActuel() + FDecalage; });
    return s;
  }
  ::testing::AssertionResult Attendre(const std::function<bool()>& APredicat, std::int64_t AMs = 5000)
  {
    // Deferred treatments are run during the wait, as the entity's work may be queued there. With
    // a predicate that is always false, the call simply lets AMs milliseconds of events go by.
    return essai::AttendreQue(FAttente.get(), APredicat, AMs, 10, [this] { FTraitements->Traiter(false); });
  }
  // The reconnection period goes by on the entity's clock.
  void QuatreSecondes() { FDecalage += DELAI_RECONNEXION_SERVEUR_ADMINISTRE_MS; }

  std::string FDossier;
  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<IAttente> FAttente;
  // Its Appels list records the lock calls in order, true for a lock and false for an unlock.
  TRef<TVerrouillageEssai> FVerrou = NouveauRef<TVerrouillageEssai>();
  TRef<TGestionTraitementDiffere> FTraitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  TRef<IInformationApplication> FConsole = InformationConsole();
  TRef<TConnecteurServiceCommunication> FConnecteurServeur;
  TRef<TInterlocuteurServiceCommunication> FPairServeur;
  TRef<TServeurEssai> FServeur;
  // Adds up within a test: each QuatreSecondes moves the entity's clock one more period ahead, and
  // a new fixture starts again at 0.
  std::int64_t FDecalage = 0;
};
}  // namespace connexion_serveur_administre_test
using connexion_serveur_administre_test::ConnexionServeurAdministre;

// Follows one entity through absence, connection, login, relocking, loss and return. Each stage
// starts from the state the previous one left, so the blocks cannot be reordered.
TEST_F(ConnexionServeurAdministre, ServeurLocalAbsentPuisConnecteVerrouillePuisPerdu)
{
  FServeur = Serveur(NouveauRef<TInstanciateurPointDAttacheTubeNomme>(connexion_serveur_administre_test::NomTube).get());
  auto abonne = NouveauRef<TAbonneGestionEssai>();
  FServeur->AbonnesGestion().Abonner(abonne.get());
  EXPECT_TRUE(FServeur->EstLocal());
  EXPECT_EQ(FServeur->GenreEntite(), GEA_ServeurLocal);
  // Nobody listens: the first attempt fails, the state stays unreachable.
  Attendre([] { return false; }, 300);
  EXPECT_EQ(FServeur->GetEtat(), ESA_Eteint);
  EXPECT_EQ(FServeur->InterlocuteurServeur(), nullptr);

  DemarrerServeurTube();
  // Not before the next attempt, 4 seconds later on the entity's clock.
  EXPECT_FALSE(Attendre([&] { return FServeur->InterlocuteurServeur() != nullptr; }, 300));
  // Only the entity's clock jumps; the connection itself still takes real time, which the next
  // wait allows for.
  QuatreSecondes();
  ASSERT_TRUE(Attendre([&] { return FServeur->InterlocuteurServeur() != nullptr; })) << FServeur->DerniereErreur();
  // A local server is not asked for its identity: no compatibility check.
  EXPECT_EQ(FServeur->DerniereErreur().find("incompatibles"), std::string::npos) << FServeur->DerniereErreur();
  // With no identity received, the entity falls back on the information it expected.
  EXPECT_EQ(FServeur->InformationApplicationServeur(), FServeur->InformationApplicationAttendue());
  EXPECT_TRUE(FServeur->Verrouille());
  // The whole list is compared, so a second lock during the connection would fail here.
  EXPECT_EQ(FVerrou->Appels, std::vector<bool>{true});
  // Connected but not running: ESA_Arrete differs from ESA_Eteint, the state of a server that
  // cannot be reached.
  EXPECT_EQ(FServeur->GetEtat(), ESA_Arrete);
  EXPECT_GE(abonne->Etats, 1);
  EXPECT_TRUE(FServeur->ActualisationActive());

  // Before any login the server's progress windows are not opened.
  const TGUID progression = TKVFactoryGUID::NouveauGUID();
  // Triggers the notification on the entity's own invoker, as if the server had sent it, without
  // going through the socket.
  auto& fabrique = FServeur->Notifications().InvocateurDe<IFabriqueProgressionAsync>().Declencheur<IFabriqueProgressionAsync>();
  fabrique.Instancier(progression, {}, "Sauvegarde");
  fabrique.Afficher(progression);
  EXPECT_FALSE(FServeur->ProgressionVisible());
  // The list is empty as well as hidden: while locked, the window is not even created, which is
  // why the same identifier is instantiated again after the login.
  EXPECT_TRUE(FServeur->Progressions().empty());

  // The administrator logs in: they are. Locking again closes them.
  FServeur->Deverrouiller();
  fabrique.Instancier(progression, {}, "Sauvegarde");
  fabrique.Afficher(progression);
  fabrique.SetValeur(TKVFactoryGUID::NouveauGUID(), 3);  // unknown: ignored
  EXPECT_TRUE(FServeur->ProgressionVisible());
  FServeur->Verrouiller(true);
  EXPECT_FALSE(FServeur->ProgressionVisible());
  EXPECT_TRUE(FServeur->Progressions().empty());

  // Builds up what the disconnection has to undo: an open session, a special unlock mode, a
  // remembered token and a visible progress window.
  FServeur->Deverrouiller();
  FServeur->SetModeDeverrouillageSpecial(MDSH_Academie);
  FServeur->MemorisationJeton()->AffecterJeton(TKVFactoryGUID::NouveauGUID());
  fabrique.Instancier(progression, {}, "Sauvegarde");
  fabrique.Afficher(progression);
  EXPECT_TRUE(FServeur->ProgressionVisible());

  ArreterServeur();
  ASSERT_TRUE(Attendre([&] { return FServeur->InterlocuteurServeur() == nullptr; }));
  EXPECT_FALSE(FServeur->ProgressionVisible());
  EXPECT_FALSE(FServeur->Verrouille()) << "the lock is the connected server's";
  // Still only two entries after the three unlock and lock calls above, so the list is not a trace
  // of every change of Verrouille().
  EXPECT_EQ(FVerrou->Appels, (std::vector<bool>{true, false}));
  // The mode and the token belong to the lost session; if kept, they would carry over to the next
  // connection.
  EXPECT_EQ(FServeur->ModeDeverrouillageSpecial(), MDSH_Aucun);
  EXPECT_EQ(FServeur->MemorisationJeton()->GetJeton(), TGUID{});
  EXPECT_FALSE(FServeur->ActualisationActive());
  EXPECT_EQ(FServeur->GetEtat(), ESA_Eteint);

  // Back again: reconnected, locked.
  DemarrerServeurTube();
  QuatreSecondes();
  ASSERT_TRUE(Attendre([&] { return FServeur->InterlocuteurServeur() != nullptr; }));
  // The session was unlocked when the server was lost, yet the new connection starts locked.
  EXPECT_TRUE(FServeur->Verrouille());
}

TEST_F(ConnexionServeurAdministre, SansInstanciateurNiPointDAttacheNiService)
{
  FServeur = Serveur(nullptr);
  EXPECT_FALSE(FServeur->EstLocal());
  EXPECT_EQ(FServeur->GenreEntite(), GEA_ServeurDistant);
  // Neither a direct attempt nor one due by the clock may fail for want of an instantiator.
  FServeur->TenterConnexion();
  QuatreSecondes();
  Attendre([] { return false; }, 200);
  EXPECT_FALSE(FServeur->EstConnecte());
  EXPECT_EQ(FServeur->GetEtat(), ESA_Eteint);
  TRef<IInterface> service;
  // Without a connection, TryGetService reports the absence by its result, whereas GetService
  // throws.
  EXPECT_FALSE(FServeur->TryGetService(IFabriqueProgressionAsync::IID, service));
  EXPECT_FALSE(FServeur->ServiceDisponible(IFabriqueProgressionAsync::IID));
  EXPECT_THROW(FServeur->GetService(IFabriqueProgressionAsync::IID), EProxyNonRecense_GraveNePasIgnorer);
}

TEST_F(ConnexionServeurAdministre, ServeurDistantCompatibleOuNon)
{
  struct Cas
  {
    const char* Nom;
    TypeVersion Version;
    bool Connecte;
    bool ReconnexionActive;
  };
  const Cas cas[] = {{"même version", {5, 1, 2, 9}, true, true},
                     {"plus ancien", {5, 1, 1, 0}, false, true},
                     {"plus récent", {5, 1, 3, 0}, false, false}};
  for (const Cas& c : cas)
  {
    TPosteEssai poste("poste1");
    // The case's version travels in the identity document the server sends, so one program can
    // play an older or newer server.
    auto identite = TUtilitaireInfoProtection::ConstruireInfoStd(InformationServeur(c.Version).get(), poste);
    const std::uint16_t port = DemarrerServeurTcp(identite.get());
    sockaddr_storage adresse{};
    auto* a = reinterpret_cast<sockaddr_in*>(&adresse);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a->sin_port = htons(port);
    FServeur = Serveur(NouveauRef<TInstanciateurPointDAttacheSocket>(adresse).get());
    FServeur->SetAdresse("127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(FServeur->GenreEntite(), GEA_ServeurDistant) << c.Nom;
    // A success ends the wait at once, within 5 seconds. A refusal has no event to wait for here,
    // so those cases let the full 1.5 seconds pass.
    const bool connecte = static_cast<bool>(Attendre([&] { return FServeur->InterlocuteurServeur() != nullptr; }, c.Connecte ? 5000 : 1500));
    EXPECT_EQ(connecte, c.Connecte) << c.Nom;
    EXPECT_EQ(FServeur->ServiceReconnexion().GetActif(), c.ReconnexionActive) << c.Nom;
    if (c.Connecte)
    {
      EXPECT_TRUE(FServeur->DerniereErreur().empty()) << FServeur->DerniereErreur();
      EXPECT_EQ(FServeur->InformationApplicationServeur()->Version(), c.Version) << "the server's own information is kept";
      EXPECT_NE(FServeur->GetTitre().find(" / 127.0.0.1:"), std::string::npos) << FServeur->GetTitre();
    }
    else
    {
      EXPECT_NE(FServeur->DerniereErreur().find("Les deux applications sont incompatibles."), std::string::npos)
          << c.Nom << ": " << FServeur->DerniereErreur();
      EXPECT_EQ(FServeur->GetEtat(), ESA_Eteint) << c.Nom;
      EXPECT_FALSE(FServeur->Verrouille() && FVerrou->Appels.size() > 0) << c.Nom;
    }
    // Same order as TearDown. FVerrou is shared by the cases, so its list is cleared before the
    // next one.
    FServeur = nullptr;
    ArreterServeur();
    FVerrou->Appels.clear();
  }
}

// Who may listen on the socket a console connects to: root and the console's user always;
// another account only in a folder of its own that nobody else could have made.
TEST(VerificationTubeLocal, EcouteParUnAutreCompte)
{
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another account";
  // Any account other than root and the console's would do; the message checked below spells out
  // this number.
  const uid_t autre = 65534;
  char modele[] = "/tmp/kv-tube-XXXXXX";
  ASSERT_NE(mkdtemp(modele), nullptr);
  const std::string racine = modele;
  ::chmod(racine.c_str(), 0755);
  struct Cas
  {
    const char* Nom;
    mode_t ModeRacine;    // the folder above the socket's folder
    uid_t Proprietaire;   // of the socket's folder
    mode_t ModeDossier;
    bool Accepte;
  };
  // The first case is the reference and each other one breaks a single condition: group write on
  // the folder, another owner, or a parent writable by all. The root-owned folder needs 0777
  // because account 65534 must still be able to create its socket there.
  const Cas cas[] = {{"dossier propre au compte", 0755, autre, 0700, true},
                     {"dossier ouvert au groupe en écriture", 0755, autre, 0770, false},
                     {"dossier d'un autre propriétaire", 0755, 0, 0777, false},
                     {"au-dessus modifiable par tous", 0777, autre, 0700, false}};
  int n = 0;
  for (const Cas& c : cas)
  {
    const std::string haut = racine + "/h" + std::to_string(n);
    const std::string dossier = haut + "/svc";
    const std::string chemin = dossier + "/s";
    ++n;
    ASSERT_EQ(::mkdir(haut.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dossier.c_str(), 0777), 0);
    ASSERT_EQ(::chown(dossier.c_str(), c.Proprietaire, c.Proprietaire), 0);
    // mkdir's mode is cut by the umask (0777 under 022 gives 0755), so chmod sets the exact one.
    ASSERT_EQ(::chmod(dossier.c_str(), c.ModeDossier), 0);
    // One pipe serves both directions. The child writes "p" once it listens; the parent reads it
    // before connecting, and the child reads only after accept, so it cannot take back its own
    // byte and gets the parent's "f".
    int tubes[2];
    ASSERT_EQ(::pipe(tubes), 0);
    const pid_t pid = ::fork();
    // The group is changed first, since setuid gives up the right to change it. The child leaves
    // through _exit so that it does not run the test program's exit handlers.
    if (pid == 0)
    {
      // The listener runs as the other account.
      if (::setgid(autre) != 0 || ::setuid(autre) != 0) ::_exit(2);
      const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      std::snprintf(a.sun_path, sizeof a.sun_path, "%s", chemin.c_str());
      if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 1) != 0) ::_exit(3);
      (void)!::write(tubes[1], "p", 1);
      // The connection is held open until the parent has made its check and written "f".
      const int c2 = ::accept(s, nullptr, nullptr);
      char o;
      (void)!::read(tubes[0], &o, 1);
      ::close(c2);
      ::_exit(0);
    }
    char o;
    // Waits until the child listens; connecting earlier would fail.
    ASSERT_EQ(::read(tubes[0], &o, 1), 1) << c.Nom;
    // The parent folder takes the case's mode only now, once the socket exists, and before the
    // check that looks at it.
    ASSERT_EQ(::chmod(haut.c_str(), c.ModeRacine), 0);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", chemin.c_str());
    // The test is root here, so a 0700 folder of another account does not stop the connection.
    ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << c.Nom;
    std::string raison;
    // The console runs as another ordinary user: root's own pass is not the point here.
    EXPECT_EQ(PairTubeProprietaireAutorise(s, chemin, 1000, raison), c.Accepte) << c.Nom << ": " << raison;
    if (!c.Accepte)
    {
      // A refusal must name the account that listens, so the reason is checked as well as the
      // result.
      EXPECT_NE(raison.find("de l'utilisateur 65534"), std::string::npos) << raison;
    }
    ::close(s);
    (void)!::write(tubes[1], "f", 1);
    // Reaps the child before the next case creates its own.
    int statut = 0;
    ::waitpid(pid, &statut, 0);
    ::close(tubes[0]);
    ::close(tubes[1]);
  }
  (void)std::system(("rm -rf '" + racine + "'").c_str());
}
