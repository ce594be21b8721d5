/*
 * Builds the screen on which an administered server's secondary connection is chosen: a title bar
 * with the connection button, above the address, port and network search entry. The base class
 * lays out the controls, subscribes to the entity and routes input, while the derived class
 * supplies the texts, hands entries to the entity's connection object and refreshes the display
 * from it. Construction has two stages: the derived constructor must find its connection object
 * before it calls ApresInitialisationSkin, which sets the texts and runs the first refresh. The
 * instantiator keeps the entity and the search parameters until a frame is wanted.
 */
#include "console/servers/FrameASChoixServeur.h"

#include <QFont>

#include "console/servers/Frame_ConnexionServeurAvecDecouverte.h"
#include "console/servers/GestionASConnexionServeurSecondaire.h"
#include "console/servers/EtatServeurAdministre.h"
#include "console/servers/GestionServeurAdministre.h"
#include "console/servers/OccupationEcran.h"
#include "console/shell/interfaces/ListeActions.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "console/ui/panels/KVSkinPanel.h"

KV_CLASSE_IMPL(TFrameASChoixServeur)
KV_CLASSE_IMPL(TFrameASChoixServeurDonnees)
KV_CLASSE_IMPL(TInstanciateurChoixServeurAS)

namespace frame_as_choix_serveur
{
// After an entry or a search the relay's screens follow for four seconds.
constexpr std::int64_t DUREE_SUIVI_MS = 4000;
// With a follow of 4000 ms, this period leaves room for about ten refreshes (4000 / 400).
constexpr std::int64_t PERIODE_SUIVI_MS = 400;
// Gap in pixels before DPI scaling between the search label and its button.
constexpr std::int32_t MARGE_RECHERCHE = 6;
}  // namespace frame_as_choix_serveur
using namespace frame_as_choix_serveur;

