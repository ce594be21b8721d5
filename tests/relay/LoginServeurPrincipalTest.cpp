// The built relay logging in to a simulated main server with the account its settings
// hold, and following as login gateway the programs it relays.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/framework/application/ProcessusLance.h"
#include "tests/support/RelaisSousEssai.h"
#include "tools/LiaisonSimulee.h"
#include "tools/ServeurPrincipalSimule.h"
#include "tools/SimulateurClient.h"
#include "tools/SimulateurServeurPrincipal.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace login_serveur_principal_test
{

namespace
{
constexpr int DELAI_MS = 10000;

class LoginServeurPrincipal : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    FCompte = FServeur.AjouterCompte("Relais", "relais.zororo", "secret du relais");
    ASSERT_TRUE(FSimulateur.Demarrer());
  }

  void TearDown() override
  {
    FLances.Tuer();
    EnvironnementIsole::TearDown();
  }

  // The relay's settings: its account's login and fingerprint AEmpreinte (hexadecimal).
  void EcrireConfiguration(const std::string& AEmpreinte, std::uint16_t APortServeur = 0)
  {
    FPortTcp = PortLibre(SOCK_STREAM);
    Ecrire(FRacine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg",
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n"
           "<PARAMETRESSERVICENT VERSION=\"1\"><ADRESSEIPSERVEUR>127.0.0.1</ADRESSEIPSERVEUR>"
           "<PORTTCPSERVEUR>" + std::to_string(APortServeur ? APortServeur : FSimulateur.Port()) + "</PORTTCPSERVEUR>"
           "<LOGIN>" + TypeLoginChiffre::Create("relais.zororo").EnHexa() + "</LOGIN>"
           "<EMPREINTENUMERIQUE>" + AEmpreinte + "</EMPREINTENUMERIQUE></PARAMETRESSERVICENT>\n"
           "<ParametresConnexionServeur VERSION=\"2\"><DeconnexionClientsTcpMuets>false</DeconnexionClientsTcpMuets>"
           "<PortTCP>" + std::to_string(FPortTcp) + "</PortTCP><AdresseEcoute>127.0.0.1</AdresseEcoute>"
           "<ServeurSignalementUdp><EcouterIpV4>true</EcouterIpV4><JoindreGroupeMulticastV4>false"
           "</JoindreGroupeMulticastV4><EcouterIpV6>false</EcouterIpV6><PortUdp>" + std::to_string(PortLibre(SOCK_DGRAM)) +
           "</PortUdp></ServeurSignalementUdp></ParametresConnexionServeur>\n</ROOT>\n");
  }

  std::string EmpreinteDuCompte() { return FServeur.Empreinte(FCompte).EnHexa(); }

  Processus Lancer() { return FRelaisSousEssai.Lancer(FRacine); }

  std::string Fichier(const std::string& ANom)
  {
    for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
      if (e.path().filename() == ANom) return Lire(e.path());
    return {};
  }

  void Arreter(Processus& ARelais)
  {
    ASSERT_EQ(::kill(ARelais.Pid, SIGTERM), 0);
    EXPECT_TRUE(FRelaisSousEssai.AttendreNotification("STOPPING=1"));
    EXPECT_EQ(ProcessusLances::Attendre(ARelais), 0);
  }

  TSimulateurServeurPrincipal FSimulateur;
  TServeurPrincipalSimule FServeur{FSimulateur};
  std::uint32_t FCompte = 0;
  std::uint16_t FPortTcp = 0;
  ProcessusLances FLances;
  essai::RelaisSousEssai FRelaisSousEssai{FLances};
};
}  // namespace

