// End to end: `ponteral -svc` in an isolated HOME and the console's own administered-server
// entity, lock and login road in this process. The relay is found in the machine's list
// (by the test, or by the manager of administered servers in local mode), the entity
// connects locked, the login unlocks it, a lock asks again, a restart of the relay
// reconnects locked; "AdminDistance" reaches it over TCP. Stand-ins on the socket path: a
// listener of another account, a server sending messages and progress around the login, a
// server whose proven answer is under another key.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <pugixml.hpp>

#include "console/framework/InformationApplicationConsole.h"
#include "console/servers/GestionASMessagesServeur.h"
#include "console/servers/GestionServeursAdministres.h"
#include "console/servers/GestionSignalementServeursAdministrables.h"
#include "framework/application/ImplDossierSpecial.h"
#include "framework/application/PersistanceInfosServeursAdministres.h"
#include "console/servers/DlgVerificationMDP.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVEditMask.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/servers/GestionServeurAdministreSignale.h"
#include "console/servers/VerrouillageAdminAS.h"
#include "console/ui/menus/GroupesOngletsAffichages.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/errors/TraitementDiffere.h"
#include "framework/security/UtilitaireInfoProtection.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/security/ChiffreursDefiLogin.h"
#include "framework/security/I_ServiceASAuthentification.h"
#include "framework/transport/Chiffrement.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/gui/BoucleQt.h"
// --- journal du relais, de bout en bout (begin): includes
#include <QTest>
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/servers/AffichageAS.h"
#include "console/servers/BarreServeursAdministrables.h"
#include "console/servers/FormePrincipaleAdminServeur.h"
#include "console/servers/FrameJournalDesEvenementsAS.h"
#include "console/servers/GestionServeurAdministrePonteral.h"
#include "framework/administration/I_ServiceSecuriteServeurTCP.h"
#include "console/ui/controls/KVImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
// --- journal du relais, de bout en bout (end): includes
#include "tests/console/servers/ServeurAdministreEssai.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/framework/application/ProcessusLance.h"
#include "tests/framework/application/SocketNotification.h"
#include "tools/PortLibre.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/relay/login/PosteConsoleEssai.h"
#include "tests/support/ConsoleContreRelais.h"
#include "tools/ServeurBaseUtilisateursSimule.h"
// --- recherche UDP (begin): includes
#include "console/servers/RechercheServeurParUDP.h"
#include "framework/transport/UtilitairesWinsock.h"
// --- recherche UDP (end): includes
#include "tools/ServeurPrincipalSimule.h"
#include "tools/SimulateurServeurPrincipal.h"

namespace console_relais_test
{
constexpr std::int64_t DELAI_MS = essai::DELAI_CONSOLE_MS;

// The relay as the console administers it, with the real unlock.
using RelaisAdministre = essai::RelaisAdministreEssai;

class ConsoleRelais : public essai::ConsoleContreRelais
{
protected:
  void SetUp() override
  {
    essai::ConsoleContreRelais::SetUp();
    // Any login dialog fails the silent cases; the password cases set their own.
    TDlgVerificationMDP::SetObservateurOuverture([this](TDlgVerificationMDP* D) {
      ++Dialogues;
      QTimer::singleShot(0, D, [D] { D->BtnCancel()->click(); });
    });
  }
  void TearDown() override
  {
    Gestion = nullptr;
    Relais = nullptr;
    essai::ConsoleContreRelais::TearDown();
  }
  // Without ALie no main server: the relay's base has no super-administrator. With it, the
  // simulated main server with the relay's account there, whose base the relay loads.
  void EcrireConfiguration(bool ALie = false)
  {
    std::string lien = "<ADRESSEIPSERVEUR></ADRESSEIPSERVEUR><PORTTCPSERVEUR>0</PORTTCPSERVEUR>";
    if (ALie)
    {
      const std::uint32_t compte = Principal.AjouterCompte("Relais", "relais.zororo", "secret du relais");
      lien = "<ADRESSEIPSERVEUR>127.0.0.1</ADRESSEIPSERVEUR><PORTTCPSERVEUR>" + std::to_string(Simulateur.Port()) +
             "</PORTTCPSERVEUR><LOGIN>" + TypeLoginChiffre::Create("relais.zororo").EnHexa() + "</LOGIN><EMPREINTENUMERIQUE>" +
             Principal.Empreinte(compte).EnHexa() + "</EMPREINTENUMERIQUE>";
    }
    EcrireConfigurationMachine(lien);
  }
  // Opens the relay's remote administration over TCP to loopback, in the file named after the
  // program that the relay's first start wrote in its instance's folder; then restarts it.
  void ActiverAdministrationTcp()
  {
    const std::string chemin = Ponteral.CheminParametres();
    ASSERT_FALSE(chemin.empty()) << "the relay wrote no settings of its own";
    Ecrire(chemin, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT><PARAMETRESADMINISTRATIONADISTANCE VERSION=\"1\"><NOM>Relais</NOM>"
                   "<DESCRIPTIF/><TCPACTIF>true</TCPACTIF><ADRESSEECOUTE>127.0.0.1</ADRESSEECOUTE><PORTTCP>" +
                       std::to_string(PortAdministration = outils::PortLibre()) +
                       "</PORTTCP><ADRESSESAUTORISEES>127.0.0.1</ADRESSESAUTORISEES></PARAMETRESADMINISTRATIONADISTANCE></ROOT>\n");
    Lances.Tuer();
    LancerRelais();
  }
  TRef<RelaisAdministre> CreerRelais(const std::string& ATube)
  {
    return CreerRelais(NouveauRef<TInstanciateurPointDAttacheTubeNomme>(ATube).get());
  }
  TRef<RelaisAdministre> CreerRelais(IInstanciateurPointDAttache* APoint, const std::string& AGuid = {})
  {
    TPosteEssai poste("poste1");
    TRef<IInformationApplication> console = CreerInformationApplicationConsole();
    auto r = NouveauRef<RelaisAdministre>(APoint, AGuid, Verrou.get(), Traitements.get(), console.get(), nullptr, "IconeZororo",
                                          "IconeZororo64", GAI_Zororo, Attente.get(),
                                          TUtilitaireInfoProtection::ConstruireInfoStd(console.get(), poste).get());
    r->SetHorloge([this] { return TickCountActuel() + Decalage; });
    Verrou->SetEntiteActive(r.get());
    return r;
  }

