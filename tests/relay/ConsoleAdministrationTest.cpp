// The test console against `ponteral -svc`: the login on the administration channel and
// what a logged-in console then does, the refusals of callers without a session.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pugixml.hpp>
#include <thread>

#include "framework/application/ImplInformationApplication.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/errors/ErreursActivationDesactivation.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "platform/core/BoucleEvenements.h"
#include "relay/ServiceASConnexionServeurSecondaire.h"
#include "framework/security/I_ServiceASAuthentification.h"
#include "relay/remoteadmin/AdminZororoPublication.h"
#include "relay/remoteadmin/OptionsDynamiquesServeur.h"
#include "relay/remoteadmin/ParametresAdministrationDistance.h"
#include "framework/administration/I_ServiceASConnexionServeurSecondaire.h"
#include "framework/administration/I_ServiceASPublicationZororo.h"
#include "relay/remoteadmin/ServiceAdministrationApplicatifServeur.h"
#include "framework/security/UtilitaireInfoProtection.h"
#include "relay/users/ImplServiceASGestionUtilisateurs.h"
#include "relay/users/ServeursDonnees.h"
#include "relay/users/Utilisateurs.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/framework/application/ProcessusLance.h"
#include "tests/support/RelaisSousEssai.h"
#include "tests/framework/errors/ServeursRapport.h"
#include "tests/relay/login/PosteConsoleEssai.h"
#include "tools/ConsoleEssai.h"
#include "tools/EcouteSystemeFichiersEssai.h"
#include "tools/LiaisonSimulee.h"
#include "tools/LoginConsoleEssai.h"
#include "tools/ServeurBaseUtilisateursSimule.h"
#include "tools/ServeurPrincipalSimule.h"
#include "tools/SimulateurClient.h"
#include "tools/SimulateurServeurPrincipal.h"

using namespace essai;

namespace
{
// Generous: on a loaded two-core machine a console's first connection has taken over 10 s.
constexpr std::int64_t DELAI_MS = 30000;
const std::string RefusAnonyme = "L'accès est interdit aux utilisateurs non authentifiés.";


bool Accepte(std::uint16_t APort)
{
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(APort);
  const bool r = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return r;
}

std::string Message(const std::function<void()>& AAppel)
{
  try
  {
    AAppel();
  }
  catch (const std::exception& e)
  {
    return e.what();
  }
  return "(rien)";
}

class TEcouteLibelles : public TObjetInterfacable, public virtual INotifieurCSAdministrationApplicatifServeur
{
public:
  KV_INTERFACES(INotifieurCSAdministrationApplicatifServeur)
  using Heritee = TObjetInterfacable;
  TEcouteLibelles() : TObjetInterfacable(true) {}
  void SurChangementsLibelles(const std::string& ANom, const std::string& ADescriptif) override
  {
    Recus.push_back(ANom + "|" + ADescriptif);
  }
  std::vector<std::string> Recus;
};

class TEcouteMessages : public TObjetInterfacable, public virtual INotificationMessagesServeur
{
public:
  KV_INTERFACES(INotificationMessagesServeur)
  using Heritee = TObjetInterfacable;
  TEcouteMessages() : TObjetInterfacable(true) {}
  void SurAjoutMessage(const std::string& AMessage, const std::string& ATitre, bool AFormatHTML) override
  {
    Recus.push_back(AMessage + "|" + ATitre + "|" + (AFormatHTML ? "html" : "texte"));
  }
  std::vector<std::string> Recus;
};

class ConsoleAdministration : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    Boucle = CreerBoucleAsio();
    Attente = NouveauRef<TAttenteBloquante>(true, Boucle.get());
    Memoire = NouveauRef<TMemorisationJetonLogin>(0);
    TSingletonDictionnaireExtensions::AjouterExtension(IMemorisationJetonLogin::IID, TRef<IMemorisationJetonLogin>(Memoire.get()));
    Information = NouveauRef<TInformationApplication>("CONSORAL", PKV_MIRELTO, GAI_AdminZororo, TypeVersion{1, 0, 0, 0}, win64,
                                                      FRANCE, SEN_Aucune);
  }
  void TearDown() override
  {
    Consoles.clear();
    TSingletonDictionnaireExtensions::SupprimerExtension(IMemorisationJetonLogin::IID);
    Memoire = nullptr;
    Lances.Tuer();
    Attente = nullptr;
    Boucle.reset();
    EnvironnementIsole::TearDown();
  }
  Processus Lancer(const std::vector<std::string>& AEnvironnement = {})
  {
    return FRelaisSousEssai.Lancer(FRacine, {.Environnement = AEnvironnement});
  }
  // Clients on loopback at APortClients. Linked: to the simulated main server with the
  // relay's account there (it listens for clients once logged in); otherwise no main server.
  // AEmpreinte: the fingerprint the relay holds (empty: its account's).
  void EcrireConfiguration(std::uint16_t APortClients, bool ALie, const std::string& AEmpreinte = {})
  {
    std::string lien = "<ADRESSEIPSERVEUR></ADRESSEIPSERVEUR><PORTTCPSERVEUR>0</PORTTCPSERVEUR>";
    if (ALie)
    {
      if (Compte == 0) Compte = Principal.AjouterCompte("Relais", "relais.zororo", "secret du relais");
      lien = "<ADRESSEIPSERVEUR>127.0.0.1</ADRESSEIPSERVEUR><PORTTCPSERVEUR>" + std::to_string(Simulateur.Port()) +
             "</PORTTCPSERVEUR><LOGIN>" + TypeLoginChiffre::Create("relais.zororo").EnHexa() + "</LOGIN><EMPREINTENUMERIQUE>" +
             (AEmpreinte.empty() ? Principal.Empreinte(Compte).EnHexa() : AEmpreinte) + "</EMPREINTENUMERIQUE>";
    }
    Ecrire(FRacine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg",
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n"
           "<PARAMETRESSERVICENT VERSION=\"1\">" + lien +
           "</PARAMETRESSERVICENT>\n"
           "<ParametresConnexionServeur VERSION=\"2\"><PortTCP>" + std::to_string(APortClients) +
           "</PortTCP><AdresseEcoute>127.0.0.1</AdresseEcoute><ServeurSignalementUdp><EcouterIpV4>false</EcouterIpV4>"
           "<EcouterIpV6>false</EcouterIpV6></ServeurSignalementUdp></ParametresConnexionServeur>\n</ROOT>\n");
  }
  // The application level's file when levels share the name: the shallowest one.
  std::string CheminDe(const std::string& ANom)
  {
    std::string chemin;
    for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
      if (e.path().filename() == ANom && (chemin.empty() || e.path().string().size() < chemin.size())) chemin = e.path();
    return chemin;
  }
  std::string Fichier(const std::string& ANom)
  {
    const std::string chemin = CheminDe(ANom);
    return chemin.empty() ? std::string() : Lire(chemin);
  }
  // Every journal of the relay, each under its name: what a failed wait shows.
  std::string Journaux()
  {
    std::string r;
    for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
      if (e.is_regular_file() && e.path().extension() == ".log")
      {
        const std::string texte = Lire(e.path());
        r += "== " + e.path().lexically_relative(FRacine).string() + "\n" +
             (texte.size() > 8000 ? "…" + texte.substr(texte.size() - 8000) : texte) + "\n";
      }
    return r;
  }
  std::string Tube() const { return FRelaisSousEssai.Tube(); }
  TConsoleEssai& Console(std::unique_ptr<TConsoleEssai> AConsole)
  {
    Consoles.push_back(std::move(AConsole));
    EXPECT_TRUE(Consoles.back()->Connecter(DELAI_MS));
    return *Consoles.back();
  }
  TRef<IDOMDocument> Identite(const std::string& APoste)
  {
    TPosteEssai poste(APoste);
    return TUtilitaireInfoProtection::ConstruireInfoStd(Information.get(), poste);
  }
  ::testing::AssertionResult AttendreQue(const std::function<bool()>& APredicat)
  {
    return essai::AttendreQue(Attente.get(), APredicat, DELAI_MS, 20);
  }

  std::unique_ptr<IBoucleEvenements> Boucle;
  TRef<IAttente> Attente;
  TRef<TMemorisationJetonLogin> Memoire;
  TRef<TInformationApplication> Information;
  TSimulateurServeurPrincipal Simulateur;
  TServeurPrincipalSimule Principal{Simulateur};
  ProcessusLances Lances;
  essai::RelaisSousEssai FRelaisSousEssai{Lances};
  std::vector<std::unique_ptr<TConsoleEssai>> Consoles;
  std::uint32_t Compte = 0;

  // A start of the relay and the console of the machine logged in without password,
  // listening to the file system's answers; Arreter stops the relay.
  struct SessionFichiers
  {
    explicit SessionFichiers(ConsoleAdministration& ATest)
        : Test(ATest), Relais(ATest.Lancer())
    {
      // The servers list is written before the local socket opens.
      if (!Test.FRelaisSousEssai.AttendrePret() || !Test.AttendreQue([&] {
            for (const auto& e : std::filesystem::recursive_directory_iterator(Test.Chemin("XDG_RUNTIME_DIR")))
              if (e.is_socket()) return !Test.Tube().empty();
            return false;
          }))
        return;
      Console = &Test.Console(TConsoleEssai::SurTube(Test.Attente.get(), Test.Tube(), Test.Identite("poste1").get()));
      if (!LoguerConsoleSansMotDePasse(*Console).Reussi) return;
      Fichiers = Console->Service<IServiceNotifSystemeFichierADistance>();
      Console->Notifications().InvocateurDe<IServiceNotifSystemeFichierADistance>().Abonner(
          static_cast<IServiceNotifSystemeFichierADistance*>(Ecoute.get()), false);
    }
    bool Ouverte() const { return Fichiers != nullptr; }
    TEcouteSystemeFichiers::TRecu Demander(
        const std::function<void(const essai::TAppelsAttendus<IServiceNotifSystemeFichierADistance>&, const TGUID&)>& ADemande)
    {
      const TGUID id = TKVFactoryGUID::NouveauGUID();
      ADemande(Console->Appels<IServiceNotifSystemeFichierADistance>(), id);
      EXPECT_TRUE(Test.AttendreQue([&] { return Ecoute->Recus.count(id) != 0; }));
      return Ecoute->Recus[id];
    }
    std::string Racine()
    {
      const auto infos = Demander([](auto& F, const TGUID& I) { F(&IServiceNotifSystemeFichierADistance::GetInfosServeurAsync, "", I); });
      return infos.Disques.size() == 1 ? infos.Disques[0].Chemin : std::string();
    }
    bool Ecrire(const std::string& AChemin, const std::string& ATexte)
    {
      const auto r = Demander([&](auto& F, const TGUID& I) {
        F(&IServiceNotifSystemeFichierADistance::EnregistrerContenuFichierAsync, "", I, AChemin, TBytes(ATexte.begin(), ATexte.end()));
      });
      return r.Operation == "SurReponseEnregistrerContenuFichierAsync" && r.Booleen;
    }
    void Arreter()
    {
      Console->Notifications().InvocateurDe<IServiceNotifSystemeFichierADistance>().Desabonner(
          static_cast<IServiceNotifSystemeFichierADistance*>(Ecoute.get()));
      Console->Appel(Console->Service<IServiceAdministrationApplicatifServeur>(), &IServiceAdministrationApplicatifServeur::StopperApplication);
      EXPECT_EQ(ProcessusLances::Attendre(Relais), 0);
      Test.Consoles.clear();
    }

    ConsoleAdministration& Test;
    Processus Relais;
    TConsoleEssai* Console = nullptr;
    TRef<IServiceNotifSystemeFichierADistance> Fichiers;
    TRef<TEcouteSystemeFichiers> Ecoute = NouveauRef<TEcouteSystemeFichiers>();
  };
};
}  // namespace

