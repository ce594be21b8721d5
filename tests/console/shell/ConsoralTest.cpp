#include <gtest/gtest.h>

#include <array>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include "console/framework/InformationApplicationConsole.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/core/SystemeHote.h"
#include "tests/console/MandataireCanal.h"
#include "tests/console/ServeurXvfb.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/framework/application/ProcessusLance.h"
#include "tools/PortLibre.h"
#include "tests/support/RelaisSousEssai.h"
#include "tests/support/Attendre.h"

// The relay's own configuration for the console's cases that start one (defined with them).
namespace consoral_relais_xvfb
{
std::string ConfigurationRelais();
}

namespace
{
// The console run as a program, in an isolated home.
class Consoral : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    std::filesystem::permissions(FRacine + "/XDG_RUNTIME_DIR", std::filesystem::perms::owner_all);
  }

  Processus Lancer(const std::vector<std::string>& AArguments, std::vector<std::string> AEnv,
                   const std::string& AProgramme = KV_CONSORAL)
  {
    const std::vector<std::string> isole = ProcessusLances::EnvironnementIsole(FRacine);
    AEnv.insert(AEnv.end(), isole.begin(), isole.end());
    // A sanitizer build of the program keeps the test's sanitizer settings.
    for (const char* v : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* valeur = std::getenv(v)) AEnv.push_back(std::string(v) + "=" + valeur);
    std::vector<std::string> args = {AProgramme};
    args.insert(args.end(), AArguments.begin(), AArguments.end());
    return FLances.Lancer(std::move(args), std::move(AEnv), true);
  }

  void TearDown() override
  {
    FLances.Tuer();
    EnvironnementIsole::TearDown();
  }

  static int Attendre(Processus& AProcessus, std::string* ASortie = nullptr)
  {
    return ProcessusLances::Attendre(AProcessus, ASortie);
  }

  // True once the process catches SIGTERM (its loop is up), within 15 s.
  static ::testing::AssertionResult AttendreGestionSigterm(pid_t APid)
  {
    return essai::AttendreQue([APid] {
      std::ifstream f("/proc/" + std::to_string(APid) + "/status");
      std::string ligne;
      while (std::getline(f, ligne))
        if (ligne.rfind("SigCgt:", 0) == 0 && (std::stoull(ligne.substr(7), nullptr, 16) & (1ull << (SIGTERM - 1)))) return true;
      return false;
    }, 15000, 20);
  }

  // The program's own folder of option files, read at its start.
  std::string DossierOptions() const
  {
    std::string chemin = std::filesystem::canonical(KV_CONSORAL).string();
    const auto point = chemin.find_last_of('.');
    if (point != std::string::npos && point > chemin.find_last_of('/')) chemin.erase(point);
    for (char& c : chemin)
      if (c == '/') c = '#';
    return FRacine + "/XDG_DATA_HOME/Kovalin/_Interne/Applications/" + chemin;
  }

  // The library options of the program, read at its start when it has arguments.
  void EcrireOptionsLibrairies(const std::string& ACorps)
  {
    Ecrire(DossierOptions() + "/Options Librairies.xml",
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Options><Proprietes nom=\"GestionThemesVCL\">" + ACorps +
               "</Proprietes></Options>");
  }

  // The relay started with its TCP administration on loopback (APort), in its own settings.
  void LancerRelaisAdministreEnTcp(essai::RelaisSousEssai& ARelais, std::uint16_t& APort)
  {
    Ecrire(FRacine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg", consoral_relais_xvfb::ConfigurationRelais());
    ARelais.Lancer(FRacine);
    ASSERT_TRUE(ARelais.AttendrePret()) << "le relais n'a pas démarré";
    const std::string parametres = ARelais.CheminParametres();
    ASSERT_FALSE(parametres.empty());
    ::kill(ARelais.Dernier().Pid, SIGTERM);
    ASSERT_TRUE(essai::AttendreQue(
        [&] { return ::waitpid(ARelais.Dernier().Pid, nullptr, WNOHANG) == ARelais.Dernier().Pid; }, 30000, 20));
    APort = outils::PortLibre();
    Ecrire(parametres, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT><PARAMETRESADMINISTRATIONADISTANCE VERSION=\"1\">"
                       "<NOM>Relais</NOM><DESCRIPTIF/><TCPACTIF>true</TCPACTIF><ADRESSEECOUTE>127.0.0.1</ADRESSEECOUTE>"
                       "<PORTTCP>" + std::to_string(APort) + "</PORTTCP><ADRESSESAUTORISEES>127.0.0.1</ADRESSESAUTORISEES>"
                       "</PARAMETRESADMINISTRATIONADISTANCE></ROOT>\n");
    ARelais.Lancer(FRacine);
    ASSERT_TRUE(ARelais.AttendrePret());
  }

  ProcessusLances FLances;
};

const std::vector<std::string> HORS_ECRAN = {"QT_QPA_PLATFORM=offscreen"};
}  // namespace

TEST_F(Consoral, SigtermFermeCommeLaCaseDeFermeture)
{
  Processus p = Lancer({}, HORS_ECRAN);
  ASSERT_TRUE(AttendreGestionSigterm(p.Pid));
  ::kill(p.Pid, SIGTERM);
  std::string sortie;
  EXPECT_EQ(Attendre(p, &sortie), 0) << sortie;
}

// A sister copy's stop request (the same executable, user and session) ends the console
// as SIGTERM does; the request names the program, so this test can send it.
TEST_F(Consoral, DemandeDArretDUneCopieSoeur)
{
  Processus p = Lancer({}, HORS_ECRAN);
  ASSERT_TRUE(AttendreGestionSigterm(p.Pid));
  const TMessageInterProcessus m =
      DecrireMessageInterProcessus(std::filesystem::canonical(KV_CONSORAL).string(), OIP_ArretDemande);
  // Registered once the main window exists, a moment after the signals are caught.
  (void)essai::AttendreQue([&] { return std::filesystem::exists(m.Dossier + "/" + std::to_string(p.Pid)); }, 15000, 20);
  EXPECT_EQ(DiffuserMessageInterProcessus(m, true), 1);
  std::string sortie;
  EXPECT_EQ(Attendre(p, &sortie), 0) << sortie;
}

// A second console of the same mode ends at once, silent and with status 0, while the
// first one runs on; the first listens for the activation the second broadcasts.
TEST_F(Consoral, DeuxiemeLancementSArreteSansMessage)
{
  Processus premiere = Lancer({}, HORS_ECRAN);
  ASSERT_TRUE(AttendreGestionSigterm(premiere.Pid));
  const TMessageInterProcessus activation =
      DecrireMessageInterProcessus(std::filesystem::canonical(KV_CONSORAL).string(), OIP_Activation);
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!std::filesystem::exists(activation.Dossier + "/" + std::to_string(premiere.Pid)) &&
         std::chrono::steady_clock::now() < limite)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(std::filesystem::exists(activation.Dossier + "/" + std::to_string(premiere.Pid)));
  Processus seconde = Lancer({}, HORS_ECRAN);
  std::string sortie;
  EXPECT_EQ(Attendre(seconde, &sortie), 0) << sortie;
  EXPECT_EQ(sortie, "");
  EXPECT_EQ(::kill(premiere.Pid, 0), 0) << "la première console s'est arrêtée";
  ::kill(premiere.Pid, SIGTERM);
  EXPECT_EQ(Attendre(premiere, &sortie), 0) << sortie;
}

// "INSTALLATION_ADMINADISTANCE" turns the remote list on in the settings file and ends
// without a window; a second run finds it on and writes nothing.
TEST_F(Consoral, InstallationAdminADistanceActiveLaListeUneFois)
{
  if (::access("/usr/bin/xmllint", X_OK) != 0) GTEST_SKIP() << "xmllint absent";
  Processus p = Lancer({"INSTALLATION_ADMINADISTANCE"}, HORS_ECRAN);
  std::string sortie;
  ASSERT_EQ(Attendre(p, &sortie), 0) << sortie;
  std::string fichier;
  for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
    if (e.path().filename() == "consoral.xcfg") fichier = e.path().string();
  ASSERT_FALSE(fichier.empty());
  const auto lire = [&] {
    std::string r;
    FILE* f = ::popen(("xmllint --xpath 'string(/ROOT/LISTESERVEURSADMINADISTANCE/ACTIVE)' '" + fichier + "'").c_str(), "r");
    char tampon[64];
    while (f && std::fgets(tampon, sizeof tampon, f)) r += tampon;
    if (f) ::pclose(f);
    return r;
  };
  EXPECT_EQ(lire(), "true\n");
  const auto date = std::filesystem::last_write_time(fichier);
  const std::string avant = Lire(fichier);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Processus q = Lancer({"INSTALLATION_ADMINADISTANCE"}, HORS_ECRAN);
  ASSERT_EQ(Attendre(q, &sortie), 0) << sortie;
  EXPECT_EQ(std::filesystem::last_write_time(fichier), date);
  EXPECT_EQ(Lire(fichier), avant);
}

// Help is printed without a display: no window is opened (without a display an X
// connection would abort), status 0.
TEST_F(Consoral, AideSansFenetre)
{
  for (const char* option : {"--help", "-h"})
  {
    Processus p = Lancer({option}, {"QT_QPA_PLATFORM=xcb", "DISPLAY=:9999", "WAYLAND_DISPLAY="});
    std::string sortie;
    EXPECT_EQ(Attendre(p, &sortie), 0) << option << "\n" << sortie;
    EXPECT_EQ(sortie.rfind("Utilisation : consoral", 0), 0u) << sortie;
    EXPECT_NE(sortie.find("--help"), std::string::npos) << sortie;
  }
}

