/*
 * Keeps the proxy, TLS, test address and credential settings of the HTTP clients, and works out
 * from them the proxy for a server. Texts are trimmed, and lists are kept sorted without
 * duplicates under one case-insensitive comparison on which the searches depend. Changes raise
 * FRevision, sometimes several times in one operation, so revisions are to be compared for
 * difference and not counted. Setting a proxy, an exception or a script address also records it
 * among the known ones, and removing a known one clears the places that use it. LireXml and
 * EcrireXml carry the lasting part to and from the "Version1" element. The type does no locking of
 * its own, except for the built-in test address shared by the process.
 */
#include "framework/http/Type_ConfigClientsHttp.h"

#include <algorithm>
#include <mutex>
#include <pugixml.hpp>

#include "framework/application/XMLUtils.h"
#include "framework/core/Chaines.h"
#include "framework/core/CustomFormateurTexte.h"
#include "framework/transport/ChiffrementKovalin.h"

namespace
{
std::mutex g_verrouUrlTest;
std::string g_urlTestIntegree = "https://www.kovalin.fr/trs.html";  // guarded by g_verrouUrlTest

// Gives both the order of the lists and the equality of their entries. Searching with another
// comparison than the one used to insert would miss entries, so everything goes through this one.
int ComparerConfig(std::string_view A, std::string_view B)
{
  return ComparerTextesLocale(A, B, TCompareOptions{coIgnoreCase});
}

// Position where AValeur is or would go, and whether it is there.
std::pair<std::size_t, bool> Chercher(const TypeTabChaines& ATab, std::string_view AValeur)
{
  // Needs a sorted table: it stops at the first greater entry. In {"a", "c"}, "b" gives {1,
  // false}, the place to insert it; "C" gives {1, true}; "d" gives {2, false}.
  for (std::size_t i = 0; i < ATab.size(); ++i)
  {
    const int c = ComparerConfig(ATab[i], AValeur);
    if (c == 0) return {i, true};
    if (c > 0) return {i, false};
  }
  return {ATab.size(), false};
}

// Refuses empty text and anything equal apart from case, so the first spelling stays. It does not
// trim; the caller does that when needed.
bool InsererBrut(TypeTabChaines& ATab, std::string_view AValeur)
{
  if (AValeur.empty()) return false;
  const auto [i, trouve] = Chercher(ATab, AValeur);
  if (trouve) return false;
  ATab.insert(ATab.begin() + static_cast<std::ptrdiff_t>(i), std::string(AValeur));
  return true;
}

// Rebuilds the list by successive insertions: {" b ", "A", "a", ""} becomes {"A", "b"}.
TypeTabChaines Normaliser(const TypeTabChaines& AValeur)
{
  TypeTabChaines r;
  for (const auto& v : AValeur) InsererBrut(r, RognerConfig(v));
  return r;
}

// The proxy for one server: the exceptions are exact names, or "<local>" for names without a dot.
std::string ChoisirProxy(std::string_view ANomServeur, bool AHttps, const std::string& AProxyHttp, const std::string& AProxyHttps,
                         const TypeTabChaines& AExceptions)
{
  const std::string& proxy = AHttps ? AProxyHttps : AProxyHttp;
  if (proxy.empty()) return {};
  for (const auto& e : AExceptions)
    if (EgauxSansCasseConfig(e, ANomServeur) ||
        (EgauxSansCasseConfig(e, "<local>") && ANomServeur.find('.') == std::string_view::npos))
      return {};
  return proxy;
}

TypeTabChaines Textes(IDOMNode ANoeud, const char* AXPath)
{
  TypeTabChaines r;
  for (const auto& n : SelectionnerNoeuds(ANoeud, AXPath)) r.emplace_back(n.node().value());
  return r;
}

// The text at AXPath, and whether the node is there.
bool Texte(IDOMNode ANoeud, const char* AXPath, std::string& AValeur)
{
  // AValeur is emptied when the node is missing, which lets LireXml pass it straight to a setter
  // without testing the result.
  const IDOMNode n = SelectionnerNoeud(ANoeud, AXPath);
  AValeur = n ? n.value() : "";
  return static_cast<bool>(n);
}

// Indexed by the enumeration's value when writing and cast back when reading, so the order must
// follow the enumeration. The names are stored in the file: one that is renamed is no longer
// recognised there, and reading falls back to gcpConfigSysteme.
const char* const NomsGenres[] = {"gcpConfigSysteme", "gcpConfigKovalin", "gcpUrlConfig", "gcpWpad"};

// Compares the encrypted forms, so nothing has to be decrypted to tell whether two sets of
// credentials match.
bool MemesIdentifiants(const TypeInfoAuthHttp& A, const TypeInfoAuthHttp& B)
{
  return A.Schema == B.Schema && A.Identifiant.FValeurChiffree == B.Identifiant.FValeurChiffree &&
         A.MotDePasse.FValeurChiffree == B.MotDePasse.FValeurChiffree;
}
}  // namespace

