// The receiver of command streams that a published base sends its copies: the
// multicast notification SurNotificationCommandes hands each stream to the copy's
// command journal. Registered (owned) in the base of tables' objects by class; it
// subscribes to the notification on the dispatcher it is given, which must outlive it.
#pragma once

#include "framework/core/ServiceDeclare.h"
#include "framework/database/net/I_NetBase.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"

KV_RESOURCESTRING(GestionNotificationsCommandesModifications_RS_SourceRefusee_S,
                  "Commandes notifiées par %s, qui n'est pas l'interlocuteur de publication de la base : ignorées")

class INotifieurCSCommandesModifications : public virtual IInterface
{
public:
  KV_INTERFACE("{0C6E2F81-7A43-4D19-B2E5-9F38D1A6C047}")
  virtual void SurNotificationCommandes(const TBytes& AFluxCommandes, const TGUID& AIdProxiesSource) = 0;
};
KV_SERVICE(INotifieurCSCommandesModifications, IInterface, (SurNotificationCommandes, "AFluxCommandes", "AIdProxiesSource"))

class TGestionNotificationsCommandesModifications
    : public TObjetInterfacable,
      public virtual INotifieurCSCommandesModifications,
      public KV_AVEC_CONTEXTE(INotifieurCSCommandesModifications, SurNotificationCommandes)
{
  KV_CLASSE(TGestionNotificationsCommandesModifications, TObjetInterfacable)
  KV_INTERFACES(INotifieurCSCommandesModifications)
  // Registers itself in ABase's base of tables, which frees it.
  TGestionNotificationsCommandesModifications(TNetBase& ABase, TGestionnaireInvocateursMultiples& AGestionnaire);
  ~TGestionNotificationsCommandesModifications() override;

  // An empty stream, or a base without journal: nothing. The sender flag is set when
  // the stream comes back from the base's own endpoint. A stream that a peer notifies
  // is applied only when that peer is the publication endpoint the copy is bound to;
  // others are journaled and dropped, or any peer could rewrite the copy.
  void SurNotificationCommandes(const TContexteAppel& AAppel, const TBytes& AFluxCommandes,
                                const TGUID& AIdProxiesSource) override;

private:
  bool SourceAdmise(const TGUID& ASource) const;

  TNetBase& FBase;
  TGestionnaireInvocateursMultiples& FGestionnaire;
};

// Declares on a published base's endpoint the notification proxy that carries its
// command packets to the copies' images of that endpoint.
class TDeclProxyNotificationCommandes : public TDeclProxyNotification
{
public:
  using TDeclProxyNotification::TDeclProxyNotification;
  void DefinirProxies() override;
};
