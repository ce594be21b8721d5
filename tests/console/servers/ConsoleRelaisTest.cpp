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
#include "console/servers/GestionServeurAdministreSignale.h"
#include "console/servers/VerrouillageAdminAS.h"
#include "console/ui/menus/GroupesOngletsAffichages.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"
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
  // No main server: the relay's base has no super-administrator.
  void EcrireConfiguration()
  {
    Ecrire(FRacine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg",
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n"
           "<PARAMETRESSERVICENT VERSION=\"1\"><ADRESSEIPSERVEUR></ADRESSEIPSERVEUR><PORTTCPSERVEUR>0</PORTTCPSERVEUR>"
           "</PARAMETRESSERVICENT>\n"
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
}  // namespace console_relais_test
