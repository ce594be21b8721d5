// The administered server reached over its administration channel: a local socket for a
// server of this machine, TCP for a remote one. The constructor builds the client stack
// once (endpoint, connector, peer, invoker factory with its wait handler, the subscribers
// of the server's notifications); an idle service retries the connection every 4 seconds.
// When the server's administration endpoint connects the entity checks a remote server's
// compatibility, makes every call carry the login token and locks itself until an
// administrator logs in. A local socket counts only when its listener runs as root, as
// the console's user, or as the owner of the socket's folder when only root or the
// console's user can write in the folder above. One administration endpoint at a time;
// its loss hides the server's progress windows, unlocks and clears the token. Main
// thread only.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <vector>

#include "console/servers/GestionServeurAdministre.h"
#include "console/shell/ConfigAdminWindows.h"
#include "console/ui/forms/PatienceInterlocuteur.h"
#include "framework/application/ImplParametresServiceNT.h"
#include "framework/core/ServicesApplication.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/administration/I_ServiceSvcMaj.h"
#include "framework/security/I_ServiceASAuthentification.h"
#include "framework/application/ServiceControlManager.h"

class IContexteExecution;
class IDossierSpecial;
class IPointDAttacheCanauxCommunication;
class TConnecteurServiceCommunication;
class TInterlocuteurServiceCommunication;
class TFabriqueInvocateursInterlocuteurs;
class TOptionsWrapper;
class TGestionServeurAdministreSignale;

KV_RESOURCESTRING(GestionServeurAdministre_RS_ServeurIncompatible, "Serveur incompatible")
KV_RESOURCESTRING(GestionServeurAdministre_RS_ServiceWindowsAssocie_S, "Service système associé : %s")
KV_RESOURCESTRING(GestionServeurAdministre_RS_OptionsDynamiques, "Options dynamique du serveur")
KV_RESOURCESTRING(GestionServeurAdministre_RS_Demarrer, "Démarrer")

// The failure page's link that starts a local server: this prefix, then the server's identifier.
inline constexpr const char* PREFIXE_LIEN_DEMARRAGE_SERVEUR = "demarrer:";

// Attribute bits of the endpoints met on the administration channel.
inline constexpr std::int32_t AIS_Console = 1024;
inline constexpr std::int32_t AIS_Administration = 0x100;
inline constexpr std::int32_t AIS_Reseau = 0x200;
inline constexpr std::int32_t AIS_BaseUtilisateurs = 8;
inline constexpr std::int32_t AIS_Services = 2;

// Reconnection period, milliseconds.
inline constexpr std::int64_t DELAI_RECONNEXION_SERVEUR_ADMINISTRE_MS = 4000;

class IInstanciateurPointDAttache : public virtual IInterface
{
public:
  KV_INTERFACE("{68C680FA-C504-40AF-B5DD-3844A22E9DF0}")
  virtual TRef<IPointDAttacheCanauxCommunication> Creer() = 0;
  virtual bool EstLocal() = 0;
};

// A server of this machine, on its local socket.
class TInstanciateurPointDAttacheTubeNomme : public TObjetInterfacable, public virtual IInstanciateurPointDAttache
{
  KV_CLASSE(TInstanciateurPointDAttacheTubeNomme, TObjetInterfacable)
  KV_INTERFACES(IInstanciateurPointDAttache)
  // ADossierExecution: the runtime folder of a relay run as a system service.
  explicit TInstanciateurPointDAttacheTubeNomme(std::string ANomTube, std::string ADossierExecution = {})
      : TObjetInterfacable(true), FNomTube(std::move(ANomTube)), FDossierExecution(std::move(ADossierExecution))
  {
  }
  TRef<IPointDAttacheCanauxCommunication> Creer() override;
  bool EstLocal() override { return true; }
  const std::string& NomTube() const { return FNomTube; }

private:
  std::string FNomTube;
  std::string FDossierExecution;
};

