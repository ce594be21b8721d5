#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Exceptions.h"
#include "framework/transport/Type_CommIp.h"
#include "framework/transport/UtilitairesIpHlpApi.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "tools/PortLibre.h"
#include "tests/support/Attendre.h"

TEST(UtilitairesWinsock, TexteEnAdresseEtRetour)
{
  struct Cas
  {
    int famille;
    const char* texte;
    const char* attendu;  // nullptr: refused
  };
  const Cas cas[] = {
      {AF_INET, "010.001.000.009", "10.1.0.9"},
      {AF_INET, "239.192.000.048", "239.192.0.48"},
      {AF_INET, "0.0.0.0", "0.0.0.0"},
      {AF_INET, "000.00.0.000", "0.0.0.0"},
      {AF_INET, "10.0.0.", "10.0.0.0"},
      {AF_INET, "127.0.0.1:49400", "127.0.0.1:49400"},
      {AF_INET, "192.168.001.010:080", "192.168.1.10:80"},
      {AF_INET, "256.0.0.1", nullptr},
      {AF_INET, "1.2.3.4:70000", nullptr},
      {AF_INET, "::1", nullptr},
      {AF_INET, "", nullptr},
      {AF_INET6, "::1", "::1"},
      {AF_INET6, "[ff88::30]:55100", "[ff88::30]:55100"},
      {AF_INET6, "fe80::1%2", "fe80::1%2"},
      {AF_INET6, "[::1", nullptr},
      {AF_INET6, "1.2.3.4", nullptr},
  };
  for (const Cas& c : cas)
  {
    if (!c.attendu)
    {
      try
      {
        ChaineEnAdresseSocket(c.famille, c.texte);
        ADD_FAILURE() << c.texte << " should be refused";
      }
      catch (const Exception& e)
      {
        EXPECT_EQ(std::string(e.Message()).rfind("Adresse invalide (inet_pton, 22) : Argument invalide", 0), 0u) << c.texte << ": " << e.Message();
      }
      continue;
    }
    const sockaddr_storage a = ChaineEnAdresseSocket(c.famille, c.texte);
    EXPECT_EQ(a.ss_family, c.famille) << c.texte;
    EXPECT_EQ(AdresseSocketEnChaine(a), c.attendu) << c.texte;
  }
}

// A TCP server's listening address as its settings write it: digits only, IPv4 or IPv6 with
// its zone; a name, a blank, a port or a shortened IPv4 form is none.
TEST(UtilitairesWinsock, AdresseEcouteLueEnChiffresSeulement)
{
  struct Cas
  {
    const char* texte;
    const char* attendu;  // nullptr: refused
  } cas[] = {
      {"0.0.0.0", "0.0.0.0:4000"},
      {"127.0.0.1", "127.0.0.1:4000"},
      {"::", "[::]:4000"},
      {"::1", "[::1]:4000"},
      {"::ffff:10.0.0.1", "[::ffff:10.0.0.1]:4000"},
      {"fe80::1%1", "[fe80::1%1]:4000"},
      {"bogus", nullptr},
      {"999.1.1.1", nullptr},
      {"127.0.0.1 ", nullptr},
      {" 127.0.0.1", nullptr},
      {"127.1", nullptr},
      {"127.0.0.1:80", nullptr},
      {"[::1]", nullptr},
      {"fe80::1%", nullptr},
      {"fe80::1%interface-absente", nullptr},
      {"localhost", nullptr},
      {"", nullptr},
  };
  for (const Cas& c : cas)
  {
    const std::optional<sockaddr_storage> a = AdresseEcouteTcp(c.texte, 4000);
    EXPECT_EQ(a.has_value(), c.attendu != nullptr) << "« " << c.texte << " »";
    if (a && c.attendu)
    {
      EXPECT_EQ(AdresseSocketEnChaine(*a), c.attendu) << c.texte;
    }
  }
}

