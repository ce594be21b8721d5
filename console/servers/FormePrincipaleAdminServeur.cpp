/*
 * Runs the console's main window: a menu bar, a list of servers shown when there is a choice, the
 * current server's banner, its tabs and the area of the chosen screen. DoCreate takes the
 * components from ComposantsACreer, InitialiserPersonnalisation applies the product's look, and
 * DoShow starts the display. AfficherServeur changes the current entity and first undoes through
 * ViderEntite what the former one had set up. Changes of tab or server asked by the user are
 * queued as deferred treatments, which wait for an input to end and for a screen under
 * construction. The lock and the entity's reachability decide whether the area shows a screen, a
 * picture or a failure page.
 */
#include "console/servers/FormePrincipaleAdminServeur.h"

#include "console/servers/EtatServeurAdministre.h"

#include <algorithm>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>
#include <QMouseEvent>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include "console/forms/TuningBarreEcranPrincipal.h"
#include "console/forms/TuningBoutonAssistance2022.h"
#include "console/framework/I_MonsieurFiche.h"
#include "console/framework/OptionsConsole.h"
#include "console/html/KVDrawHTML.h"
#include "console/html/KVHTMLViewer.h"
#include "console/servers/AffichageAS.h"
#include "console/servers/BarreServeursAdministrables.h"
#include "console/servers/GestionMenuConfigurationAdminServeur.h"
#include "console/servers/GestionServeurAdministreSignale.h"
#include "console/servers/UtilitaireServeursAdministres.h"
#include "console/shell/FermetureFenetres.h"
#include "console/shell/FicheParametrageKovalin.h"
#include "console/shell/MenuKovalin.h"
#include "console/servers/FicheSaisieConnexionClient.h"
#include "console/shell/I_ListeServeursAdministresADistance.h"
#include "console/shell/I_VerrouillageAdministration.h"
#include "console/shell/interfaces/I_FournisseurActionsAssistance.h"
#include "console/shell/interfaces/PlacementFenetre.h"
#include "console/ui/controls/I_Saisies.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVPNGImage.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "console/ui/panels/KVFrame.h"
#include "console/ui/panels/KVIconeBouclier.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "framework/administration/I_ServiceAdministrationApplicatifServeur.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/OptionsWrapper.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/Chaines.h"
#include "framework/core/ResourceStrings.h"
#include "framework/core/SurchargeRepertoiresWindows.h"
#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"
#include "framework/http/I_SessionsClientsHttp.h"
#include "platform/gui/Graphiques.h"

KV_CLASSE_IMPL(TFormePrincipaleAdminServeur)
KV_CLASSE_IMPL(TTraitementDiffereChangementAffichage)
KV_CLASSE_IMPL(TTraitementDiffereChangementServeurAdministre)
KV_CLASSE_IMPL(TTraitementDifferePassageALEtatEteint)
KV_CLASSE_IMPL(TTraitementDiffereActualisationBarre)

namespace
{
constexpr int LARGEUR = 1024;
constexpr int HAUTEUR = 700;
// The two panel widths are scaled to the DPI where they are used, whereas the window's size above
// goes to resize as it stands.
constexpr int LARGEUR_LISTE_SERVEURS = 220;
constexpr int LARGEUR_NAVIGATION = 190;
// The side given to the screen area when the lock picture is taken away, until a screen or a
// resize gives it its real size.
constexpr int TAILLE_PANEL_ARRONDI_MASQUE = 200;


// The window's caption follows each login event of the current server.
class TAbonneLoginFenetre : public TObjetInterfacable, public virtual IAbonneEvenementLoginServeurAdministre
{
  KV_INTERFACES(IAbonneEvenementLoginServeurAdministre)
public:
  using Heritee = TObjetInterfacable;
  // The entity is held by a plain pointer, so the subscription must end before the entity goes;
  // ViderEntite sees to that when the window leaves a server.
  TAbonneLoginFenetre(TFormePrincipaleAdminServeur* AForme, TEntiteAdministrable* AEntite)
      : TObjetInterfacable(true), FForme(AForme), FEntite(AEntite)
  {
  }
  void SurMemorisationLogin(const TypeLoginChiffre&) override { Titrer(); }
  void SurServeurBaseUtilisateursPret() override { Titrer(); }
  void SurReussiteLogin(const TypeLoginChiffre&, const TGUID&, std::uint32_t) override { Titrer(); }
  void SurDeLogin(bool) override { Titrer(); }

private:
  // The title is read afresh from the entity at each event; what the event carries is not used.
  void Titrer()
  {
    if (FForme) FForme->SetCaption(FEntite->GetTitre());
  }
  // Turns null when the window is destroyed, and a late event then does nothing.
  QPointer<TFormePrincipaleAdminServeur> FForme;
  TEntiteAdministrable* FEntite;
};

// The panel belongs to its Qt parent; the pointer returned is there for access and must not be
// deleted by the caller.
TKVCustomSkinPanel* NouveauPanel(QWidget* AParent, const char* ANom, TAlign AAlign)
{
  auto* p = new TKVCustomSkinPanel(AParent);
  p->SetName(ANom);
  p->SetAlign(AAlign);
  return p;
}
}  // namespace

// --- Creation ---

TComposantsFormePrincipaleAdminServeur& TFormePrincipaleAdminServeur::ComposantsACreer()
{
  // One set per thread: the application has to fill it on the thread that creates the window,
  // before DoCreate copies it.
  thread_local TComposantsFormePrincipaleAdminServeur composants;
  return composants;
}

// Only what needs no component is built here. The lock button, the flag, the tab strip, the server
// bar and the timers come in DoCreate, so their pointers must not be used before it.
TFormePrincipaleAdminServeur::TFormePrincipaleAdminServeur() : TKVFenetrePrincipaleCommune(nullptr, 0)
{
  SetName("FormePrincipaleAdminServeur");
  resize(LARGEUR, HAUTEUR);
  CreerControles();
  CreerMenus();
}

// The order matters: subscriptions and timers are stopped first so that nothing calls back into a
// half-destroyed window, then the current entity is detached while the controls still exist, and
// the menus go last.
TFormePrincipaleAdminServeur::~TFormePrincipaleAdminServeur()
{
  // FormDestroy.
  if (FEntiteListeAbonnee) FEntiteListeAbonnee->AbonnesDemandeAction().Desabonner(this);
  FEntiteListeAbonnee = nullptr;
  FServiceActualisation->Liberer();
  FServiceActualisation = nullptr;
  FMinuterieCollection->stop();
  if (FComposants.Verrouillage && FAbonneVerrou)
    FComposants.Verrouillage->GetNotificationsChangement().Desabonner(FAbonnementVerrou);
  FComposants.Verrouillage = nullptr;
  // Showing no server runs the whole of ViderEntite: login and state subscriptions, merged menu
  // items, banner and screen are released here.
  AfficherServeur(FEntiteCourante, nullptr, false);
  if (FComposants.GestionServeurs) FComposants.GestionServeurs->GetAbonnes()->Desabonner(this);
  // The added items refer to actions that go with the window.
  FItemsAjoutes.clear();
  // It was given the configuration item of the main menu, so it goes before that menu.
  FGestionMenuConfiguration.reset();
  FMenuPrincipal.reset();
}

void TFormePrincipaleAdminServeur::CreerGestionMenuConfiguration(TEntiteAdministrable* AEntite)
{
  // Released before the new one is made: the assignment alone would build the new manager while
  // the old one was still attached to the same menu item.
  FGestionMenuConfiguration.reset();
  // The entity may be null, as at creation. The cast gives null as well when the sessions'
  // component does not offer that interface.
  FGestionMenuConfiguration = std::make_unique<TGestionMenuConfigurationAdminServeur>(
      this, AEntite, dynamic_cast<IExecuteurRequetesHttp*>(FComposants.Sessions.get()), FComposants.Attente.get());
  FGestionMenuConfiguration->SetAffichages(FPersonnalisation.PagesConfigSuppl);
  FGestionMenuConfiguration->SetMenu(FCmdConfiguration);
  FGestionMenuConfiguration->ActionsMenuConfiguration().UpdateActions();
}