// A base without super-administrator: the console of the machine logs in without
// password, opens TCP, changes the relay's settings,
// renames the relay for the other consoles and stops it; over TCP no session opens.
TEST_F(ConsoleAdministration, BaseOuverteDepuisLaMachine)
{
  const std::uint16_t portClients = PortLibre(SOCK_STREAM);
  EcrireConfiguration(portClients, false);
  Processus relais = Lancer();
  ASSERT_TRUE(FRelaisSousEssai.AttendrePret());
  // The servers list is written before the local socket opens.
  ASSERT_TRUE(AttendreQue([&] {
    for (const auto& e : std::filesystem::recursive_directory_iterator(Chemin("XDG_RUNTIME_DIR")))
      if (e.is_socket()) return !Tube().empty();
    return false;
  }));

  TConsoleEssai& locale = Console(TConsoleEssai::SurTube(Attente.get(), Tube(), Identite("poste1").get()));
  TRef<IServiceASAdministrationDistance> admin = locale.Service<IServiceASAdministrationDistance>();
  ASSERT_TRUE(admin);
  TypeParametresAdministrationDistance p;
  std::vector<TypeAdresseIP> ips;
  std::string message;
  // Never logged in: the relay's state, which a locked console shows, is read; the other
  // methods without token are refused.
  EXPECT_EQ(Message([&] { locale.Appel(admin, &IServiceASAdministrationDistance::GetParametresAdministration, p, ips, message); }), RefusAnonyme);
  TRef<IServiceASConnexionServeurSecondaire> lien = locale.Service<IServiceASConnexionServeurSecondaire>();
  TRef<IServiceASPublicationZororo> publication = locale.Service<IServiceASPublicationZororo>();
  ASSERT_TRUE(lien && publication);
  EXPECT_EQ(Message([&] { locale.Appel(lien, &IServiceASConnexionServeurSecondaire::GetInfosEtatConnexionServeur); }), "(rien)");
  EXPECT_EQ(Message([&] { locale.Appel(lien, &IServiceASConnexionServeurSecondaire::GetParametresConnexion); }), "(rien)");
  EXPECT_EQ(Message([&] { locale.Appel(publication, &IServiceASPublicationZororo::GetInfosEtatServeur); }), "(rien)");
  EXPECT_EQ(Message([&] { locale.Appel(publication, &IServiceASPublicationZororo::GetParametresPublication); }), RefusAnonyme);
  EXPECT_EQ(locale.Appel(locale.Service<IServiceASAuthentification>(), &IServiceASAuthentification::BaseUtilisateursPrete), EBUP_NonConnecte);

  const TResultatLoginConsole login = LoguerConsoleSansMotDePasse(locale);
  ASSERT_TRUE(login.Reussi) << login.Message;
  EXPECT_FALSE(login.Jeton.EstNul());

  // Nothing stored yet: TCP off, on the relay's default port.
  locale.Appel(admin, &IServiceASAdministrationDistance::GetParametresAdministration, p, ips, message);
  EXPECT_FALSE(p.Activer);
  EXPECT_EQ(p.PortTCP, 8093);

  // The main server's address, saved trimmed.
  locale.Appel(locale.Service<IServiceASConnexionServeurSecondaire>(), &IServiceASConnexionServeurSecondaire::SetAdresseIpServeur, "  127.0.0.9  ");
  EXPECT_NE(Fichier("config.xcfg").find("<ADRESSEIPSERVEUR>127.0.0.9</ADRESSEIPSERVEUR>"), std::string::npos)
      << Fichier("config.xcfg");

  // The first super-administrator: the anonymous administrator's call passes the channel's
  // check and reaches the user base, which needs the main server for it (none here).
  TRef<IServiceASGestionUtilisateurs> utilisateurs = locale.Service<IServiceASGestionUtilisateurs>();
  ASSERT_TRUE(utilisateurs);
  const std::string creation = Message([&] {
    locale.Appel(utilisateurs, &IServiceASGestionUtilisateurs::CreerPremierSuperAdministrateur, "Martin", "Paul", TypeLoginChiffre::Create("pmartin"),
                                                  TypeMotDePasseChiffre::Create("Secret1"));
  });
  EXPECT_NE(creation, RefusAnonyme);
  EXPECT_NE(creation, "Droits insuffisants");

  // TCP on a free port, loopback allowed; saved.
  const std::uint16_t portAdmin = PortLibre(SOCK_STREAM);
  locale.Appel(admin, &IServiceASAdministrationDistance::SetListeMasquesIpAutorisees, std::vector<TypeAdresseIP>{TypeAdresseIP("127.0.0.1")});
  locale.Appel(admin, &IServiceASAdministrationDistance::SetParametresAdministration, true, "127.0.0.1", portAdmin);
  const std::string parametres = Fichier("ponteral.xcfg");
  EXPECT_NE(parametres.find("<PORTTCP>" + std::to_string(portAdmin) + "</PORTTCP>"), std::string::npos) << parametres;
  EXPECT_NE(parametres.find("<ADRESSESAUTORISEES>127.0.0.1</ADRESSESAUTORISEES>"), std::string::npos) << parametres;

  // A console over TCP: no password-less session there, and nothing without one.
  TConsoleEssai& distante = Console(TConsoleEssai::SurTcp(Attente.get(), "127.0.0.1", portAdmin, Identite("poste2").get()));
  TBytes bloc;
  EXPECT_TRUE(distante.Appel(distante.Service<IServiceASAuthentification>(), &IServiceASAuthentification::AuthentificationNecessaire, false, bloc).empty());
  EXPECT_TRUE(bloc.empty());
  EXPECT_EQ(LoguerConsoleSansMotDePasse(distante).Message, "AuthentificationNecessaire vide");
  // A method without token from an endpoint never logged in; the stored login stays.
  const std::string avant = Fichier("config.xcfg");
  EXPECT_EQ(Message([&] {
              distante.Appel(distante.Service<IServiceASConnexionServeurSecondaire>(), &IServiceASConnexionServeurSecondaire::SeConnecterAuServeur, TypeLoginChiffre::Create("x"),
                                                                                           TypeMotDePasseChiffre::Create("y"));
            }),
            RefusAnonyme);
  EXPECT_EQ(Fichier("config.xcfg"), avant);
  // The token of the local console, sent from another endpoint.
  EXPECT_NE(Message([&] { distante.Appel(distante.Service<IServiceASAdministrationDistance>(), &IServiceASAdministrationDistance::SetParametresAdministration, false, "", 0); }),
            "(rien)");
  auto ecoute = NouveauRef<TEcouteLibelles>();
  distante.Notifications().InvocateurDe<INotifieurCSAdministrationApplicatifServeur>().Abonner(
      static_cast<INotifieurCSAdministrationApplicatifServeur*>(ecoute.get()), false);


  // New labels reach the other console.
  locale.Appel(locale.Service<IServiceAdministrationApplicatifServeur>(), &IServiceAdministrationApplicatifServeur::AffecterLibelles, "Relais B", "Salle 4");
  EXPECT_TRUE(AttendreQue([&] { return !ecoute->Recus.empty(); }));
  EXPECT_EQ(ecoute->Recus, (std::vector<std::string>{"Relais B|Salle 4"}));

  locale.Appel(locale.Service<IServiceAdministrationApplicatifServeur>(), &IServiceAdministrationApplicatifServeur::StopperApplication);
  EXPECT_EQ(ProcessusLances::Attendre(relais), 0);
}

