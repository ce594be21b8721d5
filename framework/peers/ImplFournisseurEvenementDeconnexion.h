// Declares the disconnection notifications a server sends to every connected client,
// heard by every kind of client: under the default cipher when the channel has no key.
#pragma once

#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/I_FournisseurEvenementDeconnexion.h"

// Every kind of client hears them, whether or not its channel has a key yet.
class TImplNotifSystemeDeconnexion : public TDeclProxyNotification
{
public:
  using TDeclProxyNotification::TDeclProxyNotification;
  void DefinirProxies() override;
};