// Builds the fixed frame of the window. What depends on a server starts hidden or with no height
// and is opened later by the methods that fill it.
void TFormePrincipaleAdminServeur::CreerControles()
{
  FBordure = new TBorderPanel(this);
  FBordure->SetName("BorderPanel");
  FMainToolBar = new TKVToolBar(FBordure);
  FMainToolBar->SetName("MainToolBar");
  FMainToolBar->SetAlign(alClient);
  FPanelBoutons = new TKVCustomPanelTitre(FBordure);
  FPanelBoutons->SetName("PanelBoutons");
  FPanelBoutons->SetAlign(alRight);
  // A press on the empty part of this panel comes to eventFilter, which moves the window as a
  // title bar would.
  FPanelBoutons->installEventFilter(this);

  FPanelListeServeurs = NouveauPanel(this, "PanelListeServeurs", alLeft);
  FPanelListeServeurs->resize(ScaleToDPI(LARGEUR_LISTE_SERVEURS), FPanelListeServeurs->height());
  FPanelListeServeurs->SetColor(clGrayText);
  FPanelListeServeurs->hide();
  FPanelServeurActif = NouveauPanel(this, "PanelServeurActif", alClient);

  FLabelErreur = new TKVLabel(FPanelServeurActif);
  FLabelErreur->SetName("LabelErreur");
  FLabelErreur->SetAlign(alTop);
  FLabelErreur->setWordWrap(true);
  FLabelErreur->hide();

  FPanelBandeauServeur = NouveauPanel(FPanelServeurActif, "PanelBandeauServeur", alTop);
  // No height until AfficherServeur gives it that of a banner, and none again when no server is
  // shown.
  FPanelBandeauServeur->resize(FPanelBandeauServeur->width(), 0);
  FImageBandeau = new TImage(FPanelBandeauServeur);
  FImageBandeau->SetName("ImageBandeau");
  FImageBandeau->SetAlign(alLeft);

  FPanelPilotageServeur = NouveauPanel(FPanelServeurActif, "PanelPilotageServeur", alClient);
  FPanelPilotageServeur->SetOnPaint([this](TObject*) { PeindreCadrePilotage(); });
  FPanelBarreNavigation = NouveauPanel(FPanelPilotageServeur, "PanelBarreNavigation", alLeft);
  FPanelBarreNavigation->resize(ScaleToDPI(LARGEUR_NAVIGATION), FPanelBarreNavigation->height());
  FImageProduit = new TImage(FPanelBarreNavigation);
  FImageProduit->SetName("ImageProduit");
  FImageProduit->SetAlign(alTop);
  // No height either until InitialiserPersonnalisation loads a product picture.
  FImageProduit->resize(FImageProduit->width(), 0);

  FScrollBox = new TKVScrollBox(FPanelPilotageServeur);
  FScrollBox->SetName("ScrollBoxContainer");
  FScrollBox->SetAlign(alClient);
  FScrollBox->SetAlignWithMargins(true);
  // The screen area is not aligned by its parent in normal use: the viewport's resizes reach
  // eventFilter, which recomputes its size.
  FScrollBox->viewport()->installEventFilter(this);
  FSkinPanelArrondi = new TKVCustomSkinPanel(FScrollBox->Contenu());
  FSkinPanelArrondi->SetName("SkinPanelArrondi");
  FHtmlViewer = new TKVCustomHTMLViewer(FSkinPanelArrondi);
  FHtmlViewer->SetName("KVHtmlViewer");
  FHtmlViewer->hide();
  FHtmlViewer->SetOnBeforeBrowse([this](TKVCustomHTMLViewer*, THtmlContent* AContenu, bool& AExecuter) {
    // The failure page's links name a server: they are never followed.
    AExecuter = false;
    // The link's target is the server's identifier.
    if (AContenu) AvantNavigationHtml(AContenu->URL().empty() ? AContenu->Id() : AContenu->URL());
  });
  FHtmlViewer->SetOnHint([this](TKVCustomHTMLViewer*, const std::vector<THtmlContent*>& AContenus, std::string& AHint) {
    for (THtmlContent* c : AContenus)
    {
      // On a block marked as a connection error the title carries the server's identifier. The
      // hint is that server's last error, or a fixed text when it has none, and the first such
      // block ends the search.
      if (!dynamic_cast<THtmlBlock*>(c) || c->Id() != "IDErreurConnexion") continue;
      if (TGestionServeurAdministreSignale* s = TrouverServeur(c->Title()))
        AHint = s->DerniereErreur().empty() ? LoadResString(FormePrincipaleAdminServeur_RS_AucunMessage)
                                            : s->DerniereErreur();
      break;
    }
  });
}

namespace
{
// Above any group a banner gives its items.
constexpr std::int32_t GROUPE_QUITTER = 1 << 30;
}  // namespace

// Builds the main menu with its actions, then the tool bar that shows it. The actions' update
// handlers run later, on UpdateActions, so they may refer to components that DoCreate has yet to
// supply.
void TFormePrincipaleAdminServeur::CreerMenus()
{
  FMenuPrincipal = std::make_unique<TKVMenuItem>();
  FImagesMenu = std::make_unique<TKVListeImages>();
  FMenuPrincipal->SetSubMenuImages(FImagesMenu.get());
  auto item = [](const std::string& ACaption) {
    auto* i = new TKVMenuItem();
    i->SetCaption(ACaption);
    return i;
  };
  FCmdFichier = item(LoadResString(FormePrincipaleAdminServeur_RS_Fichier));
  FCmdConfiguration = item(LoadResString(FormePrincipaleAdminServeur_RS_Configuration));
  FMenuKovalin = item("MenuKovalin");
  for (TKVMenuItem* i : {FCmdFichier, FCmdConfiguration, FMenuKovalin}) FMenuPrincipal->Add(i);
  // Hidden until DoCreate has asked whether this machine may see it.
  FMenuKovalin->setVisible(false);

  FActionQuitter = FActionsMainMenu.Add(std::make_unique<TAction>(LoadResString(FormePrincipaleAdminServeur_RS_Quitter)));
  FActionQuitter->SetName("ActionQuitter");
  // Quitting goes through close(), hence through closeEvent, which can refuse it while an input is
  // in progress.
  FActionQuitter->SetOnExecute([this](TAction*) { close(); });
  FActionAjoutServeur =
      FActionsMainMenu.Add(std::make_unique<TAction>(LoadResString(FormePrincipaleAdminServeur_RS_AjouterServeur)));
  FActionAjoutServeur->SetName("ActionAjoutServeur");
  FActionAjoutServeur->SetOnExecute([this](TAction*) {
    if (FComposants.GestionServeurs) FComposants.GestionServeurs->DemarrerServeurLocal(std::string());
  });
  // The manager dictates both the caption and the visibility; without a manager the command is
  // hidden. The separator follows, so that no line is left alone above a missing command.
  FActionAjoutServeur->SetOnUpdate([this](TAction* A) {
    IGestionServeursAdministres* g = FComposants.GestionServeurs.get();
    if (g) A->SetCaption(g->GetTitreMenuAjoutServeur());
    A->SetVisible(g && g->AjoutServeurPossible());
    // Tested because the separator is created further down, after this handler is installed.
    if (FSeparateurN3) FSeparateurN3->setVisible(A->Visible());
  });
  FActionExceptionServeur =
      FActionsMainMenu.Add(std::make_unique<TAction>(LoadResString(FormePrincipaleAdminServeur_RS_ExceptionServeur)));
  FActionExceptionServeur->SetName("CmdDeclenchementExceptionServeur");
  FActionExceptionServeur->SetOnExecute([this](TAction*) { DeclencherExceptionServeur(); });
  // Any current entity enables it; DeclencherExceptionServeur then ignores one that is not a
  // server.
  FActionExceptionServeur->SetOnUpdate([this](TAction* A) { A->SetEnabled(FEntiteCourante != nullptr); });

  FSeparateurN3 = item("-");
  FCmdFichier->Add(FSeparateurN3);
  FItemAjouterServeur = new TKVMenuItem();
  MenusActions::Lier(FItemAjouterServeur, FActionAjoutServeur);
  FCmdFichier->Add(FItemAjouterServeur);
  // "Quitter" and its line stay last: what a banner merges sorts by group before them.
  auto* ligneQuitter = item("-");
  // 1 << 30 is 1,073,741,824, which still fits a signed 32-bit group number. The line and the
  // command share it and so stay together.
  MenusActions::SetGroupe(ligneQuitter, GROUPE_QUITTER);
  FCmdFichier->Add(ligneQuitter);
  auto* quitter = new TKVMenuItem();
  MenusActions::Lier(quitter, FActionQuitter);
  MenusActions::SetGroupe(quitter, GROUPE_QUITTER);
  // Shown beside the caption; the window's own shortcut runs it (this one only while the
  // menu has the keyboard).
  quitter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  quitter->setShortcutContext(Qt::WidgetShortcut);
  FCmdFichier->Add(quitter);

  // Returns the item so that the caller can name it. Two of those object names are looked up again
  // by InitialiserPersonnalisation, so a rename must be made in both places.
  auto commande = [&](const std::string& ACaption, std::function<void()> AQuoi) {
    auto* i = item(ACaption);
    i->SetOnClick([AQuoi](TKVMenuItem*) { AQuoi(); });
    FMenuKovalin->Add(i);
    return i;
  };
  commande("Options debug AdminServeur", [] {
    std::vector<TOptionsWrapper*> sets{new TOptionsWrapperAdminServeur(), new TOptionsWrapperCommunProduits(),
                                       new TOptionsWrapperLibrairies()};
    TKVFicheParametrageKovalin::OuvrirEditeurOptions(sets, "Options dynamiques", false);
  })->setObjectName("CmdOptionsdebug");
  commande("Options debug Serveur", [this] { OptionsDebugServeur(); })->setObjectName("CmdOptionsDebugServeur");
  commande("Explorer Options debug Serveur", [this] { ExplorerOptionsDebugServeur(); })
      ->setObjectName("ExplorerOptionsdebugServeur");
  FMenuKovalin->Add(item("-"));
  commande("Déclencher une exception", [] {
    // Thrown on purpose from the click, to exercise the handling of exceptions.
    throw Exception(LoadResString(FormePrincipaleAdminServeur_RS_ExceptionTest));
  })->setObjectName("CmdDeclencherException");
  auto* exceptionServeur = new TKVMenuItem();
  MenusActions::Lier(exceptionServeur, FActionExceptionServeur);
  FMenuKovalin->Add(exceptionServeur);
  // Last, as the tool bar's buttons are made from the top items already in the menu.
  MajBarreMenus();
}