// Linked and logged in to the main server, the relay listens for client programs; the
// console of the machine stops the client port and puts it back, each with its journal entry.
TEST_F(ConsoleAdministration, PortClientsArreteEtRemisEnService)
{
  ASSERT_TRUE(Simulateur.Demarrer());
  const std::uint16_t portClients = PortLibre(SOCK_STREAM);
  EcrireConfiguration(portClients, true);
  Processus relais = Lancer();
  ASSERT_TRUE(FRelaisSousEssai.AttendrePret());
  ASSERT_TRUE(AttendreQue([&] { return Accepte(portClients); })) << "the relay did not listen once logged in";
  ASSERT_TRUE(AttendreQue([&] { return !Tube().empty(); }));
  TConsoleEssai& locale = Console(TConsoleEssai::SurTube(Attente.get(), Tube(), Identite("poste1").get()));
  const TResultatLoginConsole login = LoguerConsoleSansMotDePasse(locale);
  ASSERT_TRUE(login.Reussi) << login.Message;

  TRef<IServiceASPublicationZororo> publication = locale.Service<IServiceASPublicationZororo>();
  ASSERT_TRUE(publication);
  locale.Appel(publication, &IServiceASPublicationZororo::ArreterMiseEnService, TypeContexteDesactivation{});
  EXPECT_TRUE(AttendreQue([&] { return !Accepte(portClients); }));
  locale.Appel(publication, &IServiceASPublicationZororo::MettreEnService, TypeContexteActivation{});
  EXPECT_TRUE(AttendreQue([&] { return Accepte(portClients); }));

  locale.Appel(locale.Service<IServiceAdministrationApplicatifServeur>(), &IServiceAdministrationApplicatifServeur::StopperApplication);
  EXPECT_EQ(ProcessusLances::Attendre(relais), 0);
  std::string journal;
  for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
    if (e.path().filename() == "JournalOperations.xml") journal += Lire(e.path());
  const auto arret = journal.find("<MESSAGE>Arrêt de la mise en service du Zororo</MESSAGE>");
  ASSERT_NE(arret, std::string::npos) << journal;
  EXPECT_NE(journal.find("<MESSAGE>Mise en service du Zororo</MESSAGE>", arret), std::string::npos) << journal;
}

// A relay without an account of its own: the console of the machine gives the main server's
// address and an account; the relay then logs in with that account, not the empty one it
// started with.
TEST_F(ConsoleAdministration, ConnexionAuServeurPrincipalAvecLeCompteDeLaConsole)
{
  Principal.AjouterCompte("Administrateur", "admin.zororo", "secret admin");
  ASSERT_TRUE(Simulateur.Demarrer());
  const std::uint16_t portClients = PortLibre(SOCK_STREAM);
  EcrireConfiguration(portClients, false);
  Processus relais = Lancer();
  ASSERT_TRUE(FRelaisSousEssai.AttendrePret());
  ASSERT_TRUE(AttendreQue([&] { return !Tube().empty(); }));
  TConsoleEssai& locale = Console(TConsoleEssai::SurTube(Attente.get(), Tube(), Identite("poste1").get()));
  const TResultatLoginConsole login = LoguerConsoleSansMotDePasse(locale);
  ASSERT_TRUE(login.Reussi) << login.Message;

  TRef<IServiceASConnexionServeurSecondaire> connexion = locale.Service<IServiceASConnexionServeurSecondaire>();
  locale.Appel(connexion, &IServiceASConnexionServeurSecondaire::SetAdresseIpServeur, "127.0.0.1");
  locale.Appel(connexion, &IServiceASConnexionServeurSecondaire::SetPortTcpServeur, Simulateur.Port());
  EXPECT_EQ(Principal.NbLogins(), 0);
  locale.Appel(connexion, &IServiceASConnexionServeurSecondaire::SeConnecterAuServeur, TypeLoginChiffre::Create("admin.zororo"), TypeMotDePasseChiffre::Create("secret admin"));
  EXPECT_TRUE(AttendreQue([&] { return Principal.NbLogins() > 0; })) << "the relay did not log in with the console's account";

  locale.Appel(locale.Service<IServiceAdministrationApplicatifServeur>(), &IServiceAdministrationApplicatifServeur::StopperApplication);
  EXPECT_EQ(ProcessusLances::Attendre(relais), 0);
}