// Strips spaces and control characters at both ends only: " a b\t" gives "a b". The unsigned cast
// matters, since bytes from 0x80 up, as in UTF-8 text, could otherwise count as negative and be
// stripped. The result is a view into ATexte and is valid only as long as that text.
std::string_view RognerConfig(std::string_view ATexte)
{
  while (!ATexte.empty() && static_cast<unsigned char>(ATexte.front()) <= 0x20) ATexte.remove_prefix(1);
  while (!ATexte.empty() && static_cast<unsigned char>(ATexte.back()) <= 0x20) ATexte.remove_suffix(1);
  return ATexte;
}

bool EgauxSansCasseConfig(std::string_view A, std::string_view B) { return ComparerConfig(A, B) == 0; }

// Gives -1 when absent. The table must be sorted, and the value is searched as given, so callers
// trim it first.
int IndiceDansTab(const TypeTabChaines& ATab, std::string_view AValeur)
{
  const auto [i, trouve] = Chercher(ATab, AValeur);
  return trouve ? static_cast<int>(i) : -1;
}

// The comparison is exact here, unlike in the lists: changing only the case of a proxy is a change
// and raises the revision. Returns whether the field changed.
bool TypeConfigClientsHttp::AffecterTexte(std::string& AChamp, std::string_view AValeur)
{
  const std::string_view v = RognerConfig(AValeur);
  if (AChamp == v) return false;
  AChamp = std::string(v);
  ++FRevision;
  return true;
}

bool TypeConfigClientsHttp::AffecterListe(TypeTabChaines& AChamp, const TypeTabChaines& AValeur)
{
  // Normalised before comparing, so the same entries in another order or with repeats are no
  // change and leave the revision alone.
  TypeTabChaines n = Normaliser(AValeur);
  if (n == AChamp) return false;
  AChamp = std::move(n);
  ++FRevision;
  return true;
}

bool TypeConfigClientsHttp::Inserer(TypeTabChaines& ATab, std::string_view AValeur)
{
  if (!InsererBrut(ATab, RognerConfig(AValeur))) return false;
  ++FRevision;
  return true;
}

// Finds the entry whatever its case or surrounding blanks: " PROXY:80 " removes "proxy:80". False,
// with no new revision, when it is absent.
bool TypeConfigClientsHttp::Supprimer(TypeTabChaines& ATab, std::string_view AValeur)
{
  const int i = IndiceDansTab(ATab, RognerConfig(AValeur));
  if (i < 0) return false;
  ATab.erase(ATab.begin() + i);
  ++FRevision;
  return true;
}

void TypeConfigClientsHttp::SetUserAgent(std::string_view AValeur) { AffecterTexte(FUserAgent, AValeur); }

void TypeConfigClientsHttp::SetUtiliserVersionsTLSDuSysteme(bool AValeur)
{
  if (FUtiliserVersionsTLSDuSysteme == AValeur) return;
  FUtiliserVersionsTLSDuSysteme = AValeur;
  ++FRevision;
}

void TypeConfigClientsHttp::SetSansSupportTls1_3(bool AValeur)
{
  if (FSansSupportTls1_3 == AValeur) return;
  FSansSupportTls1_3 = AValeur;
  ++FRevision;
}

void TypeConfigClientsHttp::SetAnciennesVersionsTLS(bool AValeur)
{
  if (FAnciennesVersionsTLS == AValeur) return;
  FAnciennesVersionsTLS = AValeur;
  ++FRevision;
}

void TypeConfigClientsHttp::SetGenreConfigProxy(TypeGenreConfigProxyClientsHttp AValeur)
{
  if (FGenreConfigProxy == AValeur) return;
  FGenreConfigProxy = AValeur;
  ++FRevision;
}

