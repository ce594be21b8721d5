// The relay's publication and its link to the main server as a console changes them: the
// client port closed and reopened with its journal entries, the announce switched in both
// families, and the main server's address stored trimmed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/application/ImplInformationApplication.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/transport/KvZororo.h"
#include "framework/transport/ServeurSignalementUdp.h"
#include "framework/transport/StockageParametresConnexionServeur.h"
#include "platform/core/BoucleEvenements.h"
#include "relay/ImplParametresConnexionServiceNTClient.h"
#include "relay/ServiceASConnexionServeurSecondaire.h"
#include "relay/TransportRelais.h"
#include "relay/remoteadmin/AdminZororoPublication.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/support/Attendre.h"
#include "tests/support/BouclesEssai.h"
#include "tools/LiaisonSimulee.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace publication_relais_test
{

namespace
{

// Opens and at once closes a blocking TCP connection to the loopback address. The kernel completes
// the handshake for a listening socket before the program accepts it, so true proves that the port
// listens, not that the relay has handled the connection.
bool Accepte(std::uint16_t APort)
{
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(APort);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// Each test gets a transport built from a freshly written config.xcfg but not put in service:
// nothing listens until the test asks for it. The publication is the object under test, or the way
// to it, and works on the transport's own server, UDP settings and connection storage.
class PublicationRelais : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    // Picked before the file is written, because the file carries it; the tests then compare
    // against this same value.
    FPort = PortLibre(SOCK_STREAM);
    // Both listening flags start false and the group membership true, so a test can tell a switch
    // that changes the two families from one that also touches the membership.
    Ecrire(Chemin("config.xcfg"),
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n<ParametresConnexionServeur VERSION=\"2\"><PortTCP>" +
               std::to_string(FPort) +
               "</PortTCP><AdresseEcoute>127.0.0.1</AdresseEcoute><ServeurSignalementUdp><EcouterIpV4>false</EcouterIpV4>"
               "<JoindreGroupeMulticastV4>true</JoindreGroupeMulticastV4><EcouterIpV6>false</EcouterIpV6></ServeurSignalementUdp>"
               "</ParametresConnexionServeur>\n</ROOT>\n");
    FBoucle = CreerBoucleAsio();
    FAttente = NouveauRef<TAttenteBloquante>(true, FBoucle.get());
    FInfo = NouveauRef<TInformationApplication>("PONTERAL", PKV_MIRELTO, GAI_Zororo, TypeVersion{1, 0, 0, 0}, win64, FRANCE,
                                                SEN_Aucune);
    FParametres = NouveauRef<TPersistanceParametresApplicatif>(Chemin("config.xcfg"), nullptr, "1.0", NDS_Application);
    // The transport receives the loop by reference and the other objects as plain pointers, so all
    // of them have to exist by now and are kept in the fixture's fields.
    FTransport = std::make_unique<TTransportRelais>(*FBoucle, FInfo.get(), FParametres.get(), Chemin("Journaux"),
                                                    TEcrireJournalEvenement{}, FAttente.get());
    essai::AppliquerBouclesEssai(FTransport->Serveur());
    FJournal = NouveauRef<TAdminServeurJournalEvenement>(Chemin("Journaux"), TypeParametresJournal{}, false);
    // Built last, since it takes addresses of objects inside the transport.
    FPublication = NouveauRef<TAdminZororoPublication>(&FTransport->Serveur(), &FTransport->ParamUdp(),
                                                       &FTransport->StockageConnexion(), FJournal.get());
  }
  // Takes the objects down from the users to what they use: the publication points into the
  // transport, and the transport was built on the loop. Changing this order could leave one of
  // them with a dangling pointer.
  void TearDown() override
  {
    FPublication = nullptr;
    // The pointer is null when SetUp failed before creating the transport, as GoogleTest still
    // calls TearDown then.
    if (FTransport) FTransport->Desactiver();
    FTransport.reset();
    FJournal = nullptr;
    FParametres = nullptr;
    FAttente = nullptr;
    FBoucle.reset();
    EnvironnementIsole::TearDown();
  }
  ::testing::AssertionResult Attendre(const std::function<bool()>& APredicat)
  {
    return essai::AttendreQue(FAttente.get(), APredicat, 5000);
  }
  // Reads the file again at each call, so a copy taken before an action does not show that
  // action's entry.
  std::string Journal() { return Lire(Chemin("Journaux/JournalOperations/JournalOperations.xml")); }

  std::uint16_t FPort = 0;
  // Declared ahead of the objects built on it: members are destroyed in reverse order, which keeps
  // the loop alive longest even without TearDown.
  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<IAttente> FAttente;
  TRef<TInformationApplication> FInfo;
  TRef<TPersistanceParametresApplicatif> FParametres;
  std::unique_ptr<TTransportRelais> FTransport;
  TRef<TAdminServeurJournalEvenement> FJournal;
  TRef<TAdminZororoPublication> FPublication;
};
}  // namespace

