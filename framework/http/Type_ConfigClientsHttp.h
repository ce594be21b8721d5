// The HTTP clients configuration: proxy mode, the machine's and the program's own
// proxies, the automatic-configuration address, the lists of values the
// administrator has used, the test addresses and the proxy credentials, with the
// rules that choose the proxy of one request and the "Version1" element of
// "ConfigClientsHttp.xcfg".
//
// Texts are trimmed before use; every list stays sorted, without duplicates and
// without blanks under the locale's case-insensitive comparison; the revision
// moves only when something actually changed. Copies handed out (Dupliquer)
// never carry credentials. Digest is chosen whenever a proxy offers it, and a stored
// Digest is never turned into Basic.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/application/DomXml.h"
#include "framework/application/Type_PropositionModifConfigClientsHttp.h"
#include "framework/transport/ClientHttp.h"

using TypeTabChaines = std::vector<std::string>;

class TypeConfigClientsHttp
{
public:
  // The built-in test page, always tested first: the maker's "/trs.html" over HTTPS.
  static std::string UrlTestIntegree();
  // Tests of the program itself put a page of theirs in its place.
  static void DefinirUrlTestIntegree(const std::string& AUrl);

  std::int32_t Revision() const { return FRevision; }
  void IncRevision() { ++FRevision; }

  const std::string& UserAgent() const { return FUserAgent; }
  bool UtiliserVersionsTLSDuSysteme() const { return FUtiliserVersionsTLSDuSysteme; }
  bool SansSupportTls1_3() const { return FSansSupportTls1_3; }
  bool AnciennesVersionsTLS() const { return FAnciennesVersionsTLS; }
  TypeGenreConfigProxyClientsHttp GenreConfigProxy() const { return FGenreConfigProxy; }
  const std::string& ProxyHttpSysteme() const { return FProxyHttpSysteme; }
  const std::string& ProxyHttpsSysteme() const { return FProxyHttpsSysteme; }
  const TypeTabChaines& TabExceptionsProxiesSysteme() const { return FTabExceptionsProxiesSysteme; }
  const std::string& ProxyHttpKovalin() const { return FProxyHttpKovalin; }
  const std::string& ProxyHttpsKovalin() const { return FProxyHttpsKovalin; }
  const TypeTabChaines& TabExceptionsProxiesKovalin() const { return FTabExceptionsProxiesKovalin; }
  const std::string& UrlConfigProxies() const { return FUrlConfigProxies; }
  const TypeTabChaines& TabProxiesConnus() const { return FTabProxiesConnus; }
  const TypeTabChaines& TabExceptionsProxiesConnues() const { return FTabExceptionsProxiesConnues; }
  const TypeTabChaines& TabUrlConfigProxiesConnues() const { return FTabUrlConfigProxiesConnues; }
  const TypeTabChaines& TabUrlTest() const { return FTabUrlTest; }

  void SetUserAgent(std::string_view AValeur);
  void SetUtiliserVersionsTLSDuSysteme(bool AValeur);
  void SetSansSupportTls1_3(bool AValeur);
  void SetAnciennesVersionsTLS(bool AValeur);
  void SetGenreConfigProxy(TypeGenreConfigProxyClientsHttp AValeur);
  void SetProxyHttpSysteme(std::string_view AValeur);
  void SetProxyHttpsSysteme(std::string_view AValeur);
  void SetTabExceptionsProxiesSysteme(const TypeTabChaines& AValeur);
  void SetProxyHttpKovalin(std::string_view AValeur);
  void SetProxyHttpsKovalin(std::string_view AValeur);
  void SetTabExceptionsProxiesKovalin(const TypeTabChaines& AValeur);
  void SetUrlConfigProxies(std::string_view AValeur);
  void SetTabProxiesConnus(const TypeTabChaines& AValeur);
  void SetTabExceptionsProxiesConnues(const TypeTabChaines& AValeur);
  void SetTabUrlConfigProxiesConnues(const TypeTabChaines& AValeur);
  void SetTabUrlTest(const TypeTabChaines& AValeur);