  TRef<RelaisAdministre> Relais;
  TSimulateurServeurPrincipal Simulateur;
  TServeurPrincipalSimule Principal{Simulateur};
  std::int64_t Decalage = 0;
  std::uint16_t PortAdministration = 0;  // the relay's remote administration over TCP
  TRef<TGestionServeursAdministres> Gestion;  // the manager of administered servers, when the case has one
  int Terminaisons = 0;
};

// The console's manager of administered servers, creating the test's relay entities.
class InstanciateurRelais : public TObjetInterfacable, public virtual IInstanciateurGestionServeurAdministre
{
  KV_CLASSE(InstanciateurRelais, TObjetInterfacable)
  KV_INTERFACES(IInstanciateurGestionServeurAdministre)
public:
  explicit InstanciateurRelais(std::function<TRef<RelaisAdministre>(IInstanciateurPointDAttache*, const std::string&)> ACreer)
      : TObjetInterfacable(true), FCreer(std::move(ACreer))
  {
  }
  TRef<TGestionServeurAdministreSignale> Instancier(IInstanciateurPointDAttache* APoint, const std::string& AGuid) override
  {
    return TRef<TGestionServeurAdministreSignale>(FCreer(APoint, AGuid).get());
  }

private:
  std::function<TRef<RelaisAdministre>(IInstanciateurPointDAttache*, const std::string&)> FCreer;
};
KV_CLASSE_IMPL(InstanciateurRelais)

// Builds the manager as the console does, in the mode AInfos gives, and starts it.
TRef<TGestionServeursAdministres> DemarrerGestion(const std::string& ARacine,
                                                  const TypeInfosAdministrationADistance& AInfos,
                                                  std::function<TRef<RelaisAdministre>(IInstanciateurPointDAttache*, const std::string&)> ACreer,
                                                  IGestionTraitementDiffere* ATraitements, IAttente* AAttente, int& ATerminaisons)
{
  TRef<IInformationApplication> console = CreerInformationApplicationConsole();
  auto dossiers = NouveauRef<TDossierSpecial>(console.get(), nullptr, nullptr);
  auto gestion = NouveauRef<TGestionServeursAdministres>(NouveauRef<InstanciateurRelais>(std::move(ACreer)).get(), "annonces",
                                                         "Ajouter un relais ...", "", "", "", AInfos, nullptr, ATraitements,
                                                         console.get(), AAttente, dossiers.get(), nullptr);
  TGestionServeursAdministres::TypeActionsSysteme actions;
  actions.ServiceInstalle = [](const std::string&) { return false; };
  actions.SupprimerService = [](const std::string&) {};
  actions.TerminerApplication = [&ATerminaisons] { ++ATerminaisons; };
  gestion->DefinirActionsSysteme(std::move(actions));
  // No relay run as a system service on the test's machine is read.
  gestion->DefinirDossiersServiceMachine({ARacine + "/service/var-lib", ARacine + "/service/run"});
  gestion->Demarrer(nullptr);
  return gestion;
}

// A base without administrator: the console of the machine is let in without a password.
TEST_F(ConsoleRelais, BaseSansAdministrateurDeverrouilleeSansMotDePasse)
{
  EcrireConfiguration();
  LancerRelais();
  ASSERT_TRUE(Attendre([&] { return !Tube().empty(); })) << "no entry in the machine's list";
  Relais = CreerRelais(Tube());
  Relais->TenterConnexion();
  // Connected once the server's administration endpoint has come (the channel opens first).
  ASSERT_TRUE(Attendre([&] { return Relais->InterlocuteurServeur() != nullptr; })) << Relais->DerniereErreur();
  EXPECT_TRUE(Relais->Verrouille()) << "locked at connection";
  EXPECT_TRUE(Verrou->EstVerrouille());

  ASSERT_TRUE(Deverrouiller(*Relais));
  EXPECT_FALSE(Relais->Verrouille());
  EXPECT_EQ(Dialogues, 0) << "no password asked";
  EXPECT_FALSE(Relais->MemorisationJeton()->GetJeton().EstNul()) << "the relay opened a session";

  // The console locks: the next unlock goes to the server again.
  Verrou->SetVerrouille(true);
  EXPECT_TRUE(Relais->Verrouille());
  EXPECT_TRUE(Deverrouiller(*Relais));
  EXPECT_FALSE(Relais->Verrouille());

  // The relay restarts: the entity sees it go, then reconnects within the 4 s period, locked.
  Lances.Tuer();
  ASSERT_TRUE(Attendre([&] { return Relais->InterlocuteurServeur() == nullptr; }));
  EXPECT_FALSE(Relais->Verrouille()) << "a closed connection clears the flag";
  LancerRelais();
  ASSERT_TRUE(Attendre([&] {
    Decalage += 100;  // the reconnection period goes by on the entity's clock
    return Relais->InterlocuteurServeur() != nullptr;
  }));
  EXPECT_TRUE(Relais->Verrouille());
}

// As consoral starts in local mode: the manager finds the relay in the user's list of
// administrable servers and creates its entity, which connects locked.
TEST_F(ConsoleRelais, ModeLocalParLeGestionnaire)
{
  EcrireConfiguration();
  LancerRelais();
  // The relay writes itself into the list once serving: where the console reads it.
  TRef<IInformationApplication> console = CreerInformationApplicationConsole();
  const std::string liste = TPersistanceInfosServeursAdministres(
                                console.get(), NouveauRef<TDossierSpecial>(console.get(), nullptr, nullptr).get(),
                                console->CodeGenreApplication())
                                .NomFichier();
  ASSERT_TRUE(Attendre([&] { return std::filesystem::exists(liste); })) << "no entry in " << liste;
  std::vector<std::string> guids;
  auto gestion = DemarrerGestion(
      FRacine, {},
      [&](IInstanciateurPointDAttache* APoint, const std::string& AGuid) {
        guids.push_back(AGuid);
        return CreerRelais(APoint, AGuid);
      },
      Traitements.get(), Attente.get(), Terminaisons);
  Gestion = gestion;
  ASSERT_TRUE(gestion->ModeLocal());
  ASSERT_EQ(gestion->GetServeurs().size(), 1u) << "the relay's entry in the list";
  ASSERT_EQ(guids.size(), 1u);
  EXPECT_FALSE(guids[0].empty()) << "the instance's identifier from the list";
  Relais = dynamic_cast<RelaisAdministre*>(gestion->GetServeurs()[0]);
  ASSERT_TRUE(Relais);
  EXPECT_TRUE(Relais->EstLocal());
  ASSERT_TRUE(Attendre([&] { return Relais->InterlocuteurServeur() != nullptr; })) << Relais->DerniereErreur();
  EXPECT_TRUE(Relais->Verrouille()) << "locked at connection";
  ASSERT_TRUE(Deverrouiller(*Relais));
  EXPECT_FALSE(Relais->Verrouille());
  EXPECT_EQ(Dialogues, 0);
  EXPECT_EQ(Terminaisons, 0);
}

// A relay run as the machine's service (its folders those the service manager gives) is found in
// the machine's list; its start announcement goes to a socket of its own runtime folder, where no
// user's console listens. Restarted while the console watches, it is reached again within 2 s of
// its readiness all the same, not at the reconnection's next attempt 4 s after the last one.
TEST_F(ConsoleRelais, RelaisDeLaMachineRedemarreRevuEnDeuxSecondes)
{
  EcrireConfiguration();
  essai::LancementRelais service;
  service.Environnement = {"STATE_DIRECTORY=" + FRacine + "/service/var-lib", "RUNTIME_DIRECTORY=" + FRacine + "/service/run",
                           "LOGS_DIRECTORY=" + FRacine + "/service/log"};
  Ponteral.Lancer(FRacine, service);
  ASSERT_TRUE(Ponteral.AttendrePret([this] { Tour(); }));
  Gestion = DemarrerGestion(
      FRacine, {}, [&](IInstanciateurPointDAttache* APoint, const std::string& AGuid) { return CreerRelais(APoint, AGuid); },
      Traitements.get(), Attente.get(), Terminaisons);
  ASSERT_TRUE(Gestion->ModeLocal());
  ASSERT_EQ(Gestion->GetServeurs().size(), 1u) << "the relay's entry in the machine's list";
  Relais = dynamic_cast<RelaisAdministre*>(Gestion->GetServeurs()[0]);
  ASSERT_TRUE(Relais);
  ASSERT_TRUE(Attendre([&] { return Relais->InterlocuteurServeur() != nullptr; })) << Relais->DerniereErreur();

  Processus ancien = Ponteral.Dernier();
  ASSERT_EQ(::kill(ancien.Pid, SIGTERM), 0);
  ASSERT_EQ(essai::AttendreFin(ancien, DELAI_MS, [this] { Tour(); }), 0);
  ASSERT_TRUE(Attendre([&] { return Relais->InterlocuteurServeur() == nullptr; }));
  // Once the console has tried the stopped relay (its next try is 4 s away), the relay starts.
  const std::string perte = Relais->DerniereErreur();
  (void)Attendre([&] { return Relais->DerniereErreur() != perte; }, DELAI_RECONNEXION_SERVEUR_ADMINISTRE_MS + 500);
  Ponteral.Lancer(FRacine, service);
  ASSERT_TRUE(Ponteral.AttendrePret([this] { Tour(); }));
  const auto pret = std::chrono::steady_clock::now();
  ASSERT_TRUE(Attendre([&] { return Relais->InterlocuteurServeur() != nullptr; })) << Relais->DerniereErreur();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pret).count();
  EXPECT_LE(ms, 2000) << "reached again " << ms << " ms after its readiness";
}

