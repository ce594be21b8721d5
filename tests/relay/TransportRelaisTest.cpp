// The relay's transport in this process, linked to the simulated main server: the calls
// its peers make wait at most the library's maximum.
#include <gtest/gtest.h>

#include "tests/support/Attendre.h"
#include "tests/support/BouclesEssai.h"

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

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
#include "tools/AppelAttendu.h"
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
  EXPECT_EQ(essai::AppelAttendu(FAttente.get(), echo, &IEchoSimule::Echo, TBytesPair{1, 2, 3}), (TBytesPair{1, 2, 3}));
}

TEST_F(TransportRelais, AppelSansReponseInterrompuApresLeDelaiMaximal)
{
  Lancer(true);
  TRef<IEchoSimule> echo = Echo();
  ASSERT_TRUE(echo);
  const auto debut = std::chrono::steady_clock::now();
  try
  {
    essai::AppelAttendu(FAttente.get(), echo, &IEchoSimule::Echo, TBytesPair{1});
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
  EXPECT_EQ(essai::AppelAttendu(FAttente.get(), echo, &IEchoSimule::Echo, TBytesPair{4, 5}), (TBytesPair{4, 5}));
}

namespace
{
// The relay's server on four loops (AConnexionsPrincipale of its connections on its own),
// listening on loopback; its port.
std::uint16_t ServirSurQuatreBoucles(TTransportRelais& ATransport, std::size_t AConnexionsPrincipale)
{
  TCommunicationTcpServeur& serveur = ATransport.Serveur().Serveur();
  serveur.SetNombreBoucles(4);
  serveur.SetConnexionsBouclePrincipale(AConnexionsPrincipale);
  ATransport.Serveur().SetAdresseEcoute("127.0.0.1");
  ATransport.Serveur().SetPortEcoute(0);
  ATransport.ParamUdp().PortUdp = PortLibre(SOCK_DGRAM);
  ATransport.ActiverServeur();
  return serveur.PortEcoute();
}

// The exchanges of the answers AClient received from ASource, in their order.
std::vector<std::int32_t> EchangesRepondus(const TSimulateurClient& AClient, const TGUID& ASource)
{
  std::vector<std::int32_t> echanges;
  for (const TMessagePair& m : AClient.MessagesRecus())
    if ((m.Autorisations & AUT_Reponse) && m.Source == ASource) echanges.push_back(m.Echange);
  return echanges;
}
}  // namespace

// Many programs call the main server at once, two of them on the relay's own loop and the
// others on three loops besides: each program's calls reach the main server in the order
// it made them, and their answers come back to it in that order. Sizes that change from
// one call to the next split frames across reads.
TEST_F(TransportRelais, OrdreDesMessagesDeChaqueProgrammeSurQuatreBoucles)
{
  FSimulateur.FConserverOrdres = true;
  Lancer(false);
  const std::uint16_t port = ServirSurQuatreBoucles(*FTransport, 2);
  ASSERT_EQ(FTransport->Serveur().Serveur().BouclesActives(), 4u);
  constexpr int programmes = 24, appels = 150;
  std::vector<std::unique_ptr<TSimulateurClient>> clients;
  for (int i = 0; i < programmes; ++i)
  {
    auto c = std::make_unique<TSimulateurClient>();
    c->FIdInterlocuteur.D1 = 0x20000000u + static_cast<std::uint32_t>(i);
    ASSERT_TRUE(c->Connecter("127.0.0.1", port));
    clients.push_back(std::move(c));
  }
  ASSERT_TRUE(Attendre([&] {
    return std::all_of(clients.begin(), clients.end(),
                       [&](const auto& c) { return Contient(c->Declares(), FSimulateur.FIdInterlocuteur); });
  })) << "every program sees the main server's endpoint";
  for (int e = 1; e <= appels; ++e)
    for (int i = 0; i < programmes; ++i)
      clients[static_cast<std::size_t>(i)]->AppelerEcho(
          FSimulateur.FIdInterlocuteur, e, TBytes(1 + static_cast<std::size_t>((e * 37 + i * 11) % 3000), 'o'));
  ASSERT_TRUE(Attendre([&] {
    return std::all_of(clients.begin(), clients.end(), [&](const auto& c) {
      return EchangesRepondus(*c, FSimulateur.FIdInterlocuteur).size() >= static_cast<std::size_t>(appels);
    });
  })) << "every call answered";

  std::vector<std::int32_t> attendus(appels);
  std::iota(attendus.begin(), attendus.end(), 1);
  for (int i = 0; i < programmes; ++i)
    EXPECT_EQ(EchangesRepondus(*clients[static_cast<std::size_t>(i)], FSimulateur.FIdInterlocuteur), attendus)
        << "answers of program " << i;
  // The main server's side: each program's calls, by their source, in arrival order.
  std::vector<std::vector<std::int32_t>> recus(programmes);
  for (const TOrdreReseauSimule& o : FSimulateur.OrdresRecus())
    if (const auto m = LireMessagePair(o.Payload); m && m->Cible == FSimulateur.FIdInterlocuteur && !(m->Autorisations & AUT_Reponse))
      for (int i = 0; i < programmes; ++i)
        if (m->Source == clients[static_cast<std::size_t>(i)]->FIdInterlocuteur && m->Echange >= 1 && m->Echange <= appels)
          recus[static_cast<std::size_t>(i)].push_back(m->Echange);
  for (int i = 0; i < programmes; ++i)
    EXPECT_EQ(recus[static_cast<std::size_t>(i)], attendus) << "calls of program " << i << " at the main server";
}

// A relay behind this one announces 4,096 programs on a connection another loop carries,
// then closes it. Its programs' rows go while the programs of the other loops go on
// calling: each of their rounds is answered, and a program that comes during the close
// is served.
TEST_F(TransportRelais, FermetureDe4096ProgrammesPendantQueLesAutresBouclesServent)
{
  Lancer(false);
  // Its 4,096 requests for identifiers at once, within the caps per connection and address.
  TLimitesServeurTcp limites = FTransport->Serveur().Serveur().Limites();
  limites.DemandesIdentParSeconde = limites.DemandesIdentParSecondeParAdresse = 1000000;
  FTransport->Serveur().Serveur().SetLimites(limites);
  const std::uint16_t port = ServirSurQuatreBoucles(*FTransport, 0);
  std::vector<std::unique_ptr<TSimulateurClient>> clients;
  for (int i = 0; i < 3; ++i)
  {
    auto c = std::make_unique<TSimulateurClient>();
    c->FIdInterlocuteur.D1 = 0x30000000u + static_cast<std::uint32_t>(i);
    ASSERT_TRUE(c->Connecter("127.0.0.1", port));
    clients.push_back(std::move(c));
  }
  ASSERT_TRUE(Attendre([&] {
    return std::all_of(clients.begin(), clients.end(),
                       [&](const auto& c) { return Contient(c->Declares(), FSimulateur.FIdInterlocuteur); });
  }));

  constexpr std::int32_t programmes = 4096;
  TLiaisonSimulee derriere;
  ASSERT_TRUE(derriere.Connecter("127.0.0.1", port));
  std::int32_t ident = 0;
  ASSERT_TRUE(Attendre([&] {
    if (auto o = derriere.Lire(10); o && o->Ordre == CM_ENVOYER_IDENT_CONNEXION && LireIdentsConnexion(o->Parametres()).IdentLocal == 0)
      ident = o->IdentConnexion;
    return ident != 0;
  }));
  TBytes tout;
  for (std::int32_t i = 1; i <= programmes; ++i)
  {
    TypeParametresDemandeIdentConnexionAvecCanal d;
    d.IdentConnexionClient = i;
    d.AdresseIpClient = TAdresseSocketIPv4::Depuis(0x0A000001u, 1000);
    d.NomCanal = "programme " + std::to_string(i);
    const TBytes t = EncoderTrame(0, CM_DEMANDER_IDENT_CONNEXION, {EncoderDemandeIdentConnexion(d)});
    tout.insert(tout.end(), t.begin(), t.end());
  }
  ASSERT_TRUE(derriere.Envoyer(tout));
  // Each has its row on the relay's loop, beside the three programs and the relay behind.
  TCommunicationTcpServeur& serveur = FTransport->Serveur().Serveur();
  // A sanitized build takes several seconds for them.
  ASSERT_TRUE(essai::AttendreQue(FAttente.get(), [&] { return serveur.NombreClientsConnectes() == 3 + 1 + programmes; }, 60000))
      << serveur.NombreClientsConnectes();
  const std::size_t partisAvant = FSimulateur.NbDeconnexionsPasserelle();

  // Rounds of one call from each program of the other loops, the close before the first.
  derriere.Fermer();
  std::unique_ptr<TSimulateurClient> venu;
  for (std::int32_t tour = 1; tour <= 30; ++tour)
  {
    for (const auto& c : clients) c->AppelerEcho(FSimulateur.FIdInterlocuteur, tour, TBytes(64, 't'));
    ASSERT_TRUE(Attendre([&] {
      return std::all_of(clients.begin(), clients.end(), [&](const auto& c) {
        const auto e = EchangesRepondus(*c, FSimulateur.FIdInterlocuteur);
        return !e.empty() && e.back() == tour;
      });
    })) << "round " << tour;
    if (tour == 1)
    {
      venu = std::make_unique<TSimulateurClient>();
      venu->FIdInterlocuteur.D1 = 0x3F000000u;
      ASSERT_TRUE(venu->Connecter("127.0.0.1", port));
    }
  }
  EXPECT_TRUE(Attendre([&] { return FSimulateur.NbDeconnexionsPasserelle() > partisAvant; }))
      << "the relay behind's departure told to the main server";
  EXPECT_TRUE(Attendre([&] { return venu->IdentDirect() != 0 && Contient(venu->Declares(), FSimulateur.FIdInterlocuteur); }))
      << "the program that came during the close";
  // Its programs' rows are gone with it: the three programs and the newcomer stay.
  EXPECT_TRUE(Attendre([&] { return serveur.NombreClientsConnectes() == 4; })) << serveur.NombreClientsConnectes();
}
}  // namespace transport_relais_test
