// The HTTP configuration against real servers on loopback: PAC scripts from nginx,
// tinyproxy (Basic), squid (Basic and Digest), a server that never answers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ServeursHttpRelais.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/http/BailsDhcp.h"
#include "framework/http/EvaluateurPac.h"
#include "framework/http/SessionsClientsHttp.h"
#include "framework/http/TestConfigClientsHttp.h"
#include "tests/support/Attendre.h"

namespace
{
using Horloge = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system time cannot disturb the limits checked
// below. The result is in fractional seconds: 1500 ms gives 1.5.
double Secondes(Horloge::time_point ADebut)
{
  return std::chrono::duration<double>(Horloge::now() - ADebut).count();
}

// The login is the same in every record; only the scheme and the password vary. Passing "faux"
// therefore gives the usual login with a wrong password, and leaving the argument out gives the
// password the proxies accept.
TypeInfoAuthHttp IdentifiantsEssai(std::uint32_t ASchema, const char* AMotDePasse = MotDePasseProxyEssai)
{
  TypeInfoAuthHttp r;
  r.Schema = ASchema;
  r.Identifiant = TypeLoginChiffre::Create(IdentifiantProxyEssai);
  r.MotDePasse = TypeMotDePasseChiffre::Create(AMotDePasse);
  return r;
}

// Same port and page as "/ok", but under a host name that the tests expect to fail directly and to
// work through squid. A success on this address thus proves that the request went through the
// proxy.
std::string UrlIntrouvable()
{
  return "http://" + std::string(HoteIntrouvable) + ":" + std::to_string(ServeursHttpRelais::Instance().PortHttp) + "/ok";
}
}  // namespace

// A program with a user: asked once for each proxy's credentials.
class TSessionsAvecUtilisateur : public TSessionsClientsHttp
{
  KV_CLASSE(TSessionsAvecUtilisateur, TSessionsClientsHttp)
  using TSessionsClientsHttp::TSessionsClientsHttp;
  // Stands in for the dialogue with the user: it answers at once and returns true to say that
  // credentials were given. The scheme is left at 0, so the record itself names none.
  bool DemanderInfoAuthProxy(const std::string& AProxy, TypeInfoAuthHttp& AInfoAuth) override
  {
    Demandes.push_back(AProxy);
    AInfoAuth = IdentifiantsEssai(0);
    return true;
  }
  // One entry per call, repeats included, so comparing it with a one-element list checks both
  // which proxy was asked for and that it was asked once.
  std::vector<std::string> Demandes;
};
KV_CLASSE_IMPL(TSessionsAvecUtilisateur)

class IntegrationHttp : public ::testing::Test
{
protected:
  // The order matters: the configuration file, the built-in test page and the lease folder are all
  // in place before the holder is created on that folder. The time limits and lease folders are
  // static settings that outlive the test, hence their reset in TearDown.
  void SetUp() override
  {
    KV_SERVEURS_HTTP_REQUIS();
    auto& s = ServeursHttpRelais::Instance();
    // No machine proxy, whatever the environment says.
    outils::EcrireTexte(FDossier / "ProxyParDefaut.xcfg",
                        "<?xml version=\"1.0\"?><ProxyParDefaut><GenreConfig>1</GenreConfig></ProxyParDefaut>");
    TypeConfigClientsHttp::DefinirUrlTestIntegree(s.UrlTls("/ok"));
    TThreadTestElemConfigClientsHttp::DefinirAutoritesDeConfiance(s.Certificat());
    TThreadAutoProxy::DefinirDelaiTelechargement(10000);
    TEvaluateurPac::DefinirDelaiMaximal(10000);
    // Discovery reads the test's leases, never the machine's.
    std::filesystem::create_directories(FDossier.Chemin() / "bails");
    DefinirDossiersBailsDhcp({FDossier / "bails"});
    FSessions = NouveauRef<TSessionsClientsHttp>(FDossier.Chemin().string() + "/", "Essai/1.0");
    FSessions->DefinirAutoritesDeConfiance(s.Certificat());
    // Only the pages of these tests: the default public ones are out of reach here.
    TypeTabChaines defaut = FSessions->TabUrlTestPlusBuiltIn();
    // The first entry is the built-in page set above; taking it out of the copy spares it from the
    // deletion. The holder is left with that single page, which is why adding three addresses
    // later makes four.
    defaut.erase(defaut.begin());
    FSessions->SupprimerTabUrlTest(defaut);
  }
  void TearDown() override
  {
    // Released first, while the limits and lease folders are still those of the test. A test that
    // has already dropped its holder leaves a null reference here, and setting it to null again
    // changes nothing.
    FSessions = nullptr;
    TThreadAutoProxy::DefinirDelaiTelechargement(10000);
    TEvaluateurPac::DefinirDelaiMaximal(10000);
    DefinirDossiersBailsDhcp(DossiersBailsDhcpParDefaut());
  }