TEST_F(PublicationRelais, ArretEtRemiseEnServiceDuPortClient)
{
  FPublication->MettreEnService(TypeContexteActivation{});
  EXPECT_TRUE(Accepte(FPort));
  EXPECT_FALSE(FPublication->GetArretDemande());
  FPublication->ArreterMiseEnService(TypeContexteDesactivation{});
  EXPECT_TRUE(FPublication->GetArretDemande());
  // Polled, as the closing may show only after the call has returned; the reopening below is
  // expected at once.
  EXPECT_TRUE(Attendre([&] { return !Accepte(FPort); }));
  FPublication->MettreEnService(TypeContexteActivation{});
  EXPECT_FALSE(FPublication->GetArretDemande());
  EXPECT_TRUE(Accepte(FPort));
  const std::string journal = Journal();
  const auto premier = journal.find("<MESSAGE>Mise en service du Zororo</MESSAGE>");
  const auto arret = journal.find("<MESSAGE>Arrêt de la mise en service du Zororo</MESSAGE>");
  ASSERT_NE(premier, std::string::npos) << journal;
  ASSERT_NE(arret, std::string::npos) << journal;
  // Both positions are first occurrences, so this compares the first opening with the stop.
  EXPECT_LT(premier, arret);
  // The search starts at the stop's entry, so only a second opening can match. Without that start,
  // the first entry would satisfy it.
  EXPECT_NE(journal.find("<MESSAGE>Mise en service du Zororo</MESSAGE>", arret), std::string::npos) << journal;
  EXPECT_NE(journal.find("<CATEGORIE>HIST</CATEGORIE>"), std::string::npos) << journal;
}