// A remote server, at a resolved address.
class TInstanciateurPointDAttacheSocket : public TObjetInterfacable, public virtual IInstanciateurPointDAttache
{
  KV_CLASSE(TInstanciateurPointDAttacheSocket, TObjetInterfacable)
  KV_INTERFACES(IInstanciateurPointDAttache)
  explicit TInstanciateurPointDAttacheSocket(const sockaddr_storage& AAdresse) : TObjetInterfacable(true), FAdresse(AAdresse) {}
  TRef<IPointDAttacheCanauxCommunication> Creer() override;
  bool EstLocal() override { return false; }

private:
  sockaddr_storage FAdresse;
};

// The peer's events of the administered server's channel.
class TAbonneInterlocuteurClient : public TAbonneInterlocuteurBase
{
  KV_CLASSE(TAbonneInterlocuteurClient, TAbonneInterlocuteurBase)
  explicit TAbonneInterlocuteurClient(TGestionServeurAdministreSignale* AGestion);
  void SurConnexion(IInterlocuteur* AInterlocuteur) override;
  void SurDeconnexion(IInterlocuteur* AInterlocuteur) override;
  void SurErreur(IInterlocuteur* AInterlocuteur, const std::string& AMessage) override;
  void Detacher() { FGestion = nullptr; }

private:
  void Traiter(IInterlocuteur* AInterlocuteur);
  static void ReveillerReconnexion();
  TGestionServeurAdministreSignale* FGestion;
};

// Retries the connection every 4 seconds from the idle loop, which runs it at that time
// only (no pace of its own).
class TServiceReconnexionServeurAdministre : public TServiceKovalinBase, public virtual IServiceKovalinEcheance
{
  KV_CLASSE(TServiceReconnexionServeurAdministre, TServiceKovalinBase)
  KV_INTERFACES(IServiceKovalin, IServiceKovalinEcheance)
  explicit TServiceReconnexionServeurAdministre(TGestionServeurAdministreSignale* AGestion);
  bool Executer() override;
  // None while the channel is open (an attempt would do nothing); its loss wakes the loop.
  std::int64_t ProchaineEcheance() override;
  void Oublier() { FGestion = nullptr; }

private:
  TGestionServeurAdministreSignale* FGestion;
  std::int64_t FProchaineTentative;
};

// The wait window of a pending call stays hidden while a server-driven progress shows.
class TPatienceInterlocuteurAS : public TPatienceInterlocuteur
{
  KV_CLASSE(TPatienceInterlocuteurAS, TPatienceInterlocuteur)
  explicit TPatienceInterlocuteurAS(TGestionServeurAdministre* AGestion) : TPatienceInterlocuteur(true), FGestion(AGestion) {}
  void Detacher() { FGestion = nullptr; }

protected:
  bool PeutAfficherPatience() override;
  // The entity's periodic refresh waits for the user or the server.
  void SurInterruptionUtilisateur() override;

private:
  TGestionServeurAdministre* FGestion;
};

// Stops the console when the update service replaces it (told by a server an administrator
// logged into; before a login the event is dropped).
class TAbonneClientSvcMajServeurAdministre : public TObjetInterfacable, public virtual IAbonneClientSvcMaj
{
  KV_CLASSE(TAbonneClientSvcMajServeurAdministre, TObjetInterfacable)
  KV_INTERFACES(IAbonneClientSvcMaj)
  explicit TAbonneClientSvcMajServeurAdministre(TGestionServeurAdministre* AGestion) : TObjetInterfacable(true), FGestion(AGestion) {}
  void Detacher() { FGestion = nullptr; }
  void SurArretPourMaj() override;
  void SurMajProgrammee(TypeProduitKovalin, TypeGenreApplicationKovalin, const TypeVersion&, std::int32_t,
                        TypeNatureDelaiAvantMaj) override
  {
  }
  void SurMajAnnulee() override {}

private:
  TGestionServeurAdministre* FGestion;
};

