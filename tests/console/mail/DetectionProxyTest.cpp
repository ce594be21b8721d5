/*
 * Checks the search for proxy settings at three levels: parsing of browser preference text,
 * derivation of a WPAD address from a host name, and a full detection fed by files on disk. The
 * fixture redirects HOME, the DHCP lease folders and the DNS resolver, which belong to the whole
 * process, so this has to happen before a detection starts and be undone after it. Detection works
 * on another thread; the last test therefore starts it and polls the sessions' refreshed copy
 * instead of reading results at once.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "console/mail/DetectionProxy.h"
#include "console/mail/TraitementRechercheParamProxyNavigateurs.h"
#include "console/mail/TraitementWpad.h"
#include "framework/http/BailsDhcp.h"

namespace
{
namespace fs = std::filesystem;

// ATexte false leaves the value bare, as ports need: "3128" gives
// user_pref("network.proxy.http_port", 3128); and a newline. Nothing is escaped, which is how the
// table below gets a value broken over two lines.
std::string Pref(const std::string& ACle, const std::string& AValeur, bool ATexte = true)
{
  return "user_pref(\"" + ACle + "\", " + (ATexte ? "\"" + AValeur + "\"" : AValeur) + ");\n";
}

// A test's own home, DHCP leases and configuration folder; the process's are put back.
class DetectionProxy : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The process id keeps parallel runs apart. Tests of one process share this path, so TearDown
    // has to empty it between them.
    FDossier = fs::temp_directory_path() / ("detection-proxy-" + std::to_string(::getpid()));
    fs::create_directories(FDossier / "home");
    fs::create_directories(FDossier / "bails");
    fs::create_directories(FDossier / "config");
    // Copied before the setenv below, because getenv's pointer may become invalid once the
    // variable changes. FHome stays empty when HOME was not set, and TearDown then unsets it.
    if (const char* h = std::getenv("HOME")) FHome = h;
    ::setenv("HOME", (FDossier / "home").c_str(), 1);
    DefinirDossiersBailsDhcp({(FDossier / "bails").string()});
    // With a resolver that finds no name, the DNS search yields nothing and the results don't
    // depend on the machine's network.
    TThreadWpad::DefinirResolveur([](const std::string&) { return false; });
  }
  void TearDown() override
  {
    TThreadWpad::DefinirResolveur(nullptr);
    DefinirDossiersBailsDhcp(DossiersBailsDhcpParDefaut());
    if (FHome.empty())
      ::unsetenv("HOME");
    else
      ::setenv("HOME", FHome.c_str(), 1);
    // The error_code overload of remove_all reports a failure without throwing out of the
    // clean-up.
    std::error_code e;
    fs::remove_all(FDossier, e);
  }
  void EcrireFichier(const fs::path& AChemin, const std::string& ATexte)
  {
    // An ofstream does not create missing folders. The temporary stream below closes at the end of
    // its statement, so the text is on disk before a detection starts.
    fs::create_directories(AChemin.parent_path());
    std::ofstream(AChemin) << ATexte;
  }
  // Waits (10 s at most) until the condition holds on the sessions' refreshed copy.
  bool Attendre(TSessionsClientsHttp& ASessions, const std::function<bool()>& ACondition)
  {
    for (int i = 0; i < 1000; ++i)
    {
      ASessions.VerifierChangementConfig(false);
      if (ACondition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  static bool Contient(const TypeTabChaines& ATab, const std::string& A)
  {
    return std::find(ATab.begin(), ATab.end(), A) != ATab.end();
  }

  fs::path FDossier;
  std::string FHome;
};
}  // namespace

TEST(ParamProxyFirefox, LectureDesPreferences)
{
  // Each row gives preference text and the three lists expected from it. A proxy host without its
  // port is dropped, while a complete SSL entry beside it is kept: p.test alone and s.test with
  // port 1 give only "s.test:1". Exceptions are cut at commas and nowhere else, so "a.test,
  // b.test,,c" gives four pieces.
  const struct
  {
    const char* nom;
    std::string prefs;
    std::vector<std::string> urls, proxies, exceptions;
  } cas[] = {
      {"complet, dans l'ordre du fichier",
       Pref("network.proxy.autoconfig_url", "http://pac.ecole.test/p.pac") + Pref("network.proxy.http", "proxy.ecole.test") +
           Pref("network.proxy.http_port", "3128", false) + Pref("network.proxy.no_proxies_on", "localhost,.ecole.test") +
           Pref("network.proxy.ssl", "ssl.ecole.test") + Pref("network.proxy.ssl_port", "8443", false) +
           Pref("network.proxy.type", "1", false),
       {"http://pac.ecole.test/p.pac"}, {"proxy.ecole.test:3128", "ssl.ecole.test:8443"}, {"localhost", ".ecole.test"}},
      {"proxy SSL sans proxy HTTP", Pref("network.proxy.ssl", "ssl.test") + Pref("network.proxy.ssl_port", "443", false), {},
       {"ssl.test:443"}, {}},
      {"port HTTP absent", Pref("network.proxy.http", "p.test") + Pref("network.proxy.ssl", "s.test") +
           Pref("network.proxy.ssl_port", "1", false), {}, {"s.test:1"}, {}},
      {"exceptions séparées par une virgule et un blanc, pièces vides gardées",
       Pref("network.proxy.no_proxies_on", "a.test, b.test,,c"), {}, {}, {"a.test", " b.test", "", "c"}},
      {"valeur sur deux lignes refusée", Pref("network.proxy.autoconfig_url", "http://a\nb"), {}, {}, {}},
      {"rien", "// Mozilla User Preferences\n", {}, {}, {}},
      {"ouverture sans fermeture", "user_pref(\"network.proxy.http\", \"p.test", {}, {}, {}},
  };
  for (const auto& c : cas)
  {
    const TypeParamProxyNavigateur p = LireParamProxyFirefox(c.prefs);
    EXPECT_EQ(p.UrlsConfig, c.urls) << c.nom;
    EXPECT_EQ(p.Proxies, c.proxies) << c.nom;
    EXPECT_EQ(p.Exceptions, c.exceptions) << c.nom;
  }
}

TEST(ParamProxyFirefox, AdresseWpadParDns)
{
  std::vector<std::string> demandes;
  const auto resolveur = [&](bool ATrouve) {
    // ATrouve is captured by value because the parameter is gone once the outer lambda returns;
    // demandes outlives both and is shared by reference.
    return [&demandes, ATrouve](const std::string& ANom) {
      demandes.push_back(ANom);
      return ATrouve;
    };
  };
  // The first label is replaced: poste.ecole.test asks for wpad.ecole.test. A name with nothing
  // after its first label gives an empty address.
  EXPECT_EQ(UrlWpadDns("poste.ecole.test", resolveur(true)), "http://wpad.ecole.test/wpad.dat");
  EXPECT_EQ(UrlWpadDns("poste.ecole.test", resolveur(false)), "");
  EXPECT_EQ(UrlWpadDns("poste", resolveur(true)), "");
  EXPECT_EQ(UrlWpadDns("poste.", resolveur(true)), "");
  // Two requests for four calls: "poste" and "poste." never reached the resolver, although it
  // would have answered yes.
  EXPECT_EQ(demandes, (std::vector<std::string>{"wpad.ecole.test", "wpad.ecole.test"}));
}

// The three searches, in order, run on the sessions' configuration thread: the browsers'
// profile in the test's home, then the DHCP lease's address, then DNS.
TEST_F(DetectionProxy, TroisTraitementsDansLOrdre)
{
  TRef<TSessionsClientsHttp> s = NouveauRef<TSessionsClientsHttp>((FDossier / "config").string() + "/", "Essai/1.0");
  const auto t = CreerTraitementsDetectionProxy(s->ThreadConfig());
  ASSERT_EQ(t.size(), 3u);
  EXPECT_TRUE(dynamic_cast<TTraitementRechercheParamProxyNavigateurs*>(t[0].get()));
  auto* dhcp = dynamic_cast<TTraitementWpad*>(t[1].get());
  auto* dns = dynamic_cast<TTraitementWpad*>(t[2].get());
  ASSERT_TRUE(dhcp && dns);
  EXPECT_EQ(dhcp->Cible(), CIBLE_WPAD_DHCP);
  EXPECT_EQ(dns->Cible(), CIBLE_WPAD_DNS);
}

TEST_F(DetectionProxy, ProfilEtBailDansLaConfiguration)
{
  EcrireFichier(FDossier / "home" / ".mozilla" / "firefox" / "ab12.default" / "prefs.js",
                Pref("network.proxy.autoconfig_url", "http://pac.ecole.test/p.pac") +
                    Pref("network.proxy.http", "proxy.ecole.test") + Pref("network.proxy.http_port", "3128", false) +
                    Pref("network.proxy.no_proxies_on", "intranet.ecole.test"));
  // A profile folder without prefs.js is skipped.
  fs::create_directories(FDossier / "home" / ".mozilla" / "firefox" / "vide.default");
  EcrireFichier(FDossier / "bails" / "dhclient.eth0.leases",
                "lease {\n  interface \"eth0\";\n  option wpad \"http://wpad.ecole.test/wpad.dat\";\n"
                "  expire 4 2100/01/01 00:00:00;\n}\n");
  TRef<TSessionsClientsHttp> s = NouveauRef<TSessionsClientsHttp>((FDossier / "config").string() + "/", "Essai/1.0");
  RelancerDetectionProxy(*s);
  // Waits for both results, since the address in use comes from the lease and the proxy from the
  // profile, found by separate searches.
  ASSERT_TRUE(Attendre(*s, [&] { return !s->UrlConfigProxies().empty() && Contient(s->TabProxiesConnus(), "proxy.ecole.test:3128"); }));
  // The lease's address is the one in use; the profile's is only known.
  EXPECT_EQ(s->UrlConfigProxies(), "http://wpad.ecole.test/wpad.dat");
  EXPECT_TRUE(Contient(s->TabUrlConfigProxiesConnues(), "http://pac.ecole.test/p.pac"));
  EXPECT_TRUE(Contient(s->TabUrlConfigProxiesConnues(), "http://wpad.ecole.test/wpad.dat"));
  EXPECT_TRUE(Contient(s->TabExceptionsProxiesConnues(), "intranet.ecole.test"));

  // An address already in use stays: a new detection only adds a known one.
  std::filesystem::remove(FDossier / "bails" / "dhclient.eth0.leases");
  EcrireFichier(FDossier / "bails" / "dhclient.eth1.leases",
                "lease {\n  interface \"eth1\";\n  option wpad \"http://autre.ecole.test/wpad.dat\";\n"
                "  expire 4 2100/01/01 00:00:00;\n}\n");
  RelancerDetectionProxy(*s);
  // The address in use is expected not to change, so only the list of known ones can show that the
  // second detection has been taken into account.
  ASSERT_TRUE(Attendre(*s, [&] { return Contient(s->TabUrlConfigProxiesConnues(), "http://autre.ecole.test/wpad.dat"); }));
  EXPECT_EQ(s->UrlConfigProxies(), "http://wpad.ecole.test/wpad.dat");
}
