// The error report's POST against real servers on loopback: nginx over TLS, which logs
// what arrives, and tinyproxy asking for Basic credentials.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "framework/core/OptionsKovalin.h"
#include "framework/core/ServicesApplication.h"
#include "relay/errors/RapportErreur.h"
#include "relay/http/SessionsClientsHttp.h"
#include "relay/http/ThreadConfigClientsHttp.h"
#include "tests/framework/transport/ServeursTest.h"

namespace
{
// Written into tinyproxy's BasicAuth line and given again to the client by the test, so both sides
// read the same pair.
constexpr const char* IDENTIFIANT = "rapporteur";
constexpr const char* MOT_DE_PASSE = "secret-essai";

// One set of servers shared by the tests of this process. The constructor writes the certificate
// and both configurations, starts the two processes and waits for their ports. It records a
// problem in Absent or Echec instead of asserting, since GoogleTest's fatal assertions can't be
// used in a constructor; the fixture's SetUp turns the first into a skip and the second into a
// failure.
class ServeursRapport
{
public:
  static ServeursRapport& Instance()
  {
    // Built on the first call and kept until the process exits, so later tests reuse the running
    // servers.
    static ServeursRapport s;
    return s;
  }
  // The missing program, or why a server did not start; empty when all run.
  std::string Absent, Echec;
  // They stay 0 when a program is missing, because the constructor returns before choosing them.
  std::uint16_t PortHttp = 0, PortTls = 0, PortProxy = 0;
  std::string Journal() const { return outils::LireTexte(FDossier / "rapports.log"); }
  std::string JournalProxy() const { return outils::LireTexte(FDossier / "tinyproxy.log"); }
  std::string Certificat() const { return FDossier / "cert.pem"; }
  // Declared before the two processes, hence destroyed after them: their configurations and logs
  // live in this folder.
  outils::DossierTemporaire FDossier;

private:
  ServeursRapport()
  {
    const std::string nginx = outils::TrouverProgramme("nginx");
    const std::string tinyproxy = outils::TrouverProgramme("tinyproxy");
    // Names only the first one missing, in the order nginx, tinyproxy, openssl.
    Absent = nginx.empty() ? "nginx" : tinyproxy.empty() ? "tinyproxy" : !outils::ProgrammePresent("openssl") ? "openssl" : "";
    if (!Absent.empty()) return;
    auto& d = FDossier;
    outils::Executer("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
                     "subjectAltName=IP:127.0.0.1 -keyout " + (d / "cle.pem") + " -out " + (d / "cert.pem") + " 2>/dev/null");
    // All three ports are chosen before any configuration is written: nginx's contains the first
    // two, and tinyproxy's needs the TLS port for its ConnectPort.
    PortHttp = outils::PortLibre();
    PortTls = outils::PortLibre();
    PortProxy = outils::PortLibre();
    // The TLS side hands the report to a plain page so that its body is read and logged.
    const std::string rapport = "  location = /rapport-erreur.php { access_log " + (d / "rapports.log") +
                                " rapport; proxy_pass http://127.0.0.1:" + std::to_string(PortHttp) + "/ok; }\n";
    // Without daemon or master, nginx stays a single foreground process that the Processus object
    // can hold. $request_body is only filled when the body is read into memory, hence the
    // proxy_pass and the 64k buffer. escape=none keeps the XML's quotes as sent, where the default
    // would log each as \x22 and the test's search would miss. The report's location is in both
    // servers, so a report sent in clear would be logged too.
    outils::EcrireTexte(
        d / "nginx.conf",
        "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + (d / "nginx.pid") + ";\nerror_log " +
            (d / "error.log") + ";\n" + (getuid() == 0 ? "user root;\n" : "") +
            "events { worker_connections 64; }\nhttp {\n access_log off;\n client_body_temp_path " + (d / "corps") +
            ";\n proxy_temp_path " + (d / "p") + ";\n fastcgi_temp_path " + (d / "f") + ";\n uwsgi_temp_path " +
            (d / "u") + ";\n scgi_temp_path " + (d / "s") + ";\n client_body_buffer_size 64k;\n" +
            " log_format rapport escape=none '$request_method $uri|$content_type|$request_body';\n" +
            " server {\n  listen 127.0.0.1:" + std::to_string(PortHttp) + ";\n  location = /ok { return 200 \"ok\"; }\n" +
            rapport + " }\n server {\n  listen 127.0.0.1:" + std::to_string(PortTls) + " ssl;\n  ssl_certificate " +
            (d / "cert.pem") + ";\n  ssl_certificate_key " + (d / "cle.pem") + ";\n" + rapport + " }\n}\n");
    FNginx = std::make_unique<outils::Processus>(
        std::vector<std::string>{nginx, "-p", d.Chemin().string(), "-e", d / "error.log", "-c", d / "nginx.conf"},
        d / "nginx.out");
    // ConnectPort limits tunnels to nginx's TLS port.
    outils::EcrireTexte(d / "tinyproxy.conf",
                        "Port " + std::to_string(PortProxy) +
                            "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\nLogLevel Info\nLogFile \"" +
                            (d / "tinyproxy.log") + "\"\nPidFile \"" + (d / "tinyproxy.pid") + "\"\nBasicAuth " +
                            IDENTIFIANT + " " + MOT_DE_PASSE + "\nConnectPort " + std::to_string(PortTls) + "\n" +
                            (getuid() == 0 ? "User root\nGroup root\n" : ""));
    // The -d option keeps tinyproxy in the foreground, as "daemon off" does for nginx.
    FTinyproxy = std::make_unique<outils::Processus>(
        std::vector<std::string>{tinyproxy, "-d", "-c", d / "tinyproxy.conf"}, d / "tinyproxy.out");
    // The second message is appended, so a failure of both servers shows both outputs.
    if (!FNginx->AttendrePorts({PortHttp, PortTls})) Echec = "nginx : " + outils::LireTexte(d / "nginx.out");
    if (!FTinyproxy->AttendrePorts({PortProxy})) Echec += "tinyproxy : " + outils::LireTexte(d / "tinyproxy.out");
  }

