// The manager of administered servers. Its mode is fixed at construction:
// - single server: the command line names one server ("tcp" in the collection);
// - remote: the persisted list of remote servers is active, one entity per entry, kept in
//   step with the list's notifications;
// - local: the relays of this machine, read from the lists of administrable servers that
//   they write: the console user's own (its XDG data folder) and the machine's, written by
//   the relay run as a system service (its state folder; its socket in its runtime folder).
//   Only relays of the console's version are listed; a relay in both lists is the user's.
// The collection owns its entities; a server is removed only after the user confirms.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/servers/I_GestionServeursAdministres.h"
#include "console/shell/I_ListeServeursAdministresADistance.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"
#include "framework/errors/TraitementDiffere.h"

class IAttente;
class IBoucleEvenements;
class IDOMDocument;
class IDossierSpecial;
class IInformationApplication;
class IProgression;
class TObjInvocateurMultipleInterface;
class TGestionSignalementServeursAdministrables;
class TGuetSocketsLocaux;
class TPersistanceInfosServeursAdministres;
struct TypeInfosServeurAdministre;
struct TypeInfosServeurs;

KV_RESOURCESTRING(GestionServeursAdministres_RS_ConfirmationSuppressionADistance,
                  "Confirmez-vous la suppression de l'administration à distance de ce serveur ?")
KV_RESOURCESTRING(GestionServeursAdministres_RS_AucunExecutableCompatible,
                  "Impossible de trouver un exécutable compatible.\r\nVeuillez réinstaller l'applicatif")
KV_RESOURCESTRING(GestionServeursAdministres_RS_PatienceDemarrage, "Veuillez patienter pendant le démarrage de l'application")

// Where the relay run as a system service keeps the machine's list and its socket.
struct TypeDossiersServiceMachine
{
  std::string Donnees = "/var/lib/ponteral";
  std::string Execution = "/run/ponteral";
};

class TGestionServeursAdministres;

// The manager's subscriber to the remote list.
class TAbonneListeServeursAdministresADistance : public TObjetInterfacable,
                                                 public virtual IAbonneListeServeursAdministresADistance
{
  KV_CLASSE(TAbonneListeServeursAdministresADistance, TObjetInterfacable)
  KV_INTERFACES(IAbonneListeServeursAdministresADistance)
  explicit TAbonneListeServeursAdministresADistance(TGestionServeursAdministres* AGestion)
      : TObjetInterfacable(true), FGestion(AGestion)
  {
  }
  void SurAjoutServeurAdministreADistance(const std::string& AIdentifiant) override;
  void SurModificationServeurAdministreADistance(const std::string& AIdentifiant) override;
  void SurSuppressionServeurAdministreADistance(const std::string& AIdentifiant) override;
  void Detacher() { FGestion = nullptr; }

private:
  TGestionServeursAdministres* FGestion;  // the manager outlives its subscription
};

// Adds a server of the remote list, from the main loop.
class TTraitementDiffereAjoutServeurADistance : public TTraitementDiffere
{
  KV_CLASSE(TTraitementDiffereAjoutServeurADistance, TTraitementDiffere)
  // AGestion: the manager's own cell, emptied when the manager goes (the treatment is then
  // dropped without running).
  TTraitementDiffereAjoutServeurADistance(std::string AIdentifiant, std::shared_ptr<TGestionServeursAdministres*> AGestion)
      : FIdentifiant(std::move(AIdentifiant)), FGestion(std::move(AGestion))
  {
  }
  std::uint8_t GetEtat(bool AApplicationTerminee) override;
  void Executer() override;

private:
  std::string FIdentifiant;
  std::shared_ptr<TGestionServeursAdministres*> FGestion;
};

