// The relay and the update service's stand-in on the same machine, with a test console on
// the relay's local socket: what the relay tells the service, the guarded operations while
// the service is away, the parameters set from the console, a newer version announced by
// the main server, and the stop for update with the status that leaves the restart to the
// service.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <sstream>
#include <pugixml.hpp>

#include "framework/application/ImplInformationApplication.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "platform/core/BoucleEvenements.h"
#include "framework/security/UtilitaireInfoProtection.h"
#include "relay/updates/I_ServiceASConfigMaj.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/framework/application/ProcessusLance.h"
#include "tests/support/RelaisSousEssai.h"
#include "tools/ConsoleEssai.h"
#include "tools/LiaisonSimulee.h"
#include "tools/LoginConsoleEssai.h"
#include "tools/ServeurPrincipalSimule.h"
#include "tests/relay/login/PosteConsoleEssai.h"
#include "tools/ServiceMiseAJourSimule.h"
#include "tools/SimulateurServeurPrincipal.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace ponteral_mise_a_jour_test
{

using namespace essai;

namespace
{
constexpr int DELAI_MS = 10000;
const std::string NonConnecte = "La connexion avec le service de mise à jour n'est pas établie.";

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

// What a console hears of the relay's updates.
class TEcouteMaj : public TObjetInterfacable, public virtual IAbonneClientSvcMaj
{
public:
  KV_INTERFACES(IAbonneClientSvcMaj)
  using Heritee = TObjetInterfacable;
  TEcouteMaj() : TObjetInterfacable(true) {}
  void SurArretPourMaj() override { Recus.push_back("arret"); }
  void SurMajProgrammee(TypeProduitKovalin, TypeGenreApplicationKovalin, const TypeVersion& V, std::int32_t S,
                        TypeNatureDelaiAvantMaj N) override
  {
    Recus.push_back("programmee " + V.EnChaine("."));
    Secondes = S;
    Nature = N;
  }
  void SurMajAnnulee() override { Recus.push_back("annulee"); }
  std::vector<std::string> Recus;
  std::int32_t Secondes = -1;
  TypeNatureDelaiAvantMaj Nature = ndmDelaiLong;
};

class PonteralMiseAJour : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    FBoucle = CreerBoucleAsio();
    DefinirBouclePrincipale(FBoucle.get());
    FAttente = NouveauRef<TAttenteBloquante>(true, FBoucle.get());
    FMemoire = NouveauRef<TMemorisationJetonLogin>(0);
    TSingletonDictionnaireExtensions::AjouterExtension(IMemorisationJetonLogin::IID, TRef<IMemorisationJetonLogin>(FMemoire.get()));
    FInformation = NouveauRef<TInformationApplication>("CONSORAL", PKV_MIRELTO, GAI_AdminZororo, TypeVersion{1, 0, 0, 0}, win64,
                                                       FRANCE, SEN_Aucune);
  }
  void TearDown() override
  {
    if (FEcoute && FConsole)
      FConsole->Notifications().InvocateurDe<IAbonneClientSvcMaj>().Desabonner(static_cast<IAbonneClientSvcMaj*>(FEcoute.get()));
    // The proxy holds the console's channel, which runs on the loop: it goes before it.
    FConfig = nullptr;
    FConsole.reset();
    TSingletonDictionnaireExtensions::SupprimerExtension(IMemorisationJetonLogin::IID);
    FMemoire = nullptr;
    FLances.Tuer();
    FService.reset();
    AttendreAvecDelai(FAttente.get(), 20);
    FAttente = nullptr;
    DefinirBouclePrincipale(nullptr);
    FBoucle.reset();
    EnvironnementIsole::TearDown();
  }
  void DemarrerService(bool AAvecMajeure = true)
  {
    FService = std::make_unique<TServiceMiseAJourSimule>(FAttente.get(), AAvecMajeure);
  }
  // Clients on a free loopback port; linked to the simulated main server at APortServeur
  // with the relay's account there when given; AAutres: more nodes of the settings file.
  // AParlant: its standard error read with its output, and a notification socket (systemd's).
  Processus Lancer(std::uint16_t APortServeur = 0, TServeurPrincipalSimule* APrincipal = nullptr, const std::string& AAutres = {},
                   bool AParlant = false)
  {
    std::string lien = "<ADRESSEIPSERVEUR></ADRESSEIPSERVEUR><PORTTCPSERVEUR>0</PORTTCPSERVEUR>";
    if (APrincipal)
    {
      const std::uint32_t compte = APrincipal->AjouterCompte("Relais", "relais.zororo", "secret du relais");
      lien = "<ADRESSEIPSERVEUR>127.0.0.1</ADRESSEIPSERVEUR><PORTTCPSERVEUR>" + std::to_string(APortServeur) +
             "</PORTTCPSERVEUR><LOGIN>" + TypeLoginChiffre::Create("relais.zororo").EnHexa() + "</LOGIN><EMPREINTENUMERIQUE>" +
             APrincipal->Empreinte(compte).EnHexa() + "</EMPREINTENUMERIQUE>";
    }
    Ecrire(FRacine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg",
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n<PARAMETRESSERVICENT VERSION=\"1\">" + lien +
               "</PARAMETRESSERVICENT>\n<ParametresConnexionServeur VERSION=\"2\"><PortTCP>" +
               std::to_string(PortLibre(SOCK_STREAM)) +
               "</PortTCP><AdresseEcoute>127.0.0.1</AdresseEcoute><ServeurSignalementUdp><EcouterIpV4>false</EcouterIpV4>"
               "<EcouterIpV6>false</EcouterIpV6></ServeurSignalementUdp></ParametresConnexionServeur>\n" + AAutres + "</ROOT>\n");
    return FRelaisSousEssai.Lancer(FRacine, {.Notification = AParlant, .SortieAussi = AParlant});
  }
  ::testing::AssertionResult Attendre(const std::function<bool()>& APredicat, std::int64_t AMs = DELAI_MS)
  {
    return essai::AttendreQue(FAttente.get(), APredicat, AMs, 20);
  }
  // Every file of that name under the isolated root.
  std::string Fichiers(const std::string& ANom)
  {
    std::string texte;
    for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
      if (e.path().filename() == ANom) texte += Lire(e.path());
    return texte;
  }
  // The relay's local socket, from the machine's list of administrable servers.
  std::string Tube()
  {
    pugi::xml_document document;
    if (!document.load_string(Fichiers("ListeServeursAdministrables.xml").c_str())) return {};
    return document.child("ROOT").child("SERVEURS").child("SERVEUR").child_value("NOMTUBENOMME");
  }
  // A console on the relay's local socket that hears the update events; logged in without
  // password (a base without super-administrator) when asked.
  void ConnecterConsole(bool ALoguer)
  {
    // The servers list is written before the local socket opens.
    ASSERT_TRUE(Attendre([&] {
      for (const auto& e : std::filesystem::recursive_directory_iterator(Chemin("XDG_RUNTIME_DIR")))
        if (e.is_socket() && e.path().string().find("ServiceMiseAJour") == std::string::npos) return !Tube().empty();
      return false;
    })) << "no local socket";
    TPosteEssai poste("poste1");
    FConsole = TConsoleEssai::SurTube(FAttente.get(), Tube(), TUtilitaireInfoProtection::ConstruireInfoStd(FInformation.get(), poste).get());
    ASSERT_TRUE(FConsole->Connecter(DELAI_MS));
    FEcoute = NouveauRef<TEcouteMaj>();
    FConsole->Notifications().InvocateurDe<IAbonneClientSvcMaj>().Abonner(static_cast<IAbonneClientSvcMaj*>(FEcoute.get()), false);
    if (!ALoguer) return;
    const TResultatLoginConsole login = LoguerConsoleSansMotDePasse(*FConsole);
    ASSERT_TRUE(login.Reussi) << login.Message;
    FConfig = FConsole->Service<IServiceASConfigMaj>();
    ASSERT_TRUE(FConfig);
  }
  bool Demande(const std::string& ADebut)
  {
    for (const std::string& d : FService->Demandes())
      if (d.rfind(ADebut, 0) == 0) return true;
    return false;
  }
  std::string Demandes() const { return testing::PrintToString(FService->Demandes()); }
  static TypeVersion VersionSuivante()
  {
    TypeVersion v = VersionExecutable();
    v.Numeros.resize(4);
    ++v.Numeros[1];
    return v;
  }

  ProcessusLances FLances;
  essai::RelaisSousEssai FRelaisSousEssai{FLances};
  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<IAttente> FAttente;
  TRef<TMemorisationJetonLogin> FMemoire;
  TRef<TInformationApplication> FInformation;
  std::unique_ptr<TServiceMiseAJourSimule> FService;
  std::unique_ptr<TConsoleEssai> FConsole;
  TRef<TEcouteMaj> FEcoute;
  TRef<IServiceASConfigMaj> FConfig;
};