// Completes the window once its components are known. The steps depend on one another: the
// buttons' panel is filled after its buttons are made, and the actions are updated at the end,
// when the manager and the shield are in place.
void TFormePrincipaleAdminServeur::DoCreate()
{
  TKVFenetrePrincipaleCommune::DoCreate();
  // 1. The components handed over by the application.
  FComposants = ComposantsACreer();
  // 2. Centred, titled with the four-part version.
  if (IInformationApplication* info = FComposants.Information ? FComposants.Information.get() : InformationApplication())
    SetCaption(info->LibelleVersion(4, OLV_NomApplication));
  // Before the centring, as a new minimum can enlarge the window.
  MajMinimumFenetre();
  // The window's corner is the screen's centre less half the window. For an available area of 1920
  // by 1040 from the origin and a window of 1024 by 700 the centres are (959, 519) and (511, 349),
  // hence (448, 170).
  if (QScreen* ecran = QGuiApplication::primaryScreen())
    move(ecran->availableGeometry().center() - rect().center());
  // 3. The flag of the distribution country.
  ChargerDrapeau();
  // 4. The collection check: once after each change it depends on (the current entity, its
  // state, the lock), on the loop's next turn, however many changes came meanwhile. No
  // pace: a console at rest must sleep.
  FMinuterieCollection = new QTimer(this);
  // Starting a timer that is already pending restarts it, which is how several changes in one turn
  // of the loop end in a single check.
  FMinuterieCollection->setSingleShot(true);
  FMinuterieCollection->setInterval(0);
  connect(FMinuterieCollection, &QTimer::timeout, this, [this] { TraitementPeriodique(); });
  // 5. The lock's changes.
  if (FComposants.Verrouillage)
  {
    // The value returned is kept to unsubscribe in the destructor; the flag next to it tells that
    // there is one.
    FAbonnementVerrou =
        FComposants.Verrouillage->GetNotificationsChangement().Abonner([this](bool AVerrou) { SurChangementVerrouillage(AVerrou); });
    FAbonneVerrou = true;
  }
  // 6. The lock button hidden; the installation message.
  FBtnVerrou = new TKVFlatBoutonImage(FPanelBoutons);
  FBtnVerrou->SetName("BtnVerrou");
  FBtnVerrou->SetOnClick([this](TObject*) { CliquerBoutonVerrou(); });
  // ActualiserEtatServeur shows it when the entity can be locked, and its being hidden also keeps
  // the lock picture away.
  FBtnVerrou->hide();
  QFont gras = FLabelErreur->font();
  gras.setBold(true);
  FLabelErreur->setFont(gras);
  const std::string produit = FComposants.Information ? FComposants.Information->NomApplication() : std::string();
  FLabelErreur->SetCaption(Format(LoadResString(FormePrincipaleAdminServeur_RS_ProblemeInstallation), {produit}));
  // 7. The refresh every 10 seconds, at the instants of the entities' refresh: one wake-up
  // for both.
  FServiceActualisation = Nouveau<TServiceKovalinActualisation>(PERIODE_ACTUALISATION_S);
  FServiceActualisation->Abonner(this, true);
  FServiceActualisation->SetActifService(true, false);
  // 8. The tab strip.
  FControleCollection = new TKVControleCollectionAffichageAS(FPanelBarreNavigation);
  FControleCollection->SetName("ControleCollection");
  FControleCollection->SetAlign(alClient);
  FControleCollection->SetAlignWithMargins(true);
  FControleCollection->SetMargins({ScaleToDPI(12), 0, 0, 0});
  // The chosen tab's screen is not built inside the strip's own notification but queued, and the
  // treatment waits while an input is open or another screen is being built. A null display is
  // ignored, as the treatment's constructor reads its entity.
  FControleCollection->SetSurChangementAffichage([this](TKVControleCollectionAffichageAS*, TAffichageAS* AAffichage) {
    if (AAffichage && FComposants.TraitementsDifferes)
      FComposants.TraitementsDifferes->AjouterTraitement(
          NouveauRef<TTraitementDiffereChangementAffichage>(AAffichage, this).get(), true);
  });
  // 9. The manager's subscriber.
  if (FComposants.GestionServeurs) FComposants.GestionServeurs->GetAbonnes()->Abonner(this, false);
  // 10. The lock picture and the start button.
  FImageVerrouillage = new TImage(FSkinPanelArrondi);
  FImageVerrouillage->SetName("ImageVerrouillage");
  // Unstretched, the picture stands in the middle of the area.
  FImageVerrouillage->SetCenter(true);
  // Opaque over the whole area, as the locked screen's caption lies beneath it.
  FImageVerrouillage->setAutoFillBackground(true);
  FImageVerrouillage->hide();
  FBoutonDemarrer = new TKVFlatBoutonImage(FSkinPanelArrondi);
  FBoutonDemarrer->SetName("BoutonDemarrer");
  FBoutonDemarrer->hide();
  // Opens a help sheet and needs both the component that shows it and an identifier for it.
  FBoutonDemarrer->SetOnClick([this](TObject*) {
    if (FComposants.MonsieurFiche && !FPersonnalisation.IdentifiantAideDemarrer.empty())
      FComposants.MonsieurFiche->Afficher(FPersonnalisation.IdentifiantAideDemarrer);
  });
  // 11. The internal menu where the machine allows it.
  FMenuKovalin->setVisible(TMenuKovalin::Configurer(*FMenuKovalin, FComposants.Information.get(), {}));
  // 12. The server bar.
  FBarre = new TBarreServeursAdministrables(FPanelListeServeurs);
  FBarre->setObjectName("BarreServeurs");
  // The geometry set just after gives the bar its size at once, whether or not it has an alignment
  // to follow.
  if (auto* c = TKVControle::De(FBarre)) c->SetAlign(alClient);
  FBarre->setGeometry(FPanelListeServeurs->rect());
  // 13. Tool bar left, buttons right: lock, support, flag.
  FBoutonAssistance = new TBoutonAssistance(FPanelBoutons, FComposants.Skin.get(), nullptr);
  FBoutonAssistance->SetTabStop(true);
  FBoutonAssistance->hide();
  // The support button placed itself at the right when it was made.
  FBtnVerrou->resize(ScaleToDPI(22), ScaleToDPI(22));
  for (QWidget* w : std::initializer_list<QWidget*>{FBtnVerrou, FImageDrapeau})
    FPanelBoutons->AjouterControle(w, 1, ScaleToDPI(5));
  RecolorerBarre(false);
  // 14. Captions.
  FCmdFichier->SetCaption(LoadResString(FormePrincipaleAdminServeur_RS_Fichier));
  FCmdConfiguration->SetCaption(LoadResString(FormePrincipaleAdminServeur_RS_Configuration));
  // 15. The configuration menu for no entity.
  CreerGestionMenuConfiguration(nullptr);
  // 16. The lock's toggle.
  if (FComposants.Verrouillage) FComposants.Verrouillage->InitialiserBouton(FBtnVerrou);
  // 18. The shield beside what needs the administrator's rights.
  if (!ConsoleElevee())
  {
    // The index is kept because AfficherServeur passes it to the merge of each banner's menus,
    // whose commands can then carry the same shield. If the picture cannot be loaded, the commands
    // go without it.
    TBitmap bouclier;
    if (TBitmapHelper::LoadShieldIcon(bouclier))
    {
      FIndexBouclier = FImagesMenu->Add(QPixmap::fromImage(bouclier.Image()));
      FItemAjouterServeur->SetImageIndex(FIndexBouclier);
      FItemAjouterServeur->setIcon(QIcon(QPixmap::fromImage(bouclier.Image())));
    }
  }
  // The update handlers now find the manager, so the command that adds a server gets its real
  // caption and visibility.
  ActualiserActionsMenu();
  CreerRaccourcis();
}

void TFormePrincipaleAdminServeur::CreerRaccourcis()
{
  // The window is both the parent and the context of the connection, so each shortcut goes with
  // it. They act while the window is the active one.
  auto raccourci = [this](const QKeySequence& ATouches, std::function<void()> AQuoi) {
    auto* r = new QShortcut(ATouches, this);
    r->setContext(Qt::WindowShortcut);
    connect(r, &QShortcut::activated, this, std::move(AQuoi));
  };
  // Help: the support window of the server shown, as its button opens it.
  raccourci(QKeySequence(Qt::Key_F1), [this] {
    if (FBoutonAssistance->isVisible() && FBoutonAssistance->Source()) FBoutonAssistance->Click();
  });
  raccourci(QKeySequence(Qt::Key_F5), [this] {
    if (FEntiteCourante) FEntiteCourante->Actualiser();
  });
  raccourci(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { FActionQuitter->Execute(); });
  for (const QKeySequence& t : {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)})
    raccourci(t, [this] { SelectionnerEcranVoisin(true); });
  // Qt usually reports Shift+Tab as Backtab; both forms are registered so that the combination
  // works whichever one arrives.
  for (const QKeySequence& t : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                QKeySequence(Qt::CTRL | Qt::Key_PageUp)})
    raccourci(t, [this] { SelectionnerEcranVoisin(false); });
  // Gives the focus to the first button of the bar that is visible and enabled, and does nothing
  // if there is none.
  raccourci(QKeySequence(Qt::Key_F10), [this] {
    for (QAction* a : FMainToolBar->actions())
      if (QWidget* b = FMainToolBar->widgetForAction(a); b && a->isVisible() && b->isEnabled())
      {
        b->setFocus(Qt::ShortcutFocusReason);
        return;
      }
  });
}

// Does nothing without a collection, or while the strip is disabled because the server cannot be
// reached.
void TFormePrincipaleAdminServeur::SelectionnerEcranVoisin(bool ASuivant)
{
  if (!FControleCollection || !FControleCollection->Collection() || !FControleCollection->isEnabled()) return;
  TObjetAffichage* courant = FControleCollection->Collection()->ObjetAffichageCourant();
  TGraphicTab* depuis = courant ? FControleCollection->GetOngletDeObjet(courant) : nullptr;
  // With no current tab the neighbour is counted from the first one.
  if (!depuis && !FControleCollection->Onglets().empty()) depuis = FControleCollection->Onglets().front();
  if (!depuis) return;
  // As the user's click on that tab (an unlock asked first when locked).
  if (TGraphicTab* t = FControleCollection->OngletVoisin(depuis, ASuivant)) t->Cliquer();
}

std::string TFormePrincipaleAdminServeur::SuffixePlacement()
{
  QRect bureau;
  // The rectangles of all the screens are united. Two screens of 1920 by 1080 side by side, at 96
  // DPI, give "_3840x1080_96", so each arrangement keeps a placement of its own.
  for (const QScreen* e : QGuiApplication::screens()) bureau |= e->geometry();
  // The DPI too: the designed sizes follow it, a placement left at another does not fit.
  return "_" + std::to_string(bureau.width()) + "x" + std::to_string(bureau.height()) + "_" + std::to_string(DPICourant());
}

// Adds up what the widest content needs, then limits it to the screen. It depends on the server
// list and on the tabs, so MajMinimumFenetre is called again when either changes.
QSize TFormePrincipaleAdminServeur::TailleMinimale() const
{
  // The tabs, the widest screen, the area's margins and frame and a vertical scroll bar.
  std::int32_t largeur = FPanelBarreNavigation->width() + ScaleToDPI(LARGEUR_ECRAN_MAX) + 2 * ScaleToDPI(6) +
                         style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // Asked relative to the window, so the answer is right even while the window itself is hidden.
  if (FPanelListeServeurs->isVisibleTo(this)) largeur += FPanelListeServeurs->width();
  // High enough for every tab of the strip: stacked, they are never shrunk, and one cut
  // at the bottom could not be reached.
  std::int32_t hauteur = ScaleToDPI(HAUTEUR_MIN);
  // The window's height less the strip's is what the rest takes; the tabs' own need is added to
  // it. A window of 700 whose strip has 560 and needs 640 gives 700 - 560 + 640 = 780, kept if it
  // exceeds the fixed minimum.
  if (FControleCollection && FControleCollection->Collection())
    hauteur = std::max(hauteur, height() - FControleCollection->height() + FControleCollection->LongueurMinimale());
  QSize t(largeur, hauteur);
  // Without this limit a small screen would get a window that could not fit on it.
  if (const QScreen* e = screen()) t = t.boundedTo(e->availableGeometry().size());
  return t;
}

