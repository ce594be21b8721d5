// The "Configuration" menu of a main window: its actions (e-mail profiles, HTTP, network
// test, holiday file, host settings, configuration files, languages, about boxes) laid
// out in sectors that other components add their own actions to. GUI thread only.
#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "console/shell/ConfigAdminWindows.h"
#include "console/shell/interfaces/ListeActions.h"
#include "console/shell/interfaces/StructureMenu.h"
#include "framework/core/ResourceStrings.h"

class IAttente;
class IDossierSpecial;
class IInformationApplication;
class IExecuteurRequetesHttp;
class QWidget;

KV_RESOURCESTRING(GestionMenuConfiguration_RS_GestionProfilMessagerie, "Gérer les profils d'envoi d'e-mails")
// The workstation's e-mail settings (the storage's editor).
KV_RESOURCESTRING(GestionMenuConfiguration_RS_ParametresEnvoiEmails, "Paramétrer l'envoi d'e-mails pour ce poste...")
KV_RESOURCESTRING(GestionMenuConfiguration_RS_ConfigClientsHttp, "Configuration HTTP...")
KV_RESOURCESTRING(GestionMenuConfiguration_RS_DelegationsAuthentification, "Délégation d'authentification...")
KV_RESOURCESTRING(GestionMenuConfiguration_RS_TesterPerformancesConnexion, "Diagnostiquer la connexion réseau ...")
KV_RESOURCESTRING(GestionMenuConfiguration_RS_MettreAJourFichierVacances, "Mettre à jour le fichier vacances")
KV_RESOURCESTRING(GestionMenuConfiguration_RS_AdministrerParametresWindows, "Administration des paramètres du système ...")
KV_RESOURCESTRING(GestionMenuConfiguration_RS_AccederFichiersConfiguration,
                  "Accéder aux fichiers de configuration de l'application ...")
KV_RESOURCESTRING(GestionMenuConfiguration_RS_DossierNonOuvert_S,
                  "Le dossier \"%s\" n'a pas pu être ouvert : aucun gestionnaire de fichiers ne l'a pris en charge "
                  "sur ce poste.")
KV_RESOURCESTRING(GestionMenuConfiguration_RS_ChoixLangues, "Langues ...")
KV_RESOURCESTRING(GestionMenuConfiguration_RS_APropos, "À propos ...")
KV_RESOURCESTRING(GestionMenuConfiguration_RS_AProposDeLaBase, "À propos de la base ...")
KV_RESOURCESTRING(GestionMenuConfiguration_RS_TitreAdministrerParametresWindows,
                  "Administration des paramètres du système")

// The sectors, in menu order under SecteurMenuConfiguration.
inline constexpr const char* SecteurMenuConfiguration = "SecteurMenuConfiguration";
inline constexpr const char* SecteurConfigurationKovalin1 = "SecteurConfigurationKovalin1";
inline constexpr const char* SecteurConfigurationKovalin2 = "SecteurConfigurationKovalin2";
inline constexpr const char* SecteurConfigurationTuto = "SecteurConfigurationTuto";
inline constexpr const char* SecteurConfigurationConfig = "SecteurConfigurationConfig";
inline constexpr const char* SecteurConfigurationAdmin = "SecteurConfigurationAdmin";
inline constexpr const char* SecteurAPropos = "SecteurAPropos";

// What the module is made with. The optional actions show only with their provider.
struct TypeParamGestionMenuConfiguration
{
  // Parent of the forms the actions open; not owned.
  QWidget* Fenetre = nullptr;
  IInformationApplication* InformationApplication = nullptr;
  IDossierSpecial* DossierSpecial = nullptr;
  IExecuteurRequetesHttp* SessionsHttp = nullptr;
  IAttente* Attente = nullptr;
  std::function<void()> TesterPerformancesConnexion;
  std::function<void()> MettreAJourFichierVacances;
  // Opens the workstation's e-mail settings; the action shows only with it.
  std::function<void()> ParametresEnvoiEmails;
  // Opens the delegated-authentication settings; the action shows only with it.
  std::function<void()> DelegationsAuthentification;
  bool AfficherAProposDeLaBase = false;
  TypeAffichagesConfigAdminWindows Affichages;
  // Whether the console runs with the administrator's rights (effective uid 0); without
  // them the host settings' action carries the shield.
  bool ConsoleEleve = false;
  // The console's own answer, for the field above.
  static bool ConsoleEstEleve();
};

