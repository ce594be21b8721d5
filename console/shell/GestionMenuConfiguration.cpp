/*
 * Builds the configuration menu once and keeps it in step with what the module was given. The
 * constructor creates the actions, wires them to callbacks and virtual methods, spreads them over
 * ordered sectors and adds the shield picture; nothing appears until SetMenu supplies a top item.
 * The action list owns the actions made here, the structure arranges them, and the menu item
 * belongs to the window and is only watched. Later changes of the parameters show through the
 * update callbacks, while added actions trigger a rebuild. On destruction the built items go
 * before the actions and pictures they refer to.
 */
#include "console/shell/GestionMenuConfiguration.h"

#include <unistd.h>

#include "console/forms/Fiche_ChoixLangue.h"
#include "console/mail/SessionsClientsHttpAppGraphique.h"
#include "console/shell/interfaces/UtilAffichageListeActions.h"
#include "console/ui/forms/KVForm.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "console/ui/panels/KVIconeBouclier.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/application/Traduction.h"
#include "framework/core/Format.h"
#include "platform/gui/Graphiques.h"

// The effective uid is read, not the real one, so a program started through sudo or a setuid file
// counts as elevated. The constructor doesn't call this: whoever fills the parameters stores the
// answer in ConsoleEleve.
bool TypeParamGestionMenuConfiguration::ConsoleEstEleve() { return ::geteuid() == 0; }

