/*
 * Puts a simulated update service and a client interlocuteur at the two ends of a named-pipe link
 * and checks the calls in both directions. Demarrer builds both ends and turns them until the
 * client holds the service's proxy and has been told it can serve. The tests then call the service
 * through Appels and compare what it noted in Demandes(), while the service's calls to the client
 * land in FRecu or return fixed answers. Both ends share FAttente, which runs on FBoucle, so
 * TearDown has to release things in a set order.
 */
#include <gtest/gtest.h>

#include "tests/support/Attendre.h"

#include <sys/stat.h>

#include <chrono>
#include <functional>

#include "framework/core/AttenteBloquante.h"
#include "framework/core/Guid.h"
#include "framework/core/Serialisation.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "platform/core/BoucleEvenements.h"
#include "framework/administration/ErreursSvcMaj.h"
#include "tools/AppelAttendu.h"
#include "tools/ServiceMiseAJourSimule.h"

namespace
{
// What a client of the update service serves it, writing down what it receives.
struct TRecuClient
{
  std::vector<std::string> Recus;
  bool Pret = false;
};

// The client's half of the dialogue: notifications are written down in the fixture's TRecuClient,
// questions get fixed answers that AppelleLesServicesDuClient compares on the service's side.
class TServicesClientEssai : public TServiceInvocable,
                             public virtual INotifClientSvcMaj,
                             public virtual IServiceClientSvcMaj
{
public:
  KV_INTERFACES(INotifClientSvcMaj, IServiceClientSvcMaj)
  using Heritee = TServiceInvocable;
  TServicesClientEssai(TListeProxiesServicesInvocables* AListe, TRecuClient* ARecu) : TServiceInvocable(AListe), FRecu(ARecu) {}
  void DefinirProxies() override
  {
    RecenserInterface<INotifClientSvcMaj>()->SetAutorisationsSpeciales(AUT_ChiffrementParDefaut);
    RecenserInterface<IServiceClientSvcMaj>()->SetAutorisationsSpeciales(AUT_ChiffrementParDefaut);
  }
  // Demarrer waits for this flag as well as for the proxy, so a test does not start before the
  // client is told it can serve.
  void PretAServir() override { FRecu->Pret = true; }
  void NouvelleVersionDisponible(const TypeOctetsVersion& AVersion) override
  {
    FRecu->Recus.push_back("NouvelleVersionDisponible " + VersionOctets(AVersion).EnChaine());
  }
  void ProgressionTelechargement(std::int32_t ATelecharge, std::int32_t ATailleTotale) override
  {
    FRecu->Recus.push_back("ProgressionTelechargement " + std::to_string(ATelecharge) + "/" + std::to_string(ATailleTotale));
  }
  // These values are repeated in AppelleLesServicesDuClient: change both together.
  TypeInfoMajSvcMaj GetInfoMaj() override
  {
    TypeInfoMajSvcMaj i;
    i.IdProcessus = 1234;
    i.NomProduit = "MRL_win64";
    i.NomComposant = "zororo";
    i.PaysDistrib = "FR";
    i.Version = OctetsVersion({5, 1, 0, 0});
    i.OptionsMaj = {osmMajAutomatique, osmMajHeureFixe};
    i.HeureMaj = 60;
    return i;
  }
  // Refuses and gives a reason, so that both the result and the output parameter have to travel
  // back to the service.
  bool ArretPossiblePourMaj(std::string& ARaisonRefus) override
  {
    ARaisonRefus = "Le serveur est en mode usage exclusif.";
    return false;
  }
  void ArretPourMaj(bool& ARelancer) override
  {
    FRecu->Recus.push_back("ArretPourMaj");
    ARelancer = true;
  }

private:
  // Not owned: points to the fixture's FRecu, which has to outlive this object.
  TRecuClient* FRecu;
};

class ServiceMiseAJourSimule : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char modele[] = "/tmp/kv-svcmaj-XXXXXX";
    ASSERT_NE(mkdtemp(modele), nullptr);
    FDossier = modele;
    ::chmod(FDossier.c_str(), 0700);
    // Set before either end is created, so that a lookup of the runtime folder finds this test's
    // own. The final 1 replaces the value left by the previous test.
    setenv("XDG_RUNTIME_DIR", FDossier.c_str(), 1);
    FBoucle = CreerBoucleAsio();
    FAttente = NouveauRef<TAttenteBloquante>(true, FBoucle.get());
  }
  void TearDown() override
  {
    // TearDown also runs when SetUp or Demarrer stopped early, so the client may not exist.
    if (FClient) FClient->SetRoutable(false);
    // The proxies hold the channel, which runs on the loop: they go before it.
    FSvcMaj = nullptr;
    FMajeure = nullptr;
    FServices = nullptr;
    FClient = nullptr;
    FConnecteur = nullptr;
    // The service was given FAttente as a raw pointer, and FAttente was given FBoucle the same
    // way: hence service, wait, then loop.
    FService.reset();
    FAttente = nullptr;
    FBoucle.reset();
    (void)std::system(("rm -rf '" + FDossier + "'").c_str());
  }
  // AAvecMajeure decides whether the service offers IServiceSvcMajMajeure; with false, FMajeure
  // stays null.
  void Demarrer(bool AAvecMajeure)
  {
    FService = std::make_unique<TServiceMiseAJourSimule>(FAttente.get(), AAvecMajeure);
    auto tube = NouveauRef<TPointDAttacheClientTubeNomme>(NomTubeServiceMiseAJour, 0xC0000000u, PIPE_READMODE_MESSAGE);
    auto fabrique = NouveauRef<TFabriqueInvocateursInterlocuteurs>(32u, FAttente.get(), nullptr);
    FConnecteur = NouveauRef<TConnecteurServiceCommunication>(tube.get(), FAttente.get(), fabrique.get(), 3);
    // The older descriptions, as the relay's client speaks them.
    FClient = NouveauRef<TInterlocuteurServiceCommunication>(0, FConnecteur.get(), nullptr, false, TGUID{},
                                                             TFSSerialisationGeneriqueV1::Classe());
    // Registered in the client's list before Connecter, so that the services are in place when the
    // link comes up.
    FServices = CreerServiceInvocable<TServicesClientEssai>(&FClient->GetListeProxies(), &FRecu);
    FClient->Connecter(true);
    // The predicate does the work as well as the test: each turn runs the service, tries to
    // activate every connected interlocuteur, then looks for the proxies. FMajeure is left out of
    // the condition because an older service never provides it, and the wait would run to its
    // limit.
    ASSERT_TRUE(Attendre([&] {
      FService->Traiter();
      for (const TRef<IInterlocuteur>& i : FClient->GetInterlocuteursConnectes())
      {
        try
        {
          if (!essai::ActiverAttendu(essai::AttenteAppelSur(FAttente), 5000, i.get(), nullptr)) continue;
        }
        catch (const ERoutageImpossible&)
        {
          continue;  // declared but not yet routed: next turn
        }
        // A service not found leaves the reference null and is looked for again next turn; one
        // already found is kept.
        if (!FSvcMaj) FSvcMaj = i->GetListeProxies().TryService<IServiceSvcMaj>();
        if (!FMajeure) FMajeure = i->GetListeProxies().TryService<IServiceSvcMajMajeure>();
      }
      return FSvcMaj && FRecu.Pret;
    }));
  }
  ::testing::AssertionResult Attendre(const std::function<bool()>& APredicat)
  {
    return essai::AttendreQue(FAttente.get(), APredicat, 5000);
  }
  // AService's calls, completed later and awaited on the loop.
  template <class I>
  essai::TAppelsAttendus<I> Appels(TRef<I> AService)
  {
    // AService arrives by value, so moving it here leaves the fixture's own reference usable for
    // the next call.
    return {essai::AttenteAppelSur(FAttente), 30000, std::move(AService)};
  }

  std::string FDossier;
  // Declared in order of dependence: the loop, the wait built on it, then what uses the wait.
  // Reverse destruction would thus agree with TearDown.
  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<IAttente> FAttente;
  std::unique_ptr<TServiceMiseAJourSimule> FService;
  TRef<TConnecteurServiceCommunication> FConnecteur;
  TRef<TInterlocuteurServiceCommunication> FClient;
  TRef<IInterface> FServices;
  // Declared after FServices, so it would be destroyed first; TearDown drops the services and the
  // client while it still exists.
  TRecuClient FRecu;
  TRef<IServiceSvcMaj> FSvcMaj;
  TRef<IServiceSvcMajMajeure> FMajeure;
};
}  // namespace

