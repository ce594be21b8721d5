// The error report's POST against real servers on loopback: nginx over TLS, which logs
// what arrives, and tinyproxy asking for Basic credentials.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "framework/core/OptionsKovalin.h"
#include "framework/core/ServicesApplication.h"
#include "framework/errors/RapportErreur.h"
#include "framework/http/SessionsClientsHttp.h"
#include "framework/http/ThreadConfigClientsHttp.h"
#include "tests/framework/transport/ServeursTest.h"
#include "tests/framework/errors/ServeursRapport.h"
#include "tests/support/Attendre.h"

namespace
{
using namespace essai_rapports;

// Reports take their settings from the global OptionsCommunProduits, so the fixture saves that
// part, changes it for the test and puts it back. Tests using it can't share a process in
// parallel.
class EnvoiRapport : public ::testing::Test
{
protected:
  void SetUp() override
  {
    auto& s = ServeursRapport::Instance();
    if (!s.Absent.empty()) GTEST_SKIP() << "Programme " << s.Absent << " absent : envoi des rapports non essayé";
    ASSERT_EQ(s.Echec, "");
    // Copied before the first change below; TearDown() restores this copy.
    FAvant = OptionsCommunProduits.RapportErreurTest;
    OptionsCommunProduits.RapportErreurTest.urlactive = true;
    // No machine proxy, whatever the environment says.
    outils::EcrireTexte(FDossier / "ProxyParDefaut.xcfg",
                        "<?xml version=\"1.0\"?><ProxyParDefaut><GenreConfig>1</GenreConfig></ProxyParDefaut>");
    // Created after the proxy file is written, since it is given the folder that holds it.
    FSessions = NouveauRef<TSessionsClientsHttp>(FDossier.Chemin().string() + "/", "Essai/1.0");
    // The https posts need this: the session is told to accept the test server's certificate.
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
    // Set before the service is created, so that this report goes to AUrl.
    OptionsCommunProduits.RapportErreurTest.url = AUrl;
    TRef<TServiceRapportErreur> r(NouveauRef<TServiceRapportErreur>(
        FSessions.get(), TypeIdentificationRapportErreur{"MIRELTO", "ZORORO", "FR", TypeVersion{1, 2}, "64bit", ""}));
    TypeContenuRapportErreur c;
    c.ClassName = "EEssai";
    c.CauseTechnique = "panne";
    c.Commentaire = ACommentaire;
    // False means the report was refused at once and no request was started, which the plain
    // address case relies on.
    if (!r->Envoyer(c)) return false;
    // The idle services are run from this thread every 20 ms, about 750 times at most, so that
    // work waiting for them can finish. A timeout is recorded as a failure, but Poster() still
    // returns true.
    EXPECT_TRUE(essai::AttendreQue([&] { return !r->GetActif(); }, 15000, [] {
      TServicesApplication::Invoquer(dsiIdle);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    })) << "the request did not end";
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
  // The server's log joins request, content type and body with bars. Only the start of the body is
  // compared here, as the rest varies with the report.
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
  // The credentials are filed under the same host:port text as the proxy set above; another
  // spelling would be another key.
  FSessions->ThreadConfig()->SetInfoAuthProxy("127.0.0.1:" + std::to_string(s.PortProxy), info);
  ASSERT_TRUE(Poster(url, "par le proxy"));
  // The log still holds the first post, hence a different comment text in each: finding this one
  // can't be owed to the direct request.
  journal = s.Journal();
  EXPECT_NE(journal.find("<Commentaire>par le proxy</Commentaire>"), std::string::npos) << journal;
  // An https request passes a proxy through a CONNECT tunnel. The web server's log alone would not
  // tell this post from a direct one.
  EXPECT_NE(s.JournalProxy().find("CONNECT"), std::string::npos) << s.JournalProxy();

  // A plain address leaves nothing, not even towards a server that would take it.
  const std::size_t taille = s.Journal().size();
  EXPECT_FALSE(Poster("http://127.0.0.1:" + std::to_string(s.PortHttp) + "/rapport-erreur.php", "en clair"));
  // Leaves time for a stray request to reach the log before its size is compared.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(s.Journal().size(), taille);
}
