// `consoral -maj` against the servers of its remote list: a real `ponteral -svc`, stand-in
// relay endpoints whose identity documents carry other versions, an address where nothing
// listens, and the update service's stand-in, which writes down what it is asked.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "console/framework/InformationApplicationConsole.h"
#include "console/servers/ApplicationAdminServeurPourMaJ.h"
#include "framework/application/ImplInformationApplication.h"
#include "framework/core/AttenteBloquante.h"
#include "platform/core/BoucleEvenements.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/framework/application/ProcessusLance.h"
#include "tests/support/RelaisSousEssai.h"
#include "tools/PortLibre.h"
#include "tools/PointAdministrationSimule.h"
#include "tools/ServiceMiseAJourSimule.h"

namespace console_mise_a_jour_test
{
constexpr int DELAI_MS = 30000;

struct TServeurListe
{
  std::string Adresse;
  std::uint16_t Port;
};

class ConsoleMiseAJour : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    std::filesystem::permissions(FRacine + "/XDG_RUNTIME_DIR", std::filesystem::perms::owner_all);
    FBoucle = CreerBoucleAsio();
    DefinirBouclePrincipale(FBoucle.get());
    FAttente = NouveauRef<TAttenteBloquante>(true, FBoucle.get());
    FConsole = CreerInformationApplicationConsole();
    FService = std::make_unique<TServiceMiseAJourSimule>(FAttente.get(), false);
  }
  void TearDown() override
  {
    FLances.Tuer();
    FPoints.clear();
    FService.reset();
    AttendreAvecDelai(FAttente.get(), 20);
    FAttente = nullptr;
    DefinirBouclePrincipale(nullptr);
    FBoucle.reset();
    EnvironnementIsole::TearDown();
  }

  std::vector<std::string> Environnement()
  {
    std::vector<std::string> env = ProcessusLances::EnvironnementIsole(FRacine);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    for (const char* v : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* valeur = std::getenv(v)) env.push_back(std::string(v) + "=" + valeur);
    return env;
  }

  // A stand-in relay of the console's product, genre and country unless told otherwise.
  std::uint16_t PointSimule(TypeVersion AVersion, TypeGenreApplicationKovalin AGenre = GAI_Zororo, TypePaysDistribution APays = FRANCE)
  {
    TRef<IInformationApplication> info(NouveauRef<TInformationApplication>(FConsole->CodeProduit(), FConsole->Produit(), AGenre,
                                                                            AVersion, win64, APays, std::uint8_t{0})
                                           .get());
    FPoints.push_back(std::make_unique<TPointAdministrationSimule>(FAttente.get(), info.get()));
    return FPoints.back()->Port();
  }

  // The console's settings file with its remote list, made by the console itself, then
  // given the servers.
  void EcrireListe(const std::vector<TServeurListe>& AServeurs)
  {
    Processus p = FLances.Lancer({KV_CONSORAL, "INSTALLATION_ADMINADISTANCE"}, Environnement(), true);
    std::string sortie;
    ASSERT_EQ(ProcessusLances::Attendre(p, &sortie), 0) << sortie;
    std::string fichier;
    for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
      if (e.path().filename() == "consoral.xcfg") fichier = e.path().string();
    ASSERT_FALSE(fichier.empty());
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n<LISTESERVEURSADMINADISTANCE VERSION=\"1\"><ACTIVE>true"
                      "</ACTIVE><SERVEURS>";
    int n = 0;
    for (const TServeurListe& s : AServeurs)
      xml += "<SERVEUR><NOMDOMAINE>" + s.Adresse + "</NOMDOMAINE><PORTTCP>" + std::to_string(s.Port) + "</PORTTCP><NOM>Serveur " +
             std::to_string(++n) + "</NOM><DESCRIPTION></DESCRIPTION><FAMILLEADRESSERETENUE>0</FAMILLEADRESSERETENUE>"
             "<ADRESSERETENUE></ADRESSERETENUE></SERVEUR>";
    xml += "</SERVEURS></LISTESERVEURSADMINADISTANCE>\n</ROOT>\n";
    Ecrire(fichier, xml);
  }

  // Runs the stand-ins until the program ends; its status, -1 past the delay.
  int AttendreFin(Processus& AProcessus, std::string* ASortie = nullptr)
  {
    return essai::AttendreFin(AProcessus, DELAI_MS, [this] { Tour(10); }, ASortie);
  }

  // `ponteral -svc`, once it said it is ready. The relay meets the update service's stand-in
  // on its way up: the stand-in is served while the notification is awaited.
  Processus LancerRelais()
  {
    Processus p = FRelais.Lancer(FRacine);
    EXPECT_TRUE(FRelais.AttendrePret([this] { Tour(10); }));
    return p;
  }
  // The settings file of the relay's server instance, empty until written.
  std::string FichierRelais() { return FRelais.CheminParametres(); }
  ::testing::AssertionResult Attendre(const std::function<bool()>& APredicat)
  {
    return essai::AttendreQue(APredicat, DELAI_MS, [this] { Tour(20); });
  }
  // The loop's turn, then the update service's stand-in served.
  void Tour(int AMs)
  {
    AttendreAvecDelai(FAttente.get(), AMs);
    FService->Traiter();
  }

  // Runs `consoral -maj -traces` to its end; its status.
  int LancerMiseAJour(std::string* ASortie)
  {
    Processus p = FLances.Lancer({KV_CONSORAL, "-maj", "-traces"}, Environnement(), true);
    return AttendreFin(p, ASortie);
  }

  std::vector<std::string> Installations() const
  {
    std::vector<std::string> r;
    for (const std::string& d : FService->Demandes())
      if (d.rfind("InstallerVersion", 0) == 0 || d.rfind("TelechargerVersion", 0) == 0) r.push_back(d);
    return r;
  }

  std::string Trace()
  {
    for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
      if (e.path().filename() == "MisesAJour.traces" && e.path().parent_path().filename() == "TracesMaj" &&
          e.path().parent_path().parent_path().filename() == "Journaux")
        return Lire(e.path());
    return {};
  }

  static std::size_t Occurrences(const std::string& ATexte, const std::string& AMotif)
  {
    std::size_t n = 0;
    for (std::size_t p = ATexte.find(AMotif); p != std::string::npos; p = ATexte.find(AMotif, p + 1)) ++n;
    return n;
  }

  ProcessusLances FLances;
  essai::RelaisSousEssai FRelais{FLances};
  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<IAttente> FAttente;
  TRef<IInformationApplication> FConsole;
  std::unique_ptr<TServiceMiseAJourSimule> FService;
  std::vector<std::unique_ptr<TPointAdministrationSimule>> FPoints;
};

