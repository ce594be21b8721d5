// The receiver of command streams that a published base sends its copies: the
// multicast notification SurNotificationCommandes hands each stream to the copy's
// command journal. Registered (owned) in the base of tables' objects by class; it
// subscribes to the notification on the dispatcher it is given, which must outlive it.
#pragma once

#include "framework/core/ServiceDeclare.h"
#include "framework/database/net/I_NetBase.h"

class INotifieurCSCommandesModifications : public virtual IInterface
{
public:
  KV_INTERFACE("{0C6E2F81-7A43-4D19-B2E5-9F38D1A6C047}")
  virtual void SurNotificationCommandes(const TBytes& AFluxCommandes, const TGUID& AIdProxiesSource) = 0;
};
KV_SERVICE(INotifieurCSCommandesModifications, IInterface, (SurNotificationCommandes, "AFluxCommandes", "AIdProxiesSource"))

class TGestionNotificationsCommandesModifications : public TObjetInterfacable, public virtual INotifieurCSCommandesModifications
{
  KV_CLASSE(TGestionNotificationsCommandesModifications, TObjetInterfacable)
  KV_INTERFACES(INotifieurCSCommandesModifications)
  // Registers itself in ABase's base of tables, which frees it.
  TGestionNotificationsCommandesModifications(TNetBase& ABase, TGestionnaireInvocateursMultiples& AGestionnaire);
  ~TGestionNotificationsCommandesModifications() override;

  // An empty stream, or a base without journal: nothing. The sender flag is set when
  // the stream comes back from the base's own endpoint.
  void SurNotificationCommandes(const TBytes& AFluxCommandes, const TGUID& AIdProxiesSource) override;

private:
  TNetBase& FBase;
  TGestionnaireInvocateursMultiples& FGestionnaire;
};
