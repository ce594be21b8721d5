// The relay's transport in this process, linked to the simulated main server: the calls
// its peers make wait at most the library's maximum.
#include <gtest/gtest.h>

#include "tests/support/Attendre.h"
#include "tests/support/BouclesEssai.h"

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
#include "framework/transport/ServeurSignalementUdp.h"
#include "platform/core/BoucleEvenements.h"
#include "relay/GestionDeconnexionApplicatif.h"
#include "relay/Module_ClientZororo.h"
#include "relay/PersonnalisationZororo.h"
#include "relay/TransportRelais.h"
#include "relay/login/I_MessagesServeur.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "tools/NoticesDeconnexionSimulees.h"
#include "tools/LiaisonSimulee.h"
#include "tools/PairSimule.h"
#include "tools/SimulateurClient.h"
#include "tools/SimulateurServeurPrincipal.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace transport_relais_test
{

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
    essai::AppliquerBouclesEssai(FTransport->Serveur());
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
  ::testing::AssertionResult Attendre(const std::function<bool()>& APredicat)
  {
    return essai::AttendreQue(FAttente.get(), APredicat, 5000);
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
  // The announce on a free port: its usual one may be held by another process.
  FTransport->ParamUdp().PortUdp = PortLibre(SOCK_DGRAM);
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

namespace
{
class TMessagesReseauLien : public TObjetInterfacable, public virtual IGestionMessagesEvenementsReseau
{
public:
  using Heritee = TObjetInterfacable;
  KV_INTERFACES(IGestionMessagesEvenementsReseau)
  TMessagesReseauLien() : TObjetInterfacable(true) {}
  void SurEvenementReseau() override {}
  void SignalerMessage(std::int32_t, std::int32_t, std::int32_t, const std::string& AMessage, const std::string& ATitre,
                       std::uint32_t) override
  {
    Notes.push_back(AMessage + "|" + ATitre);
  }
  bool MessagesEnAttente() override { return false; }
  std::vector<std::string> Notes;
};

bool Contient(const std::vector<TGUID>& AListe, const TGUID& AId) { return std::find(AListe.begin(), AListe.end(), AId) != AListe.end(); }

struct TGardeExtension
{
  TGUID Id;
  TGardeExtension(const TGUID& AId, TInterfaceDonnee AExtension) : Id(AId)
  {
    TSingletonDictionnaireExtensions::GetDictionnaireExtensions().AjouterExtension(AId, AExtension);
  }
  ~TGardeExtension() { TSingletonDictionnaireExtensions::GetDictionnaireExtensions().SupprimerExtension(Id); }
};
}  // namespace

// The main server's reason for ending a connection, acted on for the link's own identifier
// and for 0 (the whole server), ignored for another's: what is said, and whether the relay
// still wants its link.
TEST_F(TransportRelais, ModesDeDeconnexionSelonLIdentifiant)
{
  Lancer(false);
  auto infos = NouveauRef<TInformationsMachineAEtats>();
  TGardeExtension garde(IInformationsMachineAEtats::IID, static_cast<IInformationsMachineAEtats*>(infos.get()));
  // Before the module: it checks the main server's host record, which may still come.
  TGardeExtension information(IInformationApplication::IID, static_cast<IInformationApplication*>(FInfo.get()));
  auto notes = NouveauRef<TMessagesReseauLien>();
  auto module = NouveauRef<TModuleClientZororo>(nullptr, nullptr, notes.get(), nullptr, &FTransport->Lien());
  const std::int32_t propre = FTransport->Lien().IdentConnexionDirecte();
  ASSERT_NE(propre, 0);
  const std::string interrompue = "Votre connexion a été interrompue par l'administrateur système|";
  const struct
  {
    TypeModeDeconnexionApplicatif Mode;
    std::string Note;  // empty: none
    bool VoulueApres;
  } cas[] = {
      {MDA_DeconnexionParAdministrateur, interrompue, false},
      {MDA_ArretFonctionServeur, interrompue, true},
      {MDA_AdresseIpInterditeACeTypeDeClient,
       "Vous n'êtes pas autorisé à lancer Zororo " + FInfo->NomProduit() + " depuis cette machine.|", true},
      {MDA_AdresseIpBlacklistee,
       "Vous avez dépassé le nombre de mauvaises identifications autorisées.\r\nVotre accès à la base est momentanément "
       "suspendu.\r\nVeuillez patienter avant de vous reconnecter.|Accès à la base suspendu !",
       true},
      {MDA_DeconnexionParAdministrateurAvantRedemarrage,
       "Votre connexion a été interrompue par l'administrateur système avant remise en service.|", true},
      {MDA_Silencieux, "", true},
      {MDA_Aucun, "", true},
  };
  for (const auto& c : cas)
    for (const std::int32_t ident : {propre, 0, propre + 1})
    {
      const bool agit = ident != propre + 1;
      notes->Notes.clear();
      // Wanted, except before a restart where the mode itself must bring the wish back.
      infos->SetConnexionVoulue(c.Mode != MDA_DeconnexionParAdministrateurAvantRedemarrage);
      const bool avant = infos->ConnexionVoulue();
      module->SurDeconnexionApplicatif(ident, c.Mode, 60000);
      const std::string quoi = NomModeDeconnexion(c.Mode) + " ident " + std::to_string(ident);
      if (!agit || c.Note.empty())
      {
        EXPECT_TRUE(notes->Notes.empty()) << quoi;
        EXPECT_EQ(infos->ConnexionVoulue(), avant) << quoi;
        continue;
      }
      ASSERT_EQ(notes->Notes.size(), 1u) << quoi;
      EXPECT_EQ(notes->Notes[0], c.Note) << quoi;
      EXPECT_EQ(infos->ConnexionVoulue(), c.VoulueApres) << quoi;
    }
  // Only the blacklisting dates its end, from the delay given.
  EXPECT_GT(module->GetFinBlacklistage(), 50000u);
}

// A notice cutting a program the relay relays: the link stays, the program is cut with
// the mode received and told so before its connection closes; the module says nothing.
TEST_F(TransportRelais, NoticeDUnProgrammeRelayeLeCoupeAvecSonMode)
{
  Lancer(false);
  auto infos = NouveauRef<TInformationsMachineAEtats>();
  TGardeExtension garde(IInformationsMachineAEtats::IID, static_cast<IInformationsMachineAEtats*>(infos.get()));
  auto registre = NouveauRef<TGestionnaireInterlocuteurs>();
  TGardeExtension publie(IGestionnaireInterlocuteurs::IID, static_cast<IGestionnaireInterlocuteurs*>(registre.get()));
  registre->Publier(&FTransport->InterlocuteurClients());
  TGardeExtension information(IInformationApplication::IID, static_cast<IInformationApplication*>(FInfo.get()));
  auto notes = NouveauRef<TMessagesReseauLien>();
  auto module = NouveauRef<TModuleClientZororo>(nullptr, nullptr, notes.get(), nullptr, &FTransport->Lien());
  FTransport->Serveur().SetAdresseEcoute("127.0.0.1");
  FTransport->Serveur().SetPortEcoute(0);
  // No announce: its usual port may be another test's.
  FTransport->ParamUdp().EcouterIpV4 = FTransport->ParamUdp().EcouterIpV6 = false;
  FTransport->ActiverServeur();
  infos->SetConnexionVoulue(true);

  int n = 0;
  for (const TypeModeDeconnexionApplicatif mode : {MDA_DeconnexionParAdministrateur, MDA_AdresseIpBlacklistee})
  {
    TSimulateurClient client;
    client.FImageRelais = true;
    // Identifiers of its own: the previous program's may still be on their way out.
    client.FIdInterlocuteur.D1 += ++n;
    client.FIdImageRelais.D1 += n;
    ASSERT_TRUE(client.Connecter("127.0.0.1", FTransport->Serveur().Serveur().PortEcoute()));
    const auto images = [&] { return FTransport->InterlocuteurClients().GetIdentifiantsImage(); };
    ASSERT_TRUE(Attendre([&] {
      const auto i = images();
      return client.IdentDirect() != 0 && std::find(i.begin(), i.end(), client.FIdImageRelais) != i.end() &&
             FSimulateur.IdentDonne(client.IdentDirect()) != 0;
    })) << NomModeDeconnexion(mode) << " ident " << client.IdentDirect() << " image "
        << Contient(images(), client.FIdImageRelais) << " main server's "
        << FSimulateur.IdentDonne(client.IdentDirect()) << " link " << FTransport->Lien().Connecte();
    const std::int32_t m = FSimulateur.IdentDonne(client.IdentDirect());
    // As the main server's notice reaches it (the wire's path is the program's test).
    module->GestionDeconnexion().SurDeconnecteClient(m, m, mode, 0);
    ASSERT_TRUE(Attendre([&] { return !client.NoticesDeconnexion().empty(); })) << NomModeDeconnexion(mode);
    EXPECT_EQ(client.NoticesDeconnexion().front().Mode, mode);
    EXPECT_EQ(client.NoticesDeconnexion().front().IdentConnexion, client.IdentDirect());
    EXPECT_TRUE(Attendre([&] { return !client.Ouvert(); }));
  }
  EXPECT_TRUE(notes->Notes.empty());
  EXPECT_TRUE(infos->ConnexionVoulue());
  EXPECT_TRUE(FTransport->Lien().Connecte()) << "a program's notice leaves the link alone";
  registre->RetirerTout();
}

// The relay closing its link itself (no disconnection is raised then) lets go of the main
// server's endpoint with the link: the next link reaches it afresh, not through the dead one.
TEST_F(TransportRelais, LienFermeParLeRelaisOublieLeServeurPrincipal)
{
  Lancer(false);
  ASSERT_GT(FTransport->InterlocuteurServeur().NombreIntermediaires(), 0u);
  FTransport->Lien().DesactiverCommunication(TypeContexteDesactivation{MDA_Aucun, false}, false);
  EXPECT_EQ(FTransport->InterlocuteurServeur().NombreIntermediaires(), 0u);
  EXPECT_FALSE(FTransport->InterlocuteurServeur().Route(FSimulateur.FIdInterlocuteur).has_value());
  ASSERT_TRUE(FSimulateur.AttendreQue([&] { return !FSimulateur.LienOuvert(); }, 5000));
  FTransport->ActiverLien("127.0.0.1", FSimulateur.Port());
  ASSERT_TRUE(Attendre([&] { return FTransport->InterlocuteurServeur().Route(FSimulateur.FIdInterlocuteur).has_value(); }));
  TRef<IEchoSimule> echo = Echo();
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->Echo({4, 5}), (TBytesPair{4, 5}));
}
}  // namespace transport_relais_test
