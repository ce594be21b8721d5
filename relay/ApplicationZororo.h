// The relay's application object: one running copy per execution context, run as a
// service, its operations written to the administration journal. Its build switches
// translation on first, then makes every component in dependency order (HTTP sessions,
// update client, error reports, sessions and security, user base, login, transport, link
// cycle, blacklisting, administration channel) and its finish removes them in reverse; the
// main settings file "config.xcfg" takes over the versioned level's old one once. A start
// from a network file system is refused.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/application/ApplicationCommuneKovalin.h"
#include "relay/ConfigZororo.h"

class IGestionArretApp;
class IGestionInstancesApplication;
class IParametresServicesNT;
class IPersistanceParametresApplicatif;
class TGestionArretAppGraphique;
class TTransportRelais;
class TAbonneurInterlocuteur;
class TGestionSessionCourante;
class TNotifieurChangementSession;
class TNotifieurEventImpactantSession;
class TGestionDeconnexions;
class TGestionJetonsLogin;
class TGestionSessionsUtilisateurs;
class TBlackListageServeurTCP;
class TInstanciateurBaseUTIZororo;
class TGestionBaseUtilisateurs;
class TMemorisationJetonLogin;
class TAdminZororoPublication;
class TGestionAdministrationADistanceZororo;
class TNotifieurMessagesServeur;
class TNotifieurMessagesEvenementsReseau;
class TManagerGestionnairesLoginClient;
class TGestionnaireLoginClientKovalin;
class TBaseUtilisateursLoginZororo;
class TModuleClientZororo;
class TGestionNotificationsDeconnexion;
class TInfosServeurDonneesEnCours;
class TInformationsMachineAEtats;
class TPersonnalisationZororo;
class TGestionReponseLoginZororo;
class TInfosLoginKovalin;
class TStockagePolitiqueRapportErreur;
class TGestionRapportErreurService;
class TGestionTraitementDiffere;
class TControleurClientsConnectesAvantDesactivationUlvZororo;
class TServiceStatutRelais;
struct TypeEtatRelais;
class IListePersistanceParametresApplicatif;
class IRecuperateurConfiguration;
class TClientSvcMajRelais;
class TDiffuseurMajProgrammee;
class IAdminJournalEvenement;
class TJournalEvenementsEtrangers;
class IGestionnaireInterlocuteurs;
class IGestionMessagesEvenementsReseau;
class INotifieurMessagesServeur;
class IGestionTraitementDiffere;
class IGestionNetBaseUtilisateurs;
class IPersonnalisationZororo;
class IParametresConnexionServiceNTClient;
class IGestionAdministrationADistance;
class IManagerGestionnairesLoginClient;
class IGestionSessionsUtilisateurs;
class IServeur;
class IGestionClientDonnees;
class IDOMDocument;
class TStockageConnexionServeurPourMaj;
class TGestionMemorisationServeurPourMaj;

class TApplicationZororo : public TApplicationCommuneKovalin
{
  KV_CLASSE(TApplicationZororo, TApplicationCommuneKovalin)
  TApplicationZororo(IInformationApplication* AInformationApplication, IContexteExecution* AContexteExecution,
                     const TypeConfigZororo& AConfig);
  ~TApplicationZororo() override;

  virtual TRef<IParametresServicesNT> CreerParametresServicesNT(IInformationApplication* AInformationApplication,
                                                               IGestionArretApp* AGestionArret,
                                                               IContexteExecution* AContexteExecution) = 0;
  virtual std::uint16_t PortAdministrationADistanceParDefaut() = 0;

  // Asks the main loop to end (a service stop, a signal or the application itself).
  void Terminer();

  const TypeConfigZororo& Config() const { return FConfig; }