// Which received version may become the best one.
TEST(VersionRetenueMiseAJourConsole, ParCas)
{
  const TypeVersion vide;
  const TypeVersion normale{1, 0, 0, 1};
  const TypeVersion speciale{1, 0, 0, 131};
  struct Cas
  {
    TypeVersion Meilleure, Recue, Actuelle;
    bool Retenue;
  };
  const Cas cas[] = {
      {vide, TypeVersion{1, 0, 0, 5}, normale, true},
      {vide, vide, normale, false},
      {TypeVersion{1, 0, 0, 9}, TypeVersion{1, 0, 0, 5}, normale, false},
      {TypeVersion{1, 0, 0, 5}, TypeVersion{1, 0, 0, 5}, normale, false},
      {TypeVersion{1, 0, 0, 5}, TypeVersion{1, 0, 0, 9}, normale, true},
      // A special build is for special builds only.
      {vide, TypeVersion{1, 0, 0, 130}, normale, false},
      {vide, TypeVersion{1, 0, 0, 130}, speciale, true},
      {TypeVersion{1, 0, 0, 130}, TypeVersion{1, 0, 0, 140}, speciale, true},
  };
  for (const Cas& c : cas)
    EXPECT_EQ(TApplicationAdminServeurPourMaJ::VersionRetenue(c.Meilleure, c.Recue, c.Actuelle), c.Retenue)
        << c.Meilleure.EnChaine() << " / " << c.Recue.EnChaine() << " / " << c.Actuelle.EnChaine();
}

