/*
 * Runs the configuration thread on a temporary folder and checks how callers' copies, the thread's
 * own state and the files stay in step. A caller first fills its copy with
 * VerifierChangementConfig, then passes it to each setter, which applies the change only if that
 * copy is current. Files are written after the setter returns, so the tests poll for their
 * content. The clock is injected, so the check period can elapse without waiting.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "framework/core/Exceptions.h"
#include "framework/http/ThreadConfigClientsHttp.h"
#include "tests/framework/transport/OutilsTest.h"
#include "tests/support/Attendre.h"

namespace
{
// Polls ACondition for at most 5 s.
::testing::AssertionResult AttendreQue(const std::function<bool()>& ACondition) { return essai::AttendreQue(ACondition, 5000, 20); }
}  // namespace

class ThreadConfigClientsHttp : public ::testing::Test
{
protected:
  // Clock and periods are set before Start, so the thread does not begin with other values. The
  // call returns once initialisation is over, and the folder is kept between calls, which lets a
  // test restart on the same files.
  void Demarrer(std::int64_t AAttente = 10000)
  {
    FThread = std::make_unique<TThreadConfigClientsHttp>(FDossier.Chemin().string() + "/", "Essai/1.0");
    FThread->DefinirHorloge([this] { return FHorloge.load(); });
    FThread->DefinirPeriodes(AAttente, 50000);
    FThread->Start();
    FThread->AttendreFinInitialisation();
  }
  void TearDown() override
  {
    // Null when a test never called Demarrer.
    if (!FThread) return;
    FThread->DemanderArret();
    FThread->WaitFor();
  }
  std::string Fichier() const { return FDossier / NomFichierConfigClientsHttp; }
  std::string Contenu() const { return outils::LireTexte(Fichier()); }

  outils::DossierTemporaire FDossier;
  // Atomic because the thread's clock function can read it while the test moves it forward.
  std::atomic<std::int64_t> FHorloge{1000};
  // Declared last, so destroyed first, while the folder and the clock it uses still exist.
  std::unique_ptr<TThreadConfigClientsHttp> FThread;
};

TEST_F(ThreadConfigClientsHttp, CopiePerimeeRefusee)
{
  Demarrer();
  TypeConfigClientsHttp a, b;
  FThread->VerifierChangementConfig(a, false);
  FThread->VerifierChangementConfig(b, false);
  EXPECT_TRUE(FThread->SetProxyHttpKovalin("a:1", a));
  EXPECT_EQ(a.ProxyHttpKovalin(), "a:1");
  // b is stale: true, b refreshed, the change not applied.
  EXPECT_TRUE(FThread->SetProxyHttpKovalin("b:2", b));
  EXPECT_EQ(b.ProxyHttpKovalin(), "a:1");
  TypeConfigClientsHttp c;
  FThread->VerifierChangementConfig(c, false);
  EXPECT_EQ(c.ProxyHttpKovalin(), "a:1");
  // Equal revisions show that the refused write did not count as a change.
  EXPECT_EQ(c.Revision(), a.Revision());
  EXPECT_TRUE(c.GetTabProxiesAvecInfoAuth().empty());
}

TEST_F(ThreadConfigClientsHttp, ValeurInchangeeRienEcrit)
{
  Demarrer();
  TypeConfigClientsHttp a;
  FThread->VerifierChangementConfig(a, false);
  ASSERT_TRUE(FThread->SetProxyHttpKovalin("a:1", a));
  // The reference state must be taken after the first write has landed, or that write itself would
  // look like an unwanted one.
  ASSERT_TRUE(AttendreQue([&] { return Contenu().find("a:1") != std::string::npos; }));
  struct stat avant{};
  ::stat(Fichier().c_str(), &avant);
  EXPECT_EQ(avant.st_mode & 0777, 0600u) << "credentials stay owner-only";
  // Surrounding spaces are dropped before comparing, so " a:1 " equals the stored "a:1" and
  // nothing changes.
  EXPECT_FALSE(FThread->SetProxyHttpKovalin(" a:1 ", a));
  EXPECT_FALSE(FThread->SetTabExceptionsProxiesKovalin({}, a));
  // Leaves time for a wrongly triggered write to show up.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  struct stat apres{};
  ::stat(Fichier().c_str(), &apres);
  EXPECT_EQ(apres.st_mtim.tv_sec, avant.st_mtim.tv_sec);
  EXPECT_EQ(apres.st_mtim.tv_nsec, avant.st_mtim.tv_nsec);
  // The inode would also reveal a file replaced by a new one.
  EXPECT_EQ(apres.st_ino, avant.st_ino);
}

TEST_F(ThreadConfigClientsHttp, BarreRefuseeDansUnNomDeServeur)
{
  Demarrer();
  TypeConfigClientsHttp a;
  FThread->VerifierChangementConfig(a, false);
  FThread->AjouterProxyConnu("p:1", a);
  // Taken after p:1 is added, so the rename below has an entry to act on and any later change
  // would move the revision.
  const std::int32_t revision = a.Revision();
  struct TCas
  {
    const char* Nom;
    std::function<void()> Appel;
  } cas[] = {
      {"rename proxy", [&] { FThread->RenommerProxyConnu("p:1", "x/y", a); }},
      {"add proxy", [&] { FThread->AjouterProxyConnu("http://x", a); }},
      {"add exception", [&] { FThread->AjouterExceptionProxiesConnue("a/b", a); }},
      {"rename exception", [&] { FThread->RenommerExceptionProxiesConnue("localhost", "a/b", a); }},
  };
  for (const auto& c : cas)
  {
    try
    {
      c.Appel();
      ADD_FAILURE() << c.Nom;
    }
    catch (const Exception& e)
    {
      EXPECT_STREQ(e.what(), "Un nom de serveur ne doit pas contenir le caractère \"/\"") << c.Nom;
    }
  }
  // False means the copy is still current: none of the four refused calls altered the
  // configuration.
  EXPECT_FALSE(FThread->VerifierChangementConfig(a, false));
  EXPECT_EQ(a.Revision(), revision);
  EXPECT_TRUE(FThread->AjouterUrlTest("https://test/page", a)) << "addresses are not checked";
}

TEST_F(ThreadConfigClientsHttp, ModificationExterneRelueEtNettoyee)
{
  Demarrer();
  TypeConfigClientsHttp a;
  FThread->VerifierChangementConfig(a, false);
  ASSERT_TRUE(FThread->AjouterProxyConnu("a:1", a));
  ASSERT_TRUE(AttendreQue([&] { return Contenu().find("<Proxy>a:1</Proxy>") != std::string::npos; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // another modification time
  int statut = -1;
  // One edit adds a name with a slash and a valid one, so the test sees the first dropped without
  // losing the second.
  outils::Executer("sed -i 's|<Proxy>a:1</Proxy>|<Proxy>a:1</Proxy><Proxy>mauvais/nom</Proxy><Proxy>b:2</Proxy>|' " +
                       Fichier(),
                   &statut);
  ASSERT_EQ(statut, 0);
  EXPECT_TRUE(AttendreQue([&] {
    // The check sits inside the polled condition because the copy changes only when this call
    // refreshes it.
    FThread->VerifierChangementConfig(a, false);
    return IndiceDansTab(a.TabProxiesConnus(), "b:2") >= 0;
  })) << "the edit is read again";
  EXPECT_LT(IndiceDansTab(a.TabProxiesConnus(), "mauvais/nom"), 0);
  EXPECT_TRUE(AttendreQue([&] {
    const std::string c = Contenu();
    return c.find("b:2") != std::string::npos && c.find("mauvais/nom") == std::string::npos;
  })) << "and the file rewritten without the name holding a slash";
  struct stat s{};
  ::stat(Fichier().c_str(), &s);
  EXPECT_EQ(s.st_mode & 0777, 0600u);
}

TEST_F(ThreadConfigClientsHttp, ProxyParDefautSuiviAChaqueVerification)
{
  Demarrer(50);
  TypeConfigClientsHttp a;
  FThread->VerifierChangementConfig(a, false);
  outils::EcrireTexte(FDossier / "ProxyParDefaut.xcfg",
                      "<?xml version=\"1.0\"?><ProxyParDefaut><GenreConfig>3</GenreConfig>"
                      "<ServeurProxy>machine:3128</ServeurProxy><PasDeProxyPour>interne</PasDeProxyPour></ProxyParDefaut>");
  // Real time passes but FHorloge stays at 1000, so the period measured on that clock has not
  // elapsed.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  FThread->VerifierChangementConfig(a, false);
  EXPECT_EQ(a.ProxyHttpSysteme(), "") << "not before the check period";
  // Moves the clock from 1000 to 51000, exactly the 50000 period given in Demarrer.
  FHorloge += 50000;
  EXPECT_TRUE(AttendreQue([&] {
    FThread->VerifierChangementConfig(a, false);
    return a.ProxyHttpSysteme() == "machine:3128";
  }));
  // A server written without a scheme applies to both HTTP and HTTPS.
  EXPECT_EQ(a.ProxyHttpsSysteme(), "machine:3128");
  EXPECT_EQ(a.TabExceptionsProxiesSysteme(), (TypeTabChaines{"interne"}));
  EXPECT_FALSE(a.ProxyConnuModifiable("machine:3128"));
}

TEST_F(ThreadConfigClientsHttp, ConfigurationInitialeEtRelecture)
{
  Demarrer();
  TypeConfigClientsHttp a;
  FThread->VerifierChangementConfig(a, false);
  EXPECT_EQ(a.UserAgent(), "Essai/1.0");
  EXPECT_EQ(a.TabExceptionsProxiesConnues().size(), 3u);
  for (const char* e : {"127.0.0.1", "<local>", "localhost"}) EXPECT_GE(IndiceDansTab(a.TabExceptionsProxiesConnues(), e), 0) << e;
  EXPECT_EQ(a.TabUrlTest().size(), 2u);
  EXPECT_EQ(a.GenreConfigProxy(), gcpConfigSysteme);
  TypeInfoAuthHttp info;
  info.Schema = SCHEMA_AUTH_BASIC;
  info.Identifiant = TypeLoginChiffre::Create("moi");
  info.MotDePasse = TypeMotDePasseChiffre::Create("secret");
  // This call takes no configuration copy, so it cannot refresh a, which falls one change behind.
  FThread->SetInfoAuthProxy("p:1", info);
  EXPECT_TRUE(FThread->SetGenreConfigProxy(gcpWpad, a)) << "stale after the credentials: refreshed";
  EXPECT_EQ(a.GenreConfigProxy(), gcpConfigSysteme);
  EXPECT_TRUE(FThread->SetGenreConfigProxy(gcpWpad, a));
  ASSERT_TRUE(AttendreQue([&] { return Contenu().find("gcpWpad") != std::string::npos; }));
  // The password must not appear in clear in the file.
  EXPECT_EQ(Contenu().find("secret"), std::string::npos);
  FThread->DemanderArret();
  FThread->WaitFor();
  // Released before Demarrer, which builds the new object before replacing the old one. The values
  // read next can then come only from what was saved in the folder.
  FThread.reset();

  Demarrer();
  TypeConfigClientsHttp b;
  FThread->VerifierChangementConfig(b, false);
  EXPECT_EQ(b.GenreConfigProxy(), gcpWpad);
  EXPECT_EQ(FThread->GetTabProxiesAvecInfoAuth(), (TypeTabChaines{"p:1"}));
  std::uint32_t retenu = 0;
  TypeInfoAuthHttp lu;
  ASSERT_TRUE(FThread->TryGetInfoAuthProxy("p:1", SCHEMA_AUTH_BASIC, SCHEMA_AUTH_BASIC, retenu, lu));
  EXPECT_EQ(lu.MotDePasse.Valeur(), "secret");
}

TEST_F(ThreadConfigClientsHttp, ConfigPropreCopieeVersLaMachine)
{
  // The machine's configuration is shared by the whole process, so the original is kept and put
  // back at the end for the tests that follow.
  const TypeInfoProxyHttp origine = TypeInfoProxyHttp::GetConfigProxyParDefaut();
  Demarrer();
  TypeConfigClientsHttp a;
  FThread->VerifierChangementConfig(a, false);
  // Each applied call also refreshes a, so the next one starts from a current copy and is not
  // refused.
  FThread->SetProxyHttpKovalin("h:1", a);
  FThread->SetProxyHttpsKovalin("s:2", a);
  FThread->SetTabExceptionsProxiesKovalin({"interne"}, a);
  FThread->SetGenreConfigProxy(gcpConfigKovalin, a);
  EXPECT_TRUE(FThread->CopierConfigKovalinVersConfigSysteme(a));
  EXPECT_EQ(a.GenreConfigProxy(), gcpConfigSysteme);
  EXPECT_EQ(a.ProxyHttpSysteme(), "h:1");
  EXPECT_EQ(a.ProxyHttpsSysteme(), "s:2");
  EXPECT_EQ(a.TabExceptionsProxiesSysteme(), (TypeTabChaines{"interne"}));
  EXPECT_FALSE(a.ProxyConnuModifiable("h:1")) << "now the machine's";
  struct stat s{};
  ASSERT_EQ(::stat((FDossier / "ProxyParDefaut.xcfg").c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 0777, 0644u) << "everyone reads it, only its owner writes it";
  const TypeInfoProxyHttp machine = TypeInfoProxyHttp::GetConfigProxyParDefaut();
  // Two different servers are joined in one text with a scheme before each, unlike the bare
  // "machine:3128" form that covers both.
  EXPECT_EQ(machine.ServeurProxy, "http=h:1;https=s:2");
  EXPECT_EQ(machine.PasDeProxyPour, "interne");
  TypeInfoProxyHttp::SetConfigProxyParDefaut(origine);
}