// The dynamic options and the file system of the running relay, through the console of the
// machine: the file system's root is a folder of its own in the relay's data folder, and
// nothing of the relay's is served, so a console cannot widen the root by writing its
// setting: after a restart the root is the same.
TEST_F(ConsoleAdministration, OptionsEtSystemeDeFichiersDuRelais)
{
  EcrireConfiguration(PortLibre(SOCK_STREAM), false);
  std::string racine;
  for (int demarrage = 0; demarrage < 2; ++demarrage)
  {
    SCOPED_TRACE(demarrage);
    SessionFichiers s(*this);
    ASSERT_TRUE(s.Ouverte());
    if (demarrage == 0)
    {
      const std::string options = s.Console->Appel(s.Console->Service<IServiceASOptionsDynamiquesServeur>(), &IServiceASOptionsDynamiquesServeur::GetFluxXML);
      EXPECT_NE(options.find("<optionsdyn nom=\"Options CommunProduits\">"), std::string::npos) << options;
      EXPECT_NE(options.find("<optionsdyn nom=\"Options Librairies\">"), std::string::npos) << options;
      racine = s.Racine();
      EXPECT_EQ(racine.rfind(Chemin("XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/"), 0), 0u) << racine;
      EXPECT_EQ(std::filesystem::path(racine).filename(), "FichiersADistance") << racine;
    }
    else
      EXPECT_EQ(s.Racine(), racine) << "the root moved";
    const std::string parametres = CheminDe("ponteral.xcfg");
    ASSERT_FALSE(parametres.empty());
    const std::string large = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ROOT><SYSTEMEFICHIERSADISTANCE><RACINE>/</RACINE>"
                              "</SYSTEMEFICHIERSADISTANCE></ROOT>";
    const std::string texte = "écrit par la console";
    EXPECT_TRUE(s.Ecrire(racine + "/Essais/note.txt", texte));
    EXPECT_EQ(Lire(racine + "/Essais/note.txt"), texte);
    const auto fils = s.Demander([&](auto& F, const TGUID& I) { F(&IServiceNotifSystemeFichierADistance::GetRepertoiresFilsAsync, "", I, racine, false); });
    EXPECT_NE(std::find(fils.Noms.begin(), fils.Noms.end(), racine + "/Essais"), fils.Noms.end());
    for (const std::string& chemin : {parametres, racine + "/../ponteral.xcfg"})
    {
      EXPECT_FALSE(s.Ecrire(chemin, large)) << chemin;
      EXPECT_EQ(Fichier("ponteral.xcfg").find("<RACINE>"), std::string::npos) << chemin;
    }
    for (const std::string& chemin : {Chemin("XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg"), racine + "/../../../../FR/config.xcfg",
                                      racine + "/../Journaux/JournalOperations/JournalOperations.xml", std::string("/etc/hostname")})
      EXPECT_EQ(s.Demander([&](auto& F, const TGUID& I) { F(&IServiceNotifSystemeFichierADistance::RecupererContenuFichierAsync, "", I, chemin); })
                    .Operation,
                "SurException")
          << chemin;
    s.Arreter();
  }
}

// A root the administrator widened to "/" still keeps the relay's settings, journals, lists
// and sockets out of reach: they are neither read, written, listed nor moved.
TEST_F(ConsoleAdministration, RacineElargieSansLesFichiersDuRelais)
{
  EcrireConfiguration(PortLibre(SOCK_STREAM), false);
  {
    SessionFichiers s(*this);
    ASSERT_TRUE(s.Ouverte());
    s.Arreter();
  }
  const std::string parametres = CheminDe("ponteral.xcfg");
  std::string xml = Lire(parametres);
  const auto fin = xml.rfind("</ROOT>");
  ASSERT_NE(fin, std::string::npos) << xml;
  xml.insert(fin, "<SYSTEMEFICHIERSADISTANCE><RACINE>/</RACINE></SYSTEMEFICHIERSADISTANCE>");
  Ecrire(parametres, xml);

  SessionFichiers s(*this);
  ASSERT_TRUE(s.Ouverte());
  EXPECT_EQ(s.Racine(), "/");
  const std::string donnees = Chemin("XDG_DATA_HOME");
  const std::string libre = std::filesystem::path(parametres).parent_path() / "FichiersADistance";
  EXPECT_TRUE(s.Ecrire(libre + "/note.txt", "libre"));
  EXPECT_EQ(s.Demander([&](auto& F, const TGUID& I) { F(&IServiceNotifSystemeFichierADistance::RecupererContenuFichierAsync, "", I, "/etc/hostname"); })
                .Operation,
            "SurReponseRecupererContenuFichierAsync");
  const std::string avant = Lire(parametres);
  EXPECT_FALSE(s.Ecrire(parametres, "<ROOT/>"));
  EXPECT_EQ(Lire(parametres), avant);
  std::string socket;
  for (const auto& e : std::filesystem::recursive_directory_iterator(Chemin("XDG_RUNTIME_DIR")))
    if (e.is_socket()) socket = e.path();
  for (const std::string& chemin : {donnees + "/Kovalin/MIRELTO/ZORORO/FR/config.xcfg", CheminDe("ListeServeursAdministrables.xml"),
                                    CheminDe("JournalOperations.xml"), socket})
    EXPECT_EQ(s.Demander([&](auto& F, const TGUID& I) { F(&IServiceNotifSystemeFichierADistance::RecupererContenuFichierAsync, "", I, chemin); })
                  .Operation,
              "SurException")
        << chemin;
  const auto liste = s.Demander([&](auto& F, const TGUID& I) {
    F(&IServiceNotifSystemeFichierADistance::GetRepertoiresEtFichiersAsync, "", I, donnees, std::vector<std::string>{".xml"}, true);
  });
  EXPECT_EQ(liste.Operation, "SurReponseRepertoiresEtFichiersAsync");
  for (const auto& e : liste.Entrees) EXPECT_NE(e.Nom, "Kovalin");
  EXPECT_EQ(s.Demander([&](auto& F, const TGUID& I) {
               F(&IServiceNotifSystemeFichierADistance::RenommerDossierAsync, "", I, FRacine, "XDG_DATA_HOME", "ailleurs");
             }).Operation,
            "SurException");
  EXPECT_TRUE(std::filesystem::is_directory(donnees + "/Kovalin"));
  s.Arreter();
}

// A relay set to load its base from the main server lets no console in before it has (here
// the main server never answers): its empty base is not a base without administrator, and
// the console hears why. Without a main server the console of the machine enters without
// password (BaseOuverteDepuisLaMachine).
TEST_F(ConsoleAdministration, BaseEnChargementRefuseLaConsole)
{
  ASSERT_TRUE(Simulateur.Demarrer());
  EcrireConfiguration(PortLibre(SOCK_STREAM), true);
  Simulateur.Arreter();
  Processus relais = Lancer();
  ASSERT_TRUE(FRelaisSousEssai.AttendrePret());
  ASSERT_TRUE(AttendreQue([&] {
    for (const auto& e : std::filesystem::recursive_directory_iterator(Chemin("XDG_RUNTIME_DIR")))
      if (e.is_socket()) return !Tube().empty();
    return false;
  }));
  TConsoleEssai& locale = Console(TConsoleEssai::SurTube(Attente.get(), Tube(), Identite("poste1").get()));
  const std::string attendu = "Base en cours de chargement depuis le serveur principal : veuillez réessayer dans quelques instants.";
  EXPECT_EQ(Message([&] { LoguerConsoleSansMotDePasse(locale); }), attendu);
  EXPECT_EQ(Message([&] { LoguerConsole(locale, "admin", "Secret1"); }), attendu);
  ASSERT_EQ(::kill(relais.Pid, SIGTERM), 0);
  EXPECT_EQ(ProcessusLances::Attendre(relais), 0);
}

// The main server publishes its user base: its super-administrator logs in with his password
// through the challenge on the local socket, opens TCP, and a second console logs in over
// TCP with the same account; a wrong password opens nothing.
TEST_F(ConsoleAdministration, LoginParDefiSurLaBaseDuServeurPrincipal)
{
  Principal.AvecBase([](TServeurBaseUtilisateursSimule& B) {
    B.CreerPremierSuperAdministrateur("Martin", "Paul", TypeLoginChiffre::Create("pmartin"), TypeMotDePasseChiffre::Create("Secret1"));
  });
  Principal.PublierBase(Chemin("serveur-principal"));
  ASSERT_TRUE(Simulateur.Demarrer());
  const std::uint16_t portClients = PortLibre(SOCK_STREAM);
  EcrireConfiguration(portClients, true);
  Processus relais = Lancer();
  ASSERT_TRUE(FRelaisSousEssai.AttendrePret());
  ASSERT_TRUE(AttendreQue([&] { return Principal.NbFluxFabriques() > 0 && Accepte(portClients); }))
      << "the relay did not load the main server's base";
  ASSERT_TRUE(AttendreQue([&] { return !Tube().empty(); }));

  TConsoleEssai& locale = Console(TConsoleEssai::SurTube(Attente.get(), Tube(), Identite("poste1").get()));
  EXPECT_EQ(LoguerConsole(locale, "pmartin", "Mauvais1").Message, "AuthentifierUtilisateur vide");
  const TResultatLoginConsole login = LoguerConsole(locale, "pmartin", "Secret1");
  ASSERT_TRUE(login.Reussi) << login.Message;
  EXPECT_FALSE(login.Jeton.EstNul());

  TRef<IServiceASAdministrationDistance> admin = locale.Service<IServiceASAdministrationDistance>();
  const std::uint16_t portAdmin = PortLibre(SOCK_STREAM);
  ASSERT_EQ(Message([&] { locale.Appel(admin, &IServiceASAdministrationDistance::SetParametresAdministration, true, "127.0.0.1", portAdmin); }), "(rien)");
  ASSERT_EQ(Message([&] { locale.Appel(admin, &IServiceASAdministrationDistance::SetListeMasquesIpAutorisees, std::vector<TypeAdresseIP>{TypeAdresseIP("127.0.0.1")}); }), "(rien)");
  TConsoleEssai& distante = Console(TConsoleEssai::SurTcp(Attente.get(), "127.0.0.1", portAdmin, Identite("poste2").get()));
  const TResultatLoginConsole loginTcp = LoguerConsole(distante, "pmartin", "Secret1");
  ASSERT_TRUE(loginTcp.Reussi) << loginTcp.Message;
  EXPECT_NE(loginTcp.Jeton, login.Jeton);
  // The TCP console's session holds the administration right.
  TypeParametresAdministrationDistance p;
  std::vector<TypeAdresseIP> ips;
  std::string message;
  EXPECT_EQ(Message([&] { distante.Appel(distante.Service<IServiceASAdministrationDistance>(), &IServiceASAdministrationDistance::GetParametresAdministration, p, ips, message); }),
            "(rien)");

  // The consoles of this process share one token memory: the local console's token again.
  Memoire->AffecterJeton(login.Jeton);
  locale.Appel(locale.Service<IServiceAdministrationApplicatifServeur>(), &IServiceAdministrationApplicatifServeur::StopperApplication);
  EXPECT_EQ(ProcessusLances::Attendre(relais), 0);
}