// A listener of another account on the relay's socket path, in a folder anybody may write:
// the entity refuses it and never takes it for the relay.
TEST_F(ConsoleRelais, EcouteParUnAutreCompteRefusee)
{
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another account: the refusal is not checked end to end";
  const uid_t autre = 65534;
  char modele[] = "/tmp/kv-autre-XXXXXX";
  ASSERT_NE(::mkdtemp(modele), nullptr);
  const std::string dossier = modele;
  ::chmod(dossier.c_str(), 0777);
  const std::string nom = "\\\\.\\pipe\\Kovalin\\ZORORO\\Administration";
  std::string chemin;
  ASSERT_TRUE(CheminTubeNomme(nom, chemin, dossier));
  int pret[2], fin[2];
  ASSERT_EQ(::pipe(pret), 0);
  ASSERT_EQ(::pipe(fin), 0);
  const pid_t pid = ::fork();
  if (pid == 0)
  {
    if (::setgid(autre) != 0 || ::setuid(autre) != 0) ::_exit(2);
    std::filesystem::create_directories(std::filesystem::path(chemin).parent_path());
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", chemin.c_str());
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 4) != 0) ::_exit(3);
    (void)!::write(pret[1], "p", 1);
    // Tells the test once the console has let go of the connection it was offered.
    const int c = ::accept(s, nullptr, nullptr);
    char o;
    while (::read(c, &o, 1) > 0)
    {
    }
    (void)!::write(fin[1], "f", 1);
    ::pause();
    ::_exit(0);
  }
  char o;
  ASSERT_EQ(::read(pret[0], &o, 1), 1);
  Relais = CreerRelais(NouveauRef<TInstanciateurPointDAttacheTubeNomme>(nom, dossier).get());
  Relais->TenterConnexion();
  const auto relache = Attendre([&] {
    pollfd p{fin[0], POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  });
  // A pass of the loop more: an endpoint would be handled there.
  Attendre([] { return false; }, 50);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  for (int d : {pret[0], pret[1], fin[0], fin[1]}) ::close(d);
  std::filesystem::remove_all(dossier);
  EXPECT_TRUE(relache) << "the console kept the connection";
  EXPECT_EQ(Relais->InterlocuteurServeur(), nullptr);
  EXPECT_FALSE(Relais->EstConnecte());
}

using essai::MessagesNotes;

// The base of the main server with its super-administrator, the relay loading it.
class ConsoleRelaisMotDePasse : public ConsoleRelais
{
protected:
  void SetUp() override
  {
    ConsoleRelais::SetUp();
    Principal.AvecBase([](TServeurBaseUtilisateursSimule& B) {
      B.CreerPremierSuperAdministrateur("Martin", "Élodie", TypeLoginChiffre::Create("emartin"),
                                        TypeMotDePasseChiffre::Create("Secret1"));
    });
    Principal.PublierBase(Chemin("serveur-principal"));
    ASSERT_TRUE(Simulateur.Demarrer());
    EcrireConfiguration(true);
    LancerRelais();
    ASSERT_TRUE(Attendre([&] { return Principal.NbFluxFabriques() > 0 && !Tube().empty(); })) << "the relay did not load the base";
    Messages = NouveauRef<MessagesNotes>();
    EmpilerMessages(Messages.get());
    // The dialog: the login typed with capitals (the key ignores them) unless one is offered,
    // the password of the test; cancelled from the dialog numbered Annulation on.
    TDlgVerificationMDP::SetObservateurOuverture([this](TDlgVerificationMDP* D) {
      ++Dialogues;
      LoginsProposes.push_back(D->PUserName()->text().toStdString());
      QTimer::singleShot(0, D, [this, D] {
        if (Dialogues >= Annulation)
        {
          D->BtnCancel()->click();
          return;
        }
        if (D->PUserName()->text().isEmpty()) D->PUserName()->setText("EMARTIN");
        D->EditMotDePasse()->setText(QString::fromStdString(MotDePasse));
        D->BtnOK()->click();
      });
    });
    Relais = CreerRelais(Tube());
    Relais->TenterConnexion();
    ASSERT_TRUE(Attendre([&] { return Relais->InterlocuteurServeur() != nullptr; })) << Relais->DerniereErreur();
    ASSERT_TRUE(Relais->Verrouille());
    // Until the relay has read the main server's base it refuses every login: wait for it.
    ASSERT_TRUE(Attendre([&] {
      TRef<IServiceASAuthentification> service;
      return Relais->TryGetService(service) &&
             Appel(service, &IServiceASAuthentification::BaseUtilisateursPrete) == EBUP_Prete;
    })) << "the relay never read the main server's base";
    ASSERT_TRUE(Relais->Verrouille());
  }
  TRef<MessagesNotes> Messages;
  std::string MotDePasse;
  std::vector<std::string> LoginsProposes;
  int Annulation = 10;
};

// Three wrong passwords end the dialog loop; the relay's blacklisting counted them too: the
// right password is then refused for a while, which costs no attempt (the dialog comes back).
TEST_F(ConsoleRelaisMotDePasse, TroisEchecsPuisRefusTemporaire)
{
  MotDePasse = "Mauvais1";
  EXPECT_FALSE(Deverrouiller(*Relais));
  EXPECT_EQ(Dialogues, 3);
  EXPECT_EQ(LoginsProposes, std::vector<std::string>({"", "EMARTIN", "EMARTIN"})) << "the last login typed is offered";
  EXPECT_EQ(Messages->Messages, std::vector<std::string>(3, "Identifiant ou mot de passe incorrect"));
  EXPECT_EQ(Messages->Genres, std::vector<std::uint8_t>(3, GMS_Erreur)) << "error boxes";
  EXPECT_TRUE(Relais->Verrouille());
  // The relay's security journal says it for people on its first line.
  std::vector<std::string> securite;
  for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
    if (e.path().filename() == "JournalOperations.xml" && e.path().parent_path().filename() == "JournalOperations")
    {
      pugi::xml_document d;
      if (!d.load_file(e.path().c_str())) continue;
      for (pugi::xml_node n = d.child("ROOT").child("EVENTS").child("EVENT"); n; n = n.next_sibling("EVENT"))
        if (std::string(n.child_value("CATEGORIE")) == "SECURITE") securite.push_back(n.child_value("MESSAGE"));
    }
  ASSERT_EQ(securite.size(), 1u);
  EXPECT_EQ(securite[0].substr(0, securite[0].find('\n')),
            "Poste blacklisté 3 minutes (poste local). Informations sur le poste : 3 échecs de connexion, compte « emartin ».")
      << securite[0];
  EXPECT_NE(securite[0].find("Identifiant du poste : {"), std::string::npos) << "the identifier kept as detail";

  Dialogues = 0;
  Annulation = 3;
  Messages->Messages.clear();
  MotDePasse = "Secret1";
  EXPECT_FALSE(Deverrouiller(*Relais));
  EXPECT_EQ(Dialogues, 3) << "two refusals that do not count, then Cancel";
  EXPECT_EQ(Messages->Messages,
            std::vector<std::string>(2, "Vous n'êtes temporairement plus autorisé à vous authentifier, veuillez réessayer plus tard."
                                        "\r\nAprès trois échecs, le serveur refuse les tentatives de ce poste pendant 3 minutes, "
                                        "puis deux fois plus longtemps à chaque nouveau blocage (30 minutes au plus)."));
  EXPECT_TRUE(Relais->Verrouille());
}

