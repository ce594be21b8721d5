// The relay's transport in this process, linked to the simulated main server: the calls
// its peers make wait at most the library's maximum.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <string>

#include "framework/application/ImplInformationApplication.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/peers/InterlocuteurReseau.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/transport/CommunicationTcpServeur.h"
#include "framework/transport/KvZororo.h"
#include "platform/core/BoucleEvenements.h"
#include "relay/TransportRelais.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "tools/NoticesDeconnexionSimulees.h"
#include "tools/PairSimule.h"
#include "tools/SimulateurClient.h"
#include "tools/SimulateurServeurPrincipal.h"

namespace
{
struct TGardeDelai
{
  std::int32_t Avant = OptionsLibrairies.Interlocuteur.DelaiAttenteMax;
  explicit TGardeDelai(std::int32_t A) { OptionsLibrairies.Interlocuteur.DelaiAttenteMax = A; }
  ~TGardeDelai() { OptionsLibrairies.Interlocuteur.DelaiAttenteMax = Avant; }
};

class TransportRelais : public ::testing::Test
{
protected:
  void Lancer(bool AMuet)
  {
    char modele[] = "/tmp/kv-transport-XXXXXX";
    ASSERT_NE(mkdtemp(modele), nullptr);
    FDossier = modele;
    FSimulateur.FMuet = AMuet;
    ASSERT_TRUE(FSimulateur.Demarrer());
    FBoucle = CreerBoucleAsio();
    FAttente = NouveauRef<TAttenteBloquante>(true, FBoucle.get());
    FInfo = NouveauRef<TInformationApplication>("PONTERAL", PKV_MIRELTO, GAI_Zororo, TypeVersion{1, 0, 0, 0}, win64, FRANCE,
                                                SEN_Aucune);
    FParametres = NouveauRef<TPersistanceParametresApplicatif>(FDossier + "/config.xcfg", nullptr, "1.0", NDS_Application);
    FTransport = std::make_unique<TTransportRelais>(*FBoucle, FInfo.get(), FParametres.get(), FDossier + "/Journaux",
                                                    TEcrireJournalEvenement{}, FAttente.get());
    FTransport->ActiverLien("127.0.0.1", FSimulateur.Port());
    ASSERT_TRUE(Attendre([&] { return FTransport->InterlocuteurServeur().Route(FSimulateur.FIdInterlocuteur).has_value(); }));
  }
  void TearDown() override
  {
    // Its invoker holds the link's peer, which holds the link on the loop.
    FProxy = nullptr;
    if (FTransport) FTransport->Desactiver();
    FTransport.reset();
    FParametres = nullptr;
    FAttente = nullptr;
    FBoucle.reset();
    FSimulateur.Arreter();
    if (!FDossier.empty()) (void)std::system(("rm -rf '" + FDossier + "'").c_str());
  }
  bool Attendre(const std::function<bool()>& APredicat)
  {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!APredicat() && std::chrono::steady_clock::now() < fin) AttendreAvecDelai(FAttente.get(), 10);
    return APredicat();
  }
  // The main server's echo, called by the link's peer through its connector's invokers.
  TRef<IEchoSimule> Echo()
  {
    TInterlocuteurReseau& pair = FTransport->InterlocuteurServeur();
    TRef<IFabriqueInvocateursInterlocuteurs> fabrique = pair.GetFabriqueInvocateurs();
    if (!fabrique) return nullptr;
    // The simulated main server speaks under the default key only.
    TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IEchoSimule>());
    d->SetAutorisationsSpeciales(AUT_ChiffrementParDefaut);
    FProxy = NouveauRef<TProxyGeneriqueServiceInvocable>(d.get());
    FProxy->SetInvocateur(fabrique->CreerInvocateur(&pair, FSimulateur.FIdInterlocuteur, 0, 0).get());
    return Supports<IEchoSimule>(FProxy->InterfaceGeneree());
  }

  // Read when the transport makes its maximum-wait manager.
  TGardeDelai FDelai{1000};
  std::string FDossier;
  TSimulateurServeurPrincipal FSimulateur;
  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<IAttente> FAttente;
  TRef<TInformationApplication> FInfo;
  TRef<TPersistanceParametresApplicatif> FParametres;
  std::unique_ptr<TTransportRelais> FTransport;
  TRef<TProxyGeneriqueServiceInvocable> FProxy;
};
}  // namespace