// AEntite may be null: the controls are still built, but the button has no action to run and no
// subscription is made. Texts and values are not set here, because they come from overrides that
// cannot be reached until the derived part exists.
TFrameASChoixServeur::TFrameASChoixServeur(QWidget* AOwner, TGestionServeurAdministre* AEntite,
                                           std::int32_t ANombreNumerosVersion, std::int32_t AProduits,
                                           std::int32_t AApplications, bool AAvecNomBase,
                                           const std::string& ATitreRecherche, const std::string& AConsigneRecherche)
    : TKVSkinFrame(AOwner), FEntite(AEntite)
{
  SetName("FrameASChoixServeur");
  FPanelTitreChoixServeur = new TKVPanelTitre(this);
  FPanelTitreChoixServeur->SetName("PanelTitreChoixServeur");
  FPanelTitreChoixServeur->SetAlign(alTop);
  FPanelTitreChoixServeur->resize(FPanelTitreChoixServeur->width(), ScaleToDPI(30));
  FBtnDeconnecter = new TKVButton(FPanelTitreChoixServeur);
  FBtnDeconnecter->SetName("BtnDeconnecter");
  FBtnDeconnecter->SetAlign(alRight);
  FBtnDeconnecter->SetAlignWithMargins(true);
  FBtnDeconnecter->SetMargins(TMargins{4, 3, 4, 3});
  FBtnDeconnecter->resize(ScaleToDPI(130), FBtnDeconnecter->height());
  // The action is looked up at each click, not captured, so the button follows whatever the entity
  // then offers. The refresh after it brings the caption and state up to date at once.
  connect(FBtnDeconnecter, &QPushButton::clicked, this, [this] {
    if (TAction* action = FEntite ? FEntite->ActionPrincipale() : nullptr) action->Execute();
    Actualiser();
  });

  FPanelParametreConnexionServeur = new TKVSkinPanel(this);
  FPanelParametreConnexionServeur->SetName("PanelParametreConnexionServeur");
  FPanelParametreConnexionServeur->SetAlign(alClient);
  FLabelAccesDirect = new TKVLabel(FPanelParametreConnexionServeur);
  FLabelAccesDirect->SetName("LabelAccesDirect");
  FLabelAccesDirect->SetAlign(alTop);
  FLabelAccesDirect->SetAlignWithMargins(true);
  FLabelAccesDirect->SetMargins(TMargins{8, 8, 8, 4});
  // font() gives a read-only reference, so bold is set on a copy, which is then handed back to the
  // label.
  QFont gras = FLabelAccesDirect->font();
  gras.setBold(true);
  FLabelAccesDirect->setFont(gras);
  FPnlConfigurationControleur = new TKVSkinPanel(FPanelParametreConnexionServeur);
  FPnlConfigurationControleur->SetName("pnlConfigurationControleur");
  // Below the label: top-aligned controls keep the order of their places.
  FLabelAccesDirect->move(0, 0);
  FPnlConfigurationControleur->move(0, ScaleToDPI(40));
  FPnlConfigurationControleur->SetAlign(alTop);
  FPnlConfigurationControleur->SetAlignWithMargins(true);
  FPnlConfigurationControleur->SetMargins(TMargins{8, 0, 8, 0});

  FFrameConnexion = new TFrame_ConnexionServeurAvecDecouverte(FPnlConfigurationControleur);
  FFrameConnexion->SetName("FrameConnexion");
  FFrameConnexion->ActiverRechercheUDP(ANombreNumerosVersion, AProduits, AApplications, AAvecNomBase, ATitreRecherche,
                                       AConsigneRecherche);
  // These callbacks reach the derived class's handlers through this, so they must not fire before
  // the derived constructor has run.
  FFrameConnexion->SetSurSaisieAdresse([this](const std::string& AAdresse) { SurAdresseSaisie(AAdresse); });
  FFrameConnexion->SetSurSaisiePort([this](std::uint16_t APort) { SurPortSaisi(APort); });
  FFrameConnexion->SetSurApresSaisiePort([this] { SurApresSaisiePort(); });
  FFrameConnexion->SetSurFinSaisie([this] { DemanderActualisation(); });
  FFrameConnexion->SetAlign(alClient);
  // The panel takes the entry frame's height but at least 90 scaled pixels: without scaling, a
  // frame of 70 gives 90 and one of 120 stays 120.
  FPnlConfigurationControleur->resize(FPnlConfigurationControleur->width(),
                                      std::max(FFrameConnexion->height(), ScaleToDPI(90)));

  if (FEntite)
  {
    FEntite->AbonnerActualisable(this, false);
    // Remembered so that the destructor withdraws only a subscription that was really made.
    FAbonne = true;
    // Busy while the link's calls are in flight; what the relay answers shows when it lands.
    new TOccupationEcran(this, &FEntite->Etat(), {TypeSujetServeur::Lien}, [this] { Actualiser(); });
  }
}

TFrameASChoixServeur::~TFrameASChoixServeur()
{
  // Must mirror the subscription, with the same second argument; otherwise the entity would be
  // left with a subscriber that no longer exists.
  if (FAbonne && FEntite) FEntite->DesabonnerActualisable(this, false);
}

// To be called once, at the end of a derived constructor. The order matters: the label is measured
// only after its caption is set, and the button is then placed from that width. A label at x 10
// and 100 wide puts the button at 116 without scaling; its vertical position is kept.
void TFrameASChoixServeur::ApresInitialisationSkin()
{
  InitialiserTextes();
  TKVLabel* label = FFrameConnexion->LabelRechercheUDP();
  TKVFlatBoutonImage* bouton = FFrameConnexion->BtnRechercheUDP();
  label->adjustSize();
  bouton->move(label->x() + label->width() + ScaleToDPI(MARGE_RECHERCHE), bouton->y());
  Actualiser();
}

// Runs when an entry ends. Without an entity there is nothing to follow.
void TFrameASChoixServeur::DemanderActualisation()
{
  if (FEntite) FEntite->ActualiserPendant(DUREE_SUIVI_MS, PERIODE_SUIVI_MS);
}

void TFrameASChoixServeur::SurApresSaisiePort()
{
  // A hidden button cannot take the focus, so the frame itself takes it then.
  if (FBtnDeconnecter->isVisible())
    FBtnDeconnecter->setFocus();
  else
    setFocus();
}

// ---------------------------------------------------------------------------

