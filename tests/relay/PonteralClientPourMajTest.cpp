// Ponteral with "-maj": against the stand-in update service and the main-server simulator,
// after the relay itself memorised that server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <pugixml.hpp>
#include <thread>

#include "framework/core/AttenteBloquante.h"
#include "framework/transport/Type_LoginChiffre.h"
#include "platform/core/BoucleEvenements.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/framework/application/ProcessusLance.h"
#include "tests/support/RelaisSousEssai.h"
#include "tools/LiaisonSimulee.h"
#include "tools/ServeurPrincipalSimule.h"
#include "tools/ServiceMiseAJourSimule.h"
#include "tools/SimulateurServeurPrincipal.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace ponteral_client_pour_maj_test
{

namespace
{
constexpr int DELAI_MS = 10000;

class PonteralClientPourMaj : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    FBoucle = CreerBoucleAsio();
    DefinirBouclePrincipale(FBoucle.get());
    FAttente = NouveauRef<TAttenteBloquante>(true, FBoucle.get());
  }
  void TearDown() override
  {
    FLances.Tuer();
    FService.reset();
    AttendreAvecDelai(FAttente.get(), 20);
    FAttente = nullptr;
    DefinirBouclePrincipale(nullptr);
    FBoucle.reset();
    EnvironnementIsole::TearDown();
  }
  Processus Lancer(std::vector<std::string> AArguments) { return FRelais.Lancer(FRacine, {.Arguments = std::move(AArguments)}); }
  void DemarrerService()
  {
    FService = std::make_unique<TServiceMiseAJourSimule>(FAttente.get(), false);
  }
  // Runs the stand-in until the program ends; its status, -1 past ADelaiMs.
  int AttendreFin(Processus& AProcessus, int ADelaiMs, std::string* ASortie = nullptr)
  {
    return essai::AttendreFin(AProcessus, ADelaiMs, [this] { Tour(10); }, ASortie);
  }
  // The loop's turn, then the update service's stand-in served when there is one.
  void Tour(int AMs)
  {
    AttendreAvecDelai(FAttente.get(), AMs);
    if (FService) FService->Traiter();
  }
  bool Demande(const std::string& ADebut) const
  {
    for (const std::string& d : FService->Demandes())
      if (d.rfind(ADebut, 0) == 0) return true;
    return false;
  }
  // The settings file holding a memorised server (empty when none).
  std::string FichierMemorisation()
  {
    for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
      if (e.path().filename() == "config.xcfg" && Lire(e.path()).find("<EXECUTABLE") != std::string::npos)
        return e.path();
    return {};
  }
  std::string Trace()
  {
    for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
      if (e.path().filename() == "MisesAJour.traces" && e.path().parent_path().filename() == "TracesMaj" &&
          e.path().parent_path().parent_path().filename() == "Journaux")
        return Lire(e.path());
    return {};
  }

  // The relay linked to ASimulateur until it memorised it; the settings file's path.
  std::string MemoriserParLeRelais(TSimulateurServeurPrincipal& ASimulateur, TServeurPrincipalSimule& APrincipal)
  {
    const std::uint32_t compte = APrincipal.AjouterCompte("Relais", "relais.zororo", "secret du relais");
    Ecrire(FRacine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg",
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n<PARAMETRESSERVICENT VERSION=\"1\"><ADRESSEIPSERVEUR>127.0.0.1"
           "</ADRESSEIPSERVEUR><PORTTCPSERVEUR>" + std::to_string(ASimulateur.Port()) + "</PORTTCPSERVEUR><LOGIN>" +
               TypeLoginChiffre::Create("relais.zororo").EnHexa() + "</LOGIN><EMPREINTENUMERIQUE>" +
               APrincipal.Empreinte(compte).EnHexa() +
               "</EMPREINTENUMERIQUE></PARAMETRESSERVICENT>\n"
               "<ParametresConnexionServeur VERSION=\"2\"><DeconnexionClientsTcpMuets>false</DeconnexionClientsTcpMuets>"
               "<PortTCP>" + std::to_string(PortLibre(SOCK_STREAM)) + "</PortTCP><AdresseEcoute>127.0.0.1</AdresseEcoute>"
               "<ServeurSignalementUdp><EcouterIpV4>true</EcouterIpV4><JoindreGroupeMulticastV4>false"
               "</JoindreGroupeMulticastV4><EcouterIpV6>false</EcouterIpV6><PortUdp>" + std::to_string(PortLibre(SOCK_DGRAM)) +
               "</PortUdp></ServeurSignalementUdp></ParametresConnexionServeur>\n</ROOT>\n");
    Processus relais = Lancer({"-svc"});
    EXPECT_TRUE(FRelais.AttendrePret(90000));
    std::string fichier;
    essai::AttendreQue([&] { return !(fichier = FichierMemorisation()).empty(); }, 3 * DELAI_MS, [this] { Tour(50); });
    EXPECT_EQ(::kill(relais.Pid, SIGTERM), 0);
    EXPECT_EQ(AttendreFin(relais, 3 * DELAI_MS), 0);
    return fichier;
  }

  ProcessusLances FLances;
  essai::RelaisSousEssai FRelais{FLances};
  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<IAttente> FAttente;
  std::unique_ptr<TServiceMiseAJourSimule> FService;
};
}  // namespace

