#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <future>
#include <thread>

#include "framework/core/AttenteBloquante.h"
#include "framework/http/BailsDhcp.h"
#include "framework/http/Type_ConfigClientsHttp.h"
#include "framework/mail/DetectionProxy.h"
#include "framework/mail/TraitementRechercheParamProxyNavigateurs.h"
#include "framework/mail/TraitementWpad.h"
#include "tests/framework/mail/ServeurBoucleEssai.h"
#include "tests/support/Attendre.h"

namespace
{
namespace fs = std::filesystem;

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
    FDossier = fs::temp_directory_path() / ("detection-proxy-" + std::to_string(::getpid()));
    fs::create_directories(FDossier / "home");
    fs::create_directories(FDossier / "bails");
    fs::create_directories(FDossier / "config");
    if (const char* h = std::getenv("HOME")) FHome = h;
    ::setenv("HOME", (FDossier / "home").c_str(), 1);
    DefinirDossiersBailsDhcp({(FDossier / "bails").string()});
    TThreadWpad::DefinirResolveur([](const std::string&) { return false; });
    TThreadWpad::DefinirNomMachine([] { return std::string("poste.ecole.test"); });
    // The sessions' default proxies are read once from the same variables: read before
    // the tests change them.
    TypeInfoProxyHttp::GetConfigProxyParDefaut();
    for (const char* v : Variables)
    {
      if (const char* x = std::getenv(v)) FVariables[v] = x;
      ::unsetenv(v);
    }
  }
  void TearDown() override
  {
    for (const char* v : Variables)
      if (auto i = FVariables.find(v); i != FVariables.end())
        ::setenv(v, i->second.c_str(), 1);
      else
        ::unsetenv(v);
    TThreadWpad::DefinirResolveur(nullptr);
    TThreadWpad::DefinirNomMachine(nullptr);
    DefinirDossiersBailsDhcp(DossiersBailsDhcpParDefaut());
    if (FHome.empty())
      ::unsetenv("HOME");
    else
      ::setenv("HOME", FHome.c_str(), 1);
    std::error_code e;
    fs::remove_all(FDossier, e);
  }
  void EcrireFichier(const fs::path& AChemin, const std::string& ATexte)
  {
    fs::create_directories(AChemin.parent_path());
    std::ofstream(AChemin) << ATexte;
  }
  // Waits (10 s at most) until the condition holds on the sessions' refreshed copy.
  ::testing::AssertionResult Attendre(TSessionsClientsHttp& ASessions, const std::function<bool()>& ACondition)
  {
    return essai::AttendreQue(
        [&] {
          ASessions.VerifierChangementConfig(false);
          return ACondition();
        },
        10000);
  }
  static bool Contient(const TypeTabChaines& ATab, const std::string& A)
  {
    return std::find(ATab.begin(), ATab.end(), A) != ATab.end();
  }

  static constexpr const char* Variables[] = {"http_proxy", "https_proxy", "no_proxy",
                                               "HTTP_PROXY", "HTTPS_PROXY", "NO_PROXY"};
  fs::path FDossier;
  std::string FHome;
  std::map<std::string, std::string> FVariables;
};

// Runs a WPAD treatment to its end on a record of its own.
void TraiterJusquAuBout(TTraitementWpad& ATraitement, TypeConfigClientsHttp& AConfig)
{
  EXPECT_TRUE(essai::AttendreQue(
      [&] {
        if (!ATraitement.EstAcheve()) ATraitement.Traiter(AConfig);
        return ATraitement.EstAcheve();
      },
      10000, 5));
}
}  // namespace

TEST(ParamProxyFirefox, LectureDesPreferences)
{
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
    return [&demandes, ATrouve](const std::string& ANom) {
      demandes.push_back(ANom);
      return ATrouve;
    };
  };
  EXPECT_EQ(UrlWpadDns("poste.ecole.test", resolveur(true)), "http://wpad.ecole.test/wpad.dat");
  EXPECT_EQ(UrlWpadDns("poste.ecole.test", resolveur(false)), "");
  EXPECT_EQ(UrlWpadDns("poste", resolveur(true)), "");
  EXPECT_EQ(UrlWpadDns("poste.", resolveur(true)), "");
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
  ASSERT_TRUE(Attendre(*s, [&] { return Contient(s->TabUrlConfigProxiesConnues(), "http://autre.ecole.test/wpad.dat"); }));
  EXPECT_EQ(s->UrlConfigProxies(), "http://wpad.ecole.test/wpad.dat");
}