  // The components as registered; each raises "Extension non recensée" when absent.
  TRef<IContexteExecution> GetContexteExecution() const;
  TRef<IAdminJournalEvenement> GetAdminJournalEvenement() const;
  TRef<IGestionnaireInterlocuteurs> GetGestionnaireInterlocuteurs() const;
  TRef<IGestionMessagesEvenementsReseau> GetGestionMessagesEvenementsReseau() const;
  TRef<INotifieurMessagesServeur> GetNotifieurMessagesServeur() const;
  TRef<IGestionTraitementDiffere> GetGestionTraitementDiffere() const;
  TRef<IGestionNetBaseUtilisateurs> GetGestionNetBaseUtilisateurs() const;
  TRef<IPersonnalisationZororo> GetPersonnalisationZororo() const;
  TRef<IParametresConnexionServiceNTClient> GetParametresConnexionServiceNTClient() const;
  TRef<IGestionAdministrationADistance> GetGestionAdministrationADistance() const;
  TRef<IManagerGestionnairesLoginClient> GetManagerGestionnairesLoginClient() const;
  TRef<IGestionSessionsUtilisateurs> GetGestionSessionsUtilisateurs() const;
  TRef<IServeur> GetServeur() const;
  // These two only try.
  bool TryGetGestionClientDonnees(TRef<IGestionClientDonnees>& AGestion) const;
  bool TryGetGestionTraitementDiffere(TRef<IGestionTraitementDiffere>& AGestion) const;

protected:
  void Initialiser() override;
  void Finaliser() override;
  void Demarrer() override;
  void Arreter() override;
  // Called once the relay is built, before the service is told so; a descendant may
  // refuse what was built by raising.
  virtual void ConstructionTerminee() {}
  void SignalerErreurInitialisation(TClass AClasse, const std::string& AMessage) override;
  void SignalerEchecDemarrage(const std::string& AMessage) override;

private:
  void ReserverDossierDonnees(IInformationApplication* AInformation, IContexteExecution* AContexte);
  void SignalerErreurOperateur(const std::string& AMessage);
  bool CompteRelaisConnu() const;
  TypeEtatRelais EtatRelais() const;
  void JournaliserApplication(const std::string& AMessage);
  void Journaliser(const std::string& ACategorie, std::int32_t AStatut, const std::string& AMessage);
  void ConstruireSessions();
  void LibererSessions();
  void ConstruireTransport();
  void DesactiverTransport();
  void LibererTransport();
  void DetacherAbonneurInterlocuteur();
  void ConstruireBlacklistage();
  void LibererBlacklistage();
  void ConstruireAdministration();
  void LibererAdministration();
  void ConstruireLogin();
  void LibererLogin();
  // The link's client module and its cycle, which opens the link and puts the relay in service.
  void ConstruireLien();
  void LibererLien();
  void AdresserLien();
  void DemarrerReponseLogin();
  void DemarrerLogin();
  void ArreterLogin();
  // The error reports' policy and handler, and the deferred treatments.
  void ConstruireErreurs(IListePersistanceParametresApplicatif* AListe, IRecuperateurConfiguration* ARecuperateur);
  void LibererErreurs();
  // The relay's logout when the link goes.
  void SeDeloguerDuServeurPrincipal();
  void ConstruireClientSvcMaj();
  void LibererClientSvcMaj();
  // The main server the update-client mode will ask about compatibility.
  void ConstruireMemorisationServeurPourMaj();
  void LibererMemorisationServeurPourMaj();

  TRef<IGestionInstancesApplication> FGestionInstancesApplication;
  std::uint64_t FChienDeGarde = 0;  // the loop's timer of systemd's watchdog
  TypeConfigZororo FConfig;
  TRef<TGestionArretAppGraphique> FGestionArret;
  TRef<IPersistanceParametresApplicatif> FParametres;
  // What strangers cause reaches the operations journal through it.
  TRef<TJournalEvenementsEtrangers> FJournalEtrangers;
  TRef<IDOMDocument> FInfoProtection;
  TRef<TGestionSessionCourante> FSessionCourante;
  TRef<TNotifieurChangementSession> FNotifieurChangementSession;
  TRef<TNotifieurEventImpactantSession> FNotifieurEventImpactantSession;
  TRef<TGestionDeconnexions> FGestionDeconnexions;
  TRef<TGestionJetonsLogin> FGestionJetons;
  TRef<TGestionSessionsUtilisateurs> FGestionSessions;
  TRef<TMemorisationJetonLogin> FMemorisationJeton;
  TRef<TInstanciateurBaseUTIZororo> FInstanciateurBaseUtilisateurs;
  TRef<TGestionBaseUtilisateurs> FGestionBaseUtilisateurs;
  std::unique_ptr<TTransportRelais> FTransport;
  // Subscriptions by function to what the client-facing peer reaches; registered as
  // IAbonneurInterlocuteur from the build to the stop.
  TRef<TAbonneurInterlocuteur> FAbonneurInterlocuteur;
  TRef<TBlackListageServeurTCP> FBlackListage;
  TRef<TAdminZororoPublication> FPublication;
  TRef<IPersistanceParametresApplicatif> FParametresAdministration;
  TRef<TGestionAdministrationADistanceZororo> FAdministration;
  TRef<TNotifieurMessagesServeur> FNotifieurMessages;
  TRef<TNotifieurMessagesEvenementsReseau> FMessagesReseau;
  TRef<TBaseUtilisateursLoginZororo> FBaseLogin;
  TRef<TModuleClientZororo> FModuleClient;
  std::unique_ptr<TGestionNotificationsDeconnexion> FGestionNotificationsDeconnexionServeur;
  std::unique_ptr<TClientSvcMajRelais> FClientSvcMaj;
  std::unique_ptr<TDiffuseurMajProgrammee> FDiffuseurMajProgrammee;
  TRef<TInfosServeurDonneesEnCours> FInfosServeurDonnees;
  TRef<TManagerGestionnairesLoginClient> FManagerLogin;
  TRef<TGestionnaireLoginClientKovalin> FGestionnaireLogin;
  TRef<TInformationsMachineAEtats> FInformationsMachine;
  TRef<TPersonnalisationZororo> FPersonnalisation;
  TRef<TGestionReponseLoginZororo> FReponseLogin;
  TRef<TInfosLoginKovalin> FInfosLogin;
  TRef<TStockagePolitiqueRapportErreur> FPolitiqueRapportErreur;
  TRef<TGestionRapportErreurService> FGestionRapportErreur;
  TRef<TGestionTraitementDiffere> FGestionTraitementDiffere;
  TRef<TControleurClientsConnectesAvantDesactivationUlvZororo> FControleurDesactivation;
  TRef<TStockageConnexionServeurPourMaj> FStockageServeurPourMaj;
  TRef<TGestionMemorisationServeurPourMaj> FMemorisationServeurPourMaj;
  TRef<TServiceStatutRelais> FStatut;
  std::uint64_t FAbonnementBasePubliee = 0;
  std::uint64_t FAbonnementDeconnexionLien = 0;
  std::uint64_t FAbonnementDesactivationLien = 0;
};