TFrameASChoixServeurDonnees::TFrameASChoixServeurDonnees(QWidget* AOwner, TGestionServeurAdministre* AEntite,
                                                         std::int32_t AParam1, std::int32_t AParam2,
                                                         std::int32_t AParam3)
    : TFrameASChoixServeur(AOwner, AEntite, AParam1, AParam2, AParam3, true, std::string(), std::string())
{
  SetName("FrameASChoixServeurDonnees");
  // FGestion stays empty when there is no entity or when it holds no secondary connection object.
  // So wherever FGestion is set, Entite() is not null, which Actualiser relies on.
  if (AEntite)
    if (auto* gestion = AEntite->GetObjet<TGestionASConnexionServeurSecondaire>())
      FGestion = TRef<IGestionConnexionServeur>(gestion);
  // Comes last because the first refresh already reads FGestion; called earlier, it would show an
  // empty, locked entry.
  ApresInitialisationSkin();
}

TFrameASChoixServeurDonnees::~TFrameASChoixServeurDonnees() = default;

void TFrameASChoixServeurDonnees::InitialiserTextes()
{
  FrameConnexion()->LabelAdresseIP()->SetCaption(LoadResString(FrameASChoixServeur_RS_AdresseIP));
  FrameConnexion()->LabelPortTCP()->SetCaption(LoadResString(FrameASChoixServeur_RS_PortTCP));
  FrameConnexion()->LabelRechercheUDP()->SetCaption(LoadResString(FrameASChoixServeur_RS_RechercheUDP));
  PanelTitreChoixServeur()->SetCaption(LoadResString(FrameASChoixServeur_RS_ChoixServeur));
  LabelAccesDirect()->SetCaption(LoadResString(FrameASChoixServeur_RS_AccesDirect));
}

// Each address entered goes straight to the connection object, and is dropped when there is none.
void TFrameASChoixServeurDonnees::SurAdresseSaisie(const std::string& AAdresse)
{
  if (FGestion) FGestion->SetAdresseIp(AAdresse);
}

void TFrameASChoixServeurDonnees::SurPortSaisi(std::uint16_t APort)
{
  if (FGestion) FGestion->SetPortTcp(APort);
}

void TFrameASChoixServeurDonnees::Actualiser()
{
  // The connection action's caption and state, as a button bound to it shows them.
  if (TAction* action = Entite() ? Entite()->ActionPrincipale() : nullptr)
  {
    // Update comes first, so that the caption and the two flags read below are current. When the
    // entity has no main action, the button keeps its previous look.
    action->Update();
    BtnDeconnecter()->SetCaption(action->Caption());
    BtnDeconnecter()->setEnabled(action->Enabled());
    BtnDeconnecter()->setVisible(action->Visible());
  }
  if (!FGestion)
  {
    // No connection object: the entry is shown blank, with port 0, and locked.
    FrameConnexion()->Initialiser(std::string(), 0, false);
    return;
  }
  // Editable only while the link to the main server is down, neither active nor retrying.
  const auto* gestion = dynamic_cast<TGestionASConnexionServeurSecondaire*>(FGestion.get());
  // The constructor fills FGestion only from this very type, so the cast back succeeds; filling it
  // with another implementation would break this line.
  const TypeInfosEtatConnexionServeur& etat = gestion->EtatConnexion();
  // The entity must also be connected. For example, a connected entity whose link is inactive but
  // reconnecting by itself still gives a locked entry.
  const bool modifiable = Entite()->EstConnecte() && !etat.Actif && !etat.ReconnexionAutomatique;
  FrameConnexion()->Initialiser(FGestion->GetAdresseIp(), FGestion->GetPortTcp(), modifiable);
}

// ---------------------------------------------------------------------------

TInstanciateurChoixServeurAS::TInstanciateurChoixServeurAS(TEntiteAdministrable* AEntite, std::int32_t AParam1,
                                                           std::int32_t AParam2, std::int32_t AParam3)
    : TInstanciateurFrameAS(AEntite), FParam1(AParam1), FParam2(AParam2), FParam3(AParam3)
{
}

// An entity of another kind casts to null, and the frame then opens blank and locked. The three
// parameters pass in order as the number of version numbers, the products and the applications for
// the network search.
TKVSkinFrame* TInstanciateurChoixServeurAS::Instancier(QWidget* AOwner)
{
  return new TFrameASChoixServeurDonnees(AOwner, dynamic_cast<TGestionServeurAdministre*>(Entite()), FParam1, FParam2,
                                         FParam3);
}