// The super-administrator mistypes his password once over TCP, then a guesser who knows
// only his login tries eight passwords from eight addresses: the administrator's right
// password from his address opens his session at once, and from a tenth address or the
// local socket as well, while the guesser's address that insisted is not checked again at
// once, even with the right password.
TEST_F(ConsoleAdministration, DevineurDistantSansEnfermerLAdministrateur)
{
  Principal.AvecBase([](TServeurBaseUtilisateursSimule& B) {
    B.CreerPremierSuperAdministrateur("Martin", "Paul", TypeLoginChiffre::Create("pmartin"), TypeMotDePasseChiffre::Create("Secret1"));
  });
  Principal.PublierBase(Chemin("serveur-principal"));
  ASSERT_TRUE(Simulateur.Demarrer());
  const std::uint16_t portClients = PortLibre(SOCK_STREAM);
  EcrireConfiguration(portClients, true);
  Processus relais = Lancer();
  ASSERT_TRUE(FRelaisSousEssai.AttendrePret());
  ASSERT_TRUE(AttendreQue([&] { return Principal.NbFluxFabriques() > 0 && Accepte(portClients) && !Tube().empty(); }))
      << "the relay did not load the main server's base";
  TConsoleEssai& locale = Console(TConsoleEssai::SurTube(Attente.get(), Tube(), Identite("poste1").get()));
  const TResultatLoginConsole login = LoguerConsole(locale, "pmartin", "Secret1");
  ASSERT_TRUE(login.Reussi) << login.Message;
  const std::uint16_t portAdmin = PortLibre(SOCK_STREAM);
  TRef<IServiceASAdministrationDistance> admin = locale.Service<IServiceASAdministrationDistance>();
  ASSERT_EQ(Message([&] { locale.Appel(admin, &IServiceASAdministrationDistance::SetParametresAdministration, true, "127.0.0.1", portAdmin); }), "(rien)");
  ASSERT_EQ(Message([&] { locale.Appel(admin, &IServiceASAdministrationDistance::SetListeMasquesIpAutorisees, std::vector<TypeAdresseIP>{TypeAdresseIP("127.0.0.0/8")}); }), "(rien)");

  const auto distante = [&](const std::string& APoste, const std::string& ASource) -> TConsoleEssai& {
    return Console(TConsoleEssai::SurTcp(Attente.get(), "127.0.0.1", portAdmin, Identite(APoste).get(), ASource));
  };
  EXPECT_EQ(LoguerConsole(distante("titulaire", "127.0.4.1"), "pmartin", "Mauvais0").Message, "AuthentifierUtilisateur vide");
  for (int i = 1; i <= 8; ++i)
    EXPECT_EQ(LoguerConsole(distante("devin" + std::to_string(i), "127.0.3." + std::to_string(i)), "pmartin", "Mauvais" + std::to_string(i))
                  .Message,
              "AuthentifierUtilisateur vide")
        << i;
  const TResultatLoginConsole titulaire = LoguerConsole(distante("titulaire", "127.0.4.1"), "pmartin", "Secret1");
  EXPECT_TRUE(titulaire.Reussi) << titulaire.Message;
  const TResultatLoginConsole ailleurs = LoguerConsole(distante("titulaire-ailleurs", "127.0.4.2"), "pmartin", "Secret1");
  EXPECT_TRUE(ailleurs.Reussi) << ailleurs.Message;
  EXPECT_TRUE(LoguerConsole(Console(TConsoleEssai::SurTube(Attente.get(), Tube(), Identite("poste1").get())), "pmartin", "Secret1").Reussi);
  // The first guesser's address insists, under other machine identifiers: its three
  // failures hold it (its caller's blacklisting refuses it a ticket, the account would not
  // check its password).
  for (const char* poste : {"devin1-bis", "devin1-ter"})
    EXPECT_EQ(LoguerConsole(distante(poste, "127.0.3.1"), "pmartin", "Mauvais9").Message, "AuthentifierUtilisateur vide") << poste;
  const TResultatLoginConsole encore = LoguerConsole(distante("devin-encore", "127.0.3.1"), "pmartin", "Secret1");
  EXPECT_FALSE(encore.Reussi) << encore.Message;
  const std::string journal = Fichier("JournalOperations.xml");
  EXPECT_NE(journal.find("Compte pmartin : 5 échecs de mot de passe depuis le réseau"), std::string::npos) << journal;

  Memoire->AffecterJeton(login.Jeton);
  locale.Appel(locale.Service<IServiceAdministrationApplicatifServeur>(), &IServiceAdministrationApplicatifServeur::StopperApplication);
  EXPECT_EQ(ProcessusLances::Attendre(relais), 0);
}

