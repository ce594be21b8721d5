#include <gtest/gtest.h>

#include <asio.hpp>

#include <QEventLoop>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

#include "framework/transport/ConnexionTcp.h"
#include "platform/core/BoucleAsio.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/core/SignauxArret.h"
#include "platform/gui/BoucleQt.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/support/Attendre.h"

namespace
{
// Runs steps until APredicat holds or ADelaiMs passed; a hang fails instead of freezing.
::testing::AssertionResult TournerJusqua(IBoucleEvenements& ABoucle, const std::function<bool()>& APredicat,
                                         int ADelaiMs = 5000)
{
  return essai::AttendreQue(ABoucle, APredicat, ADelaiMs, 50);
}

double TempsCpuSecondes()
{
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}
}  // namespace

TEST(BoucleQt, TachePosteeDUnAutreThreadTourneSurLeThreadGraphique)
{
  auto boucle = CreerBoucleQt();
  const auto principal = std::this_thread::get_id();
  std::atomic<bool> faite{false};
  std::thread::id surThread;
  std::thread t([&] { boucle->Poster([&] { surThread = std::this_thread::get_id(); faite = true; }); });
  t.join();
  EXPECT_TRUE(boucle->ExecuterUnPas(2000));
  EXPECT_TRUE(faite);
  EXPECT_EQ(surThread, principal);
  // Nothing left: the step gives up at its time limit.
  const auto debut = std::chrono::steady_clock::now();
  EXPECT_FALSE(boucle->ExecuterUnPas(60));
  EXPECT_GE(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(50));
}

TEST(BoucleQt, ArretDUnAutreThreadTermineExecuterEtResteJusquaRelancer)
{
  auto boucle = CreerBoucleQt();
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    boucle->Arreter();
  });
  boucle->Executer();
  t.join();
  EXPECT_TRUE(boucle->EstArretee());
  EXPECT_FALSE(boucle->ExecuterUnPas(10));
  boucle->Relancer();
  bool faite = false;
  boucle->Poster([&] { faite = true; });
  EXPECT_TRUE(boucle->ExecuterUnPas(1000));
  EXPECT_TRUE(faite);
}

TEST(BoucleQt, PasImbriqueDansUneBoucleModale)
{
  auto boucle = CreerBoucleQt();
  bool dansModale = false, secondeFaite = false, pasReussi = false;
  boucle->Poster([&] {
    // A modal window's own loop; a wait inside it still runs the main loop's tasks.
    QEventLoop modale;
    QTimer::singleShot(0, &modale, [&] {
      dansModale = true;
      boucle->Poster([&] { secondeFaite = true; });
      pasReussi = boucle->ExecuterUnPas(2000);
      modale.quit();
    });
    modale.exec();
    boucle->Arreter();
  });
  // Timers with a context die with the test: none fires into a later one.
  QObject contexte;
  QTimer::singleShot(5000, &contexte, [&] { boucle->Arreter(); });
  boucle->Executer();
  EXPECT_TRUE(dansModale);
  EXPECT_TRUE(secondeFaite);
  EXPECT_TRUE(pasReussi);
}

TEST(BoucleQt, ExceptionDUneTacheQuitteExecuter)
{
  auto boucle = CreerBoucleQt();
  boucle->Poster([] { throw std::runtime_error("échec de tâche"); });
  EXPECT_THROW(boucle->Executer(), std::runtime_error);
  // The loop goes on afterwards.
  bool faite = false;
  boucle->Poster([&] { faite = true; });
  EXPECT_TRUE(boucle->ExecuterUnPas(1000));
  EXPECT_TRUE(faite);
}

TEST(BoucleQt, MinuterieRepeteJusquaAnnulation)
{
  auto boucle = CreerBoucleQt();
  int n = 0;
  std::uint64_t id = 0;
  id = boucle->ProgrammerMinuterie(5, [&] {
    if (++n == 3) boucle->AnnulerMinuterie(id);
  });
  ASSERT_TRUE(TournerJusqua(*boucle, [&] { return n >= 3; }));
  boucle->ExecuterUnPas(50);
  EXPECT_EQ(n, 3);
}

TEST(BoucleQt, SignalDArretParLeContexteAsio)
{
  auto boucle = CreerBoucleQt();
  ASSERT_NE(ContexteAsio(*boucle), nullptr);
  int recu = 0;
  TSignauxArret signaux(*boucle, [&](int ASignal) {
    recu = ASignal;
    boucle->Arreter();
  });
  QObject contexte;
  QTimer::singleShot(20, &contexte, [] { std::raise(SIGTERM); });
  QTimer::singleShot(5000, &contexte, [&] { boucle->Arreter(); });
  boucle->Executer();
  EXPECT_EQ(recu, SIGTERM);
}

