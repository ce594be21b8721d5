/*
 * Tests how the maker's services are listed, filtered, described and removed, and what happens
 * when the user's service manager cannot be reached. The fixture fills a table of units and
 * installs TManagerUnites as the executor of systemctl commands, so the tests check what
 * TServiceControlManager makes of known text answers. The last test withdraws that executor and
 * lets real commands run, first without a session bus and then with a small script in place of
 * systemctl, while it captures the error output. TearDown withdraws the executor, which refers to
 * the fixture.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "EnvironnementIsole.h"
#include "framework/application/ServiceControlManager.h"
#include "framework/application/Version.h"
#include "platform/core/Fichiers.h"

namespace
{
// A service manager that answers the listing and `show` from a table of units.
struct TManagerUnites
{
  // Answers to list-unit-files and list-units. Both are needed because a unit may be known one way
  // and not the other: charlie is loaded but has no unit file listed.
  std::string Fichiers, Unites;
  std::map<std::string, std::string> Proprietes;  // unit → its "show" block
  // The last word of each "disable" command, which is the unit's name, in the order received.
  std::vector<std::string> Supprimees;

  // Finds the verb after the program's name and an optional --user, then answers from the tables.
  // Verbs it does not know succeed and leave S untouched.
  int Executer(const std::vector<std::string>& A, std::string& S)
  {
    std::size_t i = 1;
    if (i < A.size() && A[i] == "--user") ++i;
    const std::string verbe = A[i];
    if (verbe == "list-unit-files") S = Fichiers;
    else if (verbe == "list-units") S = Unites;
    else if (verbe == "show")
    {
      S.clear();
      // What follows "--" is a unit name. The flag is tested before it is set, so the "--" itself
      // is not looked up.
      bool apres = false;
      for (const auto& a : A)
        if (apres)
        {
          auto it = Proprietes.find(a);
          // Blocks are separated by a blank line, as systemctl does. An unknown unit still gets a
          // block, with LoadState=not-found and a successful command, so the caller has to read
          // the property to know.
          S += (it == Proprietes.end() ? "Id=" + a + "\nLoadState=not-found\n" : it->second) + "\n";
        }
        else
          apres = a == "--";
    }
    else if (verbe == "disable")
      Supprimees.push_back(A.back());
    return 0;
  }
};

// One unit's properties as "show" prints them, one "Name=value" per line.
std::string Bloc(const std::string& AUnite, const std::string& ATitre, const std::string& AExecStart, const std::string& AEtat,
                 const std::string& AMode)
{
  return "Id=" + AUnite + "\nDescription=" + ATitre + "\nExecStart=" + AExecStart + "\nActiveState=" + AEtat +
         "\nUnitFileState=" + AMode + "\nLoadState=loaded\nFragmentPath=\n";
}

class ServicesKovalin : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    // The test program itself serves as the services' program: a real file, whose version can be
    // read.
    Exe = Fichiers::CheminExecutable();
    // The four lines cover an enabled unit, a disabled one, a template ("modele@") and a unit
    // whose title does not begin with the maker's prefix.
    m.Fichiers = "bravo.service enabled enabled\nalpha.service disabled enabled\nmodele@.service static -\n"
                 "autre.service enabled enabled\n";
    m.Unites = "charlie.service loaded activating start Kovalin - Charlie\n";
    // Quoted program, as the manager shows the command of a unit it loaded.
    m.Proprietes["bravo.service"] = Bloc("bravo.service", "Kovalin - Bravo",
                                         "{ path=" + Exe + " ; argv[]=\"" + Exe + "\" -svc ; ignore_errors=no }", "active", "enabled");
    m.Proprietes["alpha.service"] = Bloc("alpha.service", "Kovalin - alpha", Exe + " -Serveur x", "inactive", "disabled");
    m.Proprietes["charlie.service"] = Bloc("charlie.service", "Kovalin - Charlie", "/opt/X/prog.EXE -svc", "activating", "static");
    m.Proprietes["autre.service"] = Bloc("autre.service", "Service Kovalin - autre", Exe, "active", "enabled");
    TServiceControlManager::DefinirExecuteurCommande([this](const std::vector<std::string>& A, std::string& S) { return m.Executer(A, S); });
  }
  void TearDown() override
  {
    // Before the base's clean-up and the end of the fixture, because the executor holds this and
    // uses m.
    TServiceControlManager::DefinirExecuteurCommande(nullptr);
    EnvironnementIsole::TearDown();
  }
  std::string Exe;
  TManagerUnites m;
};

// Keeps the order received, so comparing the result also checks the sorting.
std::vector<std::string> Idents(const std::vector<TypeInfosServiceNT>& AServices)
{
  std::vector<std::string> r;
  for (const auto& s : AServices) r.push_back(s.Ident);
  return r;
}
}  // namespace

TEST_F(ServicesKovalin, ListeDesServicesDuManager)
{
  TListeServices liste;
  ASSERT_TRUE(liste.Charger());
  // Templates left out; units known either way counted once.
  ASSERT_EQ(liste.NombreServices(), 4u);
  EXPECT_EQ(liste.GetService(0), nullptr);
  EXPECT_EQ(liste.GetService(5), nullptr);
  EXPECT_EQ(*liste.GetService(1), "alpha.service");
  EXPECT_EQ(*liste.GetService(4), "charlie.service");
}

TEST_F(ServicesKovalin, ServicesDuFabricantTriesEtFiltres)
{
  // Sorted by title without regard to case (alpha before Bravo); a title that only contains the maker's
  // prefix is not the maker's.
  const auto tous = TServiceControlManager::ListerServicesKovalin("", "");
  // A plain byte comparison would put "Bravo" first, since "B" (66) comes before "a" (97).
  EXPECT_EQ(Idents(tous), (std::vector<std::string>{"alpha", "bravo", "charlie"}));
  EXPECT_EQ(Idents(TServiceControlManager::ListerServicesKovalin("alpha", "")), (std::vector<std::string>{"alpha"}));
  EXPECT_EQ(Idents(TServiceControlManager::ListerServicesKovalin("charlie", "")), (std::vector<std::string>{"charlie"}));
  EXPECT_TRUE(TServiceControlManager::ListerServicesKovalin("autre", "").empty());
  // The path is compared without regard to case: in capitals it still finds alpha and bravo, while
  // charlie runs another program. The cast to unsigned char is needed because toupper is undefined
  // for negative values.
  std::string exe = Exe;
  for (char& c : exe) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(Idents(TServiceControlManager::ListerServicesKovalin("", exe)), (std::vector<std::string>{"alpha", "bravo"}));

  // Versions of the program named between the quotes, or by the first word, or up to ".exe".
  const TypeVersion version = VersionFichier(Exe);
  struct Cas
  {
    std::string titre, executable;
    std::uint32_t etat, mode;
    bool versionLue;
  };
  // In the sorted order of the list, so the same index serves both. States: inactive 1, activating
  // 2, active 4. Modes: enabled 2, static 3, disabled 4. For bravo, the command is the argv[] part
  // of what the manager showed.
  const Cas cas[] = {
      {"Kovalin - alpha", Exe + " -Serveur x", 1, 4, true},
      {"Kovalin - Bravo", "\"" + Exe + "\" -svc", 4, 2, true},
      {"Kovalin - Charlie", "/opt/X/prog.EXE -svc", 2, 3, false},
  };
  // Stops the test if the sizes differ, as the loop indexes both.
  ASSERT_EQ(tous.size(), std::size(cas));
  for (std::size_t i = 0; i < tous.size(); ++i)
  {
    EXPECT_EQ(tous[i].Titre, cas[i].titre);
    EXPECT_EQ(tous[i].Executable, cas[i].executable);
    EXPECT_EQ(tous[i].Etat, cas[i].etat) << cas[i].titre;
    EXPECT_EQ(tous[i].ModeDemarrage, cas[i].mode) << cas[i].titre;
    EXPECT_EQ(tous[i].Version == version, cas[i].versionLue) << cas[i].titre;
  }
}

TEST_F(ServicesKovalin, UnServiceEtSesTextes)
{
  TypeInfosServiceNT infos;
  // The command itself succeeds here; the refusal comes from LoadState=not-found.
  EXPECT_FALSE(TServiceControlManager::GetInfosServiceNT("inconnu", infos));
  ASSERT_TRUE(TServiceControlManager::GetInfosServiceNT("bravo", infos));
  EXPECT_EQ(infos.Ident, "bravo");
  EXPECT_EQ(infos.EtatEnChaine(), "Démarré");
  EXPECT_EQ(infos.ModeDemarrageEnChaine(), "Automatique");

  // Every state from 1 to 7 has its text; the values just outside, 0 and 8, give an empty one.
  const std::pair<std::uint32_t, const char*> etats[] = {
      {0, ""}, {1, "Arrêté"}, {2, "Démarrage en cours"}, {3, "Arrêt en cours"}, {4, "Démarré"},
      {5, "Redémarrage en cours"}, {6, "Va être suspendu"}, {7, "Suspendu"}, {8, ""},
  };
  for (const auto& [etat, texte] : etats)
  {
    infos.Etat = etat;
    EXPECT_EQ(infos.EtatEnChaine(), texte) << etat;
  }
  // 0 and 2 share the same text, and 5, past the last mode, has none.
  const std::pair<std::uint32_t, const char*> modes[] = {{0, "Automatique"}, {2, "Automatique"}, {3, "Manuel"},
                                                         {4, "Désactivé"},   {5, ""}};
  for (const auto& [mode, texte] : modes)
  {
    infos.ModeDemarrage = mode;
    EXPECT_EQ(infos.ModeDemarrageEnChaine(), texte) << mode;
  }
}

TEST_F(ServicesKovalin, SuppressionRapporteeParService)
{
  // One of them installed by us: its unit goes.
  std::filesystem::create_directories(TServiceControlManager::DossierUnites());
  // Gives alpha, and no other, a unit file in the directory where installed units are written.
  std::ofstream(TServiceControlManager::CheminUnite("alpha")) << "[Unit]\n";
  std::string message;
  // The filter matches a part of the name: "ha" is in alpha and charlie but not in bravo. Each
  // service found adds its line to the message.
  TServiceControlManager::DesinstallerServicesKovalin("ha", message);
  EXPECT_EQ(message,
            "Le service Kovalin - alpha est arrêté, vous devez recharger la configuration de systemd et "
            "recommencer l'opération ou redémarrer le système.\n"
            "Le service Kovalin - Charlie est en cours de démarrage ...");
  // Charlie is still starting, so it is reported and no "disable" is sent for it.
  EXPECT_EQ(m.Supprimees, (std::vector<std::string>{"alpha.service"}));
  EXPECT_FALSE(std::filesystem::exists(TServiceControlManager::CheminUnite("alpha")));
}

// Without a session bus (the isolated environment has none), or with one but no user manager
// on it, the user's service manager is not reached: its reason is given, no state is read, an
// action raises the reason, the manager is asked at most once, and nothing reaches the
// terminal (systemctl would print "Failed to connect to bus", "Failed to get properties").
TEST_F(ServicesKovalin, GestionnaireInjoignableSansBus)
{
  // From here commands are really run, no longer answered by the fixture's table.
  TServiceControlManager::DefinirExecuteurCommande(nullptr);
  const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied before the variable is removed, since the pointer from getenv may not stay valid after
  // that.
  const std::string sessionAvant = session ? session : "";
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string attendue =
      "Le gestionnaire de services systemd de votre session n'est pas joignable (aucun bus de session D-Bus) : les "
      "services ne peuvent y être ni installés, ni démarrés, ni arrêtés.";
  EXPECT_EQ(TServiceControlManager::RaisonGestionnaireInjoignable(), attendue);

  std::fflush(stderr);
  // The capture is made on descriptor 2 and not on the C++ stream, because a child process such as
  // systemctl writes straight to the descriptor it inherits. The flushes before and after keep
  // buffered text on its proper side.
  const int sauvegarde = ::dup(2);
  FILE* capture = std::tmpfile();
  ::dup2(::fileno(capture), 2);
  EXPECT_EQ(TServiceControlManager::EtatDuServiceNT("kovalin-relais"), 0u);
  EXPECT_FALSE(TServiceControlManager::InstallerServiceNT("kovalin-relais", "Relais", "", Exe, "", "", "", {}, true, false));
  std::string message;
  try
  {
    std::uint32_t obtenu = 0, code = 0;
    // Asks for state 4, running. Unlike the reading and the installation above, which return 0 and
    // false, an action raises, with the same reason as its message.
    TServiceControlManager::ChangerEtatServiceNT("kovalin-relais", 4, nullptr, obtenu, code);
  }
  catch (const Exception& e)
  {
    message = e.Message();
  }
  std::fflush(stderr);
  ::dup2(sauvegarde, 2);
  ::close(sauvegarde);
  std::rewind(capture);
  std::string terminal;
  for (int c; (c = std::fgetc(capture)) != EOF;) terminal += static_cast<char>(c);
  std::fclose(capture);
  EXPECT_EQ(message, attendue);
  EXPECT_EQ(terminal, "");

  // A session bus but no user manager on it (systemctl --user says "Failed to get
  // properties" on each call): asked once, nothing on the terminal.
  const std::string bin = Chemin("bin");
  std::filesystem::create_directories(bin);
  // The script notes its arguments, one line per call, then complains on the error output and
  // fails, so both the number of calls and any leak to the terminal can be seen.
  Ecrire(bin + "/systemctl", "#!/bin/sh\necho \"$*\" >> '" + Chemin("appels") +
                                 "'\necho 'Failed to get properties: Process org.freedesktop.systemd1 exited with status 1' >&2\n"
                                 "exit 1\n");
  std::filesystem::permissions(bin + "/systemctl", std::filesystem::perms::owner_all);
  // Kept to restore PATH at the end; the script's directory is put in front so that it is found
  // before the real systemctl.
  const std::string chemin = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin + ":" + chemin).c_str(), 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + Chemin("bus-sans-gestionnaire")).c_str(), 1);
  std::fflush(stderr);
  const int sauvegarde2 = ::dup(2);
  FILE* capture2 = std::tmpfile();
  ::dup2(::fileno(capture2), 2);
  const std::string sansGestionnaire =
      "Le gestionnaire de services systemd de votre session ne répond pas : les services ne peuvent y être ni installés, ni "
      "démarrés, ni arrêtés.";
  // Eleven asks, then one for the reason, must cost a single call in the script's log: the failed
  // answer is remembered.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(TServiceControlManager::EtatDuServiceNT("kovalin-relais"), 0u);
  EXPECT_EQ(TServiceControlManager::RaisonGestionnaireInjoignable(), sansGestionnaire);
  std::fflush(stderr);
  ::dup2(sauvegarde2, 2);
  ::close(sauvegarde2);
  std::rewind(capture2);
  std::string terminal2;
  for (int c; (c = std::fgetc(capture2)) != EOF;) terminal2 += static_cast<char>(c);
  std::fclose(capture2);
  EXPECT_EQ(terminal2, "");
  EXPECT_EQ(Lire(Chemin("appels")), "--user show-environment\n") << "asked once";
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");

  // The session's bus there, a manager that answers: it is reached.
  Ecrire(bin + "/systemctl", "#!/bin/sh\nexit 0\n");
  const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
  // With the address variable removed, the bus is recognised by the file "bus" in the runtime
  // directory; an empty ordinary file is enough. The earlier failure must not stick once the
  // conditions have changed.
  std::ofstream(runtime + "/bus") << "";
  EXPECT_EQ(TServiceControlManager::RaisonGestionnaireInjoignable(), "");
  // Removed so that the directory again shows no session bus, as it was before this step.
  std::filesystem::remove(runtime + "/bus");
  ::setenv("PATH", chemin.c_str(), 1);
  if (!sessionAvant.empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", sessionAvant.c_str(), 1);
}
