/*
 * Builds a new set of proxy searches on each call and hands them to the thread the WPAD ones were
 * constructed with.
 */
#include "framework/mail/DetectionProxy.h"

#include "framework/mail/TraitementRechercheParamProxyNavigateurs.h"
#include "framework/mail/TraitementWpad.h"

std::vector<TRef<ITraitementConfigClientsHttp>> CreerTraitementsDetectionProxy(TThreadConfigClientsHttp* AThreadConfig)
{
  std::vector<TRef<ITraitementConfigClientsHttp>> r;
  r.emplace_back(NouveauRef<TTraitementRechercheParamProxyNavigateurs>().get());
  r.emplace_back(NouveauRef<TTraitementWpad>(nullptr, AThreadConfig, CIBLE_WPAD_DHCP).get());
  r.emplace_back(NouveauRef<TTraitementWpad>(nullptr, AThreadConfig, CIBLE_WPAD_DNS).get());
  return r;
}

void RelancerDetectionProxy(TSessionsClientsHttp& ASessions)
{
  TThreadConfigClientsHttp* thread = ASessions.ThreadConfig();
  // The returned vector lives until the loop ends, so its references still stand while
  // AjouterTraitement receives each bare pointer.
  for (const auto& t : CreerTraitementsDetectionProxy(thread)) thread->AjouterTraitement(t.get());
}