// A console connects on the administration listener and waits at its login (its user
// typing), then forty threads from five addresses open connections there, read what comes
// and close them after 50 ms, eighty at once against its cap of 64: the console keeps its
// place, and logs in.
TEST_F(ConsoleAdministration, ConsoleAuLoginMalgreLesConnexionsQuiVontEtViennent)
{
  Principal.AvecBase([](TServeurBaseUtilisateursSimule& B) {
    B.CreerPremierSuperAdministrateur("Martin", "Paul", TypeLoginChiffre::Create("pmartin"), TypeMotDePasseChiffre::Create("Secret1"));
  });
  Principal.PublierBase(Chemin("serveur-principal"));
  ASSERT_TRUE(Simulateur.Demarrer());
  const std::uint16_t portClients = PortLibre(SOCK_STREAM);
  EcrireConfiguration(portClients, true);
  Processus relais = Lancer();
  ASSERT_TRUE(FRelaisSousEssai.AttendrePret());
  ASSERT_TRUE(AttendreQue([&] { return Principal.NbFluxFabriques() > 0 && Accepte(portClients) && !Tube().empty(); }))
      << "the relay did not load the main server's base";
  TConsoleEssai& locale = Console(TConsoleEssai::SurTube(Attente.get(), Tube(), Identite("poste1").get()));
  const TResultatLoginConsole login = LoguerConsole(locale, "pmartin", "Secret1");
  ASSERT_TRUE(login.Reussi) << login.Message;
  const std::uint16_t portAdmin = PortLibre(SOCK_STREAM);
  TRef<IServiceASAdministrationDistance> admin = locale.Service<IServiceASAdministrationDistance>();
  ASSERT_EQ(Message([&] { locale.Appel(admin, &IServiceASAdministrationDistance::SetParametresAdministration, true, "127.0.0.1", portAdmin); }), "(rien)");
  ASSERT_EQ(Message([&] { locale.Appel(admin, &IServiceASAdministrationDistance::SetListeMasquesIpAutorisees, std::vector<TypeAdresseIP>{TypeAdresseIP("127.0.0.0/8")}); }), "(rien)");
  ASSERT_TRUE(AttendreQue([&] { return Accepte(portAdmin); }));

  TConsoleEssai& distante = Console(TConsoleEssai::SurTcp(Attente.get(), "127.0.0.1", portAdmin, Identite("poste2").get()));
  std::atomic<bool> fin{false};
  std::atomic<std::uint64_t> ouvertures{0};
  std::vector<std::thread> vaEtVient;
  // The churn stops on every way out of the test.
  struct TArret
  {
    std::atomic<bool>& Fin;
    std::vector<std::thread>& Fils;
    ~TArret()
    {
      Fin = true;
      for (std::thread& t : Fils)
        if (t.joinable()) t.join();
    }
  } arret{fin, vaEtVient};
  for (int t = 0; t < 40; ++t)
    vaEtVient.emplace_back([&, t] {
      sockaddr_in source{};
      source.sin_family = AF_INET;
      source.sin_addr.s_addr = htonl(0x7F000600u | static_cast<std::uint32_t>(1 + t % 5));
      sockaddr_in cible{};
      cible.sin_family = AF_INET;
      cible.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      cible.sin_port = htons(portAdmin);
      while (!fin)
      {
        // Two at a time each: eighty in all.
        pollfd p[2];
        for (pollfd& c : p)
        {
          c = {::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), POLLIN, 0};
          if (::bind(c.fd, reinterpret_cast<sockaddr*>(&source), sizeof source) == 0 &&
              ::connect(c.fd, reinterpret_cast<sockaddr*>(&cible), sizeof cible) == 0)
            ++ouvertures;
        }
        // Not a wait: the churn's own pace, what the relay sends read for 50 ms.
        char tampon[4096];
        for (const auto jusqua = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
             std::chrono::steady_clock::now() < jusqua && ::poll(p, 2, 10) >= 0;)
          for (pollfd& c : p)
            if ((c.revents & POLLIN) && ::recv(c.fd, tampon, sizeof tampon, MSG_DONTWAIT) <= 0) c.events = 0;
        for (pollfd& c : p) ::close(c.fd);
      }
    });
  // Its user types for a while, the churn going on.
  ASSERT_TRUE(AttendreQue([&] { return ouvertures >= 1000; })) << "the churn did not run";
  const TResultatLoginConsole loginTcp = LoguerConsole(distante, "pmartin", "Secret1");
  EXPECT_TRUE(loginTcp.Reussi) << loginTcp.Message << " after " << ouvertures << " connections";

  Memoire->AffecterJeton(login.Jeton);
  locale.Appel(locale.Service<IServiceAdministrationApplicatifServeur>(), &IServiceAdministrationApplicatifServeur::StopperApplication);
  EXPECT_EQ(ProcessusLances::Attendre(relais), 0);
}

// Open base linked to a main server that publishes it: the administrator of the machine,
// logged in without password on the local socket, creates the first super-administrator
// through the main server's users service.
TEST_F(ConsoleAdministration, PremierSuperAdministrateurCreeParLeServeurPrincipal)
{
  Principal.PublierBase(Chemin("serveur-principal"));
  ASSERT_TRUE(Simulateur.Demarrer());
  const std::uint16_t portClients = PortLibre(SOCK_STREAM);
  EcrireConfiguration(portClients, true);
  Processus relais = Lancer();
  ASSERT_TRUE(FRelaisSousEssai.AttendrePret());
  // In service once the base is read: before, the relay refuses consoles.
  ASSERT_TRUE(AttendreQue([&] { return Principal.NbFluxFabriques() > 0 && Accepte(portClients) && !Tube().empty(); }));
  TConsoleEssai& locale = Console(TConsoleEssai::SurTube(Attente.get(), Tube(), Identite("poste1").get()));
  const TResultatLoginConsole login = LoguerConsoleSansMotDePasse(locale);
  ASSERT_TRUE(login.Reussi) << login.Message;

  EXPECT_EQ(Message([&] {
              locale.Appel(locale.Service<IServiceASGestionUtilisateurs>(), &IServiceASGestionUtilisateurs::CreerPremierSuperAdministrateur, "Martin", "Paul", TypeLoginChiffre::Create("pmartin"), TypeMotDePasseChiffre::Create("Secret1"));
            }),
            "(rien)");
  bool cree = false;
  Principal.AvecBase([&](TServeurBaseUtilisateursSimule& B) {
    for (std::uint32_t n : B.Base().Utilisateurs()->ListeNumeros())
    {
      TypeUtilisateur u;
      B.Base().Utilisateurs()->Lire(n, u);
      cree = cree || (u.Nom == "Martin" && TXiUtilisateur::EstSuperAdministrateur(u));
    }
  });
  EXPECT_TRUE(cree);

  locale.Appel(locale.Service<IServiceAdministrationApplicatifServeur>(), &IServiceAdministrationApplicatifServeur::StopperApplication);
  EXPECT_EQ(ProcessusLances::Attendre(relais), 0);
}

// With automatic reports allowed and the common product options' test address on a local
// nginx (trusted through OpenSSL's SSL_CERT_FILE), the relay's unexpected errors reach the
// journal under "TRACE" and the report page: the main server's refusal of the login gateway,
// which escapes the relay's link cycle, and the test error a console posts as a deferred
// treatment. Then its stop is refused while a client program is logged in, and goes through
// when the console says not to check the clients.
TEST_F(ConsoleAdministration, ErreursRapporteesEtArretRefuseAvecUnClientConnecte)
{
  auto& rapports = essai_rapports::ServeursRapport::Instance();
  if (!rapports.Absent.empty()) GTEST_SKIP() << "Programme " << rapports.Absent << " absent";
  ASSERT_EQ(rapports.Echec, "");
  const std::uint32_t durand = Principal.AjouterCompte("Durand", "durand", "mot de passe");
  Principal.PublierBase(Chemin("serveur-principal"));
  Principal.RefuserProchainePasserelle();
  ASSERT_TRUE(Simulateur.Demarrer());
  const std::uint16_t portClients = PortLibre(SOCK_STREAM);
  EcrireConfiguration(portClients, true);
  const std::string donnees = FRacine + "/XDG_DATA_HOME/Kovalin/";
  Ecrire(donnees + "MIRELTO/FR/config.xcfg",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT><TypeParamRapportErreur ActiveAuto=\"True\"/></ROOT>\n");
  Ecrire(donnees + "Commun/ProxyParDefaut.xcfg",
         "<?xml version=\"1.0\"?><ProxyParDefaut><GenreConfig>1</GenreConfig></ProxyParDefaut>");
  // The options' file in the relay's internal folder, named after the program's path.
  std::string programme = std::filesystem::canonical(KV_PONTERAL).string();
  std::replace(programme.begin(), programme.end(), '/', '#');
  const std::string page = "https://127.0.0.1:" + std::to_string(rapports.PortTls) + "/rapport-erreur.php";
  Ecrire(donnees + "_Interne/Applications/" + programme + "/Options CommunProduits.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Options><Proprietes nom=\"RapportErreurTest\">"
         "<Boolean nom=\"urlactive\" val=\"-1\"/><String nom=\"url\">" + page + "</String></Proprietes></Options>");

  Processus relais = Lancer({"SSL_CERT_FILE=" + rapports.Certificat()});
  ASSERT_TRUE(FRelaisSousEssai.AttendrePret());
  ASSERT_TRUE(AttendreQue([&] { return Principal.PasserelleDeclaree() && Accepte(portClients) && !Tube().empty(); }))
      << "the relay did not declare its gateway once refused";
  const auto rapport = [&](const std::string& ACause) {
    return AttendreQue([&] { return rapports.Journal().find("<CauseTechnique>" + ACause + "</CauseTechnique>") != std::string::npos; });
  };
  EXPECT_TRUE(rapport("Passerelle refusée par le serveur principal simulé")) << rapports.Journal();

  TConsoleEssai& locale = Console(TConsoleEssai::SurTube(Attente.get(), Tube(), Identite("poste1").get()));
  const TResultatLoginConsole login = LoguerConsoleSansMotDePasse(locale);
  ASSERT_TRUE(login.Reussi) << login.Message;
  TRef<IServiceAdministrationApplicatifServeur> application = locale.Service<IServiceAdministrationApplicatifServeur>();
  EXPECT_TRUE(locale.Appel(application, &IServiceAdministrationApplicatifServeur::GetConfigRapportErreur));
  locale.Appel(application, &IServiceAdministrationApplicatifServeur::GenererException);
  EXPECT_TRUE(rapport("Exception de test du rapport d'erreur (MenuKovalin)")) << rapports.Journal();
  const std::string recus = rapports.Journal();
  EXPECT_NE(recus.find("POST /rapport-erreur.php|application/xml; charset=\"utf-8\"|"), std::string::npos) << recus;

  // A client program behind the relay, whose login the main server grants.
  TSimulateurClient client;
  ASSERT_TRUE(client.AttendreQue([&] { return client.Connecter("127.0.0.1", portClients); }, DELAI_MS));
  ASSERT_TRUE(AttendreQue([&] {
    for (const TGUID& g : Simulateur.DeclaresRecus())
      if (g == client.FIdInterlocuteur) return true;
    return false;
  })) << "where the program's declaration stopped: its ident " << client.IdentDirect() << ", open " << client.Ouvert()
      << ", declared to by the relay " << client.Declare() << "; the main server's link open " << Simulateur.LienOuvert()
      << ", declarations received " << Simulateur.NbDeclaresRecus() << "\n"
      << Journaux();
  TLoginRelayeSimule loginClient;
  loginClient.IdInterlocuteur = client.FIdInterlocuteur;
  loginClient.IdentUtilisateur = durand;
  loginClient.Jeton = TKVFactoryGUID::NouveauGUID();
  ASSERT_TRUE(Principal.SignalerLoginClient(loginClient));
  ASSERT_TRUE(AttendreQue([&] { return Fichier("EvenementsTCP.log").find("Login de l'utilisateur Durand") != std::string::npos; }))
      << Fichier("EvenementsTCP.log");

  TRef<IServiceASPublicationZororo> publication = locale.Service<IServiceASPublicationZororo>();
  TypeContexteDesactivation contexte;
  contexte.VerifierClients = true;
  std::string refus;
  try
  {
    locale.Appel(publication, &IServiceASPublicationZororo::ArreterMiseEnService, contexte);
  }
  catch (const EErreurArretMiseEnServiceClientsConnectesUlv& e)
  {
    refus = e.Message();
  }
  EXPECT_EQ(refus, "Un utilisateur est connecté.\r\nConfirmez-vous l'arrêt du relais ?");
  EXPECT_TRUE(Accepte(portClients)) << "a refused stop leaves the clients' port open";
  contexte.VerifierClients = false;
  EXPECT_EQ(Message([&] { locale.Appel(publication, &IServiceASPublicationZororo::ArreterMiseEnService, contexte); }), "(rien)");
  EXPECT_TRUE(AttendreQue([&] { return !Accepte(portClients); }));

  locale.Appel(application, &IServiceAdministrationApplicatifServeur::StopperApplication);
  EXPECT_EQ(ProcessusLances::Attendre(relais), 0);
  // Both errors in the operations journal, under "TRACE".
  std::vector<std::string> traces;
  for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
    if (e.path().filename() == "JournalOperations.xml")
    {
      pugi::xml_document d;
      d.load_string(Lire(e.path()).c_str());
      for (const pugi::xpath_node& n : d.select_nodes("//EVENT[CATEGORIE='TRACE']")) traces.push_back(n.node().child_value("MESSAGE"));
    }
  const auto trace = [&](const std::string& AMessage) {
    return std::find(traces.begin(), traces.end(), AMessage) != traces.end();
  };
  EXPECT_TRUE(trace("EExceptionRendueSerialisable - Passerelle refusée par le serveur principal simulé - ")) << ::testing::PrintToString(traces);
  EXPECT_TRUE(trace("Exception - Exception de test du rapport d'erreur (MenuKovalin) - ")) << ::testing::PrintToString(traces);
}