// Keeps the rule that a proxy in use is also a known one. An empty value clears the field and adds
// nothing, and the former proxy stays in the known list.
void TypeConfigClientsHttp::SetProxyHttpSysteme(std::string_view AValeur)
{
  AffecterTexte(FProxyHttpSysteme, AValeur);
  AjouterProxyConnu(AValeur);
}

void TypeConfigClientsHttp::SetProxyHttpsSysteme(std::string_view AValeur)
{
  AffecterTexte(FProxyHttpsSysteme, AValeur);
  AjouterProxyConnu(AValeur);
}

// The list in use is replaced, whereas the known list only grows: exceptions that left the
// system's list stay known.
void TypeConfigClientsHttp::SetTabExceptionsProxiesSysteme(const TypeTabChaines& AValeur)
{
  AffecterListe(FTabExceptionsProxiesSysteme, AValeur);
  for (const auto& e : AValeur) AjouterExceptionProxiesConnue(e);
}

void TypeConfigClientsHttp::SetProxyHttpKovalin(std::string_view AValeur)
{
  AffecterTexte(FProxyHttpKovalin, AValeur);
  AjouterProxyConnu(AValeur);
}

void TypeConfigClientsHttp::SetProxyHttpsKovalin(std::string_view AValeur)
{
  AffecterTexte(FProxyHttpsKovalin, AValeur);
  AjouterProxyConnu(AValeur);
}

void TypeConfigClientsHttp::SetTabExceptionsProxiesKovalin(const TypeTabChaines& AValeur)
{
  AffecterListe(FTabExceptionsProxiesKovalin, AValeur);
  for (const auto& e : AValeur) AjouterExceptionProxiesConnue(e);
}

void TypeConfigClientsHttp::SetUrlConfigProxies(std::string_view AValeur)
{
  AffecterTexte(FUrlConfigProxies, AValeur);
  AjouterUrlConfigProxiesConnue(AValeur);
}

// Replaces the whole list without putting back the proxies in use, so whoever sets those fields
// too must do it after this call, as LireXml does.
void TypeConfigClientsHttp::SetTabProxiesConnus(const TypeTabChaines& AValeur) { AffecterListe(FTabProxiesConnus, AValeur); }
void TypeConfigClientsHttp::SetTabExceptionsProxiesConnues(const TypeTabChaines& AValeur)
{
  AffecterListe(FTabExceptionsProxiesConnues, AValeur);
}
void TypeConfigClientsHttp::SetTabUrlConfigProxiesConnues(const TypeTabChaines& AValeur)
{
  AffecterListe(FTabUrlConfigProxiesConnues, AValeur);
}
void TypeConfigClientsHttp::SetTabUrlTest(const TypeTabChaines& AValeur) { AffecterListe(FTabUrlTest, AValeur); }

bool TypeConfigClientsHttp::AjouterProxyConnu(std::string_view AProxy) { return Inserer(FTabProxiesConnus, AProxy); }
bool TypeConfigClientsHttp::AjouterExceptionProxiesConnue(std::string_view AException)
{
  return Inserer(FTabExceptionsProxiesConnues, AException);
}
bool TypeConfigClientsHttp::AjouterUrlConfigProxiesConnue(std::string_view AUrl)
{
  return Inserer(FTabUrlConfigProxiesConnues, AUrl);
}
bool TypeConfigClientsHttp::AjouterUrlTest(std::string_view AUrl) { return Inserer(FTabUrlTest, AUrl); }

// A proxy that the system currently uses cannot be removed. Blank text is refused as well, there
// being no such entry.
bool TypeConfigClientsHttp::ProxyConnuModifiable(std::string_view AProxy) const
{
  const std::string_view p = RognerConfig(AProxy);
  return !p.empty() && !EgauxSansCasseConfig(p, FProxyHttpSysteme) && !EgauxSansCasseConfig(p, FProxyHttpsSysteme);
}