TEST_F(ServiceMiseAJourSimule, RepondEtNoteSansRienInstaller)
{
  Demarrer(false);
  EXPECT_FALSE(FMajeure) << "an older service: no major updates";
  EXPECT_EQ(FService->NombreClientsPrets(), 1u);

  FService->Script().Derniere = {5, 2, 0, 7};
  FService->Script().Disponibles.insert({5, 2, 0, 7});
  FService->Script().Journal = R"(<EVENTS><EVENT metainfo="TEvenementInterOK"/></EVENTS>)";
  TypeOctetsVersion derniere;
  Appels(FSvcMaj)(&IServiceSvcMaj::ChercherDerniereVersionEx, 1234, true, derniere);
  EXPECT_EQ(VersionOctets(derniere), (TypeVersion{5, 2, 0, 7}));
  EXPECT_TRUE(Appels(FSvcMaj)(&IServiceSvcMaj::VersionDisponible, 1234, OctetsVersion({5, 2, 0, 7})));
  EXPECT_FALSE(Appels(FSvcMaj)(&IServiceSvcMaj::VersionDisponible, 1234, OctetsVersion({5, 3})));
  const std::string categories[] = {"MAJ"};
  EXPECT_EQ(Appels(FSvcMaj)(&IServiceSvcMaj::GetJournal, categories, 0), FService->Script().Journal);
  Appels(FSvcMaj)(&IServiceSvcMaj::TelechargerVersion, 1234, OctetsVersion({5, 2, 0, 7}));
  Appels(FSvcMaj)(&IServiceSvcMaj::InstallerVersion, 1234, OctetsVersion({5, 2, 0, 7}));
  Appels(FSvcMaj)(&IServiceSvcMaj::ChangerOptionsMaj, 1234, TypeOptionsSvcMaj{osmMajAutomatique, osmMajHeureFixe}, 60);

  // The service's own errors come back with their class and message.
  FService->Script().Erreurs["InstallerVersion"] = NouveauRef<TSvcMajErreurVersionInexistante>(std::string("5.3"));
  try
  {
    Appels(FSvcMaj)(&IServiceSvcMaj::InstallerVersion, 1234, OctetsVersion({5, 3}));
    // Reached only if the call did not throw.
    ADD_FAILURE();
  }
  catch (const EResultat& e)
  {
    EXPECT_EQ(e.Message(), "La version 5.3 n'est pas disponible.");
    // The message alone would not prove it: the client must also get back an object of the error's
    // own class.
    EXPECT_TRUE(dynamic_cast<TSvcMajErreurVersionInexistante*>(e.Resultat().get()));
  }

  // Requests are noted in call order, the failed one included. The option set appears as one
  // number, 3, and 5.3 stays in two parts, not padded to 5.3.0.0.
  EXPECT_EQ(FService->Demandes(),
            (std::vector<std::string>{"ChercherDerniereVersionEx forcée", "VersionDisponible 5.2.0.7", "VersionDisponible 5.3",
                                      "GetJournal 0", "TelechargerVersion 5.2.0.7", "InstallerVersion 5.2.0.7",
                                      "ChangerOptionsMaj 1234 3 60", "InstallerVersion 5.3"}));
}