// Reads the server's special unlock mode once its administration endpoint is there.
class TTraitementDiffereGestionAuthentificationSpecialHebergement : public TTraitementDiffereAbonneEntiteAdministrable
{
  KV_CLASSE(TTraitementDiffereGestionAuthentificationSpecialHebergement, TTraitementDiffereAbonneEntiteAdministrable)
  explicit TTraitementDiffereGestionAuthentificationSpecialHebergement(TGestionServeurAdministreSignale* AGestion);

protected:
  void ExecuterSurEntite() override;
};

// The editor of a server's dynamic options: true when validated, with the groups to save
// and the option files to delete. The console's forms set it.
using TEditeurOptionsDynamiques =
    std::function<bool(const std::vector<std::unique_ptr<TOptionsWrapper>>& AWrappers, const std::string& ATitre,
                       std::vector<std::string>& AASauvegarder, std::vector<std::string>& AASupprimer)>;
void DefinirEditeurOptionsDynamiques(TEditeurOptionsDynamiques AEditeur);

// The server's dynamic options, edited from the console's debug menu.
class TGestionOptionsDynamiques : public TObject
{
  KV_CLASSE(TGestionOptionsDynamiques, TObject)
  TGestionOptionsDynamiques(TGestionServeurAdministre* AGestionServeurAdministre,
                            std::vector<std::unique_ptr<TOptionsWrapper>> AWrappers);
  ~TGestionOptionsDynamiques() override;
  // Reads the server's options, lets the administrator edit them and writes them back;
  // AOptions lives as long as that takes. A failure is shown.
  static void ChargerOptionsServeur(std::shared_ptr<TGestionOptionsDynamiques> AOptions);
  const std::vector<std::unique_ptr<TOptionsWrapper>>& Wrappers() const { return FOptionsWrapper; }

private:
  void Editer(const std::string& AFlux);

  TGestionServeurAdministre* FGestionServeurAdministre;
  std::vector<std::unique_ptr<TOptionsWrapper>> FOptionsWrapper;
};

class TGestionServeurAdministreSignale : public TGestionServeurAdministre
{
  KV_CLASSE(TGestionServeurAdministreSignale, TGestionServeurAdministre)
  // Without an endpoint instanciator: no endpoint, not local, TenterConnexion does nothing.
  // AClientMiseAJour is kept for remote servers only. AInfoProtection: the identity
  // document the console sends.
  TGestionServeurAdministreSignale(IInstanciateurPointDAttache* AInstanciateurPointDAttache, std::string AGuidServeur,
                                   IVerrouillageAdministrationAuthentification* AVerrouillage,
                                   IGestionTraitementDiffere* ATraitementsDifferes,
                                   IInformationApplication* AInformationApplicationConsole,
                                   IClientSvcMajSecondaire* AClientMiseAJour, std::string ANomIcone,
                                   std::string ANomIcone64, TypeGenreApplicationKovalin AGenreApplicationServeur,
                                   IAttente* AAttente, IDOMDocument* AInfoProtection);
  ~TGestionServeurAdministreSignale() override;

  // The base's steps, then the stack (connector, peer, subscribers, actions, companions)
  // and a first attempt.
  void AfterConstruction() override;

  // Starts the channel thread when there is an endpoint and none runs.
  void TenterConnexion();