TEST_F(Consoral, FichierDeThemeAbsentStatut1AvecLaRaison)
{
  EcrireOptionsLibrairies("<Boolean nom=\"chargementdepuisfichier\" val=\"-1\"/><String nom=\"fichier\">" +
                          Chemin("absent.qss") + "</String>");
  Processus p = Lancer({"-options"}, HORS_ECRAN);
  std::string sortie;
  EXPECT_EQ(Attendre(p, &sortie), 1) << sortie;
  EXPECT_NE(sortie.find("absent.qss"), std::string::npos) << sortie;
}

namespace
{
using serveur_xvfb::TXvfb;

std::string Executer(const std::string& ACommande)
{
  std::string r;
  if (FILE* f = ::popen(ACommande.c_str(), "r"))
  {
    char tampon[4096];
    std::size_t n;
    while ((n = std::fread(tampon, 1, sizeof tampon, f)) > 0) r.append(tampon, n);
    ::pclose(f);
  }
  return r;
}

// The number after ACle in xwininfo's text; false when absent.
bool Champ(const std::string& ATexte, const std::string& ACle, int& AValeur)
{
  const auto p = ATexte.find(ACle);
  if (p == std::string::npos) return false;
  AValeur = std::atoi(ATexte.c_str() + p + ACle.size());
  return true;
}

// The window's geometry from xwininfo, once the window exists (within 30 s: a loaded machine
// and a sanitizer build start slowly).
bool Geometrie(const std::string& AAffichage, const std::string& ATitre, int& AX, int& AY, int& ALargeur,
               int& AHauteur)
{
  return static_cast<bool>(essai::AttendreQue(
      [&] {
        const std::string info = Executer("xwininfo -display " + AAffichage + " -name '" + ATitre + "' 2>/dev/null");
        return Champ(info, "Absolute upper-left X:", AX) && Champ(info, "Absolute upper-left Y:", AY) &&
               Champ(info, "Width:", ALargeur) && Champ(info, "Height:", AHauteur) && ALargeur > 100;
      },
      30000, 100));
}
}  // namespace

// The window on a real X server: titled with the application's name, painted in the
// neutral background of the mode under its title band.
TEST_F(Consoral, FenetreSousXvfb)
{
  if (::access("/usr/bin/xwininfo", X_OK) != 0) GTEST_SKIP() << "xwininfo absent";
  TXvfb xvfb;
  if (xvfb.Affichage().empty()) GTEST_SKIP() << "Xvfb absent";
  const std::string titre = CreerInformationApplicationConsole()->NomApplication();
  struct
  {
    bool Sombre;
    const char* Fond;
  } cas[] = {{false, "F8F8F8"}, {true, "000000"}};
  for (const auto& c : cas)
  {
    std::vector<std::string> args;
    if (c.Sombre)
    {
      EcrireOptionsLibrairies("<Boolean nom=\"ModeSombre\" val=\"-1\"/>");
      args.push_back("-options");
    }
    Processus p = Lancer(args, {"DISPLAY=" + xvfb.Affichage(), "QT_QPA_PLATFORM=xcb"});
    int x = 0, y = 0, l = 0, h = 0;
    if (!Geometrie(xvfb.Affichage(), titre, x, y, l, h))
    {
      ::kill(p.Pid, SIGTERM);
      std::string sortie;
      const int statut = Attendre(p, &sortie);
      FAIL() << "pas de fenêtre « " << titre << " » sur " << xvfb.Affichage() << " ; statut " << statut << "\n" << sortie;
    }
    ASSERT_TRUE(AttendreGestionSigterm(p.Pid));
    // Painted once the window is mapped; a few tries while the first frame lands.
    std::string fond;
    (void)essai::AttendreQue(
        [&] {
          // The probe reads the screen's own pixels, whatever scale the tests run at.
          fond = Executer("DISPLAY=" + xvfb.Affichage() + " QT_SCALE_FACTOR=1 " + KV_SONDE_ECRAN + " " +
                          std::to_string(x + l / 4) + " " + std::to_string(y + h / 4));
          if (!fond.empty() && fond.back() == '\n') fond.pop_back();
          return fond == c.Fond;
        },
        10000, 100);
    EXPECT_EQ(fond, c.Fond) << (c.Sombre ? "sombre" : "clair");
    const auto sonde = [&](int AX, int AY, const std::string& ASuite = {}) {
      return Executer("DISPLAY=" + xvfb.Affichage() + " QT_SCALE_FACTOR=1 " + KV_SONDE_ECRAN + " " + std::to_string(AX) + " " +
                      std::to_string(AY) + ASuite);
    };
    // The menu bar across the top, darker than the background; below it, at the right,
    // the screens' area in the background's colour.
    EXPECT_NE(sonde(x + l - 3, y + 3), std::string(c.Fond) + "\n");
    EXPECT_EQ(sonde(x + l - 40, y + h / 2), std::string(c.Fond) + "\n");
    // No server in this home: no server bar, and from the first refresh the installation
    // message across the top of the right side, from its left edge.
    std::istringstream message(sonde(x + 2, y + 26, " " + std::to_string(l - 4) + " 24"));
    int g = 0, t = 0, d = 0, b = 0;
    ASSERT_TRUE(message >> g >> t >> d >> b) << message.str();
    EXPECT_LT(g, 12);
    EXPECT_GT(d - g, l / 4);
    EXPECT_GT(b - t, 8);
    ::kill(p.Pid, SIGTERM);
    std::string sortie;
    EXPECT_EQ(Attendre(p, &sortie), 0) << sortie;
  }
}

// Under X, the second start brings the first console's window to the front: a window
// that covered it goes below it again.
TEST_F(Consoral, DeuxiemeLancementRameneLaPremiereFenetreDevant)
{
  if (::access("/usr/bin/xwininfo", X_OK) != 0 || ::access("/usr/bin/xmessage", X_OK) != 0)
    GTEST_SKIP() << "xwininfo ou xmessage absent";
  TXvfb xvfb;
  if (xvfb.Affichage().empty()) GTEST_SKIP() << "Xvfb absent";
  const std::vector<std::string> x11 = {"DISPLAY=" + xvfb.Affichage(), "QT_QPA_PLATFORM=xcb"};
  const std::string titre = CreerInformationApplicationConsole()->NomApplication();
  Processus premiere = Lancer({}, x11);
  int x = 0, y = 0, l = 0, h = 0;
  ASSERT_TRUE(Geometrie(xvfb.Affichage(), titre, x, y, l, h)) << "pas de fenêtre « " << titre << " »";
  ASSERT_TRUE(AttendreGestionSigterm(premiere.Pid));
  const TMessageInterProcessus activation =
      DecrireMessageInterProcessus(std::filesystem::canonical(KV_CONSORAL).string(), OIP_Activation);
  const std::string ecoute = activation.Dossier + "/" + std::to_string(premiere.Pid);
  (void)essai::AttendreQue([&] { return std::filesystem::exists(ecoute); }, 15000, 20);
  ASSERT_TRUE(std::filesystem::exists(ecoute));

  // A red window over the point probed (no window manager: the stacking is the programs').
  const int px = x + l / 4, py = y + h / 4;
  const std::string sonde = "DISPLAY=" + xvfb.Affichage() + " QT_SCALE_FACTOR=1 " + KV_SONDE_ECRAN + " " +
                            std::to_string(px) + " " + std::to_string(py);
  const auto attendreCouleur = [&](const std::string& ACouleur) {
    std::string lu;
    (void)essai::AttendreQue(
        [&] {
          lu = Executer(sonde);
          if (!lu.empty() && lu.back() == '\n') lu.pop_back();
          return lu == ACouleur;
        },
        20000, 100);
    return lu;
  };
  ASSERT_EQ(attendreCouleur("F8F8F8"), "F8F8F8");
  Processus couvrante = FLances.Lancer({"/usr/bin/xmessage", "-display", xvfb.Affichage(), "-bg", "#FF0000", "-geometry",
                                        "200x120+" + std::to_string(px - 100) + "+" + std::to_string(py - 60), "couvre"},
                                       {}, true);
  ASSERT_EQ(attendreCouleur("FF0000"), "FF0000") << "la fenêtre rouge ne couvre pas la console";

  Processus seconde = Lancer({}, x11);
  std::string sortie;
  EXPECT_EQ(Attendre(seconde, &sortie), 0) << sortie;
  EXPECT_EQ(sortie, "");
  EXPECT_EQ(attendreCouleur("F8F8F8"), "F8F8F8") << "la première console n'est pas revenue devant";

  ::kill(couvrante.Pid, SIGTERM);
  Attendre(couvrante);
  ::kill(premiere.Pid, SIGTERM);
  EXPECT_EQ(Attendre(premiere, &sortie), 0) << sortie;
}