// Nothing pending on the io_context: it is not polled. An operation started later by
// any handler of the Qt loop (here a plain Qt timer) is seen before the loop sleeps.
TEST(BoucleQt, OperationAsioDemarreeApresLeRepos)
{
  auto boucle = CreerBoucleQt();
  EXPECT_FALSE(boucle->ExecuterUnPas(50));
  asio::steady_timer minuterie(*ContexteAsio(*boucle));
  bool echue = false;
  QObject contexte;
  QTimer::singleShot(10, &contexte, [&] {
    minuterie.expires_after(std::chrono::milliseconds(30));
    minuterie.async_wait([&](const asio::error_code& e) { echue = !e; });
  });
  EXPECT_TRUE(TournerJusqua(*boucle, [&] { return echue; }, 2000));
}

namespace
{
// A blocking echo server on the loopback, one connection, in its own thread.
class TServeurEcho
{
public:
  TServeurEcho()
  {
    FEcoute = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FEcoute, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(FEcoute, 1);
    socklen_t l = sizeof a;
    ::getsockname(FEcoute, reinterpret_cast<sockaddr*>(&a), &l);
    FPort = ntohs(a.sin_port);
    FThread = std::thread([this] {
      const int c = ::accept(FEcoute, nullptr, nullptr);
      if (c < 0) return;
      char tampon[256];
      ssize_t n;
      while ((n = ::recv(c, tampon, sizeof tampon, 0)) > 0) ::send(c, tampon, static_cast<size_t>(n), 0);
      ::close(c);
    });
  }
  ~TServeurEcho()
  {
    ::shutdown(FEcoute, SHUT_RDWR);
    ::close(FEcoute);
    FThread.join();
  }
  std::uint16_t Port() const { return FPort; }

private:
  int FEcoute = -1;
  std::uint16_t FPort = 0;
  std::thread FThread;
};

class TObservateurEcho : public IObservateurConnexionTcp
{
public:
  void ConnexionEtablie(TConnexionTcp& AConnexion) override
  {
    Etablie = true;
    AConnexion.DemarrerLecture();
    const std::string m = "bonjour";
    AConnexion.Envoyer(TBytes(m.begin(), m.end()));
  }
  bool ConnexionDonnees(TConnexionTcp&, TBufferDynamique& AFile, std::int64_t) override
  {
    TBytes octets;
    if (AFile.Get(octets, AFile.GetSize())) Recu.append(octets.begin(), octets.end());
    return true;
  }
  void ConnexionFermee(TConnexionTcp&) override { Fermee = true; }
  void ConnexionErreur(TConnexionTcp&, TErrorEvent, std::int32_t&) override { Erreur = true; }

  bool Etablie = false, Fermee = false, Erreur = false;
  std::string Recu;
};
}  // namespace

TEST(BoucleQt, EchoTcpEnBouclageSurLeContexteAsio)
{
  TServeurEcho serveur;
  auto boucle = CreerBoucleQt();
  TObservateurEcho observateur;
  auto connexion = TConnexionTcp::Creer(*boucle, observateur);
  ASSERT_TRUE(connexion);
  connexion->Connecter("127.0.0.1", true, serveur.Port());
  EXPECT_TRUE(TournerJusqua(*boucle, [&] { return observateur.Recu.size() >= 7 || observateur.Erreur; }));
  EXPECT_TRUE(observateur.Etablie);
  EXPECT_EQ(observateur.Recu, "bonjour");
  connexion->Fermer(false);
}

// The loop sleeps when there is nothing to do: the polling of the io_context backs
// off to its longest period. Each wake-up costs a little kernel time that a loaded
// virtual machine inflates, so a window over the mark is measured once more.
TEST(BoucleQt, ProcesseurAuReposSousUnPourCent)
{
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "coût sous les sanitizers sans rapport avec celui du programme";
#endif
  auto boucle = CreerBoucleQt();
  QObject contexte;
  QTimer::singleShot(200, &contexte, [&] { boucle->Arreter(); });
  boucle->Executer();  // past the first, short polls
  double meilleur = 1;
  for (int fenetre = 0; fenetre < 2 && meilleur >= 0.01; ++fenetre)
  {
    boucle->Relancer();
    const double avant = TempsCpuSecondes();
    const auto debut = std::chrono::steady_clock::now();
    QTimer::singleShot(5000, &contexte, [&] { boucle->Arreter(); });
    boucle->Executer();
    const double duree = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    meilleur = std::min(meilleur, (TempsCpuSecondes() - avant) / duree);
  }
  EXPECT_LT(meilleur, 0.01);
}
