// The relay as the console administers it: its state from its link to the main server and
// from its publication, its tabs (choice of the main server, connected users, publication,
// security, updates, journal, and remote administration for a relay of this machine) and
// its three actions (connect or disconnect the link, put in service or stop, install, start
// or stop the relay's system service). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/servers/GestionServeurAdministreServeurSecondaire.h"
#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"

class IGestionServeursAdministres;
struct TypeInfosEtatConnexionServeur;
struct TypeInfosEtatServeur;

KV_RESOURCESTRING(GestionServeurAdministreZororo_RS_SeConnecter, "Se connecter")
KV_RESOURCESTRING(GestionServeurAdministreZororo_RS_Interrompre, "Interrompre")
KV_RESOURCESTRING(GestionServeurAdministreZororo_RS_SeDeconnecter, "Se déconnecter")
KV_RESOURCESTRING(GestionServeurAdministreZororo_RS_VeuillerChoisirUnServeur,
                  "Vous devez choisir un serveur avant de vous connecter.")
KV_RESOURCESTRING(GestionServeurAdministreZororo_RS_MettreEnService, "Mettre en service")
KV_RESOURCESTRING(GestionServeurAdministreZororo_RS_ArreterMiseEnService, "Arrêter la mise en service")
KV_RESOURCESTRING(GestionServeurAdministreZororo_RS_ConfirmerArretMiseEnService,
                  "Arrêter la mise en service du relais ? Les postes connectés seront déconnectés et aucun poste ne "
                  "pourra se connecter jusqu'à sa remise en service.")
KV_RESOURCESTRING(GestionServeurAdministreZororo_RS_InstallerServiceWindows, "Installer le service système du relais")
KV_RESOURCESTRING(GestionServeurAdministreZororo_RS_DemarrerServiceWindows, "Démarrer le service système du relais")
KV_RESOURCESTRING(GestionServeurAdministreZororo_RS_ArreterServiceWindows, "Arrêter le service système du relais")

KV_RESOURCESTRING(Const_AffichageAdministration_RS_AffChoixServeur, "Choix du serveur")
KV_RESOURCESTRING(Const_AffichageAdministration_RS_AffUtilisateurConnectes, "Utilisateurs connectés")
KV_RESOURCESTRING(Const_AffichageAdministration_RS_AffParametresConnexion, "Paramètres de publication")
KV_RESOURCESTRING(Const_AffichageAdministration_RS_AffParametresSecurite, "Paramètres de sécurité")
KV_RESOURCESTRING(Const_AffichageAdministration_RS_AffMiseAJour, "Mise à jour automatique")
KV_RESOURCESTRING(Const_AffichageAdministration_RS_AffJournal, "Journal des opérations")
KV_RESOURCESTRING(Const_AffichageAdministration_RS_AffAdminDistance, "Administration à distance")

// Identifiers of the relay's tabs.
inline constexpr const char* ONGLET_CHOIX_SERVEUR = "CHOIXSERVEUR";
inline constexpr const char* ONGLET_UTILISATEURS_CONNECTES = "UTILISATEURSCONNECTES";
inline constexpr const char* ONGLET_PARAMETRES_CONNEXION = "PARAMETRESCONNEXION";
inline constexpr const char* ONGLET_PARAMETRES_SECURITE = "PARAMETRESSECURITE";
inline constexpr const char* ONGLET_MISE_A_JOUR = "MISEAJOUR";
inline constexpr const char* ONGLET_JOURNAL = "JOURNALADMIN";
inline constexpr const char* ONGLET_ADMINISTRATION_DISTANCE = "ADMINISTRATIONDISTANCE";

// The relay's states (GetEtatZororo).
inline constexpr std::uint8_t EZ_Indetermine = 0;     // no administration endpoint, or a companion missing
inline constexpr std::uint8_t EZ_NonLie = 1;          // link inactive, not reconnecting
inline constexpr std::uint8_t EZ_LienEnCours = 2;     // reconnecting, or active and not connected yet
inline constexpr std::uint8_t EZ_SansBase = 3;        // connected, no base loaded
inline constexpr std::uint8_t EZ_Pret = 4;            // base loaded, not in service
inline constexpr std::uint8_t EZ_EnService = 5;       // in service
inline constexpr std::uint8_t EZ_Lecture = 6;         // connected, its state not read yet since

KV_RESOURCESTRING(GestionServeurAdministreZororo_RS_LectureEtat, "Lecture de l'état du relais...")

// The kinds of application whose peer serves the relay's journal: the relay itself.
inline constexpr std::int32_t GENRES_JOURNAL_RELAIS = 256;

