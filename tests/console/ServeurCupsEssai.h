#pragma once
// A print service of the test's own: a CUPS scheduler on a private socket and
// configuration folder, so that the machine's queues (if any) are neither seen nor
// changed. This process's CUPS client is pointed at it while the object lives. Header
// only, shared by the console's test folders.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Attendre.h"

extern char** environ;

namespace serveur_cups_essai
{
class TServeurCups
{
public:
  TServeurCups()
  {
    if (::access(CUPSD, X_OK) != 0 || ::access(LPADMIN, X_OK) != 0)
    {
      FRaison = "cupsd ou lpadmin absent (scripts/install-deps installe cups)";
      return;
    }
    std::string modele = (std::filesystem::temp_directory_path() / "kv-cups-XXXXXX").string();
    if (::mkdtemp(modele.data()) == nullptr)
    {
      FRaison = "dossier temporaire impossible";
      return;
    }
    FDossier = modele;
    FSocket = FDossier + "/cups.sock";
    for (const char* d : {"etc", "etat", "cache", "spool", "tmp", "journal"})
      std::filesystem::create_directories(FDossier + "/" + d);
    std::ofstream(FDossier + "/etc/cupsd.conf") << "Listen " << FSocket << "\n"
                                                   "LogLevel warn\nWebInterface No\nBrowsing Off\nDirtyCleanInterval 0\n"
                                                   "DefaultAuthType None\n"
                                                   "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                                   "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                                   "  </Limit>\n</Policy>\n";
    std::ofstream(FDossier + "/etc/cups-files.conf")
        << "ServerRoot " << FDossier << "/etc\nStateDir " << FDossier << "/etat\nCacheDir " << FDossier
        << "/cache\nRequestRoot " << FDossier << "/spool\nTempDir " << FDossier << "/tmp\nErrorLog " << FDossier
        << "/journal/error_log\nAccessLog " << FDossier << "/journal/access_log\nPageLog " << FDossier
        << "/journal/page_log\nFileDevice Yes\n";
    const std::string conf = FDossier + "/etc/cupsd.conf", fichiers = FDossier + "/etc/cups-files.conf";
    FPid = Lancer({CUPSD, "-f", "-c", conf, "-s", fichiers});
    // Ready once its socket accepts, within ten seconds.
    (void)essai::AttendreQue(
        [&] {
          if (SocketPret()) return true;
          if (::waitpid(FPid, nullptr, WNOHANG) == FPid) FPid = -1;
          return FPid <= 0;
        },
        10000, 50);
    if (FPid <= 0 || !SocketPret())
    {
      FRaison = "cupsd n'a pas démarré (voir " + FDossier + "/journal/error_log)";
      Arreter();
      return;
    }
    if (const char* ancien = std::getenv("CUPS_SERVER")) FAncienServeur = ancien, FAvaitServeur = true;
    PointerClient(FSocket.c_str());
  }
  TServeurCups(const TServeurCups&) = delete;
  TServeurCups& operator=(const TServeurCups&) = delete;
  ~TServeurCups()
  {
    if (FPid > 0)
    {
      if (FAvaitServeur)
        PointerClient(FAncienServeur.c_str());
      else
        PointerClient(nullptr);
    }
    Arreter();
    if (!FDossier.empty())
    {
      std::error_code e;
      std::filesystem::remove_all(FDossier, e);
    }
  }

  bool Demarre() const { return FPid > 0; }
  const std::string& Dossier() const { return FDossier; }
  // Why it did not start.
  const std::string& Raison() const { return FRaison; }

  // A queue printing to nothing, made the default; whether lpadmin succeeded.
  bool AjouterQueue(const std::string& ANom)
  {
    const char* ppd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
    std::vector<std::string> args{LPADMIN, "-p", ANom, "-E", "-v", "file:///dev/null"};
    if (::access(ppd, R_OK) == 0)
      args.insert(args.end(), {"-P", ppd});
    else
      args.insert(args.end(), {"-m", "raw"});
    return Executer(args) && Executer({LPADMIN, "-d", ANom});
  }
  bool RetirerQueue(const std::string& ANom) { return Executer({LPADMIN, "-x", ANom}); }

