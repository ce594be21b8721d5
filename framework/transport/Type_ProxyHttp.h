// Value types that describe proxies to the HTTP client and the HTTP
// configuration: the session's proxy information, proxy lists in their text
// form ("http=a:1;https=b:2" or "a:1"), the proxies that asked for
// authentication and the result of one test of the configuration.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/ResourceStrings.h"
#include "framework/core/TypeInfo.h"

// Access types.
inline constexpr std::uint32_t ACCES_PROXY_PAR_DEFAUT = 0;
inline constexpr std::uint32_t ACCES_PROXY_AUCUN = 1;
inline constexpr std::uint32_t ACCES_PROXY_NOMME = 3;
inline constexpr std::uint32_t ACCES_PROXY_AUTOMATIQUE = 4;

struct TypeInfoProxyHttp
{
  std::uint32_t GenreConfig = ACCES_PROXY_PAR_DEFAUT;
  std::string ServeurProxy;    // proxy list; empty for none
  std::string PasDeProxyPour;  // bypass list; empty for none

  // The default proxy configuration: on this platform the process's, taken from the
  // standard environment variables (http_proxy, https_proxy, no_proxy) at first use.
  // Sessions of the default or automatic access type use it. Thread-safe.
  static TypeInfoProxyHttp GetConfigProxyParDefaut();
  // Makes AInfoProxy the process's default configuration; the environment is not
  // touched (other threads read it without a lock).
  static void SetConfigProxyParDefaut(const TypeInfoProxyHttp& AInfoProxy);

  // Exact, case-sensitive comparison of the three values.
  friend bool operator==(const TypeInfoProxyHttp&, const TypeInfoProxyHttp&) = default;
};

struct TypeProxyHttp
{
  std::string Protocole;  // "http", "https" or empty for every scheme
  std::string Adresse;    // host[:port]

  static TypeProxyHttp Create(std::string_view AProtocole, std::string_view AAdresse);
  std::string EnChaine() const;
  static TypeProxyHttp DepuisChaine(std::string_view ATexte);
};

struct TypeProxiesHttp
{
  std::vector<TypeProxyHttp> Elements;

  std::string EnChaine() const;
  // Entries separated by any run of spaces and ";".
  static TypeProxiesHttp DepuisChaine(std::string_view ATexte);
  // The first entry for the protocol (or for every protocol), letter case ignored; "" when none.
  std::string AdressePourProtocole(std::string_view AProtocole) const;
  static TypeProxiesHttp DepuisProxiesHttpEtHttps(std::string_view AProxyHttp, std::string_view AProxyHttps);
};

struct TypeDemandeAuthProxy
{
  std::string Proxy;
  std::uint32_t SchemaRetenu = 0;

  static TypeDemandeAuthProxy Create(std::string_view AProxy, std::uint32_t ASchemaRetenu);
  TypeDemandeAuthProxy Dupliquer() const { return *this; }
};
using TypeTabDemandesAuthProxy = std::vector<TypeDemandeAuthProxy>;

TypeTabDemandesAuthProxy DupliquerTabDemandesAuthProxy(const TypeTabDemandesAuthProxy& ATab);
// Appends each added request unless the first array held one for the same proxy
// before the merge (letter case ignored).
void FusionnerTabDemandesAuthProxy(TypeTabDemandesAuthProxy& ATab, const TypeTabDemandesAuthProxy& AAjout);

KV_ENUM(TypeEtatTestConfigClientsHttp, std::uint8_t, etcErreurComm, etcAuthProxyNecessaire, etcErreurServeur, etcSucces)

struct TypeResultatTestConfigClientsHttp
{
  std::string UrlTest;
  TypeEtatTestConfigClientsHttp Etat = etcErreurComm;
  std::string InfoCompl;
  std::string Proxy;
  std::string TracesAutoProxy;

  TypeResultatTestConfigClientsHttp Dupliquer() const { return *this; }
};
using TypeTabResultatsTestsConfigClientsHttp = std::vector<TypeResultatTestConfigClientsHttp>;

TypeTabResultatsTestsConfigClientsHttp DupliquerTabResultatsTestsConfigClientsHttp(
    const TypeTabResultatsTestsConfigClientsHttp& ATab);

KV_RESOURCESTRING(Type_ResultatTestConfigClientsHttp_RS_Echec, "Échec")
KV_RESOURCESTRING(Type_ResultatTestConfigClientsHttp_RS_AuthentificationNecessaire, "Authentification nécessaire")
KV_RESOURCESTRING(Type_ResultatTestConfigClientsHttp_RS_Avertissement, "Avertissement")
KV_RESOURCESTRING(Type_ResultatTestConfigClientsHttp_RS_Succes, "Succès")
KV_RESOURCESTRING(Type_ResultatTestConfigClientsHttp_RS_ColonneAdresse, "Adresse de test")
KV_RESOURCESTRING(Type_ResultatTestConfigClientsHttp_RS_ColonneResultat, "Résultat")
KV_RESOURCESTRING(Type_ResultatTestConfigClientsHttp_RS_ColonneDetail, "Détail")
KV_RESOURCESTRING(Type_ResultatTestConfigClientsHttp_RS_ColonneProxy, "Serveur proxy utilisé")

// One name per state, in state order; read from the resource texts at each call.
using TypeTabStrEtatsTestsConfigClientsHttp = std::array<std::string, 4>;
TypeTabStrEtatsTestsConfigClientsHttp GetNomsEtatsTests();
// The first result whose address equals AUrl, letter case ignored (locale rules).
bool ChercherResultatTest(const TypeTabResultatsTestsConfigClientsHttp& AResultats, const std::string& AUrl,
                          TypeResultatTestConfigClientsHttp& AResultat);
// A test that did not reach the server or needed the proxy's authentication.
bool AuMoinsUnEchecAcces(const TypeTabResultatsTestsConfigClientsHttp& AResultats);
// Every wanted scheme has a test that reached a server (a server's error counts).
bool ServeursAtteints(const TypeTabResultatsTestsConfigClientsHttp& AResultats, bool AHttpVoulu, bool AHttpsVoulu);