// An effective user of 0 is root, so a program started with raised rights counts as well as a root
// session.
bool TFormePrincipaleAdminServeur::ConsoleElevee() { return ::geteuid() == 0; }

// An empty name means that no flag is shown, which is the case for France; any other country gives
// "flag" followed by its code.
std::string TFormePrincipaleAdminServeur::NomImageDrapeau(TypePaysDistribution APays)
{
  return APays == FRANCE ? std::string() : "flag" + CodePaysDistribution(APays);
}

void TFormePrincipaleAdminServeur::ChargerDrapeau()
{
  // Created and hidden before any early return, because DoCreate adds it to the buttons' panel
  // whether there is a flag or not.
  FImageDrapeau = new TImage(FPanelBoutons);
  FImageDrapeau->SetName("ImageDrapeau");
  FImageDrapeau->hide();
  if (!FComposants.Information) return;
  const std::string nom = NomImageDrapeau(FComposants.Information->PaysDistribution());
  if (nom.empty()) return;
  try
  {
    FImageDrapeau->SetAutoSize(true);
    FImageDrapeau->ChargerRessource(nom);
    FImageDrapeau->show();
  }
  catch (const Exception&)
  {
    // A flag that cannot be read is left out.
    FImageDrapeau->hide();
  }
}

// Needs DoCreate to have run: it writes to the lock picture and the start button, which are made
// there.
void TFormePrincipaleAdminServeur::InitialiserPersonnalisation(const TypeParametresPersonnalisationFenetre& AParametres)
{
  FPersonnalisation = AParametres;
  if (!FPersonnalisation.InstanciateurBandeauServeurs)
    FPersonnalisation.InstanciateurBandeauServeurs = NouveauRef<TInstanciateurFrameBandeauDefaut>().get();
  // After the default above, so that the list's banner falls back on an instantiator that is set.
  if (!FPersonnalisation.InstanciateurBandeauListe)
    FPersonnalisation.InstanciateurBandeauListe = FPersonnalisation.InstanciateurBandeauServeurs;
  if (FComposants.GestionServeurs)
    if (TEntiteAdministrable* liste = FComposants.GestionServeurs->GetEntiteInstanciateurServeurs())
    {
      // Remembered so that the destructor unsubscribes from this very entity, whatever the manager
      // would answer by then.
      FEntiteListeAbonnee = liste;
      liste->AbonnesDemandeAction().Abonner(this);
    }
  // A remote console shows no additional configuration page, whatever the caller asked. A local
  // one gets the services' page on top of those requested.
  if (AParametres.ADistance)
    FPersonnalisation.PagesConfigSuppl = TypeAffichagesConfigAdminWindows{};
  else
    FPersonnalisation.PagesConfigSuppl = AParametres.PagesConfigSuppl + TypeAffichagesConfigAdminWindows{cawServices};
  // These two commands deal with a server on this machine; they are found by the object names
  // given in CreerMenus.
  for (std::int32_t i = 0; i < FMenuKovalin->Count(); ++i)
  {
    TKVMenuItem* item = FMenuKovalin->Items(i);
    if (item->objectName() == "CmdOptionsDebugServeur" || item->objectName() == "ExplorerOptionsdebugServeur")
      item->setVisible(!AParametres.ADistance);
  }
  FPanelPilotageServeur->SetColor(AParametres.CouleurFond);
  // The lock picture is read when it is first shown: a large picture is scaled on Qt's
  // thread pool, whose threads a console that never locks need not start.
  FImageVerrouillageChargee = false;
  FImageVerrouillage->SetStretch(AParametres.EtirerImageVerrouillage);
  // The button needs a picture and a help sheet to open; lacking either, it stays hidden.
  if (!AParametres.NomImageBoutonDemarrer.empty() && !AParametres.IdentifiantAideDemarrer.empty())
  {
    FBoutonDemarrer->SetImageRessource(AParametres.NomImageBoutonDemarrer);
    FBoutonDemarrer->SetAnchors(akRight | akBottom);
    FBoutonDemarrer->show();
  }
  else
    FBoutonDemarrer->hide();
  if (!AParametres.NomImageProduit.empty())
  {
    FImageProduit->ChargerRessource(AParametres.NomImageProduit);
    // The height comes from the picture, the width from the panel that holds it.
    if (const TKVPngImage* png = FImageProduit->Picture()) FImageProduit->resize(FImageProduit->width(), png->Height());
  }
  // Last, as it reads the minimum width and height from the settings copied at the top.
  AppliquerTailleMinimale();
}

void TFormePrincipaleAdminServeur::PlacerParRapportAuProprietaire()
{
  // At its first showing: where the user left it on this arrangement of screens, else
  // centred as the forms place themselves.
  // The server list is kept out of the saved width: shown, it widens the window again.
  TypePlacementFenetre placement;
  if (LirePlacementFenetre(this, {}, SuffixePlacement(), placement))
  {
    RestaurerPlacementFenetre(this, {}, SuffixePlacement());
    // Saved with a width of 1024 and shown with a list of 220, the window opens at 1244. A
    // maximised one already has its size from the screen.
    if (FListeServeursVisible && !isMaximized())
      resize(placement.Droite - placement.Gauche + FPanelListeServeurs->width(), height());
  }
  else
    TKVFenetrePrincipaleCommune::PlacerParRapportAuProprietaire();
}

void TFormePrincipaleAdminServeur::DoShow()
{
  TKVFenetrePrincipaleCommune::DoShow();
  // The bar is set up once, at the first showing, when the tool bar's height and the product's
  // colours are known; the test keeps a later showing from doing it again.
  if (FBarre && !FBarre->Initialise())
    FBarre->Initialiser(FPersonnalisation.JeuCouleurs, FPersonnalisation.CouleurFond, FComposants.GestionServeurs.get(),
                        FComposants.TraitementsDifferes.get(), FPersonnalisation.OcculterModificationLibelles,
                        FMainToolBar->height());
  MettreAJourVisibiliteListeServeurs(0);
  if (FControleCollection) FControleCollection->SetJeuCouleurs(FPersonnalisation.JeuCouleurs);
  DimensionnerPanelSelonEcran();
  // The refresh's first run comes at once, the next ones with its period.
  Actualiser();
}

// For each dimension with a minimum of its own the window takes that size and what it really got
// is read back as the limit. This also resizes the window, so it is meant for start-up and for the
// return from the notification area.
void TFormePrincipaleAdminServeur::AppliquerTailleMinimale()
{
  TSizeConstraints c = Constraints();
  if (FPersonnalisation.MinHeight > 0)
  {
    // The former limit is lifted first, or it could keep the window larger than the new minimum.
    c.MinHeight = 0;
    SetConstraints(c);
    resize(width(), FPersonnalisation.MinHeight);
    c.MinHeight = height();
  }
  if (FPersonnalisation.MinWidth > 0)
  {
    c.MinWidth = 0;
    SetConstraints(c);
    resize(FPersonnalisation.MinWidth, height());
    c.MinWidth = width();
  }
  SetConstraints(c);
  MajMinimumFenetre();
}

void TFormePrincipaleAdminServeur::MajMinimumFenetre()
{
  // Without one of its own, the window keeps the size every screen needs; the window
  // manager is told, so that the user's resizing stops there.
  const TSizeConstraints c = Constraints();
  const QSize minimum = TailleMinimale();
  // Each dimension is decided by itself: a product can impose a width and leave the height to the
  // computed minimum.
  setMinimumSize(FPersonnalisation.MinWidth > 0 ? c.MinWidth : minimum.width(),
                 FPersonnalisation.MinHeight > 0 ? c.MinHeight : minimum.height());
}

void TFormePrincipaleAdminServeur::TraitementPeriodique()
{
  // The tab strip follows its collection's visibility and activity.
  if (!FControleCollection || !FControleCollection->Collection()) return;
  TypeChangementsUpdateCollectionAffichage changements{};
  // Update reports what has changed in the set passed to it. The strip is rebuilt only if that set
  // is not empty, and the minimum size follows, as more tabs need more height.
  FControleCollection->Collection()->Update(nullptr, changements);
  if (changements != TypeChangementsUpdateCollectionAffichage{})
  {
    FControleCollection->MettreAJour(false);
    MajMinimumFenetre();
  }
}

// --- Close, tray ---

void TFormePrincipaleAdminServeur::closeEvent(QCloseEvent* AEvenement)
{
  // An input in progress is ended, and this close refused.
  if (TSingletonGestionSaisies::SortirSiEnSaisie(false))
  {
    AEvenement->ignore();
    return;
  }
  TKVFenetrePrincipaleCommune::closeEvent(AEvenement);
  // Saved only for an accepted close of a visible window, so one hidden in the notification area
  // leaves the stored placement as it is. The list's width is passed apart to be kept out of the
  // saved one.
  if (AEvenement->isAccepted() && isVisible()) SauverPlacementFenetre(this, {}, SuffixePlacement(), FListeServeursVisible ? FPanelListeServeurs->width() : 0);
}

// Two watched objects: the buttons' panel, which moves the window, and the viewport, whose size
// drives the area. The picture is tested for null because the filter is installed before DoCreate
// makes it.
bool TFormePrincipaleAdminServeur::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  if (AObjet == FPanelBoutons && AEvenement->type() == QEvent::MouseButtonPress)
    DeplacerFenetre(static_cast<QMouseEvent*>(AEvenement)->button());
  else if (FScrollBox && AObjet == FScrollBox->viewport() && AEvenement->type() == QEvent::Resize && FImageVerrouillage)
  {
    // isHidden reads the control's own flag; isVisible would also answer no while the window is
    // not on screen.
    if (FImageVerrouillage->isHidden())
    {
      DimensionnerPanelSelonEcran();
      // The screen is placed at once on the new area instead of waiting for its alignment to be
      // worked out again.
      if (FFrameEcran) FFrameEcran->setGeometry(FSkinPanelArrondi->rect());
    }
    else
      // The lock picture follows the area: centred again at each size.
      DisposerImageVerrouillage();
  }
  return TKVFenetrePrincipaleCommune::eventFilter(AObjet, AEvenement);
}

