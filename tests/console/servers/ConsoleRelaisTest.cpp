// End to end: `ponteral -svc` in an isolated HOME and the console's own administered-server
// entity, lock and login road in this process. The relay is found in the machine's list,
// the entity connects locked, the login unlocks it, a lock asks again, a restart of the
// relay reconnects locked.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <pugixml.hpp>

#include "console/framework/InformationApplicationConsole.h"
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
#include "platform/core/BoucleEvenements.h"
#include "platform/gui/BoucleQt.h"
#include "tests/console/servers/ServeurAdministreEssai.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/framework/application/ProcessusLance.h"
#include "tests/framework/application/SocketNotification.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/relay/login/PosteConsoleEssai.h"
#include "tools/ServeurBaseUtilisateursSimule.h"
#include "tools/ServeurPrincipalSimule.h"
#include "tools/SimulateurServeurPrincipal.h"

namespace console_relais_test
{
constexpr std::int64_t DELAI_MS = 15000;

std::uint16_t PortTcpLibre()
{
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t l = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l);
  ::close(s);
  return ntohs(a.sin_port);
}

// The relay as the console administers it, with the real unlock.
class RelaisAdministre : public TGestionServeurAdministreSignale
{
  KV_CLASSE(RelaisAdministre, TGestionServeurAdministreSignale)
public:
  using TGestionServeurAdministreSignale::TGestionServeurAdministreSignale;
  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override { return std::make_unique<TCollectionAffichage>(); }
  std::unique_ptr<TGestionOptionsDynamiques> CreerGestionOptionsDynamiques() override { return nullptr; }
  void EnregistrerInstanciateursSessions() override {}
  void ActionPrincipaleUpdate(TAction*) override {}
  void ActionPrincipaleExecute(TAction*) override {}
  std::string GetLibelleActionServiceWindows(std::uint8_t) override { return {}; }
};
KV_CLASSE_IMPL(RelaisAdministre)

class ConsoleRelais : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    Boucle = CreerBoucleQt();
    DefinirBouclePrincipale(Boucle.get());
    Attente = NouveauRef<TAttenteBloquante>(true, Boucle.get());
    Traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionTraitementDiffere::IID, TRef<IInterface>(Traitements.get()));
    Verrou = NouveauRef<TVerrouillageAdminAS>(nullptr, nullptr);
    Memoire = NouveauRef<TMemorisationJetonLogin>(0);
    TSingletonDictionnaireExtensions::AjouterExtension(IMemorisationJetonLogin::IID, TRef<IInterface>(Memoire.get()));
    // Any login dialog fails the silent cases; the password cases set their own.
    TDlgVerificationMDP::SetObservateurOuverture([this](TDlgVerificationMDP* D) {
      ++Dialogues;
      QTimer::singleShot(0, D, [D] { D->BtnCancel()->click(); });
    });
  }
  void TearDown() override
  {
    TDlgVerificationMDP::SetObservateurOuverture(nullptr);
    Relais = nullptr;
    Verrou = nullptr;
    Lances.Tuer();
    TSingletonDictionnaireExtensions::SupprimerExtension(IMemorisationJetonLogin::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionTraitementDiffere::IID);
    Traitements = nullptr;
    Attente = nullptr;
    DefinirBouclePrincipale(nullptr);
    Boucle.reset();
    EnvironnementIsole::TearDown();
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
    Ecrire(FRacine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg",
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n"
           "<PARAMETRESSERVICENT VERSION=\"1\">" + lien + "</PARAMETRESSERVICENT>\n"
           "<ParametresConnexionServeur VERSION=\"2\"><PortTCP>" +
               std::to_string(PortTcpLibre()) +
               "</PortTCP><AdresseEcoute>127.0.0.1</AdresseEcoute><ServeurSignalementUdp><EcouterIpV4>false</EcouterIpV4>"
               "<EcouterIpV6>false</EcouterIpV6></ServeurSignalementUdp></ParametresConnexionServeur>\n</ROOT>\n");
  }
  Processus LancerRelais()
  {
    std::vector<std::string> env = ProcessusLances::EnvironnementIsole(FRacine);
    env.push_back("NOTIFY_SOCKET=" + Chemin("notify.sock"));
    std::filesystem::remove(Chemin("notify.sock"));
    SocketNotification gestionnaire(Chemin("notify.sock"));
    Processus p = Lances.Lancer({KV_PONTERAL, "-svc"}, std::move(env), false);
    EXPECT_NE(gestionnaire.RecevoirJusqua("READY=1"), "");
    return p;
  }
  // The relay's local socket, from the machine's list of administrable servers.
  std::string Tube()
  {
    std::string chemin;
    for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
      if (e.path().filename() == "ListeServeursAdministrables.xml") chemin = e.path();
    if (chemin.empty()) return {};
    pugi::xml_document document;
    if (!document.load_string(Lire(chemin).c_str())) return {};
    return document.child("ROOT").child("SERVEURS").child("SERVEUR").child_value("NOMTUBENOMME");
  }
  bool Attendre(const std::function<bool()>& APredicat, std::int64_t AMs = DELAI_MS)
  {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(AMs);
    while (!APredicat() && std::chrono::steady_clock::now() < fin)
    {
      AttendreAvecDelai(Attente.get(), 10);
      Traitements->Traiter(false);
    }
    return APredicat();
  }
  TRef<RelaisAdministre> CreerRelais(const std::string& ATube)
  {
    TPosteEssai poste("poste1");
    TRef<IInformationApplication> console = CreerInformationApplicationConsole();
    auto r = NouveauRef<RelaisAdministre>(NouveauRef<TInstanciateurPointDAttacheTubeNomme>(ATube).get(), "", Verrou.get(),
                                          Traitements.get(), console.get(), nullptr, "IconeZororo", "IconeZororo64", GAI_Zororo,
                                          Attente.get(), TUtilitaireInfoProtection::ConstruireInfoStd(console.get(), poste).get());
    r->SetHorloge([this] { return TickCountActuel() + Decalage; });
    Verrou->SetEntiteActive(r.get());
    return r;
  }

  std::unique_ptr<IBoucleEvenements> Boucle;
  TRef<IAttente> Attente;
  TRef<TGestionTraitementDiffere> Traitements;
  TRef<TVerrouillageAdminAS> Verrou;
  TRef<TMemorisationJetonLogin> Memoire;
  TRef<RelaisAdministre> Relais;
  TSimulateurServeurPrincipal Simulateur;
  TServeurPrincipalSimule Principal{Simulateur};
  ProcessusLances Lances;
  int Dialogues = 0;
  std::int64_t Decalage = 0;
};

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

  ASSERT_TRUE(Relais->Deverrouiller());
  EXPECT_FALSE(Relais->Verrouille());
  EXPECT_EQ(Dialogues, 0) << "no password asked";
  EXPECT_FALSE(Relais->MemorisationJeton()->GetJeton().EstNul()) << "the relay opened a session";

  // The console locks: the next unlock goes to the server again.
  Verrou->SetVerrouille(true);
  EXPECT_TRUE(Relais->Verrouille());
  EXPECT_TRUE(Relais->Deverrouiller());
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