namespace
{
// Whether a file under ARacine holds ATexte.
bool FichierContient(const std::string& ARacine, const std::string& ATexte)
{
  std::error_code e;
  for (const auto& f : std::filesystem::recursive_directory_iterator(ARacine, e))
    if (f.is_regular_file())
    {
      std::ifstream entree(f.path(), std::ios::binary);
      const std::string contenu((std::istreambuf_iterator<char>(entree)), std::istreambuf_iterator<char>());
      if (contenu.find(ATexte) != std::string::npos) return true;
    }
  return false;
}
}  // namespace

// The relay's own login to the main server, refused: a console of the machine hears it as
// a server message. A wrong fingerprint (the main server finds the password wrong) drops
// the link and the relay no longer wants it; a refused connection keeps both, so the relay
// logs in once the main server lets it; an empty opaque block is no answer at all: no
// message, only the journal's line, and the link stays.
TEST_F(ConsoleAdministration, ConnexionRefuseeDuRelaisEntendueParLaConsole)
{
  const std::string identification =
      "Votre identifiant ou votre mot de passe est incorrect.\r\nPour information, la saisie du mot de passe doit respecter "
      "les minuscules et majuscules.|Accès à la base impossible !|texte";
  const std::string blocVide = "Vous n'êtes temporairement plus autorisé à vous authentifier, veuillez réessayer plus tard.";
  struct
  {
    const char* Nom;
    bool EmpreinteFausse;
    bool BlocVide;
    TypeResultatReponseLogin Resultat;
    std::string Recu;  // empty: none
    bool LienCoupe;
  } const cas[] = {
      {"empreinte fausse", true, false, RRL_LoginOk, identification, true},
      {"connexion refusee", false, false, RRL_ConnexionRefusee, "Vous n'avez pas l'autorisation de vous connecter dans ce mode !||texte",
       false},
      {"bloc vide", false, true, RRL_LoginOk, "", false},
  };
  ASSERT_TRUE(Simulateur.Demarrer());
  for (const auto& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    Principal.DefinirResultatLogin(c.Resultat);
    Principal.DefinirRefusInitialisation(c.BlocVide);
    Principal.RetenirLogin(true);
    const int liens = Principal.NbLiensTermines(), retenus = Principal.NbLoginsRetenus();
    const int initialisations = Principal.NbInitialisations(), logins = Principal.NbLogins();
    EcrireConfiguration(PortLibre(SOCK_STREAM), true,
                        c.EmpreinteFausse ? TypeMotDePasseChiffre::Create(std::string(64, 'A')).EnHexa() : std::string());
    Processus relais = Lancer();
    ASSERT_TRUE(FRelaisSousEssai.AttendrePret());
    // The console listens before the main server answers the relay.
    ASSERT_TRUE(AttendreQue([&] { return !Tube().empty() && Principal.NbLoginsRetenus() > retenus; }));
    TConsoleEssai& console = Console(TConsoleEssai::SurTube(Attente.get(), Tube(), Identite("poste1").get()));
    auto ecoute = NouveauRef<TEcouteMessages>();
    console.Notifications().InvocateurDe<INotificationMessagesServeur>().Abonner(
        static_cast<INotificationMessagesServeur*>(ecoute.get()), false);
    Principal.RetenirLogin(false);
    ASSERT_TRUE(AttendreQue([&] { return Principal.NbInitialisations() > initialisations; }));
    if (c.Recu.empty())
    {
      ASSERT_TRUE(AttendreQue([&] { return FichierContient(FRacine, blocVide); })) << "the refusal is not in the journal";
      EXPECT_FALSE(console.Attendre([&] { return !ecoute->Recus.empty(); }, 1000));
    }
    else
    {
      ASSERT_TRUE(AttendreQue([&] { return !ecoute->Recus.empty(); }));
      EXPECT_EQ(ecoute->Recus.front(), c.Recu);
    }
    if (c.LienCoupe)
    {
      EXPECT_TRUE(AttendreQue([&] { return Principal.NbLiensTermines() > liens; })) << "the link stayed";
      // No longer wanted: no new dialogue.
      EXPECT_FALSE(console.Attendre([&] { return Principal.NbInitialisations() > initialisations + 1; }, 1500));
    }
    else
      EXPECT_FALSE(console.Attendre([&] { return Principal.NbLiensTermines() > liens; }, 1500)) << "the link was dropped";
    if (c.Resultat == RRL_ConnexionRefusee)
    {
      // Still wanted: let in, the relay logs in on the same link.
      Principal.DefinirResultatLogin(RRL_LoginOk);
      EXPECT_TRUE(AttendreQue([&] { return Principal.NbLogins() > logins; })) << "the relay gave up its login";
      EXPECT_EQ(Principal.NbLiensTermines(), liens);
    }
    EXPECT_EQ(logins + (c.Resultat == RRL_ConnexionRefusee ? 1 : 0), Principal.NbLogins());
    Consoles.clear();
    ASSERT_EQ(::kill(relais.Pid, SIGTERM), 0);
    EXPECT_EQ(ProcessusLances::Attendre(relais), 0);
    ASSERT_TRUE(Simulateur.AttendreQue([&] { return !Simulateur.LienOuvert(); }, DELAI_MS));
    Lances.Tuer();
    std::filesystem::remove(Chemin("notify.sock"));
  }
}