// The right password unlocks; a lock of the console asks for it again.
TEST_F(ConsoleRelaisMotDePasse, MotDePasseDeverrouillePuisRedemandeApresVerrouillage)
{
  MotDePasse = "Secret1";
  ASSERT_TRUE(Deverrouiller(*Relais)) << (Messages->Messages.empty() ? "" : Messages->Messages.back());
  EXPECT_EQ(Dialogues, 1);
  EXPECT_FALSE(Relais->Verrouille());
  EXPECT_FALSE(Relais->MemorisationJeton()->GetJeton().EstNul());

  Verrou->SetVerrouille(true);
  EXPECT_TRUE(Relais->Verrouille());
  EXPECT_TRUE(Relais->MemorisationJeton()->GetJeton().EstNul()) << "the lock forgot the token";
  ASSERT_TRUE(Deverrouiller(*Relais));
  EXPECT_EQ(Dialogues, 2) << "asked again";
  EXPECT_EQ(LoginsProposes.back(), "EMARTIN");
}
// As consoral's command line gives it ("AdminDistance"): the single server over TCP, found by
// the manager, connects locked; the administrator's password unlocks.
TEST_F(ConsoleRelaisMotDePasse, AdministrationADistanceTcp)
{
  ActiverAdministrationTcp();
  if (HasFatalFailure()) return;
  TypeInfosAdministrationADistance infos;
  infos.Active_MonoServeur = true;
  infos.AdresseServeur = "127.0.0.1";
  infos.PortServeur = PortAdministration;
  auto gestion = DemarrerGestion(
      FRacine, infos, [&](IInstanciateurPointDAttache* APoint, const std::string& AGuid) { return CreerRelais(APoint, AGuid); },
      Traitements.get(), Attente.get(), Terminaisons);
  Gestion = gestion;
  ASSERT_TRUE(gestion->ModeMonoServeur());
  ASSERT_EQ(gestion->GetServeurs().size(), 1u);
  TRef<RelaisAdministre> distant(dynamic_cast<RelaisAdministre*>(gestion->GetServeur("tcp")));
  ASSERT_TRUE(distant);
  EXPECT_FALSE(distant->EstLocal());
  ASSERT_TRUE(Attendre([&] { return distant->InterlocuteurServeur() != nullptr; })) << distant->DerniereErreur();
  EXPECT_TRUE(distant->Verrouille()) << "locked at connection";
  // The restarted relay asks a password (or lets a console in while its base is empty).
  Annulation = 1;
  ASSERT_TRUE(Attendre([&] {
    if (!Deverrouiller(*distant)) return true;
    Verrou->SetVerrouille(true);
    return false;
  })) << "the relay never asked a password";
  ASSERT_TRUE(distant->Verrouille());
  // Over TCP a password is asked whatever the base holds: the administrator is known once
  // the relay, linked again to the main server, has its users.
  TRef<IServiceASAuthentification> authentification;
  ASSERT_TRUE(distant->TryGetService(authentification));
  ASSERT_TRUE(Attendre([&] { return Appel(authentification, &IServiceASAuthentification::BaseUtilisateursPrete) == EBUP_Prete; })) << "the relay's base never came";
  Dialogues = 0;
  Annulation = 10;
  MotDePasse = "Secret1";
  ASSERT_TRUE(Deverrouiller(*distant)) << (Messages->Messages.empty() ? "" : Messages->Messages.back());
  EXPECT_EQ(Dialogues, 1);
  EXPECT_FALSE(distant->Verrouille());
  EXPECT_FALSE(distant->MemorisationJeton()->GetJeton().EstNul());
  EXPECT_EQ(Terminaisons, 0);
}

// --- stand-ins on the relay's socket path -----------------------------------

const std::string TUBE_DOUBLURE = "\\\\.\\pipe\\Kovalin\\Doublure\\Administration";

// What a server answers at login: a silent road under the console's default answer key
// (the channel then under a key of its own), or a password road whose proven answer is
// enciphered under a key that is not the account's.
class AuthentificationDoublure : public TServiceInvocable,
                                 public virtual IServiceASAuthentification,
                                 public KV_AVEC_CONTEXTE(IServiceASAuthentification, AuthentificationNecessaire)
{
public:
  KV_INTERFACES(IServiceASAuthentification)
  using Heritee = TServiceInvocable;
  AuthentificationDoublure(TListeProxiesServicesInvocables* AListe, bool ACleFausse)
      : TServiceInvocable(AListe), FCleFausse(ACleFausse)
  {
  }
  void DefinirProxies() override
  {
    // As the relay declares it: the dialogue runs under the channel's default key, the
    // login under the key the silent road's answer carries.
    TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceASAuthentification>());
    for (const char* m : {"AuthentificationNecessaire", "InitialiserLogin", "IdentifierUtilisateur", "AuthentifierUtilisateur",
                          "GetModeDeverrouillageSpecialHebergement", "BaseUtilisateursPrete"})
      d->TrouverMethode(m)->SetAutorisationsSpeciales(AUT_ChiffrementParDefaut);
    RecenserProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(d.get()).get());
  }
  TBytes AuthentificationNecessaire(const TContexteAppel& AAppel, bool, TBytes& ADonneesOpaques) override
  {
    if (FCleFausse) return {};
    TypeReponseAuthentificationASUtilisateur r;
    r.IdentUtilisateur = 0xFFFFFFFE;
    ActiverChiffrementCanalAppelant(AAppel, r.SecretChiffrement);
    ADonneesOpaques = {1, 2, 3};
    const TBytes cle(std::begin(cCleReponseAuthentificationParDefaut), std::end(cCleReponseAuthentificationParDefaut));
    return CreerChiffreurAesCbc(cle)->Chiffrer(ReponseAuthentificationEnBytes(r));
  }
  TBytes InitialiserLogin() override { return {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}; }
  TypeReponseIdentificationUtilisateur IdentifierUtilisateur(TBytes&, const TBytes&) override
  {
    TypeReponseIdentificationUtilisateur r;
    r.ModeComparaisonLogin = TCompareOptions{coIgnoreCase};
    r.ModeComparaisonMotDePasse = TCompareOptions{coIgnoreCase};
    r.AleaPourEmpreinteMotDePasse = TypeMotDePasseChiffre::Create("9C41D2").EnHexa();
    return r;
  }
  TBytes AuthentifierUtilisateur(TBytes&, const TBytes&) override
  {
    TypeReponseAuthentificationASUtilisateur r;
    r.IdentUtilisateur = 42;
    r.SecretChiffrement = TBytes(16, 7);
    return CreerChiffreurDefiIdentification(TypeLoginChiffre::Create("autre"))->Chiffrer(ReponseAuthentificationEnBytes(r));
  }
  bool SeLoguer(const TBytes&, TGUID& AJeton, std::string&) override
  {
    ++Logins;
    AJeton = TGUID::Parse("{11111111-2222-3333-4444-555555555555}");
    return true;
  }
  TypeModeDeverrouillageSpecialHebergement GetModeDeverrouillageSpecialHebergement() override { return MDSH_Aucun; }
  TypeEtatBaseUtilisateurPrete BaseUtilisateursPrete() override { return EBUP_Prete; }
  int Logins = 0;