// Removes the proxy from everywhere it serves: known list, both Kovalin fields and stored
// credentials. True if at least one of them changed.
bool TypeConfigClientsHttp::SupprimerProxyConnu(std::string_view AProxy)
{
  if (!ProxyConnuModifiable(AProxy)) return false;
  const std::string_view p = RognerConfig(AProxy);
  bool change = Supprimer(FTabProxiesConnus, p);
  // The assignment stands to the left of "||" so that it runs even when change is already true;
  // the other way round it would be skipped.
  if (EgauxSansCasseConfig(FProxyHttpKovalin, p)) change = AffecterTexte(FProxyHttpKovalin, "") || change;
  if (EgauxSansCasseConfig(FProxyHttpsKovalin, p)) change = AffecterTexte(FProxyHttpsKovalin, "") || change;
  return SupprimerInfoAuthDeProxy(p) || change;
}

bool TypeConfigClientsHttp::ExceptionProxiesConnueModifiable(std::string_view AException) const
{
  return IndiceDansTab(FTabExceptionsProxiesSysteme, RognerConfig(AException)) < 0;
}

// An exception in the system's list is refused. Otherwise it leaves both the known list and the
// Kovalin list, and the second removal is written first in its expression so that it is carried
// out in every case.
bool TypeConfigClientsHttp::SupprimerExceptionProxiesConnue(std::string_view AException)
{
  if (!ExceptionProxiesConnueModifiable(AException)) return false;
  const bool change = Supprimer(FTabExceptionsProxiesConnues, AException);
  return Supprimer(FTabExceptionsProxiesKovalin, AException) || change;
}

bool TypeConfigClientsHttp::SupprimerUrlConfigProxiesConnue(std::string_view AUrl)
{
  bool change = Supprimer(FTabUrlConfigProxiesConnues, AUrl);
  // Deleting the address in use clears it but leaves the kind of configuration as it is: under
  // gcpUrlConfig, TryGetProxyEffectif then answers with no proxy.
  if (!FUrlConfigProxies.empty() && EgauxSansCasseConfig(FUrlConfigProxies, RognerConfig(AUrl)))
    change = AffecterTexte(FUrlConfigProxies, "") || change;
  return change;
}

// Only addresses of the stored list qualify; the built-in one is kept outside it and so is not
// modifiable unless it was also added there.
bool TypeConfigClientsHttp::UrlTestModifiable(std::string_view AUrl) const
{
  return IndiceDansTab(FTabUrlTest, RognerConfig(AUrl)) >= 0;
}

bool TypeConfigClientsHttp::SupprimerUrlTest(std::string_view AUrl) { return Supprimer(FTabUrlTest, AUrl); }

// Returns a copy made under the lock, so the caller's text is unaffected by a later
// DefinirUrlTestIntegree.
std::string TypeConfigClientsHttp::UrlTestIntegree()
{
  std::lock_guard v(g_verrouUrlTest);
  return g_urlTestIntegree;
}

void TypeConfigClientsHttp::DefinirUrlTestIntegree(const std::string& AUrl)
{
  std::lock_guard v(g_verrouUrlTest);
  g_urlTestIntegree = AUrl;
}

TypeTabChaines TypeConfigClientsHttp::GetTabUrlTestPlusBuiltIn() const
{
  // The built-in address comes first whatever its alphabetical place. The result is thus not
  // necessarily sorted and is no valid input for IndiceDansTab.
  TypeTabChaines r{UrlTestIntegree()};
  r.insert(r.end(), FTabUrlTest.begin(), FTabUrlTest.end());
  return r;
}

// For tables held by callers: the table must already be in this file's order, and no revision is
// involved.
bool TypeConfigClientsHttp::InsererDansTabExceptions(std::string_view AException, TypeTabChaines& ATabExceptions)
{
  return InsererBrut(ATabExceptions, AException);
}

