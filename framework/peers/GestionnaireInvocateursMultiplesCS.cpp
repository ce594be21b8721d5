/*
 * Ties service proxies to the invokers that spread a call to the subscribers of an interface. The
 * tie goes one of two ways: the invoker's trigger becomes the proxy's service object, or the
 * proxy's generated interface subscribes to the invoker. The notifier classes use the second way,
 * after setting the cipher flag on their service description.
 */
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"

#include "framework/core/Progression.h"

KV_SERVICE_IMPL(INotifieurCSAdministrationApplicatifServeur)
KV_SERVICE_IMPL(INotificationMessagesServeur)

TGestionnaireInvocateursMultiplesCS::~TGestionnaireInvocateursMultiplesCS() = default;

void TGestionnaireInvocateursMultiplesCS::AjouterProxy(IProxyServiceInvocable* AProxy, TypeAssocProxyInvocateurMultiple AAssoc)
{
  FListeProxies.AjouterProxy(AProxy);
  Associer(AProxy, AAssoc);
}

namespace
{
TRef<IInterface> InterfaceGeneree(IProxyServiceInvocable* AProxy)
{
  // Only the generic proxy class has a generated interface; for another kind the result is null
  // and nothing gets subscribed.
  auto* p = dynamic_cast<TProxyGeneriqueServiceInvocable*>(AProxy);
  return p ? p->InterfaceGeneree() : nullptr;
}
}  // namespace

void TGestionnaireInvocateursMultiplesCS::Associer(IProxyServiceInvocable* AProxy, TypeAssocProxyInvocateurMultiple AAssoc)
{
  TRef<IAvecInfoServiceInvocable> info = Supports<IAvecInfoServiceInvocable>(AProxy);
  // Without a description there is no interface to choose an invoker by. The proxy is left untied,
  // though AjouterProxy has already listed it.
  if (!info) return;
  TObjInvocateurMultipleInterface* inv = InvocateurInterface(info->GetInfoServiceInvocable().get());
  if (AAssoc == apiProxyDelencheInvocateur)
    AProxy->SetObjetService(inv->GetDeclencheur().get());
  else if (TRef<IInterface> genere = InterfaceGeneree(AProxy))
    inv->Abonner(genere.get(), false);
}

void TGestionnaireInvocateursMultiplesCS::Dissocier(IProxyServiceInvocable* AProxy)
{
  // The direction is not stored, so it is read from the proxy: a service object means the trigger
  // was attached, and removing it is enough. Otherwise the proxy is treated as a subscriber.
  if (AProxy->GetObjetService())
  {
    AProxy->SetObjetService(nullptr);
    return;
  }
  TRef<IAvecInfoServiceInvocable> info = Supports<IAvecInfoServiceInvocable>(AProxy);
  TRef<IInterface> genere = InterfaceGeneree(AProxy);
  if (info && genere) InvocateurInterface(info->GetInfoServiceInvocable().get())->Desabonner(genere.get());
}

void TGestionnaireInvocateursMultiplesCS::ViderListeProxies()
{
  // Proxies are untied before the list is emptied, since the list is what leads to them here.
  for (auto& p : FListeProxies.TableauProxies(0xFFFFFFFFu)) Dissocier(p.get());
  FListeProxies.Vider();
}

void TGestionnaireInvocateursMultiplesCS::AbonnerProxies(TGestionnaireInvocateursMultiplesCS& AAutre,
                                                         TypeAssocProxyInvocateurMultiple AAssoc)
{
  // The other manager's proxies are tied to this one's invokers but do not join its list.
  // ViderListeProxies on this object therefore does not untie them; DesabonnerProxies does.
  for (auto& p : AAutre.FListeProxies.TableauProxies(0xFFFFFFFFu)) Associer(p.get(), AAssoc);
}

void TGestionnaireInvocateursMultiplesCS::DesabonnerProxies(TGestionnaireInvocateursMultiplesCS& AAutre)
{
  for (auto& p : AAutre.FListeProxies.TableauProxies(0xFFFFFFFFu)) Dissocier(p.get());
}

// ---------------------------------------------------------------------------

void TDeclProxyNotification::DeclarerProxy(IProxyServiceInvocable* AProxy)
{
  // Set before the subscription, so the proxy already has its invoker when a first event reaches
  // it.
  AProxy->SetInvocateur(FInvocateurService.get());
  FGestInvocateursCS.AjouterProxy(AProxy, apiInvocateurDelencheProxy);
}

TRef<IProxyServiceInvocable> TDeclProxyNotification::ProxyNotification(IInfoServiceInvocable* ADescription)
{
  return NouveauRef<TProxyGeneriqueServiceInvocable>(ADescription, 128u, true);
}

// These calls travel under the channel's default cipher when it has no key of its own.
void TImplNotifieurCSAdministrationApplicatifServeur::DefinirProxies()
{
  TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<INotifieurCSAdministrationApplicatifServeur>());
  // The method is looked up by its text name, so renaming it in the interface means changing this
  // string too.
  d->TrouverMethode("SurChangementsLibelles")->SetAutorisationsSpeciales(AUT_ChiffrementParDefaut);
  DeclarerProxy(ProxyNotification(d.get()).get());
}

void TImplNotifieurCSProgression::DefinirProxies()
{
  TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IFabriqueProgressionAsync>());
  // The flag is set on the service description itself here, not on a single method as in the other
  // two notifiers.
  d->SetAutorisationsSpeciales(AUT_ChiffrementParDefaut);
  DeclarerProxy(ProxyNotification(d.get()).get());
}

void TImplNotifieurCSMessagesServeur::DefinirProxies()
{
  TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<INotificationMessagesServeur>());
  d->TrouverMethode("SurAjoutMessage")->SetAutorisationsSpeciales(AUT_ChiffrementParDefaut);
  DeclarerProxy(ProxyNotification(d.get()).get());
}