// AParametres is empty of its moved content after the initialiser, so everything below reads
// FParametres. The callbacks capture this, which is why the class can't be copied.
TGestionMenuConfiguration::TGestionMenuConfiguration(TypeParamGestionMenuConfiguration AParametres)
  : FParametres(std::move(AParametres))
{
  // The list takes ownership of the new action and hands back a plain pointer, so the F... fields
  // stay valid as long as FActions does. The caption is resolved here, once, when the action is
  // created.
  auto creer = [this](const TResourceString& ACaption, const char* ANom) {
    TAction* action = FActions.Add(std::make_unique<TAction>(LoadResString(ACaption)));
    action->SetName(ANom);
    return action;
  };
  FGestionProfilMessagerie =
    creer(GestionMenuConfiguration_RS_GestionProfilMessagerie, "Action_GestionProfilMessagerie");
  FConfigClientsHttp = creer(GestionMenuConfiguration_RS_ConfigClientsHttp, "Action_ConfigClientsHttp");
  FTesterPerformancesConnexion =
    creer(GestionMenuConfiguration_RS_TesterPerformancesConnexion, "Action_TesterPerformancesConnexion");
  FMettreAJourFichierVacances =
    creer(GestionMenuConfiguration_RS_MettreAJourFichierVacances, "Action_MettreAJourFichierVacances");
  FAdministrerParametresWindows =
    creer(GestionMenuConfiguration_RS_AdministrerParametresWindows, "Action_AdministrerParametresWindows");
  FAccederFichiersConfiguration =
    creer(GestionMenuConfiguration_RS_AccederFichiersConfiguration, "Action_AccederFichiersConfiguration");
  FChoixLangues = creer(GestionMenuConfiguration_RS_ChoixLangues, "Action_ChoixLangues");
  FAPropos = creer(GestionMenuConfiguration_RS_APropos, "Action_APropos");
  FAProposDeLaBase = creer(GestionMenuConfiguration_RS_AProposDeLaBase, "Action_AProposDeLaBase");

  // These callbacks go through virtual methods, so a derived class changes a rule by overriding
  // the method, without wiring the action again.
  FGestionProfilMessagerie->SetOnUpdate([this](TAction* A) { GestionProfilMessagerieUpdate(A); });
  FConfigClientsHttp->SetOnExecute([this](TAction* A) { ConfigClientsHttpExecute(A); });
  FAdministrerParametresWindows->SetOnUpdate([this](TAction* A) { AdministrerParametresWindowsUpdate(A); });
  FAdministrerParametresWindows->SetOnExecute([this](TAction* A) { AdministrerParametresWindowsExecute(A); });
  FAccederFichiersConfiguration->SetOnUpdate([this](TAction* A) { AccederFichiersConfigurationUpdate(A); });
  FAccederFichiersConfiguration->SetOnExecute([this](TAction* A) { AccederFichiersConfigurationExecute(A); });
  FChoixLangues->SetOnUpdate([this](TAction* A) { ChoixLanguesUpdate(A); });
  FChoixLangues->SetOnExecute([this](TAction* A) { ChoixLanguesExecute(A); });

  // The optional actions run their provider and show only with one.
  FTesterPerformancesConnexion->SetVisible(static_cast<bool>(FParametres.TesterPerformancesConnexion));
  // The visibility is set once at construction, to be right before any update runs, and is then
  // worked out again from the provider at each update.
  FTesterPerformancesConnexion->SetOnUpdate(
    [this](TAction* A) { A->SetVisible(static_cast<bool>(FParametres.TesterPerformancesConnexion)); });
  // The provider is tested again here because calling an empty std::function throws, and an action
  // can be executed without having been updated first.
  FTesterPerformancesConnexion->SetOnExecute([this](TAction*) {
    if (FParametres.TesterPerformancesConnexion) FParametres.TesterPerformancesConnexion();
  });
  FMettreAJourFichierVacances->SetVisible(static_cast<bool>(FParametres.MettreAJourFichierVacances));
  FMettreAJourFichierVacances->SetOnUpdate(
    [this](TAction* A) { A->SetVisible(static_cast<bool>(FParametres.MettreAJourFichierVacances)); });
  FMettreAJourFichierVacances->SetOnExecute([this](TAction*) {
    if (FParametres.MettreAJourFichierVacances) FParametres.MettreAJourFichierVacances();
  });
  // This one depends on a plain flag instead of a provider.
  FAProposDeLaBase->SetVisible(FParametres.AfficherAProposDeLaBase);
  FAProposDeLaBase->SetOnUpdate([this](TAction* A) { A->SetVisible(FParametres.AfficherAProposDeLaBase); });
  // Same condition as AdministrerParametresWindowsUpdate, applied now so that the action starts
  // out hidden when there is nothing to administer.
  FAdministrerParametresWindows->SetVisible(!FParametres.Affichages.EstVide());

  // The order of this list is the order of the sectors in the menu. It is laid down before the
  // actions are placed below.
  FStructure.AjouterSecteurs(SecteurMenuConfiguration,
                             {SecteurConfigurationKovalin1, SecteurConfigurationKovalin2, SecteurConfigurationTuto,
                              SecteurConfigurationConfig, SecteurConfigurationAdmin, SecteurAPropos});
  // Both this action and the e-mail settings below go in at the start, so the one inserted later
  // ends up first. The sector then reads: e-mail settings, profiles, HTTP, delegations, network
  // test, holiday file. Swapping the two insertions would swap the two entries.
  FStructure.AjouterActionMenu(SecteurConfigurationConfig, FGestionProfilMessagerie, auDebut);
  // The workstation's e-mail settings, first of the sector, through its provider.
  FParametresEnvoiEmails = creer(GestionMenuConfiguration_RS_ParametresEnvoiEmails, "Action_ParametresEnvoiEmails");
  FParametresEnvoiEmails->SetVisible(static_cast<bool>(FParametres.ParametresEnvoiEmails));
  FParametresEnvoiEmails->SetOnUpdate(
    [this](TAction* A) { A->SetVisible(static_cast<bool>(FParametres.ParametresEnvoiEmails)); });
  FParametresEnvoiEmails->SetOnExecute([this](TAction*) {
    if (FParametres.ParametresEnvoiEmails) FParametres.ParametresEnvoiEmails();
  });
  FStructure.AjouterActionMenu(SecteurConfigurationConfig, FParametresEnvoiEmails, auDebut);
  FStructure.AjouterActionMenu(SecteurConfigurationConfig, FConfigClientsHttp, aLaFin);
  FDelegationsAuthentification =
    creer(GestionMenuConfiguration_RS_DelegationsAuthentification, "Action_DelegationsAuthentification");
  FDelegationsAuthentification->SetVisible(static_cast<bool>(FParametres.DelegationsAuthentification));
  FDelegationsAuthentification->SetOnUpdate(
    [this](TAction* A) { A->SetVisible(static_cast<bool>(FParametres.DelegationsAuthentification)); });
  FDelegationsAuthentification->SetOnExecute([this](TAction*) {
    if (FParametres.DelegationsAuthentification) FParametres.DelegationsAuthentification();
  });
  FStructure.AjouterActionMenu(SecteurConfigurationConfig, FDelegationsAuthentification, aLaFin);
  FStructure.AjouterActionMenu(SecteurConfigurationConfig, FTesterPerformancesConnexion, aLaFin);
  FStructure.AjouterActionMenu(SecteurConfigurationConfig, FMettreAJourFichierVacances, aLaFin);
  FStructure.AjouterActionMenu(SecteurConfigurationAdmin, FAdministrerParametresWindows, aLaSuite);
  FStructure.AjouterActionMenu(SecteurConfigurationAdmin, FAccederFichiersConfiguration, aLaSuite);
  FStructure.AjouterActionMenu(SecteurAPropos, FChoixLangues, aLaFin);
  FStructure.AjouterActionMenu(SecteurAPropos, FAPropos, aLaFin);
  FStructure.AjouterActionMenu(SecteurAPropos, FAProposDeLaBase, aLaFin);

  // The picture list must be in place before the shield is added to it, and SetMenu later gives
  // this same list to the top item.
  FActions.SetImagesPropres(std::make_unique<TKVListeImages>());
  // With administrator's rights no shield is needed. If the icon can't be loaded, FIndiceBouclier
  // stays at -1 and the action simply has no picture.
  if (!FParametres.ConsoleEleve)
  {
    TBitmap bouclier;
    if (TBitmapHelper::LoadShieldIcon(bouclier))
    {
      FIndiceBouclier = FActions.Images()->Add(QPixmap::fromImage(bouclier.Image()));
      FAdministrerParametresWindows->SetImageIndex(FIndiceBouclier);
    }
  }
}