// Looks for stored credentials worth sending to a proxy. ASchemaRetenu is set even when the answer
// is false. AInfoAuth works both ways: on entry the credentials the caller already has, on a true
// result a copy of the stored ones. If a proxy names Basic first but offers both schemes, Digest
// is retained.
bool TypeConfigClientsHttp::TryGetInfoAuthProxy(std::string_view AProxy, std::uint32_t ASchemas,
                                                std::uint32_t APremierSchema, std::uint32_t& ASchemaRetenu,
                                                TypeInfoAuthHttp& AInfoAuth)
{
  // Digest whenever the proxy offers it, whatever it lists first: Basic sends the password.
  if (APremierSchema == SCHEMA_AUTH_DIGEST || (ASchemas & SCHEMA_AUTH_DIGEST))
    ASchemaRetenu = SCHEMA_AUTH_DIGEST;
  else if (APremierSchema == SCHEMA_AUTH_BASIC || (ASchemas & SCHEMA_AUTH_BASIC))
    ASchemaRetenu = SCHEMA_AUTH_BASIC;
  else
    ASchemaRetenu = 0;
  const int i = IndiceDansTab(FTabProxiesAvecInfoAuth, RognerConfig(AProxy));
  if (i < 0) return false;
  TypeInfoAuthHttp& entree = FTabInfoAuth[static_cast<std::size_t>(i)];
  bool r;
  if (ASchemaRetenu != 0)
  {
    // Stored credentials identical to the caller's bring nothing new, so the answer is false; this
    // keeps a caller from being handed the same ones again and again.
    if (entree.Schema == ASchemaRetenu)
      r = !MemesIdentifiants(entree, AInfoAuth);
    else if (entree.Schema == SCHEMA_AUTH_DIGEST)
      r = false;  // a proxy's word never downgrades stored Digest credentials to Basic
    else
    {
      // The entry was not stored for Digest, so it takes the scheme retained now, for example
      // Basic becoming Digest. The revision rises because the entry itself has changed.
      entree.Schema = ASchemaRetenu;
      ++FRevision;
      r = true;
    }
  }
  else
  {
    // The proxy named neither scheme: the one stored with the credentials is used, provided it is
    // Digest or Basic.
    r = entree.Schema == SCHEMA_AUTH_DIGEST || entree.Schema == SCHEMA_AUTH_BASIC;
    if (r) ASchemaRetenu = entree.Schema;
  }
  if (r) AInfoAuth = entree.Dupliquer();
  return r;
}

// Adds or replaces the credentials of one proxy and keeps a duplicate of them. A blank name adds
// nothing.
void TypeConfigClientsHttp::SetInfoAuthProxy(std::string_view AProxy, const TypeInfoAuthHttp& AInfoAuth)
{
  const std::string_view p = RognerConfig(AProxy);
  const auto [i, trouve] = Chercher(FTabProxiesAvecInfoAuth, p);
  if (trouve)
    FTabInfoAuth[i] = AInfoAuth.Dupliquer();
  else if (!p.empty())
  {
    // The two tables are parallel: the credentials at index i belong to the proxy at index i. Both
    // insertions use the same position, and any change to one table must be made to the other.
    FTabProxiesAvecInfoAuth.insert(FTabProxiesAvecInfoAuth.begin() + static_cast<std::ptrdiff_t>(i), std::string(p));
    FTabInfoAuth.insert(FTabInfoAuth.begin() + static_cast<std::ptrdiff_t>(i), AInfoAuth.Dupliquer());
  }
  ++FRevision;
}

bool TypeConfigClientsHttp::SupprimerInfoAuthDeProxy(std::string_view AProxy)
{
  const int i = IndiceDansTab(FTabProxiesAvecInfoAuth, RognerConfig(AProxy));
  if (i < 0) return false;
  // Erased at the same index in both tables; otherwise the following proxies would be paired with
  // their neighbour's credentials.
  FTabProxiesAvecInfoAuth.erase(FTabProxiesAvecInfoAuth.begin() + i);
  FTabInfoAuth.erase(FTabInfoAuth.begin() + i);
  ++FRevision;
  return true;
}

// The copy carries no credentials but keeps the revision, so it still compares as up to date with
// its source. Credentials are obtained one proxy at a time through TryGetInfoAuthProxy.
TypeConfigClientsHttp TypeConfigClientsHttp::Dupliquer() const
{
  TypeConfigClientsHttp r = *this;
  r.FTabProxiesAvecInfoAuth.clear();
  r.FTabInfoAuth.clear();
  return r;
}

