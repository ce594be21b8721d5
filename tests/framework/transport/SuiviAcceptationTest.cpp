// What a listener says when its accepts fail at the descriptor limit, driven on a real
// listening socket whose descriptors are really freed and exhausted, under a clock of the
// test's own (the period is a minute).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "framework/transport/PointDAttacheServeurSockets.h"
#include "framework/transport/SuiviAcceptation.h"
#include "framework/transport/UtilitairesWinsock.h"

namespace suivi_acceptation_test
{
using namespace std::chrono_literals;

constexpr const char* Compte = " acceptations échouées depuis le message précédent";

// The count a line gives, 0 when it gives none.
std::uint64_t CompteDe(const std::string& ALigne)
{
  const std::size_t fin = ALigne.find(Compte);
  if (fin == std::string::npos) return 0;
  const std::size_t debut = ALigne.rfind(' ', fin - 1);
  return std::stoull(ALigne.substr(debut + 1, fin - debut - 1));
}

int Connecter(std::uint16_t APort)
{
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(APort);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (s >= 0 && ::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return s;
  if (s >= 0) ::close(s);
  return -1;
}

// A listener whose descriptors run out: clients wait in its queue, the rest of the process's
// descriptors are taken, and each client closed frees the one descriptor its accept takes.
class SuiviAcceptation : public ::testing::Test
{
protected:
  static constexpr int Clients = 1001;

  void SetUp() override
  {
    Point = NouveauRef<TPointDAttacheServeurSockets>(ChaineEnAdresseSocket(AF_INET, "127.0.0.1"), nullptr, 2 * Clients);
    Point->DefinirSurEchecAcceptation([this](std::uint32_t ACode, const std::string& ATexte) {
      Codes.push_back(ACode);
      Lignes.push_back(ATexte);
    }, [this] { return Maintenant; });
    int ecoute = -1;
    ASSERT_EQ(Point->InitialiserSurReacteur(ecoute), 0u);
    const sockaddr_storage a = Point->AdresseEcoute();
    const std::uint16_t port = ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    for (int i = 0; i < Clients; ++i)
    {
      const int c = Connecter(port);
      ASSERT_GE(c, 0) << "client " << i;
      ClientsEnAttente.push_back(c);
    }
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &Ancienne), 0);
    const int nul = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(nul, 0);
    rlimit basse = Ancienne;
    basse.rlim_cur = static_cast<rlim_t>(nul) + 16;
    ASSERT_LE(basse.rlim_cur, Ancienne.rlim_max);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &basse), 0);
    LimiteBaissee = true;
    Occupes.push_back(nul);
    for (int fd; (fd = ::dup(nul)) >= 0;) Occupes.push_back(fd);
  }

  void TearDown() override
  {
    for (int fd : Occupes) ::close(fd);
    for (int fd : Acceptes) ::close(fd);
    for (int fd : ClientsEnAttente)
      if (fd >= 0) ::close(fd);
    if (LimiteBaissee) ::setrlimit(RLIMIT_NOFILE, &Ancienne);
    if (Point) Point->Finaliser();
  }

  // One accept; the descriptor it gave is kept (it holds the one freed for it).
  std::uint32_t Accepter()
  {
    TypeCanal canal = CanalAucun;
    bool enCours = false;
    const std::uint32_t code = Point->OuvrirCanalSurReacteur(canal, enCours);
    if (canal != CanalAucun) Acceptes.push_back(static_cast<int>(canal));
    return code;
  }

  TRef<TPointDAttacheServeurSockets> Point;
  std::chrono::steady_clock::time_point Maintenant{};
  std::vector<std::uint32_t> Codes;
  std::vector<std::string> Lignes;
  std::vector<int> ClientsEnAttente, Occupes, Acceptes;
  rlimit Ancienne{};
  bool LimiteBaissee = false;
};

// A 70-second run at the limit in which a descriptor is freed, taken by a client and
// exhausted again 1,000 times: one line when it begins, one a minute later with the count
// failed meanwhile, none for each freed descriptor; what failed after that line is said at
// the first accept once its minute is over, so no failure goes uncounted.
TEST_F(SuiviAcceptation, AuPlusUneLigneParMinuteALaLimiteDesDescripteurs)
{
  ASSERT_EQ(Accepter(), static_cast<std::uint32_t>(EMFILE)) << "the limit left a descriptor free";
  std::uint64_t echecs = 1;
  for (int i = 0; i < 1000; ++i)
  {
    Maintenant += 70ms;
    ::close(ClientsEnAttente[i]);
    ClientsEnAttente[i] = -1;
    ASSERT_EQ(Accepter(), 0u) << "turn " << i << ": the freed descriptor gave no client";
    ASSERT_EQ(Accepter(), static_cast<std::uint32_t>(EMFILE)) << "turn " << i;
    ++echecs;
  }
  ASSERT_EQ(Lignes.size(), 2u);
  EXPECT_EQ(Codes, (std::vector<std::uint32_t>{EMFILE, EMFILE}));
  EXPECT_NE(Lignes[0].find("Trop de fichiers ouverts"), std::string::npos) << Lignes[0];
  EXPECT_NE(Lignes[0].find("limite de "), std::string::npos) << Lignes[0];
  EXPECT_EQ(CompteDe(Lignes[0]), 0u) << "the first line of all counts its one failure: " << Lignes[0];
  // The first accept a minute after the first line (turn 858, at 60.06 s) says the failures
  // of the 857 turns before it.
  constexpr std::uint64_t avantLaMinute = 60000 / 70;
  EXPECT_EQ(CompteDe(Lignes[1]), avantLaMinute) << Lignes[1];

  // The run over (descriptors back) before the minute: nothing more, until the minute is over.
  for (int fd : Occupes) ::close(fd);
  Occupes.clear();
  EXPECT_EQ(Accepter(), 0u);
  EXPECT_EQ(Lignes.size(), 2u);
  Maintenant += 60s;
  EXPECT_EQ(Accepter(), 0u);
  ASSERT_EQ(Lignes.size(), 3u);
  EXPECT_EQ(CompteDe(Lignes[2]), echecs - 1 - avantLaMinute) << Lignes[2];
  EXPECT_EQ(Accepter(), 0u);
  EXPECT_EQ(Lignes.size(), 3u) << "a line for nothing failed";
}
}  // namespace suivi_acceptation_test
