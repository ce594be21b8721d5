/*
 * Measures a process through /proc (CPU time, run time by thread, resident memory), probes a
 * loopback port, raises the descriptor limit and runs a relay in a throwaway directory.
 * TRelais::Lancer creates the directory, writes the configuration and starts the child with its
 * home inside it. Arreter stops the child and repeats its captured output when the status is not
 * 0, and the destructor stops it before it deletes the directory.
 */
#include "tools/RelaisCharge.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tools/LiaisonSimulee.h"

double SecondesCpuProcessus(pid_t APid)
{
  std::ifstream f("/proc/" + std::to_string(APid) + "/stat");
  std::string ligne;
  if (!std::getline(f, ligne)) return -1;
  // The command name may hold spaces: the fields start after its closing parenthesis.
  const auto fin = ligne.rfind(')');
  if (fin == std::string::npos) return -1;
  // The search was for the last parenthesis because the name can hold one too: in "12 (a) b) S 1"
  // the cut falls just before S, which is field 3.
  std::istringstream champs(ligne.substr(fin + 1));
  std::string champ;
  unsigned long long utime = 0, stime = 0;
  // Fields 3 (state) to 13, then utime (14) and stime (15).
  for (int i = 3; i <= 13 && champs >> champ; ++i) {}
  if (!(champs >> utime >> stime)) return -1;
  // Both times are in clock ticks: with 100 ticks a second, 250 + 50 gives 3.0 seconds.
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::vector<TFilCpu> SecondesCpuFils(pid_t APid)
{
  std::vector<TFilCpu> fils;
  std::error_code ec;
  const std::string racine = "/proc/" + std::to_string(APid) + "/task";
  // With ec, a directory that cannot be opened gives an empty walk and no exception, hence the
  // empty list for an unknown process.
  for (const auto& e : std::filesystem::directory_iterator(racine, ec))
  {
    TFilCpu f;
    f.Ident = static_cast<pid_t>(std::atol(e.path().filename().c_str()));
    std::ifstream nom(e.path() / "comm"), temps(e.path() / "schedstat");
    unsigned long long ns = 0;
    // A thread may end between the listing and these reads: it is then left out of the list.
    if (!std::getline(nom, f.Nom) || !(temps >> ns)) continue;
    // The first number of schedstat is the time spent on the CPU: 2500000000 ns gives 2.5 s.
    f.Secondes = static_cast<double>(ns) * 1e-9;
    std::ifstream etat(e.path() / "status");
    // The prefix must be at position 0, otherwise "voluntary_ctxt_switches:" would also be found
    // inside the nonvoluntary line. 24 and 27 are the lengths of the two prefixes, so atoll starts
    // right after the colon. Without a readable status file both counts stay 0.
    for (std::string ligne; std::getline(etat, ligne);)
      if (ligne.rfind("voluntary_ctxt_switches:", 0) == 0)
        f.Sommeils = std::atoll(ligne.c_str() + 24);
      else if (ligne.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        f.Preemptions = std::atoll(ligne.c_str() + 27);
    fils.push_back(std::move(f));
  }
  return fils;
}

long RssKio(pid_t APid)
{
  std::ifstream f("/proc/" + std::to_string(APid) + "/status");
  std::string ligne;
  // From "VmRSS:    5120 kB", atol skips the blanks and stops at the unit: 5120. A zombie has no
  // such line and gives -1.
  while (std::getline(f, ligne))
    if (ligne.rfind("VmRSS:", 0) == 0) return std::atol(ligne.c_str() + 6);
  return -1;
}

bool Ecoute(std::uint16_t APort)
{
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(APort);
  // A real connection, closed at once: the listener sees a client come and go. If no socket could
  // be made, connect fails on -1 and the answer is false.
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

bool MonterLimiteDescripteurs(rlim_t ABesoin)
{
  rlimit l{};
  if (::getrlimit(RLIMIT_NOFILE, &l) != 0) return false;
  // A process may raise its soft limit up to the hard one without privilege. The limit is read
  // again afterwards so that the comparison uses the one in force: with soft 1024 and hard 4096, a
  // need of 2000 passes and a need of 5000 is refused.
  if (l.rlim_cur < l.rlim_max)
  {
    l.rlim_cur = l.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &l);
    ::getrlimit(RLIMIT_NOFILE, &l);
  }
  if (l.rlim_cur >= ABesoin) return true;
  std::fprintf(stderr,
               "limite de fichiers ouverts trop basse : %llu (limite dure %llu), il en faut %llu ; "
               "relever la limite dure (ulimit -Hn, LimitNOFILE) ou demander moins de connexions\n",
               static_cast<unsigned long long>(l.rlim_cur), static_cast<unsigned long long>(l.rlim_max),
               static_cast<unsigned long long>(ABesoin));
  return false;
}

bool TRelais::Lancer(const std::string& AChemin, std::uint16_t APortTcp, const std::string& ANoeudServiceNT,
                     bool AControleActivite, int ABoucles, int AConnexionsBouclePrincipale)
{
  // A negative count leaves the element out of the file, while 0 is written as 0.
  const std::string partPrincipale =
      AConnexionsBouclePrincipale < 0 ? std::string()
                                      : "<ConnexionsBouclePrincipale>" + std::to_string(AConnexionsBouclePrincipale) +
                                            "</ConnexionsBouclePrincipale>";
  // mkdtemp replaces the XXXXXX in place, so it needs a writable array and not a literal.
  char modele[] = "/tmp/charge_relais.XXXXXX";
  if (!::mkdtemp(modele)) return false;
  // Kept as soon as the directory exists, so that the destructor removes it even if the start
  // fails later.
  FRacine = modele;
  const std::string dossier = FRacine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR";
  std::filesystem::create_directories(dossier);
  // The stream is a temporary: it is flushed and closed at the end of this statement, before the
  // relay starts and can read the file.
  std::ofstream(dossier + "/config.xcfg")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n"
      << ANoeudServiceNT
      << "\n<ParametresConnexionServeur VERSION=\"2\"><DeconnexionClientsTcpMuets>"
      << (AControleActivite ? "true" : "false")
      << "</DeconnexionClientsTcpMuets><PortTCP>" << APortTcp
      << "</PortTCP><AdresseEcoute>127.0.0.1</AdresseEcoute><BouclesConnexions>" << ABoucles
      << "</BouclesConnexions>" << partPrincipale << "<ServeurSignalementUdp><EcouterIpV4>true</EcouterIpV4>"
         "<JoindreGroupeMulticastV4>false</JoindreGroupeMulticastV4><EcouterIpV6>false</EcouterIpV6><PortUdp>"
      << PortLibre(SOCK_DGRAM)
      << "</PortUdp></ServeurSignalementUdp>"
         // The load comes from one address, and may pass the default cap of all connections.
         "<LimitesConnexions><ConnexionsMax>100000</ConnexionsMax><ConnexionsMaxParAdresse>100000</ConnexionsMaxParAdresse>"
         "</LimitesConnexions>"
         "</ParametresConnexionServeur>\n"
         // The load comes from one address: privileged, so that the blacklisting lets it in.
         "<ParametresSecuriteClientServeur VERSION=\"2\"><AdressesIPBlacklistage>"
         "<IP genre=\"ParametreSecurite_AdressePrivilegiee\" adresse=\"127.0.0.1\"/></AdressesIPBlacklistage>"
         "</ParametresSecuriteClientServeur>\n</ROOT>\n";
  // This list replaces the whole environment, so the relay sees none of the user's own variables
  // and its XDG directories all fall under FRacine.
  std::vector<std::string> env = {"HOME=" + FRacine, "PATH=/usr/bin:/bin"};
  for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
    env.push_back(std::string(v) + "=" + FRacine + "/" + v);
  // What it writes, shown when it ends badly.
  return FProcessus.Lancer({AChemin, "-svc"}, env, {}, FRacine + "/sorties.txt");
}

int TRelais::Arreter(int ADelaiMs)
{
  // With no child there is nothing to report, which lets the destructor call this method
  // unconditionally.
  if (!FProcessus.EnCours()) return -1;
  const int statut = FProcessus.Arreter(SIGTERM, ADelaiMs);
  // A relay that lets SIGTERM end it, without exiting by itself, gives 128 + 15 = 143 and is
  // reported as a bad end too.
  if (statut != 0)
  {
    std::fprintf(stderr, "relais : statut %d%s\n", statut, statut < 0 ? " (tué après SIGTERM)" : "");
    std::ifstream f(FRacine + "/sorties.txt");
    for (std::string ligne; std::getline(f, ligne);)
      if (!ligne.empty()) std::fprintf(stderr, "relais : %s\n", ligne.c_str());
  }
  return statut;
}

TRelais::~TRelais()
{
  // The stop comes first because the relay works in the directory removed below; ec keeps a failed
  // removal from throwing out of the destructor.
  Arreter();
  std::error_code ec;
  if (!FRacine.empty()) std::filesystem::remove_all(FRacine, ec);
}
