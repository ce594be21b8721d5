// The ports the tests give the relay: the relay listens on every address, while the test
// clients bind their own source addresses (127.0.0.2, 127.0.0.3...) and leave their ports
// in TIME_WAIT for a minute after each test. A port still held on one of those addresses
// is free on 127.0.0.1 but refused to the relay's wildcard bind.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>
#include <functional>
#include <vector>

#include "tools/PortLibre.h"
#include "tools/LiaisonSimulee.h"

namespace port_libre_test
{
namespace
{
// A socket of AType bound to AAdresse:APort (0: any port), -1 when the bind is refused.
int Lier(int AType, std::uint32_t AAdresse, std::uint16_t APort, bool AReutiliser)
{
  const int s = ::socket(AF_INET, AType | SOCK_CLOEXEC, 0);
  const int un = 1;
  if (AReutiliser) ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &un, sizeof un);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(AAdresse);
  a.sin_port = htons(APort);
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
  {
    ::close(s);
    return -1;
  }
  return s;
}

// Many ports held on another loopback address, as the clients of the previous tests leave
// them; each port APort gives must then take the relay's own bind (every address, reused
// address for TCP as its acceptor sets it).
void VerifierPortsDonnes(int AType, const std::function<std::uint16_t()>& APort)
{
  constexpr std::uint32_t cAutreSource = 0x7F000003;  // 127.0.0.3
  std::vector<int> tenus;
  for (int i = 0; i < 900; ++i)
    if (const int s = Lier(AType, cAutreSource, 0, false); s >= 0) tenus.push_back(s);
  ASSERT_GT(tenus.size(), 500u);
  int refuses = 0;
  for (int i = 0; i < 300; ++i)
  {
    const std::uint16_t port = APort();
    const int s = Lier(AType, INADDR_ANY, port, AType == SOCK_STREAM);
    if (s < 0)
      ++refuses;
    else
      ::close(s);
    // No server will take it: free for the other test programs again.
    ::unlink(outils::CheminReservationPort(port, AType).c_str());
  }
  for (const int s : tenus) ::close(s);
  EXPECT_EQ(refuses, 0) << "ports given that the relay could not bind";
}
}  // namespace

TEST(PortLibre, UnPortTcpDonneSeLieSurToutesLesAdresses)
{
  VerifierPortsDonnes(SOCK_STREAM, [] { return PortLibre(SOCK_STREAM); });
}

TEST(PortLibre, UnPortUdpDonneSeLieSurToutesLesAdresses)
{
  VerifierPortsDonnes(SOCK_DGRAM, [] { return PortLibre(SOCK_DGRAM); });
}

TEST(PortLibre, LePortDesEssaisDeTransportSeLieSurToutesLesAdresses)
{
  VerifierPortsDonnes(SOCK_STREAM, [] { return outils::PortLibre(); });
}
// An old note on every port of the range that has none, as a long test run leaves them.
void VieillirLesPortsLibres(int AType)
{
  const auto [debut, fin] = outils::PlagePortsEssai();
  const timespec vieux[2] = {{std::time(nullptr) - 2 * outils::cDureeReservationPortS, 0},
                             {std::time(nullptr) - 2 * outils::cDureeReservationPortS, 0}};
  ::mkdir(outils::DossierReservationsPorts().c_str(), 0700);
  for (int port = debut; port < fin; ++port)
  {
    const std::string chemin = outils::CheminReservationPort(static_cast<std::uint16_t>(port), AType);
    const int f = ::open(chemin.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (f < 0) continue;
    ::futimens(f, vieux);
    ::close(f);
  }
}

// Two test programs at once, each given ports for servers it starts a moment later: none
// given to both. The child forked here draws from the same random state as its parent, so
// without the reservation they would be given the very same ports; and with the old notes a
// long run leaves, both take a note over at the same moment.
TEST(PortLibre, DeuxProgrammesDEssaiNeSontJamaisDonnesLeMemePort)
{
  (void)outils::PortLibre();  // the random state made before the fork
  for (const int type : {SOCK_STREAM, SOCK_DGRAM})
  {
    VieillirLesPortsLibres(type);
    constexpr int cNombre = 40;
    int tube[2];
    ASSERT_EQ(::pipe(tube), 0);
    const pid_t enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0)
    {
      ::close(tube[0]);
      std::uint16_t ports[cNombre];
      for (auto& p : ports) p = outils::PortLibre(type);
      const bool ecrit = ::write(tube[1], ports, sizeof ports) == static_cast<ssize_t>(sizeof ports);
      ::_exit(ecrit ? 0 : 1);
    }
    ::close(tube[1]);
    std::vector<std::uint16_t> miens;
    for (int i = 0; i < cNombre; ++i) miens.push_back(outils::PortLibre(type));
    std::vector<std::uint16_t> siens(cNombre);
    std::size_t lus = 0;
    while (lus < siens.size() * sizeof(std::uint16_t))
    {
      const ssize_t n = ::read(tube[0], reinterpret_cast<char*>(siens.data()) + lus, siens.size() * sizeof(std::uint16_t) - lus);
      if (n <= 0) break;
      lus += static_cast<std::size_t>(n);
    }
    ::close(tube[0]);
    int etat = 0;
    ASSERT_EQ(::waitpid(enfant, &etat, 0), enfant);
    ASSERT_TRUE(WIFEXITED(etat) && WEXITSTATUS(etat) == 0);
    ASSERT_EQ(lus, siens.size() * sizeof(std::uint16_t));
    std::sort(miens.begin(), miens.end());
    std::sort(siens.begin(), siens.end());
    std::vector<std::uint16_t> communs;
    std::set_intersection(miens.begin(), miens.end(), siens.begin(), siens.end(), std::back_inserter(communs));
    EXPECT_TRUE(communs.empty()) << communs.size() << " ports given to both programs (type " << type << ")";
  }
}
}  // namespace port_libre_test
