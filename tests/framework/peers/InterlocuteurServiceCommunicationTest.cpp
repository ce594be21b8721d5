// Peers over communication services on a local socket, in one process: a server peer
// with isolation and two client peers, each on its own channel.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/Attendre.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "framework/core/AttenteBloquante.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/core/OctetsLE.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/transport/EncapsulationMessage.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "platform/core/BoucleEvenements.h"

namespace
{
const std::string NomTube = "\\\\.\\pipe\\Kovalin\\Essai\\Pairs";

class TAbonneErreurs : public TAbonneInterlocuteurBase
{
public:
  void SurErreur(IInterlocuteur*, const std::string& AMessage) override { Erreurs.push_back(AMessage); }
  std::vector<std::string> Erreurs;
};

// Hears the server's channel errors.
class TEspionCanaux : public TObjetInterfacable, public virtual IAbonneServiceCommunication
{
public:
  KV_INTERFACES(IAbonneSequenceurCommunication, IAbonneServiceCommunication)
  using Heritee = TObjetInterfacable;
  TEspionCanaux() : TObjetInterfacable(true) {}
  void TraiterFinInitialisation() override {}
  void TraiterOuvertureCanal(TypeCanal, const std::string&) override { ++Ouvertures; }
  void TraiterFermetureCanal(TypeCanal) override { ++Fermetures; }
  void TraiterReceptionDonnees(TypeCanal, std::vector<std::uint8_t>&) override {}
  void TraiterEnvoiDonnees(TypeCanal, std::int32_t) override {}
  void TraiterDiffusionParametre(TypeCanal, IInterface*) override {}
  void TraiterTrace(const std::string&) override {}
  void TraiterErreur(TypeCanal, const std::string& AErreur) override { Erreurs.push_back(AErreur); }
  void TraiterArret() override {}
  int Ouvertures = 0, Fermetures = 0;
  std::vector<std::string> Erreurs;
};

class PairsSurService : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char modele[] = "/tmp/kv-pairs-XXXXXX";
    ASSERT_NE(mkdtemp(modele), nullptr);
    FDossier = modele;
    ::chmod(FDossier.c_str(), 0755);
    setenv("XDG_RUNTIME_DIR", FDossier.c_str(), 1);
    FBoucle = CreerBoucleAsio();
    FAttente = NouveauRef<TAttenteBloquante>(true, FBoucle.get());
    auto point = NouveauRef<TPointDAttacheServeurTubesNommes>(NomTube, 0x40080003u, 0u, 255u, 65536u, 65536u, 50u,
                                                              "D:(A;;GA;;;WD)");
    FConnecteurServeur = NouveauRef<TConnecteurServiceCommunication>(point.get(), FAttente.get(), nullptr, 14);
    FServeur = NouveauRef<TInterlocuteurServiceCommunication>(256, FConnecteurServeur.get(), nullptr, true,
                                                              TKVFactoryGUID::NouveauGUID());
    FServeur->Connecter(true);
  }
  void TearDown() override
  {
    for (auto* p : {&FClient1, &FClient2, &FServeur})
      if (*p) (*p)->SetRoutable(false);
    FClient1 = FClient2 = FServeur = nullptr;
    FConnecteurClient1 = FConnecteurClient2 = FConnecteurServeur = nullptr;
    FAttente = nullptr;
    FBoucle.reset();
    (void)std::system(("rm -rf '" + FDossier + "'").c_str());
  }
  void Client(TRef<TConnecteurServiceCommunication>& AConnecteur, TRef<TInterlocuteurServiceCommunication>& AClient)
  {
    auto point = NouveauRef<TPointDAttacheClientTubeNomme>(NomTube, 0xC0000000u, 0u);
    AConnecteur = NouveauRef<TConnecteurServiceCommunication>(point.get(), FAttente.get(), nullptr, 14);
    AClient = NouveauRef<TInterlocuteurServiceCommunication>(0, AConnecteur.get(), nullptr, false);
    AClient->Connecter(true);
  }
  ::testing::AssertionResult Attendre(const std::function<bool()>& APredicat)
  {
    return essai::AttendreQue(FAttente.get(), APredicat, 5000);
  }

  std::string FDossier;
  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<IAttente> FAttente;
  TRef<TConnecteurServiceCommunication> FConnecteurServeur, FConnecteurClient1, FConnecteurClient2;
  TRef<TInterlocuteurServiceCommunication> FServeur, FClient1, FClient2;
};
}  // namespace

