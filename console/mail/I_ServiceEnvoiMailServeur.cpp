/*
 * Finds the server's mail service among a connection's proxies; a null list gives nil instead of
 * failing.
 */
#include "console/mail/I_ServiceEnvoiMailServeur.h"

#include "framework/peers/ServiceInvocable.h"

KV_SERVICE_IMPL(IServiceEnvoiMailServeur)

TRef<IServiceEnvoiMailServeur> GetServiceEnvoiMailServeur(const TListeProxiesServicesInvocables* AProxies)
{
  if (!AProxies) return nullptr;
  return AProxies->TryService<IServiceEnvoiMailServeur>();
}