TEST_F(PublicationRelais, ParametresDuServiceEnregistres)
{
  // Declared before the service that is created with its address, so it is destroyed after it.
  TListeProxiesServicesInvocables liste;
  TRef<TServiceASPublicationZororo> service = CreerServiceInvocable<TServiceASPublicationZororo>(
      &liste, nullptr, &FTransport->Serveur(), static_cast<IAdministrationGestionPublication*>(FPublication.get()));
  // Both families at once; the group membership is left as it is.
  service->SetActiverUDP(true);
  EXPECT_TRUE(FTransport->ParamUdp().EcouterIpV4);
  EXPECT_TRUE(FTransport->ParamUdp().EcouterIpV6);
  EXPECT_TRUE(FTransport->ParamUdp().JoindreGroupeMulticastV4);
  service->SetAdresseGroupeMulticastIPV4("239.192.0.50");
  service->SetPortUDP(55123);
  const TypeParametresPublication p = service->GetParametresPublication();
  EXPECT_TRUE(p.ActiverUDP);
  EXPECT_EQ(p.PortUDP, 55123);
  // rfind from position 0 is a prefix test: the returned text may go on after the address.
  EXPECT_EQ(p.AdresseGroupeMulticastIPV4.rfind("239.192.0.50", 0), 0u) << p.AdresseGroupeMulticastIPV4;
  EXPECT_EQ(p.PortTCP, FPort);
  EXPECT_EQ(p.AdresseEcoute, "127.0.0.1");
  EXPECT_NE(std::find(p.ListeAdressesEcoutes.begin(), p.ListeAdressesEcoutes.end(), "127.0.0.1"), p.ListeAdressesEcoutes.end());
  // An invalid group address is refused before anything changes.
  EXPECT_ANY_THROW(service->SetAdresseGroupeMulticastIPV4("pas une adresse"));
  // Saved: a new reading of the file gives them back.
  const std::string texte = Lire(Chemin("config.xcfg"));
  // The file is read after both setters and after the refused address, so finding the port and the
  // group address together shows that neither the later save nor the refusal lost the earlier
  // value.
  EXPECT_NE(texte.find("<PortUdp>55123</PortUdp>"), std::string::npos) << texte;
  EXPECT_NE(texte.find("239.192.0.50"), std::string::npos) << texte;
  const TypeInfosEtatServeur etat = service->GetInfosEtatServeur();
  // This test never puts the publication in service, hence a server that is not active.
  EXPECT_FALSE(etat.Actif);
  EXPECT_TRUE(etat.BaseChargee);
  EXPECT_TRUE(etat.NomBaseChargee.empty());
}

TEST_F(PublicationRelais, AdresseDuServeurPrincipalEtConnexion)
{
  auto connexion = NouveauRef<TParametresConnexionServiceNTClient>(FParametres.get(), nullptr);
  // A login is stored first so that finding it empty after connecting means it was cleared.
  connexion->SetLogin(TypeLoginChiffre::Create("relais"));
  TListeProxiesServicesInvocables liste;
  TRef<TServiceASConnexionServeurSecondaire> service =
      CreerServiceInvocable<TServiceASConnexionServeurSecondaire>(&liste, &FTransport->Lien(), connexion.get());
  // Two spaces before, a space and a tab after: the exact element searched below matches only if
  // both ends were trimmed.
  service->SetAdresseIpServeur("  127.0.0.1 \t");
  // The test starts no server on this port, so the active state expected later means that the link
  // is switched on, not that a main server answered.
  const std::uint16_t portServeur = PortLibre(SOCK_STREAM);
  service->SetPortTcpServeur(portServeur);
  const std::string texte = Lire(Chemin("config.xcfg"));
  EXPECT_NE(texte.find("<ADRESSEIPSERVEUR>127.0.0.1</ADRESSEIPSERVEUR>"), std::string::npos) << texte;
  EXPECT_EQ(service->GetParametresConnexion().AdresseIp, "127.0.0.1");
  EXPECT_EQ(service->GetParametresConnexion().PortTcp, portServeur);
  service->InitialiserParametres();
  EXPECT_EQ(connexion->GetAdresse(), "127.0.0.1");

  // Connecting forgets the stored login and activates the link towards the stored target.
  service->SeConnecterAuServeur(TypeLoginChiffre::Create("admin"), TypeMotDePasseChiffre::Create("secret"));
  EXPECT_TRUE(service->GetInfosEtatConnexionServeur().Actif);
  EXPECT_TRUE(connexion->GetLogin().FValeurChiffree.empty());
  // While active, a second call changes nothing.
  connexion->SetLogin(TypeLoginChiffre::Create("autre"));
  service->SeConnecterAuServeur(TypeLoginChiffre::Create("admin"), TypeMotDePasseChiffre::Create("secret"));
  // "autre" is a marker: a second call that ran in full would have emptied the login, as the first
  // did.
  EXPECT_EQ(connexion->GetLogin().Valeur(), "autre");
  service->SeDeconnecterDuServeur();
  EXPECT_FALSE(service->GetInfosEtatConnexionServeur().Actif);
}

}  // namespace publication_relais_test
