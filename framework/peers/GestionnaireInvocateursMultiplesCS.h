// The client-server multicast manager of a peer: it ties the proxies of remote services
// to local multicast invokers, so that notifications arriving through a proxy fire the
// local subscribers, and local calls of an invoker reach remote peers through theirs.
// Notification declarations create the proxies that send a program's notifications.
#pragma once

#include <string>

#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/peers/ServiceInvocable.h"

class TGestionnaireInvocateursMultiplesCS : public TGestionnaireInvocateursMultiples
{
public:
  TGestionnaireInvocateursMultiplesCS() : TGestionnaireInvocateursMultiples(geiAbandonner) {}
  ~TGestionnaireInvocateursMultiplesCS() override;

  // Lists the proxy, then associates it with the invoker of its interface.
  void AjouterProxy(IProxyServiceInvocable* AProxy, TypeAssocProxyInvocateurMultiple AAssoc);
  TypeTableauProxies TableauProxies(std::uint32_t ATypeDeClient) const { return FListeProxies.TableauProxies(ATypeDeClient); }
  TBytes InvoquerService(const TGUID& AGuidService, std::int32_t AIndiceMethode, std::span<const std::uint8_t> AParametres,
                         std::span<const std::uint8_t> ADonneesAnnexes, IGestionDonneesAnnexes* AGestionDonneesAnnexes,
                         IContexteSerialisation* AContexteSerialisation, const TContexteAppel& AAppel)
  {
    return FListeProxies.InvoquerService(AGuidService, AIndiceMethode, AParametres, ADonneesAnnexes, AGestionDonneesAnnexes,
                                         AContexteSerialisation, AAppel);
  }
  // Dissociates every listed proxy, then empties the list.
  void ViderListeProxies();
  // Associates / dissociates the proxies listed in AAutre with this manager's invokers.
  void AbonnerProxies(TGestionnaireInvocateursMultiplesCS& AAutre, TypeAssocProxyInvocateurMultiple AAssoc);
  void DesabonnerProxies(TGestionnaireInvocateursMultiplesCS& AAutre);
  TListeProxiesServicesInvocables& ListeProxies() { return FListeProxies; }

private:
  void Associer(IProxyServiceInvocable* AProxy, TypeAssocProxyInvocateurMultiple AAssoc);
  void Dissocier(IProxyServiceInvocable* AProxy);

  TListeProxiesServicesInvocables FListeProxies;
};

// Declares the notification proxies of a program (DefinirProxies), each sending through
// the given invoker. Used through DeclarerProxiesNotification; the object does not outlive it.
class TDeclProxyNotification
{
public:
  TDeclProxyNotification(TGestionnaireInvocateursMultiplesCS& AGestInvocateursCS, IInvocateurService* AInvocateurService)
      : FGestInvocateursCS(AGestInvocateursCS), FInvocateurService(AInvocateurService)
  {
  }
  virtual ~TDeclProxyNotification() = default;
  virtual void DefinirProxies() = 0;

protected:
  void DeclarerProxy(IProxyServiceInvocable* AProxy);
  // A notification proxy: client-type mask 128, sent without waiting, default filter.
  TRef<IProxyServiceInvocable> ProxyNotification(IInfoServiceInvocable* ADescription);

  TGestionnaireInvocateursMultiplesCS& FGestInvocateursCS;
  TRef<IInvocateurService> FInvocateurService;
};

template <class D>
void DeclarerProxiesNotification(TGestionnaireInvocateursMultiplesCS& AGestInvocateursCS, IInvocateurService* AInvocateurService)
{
  D d(AGestInvocateursCS, AInvocateurService);
  d.DefinirProxies();
}

class INotifieurCSAdministrationApplicatifServeur : public virtual IInterface
{
public:
  KV_INTERFACE("{8CFD7C80-73CF-43DB-AEF4-5FA976B79266}")
  virtual void SurChangementsLibelles(const std::string& ANom, const std::string& ADescriptif) = 0;
};
KV_SERVICE(INotifieurCSAdministrationApplicatifServeur, IInterface, (SurChangementsLibelles, "ANom", "ADescriptif"))

class INotificationMessagesServeur : public virtual IInterface
{
public:
  KV_INTERFACE("{757DC463-0148-4955-9BF3-E6E829CC350D}")
  virtual void SurAjoutMessage(const std::string& AMessage, const std::string& ATitre, bool AFormatHTML) = 0;
};
KV_SERVICE(INotificationMessagesServeur, IInterface, (SurAjoutMessage, "AMessage", "ATitre", "AFormatHTML"))

class TImplNotifieurCSAdministrationApplicatifServeur : public TDeclProxyNotification
{
public:
  using TDeclProxyNotification::TDeclProxyNotification;
  void DefinirProxies() override;
};
class TImplNotifieurCSProgression : public TDeclProxyNotification
{
public:
  using TDeclProxyNotification::TDeclProxyNotification;
  void DefinirProxies() override;
};
class TImplNotifieurCSMessagesServeur : public TDeclProxyNotification
{
public:
  using TDeclProxyNotification::TDeclProxyNotification;
  void DefinirProxies() override;
};