private:
  bool FCleFausse;
};

// The console against a stand-in listening where the relay would (same account).
class ConsoleDoublure : public ConsoleRelais
{
protected:
  void SetUp() override
  {
    ConsoleRelais::SetUp();
    Messages = NouveauRef<MessagesNotes>();
    Pile = NouveauRef<TPileGestionMessageSimple>(Messages.get());
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(Pile.get()));
  }
  void TearDown() override
  {
    Relais = nullptr;
    if (Pair)
    {
      Pair->SetRoutable(false);
      Pair->Connecter(false);
    }
    Service = nullptr;
    Pair = nullptr;
    Connecteur = nullptr;
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    ConsoleRelais::TearDown();
  }
  void DemarrerDoublure(bool ACleFausse)
  {
    auto point = NouveauRef<TPointDAttacheServeurTubesNommes>(TUBE_DOUBLURE, 0x40080003u, 0u, 255u, 65536u, 65536u, 50u, "");
    Connecteur = NouveauRef<TConnecteurServiceCommunication>(point.get(), Attente.get(), nullptr, 14);
    Pair = NouveauRef<TInterlocuteurServiceCommunication>(0x100, Connecteur.get(), nullptr, true, TKVFactoryGUID::NouveauGUID());
    Service = CreerServiceInvocable<AuthentificationDoublure>(&Pair->GetListeProxies(), ACleFausse);
    // The server's notifications, as the relay declares them.
    TRef<IInvocateurService> invocateur = CreerInvocateurNotificationInterlocuteur(Pair.get(), 0x100);
    DeclarerProxiesNotification<TImplNotifieurCSMessagesServeur>(Pair->GetGestionnaireCS(), invocateur.get());
    DeclarerProxiesNotification<TImplNotifieurCSProgression>(Pair->GetGestionnaireCS(), invocateur.get());
    Pair->Connecter(true);
  }
  void EnvoyerMessage(const std::string& ATexte)
  {
    Pair->GetGestionnaireCS()
        .InvocateurDe<INotificationMessagesServeur>()
        .Declencheur<INotificationMessagesServeur>()
        .SurAjoutMessage(ATexte, "Relais", false);
  }
  void EnvoyerProgression(const TGUID& AIdentifiant)
  {
    Pair->GetGestionnaireCS()
        .InvocateurDe<IFabriqueProgressionAsync>()
        .Declencheur<IFabriqueProgressionAsync>()
        .Instancier(AIdentifiant, TKVPatienceOptions{}, "Sauvegarde");
  }
  std::size_t MessagesRecus() { return Relais->GetObjet<TGestionASMessages>()->Nombre(); }

  TRef<TConnecteurServiceCommunication> Connecteur;
  TRef<TInterlocuteurServiceCommunication> Pair;
  TRef<AuthentificationDoublure> Service;
  TRef<MessagesNotes> Messages;
  TRef<TPileGestionMessageSimple> Pile;
};

// Before login a server message is heard (kept for when the server's screens show) and a
// progress window is not opened; after login both come.
TEST_F(ConsoleDoublure, MessageEtProgressionAvantEtApresLogin)
{
  DemarrerDoublure(false);
  Relais = CreerRelais(TUBE_DOUBLURE);
  ASSERT_TRUE(Attendre([&] { return Relais->InterlocuteurServeur() != nullptr; })) << Relais->DerniereErreur();
  ASSERT_TRUE(Relais->Verrouille());

  const TGUID avant = TKVFactoryGUID::NouveauGUID(), apres = TKVFactoryGUID::NouveauGUID();
  // The channel keeps the order: once the message is in, the progress was handled.
  EnvoyerProgression(avant);
  EnvoyerMessage("Base en cours de chargement");
  ASSERT_TRUE(Attendre([&] { return MessagesRecus() == 1; })) << "the message before login was lost";
  EXPECT_TRUE(Relais->Progressions().empty()) << "a progress window before login";

  ASSERT_TRUE(Deverrouiller(*Relais));
  ASSERT_FALSE(Relais->Verrouille());
  EXPECT_EQ(Service->Logins, 1);
  EnvoyerProgression(apres);
  EnvoyerMessage("Sauvegarde lancée");
  ASSERT_TRUE(Attendre([&] { return MessagesRecus() == 2; })) << "the message after login was lost";
  EXPECT_EQ(Relais->Progressions().size(), 1u);
  EXPECT_EQ(Relais->Progressions().count(apres), 1u);
  EXPECT_TRUE(Messages->Messages.empty());
}

// A server whose proven answer is not under the account's key is no relay of the account:
// the console says so, does not count it as a wrong password, and stays locked.
TEST_F(ConsoleDoublure, CleFausseServeurNonAuthentique)
{
  DemarrerDoublure(true);
  Relais = CreerRelais(TUBE_DOUBLURE);
  ASSERT_TRUE(Attendre([&] { return Relais->InterlocuteurServeur() != nullptr; })) << Relais->DerniereErreur();
  int ouvertures = 0;
  TDlgVerificationMDP::SetObservateurOuverture([&](TDlgVerificationMDP* D) {
    ++ouvertures;
    QTimer::singleShot(0, D, [&ouvertures, D] {
      if (ouvertures > 4)
      {
        D->BtnCancel()->click();
        return;
      }
      D->PUserName()->setText("emartin");
      D->EditMotDePasse()->setText("Secret1");
      D->BtnOK()->click();
    });
  });
  EXPECT_FALSE(Deverrouiller(*Relais));
  EXPECT_EQ(ouvertures, 5) << "an unauthentic server costs no attempt";
  EXPECT_EQ(Messages->Messages,
            std::vector<std::string>(4, "Ce serveur n'est pas authentique, veuillez contacter votre administrateur."));
  EXPECT_EQ(Service->Logins, 0);
  EXPECT_TRUE(Relais->Verrouille());
  EXPECT_TRUE(Relais->MemorisationJeton()->GetJeton().EstNul());
}

// --- local announcements with consoral (begin)
// The program consoral serves the announcement sockets of its version; this process's
// manager, of the same version and home, listens to it. `ponteral -svc` starting announces
// itself: consoral re-reads its lists, then passes the news on, and this manager finds the
// relay. When consoral ends, this manager takes the sockets over.
TEST_F(ConsoleRelais, AnnonceDuRelaisAuxConsoles)
{
  std::filesystem::permissions(FRacine + "/XDG_RUNTIME_DIR", std::filesystem::perms::owner_all);
  TRef<IInformationApplication> console = CreerInformationApplicationConsole();
  const std::string tubes = NomTubeServeurAdministrable(console->CodeProduit(), console->CodeGenreApplication(),
                                                        CodePaysDistribution(console->PaysDistribution()), console->Version());
  std::string declaration, diffusion;
  ASSERT_TRUE(CheminTubeNomme(tubes + "\\Declaration", declaration));
  ASSERT_TRUE(CheminTubeNomme(tubes + "\\Diffusion", diffusion));
  std::vector<std::string> env = ProcessusLances::EnvironnementIsole(FRacine);
  env.push_back("QT_QPA_PLATFORM=offscreen");
  for (const char* v : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* valeur = std::getenv(v)) env.push_back(std::string(v) + "=" + valeur);
  Processus consoral = Lances.Lancer({KV_CONSORAL}, env, true);
  ASSERT_TRUE(Attendre([&] { return std::filesystem::exists(declaration) && std::filesystem::exists(diffusion); }, 20000))
      << "consoral serves " << declaration;

  auto dossiers = NouveauRef<TDossierSpecial>(console.get(), nullptr, nullptr);
  Gestion = NouveauRef<TGestionServeursAdministres>(
      NouveauRef<InstanciateurRelais>([&](IInstanciateurPointDAttache* APoint, const std::string& AGuid) {
        return CreerRelais(APoint, AGuid);
      }).get(),
      tubes, "Ajouter un relais ...", "", "", "", TypeInfosAdministrationADistance{}, nullptr, Traitements.get(), console.get(),
      Attente.get(), dossiers.get(), nullptr);
  Gestion->DefinirDossiersServiceMachine({FRacine + "/service/var-lib", FRacine + "/service/run"});
  Gestion->Demarrer(nullptr);
  ASSERT_TRUE(Gestion->Signalement());
  const auto attendre = [&](const std::function<bool()>& APredicat, std::int64_t AMs = DELAI_MS) {
    return Attendre([&] {
      Traitements->Traiter(true);
      return APredicat();
    }, AMs);
  };
  ASSERT_TRUE(attendre([&] { return Gestion->Signalement()->EcouteActive(); })) << "listening to consoral";
  EXPECT_FALSE(Gestion->Signalement()->RoleServeur());
  EXPECT_TRUE(Gestion->GetServeurs().empty());

  EcrireConfiguration();
  LancerRelais();
  ASSERT_TRUE(attendre([&] { return Gestion->GetServeurs().size() == 1; }, 20000)) << "consoral passed the relay's start on";

  ::kill(consoral.Pid, SIGTERM);
  std::string sortie;
  EXPECT_EQ(ProcessusLances::Attendre(consoral, &sortie), 0) << sortie;
  ASSERT_TRUE(attendre([&] { return Gestion->Signalement()->RoleServeur(); })) << "the sockets taken over";
  EXPECT_TRUE(std::filesystem::exists(diffusion));
}