  // An auto-proxy resolution on the holder's thread, waited for.
  TRef<TTraitementAutoProxy> Resoudre(const std::string& AUrlConfig, const std::string& AUrl)
  {
    // An empty AUrlConfig asks for discovery (the lease, then the DNS name) instead of a named
    // script. The temporary reference lives until the end of this statement, long enough for
    // attente to take its own hold.
    TRef<IAttente> attente(NouveauRef<TAttenteBloquante>(false).get());
    TRef<TTraitementAutoProxy> t = NouveauRef<TTraitementAutoProxy>(attente.get(), FSessions->ThreadConfig(),
                                                                     FSessions->SessionSelonConfig(), AUrlConfig, AUrl);
    // Returns once the treatment has ended, so callers can read Succes, Proxy and Traces straight
    // away.
    AttendreTraitementConfigClientsHttp(attente.get(), FSessions->ThreadConfig(), t.get());
    return t;
  }

  // A GET through the holder's session following the configuration.
  int Obtenir(const std::string& AHote, const std::string& AChemin, std::string* AProxy = nullptr)
  {
    // The port is always that of the local HTTP server; only the host varies, which is enough to
    // choose between a page reached directly and one that needs squid.
    TClientHttp client(FSessions->SessionSelonConfig(), AHote, ServeursHttpRelais::Instance().PortHttp);
    TRequeteHttp requete(&client, nullptr, "GET", AChemin, false, true);
    requete.AffecterTimeOuts(5000, 5000, 10000, 10000);
    requete.Executer({}, "", true);
    // Read after Executer, since the proxy can come from a script evaluated for this very request.
    // Callers that don't need it pass nothing.
    if (AProxy) *AProxy = requete.Proxy();
    return requete.CodeStatut();
  }

  // Declared before FSessions, hence destroyed after it: the fixture lets go of the holder before
  // the folder it works in.
  outils::DossierTemporaire FDossier;
  TRef<TSessionsClientsHttp> FSessions;
};

// Three outcomes of a resolution: a script naming two proxies, a script answering direct, and
// discovery without a named script.
TEST_F(IntegrationHttp, AutoProxySelonLeScript)
{
  auto& s = ServeursHttpRelais::Instance();
  const std::string evaluee = "http://serveur.exemple:8080/page";
  TRef<TTraitementAutoProxy> deux = Resoudre(s.Url("/pac/deux.pac"), evaluee);
  EXPECT_TRUE(deux->Succes()) << deux->Traces();
  // The script offers two proxies, "a:1; b:2" in the traces, and the result keeps the first one
  // only. Both still join the known proxies below.
  EXPECT_EQ(deux->Proxy(), "a:1");
  // Traces are lines ended by CRLF, so cutting at the first one isolates the opening line.
  EXPECT_EQ(deux->Traces().substr(0, deux->Traces().find("\r\n")),
            "Appel au service AutoProxy en utilisant l'adresse de configuration automatique " + s.Url("/pac/deux.pac"));
  EXPECT_NE(deux->Traces().find("Adresse évaluée : " + evaluee), std::string::npos);
  EXPECT_NE(deux->Traces().find("Serveurs proxy obtenus : a:1; b:2"), std::string::npos);
  // The resolution ran on the holder's thread object, not on this one; the holder checks for
  // changes before its list of known proxies is read.
  FSessions->VerifierChangementConfig(false);
  const TypeTabChaines connus = FSessions->TabProxiesConnus();
  EXPECT_NE(std::find(connus.begin(), connus.end(), "a:1"), connus.end()) << "added, trimmed";
  EXPECT_NE(std::find(connus.begin(), connus.end(), "b:2"), connus.end());

  TRef<TTraitementAutoProxy> direct = Resoudre(s.Url("/pac/direct.pac"), evaluee);
  EXPECT_TRUE(direct->Succes()) << direct->Traces();
  // An empty proxy together with Succes means a direct connection, not a failure.
  EXPECT_EQ(direct->Proxy(), "");
  FSessions->VerifierChangementConfig(false);
  EXPECT_EQ(FSessions->TabProxiesConnus(), connus) << "no new known proxy";

  // Only the opening line is checked: the lease folder is empty here, so the outcome depends on
  // the DNS of the machine running the test.
  TRef<TTraitementAutoProxy> decouverte = Resoudre("", evaluee);
  EXPECT_EQ(decouverte->Traces().substr(0, decouverte->Traces().find("\r\n")),
            "Appel au service AutoProxy en mode automatique");
}

