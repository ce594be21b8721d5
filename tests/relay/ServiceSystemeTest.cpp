// `ponteral -svc` as systemd starts a system service: the runtime, state and journal folders
// it was given (RUNTIME_DIRECTORY, STATE_DIRECTORY, LOGS_DIRECTORY) hold its socket, its
// data and its journals, and a console of the administration group reaches it through the
// machine's list of relays; the per-user folders stay untouched.
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <pugixml.hpp>

#include "framework/application/ImplInformationApplication.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "platform/core/BoucleEvenements.h"
#include "relay/remoteadmin/ServiceAdministrationApplicatifServeur.h"
#include "framework/security/UtilitaireInfoProtection.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/framework/application/ProcessusLance.h"
#include "tests/support/RelaisSousEssai.h"
#include "tests/relay/login/PosteConsoleEssai.h"
#include "tools/ConsoleEssai.h"
#include "tools/LiaisonSimulee.h"
#include "tools/LoginConsoleEssai.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace service_systeme_test
{

using namespace essai;

namespace
{
namespace fs = std::filesystem;
constexpr std::int64_t DELAI_MS = 10000;
constexpr const char* GROUPE = "kovalin-admin";

// The administration group's id; as root, the group is created when the machine lacks it
// (and removed at the end). Empty when the test cannot check group ownership. The suite runs
// at one loop and at four side by side: a lock shared by the machine's test processes keeps
// one from removing the group another's relay is using.
class GroupeAdministration
{
public:
  GroupeAdministration()
  {
    FVerrou = ::open("/tmp/kovalin-admin-essai.verrou", O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (FVerrou >= 0) ::flock(FVerrou, LOCK_EX);
    if (!Chercher() && ::geteuid() == 0 &&
        std::system((std::string("groupadd --system ") + GROUPE + " >/dev/null 2>&1").c_str()) == 0)
      FCree = Chercher();
  }
  ~GroupeAdministration()
  {
    if (FCree) std::system((std::string("groupdel ") + GROUPE + " >/dev/null 2>&1").c_str());
    if (FVerrou >= 0) ::close(FVerrou);
  }
  std::optional<gid_t> Id() const { return FId; }
  // The relay can give its files the group: it runs as root or as one of its members.
  bool Verifiable() const
  {
    if (!FId) return false;
    if (::geteuid() == 0 || ::getegid() == *FId) return true;
    std::vector<gid_t> groupes(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)) + 1);
    const int n = ::getgroups(static_cast<int>(groupes.size()), groupes.data());
    return std::find(groupes.begin(), groupes.begin() + std::max(n, 0), *FId) != groupes.begin() + std::max(n, 0);
  }

private:
  bool Chercher()
  {
    if (const group* g = ::getgrnam(GROUPE)) FId = g->gr_gid;
    return FId.has_value();
  }
  std::optional<gid_t> FId;
  int FVerrou = -1;
  bool FCree = false;
};

std::vector<fs::path> Contenu(const fs::path& ADossier)
{
  std::vector<fs::path> r;
  std::error_code ec;
  for (fs::recursive_directory_iterator i(ADossier, ec), fin; !ec && i != fin; i.increment(ec)) r.push_back(i->path());
  return r;
}

class ServiceSysteme : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    // As systemd does before the start.
    for (const char* d : {"run", "etat", "journaux"}) fs::create_directories(Chemin(d));
    Boucle = CreerBoucleAsio();
    Attente = NouveauRef<TAttenteBloquante>(true, Boucle.get());
    Memoire = NouveauRef<TMemorisationJetonLogin>(0);
    TSingletonDictionnaireExtensions::AjouterExtension(IMemorisationJetonLogin::IID, TRef<IMemorisationJetonLogin>(Memoire.get()));
    Information = NouveauRef<TInformationApplication>("CONSORAL", PKV_MIRELTO, GAI_AdminZororo, TypeVersion{1, 0, 0, 0}, win64,
                                                      FRANCE, SEN_Aucune);
  }
  void TearDown() override
  {
    Console.reset();
    TSingletonDictionnaireExtensions::SupprimerExtension(IMemorisationJetonLogin::IID);
    Memoire = nullptr;
    Lances.Tuer();
    Attente = nullptr;
    Boucle.reset();
    EnvironnementIsole::TearDown();
  }
  Processus Lancer()
  {
    // systemd may list several folders; the first is the service's own.
    return FRelaisSousEssai.Lancer(FRacine, {.Environnement = {"RUNTIME_DIRECTORY=" + Chemin("run"),
                                                               "STATE_DIRECTORY=" + Chemin("etat") + ":" + Chemin("autre-etat"),
                                                               "LOGS_DIRECTORY=" + Chemin("journaux") + "/"}});
  }
  ::testing::AssertionResult AttendreQue(const std::function<bool()>& APredicat)
  {
    return essai::AttendreQue(Attente.get(), APredicat, DELAI_MS, 20);
  }
  fs::path Trouver(const std::string& ADossier, const std::function<bool(const fs::path&)>& AQuoi)
  {
    for (const fs::path& p : Contenu(Chemin(ADossier)))
      if (AQuoi(p)) return p;
    return {};
  }

  std::unique_ptr<IBoucleEvenements> Boucle;
  TRef<IAttente> Attente;
  TRef<TMemorisationJetonLogin> Memoire;
  TRef<TInformationApplication> Information;
  ProcessusLances Lances;
  essai::RelaisSousEssai FRelaisSousEssai{Lances};
  std::unique_ptr<TConsoleEssai> Console;
};
}  // namespace