  bool AjouterProxyConnu(std::string_view AProxy);
  bool AjouterExceptionProxiesConnue(std::string_view AException);
  bool AjouterUrlConfigProxiesConnue(std::string_view AUrl);
  bool AjouterUrlTest(std::string_view AUrl);
  bool ProxyConnuModifiable(std::string_view AProxy) const;
  bool SupprimerProxyConnu(std::string_view AProxy);
  bool ExceptionProxiesConnueModifiable(std::string_view AException) const;
  bool SupprimerExceptionProxiesConnue(std::string_view AException);
  bool SupprimerUrlConfigProxiesConnue(std::string_view AUrl);
  bool UrlTestModifiable(std::string_view AUrl) const;
  bool SupprimerUrlTest(std::string_view AUrl);
  TypeTabChaines GetTabUrlTestPlusBuiltIn() const;
  // Inserts the text as given (not trimmed) under the sort and uniqueness rules.
  static bool InsererDansTabExceptions(std::string_view AException, TypeTabChaines& ATabExceptions);

  // Stored credentials for AProxy under the scheme chosen from what the proxy offers
  // (Digest whenever offered). False when none, when they are those the caller has
  // just used (they were refused), or when only a weaker scheme than the stored one
  // is offered: a stored Digest is never turned into Basic.
  bool TryGetInfoAuthProxy(std::string_view AProxy, std::uint32_t ASchemas, std::uint32_t APremierSchema,
                           std::uint32_t& ASchemaRetenu, TypeInfoAuthHttp& AInfoAuth);
  void SetInfoAuthProxy(std::string_view AProxy, const TypeInfoAuthHttp& AInfoAuth);
  TypeTabChaines GetTabProxiesAvecInfoAuth() const { return FTabProxiesAvecInfoAuth; }
  bool SupprimerInfoAuthDeProxy(std::string_view AProxy);

  // A deep copy without the credentials.
  TypeConfigClientsHttp Dupliquer() const;

  TypeInfoProxyHttp ConstruireInfoProxyDeGenre(TypeGenreConfigProxyClientsHttp AGenre) const;
  TypeInfoProxyHttp ConstruireInfoProxy() const { return ConstruireInfoProxyDeGenre(FGenreConfigProxy); }
  TypeInfoCreationSessionClientsHttp ConstruireInfoCreation(bool AAnciennesVersionsTLS) const;
  void AffecterInfoProxySysteme(const TypeInfoProxyHttp& AInfoProxy);
  void AppliquerPropositionModif(const TypePropositionModifConfigClientsHttp& AProposition);

  // True when the proxy is known here (AProxy, empty for a direct connection); false
  // sends the caller to the automatic resolution (AUrlAutoProxy empty: discovery).
  bool TryGetProxyEffectif(std::string_view ANomServeur, bool AHttps, std::string& AProxy,
                           std::string& AUrlAutoProxy) const;
  std::string GetProxyEffectifConfigSysteme(std::string_view ANomServeur, bool AHttps) const;

  void LireXml(IDOMNode ANoeudRacine);
  void EcrireXml(IDOMNode ANoeudRacine) const;

private:
  bool AffecterTexte(std::string& AChamp, std::string_view AValeur);
  bool AffecterListe(TypeTabChaines& AChamp, const TypeTabChaines& AValeur);
  bool Inserer(TypeTabChaines& ATab, std::string_view AValeur);
  bool Supprimer(TypeTabChaines& ATab, std::string_view AValeur);

  std::int32_t FRevision = 0;
  std::string FUserAgent;
  bool FUtiliserVersionsTLSDuSysteme = false;
  bool FSansSupportTls1_3 = false;
  bool FAnciennesVersionsTLS = false;
  TypeGenreConfigProxyClientsHttp FGenreConfigProxy = gcpConfigSysteme;
  std::string FProxyHttpSysteme, FProxyHttpsSysteme;
  TypeTabChaines FTabExceptionsProxiesSysteme;
  std::string FProxyHttpKovalin, FProxyHttpsKovalin;
  TypeTabChaines FTabExceptionsProxiesKovalin;
  std::string FUrlConfigProxies;
  TypeTabChaines FTabProxiesConnus;
  TypeTabChaines FTabExceptionsProxiesConnues;
  TypeTabChaines FTabUrlConfigProxiesConnues;
  TypeTabChaines FTabUrlTest;
  TypeTabChaines FTabProxiesAvecInfoAuth;
  TypeTabInfoAuthHttp FTabInfoAuth;
};

// Helpers shared by the configuration units.
std::string_view RognerConfig(std::string_view ATexte);
bool EgauxSansCasseConfig(std::string_view A, std::string_view B);
// Position of AValeur in a list kept sorted by the rule above; -1 when absent.
int IndiceDansTab(const TypeTabChaines& ATab, std::string_view AValeur);