// The state from the last values the two companions read (nil: the companion is missing);
// the first matching row wins.
std::uint8_t CalculerEtatZororo(bool APointDAttache, const TypeInfosEtatConnexionServeur* ALien,
                                const TypeInfosEtatServeur* APublication);

// The tab that fits a relay's state: "" for states 0 and 6 (no move).
std::string OngletDeLEtatZororo(std::uint8_t AEtat);

class TGestionServeurAdministreZororo : public TGestionServeurAdministreServeurSecondaire
{
  KV_CLASSE(TGestionServeurAdministreZororo, TGestionServeurAdministreServeurSecondaire)
  // ASessions and AAttente go to the security and journal screens.
  TGestionServeurAdministreZororo(IInstanciateurPointDAttache* AInstanciateurPointDAttache, std::string AGuidServeur,
                                  IVerrouillageAdministrationAuthentification* AVerrouillage,
                                  IGestionTraitementDiffere* ATraitementsDifferes,
                                  IInformationApplication* AInformationApplicationConsole,
                                  IClientSvcMajSecondaire* AClientMiseAJour, IAttente* AAttente, IDOMDocument* AInfoProtection,
                                  IExecuteurRequetesHttp* ASessions);
  ~TGestionServeurAdministreZororo() override;

  // The secondary server's steps, then the relay's companions.
  void AfterConstruction() override;

  IExecuteurRequetesHttp* Sessions() const { return FSessions.get(); }

  // Computes the state; a change is stored and told to AbonnesGestion (SurChangementEtat).
  std::uint8_t GetEtatZororo() override;
  // 0 → the service installed or not; 1 to 4 → stopped (red); 5 → in service (green); 6 →
  // stopped, its text saying the state is being read.
  std::uint8_t GetEtatConnecte() override;
  void GetTexteEtat(std::string& ADiode, std::string& ATexte) override;
  // Read since the endpoint connected: a relay just started goes through its states in
  // moments, so a state short of the service counts as being read until it has held
  // STABILITE_MS, and the state is read every PERIODE_SUIVI_CONNEXION_MS meanwhile (for
  // DUREE_SUIVI_CONNEXION_MS at most; the periodic refresh is ten seconds).
  static constexpr std::int64_t PERIODE_SUIVI_CONNEXION_MS = 300;
  static constexpr std::int64_t DUREE_SUIVI_CONNEXION_MS = 8000;
  static constexpr std::int64_t STABILITE_MS = 2000;
  bool EtatLu() const;
  std::string GetLibelleActionServiceWindows(std::uint8_t AEtat) override;
  std::unique_ptr<TGestionOptionsDynamiques> CreerGestionOptionsDynamiques() override;
  // Six tabs for a remote relay, seven (remote administration last) for a local one.
  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override;

protected:
  // The state from the companions' last values (tests give theirs).
  virtual std::uint8_t CalculerEtat();
  void ActionPrincipaleUpdate(TAction* AAction) override;
  void ActionPrincipaleExecute(TAction* AAction) override;
  void ActionMiseEnServiceUpdate(TAction* AAction) override;
  void ActionMiseEnServiceExecute(TAction* AAction) override;
  void ApresConnexionServeur() override;

private:
  class TAbonneEtat;
  template <class C>
  void EnregistrerCompagnon(TObject* ACompagnon);
  // The link's or the publication's data landed: the state and the tabs follow.
  void SurDonneesEtat();
  void SuivreApresConnexion(std::int64_t AFin);

  TRef<IExecuteurRequetesHttp> FSessions;
  std::uint8_t FEtatZororo = EZ_Indetermine;
  // The companions' reads counted when the endpoint connected.
  std::uint64_t FLecturesLienConnexion = 0, FLecturesPublicationConnexion = 0;
  std::uint64_t FMinuterieSuivi = 0;
  std::int64_t FFinSuivi = 0;
  // The state the companions' values give, and since when.
  std::uint8_t FEtatLu = EZ_Indetermine;
  std::int64_t FEtatLuDepuis = 0;
  TRef<TAbonneEtat> FAbonneEtat;
};

// Removes a server through the manager (posted by the server bar: the removal frees the
// control that asked for it).
class TTraitementDiffereSupprimerServeur : public TTraitementDiffere
{
  KV_CLASSE(TTraitementDiffereSupprimerServeur, TTraitementDiffere)
  TTraitementDiffereSupprimerServeur(IGestionServeursAdministres* AGestionServeurs, TGestionServeurAdministreSignale* AServeur,
                                     bool AConfirmer);
  void Executer() override;

private:
  TRef<IGestionServeursAdministres> FGestionServeurs;
  TGestionServeurAdministreSignale* FServeur;  // plain reference: the manager owns it
  bool FConfirmer;
};
