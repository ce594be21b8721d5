// The console's start beside a bare Qt window (bench/temoin_fenetre_qt.cpp), in pairs run
// one after the other on the display of DISPLAY (an Xvfb of the caller's): for each run, the
// time from the program's start to its first paint (it prints the monotonic clock then, asked
// by KV_PREMIERE_PEINTURE) with the CPU time and the minor page faults it had spent by then
// (counts that a loaded machine blurs less than the wall time), its resident memory and the
// shared objects it has mapped once it has painted and settled, and, asked, its wake-ups at
// rest (voluntary context switches of all its threads over a window). Each run gets a home of
// its own (HOME and the XDG folders in a new temporary folder). Medians, lowest and highest,
// and the ratios pair by pair.
//
//   demarrage_console --console PATH --temoin PATH [--paires 5] [--repos-s 0] [--pause-ms 1500]
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::int64_t Maintenant()
{
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

const char* Option(int argc, char** argv, const char* ANom, const char* ADefaut)
{
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], ANom) == 0) return argv[i + 1];
  return ADefaut;
}

long StatutLigne(pid_t APid, const char* AFichier, const char* ACle)
{
  std::ifstream f("/proc/" + std::to_string(APid) + "/" + AFichier);
  std::string l;
  while (std::getline(f, l))
    if (l.rfind(ACle, 0) == 0) return std::atol(l.c_str() + std::strlen(ACle));
  return -1;
}