TEST_F(TransportRelais, AppelVersLeServeurPrincipalParLesInvocateursDuLien)
{
  Lancer(false);
  TRef<IEchoSimule> echo = Echo();
  ASSERT_TRUE(echo) << "the link's connector gives invokers";
  EXPECT_EQ(echo->Echo({1, 2, 3}), (TBytesPair{1, 2, 3}));
}

TEST_F(TransportRelais, AppelSansReponseInterrompuApresLeDelaiMaximal)
{
  Lancer(true);
  TRef<IEchoSimule> echo = Echo();
  ASSERT_TRUE(echo);
  const auto debut = std::chrono::steady_clock::now();
  try
  {
    echo->Echo({1});
    ADD_FAILURE() << "the main server never answers";
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "La durée d'exécution maximale est dépassée.");
  }
  const auto duree = std::chrono::steady_clock::now() - debut;
  EXPECT_GE(duree, std::chrono::milliseconds(900));
  EXPECT_LT(duree, std::chrono::milliseconds(3000));
}

// The programs hear the relay's disconnection notices on the image they hold of its
// endpoint; the main server's notices leave for the image the relay made of its endpoint.
TEST_F(TransportRelais, UnProgrammeCoupeRecoitLaNoticeAvantLaFermeture)
{
  Lancer(false);
  auto registre = NouveauRef<TGestionnaireInterlocuteurs>();
  TSingletonDictionnaireExtensions::GetDictionnaireExtensions().AjouterExtension(
      IGestionnaireInterlocuteurs::IID, static_cast<IGestionnaireInterlocuteurs*>(registre.get()));
  registre->Publier(&FTransport->InterlocuteurClients());
  struct TRetrait
  {
    TGestionnaireInterlocuteurs* R;
    ~TRetrait() { TSingletonDictionnaireExtensions::GetDictionnaireExtensions().SupprimerExtension(IGestionnaireInterlocuteurs::IID); }
  } retrait{registre.get()};

  FTransport->Serveur().SetAdresseEcoute("127.0.0.1");
  FTransport->Serveur().SetPortEcoute(0);
  FTransport->ActiverServeur();
  TSimulateurClient client;
  client.FImageRelais = true;
  ASSERT_TRUE(client.Connecter("127.0.0.1", FTransport->Serveur().Serveur().PortEcoute()));
  const auto images = [&] { return FTransport->InterlocuteurClients().GetIdentifiantsImage(); };
  ASSERT_TRUE(Attendre([&] {
    const auto i = images();
    return client.IdentDirect() != 0 && std::find(i.begin(), i.end(), client.FIdImageRelais) != i.end();
  })) << "the program's image of the relay's endpoint";

  const std::int32_t ident = client.IdentDirect();
  FTransport->Serveur().DeconnecterClientAvecRaison(ident, MDA_DeconnexionParAdministrateur);
  ASSERT_TRUE(Attendre([&] { return !client.NoticesDeconnexion().empty(); }));
  const TNoticeDeconnexionSimulee n = client.NoticesDeconnexion().front();
  EXPECT_FALSE(n.Imminente);
  EXPECT_EQ(n.IdentConnexion, ident);
  EXPECT_EQ(n.Mode, MDA_DeconnexionParAdministrateur);
  EXPECT_TRUE(Attendre([&] { return !client.Ouvert(); })) << "cut after its notice";

  // The main server's side: the relay declared its image of the main server's endpoint.
  TRef<IInterlocuteur> image;
  for (const auto& i : FTransport->InterlocuteurServeur().GetInterlocuteursConnectes())
    if (i->GetIdInterlocuteurOrig() == FSimulateur.FIdInterlocuteur) image = i;
  ASSERT_TRUE(image);
  ASSERT_TRUE(Attendre([&] { return !FSimulateur.ImagesDeclarees().empty(); }));
  EXPECT_EQ(FSimulateur.ImagesDeclarees(), std::vector<TGUID>{image->GetIdentifiant()});
  EXPECT_TRUE(FSimulateur.Notifier(CorpsNoticeDeconnexionImminente(MDA_ArretFonctionServeur), AutorisationsNotice()));
  registre->RetirerTout();
}