  const std::string& GuidServeur() const { return FGuidServeur; }
  const std::string& NomServiceWindows() const { return FNomServiceWindows; }
  void SetNomServiceWindows(std::string ANom)
  {
    if (ANom != FNomServiceWindows) FEtatServiceWindows.reset();
    FNomServiceWindows = std::move(ANom);
  }
  const std::string& Adresse() const { return FAdresse; }
  void SetAdresse(std::string AAdresse) { FAdresse = std::move(AAdresse); }
  TypeModeDeverrouillageSpecialHebergement ModeDeverrouillageSpecial() const { return FModeDeverrouillageSpecial; }
  void SetModeDeverrouillageSpecial(TypeModeDeverrouillageSpecialHebergement AMode) { FModeDeverrouillageSpecial = AMode; }
  TInterlocuteurServiceCommunication* Pair() const { return FPair.get(); }
  TConnecteurServiceCommunication* Connecteur() const { return FConnecteur.get(); }
  // The invokers' factory (tests watch its exchanges).
  TFabriqueInvocateursInterlocuteurs* FabriqueInvocateurs() const { return FFabriqueInvocateurs.get(); }
  IInterlocuteur* InterlocuteurServeur() const { return FInterlocuteurServeur.get(); }
  // The server-side multicast manager through which the server's notifications arrive.
  TGestionnaireInvocateursMultiplesCS& Notifications() { return *FNotifications; }
  TServiceReconnexionServeurAdministre& ServiceReconnexion() const { return *FServiceReconnexion; }
  IContexteExecution* ContexteExecution() const { return FContexteExecution.get(); }
  IDossierSpecial* DossierSpecial() const { return FDossierSpecial.get(); }
  TAction* ActionArret() const { return FActionArret.get(); }
  TAction* ActionServiceWindows() const { return FActionServiceWindows.get(); }

  bool ServiceWindowsDemarre();
  // 0 not installed (or not known yet), 4 running.
  std::uint32_t EtatServiceWindows();
  bool ServiceWindowsInstalle();
  // The concrete server's service parameters (name, display name, program, command line,
  // account); nil here: a plain administered server cannot be installed from the console.
  virtual TRef<IParametresServicesNT> CreerParametresServiceWindows() { return {}; }
  // Hands CreerParametresServiceWindows' parameters to the host configuration as an install
  // request (installed and started); nothing without parameters. AFin hears later whether
  // the request was carried out (false: it failed, its reason was shown).
  virtual void InstallerServiceWindows(bool ADemarrer, std::int32_t AOption1, bool AOption2,
                                       std::function<void(bool AFait)> AFin = {});
  // The host configuration's install request for AParametres, silent; ADemarrer: started too.
  static TypeParamConfigAdminWindows ParametresInstallationServiceWindows(IParametresServicesNT& AParametres,
                                                                          const std::string& ANomApplication,
                                                                          bool ADemarrer = false);

  // TEntiteAdministrable / TGestionServeurAdministre
  void Verrouiller(bool AVerrouiller) override;
  bool EstConnecte() override;
  std::uint8_t GenreEntite() override { return EstLocal() ? GEA_ServeurLocal : GEA_ServeurDistant; }
  std::string GetInfoBulle() override;
  // A local server's page says its service is stopped and offers "Démarrer" (its service
  // action: started, or installed and started, through the host configuration's rights).
  std::string GetMessageInaccessibilite() override;
  std::string GetTitre() override;
  std::uint8_t GetEtat() override;
  bool ServiceDisponible(const TGUID& AGuid) override;
  bool TryGetService(const TGUID& AGuid, TRef<IInterface>& AService) override;
  using TGestionServeurAdministre::TryGetService;
  TRef<IInterlocuteur> GetInterlocuteurServeur(std::int32_t AAttributs) override;
  // The completions dropped, then every exchange still waiting ended.
  void AnnulerAppels() override;

  // 0 install, 1 start, 2 stop.
  virtual std::string GetLibelleActionServiceWindows(std::uint8_t AEtat) = 0;

  // --- login (LoginServeurAdministre.cpp) ---
  // Unlocks, asking for the administrator's login when the server needs one (three
  // failed attempts at most); ASuite gets true when unlocked. One unlock at a time: a
  // second asked meanwhile hears the first's outcome.
  void Deverrouiller(std::function<void(bool)> ASuite = nullptr) override;
  bool DeverrouillageEnCours() const { return !FSuitesDeverrouillage.empty(); }
  std::vector<std::function<void(bool)>>& SuitesDeverrouillage() { return FSuitesDeverrouillage; }
  // Silent re-login with the remembered credentials (forgotten by it); locks again on
  // failure. ASuite (may be empty) gets the user's ident, 0 on failure.
  void RetablirSession(bool ANotifier, std::function<void(std::uint32_t)> ASuite = nullptr);
  // Asks for the first super-administrator and creates it; ASuite gets the login, or
  // nothing when cancelled.
  void CreerPremierSuperAdministrateur(std::function<void(const TypeLoginChiffre*)> ASuite);
  // --- end of login ---

