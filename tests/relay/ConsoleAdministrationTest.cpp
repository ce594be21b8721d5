// The test console against `ponteral -svc`: the login on the administration channel and
// what a logged-in console then does, the refusals of callers without a session.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <pugixml.hpp>

#include "framework/application/ImplInformationApplication.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "platform/core/BoucleEvenements.h"
#include "relay/ServiceASConnexionServeurSecondaire.h"
#include "relay/login/I_ServiceASAuthentification.h"
#include "relay/remoteadmin/AdminZororoPublication.h"
#include "relay/remoteadmin/OptionsDynamiquesServeur.h"
#include "relay/remoteadmin/ParametresAdministrationDistance.h"
#include "relay/remoteadmin/ServiceAdministrationApplicatifServeur.h"
#include "relay/security/UtilitaireInfoProtection.h"
#include "relay/users/ImplServiceASGestionUtilisateurs.h"
#include "relay/users/Utilisateurs.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/framework/application/ProcessusLance.h"
#include "tests/framework/application/SocketNotification.h"
#include "tools/LiaisonSimulee.h"
#include "tests/relay/login/PosteConsoleEssai.h"
#include "tools/ConsoleEssai.h"
#include "tools/EcouteSystemeFichiersEssai.h"
#include "tools/LoginConsoleEssai.h"
#include "tools/ServeurBaseUtilisateursSimule.h"
#include "tools/ServeurPrincipalSimule.h"
#include "tools/SimulateurServeurPrincipal.h"

using namespace essai;