// Each entry waits for the relay's attempts (every 15 s on the main server, every 30 s on
// the update service).
class PonteralMiseAJourAttente : public PonteralMiseAJour
{
};
}  // namespace

TEST_F(PonteralMiseAJour, SeDecritAuServiceEtSArretePourLaMiseAJour)
{
  DemarrerService();
  Processus relais = Lancer(0, nullptr, {}, true);
  ASSERT_TRUE(Attendre([&] { return FService->NombreClientsPrets() == 1; })) << "the relay never came";
  const TypeInfoMajSvcMaj info = FService->InfoMaj();
  EXPECT_EQ(info.IdProcessus, static_cast<std::uint32_t>(relais.Pid));
  EXPECT_EQ(info.NomProduit, "MRL_win64");
  EXPECT_EQ(info.NomComposant, "zororo");
  EXPECT_EQ(info.PaysDistrib, "FR");
  EXPECT_TRUE(info.OptionsMaj == (TypeOptionsSvcMaj{osmMajAutomatique, osmMajHeureFixe}));
  EXPECT_EQ(info.HeureMaj, 60);
  EXPECT_EQ(info.NomExecutable, std::string(KV_PONTERAL));
  EXPECT_NE(info.LigneDeCommande.find("-svc"), std::string::npos) << info.LigneDeCommande;

  // A console, not logged in, hears the stop.
  ASSERT_NO_FATAL_FAILURE(ConnecterConsole(false));
  EXPECT_TRUE(FService->Arreter()) << "the service starts the relay again";
  EXPECT_TRUE(Attendre([&] { return !FEcoute->Recus.empty(); })) << "the console heard nothing";
  EXPECT_EQ(FEcoute->Recus, std::vector<std::string>{"arret"});
  // Status 10: systemd does not restart the relay, the update service does. Said in words,
  // with who asked (this process holds the service's socket), on the standard error and to
  // systemd.
  std::string sortie;
  EXPECT_EQ(ProcessusLances::Attendre(relais, &sortie), 10);
  const passwd* compte = ::getpwuid(::geteuid());
  ASSERT_TRUE(compte);
  const std::string cause = "Arrêté : arrêt pour une mise à jour, demandé par le service de mise à jour (processus " +
                            std::to_string(::getpid()) + ", compte " + compte->pw_name + ", ";
  EXPECT_NE(sortie.find("ponteral : " + cause), std::string::npos) << sortie;
  EXPECT_TRUE(FRelaisSousEssai.Notifications().Arrive("STATUS=" + cause)) << "systemd's status";
}

