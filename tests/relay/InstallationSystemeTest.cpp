// `cmake --install` of the build into a staging folder, as a Debian package is made: the
// program with the files it reads beside itself, the link by which it is called, the
// unit, its account and its folders; systemd's own check of the unit where it exists.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/framework/application/ProcessusLance.h"
#include "tests/support/RelaisSousEssai.h"
#include "tools/PortLibre.h"

namespace
{
namespace fs = std::filesystem;

class InstallationSysteme : public EnvironnementIsole
{
protected:
  // The command's exit status; its output in ASortie.
  int Executer(std::vector<std::string> AArguments, std::vector<std::string> AEnv, std::string* ASortie = nullptr)
  {
    AEnv.push_back("PATH=/usr/bin:/bin:/usr/sbin:/sbin");
    Processus p = FLances.Lancer(std::move(AArguments), std::move(AEnv), true);
    return ProcessusLances::Attendre(p, ASortie);
  }
  std::string Racine() const { return FRacine + "/racine"; }
  ProcessusLances FLances;
};
}  // namespace

TEST_F(InstallationSysteme, FichiersALeurPlaceDebianEtUniteVerifiee)
{
  std::string sortie;
  ASSERT_EQ(Executer({KV_CMAKE, "--install", KV_DOSSIER_CONSTRUCTION, "--prefix", "/usr"}, {"DESTDIR=" + Racine()}, &sortie), 0)
      << sortie;

  const std::string prive = Racine() + "/usr/libexec/ponteral/";
  struct Fichier
  {
    std::string Chemin;
    bool Executable;
  };
  for (const Fichier& f : {Fichier{prive + "ponteral", true}, Fichier{prive + "evaluateur_pac", true},
                           Fichier{prive + "ponteral.distrib", false}, Fichier{Racine() + "/etc/logrotate.d/ponteral", false},
                           Fichier{prive + "ponteral.lng", false}, Fichier{prive + "ponteral.fr.module", false},
                           Fichier{Racine() + "/usr/lib/systemd/system/ponteral.service", false},
                           Fichier{Racine() + "/usr/lib/sysusers.d/ponteral.conf", false},
                           Fichier{Racine() + "/usr/lib/tmpfiles.d/ponteral.conf", false}})
  {
    EXPECT_TRUE(fs::is_regular_file(f.Chemin)) << f.Chemin;
    EXPECT_EQ(::access(f.Chemin.c_str(), X_OK) == 0, f.Executable) << f.Chemin;
  }
  // Called by its link, the program still finds its files beside its real path.
  const fs::path lien = Racine() + "/usr/sbin/ponteral";
  ASSERT_TRUE(fs::is_symlink(lien));
  EXPECT_TRUE(fs::read_symlink(lien).is_relative()) << fs::read_symlink(lien);
  EXPECT_TRUE(fs::equivalent(lien, prive + "ponteral"));

  const std::string unite = Lire(Racine() + "/usr/lib/systemd/system/ponteral.service");
  for (const char* ligne : {"Type=notify", "ExecStart=/usr/libexec/ponteral/ponteral -svc", "User=ponteral",
                            "RuntimeDirectory=ponteral", "StateDirectory=ponteral", "LogsDirectory=ponteral",
                            "NoNewPrivileges=yes", "ProtectSystem=strict", "ProtectHome=yes", "PrivateTmp=yes",
                            "LimitNOFILE=65536", "RestartPreventExitStatus=10 11 12 64 78", "CapabilityBoundingSet=",
                            "SystemCallFilter=@system-service", "MemoryDenyWriteExecute=yes", "ProtectProc=invisible",
                            "WatchdogSec=60"})
    EXPECT_NE(unite.find(std::string("\n") + ligne + "\n"), std::string::npos) << ligne;
  const std::string comptes = Lire(Racine() + "/usr/lib/sysusers.d/ponteral.conf");
  EXPECT_NE(comptes.find("\nu ponteral "), std::string::npos) << comptes;
  EXPECT_NE(comptes.find("\nm ponteral kovalin-admin"), std::string::npos) << comptes;

  // The account and the folders, made by systemd's own tools inside the staging folder.
  if (::access("/usr/bin/systemd-sysusers", X_OK) == 0 && ::access("/usr/bin/systemd-tmpfiles", X_OK) == 0)
  {
    fs::create_directories(Racine() + "/etc");
    fs::create_directories(Racine() + "/var/lib");
    fs::create_directories(Racine() + "/var/log");
    ASSERT_EQ(Executer({"/usr/bin/systemd-sysusers", "--root=" + Racine()}, {}, &sortie), 0) << sortie;
    const std::string comptes = "\n" + Lire(Racine() + "/etc/passwd"), groupes = "\n" + Lire(Racine() + "/etc/group");
    EXPECT_NE(comptes.find("\nponteral:x:"), std::string::npos) << comptes;
    EXPECT_NE(comptes.find(":/var/lib/ponteral:"), std::string::npos) << comptes;
    // The relay's account is a member of the administration group.
    const std::size_t debut = groupes.find("\nkovalin-admin:x:");
    ASSERT_NE(debut, std::string::npos) << groupes;
    const std::string ligne = groupes.substr(debut + 1, groupes.find('\n', debut + 1) - debut - 1);
    EXPECT_EQ(ligne.substr(ligne.rfind(':') + 1), "ponteral") << ligne;
    ASSERT_EQ(Executer({"/usr/bin/systemd-tmpfiles", "--root=" + Racine(), "--create", "ponteral.conf"}, {}, &sortie), 0) << sortie;
    for (const char* d : {"/var/lib/ponteral", "/var/log/ponteral"})
    {
      struct stat st{};
      ASSERT_EQ(::stat((Racine() + d).c_str(), &st), 0) << d;
      EXPECT_EQ(st.st_mode & 07777, 0750u) << d;
    }
  }
  else
    std::cout << "[ SKIPPED  ] systemd-sysusers or systemd-tmpfiles is not installed here: the account and folders are not made\n";

  if (::access("/usr/bin/systemd-analyze", X_OK) != 0)
    GTEST_SKIP() << "systemd-analyze is not installed here: the unit is not checked by systemd";
  // systemd checks the unit with the program it starts in place: installed under a prefix of
  // the test's, since the staging folder lacks the system's own units.
  const std::string prefixe = FRacine + "/prefixe";
  ASSERT_EQ(Executer({KV_CMAKE, "--install", KV_DOSSIER_CONSTRUCTION, "--prefix", prefixe}, {}, &sortie), 0) << sortie;
  EXPECT_NE(Lire(prefixe + "/lib/systemd/system/ponteral.service").find("\nExecStart=" + prefixe + "/libexec/ponteral/ponteral -svc\n"),
            std::string::npos);
  EXPECT_EQ(Executer({"/usr/bin/systemd-analyze", "verify", prefixe + "/lib/systemd/system/ponteral.service"}, {}, &sortie), 0)
      << sortie;
  EXPECT_EQ(sortie.find("ponteral.service"), std::string::npos) << "no complaint about the unit: " << sortie;
  // What the unit leaves the relay, in systemd's own measure (0 closed to 10 open).
  ASSERT_EQ(Executer({"/usr/bin/systemd-analyze", "security", "--offline=yes", prefixe + "/lib/systemd/system/ponteral.service"},
                     {}, &sortie),
            0)
      << sortie;
  const std::string niveau = "Overall exposure level for ponteral.service: ";
  const auto p = sortie.find(niveau);
  ASSERT_NE(p, std::string::npos) << sortie;
  EXPECT_LE(std::stod(sortie.substr(p + niveau.size())), 2.0) << sortie.substr(p);
}