// The real relay at the console's version, two stand-ins at newer ones and an address where
// nothing listens: the best version is asked once, after the last of the four reports, and the trace
// tells each step with the servers' ports.
TEST_F(ConsoleMiseAJour, MeilleureVersionDesRelaisDemandeeUneFois)
{
  const TypeVersion actuelle = FConsole->Version();
  ASSERT_EQ(actuelle.Numeros.size(), 4u);
  TypeVersion plus4 = actuelle, plus9 = actuelle;
  plus4.Numeros[3] += 4;
  plus9.Numeros[3] += 9;
  FService->Script().Disponibles.insert(plus9.Numeros);

  // The relay, administrable over TCP from loopback.
  const std::uint16_t portRelais = outils::PortLibre();
  Ecrire(FRacine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n"
         "<PARAMETRESSERVICENT VERSION=\"1\"><ADRESSEIPSERVEUR></ADRESSEIPSERVEUR><PORTTCPSERVEUR>0</PORTTCPSERVEUR>"
         "</PARAMETRESSERVICENT>\n<ParametresConnexionServeur VERSION=\"2\"><PortTCP>" +
             std::to_string(outils::PortLibre()) +
             "</PortTCP><AdresseEcoute>127.0.0.1</AdresseEcoute><ServeurSignalementUdp><EcouterIpV4>false</EcouterIpV4>"
             "<EcouterIpV6>false</EcouterIpV6></ServeurSignalementUdp></ParametresConnexionServeur>\n</ROOT>\n");
  // A first run makes the relay's own settings file; the second listens as it says.
  std::string fichierRelais;
  {
    Processus relais = LancerRelais();
    ASSERT_TRUE(Attendre([&] { return !(fichierRelais = FichierRelais()).empty(); })) << "the relay wrote no settings";
    ASSERT_EQ(::kill(relais.Pid, SIGTERM), 0);
    ASSERT_EQ(AttendreFin(relais), 0);
  }
  Ecrire(fichierRelais,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n<PARAMETRESADMINISTRATIONADISTANCE VERSION=\"1\"><NOM>Relais</NOM>"
         "<DESCRIPTIF></DESCRIPTIF><TCPACTIF>true</TCPACTIF><ADRESSEECOUTE>127.0.0.1</ADRESSEECOUTE><PORTTCP>" +
             std::to_string(portRelais) +
             "</PORTTCP><ADRESSESAUTORISEES>127.0.0.1</ADRESSESAUTORISEES></PARAMETRESADMINISTRATIONADISTANCE>\n</ROOT>\n");
  LancerRelais();

  const std::uint16_t port4 = PointSimule(plus4);
  const std::uint16_t port9 = PointSimule(plus9);
  const std::uint16_t portMort = outils::PortLibre();
  EcrireListe({{"127.0.0.1", portRelais}, {"127.0.0.1", port9}, {"127.0.0.1", portMort}, {"127.0.0.1", port4}});
  const std::size_t demandesAvant = Installations().size();

  std::string sortie;
  EXPECT_EQ(LancerMiseAJour(&sortie), 0) << sortie;
  const std::vector<std::string> installations = Installations();
  ASSERT_EQ(installations.size(), demandesAvant + 1) << testing::PrintToString(FService->Demandes());
  EXPECT_EQ(installations.back(), "InstallerVersion " + plus9.EnChaine());

  const std::string trace = Trace();
  for (std::uint16_t port : {portRelais, port9, portMort, port4})
    EXPECT_NE(trace.find("Demarrage connexion sur 127.0.0.1 (port " + std::to_string(port) + ")"), std::string::npos) << trace;
  EXPECT_NE(trace.find("Lancement de la mise à jour de "), std::string::npos) << trace;
  // The address where nothing listens reports no version.
  EXPECT_EQ(Occurrences(trace, "Réception version "), 4u) << trace;
  EXPECT_NE(trace.find("Réception version " + actuelle.EnChaine()), std::string::npos) << trace;
  EXPECT_NE(trace.find("Réception version " + plus4.EnChaine()), std::string::npos) << trace;
  // The decision follows the last report.
  const std::size_t meilleure = trace.find("Meilleure version " + plus9.EnChaine());
  ASSERT_NE(meilleure, std::string::npos) << trace;
  EXPECT_GT(meilleure, trace.rfind("Réception version ")) << trace;
}

// Servers that bring nothing newer, or nothing the console may take: nothing is asked and
// the mode ends by itself.
TEST_F(ConsoleMiseAJour, RienDeNeufRienDemande)
{
  const TypeVersion actuelle = FConsole->Version();
  ASSERT_EQ(actuelle.Numeros.size(), 4u);
  const auto decale = [&](std::uint32_t ATroisieme, std::uint32_t AQuatrieme) {
    TypeVersion v = actuelle;
    v.Numeros[2] = ATroisieme;
    v.Numeros[3] = AQuatrieme;
    return v;
  };
  TypeVersion autreMineure = actuelle;
  autreMineure.Numeros[1] += 1;
  const std::vector<std::pair<std::string, std::function<std::vector<std::uint16_t>()>>> cas = {
      {"même version", [&] { return std::vector<std::uint16_t>{PointSimule(actuelle)}; }},
      // A special build of a normal console is ignored.
      {"série spéciale", [&] { return std::vector<std::uint16_t>{PointSimule(decale(actuelle.Numeros[2], 130)), PointSimule(actuelle)}; }},
      // Newer, but not what this console administers.
      {"autre genre", [&] { return std::vector<std::uint16_t>{PointSimule(decale(actuelle.Numeros[2], 7), GAI_AdminZororo)}; }},
      {"autre pays", [&] { return std::vector<std::uint16_t>{PointSimule(decale(actuelle.Numeros[2], 7), GAI_Zororo, SUISSE)}; }},
      {"autre version mineure", [&] { return std::vector<std::uint16_t>{PointSimule(autreMineure)}; }},
  };
  for (const auto& [nom, points] : cas)
  {
    SCOPED_TRACE(nom);
    FPoints.clear();
    std::vector<TServeurListe> liste;
    for (std::uint16_t port : points()) liste.push_back({"127.0.0.1", port});
    EcrireListe(liste);
    const std::size_t avant = Installations().size();
    std::string sortie;
    EXPECT_EQ(LancerMiseAJour(&sortie), 0) << sortie;
    EXPECT_EQ(Installations().size(), avant) << testing::PrintToString(FService->Demandes());
    const std::string trace = Trace();
    EXPECT_EQ(trace.find("Meilleure version"), std::string::npos) << trace;
    std::filesystem::remove_all(FRacine + "/XDG_DATA_HOME");
    std::filesystem::remove_all(FRacine + "/XDG_STATE_HOME");
    std::filesystem::create_directories(FRacine + "/XDG_DATA_HOME");
    std::filesystem::create_directories(FRacine + "/XDG_STATE_HOME");
  }
}

