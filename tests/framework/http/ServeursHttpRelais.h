// The servers of the HTTP configuration's integration tests, started once for the
// test program on loopback: nginx (plain and TLS, pages and PAC scripts), tinyproxy
// with Basic authentication, squid offering Basic then Digest (its hosts file names a
// host this machine cannot resolve; requests naming 127.0.0.1 are reset), and a
// listener that accepts connections and never answers.
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/framework/transport/ServeursTest.h"

// One pair of credentials serves both proxies: it is written to tinyproxy's BasicAuth line and to
// squid's two password files. A space in either value would split that line, and a colon in the
// name would break the name:password files.
inline constexpr const char* IdentifiantProxyEssai = "moi";
inline constexpr const char* MotDePasseProxyEssai = "secret";
inline constexpr const char* HoteIntrouvable = "introuvable.essai";

class ServeursHttpRelais
{
public:
  // The first call builds the object and blocks until the servers have been waited for. Later
  // calls return the same one, which lives until the program exits.
  static ServeursHttpRelais& Instance()
  {
    static ServeursHttpRelais s;
    return s;
  }
  // Empty when every server runs; else why the integration tests are skipped.
  const std::string& Absent() const { return FAbsent; }

  // All stay 0 when a program is missing, because the constructor returns before choosing ports.
  // PortFerme is chosen like the others but given to no server, so it serves as a port where
  // nothing from this class listens.
  std::uint16_t PortHttp = 0, PortTls = 0, PortTinyproxy = 0, PortSquid = 0, PortMuet = 0, PortFerme = 0;
  std::string Proxy(std::uint16_t APort) const { return "127.0.0.1:" + std::to_string(APort); }
  std::string Url(const std::string& AChemin) const { return "http://127.0.0.1:" + std::to_string(PortHttp) + AChemin; }
  std::string UrlTls(const std::string& AChemin) const
  {
    return "https://127.0.0.1:" + std::to_string(PortTls) + AChemin;
  }
  // The certificate is self-signed, so a client that verifies UrlTls needs this same file as its
  // trusted root.
  std::string Certificat() const { return FDossier / "cert.pem"; }

private:
  // The order matters: certificate and ports first, then the files that quote them, then the
  // processes. The waits come last, so the servers start up side by side.
  ServeursHttpRelais()
  {
    const std::string nginx = outils::TrouverProgramme("nginx");
    const std::string tinyproxy = outils::TrouverProgramme("tinyproxy");
    const std::string squid = outils::TrouverProgramme("squid");
    if (nginx.empty() || tinyproxy.empty() || squid.empty() || !outils::ProgrammePresent("openssl"))
    {
      // Stores the bare name of the first missing program, which the macro below compares exactly
      // in order to skip. With tinyproxy and squid both missing, the value is "tinyproxy".
      FAbsent = nginx.empty() ? "nginx" : tinyproxy.empty() ? "tinyproxy" : squid.empty() ? "squid" : "openssl";
      return;
    }
    auto& d = FDossier;
    // squid drops to its own account: it must read its files.
    ::chmod(d.Chemin().c_str(), 0755);
    // The URLs name an address, so the certificate carries it as an IP subjectAltName. -nodes
    // leaves the key without a passphrase, which nginx could not ask for here.
    outils::Executer("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
                     "subjectAltName=IP:127.0.0.1 -keyout " + (d / "cle.pem") + " -out " + (d / "cert.pem"));
    // Ports are chosen before any file is written because the PAC scripts and the server
    // configurations embed them.
    PortHttp = outils::PortLibre();
    PortTls = outils::PortLibre();
    PortTinyproxy = outils::PortLibre();
    PortSquid = outils::PortLibre();
    PortFerme = outils::PortLibre();
    std::filesystem::create_directories(d.Chemin() / "www");
    auto pac = [&](const std::string& ANom, const std::string& ACorps) {
      outils::EcrireTexte(d / ("www/" + ANom), "function FindProxyForURL(url, host) {\n" + ACorps + "\n}\n");
    };
    pac("deux.pac", "return \"PROXY a:1; PROXY b:2\";");
    pac("direct.pac", "return \"DIRECT\";");
    // Evaluating this script never ends, so whoever runs it needs a limit of its own.
    pac("boucle.pac", "while (true) {}");
    pac("tinyproxy.pac", "return \"PROXY " + Proxy(PortTinyproxy) + "; DIRECT\";");
    pac("squid.pac", "if (host == \"" + std::string(HoteIntrouvable) + "\") return \"PROXY " + Proxy(PortSquid) +
                         "\";\nreturn \"DIRECT\";");
    // Both server blocks include these locations, so a path works the same over HTTP and TLS.
    // Through the alias, /pac/deux.pac reads www/deux.pac.
    const std::string emplacements =
        "  location = /ok { return 200 \"bonjour\"; }\n"
        "  location = /absent { return 404; }\n"
        "  location /pac/ { alias " + (d / "www/") + "; default_type application/x-ns-proxy-autoconfig; }\n";
    // The temporary paths and the pid file all sit in the test folder, so an ordinary account can
    // run nginx without touching the system's directories.
    outils::EcrireTexte(
        d / "nginx.conf",
        "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + (d / "nginx.pid") + ";\nerror_log " +
            (d / "error.log") + ";\n" + (getuid() == 0 ? "user root;\n" : "") +
            "events { worker_connections 64; }\nhttp {\n access_log off;\n client_body_temp_path " + (d / "corps") +
            ";\n proxy_temp_path " + (d / "p") + ";\n fastcgi_temp_path " + (d / "f") + ";\n uwsgi_temp_path " +
            (d / "u") + ";\n scgi_temp_path " + (d / "s") + ";\n server {\n  listen 127.0.0.1:" +
            std::to_string(PortHttp) + ";\n  server_name _;\n" + emplacements + " }\n server {\n  listen 127.0.0.1:" +
            std::to_string(PortTls) + " ssl;\n  ssl_certificate " + (d / "cert.pem") + ";\n  ssl_certificate_key " +
            (d / "cle.pem") + ";\n" + emplacements + " }\n}\n");
    // -e sets the error log before the configuration is read; without it nginx first tries its
    // built-in log path.
    FNginx = std::make_unique<outils::Processus>(
        std::vector<std::string>{nginx, "-p", d.Chemin().string(), "-e", d / "error.log", "-c", d / "nginx.conf"},
        d / "nginx.out");
    outils::EcrireTexte(d / "tinyproxy.conf",
                        "Port " + std::to_string(PortTinyproxy) +
                            "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\nLogLevel Info\nLogFile \"" +
                            (d / "tinyproxy.log") + "\"\nPidFile \"" + (d / "tinyproxy.pid") + "\"\nBasicAuth " +
                            IdentifiantProxyEssai + " " + MotDePasseProxyEssai + "\n" +
                            (getuid() == 0 ? "User root\nGroup root\n" : ""));
    // -d keeps tinyproxy in the foreground, so the Processus object holds the server itself and
    // not a parent that has already exited. Squid's -N does the same below.
    FTinyproxy = std::make_unique<outils::Processus>(
        std::vector<std::string>{tinyproxy, "-d", "-c", d / "tinyproxy.conf"}, d / "tinyproxy.out");
    // The digest helper needs the password in clear, here "moi:secret", while the basic helper
    // reads an apr1 hash.
    outils::EcrireTexte(d / "digest.pw", std::string(IdentifiantProxyEssai) + ":" + MotDePasseProxyEssai + "\n");
    outils::EcrireTexte(d / "basic.pw", std::string(IdentifiantProxyEssai) + ":" +
                                            outils::Executer(std::string("openssl passwd -apr1 ") + MotDePasseProxyEssai));
    outils::EcrireTexte(d / "hosts", std::string("127.0.0.1 ") + HoteIntrouvable + "\n");
    for (const char* f : {"digest.pw", "basic.pw", "hosts"}) ::chmod((d / f).c_str(), 0644);
    outils::EcrireTexte(d / "squid.conf",
                        "http_port 127.0.0.1:" + std::to_string(PortSquid) + "\npid_filename " + (d / "squid.pid") +
                            "\ncache_log /dev/null\naccess_log none\npinger_enable off\ncache deny all\ncoredump_dir " +
                            d.Chemin().string() + "\nhosts_file " + (d / "hosts") +
                            "\nshutdown_lifetime 0 seconds\n"
                            "auth_param basic program /usr/lib/squid/basic_ncsa_auth " + (d / "basic.pw") +
                            "\nauth_param basic realm essai\n"
                            "auth_param digest program /usr/lib/squid/digest_file_auth " + (d / "digest.pw") +
                            "\nauth_param digest realm essai\n"
                            "acl directe dstdomain 127.0.0.1\ndeny_info TCP_RESET directe\nhttp_access deny directe\n"
                            "acl auth proxy_auth REQUIRED\nhttp_access allow localhost auth\nhttp_access deny all\n");
    FSquid = std::make_unique<outils::Processus>(std::vector<std::string>{squid, "-N", "-f", d / "squid.conf"},
                                                 d / "squid.out");
    // Accepts through its backlog and never answers.
    FMuet = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port is left at 0, so the kernel picks a free one at bind and getsockname reads it back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    ::bind(FMuet, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(FMuet, 16);
    ::getsockname(FMuet, reinterpret_cast<sockaddr*>(&a), &l);
    PortMuet = ntohs(a.sin_port);
    // A failed start stores "nginx : " and the program's output, which matches none of the macro's
    // bare names and so fails the test instead of skipping it. If several servers fail, the last
    // message stays.
    if (!FNginx->AttendrePorts({PortHttp, PortTls})) FAbsent = "nginx : " + outils::LireTexte(d / "nginx.out");
    if (!FTinyproxy->AttendrePorts({PortTinyproxy})) FAbsent = "tinyproxy : " + outils::LireTexte(d / "tinyproxy.out");
    if (!FSquid->AttendrePorts({PortSquid})) FAbsent = "squid : " + outils::LireTexte(d / "squid.out");
  }
  ~ServeursHttpRelais()
  {
    // FMuet is still -1 when the constructor returned early.
    if (FMuet >= 0) ::close(FMuet);
  }

  // Declared first, so destroyed last: the process objects go before the folder that holds their
  // files.
  outils::DossierTemporaire FDossier;
  std::unique_ptr<outils::Processus> FNginx, FTinyproxy, FSquid;
  int FMuet = -1;
  std::string FAbsent;
};

// Skips when a server program is missing; fails when one could not start.
#define KV_SERVEURS_HTTP_REQUIS()                                                           \
  do                                                                                        \
  {                                                                                         \
    const std::string& absent = ServeursHttpRelais::Instance().Absent();                    \
    if (absent == "nginx" || absent == "tinyproxy" || absent == "squid" || absent == "openssl") \
      GTEST_SKIP() << "Programme " << absent << " absent : test d'intégration ignoré";       \
    ASSERT_EQ(absent, "");                                                                  \
  } while (false)