namespace
{
constexpr std::int64_t DELAI_MS = 10000;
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
  Processus Lancer()
  {
    std::vector<std::string> env = ProcessusLances::EnvironnementIsole(FRacine);
    env.push_back("NOTIFY_SOCKET=" + Chemin("notify.sock"));
    return Lances.Lancer({KV_PONTERAL, "-svc"}, std::move(env), false);
  }
  // Clients on loopback at APortClients. Linked: to the simulated main server with the
  // relay's account there (it listens for clients once logged in); otherwise no main server.
  void EcrireConfiguration(std::uint16_t APortClients, bool ALie)
  {
    std::string lien = "<ADRESSEIPSERVEUR></ADRESSEIPSERVEUR><PORTTCPSERVEUR>0</PORTTCPSERVEUR>";
    if (ALie)
    {
      const std::uint32_t compte = Principal.AjouterCompte("Relais", "relais.zororo", "secret du relais");
      lien = "<ADRESSEIPSERVEUR>127.0.0.1</ADRESSEIPSERVEUR><PORTTCPSERVEUR>" + std::to_string(Simulateur.Port()) +
             "</PORTTCPSERVEUR><LOGIN>" + TypeLoginChiffre::Create("relais.zororo").EnHexa() + "</LOGIN><EMPREINTENUMERIQUE>" +
             Principal.Empreinte(compte).EnHexa() + "</EMPREINTENUMERIQUE>";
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
  std::string Fichier(const std::string& ANom)
  {
    std::string chemin;
    for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
      if (e.path().filename() == ANom && (chemin.empty() || e.path().string().size() < chemin.size())) chemin = e.path();
    return chemin.empty() ? std::string() : Lire(chemin);
  }
  // The local socket's name, from the machine's list of administrable servers.
  std::string Tube()
  {
    const std::string liste = Fichier("ListeServeursAdministrables.xml");
    pugi::xml_document document;
    if (!document.load_string(liste.c_str())) return {};
    return document.child("ROOT").child("SERVEURS").child("SERVEUR").child_value("NOMTUBENOMME");
  }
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
  bool AttendreQue(const std::function<bool()>& APredicat)
  {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(DELAI_MS);
    while (!APredicat() && std::chrono::steady_clock::now() < fin) AttendreAvecDelai(Attente.get(), 20);
    return APredicat();
  }

  std::unique_ptr<IBoucleEvenements> Boucle;
  TRef<IAttente> Attente;
  TRef<TMemorisationJetonLogin> Memoire;
  TRef<TInformationApplication> Information;
  TSimulateurServeurPrincipal Simulateur;
  TServeurPrincipalSimule Principal{Simulateur};
  ProcessusLances Lances;
  std::vector<std::unique_ptr<TConsoleEssai>> Consoles;
};
}  // namespace

// A base without super-administrator: the console of the machine logs in without
// password, opens TCP, changes the relay's settings,
// renames the relay for the other consoles and stops it; over TCP no session opens.
TEST_F(ConsoleAdministration, BaseOuverteDepuisLaMachine)
{
  const std::uint16_t portClients = PortLibre(SOCK_STREAM);
  EcrireConfiguration(portClients, false);
  SocketNotification gestionnaire(Chemin("notify.sock"));
  Processus relais = Lancer();
  ASSERT_NE(gestionnaire.RecevoirJusqua("READY=1"), "");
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
  // Never logged in: even the methods without token are refused.
  EXPECT_EQ(Message([&] { admin->GetParametresAdministration(p, ips, message); }), RefusAnonyme);
  EXPECT_EQ(locale.Service<IServiceASAuthentification>()->BaseUtilisateursPrete(), EBUP_NonConnecte);

  const TResultatLoginConsole login = LoguerConsoleSansMotDePasse(locale);
  ASSERT_TRUE(login.Reussi) << login.Message;
  EXPECT_FALSE(login.Jeton.EstNul());

  // The main server's address, saved trimmed.
  locale.Service<IServiceASConnexionServeurSecondaire>()->SetAdresseIpServeur("  127.0.0.9  ");
  EXPECT_NE(Fichier("config.xcfg").find("<ADRESSEIPSERVEUR>127.0.0.9</ADRESSEIPSERVEUR>"), std::string::npos)
      << Fichier("config.xcfg");

  // The first super-administrator: the anonymous administrator's call passes the channel's
  // check and reaches the user base, which needs the main server for it (none here).
  TRef<IServiceASGestionUtilisateurs> utilisateurs = locale.Service<IServiceASGestionUtilisateurs>();
  ASSERT_TRUE(utilisateurs);
  const std::string creation = Message([&] {
    utilisateurs->CreerPremierSuperAdministrateur("Martin", "Paul", TypeLoginChiffre::Create("pmartin"),
                                                  TypeMotDePasseChiffre::Create("Secret1"));
  });
  EXPECT_NE(creation, RefusAnonyme);
  EXPECT_NE(creation, "Droits insuffisants");

  // TCP on a free port, loopback allowed; saved.
  const std::uint16_t portAdmin = PortLibre(SOCK_STREAM);
  admin->SetListeMasquesIpAutorisees({TypeAdresseIP("127.0.0.1")});
  admin->SetParametresAdministration(true, "127.0.0.1", portAdmin);
  const std::string parametres = Fichier("ponteral.xcfg");
  EXPECT_NE(parametres.find("<PORTTCP>" + std::to_string(portAdmin) + "</PORTTCP>"), std::string::npos) << parametres;
  EXPECT_NE(parametres.find("<ADRESSESAUTORISEES>127.0.0.1</ADRESSESAUTORISEES>"), std::string::npos) << parametres;

  // A console over TCP: no password-less session there, and nothing without one.
  TConsoleEssai& distante = Console(TConsoleEssai::SurTcp(Attente.get(), "127.0.0.1", portAdmin, Identite("poste2").get()));
  TBytes bloc;
  EXPECT_TRUE(distante.Service<IServiceASAuthentification>()->AuthentificationNecessaire(false, bloc).empty());
  EXPECT_TRUE(bloc.empty());
  EXPECT_EQ(LoguerConsoleSansMotDePasse(distante).Message, "AuthentificationNecessaire vide");
  // A method without token from an endpoint never logged in; the stored login stays.
  const std::string avant = Fichier("config.xcfg");
  EXPECT_EQ(Message([&] {
              distante.Service<IServiceASConnexionServeurSecondaire>()->SeConnecterAuServeur(TypeLoginChiffre::Create("x"),
                                                                                           TypeMotDePasseChiffre::Create("y"));
            }),
            RefusAnonyme);
  EXPECT_EQ(Fichier("config.xcfg"), avant);
  // The token of the local console, sent from another endpoint.
  EXPECT_NE(Message([&] { distante.Service<IServiceASAdministrationDistance>()->SetParametresAdministration(false, "", 0); }),
            "(rien)");
  auto ecoute = NouveauRef<TEcouteLibelles>();
  distante.Notifications().InvocateurDe<INotifieurCSAdministrationApplicatifServeur>().Abonner(
      static_cast<INotifieurCSAdministrationApplicatifServeur*>(ecoute.get()), false);


  // New labels reach the other console.
  locale.Service<IServiceAdministrationApplicatifServeur>()->AffecterLibelles("Relais B", "Salle 4");
  EXPECT_TRUE(AttendreQue([&] { return !ecoute->Recus.empty(); }));
  EXPECT_EQ(ecoute->Recus, (std::vector<std::string>{"Relais B|Salle 4"}));

  locale.Service<IServiceAdministrationApplicatifServeur>()->StopperApplication();
  EXPECT_EQ(ProcessusLances::Attendre(relais), 0);
}

// Linked and logged in to the main server, the relay listens for client programs; the
// console of the machine stops the client port and puts it back, each with its journal entry.
TEST_F(ConsoleAdministration, PortClientsArreteEtRemisEnService)
{
  ASSERT_TRUE(Simulateur.Demarrer());
  const std::uint16_t portClients = PortLibre(SOCK_STREAM);
  EcrireConfiguration(portClients, true);
  SocketNotification gestionnaire(Chemin("notify.sock"));
  Processus relais = Lancer();
  ASSERT_NE(gestionnaire.RecevoirJusqua("READY=1"), "");
  ASSERT_TRUE(AttendreQue([&] { return Accepte(portClients); })) << "the relay did not listen once logged in";
  ASSERT_TRUE(AttendreQue([&] { return !Tube().empty(); }));
  TConsoleEssai& locale = Console(TConsoleEssai::SurTube(Attente.get(), Tube(), Identite("poste1").get()));
  const TResultatLoginConsole login = LoguerConsoleSansMotDePasse(locale);
  ASSERT_TRUE(login.Reussi) << login.Message;

  TRef<IServiceASPublicationZororo> publication = locale.Service<IServiceASPublicationZororo>();
  ASSERT_TRUE(publication);
  publication->ArreterMiseEnService(TypeContexteDesactivation{});
  EXPECT_TRUE(AttendreQue([&] { return !Accepte(portClients); }));
  publication->MettreEnService(TypeContexteActivation{});
  EXPECT_TRUE(AttendreQue([&] { return Accepte(portClients); }));

  locale.Service<IServiceAdministrationApplicatifServeur>()->StopperApplication();
  EXPECT_EQ(ProcessusLances::Attendre(relais), 0);
  std::string journal;
  for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
    if (e.path().filename() == "JournalOperations.xml") journal += Lire(e.path());
  const auto arret = journal.find("<MESSAGE>Arrêt de la mise en service du Zororo</MESSAGE>");
  ASSERT_NE(arret, std::string::npos) << journal;
  EXPECT_NE(journal.find("<MESSAGE>Mise en service du Zororo</MESSAGE>", arret), std::string::npos) << journal;
}

// The dynamic options and the file system of the running relay, through the console of the
// machine: the file system's root is the relay's data folder, nothing outside it is reached.
TEST_F(ConsoleAdministration, OptionsEtSystemeDeFichiersDuRelais)
{
  const std::uint16_t portClients = PortLibre(SOCK_STREAM);
  EcrireConfiguration(portClients, false);
  SocketNotification gestionnaire(Chemin("notify.sock"));
  Processus relais = Lancer();
  ASSERT_NE(gestionnaire.RecevoirJusqua("READY=1"), "");
  ASSERT_TRUE(AttendreQue([&] {
    for (const auto& e : std::filesystem::recursive_directory_iterator(Chemin("XDG_RUNTIME_DIR")))
      if (e.is_socket()) return !Tube().empty();
    return false;
  }));
  TConsoleEssai& locale = Console(TConsoleEssai::SurTube(Attente.get(), Tube(), Identite("poste1").get()));
  ASSERT_TRUE(LoguerConsoleSansMotDePasse(locale).Reussi);

  const std::string options = locale.Service<IServiceASOptionsDynamiquesServeur>()->GetFluxXML();
  EXPECT_NE(options.find("<optionsdyn nom=\"Options CommunProduits\">"), std::string::npos) << options;
  EXPECT_NE(options.find("<optionsdyn nom=\"Options Librairies\">"), std::string::npos) << options;

  auto ecoute = NouveauRef<TEcouteSystemeFichiers>();
  locale.Notifications().InvocateurDe<IServiceNotifSystemeFichierADistance>().Abonner(
      static_cast<IServiceNotifSystemeFichierADistance*>(ecoute.get()), false);
  TRef<IServiceNotifSystemeFichierADistance> fichiers = locale.Service<IServiceNotifSystemeFichierADistance>();
  ASSERT_TRUE(fichiers);
  const auto demander = [&](const std::function<void(const TGUID&)>& ADemande) {
    const TGUID id = TKVFactoryGUID::NouveauGUID();
    ADemande(id);
    EXPECT_TRUE(AttendreQue([&] { return ecoute->Recus.count(id) != 0; }));
    return ecoute->Recus[id];
  };
  const auto infos = demander([&](const TGUID& I) { fichiers->GetInfosServeurAsync("", I); });
  ASSERT_EQ(infos.Disques.size(), 1u);
  const std::string racine = infos.Disques[0].Chemin;
  EXPECT_EQ(racine.rfind(Chemin("XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/"), 0), 0u) << racine;
  EXPECT_TRUE(std::filesystem::is_directory(racine + "/Journaux")) << racine;

  const std::string texte = "écrit par la console";
  auto r = demander([&](const TGUID& I) {
    fichiers->EnregistrerContenuFichierAsync("", I, racine + "/Essais/note.txt", TBytes(texte.begin(), texte.end()));
  });
  EXPECT_TRUE(r.Booleen);
  EXPECT_EQ(Lire(racine + "/Essais/note.txt"), texte);
  r = demander([&](const TGUID& I) { fichiers->GetRepertoiresFilsAsync("", I, racine, false); });
  EXPECT_NE(std::find(r.Noms.begin(), r.Noms.end(), racine + "/Essais"), r.Noms.end());
  r = demander([&](const TGUID& I) { fichiers->RecupererContenuFichierAsync("", I, Chemin("XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg")); });
  EXPECT_EQ(r.Operation, "SurException");
  r = demander([&](const TGUID& I) { fichiers->RecupererContenuFichierAsync("", I, racine + "/../../../../FR/config.xcfg"); });
  EXPECT_EQ(r.Operation, "SurException");
  locale.Notifications().InvocateurDe<IServiceNotifSystemeFichierADistance>().Desabonner(
      static_cast<IServiceNotifSystemeFichierADistance*>(ecoute.get()));
  locale.Service<IServiceAdministrationApplicatifServeur>()->StopperApplication();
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
  SocketNotification gestionnaire(Chemin("notify.sock"));
  Processus relais = Lancer();
  ASSERT_NE(gestionnaire.RecevoirJusqua("READY=1"), "");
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
  ASSERT_EQ(Message([&] { admin->SetParametresAdministration(true, "127.0.0.1", portAdmin); }), "(rien)");
  ASSERT_EQ(Message([&] { admin->SetListeMasquesIpAutorisees({TypeAdresseIP("127.0.0.1")}); }), "(rien)");
  TConsoleEssai& distante = Console(TConsoleEssai::SurTcp(Attente.get(), "127.0.0.1", portAdmin, Identite("poste2").get()));
  const TResultatLoginConsole loginTcp = LoguerConsole(distante, "pmartin", "Secret1");
  ASSERT_TRUE(loginTcp.Reussi) << loginTcp.Message;
  EXPECT_NE(loginTcp.Jeton, login.Jeton);
  // The TCP console's session holds the administration right.
  TypeParametresAdministrationDistance p;
  std::vector<TypeAdresseIP> ips;
  std::string message;
  EXPECT_EQ(Message([&] { distante.Service<IServiceASAdministrationDistance>()->GetParametresAdministration(p, ips, message); }),
            "(rien)");

  // The consoles of this process share one token memory: the local console's token again.
  Memoire->AffecterJeton(login.Jeton);
  locale.Service<IServiceAdministrationApplicatifServeur>()->StopperApplication();
  EXPECT_EQ(ProcessusLances::Attendre(relais), 0);
}

// Open base linked to a main server that publishes it: the administrator of the machine,
// logged in without password on the local socket, creates the first super-administrator
// through the main server's users service.
TEST_F(ConsoleAdministration, PremierSuperAdministrateurCreeParLeServeurPrincipal)
{
  Principal.PublierBase(Chemin("serveur-principal"));
  ASSERT_TRUE(Simulateur.Demarrer());
  EcrireConfiguration(PortLibre(SOCK_STREAM), true);
  SocketNotification gestionnaire(Chemin("notify.sock"));
  Processus relais = Lancer();
  ASSERT_NE(gestionnaire.RecevoirJusqua("READY=1"), "");
  ASSERT_TRUE(AttendreQue([&] { return Principal.NbFluxFabriques() > 0 && !Tube().empty(); }));
  TConsoleEssai& locale = Console(TConsoleEssai::SurTube(Attente.get(), Tube(), Identite("poste1").get()));
  const TResultatLoginConsole login = LoguerConsoleSansMotDePasse(locale);
  ASSERT_TRUE(login.Reussi) << login.Message;

  EXPECT_EQ(Message([&] {
              locale.Service<IServiceASGestionUtilisateurs>()->CreerPremierSuperAdministrateur(
                  "Martin", "Paul", TypeLoginChiffre::Create("pmartin"), TypeMotDePasseChiffre::Create("Secret1"));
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

  locale.Service<IServiceAdministrationApplicatifServeur>()->StopperApplication();
  EXPECT_EQ(ProcessusLances::Attendre(relais), 0);
}