TEST_F(IntegrationHttp, DecouverteParLeBailDhcpAvantLeNomDns)
{
  auto& s = ServeursHttpRelais::Instance();
  // Shorter than the 10 s of SetUp, because the second half may try a DNS name that leads nowhere.
  TThreadAutoProxy::DefinirDelaiTelechargement(2000);
  const std::string evaluee = "http://serveur.exemple/";
  // Each call rewrites the same file, so the second lease replaces the first. The doubled
  // backslash puts the four characters \000 in the file, the octal escape of a zero byte ending
  // the option, and "expire never" keeps the lease valid whenever the test runs.
  const auto bail = [&](const std::string& AUrl) {
    outils::EcrireTexte(FDossier / "bails/dhclient.eth0.leases",
                        "lease {\n  interface \"eth0\";\n  fixed-address 192.0.2.10;\n  option wpad \"" + AUrl +
                            "\\000\";\n  expire never;\n}\n");
  };

  bail(s.Url("/pac/deux.pac"));
  TRef<TTraitementAutoProxy> dhcp = Resoudre("", evaluee);
  EXPECT_TRUE(dhcp->Succes()) << dhcp->Traces();
  EXPECT_EQ(dhcp->Proxy(), "a:1");
  EXPECT_NE(dhcp->Traces().find("Adresse de configuration automatique obtenue par DHCP : " + s.Url("/pac/deux.pac")),
            std::string::npos)
      << dhcp->Traces();
  EXPECT_EQ(dhcp->Traces().find("obtenue par DNS"), std::string::npos) << "the DNS name is not needed";

  // A lease left by another network: its script is out of reach, the DNS name comes next.
  const std::string ferme = "http://127.0.0.1:" + std::to_string(s.PortFerme) + "/wpad.dat";
  bail(ferme);
  TRef<TTraitementAutoProxy> repli = Resoudre("", evaluee);
  const std::string& traces = repli->Traces();
  const auto echec = traces.find("Échec du script de configuration " + ferme);
  EXPECT_NE(traces.find("obtenue par DHCP : " + ferme), std::string::npos) << traces;
  // Fatal, unlike its neighbours: the order check at the end means nothing if this position was
  // not found.
  ASSERT_NE(echec, std::string::npos) << traces;
  // Then the DNS name, or why there is none (a machine without a domain).
  const auto dns = std::min(traces.find("obtenue par DNS"), traces.find("pas de domaine DNS"));
  // A text that is not found gives npos, the largest value, so the minimum picks whichever message
  // is present: npos and 240 give 240. It stays npos only when both are missing.
  EXPECT_NE(dns, std::string::npos) << traces;
  EXPECT_GT(dns, echec) << traces;
}

TEST_F(IntegrationHttp, AutoProxyEchoueDansSesLimites)
{
  auto& s = ServeursHttpRelais::Instance();
  // One limit for each way of hanging: the download limit ends the wait on the silent server, the
  // evaluation limit ends the looping script. At 1 s each, the 5 s bound below leaves room for a
  // slow machine.
  TThreadAutoProxy::DefinirDelaiTelechargement(1000);
  TEvaluateurPac::DefinirDelaiMaximal(1000);
  struct TCas
  {
    const char* Nom;
    std::string UrlConfig;
  } cas[] = {
      {"server that never answers", "http://127.0.0.1:" + std::to_string(s.PortMuet) + "/wpad.dat"},
      {"looping script", s.Url("/pac/boucle.pac")},
      {"missing script", s.Url("/pac/absent.pac")},
      {"refused connection", "http://127.0.0.1:" + std::to_string(s.PortFerme) + "/p.pac"},
  };
  for (const auto& c : cas)
  {
    const auto debut = Horloge::now();
    TRef<TTraitementAutoProxy> t = Resoudre(c.UrlConfig, "http://serveur.exemple/");
    EXPECT_FALSE(t->Succes()) << c.Nom;
    EXPECT_LT(Secondes(debut), 5.0) << c.Nom;
    // All four causes must end in the same failure message. The checks are not fatal, so one
    // failing case does not hide the others.
    EXPECT_NE(t->Traces().find("Échec de WinHttpGetProxyForUrl"), std::string::npos) << c.Nom << "\n" << t->Traces();
  }
}