// The blacklisting's daily follow-up, as installed: a rotation forced by hand (logrotate -f,
// which ignores every age) on the shipped file removes none of its days, and the installed
// relay, started in the service's folders, removes those past a month by the day their name
// carries, keeping today's, the day it reads back and the recent ones.
TEST_F(InstallationSysteme, RotationForceeGardeLesJoursDuSuivi)
{
  if (::access("/usr/sbin/logrotate", X_OK) != 0) GTEST_SKIP() << "logrotate is not installed here";
  std::string sortie;
  ASSERT_EQ(Executer({KV_CMAKE, "--install", KV_DOSSIER_CONSTRUCTION, "--prefix", "/usr"}, {"DESTDIR=" + Racine()}, &sortie), 0)
      << sortie;
  for (const char* d : {"run", "etat", "journaux"}) fs::create_directories(Chemin(d));
  const std::string dossier = Chemin("journaux/connexions_zororo");
  fs::create_directories(dossier);
  // The shipped file pointed at the test's folders, the test's own account standing for the relay's.
  std::string extrait = Lire(Racine() + "/etc/logrotate.d/ponteral");
  for (std::size_t p; (p = extrait.find("/var/log/ponteral")) != std::string::npos;) extrait.replace(p, 17, Chemin("journaux"));
  const passwd* compte = ::getpwuid(::geteuid());
  const group* groupe = ::getgrgid(::getegid());
  ASSERT_TRUE(compte && groupe);
  for (std::size_t p; (p = extrait.find("su ponteral kovalin-admin")) != std::string::npos;)
    extrait.replace(p, 25, std::string("su ") + compte->pw_name + " " + groupe->gr_name);
  Ecrire(FRacine + "/rotation.conf", extrait);
  // A day's file, named as the relay names it and last written that day.
  const auto jour = [&](int AJours) {
    const std::time_t t = std::time(nullptr) - std::time_t(AJours) * 86400;
    std::tm l{};
    localtime_r(&t, &l);
    char nom[32];
    std::strftime(nom, sizeof nom, "%Y-%m-%d.log", &l);
    return dossier + "/" + nom;
  };
  const std::vector<int> ages = {0, 1, 5, 30, 32, 60};
  for (int a : ages)
  {
    Ecrire(jour(a), "<table></table>");
    fs::last_write_time(jour(a), fs::file_time_type::clock::now() - std::chrono::hours(24 * a));
  }
  ASSERT_EQ(Executer({"/usr/sbin/logrotate", "-f", "-v", "-s", FRacine + "/etat-logrotate", FRacine + "/rotation.conf"}, {}, &sortie), 0)
      << sortie;
  for (int a : ages) EXPECT_TRUE(fs::exists(jour(a))) << a << " days, after logrotate -f:\n" << sortie;
  EXPECT_EQ(std::distance(fs::directory_iterator(dossier), fs::directory_iterator()), static_cast<std::ptrdiff_t>(ages.size()))
      << "no copy left behind";

  // The installed program, as its unit starts it, on free ports: its own defaults may be
  // another test's at the same moment.
  Ecrire(FRacine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n<PARAMETRESSERVICENT VERSION=\"1\"><ADRESSEIPSERVEUR>"
         "</ADRESSEIPSERVEUR><PORTTCPSERVEUR>0</PORTTCPSERVEUR></PARAMETRESSERVICENT>\n"
         "<ParametresConnexionServeur VERSION=\"2\"><PortTCP>" + std::to_string(outils::PortLibre()) +
             "</PortTCP><AdresseEcoute>127.0.0.1</AdresseEcoute><ServeurSignalementUdp><EcouterIpV4>false</EcouterIpV4>"
             "<EcouterIpV6>false</EcouterIpV6><PortUdp>" + std::to_string(outils::PortLibre(SOCK_DGRAM)) +
             "</PortUdp></ServeurSignalementUdp></ParametresConnexionServeur>\n</ROOT>\n");
  ProcessusLances lances;
  essai::RelaisSousEssai relais(lances);
  Processus p = relais.Lancer(FRacine, {.Environnement = {"RUNTIME_DIRECTORY=" + Chemin("run"), "STATE_DIRECTORY=" + Chemin("etat"),
                                                          "LOGS_DIRECTORY=" + Chemin("journaux")},
                                        .Programme = Racine() + "/usr/libexec/ponteral/ponteral",
                                        .SortieAussi = true});
  if (const auto pret = relais.AttendrePret(); !pret)
  {
    ::kill(p.Pid, SIGTERM);
    const int statut = ProcessusLances::Attendre(p, &sortie);
    FAIL() << pret.message() << ", status " << statut << ":\n" << sortie;
  }
  ASSERT_EQ(::kill(p.Pid, SIGTERM), 0);
  EXPECT_EQ(ProcessusLances::Attendre(p, &sortie), 0) << sortie;
  for (int a : ages) EXPECT_EQ(fs::exists(jour(a)), a <= 31) << a << " days, after the relay's start";
}
