// The administration channel: the local socket every console of the machine reaches (mode
// 0660 to the administration group, peers named by the kernel, re-armed every 4 s) and,
// when switched on, a TCP listener for remote consoles (its address filter replaced on
// each change; an empty list refuses every address; no listening address means every
// address, port 0 the default port; a switch-on that fails is undone in the file, and what GetParametres calls on is
// the channel in effect, with the failure's reason). Both endpoints share one identifier,
// one set of services, the same annex data and the same check: a call runs in its token's
// session, or without a token in the session its endpoint opened at login, and that session
// must hold the administration right; only the login services and the peers' own are open.
// Also the record of the server in the machine's list, the announce of its start to the
// consoles listening on the machine, the "CommunicationAdmin" log (a file a month), and the
// update and server-message events passed on to the consoles (the stop for an update on
// the local socket only). A change whose settings file cannot be written raises.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/application/DomXml.h"
#include "framework/application/Version.h"
#include "framework/administration/I_ServiceSignalerServeurAdministrable.h"
#include "framework/errors/I_GestionRapportErreur.h"
#include "framework/errors/TraitementDiffere.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/transport/I_SequenceurCommunication.h"
#include "relay/remoteadmin/I_GestionAdministrationADistance.h"
#include "relay/remoteadmin/ParametresAdministrationDistance.h"
#include "framework/administration/I_ClientSvcMaj.h"
#include "relay/users/I_GestionBaseUtilisateurs.h"

class IAttente;
class IAdminJournalEvenement;
class IContexteExecution;
class IDossierSpecial;
class IInformationApplication;
class IParametresServicesNT;
class IPersistanceParametresApplicatif;
class IGestionSessionsUtilisateurs;
class IAccesseurLectureSessionCourante;
class IBlacklistageAdminServeur;
class ICustomJournal;
class TInterlocuteurServiceCommunication;
class TFiltreSocketsParAdresseIp;
class TTimeoutInterlocuteur;
class TFabriqueInvocateursInterlocuteurs;
class TAbonneClientSvcMajAdminADistance;
class IInvocateurMultiple;
struct TypeParametresSystemeFichiers;

// What a console on the TCP listener may send before it has logged in: one message, and
// all such consoles together. A login sets no bound after it.
inline constexpr std::uint64_t TAILLE_MAX_MESSAGE_ADMIN_AVANT_LOGIN = 1048576;
inline constexpr std::uint64_t OCTETS_MAX_ADMIN_AVANT_LOGIN = 16777216;
// The TCP channel's listening address when none is given: every IPv4 address.
inline constexpr const char* ADRESSE_ECOUTE_PAR_DEFAUT = "0.0.0.0";
// Consoles on the TCP listener at once (its share of the descriptors, which the client
// programs' port leaves to it) and from one address; at the first cap the one open the
// longest that has not spoken yet gives its place, and a console that has spoken (waiting
// at its login) never does. A console sends its first message as it opens (its
// declaration of endpoints): it has 30 s for it, and 60 s for any message it begins
// before its login.
inline constexpr std::int32_t CANAUX_MAX_ADMIN = DESCRIPTEURS_ADMINISTRATION;
inline constexpr std::int32_t CANAUX_MAX_ADMIN_PAR_ADRESSE = 16;
inline constexpr std::int32_t DELAI_PREMIER_MESSAGE_ADMIN_S = 30;
inline constexpr std::int32_t DELAI_MESSAGE_ADMIN_S = 60;

KV_RESOURCESTRING(ImplGestionAdministrationADistance_RS_AcceptationImpossible_SS,
                  "Connexions d'administration refusées sur %s : %s")

KV_RESOURCESTRING(ImplGestionAdministrationADistance_RS_ArretDemande_S, "Arrêt du relais demandé par %s")
KV_RESOURCESTRING(ImplGestionAdministrationADistance_RS_AdministrateurAnonyme, "un administrateur sans compte")
KV_RESOURCESTRING(ImplGestionAdministrationADistance_RS_ErreurOuvertureCommunicationAdministration,
                  "Échec lancement administration à distance")
KV_RESOURCESTRING(ImplGestionAdministrationADistance_RS_ErreurActivationADminADistance,
                  "Erreur lors de l'activation de l'administration à distance : %s")