bool TFormePrincipaleAdminServeur::ZoneNotificationDisponible() const
{
  return QSystemTrayIcon::isSystemTrayAvailable();
}

void TFormePrincipaleAdminServeur::changeEvent(QEvent* AEvenement)
{
  TKVFenetrePrincipaleCommune::changeEvent(AEvenement);
  if (AEvenement->type() == QEvent::WindowStateChange && isMinimized()) MinimiserVersTray();
  // The tool bar is tested because a change event can come while the window is still being built.
  if (AEvenement->type() == QEvent::ActivationChange && FMainToolBar) RecolorerBarre(isActiveWindow());
}

// The tool bar takes its colours first and the other two copy its background, so this order must
// stay.
void TFormePrincipaleAdminServeur::RecolorerBarre(bool AActive)
{
  // The whole top bar, tool bar, its border panel and the buttons' panel, in one colour.
  MettreAJourCouleursBarre(FMainToolBar, AActive);
  FBordure->SetCouleurRemplissage(FMainToolBar->CouleurFond());
  FPanelBoutons->SetColor(FMainToolBar->CouleurFond());
  for (QWidget* w : std::initializer_list<QWidget*>{FBordure, FPanelBoutons, FMainToolBar}) w->update();
}

void TFormePrincipaleAdminServeur::PeindreCadrePilotage()
{
  // A frame in the colour set's dark colour around the screens' area, right of the tabs.
  TCanvas canvas(FPanelPilotageServeur);
  canvas.Brush().Color = FPersonnalisation.JeuCouleurs.CouleurFoncee;
  TRect r = Rect(FPanelBarreNavigation->width(), 0, FPanelPilotageServeur->width(), FPanelPilotageServeur->height());
  // Each turn draws a one-pixel rectangle and shrinks it by one pixel on every side: where
  // ScaleToDPI(2) gives 2, three nested lines make a frame three pixels thick.
  for (int i = 0; i < ScaleToDPI(2) + 1; ++i)
  {
    canvas.FrameRect(r);
    r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  }
}

void TFormePrincipaleAdminServeur::MinimiserVersTray()
{
  // Without a notification area the window minimises as any other.
  if (!ZoneNotificationDisponible()) return;
  // Made at the first minimising and reused afterwards; the icon is then simply hidden and shown.
  if (!FTrayIcon)
  {
    QIcon icone = windowIcon();
    if (icone.isNull())
    {
      // The tray refuses to show without a picture.
      QPixmap carre(16, 16);
      carre.fill(QColor(0x4B, 0x4B, 0x4B));
      icone = QIcon(carre);
    }
    FTrayIcon = new QSystemTrayIcon(icone, this);
    // The window is its parent because setContextMenu does not take ownership of the menu.
    auto* menu = new QMenu(this);
    QAction* ouvrir = menu->addAction(QString::fromStdString(LoadResString(FormePrincipaleAdminServeur_RS_Ouvrir)));
    connect(ouvrir, &QAction::triggered, this, [this] { RestaurerDepuisTray(); });
    FTrayIcon->setContextMenu(menu);
    connect(FTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason ARaison) {
      if (ARaison == QSystemTrayIcon::DoubleClick) RestaurerDepuisTray();
    });
  }
  hide();
  // The icon is already there, so neither the message nor the count is repeated.
  if (FTrayIcon->isVisible()) return;
  FTrayIcon->show();
  ++FAffichagesTray;
  FTrayIcon->showMessage(QString::fromStdString(LoadResString(FormePrincipaleAdminServeur_RS_TitreBulleTray)),
                         QString::fromStdString(LoadResString(FormePrincipaleAdminServeur_RS_TexteBulleTray)));
}

void TFormePrincipaleAdminServeur::RestaurerDepuisTray()
{
  if (FTrayIcon) FTrayIcon->hide();
  // The minimised state is cleared before show(): otherwise the window would come back minimised
  // and changeEvent could send it to the notification area again.
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  AppliquerTailleMinimale();
  raise();
  activateWindow();
}

void TFormePrincipaleAdminServeur::RestaurerApplication()
{
  if (FTrayIcon && FTrayIcon->isVisible())
    RestaurerDepuisTray();
  else
    TKVFenetrePrincipaleCommune::RestaurerApplication();
}

// --- Refresh and the server list ---

void TFormePrincipaleAdminServeur::Actualiser()
{
  // Without a manager the failure label is hidden and there is nothing more to refresh.
  IGestionServeursAdministres* g = FComposants.GestionServeurs.get();
  // A machine where nothing was installed yet shows no alarm: only a failed installation.
  const bool echec = g && g->GetServeurs().empty() && !g->GetEntiteInstanciateurServeurs() && g->InstallationEnEchec();
  FLabelErreur->setVisible(echec);
  if (!g) return;
  for (TGestionServeurAdministreSignale* s : g->GetServeurs()) Actualiser(s->Identifiant());
}

// APendants counts servers still in the manager's list but on their way out. With two servers and
// one being removed, 2 - 1 = 1 is not above 1 and the list goes. The option, or an entity that
// stands for the list itself, shows it whatever the count.
void TFormePrincipaleAdminServeur::MettreAJourVisibiliteListeServeurs(std::int32_t APendants)
{
  IGestionServeursAdministres* g = FComposants.GestionServeurs.get();
  const std::int32_t nombre = g ? static_cast<std::int32_t>(g->GetServeurs().size()) : 0;
  const bool visible =
      OptionsAdminServeur.ForcerVisibiliteBarre || (g && g->GetEntiteInstanciateurServeurs()) || nombre - APendants > 1;
  // The panel's real visibility is compared too, because the recorded state can already be right
  // while the panel is not yet on screen.
  if (visible == FListeServeursVisible && FPanelListeServeurs->isVisible() == visible) return;
  // Kept apart from the visibility: only a real change of state may resize the window, not a call
  // that merely brings the panel on screen.
  const bool change = visible != FListeServeursVisible;
  FListeServeursVisible = visible;
  FPanelListeServeurs->setVisible(visible);
  // The right side keeps its size; the least width follows the list, lowered before the
  // window narrows and raised after it widens.
  if (!visible) MajMinimumFenetre();
  // A window of 1024 with a list of 220 goes to 1244 when the list appears and back to 1024 when
  // it leaves. A product with its own minimum width keeps its window as it is.
  if (change && FPersonnalisation.MinWidth <= 0)
    resize(width() + (visible ? 1 : -1) * FPanelListeServeurs->width(), height());
  if (visible) MajMinimumFenetre();
  TKVControle::AlignerControles(this);
}

void TFormePrincipaleAdminServeur::SurAjoutServeur(TEntiteAdministrable*) { MettreAJourVisibiliteListeServeurs(0); }

void TFormePrincipaleAdminServeur::SurSuppressionServeur(TEntiteAdministrable* AGestion)
{
  if (FComposants.Information) SetCaption(FComposants.Information->NomApplication());
  // The server leaving is still counted by the manager at this point, hence the 1.
  MettreAJourVisibiliteListeServeurs(1);
  if (AGestion && AGestion == FEntiteCourante) AfficherServeur(FEntiteCourante, nullptr, false);
}

void TFormePrincipaleAdminServeur::SurChangementServeurActif(TEntiteAdministrable* AAncienneGestion,
                                                            TEntiteAdministrable* ANouvelleGestion, bool ADeverrouiller)
{
  AfficherServeur(AAncienneGestion, ANouvelleGestion, ADeverrouiller);
}

TGestionServeurAdministreSignale* TFormePrincipaleAdminServeur::TrouverServeur(const std::string& AIdentifiant) const
{
  if (!FComposants.GestionServeurs) return nullptr;
  for (TGestionServeurAdministreSignale* s : FComposants.GestionServeurs->GetServeurs())
  {
    // Starts at 1, which means different, so a comparison that left it untouched would not pass
    // for a match. Case is ignored, and the first server that matches is returned.
    std::int32_t r = 1;
    ComparerChainesSansCasse(s->Identifiant(), AIdentifiant, r);
    if (r == 0) return s;
  }
  return nullptr;
}

// The switch is queued, not made here, so that it waits for an input or a screen in progress. An
// identifier that is not found is ignored.
void TFormePrincipaleAdminServeur::BasculerVers(const std::string& AIdentifiantUnique)
{
  TGestionServeurAdministreSignale* s = TrouverServeur(AIdentifiantUnique);
  if (s && FComposants.TraitementsDifferes)
    FComposants.TraitementsDifferes->AjouterTraitement(
        NouveauRef<TTraitementDiffereChangementServeurAdministre>(s, this, FComposants.GestionServeurs.get()).get(), true);
}

void TFormePrincipaleAdminServeur::Actualiser(const std::string& AIdentifiantUnique)
{
  TGestionServeurAdministreSignale* s = TrouverServeur(AIdentifiantUnique);
  IGestionTraitementDiffere* t = FComposants.TraitementsDifferes.get();
  // One pending bar refresh at most.
  if (!s || !t || t->ContientTraitement(ID_TRAITEMENT_ACTUALISATION_BARRE)) return;
  t->AjouterTraitement(NouveauRef<TTraitementDiffereActualisationBarre>(s->Identifiant(), FBarre).get(), true);
}

// --- The current server ---

void TFormePrincipaleAdminServeur::SurChangementEtat(TGestionServeurAdministre* AGestion)
{
  if (!AGestion) return;
  VerifierCollection();
  const std::uint8_t etat = AGestion->GetEtat();
  // States 0 and 1 are handled through a deferred treatment that ends in the same
  // ActualiserEtatServeur; the other states, or a window without deferred treatments, are applied
  // at once.
  if (etat <= 1 && FComposants.TraitementsDifferes)
    FComposants.TraitementsDifferes->AjouterTraitement(NouveauRef<TTraitementDifferePassageALEtatEteint>(AGestion, this).get(),
                                                       false);
  else
    ActualiserEtatServeur(AGestion);
}