TEST(ParamProxyNavigateurs, VariablesDeLaSession)
{
  const struct
  {
    const char* nom;
    std::string http, https, exceptions;
    std::vector<std::string> proxies, attendues;
  } cas[] = {
      {"adresses complètes", "http://proxy.ecole.test:3128/", "http://proxy.ecole.test:3129", "",
       {"proxy.ecole.test:3128", "proxy.ecole.test:3129"}, {}},
      {"identifiants jamais gardés", "http://moi:secret@p.test:8080/", "https://a@b@s.test", "", {"p.test:8080", "s.test"},
       {}},
      {"sans schéma, HTTPS seul", "", "s.test:443", "", {"s.test:443"}, {}},
      {"exceptions séparées par des virgules et des blancs, vides écartées", "", "",
       "localhost,.ecole.test, 10.0.0.0/8,,  a b", {}, {"localhost", ".ecole.test", "10.0.0.0/8", "a", "b"}},
      {"valeur avec saut de ligne refusée", "http://p\n.test:1", "", "x\ny", {}, {}},
      {"rien", "", "", "", {}, {}},
  };
  for (const auto& c : cas)
  {
    const TypeParamProxyNavigateur p = LireParamProxyEnvironnement(c.http, c.https, c.exceptions);
    EXPECT_TRUE(p.UrlsConfig.empty()) << c.nom;
    EXPECT_EQ(p.Proxies, c.proxies) << c.nom;
    EXPECT_EQ(p.Exceptions, c.attendues) << c.nom;
  }
}

// The session's variables first, then each readable profile; an unreadable one is skipped.
TEST_F(DetectionProxy, RechercheNavigateursDansLOrdre)
{
  ::setenv("https_proxy", "http://jean:motdepasse@env.ecole.test:3128/", 1);
  ::setenv("NO_PROXY", "intranet.ecole.test", 1);
  const fs::path profils = FDossier / "home" / ".mozilla" / "firefox";
  EcrireFichier(profils / "a.default" / "prefs.js",
                Pref("network.proxy.http", "ff.ecole.test") + Pref("network.proxy.http_port", "8080", false) +
                    Pref("network.proxy.no_proxies_on", "localhost"));
  fs::create_directories(profils / "b.illisible" / "prefs.js");  // a folder where the file should be
  EcrireFichier(profils / "c.autre" / "prefs.js", Pref("network.proxy.autoconfig_url", "http://pac.ecole.test/p.pac"));

  TRef<TTraitementRechercheParamProxyNavigateurs> t = NouveauRef<TTraitementRechercheParamProxyNavigateurs>();
  TypeConfigClientsHttp config;
  t->Traiter(config);
  EXPECT_TRUE(t->EstAcheve());
  EXPECT_EQ(config.TabProxiesConnus(), (TypeTabChaines{"env.ecole.test:3128", "ff.ecole.test:8080"}));
  EXPECT_EQ(config.TabExceptionsProxiesConnues(), (TypeTabChaines{"intranet.ecole.test", "localhost"}));
  EXPECT_EQ(config.TabUrlConfigProxiesConnues(), (TypeTabChaines{"http://pac.ecole.test/p.pac"}));
  EXPECT_TRUE(config.UrlConfigProxies().empty()) << "a browser's address is only offered";
}

