#include "relay/GestionAdministrationADistanceZororo.h"

#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/ImplParametresServiceNT.h"
#include "framework/core/I_Attente.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/transport/KvZororo.h"
#include "relay/ImplParametresConnexionServiceNTClient.h"
#include "relay/ServiceASConnexionServeurSecondaire.h"
#include "relay/ServiceFournisseurJournalEvenements.h"
#include "relay/administration/AdminServeurJournalEvenement.h"
#include "relay/login/ServiceSecuriteServeurTCP.h"
#include "relay/remoteadmin/AdminZororoPublication.h"

KV_CLASSE_IMPL(TGestionAdministrationADistanceZororo)

TGestionAdministrationADistanceZororo::TGestionAdministrationADistanceZororo(
    TypeCollaborateursAdministrationADistance ACollaborateurs, TypeCollaborateursAdministrationADistanceZororo ARelais)
    : TGestionAdministrationADistance(std::move(ACollaborateurs)), FRelais(std::move(ARelais))
{
  if (FRelais.InterlocuteurServeurPrincipal)
    ConnecterInterlocuteurs(InterlocuteurTube(), FRelais.InterlocuteurServeurPrincipal.get());
}

void TGestionAdministrationADistanceZororo::DeclarerServices(TListeProxiesServicesInvocables& AListe)
{
  TGestionAdministrationADistance::DeclarerServices(AListe);
  IAccesseurLectureSessionCourante* accesseur = Collaborateurs().AccesseurSession.get();
  if (FRelais.Serveur && FRelais.Publication)
    CreerServiceInvocable<TServiceASPublicationZororo>(&AListe, accesseur, FRelais.Serveur.get(), FRelais.Publication.get());
  if (FRelais.Lien && FRelais.ParametresConnexion)
    CreerServiceInvocable<TServiceASConnexionServeurSecondaire>(&AListe, FRelais.Lien, FRelais.ParametresConnexion.get());
  if (FRelais.Serveur && FRelais.BlackListage)
    CreerServiceInvocable<TServiceSecuriteServeurTCP>(&AListe, accesseur, FRelais.Serveur.get(), FRelais.BlackListage.get(),
                                                      Collaborateurs().Journal.get());
  CreerServiceInvocable<TServiceFournisseurJournalEvenements>(&AListe, accesseur, Collaborateurs().Journal.get());
}

void TGestionAdministrationADistanceZororo::DeclarerProxiesNotification(IInvocateurService* AInvocateur)
{
  TGestionAdministrationADistance::DeclarerProxiesNotification(AInvocateur);
  struct TDecl : TDeclProxyNotification
  {
    using TDeclProxyNotification::TDeclProxyNotification;
    void DefinirProxies() override
    {
      DeclarerProxy(ProxyNotification(DescriptionService(TypeInfo<INotificationMessagesServeur>()).get()).get());
    }
  };
  ::DeclarerProxiesNotification<TDecl>(InterlocuteurTube()->GetGestionnaireCS(), AInvocateur);
}