// No memorised server: the latest version the service knows is installed, no link is
// opened, the program ends.
TEST_F(PonteralClientPourMaj, SansServeurMemoriseInstalleLaDerniereVersion)
{
  DemarrerService();
  FService->Script().Derniere = TypeVersion{1, 0, 1, 0};
  FService->Script().Disponibles.insert({1, 0, 1, 0});
  Processus p = Lancer({"-maj", "-traces"});
  std::string sortie;
  EXPECT_EQ(AttendreFin(p, 3 * DELAI_MS, &sortie), 0) << sortie;
  EXPECT_TRUE(Demande("ChercherDerniereVersion")) << testing::PrintToString(FService->Demandes());
  EXPECT_TRUE(Demande("InstallerVersion 1.0.1.0")) << testing::PrintToString(FService->Demandes());
  const std::string trace = Trace();
  EXPECT_NE(trace.find("Lancement de la mise à jour de MIRELTO"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("Tentative de connexion au Serveur"), std::string::npos) << trace;
}

// Without the update service the program gives up within its three seconds.
TEST_F(PonteralClientPourMaj, SansServiceDeMiseAJour)
{
  const auto debut = std::chrono::steady_clock::now();
  Processus p = Lancer({"-maj", "-traces"});
  std::string sortie;
  EXPECT_NE(AttendreFin(p, 3 * DELAI_MS, &sortie), 0);
  // Three seconds of waiting plus the program's start and end.
  EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(3) + std::chrono::milliseconds(2500));
  EXPECT_NE(sortie.find("Connexion impossible au service de mise à jour"), std::string::npos) << sortie;
}

// The relay memorises a main server of its own version; when that server later requires a
// newer program, "-maj" connects to it saying it comes for an update, traces each step and
// has the service install the server's version.
TEST_F(PonteralClientPourMaj, ServeurMemoriseExigeantUneMiseAJour)
{
  TSimulateurServeurPrincipal simulateur;
  TServeurPrincipalSimule principal{simulateur};
  ASSERT_TRUE(simulateur.Demarrer());
  const std::string fichier = MemoriserParLeRelais(simulateur, principal);
  ASSERT_NE(fichier, "");
  DemarrerService();
  // What the relay wrote, read by a tool of its own.
  Processus xmllint = FLances.Lancer(
      {"/usr/bin/xmllint", "--xpath",
       "concat(//PARAMETRESCONNEXIONCLIENTPOURMAJ/EXECUTABLE[@Localisation='" + std::string(KV_PONTERAL) +
           "']/ADRESSESERVEUR, ':', //PARAMETRESCONNEXIONCLIENTPOURMAJ/EXECUTABLE[@Localisation='" + std::string(KV_PONTERAL) +
           "']/PORTTCPSERVEUR)",
       fichier},
      {}, true);
  std::string lu;
  ASSERT_EQ(ProcessusLances::Attendre(xmllint, &lu), 0) << lu;
  while (!lu.empty() && (lu.back() == '\n' || lu.back() == '\r')) lu.pop_back();
  EXPECT_EQ(lu, "127.0.0.1:" + std::to_string(simulateur.Port()));

  simulateur.AnnoncerVersion(TypeVersion{1, 0, 0, 5});
  const std::size_t hostsAvant = simulateur.NbHostsClients();
  Processus p = Lancer({"-maj", "-traces"});
  std::string sortie;
  EXPECT_EQ(AttendreFin(p, 3 * DELAI_MS, &sortie), 0) << sortie;
  EXPECT_TRUE(Demande("InstallerVersion 1.0.0.5")) << testing::PrintToString(FService->Demandes());
  const std::vector<THostClientSimule> hosts = simulateur.HostsClients();
  ASSERT_GT(hosts.size(), hostsAvant);
  EXPECT_TRUE(hosts.back().Host.FOptions.Contient(OL_MiseAJour));
  const std::string trace = Trace();
  for (const std::string& etape : std::vector<std::string>{
           "Lancement de la mise à jour de MIRELTO", "Tentative de connexion au Serveur : 127.0.0.1:" + std::to_string(simulateur.Port()),
        std::string("Connexion au Serveur réussie !"), std::string("Résultat du test de compatibilité : Mise à jour obligatoire (Versions incompatibles)"),
        std::string("Lancement de la mise à jour.")})
    EXPECT_NE(trace.find(etape), std::string::npos) << etape << "\n" << trace;
  EXPECT_NE(FichierMemorisation(), "") << "a server that only needs an update stays memorised";
}

// A memorised server that turns out to be of another product is forgotten.
TEST_F(PonteralClientPourMaj, ServeurDUnAutreProduitOublie)
{
  TSimulateurServeurPrincipal simulateur;
  TServeurPrincipalSimule principal{simulateur};
  ASSERT_TRUE(simulateur.Demarrer());
  const std::string fichier = MemoriserParLeRelais(simulateur, principal);
  ASSERT_NE(fichier, "");
  DemarrerService();

  TSimulateurServeurPrincipal autre;
  autre.FProduit = PKV_ORB;
  ASSERT_TRUE(autre.Demarrer());
  pugi::xml_document d;
  ASSERT_TRUE(d.load_file(fichier.c_str()));
  d.document_element().child("PARAMETRESCONNEXIONCLIENTPOURMAJ").child("EXECUTABLE").child("PORTTCPSERVEUR").text().set(autre.Port());
  ASSERT_TRUE(d.save_file(fichier.c_str()));

  Processus p = Lancer({"-maj", "-traces"});
  std::string sortie;
  EXPECT_EQ(AttendreFin(p, 3 * DELAI_MS, &sortie), 0) << sortie;
  EXPECT_NE(Trace().find("Applications incompatibles (Produits incompatibles)"), std::string::npos) << Trace();
  EXPECT_EQ(FichierMemorisation(), "");
  EXPECT_FALSE(Demande("InstallerVersion")) << testing::PrintToString(FService->Demandes());
}
}  // namespace ponteral_client_pour_maj_test
