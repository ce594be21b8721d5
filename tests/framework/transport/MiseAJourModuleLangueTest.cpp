/*
 * Sets up a web folder and a local folder, starts nginx on a free port, then runs one refresh per
 * case through MettreAJour. Each case compares the returned flag and the text left in the local
 * file, so a refresh that reports one thing and writes another is caught. The folder, the
 * configuration and the server must exist in that order before the first case runs.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "framework/application/EmpreinteMd5.h"
#include "framework/application/Traduction.h"
#include "OutilsTest.h"
#include "ServeursTest.h"

namespace
{
std::string Minuscules(std::string A)
{
  for (char& c : A) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return A;
}
}  // namespace

// The language module refreshed from an nginx on loopback through the HTTP layer's executor.
TEST(MiseAJourModuleLangue, ConserveRemplaceOuGardeSurInterruption)
{
  const std::string nginx = outils::TrouverProgramme("nginx");
  if (nginx.empty()) GTEST_SKIP() << "Programme nginx absent : test d'intégration HTTP ignoré";
  outils::DossierTemporaire d;
  std::filesystem::create_directories(d.Chemin() / "www");
  std::filesystem::create_directories(d.Chemin() / "local");
  const std::string ancien = "module local", nouveau = "module publié";
  // Both published bodies hold the new text, even for ajour.module, so a needless download there
  // would show up as changed content.
  for (const char* nom : {"ajour.module", "perime.module"}) outils::EcrireTexte(d / ("www/" + std::string(nom)), nouveau);
  // Up to date: the published digest, in lower case, is the local file's.
  outils::EcrireTexte(d / "www/ajour.module.md5", Minuscules(EmpreinteMd5Hexa(ancien)) + "\n");
  // This digest matches neither text: the local file counts as out of date, and the expected
  // result is still the published body.
  outils::EcrireTexte(d / "www/perime.module.md5", EmpreinteMd5Hexa("autre chose"));
  const std::uint16_t port = outils::PortLibre();
  // Staying in the foreground as a single process keeps nginx the very process started here. The
  // temp paths sit in the test's folder, and the user line is written only for root. Status 444
  // makes nginx close the connection without a response, which gives the interrupted case.
  outils::EcrireTexte(d / "nginx.conf",
                      "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + (d / "nginx.pid") + ";\nerror_log " +
                          (d / "error.log") + ";\n" + (getuid() == 0 ? "user " + outils::UtilisateurCourant() + ";\n" : "") +
                          "events { worker_connections 16; }\nhttp {\n access_log off;\n client_body_temp_path " + (d / "c") +
                          ";\n proxy_temp_path " + (d / "p") + ";\n fastcgi_temp_path " + (d / "f") + ";\n uwsgi_temp_path " +
                          (d / "u") + ";\n scgi_temp_path " + (d / "s") + ";\n server {\n  listen 127.0.0.1:" +
                          std::to_string(port) + ";\n  root " + (d / "www") +
                          ";\n  location = /coupe.module { return 444; }\n }\n}\n");
  // Declared after d, so it is destroyed before the folder it works in is removed.
  outils::Processus serveur({nginx, "-p", d.Chemin().string(), "-e", d / "error.log", "-c", d / "nginx.conf"}, d / "nginx.out");
  ASSERT_TRUE(serveur.AttendrePorts({port})) << outils::LireTexte(d / "nginx.out");
  const std::string prefixe = "http://127.0.0.1:" + std::to_string(port) + "/";

  struct TCas
  {
    const char* Nom;
    bool Resultat;
    std::string Attendu;
  };
  for (const TCas& c : {TCas{"ajour.module", true, ancien}, TCas{"perime.module", true, nouveau}, TCas{"coupe.module", false, ancien}})
  {
    const std::string local = d / ("local/" + std::string(c.Nom));
    // Every case starts again from the old text, so "unchanged" means equal to ancien.
    outils::EcrireTexte(local, ancien);
    TModuleDeRessources module(local);
    bool resultat = false;
    try
    {
      resultat = module.MettreAJour(prefixe);
    }
    catch (const std::exception&)
    {
      resultat = false;  // an interrupted transfer raises; the caller drops the refresh
    }
    EXPECT_EQ(resultat, c.Resultat) << c.Nom;
    EXPECT_EQ(outils::LireTexte(local), c.Attendu) << c.Nom;
  }
}