// The parameters read and set from the console: saved in the relay's settings and told to
// the service.
TEST_F(PonteralMiseAJour, ParametresDepuisLaConsole)
{
  DemarrerService();
  Processus relais = Lancer();
  ASSERT_TRUE(Attendre([&] { return FService->NombreClientsPrets() == 1; })) << "the relay never came";
  ASSERT_NO_FATAL_FAILURE(ConnecterConsole(true));
  TypeParamClientSvcMaj p;
  bool connecte = false;
  TypeVersion meilleure;
  FConsole->Appel(FConfig, &IServiceASConfigMaj::GetInformations, p, connecte, meilleure);
  EXPECT_TRUE(connecte);
  EXPECT_TRUE(p.OptionsMaj == (TypeOptionsSvcMaj{osmMajAutomatique, osmMajHeureFixe}));
  EXPECT_EQ(p.HeureMaj, 60);
  EXPECT_TRUE(p.MajDemarrage);

  p.OptionsMaj = TypeOptionsSvcMaj{osmMajAutomatique};
  p.HeureMaj = 75;
  p.MajDemarrage = false;
  FConsole->Appel(FConfig, &IServiceASConfigMaj::SetParam, p);
  const std::string attendue = "ChangerOptionsMaj " + std::to_string(relais.Pid) + " 1 75";
  EXPECT_TRUE(Attendre([&] { return Demande(attendue); })) << Demandes();
  EXPECT_NE(Fichiers("config.xcfg").find(R"(<TypeParamClientSvcMajV1 MajAutomatique="-1" MajHeureFixe="0" MajDerniereVersion="0" HeureMaj="75" MajDemarrage="0")"),
            std::string::npos)
      << Fichiers("config.xcfg");
  TypeParamClientSvcMaj relu;
  FConsole->Appel(FConfig, &IServiceASConfigMaj::GetInformations, relu, connecte, meilleure);
  EXPECT_TRUE(relu.OptionsMaj == TypeOptionsSvcMaj{osmMajAutomatique});
  EXPECT_EQ(relu.HeureMaj, 75);
  EXPECT_FALSE(relu.MajDemarrage);
  const TypeInfoMajSvcMaj info = FService->InfoMaj();
  EXPECT_TRUE(info.OptionsMaj == TypeOptionsSvcMaj{osmMajAutomatique});
  EXPECT_EQ(info.HeureMaj, 75);
}