TEST_F(IntegrationHttp, DestructionPendantUneResolution)
{
  // Default limits (10 s): the stop cuts the download short.
  auto& s = ServeursHttpRelais::Instance();
  // No wait object is given, as nobody waits for this treatment. The test's own reference keeps it
  // readable after the holder is gone.
  TRef<TTraitementAutoProxy> t = NouveauRef<TTraitementAutoProxy>(
      nullptr, FSessions->ThreadConfig(), FSessions->SessionSelonConfig(),
      "http://127.0.0.1:" + std::to_string(s.PortMuet) + "/wpad.dat", "http://serveur.exemple/");
  FSessions->ThreadConfig()->AjouterTraitement(t.get());
  // Gives the thread time to start the download, so that the destruction meets a running treatment
  // rather than one still queued.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto debut = Horloge::now();
  // Drops the fixture's holder in mid-download. It has to return within 2 s although the download
  // could last 10 s.
  FSessions = nullptr;
  EXPECT_LT(Secondes(debut), 2.0);
  // An interrupted treatment must still count as ended, with a failure, or whoever waited for it
  // would never be woken.
  EXPECT_TRUE(t->EstAcheve());
  EXPECT_FALSE(t->Succes());
}

TEST_F(IntegrationHttp, TestsDeConfiguration)
{
  auto& s = ServeursHttpRelais::Instance();
  // Three addresses with three different fates when reached directly: a page that exists, a 404,
  // and a host that cannot be reached.
  FSessions->AjouterUrlTest(s.Url("/ok"));
  FSessions->AjouterUrlTest(s.Url("/absent"));
  FSessions->AjouterUrlTest(UrlIntrouvable());
  const TypeTabChaines urls = FSessions->TabUrlTestPlusBuiltIn();
  ASSERT_EQ(urls.size(), 4u);
  ASSERT_EQ(urls[0], s.UrlTls("/ok"));
  // Positions are looked up rather than assumed, except for the built-in page, which is checked to
  // be first. Results come back in the order of urls, so the same number indexes both lists.
  auto indice = [&](const std::string& AUrl) { return std::find(urls.begin(), urls.end(), AUrl) - urls.begin(); };
  const auto ok = indice(s.Url("/ok")), absent = indice(s.Url("/absent")), introuvable = indice(UrlIntrouvable());

  const auto C = etcErreurComm, A = etcAuthProxyNecessaire, E = etcErreurServeur, S = etcSucces;
  struct TCas
  {
    const char* Nom;
    std::string Proxy;
    std::uint32_t Identifiants;  // scheme of stored credentials, 0: none
    const char* MotDePasse;
    // Pairs of a position in urls and the state expected there. A case lists only some of the
    // pages; the results of the others are not checked.
    std::vector<std::pair<long, TypeEtatTestConfigClientsHttp>> Attendus;
    std::uint32_t SchemaDemande;  // 0: no demand
  } cas[] = {
      {"direct", "", 0, "", {{0, S}, {ok, S}, {absent, E}, {introuvable, C}}, 0},
      {"tinyproxy without credentials", s.Proxy(s.PortTinyproxy), 0, "",
       {{0, A}, {ok, A}, {absent, A}, {introuvable, A}}, SCHEMA_AUTH_BASIC},
      {"squid without credentials", s.Proxy(s.PortSquid), 0, "", {{0, C}, {ok, C}, {introuvable, A}},
       SCHEMA_AUTH_DIGEST},
      {"refused connection", s.Proxy(s.PortFerme), 0, "", {{0, C}, {ok, C}, {introuvable, C}}, 0},
      // Refused credentials are not offered again: the need is reported.
      {"squid with wrong credentials", s.Proxy(s.PortSquid), SCHEMA_AUTH_DIGEST, "faux", {{introuvable, A}},
       SCHEMA_AUTH_DIGEST},
      {"tinyproxy with Basic", s.Proxy(s.PortTinyproxy), SCHEMA_AUTH_BASIC, MotDePasseProxyEssai,
       {{0, S}, {ok, S}, {absent, E}}, 0},
      // Stored as Basic, used as Digest since squid offers it.
      {"squid with Basic", s.Proxy(s.PortSquid), SCHEMA_AUTH_BASIC, MotDePasseProxyEssai, {{introuvable, S}}, 0},
      {"squid with Digest", s.Proxy(s.PortSquid), SCHEMA_AUTH_DIGEST, MotDePasseProxyEssai, {{introuvable, S}}, 0},
  };
  // The order of the cases counts: credentials stored for one case remain for the following ones,
  // so the cases without credentials come before those that store some for the same proxy.
  for (const auto& c : cas)
  {
    if (c.Identifiants)
      FSessions->ThreadConfig()->SetInfoAuthProxy(c.Proxy, IdentifiantsEssai(c.Identifiants, c.MotDePasse));
    TypeTabResultatsTestsConfigClientsHttp r;
    FSessions->TesterProxy(r, c.Proxy, nullptr);
    // Fatal, because the positions used below index r.
    ASSERT_EQ(r.size(), urls.size()) << c.Nom;
    for (const auto& [i, etat] : c.Attendus)
      EXPECT_EQ(r[static_cast<std::size_t>(i)].Etat, etat)
          << c.Nom << " " << r[static_cast<std::size_t>(i)].UrlTest << " : " << r[static_cast<std::size_t>(i)].InfoCompl;
    if (c.Proxy.empty())
    {
      EXPECT_EQ(r[0].InfoCompl, "Code HTTP 200 (OK)");
      EXPECT_EQ(r[static_cast<std::size_t>(absent)].InfoCompl, "Code HTTP 404 (Not Found)");
    }
    // Looks up what is stored after the test: Basic went in, squid offers Digest too, and Digest
    // must come out.
    if (c.Identifiants == SCHEMA_AUTH_BASIC && c.Proxy == s.Proxy(s.PortSquid))
    {
      std::uint32_t stocke = 0;
      TypeInfoAuthHttp info;
      FSessions->ThreadConfig()->TryGetInfoAuthProxy(c.Proxy, 0, 0, stocke, info);
      EXPECT_EQ(stocke, SCHEMA_AUTH_DIGEST) << "the stored scheme follows the better one offered";
    }
    if (c.SchemaDemande == 0) continue;
    // The relay asks nobody: the demand is reported once, the test not repeated.
    TRef<IAttente> attente(NouveauRef<TAttenteBloquante>(false).get());
    TypeConfigClientsHttp config;
    FSessions->ThreadConfig()->VerifierChangementConfig(config, false);
    config = TypeConfigClientsHttp();
    config.SetGenreConfigProxy(gcpConfigKovalin);
    // Both proxies are set because the built-in page is reached over TLS and the others over plain
    // HTTP.
    config.SetProxyHttpKovalin(c.Proxy);
    config.SetProxyHttpsKovalin(c.Proxy);
    TRef<TTraitementTestConfigClientsHttp> t =
        NouveauRef<TTraitementTestConfigClientsHttp>(attente.get(), FSessions->ThreadConfig(), config);
    AttendreTraitementConfigClientsHttp(attente.get(), FSessions->ThreadConfig(), t.get());
    const TypeTabDemandesAuthProxy demandes = t->TabDemandesAuthProxy();
    // One demand per proxy, not per page: with tinyproxy all four pages need credentials, yet a
    // single demand is expected.
    ASSERT_EQ(demandes.size(), 1u) << c.Nom;
    EXPECT_EQ(demandes[0].Proxy, c.Proxy) << c.Nom;
    // With squid, which offers both schemes, the demand must name Digest.
    EXPECT_EQ(demandes[0].SchemaRetenu, c.SchemaDemande) << c.Nom;
  }
  TypeTabResultatsTestsConfigClientsHttp r;
  // The script answers direct, so the page must succeed, and the traces must show that this script
  // was really consulted.
  FSessions->TesterUrlConfig(r, s.Url("/pac/direct.pac"), nullptr);
  ASSERT_EQ(r.size(), urls.size());
  EXPECT_EQ(r[static_cast<std::size_t>(ok)].Etat, etcSucces);
  EXPECT_NE(r[static_cast<std::size_t>(ok)].TracesAutoProxy.find(s.Url("/pac/direct.pac")), std::string::npos)
      << r[static_cast<std::size_t>(ok)].TracesAutoProxy;
}

