// What a server tells its clients before it stops serving them, and when it has cut one
// of their connections: one-way notifications, with the reason and the delay before the
// client may reconnect.
#pragma once

#include <cstdint>

#include "framework/core/ServiceDeclare.h"
#include "framework/transport/EvenementsClientServeurTcp.h"

class TGestionnaireInvocateursMultiples;
class TObjInvocateurMultipleInterface;

class INotifCSDeconnexion : public virtual IInterface
{
public:
  KV_INTERFACE("{A8BD91F6-3353-4889-A821-8AC757B65663}")
  virtual void SurDeconnexionImminente(TypeModeDeconnexionApplicatif aMode) = 0;
  // aIdentConnexion (aIdentConnexionServeur on the server's side) was closed for aMode.
  virtual void SurDeconnecteClient(std::int32_t aIdentConnexion, std::int32_t aIdentConnexionServeur,
                                   TypeModeDeconnexionApplicatif aMode, std::int64_t ADelaiAvantReconnexionMs) = 0;
};
KV_SERVICE(INotifCSDeconnexion, IInterface, (SurDeconnexionImminente, "aMode"),
           (SurDeconnecteClient, "aIdentConnexion", "aIdentConnexionServeur", "aMode", "ADelaiAvantReconnexionMs"))

// The manager's multicast invoker of these notifications: a call on its trigger reaches
// every subscriber (and, once declared, every client as a notification).
TObjInvocateurMultipleInterface& InvocateurNotifCSDeconnexion(TGestionnaireInvocateursMultiples& AGestionnaire);