// The service away: the guarded operations say so; back, they work once the relay has tried
// again (every 30 s).
TEST_F(PonteralMiseAJourAttente, ServiceAbsentPuisDeRetour)
{
  (void)Lancer();
  ASSERT_NO_FATAL_FAILURE(ConnecterConsole(true));
  TypeParamClientSvcMaj p;
  bool connecte = true;
  TypeVersion v;
  FConsole->Appel(FConfig, &IServiceASConfigMaj::GetInformations, p, connecte, v);
  EXPECT_FALSE(connecte);
  const std::vector<std::string> categories{"MAJ"};
  const std::vector<std::function<void()>> gardees = {
      [&] { FConsole->Appel(FConfig, &IServiceASConfigMaj::ChercherDerniereVersionEx, true, v); },
      [&] { FConsole->Appel(FConfig, &IServiceASConfigMaj::VersionDisponible, VersionSuivante()); },
      [&] { FConsole->Appel(FConfig, &IServiceASConfigMaj::TelechargerVersion, VersionSuivante()); },
      [&] { FConsole->Appel(FConfig, &IServiceASConfigMaj::InstallerVersion, VersionSuivante()); },
      [&] { FConsole->Appel(FConfig, &IServiceASConfigMaj::NombreAutresClientsDeMemeExecutable); },
      [&] { FConsole->Appel(FConfig, &IServiceASConfigMaj::ServiceTelechargementAccessible); },
      [&] { FConsole->Appel(FConfig, &IServiceASConfigMaj::GetJournal, categories, 0); },
  };
  for (std::size_t i = 0; i < gardees.size(); ++i) EXPECT_EQ(Message(gardees[i]), NonConnecte) << i;

  DemarrerService();
  FService->Script().Derniere = VersionSuivante();
  const auto retour = std::chrono::steady_clock::now();
  ASSERT_TRUE(Attendre([&] { return FService->NombreClientsPrets() == 1; }, 30000 + DELAI_MS)) << "the relay never came back";
  EXPECT_LT(std::chrono::steady_clock::now() - retour, std::chrono::milliseconds(30000 + 2000));
  // The service counts the relay ready a moment before the relay's own side says it is linked.
  ASSERT_TRUE(Attendre(
      [&]
      {
        FConsole->Appel(FConfig, &IServiceASConfigMaj::GetInformations, p, connecte, v);
        return connecte;
      },
      5000))
      << "the relay never said it was linked again";
  FConsole->Appel(FConfig, &IServiceASConfigMaj::ChercherDerniereVersionEx, true, v);
  EXPECT_EQ(v, VersionSuivante());
  EXPECT_EQ(FConsole->Appel(FConfig, &IServiceASConfigMaj::GetJournal, categories, 0), FService->Script().Journal);
  FConsole->Appel(FConfig, &IServiceASConfigMaj::GetInformations, p, connecte, v);
  EXPECT_TRUE(connecte);
}

