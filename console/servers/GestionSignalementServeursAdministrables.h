// How the consoles of one version hear that a relay of this machine started. The first
// console to create the two local sockets of its version serves them: "Declaration", on
// which a starting relay calls SignalerDemarrageServeur, and "Diffusion", on which it
// passes the news on to the other consoles; each later console connects to "Diffusion".
// Every console that hears of a start re-reads the lists of administrable servers. When
// the serving console goes, its clients compete for the role again: it frees the two
// names before its clients lose their connections, and a failed turn during a takeover
// tries again (300 ms later, at most ten times). A serving endpoint removes only its own
// socket file, known by inode and change time.
// Owned by the manager of administered servers in local mode. Main thread only: role
// changes run from the idle queue, announcements from the main-loop queue.
#pragma once

#include <memory>
#include <string>

#include "framework/administration/I_ServiceSignalerServeurAdministrable.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/errors/TraitementDiffere.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/peers/ServiceInvocable.h"

class IAttente;
class IDOMDocument;
class TGestionServeursAdministres;
class TInterlocuteurServiceCommunication;
class TPointDAttacheServeurTubesNommes;
class TGestionSignalementServeursAdministrables;

// The owner's cell, emptied when it goes: what its companions and queued treatments hold.
using TCelluleSignalement = std::shared_ptr<TGestionSignalementServeursAdministrables*>;

// What a starting relay calls on "Declaration": the work is queued, so that the relay's
// call ends before the console does any.
class TServiceSignalerServeurAdministrable : public TServiceInvocable, public virtual IServiceSignalerServeurAdministrable
{
  KV_CLASSE(TServiceSignalerServeurAdministrable, TServiceInvocable)
  KV_INTERFACES(IServiceSignalerServeurAdministrable)
  TServiceSignalerServeurAdministrable(TListeProxiesServicesInvocables* AListe, TCelluleSignalement AGestion,
                                       IGestionTraitementDiffere* AGestionTraitementDiffere);
  void DefinirProxies() override;
  void SignalerDemarrageServeur() override;

private:
  TCelluleSignalement FGestion;
  TRef<IGestionTraitementDiffere> FGestionTraitementDiffere;
};

class TImplNotifieurSignalementServeurAdministrable : public TDeclProxyNotification
{
public:
  using TDeclProxyNotification::TDeclProxyNotification;
  void DefinirProxies() override;
};

// Watches the client-role peer: a lost connection gives up the client role.
class TAbonneInterlocuteurRoleClient : public TAbonneInterlocuteurBase
{
  KV_CLASSE(TAbonneInterlocuteurRoleClient, TAbonneInterlocuteurBase)
  explicit TAbonneInterlocuteurRoleClient(TCelluleSignalement AGestion) : FGestion(std::move(AGestion)) {}
  void SurConnexion(IInterlocuteur* AInterlocuteur) override;
  void SurAjoutIdentifiantImage(const TGUID& AIdentifiant) override;
  void SurDeconnexion(IInterlocuteur* AInterlocuteur) override;
  void SurErreur(IInterlocuteur* AInterlocuteur, const std::string& AMessage) override;

private:
  // Activates the serving console's image once it is declared, outside the notification.
  void ActiverImage();

  TCelluleSignalement FGestion;
};

// Takes the server role (true) or the client role (false) from the idle queue.
class TTraitementDiffereGestionSignalementServeur : public TTraitementDiffere
{
  KV_CLASSE(TTraitementDiffereGestionSignalementServeur, TTraitementDiffere)
  // ADelaiMs: waits that long before running (a takeover tried again).
  TTraitementDiffereGestionSignalementServeur(TCelluleSignalement AGestion, bool ARoleServeur, std::int64_t ADelaiMs = 0);
  std::uint8_t GetEtat(bool AApplicationTerminee) override;
  void Executer() override;

private:
  TCelluleSignalement FGestion;
  bool FRoleServeur;
  std::int64_t FPasAvant;
};

// One relay start heard on "Declaration": re-read the lists, then tell the other consoles.
class TTraitementDiffereSignalementDemarrageServeur : public TTraitementDiffere
{
  KV_CLASSE(TTraitementDiffereSignalementDemarrageServeur, TTraitementDiffere)
  explicit TTraitementDiffereSignalementDemarrageServeur(TCelluleSignalement AGestion) : FGestion(std::move(AGestion)) {}
  std::uint8_t GetEtat(bool AApplicationTerminee) override;
  void Executer() override;

private:
  TCelluleSignalement FGestion;
};