struct TypeCollaborateursAdministrationADistance
{
  TRef<IInformationApplication> InformationApplication;
  TRef<IAttente> Attente;
  TRef<IAdminJournalEvenement> Journal;  // may be absent
  TRef<IContexteExecution> ContexteExecution;  // may be absent
  TRef<IDossierSpecial> DossierSpecial;
  TRef<IPersistanceParametresApplicatif> Persistance;
  // The company-level settings: the remembered network shares of the file system.
  TRef<IPersistanceParametresApplicatif> PersistanceSociete;
  TRef<IParametresServicesNT> ParametresServicesNT;
  std::string IdComposant;
  TRef<IAccesseurLectureSessionCourante> AccesseurSession;
  TRef<IDOMDocument> InfoProtection;
  TRef<IGestionSessionsUtilisateurs> GestionSessions;
  // The user base whose management service the channel serves; may be absent.
  TRef<IGestionBaseUtilisateurs> GestionBaseUtilisateurs;
  bool SansJournalTube = false;
  // Empty: the program's journals folder (DossierJournauxApplication).
  std::string DossierJournaux;
  // Empty: the machine's list in the versioned folder of IdComposant.
  std::string DossierListeServeurs;
  // Empty: the running executable.
  std::string CheminExecutable;
  // Ends the program's main loop (the stop asked by a console); empty: the main loop's stop.
  std::function<void()> ArreterApplication;
  // The error reports' policy and the deferred treatments; each may be absent.
  TRef<IStockagePolitiqueRapportErreur> PolitiqueRapportErreur;
  TRef<IGestionTraitementDiffere> GestionTraitementDiffere;
  // The update client: its configuration service and its events for the consoles; may be absent.
  TRef<IClientSvcMaj> ClientSvcMaj;
  // The invoker of INotificationMessagesServeur whose messages the consoles hear; may be absent.
  TRef<IInvocateurMultiple> MessagesServeur;
};

// The check of every call served on the channel: a call with a token runs in its session
// (the token's annex data made it current), a call without token in the session its
// endpoint opened at login; that session must hold the server-administration right. The
// login services and the peers layer's own services are open, and so is the reading of the
// relay's state that a console shows before a login.
class TGardeCanalAdministration : public TObjetInterfacable, public virtual IGardeInvocationsServices
{
  KV_CLASSE(TGardeCanalAdministration, TObjetInterfacable)
  KV_INTERFACES(IGardeInvocationsServices)
  explicit TGardeCanalAdministration(IGestionSessionsUtilisateurs* AGestionSessions);
  TRef<ITransactionBackendServices> AvantInvocation(IProxyServiceInvocable* AProxy, const TGUID& AGuidService,
                                                    std::int32_t AIndiceMethode, const TContexteAppel& AAppel) override;

private:
  TRef<IGestionSessionsUtilisateurs> FGestionSessions;
};

class TGestionAdministrationADistance : public TObjetInterfacable, public virtual IGestionAdministrationADistance
{
  KV_CLASSE(TGestionAdministrationADistance, TObjetInterfacable)
  KV_INTERFACES(IGestionAdministrationADistance)
  explicit TGestionAdministrationADistance(TypeCollaborateursAdministrationADistance ACollaborateurs);
  ~TGestionAdministrationADistance() override;

  // Builds a manager and runs its after-construction steps (services, notifications).
  template <class T, class... A>
  static TRef<T> Creer(A&&... AArgs)
  {
    TRef<T> g = NouveauRef<T>(std::forward<A>(AArgs)...);
    g->ApresConstruction();
    return g;
  }
  // Deactivates and releases the peers and the services they hold (which refer to this
  // manager without counting it); the finish phase calls it before letting the manager go.
  void Liberer();

  // IGestionAdministrationADistance
  void Demarrer(std::uint8_t AActions) override;
  void Arreter() override;
  void EnregistrerVersionInstallee() override;
  void SetParametresTCP(bool AActif, const std::string& AAdresseEcoute, std::uint16_t APortTCP) override;
  void SetListeIPAutorisees(const std::vector<TypeAdresseIP>& AListe) override;
  void GetParametres(bool& AActif, std::string& AAdresseEcoute, std::uint16_t& APortTCP, std::vector<TypeAdresseIP>& AListe,
                     std::string& AMessageErreur) override;
  void InitialiserParametres() override;
  void SetPortTCPParDefaut(std::uint16_t APort) override;
  TRef<IInterlocuteur> GetInterlocuteur() override;
  void ViderServicesPublies() override;
  void AffecterLibelles(const std::string& ANom, const std::string& ADescriptif) override;

