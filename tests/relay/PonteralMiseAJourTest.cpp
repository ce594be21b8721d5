// The relay and a stand-in update service on the same machine: what the relay tells the
// service, and the stop for update with the status that leaves the restart to the service.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>

#include "framework/core/AttenteBloquante.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/framework/application/ProcessusLance.h"
#include "tests/relay/updates/ServiceMajEssai.h"

namespace
{
constexpr int DELAI_MS = 10000;

class PonteralMiseAJour : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    FBoucle = CreerBoucleAsio();
    DefinirBouclePrincipale(FBoucle.get());
    FAttente = NouveauRef<TAttenteBloquante>(true, FBoucle.get());
  }
  void TearDown() override
  {
    FLances.Tuer();
    FService.reset();
    AttendreAvecDelai(FAttente.get(), 20);
    FAttente = nullptr;
    DefinirBouclePrincipale(nullptr);
    FBoucle.reset();
    EnvironnementIsole::TearDown();
  }
  Processus Lancer()
  {
    std::vector<std::string> env = ProcessusLances::EnvironnementIsole(FRacine);
    return FLances.Lancer({KV_PONTERAL, "-svc"}, std::move(env), false);
  }
  bool Attendre(const std::function<bool()>& APredicat)
  {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(DELAI_MS);
    while (!APredicat() && std::chrono::steady_clock::now() < fin) AttendreAvecDelai(FAttente.get(), 20);
    return APredicat();
  }

  ProcessusLances FLances;
  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<IAttente> FAttente;
  std::unique_ptr<essai_svcmaj::TServiceMajEssai> FService;
};
}  // namespace

TEST_F(PonteralMiseAJour, SeDecritAuServiceEtSArretePourLaMiseAJour)
{
  FService = std::make_unique<essai_svcmaj::TServiceMajEssai>(FAttente.get(), false);
  Processus relais = Lancer();
  ASSERT_TRUE(Attendre([&] { return FService->QuestionsClient() != nullptr; })) << "the relay never came";
  const TypeInfoMajSvcMaj info = FService->QuestionsClient()->GetInfoMaj();
  EXPECT_EQ(info.IdProcessus, static_cast<std::uint32_t>(relais.Pid));
  EXPECT_EQ(info.NomProduit, "MRL_win64");
  EXPECT_EQ(info.NomComposant, "zororo");
  EXPECT_EQ(info.PaysDistrib, "FR");
  EXPECT_TRUE(info.OptionsMaj == (TypeOptionsSvcMaj{osmMajAutomatique, osmMajHeureFixe}));
  EXPECT_EQ(info.HeureMaj, 60);
  EXPECT_EQ(info.NomExecutable, std::string(KV_PONTERAL));
  EXPECT_NE(info.LigneDeCommande.find("-svc"), std::string::npos) << info.LigneDeCommande;

  bool relancer = false;
  FService->QuestionsClient()->ArretPourMaj(relancer);
  EXPECT_TRUE(relancer) << "the service starts the relay again";
  // Status 10: systemd does not restart the relay, the update service does.
  EXPECT_EQ(ProcessusLances::Attendre(relais), 10);
}