// The body runs while FStructure and FActions are still alive; the members are destroyed only
// after it, so the cleanup has to happen here.
TGestionMenuConfiguration::~TGestionMenuConfiguration()
{
  // The next module fills the same item: it must find neither items of actions gone nor
  // the pictures of this one.
  FStructure.LibererItems();
  // FMenu is null if the window's item was destroyed first. The pictures are taken away only when
  // they are still this module's, so a list set by someone else in the meantime is kept.
  if (FMenu && FMenu->SubMenuImages() == FActions.Images()) FMenu->SetSubMenuImages(nullptr);
}

// Null is accepted: the module then has no menu, and later rebuilds do nothing.
void TGestionMenuConfiguration::SetMenu(TKVMenuItem* AMenu)
{
  FMenu = AMenu;
  if (!FMenu) return;
  TUtilAffichageListeActions::AjouterListeImage(FActions.Images(), *FMenu);
  FStructure.MettreAJourMenu(*FMenu, {});
}

// Can be called before SetMenu: the action is recorded in the structure and appears when the menu
// is first built. Once there is a menu, each call rebuilds it.
void TGestionMenuConfiguration::AjouterAction(const std::string& ASecteur, TAction* AAction,
                                              TypePositionDansSecteur APosition)
{
  FActions.Attacher(AAction);
  FStructure.AjouterActionMenu(ASecteur, AAction, APosition);
  ReconstruireMenu();
}

// Does nothing before SetMenu or once the window has destroyed the item, since the QPointer is
// then null.
void TGestionMenuConfiguration::ReconstruireMenu()
{
  if (FMenu) FStructure.MettreAJourMenu(*FMenu, {});
}

// Only stores the value. The action's visibility follows at its next update, and the next opening
// of the form uses the new set.
void TGestionMenuConfiguration::SetAffichages(const TypeAffichagesConfigAdminWindows& AAffichages)
{
  FParametres.Affichages = AAffichages;
}

// Leaves the action as it is; a derived class can override it to impose a rule.
void TGestionMenuConfiguration::GestionProfilMessagerieUpdate(TAction*) {}

void TGestionMenuConfiguration::ConfigClientsHttpExecute(TAction*)
{
  // Only the graphical program's sessions have the form.
  if (TRef<ISessionsClientsHttpAppGraphique> sessions = Supports<ISessionsClientsHttpAppGraphique>(FParametres.SessionsHttp))
    sessions->OuvrirConfiguration(FParametres.Fenetre, FParametres.Attente, false);
}

void TGestionMenuConfiguration::AdministrerParametresWindowsUpdate(TAction* AAction)
{
  AAction->SetVisible(!FParametres.Affichages.EstVide());
}

// The parameters are built at each execution, so the form opens with the set last given to
// SetAffichages.
void TGestionMenuConfiguration::AdministrerParametresWindowsExecute(TAction*)
{
  TypeParamConfigAdminWindows parametres;
  parametres.Affichages = FParametres.Affichages;
  parametres.Titre = LoadResString(GestionMenuConfiguration_RS_TitreAdministrerParametresWindows);
  OuvrirConfigAdminWindows(FParametres.Fenetre, parametres, FParametres.SessionsHttp);
}

void TGestionMenuConfiguration::AccederFichiersConfigurationUpdate(TAction*) {}

// Without a folder provider nothing happens. Otherwise the application's common data folder is
// opened in the desktop's file manager, and a failure is reported to the user with the folder's
// path in the message.
void TGestionMenuConfiguration::AccederFichiersConfigurationExecute(TAction*)
{
  if (!FParametres.DossierSpecial) return;
  const std::string dossier = FParametres.DossierSpecial->DossierSpecial(BDS_DonneesCommunes, NDS_Application, 0, {});
  if (!OuvrirAvecShell(dossier, "explore"))
    SignalerErreurSimpleSansTitre(Format(LoadResString(GestionMenuConfiguration_RS_DossierNonOuvert_S), {dossier}));
}

// With a single language, or none, there is nothing to choose and the entry is hidden; two are
// enough to show it.
void TGestionMenuConfiguration::ChoixLanguesUpdate(TAction* AAction) { AAction->SetVisible(GetDefinitionsLangues().size() > 1); }

// The form is freed when the method returns, after the modal loop has ended. Its modal result
// isn't used here.
void TGestionMenuConfiguration::ChoixLanguesExecute(TAction*)
{
  std::unique_ptr<TFicheChoixLangue> fiche(TKVCustomForm::Creer<TFicheChoixLangue>(FParametres.Fenetre, 1));
  fiche->ShowModal();
}
