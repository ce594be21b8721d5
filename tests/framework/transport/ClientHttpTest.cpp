/*
 * Runs the HTTP client against real local servers: an nginx with one plain port and two TLS ports,
 * and a tinyproxy that demands Basic credentials. The suite setup writes their configuration and a
 * self-signed certificate into a temporary directory, then starts them; a missing program skips
 * the tests, while a server that does not start fails them. A test builds a session, a client on
 * that session and a request on that client, then executes the request before reading its status
 * and body. The session, supplier and wait doubles record or steer the calls the client makes on
 * the way.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ServeursTest.h"
#include "framework/core/Exceptions.h"
#include "framework/core/I_Attente.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/transport/ClientHttp.h"
#include "framework/transport/ExceptionWinhttp.h"
#include "tests/support/Attendre.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace client_http_test
{

namespace
{
// These two go both into tinyproxy's BasicAuth line and into the session's default answer, so the
// two sides agree unless a test changes MotDePasse.
const char* const IDENTIFIANT_PROXY = "eleve";
const char* const MOT_DE_PASSE_PROXY = "Tr3s-Secret";

// A session that names one proxy and knows its credentials once the proxy asks,
// as the HTTP configuration's session does.
class TSessionDeTest : public TSessionClientsHttp
{
public:
  using TSessionClientsHttp::TSessionClientsHttp;
  // As "host:port". Empty makes DeterminerProxy return false, and the session's default access
  // type then decides the route.
  std::string Proxy;
  bool ConnaitIdentifiants = true;
  std::string MotDePasse = MOT_DE_PASSE_PROXY;
  // Demandes counts the calls to ObtenirInfoAuthProxy, refused ones included. It adds up over the
  // session's life, so a test that expects an exact number resets it first.
  int Debuts = 0, Fins = 0, Demandes = 0;
  IAttente* AttenteRecue = nullptr;
  std::uint32_t DerniersSchemas = 0, DernierPremier = 0;

  void SurDebutRequete() override { ++Debuts; }
  void SurFinRequete() override { ++Fins; }
  bool DeterminerProxy(const std::string&, std::uint16_t, bool, IAttente* AAttente, std::string& AProxy) override
  {
    // Recorded before the proxy is decided, so the Interruption test sees the caller's wait even
    // though its session names no proxy.
    AttenteRecue = AAttente;
    AProxy = Proxy;
    return !Proxy.empty();
  }
  bool ObtenirInfoAuthProxy(const std::string& AProxy, std::uint32_t ASchemas, std::uint32_t APremier,
                            TypeInfoAuthHttp& AInfo) override
  {
    // Counted before the refusal below: the call made when the request opens, with no scheme
    // offered yet, is the first of the two that the proxy test expects.
    ++Demandes;
    DerniersSchemas = ASchemas;
    DernierPremier = APremier;
    // Credentials are only known for a proxy that asked for them.
    if (!ConnaitIdentifiants || ASchemas == 0 || AProxy != Proxy) return false;
    // Always answers with Basic, whatever the schemes offered; the test checks separately that
    // Basic was among them and came first.
    AInfo = {SCHEMA_AUTH_BASIC, TypeLoginChiffre::Create(IDENTIFIANT_PROXY), TypeMotDePasseChiffre::Create(MotDePasse)};
    return true;
  }
};

// Supplies an upload block by block and notes the offset it is asked for each time. It has no end
// of its own: the total length given to Executer is what stops the calls.
class TFournisseur : public TInterfacedObject, public virtual TGetDonneesAEnvoyer
{
  KV_CLASSE(TFournisseur, TInterfacedObject)
  KV_INTERFACES(TGetDonneesAEnvoyer)
  std::vector<std::int64_t> Appels;
  TBytes DonneesAEnvoyer(std::int64_t ADejaEnvoyes) override
  {
    Appels.push_back(ADejaEnvoyes);
    // The call is already recorded here, so the first block is filled with 'b' (size 1), the
    // second with 'c', the third with 'd'.
    return TBytes(100000, static_cast<std::uint8_t>('a' + Appels.size()));
  }
};

KV_CLASSE_IMPL(TFournisseur)

// A thread's wait that the test tells when the application stops, as the event loop's
// wait passes its stop to the conditions it tests.
class TAttenteDeTest : public TInterfacedObject, public virtual IAttente
{
  KV_CLASSE(TAttenteDeTest, TInterfacedObject)
  KV_INTERFACES(IAttente, IReveilThread)
  std::atomic<bool> Arret{false};
  // Nothing to do: Attendre polls, so it notices a fulfilled condition at its next turn without
  // being woken.
  void Reveiller(TObject*) override {}
  // Tests the condition about every millisecond and hands it the current value of Arret, which is
  // how a stop set by another thread reaches the request. The time limit is ignored: only the
  // condition ends the wait.
  void Attendre(IConditionFinDAttente* ACondition, std::int64_t) override
  {
    // Not a wait of the test: the stand-in of the wait interface the requests run on.
    while (!ACondition->FinDAttente(Arret.load(), false)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  bool EstEnAttente() override { return false; }
  void* DesactiverFenetres() override { return nullptr; }
  void ReactiverFenetres(void*) override {}
};

KV_CLASSE_IMPL(TAttenteDeTest)

struct TResultat
{
  int Statut = 0;
  std::string Corps;
  std::string Version;
};

// JournalDeTest carries no state of its own, so its lines land here; a test clears the vector
// before installing the function.
std::vector<std::string> g_journal;
void JournalDeTest(const std::string& AMessage) { g_journal.push_back(AMessage); }
}  // namespace

// One nginx (plain HTTP, TLS 1.2 only, TLS 1.3 only) and one tinyproxy with Basic
// authentication for the whole suite.
class ClientHttpIntegration : public ::testing::Test
{
protected:
  // Shared by the whole suite and owned by it: created in SetUpTestSuite, deleted in
  // TearDownTestSuite. They stay null when a program is missing.
  static inline outils::DossierTemporaire* s_dossier = nullptr;
  static inline outils::Processus* s_nginx = nullptr;
  static inline outils::Processus* s_proxy = nullptr;
  static inline std::uint16_t s_http = 0, s_tls12 = 0, s_tls13 = 0, s_portProxy = 0;
  // Tells SetUp what to do: empty means run, a bare program name means skip, and a longer text (a
  // server that did not start, with its output) means fail.
  static inline std::string s_absent;

  static void SetUpTestSuite()
  {
    const std::string nginx = outils::TrouverProgramme("nginx");
    const std::string tinyproxy = outils::TrouverProgramme("tinyproxy");
    if (nginx.empty() || tinyproxy.empty() || !outils::ProgrammePresent("openssl"))
    {
      // Names the first missing program in this order. Returning here leaves the pointers null,
      // which TearDownTestSuite can delete without harm.
      s_absent = nginx.empty() ? "nginx" : tinyproxy.empty() ? "tinyproxy" : "openssl";
      return;
    }
    s_dossier = new outils::DossierTemporaire;
    auto& d = *s_dossier;
    // The clients connect by address, so the certificate must name the IP in subjectAltName. The
    // same file serves as nginx's certificate and as the authority that Session trusts.
    outils::Executer("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
                     "subjectAltName=IP:127.0.0.1 -keyout " + (d / "cle.pem") + " -out " + (d / "cert.pem"));
    std::filesystem::create_directories(d.Chemin() / "www");
    // 4 << 20 is 4,194,304 bytes, served at full speed under /fichiers/ and throttled under
    // /lent/.
    outils::Ecrire(d / "www/gros", outils::Octets(4 << 20, 'x'));
    s_http = outils::PortLibre();
    s_tls12 = outils::PortLibre();
    s_tls13 = outils::PortLibre();
    s_portProxy = outils::PortLibre();
    // One set of locations for the three servers, so a path answers alike in clear and over TLS.
    // /envoi echoes the method and declared length, which lets a test check an upload from the
    // answer. At 1 KiB per second the large file under /lent/ would take more than an hour, so an
    // interruption always finds it under way.
    const std::string emplacements =
        "  location = /ok { return 200 \"bonjour\"; }\n"
        "  location = /vide { return 204; }\n"
        "  location = /ailleurs { return 302 /ok; }\n"
        "  location = /nm { return 304; }\n"
        "  location = /erreur { return 500 \"erreur\"; }\n"
        "  location = /envoi { client_max_body_size 50m; return 200 \"$request_method $content_length\"; }\n"
        "  location /lent/ { alias " + (d / "www/") + "; limit_rate 1k; }\n"
        "  location /fichiers/ { alias " + (d / "www/") + "; }\n";
    const std::string tls = "  ssl_certificate " + (d / "cert.pem") + ";\n  ssl_certificate_key " + (d / "cle.pem") + ";\n";
    // Without daemon or master process, nginx stays the very process started below. Its pid file,
    // logs and temporary paths all point into the suite's directory instead of the system's, and
    // the user line is written only when running as root.
    outils::EcrireTexte(
        d / "nginx.conf",
        "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + (d / "nginx.pid") + ";\nerror_log " +
            (d / "error.log") + ";\n" + (getuid() == 0 ? "user " + outils::UtilisateurCourant() + ";\n" : "") +
            "events { worker_connections 64; }\nhttp {\n access_log off;\n client_body_temp_path " + (d / "corps") +
            ";\n proxy_temp_path " + (d / "p") + ";\n fastcgi_temp_path " + (d / "f") + ";\n uwsgi_temp_path " + (d / "u") +
            ";\n scgi_temp_path " + (d / "s") + ";\n" + " server {\n  listen 127.0.0.1:" + std::to_string(s_http) + ";\n" +
            emplacements + " }\n server {\n  listen 127.0.0.1:" + std::to_string(s_tls12) + " ssl;\n  ssl_protocols TLSv1.2;\n" +
            tls + emplacements + " }\n server {\n  listen 127.0.0.1:" + std::to_string(s_tls13) +
            " ssl;\n  ssl_protocols TLSv1.3;\n" + tls + emplacements + " }\n}\n");
    s_nginx = new outils::Processus({nginx, "-p", d.Chemin().string(), "-e", d / "error.log", "-c", d / "nginx.conf"}, d / "nginx.out");
    outils::EcrireTexte(d / "tinyproxy.conf", "Port " + std::to_string(s_portProxy) +
                                                  "\nListen 127.0.0.1\nTimeout 30\nMaxClients 10\nAllow 127.0.0.1\n"
                                                  "LogLevel Info\nLogFile \"" + (d / "tinyproxy.log") + "\"\nPidFile \"" +
                                                  (d / "tinyproxy.pid") + "\"\nBasicAuth " + IDENTIFIANT_PROXY + " " +
                                                  MOT_DE_PASSE_PROXY + "\n" +
                                                  (getuid() == 0 ? "User " + outils::UtilisateurCourant() + "\n" : ""));
    s_proxy = new outils::Processus({tinyproxy, "-d", "-c", d / "tinyproxy.conf"}, d / "tinyproxy.out");
    // The text differs from the bare names, so SetUp reports a failure instead of a skip. If
    // neither server starts, the proxy's message replaces this one.
    if (!s_nginx->AttendrePorts({s_http, s_tls12, s_tls13})) s_absent = "nginx (démarrage impossible : " + outils::LireTexte(d / "nginx.out") + ")";
    if (!s_proxy->AttendrePorts({s_portProxy})) s_absent = "tinyproxy (démarrage impossible : " + outils::LireTexte(d / "tinyproxy.out") + ")";
  }

  static void TearDownTestSuite()
  {
    // The processes go before the directory that holds their configuration, logs and pages.
    delete s_proxy;
    delete s_nginx;
    delete s_dossier;
    s_proxy = s_nginx = nullptr;
    s_dossier = nullptr;
  }

  void SetUp() override
  {
    if (!s_absent.empty())
    {
      if (s_absent == "nginx" || s_absent == "tinyproxy" || s_absent == "openssl")
        GTEST_SKIP() << "Programme " << s_absent << " absent : test d'intégration HTTP ignoré";
      FAIL() << s_absent;
    }
  }

  // Builds a session that trusts the suite's certificate. It needs the directory to exist, hence a
  // call from a test body, which does not run once SetUp has skipped or failed.
  static std::unique_ptr<TSessionDeTest> Session(TypeInfoCreationSessionClientsHttp AInfo = {})
  {
    AInfo.UserAgent = "KovalinTest/1.0";
    auto s = std::make_unique<TSessionDeTest>(AInfo);
    s->DefinirAutoritesDeConfiance(*s_dossier / "cert.pem");
    return s;
  }

  // Performs one whole request on a new client and returns copies, because the request that holds
  // the answer ends with this function. Failures of the exchange pass through as exceptions.
  static TResultat Obtenir(TSessionClientsHttp& ASession, std::uint16_t APort, bool AHttps, const std::string& AChemin,
                           const std::string& AMethode = "GET")
  {
    TClientHttp client(&ASession, "127.0.0.1", APort);
    TRequeteHttp requete(&client, nullptr, AMethode, AChemin, AHttps, true);
    requete.AffecterTimeOuts(5000, 5000, 10000, 10000);
    requete.Executer({}, "X-Essai: 1\r\n", true);
    return {requete.CodeStatut(), std::string(requete.Reponse().begin(), requete.Reponse().end()),
            requete.ValeurEnTete(ENTETE_VERSION)};
  }
};

TEST_F(ClientHttpIntegration, Tls12Et13)
{
  auto session = Session();
  for (auto port : {s_tls12, s_tls13})
  {
    const TResultat r = Obtenir(*session, port, true, "/ok");
    EXPECT_EQ(r.Statut, 200) << port;
    EXPECT_EQ(r.Corps, "bonjour") << port;
    EXPECT_EQ(r.Version, "HTTP/1.1") << port;
  }
  // One start and one end for each of the two requests above, both made on this session.
  EXPECT_EQ(session->Debuts, 2);
  EXPECT_EQ(session->Fins, 2);

  // A platform without TLS 1.3 cannot reach the 1.3-only server, but still the 1.2 one.
  TypeInfoCreationSessionClientsHttp sans13;
  sans13.SansSupportTls1_3 = true;
  auto s12 = Session(sans13);
  EXPECT_EQ(Obtenir(*s12, s_tls12, true, "/ok").Statut, 200);
  try
  {
    Obtenir(*s12, s_tls13, true, "/ok");
    ADD_FAILURE() << "TLS 1.3 refusé attendu";
  }
  catch (const EExceptionWinhttp& e)
  {
    // A failed version negotiation and the unknown certificate below give the same code, so the
    // message is printed to tell them apart.
    EXPECT_EQ(e.Code(), ERREUR_HTTP_ECHEC_SECURITE) << e.Message();
  }

  // An unknown certificate is refused.
  TSessionClientsHttp inconnue(TypeInfoCreationSessionClientsHttp{});
  // This session is built without the Session helper, so the suite's certificate was never
  // declared to it; the same server has just answered a session that trusts it.
  try
  {
    Obtenir(inconnue, s_tls12, true, "/ok");
    ADD_FAILURE() << "certificat non reconnu accepté";
  }
  catch (const EExceptionWinhttp& e)
  {
    EXPECT_EQ(e.Code(), ERREUR_HTTP_ECHEC_SECURITE) << e.Message();
  }

  // Older TLS versions are logged when a request allows them.
  g_journal.clear();
  DefinirJournalClientHttp(&JournalDeTest);
  TypeInfoCreationSessionClientsHttp anciennes;
  anciennes.AnciennesVersionsTLS = true;
  auto sa = Session(anciennes);
  // The server speaks only TLS 1.2, so the request succeeds with that version: the log line comes
  // from allowing the older ones, not from using them.
  EXPECT_EQ(Obtenir(*sa, s_tls12, true, "/ok").Statut, 200);
  // Removed before the ASSERT, which would leave the test at once and keep the function installed
  // for the tests that follow.
  DefinirJournalClientHttp(nullptr);
  ASSERT_EQ(g_journal.size(), 1u);
  EXPECT_NE(g_journal[0].find("TLS 1.0"), std::string::npos);
}

TEST_F(ClientHttpIntegration, StatutsEtEnvoiEnFlux)
{
  auto session = Session();
  struct Cas
  {
    // The redirect of /ailleurs is followed, so its expected status is the 200 of /ok and not 302.
    // A 304 or a 500 is still an answer: Executer returns normally, and only VerifierStatutSucces
    // throws.
    const char* Chemin;
    int Statut;
    bool Succes;
    const char* Corps;
  } cas[] = {
      {"/ok", 200, true, "bonjour"}, {"/ailleurs", 200, true, "bonjour"}, {"/vide", 204, true, ""}, {"/nm", 304, false, ""}, {"/erreur", 500, false, "erreur"},
  };
  for (const auto& c : cas)
    for (bool https : {false, true})
    {
      TClientHttp client(session.get(), "127.0.0.1", https ? s_tls13 : s_http);
      TRequeteHttp requete(&client, nullptr, "GET", c.Chemin, https, false);
      requete.Executer({}, "", false);
      EXPECT_EQ(requete.CodeStatut(), c.Statut) << c.Chemin;
      EXPECT_EQ(requete.ValeurEnTete(ENTETE_CODE_STATUT), std::to_string(c.Statut)) << c.Chemin;
      EXPECT_EQ(std::string(requete.Reponse().begin(), requete.Reponse().end()), c.Corps) << c.Chemin;
      if (c.Succes)
        EXPECT_NO_THROW(requete.VerifierStatutSucces()) << c.Chemin;
      else
        EXPECT_THROW(requete.VerifierStatutSucces(), EExceptionWinhttp) << c.Chemin;
    }

  // An upload streamed by a supplier, never held whole.
  TRef<TFournisseur> fournisseur(new TFournisseur);
  TClientHttp client(session.get(), "127.0.0.1", s_tls12);
  TRequeteHttp requete(&client, nullptr, "POST", "/envoi", true, false);
  // 300,000 bytes announced, in blocks of 100,000: the supplier must be asked at 0, 100,000 and
  // 200,000, and not again once the total is reached.
  requete.Executer({}, "Content-Type: application/octet-stream", false, 300000, fournisseur.get());
  EXPECT_EQ(requete.CodeStatut(), 200);
  EXPECT_EQ(std::string(requete.Reponse().begin(), requete.Reponse().end()), "POST 300000");
  EXPECT_EQ(fournisseur->Appels, (std::vector<std::int64_t>{0, 100000, 200000}));

  const TBytes donnees(1234, 'z');
  TRequeteHttp put(&client, nullptr, "PUT", "/envoi", true, false);
  put.Executer(donnees, "", false);
  EXPECT_EQ(std::string(put.Reponse().begin(), put.Reponse().end()), "PUT 1234");

  // Nothing listens there.
  TClientHttp ferme(session.get(), "127.0.0.1", outils::PortLibre());
  // With no server there is no status to read, so the failure comes as an exception from Executer
  // itself.
  TRequeteHttp perdue(&ferme, nullptr, "GET", "/", false, false);
  try
  {
    perdue.Executer({}, "", false);
    ADD_FAILURE();
  }
  catch (const EExceptionWinhttp& e)
  {
    EXPECT_EQ(e.Code(), ERREUR_HTTP_CONNEXION_IMPOSSIBLE) << e.Message();
  }
}

// A bounded answer: past the bound the transfer stops with an error and keeps nothing;
// within it, the whole answer.
TEST_F(ClientHttpIntegration, ReponseBornee)
{
  auto session = Session();
  TClientHttp client(session.get(), "127.0.0.1", s_tls13);
  TRequeteHttp trop(&client, nullptr, "GET", "/fichiers/gros", true, true);
  // 1 << 20 is 1,048,576, the figure expected in the message; the file is four times larger.
  trop.LimiterTailleReponse(1 << 20);
  try
  {
    trop.Executer({}, "", false);
    ADD_FAILURE() << "4 MiB read under a 1 MiB bound";
  }
  catch (const EExceptionWinhttp& e)
  {
    EXPECT_NE(e.Message().find("La réponse dépasse 1048576 octets."), std::string::npos) << e.Message();
  }
  EXPECT_TRUE(trop.Reponse().empty());
  // Runs on the client whose previous transfer was cut short, so it also shows that the client
  // remains usable.
  TRequeteHttp assez(&client, nullptr, "GET", "/fichiers/gros", true, true);
  // Exactly the size of the file: an answer that reaches the bound without passing it is accepted.
  assez.LimiterTailleReponse(4 << 20);
  assez.Executer({}, "", false);
  EXPECT_EQ(assez.Reponse().size(), 4u << 20);
}

TEST_F(ClientHttpIntegration, ProxyAvecAuthentificationBasique)
{
  auto session = Session();
  session->Proxy = "127.0.0.1:" + std::to_string(s_portProxy);
  for (bool https : {false, true})
  {
    session->Demandes = 0;
    const TResultat r = Obtenir(*session, https ? s_tls12 : s_http, https, "/ok");
    EXPECT_EQ(r.Statut, 200) << "https " << https;
    EXPECT_EQ(r.Corps, "bonjour") << "https " << https;
    // Asked once when the request opened (nothing offered yet), once after the 407.
    EXPECT_EQ(session->Demandes, 2) << "https " << https;
    EXPECT_TRUE(session->DerniersSchemas & SCHEMA_AUTH_BASIC) << "https " << https;
    EXPECT_EQ(session->DernierPremier, SCHEMA_AUTH_BASIC) << "https " << https;
  }

  // Without credentials the 407 is the answer, not an error, and it carries no credentials.
  session->ConnaitIdentifiants = false;
  for (bool https : {false, true})
  {
    // Over HTTPS the 407 answers the request for a tunnel, before any exchange with nginx, and
    // must still show as the request's status.
    TClientHttp client(session.get(), "127.0.0.1", https ? s_tls12 : s_http);
    TRequeteHttp requete(&client, nullptr, "GET", "/ok", https, false);
    requete.Executer({}, "", true);
    EXPECT_EQ(requete.CodeStatut(), 407) << "https " << https;
    EXPECT_EQ(requete.ValeurEnTete(ENTETE_CODE_STATUT), "407");
    try
    {
      requete.VerifierStatutSucces();
      ADD_FAILURE();
    }
    catch (const EExceptionWinhttp& e)
    {
      EXPECT_EQ(e.Message().find(MOT_DE_PASSE_PROXY), std::string::npos);
    }
  }

  // Wrong credentials: the refusal is the answer (this proxy says 401), after a bounded number of tries.
  session->ConnaitIdentifiants = true;
  session->MotDePasse = "faux";
  session->Demandes = 0;
  const TResultat r = Obtenir(*session, s_http, false, "/ok");
  EXPECT_TRUE(r.Statut == 407 || r.Statut == 401) << r.Statut;
  // At least the call at opening and one after the refusal; the upper bound catches a client that
  // would offer the same wrong password endlessly.
  EXPECT_GE(session->Demandes, 2);
  EXPECT_LE(session->Demandes, 4);
  EXPECT_EQ(outils::LireTexte(*s_dossier / "tinyproxy.log").find(MOT_DE_PASSE_PROXY), std::string::npos);
}

TEST_F(ClientHttpIntegration, SessionParDefautSuitLaConfigurationDuProcessus)
{
  // A session of the default access type goes through the process's default proxy,
  // set while the program runs.
  const TypeInfoProxyHttp origine = TypeInfoProxyHttp::GetConfigProxyParDefaut();
  auto session = Session();
  // Makes the status reveal the route: without credentials the proxy can only refuse, so 407 means
  // through it and 200 means direct.
  session->ConnaitIdentifiants = false;
  TypeInfoProxyHttp::SetConfigProxyParDefaut({ACCES_PROXY_NOMME, "127.0.0.1:" + std::to_string(s_portProxy), ""});
  EXPECT_EQ(Obtenir(*session, s_http, false, "/ok").Statut, 407) << "through the proxy";
  // The same session then goes direct, so the default is not frozen when the session is created.
  TypeInfoProxyHttp::SetConfigProxyParDefaut({ACCES_PROXY_AUCUN, "", ""});
  EXPECT_EQ(Obtenir(*session, s_http, false, "/ok").Statut, 200) << "direct";
  // The setting belongs to the process, so it is put back for the other tests.
  TypeInfoProxyHttp::SetConfigProxyParDefaut(origine);
}

TEST_F(ClientHttpIntegration, Interruption)
{
  // A slow download ends on the request's own interruption, or when the calling
  // thread's wait says the application stops; the session sees the caller's wait.
  struct Cas
  {
    const char* Nom;
    bool ParLAttente;
    const char* Message;
  } cas[] = {
      {"Interrompre", false, "La requête HTTP a été interrompue."},
      {"arrêt de l'application", true, "Arrêt de l'application en cours..."},
  };
  for (const auto& c : cas)
  {
    auto session = Session();
    // Declared before the client and the request, which receive it as a plain pointer, so it is
    // destroyed after them.
    TRef<TAttenteDeTest> attente = NouveauRef<TAttenteDeTest>();
    TClientHttp client(session.get(), "127.0.0.1", s_http);
    TRequeteHttp requete(&client, attente.get(), "GET", "/lent/gros", false, false);
    EXPECT_EQ(session->AttenteRecue, attente.get()) << c.Nom;
    std::atomic<bool> fini{false};
    // Executer blocks the test's thread, so the stop has to come from another one; the 300 ms let
    // the download begin.
    std::thread arret([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (c.ParLAttente)
        attente->Arret = true;
      else
        requete.Interrompre();
      // A request deaf to its wait is stopped all the same, and then fails on its message.
      if (!essai::AttendreQue([&] { return fini.load(); }, 5000)) requete.Interrompre();
    });
    try
    {
      requete.Executer({}, "", false);
      ADD_FAILURE() << c.Nom;
    }
    catch (const EAbort& e)
    {
      // The message proves which way the request ended. If it ignored the wait's stop, the
      // fallback Interrompre would end it with the other text and this comparison would fail.
      EXPECT_EQ(e.Message(), c.Message) << c.Nom;
    }
    // Set before the join, or the helper thread would wait out its 5,000 ms and then interrupt a
    // finished request.
    fini = true;
    // The thread uses the request and the wait by reference, so it must end before they are
    // destroyed at the close of this turn.
    arret.join();
  }
}
}  // namespace client_http_test