namespace deux_consoles
{
// The pid of the process listening on a local socket, as a peer sees it.
pid_t Proprietaire(const std::string& AChemin)
{
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", AChemin.c_str());
  pid_t pid = -1;
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
  {
    ucred c{};
    socklen_t l = sizeof c;
    if (::getsockopt(s, SOL_SOCKET, SO_PEERCRED, &c, &l) == 0) pid = c.pid;
  }
  ::close(s);
  return pid;
}

// Connected sockets bound to APath (the listener's accepted connections), from /proc/net/unix.
int ConnexionsAcceptees(const std::string& AChemin)
{
  std::ifstream f("/proc/net/unix");
  std::string ligne;
  int n = 0;
  while (std::getline(f, ligne))
  {
    std::istringstream l(ligne);
    std::string num, ref, proto, flags, type, etat, inode, chemin;
    l >> num >> ref >> proto >> flags >> type >> etat >> inode >> chemin;
    if (chemin == AChemin && etat == "03") ++n;
  }
  return n;
}
}  // namespace deux_consoles

// Two consoles of one user on two displays: the first serves both sockets, the second
// listens on "Diffusion". `ponteral -svc` starting makes both re-read their lists (each
// connects to the relay it found); when the first ends, the second serves the sockets.
TEST_F(ConsoleRelais, DeuxConsolesSurDeuxAffichages)
{
  std::filesystem::permissions(FRacine + "/XDG_RUNTIME_DIR", std::filesystem::perms::owner_all);
  TRef<IInformationApplication> console = CreerInformationApplicationConsole();
  const std::string tubes = NomTubeServeurAdministrable(console->CodeProduit(), console->CodeGenreApplication(),
                                                        CodePaysDistribution(console->PaysDistribution()), console->Version());
  std::string declaration, diffusion;
  ASSERT_TRUE(CheminTubeNomme(tubes + "\\Declaration", declaration));
  ASSERT_TRUE(CheminTubeNomme(tubes + "\\Diffusion", diffusion));
  const auto lancer = [&](const std::string& AAffichage) {
    std::vector<std::string> env = ProcessusLances::EnvironnementIsole(FRacine);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("DISPLAY=" + AAffichage);
    for (const char* v : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* valeur = std::getenv(v)) env.push_back(std::string(v) + "=" + valeur);
    return Lances.Lancer({KV_CONSORAL}, env, true);
  };
  Processus premiere = lancer(":91");
  // "Diffusion" is served before "Declaration". Not probed before the second connects: a
  // probe's own connection would be counted below.
  ASSERT_TRUE(Attendre([&] { return deux_consoles::Proprietaire(declaration) == premiere.Pid; }, 20000))
      << "the first console serves " << declaration;
  Processus seconde = lancer(":92");
  // The second runs on (its guard is its display's) and listens to the first.
  // The second console's own try at the names probes "Diffusion" with a connection that
  // closes at once: only a connection that lasts is its listening one.
  const auto ecoute = [&] {
    if (deux_consoles::ConnexionsAcceptees(diffusion) < 1) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return deux_consoles::ConnexionsAcceptees(diffusion) >= 1;
  };
  ASSERT_TRUE(Attendre(ecoute, 20000))
      << "the second console never connected to " << diffusion;
  EXPECT_EQ(::waitpid(seconde.Pid, nullptr, WNOHANG), 0) << "the second console ended";
  EXPECT_EQ(deux_consoles::Proprietaire(declaration), premiere.Pid);
  EXPECT_EQ(deux_consoles::Proprietaire(diffusion), premiere.Pid);
  // Another screen of the first one's display is the same session: that start ends at once.
  Processus meme = lancer(":91.0");
  std::string sortie;
  EXPECT_EQ(ProcessusLances::Attendre(meme, &sortie), 0) << sortie;
  EXPECT_EQ(::waitpid(premiere.Pid, nullptr, WNOHANG), 0);

  // The relay's start: both consoles read their lists again and connect to it.
  EcrireConfiguration();
  LancerRelais();
  ASSERT_TRUE(Attendre([&] { return !Tube().empty(); })) << "no entry in the machine's list";
  std::string relais;
  ASSERT_TRUE(CheminTubeNomme(Tube(), relais));
  EXPECT_TRUE(Attendre([&] { return deux_consoles::ConnexionsAcceptees(relais) >= 2; }, 20000))
      << deux_consoles::ConnexionsAcceptees(relais) << " console(s) connected to the relay";

  ::kill(premiere.Pid, SIGTERM);
  EXPECT_EQ(ProcessusLances::Attendre(premiere, &sortie), 0) << sortie;
  EXPECT_TRUE(Attendre([&] { return deux_consoles::Proprietaire(diffusion) == seconde.Pid; }, 20000))
      << "the second console took the sockets over";
  EXPECT_TRUE(Attendre([&] { return deux_consoles::Proprietaire(declaration) == seconde.Pid; }, 20000));
  ::kill(seconde.Pid, SIGTERM);
  EXPECT_EQ(ProcessusLances::Attendre(seconde, &sortie), 0) << sortie;
}
// --- local announcements with consoral (end)