// Notes the messages shown.
class MessagesNotes : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_CLASSE(MessagesNotes, TObjetInterfacable)
  KV_INTERFACES(IGestionMessageSimple)
public:
  MessagesNotes() : TObjetInterfacable(true) {}
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string&, std::uint8_t, std::uint16_t, void*, bool, bool,
                               std::uint8_t, std::uint8_t) override
  {
    Messages.push_back(AMessage);
    return RMS_Oui;
  }
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t, std::uint16_t, bool, bool,
                                        std::uint8_t) override
  {
    return 0;
  }
  std::int32_t GenreGestionnaire() override { return 1; }
  std::vector<std::string> Messages;
};
KV_CLASSE_IMPL(MessagesNotes)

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
    Pile = NouveauRef<TPileGestionMessageSimple>(Messages.get());
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(Pile.get()));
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
    // Until the relay has read the main server's base, its own holds no super-administrator
    // and opens to a console of this machine without password: wait until it asks one.
    Annulation = 1;
    ASSERT_TRUE(Attendre([&] {
      if (!Relais->Deverrouiller()) return true;
      Verrou->SetVerrouille(true);
      return false;
    })) << "the relay never asked a password";
    ASSERT_TRUE(Relais->Verrouille());
    Dialogues = 0;
    LoginsProposes.clear();
    Messages->Messages.clear();
    Annulation = 10;
  }
  void TearDown() override
  {
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    ConsoleRelais::TearDown();
  }
  TRef<MessagesNotes> Messages;
  TRef<TPileGestionMessageSimple> Pile;
  std::string MotDePasse;
  std::vector<std::string> LoginsProposes;
  int Annulation = 10;
};

// Three wrong passwords end the dialog loop; the relay's blacklisting counted them too: the
// right password is then refused for a while, which costs no attempt (the dialog comes back).
TEST_F(ConsoleRelaisMotDePasse, TroisEchecsPuisRefusTemporaire)
{
  MotDePasse = "Mauvais1";
  EXPECT_FALSE(Relais->Deverrouiller());
  EXPECT_EQ(Dialogues, 3);
  EXPECT_EQ(LoginsProposes, std::vector<std::string>({"", "EMARTIN", "EMARTIN"})) << "the last login typed is offered";
  EXPECT_EQ(Messages->Messages, std::vector<std::string>(3, "Identifiant ou mot de passe incorrect"));
  EXPECT_TRUE(Relais->Verrouille());

  Dialogues = 0;
  Annulation = 3;
  Messages->Messages.clear();
  MotDePasse = "Secret1";
  EXPECT_FALSE(Relais->Deverrouiller());
  EXPECT_EQ(Dialogues, 3) << "two refusals that do not count, then Cancel";
  EXPECT_EQ(Messages->Messages,
            std::vector<std::string>(2, "Vous n'êtes temporairement plus autorisé à vous authentifier, veuillez réessayer plus tard."));
  EXPECT_TRUE(Relais->Verrouille());
}

// The right password unlocks; a lock of the console asks for it again.
TEST_F(ConsoleRelaisMotDePasse, MotDePasseDeverrouillePuisRedemandeApresVerrouillage)
{
  MotDePasse = "Secret1";
  ASSERT_TRUE(Relais->Deverrouiller()) << (Messages->Messages.empty() ? "" : Messages->Messages.back());
  EXPECT_EQ(Dialogues, 1);
  EXPECT_FALSE(Relais->Verrouille());
  EXPECT_FALSE(Relais->MemorisationJeton()->GetJeton().EstNul());

  Verrou->SetVerrouille(true);
  EXPECT_TRUE(Relais->Verrouille());
  EXPECT_TRUE(Relais->MemorisationJeton()->GetJeton().EstNul()) << "the lock forgot the token";
  ASSERT_TRUE(Relais->Deverrouiller());
  EXPECT_EQ(Dialogues, 2) << "asked again";
  EXPECT_EQ(LoginsProposes.back(), "EMARTIN");
}
}  // namespace console_relais_test