// The main server runs a newer version of the same series. Installation at start off and
// the fixed hour three minutes ahead: the relay asks whether the version is held, installs
// nothing, and the console hears the update scheduled at the short step.
TEST_F(PonteralMiseAJourAttente, VersionPlusRecenteProgrammee)
{
  DemarrerService();
  FService->Script().Disponibles.insert(VersionSuivante().Numeros);
  TSimulateurServeurPrincipal simulateur;
  TServeurPrincipalSimule principal{simulateur};
  simulateur.AnnoncerVersion(VersionSuivante());
  // The parameters in the settings before the start (no console logs in before the relay has
  // its main server's base); the main server listens only once the console hears.
  const std::time_t maintenant = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&maintenant, &local);
  TypeParamClientSvcMaj p;
  p.OptionsMaj = TypeOptionsSvcMaj{osmMajAutomatique, osmMajHeureFixe};
  p.HeureMaj = (local.tm_hour * 60 + local.tm_min + 3) % 1440;
  p.MajDemarrage = false;
  pugi::xml_document parametres;
  p.SerialiserDansXml(parametres.append_child("ROOT"));
  std::ostringstream texte;
  parametres.first_child().first_child().print(texte, "", pugi::format_raw);
  const std::uint16_t port = PortLibre(SOCK_STREAM);
  (void)Lancer(port, &principal, texte.str());
  ASSERT_TRUE(Attendre([&] { return FService->NombreClientsPrets() == 1; })) << "the relay never came";
  ASSERT_NO_FATAL_FAILURE(ConnecterConsole(false));

  ASSERT_TRUE(simulateur.Demarrer("127.0.0.1", port));
  const std::string version = VersionSuivante().EnChaine();
  ASSERT_TRUE(Attendre([&] { return !FEcoute->Recus.empty(); }, 15000 + DELAI_MS)) << Demandes();
  EXPECT_EQ(FEcoute->Recus, std::vector<std::string>{"programmee " + VersionSuivante().EnChaine(".")});
  EXPECT_EQ(FEcoute->Nature, ndmDelaiCourt);
  EXPECT_GT(FEcoute->Secondes, 100);
  EXPECT_LE(FEcoute->Secondes, 180);
  EXPECT_TRUE(Demande("VersionDisponible " + version)) << Demandes();
  EXPECT_FALSE(Demande("InstallerVersion")) << Demandes();
  EXPECT_FALSE(Demande("TelechargerVersion")) << Demandes();
}

// The main server runs a newer version of the same series and installation at start is on
// (the default): the stand-in is asked to install it.
TEST_F(PonteralMiseAJour, VersionPlusRecenteInstalleeAuDemarrage)
{
  DemarrerService();
  TSimulateurServeurPrincipal simulateur;
  TServeurPrincipalSimule principal{simulateur};
  simulateur.AnnoncerVersion(VersionSuivante());
  ASSERT_TRUE(simulateur.Demarrer());
  (void)Lancer(simulateur.Port(), &principal);
  const std::string version = VersionSuivante().EnChaine();
  ASSERT_TRUE(Attendre([&] { return Demande("InstallerVersion " + version); })) << Demandes();
  EXPECT_TRUE(Demande("VersionDisponible " + version)) << Demandes();
}

}  // namespace ponteral_mise_a_jour_test
