// nginx over TLS on loopback, which logs each report it receives, and tinyproxy asking
// for Basic credentials in front of it; started once per test program.
#pragma once

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/framework/transport/ServeursTest.h"

namespace essai_rapports
{
// Written into the proxy's configuration below; a client has to present the same pair to get
// through.
constexpr const char* IDENTIFIANT = "rapporteur";
constexpr const char* MOT_DE_PASSE = "secret-essai";

// The constructor does all the work and reports through two strings. Check Absent first: when it
// is set nothing was started, the ports are 0 and Echec is empty as well.
class ServeursRapport
{
public:
  static ServeursRapport& Instance()
  {
    // Built at the first call and kept until the program ends, so the tests share the same servers
    // and logs.
    static ServeursRapport s;
    return s;
  }
  // The missing program, or why a server did not start; empty when all run.
  std::string Absent, Echec;
  std::uint16_t PortHttp = 0, PortTls = 0, PortProxy = 0;
  // Reads the file again at each call, and the log covers all reports since the start, not those
  // of one test.
  std::string Journal() const { return outils::LireTexte(FDossier / "rapports.log"); }
  std::string JournalProxy() const { return outils::LireTexte(FDossier / "tinyproxy.log"); }
  std::string Certificat() const { return FDossier / "cert.pem"; }
  // Declared before the two processes, so it is destroyed after them.
  outils::DossierTemporaire FDossier;

private:
  ServeursRapport()
  {
    const std::string nginx = outils::TrouverProgramme("nginx");
    const std::string tinyproxy = outils::TrouverProgramme("tinyproxy");
    // Names only the first program missing.
    Absent = nginx.empty() ? "nginx" : tinyproxy.empty() ? "tinyproxy" : !outils::ProgrammePresent("openssl") ? "openssl" : "";
    if (!Absent.empty()) return;
    auto& d = FDossier;
    // Self-signed, with the address as a subjectAltName, since clients check an IP address against
    // that entry.
    outils::Executer("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
                     "subjectAltName=IP:127.0.0.1 -keyout " + (d / "cle.pem") + " -out " + (d / "cert.pem") + " 2>/dev/null");
    // Chosen before the configurations are written, as both contain port numbers.
    PortHttp = outils::PortLibre();
    PortTls = outils::PortLibre();
    PortProxy = outils::PortLibre();
    // The TLS side hands the report to a plain page so that its body is read and logged.
    const std::string rapport = "  location = /rapport-erreur.php { access_log " + (d / "rapports.log") +
                                " rapport; proxy_pass http://127.0.0.1:" + std::to_string(PortHttp) + "/ok; }\n";
    // One foreground process, with its temporary paths inside the directory so that no system path
    // has to be writable. The 64k buffer keeps the body in memory, where $request_body can be
    // logged, and escape=none leaves it unaltered. The report location is in both servers, so a
    // report sent in clear would be logged too.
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
    // The error log is also given on the command line, since nginx opens one before it reads its
    // configuration.
    FNginx = std::make_unique<outils::Processus>(
        std::vector<std::string>{nginx, "-p", d.Chemin().string(), "-e", d / "error.log", "-c", d / "nginx.conf"},
        d / "nginx.out");
    // ConnectPort limits tunnels to the TLS port.
    outils::EcrireTexte(d / "tinyproxy.conf",
                        "Port " + std::to_string(PortProxy) +
                            "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\nLogLevel Info\nLogFile \"" +
                            (d / "tinyproxy.log") + "\"\nPidFile \"" + (d / "tinyproxy.pid") + "\"\nBasicAuth " +
                            IDENTIFIANT + " " + MOT_DE_PASSE + "\nConnectPort " + std::to_string(PortTls) + "\n" +
                            (getuid() == 0 ? "User root\nGroup root\n" : ""));
    FTinyproxy = std::make_unique<outils::Processus>(
        std::vector<std::string>{tinyproxy, "-d", "-c", d / "tinyproxy.conf"}, d / "tinyproxy.out");
    // Both servers are checked, and the second message is appended, so a double failure shows both
    // outputs.
    if (!FNginx->AttendrePorts({PortHttp, PortTls})) Echec = "nginx : " + outils::LireTexte(d / "nginx.out");
    if (!FTinyproxy->AttendrePorts({PortProxy})) Echec += "tinyproxy : " + outils::LireTexte(d / "tinyproxy.out");
  }

  std::unique_ptr<outils::Processus> FNginx, FTinyproxy;
};
}  // namespace essai_rapports