// Each target on its own record: what is found, and where it goes.
TEST_F(DetectionProxy, WpadParCible)
{
  const std::string bail = "lease {\n  interface \"eth0\";\n  option wpad \"http://bail.ecole.test/wpad.dat\";\n"
                           "  expire 4 2100/01/01 00:00:00;\n}\n";
  const struct
  {
    const char* nom;
    std::int32_t cible;
    bool avecBail;
    std::string machine;
    bool resolu;
    std::string enUsage, attenduEnUsage;
    TypeTabChaines attenduesConnues;
  } cas[] = {
      {"DNS trouvé, aucune adresse en usage", CIBLE_WPAD_DNS, false, "poste.ecole.test", true, "",
       "http://wpad.ecole.test/wpad.dat", {"http://wpad.ecole.test/wpad.dat"}},
      {"DNS trouvé, une adresse déjà en usage", CIBLE_WPAD_DNS, false, "poste.ecole.test", true, "http://a.test/p.pac",
       "http://a.test/p.pac", {"http://a.test/p.pac", "http://wpad.ecole.test/wpad.dat"}},
      {"nom wpad inconnu", CIBLE_WPAD_DNS, true, "poste.ecole.test", false, "", "", {}},
      {"machine sans domaine", CIBLE_WPAD_DNS, false, "poste", true, "", "", {}},
      {"bail DHCP", CIBLE_WPAD_DHCP, true, "poste", false, "", "http://bail.ecole.test/wpad.dat",
       {"http://bail.ecole.test/wpad.dat"}},
      {"sans bail DHCP", CIBLE_WPAD_DHCP, false, "poste.ecole.test", true, "", "", {}},
  };
  for (const auto& c : cas)
  {
    std::error_code e;
    fs::remove(FDossier / "bails" / "dhclient.eth0.leases", e);
    if (c.avecBail) EcrireFichier(FDossier / "bails" / "dhclient.eth0.leases", bail);
    std::vector<std::string> demandes;
    std::mutex verrou;
    TThreadWpad::DefinirNomMachine([&c] { return c.machine; });
    TThreadWpad::DefinirResolveur([&](const std::string& ANom) {
      std::lock_guard v(verrou);
      demandes.push_back(ANom);
      return c.resolu;
    });
    TRef<TSessionsClientsHttp> s = NouveauRef<TSessionsClientsHttp>((FDossier / "config").string() + "/", "Essai/1.0");
    TRef<TTraitementWpad> t = NouveauRef<TTraitementWpad>(nullptr, s->ThreadConfig(), c.cible);
    TypeConfigClientsHttp config;
    config.SetUrlConfigProxies(c.enUsage);
    TraiterJusquAuBout(*t, config);
    ASSERT_TRUE(t->EstAcheve()) << c.nom;
    EXPECT_EQ(config.UrlConfigProxies(), c.attenduEnUsage) << c.nom;
    EXPECT_EQ(config.TabUrlConfigProxiesConnues(), c.attenduesConnues) << c.nom;
    std::lock_guard v(verrou);
    if (c.cible == CIBLE_WPAD_DHCP || c.machine.find('.') == std::string::npos)
      EXPECT_TRUE(demandes.empty()) << c.nom << ": no name is asked";
    else
      EXPECT_EQ(demandes, (std::vector<std::string>{"wpad.ecole.test"})) << c.nom;
  }
}

// A pending detection files nothing; the treatment's end waits for it.
TEST_F(DetectionProxy, WpadAttendSaDetection)
{
  std::promise<void> liberation;
  std::shared_future<void> libre = liberation.get_future().share();
  std::atomic<bool> finie{false};
  TThreadWpad::DefinirResolveur([libre, &finie](const std::string&) {
    libre.wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    finie = true;
    return true;
  });
  TRef<TSessionsClientsHttp> s = NouveauRef<TSessionsClientsHttp>((FDossier / "config").string() + "/", "Essai/1.0");
  {
    TRef<TTraitementWpad> t = NouveauRef<TTraitementWpad>(nullptr, s->ThreadConfig(), CIBLE_WPAD_DNS);
    TypeConfigClientsHttp config;
    t->Traiter(config);
    EXPECT_FALSE(t->EstAcheve());
    EXPECT_TRUE(config.UrlConfigProxies().empty());
    liberation.set_value();
  }
  // The last reference went while the resolver still slept.
  EXPECT_TRUE(finie.load());
}

// The address a detection finds leads to the script it names: served here on loopback
// (as a DHCP lease names it), evaluated by the sessions' PAC evaluator.
TEST_F(DetectionProxy, AdresseDetecteeVersScriptPac)
{
  TServeurBoucleEssai serveur([](const std::string& ARequete) {
    if (ARequete.rfind("GET /wpad.dat ", 0) != 0) return ReponseHttp("404 Not Found", "");
    return ReponseHttp("200 OK", "function FindProxyForURL(url, host) { return \"PROXY pac.ecole.test:3128; DIRECT\"; }",
                       "Content-Type: application/x-ns-proxy-autoconfig\r\n");
  });
  const std::string url = "http://" + serveur.Adresse() + "/wpad.dat";
  EcrireFichier(FDossier / "bails" / "dhclient.eth0.leases",
                "lease {\n  interface \"eth0\";\n  option wpad \"" + url + "\";\n  expire 4 2100/01/01 00:00:00;\n}\n");
  TRef<TSessionsClientsHttp> s = NouveauRef<TSessionsClientsHttp>((FDossier / "config").string() + "/", "Essai/1.0");
  RelancerDetectionProxy(*s);
  ASSERT_TRUE(Attendre(*s, [&] { return s->UrlConfigProxies() == url; })) << s->UrlConfigProxies();

  TRef<IAttente> attente(NouveauRef<TAttenteBloquante>(false).get());
  TRef<TTraitementAutoProxy> t = NouveauRef<TTraitementAutoProxy>(attente.get(), s->ThreadConfig(), s->SessionSelonConfig(),
                                                                  s->UrlConfigProxies(), "http://site.ecole.test/");
  AttendreTraitementConfigClientsHttp(attente.get(), s->ThreadConfig(), t.get());
  EXPECT_TRUE(t->Succes()) << t->Traces();
  EXPECT_EQ(t->Proxy(), "pac.ecole.test:3128");
  EXPECT_FALSE(serveur.Requetes().empty());
}