TypeInfoProxyHttp TypeConfigClientsHttp::ConstruireInfoProxyDeGenre(TypeGenreConfigProxyClientsHttp AGenre) const
{
  std::string http, https;
  // Stays null for gcpUrlConfig and gcpWpad, which have no fixed proxies. The early return on an
  // empty list below is what keeps it from being dereferenced.
  const TypeTabChaines* exceptions = nullptr;
  if (AGenre == gcpConfigSysteme)
  {
    http = FProxyHttpSysteme;
    https = FProxyHttpsSysteme;
    exceptions = &FTabExceptionsProxiesSysteme;
  }
  else if (AGenre == gcpConfigKovalin)
  {
    http = FProxyHttpKovalin;
    https = FProxyHttpsKovalin;
    exceptions = &FTabExceptionsProxiesKovalin;
  }
  const TypeProxiesHttp liste = TypeProxiesHttp::DepuisProxiesHttpEtHttps(http, https);
  TypeInfoProxyHttp r;
  if (liste.Elements.empty())
  {
    r.GenreConfig = ACCES_PROXY_AUCUN;
    return r;
  }
  r.GenreConfig = ACCES_PROXY_NOMME;
  r.ServeurProxy = liste.EnChaine();
  // Joins with ";" between entries only: {"a", "b"} gives "a;b".
  for (const auto& e : *exceptions) r.PasDeProxyPour += (r.PasDeProxyPour.empty() ? "" : ";") + e;
  return r;
}

TypeInfoCreationSessionClientsHttp TypeConfigClientsHttp::ConstruireInfoCreation(bool AAnciennesVersionsTLS) const
{
  TypeInfoCreationSessionClientsHttp r;
  r.UserAgent = FUserAgent;
  r.InfoProxy = ConstruireInfoProxy();
  r.UtiliserVersionsTLSDuSysteme = FUtiliserVersionsTLSDuSysteme;
  r.SansSupportTls1_3 = FSansSupportTls1_3;
  // Comes from the argument and not from FAnciennesVersionsTLS, so the caller decides for each
  // session.
  r.AnciennesVersionsTLS = AAnciennesVersionsTLS;
  return r;
}

void TypeConfigClientsHttp::AffecterInfoProxySysteme(const TypeInfoProxyHttp& AInfoProxy)
{
  // Without a proxy the three system fields are emptied, but what they held stays in the known
  // lists.
  if (AInfoProxy.GenreConfig == ACCES_PROXY_AUCUN)
  {
    AffecterTexte(FProxyHttpSysteme, "");
    AffecterTexte(FProxyHttpsSysteme, "");
    AffecterListe(FTabExceptionsProxiesSysteme, {});
    return;
  }
  const TypeProxiesHttp liste = TypeProxiesHttp::DepuisChaine(AInfoProxy.ServeurProxy);
  std::string http, https;
  bool vuHttp = false, vuHttps = false;
  for (const auto& p : liste.Elements)
  {
    AjouterProxyConnu(p.Adresse);
    // The first suitable element wins, and one without a protocol serves both. With "a" for no
    // protocol followed by "b" for https, both fields receive "a", and "b" merely becomes a known
    // proxy.
    if (!vuHttp && (p.Protocole.empty() || EgauxSansCasseConfig(p.Protocole, "http")))
    {
      http = p.Adresse;
      vuHttp = true;
    }
    if (!vuHttps && (p.Protocole.empty() || EgauxSansCasseConfig(p.Protocole, "https")))
    {
      https = p.Adresse;
      vuHttps = true;
    }
  }
  // Set even when no element matched: a list with only an https entry leaves the http proxy empty,
  // hence direct.
  SetProxyHttpSysteme(http);
  SetProxyHttpsSysteme(https);
  TypeTabChaines exceptions;
  std::string morceau;
  // The added ";" flushes the last piece. "a;b c" gives a, b and c, and repeated separators give
  // no empty entry.
  for (char c : AInfoProxy.PasDeProxyPour + ";")
  {
    if (c == ';' || c == ' ')
    {
      if (!morceau.empty()) exceptions.push_back(morceau);
      morceau.clear();
    }
    else
      morceau += c;
  }
  SetTabExceptionsProxiesSysteme(exceptions);
}

// Only the fields of the chosen kind are taken. Going to gcpConfigSysteme, for instance, keeps the
// Kovalin proxies and the script address for a later return to them.
void TypeConfigClientsHttp::AppliquerPropositionModif(const TypePropositionModifConfigClientsHttp& AProposition)
{
  SetGenreConfigProxy(AProposition.GenreConfigProxy);
  if (AProposition.GenreConfigProxy == gcpConfigKovalin)
  {
    SetProxyHttpKovalin(AProposition.ProxyHttpKovalin);
    SetProxyHttpsKovalin(AProposition.ProxyHttpsKovalin);
    SetTabExceptionsProxiesKovalin(AProposition.TabExceptionsProxiesKovalin);
  }
  else if (AProposition.GenreConfigProxy == gcpUrlConfig)
    SetUrlConfigProxies(AProposition.UrlConfigProxies);
}

