/*
 * Holds the process's default HTTP proxy settings, reads and writes proxy lists as text, and
 * evaluates the results of connection tests. The default comes from the environment on first
 * request unless a caller has set it before; a mutex guards both paths. Proxy lists are entries
 * separated by ";", each an address with an optional "protocol=" before it. The remaining
 * functions merge proxy authentication requests and search test results.
 */
#include "framework/transport/Type_ProxyHttp.h"

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "framework/core/GestionIcu.h"
#include "framework/transport/ChiffrementKovalin.h"

namespace
{
bool EgauxSansCasse(std::string_view A, std::string_view B)
{
  return ComparerTextesLocale(A, B, TCompareOptions{coIgnoreCase}) == 0;
}

std::string Environnement(const char* ANom, const char* ANomMajuscules)
{
  const char* v = std::getenv(ANom);
  // A variable that is set but empty counts as missing, so the upper-case name still gets its
  // chance.
  if (!v || !*v) v = std::getenv(ANomMajuscules);
  return v ? v : "";
}

// "http://host:port/" → "host:port": the list form carries addresses only.
std::string SansSchema(std::string v)
{
  if (auto p = v.find("://"); p != std::string::npos) v.erase(0, p + 3);
  while (!v.empty() && v.back() == '/') v.pop_back();
  return v;
}

// The process's default configuration: read from the environment at its first use,
// then kept here. The environment is never written: other threads read it at any time.
std::mutex g_verrouDefaut;
std::optional<TypeInfoProxyHttp> g_defaut;

TypeInfoProxyHttp LireEnvironnement()
{
  TypeInfoProxyHttp r;
  const std::string http = SansSchema(Environnement("http_proxy", "HTTP_PROXY"));
  const std::string https = SansSchema(Environnement("https_proxy", "HTTPS_PROXY"));
  // Different addresses "a:1" and "b:2" give "http=a:1;https=b:2"; the same address "a:1" for both
  // gives just "a:1". With neither variable set the text is empty, which selects the no-proxy mode
  // below.
  r.ServeurProxy = TypeProxiesHttp::DepuisProxiesHttpEtHttps(http, https).EnChaine();
  r.GenreConfig = r.ServeurProxy.empty() ? ACCES_PROXY_AUCUN : ACCES_PROXY_NOMME;
  std::string exceptions = Environnement("no_proxy", "NO_PROXY");
  // The variable separates its hosts with commas, the configuration with semicolons.
  for (auto& c : exceptions)
    if (c == ',') c = ';';
  r.PasDeProxyPour = exceptions;
  return r;
}
}  // namespace

TypeInfoProxyHttp TypeInfoProxyHttp::GetConfigProxyParDefaut()
{
  std::lock_guard verrou(g_verrouDefaut);
  // Reading under the lock makes the first request load the environment once for all threads. The
  // caller gets a copy, so changing it leaves the default alone.
  if (!g_defaut) g_defaut = LireEnvironnement();
  return *g_defaut;
}

void TypeInfoProxyHttp::SetConfigProxyParDefaut(const TypeInfoProxyHttp& AInfoProxy)
{
  std::lock_guard verrou(g_verrouDefaut);
  // When this runs before the first read, the optional is already filled and the environment is
  // not consulted.
  g_defaut = AInfoProxy;
}

TypeProxyHttp TypeProxyHttp::Create(std::string_view AProtocole, std::string_view AAdresse)
{
  return {std::string(AProtocole), std::string(AAdresse)};
}

std::string TypeProxyHttp::EnChaine() const { return Protocole.empty() ? Adresse : Protocole + "=" + Adresse; }

TypeProxyHttp TypeProxyHttp::DepuisChaine(std::string_view ATexte)
{
  // Only the first "=" separates, so later ones stay in the address. Without any, the protocol is
  // empty, which AdressePourProtocole takes as valid for every protocol.
  const auto p = ATexte.find('=');
  if (p == std::string_view::npos) return {"", std::string(ATexte)};
  return {std::string(ATexte.substr(0, p)), std::string(ATexte.substr(p + 1))};
}

std::string TypeProxiesHttp::EnChaine() const
{
  std::string r;
  for (std::size_t i = 0; i < Elements.size(); ++i)
  {
    if (i) r += ';';
    r += Elements[i].EnChaine();
  }
  return r;
}

TypeProxiesHttp TypeProxiesHttp::DepuisChaine(std::string_view ATexte)
{
  TypeProxiesHttp r;
  std::size_t i = 0;
  while (i < ATexte.size())
  {
    while (i < ATexte.size() && (ATexte[i] == ' ' || ATexte[i] == ';')) ++i;
    const std::size_t debut = i;
    while (i < ATexte.size() && ATexte[i] != ' ' && ATexte[i] != ';') ++i;
    // Runs of spaces and semicolons act as one separator, and those at the end leave an empty
    // piece that is dropped: "a:1; ;b:2;" gives two entries.
    if (i > debut) r.Elements.push_back(TypeProxyHttp::DepuisChaine(ATexte.substr(debut, i - debut)));
  }
  return r;
}

