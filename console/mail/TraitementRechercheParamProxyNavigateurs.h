// The proxy settings of the browsers the user has, offered to the HTTP configuration
// form: each Firefox profile's prefs.js (under the home folder, snap's included) gives
// its configuration address, its proxies and its bypass entries, added to the known
// ones of the configuration. Nothing here reaches the user: an unreadable profile is
// skipped.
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

// The folders holding Firefox profiles under a home folder.
std::vector<std::string> DossiersProfilsFirefox(const std::string& ADossierPersonnel);

class TTraitementRechercheParamProxyNavigateurs : public TTraitementConfigClientsHttp
{
  KV_CLASSE(TTraitementRechercheParamProxyNavigateurs, TTraitementConfigClientsHttp)
  TTraitementRechercheParamProxyNavigateurs();
  // Runs the search once and is finished.
  void Traiter(TypeConfigClientsHttp& AConfig) override;
  void Annuler() override {}
};