TEST_F(IntegrationHttp, RechercheDAutresConfigurations)
{
  // One page reachable only through squid, one reachable only directly (squid resets
  // requests naming 127.0.0.1), and the built-in page over TLS, direct only too.
  auto& s = ServeursHttpRelais::Instance();
  FSessions->AjouterUrlTest(UrlIntrouvable());
  FSessions->AjouterUrlTest(s.Url("/ok"));
  FSessions->AjouterProxyConnu(s.Proxy(s.PortSquid));
  FSessions->AjouterUrlConfigProxiesConnue(s.Url("/pac/squid.pac"));
  // Stored beforehand, so the search can get through squid without asking anyone.
  FSessions->ThreadConfig()->SetInfoAuthProxy(s.Proxy(s.PortSquid), IdentifiantsEssai(SCHEMA_AUTH_DIGEST));
  TypeTabPropositionsModifConfigClientsHttp p;
  FSessions->RechercherAutresConfigs(p, nullptr);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].GenreConfigProxy, gcpConfigKovalin);
  EXPECT_EQ(p[0].ProxyHttpKovalin, s.Proxy(s.PortSquid));
  EXPECT_EQ(p[0].ProxyHttpsKovalin, "");
  EXPECT_EQ(p[0].TabExceptionsProxiesKovalin, (TypeTabChaines{"127.0.0.1"}));
  EXPECT_EQ(p[1].GenreConfigProxy, gcpUrlConfig);
  EXPECT_EQ(p[1].UrlConfigProxies, s.Url("/pac/squid.pac"));

  EXPECT_TRUE(FSessions->AppliquerPropositionModifConfig(p[0]));
  // The two requests prove the two halves of the proposal: this host answers only through squid,
  // and the next one only if the exception sends it directly.
  EXPECT_EQ(Obtenir(HoteIntrouvable, "/ok"), 200) << "the proposal works";
  EXPECT_EQ(Obtenir("127.0.0.1", "/ok"), 200);
}