  // Called by the peer subscriber (main thread).
  void SurConnexionInterlocuteur(IInterlocuteur* AInterlocuteur);
  // The endpoint that is the server's own: its administration endpoint, or a remote
  // server's network endpoint.
  bool EstEndpointAdministration(std::int32_t AAttributs);
  void SurDeconnexionInterlocuteur(IInterlocuteur* AInterlocuteur);
  void SurErreurInterlocuteur(const std::string& AMessage);
  // The server's endpoint, its proxies loaded: the entity is locked and follows it.
  void SurActivationServeur(IInterlocuteur* AInterlocuteur);

protected:
  // The server's administration endpoint is there, its first reads sent.
  virtual void ApresConnexionServeur() {}
  IClientSvcMajSecondaire* ClientMiseAJour() override { return FClientMiseAJour.get(); }
  void DesactiverReconnexion() override;
  void ApresAffectationInformationApplication() override;
  // Asks the service manager for the service's state (1 stopped, 4 running).
  virtual bool DemanderServiceWindows(std::uint32_t AEtat);
  virtual void ActionArretUpdate(TAction* AAction);
  virtual void ActionArretExecute(TAction* AAction);
  virtual void ActionServiceWindowsUpdate(TAction* AAction);
  virtual void ActionServiceWindowsExecute(TAction* AAction);
  // The group of the stop action (a secondary server's: 41).
  virtual std::int32_t GroupeActionArret() { return GAS_ArretApplication; }

private:
  TRef<IInstanciateurPointDAttache> FInstanciateur;
  TRef<IPointDAttacheCanauxCommunication> FPointDAttache;
  std::string FGuidServeur;
  TRef<IClientSvcMajSecondaire> FClientMiseAJour;
  TRef<IDOMDocument> FInfoProtection;
  TRef<TPatienceInterlocuteurAS> FPatience;
  TRef<TFabriqueInvocateursInterlocuteurs> FFabriqueInvocateurs;
  TRef<TConnecteurServiceCommunication> FConnecteur;
  TRef<TInterlocuteurServiceCommunication> FPair;
  std::unique_ptr<TGestionnaireInvocateursMultiplesCS> FNotifications;
  TRef<IInterlocuteur> FInterlocuteurServeur;
  TRef<TAbonneInterlocuteurClient> FAbonneInterlocuteur;
  TRef<TServiceReconnexionServeurAdministre> FServiceReconnexion;
  TRef<IContexteExecution> FContexteExecution;
  TRef<IDossierSpecial> FDossierSpecial;
  std::string FNomServiceWindows;
  // Read off the GUI thread: the actions ask it at every update.
  std::unique_ptr<TEtatServiceEnArrierePlan> FEtatServiceWindows;
  TypeModeDeverrouillageSpecialHebergement FModeDeverrouillageSpecial = MDSH_Aucun;
  std::string FAdresse;
  TRef<TAbonneClientSvcMajServeurAdministre> FAbonneClientSvcMaj;
  TRef<TAbonneNotificationsProgression> FAbonneProgression;
  TRef<TAbonneAdministrationApplicatifServeur> FAbonneAdministration;
  std::unique_ptr<TAction> FActionArret;
  std::unique_ptr<TAction> FActionServiceWindows;
  // The callers of the unlock in progress (empty: none).
  std::vector<std::function<void(bool)>> FSuitesDeverrouillage;
  // The server's endpoint is being activated.
  bool FEnActivation = false;
};