void TFormePrincipaleAdminServeur::SurModificationLibelles(TGestionServeurAdministre* AGestion)
{
  if (AGestion && AGestion == FEntiteCourante) FImageBandeau->setToolTip(QString::fromStdString(AGestion->GetInfoBulle()));
}

// The reverse of AfficherServeur: whatever that method attaches to an entity has to be undone
// here, or the former server would go on acting on the window. With no entity it still clears the
// menus, the banner and the screen.
void TFormePrincipaleAdminServeur::ViderEntite(TEntiteAdministrable* AAncienne)
{
  if (AAncienne)
  {
    AAncienne->SetActualisationActive(false);
    if (auto* serveur = dynamic_cast<TGestionServeurAdministre*>(AAncienne))
    {
      // Unsubscribed while the subscriber still exists; the reference to it is dropped further
      // down.
      if (FAbonneLogin) serveur->AbonnesLogin().Desabonner(FAbonneLogin.get());
      serveur->AbonnesGestion().Desabonner(this);
    }
    AAncienne->SetControleCollection(nullptr);
    FImageBandeau->setToolTip(QString());
  }
  else if (FControleCollection)
    FControleCollection->SetCollection(nullptr);
  FAbonneLogin = nullptr;
  // Last added first.
  for (auto it = FItemsAjoutes.rbegin(); it != FItemsAjoutes.rend(); ++it) delete *it;
  FItemsAjoutes.clear();
  // The items went first, as they are bound to these actions.
  FActionsAjoutees.clear();
  FGestionMenuConfiguration.reset();
  // A pending check would otherwise run for a collection that is being taken away.
  if (FMinuterieCollection) FMinuterieCollection->stop();
  delete FFrameBandeau;
  FFrameBandeau = nullptr;
  LibererFrameEcran();
  if (FControleCollection) FControleCollection->SetCollection(nullptr);
}

void TFormePrincipaleAdminServeur::AfficherServeur(TEntiteAdministrable* AAncienne, TEntiteAdministrable* ANouvelle,
                                                   bool ADeverrouiller)
{
  // Falls back on the current entity, so a caller that does not know the former one still leaves
  // nothing attached.
  ViderEntite(AAncienne ? AAncienne : FEntiteCourante);
  FEntiteCourante = ANouvelle;
  // Dropped at once: if the new banner gives no support actions, the button at the end must not
  // keep the former server's.
  FActionsAssistance = nullptr;
  if (ANouvelle)
  {
    FImageBandeau->ChargerRessource(ANouvelle->NomIcone64());
    CreerGestionMenuConfiguration(ANouvelle);
    const bool liste = FComposants.GestionServeurs && ANouvelle == FComposants.GestionServeurs->GetEntiteInstanciateurServeurs();
    IInstanciateurFrameAdminServeur* instanciateur =
        liste ? FPersonnalisation.InstanciateurBandeauListe.get() : FPersonnalisation.InstanciateurBandeauServeurs.get();
    // No instantiator was set, as when the look has not been applied yet; a default one is made
    // and kept for the next servers.
    if (!instanciateur)
    {
      if (!FPersonnalisation.InstanciateurBandeauServeurs)
        FPersonnalisation.InstanciateurBandeauServeurs = NouveauRef<TInstanciateurFrameBandeauDefaut>().get();
      instanciateur = FPersonnalisation.InstanciateurBandeauServeurs.get();
    }
    std::vector<TypeInfosMenus> menus;
    FFrameBandeau = instanciateur->InstancierBandeau(this, FMenuPrincipal.get(), ANouvelle, 0, FPersonnalisation.CouleurFond,
                                                    FPersonnalisation.LogoAssistance, FGestionMenuConfiguration.get(), menus,
                                                    FActionsAssistance);
    // The merge records the items and actions it adds in the two lists, which is how ViderEntite
    // can later remove them and nothing else.
    FusionnerMenus(*FMenuPrincipal, menus, FIndexBouclier, ConsoleElevee(), FItemsAjoutes, FActionsAjoutees);
    // The merge may have changed the top items, so the buttons are rebuilt before the actions are
    // updated.
    MajBarreMenus();
    ActualiserActionsMenu();
    if (auto* serveur = dynamic_cast<TGestionServeurAdministre*>(ANouvelle))
    {
      // The window keeps the reference to the subscriber because it needs the same object to
      // unsubscribe it.
      FAbonneLogin = NouveauRef<TAbonneLoginFenetre>(this, ANouvelle).get();
      serveur->AbonnesLogin().Abonner(FAbonneLogin.get());
      serveur->AbonnesGestion().Abonner(this);
    }
    ANouvelle->SetControleCollection(FControleCollection);
    FImageBandeau->setToolTip(QString::fromStdString(ANouvelle->GetInfoBulle()));
    if (FFrameBandeau)
    {
      // Kept hidden until its parent, its alignment and the panel's height are settled.
      FFrameBandeau->hide();
      FFrameBandeau->setParent(FPanelBandeauServeur);
      FFrameBandeau->SetAlign(alClient);
      FPanelBandeauServeur->resize(FPanelBandeauServeur->width(), FFrameBandeau->height());
      FFrameBandeau->show();
      TKVControle::AlignerControles(FPanelServeurActif);
      TKVControle::AlignerControles(FPanelBandeauServeur);
    }
    ANouvelle->Actualiser();
    ActualiserEtatServeur(ANouvelle);
    if (FControleCollection)
    {
      FControleCollection->SetCollection(ANouvelle->CollectionAffichage());
      MajMinimumFenetre();
      if (ANouvelle->CollectionAffichage()) FMinuterieCollection->start();
      // An inactive strip has no tab that could bring up a screen, so the area is filled from
      // here, with the failure page if the strip is still inactive.
      if (!FControleCollection->EstActif() && ANouvelle->CollectionAffichage())
        AfficherEcran(dynamic_cast<TAffichageAS*>(ANouvelle->CollectionAffichage()->ObjetAffichageCourant()));
    }
    if (FComposants.Verrouillage) FComposants.Verrouillage->ActualiserBouton(FBtnVerrou);
    SetCaption(ANouvelle->GetTitre());
    // Turned on at the end, when the window is ready for what a refresh reports; ViderEntite turns
    // it off first.
    ANouvelle->SetActualisationActive(true);
    // Unlocking is asked only if the caller wants it and the entity is both reachable and locked.
    if (ADeverrouiller && ANouvelle->EstAccessible() && ANouvelle->Verrouille()) ANouvelle->Deverrouiller();
  }
  else
    FPanelBandeauServeur->resize(FPanelBandeauServeur->width(), 0);
  // 5. The support button follows the banner's support.
  FBoutonAssistance->SetSource(FActionsAssistance.get());
  FBoutonAssistance->setVisible(FActionsAssistance != nullptr);
  DisposerPanelBoutons();
}

// The pointer and the natural size are cleared together: a size left behind would keep scroll bars
// for a screen that is gone.
void TFormePrincipaleAdminServeur::LibererFrameEcran()
{
  delete FFrameEcran;
  FFrameEcran = nullptr;
  FLargeurEcran = FHauteurEcran = 0;
}

void TFormePrincipaleAdminServeur::DimensionnerPanelArrondi(std::int32_t ALargeur, std::int32_t AHauteur)
{
  // The area and the scroll box's content keep one size, and the bars are worked out from it
  // afterwards; changing one without the others would cut the screen or leave useless bars.
  FSkinPanelArrondi->setGeometry(0, 0, ALargeur, AHauteur);
  FScrollBox->Contenu()->resize(ALargeur, AHauteur);
  FScrollBox->AjusterBarres();
}

void TFormePrincipaleAdminServeur::DimensionnerPanelSelonEcran()
{
  // The area fills the view the screen leaves, never smaller than the screen's natural size.
  const QSize vue = FScrollBox->VuePour(QSize(FLargeurEcran, FHauteurEcran));
  // For a screen of 800 by 600 in a view of 1000 by 500 the area becomes 1000 by 600: stretched in
  // width, scrolled in height. With no screen both sizes are 0 and the area equals the view.
  DimensionnerPanelArrondi(std::max(FLargeurEcran, vue.width()), std::max(FHauteurEcran, vue.height()));
}

// Replaces what the area shows. With an active strip it is the display's screen, or its caption
// alone when the entity is locked or nothing can build it. With an inactive one it is the current
// entity's failure page.
void TFormePrincipaleAdminServeur::AfficherEcran(TAffichageAS* AAffichage)
{
  // Read by the deferred treatments through Occupe(), which makes them wait: building a screen may
  // run the event loop, and a second change must not start inside the first. The local object
  // clears the flag on each return and on an exception.
  FOccupe = true;
  struct TFin
  {
    bool& Occupe;
    ~TFin() { Occupe = false; }
  } fin{FOccupe};
  LibererFrameEcran();
  const QSize client = FScrollBox->VuePour(QSize());
  if (FControleCollection && FControleCollection->EstActif())
  {
    FHtmlViewer->hide();
    if (!AAffichage) return;
    TEntiteAdministrable* entite = AAffichage->Entite();
    if ((entite && entite->Verrouille()) || !AAffichage->Instanciateur())
    {
      FSkinPanelArrondi->SetCaption(AAffichage->Caption());
      FSkinPanelArrondi->SetShowCaption(true);
      return;
    }
    // Hidden while the new screen is built. It is shown again only after a success, so a failure
    // leaves the area blank.
    FSkinPanelArrondi->hide();
    FSkinPanelArrondi->SetCaption(std::string());
    FSkinPanelArrondi->SetShowCaption(false);
    FSkinPanelArrondi->SetAlign(alNone);
    TKVSkinFrame* frame = nullptr;
    try
    {
      frame = AAffichage->Instanciateur()->Instancier(this);
      if (!frame) return;
      frame->setObjectName(QString());
      frame->SetName(std::string());
      // The natural size is read before the frame is aligned, since the alignment then stretches
      // it to the area.
      FLargeurEcran = frame->width();
      FHauteurEcran = frame->height();
      DimensionnerPanelSelonEcran();
      frame->setParent(FSkinPanelArrondi);
      frame->SetAlign(alClient);
      frame->setGeometry(FSkinPanelArrondi->rect());
      frame->show();
      // Stored once the frame is complete; until then the local pointer alone owns it, so the
      // handler below can delete it without leaving a stale member.
      FFrameEcran = frame;
    }
    catch (const Exception&)
    {
      // A screen that fails to build leaves the area empty.
      delete frame;
      FLargeurEcran = FHauteurEcran = 0;
      return;
    }
    FSkinPanelArrondi->show();
    return;
  }
  // The failure page of the current entity, centred.
  DimensionnerPanelArrondi(client.width(), client.height());
  FHtmlViewer->setGeometry(FSkinPanelArrondi->rect());
  FHtmlViewer->SetHTML(FEntiteCourante ? FEntiteCourante->GetMessageInaccessibilite() : std::string());
  // Half of the space left goes on each side: a page of 500 by 200 in an area of 900 by 600 lands
  // at (200, 200).
  FHtmlViewer->move((FSkinPanelArrondi->width() - FHtmlViewer->width()) / 2,
                    (FSkinPanelArrondi->height() - FHtmlViewer->height()) / 2);
  // Sent beneath its siblings, so that the lock picture and the start button stay above it.
  FHtmlViewer->lower();
  FHtmlViewer->show();
  FSkinPanelArrondi->show();
}