class TGestionServeursAdministres : public TObjetInterfacable, public virtual IGestionServeursAdministres
{
  KV_CLASSE(TGestionServeursAdministres, TObjetInterfacable)
  KV_INTERFACES(IGestionServeursAdministres)
  // ANomBaseTubes: the name of the local announcement pipe. AInfoProtection: the console's
  // identity document for its peers.
  TGestionServeursAdministres(IInstanciateurGestionServeurAdministre* AInstanciateur, std::string ANomBaseTubes,
                              std::string ATitreMenuAjoutServeur, std::string AMessageConfirmationAjoutServeur,
                              std::string AMessageSuppressionSansSWin, std::string AMessageSuppressionAvecSWin,
                              const TypeInfosAdministrationADistance& AInfosAdministrationADistance,
                              IListeServeursAdministresADistance* AListeServeursADistance,
                              IGestionTraitementDiffere* AGestionTraitementDiffere,
                              IInformationApplication* AInformationApplication, IAttente* AAttente,
                              IDossierSpecial* ADossierSpecial, IDOMDocument* AInfoProtection);
  ~TGestionServeursAdministres() override;

  bool ModeMonoServeur() const { return FInfosAdministrationADistance.Active_MonoServeur; }
  bool ModeADistance() const { return FModeADistance; }
  bool ModeLocal() const { return !ModeMonoServeur() && !ModeADistance(); }

  // IGestionServeursAdministres
  TRef<IInvocateurMultiple> GetAbonnes() override;
  std::vector<TGestionServeurAdministreSignale*> GetServeurs() override;
  bool ServeurExiste(const std::string& AIdentifiant) override { return GetServeur(AIdentifiant) != nullptr; }
  TGestionServeurAdministreSignale* GetServeur(const std::string& AIdentifiant) override;
  void Demarrer(TEntiteAdministrable* AEntiteInstanciateurServeurs) override;
  void Arreter() override;
  void SupprimerServeur(TGestionServeurAdministreSignale* AServeur, bool AConfirmer) override;
  void DemarrerServeurLocal(const std::string& AGUID) override;
  bool AjoutServeurPossible() override { return ModeLocal(); }
  std::string GetTitreMenuAjoutServeur() override { return FTitreMenuAjoutServeur; }
  std::string GetCheminExecutableCompatible() override;
  std::uint8_t GetEtatServeur(const std::string& AIdentifiant) override;
  TEntiteAdministrable* GetEntiteInstanciateurServeurs() override { return FEntiteInstanciateurServeurs.get(); }
  bool InstallationEnEchec() override { return FServeurs.empty() && (FAutresVersions || FListeIllisible); }

  // Local mode: brings the collection in step with the lists of administrable servers.
  // With AInitialisation nobody is told (the start).
  void SynchroniserServeursLocaux(bool AInitialisation);
  // Resolves the address (IPv4) and adds the entity under AIdentifiant; false, with the
  // error shown when AAfficherErreur, when the name does not resolve. Without
  // AAfficherErreur an unresolved server is still added: its connections fail later.
  bool AjouterServeurADistance(const std::string& AAdresse, std::uint16_t APort, const std::string& AIdentifiant,
                               const std::string& ANom, const std::string& ADescription, bool AAfficherErreur);

  // Adds the entry of the remote list with that identifier (the deferred addition).
  void AjouterServeurDeLaListe(const std::string& AIdentifiant);
  // The remote list's notifications, as the subscriber hands them on.
  void SurAjoutServeurListe(const std::string& AIdentifiant);
  void SurModificationServeurListe(const std::string& AIdentifiant);
  void SurSuppressionServeurListe(const std::string& AIdentifiant);

