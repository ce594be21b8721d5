// The relay's administration manager: the channel's own services plus the relay's (the
// publication, the link to the main server, the operations journal), the server-messages
// notification, and the pipe endpoint linked with the relay's peer towards the main server.
#pragma once

#include "relay/remoteadmin/GestionAdministrationADistance.h"

class IAdministrationGestionPublication;
class IBlackListageServeurTCP;
class IParametresConnexionServiceNTClient;
class IServeur;
class TKvClientZororo;

struct TypeCollaborateursAdministrationADistanceZororo
{
  TRef<IServeur> Serveur;
  TKvClientZororo* Lien = nullptr;  // the transport's, outlives the manager
  TRef<IAdministrationGestionPublication> Publication;
  TRef<IParametresConnexionServiceNTClient> ParametresConnexion;
  TRef<IInterlocuteur> InterlocuteurServeurPrincipal;  // may be absent
  TRef<IBlackListageServeurTCP> BlackListage;         // may be absent
};

class TGestionAdministrationADistanceZororo : public TGestionAdministrationADistance
{
  KV_CLASSE(TGestionAdministrationADistanceZororo, TGestionAdministrationADistance)
  TGestionAdministrationADistanceZororo(TypeCollaborateursAdministrationADistance ACollaborateurs,
                                        TypeCollaborateursAdministrationADistanceZororo ARelais);

protected:
  void DeclarerServices(TListeProxiesServicesInvocables& AListe) override;
  void DeclarerProxiesNotification(IInvocateurService* AInvocateur) override;

private:
  TypeCollaborateursAdministrationADistanceZororo FRelais;
};