  const std::string& NomTube() const { return FNomTube; }
  TGUID IdInterlocuteur() const { return FIdInterlocuteur; }
  TInterlocuteurServiceCommunication* InterlocuteurTCP() const { return FInterlocuteurTCP.get(); }
  IBlacklistageAdminServeur* Blacklistage() const { return FBlacklistage.get(); }
  const TypeVersion& AncienneVersion() const { return FAncienneVersion; }
  // The pipe on which consoles of version AVersion hear of a start.
  std::string NomTubeDeclaration(const TypeVersion& AVersion) const;
  void ArreterApplication();
  // The stop a console asked for, journalled with the account that asked (empty: none known).
  void JournaliserArretDemande(const std::string& ACompte);
  IStockagePolitiqueRapportErreur* PolitiqueRapportErreur() const { return FCollaborateurs.PolitiqueRapportErreur.get(); }
  IGestionTraitementDiffere* GestionTraitementDiffere() const { return FCollaborateurs.GestionTraitementDiffere.get(); }
  // The re-arm of the local socket, run by the watcher.
  void ReactiverTube();

protected:
  virtual void ApresConstruction();
  virtual void DeclarerServices(TListeProxiesServicesInvocables& AListe);
  // The notifications AInterlocuteur's consoles hear, through AInvocateur.
  virtual void DeclarerProxiesNotification(TInterlocuteurServiceCommunication* AInterlocuteur, IInvocateurService* AInvocateur);

  const TypeCollaborateursAdministrationADistance& Collaborateurs() const { return FCollaborateurs; }
  TInterlocuteurServiceCommunication* InterlocuteurTube() const { return FInterlocuteurTube.get(); }
  void Journaliser(const std::string& ACategorie, std::int32_t AStatut, const std::string& ATexte);
  // What a listener's failed accepts write to the operations journal (and so to the standard
  // error), as often as their line allows (TSignalementRefus): AEcoute names the listener.
  std::function<void(std::uint32_t, const std::string&)> SignalementEchecAcceptation(const std::string& AEcoute) const;

private:
  class TServiceSurveillance;
  class TAbonneJournalTube;
  class TAbonneAnnonce;
  class TAbonneMessagesServeur;

  // ACause: the message names the file and the system's error (the relay's start, not a
  // console's call).
  void Sauver(bool ACause = false);
  void ActiverEcouteTCP(bool AActiver, bool AActiverInterlocuteur);
  void ActiverInterlocuteurTCP();
  // An activation that failed: kept for GetParametres and journalled.
  void NoterErreurTCP(const std::string& AMessage);
  bool EcouteTCPOuverte() const;
  void LibererInterlocuteurTCP();
  TypeVersion InscrireServeurAdministrable();
  void SignalerAuxConsoles(const std::string& ANomTube);
  void MettreAJourDescriptionServiceWindows();
  std::string CheminExecutable() const;
  std::string IdentifiantServiceWindows() const;
  void ServirAussiSurTCP();
  std::vector<TInterlocuteurServiceCommunication*> Pairs() const;
  std::string DossierJournaux() const;
  // The file system's bounds: its root (by default a folder of its own, made here) and
  // the relay's folders it never serves.
  TypeParametresSystemeFichiers ParametresSystemeFichiers() const;

  TypeCollaborateursAdministrationADistance FCollaborateurs;
  std::string FNomTube;
  TGUID FIdInterlocuteur;
  TRef<TTimeoutInterlocuteur> FTimeout;
  TRef<TFabriqueInvocateursInterlocuteurs> FFabriqueInvocateurs;
  TRef<TInterlocuteurServiceCommunication> FInterlocuteurTube;
  TRef<TInterlocuteurServiceCommunication> FInterlocuteurTCP;
  TRef<IGestionDonneesAnnexes> FDonneesAnnexes;
  TRef<TGardeCanalAdministration> FGarde;
  TRef<TFiltreSocketsParAdresseIp> FFiltreIP;
  TRef<TServiceSurveillance> FServiceSurveillance;
  TRef<TAbonneJournalTube> FJournalTube;
  TRef<TAbonneClientSvcMajAdminADistance> FAbonneClientSvcMaj;
  TRef<TAbonneMessagesServeur> FAbonneMessagesServeur;
  TRef<IBlacklistageAdminServeur> FBlacklistage;
  TypeInfosAdministrationADistance FParametres;
  std::uint16_t FPortTcpParDefaut = 0;
  std::string FMessageErreurTCP;
  TypeVersion FAncienneVersion;
};