  // Platform seams, replaced by tests: the Windows-service requests that go through the
  // console's elevated configuration, the end of the message loop, the tick count, and the
  // folders of the relay run as a system service.
  struct TypeActionsSysteme
  {
    std::function<bool(const std::string& ANomService)> ServiceInstalle;
    std::function<void(const std::string& ANomService)> SupprimerService;
    std::function<void()> TerminerApplication;
    std::function<std::int64_t()> Horloge;
  };
  void DefinirActionsSysteme(TypeActionsSysteme AActions);
  void DefinirDossiersServiceMachine(TypeDossiersServiceMachine ADossiers) { FDossiersMachine = std::move(ADossiers); }
  // A local relay's start under way: from its request until the relay answers or its time is up.
  bool DemarrageLocalEnCours() const { return static_cast<bool>(FDemarrageLocal); }
  // Local mode: the announcements of this machine's relays; nil in the other modes.
  TGestionSignalementServeursAdministrables* Signalement() const { return FSignalement.get(); }

private:
  struct TEntree
  {
    std::string Identifiant;
    TRef<TGestionServeurAdministreSignale> Serveur;
  };
  std::vector<TEntree>::iterator Trouver(const std::string& AIdentifiant);
  void Ajouter(const std::string& AIdentifiant, TGestionServeurAdministreSignale* AServeur);
  void Retirer(const std::string& AIdentifiant);
  IAbonneGestionServeursAdministres& Abonnes();
  // The lists read for the local mode: the user's, then the machine's when there is one.
  struct TListeLocale
  {
    TPersistanceInfosServeursAdministres* Persistance;
    std::string DossierExecution;  // empty: the console's own runtime folder
  };
  std::vector<TListeLocale> ListesLocales();
  // False (journalled) when the machine's list cannot be read; the user's raises.
  bool LireListe(const TListeLocale& AListe, TypeInfosServeurs& AInfos);
  void SynchroniserServeurLocal(const TypeInfosServeurAdministre& AInfos, const std::string& ADossierExecution,
                                bool AInitialisation);
  // A relay of the machine's list: its socket watched, its start heard when it opens it.
  void GuetterDemarrage(const TypeInfosServeurAdministre& AInfos, const std::string& ADossierExecution);
  // A local relay's start, from its installation until it answers or its time is up.
  struct TDemarrageLocal
  {
    TRef<IProgression> Patience;
    TRef<TGestionServeurAdministreSignale> Temporaire;  // the one installed, kept until the end
    std::int64_t Limite = 0;
    IBoucleEvenements* Boucle = nullptr;  // nil while the installation is under way
    std::uint64_t Minuterie = 0;
  };
  // The installation's outcome: the relay awaited from a timer, or the start ended.
  void AttendreServeurLocal(bool AInstalle);
  void PoursuivreDemarrageLocal();
  void FinirDemarrageLocal();

  TRef<IInformationApplication> FInformationApplication;
  TRef<IAttente> FAttente;
  TRef<IDossierSpecial> FDossierSpecial;
  std::unique_ptr<TPersistanceInfosServeursAdministres> FPersistanceInfosServeurs;
  std::unique_ptr<TPersistanceInfosServeursAdministres> FPersistanceInfosServeursMachine;
  TRef<IInstanciateurGestionServeurAdministre> FInstanciateur;
  TRef<IListeServeursAdministresADistance> FListeServeursADistance;
  TRef<IGestionTraitementDiffere> FGestionTraitementDiffere;
  TypeInfosAdministrationADistance FInfosAdministrationADistance;
  bool FModeADistance = false;
  std::string FNomBaseTubes;
  TRef<IDOMDocument> FInfoProtection;
  std::string FTitreMenuAjoutServeur;
  std::string FMessageConfirmationAjoutServeur;
  std::string FMessageConfirmationSuppressionServeurSansSWin;
  std::string FMessageConfirmationSuppressionServeurAvecSWin;
  std::vector<TEntree> FServeurs;
  TRef<TEntiteAdministrable> FEntiteInstanciateurServeurs;
  TRef<TObjInvocateurMultipleInterface> FAbonnes;
  TRef<TAbonneListeServeursAdministresADistance> FAbonneListe;
  TypeActionsSysteme FActions;
  TypeDossiersServiceMachine FDossiersMachine;
  std::shared_ptr<TGestionServeursAdministres*> FSoiMeme;
  TRef<TGestionSignalementServeursAdministrables> FSignalement;
  std::unique_ptr<TDemarrageLocal> FDemarrageLocal;
  // Identifiers of the relays read from the machine's list.
  std::set<std::string> FServeursMachine;
  // Their sockets, watched for their start: none of their announcements reaches this console.
  std::unique_ptr<TGuetSocketsLocaux> FGuetSockets;
  // What the last reading of the local lists met: relays of another version, a list that
  // could not be read.
  bool FAutresVersions = false;
  bool FListeIllisible = false;
};
