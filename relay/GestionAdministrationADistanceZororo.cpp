/*
 * Adds the relay's services to those of the administration channel, each group only when the
 * collaborators it needs are present. The constructor moves the relay's collaborators into
 * FRelais, and DeclarerServices later draws on them and on the base manager's own. The list of
 * services receives the inherited ones first, then the relay's. The notification proxies follow
 * the same pattern, the base class's before the relay's.
 */
#include "relay/GestionAdministrationADistanceZororo.h"

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/ImplParametresServiceNT.h"
#include "framework/core/I_Attente.h"
#include "framework/core/Path.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/transport/KvZororo.h"
#include "relay/ImplParametresConnexionServiceNTClient.h"
#include "relay/ServiceASConnexionServeurSecondaire.h"
#include "relay/ServiceFournisseurJournalEvenements.h"
#include "relay/login/ServiceASAuthentification.h"
#include "relay/login/ServiceSecuriteServeurTCP.h"
#include "relay/remoteadmin/AdminZororoPublication.h"

KV_CLASSE_IMPL(TGestionAdministrationADistanceZororo)

namespace
{
// In the relay's data folder, owner-only, beside its settings.
constexpr const char* FICHIER_SECRET_RELAIS = "SecretRelais.cle";
}  // namespace

TGestionAdministrationADistanceZororo::TGestionAdministrationADistanceZororo(
    TypeCollaborateursAdministrationADistance ACollaborateurs, TypeCollaborateursAdministrationADistanceZororo ARelais)
    : TGestionAdministrationADistance(std::move(ACollaborateurs)), FRelais(std::move(ARelais))
{
  // The peer towards the main server may be absent; the pipe endpoint then stays unlinked.
  if (FRelais.InterlocuteurServeurPrincipal)
    ConnecterInterlocuteurs(InterlocuteurTube(), FRelais.InterlocuteurServeurPrincipal.get());
}

void TGestionAdministrationADistanceZororo::DeclarerServices(TListeProxiesServicesInvocables& AListe)
{
  // Keeps the channel's own services in the list; without this call only the relay's would be
  // declared.
  TGestionAdministrationADistance::DeclarerServices(AListe);
  IAccesseurLectureSessionCourante* accesseur = Collaborateurs().AccesseurSession.get();
  // Both login services depend on this test: without the tokens or the sessions manager neither is
  // created, while the others below are still declared.
  if (FRelais.GestionJetons && Collaborateurs().GestionSessions)
  {
    // The endpoints are asked at each call: the TCP one comes and goes with its settings.
    const auto interlocuteurs = [this] {
      // The pipe endpoint is in the list at each call, the TCP one only if it exists at that
      // moment: the result has one or two entries. The lambda captures this, so it must not be
      // called once the manager is gone.
      std::vector<TRef<IInterlocuteur>> r{TRef<IInterlocuteur>(InterlocuteurTube())};
      if (InterlocuteurTCP()) r.emplace_back(InterlocuteurTCP());
      return r;
    };
    TypeCollaborateursAuthentificationConsole c;
    c.Interlocuteurs = interlocuteurs;
    c.GestionJetons = FRelais.GestionJetons;
    c.Blacklistage = TRef<IBlacklistageAdminServeur>(Blacklistage());
    c.ContexteExecution = Collaborateurs().ContexteExecution;
    c.InformationApplication = Collaborateurs().InformationApplication;
    c.GestionSessions = Collaborateurs().GestionSessions;
    c.GestionBaseUtilisateurs = Collaborateurs().GestionBaseUtilisateurs;
    c.CleReponse = LireCleReponseAuthentification(Collaborateurs().Persistance.get());
    // The secret's path is built from the data folder, so without DossierSpecial c.Secret keeps
    // its initial value.
    if (Collaborateurs().DossierSpecial)
      c.Secret = TSecretRelais::Charger(TPath::Combine({Collaborateurs().DossierSpecial->DossierDonnees(), FICHIER_SECRET_RELAIS}));
    c.Journal = Collaborateurs().Journal;
    c.BaseEnChargement = FRelais.BaseEnChargement;
    // The structure is moved away here and must not be read afterwards. It held a copy of the
    // endpoints lambda, so the original can still be given to the asynchronous service below.
    CreerServiceInvocable<TServiceASAuthentification>(&AListe, std::move(c));
    CreerServiceInvocable<TServiceASAuthentificationAsync>(&AListe, interlocuteurs, Collaborateurs().GestionSessions.get());
  }
  if (FRelais.Serveur && FRelais.Publication)
    CreerServiceInvocable<TServiceASPublicationZororo>(&AListe, accesseur, FRelais.Serveur.get(), FRelais.Publication.get());
  // Lien is a bare pointer that the transport owns, passed on as it is, whereas the settings are
  // held by reference in FRelais.
  if (FRelais.Lien && FRelais.ParametresConnexion)
    CreerServiceInvocable<TServiceASConnexionServeurSecondaire>(&AListe, FRelais.Lien, FRelais.ParametresConnexion.get(),
                                                               FRelais.AffecterLoginServeurPrincipal);
  if (FRelais.Serveur && FRelais.BlackListage)
    CreerServiceInvocable<TServiceSecuriteServeurTCP>(&AListe, accesseur, FRelais.Serveur.get(), FRelais.BlackListage.get(),
                                                      Collaborateurs().Journal.get());
  // Declared without any condition, unlike the relay's services above.
  CreerServiceInvocable<TServiceFournisseurJournalEvenements>(&AListe, accesseur, Collaborateurs().Journal.get());
}

void TGestionAdministrationADistanceZororo::DeclarerProxiesNotification(TInterlocuteurServiceCommunication* AInterlocuteur,
                                                                       IInvocateurService* AInvocateur)
{
  // The base class declares its own proxies first, on the same endpoint and invoker; the qualified
  // call below reaches the free template, which this method's name would otherwise hide.
  TGestionAdministrationADistance::DeclarerProxiesNotification(AInterlocuteur, AInvocateur);
  // Heard under the default key too: a refused login of the relay reaches a console that
  // has not logged in yet.
  ::DeclarerProxiesNotification<TImplNotifieurCSMessagesServeur>(AInterlocuteur->GetGestionnaireCS(), AInvocateur);
}
