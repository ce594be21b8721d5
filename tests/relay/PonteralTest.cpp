// The built relay program, started in an isolated home with a datagram socket
// standing in for the service manager.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/framework/application/EnvironnementIsole.h"

namespace
{
class SocketNotification
{
public:
  explicit SocketNotification(const std::string& AChemin)
  {
    FFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", AChemin.c_str());
    ::bind(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    timeval t{10, 0};
    ::setsockopt(FFd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  }
  ~SocketNotification() { ::close(FFd); }
  // The first message holding ATexte; empty after 10 s without messages.
  std::string RecevoirJusqua(const std::string& ATexte)
  {
    for (int i = 0; i < 20; ++i)
    {
      char tampon[4096];
      const ssize_t n = ::recv(FFd, tampon, sizeof tampon, 0);
      if (n <= 0) return {};
      std::string m(tampon, static_cast<std::size_t>(n));
      if (m.find(ATexte) != std::string::npos) return m;
    }
    return {};
  }

private:
  int FFd = -1;
};

struct Processus
{
  pid_t Pid = -1;
  int Erreur = -1;  // read end of its standard error
};

class Ponteral : public EnvironnementIsole
{
protected:
  Processus Lancer(const std::vector<std::string>& AArguments)
  {
    int tube[2];
    EXPECT_EQ(::pipe2(tube, O_CLOEXEC), 0);
    std::vector<std::string> env = {"HOME=" + FRacine, "PATH=/usr/bin:/bin"};
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
      env.push_back(std::string(v) + "=" + FRacine + "/" + v);
    env.push_back("NOTIFY_SOCKET=" + Chemin("notify.sock"));
    std::vector<std::string> args = {KV_PONTERAL};
    args.insert(args.end(), AArguments.begin(), AArguments.end());
    const pid_t pid = ::fork();
    if (pid == 0)
    {
      ::dup2(tube[1], 2);
      std::vector<char*> a, e;
      for (auto& s : args) a.push_back(s.data());
      for (auto& s : env) e.push_back(s.data());
      a.push_back(nullptr);
      e.push_back(nullptr);
      ::execve(a[0], a.data(), e.data());
      ::_exit(127);
    }
    ::close(tube[1]);
    return {pid, tube[0]};
  }

  // The exit status, or -1 when the program has not ended within 15 s (it is then killed).
  static int Attendre(Processus& AProcessus, std::string* AErreur = nullptr)
  {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    int statut = 0;
    while (::waitpid(AProcessus.Pid, &statut, WNOHANG) == 0)
    {
      if (std::chrono::steady_clock::now() > limite)
      {
        ::kill(AProcessus.Pid, SIGKILL);
        ::waitpid(AProcessus.Pid, &statut, 0);
        ::close(AProcessus.Erreur);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string texte;
    char tampon[4096];
    ssize_t n;
    while ((n = ::read(AProcessus.Erreur, tampon, sizeof tampon)) > 0) texte.append(tampon, static_cast<std::size_t>(n));
    ::close(AProcessus.Erreur);
    if (AErreur) *AErreur = texte;
    return WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
  }

  std::string JournalOperations()
  {
    for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
      if (e.path().filename() == "JournalOperations.xml") return Lire(e.path());
    return {};
  }
};
}  // namespace

// As a service: READY once built, a second copy of the same context refused with
// its stop reason, STOPPING on SIGTERM and a clean end, both lines journalled.
TEST_F(Ponteral, ServiceDemarreEtSArretePropre)
{
  SocketNotification gestionnaire(Chemin("notify.sock"));
  Processus relais = Lancer({"-svc"});
  ASSERT_NE(gestionnaire.RecevoirJusqua("READY=1"), "");

  Processus second = Lancer({"-svc"});
  EXPECT_EQ(Attendre(second), 12);

  ASSERT_EQ(::kill(relais.Pid, SIGTERM), 0);
  EXPECT_NE(gestionnaire.RecevoirJusqua("STOPPING=1"), "");
  EXPECT_EQ(Attendre(relais), 0);

  const std::string journal = JournalOperations();
  const auto lancement = journal.find("<MESSAGE>Lancement du relais</MESSAGE>");
  const auto arret = journal.find("<MESSAGE>Arrêt du relais</MESSAGE>");
  ASSERT_NE(lancement, std::string::npos) << journal;
  ASSERT_NE(arret, std::string::npos) << journal;
  EXPECT_LT(lancement, arret);
}

// Outside the service the program says why it will not run, builds nothing and fails.
TEST_F(Ponteral, HorsServiceRefuse)
{
  Processus p = Lancer({});
  std::string erreur;
  EXPECT_NE(Attendre(p, &erreur), 0);
  EXPECT_NE(erreur.find("Cette application doit fonctionner en tant que service Windows.\r\nPour la piloter, "
                        "utilisez l'application d'administration accessible depuis votre menu « Démarrer »."),
            std::string::npos)
      << erreur;
  EXPECT_EQ(JournalOperations(), "");
}