// A special build among newer normal ones: the normal one is asked for.
TEST_F(ConsoleMiseAJour, SerieSpecialeIgnoreeParmiDesVersionsNeuves)
{
  const TypeVersion actuelle = FConsole->Version();
  ASSERT_EQ(actuelle.Numeros.size(), 4u);
  TypeVersion speciale = actuelle, neuve = actuelle;
  speciale.Numeros[3] = 130;
  neuve.Numeros[3] += 3;
  FService->Script().Disponibles.insert(neuve.Numeros);
  EcrireListe({{"127.0.0.1", PointSimule(speciale)}, {"127.0.0.1", PointSimule(neuve)}});
  std::string sortie;
  EXPECT_EQ(LancerMiseAJour(&sortie), 0) << sortie;
  const std::vector<std::string> installations = Installations();
  ASSERT_EQ(installations.size(), 1u) << testing::PrintToString(FService->Demandes());
  EXPECT_EQ(installations.front(), "InstallerVersion " + neuve.EnChaine());
}

// An update service slow to say it is ready, still not ready when the servers' versions
// decided: the newer version is asked for once it is ready, not given up.
TEST_F(ConsoleMiseAJour, ServiceLentAttenduAvantLaDemande)
{
  TypeVersion neuve = FConsole->Version();
  ASSERT_EQ(neuve.Numeros.size(), 4u);
  neuve.Numeros[3] += 2;
  FService->Script().Disponibles.insert(neuve.Numeros);
  EcrireListe({{"127.0.0.1", PointSimule(neuve)}});
  const std::size_t avant = Installations().size();
  FService->Script().RetenirPret = true;
  Processus p = FLances.Lancer({KV_CONSORAL, "-maj", "-traces"}, Environnement(), true);
  // Held until the decision is taken; a console already gone has given up.
  const bool decide = static_cast<bool>(Attendre([&] { return Trace().find("Meilleure version " + neuve.EnChaine()) != std::string::npos; }));
  FService->Script().RetenirPret = false;
  ASSERT_TRUE(decide) << Trace();
  std::string sortie;
  EXPECT_EQ(AttendreFin(p, &sortie), 0) << sortie;
  const std::vector<std::string> installations = Installations();
  ASSERT_EQ(installations.size(), avant + 1) << testing::PrintToString(FService->Demandes()) << Trace();
  EXPECT_EQ(installations.back(), "InstallerVersion " + neuve.EnChaine());
}

// With no server, or only servers that cannot be reached, the mode ends at once.
TEST_F(ConsoleMiseAJour, AucunServeurJoignable)
{
  EcrireListe({{"127.0.0.1", outils::PortLibre()}, {"nom.invalid", 8093}});
  std::string sortie;
  EXPECT_EQ(LancerMiseAJour(&sortie), 0) << sortie;
  EXPECT_TRUE(Installations().empty()) << testing::PrintToString(FService->Demandes());
  const std::string trace = Trace();
  EXPECT_NE(trace.find("Demarrage connexion sur nom.invalid (port 8093)"), std::string::npos) << trace;
  // The name that does not resolve is left out; the refused address reports no version.
  EXPECT_EQ(Occurrences(trace, "Réception version "), 1u) << trace;
  EXPECT_EQ(trace.find("Meilleure version"), std::string::npos) << trace;
}
}  // namespace console_mise_a_jour_test
