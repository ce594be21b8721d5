// The program's hosted-installation mode, run as its own process in an isolated HOME with a
// stand-in `systemctl` first in PATH that records its calls and keeps the units' states.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "framework/core/SystemeHote.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/framework/application/ProcessusLance.h"
#include "tests/support/RelaisSousEssai.h"

namespace
{
namespace fs = std::filesystem;

class InstallationHebergee : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    fs::create_directories(Chemin("bin"));
    fs::create_directories(Chemin("etats"));
    // The user's service manager looks reachable: its socket is there.
    fs::create_directories(Chemin("XDG_RUNTIME_DIR/systemd"));
    Ecrire(Chemin("XDG_RUNTIME_DIR/systemd/private"), "");
    const std::string unites = Chemin("XDG_CONFIG_HOME/systemd/user");
    Ecrire(Chemin("bin/systemctl"),
           "#!/bin/sh\n"
           "echo \"$*\" >> '" + Chemin("systemctl.log") + "'\n"
           "u=''; for a in \"$@\"; do u=\"$a\"; done\n"
           "case \"$*\" in\n"
           "  *show*) if [ -f '" + unites + "/'\"$u\" ]; then echo LoadState=loaded;\n"
           "            if [ -f '" + Chemin("etats") + "/'\"$u\" ]; then echo ActiveState=active; else echo ActiveState=inactive; fi\n"
           "          else echo LoadState=not-found; echo ActiveState=inactive; fi; echo ExecMainStatus=0;;\n"
           "  *' start '*) touch '" + Chemin("etats") + "/'\"$u\";;\n"
           "esac\n"
           "exit 0\n");
    fs::permissions(Chemin("bin/systemctl"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                 fs::perms::others_read | fs::perms::others_exec);
  }
  void TearDown() override
  {
    FLances.Tuer();
    EnvironnementIsole::TearDown();
  }
  // The program with AArguments, AEntree on its standard input; AAutreCompte runs it as
  // "nobody". Its exit status; its output in ASortie.
  int Lancer(const std::string& AArguments, const std::string& AEntree = {}, std::string* ASortie = nullptr,
             bool AAutreCompte = false)
  {
    // The other account may not reach the build tree (a clone under a private folder): it
    // runs a copy of the program and of the files it reads beside it, in the isolated folder.
    const std::string programme = AAutreCompte ? CopieDuProgramme() : std::string(KV_PONTERAL);
    Ecrire(Chemin("entree"), AEntree);
    const std::string compte = AAutreCompte ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    // The shell gives the input; the program is its $0.
    Processus p = FRelais.Lancer(
        FRacine, {.Arguments = {},
                  .Environnement = {"PATH=" + Chemin("bin") + ":/usr/bin:/bin"},
                  .Prefixe = {"/bin/sh", "-c", "exec " + compte + "\"$0\" " + AArguments + " < '" + Chemin("entree") + "'"},
                  .Programme = programme,
                  .Notification = false,
                  .SortieAussi = true});
    return ProcessusLances::Attendre(p, ASortie);
  }
  std::string CopieDuProgramme()
  {
    const fs::path source(KV_PONTERAL);
    const fs::path copie = Chemin("programme");
    fs::create_directories(copie);
    for (const auto& e : fs::directory_iterator(source.parent_path()))
    {
      const std::string nom = e.path().filename().string();
      if (e.is_regular_file() && (nom.rfind(source.filename().string(), 0) == 0 || nom == "evaluateur_pac"))
        fs::copy_file(e.path(), copie / nom, fs::copy_options::overwrite_existing);
    }
    for (const auto& e : fs::recursive_directory_iterator(FRacine))
      fs::permissions(e.path(), fs::perms::all, fs::perm_options::add);
    fs::permissions(FRacine, fs::perms::all, fs::perm_options::add);
    return (copie / source.filename()).string();
  }
  std::string Journal() { return Lire(Chemin("systemctl.log")); }
  std::vector<std::string> Unites()
  {
    std::vector<std::string> r;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Chemin("XDG_CONFIG_HOME/systemd/user"), ec)) r.push_back(e.path().string());
    return r;
  }
  std::string Trouver(const std::string& ANom)
  {
    for (const auto& e : fs::recursive_directory_iterator(FRacine))
      if (e.path().filename() == ANom) return e.path().string();
    return {};
  }
  static std::string XPath(const std::string& AFichier, const std::string& AExpression)
  {
    std::string r;
    FILE* f = ::popen(("xmllint --xpath '" + AExpression + "' '" + AFichier + "' 2>/dev/null").c_str(), "r");
    if (!f) return r;
    char tampon[1024];
    while (std::fgets(tampon, sizeof tampon, f)) r += tampon;
    ::pclose(f);
    while (!r.empty() && r.back() == '\n') r.pop_back();
    return r;
  }
  ProcessusLances FLances;
  essai::RelaisSousEssai FRelais{FLances};
};
}  // namespace