TEST_F(ServiceSysteme, DossiersDeSystemdEtConsoleDuGroupeAdministration)
{
  const GroupeAdministration groupe;
  // The settings an administrator puts in the state folder before the first start: no
  // main server, clients on loopback, no discovery.
  Ecrire(Chemin("etat/Kovalin/MIRELTO/ZORORO/FR/config.xcfg"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n"
         "<PARAMETRESSERVICENT VERSION=\"1\"><ADRESSEIPSERVEUR></ADRESSEIPSERVEUR><PORTTCPSERVEUR>0</PORTTCPSERVEUR>"
         "</PARAMETRESSERVICENT>\n"
         "<ParametresConnexionServeur VERSION=\"2\"><PortTCP>" + std::to_string(PortLibre(SOCK_STREAM)) +
             "</PortTCP><AdresseEcoute>127.0.0.1</AdresseEcoute><ServeurSignalementUdp><EcouterIpV4>false</EcouterIpV4>"
             "<EcouterIpV6>false</EcouterIpV6></ServeurSignalementUdp></ParametresConnexionServeur>\n</ROOT>\n");
  Processus relais = Lancer();
  ASSERT_TRUE(FRelaisSousEssai.AttendrePret());

  fs::path socket, liste;
  // Each file is made, then given to the group: the wait is for the second step too.
  const auto duGroupe = [&](const fs::path& AChemin) {
    struct stat e{};
    return !groupe.Verifiable() || (::stat(AChemin.c_str(), &e) == 0 && e.st_gid == *groupe.Id());
  };
  AttendreQue([&] {
    socket = Trouver("run", [](const fs::path& p) { return fs::is_socket(p); });
    liste = Trouver("etat", [](const fs::path& p) { return p.filename() == "ListeServeursAdministrables.xml"; });
    return !socket.empty() && !liste.empty() && duGroupe(socket) && duGroupe(liste);
  });
  ASSERT_TRUE(!socket.empty() && !liste.empty())
      << "socket under the runtime folder: " << socket << ", list under the state folder: " << liste;

  // The relay's data and settings under the state folder, its journals under the logs
  // folder, its locks beside its socket; nothing in the account's own folders.
  EXPECT_FALSE(Trouver("etat", [](const fs::path& p) { return p.filename() == "ponteral.xcfg"; }).empty());
  EXPECT_TRUE(fs::is_regular_file(Chemin("journaux/JournalOperations/JournalOperations.xml")));
  EXPECT_TRUE(Trouver("etat", [](const fs::path& p) { return p.filename() == "Journaux"; }).empty())
      << "journals kept in the data folder";
  EXPECT_FALSE(fs::exists(Chemin("autre-etat")));
  EXPECT_TRUE(fs::is_directory(Chemin("run/kovalin-verrous")));
  for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
    EXPECT_TRUE(Contenu(Chemin(v)).empty()) << v << " holds " << Contenu(Chemin(v)).front();
  EXPECT_FALSE(fs::exists(Chemin("Documents")));

  struct stat s{};
  ASSERT_EQ(::stat(socket.c_str(), &s), 0);
  struct stat l{};
  ASSERT_EQ(::stat(liste.c_str(), &l), 0);
  if (groupe.Verifiable())
  {
    EXPECT_EQ(s.st_mode & 0777, 0660u) << "owner and administration group only";
    EXPECT_EQ(s.st_gid, *groupe.Id());
    EXPECT_EQ(l.st_gid, *groupe.Id()) << "the consoles of the group read the list";
    EXPECT_TRUE(l.st_mode & S_IRGRP);
    EXPECT_FALSE(l.st_mode & S_IROTH);
  }
  else
    std::cout << "[ SKIPPED  ] group checks: the group " << GROUPE
              << " is missing or the test's account is not in it (run as root to create it)\n";

  // A console finds the relay in the list and reaches its socket in the service's runtime
  // folder, not its own.
  pugi::xml_document document;
  ASSERT_TRUE(document.load_file(liste.c_str()));
  const std::string tube = document.child("ROOT").child("SERVEURS").child("SERVEUR").child_value("NOMTUBENOMME");
  ASSERT_FALSE(tube.empty());
  TPosteEssai poste("poste1");
  TRef<IDOMDocument> identite = TUtilitaireInfoProtection::ConstruireInfoStd(Information.get(), poste);
  Console = TConsoleEssai::SurTube(Attente.get(), tube, identite.get(), Chemin("run"));
  ASSERT_TRUE(Console->Connecter(DELAI_MS));
  const TResultatLoginConsole login = LoguerConsoleSansMotDePasse(*Console);
  ASSERT_TRUE(login.Reussi) << login.Message;

  Console->Appel(Console->Service<IServiceAdministrationApplicatifServeur>(), &IServiceAdministrationApplicatifServeur::StopperApplication);
  EXPECT_EQ(ProcessusLances::Attendre(relais), 0);
}
}  // namespace service_systeme_test
