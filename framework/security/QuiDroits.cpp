/*
 * Registers the identity and rights classes and turns an API caller's list of rights into a set.
 */
#include "framework/security/QuiDroits.h"

#include <algorithm>

KV_CLASSE_IMPL(TQui)
KV_CLASSE_IMPL(TQuiAdminServeur)
KV_CLASSE_IMPL(TDroit)
KV_CLASSE_IMPL(TDroitAdministrationServeur)
KV_CLASSE_IMPL(TDroitAdministrationServeurSuperAdministrateur)
KV_CLASSE_IMPL(TDroitsApi)

TDroitsApi::TDroitsApi(std::vector<std::string> ADroitsApi) : FDroitsApi(std::move(ADroitsApi))
{
  // std::unique drops equal neighbours alone, hence the sort first: b, a, b becomes a, b, b and
  // ends as a, b.
  std::sort(FDroitsApi.begin(), FDroitsApi.end());
  FDroitsApi.erase(std::unique(FDroitsApi.begin(), FDroitsApi.end()), FDroitsApi.end());
}

TRef<IDroitsApi> CreerDroitsApi(const std::vector<std::string>& ADroitsApi)
{
  return TRef<IDroitsApi>(NouveauRef<TDroitsApi>(ADroitsApi).get());
}