TEST_F(IntegrationHttp, SessionsSuiventLaConfiguration)
{
  auto& s = ServeursHttpRelais::Instance();
  // Kept to check that a change of configuration reaches the existing session object instead of
  // producing a new one.
  TSessionClientsHttp* session = FSessions->SessionSelonConfig();
  EXPECT_EQ(Obtenir("127.0.0.1", "/ok"), 200) << "direct";
  // The proxy is set before the mode that uses it, so the mode finds it already filled in when it
  // takes effect.
  FSessions->SetProxyHttpKovalin(s.Proxy(s.PortTinyproxy));
  FSessions->SetGenreConfigProxy(gcpConfigKovalin);
  EXPECT_EQ(FSessions->SessionSelonConfig(), session);
  // The refusal comes back as an ordinary status, not as an exception.
  EXPECT_EQ(Obtenir("127.0.0.1", "/ok"), 407) << "the session made before follows; nobody is asked";
  FSessions->ThreadConfig()->SetInfoAuthProxy(s.Proxy(s.PortTinyproxy), IdentifiantsEssai(SCHEMA_AUTH_BASIC));
  EXPECT_EQ(Obtenir("127.0.0.1", "/ok"), 200) << "stored Basic credentials";

  FSessions->SetUrlConfigProxies(s.Url("/pac/tinyproxy.pac"));
  FSessions->SetGenreConfigProxy(gcpUrlConfig);
  std::string proxy;
  EXPECT_EQ(Obtenir("127.0.0.1", "/ok", &proxy), 200);
  EXPECT_EQ(proxy, s.Proxy(s.PortTinyproxy)) << "the PAC script's proxy";

  TRef<IExecuteurRequetesHttp> executeur = FSessions->PourAutreThread();
  TypeRequeteHttpSimple requete;
  requete.Hote = "127.0.0.1";
  requete.Port = s.PortHttp;
  requete.Chemin = "/ok";
  requete.Methode = "GET";
  TypeReponseHttpSimple reponse;
  // The thread is joined within the same statement, so the locals captured by reference outlive it
  // and reponse is complete when read below.
  std::thread([&] { executeur->Executer(requete, reponse); }).join();
  EXPECT_EQ(reponse.Statut, "200");
  EXPECT_EQ(reponse.Corps, "bonjour");
}

