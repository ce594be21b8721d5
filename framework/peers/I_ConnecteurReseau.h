// What a network peer needs of the TCP layer: its event manager, sending a network
// order on a connection identifier, and disconnecting one.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Flux.h"
#include "framework/core/Guid.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ResourceStrings.h"

class TGestionnaireInvocateursMultiples;

KV_RESOURCESTRING(I_ConnecteurReseau_RS_EnvoiSurConnexionClose, "Tentative d'envoi sur connexion close")

// Flags with which an order on a closed connection is dropped silently.
inline constexpr std::int32_t FLAGS_ENVOI_SANS_CONNEXION = 0x10 | 0x100000;

class IConnecteurReseau : public virtual IInterface
{
public:
  KV_INTERFACE("{9E40F909-A02D-4200-8C84-57E15CC3C5C3}")
  virtual TGestionnaireInvocateursMultiples& GestionnaireEvenements() = 0;
  // Raises EAbort "Tentative d'envoi sur connexion close" when the connection closes
  // during the send, or is closed and AFlags has neither 0x10 nor 0x100000.
  virtual void EnvoyerOrdreReseau(std::int32_t AIdentConnexion, const TGUID& AIdSource, const TGUID& AIdCible,
                                  std::int32_t AIdEchange, std::int32_t AFlags, const TBytes& AOctets) = 0;
  virtual void Deconnecter(std::int32_t AIdentConnexion, std::uint8_t ACause, const std::string& ATexte) = 0;
};
