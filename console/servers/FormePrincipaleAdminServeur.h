// The administration console's main window: the server bar on the left; on the right, for
// the current administered entity, its banner, the vertical tab strip and the scrolling
// area where the selected tab's screen, the connection-failure page or the lock picture
// is shown. It carries the "Fichier" and "Configuration" menus and the internal menu, the
// tray icon, the lock and support buttons. It follows the manager of administered servers
// and the current entity through subscriptions, and applies each change of server, screen
// and lock through deferred treatments so that none lands under an open input or dialog;
// a close request during an input ends the input and is refused. The banner's menus are
// merged into the main menu in sorted position and taken out, last first, when the entity
// changes. The placement is kept per arrangement of screens (desktop size and DPI), and
// the window keeps a least size at which no screen scrolls sideways. Minimising goes to
// the tray where the desktop has one. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/forms/KVFenetrePrincipaleCommune.h"
#include "console/servers/EntiteAdministrable.h"
#include "console/servers/GestionServeurAdministre.h"
#include "console/servers/I_GestionServeursAdministres.h"
#include "console/servers/UtilitairesAffichageAdminServeur.h"
#include "console/shell/ConfigAdminWindows.h"
#include "console/shell/FermetureFenetres.h"
#include "console/shell/ServiceKovalinActualisation.h"
#include "console/shell/interfaces/I_Actualisable.h"
#include "console/framework/I_MonsieurFiche.h"
#include "console/shell/I_ListeServeursAdministresADistance.h"
#include "console/shell/I_VerrouillageAdministration.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/I_Attente.h"
#include "framework/http/I_SessionsClientsHttp.h"
#include "framework/core/ResourceStrings.h"

class IAttente;
class IFournisseurActionsAssistance;
class IGestionSkin;
class IListeServeursAdministresADistance;
class IMonsieurFiche;
class ISessionsClientsHttp;
class IVerrouillageAdministrationAuthentification;
class QSystemTrayIcon;
class TAffichageAS;
class TBarreServeursAdministrables;
class TBoutonAssistance;
class TBorderPanel;
class TImage;
class TKVCustomHTMLViewer;
class TKVCustomPanelTitre;
class TKVCustomSkinPanel;
class TKVControleCollectionAffichageAS;
class TKVFlatBoutonImage;
class TKVLabel;
class TKVListeImages;
class TKVMenuItem;
class TKVScrollBox;
class TKVSkinFrame;
class TKVToolBar;
class QTimer;
class TGestionMenuConfigurationAdminServeur;

KV_RESOURCESTRING(FormePrincipaleAdminServeur_RS_Fichier, "Fichier")
KV_RESOURCESTRING(FormePrincipaleAdminServeur_RS_Configuration, "Configuration")
KV_RESOURCESTRING(FormePrincipaleAdminServeur_RS_Ouvrir, "Ouvrir ...")
KV_RESOURCESTRING(FormePrincipaleAdminServeur_RS_Quitter, "&Quitter")
KV_RESOURCESTRING(FormePrincipaleAdminServeur_RS_AjouterServeur, "Ajouter un serveur ...")
KV_RESOURCESTRING(FormePrincipaleAdminServeur_RS_ExceptionServeur, "Déclencher une exception sur le service")
KV_RESOURCESTRING(FormePrincipaleAdminServeur_RS_ProblemeInstallation,
                  "Un problème est survenu lors de l'installation.\r\n Veuillez arrêter tous les services système %s "
                  "avant de relancer l'installation.")
KV_RESOURCESTRING(FormePrincipaleAdminServeur_RS_TitreBulleTray, "Restaurer la fenêtre")
KV_RESOURCESTRING(FormePrincipaleAdminServeur_RS_TexteBulleTray,
                  "Double-cliquez l'icône dans la zone de notification pour restaurer la fenêtre")
KV_RESOURCESTRING(FormePrincipaleAdminServeur_RS_ExceptionTest, "Exception de test du rapport d'erreur (MenuKovalin)")
KV_RESOURCESTRING(FormePrincipaleAdminServeur_RS_AucunMessage, "Aucun message n'est actuellement disponible")

