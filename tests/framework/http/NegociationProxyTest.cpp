// Automatic logon to a proxy, or to the configuration script's server, that asks
// Negotiate: a Kerberos realm of the test's own (MIT's KDC on loopback, a user with a
// ticket, the service key of "HTTP/127.0.0.1" in a keytab) and a small proxy or server
// that answers 407 or 401 "Negotiate" and checks the token that comes back.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#ifdef KV_AVEC_GSSAPI
#include <gssapi/gssapi.h>
#endif

#include "framework/core/AttenteBloquante.h"
#include "framework/core/CustomFormateurTexte.h"
#include "framework/http/SessionsClientsHttp.h"
#include "framework/http/TraitementConfigClientsHttp.h"
#include "framework/transport/ClientHttp.h"
#include "tests/framework/transport/ServeursTest.h"
#include "tests/support/Attendre.h"

#ifdef KV_AVEC_GSSAPI
namespace
{
using Horloge = std::chrono::steady_clock;
// The command that starts krb5kdc below spells the realm out instead of using this constant, so
// the two must change together.
constexpr const char* Royaume = "ESSAI.TEST";
// The full principal name, realm included, as gss_display_name returns it for the ticket's owner;
// the tests compare it with Client().
constexpr const char* Eleve = "eleve@ESSAI.TEST";

// Sets environment variables for the test's life, then gives the old values back.
class EnvironnementKerberos
{
public:
  // The old value is copied before setenv, which may invalidate the pointer from getenv. An empty
  // optional records a variable that did not exist, as distinct from one set to an empty text.
  void Definir(const char* ANom, const std::string& AValeur)
  {
    const char* ancienne = std::getenv(ANom);
    FAnciennes.push_back({ANom, ancienne ? std::optional<std::string>(ancienne) : std::nullopt});
    ::setenv(ANom, AValeur.c_str(), 1);
  }
  ~EnvironnementKerberos()
  {
    // Undone last to first, so a name defined twice ends with its oldest value: from A, set to B
    // then C, the list holds A, B, and the loop restores B, then A.
    for (auto it = FAnciennes.rbegin(); it != FAnciennes.rend(); ++it)
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
  }

private:
  std::vector<std::pair<std::string, std::optional<std::string>>> FAnciennes;
};

// A realm with the user "eleve" and the proxy's service "HTTP/127.0.0.1", its KDC
// listening on loopback only. Absent() says why it could not be set up.
class RoyaumeEssai
{
public:
  // Any failure fills FAbsent and stops there; while no centre has been started FKdc stays at -1.
  // AEnv must be declared before this object, so that the centre is stopped before the variables
  // get their old values back.
  explicit RoyaumeEssai(EnvironnementKerberos& AEnv)
  {
    for (const char* p : {"kdb5_util", "kadmin.local", "krb5kdc", "kinit"})
      if (outils::TrouverProgramme(p).empty())
      {
        FAbsent = std::string("programme ") + p + " absent (paquets krb5-kdc, krb5-admin-server, krb5-user)";
        return;
      }
    auto& d = FDossier;
    // One port for both files: the centre listens where the client library will look for it.
    const std::string port = std::to_string(outils::PortLibre());
    outils::EcrireTexte(d / "krb5.conf", std::string("[libdefaults]\n default_realm = ") + Royaume +
                                             "\n dns_lookup_kdc = false\n dns_lookup_realm = false\n"
                                             " dns_canonicalize_hostname = false\n rdns = false\n"
                                             " udp_preference_limit = 1\n[realms]\n " +
                                             Royaume + " = {\n  kdc = 127.0.0.1:" + port + "\n }\n");
    outils::EcrireTexte(d / "kdc.conf", "[kdcdefaults]\n kdc_listen = 127.0.0.1:" + port +
                                            "\n kdc_tcp_listen = 127.0.0.1:" + port + "\n[realms]\n " + Royaume +
                                            " = {\n  database_name = " + (d / "principal") +
                                            "\n  key_stash_file = " + (d / "stash") + "\n  acl_file = " +
                                            (d / "kadm5.acl") + "\n }\n[logging]\n kdc = FILE:" + (d / "kdc.log") +
                                            "\n");
    // Set before any command runs, because the child processes inherit them. The ticket cache and
    // the keytab are also read inside this process, by the HTTP client and by the test proxy.
    AEnv.Definir("KRB5_CONFIG", d / "krb5.conf");
    AEnv.Definir("KRB5_KDC_PROFILE", d / "kdc.conf");
    AEnv.Definir("KRB5CCNAME", "FILE:" + (d / "tickets"));
    AEnv.Definir("KRB5_KTNAME", "FILE:" + (d / "http.keytab"));
    AEnv.Definir("KRB5RCACHETYPE", "none");
    // Administration tools often live in sbin folders that a user's PATH leaves out. Each command
    // is cut after 5 s so that a stuck one cannot block the test.
    const std::string sbin = "PATH=\"$PATH:/usr/sbin:/sbin\" timeout 5 ";
    const std::string kadmin = sbin + "kadmin.local -r " + Royaume + " -q ";
    // The order is needed: the database, then the two principals, then the keytab. The -s option
    // stores the master key so that the centre starts without a prompt, and ktadd draws a new
    // service key, so it must precede any ticket for that service.
    for (const std::string& c : {sbin + "kdb5_util create -s -r " + Royaume + " -P maitre",
                                 kadmin + "'addprinc -pw secret eleve'", kadmin + "'addprinc -randkey HTTP/127.0.0.1'",
                                 kadmin + "'ktadd -k " + (d / "http.keytab") + " HTTP/127.0.0.1'"})
    {
      int statut = -1;
      outils::Executer(c + " >/dev/null", &statut);
      if (statut != 0)
      {
        FAbsent = "échec de « " + c + " »";
        return;
      }
    }
    // The shell replaces itself with krb5kdc, and -n keeps that in the foreground, so FKdc is the
    // centre's own process and SIGTERM reaches it. If the shell cannot start, _exit leaves the
    // child without running the exit handlers copied from the test program.
    FKdc = ::fork();
    if (FKdc == 0)
    {
      ::execlp("sh", "sh", "-c", "PATH=\"$PATH:/usr/sbin:/sbin\" exec krb5kdc -n -r ESSAI.TEST 2>/dev/null", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // A centre that does not open in time shows in the ticket request below.
    (void)essai::AttendreQue([&] { return outils::PortOuvert(static_cast<std::uint16_t>(std::stoi(port))); }, 3000, 20);
    int statut = -1;
    // Puts the user's ticket in the cache named by KRB5CCNAME. It is also the real check that the
    // centre answers.
    outils::Executer("echo secret | timeout 5 kinit " + std::string(Eleve) + " >/dev/null", &statut);
    if (statut != 0) FAbsent = "le centre de distribution de clés ne délivre pas de ticket";
  }
  ~RoyaumeEssai()
  {
    // The test on the sign is essential: kill with -1 would signal every process the user may
    // signal. Waiting for the child leaves no zombie and ends the centre before its folder, a
    // member, is destroyed.
    if (FKdc > 0)
    {
      ::kill(FKdc, SIGTERM);
      ::waitpid(FKdc, nullptr, 0);
    }
  }
  const std::string& Absent() const { return FAbsent; }
  std::string Chemin(const std::string& ANom) const { return FDossier / ANom; }

private:
  outils::DossierTemporaire FDossier;
  pid_t FKdc = -1;
  std::string FAbsent;
};

// An HTTP proxy (or server) on loopback that asks Negotiate and accepts a token only
// when the service key of "HTTP/127.0.0.1" opens it. It answers every request itself.
class ServeurNegociate
{
public:
  // Port 0 lets the system choose a free one, read back with getsockname. Listening starts before
  // the constructor returns, so a client may connect at once, and the thread starts last, when the
  // members it uses are ready.
  explicit ServeurNegociate(bool AProxy, std::string ACorps = "bienvenue")
      : FProxy(AProxy), FCorps(std::move(ACorps))
  {
    FEcoute = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    ::bind(FEcoute, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(FEcoute, 8);
    ::getsockname(FEcoute, reinterpret_cast<sockaddr*>(&a), &l);
    FPort = ntohs(a.sin_port);
    FThread = std::thread([this] { Boucle(); });
  }
  ~ServeurNegociate()
  {
    // The loops see the flag after a poll of at most 50 ms. The socket is closed only after the
    // join, so the thread never polls a closed descriptor.
    FArret = true;
    FThread.join();
    ::close(FEcoute);
  }
  std::uint16_t Port() const { return FPort; }
  int Defis() const { return FDefis; }
  int JetonsRecus() const { return FJetons; }
  std::string Client() const
  {
    std::lock_guard v(FVerrou);
    return FClient;
  }
  std::string PremiereRequete() const
  {
    std::lock_guard v(FVerrou);
    return FPremiereRequete;
  }

private:
  // Serves one connection at a time: while a client keeps its connection open, the next one waits,
  // up to the 5 s allowed in Servir.
  void Boucle()
  {
    while (!FArret)
    {
      pollfd p{FEcoute, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept(FEcoute, nullptr, nullptr);
      if (c < 0) continue;
      Servir(c);
      ::close(c);
    }
  }

  // The requests of one connection, one after the other; no body is expected.
  void Servir(int AConnexion)
  {
    // Bytes received but not yet used stay here between turns, so a request split over several
    // reads, or two arriving together, are handled alike.
    std::string recu;
    const auto limite = Horloge::now() + std::chrono::seconds(5);
    while (!FArret && Horloge::now() < limite)
    {
      const auto fin = recu.find("\r\n\r\n");
      if (fin == std::string::npos)
      {
        pollfd p{AConnexion, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char tampon[4096];
        const ssize_t n = ::recv(AConnexion, tampon, sizeof tampon, 0);
        if (n <= 0) return;
        recu.append(tampon, static_cast<std::size_t>(n));
        continue;
      }
      // Keeps the CRLF of the last header, which Repondre needs to find the end of its value, and
      // removes the blank line too. For "GET / HTTP/1.1", CRLF, "A: b" and the blank line, fin is
      // 20: 22 characters are kept and 24 removed.
      const std::string requete = recu.substr(0, fin + 2);
      recu.erase(0, fin + 4);
      {
        std::lock_guard v(FVerrou);
        if (FPremiereRequete.empty()) FPremiereRequete = requete;
      }
      const std::string reponse = Repondre(requete);
      // MSG_NOSIGNAL turns a connection closed by the client into an error instead of a SIGPIPE
      // that would end the test program.
      if (::send(AConnexion, reponse.data(), reponse.size(), MSG_NOSIGNAL) < 0) return;
    }
  }

  std::string Repondre(const std::string& ARequete)
  {
    // The leading CRLF ties the match to the start of a line, so "Authorization" is not found
    // inside "Proxy-Authorization".
    const std::string entete = FProxy ? "\r\nProxy-Authorization: Negotiate " : "\r\nAuthorization: Negotiate ";
    const auto p = ARequete.find(entete);
    if (p != std::string::npos)
    {
      // Counted before decoding, so a count of zero proves that the client sent no token at all,
      // not even an invalid one.
      ++FJetons;
      const auto debut = p + entete.size();
      TBytes jeton;
      if (DecoderBase64(ARequete.substr(debut, ARequete.find("\r\n", debut) - debut), jeton))
        if (const std::string client = Accepter(jeton); !client.empty())
        {
          std::lock_guard v(FVerrou);
          FClient = client;
          return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(FCorps.size()) +
                 "\r\nContent-Type: text/plain\r\n\r\n" + FCorps;
        }
    }
    // Reached without a token, and also when the token cannot be decoded or is refused: each of
    // these gets a new challenge.
    ++FDefis;
    return FProxy ? "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Negotiate\r\n"
                    "Content-Length: 0\r\n\r\n"
                  : "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Negotiate\r\nContent-Length: 0\r\n\r\n";
  }

  // The client's name when the token opens with the service key, else empty.
  static std::string Accepter(const TBytes& AJeton)
  {
    OM_uint32 mineur = 0;
    gss_ctx_id_t contexte = GSS_C_NO_CONTEXT;
    gss_buffer_desc entree{AJeton.size(), const_cast<std::uint8_t*>(AJeton.data())};
    gss_buffer_desc sortie{0, nullptr};
    gss_name_t source = GSS_C_NO_NAME;
    // Without an explicit credential the library takes the service key from the keytab named by
    // KRB5_KTNAME. The exchange must finish in one step: a result asking for another token counts
    // as a refusal, and the answer token in sortie is released without being sent.
    const OM_uint32 majeur = gss_accept_sec_context(&mineur, &contexte, GSS_C_NO_CREDENTIAL, &entree,
                                                    GSS_C_NO_CHANNEL_BINDINGS, &source, nullptr, &sortie, nullptr,
                                                    nullptr, nullptr);
    std::string nom;
    if (majeur == GSS_S_COMPLETE)
    {
      gss_buffer_desc affiche{0, nullptr};
      if (gss_display_name(&mineur, source, &affiche, nullptr) == GSS_S_COMPLETE)
        nom.assign(static_cast<const char*>(affiche.value), affiche.length);
      gss_release_buffer(&mineur, &affiche);
    }
    gss_release_buffer(&mineur, &sortie);
    if (source != GSS_C_NO_NAME) gss_release_name(&mineur, &source);
    if (contexte != GSS_C_NO_CONTEXT) gss_delete_sec_context(&mineur, &contexte, GSS_C_NO_BUFFER);
    return nom;
  }

  const bool FProxy;
  const std::string FCorps;
  int FEcoute = -1;
  std::uint16_t FPort = 0;
  std::atomic<bool> FArret{false};
  // Written by the server's thread and read by the test, hence atomic; the texts below need the
  // lock instead.
  std::atomic<int> FDefis{0}, FJetons{0};
  mutable std::mutex FVerrou;
  std::string FClient, FPremiereRequete;  // guarded by FVerrou
  std::thread FThread;
};

// A session with a named proxy and no credentials of its own to give.
int ObtenirParLeProxy(std::uint16_t APortProxy)
{
  // The target "serveur.essai" need not exist, since the plain HTTP request goes to the named
  // proxy, which answers it itself.
  TypeInfoCreationSessionClientsHttp info;
  info.UserAgent = "Essai/1.0";
  info.InfoProxy = {ACCES_PROXY_NOMME, "127.0.0.1:" + std::to_string(APortProxy), ""};
  TSessionClientsHttp session(info);
  TClientHttp client(&session, "serveur.essai", 80);
  TRequeteHttp requete(&client, nullptr, "GET", "/page", false, true);
  requete.AffecterTimeOuts(2000, 2000, 3000, 3000);
  requete.Executer({}, "", false);
  return requete.CodeStatut();
}
}  // namespace

TEST(NegociationProxy, TicketDuCompteDonneAuProxySurSonDefi)
{
  const auto debut = Horloge::now();
  // Declared before the realm, hence destroyed after it: the centre stops before the environment
  // is restored.
  EnvironnementKerberos env;
  RoyaumeEssai royaume(env);
  if (!royaume.Absent().empty()) GTEST_SKIP() << "Royaume Kerberos d'essai impossible : " << royaume.Absent();
  ASSERT_LT(std::chrono::duration<double>(Horloge::now() - debut).count(), 8.0) << "realm set up too slowly";

  struct TCas
  {
    const char* Nom;
    bool AvecTicket;
    int Statut;
    const char* Client;
  } cas[] = {
      {"the account's ticket opens the proxy", true, 200, Eleve},
      {"no ticket: the challenge comes back to the session", false, 407, ""},
  };
  for (const auto& c : cas)
  {
    // Lives for one turn of the loop. It is filled before the proxy's thread starts and destroyed
    // after that thread has been joined, so the environment does not change while the proxy runs.
    std::optional<EnvironnementKerberos> sansTicket;
    if (!c.AvecTicket)
    {
      sansTicket.emplace();
      // No file is created under this name, so the client finds an empty-handed cache while the
      // centre and the service key remain available.
      sansTicket->Definir("KRB5CCNAME", "FILE:" + royaume.Chemin("aucun-ticket"));
    }
    // A new proxy for each case, so the counters and the recorded first request start afresh.
    ServeurNegociate proxy(true);
    const auto depart = Horloge::now();
    EXPECT_EQ(ObtenirParLeProxy(proxy.Port()), c.Statut) << c.Nom;
    EXPECT_LT(std::chrono::duration<double>(Horloge::now() - depart).count(), 5.0) << c.Nom;
    EXPECT_EQ(proxy.Client(), c.Client) << c.Nom;
    EXPECT_GE(proxy.Defis(), 1) << c.Nom;
    // Logon only on the proxy's challenge: the first request carries no token.
    EXPECT_EQ(proxy.PremiereRequete().find("Proxy-Authorization"), std::string::npos) << c.Nom;
    if (!c.AvecTicket)
    {
      // Without a ticket the client must send nothing, rather than a token that the proxy would
      // refuse.
      EXPECT_EQ(proxy.JetonsRecus(), 0) << c.Nom;
    }
  }
}

// The auto-proxy resolution logs on to the script's server when it asks; an ordinary
// request gives no ticket to a server.
TEST(NegociationProxy, ScriptDeConfigurationDUnServeurQuiDemandeLaConnexion)
{
  EnvironnementKerberos env;
  RoyaumeEssai royaume(env);
  if (!royaume.Absent().empty()) GTEST_SKIP() << "Royaume Kerberos d'essai impossible : " << royaume.Absent();
  // The script is the body of the 200 answer, so it can only be obtained with an accepted token.
  ServeurNegociate serveur(false, "function FindProxyForURL(url, host) { return \"PROXY negocie:8080\"; }\n");

  {
    // Closed before the resolution: the server answers one connection at a time.
    TypeInfoCreationSessionClientsHttp info;
    TSessionClientsHttp session(info);
    TClientHttp client(&session, "127.0.0.1", serveur.Port());
    TRequeteHttp ordinaire(&client, nullptr, "GET", "/wpad.dat", false, true);
    ordinaire.AffecterTimeOuts(2000, 2000, 3000, 3000);
    ordinaire.Executer({}, "", false);
    // The account does hold a ticket at this point; the 401 and the zero count show that an
    // ordinary request does not use it.
    EXPECT_EQ(ordinaire.CodeStatut(), 401);
    EXPECT_EQ(serveur.JetonsRecus(), 0);
  }

  outils::DossierTemporaire dossier;
  outils::EcrireTexte(dossier / "ProxyParDefaut.xcfg",
                      "<?xml version=\"1.0\"?><ProxyParDefaut><GenreConfig>1</GenreConfig></ProxyParDefaut>");
  TRef<TSessionsClientsHttp> sessions = NouveauRef<TSessionsClientsHttp>(dossier.Chemin().string() + "/", "Essai/1.0");
  TRef<IAttente> attente(NouveauRef<TAttenteBloquante>(false).get());
  const std::string script = "http://127.0.0.1:" + std::to_string(serveur.Port()) + "/wpad.dat";
  TRef<TTraitementAutoProxy> t = NouveauRef<TTraitementAutoProxy>(attente.get(), sessions->ThreadConfig(),
                                                                   sessions->SessionSelonConfig(), script,
                                                                   "http://serveur.exemple/");
  AttendreTraitementConfigClientsHttp(attente.get(), sessions->ThreadConfig(), t.get());
  EXPECT_TRUE(t->Succes()) << t->Traces();
  EXPECT_EQ(t->Proxy(), "negocie:8080");
  // Proves that the script was obtained with the account's own ticket, on the same server that had
  // just refused the ordinary request.
  EXPECT_EQ(serveur.Client(), Eleve);
  // Both are released while the server, the realm and the folder still exist, the treatment before
  // the holder whose thread ran it.
  t = nullptr;
  sessions = nullptr;
}
#else
// Same name as the real test, so a build without GSS-API reports it as skipped instead of leaving
// it out of the results.
TEST(NegociationProxy, TicketDuCompteDonneAuProxySurSonDefi)
{
  GTEST_SKIP() << "Bibliothèque GSS-API absente à la compilation (paquet libkrb5-dev) : test ignoré";
}
#endif