long long Reveils(pid_t APid)
{
  long long total = 0;
  std::error_code ec;
  for (const auto& t : std::filesystem::directory_iterator("/proc/" + std::to_string(APid) + "/task", ec))
  {
    std::ifstream f(t.path() / "status");
    std::string l;
    while (std::getline(f, l))
      if (l.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::atoll(l.c_str() + 24);
  }
  return total;
}

// The shared objects mapped by APid (each file once).
long BibliothequesChargees(pid_t APid)
{
  std::ifstream f("/proc/" + std::to_string(APid) + "/maps");
  std::vector<std::string> vus;
  std::string l;
  while (std::getline(f, l))
  {
    const std::size_t chemin = l.find('/');
    if (chemin == std::string::npos || l.find(".so", chemin) == std::string::npos) continue;
    const std::string nom = l.substr(chemin);
    if (std::find(vus.begin(), vus.end(), nom) == vus.end()) vus.push_back(nom);
  }
  return static_cast<long>(vus.size());
}

// The value of ACle ("cpu_ns=") in the first-paint line, -1 when absent.
long long ValeurLigne(const char* ALigne, const char* ACle)
{
  const char* p = std::strstr(ALigne, ACle);
  return p ? std::atoll(p + std::strlen(ACle)) : -1;
}

struct TMesure
{
  double PeintureMs = -1;
  double CpuMs = -1;
  double Fautes = -1;
  double RssMio = -1;
  double Bibliotheques = -1;
  double ReveilsParSeconde = -1;
};

// One run of AProgramme; nothing measured when it never paints within 30 s.
TMesure Lancer(const std::string& AProgramme, int APauseMs, int AReposS)
{
  TMesure m;
  char modele[] = "/tmp/demarrage_console.XXXXXX";
  const char* racine = ::mkdtemp(modele);
  if (!racine) return m;
  int tube[2];
  if (::pipe(tube) != 0) return m;
  const std::int64_t t0 = Maintenant();
  const pid_t pid = ::fork();
  if (pid == 0)
  {
    ::dup2(tube[1], 1);
    ::close(tube[0]);
    ::close(tube[1]);
    const std::string r = racine;
    for (const char* d : {"/config", "/data", "/state", "/run"}) std::filesystem::create_directories(r + d);
    ::setenv("HOME", racine, 1);
    ::setenv("XDG_CONFIG_HOME", (r + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (r + "/data").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (r + "/state").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (r + "/run").c_str(), 1);
    ::chmod((r + "/run").c_str(), 0700);
    ::setenv("KV_PREMIERE_PEINTURE", "1", 1);
    ::execl(AProgramme.c_str(), AProgramme.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(tube[1]);
  FILE* sortie = ::fdopen(tube[0], "r");
  char ligne[256];
  std::int64_t peinture = -1;
  // The line comes at the first paint; a program that dies or never paints ends the read.
  while (sortie && peinture < 0 && std::fgets(ligne, sizeof ligne, sortie))
    if (std::strncmp(ligne, "premiere_peinture_ns=", 21) == 0)
    {
      peinture = std::atoll(ligne + 21);
      const long long cpu = ValeurLigne(ligne, "cpu_ns=");
      const long long fautes = ValeurLigne(ligne, "fautes=");
      if (cpu >= 0) m.CpuMs = static_cast<double>(cpu) / 1e6;
      if (fautes >= 0) m.Fautes = static_cast<double>(fautes);
    }
  if (peinture > 0)
  {
    m.PeintureMs = static_cast<double>(peinture - t0) / 1e6;
    std::this_thread::sleep_for(std::chrono::milliseconds(APauseMs));
    m.RssMio = static_cast<double>(StatutLigne(pid, "status", "VmRSS:")) / 1024.0;
    m.Bibliotheques = static_cast<double>(BibliothequesChargees(pid));
    if (AReposS > 0)
    {
      const long long avant = Reveils(pid);
      std::this_thread::sleep_for(std::chrono::seconds(AReposS));
      m.ReveilsParSeconde = static_cast<double>(Reveils(pid) - avant) / AReposS;
    }
  }
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 100 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (::waitpid(pid, nullptr, WNOHANG) == 0)
  {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  if (sortie) std::fclose(sortie);
  std::error_code ec;
  std::filesystem::remove_all(racine, ec);
  return m;
}

void Resumer(const char* ANom, std::vector<double> AValeurs)
{
  std::sort(AValeurs.begin(), AValeurs.end());
  if (AValeurs.empty()) return;
  const std::size_t n = AValeurs.size();
  const double mediane = n % 2 ? AValeurs[n / 2] : (AValeurs[n / 2 - 1] + AValeurs[n / 2]) / 2;
  std::printf("%-34s médiane %8.2f  (%.2f – %.2f)\n", ANom, mediane, AValeurs.front(), AValeurs.back());
}
}  // namespace

int main(int argc, char** argv)
{
  const std::string console = Option(argc, argv, "--console", "");
  const std::string temoin = Option(argc, argv, "--temoin", "");
  const int paires = std::max(1, std::atoi(Option(argc, argv, "--paires", "5")));
  const int repos = std::max(0, std::atoi(Option(argc, argv, "--repos-s", "0")));
  const int pause = std::max(0, std::atoi(Option(argc, argv, "--pause-ms", "1500")));
  if (console.empty() || temoin.empty() || !std::getenv("DISPLAY"))
  {
    std::fprintf(stderr, "demarrage_console --console CHEMIN --temoin CHEMIN [--paires N] [--repos-s S] (DISPLAY requis)\n");
    return 2;
  }
  std::vector<double> pc, pt, cc, ct, fc, ft, rc, rt, bc, bt, wc, wt, rapportsP, rapportsC, rapportsF, rapportsR;
  {
    std::ifstream f("/proc/loadavg");
    std::string l;
    std::getline(f, l);
    std::printf("charge au début : %s\n", l.c_str());
  }
  // One of each first, not counted: the system's caches (libraries, fonts) warm for both.
  Lancer(console, 0, 0);
  Lancer(temoin, 0, 0);
  for (int i = 0; i < paires; ++i)
  {
    const TMesure c = Lancer(console, pause, repos);
    const TMesure t = Lancer(temoin, pause, repos);
    std::printf("paire %d : console %.1f ms (CPU %.1f ms, %.0f fautes) %.1f Mio %.0f bibliothèques %.2f réveils/s ; "
                "témoin %.1f ms (CPU %.1f ms, %.0f fautes) %.1f Mio %.0f bibliothèques %.2f réveils/s\n",
                i + 1, c.PeintureMs, c.CpuMs, c.Fautes, c.RssMio, c.Bibliotheques, c.ReveilsParSeconde, t.PeintureMs, t.CpuMs,
                t.Fautes, t.RssMio, t.Bibliotheques, t.ReveilsParSeconde);
    if (c.PeintureMs < 0 || t.PeintureMs < 0) continue;
    pc.push_back(c.PeintureMs);
    pt.push_back(t.PeintureMs);
    rc.push_back(c.RssMio);
    rt.push_back(t.RssMio);
    bc.push_back(c.Bibliotheques);
    bt.push_back(t.Bibliotheques);
    rapportsP.push_back(c.PeintureMs / t.PeintureMs);
    rapportsR.push_back(c.RssMio / t.RssMio);
    if (c.CpuMs > 0 && t.CpuMs > 0)
    {
      cc.push_back(c.CpuMs);
      ct.push_back(t.CpuMs);
      rapportsC.push_back(c.CpuMs / t.CpuMs);
      fc.push_back(c.Fautes);
      ft.push_back(t.Fautes);
      rapportsF.push_back(c.Fautes / t.Fautes);
    }
    if (repos > 0)
    {
      wc.push_back(c.ReveilsParSeconde);
      wt.push_back(t.ReveilsParSeconde);
    }
  }
  {
    std::ifstream f("/proc/loadavg");
    std::string l;
    std::getline(f, l);
    std::printf("charge à la fin : %s\n", l.c_str());
  }
  Resumer("première peinture, console (ms)", pc);
  Resumer("première peinture, témoin (ms)", pt);
  Resumer("console / témoin, peinture", rapportsP);
  Resumer("CPU à la peinture, console (ms)", cc);
  Resumer("CPU à la peinture, témoin (ms)", ct);
  Resumer("console / témoin, CPU", rapportsC);
  Resumer("fautes de page, console", fc);
  Resumer("fautes de page, témoin", ft);
  Resumer("console / témoin, fautes", rapportsF);
  Resumer("RSS, console (Mio)", rc);
  Resumer("RSS, témoin (Mio)", rt);
  Resumer("console / témoin, RSS", rapportsR);
  Resumer("bibliothèques, console", bc);
  Resumer("bibliothèques, témoin", bt);
  Resumer("réveils au repos, console (/s)", wc);
  Resumer("réveils au repos, témoin (/s)", wt);
  return pc.empty() ? 1 : 0;
}