  std::unique_ptr<outils::Processus> FNginx, FTinyproxy;
};

class EnvoiRapport : public ::testing::Test
{
protected:
  void SetUp() override
  {
    auto& s = ServeursRapport::Instance();
    if (!s.Absent.empty()) GTEST_SKIP() << "Programme " << s.Absent << " absent : envoi des rapports non essayé";
    ASSERT_EQ(s.Echec, "");
    // These options are global to the process: the whole structure is kept before urlactive, and
    // later url, are changed.
    FAvant = OptionsCommunProduits.RapportErreurTest;
    OptionsCommunProduits.RapportErreurTest.urlactive = true;
    // No machine proxy, whatever the environment says.
    outils::EcrireTexte(FDossier / "ProxyParDefaut.xcfg",
                        "<?xml version=\"1.0\"?><ProxyParDefaut><GenreConfig>1</GenreConfig></ProxyParDefaut>");
    FSessions = NouveauRef<TSessionsClientsHttp>(FDossier.Chemin().string() + "/", "Essai/1.0");
    // The certificate is self-signed, so it serves as its own authority.
    FSessions->DefinirAutoritesDeConfiance(s.Certificat());
  }
  void TearDown() override
  {
    FSessions = nullptr;
    OptionsCommunProduits.RapportErreurTest = FAvant;
  }

  // Posts one report to AUrl and runs the idle services until its thread has ended (15 s at most).
  bool Poster(const std::string& AUrl, const std::string& ACommentaire)
  {
    // The address goes through the global options; Envoyer receives only the report's content.
    OptionsCommunProduits.RapportErreurTest.url = AUrl;
    TRef<TServiceRapportErreur> r(NouveauRef<TServiceRapportErreur>(
        FSessions.get(), TypeIdentificationRapportErreur{"MIRELTO", "ZORORO", "FR", TypeVersion{1, 2}, "64bit", ""}));
    TypeContenuRapportErreur c;
    c.ClassName = "EEssai";
    c.CauseTechnique = "panne";
    c.Commentaire = ACommentaire;
    // A refusal comes back at once, with no request to wait for; the plain address at the end of
    // the test relies on it.
    if (!r->Envoyer(c)) return false;
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (r->GetActif() && std::chrono::steady_clock::now() < fin)
    {
      TServicesApplication::Invoquer(dsiIdle);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(r->GetActif()) << "the request did not end";
    // True means the report was accepted for sending, not that it arrived: callers check nginx's
    // log. After a timeout it is still true, but the expectation above has already failed the
    // test.
    return true;
  }

  outils::DossierTemporaire FDossier;
  TRef<TSessionsClientsHttp> FSessions;
  decltype(OptionsCommunProduits.RapportErreurTest) FAvant;
};
}  // namespace

TEST_F(EnvoiRapport, PostArrivesDirectAndThroughTheProxy)
{
  auto& s = ServeursRapport::Instance();
  const std::string url = "https://127.0.0.1:" + std::to_string(s.PortTls) + "/rapport-erreur.php";
  // Follows the log_format rapport: method and path, then content type, then the start of the
  // body, separated by bars.
  const std::string attendu = "POST /rapport-erreur.php|application/xml; charset=\"utf-8\"|<?xml version=\"1.0\" "
                              "encoding=\"UTF-8\"?><RapportErreur version=\"1.0\">";
  ASSERT_TRUE(Poster(url, "direct"));
  std::string journal = s.Journal();
  EXPECT_NE(journal.find(attendu), std::string::npos) << journal;
  EXPECT_NE(journal.find("<Commentaire>direct</Commentaire>"), std::string::npos) << journal;

  FSessions->SetProxyHttpsKovalin("127.0.0.1:" + std::to_string(s.PortProxy));
  FSessions->SetGenreConfigProxy(gcpConfigKovalin);
  TypeInfoAuthHttp info;
  info.Schema = SCHEMA_AUTH_BASIC;
  info.Identifiant = TypeLoginChiffre::Create(IDENTIFIANT);
  info.MotDePasse = TypeMotDePasseChiffre::Create(MOT_DE_PASSE);
  FSessions->ThreadConfig()->SetInfoAuthProxy("127.0.0.1:" + std::to_string(s.PortProxy), info);
  ASSERT_TRUE(Poster(url, "par le proxy"));
  // The log keeps growing, so the first report is still in it; the different comment tells the
  // second one apart.
  journal = s.Journal();
  EXPECT_NE(journal.find("<Commentaire>par le proxy</Commentaire>"), std::string::npos) << journal;
  // nginx's log looks the same for a direct post; only the proxy's own log shows that the report
  // went through a tunnel.
  EXPECT_NE(s.JournalProxy().find("CONNECT"), std::string::npos) << s.JournalProxy();

  // A plain address leaves nothing, not even towards a server that would take it.
  const std::size_t taille = s.Journal().size();
  EXPECT_FALSE(Poster("http://127.0.0.1:" + std::to_string(s.PortHttp) + "/rapport-erreur.php", "en clair"));
  // Leaves time for a stray request to reach the log before its size is compared.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(s.Journal().size(), taille);
}