// The nine components the application hands the window before creating it.
struct TComposantsFormePrincipaleAdminServeur
{
  TRef<ISessionsClientsHttp> Sessions;
  TRef<IAttente> Attente;
  TRef<IGestionTraitementDiffere> TraitementsDifferes;
  TRef<IListeServeursAdministresADistance> ListeADistance;
  TRef<IVerrouillageAdministrationAuthentification> Verrouillage;
  TRef<IGestionServeursAdministres> GestionServeurs;
  TRef<IGestionSkin> Skin;
  TRef<IInformationApplication> Information;
  TRef<IMonsieurFiche> MonsieurFiche;
};

// What InitialiserPersonnalisation receives.
struct TypeParametresPersonnalisationFenetre
{
  bool ADistance = false;
  std::string NomImageProduit;
  std::string NomImageVerrouillage;
  std::string LogoAssistance;
  bool EtirerImageVerrouillage = false;
  std::string NomImageBoutonDemarrer;
  std::string IdentifiantAideDemarrer;
  TJeuxCouleurs JeuCouleurs{};
  TColor CouleurFond = 0;
  bool OcculterModificationLibelles = false;
  TRef<IInstanciateurFrameAdminServeur> InstanciateurBandeauServeurs;
  TRef<IInstanciateurFrameAdminServeur> InstanciateurBandeauListe;
  TypeAffichagesConfigAdminWindows PagesConfigSuppl{};
  std::int32_t MinHeight = 0;
  std::int32_t MinWidth = 0;
};