  // The jobs the scheduler received, as it keeps them once done: the number of the last
  // one (0 before any), its document as the client sent it, its "copies" attribute
  // (0 when the client gave none).
  int DernierTravail() const
  {
    int dernier = 0;
    std::error_code e;
    for (const auto& f : std::filesystem::directory_iterator(FDossier + "/spool", e))
    {
      const std::string nom = f.path().filename().string();
      if (nom.size() == 10 && nom[0] == 'd') dernier = std::max(dernier, std::atoi(nom.c_str() + 1));
    }
    return dernier;
  }
  std::string DocumentTravail(int ANumero) const
  {
    char nom[32];
    std::snprintf(nom, sizeof nom, "/spool/d%05d-001", ANumero);
    return Lire(FDossier + nom);
  }
  int CopiesTravail(int ANumero) const
  {
    char nom[32];
    std::snprintf(nom, sizeof nom, "/spool/c%05d", ANumero);
    // IPP integer attribute: tag 0x21, name length, name, value length 4, big-endian value.
    // The scheduler writes the job's attributes shortly after the job arrives.
    std::string c;
    (void)essai::AttendreQue([&] { return !(c = Lire(FDossier + nom)).empty(); }, 5000, 50);
    const std::string motif = std::string("\x21\x00\x06", 3) + "copies" + std::string("\x00\x04", 2);
    const auto p = c.find(motif);
    if (p == std::string::npos || p + motif.size() + 4 > c.size()) return 0;
    const auto* v = reinterpret_cast<const unsigned char*>(c.data() + p + motif.size());
    return (v[0] << 24) | (v[1] << 16) | (v[2] << 8) | v[3];
  }

private:
  static constexpr const char* CUPSD = "/usr/sbin/cupsd";
  static constexpr const char* LPADMIN = "/usr/sbin/lpadmin";

  // The client of this process: the variable for a first use, and the client library's
  // own setter when it is already loaded (it keeps the server it read first).
  static void PointerClient(const char* AServeur)
  {
    if (AServeur)
      ::setenv("CUPS_SERVER", AServeur, 1);
    else
      ::unsetenv("CUPS_SERVER");
    // Qt's print plugin loads the library privately: found by its name when loaded.
    void* bibliotheque = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!bibliotheque) return;
    using TSetServer = void (*)(const char*);
    if (auto* f = reinterpret_cast<TSetServer>(::dlsym(bibliotheque, "cupsSetServer"))) f(AServeur);
    ::dlclose(bibliotheque);
  }

  static std::string Lire(const std::string& AChemin)
  {
    std::ifstream f(AChemin, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }

  bool SocketPret() const
  {
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_un adresse{};
    adresse.sun_family = AF_UNIX;
    std::strncpy(adresse.sun_path, FSocket.c_str(), sizeof adresse.sun_path - 1);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) == 0;
    ::close(s);
    return ok;
  }

  // Started with this process's environment and CUPS_SERVER on the private socket,
  // output thrown away.
  pid_t Lancer(const std::vector<std::string>& AArgs) const
  {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "CUPS_SERVER=", 12) != 0) env.emplace_back(*e);
    env.push_back("CUPS_SERVER=" + FSocket);
    std::vector<char*> envp, argv;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = AArgs;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    ::posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // Run to its end within twenty seconds; whether it ended with status 0.
  bool Executer(const std::vector<std::string>& AArgs) const
  {
    const pid_t pid = Lancer(AArgs);
    if (pid <= 0) return false;
    int statut = 0;
    if (essai::AttendreQue([&] { return ::waitpid(pid, &statut, WNOHANG) == pid; }, 20000, 50))
      return WIFEXITED(statut) && WEXITSTATUS(statut) == 0;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return false;
  }

  void Arreter()
  {
    if (FPid <= 0) return;
    ::kill(FPid, SIGTERM);
    ::waitpid(FPid, nullptr, 0);
    FPid = -1;
  }

  std::string FDossier, FSocket, FRaison, FAncienServeur;
  bool FAvaitServeur = false;
  pid_t FPid = -1;
};
}  // namespace serveur_cups_essai