// With its account's fingerprint the relay goes through the dialogue over its link: the
// main server identifies and authenticates it against the stored account, and grants the
// login asked under the channel's secret (which it reads only under that key). This main
// server publishes no user base: the relay keeps the base it has, opens its session as a
// user of it and keeps the login.
TEST_F(LoginServeurPrincipal, AvecLEmpreinteDuCompteLeRelaisSeLogueSousLeSecretDuCanal)
{
  EcrireConfiguration(EmpreinteDuCompte());
  Processus relais = Lancer();
  ASSERT_TRUE(FRelaisSousEssai.AttendrePret());
  ASSERT_TRUE(FSimulateur.AttendreQue([&] { return FServeur.NbLogins() > 0; }, DELAI_MS))
      << "dialogues " << FServeur.NbInitialisations();
  // Once: logged in, it does not try again on the same link.
  EXPECT_FALSE(FSimulateur.AttendreQue([&] { return FServeur.NbInitialisations() > 1; }, 1000));
  EXPECT_EQ(FServeur.NbLogins(), 1);
  EXPECT_EQ(FServeur.NbDelogues(), 0);
  EXPECT_TRUE(FServeur.Authentifie());
  Arreter(relais);
}

// A wrong fingerprint: authentication fails, nothing is granted and the relay drops its
// link; an empty opaque block: the relay gives up this attempt and keeps its link.
TEST_F(LoginServeurPrincipal, EmpreinteFausseCoupeLeLienBlocVideLeGarde)
{
  struct
  {
    bool EmpreinteFausse;
    bool BlocVide;
    bool LienCoupe;
  } const cas[] = {{true, false, true}, {false, true, false}};
  for (const auto& c : cas)
  {
    SCOPED_TRACE(c.EmpreinteFausse ? "empreinte fausse" : "bloc vide");
    const int liens = FServeur.NbLiensTermines();
    FServeur.DefinirRefusInitialisation(c.BlocVide);
    EcrireConfiguration(c.EmpreinteFausse ? TypeMotDePasseChiffre::Create(std::string(64, 'A')).EnHexa() : EmpreinteDuCompte());
    Processus relais = Lancer();
    ASSERT_TRUE(FRelaisSousEssai.AttendrePret());
    ASSERT_TRUE(FSimulateur.AttendreQue([&] { return FServeur.NbInitialisations() > 0; }, DELAI_MS));
    if (c.LienCoupe)
      EXPECT_TRUE(FSimulateur.AttendreQue([&] { return FServeur.NbLiensTermines() > liens; }, DELAI_MS))
          << "the link stayed after a refused authentication";
    else
      EXPECT_FALSE(FSimulateur.AttendreQue([&] { return FServeur.NbLiensTermines() > liens; }, 1500))
          << "an empty opaque block dropped the link";
    EXPECT_EQ(FServeur.NbLogins(), 0);
    Arreter(relais);
    ASSERT_TRUE(FSimulateur.AttendreQue([&] { return !FSimulateur.LienOuvert(); }, DELAI_MS));
    FLances.Tuer();
  }
}

// A main server publishing its user base: once logged in, the relay asks for the base's
// stream, reads it (its secret deciphered by the main server's asymmetric service) and
// keeps its login; it does not ask again on the same link.
TEST_F(LoginServeurPrincipal, LaBasePublieeEstChargeeApresLeLogin)
{
  TSimulateurServeurPrincipal simulateur;
  TServeurPrincipalSimule serveur{simulateur};
  const std::uint32_t compte = serveur.AjouterCompte("Relais", "relais.zororo", "secret du relais");
  serveur.PublierBase(Chemin("serveur-principal"));
  ASSERT_TRUE(simulateur.Demarrer());
  FSimulateur.Arreter();
  EcrireConfiguration(serveur.Empreinte(compte).EnHexa(), simulateur.Port());
  Processus relais = Lancer();
  ASSERT_TRUE(FRelaisSousEssai.AttendrePret());
  ASSERT_TRUE(simulateur.AttendreQue([&] { return serveur.NbFluxFabriques() > 0; }, DELAI_MS))
      << "logins " << serveur.NbLogins();
  EXPECT_FALSE(simulateur.AttendreQue([&] { return serveur.NbDelogues() > 0; }, 1000)) << "the login was given back";
  EXPECT_GT(serveur.AppelsChiffrementAsym(), 0);
  EXPECT_EQ(serveur.NbFluxFabriques(), 1);
  EXPECT_TRUE(serveur.Authentifie());
  Arreter(relais);
}