class TGestionMenuConfiguration
{
public:
  explicit TGestionMenuConfiguration(TypeParamGestionMenuConfiguration AParametres);
  TGestionMenuConfiguration(const TGestionMenuConfiguration&) = delete;
  TGestionMenuConfiguration& operator=(const TGestionMenuConfiguration&) = delete;
  // The items it built in the top item go with it, and the top item forgets its pictures.
  virtual ~TGestionMenuConfiguration();

  // Keeps the top item, gives it the actions' pictures and builds the menu in it.
  void SetMenu(TKVMenuItem* AMenu);
  TKVMenuItem* Menu() const { return FMenu; }
  // The action joins the list (not owned), takes its place in the sector and the menu is
  // rebuilt.
  void AjouterAction(const std::string& ASecteur, TAction* AAction, TypePositionDansSecteur APosition);
  void ReconstruireMenu();

  TActionList& ActionsMenuConfiguration() { return FActions; }
  TStructureMenu& Structure() { return FStructure; }
  const TypeAffichagesConfigAdminWindows& Affichages() const { return FParametres.Affichages; }
  void SetAffichages(const TypeAffichagesConfigAdminWindows& AAffichages);
  // Position of the shield among the actions' pictures, -1 without it.
  std::int32_t IndiceImageBouclier() const { return FIndiceBouclier; }

  TAction* Action_GestionProfilMessagerie() const { return FGestionProfilMessagerie; }
  TAction* Action_ParametresEnvoiEmails() const { return FParametresEnvoiEmails; }
  TAction* Action_ConfigClientsHttp() const { return FConfigClientsHttp; }
  TAction* Action_DelegationsAuthentification() const { return FDelegationsAuthentification; }
  TAction* Action_TesterPerformancesConnexion() const { return FTesterPerformancesConnexion; }
  TAction* Action_MettreAJourFichierVacances() const { return FMettreAJourFichierVacances; }
  TAction* Action_AdministrerParametresWindows() const { return FAdministrerParametresWindows; }
  TAction* Action_AccederFichiersConfiguration() const { return FAccederFichiersConfiguration; }
  TAction* Action_ChoixLangues() const { return FChoixLangues; }
  TAction* Action_APropos() const { return FAPropos; }
  TAction* Action_AProposDeLaBase() const { return FAProposDeLaBase; }

protected:
  const TypeParamGestionMenuConfiguration& Parametres() const { return FParametres; }
  // Update and execute of each action; the general module's rules.
  virtual void GestionProfilMessagerieUpdate(TAction* AAction);
  virtual void ConfigClientsHttpExecute(TAction* AAction);
  virtual void AdministrerParametresWindowsUpdate(TAction* AAction);
  virtual void AdministrerParametresWindowsExecute(TAction* AAction);
  virtual void AccederFichiersConfigurationUpdate(TAction* AAction);
  virtual void AccederFichiersConfigurationExecute(TAction* AAction);
  virtual void ChoixLanguesUpdate(TAction* AAction);
  virtual void ChoixLanguesExecute(TAction* AAction);

private:
  TypeParamGestionMenuConfiguration FParametres;
  TActionList FActions;
  TStructureMenu FStructure;
  // The main window's item, which may go first.
  QPointer<TKVMenuItem> FMenu;
  std::int32_t FIndiceBouclier = -1;
  TAction* FGestionProfilMessagerie = nullptr;
  TAction* FParametresEnvoiEmails = nullptr;
  TAction* FConfigClientsHttp = nullptr;
  TAction* FDelegationsAuthentification = nullptr;
  TAction* FTesterPerformancesConnexion = nullptr;
  TAction* FMettreAJourFichierVacances = nullptr;
  TAction* FAdministrerParametresWindows = nullptr;
  TAction* FAccederFichiersConfiguration = nullptr;
  TAction* FChoixLangues = nullptr;
  TAction* FAPropos = nullptr;
  TAction* FAProposDeLaBase = nullptr;
};