// Brings the strip, the lock button and the area in line with the entity's state. It is called
// both for a newly shown server and at each later change of state.
void TFormePrincipaleAdminServeur::ActualiserEtatServeur(TEntiteAdministrable* AEntite)
{
  if (!AEntite) return;
  VerifierCollection();
  if (FControleCollection) FControleCollection->setEnabled(AEntite->EstAccessible());
  // Before the picture, which is not shown for an entity without a lock button and reads that from
  // the button just updated.
  FBtnVerrou->setVisible(AEntite->EstVerrouillable());
  AfficherImageVerrouillage(FBtnVerrou->isHidden());
  if (FControleCollection && AEntite == FEntiteCourante)
  {
    TCollectionAffichage* collection = FControleCollection->Collection();
    // Three cases: an active strip with no current display is given its collection again so that
    // one gets chosen; an inactive strip shows the failure page, either with a collection or
    // without. An active strip with a display is left alone, to spare the screen in use.
    if (FControleCollection->EstActif() && collection && !collection->ObjetAffichageCourant())
      FControleCollection->SetCollection(collection);
    else if (!FControleCollection->EstActif() && collection)
      AfficherEcran(dynamic_cast<TAffichageAS*>(collection->ObjetAffichageCourant()));
    else if (!FControleCollection->EstActif() && !collection)
      AfficherEcran(nullptr);
  }
  DisposerPanelBoutons();
}

// The picture needs both the lock to be on and a lock button to undo it, hence the argument.
void TFormePrincipaleAdminServeur::AfficherImageVerrouillage(bool ASansBoutonVerrou)
{
  const bool montrer = FComposants.Verrouillage && FComposants.Verrouillage->EstVerrouille() && !ASansBoutonVerrou;
  if (montrer == FImageVerrouillage->isVisible()) return;
  FImageVerrouillage->setVisible(montrer);
  FBoutonDemarrer->setVisible(montrer && !FPersonnalisation.IdentifiantAideDemarrer.empty() &&
                              !FPersonnalisation.NomImageBoutonDemarrer.empty());
  // The margins go while the picture is shown, so that it covers the area up to its edges.
  FScrollBox->SetAlignWithMargins(!montrer);
  if (montrer)
  {
    if (!FImageVerrouillageChargee && !FPersonnalisation.NomImageVerrouillage.empty())
      FImageVerrouillage->ChargerRessource(FPersonnalisation.NomImageVerrouillage);
    // Set even when there is no picture to load, so the attempt is made once for each look
    // applied.
    FImageVerrouillageChargee = true;
    FHtmlViewer->hide();
    FSkinPanelArrondi->SetAlign(alClient);
    DisposerImageVerrouillage();
    FImageVerrouillage->raise();
    FSkinPanelArrondi->show();
    // Raised after the picture, which is opaque and would otherwise cover the button.
    FBoutonDemarrer->raise();
  }
  else
  {
    // Out of the parent's alignment again, so that the next screen can set the area's size itself.
    FSkinPanelArrondi->SetAlign(alNone);
    DimensionnerPanelArrondi(TAILLE_PANEL_ARRONDI_MASQUE, TAILLE_PANEL_ARRONDI_MASQUE);
  }
}

void TFormePrincipaleAdminServeur::DisposerImageVerrouillage()
{
  const QSize client = FScrollBox->VuePour(QSize());
  DimensionnerPanelArrondi(client.width(), client.height());
  FImageVerrouillage->setGeometry(FSkinPanelArrondi->rect());
  const int m = ScaleToDPI(20);
  // The button stands 20 scaled pixels from the lower right corner. Unscaled, a button of 120 by
  // 40 in an area of 900 by 600 goes to (760, 540).
  FBoutonDemarrer->move(FSkinPanelArrondi->width() - FBoutonDemarrer->width() - m,
                        FSkinPanelArrondi->height() - FBoutonDemarrer->height() - m);
}

void TFormePrincipaleAdminServeur::VerifierCollection()
{
  // The timer runs on the loop's next turn, so this can be called from inside a notification
  // without touching the strip there. Before DoCreate, or without a collection, there is nothing
  // to check.
  if (FMinuterieCollection && FControleCollection && FControleCollection->Collection()) FMinuterieCollection->start();
}

void TFormePrincipaleAdminServeur::SurChangementVerrouillage(bool AVerrou)
{
  VerifierCollection();
  // A lock waits until the input and the open dialogs are gone.
  if (!AVerrou || (!TSingletonGestionSaisies::SortirSiEnSaisie(true) && !FermerFenetresOuvertes(this)))
  {
    // Reached on an unlock, or on a lock that found neither an input nor a window to close. The
    // open windows are looked at only when no input had to be ended.
    AppliquerEtatVerrouillage();
    return;
  }
  if (FComposants.TraitementsDifferes)
  {
    // The callback may run after the window is gone; this pointer is then null and the callback
    // does nothing.
    QPointer<TFormePrincipaleAdminServeur> moi(this);
    FComposants.TraitementsDifferes->AjouterCallback(
        [moi] {
          if (moi) moi->AppliquerEtatVerrouillage();
        },
        false);
  }
}

// Reads the lock's state again instead of receiving it, so a deferred call applies what is true
// when it runs, not what was true when it was queued.
void TFormePrincipaleAdminServeur::AppliquerEtatVerrouillage()
{
  if (ApplicationTerminee()) return;
  AfficherImageVerrouillage(FBtnVerrou->isHidden());
  const bool verrou = FComposants.Verrouillage && FComposants.Verrouillage->EstVerrouille();
  // Locking frees the screen, so nothing of it remains under the picture. Unlocking hands the
  // strip its own collection again, since a screen has to be chosen anew.
  if (verrou)
    LibererFrameEcran();
  else if (FControleCollection && FControleCollection->Collection())
    FControleCollection->SetCollection(FControleCollection->Collection());
  if (FComposants.Verrouillage) FComposants.Verrouillage->ActualiserBouton(FBtnVerrou);
}

void TFormePrincipaleAdminServeur::CliquerBoutonVerrou()
{
  if (!FComposants.Verrouillage) return;
  if (FComposants.Verrouillage->EstVerrouille())
  {
    // The answer to the unlock may come long after the click, so the window is held weakly and its
    // component tested again.
    QPointer<TFormePrincipaleAdminServeur> moi(this);
    if (FEntiteCourante)
      FEntiteCourante->Deverrouiller([moi](bool) {
        if (moi && moi->FComposants.Verrouillage) moi->FComposants.Verrouillage->ActualiserBouton(moi->FBtnVerrou);
      });
    // Run without waiting for the answer: until the unlock succeeds the button has to show the
    // lock as it stands. The callback refreshes it once more at the end.
    FComposants.Verrouillage->ActualiserBouton(FBtnVerrou);
  }
  else
    FComposants.Verrouillage->SetVerrouille(true);
}

void TFormePrincipaleAdminServeur::DisposerPanelBoutons()
{
  if (!FPanelBoutons) return;
  // The panel takes the width its visible buttons need.
  int largeur = ScaleToDPI(10);
  // Hidden children do not count. Unscaled, two buttons of 22 and 30 pixels give 10 + 27 + 35 =
  // 72. isHidden is used so that the result is right before the window is on screen.
  for (QObject* o : FPanelBoutons->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isHidden()) largeur += w->width() + ScaleToDPI(5);
  FPanelBoutons->resize(largeur, FPanelBoutons->height());
  // The bar first, to place the panel with its new width, then the panel, to place the buttons
  // within it.
  TKVControle::AlignerControles(FBordure);
  TKVControle::AlignerControles(FPanelBoutons);
  FPanelBoutons->update();
  OrdonnerChaineTab();
}

void TFormePrincipaleAdminServeur::OrdonnerChaineTab()
{
  if (!FPanelBoutons || !FMainToolBar) return;
  // Read from the top: the menu bar's buttons, then those at its right (lock, support), then
  // the tabs and the screen.
  QWidget* precedent = nullptr;
  // The focus chain is a ring, so the walk ends on coming back to the window. The last bar widget
  // met that accepts Tab is the one the panel's buttons are chained to.
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
    if (FMainToolBar->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->isHidden()) precedent = w;
  std::vector<QWidget*> boutons;
  for (QObject* o : FPanelBoutons->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isHidden() && (w->focusPolicy() & Qt::TabFocus)) boutons.push_back(w);
  // Sorted by position because the children come in order of creation, which is not that of the
  // screen.
  std::stable_sort(boutons.begin(), boutons.end(), [](QWidget* A, QWidget* B) { return A->x() < B->x(); });
  for (QWidget* b : boutons)
  {
    // Each button is put right after the one before it. With no usable button in the bar, the
    // first one keeps its place in the chain.
    if (precedent) QWidget::setTabOrder(precedent, b);
    precedent = b;
  }
}