TEST_F(PairsSurService, DeuxClientsChacunSonCanalSansSeVoir)
{
  Client(FConnecteurClient1, FClient1);
  Client(FConnecteurClient2, FClient2);
  const TGUID serveur = FServeur->GetIdentifiant(), c1 = FClient1->GetIdentifiant(), c2 = FClient2->GetIdentifiant();
  ASSERT_TRUE(Attendre([&] {
    return FClient1->Route(serveur) && FClient2->Route(serveur) && FServeur->Route(c1) && FServeur->Route(c2);
  }));
  // Each on its own channel; with isolation neither is declared to the other.
  EXPECT_NE(FServeur->Route(c1)->Intermediaire.get(), FServeur->Route(c2)->Intermediaire.get());
  EXPECT_FALSE(FClient1->Route(c2));
  EXPECT_FALSE(FClient2->Route(c1));

  // The first client stops: the server withdraws its routes, and the image it made of that
  // client closes without stopping the server's service. (The second client is not looked
  // at here: in one process both clients share the image of the server.)
  FClient1->Connecter(false);
  ASSERT_TRUE(Attendre([&] { return !FServeur->Route(c1); }));
  AttendreAvecDelai(FAttente.get(), 100);
  EXPECT_TRUE(FConnecteurServeur->GetConnecte());
  EXPECT_TRUE(FServeur->EstRoutable());
}

TEST_F(PairsSurService, ErreurDuServiceAuxAbonnesDuPair)
{
  auto abonne = NouveauRef<TAbonneErreurs>();
  FServeur->GetAbonnes().Abonner(abonne.get());
  const std::size_t avant = FConnecteurServeur->GetAbonnes().Nombre();
  FConnecteurServeur->GetAbonnes().PourChacun([](IAbonneServiceCommunication& A) {
    A.TraiterErreur(CanalAucun, "panne du service");
    A.TraiterErreur(3, "panne d'un canal");
  });
  EXPECT_EQ(abonne->Erreurs, std::vector<std::string>{"panne du service"});
  // A peer gone no longer listens to the service.
  auto autre = NouveauRef<TInterlocuteurServiceCommunication>(0, FConnecteurServeur.get(), nullptr, false);
  EXPECT_EQ(FConnecteurServeur->GetAbonnes().Nombre(), avant + 1);
  autre->SetRoutable(false);
  autre = nullptr;
  EXPECT_EQ(FConnecteurServeur->GetAbonnes().Nombre(), avant);
}

// Frames written by hand and pushed by socat close only their own channel, while it is
// still open on socat's side; the client already connected works on.
TEST_F(PairsSurService, TramesInjecteesNeFermentQueLeurCanal)
{
  if (std::system("command -v socat >/dev/null 2>&1") != 0) GTEST_SKIP() << "socat is not installed";
  Client(FConnecteurClient1, FClient1);
  const TGUID serveur = FServeur->GetIdentifiant(), c1 = FClient1->GetIdentifiant();
  ASSERT_TRUE(Attendre([&] { return FClient1->Route(serveur) && FServeur->Route(c1); }));
  auto espion = NouveauRef<TEspionCanaux>();
  FConnecteurServeur->GetAbonnes().Abonner(espion.get());
  std::string chemin;
  ASSERT_TRUE(CheminTubeNomme(NomTube, chemin));

  TBytes version3;  // a header of the older peers on a version-14 channel
  for (std::uint32_t v : {3u, 0u, 0u, 0u}) AjouterU32LE(version3, v);
  version3.resize(40, 0);
  const std::vector<std::pair<const char*, TBytes>> cas = {
      {"15 octets", TBytes(15, 0x0E)},
      {"longueur fausse", [] {
         TBytes t;
         for (std::uint32_t v : {14u, 0x100u, 1u, 100u}) AjouterU32LE(t, v);
         t.resize(16 + 32, 0);
         return t;
       }()},
      {"version 3", version3},
  };
  int n = 0;
  for (const auto& [nom, trame] : cas)
  {
    std::vector<std::uint8_t> message(trame.begin(), trame.end());
    EncapsulerMessage(message);
    const std::string fichier = FDossier + "/trame" + std::to_string(n++);
    std::ofstream(fichier, std::ios::binary).write(reinterpret_cast<const char*>(message.data()),
                                                   static_cast<std::streamsize>(message.size()));
    const int fermeturesAvant = espion->Fermetures;
    const std::size_t erreursAvant = espion->Erreurs.size();
    // socat keeps its end open ten seconds after writing: only the server can close first
    // (with room for a loaded machine to start socat and read the frame).
    const std::string commande = "timeout 15 socat -u SYSTEM:'cat " + fichier + "; sleep 10' UNIX-CONNECT:" + chemin +
                                 " >/dev/null 2>&1 &";
    ASSERT_EQ(std::system(commande.c_str()), 0);
    const auto debut = std::chrono::steady_clock::now();
    ASSERT_TRUE(Attendre([&] { return espion->Fermetures > fermeturesAvant; })) << nom;
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(8000)) << nom;
    ASSERT_GT(espion->Erreurs.size(), erreursAvant) << nom;
    EXPECT_EQ(espion->Erreurs[erreursAvant], "Les données reçues ont un format incorrect") << nom;
    EXPECT_TRUE(FConnecteurServeur->GetConnecte()) << nom;
    EXPECT_TRUE(FServeur->Route(c1)) << nom;
    EXPECT_TRUE(FClient1->Route(serveur)) << nom;
  }
}
