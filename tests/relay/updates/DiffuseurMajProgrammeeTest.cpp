// The broadcaster of scheduled updates over a client-facing peer with two client
// endpoints: what each endpoint is sent, and what a client really hears.
#include <gtest/gtest.h>

#include "tests/support/Attendre.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/AttenteBloquante.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "platform/core/BoucleEvenements.h"
#include "relay/updates/DiffuseurMajProgrammee.h"
#include "tools/AppelAttendu.h"

namespace
{
// Shared by the server and its clients, which meet only if both use the same name.
const std::string NomTube = "\\\\.\\pipe\\Kovalin\\Essai\\Clients";

// A facade whose scheduled update the test sets.
class TClientSvcMajEssai : public TObjetInterfacable, public virtual IClientSvcMaj
{
public:
  KV_INTERFACES(IClientSvcMaj)
  using Heritee = TObjetInterfacable;
  TClientSvcMajEssai() : TObjetInterfacable(true) {}
  TRef<IDOMDocument> GetDocumentJournal(const std::vector<std::string>&, std::int32_t) override { return nullptr; }
  TRef<IDOMDocument> GetDocumentExtraction(const std::vector<TypeChampDescripteur>&) override { return nullptr; }
  bool GetConnecte() override { return true; }
  void ServiceTelechargementAccessible(TFinSvcMaj<bool> F) override { F(true, nullptr); }
  TypeParamClientSvcMaj GetParam() override { return {}; }
  void SetParam(const TypeParamClientSvcMaj&) override {}
  TRef<IInformationApplication> GetInformationApplication() override { return nullptr; }
  TypeVersion GetMeilleureVersion() override { return {}; }
  void SetMeilleureVersion(const TypeVersion&) override {}
  void Demarrer() override {}
  void AttendreConnexionServiceMaj(TFinSvcMajSimple F) override { F(nullptr); }
  void LancerMiseAJour(TFinSvcMaj<bool> F) override { F(false, nullptr); }
  bool MajProgrammee(TypeProduitKovalin& AProduit, TypeGenreApplicationKovalin& AGenreApp, TypeVersion& AVersion,
                     std::int32_t& ANbSecondes, TypeNatureDelaiAvantMaj& ANature) override
  {
    // Cleared before the test of Programmee, so a caller that gets false finds an empty version;
    // the other output values are then left as they were.
    AVersion = TypeVersion();
    if (!Programmee) return false;
    AProduit = PKV_MIRELTO;
    AGenreApp = GAI_Zororo;
    AVersion = {2, 6, 0, 0};
    // This delay and the short nature come back as "250 1" in the text heard by the client in the
    // last test.
    ANbSecondes = 250;
    ANature = ndmDelaiCourt;
    return true;
  }
  // The subscribers are kept in a public list, so a test can check that the broadcaster registered
  // and then call it directly, as the update client would.
  void AjouterAbonne(IAbonneClientSvcMaj* A) override { Abonnes.push_back(A); }
  void RetirerAbonne(IAbonneClientSvcMaj* A) override { std::erase(Abonnes, A); }
  TRef<IClientBasNiveauSvcMaj> GetClientBasNiveau() override { return nullptr; }
  bool Programmee = false;
  std::vector<IAbonneClientSvcMaj*> Abonnes;
};

// What the client-facing peer lets out, by target.
class TEspionEnvois : public TAbonneInterlocuteurBase
{
public:
  void SurEnvoiNotification(IInterlocuteur*, const TGUID& AIdCible, std::int32_t AAutorisations, bool& AAutoriser) override
  {
    // A send already refused when it gets here is not counted.
    if (AAutoriser) Envois.push_back({AIdCible, AAutorisations});
  }
  std::size_t Vers(const TGUID& AId, std::int32_t AAutorisations) const
  {
    std::size_t n = 0;
    // Only the two bits of 0x2100 are compared and the others are ignored. Asking for 0x100
    // therefore counts sends with that bit and without 0x2000, so the two kinds never mix.
    for (const auto& e : Envois) n += e.first == AId && (e.second & 0x2100) == AAutorisations;
    return n;
  }
  // Arrival order matters: Client() finds its own identifier by its position in this list.
  void SurAjoutIdentifiantImage(const TGUID& AId) override { Nouveaux.push_back(AId); }
  std::vector<std::pair<TGUID, std::int32_t>> Envois;
  // The clients as the server knows them, in the order they came.
  std::vector<TGUID> Nouveaux;
};

class TEcouteMaj : public TObjetInterfacable, public virtual IAbonneClientSvcMaj
{
public:
  KV_INTERFACES(IAbonneClientSvcMaj)
  using Heritee = TObjetInterfacable;
  TEcouteMaj() : TObjetInterfacable(true) {}
  // Each event becomes a line of text, so one comparison checks the kinds, the arguments and the
  // order.
  void SurArretPourMaj() override { Recus.push_back("arret"); }
  void SurMajProgrammee(TypeProduitKovalin, TypeGenreApplicationKovalin, const TypeVersion& V, std::int32_t S,
                        TypeNatureDelaiAvantMaj N) override
  {
    Recus.push_back("programmee " + V.EnChaine(".") + " " + std::to_string(S) + " " + std::to_string(int(N)));
  }
  void SurMajAnnulee() override { Recus.push_back("annulee"); }
  std::vector<std::string> Recus;
};

class DiffuseurMaj : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A writable array, because mkdtemp replaces the X characters in place with the name it has
    // made.
    char modele[] = "/tmp/kv-diffmaj-XXXXXX";
    ASSERT_NE(mkdtemp(modele), nullptr);
    FDossier = modele;
    // Set before any attachment point is built, so that each test works in a runtime folder of its
    // own.
    setenv("XDG_RUNTIME_DIR", FDossier.c_str(), 1);
    FBoucle = CreerBoucleAsio();
    // Done before the wait object and the peers are built on this loop.
    DefinirBouclePrincipale(FBoucle.get());
    FAttente = NouveauRef<TAttenteBloquante>(true, FBoucle.get());
    auto point = NouveauRef<TPointDAttacheServeurTubesNommes>(NomTube, 0x40080003u, 0u, 255u, 65536u, 65536u, 50u, "");
    auto fabrique = NouveauRef<TFabriqueInvocateursInterlocuteurs>(8u, FAttente.get(), nullptr);
    FConnecteurServeur = NouveauRef<TConnecteurServiceCommunication>(point.get(), FAttente.get(), fabrique.get(), 14);
    FServeur = NouveauRef<TInterlocuteurServiceCommunication>(0x820000, FConnecteurServeur.get(), nullptr, true,
                                                              TKVFactoryGUID::NouveauGUID());
    FServeur->Connecter(true);
    FEspion = NouveauRef<TEspionEnvois>();
    // The spy is in place before the first call to Client(), so it sees each client arrive.
    FServeur->GetAbonnes().Abonner(FEspion.get());
    FFacade = NouveauRef<TClientSvcMajEssai>();
  }
  void TearDown() override
  {
    // The broadcaster goes first: it was given plain pointers to the facade and the server, and
    // both must still exist while it unsubscribes.
    FDiffuseur.reset();
    // Uses the same invoker manager as the activation, and comes before the client that owns the
    // connection is cut.
    if (FImage) FImage->Desactiver(&FGlobal);
    FImage = nullptr;
    for (auto& c : FClients) c->SetRoutable(false);
    FClients.clear();
    FServeur->GetAbonnes().Desabonner(FEspion.get());
    FServeur->SetRoutable(false);
    FServeur = nullptr;
    FConnecteurServeur = nullptr;
    // Leaves the loop 20 ms for what the disconnections have queued, while the wait object and the
    // loop still exist.
    AttendreAvecDelai(FAttente.get(), 20);
    FAttente = nullptr;
    // The main loop is withdrawn before the loop is destroyed, so the global pointer is never left
    // on a dead object.
    DefinirBouclePrincipale(nullptr);
    FBoucle.reset();
    (void)std::system(("rm -rf '" + FDossier + "'").c_str());
  }
  // A client endpoint; its identifier as the server knows it.
  TGUID Client()
  {
    // Taken before connecting, so the newcomer's identifier is the entry at this index. With one
    // client already known, avant is 1 and the new one is Nouveaux[1].
    const std::size_t avant = FEspion->Nouveaux.size();
    auto point = NouveauRef<TPointDAttacheClientTubeNomme>(NomTube, 0xC0000000u, 0u);
    auto fabrique = NouveauRef<TFabriqueInvocateursInterlocuteurs>(0x87u, FAttente.get(), nullptr);
    auto connecteur = NouveauRef<TConnecteurServiceCommunication>(point.get(), FAttente.get(), fabrique.get(), 14);
    auto client = NouveauRef<TInterlocuteurServiceCommunication>(0, connecteur.get(), nullptr, false);
    client->Connecter(true);
    // Keeps the endpoint alive after the return; as a local alone it would be released with the
    // function.
    FClients.push_back(client);
    EXPECT_TRUE(Attendre([&] { return FEspion->Nouveaux.size() > avant; }));
    // EXPECT_TRUE does not stop the test, so a client that never came gives a null identifier here
    // and not a read past the end.
    return FEspion->Nouveaux.size() > avant ? FEspion->Nouveaux[avant] : TGUID{};
  }
  ::testing::AssertionResult Attendre(const std::function<bool()>& APredicat)
  {
    // Gives up after 5000 ms. The result is returned and not asserted, which lets each caller
    // choose between stopping and going on.
    return essai::AttendreQue(FAttente.get(), APredicat, 5000);
  }

  std::string FDossier;
  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<IAttente> FAttente;
  TRef<TConnecteurServiceCommunication> FConnecteurServeur;
  TRef<TInterlocuteurServiceCommunication> FServeur;
  std::vector<TRef<TInterlocuteurServiceCommunication>> FClients;
  TRef<TEspionEnvois> FEspion;
  TRef<TClientSvcMajEssai> FFacade;
  std::unique_ptr<TDiffuseurMajProgrammee> FDiffuseur;
  TGestionnaireInvocateursMultiplesCS FGlobal;
  TRef<IInterlocuteur> FImage;
};
}  // namespace