// --- journal du relais, de bout en bout (begin) ---
// The console's main window over the manager of administered servers and the product's
// relay entity, against `ponteral -svc` and the simulated main server: the bar lists the
// relay with its state, the lock picture stays until the administrator logs in, then the
// "journal" tab (opened with Ctrl+Shift: every category, the relay's start being an
// "APPLICATION" event) lists the relay's operations journal, and "Rafraîchir" brings the
// lines the relay wrote since, once its link to the main server came up.
class ConsoleRelaisFenetre : public ConsoleRelais
{
protected:
  void SetUp() override
  {
    ConsoleRelais::SetUp();
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, TRef<IInterface>(Cache.get()));
    // The relay's link goes to a main server that is not there yet: once it comes, the
    // relay links, loads its base and puts its publication in service, which it journals.
    PortPrincipal = outils::PortLibre();
    const std::uint32_t compte = Principal.AjouterCompte("Relais", "relais.zororo", "secret du relais");
    Principal.PublierBase(Chemin("serveur-principal"));
    Ecrire(FRacine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg",
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n<PARAMETRESSERVICENT VERSION=\"1\"><ADRESSEIPSERVEUR>127.0.0.1"
           "</ADRESSEIPSERVEUR><PORTTCPSERVEUR>" + std::to_string(PortPrincipal) + "</PORTTCPSERVEUR><LOGIN>" +
               TypeLoginChiffre::Create("relais.zororo").EnHexa() + "</LOGIN><EMPREINTENUMERIQUE>" +
               Principal.Empreinte(compte).EnHexa() +
               "</EMPREINTENUMERIQUE></PARAMETRESSERVICENT>\n"
               "<ParametresConnexionServeur VERSION=\"2\"><PortTCP>" + std::to_string(outils::PortLibre()) +
               "</PortTCP><AdresseEcoute>127.0.0.1</AdresseEcoute><ServeurSignalementUdp><EcouterIpV4>false</EcouterIpV4>"
               "<EcouterIpV6>false</EcouterIpV6></ServeurSignalementUdp></ParametresConnexionServeur>\n</ROOT>\n");
    LancerRelais();
    ASSERT_TRUE(Attendre([&] { return !Tube().empty(); })) << "no entry in the machine's list";
  }
  void TearDown() override
  {
    Fenetre.reset();
    if (GestionFenetre) GestionFenetre->Arreter();
    GestionFenetre = nullptr;
    TSingletonDictionnaireExtensions::SupprimerExtension(IVerrouillageAdministrationAuthentification::IID);
    VerrouFenetre = nullptr;
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
    ConsoleRelais::TearDown();
  }
  // The relay's operations journal, as the relay wrote it.
  std::vector<std::string> MessagesJournalRelais()
  {
    std::vector<std::string> r;
    for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
      if (e.path().filename() == "JournalOperations.xml" && e.path().parent_path().filename() == "JournalOperations")
      {
        pugi::xml_document d;
        if (!d.load_file(e.path().c_str())) continue;
        for (pugi::xml_node n = d.child("ROOT").child("EVENTS").child("EVENT"); n; n = n.next_sibling("EVENT"))
          r.push_back(n.child_value("MESSAGE"));
      }
    return r;
  }
  // Both queues of deferred treatments run, as the console's loop runs them.
  ::testing::AssertionResult AttendreFenetre(const std::function<bool()>& APredicat, std::int64_t AMs = DELAI_MS)
  {
    return Attendre([&] {
      Traitements->Traiter(true);
      return APredicat();
    }, AMs);
  }
  static std::vector<std::string> MessagesAffiches(TFrameJournalDesEvenements& AJournal)
  {
    std::vector<std::string> r;
    for (std::int32_t i = 0; i < AJournal.NombreEvenements(); ++i) r.push_back(AJournal.TexteCellule(colMessage, i));
    return r;
  }

  TRef<TGestionCacheImages> Cache = NouveauRef<TGestionCacheImages>();
  std::uint16_t PortPrincipal = 0;
  TRef<TGestionServeursAdministres> GestionFenetre;
  TRef<TVerrouillageAdminAS> VerrouFenetre;
  std::unique_ptr<TFormePrincipaleAdminServeur> Fenetre;
};