TEST(UtilitairesWinsock, VuesParFamilleEtPorts)
{
  sockaddr_storage v4 = ChaineEnAdresseSocket(AF_INET, "192.168.1.77");
  AffecterPortIPv4(v4, 8080);
  EXPECT_EQ(ntohs(CommeIPv4(v4).sin_port), 8080);
  EXPECT_EQ(AdresseSocketEnChaine(v4), "192.168.1.77:8080");
  const sockaddr_storage masque = MasquerAdresseIPv4(v4, 24);
  EXPECT_EQ(AdresseSocketEnChaine(masque), "192.168.1.0") << "masking clears the port";
  EXPECT_THROW(CommeIPv6(v4), Exception);
  EXPECT_THROW(AffecterPortIPv6(v4, 1), Exception);
  sockaddr_storage v6 = ChaineEnAdresseSocket(AF_INET6, "2001:db8::1");
  AffecterPortIPv6(v6, 443);
  EXPECT_EQ(AdresseSocketEnChaine(v6), "[2001:db8::1]:443");
  try
  {
    CommeIPv4(v6);
    ADD_FAILURE();
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "L'adresse n'est pas une adresse valide pour ce protocole.");
  }
}

TEST(UtilitairesIpHlpApi, NomCompletCommenceParLeNomDHote)
{
  std::string hote, domaine;
  LireNomEtDomaineMachine(hote, domaine);
  ASSERT_FALSE(hote.empty());
  EXPECT_EQ(hote.find('.'), std::string::npos);
  EXPECT_EQ(NomCompletMachine(), domaine.empty() ? hote : hote + "." + domaine);
}

namespace
{
// socat listening on 127.0.0.1, stopped when the guard goes.
struct TSocatEcoute
{
  pid_t Pid = -1;
  explicit TSocatEcoute(std::uint16_t APort)
  {
    const std::string adresse = "TCP-LISTEN:" + std::to_string(APort) + ",bind=127.0.0.1";
    Pid = fork();
    if (Pid == 0)
    {
      execlp("socat", "socat", adresse.c_str(), "STDOUT", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~TSocatEcoute()
  {
    if (Pid <= 0) return;
    ::kill(Pid, SIGTERM);
    int statut;
    ::waitpid(Pid, &statut, 0);
  }
};
}  // namespace

TEST(EActivationImpossible, LeMessageNommeLeProgrammeQuiTientLePort)
{
  if (::system("command -v socat >/dev/null 2>&1") != 0) GTEST_SKIP() << "socat is not installed";
  const std::uint16_t port = outils::PortLibre();
  {
    TSocatEcoute socat(port);
    ASSERT_GT(socat.Pid, 0);
    (void)essai::AttendreQue([&] { return !ModuleProprietairePortTcp(port).empty(); }, 5000);
    EXPECT_EQ(ModuleProprietairePortTcp(port), "socat");
    const EActivationImpossible e(port);
    EXPECT_EQ(e.PortNum(), port);
    EXPECT_EQ(e.Message(), "Impossible d'activer l'application sur le port TCP " + std::to_string(port) +
                               " car l'application socat utilise ce port.");
  }
  EXPECT_EQ(ModuleProprietairePortTcp(port), "") << "nobody holds the port once socat stopped";
  EXPECT_EQ(EActivationImpossible(port).Message(),
            "Impossible d'activer l'application sur le port TCP " + std::to_string(port) +
                ". Vérifiez qu'il n'est pas déjà utilisé par une autre application.");
}

// The listen's own error, when the server has it, is said in the system's words beside the
// advice: a busy port, or another cause under its own name.
TEST(EActivationImpossible, LeMessageDonneLErreurDuSysteme)
{
  const std::uint16_t port = outils::PortLibre();
  const std::string debut = "Impossible d'activer l'application sur le port TCP " + std::to_string(port) + " : ";
  EXPECT_EQ(EActivationImpossible(port, EADDRINUSE).Message(),
            debut + MessageErreurSysteme(EADDRINUSE) + ". Vérifiez qu'il n'est pas déjà utilisé par une autre application.");
  EXPECT_EQ(EActivationImpossible(port, EADDRNOTAVAIL).Message(), debut + MessageErreurSysteme(EADDRNOTAVAIL));
}

TEST(UtilitairesIpHlpApi, PortUdpTenuParCeProcessus)
{
  const int s = ::socket(AF_INET6, SOCK_DGRAM, 0);
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t l = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l);
  const std::uint16_t port = ntohs(a.sin6_port);
  EXPECT_EQ(ModuleProprietairePortUdpIPv6(port), "test_framework_transport");
  EXPECT_EQ(ModuleProprietairePortUdpIPv4(port), "") << "the IPv4 table does not hold it";
  ::close(s);
}