TEST_F(ServiceMiseAJourSimule, AppelleLesServicesDuClient)
{
  Demarrer(true);
  // Demarrer does not wait for this proxy, so it is checked before use.
  ASSERT_TRUE(FMajeure);
  Appels(FMajeure)(&IServiceSvcMajMajeure::InstallerVersionMajeure, 1234, "MRL_win64", "Mirelto 6", TypeVersion{6, 0, 0, 1});
  EXPECT_EQ(FService->Demandes().back(), "InstallerVersionMajeure MRL_win64 Mirelto 6 6.0.0.1");

  // Here the service is the caller: the answer comes from GetInfoMaj on the client, and the option
  // set and version must survive the trip.
  const TypeInfoMajSvcMaj info = FService->InfoMaj();
  EXPECT_EQ(info.NomProduit, "MRL_win64");
  EXPECT_EQ(info.NomComposant, "zororo");
  EXPECT_EQ(info.PaysDistrib, "FR");
  EXPECT_EQ(info.OptionsMaj, (TypeOptionsSvcMaj{osmMajAutomatique, osmMajHeureFixe}));
  EXPECT_EQ(info.HeureMaj, 60);
  EXPECT_EQ(VersionOctets(info.Version), (TypeVersion{5, 1, 0, 0}));

  std::string raison;
  EXPECT_FALSE(FService->ArretPossible(raison));
  EXPECT_EQ(raison, "Le serveur est en mode usage exclusif.");

  FService->AnnoncerNouvelleVersion({5, 2, 0, 7});
  FService->AnnoncerProgression(10, 100);
  // Both notes must be in before Arreter, which fixes the order of the list compared below.
  ASSERT_TRUE(Attendre([&] { return FRecu.Recus.size() >= 2; }));
  // No wait follows, so ArretPourMaj must have run on the client by the time Arreter returns.
  EXPECT_TRUE(FService->Arreter());
  EXPECT_EQ(FRecu.Recus, (std::vector<std::string>{"NouvelleVersionDisponible 5.2.0.7", "ProgressionTelechargement 10/100",
                                                   "ArretPourMaj"}));
}