TEST_F(DiffuseurMaj, NouveauClientInformeSeulementSiUneMiseAJourEstProgrammee)
{
  FDiffuseur = std::make_unique<TDiffuseurMajProgrammee>(FFacade.get(), FServeur.get());
  // Construction alone must subscribe the broadcaster. It is an ASSERT because Abonnes[0] is used
  // further down.
  ASSERT_EQ(FFacade->Abonnes.size(), 1u);
  const TGUID premier = Client();
  // An absence cannot be waited for by a condition, so a fixed 100 ms gives an unwanted send time
  // to show up.
  AttendreAvecDelai(FAttente.get(), 100);
  EXPECT_TRUE(FEspion->Envois.empty()) << "nothing scheduled: nothing sent";

  // Changed after the broadcaster was built, so the second client is informed only if the facade
  // is asked again at each arrival.
  FFacade->Programmee = true;
  const TGUID second = Client();
  ASSERT_TRUE(Attendre([&] { return FEspion->Vers(second, 0x2100) == 1; }));
  AttendreAvecDelai(FAttente.get(), 100);
  // The total includes sends of other kinds or to other targets, which the count for the second
  // client alone would miss.
  EXPECT_EQ(FEspion->Envois.size(), 1u) << "the newcomer alone, once";
  EXPECT_EQ(FEspion->Vers(premier, 0x2100), 0u);
  EXPECT_TRUE(FServeur->GetIdDestinataireNotification().EstNul()) << "later announcements are for everyone again";

  // The update client's events reach both endpoints.
  FEspion->Envois.clear();
  IAbonneClientSvcMaj* diffusion = FFacade->Abonnes[0];
  diffusion->SurMajProgrammee(PKV_MIRELTO, GAI_Zororo, {2, 6, 0, 0}, 7000, ndmDelaiLong);
  diffusion->SurMajAnnulee();
  diffusion->SurArretPourMaj();
  // Three events to two endpoints make six sends. For each endpoint the scheduled update carries
  // both bits of 0x2100, while the cancellation and the stop carry only 0x100, hence the 1 and the
  // 2 below.
  ASSERT_TRUE(Attendre([&] { return FEspion->Envois.size() == 6; })) << FEspion->Envois.size();
  for (const TGUID& id : {premier, second})
  {
    EXPECT_EQ(FEspion->Vers(id, 0x2100), 1u);
    EXPECT_EQ(FEspion->Vers(id, 0x100), 2u);
  }

  // The facade is still alive here, so its list shows that destruction removed the subscription.
  FDiffuseur.reset();
  EXPECT_TRUE(FFacade->Abonnes.empty());
}