namespace
{
std::size_t Compter(const std::string& ATexte, const std::string& AMotif)
{
  std::size_t n = 0;
  for (std::size_t p = ATexte.find(AMotif); p != std::string::npos; p = ATexte.find(AMotif, p + 1)) ++n;
  return n;
}
}  // namespace

// A program behind the relay whose login the main server grants: the relay's trace prints
// its login with the user's name from the loaded base; a refused login adds nothing, a
// re-login report only its event; the logout report closes the session; the same report
// sent by a program behind the relay is not followed.
TEST_F(LoginServeurPrincipal, LoginDUnProgrammeRelaye)
{
  TSimulateurServeurPrincipal simulateur;
  TServeurPrincipalSimule serveur{simulateur};
  const std::uint32_t compte = serveur.AjouterCompte("Relais", "relais.zororo", "secret du relais");
  const std::uint32_t durand = serveur.AjouterCompte("Durand", "durand", "mot de passe");
  serveur.PublierBase(Chemin("serveur-principal"));
  ASSERT_TRUE(simulateur.Demarrer());
  FSimulateur.Arreter();
  EcrireConfiguration(serveur.Empreinte(compte).EnHexa(), simulateur.Port());
  Processus relais = Lancer();
  ASSERT_TRUE(FRelaisSousEssai.AttendrePret());
  ASSERT_TRUE(simulateur.AttendreQue([&] { return serveur.PasserelleDeclaree() && serveur.NbFluxFabriques() > 0; }, DELAI_MS));
  const auto trace = [&] { return Fichier("EvenementsTCP.log"); };

  TSimulateurClient programme;
  ASSERT_TRUE(programme.AttendreQue([&] { return programme.Connecter("127.0.0.1", FPortTcp); }, DELAI_MS));
  ASSERT_TRUE(simulateur.AttendreQue(
      [&] {
        for (const TGUID& g : simulateur.DeclaresRecus())
          if (g == programme.FIdInterlocuteur) return true;
        return false;
      },
      DELAI_MS));

  TLoginRelayeSimule login;
  login.IdInterlocuteur = programme.FIdInterlocuteur;
  login.IdentUtilisateur = durand;
  login.Jeton = TKVFactoryGUID::NouveauGUID();
  const auto logins = [&] { return Compter(trace(), "[03-00]Login de l'utilisateur Durand"); };
  const auto delogins = [&](const std::string& ANom) { return Compter(trace(), "[04-00]Delogin de l'utilisateur \"" + ANom + "\""); };
  // Refused by the main server: nothing is created, nothing is traced as a login.
  login.StatutObtenu = NonAutorise;
  ASSERT_TRUE(serveur.SignalerLoginClient(login));
  // Granted: a token and a session, whose user the trace names.
  login.StatutObtenu = AutoriseModif;
  ASSERT_TRUE(serveur.SignalerLoginClient(login));
  ASSERT_TRUE(simulateur.AttendreQue([&] { return logins() == 1; }, DELAI_MS)) << trace();
  // A re-login: the event only (its line), on the session already there.
  login.Relogin = true;
  ASSERT_TRUE(serveur.SignalerLoginClient(login));
  ASSERT_TRUE(simulateur.AttendreQue([&] { return logins() == 2; }, DELAI_MS)) << trace();
  // The logout report closes the session: its user is still named; a second report on the
  // same session no longer finds one.
  ASSERT_TRUE(serveur.SignalerClientDelogue(programme.FIdInterlocuteur, {login.Jeton}));
  ASSERT_TRUE(simulateur.AttendreQue([&] { return delogins("Durand") == 1; }, DELAI_MS)) << trace();
  ASSERT_TRUE(serveur.SignalerClientDelogue(programme.FIdInterlocuteur, {login.Jeton}));
  ASSERT_TRUE(simulateur.AttendreQue([&] { return delogins("???") == 1; }, DELAI_MS)) << trace();

  // The report sent by a program behind the relay: not followed (and the program dropped).
  TSimulateurClient intrus;
  intrus.FIdInterlocuteur = TGUID::Parse("{11111111-2222-3333-4444-777777777777}");
  ASSERT_TRUE(intrus.AttendreQue([&] { return intrus.Connecter("127.0.0.1", FPortTcp); }, DELAI_MS));
  ASSERT_TRUE(intrus.AttendreQue([&] { return intrus.Declare(); }, DELAI_MS));
  login.IdInterlocuteur = intrus.FIdInterlocuteur;
  login.Jeton = TKVFactoryGUID::NouveauGUID();
  std::optional<TMessagePair> rejoue = serveur.MessageLoginClient(login);
  ASSERT_TRUE(rejoue);
  rejoue->Source = intrus.FIdInterlocuteur;
  intrus.EnvoyerMessage(*rejoue);
  EXPECT_FALSE(simulateur.AttendreQue([&] { return logins() > 2; }, 1000)) << trace();
  Arreter(relais);
}