// True means the answer is complete: AProxy is the proxy, or empty for a direct connection. False
// means an automatic lookup is needed, with the script at AUrlAutoProxy, or by discovery when that
// is empty, the same convention as the AUrlConfig of TTraitementAutoProxy.
bool TypeConfigClientsHttp::TryGetProxyEffectif(std::string_view ANomServeur, bool AHttps, std::string& AProxy,
                                                std::string& AUrlAutoProxy) const
{
  AProxy.clear();
  AUrlAutoProxy.clear();
  switch (FGenreConfigProxy)
  {
    case gcpConfigSysteme:
      AProxy = ChoisirProxy(ANomServeur, AHttps, FProxyHttpSysteme, FProxyHttpsSysteme, FTabExceptionsProxiesSysteme);
      return true;
    case gcpConfigKovalin:
      AProxy = ChoisirProxy(ANomServeur, AHttps, FProxyHttpKovalin, FProxyHttpsKovalin, FTabExceptionsProxiesKovalin);
      return true;
    case gcpUrlConfig:
      // With no script address there is nothing to look up, so the result is a direct connection
      // and not a discovery.
      if (FUrlConfigProxies.empty()) return true;
      AUrlAutoProxy = FUrlConfigProxies;
      return false;
    default: return false;
  }
}

// Answers from the system's settings whatever kind is currently chosen.
std::string TypeConfigClientsHttp::GetProxyEffectifConfigSysteme(std::string_view ANomServeur, bool AHttps) const
{
  return ChoisirProxy(ANomServeur, AHttps, FProxyHttpSysteme, FProxyHttpsSysteme, FTabExceptionsProxiesSysteme);
}

// Replaces every "Version1" child and leaves the root's other children alone. The User-Agent, the
// system proxies and their exceptions are not written, so reading the file back does not restore
// them.
void TypeConfigClientsHttp::EcrireXml(IDOMNode ANoeudRacine) const
{
  while (IDOMNode ancien = ANoeudRacine.child("Version1")) ANoeudRacine.remove_child(ancien);
  IDOMNode v = TXMLUtils::AjouterNoeudFils(ANoeudRacine, "Version1");
  auto liste = [&](const char* ANom, const char* AElement, const TypeTabChaines& ATab) {
    IDOMNode n = TXMLUtils::AjouterNoeudFils(v, ANom);
    for (const auto& e : ATab) TXMLUtils::AjouterNoeudTexte(n, AElement, e);
  };
  // This element carries the older-TLS flag.
  TXMLUtils::AjouterNoeudTexte(v, "UtiliserVersionsTLSDuSysteme", FAnciennesVersionsTLS ? "true" : "false");
  TXMLUtils::AjouterNoeudTexte(v, "GenreConfigProxy", NomsGenres[static_cast<int>(FGenreConfigProxy)]);
  TXMLUtils::AjouterNoeudTexte(v, "ProxyHttpKovalin", FProxyHttpKovalin);
  TXMLUtils::AjouterNoeudTexte(v, "ProxyHttpsKovalin", FProxyHttpsKovalin);
  liste("ExceptionsProxiesKovalin", "Exception", FTabExceptionsProxiesKovalin);
  TXMLUtils::AjouterNoeudTexte(v, "UrlConfigProxies", FUrlConfigProxies);
  liste("ProxiesConnus", "Proxy", FTabProxiesConnus);
  liste("ExceptionsProxiesConnues", "Exception", FTabExceptionsProxiesConnues);
  liste("UrlConfigProxiesConnues", "Url", FTabUrlConfigProxiesConnues);
  liste("UrlTest", "Url", FTabUrlTest);
  IDOMNode auth = TXMLUtils::AjouterNoeudFils(v, "InfoAuthProxies");
  // Relies on both tables having the same length, the index of the proxy also being that of its
  // credentials.
  for (std::size_t i = 0; i < FTabProxiesAvecInfoAuth.size(); ++i)
  {
    IDOMNode e = TXMLUtils::AjouterNoeudFils(auth, "InfoAuthProxy");
    TXMLUtils::AffecterAttribut(e, "Proxy", FTabProxiesAvecInfoAuth[i]);
    TXMLUtils::AjouterNoeudTexte(e, "Schema", std::to_string(FTabInfoAuth[i].Schema));
    TXMLUtils::AjouterNoeudTexte(e, "Identifiant", FTabInfoAuth[i].Identifiant.EnHexa());
    TXMLUtils::AjouterNoeudTexte(e, "MotDePasse", FTabInfoAuth[i].MotDePasse.EnHexa());
  }
}

