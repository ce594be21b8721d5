/*
 * Gives access to the multi-client invoker of the disconnection notifications and declares the
 * proxy that carries them.
 */
#include "framework/peers/ImplFournisseurEvenementDeconnexion.h"

#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/peers/ServiceInvocable.h"

TObjInvocateurMultipleInterface& InvocateurNotifCSDeconnexion(TGestionnaireInvocateursMultiples& AGestionnaire)
{
  return AGestionnaire.InvocateurDe<INotifCSDeconnexion>();
}

void TImplNotifSystemeDeconnexion::DefinirProxies()
{
  // The special authorisations go onto the description's methods before the proxy is built from
  // that same description.
  TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<INotifCSDeconnexion>());
  for (const char* methode : {"SurDeconnexionImminente", "SurDeconnecteClient"})
    d->TrouverMethode(methode)->SetAutorisationsSpeciales(AUT_ChiffrementParDefaut);
  DeclarerProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(d.get(), 0xFFFFFFFFu, true).get());
}
