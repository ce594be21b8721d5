// The proxy settings of the browsers the user has, offered to the HTTP configuration
// form: first the session's own settings, the variables that browsers and tools of the
// desktop follow (http_proxy, https_proxy, no_proxy), then each Firefox profile's
// prefs.js (under the home folder, snap's included), which gives its configuration
// address, its proxies and its bypass entries. All are added to the known ones of the
// configuration. Nothing here reaches the user: an unreadable profile is skipped. A
// prefs.js is outside input: 16 MB at most, values with control characters dropped.
#pragma once

#include <string>
#include <vector>

#include "framework/http/TraitementConfigClientsHttp.h"

// What one prefs.js text offers, in the order it is read.
struct TypeParamProxyNavigateur
{
  std::vector<std::string> UrlsConfig;
  std::vector<std::string> Proxies;
  std::vector<std::string> Exceptions;
};
TypeParamProxyNavigateur LireParamProxyFirefox(const std::string& APrefs);

// The session's settings from the values of http_proxy, https_proxy and no_proxy: the
// proxies' addresses (host[:port], without scheme, credentials or path) and the bypass
// entries (split at "," and blanks, empty pieces dropped).
TypeParamProxyNavigateur LireParamProxyEnvironnement(const std::string& AHttp, const std::string& AHttps,
                                                     const std::string& AExceptions);
// The same read from the process's environment (the upper-case names when the lower-case
// ones are unset, as the HTTP sessions read them).
TypeParamProxyNavigateur LireParamProxyEnvironnement();

// The folders holding Firefox profiles under a home folder.
std::vector<std::string> DossiersProfilsFirefox(const std::string& ADossierPersonnel);

class TTraitementRechercheParamProxyNavigateurs : public TTraitementConfigClientsHttp
{
  KV_CLASSE(TTraitementRechercheParamProxyNavigateurs, TTraitementConfigClientsHttp)
  TTraitementRechercheParamProxyNavigateurs();
  // Runs the two searches once, the session's settings first, and is finished.
  void Traiter(TypeConfigClientsHttp& AConfig) override;
  void Annuler() override {}
};