class TGestionSignalementServeursAdministrables : public TObjetInterfacable,
                                                  public virtual INotifieurSignalementServeurAdministrable
{
  KV_CLASSE(TGestionSignalementServeursAdministrables, TObjetInterfacable)
  KV_INTERFACES(INotifieurSignalementServeurAdministrable)
  // ANomBaseTubes: the version's base name ("\\.\pipe\…"). Opens nothing: the first
  // attempt at the server role is queued.
  TGestionSignalementServeursAdministrables(TGestionServeursAdministres* AGestionServeurs,
                                            IGestionTraitementDiffere* AGestionTraitementDiffere,
                                            const std::string& ANomBaseTubes, IAttente* AAttente, IDOMDocument* AInfoProtection);
  ~TGestionSignalementServeursAdministrables() override;
  // Leaves either role for good: nothing is served or heard afterwards. The owner calls it
  // before letting the object go (the client peer's notifier holds it while subscribed).
  void Fermer();

  // INotifieurSignalementServeurAdministrable: the serving console's news (client role).
  void SignalerDemarrageServeur() override;

  // Serves both sockets; when that fails (another console owns them), queues the client role.
  void OuvrirTubesServeur();
  // Connects to "Diffusion"; raises when it cannot (the object then has no role).
  void SeConnecterEnClient();
  // The connection to the serving console is lost: queues the server role.
  void QuitterRoleClient();
  // The client peer's events: the channel opened; the channel failed (before it opened:
  // the attempt failed and the console stays without role, unless a takeover is in
  // progress; after: QuitterRoleClient).
  void SurConnexionClient();
  void SurErreurCanalClient();
  // A client turn of a takeover failed: the server role is tried again a little later, a
  // bounded number of times.
  void ReprendreApresEchec();
  // Tells every client console of a start (server role).
  void DiffuserDemarrageServeur();
  // Re-reads the lists of administrable servers.
  void SynchroniserServeurs();

  bool RoleServeur() const { return FInterlocuteurDeclaration != nullptr; }
  bool RoleClient() const { return FInterlocuteurClient != nullptr; }
  // Client role, and the serving console's notices reach this one.
  bool EcouteActive() const { return FImageServeur != nullptr; }
  const std::string& NomTubeDeclaration() const { return FNomTubeDeclaration; }
  const std::string& NomTubeDiffusion() const { return FNomTubeDiffusion; }
  IGestionTraitementDiffere* GestionTraitementDiffere() const { return FGestionTraitementDiffere.get(); }
  TInterlocuteurServiceCommunication* InterlocuteurClient() const { return FInterlocuteurClient.get(); }
  // The serving console's image on the client peer, once activated.
  void ActiverImageServeur();

private:
  void FermerRoles();
  void LacherClient();
  void FermerTubesServeur();
  void FermerClient();

  TRef<IAttente> FAttente;
  TRef<IDOMDocument> FInfoProtection;
  std::string FNomTubeDeclaration;
  std::string FNomTubeDiffusion;
  TRef<IGestionTraitementDiffere> FGestionTraitementDiffere;
  TGestionServeursAdministres* FGestionServeurs;  // the owner
  TRef<TInterlocuteurServiceCommunication> FInterlocuteurDeclaration;
  TRef<TInterlocuteurServiceCommunication> FInterlocuteurDiffusion;
  // Their listeners: the names are freed before the clients lose their connections.
  TRef<TPointDAttacheServeurTubesNommes> FPointDeclaration;
  TRef<TPointDAttacheServeurTubesNommes> FPointDiffusion;
  TRef<TInterlocuteurServiceCommunication> FInterlocuteurClient;
  TRef<TAbonneInterlocuteurRoleClient> FAbonneClient;
  TRef<IInterlocuteur> FImageServeur;
  bool FClientConnecte = false;
  // Takeover attempts left after the serving console went: while it is still closing, its
  // names may be held a moment longer, and a failed turn must not leave this console
  // without any role.
  std::int32_t FEssaisReprise = 0;
  bool FRepriseEnFile = false;
  TCelluleSignalement FSoiMeme;
};
