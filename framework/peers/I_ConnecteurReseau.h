// What a network peer needs of the TCP layer: the communicant it stands on, its event
// manager, sending a network order on a connection identifier, and disconnecting one.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "framework/core/Flux.h"
#include "framework/core/Guid.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ResourceStrings.h"
#include "framework/peers/I_Interlocuteur.h"

class ICommuniquantReseau;
class TGestionnaireInvocateursMultiples;

KV_RESOURCESTRING(I_ConnecteurReseau_RS_EnvoiSurConnexionClose, "Tentative d'envoi sur connexion close")

// Also an endpoint connector: connected and connect are the communicant's activity.
class IConnecteurReseau : public virtual IConnecteurInterlocuteur
{
public:
  KV_INTERFACE("{9E40F909-A02D-4200-8C84-57E15CC3C5C3}")
  virtual TRef<ICommuniquantReseau> GetCommuniquant() = 0;
  virtual TGestionnaireInvocateursMultiples& GetGestionnaireInvocateursMultiples() = 0;
  // Raises EAbort "Tentative d'envoi sur connexion close" when the connection closes
  // during the send, or is closed and the order is neither a notification nor a
  // callback (those are dropped: false).
  virtual bool Envoyer(std::int32_t AIdentConnexion, const TGUID& AIdSource, const TGUID& AIdCible,
                       std::int32_t AIdEchange, std::int32_t AAutorisations, const TBytes& ADonnees) = 0;
  // The same for bytes that lie elsewhere (a message routed on as it came); a connector
  // that does not take them so gets a copy through Envoyer.
  virtual bool EnvoyerOctets(std::int32_t AIdentConnexion, const TGUID& AIdSource, const TGUID& AIdCible,
                             std::int32_t AIdEchange, std::int32_t AAutorisations, std::span<const std::uint8_t> ADonnees)
  {
    return Envoyer(AIdentConnexion, AIdSource, AIdCible, AIdEchange, AAutorisations, TBytes(ADonnees.begin(), ADonnees.end()));
  }
  virtual void DeconnexionDeForce(std::int32_t AIdentConnexion, const std::string& AInformation,
                                  const std::string& AMessage) = 0;
};