TEST_F(DiffuseurMaj, LeClientEntendLAnnonceEtLArret)
{
  // Set before the client connects, so the announcement leaves on its arrival without any event
  // from the facade.
  FFacade->Programmee = true;
  FDiffuseur = std::make_unique<TDiffuseurMajProgrammee>(FFacade.get(), FServeur.get());
  auto ecoute = NouveauRef<TEcouteMaj>();
  // The listener must be subscribed before the image is activated, or the replayed announcement
  // would find nobody.
  FGlobal.InvocateurDe<IAbonneClientSvcMaj>().Abonner(static_cast<IAbonneClientSvcMaj*>(ecoute.get()), false);
  Client();
  // Among the client's connected peers, the image is the one that stands for the server. It is
  // kept in the member so that TearDown can deactivate it even if an assertion ends the test
  // early.
  ASSERT_TRUE(Attendre([&] {
    for (const auto& i : FClients[0]->GetInterlocuteursConnectes())
      if (i->EstImage()) FImage = i;
    return FImage != nullptr;
  }));
  // Notifications that came before the activation are replayed by it.
  ASSERT_TRUE(essai::ActiverAttendu(essai::AttenteAppelSur(FAttente), 5000, FImage.get(), &FGlobal));
  FFacade->Abonnes[0]->SurArretPourMaj();
  ASSERT_TRUE(Attendre([&] { return ecoute->Recus.size() == 2; })) << ecoute->Recus.size();
  // The announcement made on arrival comes first, with the facade's 250 seconds and the numeric
  // value of ndmDelaiCourt, then the stop.
  EXPECT_EQ(ecoute->Recus, (std::vector<std::string>{"programmee 2.6.0.0 250 1", "arret"}));
  // Withdrawn while the listener still exists: FGlobal belongs to the fixture and outlives this
  // local.
  FGlobal.InvocateurDe<IAbonneClientSvcMaj>().Desabonner(static_cast<IAbonneClientSvcMaj*>(ecoute.get()));
}
