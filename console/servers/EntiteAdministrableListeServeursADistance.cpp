/*
 * Presents the list of remotely administered servers as one more entity of the console, with a
 * single tab and a banner of its own. The entity passes itself, its default port and its texts to
 * the instanciator given to that tab. A second instanciator builds the banner, binds it to the
 * entity, puts an update action into the configuration menu and hands back the support actions.
 * The captions of the tab and of the banner both fall back to a resource string when the given
 * text is empty.
 */
#include "console/servers/EntiteAdministrableListeServeursADistance.h"

#include <QEvent>

#include "console/lists/composites/KVControleCollectionAffichage.h"
#include "console/servers/ActionsAssistanceAdminServeur.h"
#include "console/servers/AffichageAS.h"
#include "console/servers/FrameASListeServeursADistance.h"
#include "console/servers/FrameConfigMaj.h"
#include "console/shell/GestionMenuConfiguration.h"
#include "console/shell/I_VerrouillageAdministration.h"
#include "console/shell/interfaces/I_FournisseurActionsAssistance.h"
#include "console/shell/interfaces/ListeActions.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/core/DictionnaireExtensions.h"

KV_CLASSE_IMPL(TEntiteAdministrableListeServeursADistance)
KV_CLASSE_IMPL(TFrameBandeauListeServeursADistance)
KV_CLASSE_IMPL(TInstanciateurFrameBandeauListeServeursADistance)

namespace
{
// Height before scaling; the banner passes it through ScaleToDPI and uses the result as size,
// minimum and maximum, so a layout can neither stretch nor squeeze it.
constexpr std::int32_t HAUTEUR_BANDEAU_LISTE = 60;
}  // namespace

TEntiteAdministrableListeServeursADistance::TEntiteAdministrableListeServeursADistance(
    IVerrouillageAdministrationAuthentification* AVerrouillage, IGestionTraitementDiffere* ATraitementsDifferes,
    std::string ANom, std::string ALibelleOnglet, std::string ANomIcone, std::string ANomIcone64,
    IListeServeursAdministresADistance* AListeServeurs, std::uint16_t APortParDefaut, std::string ATitreListe,
    std::string ALibelleCreation)
    : TEntiteAdministrable(AVerrouillage, ATraitementsDifferes, std::move(ANomIcone), std::move(ANomIcone64)),
      FListeServeurs(AListeServeurs),
      FLibelleOnglet(std::move(ALibelleOnglet)),
      FPortParDefaut(APortParDefaut),
      FTitreListe(std::move(ATitreListe)),
      FLibelleCreation(std::move(ALibelleCreation))
{
  // Both lookups are optional. Without the first extension the setter is simply not called, and
  // the result of the second is ignored, so users of DossierSpecial() must expect null.
  TRef<IInformationApplication> information;
  if (TSingletonDictionnaireExtensions::TryGetExtension(information)) SetInformationApplicationServeur(information.get());
  TSingletonDictionnaireExtensions::TryGetExtension(FDossierSpecial);
  SetEstLocal(true);
  SetNomDescriptif(std::move(ANom), {});
}

TEntiteAdministrableListeServeursADistance::~TEntiteAdministrableListeServeursADistance() = default;

// Builds a new collection at each call and gives it to the caller. The tab is attached to the
// collection through its first constructor argument, which is why it is created with a plain new
// and not deleted here.
std::unique_ptr<TCollectionAffichage> TEntiteAdministrableListeServeursADistance::CreerCollectionAffichage()
{
  auto collection = std::make_unique<TCollectionAffichage>();
  auto* onglet = new TOngletAS(collection.get(), ONGLET_LISTE_SERVEURS_A_DISTANCE, this);
  // The fallback is chosen here and not in the constructor, so FLibelleOnglet stays empty when no
  // caption was given.
  onglet->SetCaption(FLibelleOnglet.empty() ? LoadResString(EntiteListeServeursADistance_RS_ListeDesServeurs)
                                            : FLibelleOnglet);
  onglet->ChargerImages("ConsoleListeServeur");
  // The reference to the instanciator is a temporary that ends with this statement; the entity
  // keeps none of its own.
  onglet->SetInstanciateur(
      NouveauRef<TInstanciateurFrameASListeServeursADistance>(this, FPortParDefaut, FTitreListe, FLibelleCreation).get());
  return collection;
}

// Changes the inherited internal state only. Deverrouiller does not go through here: it acts on
// the lock object returned by Verrouillage().
void TEntiteAdministrableListeServeursADistance::Verrouiller(bool AVerrouiller) { SetVerrouilleInterne(AVerrouiller); }

// Appends the mode to the inherited title: a title "Paris" becomes "Paris - Administration à
// distance" with the default resource text.
std::string TEntiteAdministrableListeServeursADistance::GetTitre()
{
  return TEntiteAdministrable::GetTitre() + " - " + LoadResString(EntiteListeServeursADistance_RS_AdministrationADistance);
}

