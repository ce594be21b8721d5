/*
 * Checks the HTTP client proxy configuration: its normalised lists, its revision counter, the
 * choice of proxy for a server, stored proxy credentials and the XML form. Setting a proxy or a
 * script address also feeds the matching list of known values, and removing a known value clears
 * the fields and credentials that use it. Values of the system configuration are loaded separately
 * and cannot be removed that way. Many tests therefore set fields first and then look at side
 * effects in the lists, the revision or the credentials. The last tests write the configuration to
 * a DOM tree and read it into another object.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "framework/application/XMLUtils.h"
#include "framework/core/Exceptions.h"
#include "framework/http/Type_ConfigClientsHttp.h"
#include "tests/framework/transport/OutilsTest.h"

namespace
{
// Takes clear text. The Create calls wrap it, and Valeur() gives it back in the tests that read
// credentials.
TypeInfoAuthHttp Identifiants(std::uint32_t ASchema, const char* AIdentifiant, const char* AMotDePasse)
{
  TypeInfoAuthHttp r;
  r.Schema = ASchema;
  r.Identifiant = TypeLoginChiffre::Create(AIdentifiant);
  r.MotDePasse = TypeMotDePasseChiffre::Create(AMotDePasse);
  return r;
}
}  // namespace

TEST(ConfigClientsHttp, ListesTrieesSansDoublonNiBlanc)
{
  TypeConfigClientsHttp c;
  // Surrounding blanks are trimmed before storing, so the entry is kept as "proxy.b:8080".
  EXPECT_TRUE(c.AjouterProxyConnu("  proxy.b:8080 "));
  const std::int32_t r = c.Revision();
  // Compared without regard to case, this is the entry already present. The spelling stored first
  // is kept.
  EXPECT_FALSE(c.AjouterProxyConnu("PROXY.B:8080"));
  EXPECT_FALSE(c.AjouterProxyConnu("   "));
  EXPECT_EQ(c.Revision(), r) << "nothing inserted, no revision step";
  EXPECT_TRUE(c.AjouterProxyConnu("Proxy.A:3128"));
  EXPECT_TRUE(c.AjouterProxyConnu("proxy.c:1"));
  EXPECT_EQ(c.TabProxiesConnus(), (TypeTabChaines{"Proxy.A:3128", "proxy.b:8080", "proxy.c:1"}));
  c.SetTabUrlTest({"https://z/", " https://a/ ", "HTTPS://Z/", ""});
  EXPECT_EQ(c.TabUrlTest(), (TypeTabChaines{"https://a/", "https://z/"}));
  // The built-in address comes first in the combined list, ahead of the sorted ones, and is the
  // one that cannot be modified.
  EXPECT_EQ(c.GetTabUrlTestPlusBuiltIn().front(), TypeConfigClientsHttp::UrlTestIntegree());
  EXPECT_FALSE(c.UrlTestModifiable(TypeConfigClientsHttp::UrlTestIntegree()));
  EXPECT_TRUE(c.UrlTestModifiable("HTTPS://A/"));
  TypeTabChaines exceptions;
  // Unlike the other lists, this helper keeps blanks, and they count in the order: a space sorts
  // before letters, so " b " comes before "a".
  EXPECT_TRUE(TypeConfigClientsHttp::InsererDansTabExceptions(" b ", exceptions));
  EXPECT_TRUE(TypeConfigClientsHttp::InsererDansTabExceptions("a", exceptions));
  EXPECT_EQ(exceptions, (TypeTabChaines{" b ", "a"})) << "untrimmed, sorted as given";
}

TEST(ConfigClientsHttp, RevisionSeulementSurChangement)
{
  TypeConfigClientsHttp c;
  c.SetProxyHttpKovalin("p:1");
  EXPECT_EQ(c.TabProxiesConnus(), (TypeTabChaines{"p:1"})) << "the setter feeds the known proxies";
  // Read after the first setter, which has already changed the revision.
  const std::int32_t r = c.Revision();
  // Three calls that change nothing: the same proxy once trimmed, an empty list over an empty
  // list, and the mode a new object already has.
  c.SetProxyHttpKovalin(" p:1 ");
  c.SetTabExceptionsProxiesKovalin({});
  c.SetGenreConfigProxy(gcpConfigSysteme);
  EXPECT_EQ(c.Revision(), r);
  // The field is compared exactly but the known list ignores case, so the field changes and the
  // revision moves by one while the list keeps its single entry.
  c.SetProxyHttpKovalin("P:1");
  EXPECT_EQ(c.Revision(), r + 1) << "a case change is a change of the field";
  EXPECT_EQ(c.TabProxiesConnus().size(), 1u);
}

TEST(ConfigClientsHttp, SuppressionsSelonCeQuiEstModifiable)
{
  TypeConfigClientsHttp c;
  // The server text is split by protocol. The exceptions are split at semicolons, trimmed and
  // sorted, which puts "<local>" first because '<' comes before letters.
  c.AffecterInfoProxySysteme({ACCES_PROXY_NOMME, "http=sys:1;https=sys2:2", "interne; <local>"});
  EXPECT_EQ(c.ProxyHttpSysteme(), "sys:1");
  EXPECT_EQ(c.ProxyHttpsSysteme(), "sys2:2");
  EXPECT_EQ(c.TabExceptionsProxiesSysteme(), (TypeTabChaines{"<local>", "interne"}));
  c.SetProxyHttpKovalin("k:1");
  // The same proxy serves both protocols and also has credentials, so a single removal must clean
  // three places.
  c.SetProxyHttpsKovalin("k:1");
  c.SetInfoAuthProxy("k:1", Identifiants(SCHEMA_AUTH_BASIC, "u", "p"));
  // Listed as known and also used as an exception, so its removal must reach both lists.
  c.AjouterExceptionProxiesConnue("libre");
  c.SetTabExceptionsProxiesKovalin({"libre"});

  EXPECT_FALSE(c.SupprimerProxyConnu("SYS:1")) << "a proxy of the system configuration stays";
  EXPECT_TRUE(c.SupprimerProxyConnu("K:1"));
  EXPECT_EQ(c.ProxyHttpKovalin(), "");
  EXPECT_EQ(c.ProxyHttpsKovalin(), "");
  EXPECT_TRUE(c.GetTabProxiesAvecInfoAuth().empty());
  // Refused for the same reason as the system proxy: the exception comes from the system
  // configuration.
  EXPECT_FALSE(c.SupprimerExceptionProxiesConnue("interne"));
  EXPECT_TRUE(c.SupprimerExceptionProxiesConnue("LIBRE"));
  EXPECT_TRUE(c.TabExceptionsProxiesKovalin().empty());
  c.SetUrlConfigProxies("http://pac/x.pac");
  EXPECT_TRUE(c.SupprimerUrlConfigProxiesConnue("HTTP://PAC/X.PAC"));
  EXPECT_EQ(c.UrlConfigProxies(), "");
  // A system configuration without proxy replaces the earlier one completely; nothing of it
  // remains.
  c.AffecterInfoProxySysteme({ACCES_PROXY_AUCUN, "", ""});
  EXPECT_EQ(c.ProxyHttpSysteme(), "");
  EXPECT_TRUE(c.TabExceptionsProxiesSysteme().empty());
}

TEST(ConfigClientsHttp, ProxyEffectif)
{
  struct TCas
  {
    const char* Nom;
    TypeGenreConfigProxyClientsHttp Genre;
    TypeTabChaines Exceptions;
    const char* Serveur;
    bool Https;
    // True when the answer is final, an empty proxy then meaning a direct connection. False when
    // the proxy still has to be found by a script or by discovery.
    bool Resultat;
    const char* Proxy;
    // Filled for the script mode alone; discovery answers false with no address, since none is
    // known yet.
    const char* UrlAuto;
  };
  // "<local>" matches a server name without a dot: "intranet" goes direct, "a.b" goes through h:1.
  // Other exceptions are whole names compared without case, so "*.b" does not cover "a.b" and
  // matches only the literal "*.b".
  const TCas cas[] = {
      {"own http", gcpConfigKovalin, {}, "a.b", false, true, "h:1", ""},
      {"own https", gcpConfigKovalin, {}, "a.b", true, true, "s:2", ""},
      {"<local> without dot", gcpConfigKovalin, {"<local>"}, "intranet", false, true, "", ""},
      {"<local> with dot", gcpConfigKovalin, {"<local>"}, "a.b", false, true, "h:1", ""},
      {"exact name, other case", gcpConfigKovalin, {"A.B"}, "a.b", false, true, "", ""},
      {"no wildcard", gcpConfigKovalin, {"*.b"}, "a.b", false, true, "h:1", ""},
      {"wildcard only itself", gcpConfigKovalin, {"*.b"}, "*.b", false, true, "", ""},
      {"system", gcpConfigSysteme, {}, "a.b", false, true, "sys:3", ""},
      {"PAC", gcpUrlConfig, {}, "a.b", false, false, "", "http://pac/p.pac"},
      {"discovery", gcpWpad, {}, "a.b", false, false, "", ""},
  };
  for (const auto& c : cas)
  {
    TypeConfigClientsHttp cfg;
    // Each source gets a different value in each case, so the proxy returned shows which source
    // the mode selected.
    cfg.AffecterInfoProxySysteme({ACCES_PROXY_NOMME, "sys:3", ""});
    cfg.SetProxyHttpKovalin("h:1");
    cfg.SetProxyHttpsKovalin("s:2");
    cfg.SetTabExceptionsProxiesKovalin(c.Exceptions);
    cfg.SetUrlConfigProxies("http://pac/p.pac");
    cfg.SetGenreConfigProxy(c.Genre);
    // Starting from "x" proves that both outputs are overwritten, even when the expected result is
    // empty.
    std::string proxy = "x", url = "x";
    EXPECT_EQ(cfg.TryGetProxyEffectif(c.Serveur, c.Https, proxy, url), c.Resultat) << c.Nom;
    EXPECT_EQ(proxy, c.Proxy) << c.Nom;
    EXPECT_EQ(url, c.UrlAuto) << c.Nom;
  }
  TypeConfigClientsHttp vide;
  vide.SetGenreConfigProxy(gcpUrlConfig);
  std::string proxy, url;
  EXPECT_TRUE(vide.TryGetProxyEffectif("a.b", false, proxy, url)) << "PAC mode without an address: direct";
}

TEST(ConfigClientsHttp, DescriptionDesProxies)
{
  struct TCas
  {
    const char* Http;
    const char* Https;
    std::uint32_t Genre;
    const char* Serveur;
  } cas[] = {
      {"", "", ACCES_PROXY_AUCUN, ""},
      {"h:1", "", ACCES_PROXY_NOMME, "http=h:1"},
      {"", "s:2", ACCES_PROXY_NOMME, "https=s:2"},
      {"p:1", "p:1", ACCES_PROXY_NOMME, "p:1"},
      {"h:1", "s:2", ACCES_PROXY_NOMME, "http=h:1;https=s:2"},
  };
  for (const auto& c : cas)
  {
    TypeConfigClientsHttp cfg;
    cfg.SetProxyHttpKovalin(c.Http);
    cfg.SetProxyHttpsKovalin(c.Https);
    cfg.SetTabExceptionsProxiesKovalin({"b", "a"});
    // Both protocols on the same proxy give the short form "p:1"; otherwise each one set gets its
    // own prefix, joined by a semicolon. With neither set, the description says no proxy.
    const TypeInfoProxyHttp i = cfg.ConstruireInfoProxyDeGenre(gcpConfigKovalin);
    EXPECT_EQ(i.GenreConfig, c.Genre) << c.Http << "|" << c.Https;
    EXPECT_EQ(i.ServeurProxy, c.Serveur) << c.Http << "|" << c.Https;
    // The exceptions come out sorted and joined, "b" and "a" giving "a;b", and are left out when
    // there is no proxy to bypass.
    EXPECT_EQ(i.PasDeProxyPour, c.Genre == ACCES_PROXY_NOMME ? "a;b" : "");
  }
  TypeConfigClientsHttp cfg;
  cfg.SetAnciennesVersionsTLS(true);
  // The field was just set to true and the argument is false, so the two sources can be told
  // apart.
  EXPECT_FALSE(cfg.ConstruireInfoCreation(false).AnciennesVersionsTLS) << "the argument, not the field";
}

TEST(ConfigClientsHttp, IdentifiantsDeProxy)
{
  // Stored scheme, offered schemes, first announced, expected result and scheme, stored scheme afterwards.
  struct TCas
  {
    const char* Nom;
    std::uint32_t Stocke;
    std::uint32_t Offerts;
    std::uint32_t Premier;
    // Makes a first call whose chosen scheme is then handed to the second, as after a refusal by
    // the proxy.
    bool DejaEssayes;
    bool Resultat;
    std::uint32_t Retenu;
    std::uint32_t StockeApres;
  };
  const std::uint32_t B = SCHEMA_AUTH_BASIC, D = SCHEMA_AUTH_DIGEST, N = SCHEMA_AUTH_NTLM;
  // When Basic and Digest are both offered, Digest is chosen even if Basic came first, and stored
  // Basic credentials move to Digest. The reverse never happens here: stored Digest credentials
  // are withheld when only Basic is offered, and they stay Digest. If no offered scheme can be
  // chosen, stored Digest credentials are still returned, whereas stored NTLM ones are not.
  const TCas cas[] = {
      {"same scheme, not tried yet", B, B, B, false, true, B, B},
      {"same scheme, just refused", B, B, B, true, false, B, B},
      {"Digest preferred though Basic is first", B, B | D, B, false, true, D, D},
      {"Digest kept when only Basic is offered", D, B, B, false, false, B, D},
      {"nothing chosen, stored Digest", D, N, N, false, true, D, D},
      {"nothing chosen, stored other", N, N, N, false, false, 0, N},
  };
  for (const auto& c : cas)
  {
    TypeConfigClientsHttp cfg;
    cfg.SetInfoAuthProxy("p:1", Identifiants(c.Stocke, "moi", "secret"));
    TypeInfoAuthHttp info;
    // Read as well as written by the call: finding the stored scheme already in it means that
    // these credentials were just refused, so returning them again would loop.
    std::uint32_t retenu = 99;
    // A request refused with the stored credentials passes back exactly what it received.
    if (c.DejaEssayes)
    {
      ASSERT_TRUE(cfg.TryGetInfoAuthProxy("p:1", c.Offerts, c.Premier, retenu, info)) << c.Nom;
    }
    // Finds the entry stored under "p:1": the proxy name is trimmed and compared without case.
    EXPECT_EQ(cfg.TryGetInfoAuthProxy(" P:1 ", c.Offerts, c.Premier, retenu, info), c.Resultat) << c.Nom;
    EXPECT_EQ(retenu, c.Retenu) << c.Nom;
    if (c.Resultat)
    {
      EXPECT_EQ(info.Identifiant.Valeur(), "moi") << c.Nom;
      EXPECT_EQ(info.Schema, c.Retenu) << c.Nom;
    }
    std::uint32_t apres = 0;
    TypeInfoAuthHttp lu;
    // Offers no scheme, which reads the entry without choosing one. When nothing is returned, the
    // local copy must still have scheme 0.
    const bool present = cfg.TryGetInfoAuthProxy("p:1", 0, 0, apres, lu);
    EXPECT_EQ(present ? apres : lu.Schema, present ? c.StockeApres : 0u) << c.Nom;
  }
  TypeConfigClientsHttp cfg;
  std::uint32_t retenu;
  TypeInfoAuthHttp info;
  // The call fails for a proxy without stored credentials, yet it still reports the scheme chosen
  // from the offer.
  EXPECT_FALSE(cfg.TryGetInfoAuthProxy("inconnu:1", B, B, retenu, info));
  EXPECT_EQ(retenu, B);
}

TEST(ConfigClientsHttp, DupliquerSansIdentifiants)
{
  TypeConfigClientsHttp c;
  c.AjouterProxyConnu("a:1");
  c.SetInfoAuthProxy("a:1", Identifiants(SCHEMA_AUTH_DIGEST, "u", "p"));
  // The copy keeps the lists and the revision number but not the credentials. Its lists are its
  // own, so adding to it leaves the source with one entry.
  TypeConfigClientsHttp d = c.Dupliquer();
  EXPECT_TRUE(d.GetTabProxiesAvecInfoAuth().empty());
  EXPECT_EQ(d.Revision(), c.Revision());
  d.AjouterProxyConnu("b:2");
  EXPECT_EQ(c.TabProxiesConnus().size(), 1u) << "independent lists";
}

TEST(ConfigClientsHttp, PropositionAppliquee)
{
  TypeConfigClientsHttp c;
  TypePropositionModifConfigClientsHttp p;
  p.GenreConfigProxy = gcpConfigKovalin;
  p.ProxyHttpKovalin = "h:1";
  p.ProxyHttpsKovalin = "s:2";
  p.TabExceptionsProxiesKovalin = {"x"};
  // Filled in on purpose although the proposed mode does not use it, to show that only the fields
  // of that mode are applied.
  p.UrlConfigProxies = "http://ignored/";
  c.AppliquerPropositionModif(p);
  EXPECT_EQ(c.GenreConfigProxy(), gcpConfigKovalin);
  EXPECT_EQ(c.ProxyHttpsKovalin(), "s:2");
  EXPECT_EQ(c.TabExceptionsProxiesKovalin(), (TypeTabChaines{"x"}));
  EXPECT_EQ(c.UrlConfigProxies(), "");
  // The same proposal under the script mode now applies the address, and the proxies from the
  // first application stay in place.
  p.GenreConfigProxy = gcpUrlConfig;
  c.AppliquerPropositionModif(p);
  EXPECT_EQ(c.UrlConfigProxies(), "http://ignored/");
  EXPECT_EQ(c.ProxyHttpKovalin(), "h:1") << "other fields untouched";
}

TEST(ConfigClientsHttp, EcritureEtLectureXml)
{
  TypeConfigClientsHttp c;
  c.SetAnciennesVersionsTLS(true);
  c.SetGenreConfigProxy(gcpUrlConfig);
  c.SetProxyHttpKovalin("h:1");
  c.SetProxyHttpsKovalin("s:2");
  c.SetTabExceptionsProxiesKovalin({"b", "a"});
  c.SetUrlConfigProxies("http://pac/p.pac");
  c.AjouterUrlTest("https://essai/");
  c.SetInfoAuthProxy("s:2", Identifiants(SCHEMA_AUTH_DIGEST, "moi", "secret"));
  // Added after "s:2" but listed before it once read back, as that list is sorted.
  c.SetInfoAuthProxy("h:1", Identifiants(SCHEMA_AUTH_BASIC, "toi", "autre"));
  TRef<IDOMDocument> doc = TXMLUtils::NouveauDocumentAvecRacine("ROOT");
  IDOMNode racine = doc->DocumentElement();
  c.EcrireXml(racine);
  // Written twice into the same parent to show that saving again does not pile up elements.
  c.EcrireXml(racine);
  ASSERT_EQ(SelectionnerNoeuds(racine, "Version1").size(), 1u) << "the old element is replaced";
  std::vector<std::string> enfants;
  // The order of the children is part of the format being checked, hence a comparison of the whole
  // sequence and not a search for each name.
  for (IDOMNode n : racine.child("Version1").children()) enfants.emplace_back(n.name());
  EXPECT_EQ(enfants, (std::vector<std::string>{"UtiliserVersionsTLSDuSysteme", "GenreConfigProxy", "ProxyHttpKovalin",
                                               "ProxyHttpsKovalin", "ExceptionsProxiesKovalin", "UrlConfigProxies",
                                               "ProxiesConnus", "ExceptionsProxiesConnues", "UrlConfigProxiesConnues",
                                               "UrlTest", "InfoAuthProxies"}));
  const std::string texte = TXMLUtils::DocumentEnChaine(doc.get(), true);
  // The password must not appear in clear in the saved text, although the object read back below
  // returns it.
  EXPECT_EQ(texte.find("secret"), std::string::npos);
  outils::DossierTemporaire d;
  outils::EcrireTexte(d / "c.xml", texte);
  // Starts at a value that cannot pass for success, so the check fails if the command never
  // reports a status.
  int statut = -1;
  // xmllint must be installed on the test machine. It checks with an independent parser that the
  // text is well formed; the file serves nothing else, as the reading below works on the tree in
  // memory.
  outils::Executer("xmllint --noout " + (d / "c.xml") + " 2>&1", &statut);
  EXPECT_EQ(statut, 0);

  TypeConfigClientsHttp l;
  l.LireXml(racine);
  EXPECT_TRUE(l.AnciennesVersionsTLS());
  EXPECT_EQ(l.GenreConfigProxy(), gcpUrlConfig);
  EXPECT_EQ(l.ProxyHttpKovalin(), "h:1");
  EXPECT_EQ(l.ProxyHttpsKovalin(), "s:2");
  EXPECT_EQ(l.TabExceptionsProxiesKovalin(), c.TabExceptionsProxiesKovalin());
  EXPECT_EQ(l.UrlConfigProxies(), c.UrlConfigProxies());
  EXPECT_EQ(l.TabProxiesConnus(), c.TabProxiesConnus());
  EXPECT_EQ(l.TabExceptionsProxiesConnues(), c.TabExceptionsProxiesConnues());
  EXPECT_EQ(l.TabUrlConfigProxiesConnues(), c.TabUrlConfigProxiesConnues());
  EXPECT_EQ(l.TabUrlTest(), c.TabUrlTest());
  EXPECT_EQ(l.GetTabProxiesAvecInfoAuth(), (TypeTabChaines{"h:1", "s:2"}));
  std::uint32_t retenu;
  TypeInfoAuthHttp info;
  // With no scheme offered, the stored Digest scheme and credentials come back as they were saved.
  ASSERT_TRUE(l.TryGetInfoAuthProxy("s:2", 0, 0, retenu, info));
  EXPECT_EQ(retenu, SCHEMA_AUTH_DIGEST);
  EXPECT_EQ(info.MotDePasse.Valeur(), "secret");
}

TEST(ConfigClientsHttp, LectureNormaliseeEtCasLimites)
{
  struct TCas
  {
    const char* Nom;
    const char* Xml;
    // True when the content must stop the reading with a conversion error, as a boolean or a
    // scheme number that cannot be converted does.
    bool Leve;
  } cas[] = {
      {"no Version1", "<ROOT><Autre/></ROOT>", false},
      {"unsorted, duplicates and blanks",
       "<ROOT><Version1><ProxiesConnus><Proxy>z:1</Proxy><Proxy> a:1 </Proxy><Proxy>Z:1</Proxy><Proxy>  </Proxy>"
       "</ProxiesConnus><GenreConfigProxy>inconnu</GenreConfigProxy><ProxyHttpKovalin/>"
       "<InfoAuthProxies><InfoAuthProxy><Schema>1</Schema></InfoAuthProxy></InfoAuthProxies></Version1></ROOT>",
       false},
      {"bad boolean", "<ROOT><Version1><UtiliserVersionsTLSDuSysteme>oui</UtiliserVersionsTLSDuSysteme></Version1></ROOT>",
       true},
      {"bad scheme",
       "<ROOT><Version1><InfoAuthProxies><InfoAuthProxy Proxy=\"p\"><Schema>x</Schema><Identifiant>00</Identifiant>"
       "<MotDePasse>00</MotDePasse></InfoAuthProxy></InfoAuthProxies></Version1></ROOT>",
       true},
  };
  for (const auto& c : cas)
  {
    TRef<IDOMDocument> doc = TXMLUtils::NouveauDocument();
    ASSERT_TRUE(doc->Document().load_string(c.Xml)) << c.Nom;
    TypeConfigClientsHttp cfg;
    // Filled before reading, so that a field left alone can be told from one that was cleared.
    cfg.SetProxyHttpKovalin("avant:1");
    cfg.SetGenreConfigProxy(gcpWpad);
    if (c.Leve)
    {
      EXPECT_THROW(cfg.LireXml(doc->DocumentElement()), EConvertError) << c.Nom;
      continue;
    }
    cfg.LireXml(doc->DocumentElement());
    if (std::string(c.Nom) == "no Version1")
    {
      // Without a Version1 element the reading changes nothing, and the earlier values stay.
      EXPECT_EQ(cfg.ProxyHttpKovalin(), "avant:1");
      EXPECT_EQ(cfg.GenreConfigProxy(), gcpWpad);
      continue;
    }
    // Of the four entries read, the blank one is dropped and "Z:1" duplicates "z:1". The "avant:1"
    // added by the setter is gone too: the list read replaces the old one.
    EXPECT_EQ(cfg.TabProxiesConnus(), (TypeTabChaines{"a:1", "z:1"})) << c.Nom;
    EXPECT_EQ(cfg.ProxyHttpKovalin(), "") << "an empty element clears the field";
    EXPECT_EQ(cfg.GenreConfigProxy(), gcpConfigSysteme) << "an unknown mode reads as the system configuration";
    EXPECT_TRUE(cfg.GetTabProxiesAvecInfoAuth().empty()) << "an incomplete entry is skipped";
    // Saving over the same tree replaces the untidy element, so the duplicate must disappear from
    // the text.
    cfg.EcrireXml(doc->DocumentElement());
    EXPECT_EQ(TXMLUtils::DocumentEnChaine(doc.get(), false).find("Z:1"), std::string::npos) << "rewritten normalised";
  }
}