void TypeConfigClientsHttp::LireXml(IDOMNode ANoeudRacine)
{
  const IDOMNode v = ANoeudRacine.child("Version1");
  // A root without this element leaves the configuration and its revision untouched.
  if (!v) return;
  // The known lists are loaded first because these setters replace them whole; the setters of the
  // fields in use, called further down, then add back any value missing from the file's lists.
  SetTabProxiesConnus(Textes(v, "ProxiesConnus/Proxy/text()"));
  SetTabExceptionsProxiesConnues(Textes(v, "ExceptionsProxiesConnues/Exception/text()"));
  SetTabUrlConfigProxiesConnues(Textes(v, "UrlConfigProxiesConnues/Url/text()"));
  std::string t;
  if (Texte(v, "UtiliserVersionsTLSDuSysteme/text()", t)) SetAnciennesVersionsTLS(ChaineXsdEnBooleen(t));
  // A missing or unknown kind falls back to the system's configuration, whereas a missing TLS
  // element above keeps the current flag.
  TypeGenreConfigProxyClientsHttp genre = gcpConfigSysteme;
  if (Texte(v, "GenreConfigProxy/text()", t))
    for (int i = 0; i < 4; ++i)
      if (t == NomsGenres[i]) genre = static_cast<TypeGenreConfigProxyClientsHttp>(i);
  SetGenreConfigProxy(genre);
  // The result is ignored on purpose: a missing element leaves t empty and so clears the field
  // instead of keeping its old value.
  Texte(v, "ProxyHttpKovalin/text()", t);
  SetProxyHttpKovalin(t);
  Texte(v, "ProxyHttpsKovalin/text()", t);
  SetProxyHttpsKovalin(t);
  SetTabExceptionsProxiesKovalin(Textes(v, "ExceptionsProxiesKovalin/Exception/text()"));
  Texte(v, "UrlConfigProxies/text()", t);
  SetUrlConfigProxies(t);
  SetTabUrlTest(Textes(v, "UrlTest/Url/text()"));

  // Emptied first because SetInfoAuthProxy merges: entries no longer in the file would otherwise
  // survive. The revision therefore rises at every reading, even of an identical file.
  FTabProxiesAvecInfoAuth.clear();
  FTabInfoAuth.clear();
  ++FRevision;
  for (const auto& n : SelectionnerNoeuds(v, "InfoAuthProxies/InfoAuthProxy"))
  {
    const IDOMNode e = n.node();
    std::string proxy, schema, identifiant, motDePasse;
    // An entry that lacks a part is skipped.
    if (!e.attribute("Proxy") || !Texte(e, "Schema/text()", schema) || !Texte(e, "Identifiant/text()", identifiant) ||
        !Texte(e, "MotDePasse/text()", motDePasse))
      continue;
    proxy = e.attribute("Proxy").value();
    std::uint64_t n64 = 0;
    // Text that is not a number, or one above 4,294,967,295, stops the reading with an exception,
    // unlike an incomplete entry. The settings before it have already been replaced by then, so a
    // caller that wants to keep its old configuration reads into a separate object.
    if (!TexteEnNaturel64(schema, n64) || n64 > UINT32_MAX)
      throw EConvertError(CustomFormateurTexte_RS_PasUnEntier_S, {schema});
    TypeInfoAuthHttp info;
    info.Schema = static_cast<std::uint32_t>(n64);
    info.Identifiant.AffecterHexa(identifiant);
    info.MotDePasse.AffecterHexa(motDePasse);
    // If the file names a proxy twice, even in different case, the later entry's credentials
    // replace the earlier ones.
    SetInfoAuthProxy(proxy, info);
  }
}