// Works synchronously: the lock object, if there is one, is released first, then ASuite receives
// true before this method returns. An empty ASuite is skipped.
void TEntiteAdministrableListeServeursADistance::Deverrouiller(std::function<void(bool)> ASuite)
{
  if (IVerrouillageAdministrationAuthentification* verrou = Verrouillage()) verrou->SetVerrouille(false);
  if (ASuite) ASuite(true);
}

// ---------------------------------------------------------------------------

TFrameBandeauListeServeursADistance::TFrameBandeauListeServeursADistance(QWidget* AOwner, std::int32_t,
                                                                         TColor ACouleur, const std::string& ALibelle)
    : TKVSkinFrame(AOwner)
{
  SetName("FrameBandeauListeServeursADistance");
  SetColor(ACouleur);
  resize(width(), ScaleToDPI(HAUTEUR_BANDEAU_LISTE));
  setMinimumHeight(ScaleToDPI(HAUTEUR_BANDEAU_LISTE));
  setMaximumHeight(ScaleToDPI(HAUTEUR_BANDEAU_LISTE));
  // The label is a child of the panel and the panel a child of the banner, so Qt's parent
  // ownership ends both with the banner; the raw member pointers must not be deleted.
  FPanelEtat = new TKVSkinPanel(this);
  FPanelEtat->SetName("PanelEtat");
  FPanelEtat->SetAlign(alClient);
  FLabel = new TKVLabel(FPanelEtat);
  FLabel->SetName("LabelGestionDesPlannings");
  FLabel->SetAlign(alClient);
  FLabel->SetAlignWithMargins(true);
  FLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  FLabel->setText(QString::fromStdString(ALibelle.empty() ? LoadResString(FrameBandeauListeServeursADistance_RS_Titre)
                                                          : ALibelle));
  // The font is described once here and applied by AppliquerPolice, so changeEvent can put the
  // same values back without repeating them.
  FLabel->Font().SetSize(18);
  FLabel->Font().SetStyle(fsBold);
  AppliquerPolice();
}

TFrameBandeauListeServeursADistance::~TFrameBandeauListeServeursADistance() = default;

// Destroys the action held before, if any. Since the menu receives a raw pointer to the action,
// set it before AjouterAction and do not replace it while the menu still uses it.
void TFrameBandeauListeServeursADistance::SetActionMiseAJour(std::unique_ptr<TAction> AAction)
{
  FActionMiseAJour = std::move(AAction);
}

void TFrameBandeauListeServeursADistance::AppliquerPolice() { FLabel->AppliquerFont(); }

// The base class handles the event first, so the font is put back after whatever it did. Applying
// a font can raise events of its own, but they are not ParentChange and so do not loop here.
void TFrameBandeauListeServeursADistance::changeEvent(QEvent* AEvenement)
{
  TKVSkinFrame::changeEvent(AEvenement);
  // The window's style sheet gives the label back its first font when the banner moves in.
  if (AEvenement->type() == QEvent::ParentChange) AppliquerPolice();
}

// ---------------------------------------------------------------------------

TInstanciateurFrameBandeauListeServeursADistance::TInstanciateurFrameBandeauListeServeursADistance(
    std::function<void()> AAPropos, std::string ALibelle)
    : TObjetInterfacable(true), FAPropos(std::move(AAPropos)), FLibelle(std::move(ALibelle))
{
}

// The caption comes from FLibelle, while ATexte goes only to the support actions. AMenus and
// AActionsAssistance are outputs: whatever the caller had in them is replaced.
TKVSkinFrame* TInstanciateurFrameBandeauListeServeursADistance::InstancierBandeau(
    QWidget* AOwner, TKVMenuItem*, TEntiteAdministrable* AEntite, std::int32_t ASkinData, TColor ACouleur,
    const std::string& ATexte, TGestionMenuConfiguration* AMenuConfiguration, std::vector<TypeInfosMenus>& AMenus,
    TRef<IFournisseurActionsAssistance>& AActionsAssistance)
{
  auto* bandeau = new TFrameBandeauListeServeursADistance(AOwner, ASkinData, ACouleur, FLibelle);
  // An entity of another class gives null here, and Entite() then returns null.
  bandeau->Lier(dynamic_cast<TEntiteAdministrableListeServeursADistance*>(AEntite));
  AMenus = bandeau->GetMenus();
  if (AMenuConfiguration)
  {
    // The banner must own the action before the menu gets its address. Without a configuration
    // menu this whole block is skipped: the banner has no update action and the about callback is
    // not installed.
    bandeau->SetActionMiseAJour(std::make_unique<TAction_MiseAJour>());
    AMenuConfiguration->AjouterAction(SecteurAPropos, bandeau->ActionMiseAJour(), aLaSuite);
    if (TAction* apropos = AMenuConfiguration->Action_APropos())
    {
      // The callback is copied into the lambda, which captures neither this instanciator nor the
      // banner, so the menu action can outlive both. With an empty callback the action does
      // nothing.
      std::function<void()> rappel = FAPropos;
      apropos->SetOnExecute([rappel](TAction*) {
        if (rappel) rappel();
      });
    }
  }
  AActionsAssistance = NouveauRef<TFournisseurActionsAssistanceListeServeursADistance>(AEntite, ATexte);
  return bandeau;
}