namespace
{
// A main server publishing its base (the user "Durand" in it), the relay logged in to it
// and declared as its gateway; programs connect to the relay's client port.
class ProgrammesRelayes : public LoginServeurPrincipal
{
protected:
  void SetUp() override
  {
    LoginServeurPrincipal::SetUp();
    FSimulateur.Arreter();
    const std::uint32_t compte = FPrincipal.AjouterCompte("Relais", "relais.zororo", "secret du relais");
    FDurand = FPrincipal.AjouterCompte("Durand", "durand", "mot de passe");
    FPrincipal.PublierBase(Chemin("serveur-principal"));
    ASSERT_TRUE(FAvecBase.Demarrer());
    EcrireConfiguration(FPrincipal.Empreinte(compte).EnHexa(), FAvecBase.Port());
    FRelais = Lancer();
    ASSERT_TRUE(FRelaisSousEssai.AttendrePret());
    ASSERT_TRUE(
        FAvecBase.AttendreQue([&] { return FPrincipal.PasserelleDeclaree() && FPrincipal.NbFluxFabriques() > 0; }, DELAI_MS));
  }

  static bool Contient(const std::vector<TGUID>& AListe, const TGUID& AId)
  {
    return std::find(AListe.begin(), AListe.end(), AId) != AListe.end();
  }

  // A program connected, once the relay has declared it to the main server. It knows the
  // relay's endpoint under an image of its own: the program's identifier on the relay.
  std::unique_ptr<TSimulateurClient> Connecter()
  {
    auto p = std::make_unique<TSimulateurClient>();
    p->FIdInterlocuteur = TKVFactoryGUID::NouveauGUID();
    p->FImageRelais = true;
    p->FIdImageRelais = TKVFactoryGUID::NouveauGUID();
    const TGUID id = p->FIdInterlocuteur;
    if (!p->AttendreQue([&] { return p->Connecter("127.0.0.1", FPortTcp); }, DELAI_MS)) return nullptr;
    if (!FAvecBase.AttendreQue([&] { return Contient(FAvecBase.DeclaresRecus(), id); }, DELAI_MS)) return nullptr;
    return p;
  }

  // The program leaves; true once the relay has withdrawn it from the main server.
  bool Partir(std::unique_ptr<TSimulateurClient> AProgramme)
  {
    const TGUID id = AProgramme->FIdInterlocuteur;
    AProgramme->Fermer();
    AProgramme.reset();
    return FAvecBase.AttendreQue([&] { return Contient(FAvecBase.RetraitsRecus(), id); }, DELAI_MS);
  }

  // Durand's login through the program AId, granted under AJeton.
  bool Loguer(const TGUID& AId, const TGUID& AJeton)
  {
    TLoginRelayeSimule login;
    login.IdInterlocuteur = AId;
    login.IdentUtilisateur = FDurand;
    login.Jeton = AJeton;
    login.StatutObtenu = AutoriseModif;
    return FPrincipal.SignalerLoginClient(login);
  }