// The base the main server publishes, as the relay loads it: its data server, its groups
// and its users are there, so the relay asks for no second data server nor initial user,
// and completes the one row missing, the initial user's membership of the administration
// group on that server, through the main server's assignments service.
TEST_F(ConsoleAdministration, LaBaseChargeeTientLesServeursEtUtilisateursDuServeurPrincipal)
{
  std::uint32_t serveur = 0, superviseur = 0;
  Principal.AvecBase([&](TServeurBaseUtilisateursSimule& B) {
    B.Creer("MonoServeur", false, serveur);
    B.Creer("", "Superviseur", "", TypeLoginChiffre::Create("SPR"),
            {FU_UtilisateurBase, FU_AdministrateurReseau, FU_AdminBasePotentiel, FU_SuperAdministrateur, FU_SPRHistorique},
            superviseur);
  });
  Principal.PublierBase(Chemin("serveur-principal"));
  ASSERT_TRUE(Simulateur.Demarrer());
  EcrireConfiguration(PortLibre(SOCK_STREAM), true);
  Processus relais = Lancer();
  ASSERT_TRUE(FRelaisSousEssai.AttendrePret());
  std::uint32_t affectation = 0;
  const auto affecte = [&] {
    Principal.AvecBase(
        [&](TServeurBaseUtilisateursSimule& B) { affectation = B.Base().Affectations()->NumeroAffectation(superviseur, serveur); });
    return affectation != 0;
  };
  EXPECT_TRUE(AttendreQue(affecte)) << "flux " << Principal.NbFluxFabriques();
  Principal.AvecBase([&](TServeurBaseUtilisateursSimule& B) {
    EXPECT_EQ(B.Base().ServeursDonnees()->NombreArticles(), 1);
    int initiaux = 0;
    for (std::uint32_t n : B.Base().Utilisateurs()->ListeNumeros())
    {
      TypeUtilisateur u;
      B.Base().Utilisateurs()->Lire(n, u);
      initiaux += u.FonctionsUtilisateur.Contient(FU_SPRHistorique) ? 1 : 0;
    }
    EXPECT_EQ(initiaux, 1);
    TypeAffectationUtilisateur a;
    ASSERT_TRUE(B.Base().Affectations()->Lire(affectation, a));
    TypeGroupeUtilisateurs g;
    ASSERT_TRUE(B.Base().Groupes()->Lire(a.NumeroGroupeUtilisateurs, g));
    EXPECT_EQ(g.Autorisations, GA_Admin);
  });
  ASSERT_EQ(::kill(relais.Pid, SIGTERM), 0);
  EXPECT_EQ(ProcessusLances::Attendre(relais), 0);
}

// A main server whose base lacks the rows every base holds: once it has read the base, the
// relay asks the main server's services for its data server and its initial user.
TEST_F(ConsoleAdministration, ArticlesInitiauxDemandesAuServeurPrincipal)
{
  Principal.PublierBase(Chemin("serveur-principal"));
  ASSERT_TRUE(Simulateur.Demarrer());
  EcrireConfiguration(PortLibre(SOCK_STREAM), true);
  Processus relais = Lancer();
  ASSERT_TRUE(FRelaisSousEssai.AttendrePret());
  std::uint32_t serveur = 0, superviseur = 0;
  const auto lire = [&] {
    Principal.AvecBase([&](TServeurBaseUtilisateursSimule& B) {
      serveur = B.Base().ServeursDonnees()->ChercherParNomSysteme("MonoServeur");
      superviseur = B.Base().Utilisateurs()->PremierUtilisateurAvecFonction(FU_SPRHistorique);
    });
    return serveur != 0 && superviseur != 0;
  };
  EXPECT_TRUE(AttendreQue(lire)) << "serveur " << serveur << ", superviseur " << superviseur;
  Principal.AvecBase([&](TServeurBaseUtilisateursSimule& B) {
    TypeUtilisateur u;
    ASSERT_TRUE(B.Base().Utilisateurs()->Lire(superviseur, u));
    EXPECT_EQ(u.Nom, "Superviseur");
    EXPECT_EQ(B.Base().Utilisateurs()->NumeroDepuisLoginEnClair("SPR"), superviseur);
  });
  ASSERT_EQ(::kill(relais.Pid, SIGTERM), 0);
  EXPECT_EQ(ProcessusLances::Attendre(relais), 0);
}

// A program behind the relay whose login the main server granted counts as a connected
// user: the console's stop of the client port, asked to check for users, is refused with
// that count; once the program has left, the same stop goes through.
TEST_F(ConsoleAdministration, UnProgrammeLogueRetientLArretJusquASonDepart)
{
  const std::uint32_t durand = Principal.AjouterCompte("Durand", "durand", "mot de passe");
  Principal.PublierBase(Chemin("serveur-principal"));
  ASSERT_TRUE(Simulateur.Demarrer());
  const std::uint16_t portClients = PortLibre(SOCK_STREAM);
  EcrireConfiguration(portClients, true);
  Processus relais = Lancer();
  ASSERT_TRUE(FRelaisSousEssai.AttendrePret());
  ASSERT_TRUE(AttendreQue([&] { return Principal.PasserelleDeclaree() && Accepte(portClients) && !Tube().empty(); }));
  TConsoleEssai& locale = Console(TConsoleEssai::SurTube(Attente.get(), Tube(), Identite("poste1").get()));
  const TResultatLoginConsole login = LoguerConsoleSansMotDePasse(locale);
  ASSERT_TRUE(login.Reussi) << login.Message;

  // The program knows the relay's endpoint under an image: its identifier on the relay.
  TSimulateurClient programme;
  programme.FIdInterlocuteur = TKVFactoryGUID::NouveauGUID();
  programme.FImageRelais = true;
  programme.FIdImageRelais = TKVFactoryGUID::NouveauGUID();
  const auto dans = [](const std::vector<TGUID>& AListe, const TGUID& AId) {
    return std::find(AListe.begin(), AListe.end(), AId) != AListe.end();
  };
  ASSERT_TRUE(AttendreQue([&] { return programme.Connecter("127.0.0.1", portClients); }));
  ASSERT_TRUE(AttendreQue([&] { return dans(Simulateur.DeclaresRecus(), programme.FIdInterlocuteur); }));
  TLoginRelayeSimule rapport;
  rapport.IdInterlocuteur = programme.FIdImageRelais;
  rapport.IdentUtilisateur = durand;
  rapport.Jeton = TKVFactoryGUID::NouveauGUID();
  ASSERT_TRUE(Principal.SignalerLoginClient(rapport));

  TRef<IServiceASPublicationZororo> publication = locale.Service<IServiceASPublicationZororo>();
  ASSERT_TRUE(publication);
  TypeContexteDesactivation verifier;
  verifier.VerifierClients = true;
  ASSERT_TRUE(AttendreQue([&] { return Fichier("EvenementsTCP.log").find("Login de l'utilisateur Durand") != std::string::npos; }));
  const std::string refus = Message([&] { locale.Appel(publication, &IServiceASPublicationZororo::ArreterMiseEnService, verifier); });
  EXPECT_NE(refus.find("Un utilisateur est connecté."), std::string::npos) << refus;
  EXPECT_TRUE(Accepte(portClients));

  programme.Fermer();
  ASSERT_TRUE(AttendreQue([&] { return dans(Simulateur.RetraitsRecus(), programme.FIdInterlocuteur); }));
  EXPECT_EQ(Message([&] { locale.Appel(publication, &IServiceASPublicationZororo::ArreterMiseEnService, verifier); }), "(rien)");
  EXPECT_TRUE(AttendreQue([&] { return !Accepte(portClients); }));

  locale.Appel(locale.Service<IServiceAdministrationApplicatifServeur>(), &IServiceAdministrationApplicatifServeur::StopperApplication);
  EXPECT_EQ(ProcessusLances::Attendre(relais), 0);
}