TEST_F(ConsoleRelaisFenetre, BarreVerrouPuisJournalDuRelais)
{
  // The manager as consoral builds it in local mode, with the product's relay entities.
  TRef<IInformationApplication> console = CreerInformationApplicationConsole();
  TPosteEssai poste("poste1");
  TRef<IDOMDocument> protection = TUtilitaireInfoProtection::ConstruireInfoStd(console.get(), poste);
  auto instanciateur = NouveauRef<TInstanciateurGestionServeurAdministrePonteral>(nullptr, Attente.get(), protection.get(),
                                                                                 Traitements.get(), console.get(), nullptr);
  auto dossiers = NouveauRef<TDossierSpecial>(console.get(), nullptr, nullptr);
  GestionFenetre = NouveauRef<TGestionServeursAdministres>(instanciateur.get(), "annonces", "Ajouter un relais ...", "", "",
                                                           "", TypeInfosAdministrationADistance{}, nullptr, Traitements.get(),
                                                           console.get(), Attente.get(), dossiers.get(), nullptr);
  TGestionServeursAdministres::TypeActionsSysteme actions;
  actions.ServiceInstalle = [](const std::string&) { return false; };
  actions.SupprimerService = [](const std::string&) {};
  actions.TerminerApplication = [this] { ++Terminaisons; };
  GestionFenetre->DefinirActionsSysteme(std::move(actions));
  GestionFenetre->DefinirDossiersServiceMachine({FRacine + "/service/var-lib", FRacine + "/service/run"});
  VerrouFenetre = NouveauRef<TVerrouillageAdminAS>(GestionFenetre.get(), nullptr);
  TSingletonDictionnaireExtensions::AjouterExtension(IVerrouillageAdministrationAuthentification::IID,
                                                     TRef<IInterface>(VerrouFenetre.get()));

  // The window, the manager started, then the window shown (as the application object does).
  TComposantsFormePrincipaleAdminServeur& c = TFormePrincipaleAdminServeur::ComposantsACreer();
  c.TraitementsDifferes = Traitements;
  c.Verrouillage = VerrouFenetre;
  c.GestionServeurs = GestionFenetre;
  c.Information = console;
  c.Attente = Attente;
  Fenetre = std::make_unique<TFormePrincipaleAdminServeur>();
  Fenetre->TerminerCreation();
  c = TComposantsFormePrincipaleAdminServeur{};
  TypeParametresPersonnalisationFenetre p;
  // A missing picture: the loader's red square, stretched over the screen area.
  p.NomImageVerrouillage = "ImageVerrouillageAbsente";
  p.EtirerImageVerrouillage = true;
  Fenetre->InitialiserPersonnalisation(p);
  GestionFenetre->Demarrer(nullptr);
  Fenetre->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Fenetre.get()));

  // The relay in the bar, connected and locked.
  TGestionServeurAdministreSignale* relais = nullptr;
  ASSERT_TRUE(AttendreFenetre([&] {
    const auto serveurs = GestionFenetre->GetServeurs();
    relais = serveurs.empty() ? nullptr : serveurs.front();
    return relais && relais->InterlocuteurServeur() != nullptr && Fenetre->EntiteCourante() == relais;
  })) << (relais ? relais->DerniereErreur() : std::string("no relay listed"));
  ASSERT_NE(dynamic_cast<TGestionServeurAdministrePonteral*>(relais), nullptr);
  TControleServeurAdministrable* controle = Fenetre->Barre()->GetControle(relais->Identifiant());
  ASSERT_NE(controle, nullptr);
  std::string diode, etat;
  ASSERT_TRUE(AttendreFenetre([&] {
    relais->GetTexteEtat(diode, etat);
    return !etat.empty() && controle->LabelEtat()->Caption() == etat;
  })) << "bar: \"" << controle->LabelEtat()->Caption() << "\", relay: \"" << etat << "\"";
  EXPECT_EQ(controle->Diode()->isHidden(), diode.empty()) << diode;
  EXPECT_TRUE(relais->Verrouille());

  // Locked: the lock picture fills the screen area.
  ASSERT_TRUE(AttendreFenetre([&] { return !Fenetre->ImageVerrouillage()->isHidden(); }));
  {
    const QImage image = Fenetre->ImageVerrouillage()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 60);
  }
  EXPECT_EQ(Fenetre->FrameEcran(), nullptr);

  // The administrator opens the "journal" tab holding Ctrl and Shift: the login comes first.
  auto* onglet = dynamic_cast<TAffichageAS*>(relais->CollectionAffichage()->GetItemFromID("JOURNALADMIN"));
  ASSERT_NE(onglet, nullptr);
  EXPECT_EQ(onglet->Caption(), "Journal des opérations");
  const auto cliquerOnglet = [&] {
    QTest::keyPress(Fenetre.get(), Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier);
    TGraphicTab* tab = Fenetre->ControleCollection()->GetOngletDeObjet(onglet);
    if (tab) QTest::mouseClick(tab, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, tab->rect().center());
    return tab != nullptr;
  };
  // A click on the tab: the login comes first, during which the relay's state leaves "off",
  // the strip comes back enabled and is built again; the clicked tab's screen follows all the same.
  const auto ouvrirJournal = [&]() -> TFrameJournalDesEvenementsAS* {
    if (!cliquerOnglet()) return nullptr;
    // The login answers later; the clicked tab's screen follows it.
    const auto montre = AttendreFenetre([&] {
      return Fenetre->ImageVerrouillage()->isHidden() &&
             dynamic_cast<TFrameJournalDesEvenementsAS*>(Fenetre->FrameEcran()) != nullptr && !Traitements->AuMoinsUnTraitement();
    });
    QTest::keyRelease(Fenetre.get(), Qt::Key_Control, Qt::NoModifier);
    EXPECT_TRUE(montre) << "the lock picture stays";
    EXPECT_FALSE(relais->Verrouille()) << "logged in by the tab's click";
    EXPECT_TRUE(AuRepos(*relais));
    return dynamic_cast<TFrameJournalDesEvenementsAS*>(Fenetre->FrameEcran());
  };
  // While the relay awaits its main server's base it lets no console in, not even this
  // machine's without password: the click asks a password (cancelled here), the window stays
  // locked.
  ASSERT_TRUE(cliquerOnglet());
  EXPECT_TRUE(AttendreFenetre([&] { return Dialogues == 1 && relais->Etat().AppelsEnCours() == 0; }));
  QTest::keyRelease(Fenetre.get(), Qt::Key_Control, Qt::NoModifier);
  EXPECT_TRUE(relais->Verrouille());
  EXPECT_EQ(Dialogues, 1);
  EXPECT_EQ(Fenetre->FrameEcran(), nullptr);

  // The main server comes (the link is tried again every quarter of a minute): the relay loads
  // the main server's base and puts itself in service.
  ASSERT_TRUE(Simulateur.Demarrer("127.0.0.1", PortPrincipal));
  const auto enService = [&] {
    const std::vector<std::string> m = MessagesJournalRelais();
    return std::find(m.begin(), m.end(), "Mise en service du Zororo") != m.end();
  };
  ASSERT_TRUE(AttendreFenetre(enService, 40000)) << "the relay never put itself in service";

  // The main server's base has no administrator either: logged in without password, the
  // journal shows the relay's start and the service's, the oldest last; a line the relay
  // writes later shows on "Rafraîchir", first.
  TFrameJournalDesEvenementsAS* journal = ouvrirJournal();
  ASSERT_NE(journal, nullptr);
  EXPECT_EQ(Dialogues, 1) << "a base without administrator: no password asked";
  EXPECT_TRUE(journal->Categories().empty()) << "every category";
  const std::vector<std::string> lies = MessagesAffiches(*journal);
  ASSERT_FALSE(lies.empty());
  EXPECT_NE(std::find(lies.begin(), lies.end(), "Lancement du relais"), lies.end());
  EXPECT_NE(std::find(lies.begin(), lies.end(), "Mise en service du Zororo"), lies.end());
  EXPECT_EQ(lies.back(), MessagesJournalRelais().front()) << "the oldest last";
  const std::size_t avant = MessagesJournalRelais().size();
  ASSERT_NO_THROW(Appel(relais->GetService<IServiceSecuriteServeurTCP>(), &IServiceSecuriteServeurTCP::EffacerBlackList));
  ASSERT_TRUE(AttendreFenetre([&] { return MessagesJournalRelais().size() > avant; })) << "the relay wrote nothing more";
  QTest::mouseClick(journal->BtnRafraichir(), Qt::LeftButton);
  EXPECT_TRUE(AttendreFenetre([&] { return MessagesAffiches(*journal).size() > lies.size(); }));
  const std::vector<std::string> ecrits = MessagesJournalRelais();
  const std::vector<std::string> apres = MessagesAffiches(*journal);
  EXPECT_GT(apres.size(), lies.size());
  EXPECT_EQ(apres.front(), ecrits.back()) << "the last written first";
  EXPECT_EQ(apres.front(), "Déblocage des IP suspendues");
}
// --- journal du relais, de bout en bout (end) ---
// --- recherche UDP (begin): the linked relay found by the console's search on its UDP port ---
TEST_F(ConsoleRelais, RechercheUDPTrouveLeRelaisLie)
{
  Principal.PublierBase(Chemin("serveur-principal"));
  ASSERT_TRUE(Simulateur.Demarrer());
  EcrireConfiguration(true);
  // The relay answers on a loopback-reachable port of its own, without joining the group.
  std::uint16_t udp = 0;
  {
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    ::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l);
    udp = ntohs(a.sin_port);
    ::close(s);
  }
  const std::string fichier = FRacine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg";
  std::string configuration = Lire(fichier);
  const std::size_t p = configuration.find("<ServeurSignalementUdp>");
  const std::string fin = "</ServeurSignalementUdp>";
  const std::size_t q = configuration.find(fin, p);
  ASSERT_NE(q, std::string::npos);
  configuration.replace(p, q + fin.size() - p,
                        "<ServeurSignalementUdp><EcouterIpV4>true</EcouterIpV4><JoindreGroupeMulticastV4>false"
                        "</JoindreGroupeMulticastV4><EcouterIpV6>false</EcouterIpV6><PortUdp>" +
                            std::to_string(udp) + "</PortUdp></ServeurSignalementUdp>");
  Ecrire(fichier, configuration);
  LancerRelais();
  ASSERT_TRUE(Attendre([&] { return Principal.NbFluxFabriques() > 0; })) << "the relay did not link";

  TEnvironnementRechercheUDP e;
  e.IntervalleMs = 500;
  e.AdresseDiffusion = "127.0.0.2";  // loopback only
  TFicheRechercheServeurParUDP::SetEnvironnement(e);
  {
    TFicheRechercheServeurParUDP f;
    TypeParametresRechercheUDP parametres;
    parametres.PortUDPServeur = udp;
    parametres.AdresseGroupeMulticastV4 = ChaineEnAdresseSocket(AF_INET, "127.0.0.1");
    TRef<IInformationApplication> console = CreerInformationApplicationConsole();
    f.Initialiser(parametres, parametres, console.get(), true, 3, 1 << PKV_MIRELTO, 1 << GAI_Zororo, "Sélectionner", "", "");
    ASSERT_TRUE(Attendre([&] { return !f.ServeursAffiches().empty(); })) << "the relay did not answer";
    const TypeAffichageServeurUDP s = f.ServeursAffiches()[0];
    EXPECT_EQ(f.ServeursAffiches().size(), 1u);
    EXPECT_EQ(s.GenreProduit, PKV_MIRELTO);
    EXPECT_FALSE(s.Hote.empty());
    EXPECT_NE(s.PortTCP, 0);
    EXPECT_EQ(AdresseSocketEnChaine(s.Adresse), "127.0.0.1:" + std::to_string(udp));
  }
  TFicheRechercheServeurParUDP::SetEnvironnement({});
}
// --- recherche UDP (end) ---
}  // namespace console_relais_test