// --- Menus ---

void TFormePrincipaleAdminServeur::MajBarreMenus()
{
  // The main menu's top items as the tool bar's buttons, each opening its menu at once.
  FMainToolBar->clear();
  for (std::int32_t i = 0; i < FMenuPrincipal->Count(); ++i)
  {
    TKVMenuItem* item = FMenuPrincipal->Items(i);
    FMainToolBar->addAction(item);
    // The widget made for an action is not bound to be a tool button, hence the test before the
    // popup mode is set.
    if (auto* bouton = qobject_cast<QToolButton*>(FMainToolBar->widgetForAction(item)))
      bouton->setPopupMode(QToolButton::InstantPopup);
  }
  TKVControle::AlignerControles(FBordure);
  // The bar's buttons are new after the rebuild, so the Tab order has to be set again.
  OrdonnerChaineTab();
}

void TFormePrincipaleAdminServeur::ActualiserActionsMenu()
{
  // The actions first, then the items: the tree has to reflect captions and visibilities that are
  // already up to date.
  FActionsMainMenu.UpdateActions();
  MenusActions::ActualiserArbre(FMenuPrincipal.get());
}

void TFormePrincipaleAdminServeur::OptionsDebugServeur()
{
  auto* serveur = dynamic_cast<TGestionServeurAdministre*>(FEntiteCourante);
  if (!serveur || !serveur->EstAccessible()) return;
  // Held until the unlock answers, as the user may have left this server by then.
  TRef<TGestionServeurAdministre> garde(serveur);
  serveur->Deverrouiller([garde](bool ADeverrouille) {
    if (!ADeverrouille) return;
    std::shared_ptr<TGestionOptionsDynamiques> options = garde->CreerGestionOptionsDynamiques();
    if (options) TGestionOptionsDynamiques::ChargerOptionsServeur(options);
  });
}

void TFormePrincipaleAdminServeur::ExplorerOptionsDebugServeur()
{
  const std::string chemin = FComposants.GestionServeurs ? FComposants.GestionServeurs->GetCheminExecutableCompatible()
                                                         : std::string();
  OuvrirAvecShell(::DossierInterneApplication(chemin), "explore");
}

void TFormePrincipaleAdminServeur::DeclencherExceptionServeur()
{
  auto* serveur = dynamic_cast<TGestionServeurAdministre*>(FEntiteCourante);
  if (!serveur) return;
  TRef<TGestionServeurAdministre> garde(serveur);
  serveur->Deverrouiller([garde](bool ADeverrouille) {
    // A refused unlock ends it here, and so does a server that does not offer this service.
    if (!ADeverrouille || !garde->Etat().ServiceOffert(IServiceAdministrationApplicatifServeur::IID)) return;
    // A test command: whatever the server answers is of no interest.
    garde->Etat()
        .Appeler<IServiceAdministrationApplicatifServeur>(TypeSujetServeur::Entite,
                                                          &IServiceAdministrationApplicatifServeur::GenererException)
        .Puis(nullptr);
  });
}

// Handles a click on the failure page. An identifier that begins with the start prefix launches a
// local service; any other is taken for a remote server, whose address is then edited.
void TFormePrincipaleAdminServeur::AvantNavigationHtml(const std::string& AIdentifiant)
{
  // A local server's "Démarrer": its service action, as the banner's button runs it.
  if (AIdentifiant.rfind(PREFIXE_LIEN_DEMARRAGE_SERVEUR, 0) == 0)
  {
    // What follows the prefix is the server's identifier. The action is left alone if the service
    // has started since the page was made.
    if (TGestionServeurAdministreSignale* s =
            TrouverServeur(AIdentifiant.substr(std::string(PREFIXE_LIEN_DEMARRAGE_SERVEUR).size())))
      if (TAction* action = s->ActionServiceWindows(); action && !s->ServiceWindowsDemarre())
      {
        // The visibility and the enabled state are brought up to date before they are read, as
        // they may date from an earlier state of the service.
        action->Update();
        if (action->Visible() && action->Enabled()) action->Execute();
      }
    return;
  }
  // The failure page's link names a remote server: its address is corrected in place.
  IListeServeursAdministresADistance* liste = FComposants.ListeADistance.get();
  if (!liste || AIdentifiant.empty()) return;
  TypeServeurAdministreADistance serveur;
  try
  {
    serveur = liste->GetServeur(AIdentifiant);
  }
  catch (const Exception&)
  {
    // A page older than the list: the server it names is gone.
    return;
  }
  TypeParametresRechercheUDP parametres;
  TypeProduitKovalin genre = PKV_NONASSIGNE;
  // The search is not offered, so the zeros that would narrow it play no part. The dialog writes
  // to the local copy, and the list is changed only after OK, under the identifier the link gave.
  if (!TFicheSaisieConnexionClient::Modifier(FComposants.Information.get(), TypeParametresRechercheUDP(), parametres,
                                             false, 0, 0, 0, liste->GetPortsInterdits(), serveur.AdresseServeur,
                                             serveur.PortServeur, serveur.Nom, genre))
    return;
  liste->ModifierServeur(AIdentifiant, serveur);
}

// --- Deferred treatments ---

namespace
{
std::uint8_t EtatChangement(bool AApplicationTerminee, TFormePrincipaleAdminServeur* AForme)
{
  // The order counts: the window is tested before it is asked whether it is busy. A treatment is
  // given up when the application ends or the window is gone.
  if (AApplicationTerminee || !AForme) return ETD_Abandonner;
  // The first test also ends the input it finds, so the treatment waits this time and can pass at
  // a later one.
  if (TSingletonGestionSaisies::SortirSiEnSaisie(false) || AForme->Occupe()) return ETD_Attendre;
  return ETD_Pret;
}
}  // namespace

// The display must not be null, since its entity is read here for the base class.
TTraitementDiffereChangementAffichage::TTraitementDiffereChangementAffichage(TAffichageAS* AAffichage,
                                                                             TFormePrincipaleAdminServeur* AForme)
    : TTraitementDiffereAbonneEntiteAdministrable(AAffichage->Entite()), FAffichage(AAffichage), FForme(AForme)
{
}

std::uint8_t TTraitementDiffereChangementAffichage::GetEtat(bool AApplicationTerminee)
{
  // The base class decides first; its answer stands unless it is ready, and only then is the
  // window asked.
  const std::uint8_t base = TTraitementDiffereAbonneEntiteAdministrable::GetEtat(AApplicationTerminee);
  if (base != ETD_Pret) return base;
  return EtatChangement(AApplicationTerminee, FForme.data());
}

void TTraitementDiffereChangementAffichage::ExecuterSurEntite()
{
  if (!FForme) return;
  // Reachability is tested at execution, as it may have changed while the treatment was waiting. A
  // null display then replaces the screen that can no longer work.
  if (Entite() && !Entite()->EstAccessible())
    FForme->AfficherEcran(nullptr);
  else
    FForme->AfficherEcran(FAffichage);
}

TTraitementDiffereChangementServeurAdministre::TTraitementDiffereChangementServeurAdministre(
    TGestionServeurAdministre* AServeur, TFormePrincipaleAdminServeur* AForme, IGestionServeursAdministres* AGestion)
    : FServeur(AServeur), FForme(AForme), FGestion(AGestion)
{
}

std::uint8_t TTraitementDiffereChangementServeurAdministre::GetEtat(bool AApplicationTerminee)
{
  return EtatChangement(AApplicationTerminee, FForme.data());
}

void TTraitementDiffereChangementServeurAdministre::Executer()
{
  if (!FForme || !FGestion) return;
  // The switch is announced to the manager's subscribers, not made on the window directly; the
  // window is one of them and shows the server from that call.
  TRef<IAbonneGestionServeursAdministres> abonnes = Supports<IAbonneGestionServeursAdministres>(FGestion->GetAbonnes()->GetDeclencheur());
  // The former entity is read now, not when the switch was queued, so two switches in a row chain
  // correctly. No unlock is asked here because it is queued just below, after the change.
  if (abonnes) abonnes->SurChangementServeurActif(FForme->EntiteCourante(), FServeur.get(), false);
  if (IGestionTraitementDiffere* t = FForme->TraitementsDifferes())
    t->AjouterTraitement(NouveauRef<TTraitementDiffereDeverrouillerGestionServeurAdministre>(FServeur.get()).get(), true);
}

TTraitementDifferePassageALEtatEteint::TTraitementDifferePassageALEtatEteint(TGestionServeurAdministre* AServeur,
                                                                             TFormePrincipaleAdminServeur* AForme)
    : TTraitementDiffereApresSortieSaisieEtFermetureFiches(AForme), FServeur(AServeur), FForme(AForme)
{
}

// Shares the window's usual refresh; it differs in when it runs, and is skipped if the application
// is ending or the window is gone.
void TTraitementDifferePassageALEtatEteint::Executer()
{
  if (!ApplicationTerminee() && FForme) FForme->ActualiserEtatServeur(FServeur.get());
}

// Carries a fixed identifier so that the window can find out whether such a refresh is pending.
// The server is known by its identifier, so no pointer to one that may go is kept.
TTraitementDiffereActualisationBarre::TTraitementDiffereActualisationBarre(const std::string& AIdentifiant,
                                                                           TBarreServeursAdministrables* ABarre)
    : TTraitementDiffere(TFormePrincipaleAdminServeur::ID_TRAITEMENT_ACTUALISATION_BARRE), FIdentifiant(AIdentifiant),
      FBarre(ABarre)
{
}

std::uint8_t TTraitementDiffereActualisationBarre::GetEtat(bool AApplicationTerminee)
{
  return AApplicationTerminee ? ETD_Abandonner : ETD_Pret;
}

void TTraitementDiffereActualisationBarre::Executer()
{
  // The bar can be destroyed before the treatment runs; the pointer is then null. The cast is
  // sound because the constructor accepts no other type.
  if (auto* barre = static_cast<TBarreServeursAdministrables*>(FBarre.data())) barre->ActualiserServeur(FIdentifiant);
}
