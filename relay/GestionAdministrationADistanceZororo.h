// The relay's administration manager: the channel's own services plus the relay's (the
// console login, the publication, the link to the main server, the operations journal), the server-messages
// notification, and the pipe endpoint linked with the relay's peer towards the main server.
#pragma once

#include <functional>

#include "framework/transport/Type_LoginChiffre.h"
#include "relay/remoteadmin/GestionAdministrationADistance.h"

class IAdministrationGestionPublication;
class IGestionJetonsLogin;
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
  // The console login: without the tokens manager the login services are not published.
  TRef<IGestionJetonsLogin> GestionJetons;
  // The account a console connects the relay with becomes its login information.
  std::function<void(const TypeLoginChiffre&, const TypeMotDePasseChiffre&)> AffecterLoginServeurPrincipal;
  // True while the relay awaits its base from the main server (consoles are then refused
  // rather than let into an empty base); empty: never.
  std::function<bool()> BaseEnChargement;
};

class TGestionAdministrationADistanceZororo : public TGestionAdministrationADistance
{
  KV_CLASSE(TGestionAdministrationADistanceZororo, TGestionAdministrationADistance)
  TGestionAdministrationADistanceZororo(TypeCollaborateursAdministrationADistance ACollaborateurs,
                                        TypeCollaborateursAdministrationADistanceZororo ARelais);

protected:
  void DeclarerServices(TListeProxiesServicesInvocables& AListe) override;
  void DeclarerProxiesNotification(TInterlocuteurServiceCommunication* AInterlocuteur, IInvocateurService* AInvocateur) override;

private:
  TypeCollaborateursAdministrationADistanceZororo FRelais;
};