  std::size_t Logins() { return Compter(Fichier("EvenementsTCP.log"), "[03-00]Login de l'utilisateur Durand"); }
  std::size_t Delogins(const std::string& ANom)
  {
    return Compter(Fichier("EvenementsTCP.log"), "[04-00]Delogin de l'utilisateur \"" + ANom + "\"");
  }

  TSimulateurServeurPrincipal FAvecBase;
  TServeurPrincipalSimule FPrincipal{FAvecBase};
  std::uint32_t FDurand = 0;
  Processus FRelais;
};
}  // namespace

// A program leaving the relay takes its session along: the main server's later logout
// report for it no longer finds its user.
TEST_F(ProgrammesRelayes, UnProgrammeQuiPartFermeSaSession)
{
  std::unique_ptr<TSimulateurClient> programme = Connecter();
  ASSERT_TRUE(programme);
  const TGUID id = programme->FIdImageRelais, jeton = TKVFactoryGUID::NouveauGUID();
  ASSERT_TRUE(Loguer(id, jeton));
  ASSERT_TRUE(FAvecBase.AttendreQue([&] { return Logins() == 1; }, DELAI_MS)) << Fichier("EvenementsTCP.log");
  ASSERT_TRUE(Partir(std::move(programme)));
  ASSERT_TRUE(FPrincipal.SignalerClientDelogue(id, {jeton}));
  ASSERT_TRUE(FAvecBase.AttendreQue([&] { return Delogins("???") + Delogins("Durand") == 1; }, DELAI_MS))
      << Fichier("EvenementsTCP.log");
  EXPECT_EQ(Delogins("Durand"), 0u) << "the session outlived its program";
  Arreter(FRelais);
}

// A thousand logins and departures: programs come five at a time, each logs in ten times,
// then they leave. Every session went with its program: none is found afterwards.
TEST_F(ProgrammesRelayes, MilleLoginsEtDepartsNeLaissentAucuneSession)
{
  constexpr int cTours = 20, cProgrammes = 5, cLogins = 10;
  std::vector<TGUID> jetons;
  for (int t = 0; t < cTours; ++t)
  {
    std::vector<std::unique_ptr<TSimulateurClient>> programmes;
    for (int p = 0; p < cProgrammes; ++p)
    {
      programmes.push_back(Connecter());
      ASSERT_TRUE(programmes.back()) << "tour " << t;
      for (int l = 0; l < cLogins; ++l)
      {
        jetons.push_back(TKVFactoryGUID::NouveauGUID());
        ASSERT_TRUE(Loguer(programmes.back()->FIdImageRelais, jetons.back()));
      }
    }
    ASSERT_TRUE(FAvecBase.AttendreQue([&] { return Logins() == jetons.size(); }, DELAI_MS)) << "tour " << t;
    for (auto& p : programmes) ASSERT_TRUE(Partir(std::move(p))) << "tour " << t;
  }
  ASSERT_EQ(jetons.size(), 1000u);
  // A logout report for each login (no program: it only names the connection in the trace).
  for (const TGUID& j : jetons) ASSERT_TRUE(FPrincipal.SignalerClientDelogue(TGUID{}, {j}));
  // As long as the reports keep coming: a slow machine's journal takes longer, a report lost
  // stops them.
  for (std::size_t vus = 0; vus < jetons.size();)
  {
    const std::size_t avant = vus;
    ASSERT_TRUE(FAvecBase.AttendreQue(
        [&] {
          vus = Delogins("???") + Delogins("Durand");
          return vus == jetons.size() || vus > avant;
        },
        DELAI_MS))
        << vus << " logout reports of " << jetons.size();
  }
  EXPECT_EQ(Delogins("Durand"), 0u);
  Arreter(FRelais);
}

}  // namespace login_serveur_principal_test