class TFormePrincipaleAdminServeur : public TKVFenetrePrincipaleCommune,
                                     public virtual IActualisable,
                                     public virtual IAbonneDemandeActionSurEntiteAdministrable,
                                     public virtual IAbonneGestionServeurAdministre,
                                     public virtual IAbonneGestionServeursAdministres
{
  KV_CLASSE(TFormePrincipaleAdminServeur, TKVFenetrePrincipaleCommune)
  KV_INTERFACES(IActualisable, IAbonneDemandeActionSurEntiteAdministrable, IAbonneGestionServeurAdministre,
                IAbonneGestionServeursAdministres)
  static constexpr std::int32_t PERIODE_ACTUALISATION_S = 10;
  // The natural width of the widest screen (the security parameters): the window is never
  // narrower than the tabs and that width, so that no screen scrolls sideways.
  static constexpr std::int32_t LARGEUR_ECRAN_MAX = 800;
  static constexpr std::int32_t HAUTEUR_MIN = 480;
  static constexpr const char* ID_TRAITEMENT_ACTUALISATION_BARRE = "IdTraitementDiffActualisationBarre";

  TFormePrincipaleAdminServeur();
  ~TFormePrincipaleAdminServeur() override;

  // The per-thread holder the application fills before creating the window and clears
  // after (the window takes the components in its creation).
  static TComposantsFormePrincipaleAdminServeur& ComposantsACreer();

  void InitialiserPersonnalisation(const TypeParametresPersonnalisationFenetre& AParametres);

  // IActualisable: the installation label, then a deferred refresh of each bar control.
  void Actualiser() override;
  // IAbonneDemandeActionSurEntiteAdministrable (the remote-servers list entity)
  void BasculerVers(const std::string& AIdentifiantUnique) override;
  void Actualiser(const std::string& AIdentifiantUnique) override;
  // IAbonneGestionServeurAdministre (the current server)
  void SurSignalement(TGestionServeurAdministre*) override {}
  void SurChangementEtat(TGestionServeurAdministre* AGestion) override;
  void SurModificationLibelles(TGestionServeurAdministre* AGestion) override;
  // IAbonneGestionServeursAdministres (the manager)
  void SurAjoutServeur(TEntiteAdministrable* AGestion) override;
  void SurSuppressionServeur(TEntiteAdministrable* AGestion) override;
  void SurChangementServeurActif(TEntiteAdministrable* AAncienneGestion, TEntiteAdministrable* ANouvelleGestion,
                                 bool ADeverrouiller) override;

  // The display of the current entity.
  void AfficherServeur(TEntiteAdministrable* AAncienne, TEntiteAdministrable* ANouvelle, bool ADeverrouiller);
  void AfficherEcran(TAffichageAS* AAffichage);
  void ActualiserEtatServeur(TEntiteAdministrable* AEntite);
  void AfficherImageVerrouillage(bool ASansBoutonVerrou);
  void AppliquerEtatVerrouillage();
  // The lock's change event (true: now locked).
  void SurChangementVerrouillage(bool AVerrou);
  void CliquerBoutonVerrou();
  // Recomputes the server list's visibility, APendants servers being on their way out.
  void MettreAJourVisibiliteListeServeurs(std::int32_t APendants);
  // Minimise to the tray (where there is one) and back.
  void MinimiserVersTray();
  void RestaurerDepuisTray();
  // Runs every main-menu action's update.
  void ActualiserActionsMenu();
  // The shield (elevation) test: the console's effective uid is 0.
  static bool ConsoleElevee();
  // The suffix under which the window's placement is kept: one placement per arrangement
  // of screens ("_" and the desktop's width × height in logical pixels).
  static std::string SuffixePlacement();
  // The least size at which every screen lays out without horizontal scrolling, bounded by
  // the work area of the window's screen.
  QSize TailleMinimale() const;

  // Controls and state, for the tests and the gallery.
  TEntiteAdministrable* EntiteCourante() const { return FEntiteCourante; }
  TKVSkinFrame* FrameBandeau() const { return FFrameBandeau; }
  TKVSkinFrame* FrameEcran() const { return FFrameEcran; }
  TBarreServeursAdministrables* Barre() const { return FBarre; }
  TKVControleCollectionAffichageAS* ControleCollection() const { return FControleCollection; }
  TKVCustomSkinPanel* PanelListeServeurs() const { return FPanelListeServeurs; }
  TKVCustomSkinPanel* PanelBandeauServeur() const { return FPanelBandeauServeur; }
  TKVCustomSkinPanel* SkinPanelArrondi() const { return FSkinPanelArrondi; }
  TKVScrollBox* ScrollBoxContainer() const { return FScrollBox; }
  TKVCustomHTMLViewer* HtmlViewer() const { return FHtmlViewer; }
  TImage* ImageVerrouillage() const { return FImageVerrouillage; }
  TImage* ImageBandeau() const { return FImageBandeau; }
  TImage* ImageDrapeau() const { return FImageDrapeau; }
  TKVFlatBoutonImage* BoutonDemarrer() const { return FBoutonDemarrer; }
  TKVFlatBoutonImage* BtnVerrou() const { return FBtnVerrou; }
  TBoutonAssistance* BoutonAssistance() const { return FBoutonAssistance; }
  TKVLabel* LabelErreur() const { return FLabelErreur; }
  TKVMenuItem* MenuPrincipal() const { return FMenuPrincipal.get(); }
  TKVMenuItem* CmdFichier() const { return FCmdFichier; }
  TKVMenuItem* CmdConfiguration() const { return FCmdConfiguration; }
  TKVMenuItem* MenuKovalin() const { return FMenuKovalin; }
  TKVMenuItem* ItemAjouterServeur() const { return FItemAjouterServeur; }
  // The tool bar showing the main menu's top items.
  TKVToolBar* BarreMenus() const { return FMainToolBar; }
  TKVListeImages* ImagesMenu() const { return FImagesMenu.get(); }
  std::int32_t IndexBouclier() const { return FIndexBouclier; }
  const std::vector<TKVMenuItem*>& ItemsAjoutes() const { return FItemsAjoutes; }
  TGestionMenuConfigurationAdminServeur* GestionMenuConfiguration() const { return FGestionMenuConfiguration.get(); }
  // The 10-second refresh, due with the entities' own, and the check of the tab strip's
  // collection (one shot after each change it follows, only while the strip shows one).
  TServiceKovalinActualisation* ServiceActualisation() const { return FServiceActualisation; }
  QTimer* MinuterieCollection() const { return FMinuterieCollection; }
  QSystemTrayIcon* TrayIcon() const { return FTrayIcon; }
  std::int32_t AffichagesTray() const { return FAffichagesTray; }
  bool Occupe() const { return FOccupe; }
  // The flag's picture name of the distribution country, empty for France.
  static std::string NomImageDrapeau(TypePaysDistribution APays);
  IGestionTraitementDiffere* TraitementsDifferes() const { return FComposants.TraitementsDifferes.get(); }
  IGestionServeursAdministres* GestionServeurs() const { return FComposants.GestionServeurs.get(); }

protected:
  void DoCreate() override;
  void PlacerParRapportAuProprietaire() override;
  void DoShow() override;
  void TraitementPeriodique() override;
  // The collection check asked after a change (coalesced on the loop's next turn).
  void VerifierCollection();
  void changeEvent(QEvent* AEvenement) override;
  void closeEvent(QCloseEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  void RestaurerApplication() override;
  void AutoriserAscenseurs(bool& AAutoriser) override { AAutoriser = false; }
  // Whether the desktop has a notification area (tests say otherwise).
  virtual bool ZoneNotificationDisponible() const;

private:
  void CreerControles();
  void CreerMenus();
  // F1 help, F5 refresh, Ctrl+Q quit, Ctrl+Tab / Ctrl+PgDn (with Shift / PgUp, back) between
  // screens, F10 to the menu bar.
  void CreerRaccourcis();
  void SelectionnerEcranVoisin(bool ASuivant);
  // The lock picture over the whole area, the start button in its corner.
  void DisposerImageVerrouillage();
  void ChargerDrapeau();
  void AppliquerTailleMinimale();
  void MajMinimumFenetre();
  void ViderEntite(TEntiteAdministrable* AAncienne);
  void LibererFrameEcran();
  void DimensionnerPanelArrondi(std::int32_t ALargeur, std::int32_t AHauteur);
  void DimensionnerPanelSelonEcran();
  // The top bar's colours for the window's activation.
  void RecolorerBarre(bool AActive);
  void PeindreCadrePilotage();
  void MajBarreMenus();
  void DisposerPanelBoutons();
  // The buttons at the menu bar's right come after its own in the Tab chain.
  void OrdonnerChaineTab();
  void CreerGestionMenuConfiguration(TEntiteAdministrable* AEntite);
  TGestionServeurAdministreSignale* TrouverServeur(const std::string& AIdentifiant) const;
  void OptionsDebugServeur();
  void ExplorerOptionsDebugServeur();
  void DeclencherExceptionServeur();
  void AvantNavigationHtml(const std::string& AIdentifiant);

  TComposantsFormePrincipaleAdminServeur FComposants;
  TypeParametresPersonnalisationFenetre FPersonnalisation;
  TEntiteAdministrable* FEntiteCourante = nullptr;  // not owned: the manager's
  TRef<TEntiteAdministrable> FEntiteListeAbonnee;
  TKVSkinFrame* FFrameBandeau = nullptr;
  TKVSkinFrame* FFrameEcran = nullptr;
  std::int32_t FLargeurEcran = 0, FHauteurEcran = 0;
  TRef<IFournisseurActionsAssistance> FActionsAssistance;
  bool FOccupe = false;
  bool FImageVerrouillageChargee = false;
  bool FListeServeursVisible = false;
  std::int32_t FIndexBouclier = -1;
  std::int32_t FAffichagesTray = 0;
  std::size_t FAbonnementVerrou = 0;
  bool FAbonneVerrou = false;
  TServiceKovalinActualisation* FServiceActualisation = nullptr;
  QTimer* FMinuterieCollection = nullptr;
  TRef<IAbonneEvenementLoginServeurAdministre> FAbonneLogin;

  TBorderPanel* FBordure = nullptr;
  TKVToolBar* FMainToolBar = nullptr;
  TKVCustomPanelTitre* FPanelBoutons = nullptr;
  TImage* FImageDrapeau = nullptr;
  TKVFlatBoutonImage* FBtnVerrou = nullptr;
  TBoutonAssistance* FBoutonAssistance = nullptr;
  TKVCustomSkinPanel* FPanelListeServeurs = nullptr;
  TKVCustomSkinPanel* FPanelServeurActif = nullptr;
  TKVCustomSkinPanel* FPanelBandeauServeur = nullptr;
  TImage* FImageBandeau = nullptr;
  TKVCustomSkinPanel* FPanelPilotageServeur = nullptr;
  TKVCustomSkinPanel* FPanelBarreNavigation = nullptr;
  TImage* FImageProduit = nullptr;
  TKVScrollBox* FScrollBox = nullptr;
  TKVCustomSkinPanel* FSkinPanelArrondi = nullptr;
  TKVLabel* FLabelErreur = nullptr;
  TKVCustomHTMLViewer* FHtmlViewer = nullptr;
  TImage* FImageVerrouillage = nullptr;
  TKVFlatBoutonImage* FBoutonDemarrer = nullptr;
  TBarreServeursAdministrables* FBarre = nullptr;
  TKVControleCollectionAffichageAS* FControleCollection = nullptr;
  QSystemTrayIcon* FTrayIcon = nullptr;

  std::unique_ptr<TGestionMenuConfigurationAdminServeur> FGestionMenuConfiguration;
  std::unique_ptr<TKVMenuItem> FMenuPrincipal;
  std::unique_ptr<TKVListeImages> FImagesMenu;
  TKVMenuItem* FCmdFichier = nullptr;
  TKVMenuItem* FCmdConfiguration = nullptr;
  TKVMenuItem* FMenuKovalin = nullptr;
  TKVMenuItem* FItemAjouterServeur = nullptr;
  TKVMenuItem* FSeparateurN3 = nullptr;
  TActionList FActionsMainMenu;
  TAction* FActionQuitter = nullptr;
  TAction* FActionAjoutServeur = nullptr;
  TAction* FActionExceptionServeur = nullptr;
  std::vector<TKVMenuItem*> FItemsAjoutes;
  std::vector<std::unique_ptr<TAction>> FActionsAjoutees;
};

// Deferred treatments of the window.
class TTraitementDiffereChangementAffichage : public TTraitementDiffereAbonneEntiteAdministrable
{
  KV_CLASSE(TTraitementDiffereChangementAffichage, TTraitementDiffereAbonneEntiteAdministrable)
  TTraitementDiffereChangementAffichage(TAffichageAS* AAffichage, TFormePrincipaleAdminServeur* AForme);
  std::uint8_t GetEtat(bool AApplicationTerminee) override;

protected:
  void ExecuterSurEntite() override;

private:
  TAffichageAS* FAffichage;
  QPointer<TFormePrincipaleAdminServeur> FForme;
};

class TTraitementDiffereChangementServeurAdministre : public TTraitementDiffere
{
  KV_CLASSE(TTraitementDiffereChangementServeurAdministre, TTraitementDiffere)
  TTraitementDiffereChangementServeurAdministre(TGestionServeurAdministre* AServeur, TFormePrincipaleAdminServeur* AForme,
                                                IGestionServeursAdministres* AGestion);
  std::uint8_t GetEtat(bool AApplicationTerminee) override;
  void Executer() override;

private:
  TRef<TGestionServeurAdministre> FServeur;
  QPointer<TFormePrincipaleAdminServeur> FForme;
  TRef<IGestionServeursAdministres> FGestion;
};

class TTraitementDifferePassageALEtatEteint : public TTraitementDiffereApresSortieSaisieEtFermetureFiches
{
  KV_CLASSE(TTraitementDifferePassageALEtatEteint, TTraitementDiffereApresSortieSaisieEtFermetureFiches)
  TTraitementDifferePassageALEtatEteint(TGestionServeurAdministre* AServeur, TFormePrincipaleAdminServeur* AForme);
  void Executer() override;

private:
  TRef<TGestionServeurAdministre> FServeur;
  QPointer<TFormePrincipaleAdminServeur> FForme;
};

class TTraitementDiffereActualisationBarre : public TTraitementDiffere
{
  KV_CLASSE(TTraitementDiffereActualisationBarre, TTraitementDiffere)
  TTraitementDiffereActualisationBarre(const std::string& AIdentifiant, TBarreServeursAdministrables* ABarre);
  std::uint8_t GetEtat(bool AApplicationTerminee) override;
  void Executer() override;
  const std::string& Identifiant() const { return FIdentifiant; }

private:
  std::string FIdentifiant;
  QPointer<QWidget> FBarre;
};