namespace
{
// The process's voluntary context switches, all threads: each is a thread going back to
// sleep, so their count is the number of wake-ups, whatever the machine's load.
long long ReveilsProcessus(pid_t APid)
{
  long long total = 0;
  const std::string taches = "/proc/" + std::to_string(APid) + "/task";
  std::error_code ec;
  for (const auto& t : std::filesystem::directory_iterator(taches, ec))
  {
    std::ifstream f(t.path() / "status");
    std::string ligne;
    while (std::getline(f, ligne))
      if (ligne.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stoll(ligne.substr(24));
  }
  return total;
}

// The bytes the process has read and written so far, files and sockets alike (/proc/<pid>/io).
long long OctetsLusEtEcrits(pid_t APid)
{
  std::ifstream f("/proc/" + std::to_string(APid) + "/io");
  std::string cle;
  long long valeur = 0, total = 0;
  while (f >> cle >> valeur)
    if (cle == "rchar:" || cle == "wchar:") total += valeur;
  return total;
}

// Until the process has read and written nothing for ACalmeMs: its start (fonts, first paint)
// or its reading of a relay just reached is over, however long a loaded machine made it (a
// relay's state is read every 300 ms until it holds). False when it never rests in ADelaiMs.
bool AttendreFinDesEchanges(pid_t APid, int ACalmeMs, int ADelaiMs)
{
  long long octets = OctetsLusEtEcrits(APid);
  auto depuis = std::chrono::steady_clock::now();
  return essai::AttendreQue(
      [&] {
        const long long maintenant = OctetsLusEtEcrits(APid);
        if (maintenant != octets)
        {
          octets = maintenant;
          depuis = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - depuis >= std::chrono::milliseconds(ACalmeMs);
      },
      ADelaiMs, 50);
}

// The signal's bit in a mask line of /proc/<pid>/status ("SigIgn:", "SigCgt:").
bool BitSignal(pid_t APid, const std::string& ALigne, int ASignal)
{
  std::ifstream f("/proc/" + std::to_string(APid) + "/status");
  std::string ligne;
  while (std::getline(f, ligne))
    if (ligne.rfind(ALigne, 0) == 0) return (std::stoull(ligne.substr(ALigne.size()), nullptr, 16) >> (ASignal - 1)) & 1;
  return false;
}
}  // namespace

// At rest (window shown, nothing to do) the console sleeps: at most one wake-up a second
// over 10 s. Counted from the scheduler, not timed, from the end of its start (its files
// read), so a loaded machine does not change it.
TEST_F(Consoral, AuReposAuPlusUnReveilParSeconde)
{
  Processus p = Lancer({}, HORS_ECRAN);
  ASSERT_TRUE(AttendreGestionSigterm(p.Pid));
  // The first paint and the fonts' loading done.
  ASSERT_TRUE(AttendreFinDesEchanges(p.Pid, 1000, 30000)) << "la console ne cesse de lire ou d'écrire";
  const long long avant = ReveilsProcessus(p.Pid);
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const long long apres = ReveilsProcessus(p.Pid);
  // The count itself is the figure the benchmarks quote.
  std::printf("réveils en 10 s : %lld\n", apres - avant);
  EXPECT_LE(apres - avant, 10) << "réveils en 10 s";
  ::kill(p.Pid, SIGTERM);
  std::string sortie;
  EXPECT_EQ(Attendre(p, &sortie), 0) << sortie;
}

// The same with a relay of the machine the console reached (its channel open, its entity
// refreshed, its reconnection watch registered): the console's services wake it at their
// deadlines, not at a pace.
TEST_F(Consoral, AuReposAvecUnRelaisAuPlusUnReveilParSeconde)
{
  Ecrire(FRacine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg", consoral_relais_xvfb::ConfigurationRelais());
  essai::RelaisSousEssai relais(FLances);
  relais.Lancer(FRacine);
  ASSERT_TRUE(relais.AttendrePret()) << "le relais n'a pas démarré";
  Processus p = Lancer({}, HORS_ECRAN);
  ASSERT_TRUE(AttendreGestionSigterm(p.Pid));
  // The console's connection, as the relay logs it.
  const auto connectee = [&] {
    std::error_code e;
    for (auto i = std::filesystem::recursive_directory_iterator(FRacine, e); !e && i != std::filesystem::end(i); i.increment(e))
      if (i->path().parent_path().filename() == "CommunicationAdmin" &&
          Lire(i->path()).find("Connexion établie (fonction 0x400)") != std::string::npos)
        return true;
    return false;
  };
  ASSERT_TRUE(essai::AttendreQue(connectee, 30000, 50)) << "la console n'a pas rejoint le relais";
  // Reached, the relay's state is read again until it has held for two seconds: the idle
  // console is measured once those reads are over, however long they took.
  ASSERT_TRUE(AttendreFinDesEchanges(p.Pid, 1000, 30000)) << "la console ne cesse de lire l'état du relais";
  const long long avant = ReveilsProcessus(p.Pid);
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const long long apres = ReveilsProcessus(p.Pid);
  // The count itself is the figure the benchmarks quote.
  std::printf("réveils en 10 s : %lld\n", apres - avant);
  EXPECT_LE(apres - avant, 10) << "réveils en 10 s";
  ::kill(p.Pid, SIGTERM);
  std::string sortie;
  EXPECT_EQ(Attendre(p, &sortie), 0) << sortie;
}

// A relay restarted while the console watches: the console is connected to it again within
// 2 s of its readiness (its start's announcement), as the relay's log of the channel shows.
TEST_F(Consoral, RelaisRedemarreRevuEnDeuxSecondes)
{
  Ecrire(FRacine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg", consoral_relais_xvfb::ConfigurationRelais());
  essai::RelaisSousEssai relais(FLances);
  relais.Lancer(FRacine);
  ASSERT_TRUE(relais.AttendrePret()) << "le relais n'a pas démarré";
  Processus p = Lancer({}, HORS_ECRAN);
  ASSERT_TRUE(AttendreGestionSigterm(p.Pid));
  // The console's connections, as the relay logs them.
  const auto connexions = [&] {
    int n = 0;
    std::error_code e;
    for (auto i = std::filesystem::recursive_directory_iterator(FRacine, e); !e && i != std::filesystem::end(i); i.increment(e))
      if (i->path().parent_path().filename() == "CommunicationAdmin")
      {
        const std::string texte = Lire(i->path());
        for (std::size_t q = 0; (q = texte.find("Connexion établie (fonction 0x400)", q)) != std::string::npos; ++q) ++n;
      }
    return n;
  };
  ASSERT_TRUE(essai::AttendreQue([&] { return connexions() > 0; }, 30000, 50)) << "la console n'a pas rejoint le relais";
  // Not a wait: two restarts, one soon after the stop, one once the console gave up trying.
  for (int tour = 0; tour < 2; ++tour)
  {
    const pid_t ancien = relais.Dernier().Pid;
    ::kill(ancien, SIGTERM);
    ASSERT_TRUE(essai::AttendreQue([&] { return ::waitpid(ancien, nullptr, WNOHANG) == ancien; }, 30000, 20)) << tour;
    const int avant = connexions();
    // Down for a moment, as a restart by its service manager leaves it.
    std::this_thread::sleep_for(std::chrono::milliseconds(tour == 0 ? 300 : 2500));
    relais.Lancer(FRacine);
    ASSERT_TRUE(relais.AttendrePret()) << tour;
    const auto pret = std::chrono::steady_clock::now();
    ASSERT_TRUE(essai::AttendreQue([&] { return connexions() > avant; }, 30000, 20)) << tour;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pret).count();
    EXPECT_LE(ms, 2000) << "tour " << tour << " : revu en " << ms << " ms";
  }
  ::kill(p.Pid, SIGTERM);
  std::string sortie;
  EXPECT_EQ(Attendre(p, &sortie), 0) << sortie;
}

// A relay administered over TCP ("AdminDistance") announces nothing to the console: restarted,
// it is reached again by the console's next attempt, at most 4 s after its readiness.
TEST_F(Consoral, RelaisDistantRedemarreRejointParLaReconnexion)
{
  // Its TCP administration on loopback, in its own settings, for its next starts.
  essai::RelaisSousEssai relais(FLances);
  std::uint16_t port = 0;
  ASSERT_NO_FATAL_FAILURE(LancerRelaisAdministreEnTcp(relais, port));
  Processus p = Lancer({"-AdminDistance", "-AdresseServeur", "127.0.0.1", "-PortServeur", std::to_string(port)}, HORS_ECRAN);
  ASSERT_TRUE(AttendreGestionSigterm(p.Pid));
  // The console's connections to the relay's port, as the system lists them.
  const auto connectee = [&] {
    return Executer("ss -tnH state established '( dport = :" + std::to_string(port) + " )' 2>/dev/null").find("127.0.0.1") !=
           std::string::npos;
  };
  ASSERT_TRUE(essai::AttendreQue(connectee, 30000, 50)) << "la console n'a pas rejoint le relais";
  const pid_t ancien = relais.Dernier().Pid;
  ::kill(ancien, SIGTERM);
  ASSERT_TRUE(essai::AttendreQue([&] { return ::waitpid(ancien, nullptr, WNOHANG) == ancien; }, 30000, 20));
  ASSERT_TRUE(essai::AttendreQue([&] { return !connectee(); }, 10000, 20));
  relais.Lancer(FRacine);
  ASSERT_TRUE(relais.AttendrePret());
  const auto pret = std::chrono::steady_clock::now();
  ASSERT_TRUE(essai::AttendreQue(connectee, 30000, 20)) << "jamais rejoint";
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pret).count();
  EXPECT_LE(ms, 4500) << "rejoint en " << ms << " ms";
  ::kill(p.Pid, SIGTERM);
  std::string sortie;
  EXPECT_EQ(Attendre(p, &sortie), 0) << sortie;
}

// A remote console whose relay stops answering: a peer between them passes the relay's first
// messages, then keeps every later one back (or passes each twice); SIGTERM while the
// console's calls wait for answers that never come (or came twice) ends it with status 0.
TEST_F(Consoral, SigtermAvecDesReponsesEnAttente)
{
  essai::RelaisSousEssai relais(FLances);
  std::uint16_t port = 0;
  ASSERT_NO_FATAL_FAILURE(LancerRelaisAdministreEnTcp(relais, port));
  struct
  {
    const char* Nom;
    int Passes;
    essai::MandataireCanal::Apres Apres;
    int Attendus;  // the console's calls sent after the last answer passed
  } cas[] = {{"5 messages, puis plus rien", 5, essai::MandataireCanal::Apres::Retenir, 9},
             {"2 messages, puis plus rien", 2, essai::MandataireCanal::Apres::Retenir, 2},
             {"5 messages, puis chacun deux fois", 5, essai::MandataireCanal::Apres::Doubler, 9}};
  for (const auto& c : cas)
  {
    essai::MandataireCanal mandataire(port, c.Passes, c.Apres);
    ASSERT_NE(mandataire.Port(), 0) << c.Nom;
    Processus p = Lancer({"-AdminDistance", "-AdresseServeur", "127.0.0.1", "-PortServeur", std::to_string(mandataire.Port())},
                         HORS_ECRAN);
    ASSERT_TRUE(AttendreGestionSigterm(p.Pid)) << c.Nom;
    // The calls of the console's first reads sent after the last answer that passed: they
    // wait (the start's reads of an entity that is let in, or of its login).
    ASSERT_TRUE(essai::AttendreQue([&] { return mandataire.Retenus() > 0 && mandataire.EnvoyesSansReponse() >= c.Attendus; }, 30000, 20))
        << c.Nom << " : " << mandataire.Passes() << " passés, " << mandataire.Retenus() << " après";
    ::kill(p.Pid, SIGTERM);
    std::string sortie;
    EXPECT_EQ(Attendre(p, &sortie), 0) << c.Nom << "\n" << sortie;
  }
}

// The relay itself held with SIGSTOP while a remote console reads it: the console's calls go
// unanswered on a connection that stays open; SIGTERM ends it with status 0 (under the
// sanitizers: nothing used after its free, nothing leaked).
TEST_F(Consoral, SigtermQuandLeRelaisEstArrete)
{
  essai::RelaisSousEssai relais(FLances);
  std::uint16_t port = 0;
  ASSERT_NO_FATAL_FAILURE(LancerRelaisAdministreEnTcp(relais, port));
  // Every message passes: only counted, to see the console's calls go to the stopped relay.
  essai::MandataireCanal mandataire(port, std::numeric_limits<int>::max());
  ASSERT_NE(mandataire.Port(), 0);
  Processus p = Lancer({"-AdminDistance", "-AdresseServeur", "127.0.0.1", "-PortServeur", std::to_string(mandataire.Port())},
                       HORS_ECRAN);
  ASSERT_TRUE(AttendreGestionSigterm(p.Pid));
  ASSERT_TRUE(essai::AttendreQue([&] { return mandataire.Passes() >= 5; }, 30000, 20)) << "the console never reached the relay";
  const pid_t pidRelais = relais.Dernier().Pid;
  ASSERT_EQ(::kill(pidRelais, SIGSTOP), 0);
  const int avant = mandataire.Envoyes();
  // The console's periodic refresh calls it within 10 s.
  ASSERT_TRUE(essai::AttendreQue([&] { return mandataire.Envoyes() > avant; }, 30000, 20)) << "no call sent to the stopped relay";
  ::kill(p.Pid, SIGTERM);
  std::string sortie;
  EXPECT_EQ(Attendre(p, &sortie), 0) << sortie;
  ::kill(pidRelais, SIGCONT);
}

// Without a terminal (a new session: setsid), a hang-up is ignored; SIGTERM still closes.
TEST_F(Consoral, SighupIgnoreSansTerminal)
{
  if (::access("/usr/bin/setsid", X_OK) != 0) GTEST_SKIP() << "setsid absent";
  // The child of the fork leads no group: setsid makes the session in place, same pid.
  Processus p = Lancer({KV_CONSORAL}, HORS_ECRAN, "/usr/bin/setsid");
  ASSERT_TRUE(AttendreGestionSigterm(p.Pid));
  EXPECT_TRUE(BitSignal(p.Pid, "SigIgn:", SIGHUP));
  EXPECT_FALSE(BitSignal(p.Pid, "SigCgt:", SIGHUP));
  ::kill(p.Pid, SIGHUP);
  ::kill(p.Pid, SIGTERM);
  std::string sortie;
  EXPECT_EQ(Attendre(p, &sortie), 0) << sortie;
}

// On a 1280 × 1024 screen at scale 2, and at 144 DPI, the designed 1024 × 700 window is
// bounded by the screen and centred on it.
TEST_F(Consoral, FenetreTientDansLEcran)
{
  if (::access("/usr/bin/xwininfo", X_OK) != 0) GTEST_SKIP() << "xwininfo absent";
  TXvfb xvfb;
  if (xvfb.Affichage().empty()) GTEST_SKIP() << "Xvfb absent";
  const std::string titre = CreerInformationApplicationConsole()->NomApplication();
  struct
  {
    const char* Nom;
    std::vector<std::string> Env;
  } cas[] = {{"échelle 2", {"QT_SCALE_FACTOR=2"}},
             {"144 DPI", {"QT_ENABLE_HIGHDPI_SCALING=0", "QT_FONT_DPI=144"}},
             {"échelle 1", {}}};
  for (const auto& c : cas)
  {
    std::vector<std::string> env = {"DISPLAY=" + xvfb.Affichage(), "QT_QPA_PLATFORM=xcb"};
    env.insert(env.end(), c.Env.begin(), c.Env.end());
    Processus p = Lancer({}, env);
    int x = 0, y = 0, l = 0, h = 0;
    const bool vue = Geometrie(xvfb.Affichage(), titre, x, y, l, h);
    ::kill(p.Pid, SIGTERM);
    std::string sortie;
    const int statut = Attendre(p, &sortie);
    ASSERT_TRUE(vue) << c.Nom << " : pas de fenêtre ; statut " << statut << "\n" << sortie;
    // xwininfo speaks in the screen's pixels.
    EXPECT_GE(x, 0) << c.Nom;
    EXPECT_GE(y, 0) << c.Nom;
    EXPECT_LE(x + l, 1280) << c.Nom;
    EXPECT_LE(y + h, 1024) << c.Nom;
    EXPECT_NEAR(x + l / 2, 640, 2) << c.Nom;
    EXPECT_NEAR(y + h / 2, 512, 2) << c.Nom;
    if (c.Env.empty())
    {
      EXPECT_EQ(l, 1024) << "la taille dessinée quand elle tient";
      EXPECT_EQ(h, 700);
    }
  }
}

namespace
{
bool FenetreExiste(const std::string& AAffichage, const std::string& ATitre)
{
  return Executer("xwininfo -display " + AAffichage + " -name '" + ATitre + "' 2>/dev/null").find("Map State: IsViewable") !=
         std::string::npos;
}

::testing::AssertionResult AttendreFenetre(const std::string& AAffichage, const std::string& ATitre, bool APresente,
                                           int ADixiemes = 100)
{
  return essai::AttendreQue([&] { return FenetreExiste(AAffichage, ATitre) == APresente; }, ADixiemes * 100, 100);
}
}  // namespace

// F11 over the main window opens the structure spy only with the libraries' debug option;
// Escape closes it and a second F11 opens it again.
TEST_F(Consoral, F11OuvreLEspionAvecLOptionDebugSousXvfb)
{
  for (const char* outil : {"/usr/bin/xwininfo", "/usr/bin/xdotool"})
    if (::access(outil, X_OK) != 0) GTEST_SKIP() << outil << " absent";
  TXvfb xvfb;
  if (xvfb.Affichage().empty()) GTEST_SKIP() << "Xvfb absent";
  const std::string titre = CreerInformationApplicationConsole()->NomApplication();
  const std::string espion = "Emplacement contrôle sous le curseur";
  const std::string display = "DISPLAY=" + xvfb.Affichage() + " ";
  for (const bool debug : {false, true})
  {
    std::vector<std::string> args;
    if (debug)
    {
      std::string chemin = std::filesystem::canonical(KV_CONSORAL).string();
      const auto point = chemin.find_last_of('.');
      if (point != std::string::npos && point > chemin.find_last_of('/')) chemin.erase(point);
      for (char& c : chemin)
        if (c == '/') c = '#';
      Ecrire(FRacine + "/XDG_DATA_HOME/Kovalin/_Interne/Applications/" + chemin + "/Options Librairies.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Options><Boolean nom=\"debug\" val=\"-1\"/></Options>");
      args.push_back("-options");
    }
    Processus p = Lancer(args, {"DISPLAY=" + xvfb.Affichage(), "QT_QPA_PLATFORM=xcb"});
    int x = 0, y = 0, l = 0, h = 0;
    ASSERT_TRUE(Geometrie(xvfb.Affichage(), titre, x, y, l, h));
    ASSERT_TRUE(AttendreGestionSigterm(p.Pid));
    auto f11 = [&]
    {
      Executer(display + "xdotool search --onlyvisible --name '" + titre + "' windowfocus");
      Executer(display + "xdotool mousemove " + std::to_string(x + l / 2) + " " + std::to_string(y + h / 2));
      Executer(display + "xdotool key F11");
    };
    // A key sent while the window just mapped may reach it before it has the focus (the focus
    // request itself fails on a window not yet viewable): F11 and Escape are sent again, a few
    // times, until the spy comes or goes.
    auto ouvrirParF11 = [&]
    {
      for (int essai = 0; essai < 5; ++essai)
      {
        f11();
        if (AttendreFenetre(xvfb.Affichage(), espion, true, 50)) return true;
      }
      return false;
    };
    auto fermerParEchap = [&]
    {
      for (int essai = 0; essai < 5; ++essai)
      {
        Executer(display + "xdotool search --onlyvisible --name '" + espion + "' windowfocus");
        Executer(display + "xdotool key Escape");
        if (AttendreFenetre(xvfb.Affichage(), espion, false, 30)) return true;
      }
      return false;
    };
    f11();
    if (!debug)
    {
      EXPECT_TRUE(AttendreFenetre(xvfb.Affichage(), espion, false, 15));
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      EXPECT_FALSE(FenetreExiste(xvfb.Affichage(), espion)) << "sans l'option debug";
    }
    else
    {
      ASSERT_TRUE(AttendreFenetre(xvfb.Affichage(), espion, true, 50) || ouvrirParF11()) << "F11 n'a pas ouvert l'espion";
      ASSERT_TRUE(fermerParEchap()) << "Échap n'a pas fermé l'espion";
      EXPECT_TRUE(ouvrirParF11()) << "second F11";
      EXPECT_TRUE(fermerParEchap());
    }
    ::kill(p.Pid, SIGTERM);
    EXPECT_EQ(Attendre(p), 0);
  }
}

namespace consoral_relais_xvfb
{
// The relay's settings: no main server, its client port on loopback, no UDP announce.
std::string ConfigurationRelais()
{
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n"
         "<PARAMETRESSERVICENT VERSION=\"1\"><ADRESSEIPSERVEUR></ADRESSEIPSERVEUR><PORTTCPSERVEUR>0</PORTTCPSERVEUR>"
         "</PARAMETRESSERVICENT>\n<ParametresConnexionServeur VERSION=\"2\"><PortTCP>0</PortTCP><AdresseEcoute>127.0.0.1"
         "</AdresseEcoute><ServeurSignalementUdp><EcouterIpV4>false</EcouterIpV4><EcouterIpV6>false</EcouterIpV6>"
         "</ServeurSignalementUdp></ParametresConnexionServeur>\n</ROOT>\n";
}

// Pixels of the picture near the colour (each component within 24).
int Compter(const QImage& AImage, QColor ACouleur)
{
  int n = 0;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x)
    {
      const QColor c = AImage.pixelColor(x, y);
      if (std::abs(c.red() - ACouleur.red()) < 24 && std::abs(c.green() - ACouleur.green()) < 24 &&
          std::abs(c.blue() - ACouleur.blue()) < 24)
        ++n;
    }
  return n;
}

// The diode of the bar's state line: the lowest patch of the diodes' red or green in the
// bar (the server's picture above it has a green dot of its own).
QRect DiodeDansLaBarre(const QImage& AImage, int ALargeurBarre)
{
  QRect meilleure;
  for (const QColor couleur : {QColor(215, 30, 40), QColor(30, 170, 60)})
  {
    int bas = -1;
    for (int y = 0; y < AImage.height(); ++y)
      for (int x = 0; x < std::min(ALargeurBarre, AImage.width()); ++x)
      {
        const QColor c = AImage.pixelColor(x, y);
        if (std::abs(c.red() - couleur.red()) < 24 && std::abs(c.green() - couleur.green()) < 24 &&
            std::abs(c.blue() - couleur.blue()) < 24)
          bas = y;
      }
    if (bas < 0) continue;
    // The patch: the pixels of that colour within a diode's height above the lowest one.
    QRect patch;
    for (int y = std::max(0, bas - 20); y <= bas; ++y)
      for (int x = 0; x < std::min(ALargeurBarre, AImage.width()); ++x)
      {
        const QColor c = AImage.pixelColor(x, y);
        if (std::abs(c.red() - couleur.red()) < 24 && std::abs(c.green() - couleur.green()) < 24 &&
            std::abs(c.blue() - couleur.blue()) < 24)
          patch |= QRect(x, y, 1, 1);
      }
    if (patch.bottom() > meilleure.bottom() || meilleure.isEmpty()) meilleure = patch;
  }
  return meilleure;
}

// Dark pixels (text) in the rows of the rectangle, right of it up to the bar's edge.
int PixelsSombresADroite(const QImage& AImage, const QRect& ARect, int ALargeurBarre)
{
  int n = 0;
  if (ARect.isEmpty()) return 0;
  for (int y = ARect.top(); y <= ARect.bottom(); ++y)
    for (int x = ARect.right() + 1; x < std::min(ALargeurBarre, AImage.width()); ++x)
    {
      const QColor c = AImage.pixelColor(x, y);
      if (std::max({c.red(), c.green(), c.blue()}) < 90) ++n;
    }
  return n;
}

// The console's main window by its class: its title becomes the current server's once the
// relay is reached.
::testing::AssertionResult GeometrieConsole(const std::string& AAffichage, int& AX, int& AY, int& ALargeur, int& AHauteur)
{
  return essai::AttendreQue([&] {
    std::istringstream arbre(Executer("xwininfo -display " + AAffichage + " -root -tree 2>/dev/null"));
    std::string ligne;
    while (std::getline(arbre, ligne))
    {
      if (ligne.find("(\"consoral\" \"consoral\")") == std::string::npos) continue;
      std::istringstream mots(ligne);
      std::string id;
      mots >> id;
      const std::string info = Executer("xwininfo -display " + AAffichage + " -id " + id + " 2>/dev/null");
      if (Champ(info, "Absolute upper-left X:", AX) && Champ(info, "Absolute upper-left Y:", AY) &&
          Champ(info, "Width:", ALargeur) && Champ(info, "Height:", AHauteur) && ALargeur > 100)
        return true;
    }
    return false;
  }, 30000, 100);
}
}  // namespace consoral_relais_xvfb

// One real relay in the machine's list, at 96 and 144 DPI: the console connects to it
// locked and shows the lock picture (its padlock, not the loader's red placeholder) and the
// product logo; with a single local server the bar stays hidden and the window keeps its
// designed width; the installation message does not show. With the console's option that
// forces the bar, the bar widens the window by its width and shows the reached relay's state:
// a diode and, beside it, the state text (dark on the selection: it is the current server).
TEST_F(Consoral, RelaisReelSousXvfb)
{
  using namespace consoral_relais_xvfb;
  if (::access("/usr/bin/xwininfo", X_OK) != 0) GTEST_SKIP() << "xwininfo absent";
  TXvfb xvfb;
  if (xvfb.Affichage().empty()) GTEST_SKIP() << "Xvfb absent";
  Ecrire(FRacine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg", ConfigurationRelais());
  essai::RelaisSousEssai relais(FLances);
  relais.Lancer(FRacine);
  ASSERT_TRUE(relais.AttendrePret()) << "le relais n'a pas démarré";
  const std::string optionsConsole = DossierOptions() + "/Options Admin Serveur.xml";
  struct
  {
    const char* Nom;
    std::vector<std::string> Env;
    int Echelle;  // percent
    bool Barre;
  } cas[] = {{"96 DPI", {}, 100, false},
             {"96 DPI, barre forcée", {}, 100, true},
             {"144 DPI", {"QT_ENABLE_HIGHDPI_SCALING=0", "QT_FONT_DPI=144"}, 150, false},
             {"144 DPI, barre forcée", {"QT_ENABLE_HIGHDPI_SCALING=0", "QT_FONT_DPI=144"}, 150, true}};
  for (const auto& c : cas)
  {
    std::filesystem::remove(optionsConsole);
    if (c.Barre)
      Ecrire(optionsConsole, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Options><Boolean nom=\"ForcerVisibiliteBarre\" "
                             "val=\"-1\"/></Options>");
    std::vector<std::string> env = {"DISPLAY=" + xvfb.Affichage(), "QT_QPA_PLATFORM=xcb"};
    env.insert(env.end(), c.Env.begin(), c.Env.end());
    Processus p = Lancer({}, env);
    int x = 0, y = 0, l = 0, h = 0;
    ASSERT_TRUE(GeometrieConsole(xvfb.Affichage(), x, y, l, h)) << c.Nom;
    ASSERT_TRUE(AttendreGestionSigterm(p.Pid)) << c.Nom;
    // The bar at the window's left, at its designed width.
    const int largeurBarre = c.Barre ? 220 * c.Echelle / 100 : 0;
    // The relay is reached, locked, within moments: the padlock's gold fills part of the
    // area; with the bar, the relay's diode shows too.
    const std::string fichier = Chemin("fenetre.png");
    QImage image;
    int or_ = 0, texte = 0;
    QRect diode;
    auto pret = [&] { return or_ >= 500 && (!c.Barre || (texte >= 20 && (c.Echelle != 100 || l > 1024))); };
    (void)essai::AttendreQue(
        [&] {
          // The window may widen after it first shows (the bar is placed on the first show).
          if (c.Barre) GeometrieConsole(xvfb.Affichage(), x, y, l, h);
          Executer("DISPLAY=" + xvfb.Affichage() + " QT_SCALE_FACTOR=1 " + KV_SONDE_ECRAN + " " + std::to_string(x) + " " +
                   std::to_string(y) + " " + std::to_string(l) + " " + std::to_string(h) + " " + fichier + " 2>/dev/null");
          image.load(QString::fromStdString(fichier));
          or_ = image.isNull() ? 0 : Compter(image, QColor(240, 170, 30));
          if (c.Barre && !image.isNull())
          {
            diode = DiodeDansLaBarre(image, largeurBarre);
            texte = PixelsSombresADroite(image, diode, largeurBarre);
          }
          return pret();
        },
        60000, 200);
    EXPECT_GE(or_, 500) << c.Nom << " : pas d'image de verrouillage";
    // Our pictures, not the loader's red squares.
    EXPECT_EQ(Compter(image, QColor(255, 0, 0)), 0) << c.Nom << " : une image manque aux ressources";
    if (!c.Barre)
    {
      // The logo's green bar over the tab strip, at the left.
      EXPECT_GT(Compter(image.copy(0, 0, 200 * c.Echelle / 100, h / 3), QColor(30, 170, 60)), 50) << c.Nom;
      // A single local server: no bar, so the window is not widened by it.
      if (c.Echelle == 100)
      {
        EXPECT_EQ(l, 1024) << c.Nom;
      }
    }
    else
    {
      // The forced bar widens the window by its own width.
      if (c.Echelle == 100)
      {
        EXPECT_EQ(l, 1024 + largeurBarre) << c.Nom;
      }
      // The relay reached: a diode (red or green, a state the relay reports) at the bottom
      // of its control, then its state text in the same line.
      EXPECT_GE(diode.width() * diode.height(), 20) << c.Nom << " : pas de diode dans la barre";
      EXPECT_GE(texte, 20) << c.Nom << " : pas de texte d'état à côté de la diode";
    }
    ::kill(p.Pid, SIGTERM);
    std::string sortie;
    EXPECT_EQ(Attendre(p, &sortie), 0) << c.Nom << "\n" << sortie;
  }
}

// The console installed for remote administration shows, at its start, the remote servers
// list: the bar with the list's entity (the window widened by the bar), the banner's title
// and the list's tab, every picture ours (no loader's red square), and the support panel
// opened from the top bar's "Assistance" offers the list's actions.
TEST_F(Consoral, ListeServeursADistanceSousXvfb)
{
  using namespace consoral_relais_xvfb;
  if (::access("/usr/bin/xwininfo", X_OK) != 0 || ::access("/usr/bin/xdotool", X_OK) != 0)
    GTEST_SKIP() << "xwininfo or xdotool absent";
  TXvfb xvfb;
  if (xvfb.Affichage().empty()) GTEST_SKIP() << "Xvfb absent";
  {
    Processus installation = Lancer({"INSTALLATION_ADMINADISTANCE"}, HORS_ECRAN);
    std::string sortie;
    ASSERT_EQ(Attendre(installation, &sortie), 0) << sortie;
  }
  Processus p = Lancer({}, {"DISPLAY=" + xvfb.Affichage(), "QT_QPA_PLATFORM=xcb"});
  int x = 0, y = 0, l = 0, h = 0;
  ASSERT_TRUE(GeometrieConsole(xvfb.Affichage(), x, y, l, h));
  ASSERT_TRUE(AttendreGestionSigterm(p.Pid));
  const std::string fichier = Chemin("fenetre.png");
  const auto capturer = [&] {
    GeometrieConsole(xvfb.Affichage(), x, y, l, h);
    Executer("DISPLAY=" + xvfb.Affichage() + " QT_SCALE_FACTOR=1 " + KV_SONDE_ECRAN + " " + std::to_string(x) + " " +
             std::to_string(y) + " " + std::to_string(l) + " " + std::to_string(h) + " " + fichier + " 2>/dev/null");
    QImage image;
    image.load(QString::fromStdString(fichier));
    return image;
  };
  // The bar: the window is 1024 wide plus the bar's 220; the banner's title in large dark
  // letters right of the bar, in the band under the top bar.
  QImage image;
  int titre = 0;
  (void)essai::AttendreQue(
      [&] {
        image = capturer();
        titre = 0;
        if (!image.isNull() && image.width() > 500)
          for (int py = 25; py < 80 && py < image.height(); ++py)
            for (int px = 300; px < image.width(); ++px)
              if (image.pixelColor(px, py).lightness() < 60) ++titre;
        return l == 1024 + 220 && titre >= 400;
      },
      40000, 200);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(l, 1024 + 220) << "the remote list's entity puts the bar up";
  EXPECT_GE(titre, 400) << "the banner's title";
  EXPECT_EQ(Compter(image, QColor(255, 0, 0)), 0) << "a picture is missing";
  // The support panel: its services' coloured round pictures (the mail's orange and the
  // download's gold) appear once "Assistance" at the top bar's right is clicked.
  Executer("DISPLAY=" + xvfb.Affichage() + " xdotool mousemove " + std::to_string(x + l - 40) + " " +
           std::to_string(y + 12) + " click 1 2>/dev/null");
  int orange = 0;
  (void)essai::AttendreQue(
      [&] {
        image = capturer();
        orange = image.isNull() ? 0 : Compter(image, QColor(198, 112, 26));
        return orange >= 100;
      },
      20000, 200);
  EXPECT_GE(orange, 100) << "the support panel's mail action";
  EXPECT_EQ(Compter(image, QColor(255, 0, 0)), 0) << "a picture of the support panel is missing";
  ::kill(p.Pid, SIGTERM);
  std::string sortie;
  EXPECT_EQ(Attendre(p, &sortie), 0) << sortie;
}

namespace consoral_atspi
{
// One program of the accessibility buses, in a process group of its own, its output to
// /dev/null (the buses it starts keep inherited descriptors open for their life).
pid_t LancerGroupe(std::vector<std::string> AArguments, std::vector<std::string> AEnv)
{
  std::vector<char*> a, e;
  for (auto& v : AArguments) a.push_back(v.data());
  for (auto& v : AEnv) e.push_back(v.data());
  a.push_back(nullptr);
  e.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0)
  {
    ::setpgid(0, 0);
    const int nul = ::open("/dev/null", O_RDWR);
    for (int fd : {0, 1, 2}) ::dup2(nul, fd);
    ::execve(a[0], a.data(), e.data());
    ::_exit(127);
  }
  if (pid > 0) ::setpgid(pid, pid);
  return pid;
}

// The accessibility bus of a private session bus, as a desktop session runs it: the session
// bus, then the launcher of the accessibility bus, which starts that bus and its registry.
// Each group is asked to stop, then ended, by its own id.
class TBusAccessibilite
{
public:
  explicit TBusAccessibilite(const std::string& ARacine)
  {
    if (::access("/usr/bin/dbus-daemon", X_OK) != 0 || ::access("/usr/libexec/at-spi-bus-launcher", X_OK) != 0) return;
    FEnv = ProcessusLances::EnvironnementIsole(ARacine);
    // Not the user's bus of the runtime folder, which the relay's and the console's service
    // queries would reach.
    const std::string socket = ARacine + "/bus-accessibilite";
    FSession = LancerGroupe({"/usr/bin/dbus-daemon", "--session", "--nofork", "--address=unix:path=" + socket}, FEnv);
    if (!essai::AttendreQue([&] { return std::filesystem::exists(socket); }, 10000, 20)) return;
    FEnv.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + socket);
    FLanceur = LancerGroupe({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, FEnv);
  }
  ~TBusAccessibilite()
  {
    for (const pid_t groupe : {FLanceur, FSession})
    {
      if (groupe <= 0) continue;
      ::kill(-groupe, SIGTERM);
      (void)essai::AttendreQue([&] { return ::waitpid(groupe, nullptr, WNOHANG) != 0; }, 5000, 20);
      ::kill(-groupe, SIGKILL);
      ::waitpid(groupe, nullptr, WNOHANG);
    }
  }
  TBusAccessibilite(const TBusAccessibilite&) = delete;
  TBusAccessibilite& operator=(const TBusAccessibilite&) = delete;
  bool Pret() const { return FLanceur > 0; }
  // The isolated environment with the session bus's address.
  const std::vector<std::string>& Environnement() const { return FEnv; }

private:
  pid_t FSession = -1, FLanceur = -1;
  std::vector<std::string> FEnv;
};

int Compter(const std::string& ATexte, const std::string& AMotif)
{
  int n = 0;
  for (std::size_t p = ATexte.find(AMotif); p != std::string::npos; p = ATexte.find(AMotif, p + 1)) ++n;
  return n;
}
}  // namespace consoral_atspi

// What a screen reader is told of the first screen, through a real accessibility registry on
// a private session bus, the console on a virtual display beside a real relay, locked: the
// window is a frame titled as the window, each of the seven tabs a page tab named by its
// caption (top to bottom), the lock button a named push button, the hidden installation
// message and internal menu not there, and no control shown without a name among the buttons and tabs; the
// journal's list, its tab pressed, a named table with column headers.
TEST_F(Consoral, LecteurDEcranInformeDesLePremierEcran)
{
  using namespace consoral_atspi;
  if (::access("/usr/bin/python3", X_OK) != 0 || std::system("/usr/bin/python3 -c 'import pyatspi' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-pyatspi absent";
  TXvfb xvfb;
  if (xvfb.Affichage().empty()) GTEST_SKIP() << "Xvfb absent";
  TBusAccessibilite bus(FRacine);
  if (!bus.Pret()) GTEST_SKIP() << "at-spi2-core absent";
  Ecrire(FRacine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg", consoral_relais_xvfb::ConfigurationRelais());
  essai::RelaisSousEssai relais(FLances);
  relais.Lancer(FRacine);
  ASSERT_TRUE(relais.AttendrePret()) << "le relais n'a pas démarré";
  std::vector<std::string> env = {"DISPLAY=" + xvfb.Affichage(), "QT_QPA_PLATFORM=xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"};
  for (const std::string& v : bus.Environnement())
    if (v.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0) env.push_back(v);
  Processus p = Lancer({}, env);
  std::string arbre;
  const std::string debut = "env -i " + [&] {
    std::string e;
    for (const std::string& v : bus.Environnement()) e += "'" + v + "' ";
    return e;
  }() + "timeout 20 /usr/bin/python3 " + KV_ARBRE_ATSPI + " consoral";
  const std::string commande = debut + " 2>/dev/null";
  // The relay reached and locked: its seven tabs are drawn.
  (void)essai::AttendreQue(
      [&] {
        arbre = Executer(commande);
        return Compter(arbre, "page tab|") >= 7 && arbre.find("Déverrouiller") != std::string::npos;
      },
      60000, 500);
  const std::string titre = CreerInformationApplicationConsole()->NomApplication();
  EXPECT_NE(arbre.find("\n  frame|" + titre), std::string::npos) << arbre;
  EXPECT_EQ(Compter(arbre, "  filler|" + titre), 0) << arbre;
  // The tabs as page tabs, named, in the order shown.
  std::vector<std::string> onglets;
  std::istringstream lignes(arbre);
  for (std::string ligne; std::getline(lignes, ligne);)
    if (const auto d = ligne.find("page tab|"); d != std::string::npos)
      onglets.push_back(ligne.substr(d + 9, ligne.find('|', d + 9) - d - 9));
  EXPECT_EQ(onglets, (std::vector<std::string>{"Choix du serveur", "Utilisateurs connectés", "Paramètres de publication",
                                               "Paramètres de sécurité", "Mise à jour automatique",
                                               "Journal des opérations", "Administration à distance"}))
      << arbre;
  EXPECT_EQ(Compter(arbre, "page tab||"), 0) << arbre;
  EXPECT_NE(arbre.find("push button|Déverrouiller l'accès à l'application."), std::string::npos) << arbre;
  // Shown buttons all have a name; the hidden message is not in the tree.
  std::istringstream autres(arbre);
  for (std::string ligne; std::getline(autres, ligne);)
    if (ligne.find("push button||showing") != std::string::npos) ADD_FAILURE() << "bouton sans nom : " << ligne;
  EXPECT_EQ(arbre.find("Un problème est survenu"), std::string::npos) << arbre;
  // A fresh home asks for no internal menu: the menu bar shows its two menus, and the hidden
  // one is not in the tree at all.
  EXPECT_NE(arbre.find("|Configuration|showing"), std::string::npos) << arbre;
  EXPECT_EQ(arbre.find("|MenuKovalin|"), std::string::npos) << arbre;
  // The journal's tab pressed as a reader presses it: its list is a named table whose title
  // row gives the column headers (and the table's column descriptions), not a row of cells
  // joined in one text.
  // Until its headers show: the list fills when the relay's answer comes, and a loaded
  // machine's bus may answer a dump's reading of the table late (its rows read -1).
  (void)essai::AttendreQue(
      [&] {
        arbre = Executer(debut + " 'Journal des opérations' 2>/dev/null");
        return arbre.find("columns|") != std::string::npos && arbre.find("table column header|Message|") != std::string::npos;
      },
      30000, 500);
  EXPECT_NE(arbre.find("table|Évènements|showing"), std::string::npos) << arbre;
  EXPECT_NE(arbre.find("columns|Date/Niv./Message|"), std::string::npos) << arbre;
  for (const char* entete : {"Date", "Niv.", "Message"})
    EXPECT_NE(arbre.find(std::string("table column header|") + entete + "|showing"), std::string::npos) << entete << arbre;
  EXPECT_EQ(arbre.find("list item|Date Niv."), std::string::npos) << arbre;
  EXPECT_EQ(arbre.find("|ListeEvenements|"), std::string::npos) << arbre;
  ::kill(p.Pid, SIGTERM);
  std::string sortie;
  EXPECT_EQ(Attendre(p, &sortie), 0) << sortie;
}

// What a screen reader alone learns of the remote administration screen, through a real
// accessibility registry, the console on a virtual display beside a real relay: the switch is
// a check box named by its caption and not checked, the port an editable text named by its
// label holding the relay's port; pressing the switch while something else holds that port,
// the relay refuses: an error alert, its message read (the failure and the relay's reason,
// as the box's description and as a text of it) and a "Fermer" button; closed, the port
// freed, pressed again: the check box is checked.
TEST_F(Consoral, LecteurDEcranAdministrationADistanceEtBoiteDErreur)
{
  using namespace consoral_atspi;
  if (::access("/usr/bin/python3", X_OK) != 0 || std::system("/usr/bin/python3 -c 'import pyatspi' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-pyatspi absent";
  TXvfb xvfb;
  if (xvfb.Affichage().empty()) GTEST_SKIP() << "Xvfb absent";
  TBusAccessibilite bus(FRacine);
  if (!bus.Pret()) GTEST_SKIP() << "at-spi2-core absent";
  Ecrire(FRacine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg", consoral_relais_xvfb::ConfigurationRelais());
  essai::RelaisSousEssai relais(FLances);
  relais.Lancer(FRacine);
  ASSERT_TRUE(relais.AttendrePret()) << "le relais n'a pas démarré";
  const std::string parametres = relais.CheminParametres();
  ASSERT_FALSE(parametres.empty());
  ::kill(relais.Dernier().Pid, SIGTERM);
  ASSERT_TRUE(essai::AttendreQue([&] { return ::waitpid(relais.Dernier().Pid, nullptr, WNOHANG) == relais.Dernier().Pid; },
                                 30000, 20));
  // The relay's port for its remote administration, held by the test.
  const int occupant = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t l = sizeof a;
  ASSERT_EQ(::bind(occupant, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(occupant, 1), 0);
  ::getsockname(occupant, reinterpret_cast<sockaddr*>(&a), &l);
  const std::string port = std::to_string(ntohs(a.sin_port));
  Ecrire(parametres, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT><PARAMETRESADMINISTRATIONADISTANCE VERSION=\"1\">"
                     "<NOM>Relais</NOM><DESCRIPTIF/><TCPACTIF>false</TCPACTIF><ADRESSEECOUTE>127.0.0.1</ADRESSEECOUTE>"
                     "<PORTTCP>" + port + "</PORTTCP><ADRESSESAUTORISEES>127.0.0.1</ADRESSESAUTORISEES>"
                     "</PARAMETRESADMINISTRATIONADISTANCE></ROOT>\n");
  relais.Lancer(FRacine);
  ASSERT_TRUE(relais.AttendrePret());
  std::vector<std::string> env = {"DISPLAY=" + xvfb.Affichage(), "QT_QPA_PLATFORM=xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"};
  for (const std::string& v : bus.Environnement())
    if (v.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0) env.push_back(v);
  Processus p = Lancer({}, env);
  const std::string debut = "env -i " + [&] {
    std::string e;
    for (const std::string& v : bus.Environnement()) e += "'" + v + "' ";
    return e;
  }() + "timeout 20 /usr/bin/python3 " + KV_ARBRE_ATSPI + " consoral";
  // The dump, after the tab given is pressed and then the control "role|name" given.
  // Each argument quoted for the shell (the names hold apostrophes).
  const auto mot = [](const std::string& AMot) {
    std::string r = "'";
    for (char c : AMot) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
  };
  const auto lire = [&](const std::string& AOnglet, const std::string& APresse = {}) {
    return Executer(debut + " " + mot(AOnglet) + (APresse.empty() ? std::string() : " " + mot(APresse)) + " 2>/dev/null");
  };
  const auto ligne = [](const std::string& AArbre, const std::string& ADebut) {
    const auto d = AArbre.find(ADebut);
    if (d == std::string::npos) return std::string();
    return AArbre.substr(d, AArbre.find('\n', d) - d);
  };
  const std::string interrupteur = "check box|Autoriser l'administration à distance|";
  const std::string champ = "text|Port d'administration TCP|";
  std::string arbre;
  // The relay reached, its tab pressed: the console logs in (no administrator) and shows it.
  ASSERT_TRUE(essai::AttendreQue(
      [&] {
        arbre = lire("Administration à distance");
        return arbre.find(interrupteur) != std::string::npos && arbre.find(champ) != std::string::npos &&
               ligne(arbre, champ).find("|value=" + port) != std::string::npos && arbre.find("columns|") != std::string::npos;
      },
      60000, 500))
      << arbre;
  EXPECT_EQ(ligne(arbre, interrupteur).find("checked"), std::string::npos) << ligne(arbre, interrupteur);
  EXPECT_NE(ligne(arbre, champ).find("|value=" + port), std::string::npos) << ligne(arbre, champ);
  // Off, the port and the list explain why they are disabled; neither is named by that hint.
  EXPECT_EQ(arbre.find("|Pour modifier cette valeur"), std::string::npos) << "a hint for a name:\n" << arbre;
  EXPECT_NE(arbre.find("table|Blocs d'adresses IP autorisées|"), std::string::npos) << arbre;

  // Pressed: the relay cannot listen on the port held.
  arbre = lire("", "check box|Autoriser l'administration à distance");
  EXPECT_NE(arbre.find("pressed"), std::string::npos) << arbre;
  ASSERT_TRUE(essai::AttendreQue(
      [&] {
        arbre = lire("");
        return arbre.find("alert|") != std::string::npos && arbre.find("push button|Fermer|") != std::string::npos;
      },
      30000, 300))
      << arbre;
  // An error box, its message read whole: the failure's title and the relay's reason.
  const std::string alerte = ligne(arbre, "alert|");
  EXPECT_EQ(alerte.rfind("alert|Erreur - ", 0), 0u) << alerte;
  const auto description = alerte.find("|description=");
  ASSERT_NE(description, std::string::npos) << alerte;
  const std::string message = alerte.substr(description + 13);
  EXPECT_EQ(message.rfind("Impossible d'activer l'administration à distance ", 0), 0u) << message;
  EXPECT_GT(message.size(), std::string("Impossible d'activer l'administration à distance ").size()) << "no reason";
  EXPECT_NE(arbre.find("|" + message + "|"), std::string::npos) << "the message, as a text of the box:\n" << arbre;
  (void)lire("", "push button|Fermer");
  ASSERT_TRUE(essai::AttendreQue([&] { return lire("").find("alert|") == std::string::npos; }, 10000, 300)) << "not closed";
  EXPECT_EQ(ligne(lire(""), interrupteur).find("checked"), std::string::npos) << "the relay's real state: off";

  ::close(occupant);
  (void)lire("", "check box|Autoriser l'administration à distance");
  EXPECT_TRUE(essai::AttendreQue([&] { return ligne(arbre = lire(""), interrupteur).find("checked") != std::string::npos; },
                                 15000, 300))
      << arbre;
  EXPECT_NE(ligne(arbre, champ).find("enabled"), std::string::npos) << ligne(arbre, champ);
  ::kill(p.Pid, SIGTERM);
  std::string sortie;
  EXPECT_EQ(Attendre(p, &sortie), 0) << sortie;
}

namespace
{
// openbox on a virtual screen, stopped with its process group at the end of the case.
struct TGestionnaireFenetres
{
  pid_t Groupe = 0;
  TGestionnaireFenetres(const std::string& AAffichage, std::vector<std::string> AEnv)
  {
    AEnv.push_back("DISPLAY=" + AAffichage);
    Groupe = consoral_atspi::LancerGroupe({"/usr/bin/openbox", "--sm-disable"}, AEnv);
  }
  ~TGestionnaireFenetres()
  {
    if (Groupe <= 0) return;
    ::kill(-Groupe, SIGTERM);
    (void)essai::AttendreQue([&] { return ::waitpid(Groupe, nullptr, WNOHANG) != 0; }, 5000, 20);
    ::kill(-Groupe, SIGKILL);
    ::waitpid(Groupe, nullptr, WNOHANG);
  }
  // It manages the screen: it named itself on the root window.
  static ::testing::AssertionResult Pret(const std::string& AAffichage)
  {
    return essai::AttendreQue(
        [&] {
          return Executer("xprop -display " + AAffichage + " -root _NET_SUPPORTING_WM_CHECK 2>&1").find("window id") !=
                 std::string::npos;
        },
        10000, 50);
  }
};

// The frame's extents (left, right, top, bottom) the window manager put around the window
// titled ATitre; false until it has said them.
bool ExtensionsCadre(const std::string& AAffichage, const std::string& ATitre, std::array<int, 4>& AExtensions)
{
  const std::string texte = Executer("xprop -display " + AAffichage + " -name '" + ATitre + "' _NET_FRAME_EXTENTS 2>/dev/null");
  const auto egal = texte.find(" = ");
  if (egal == std::string::npos) return false;
  return std::sscanf(texte.c_str() + egal + 3, "%d, %d, %d, %d", &AExtensions[0], &AExtensions[1], &AExtensions[2],
                     &AExtensions[3]) == 4;
}
}  // namespace

// Under a window manager that frames the window, three starts in a row put the window where
// the last one left it: the frame's corner kept exactly, not moved up by the title bar's
// height at each start.
TEST_F(Consoral, PlacementGardeSurTroisDemarrages)
{
  using namespace consoral_atspi;
  if (::access("/usr/bin/openbox", X_OK) != 0 || ::access("/usr/bin/xwininfo", X_OK) != 0)
    GTEST_SKIP() << "openbox ou xwininfo absent";
  TXvfb xvfb;
  if (xvfb.Affichage().empty()) GTEST_SKIP() << "Xvfb absent";
  const TGestionnaireFenetres wm(xvfb.Affichage(), ProcessusLances::EnvironnementIsole(FRacine));
  ASSERT_GT(wm.Groupe, 0);
  ASSERT_TRUE(TGestionnaireFenetres::Pret(xvfb.Affichage())) << "openbox n'a pas démarré";
  const std::string titre = CreerInformationApplicationConsole()->NomApplication();
  std::vector<std::array<int, 4>> vus;
  for (int demarrage = 0; demarrage < 3; ++demarrage)
  {
    Processus p = Lancer({}, {"DISPLAY=" + xvfb.Affichage(), "QT_QPA_PLATFORM=xcb"});
    int x = 0, y = 0, l = 0, h = 0;
    ASSERT_TRUE(Geometrie(xvfb.Affichage(), titre, x, y, l, h)) << demarrage;
    ASSERT_TRUE(AttendreGestionSigterm(p.Pid));
    // Placed and framed: the geometry the window manager settles on.
    std::array<int, 4> g{x, y, l, h};
    (void)essai::AttendreQue(
        [&] {
          std::array<int, 4> avant = g;
          if (!Geometrie(xvfb.Affichage(), titre, g[0], g[1], g[2], g[3])) return false;
          return g == avant && g[1] > 0;
        },
        5000, 200);
    vus.push_back(g);
    ::kill(p.Pid, SIGTERM);
    std::string sortie;
    EXPECT_EQ(Attendre(p, &sortie), 0) << sortie;
  }
  for (std::size_t i = 1; i < vus.size(); ++i)
    EXPECT_EQ(vus[i], vus[0]) << "démarrage " << i + 1 << " : " << vus[i][0] << "," << vus[i][1] << " " << vus[i][2] << "x"
                              << vus[i][3] << " ; premier " << vus[0][0] << "," << vus[0][1];
}

// On a screen smaller than the window's designed size (800 × 600), the first start leaves
// the whole frame on the screen once the window manager has framed it: its title bar, by
// which the user moves the window, is not above the screen's top edge, nor its left border
// past the left one.
TEST_F(Consoral, PetitEcranBarreDeTitreVisible)
{
  using namespace consoral_atspi;
  if (::access("/usr/bin/openbox", X_OK) != 0 || ::access("/usr/bin/xwininfo", X_OK) != 0 ||
      ::access("/usr/bin/xprop", X_OK) != 0)
    GTEST_SKIP() << "openbox, xwininfo ou xprop absent";
  TXvfb xvfb("800x600x24");
  if (xvfb.Affichage().empty()) GTEST_SKIP() << "Xvfb absent";
  const TGestionnaireFenetres wm(xvfb.Affichage(), ProcessusLances::EnvironnementIsole(FRacine));
  ASSERT_GT(wm.Groupe, 0);
  ASSERT_TRUE(TGestionnaireFenetres::Pret(xvfb.Affichage())) << "openbox n'a pas démarré";
  const std::string titre = CreerInformationApplicationConsole()->NomApplication();
  Processus p = Lancer({}, {"DISPLAY=" + xvfb.Affichage(), "QT_QPA_PLATFORM=xcb"});
  ASSERT_TRUE(AttendreGestionSigterm(p.Pid));
  // Framed and settled: the frame's top, from the client area's corner and the extents the
  // window manager announced, once the window has stopped moving.
  int x = 0, y = 0, l = 0, h = 0;
  std::array<int, 4> cadre{};
  std::array<int, 4> vue{-1, -1, -1, -1};
  const auto stable = [&] {
    const std::array<int, 4> avant = vue;
    if (!Geometrie(xvfb.Affichage(), titre, x, y, l, h) || !ExtensionsCadre(xvfb.Affichage(), titre, cadre)) return false;
    vue = {x - cadre[0], y - cadre[2], l, h};
    return vue == avant && cadre[2] > 0;
  };
  ASSERT_TRUE(essai::AttendreQue(stable, 20000, 300)) << "la fenêtre ne s'est pas posée";
  EXPECT_GE(vue[1], 0) << "barre de titre au-dessus de l'écran : cadre en " << vue[0] << "," << vue[1] << ", titre de "
                       << cadre[2] << " pixels";
  EXPECT_GE(vue[0], 0) << "bord gauche hors de l'écran : cadre en " << vue[0] << "," << vue[1];
  EXPECT_LE(y + h + cadre[3], 600) << "bas du cadre sous l'écran : " << l << "x" << h << " en " << x << "," << y;
  ::kill(p.Pid, SIGTERM);
  std::string sortie;
  EXPECT_EQ(Attendre(p, &sortie), 0) << sortie;
}