// The parameters read from standard input: the web-administration node written, the unit
// installed under its account and without any password anywhere on the disk.
TEST_F(InstallationHebergee, InstallationAvecSesParametresSurLEntreeStandard)
{
  if (!EstAdministrateurOuMembreGroupeAdministration()) GTEST_SKIP() << "needs an administrator";
  const std::string parametres =
      "CIHB3;GAIH_Installation;{11111111-2222-3333-4444-555555555555};Relais hébergé;relais;MotDePasseSecret;-1;0.0.0.0;8443;/admin;;";
  std::string sortie;
  ASSERT_EQ(Lancer("INSTALLATION_HB -", parametres + "\n", &sortie), 0) << sortie;
  const std::string xcfg = Trouver("ponteral.xcfg");
  ASSERT_FALSE(xcfg.empty());
  EXPECT_EQ(XPath(xcfg, "string(/ROOT/PARAMETRESSERVICEWEBADMIN/PORTTCP)"), "8443");
  EXPECT_EQ(XPath(xcfg, "string(/ROOT/PARAMETRESSERVICEWEBADMIN/ADMINISTRABLE)"), "1");
  EXPECT_EQ(XPath(xcfg, "string(/ROOT/PARAMETRESSERVICEWEBADMIN/SECURISE)"), "true");
  EXPECT_EQ(XPath(xcfg, "string(/ROOT/PARAMETRESSERVICEWEBADMIN/RACINEURL)"), "/admin");
  const std::vector<std::string> unites = Unites();
  ASSERT_EQ(unites.size(), 1u);
  const std::string unite = Lire(unites[0]);
  EXPECT_NE(unite.find("User=relais\n"), std::string::npos) << unite;
  EXPECT_NE(unite.find("{11111111-2222-3333-4444-555555555555}"), std::string::npos) << unite;
  for (const auto& e : fs::recursive_directory_iterator(FRacine))
  {
    if (e.is_regular_file() && e.path().filename() != "entree")
    {
      EXPECT_EQ(Lire(e.path()).find("MotDePasseSecret"), std::string::npos) << e.path();
    }
  }
  EXPECT_NE(Journal().find("enable -- " + fs::path(unites[0]).filename().string()), std::string::npos) << Journal();
  // Not asked: not started.
  EXPECT_EQ(Journal().find(" start "), std::string::npos) << Journal();
}

// The presence only: the version in the machine's list, no unit, no web node.
TEST_F(InstallationHebergee, SignalementSansInstallation)
{
  if (!EstAdministrateurOuMembreGroupeAdministration()) GTEST_SKIP() << "needs an administrator";
  std::string sortie;
  ASSERT_EQ(Lancer("SIGNALEMENT_APPADMIN", {}, &sortie), 0) << sortie;
  const std::string liste = Trouver("ListeServeursAdministrables.xml");
  ASSERT_FALSE(liste.empty());
  EXPECT_EQ(XPath(liste, "string(/ROOT/EXECUTABLES/EXECUTABLE/CHEMINCOMPLETEXE)"), fs::canonical(KV_PONTERAL).string());
  EXPECT_EQ(XPath(liste, "count(/ROOT/EXECUTABLES/EXECUTABLE/TypeVersion/Numero)"), "4");
  EXPECT_TRUE(Unites().empty());
  EXPECT_EQ(Journal().find("enable"), std::string::npos);
  const std::string xcfg = Trouver("ponteral.xcfg");
  if (!xcfg.empty())
  {
    EXPECT_EQ(Lire(xcfg).find("PARAMETRESSERVICEWEBADMIN"), std::string::npos);
  }
}

// Installed once and started; on an installed unit that stopped, it is only started.
TEST_F(InstallationHebergee, ServiceInstalleSeulementDemarre)
{
  if (!EstAdministrateurOuMembreGroupeAdministration()) GTEST_SKIP() << "needs an administrator";
  std::string sortie;
  ASSERT_EQ(Lancer("INSTALLATION_SERVICEWINDOWS", {}, &sortie), 0) << sortie;
  ASSERT_EQ(Unites().size(), 1u);
  const std::string nom = fs::path(Unites()[0]).filename().string();
  EXPECT_NE(Journal().find("enable -- " + nom), std::string::npos) << Journal();
  EXPECT_NE(Journal().find("start --no-block -- " + nom), std::string::npos) << Journal();

  fs::remove(Chemin("etats/" + nom));
  fs::remove(Chemin("systemctl.log"));
  ASSERT_EQ(Lancer("INSTALLATION_SERVICEWINDOWS", {}, &sortie), 0) << sortie;
  EXPECT_EQ(Journal().find("enable"), std::string::npos) << Journal();
  EXPECT_EQ(Journal().find("daemon-reload"), std::string::npos) << Journal();
  EXPECT_NE(Journal().find("start --no-block -- " + nom), std::string::npos) << Journal();
}

// Without the administrator's rights it stops at once with its message, having installed
// nothing.
TEST_F(InstallationHebergee, RefusSansDroitsAdministrateur)
{
  bool autreCompte = false;
  if (EstAdministrateurOuMembreGroupeAdministration())
  {
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no unprivileged account to run as";
    autreCompte = true;
  }
  std::string sortie;
  EXPECT_NE(Lancer("INSTALLATION_SERVICEWINDOWS", {}, &sortie, autreCompte), 0);
  EXPECT_NE(sortie.find("Vous devez être un administrateur pour lancer l'application en mode installation hébergée"),
            std::string::npos)
      << sortie;
  EXPECT_TRUE(Unites().empty());
  EXPECT_EQ(Journal().find("enable"), std::string::npos);
}