std::string TypeProxiesHttp::AdressePourProtocole(std::string_view AProtocole) const
{
  // The first match wins, so order matters: in "a:1;https=b:2" a search for https returns a:1,
  // because the entry without protocol comes first. No match gives an empty address.
  for (const auto& e : Elements)
    if (e.Protocole.empty() || EgauxSansCasse(e.Protocole, AProtocole)) return e.Adresse;
  return {};
}

TypeProxiesHttp TypeProxiesHttp::DepuisProxiesHttpEtHttps(std::string_view AProxyHttp, std::string_view AProxyHttps)
{
  TypeProxiesHttp r;
  if (AProxyHttp.empty() && AProxyHttps.empty()) return r;
  // One entry without a protocol replaces two equal ones; it then also answers for protocols other
  // than http and https.
  if (AProxyHttp == AProxyHttps)
    r.Elements.push_back(TypeProxyHttp::Create("", AProxyHttp));
  else
  {
    if (!AProxyHttp.empty()) r.Elements.push_back(TypeProxyHttp::Create("http", AProxyHttp));
    if (!AProxyHttps.empty()) r.Elements.push_back(TypeProxyHttp::Create("https", AProxyHttps));
  }
  return r;
}

TypeDemandeAuthProxy TypeDemandeAuthProxy::Create(std::string_view AProxy, std::uint32_t ASchemaRetenu)
{
  return {std::string(AProxy), ASchemaRetenu};
}

TypeTabDemandesAuthProxy DupliquerTabDemandesAuthProxy(const TypeTabDemandesAuthProxy& ATab) { return ATab; }

void FusionnerTabDemandesAuthProxy(TypeTabDemandesAuthProxy& ATab, const TypeTabDemandesAuthProxy& AAjout)
{
  if (ATab.empty())
  {
    ATab = AAjout;
    return;
  }
  // The search stops at the entries present before the merge; those added by this call are not
  // compared with one another. This agrees with the copy made above when ATab is empty.
  const std::size_t avant = ATab.size();
  for (const auto& a : AAjout)
  {
    bool present = false;
    for (std::size_t i = 0; i < avant && !present; ++i) present = EgauxSansCasse(ATab[i].Proxy, a.Proxy);
    // When the proxy is already listed, ignoring case, its existing entry stays, including its
    // retained scheme.
    if (!present) ATab.push_back(a);
  }
}

TypeTabResultatsTestsConfigClientsHttp DupliquerTabResultatsTestsConfigClientsHttp(
    const TypeTabResultatsTestsConfigClientsHttp& ATab)
{
  return ATab;
}

TypeTabStrEtatsTestsConfigClientsHttp GetNomsEtatsTests()
{
  return {LoadResString(Type_ResultatTestConfigClientsHttp_RS_Echec),
          LoadResString(Type_ResultatTestConfigClientsHttp_RS_AuthentificationNecessaire),
          LoadResString(Type_ResultatTestConfigClientsHttp_RS_Avertissement), LoadResString(Type_ResultatTestConfigClientsHttp_RS_Succes)};
}

bool ChercherResultatTest(const TypeTabResultatsTestsConfigClientsHttp& AResultats, const std::string& AUrl,
                          TypeResultatTestConfigClientsHttp& AResultat)
{
  // The first result whose URL matches without regard to case is copied out. AResultat is left
  // untouched when the function returns false.
  for (const auto& r : AResultats)
    if (CompareChaineLocale(std::string_view(), NORM_IGNORECASE, r.UrlTest, AUrl) == 0)
    {
      AResultat = r.Dupliquer();
      return true;
    }
  return false;
}

bool AuMoinsUnEchecAcces(const TypeTabResultatsTestsConfigClientsHttp& AResultats)
{
  // A server error is not counted here: ServeursAtteints treats that state as a server reached.
  for (const auto& r : AResultats)
    if (r.Etat == etcErreurComm || r.Etat == etcAuthProxyNecessaire) return true;
  return false;
}

namespace
{
bool UrlCommencePar(const std::string& ATexte, std::string_view APrefixe)
{
  if (ATexte.size() < APrefixe.size()) return false;
  // Only the text is lowered, so APrefixe must be given in lower case. The cast keeps bytes above
  // 127 from reaching tolower as negative values, for which its behaviour is undefined.
  for (std::size_t i = 0; i < APrefixe.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(ATexte[i])) != APrefixe[i]) return false;
  return true;
}
}  // namespace

bool ServeursAtteints(const TypeTabResultatsTestsConfigClientsHttp& AResultats, bool AHttpVoulu, bool AHttpsVoulu)
{
  // A protocol that is not wanted starts as satisfied. With neither wanted the answer is true even
  // for an empty table.
  bool http = !AHttpVoulu, https = !AHttpsVoulu;
  for (const auto& r : AResultats)
  {
    // An error sent by the server still proves that the connection got through.
    if (r.Etat != etcErreurServeur && r.Etat != etcSucces) continue;
    if (!https && UrlCommencePar(r.UrlTest, "https://"))
      https = true;
    else if (!http && UrlCommencePar(r.UrlTest, "http://"))
      http = true;
  }
  return http && https;
}
