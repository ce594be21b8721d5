// Peers over communication services on a local socket, in one process: a server peer
// with isolation and two client peers, each on its own channel.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "framework/core/AttenteBloquante.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/ServiceCommunication.h"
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
  bool Attendre(const std::function<bool()>& APredicat)
  {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!APredicat() && std::chrono::steady_clock::now() < fin) AttendreAvecDelai(FAttente.get(), 10);
    return APredicat();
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