TEST_F(IntegrationHttp, CopieFigeePendantUneRequete)
{
  // While one request runs on the holder, another does not refresh its copy.
  auto& s = ServeursHttpRelais::Instance();
  // Raised by the slow thread just before its request starts. The 100 ms pause that follows the
  // wait lets Executer really begin.
  std::atomic<bool> lancee{false};
  std::thread lente([&] {
    TClientHttp client(FSessions->SessionSelonConfig(), "127.0.0.1", s.PortMuet);
    TRequeteHttp requete(&client, nullptr, "GET", "/", false, true);
    // The silent server holds this request until a limit of at most 1.5 s expires; the checks made
    // before the join rely on it still running.
    requete.AffecterTimeOuts(1000, 1000, 1500, 1500);
    lancee = true;
    EXPECT_THROW(requete.Executer({}, "", false), Exception) << "the silent server";
  });
  EXPECT_TRUE(essai::AttendreQue([&] { return lancee.load(); }, 10000));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  TRef<ISessionsClientsHttp> partage = FSessions->NouvelAccesPartage();
  // Written through a second access, so the fixture's holder can only learn of the address by
  // refreshing its own copy.
  EXPECT_TRUE(partage->AjouterUrlTest("https://autre.exemple/"));
  EXPECT_EQ(Obtenir("127.0.0.1", "/ok"), 200);
  TypeTabChaines urls = FSessions->TabUrlTestPlusBuiltIn();
  EXPECT_EQ(std::find(urls.begin(), urls.end(), "https://autre.exemple/"), urls.end());
  // With the slow request over, nothing is running on the holder, and the next request is free to
  // refresh the copy.
  lente.join();
  EXPECT_EQ(Obtenir("127.0.0.1", "/ok"), 200);
  urls = FSessions->TabUrlTestPlusBuiltIn();
  EXPECT_NE(std::find(urls.begin(), urls.end(), "https://autre.exemple/"), urls.end()) << "refreshed at the next request";
}

TEST_F(IntegrationHttp, UtilisateurDemandeUneFoisPuisTestRepris)
{
  auto& s = ServeursHttpRelais::Instance();
  outils::DossierTemporaire d;
  outils::EcrireTexte(d / "ProxyParDefaut.xcfg",
                      "<?xml version=\"1.0\"?><ProxyParDefaut><GenreConfig>1</GenreConfig></ProxyParDefaut>");
  // A holder of its own, since the fixture's one has no user to ask. Its folder gets the same
  // configuration without a machine proxy, and its list is cut down to the built-in page in the
  // same way.
  TRef<TSessionsAvecUtilisateur> u = NouveauRef<TSessionsAvecUtilisateur>(d.Chemin().string() + "/", "Essai/1.0");
  u->DefinirAutoritesDeConfiance(s.Certificat());
  TypeTabChaines defaut = u->TabUrlTestPlusBuiltIn();
  defaut.erase(defaut.begin());
  u->SupprimerTabUrlTest(defaut);
  u->AjouterUrlTest(s.Url("/ok"));
  TypeTabResultatsTestsConfigClientsHttp r;
  u->TesterProxy(r, s.Proxy(s.PortTinyproxy), nullptr);
  // The built-in page and "/ok"; the latter can only succeed once the credentials given by
  // DemanderInfoAuthProxy have been used.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].Etat, etcSucces) << r[1].InfoCompl;
  EXPECT_EQ(u->Demandes, (std::vector<std::string>{s.Proxy(s.PortTinyproxy)})) << "asked once, then the test ran again";
  // The answer is also kept for this proxy, beyond the test that needed it.
  EXPECT_EQ(u->GetTabProxiesAvecInfoAuth(), (TypeTabChaines{s.Proxy(s.PortTinyproxy)}));
}
