/*
 * Paints a relay's condition in a band of fixed height and keeps its single button in step with
 * that condition. Relay notifications pass through LierBouton, which picks the action, then
 * Actualiser, which rewrites the texts, and last AfficherBouton and Disposer, which dress the
 * button and place the children around it. A change of state may also move the tab strip. The band
 * borrows the relay and its actions, so both must outlive it; Lier has to come before GetMenus and
 * LierAPropos, which read the bound relay. The instantiator at the end applies that order.
 */
#include "console/servers/FrameBandeauZororo.h"

#include <QFontMetrics>
#include <QResizeEvent>

#include <unistd.h>

#include "console/lists/composites/KVControleCollectionAffichage.h"
#include "console/servers/EtatServeurAdministre.h"
#include "console/servers/GestionASConnexionServeurSecondaire.h"
#include "console/servers/OccupationEcran.h"
#include "console/servers/GestionASPublicationZororo.h"
#include "console/servers/GestionServeurAdministreZororo.h"
#include "console/shell/FicheAProposDe.h"
#include "console/shell/GestionMenuConfiguration.h"
#include "console/servers/ActionsAssistanceAdminServeur.h"
#include "console/shell/interfaces/I_FournisseurActionsAssistance.h"
#include "console/shell/interfaces/ListeActions.h"
#include "console/ui/controls/KVGaugeInfinie.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/menus/GroupesOngletsAffichages.h"
#include "console/ui/panels/KVIconeBouclier.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "framework/core/DictionnaireExtensions.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/CouleursQt.h"
#include "platform/gui/Graphiques.h"

KV_CLASSE_IMPL(TFrameBandeauZororo)
KV_CLASSE_IMPL(TFrameBandeauPonteral)
KV_CLASSE_IMPL(TInstanciateurFrameBandeauPonteral)

namespace
{
// The upper panel's share of the band at 96 DPI; Disposer gives the lower panel the rest, 100 - 60
// = 40.
constexpr std::int32_t HAUTEUR_PANEL_ETAT = 60;
constexpr std::int32_t MARGE_BOUTON = 5;

// Returned by reference so that one setter can replace the check for the whole program; being
// local, it is built at its first use, whatever the order of static initialisation.
std::function<bool()>& ConsoleEleveeFn()
{
  static std::function<bool()> s_elevee;
  return s_elevee;
}

// With no check set, the process counts as elevated when its effective user is root (id 0).
bool ConsoleEleveeBandeau() { return ConsoleEleveeFn() ? ConsoleEleveeFn()() : ::geteuid() == 0; }

// Falls back on the grey set when no skin service is registered, so a band can be built without
// one.
TColor CouleurFonceeSkin(std::int32_t ASkinData)
{
  TRef<IGestionSkin> skin;
  if (TSingletonDictionnaireExtensions::TryGetExtension(skin) && skin) return skin->GetJeuxCouleursSkinData(ASkinData).CouleurFoncee;
  return JeuCouleursGris.CouleurFoncee;
}
}  // namespace

// Applies to the whole program, and is read the next time LierBouton falls on the service action.
// An empty function brings back the test on the effective user.
void TFrameBandeauZororo::DefinirConsoleElevee(std::function<bool()> AElevee) { ConsoleEleveeFn() = std::move(AElevee); }

// Builds the band with no relay: button, gauge and connection text start hidden, and nothing is
// offered until Lier. The children belong to their Qt parents and go with the band.
TFrameBandeauZororo::TFrameBandeauZororo(QWidget* AOwner, std::int32_t ASkinData, TColor ACouleur) : TKVSkinFrame(AOwner)
{
  SetName("FrameBandeauZororo");
  SetColor(ACouleur);
  // Designed at 96 DPI: the band grows with the screen's resolution like its texts.
  resize(width(), ScaleToDPI(HAUTEUR_BANDEAU_ZORORO));
  // Equal minimum and maximum lock the height, so a layout can change the width alone.
  setMinimumHeight(ScaleToDPI(HAUTEUR_BANDEAU_ZORORO));
  setMaximumHeight(ScaleToDPI(HAUTEUR_BANDEAU_ZORORO));

  FPanelEtat = new TKVSkinPanel(this);
  FPanelEtat->SetName("PanelEtat");
  FLabelEtat = new TKVLabel(FPanelEtat);
  FLabelEtat->SetName("LabelEtat");
  FLabelEtat->Font().SetSize(24);
  FLabelEtat->Font().SetStyle(fsBold);
  FLabelEtat->Font().SetColor(CouleurFonceeSkin(ASkinData));
  FLabelCnxEnCours = new TKVLabel(FPanelEtat);
  FLabelCnxEnCours->SetName("LabelCnxEnCours");
  FLabelCnxEnCours->setText(QString::fromStdString(LoadResString(FrameBandeauZororo_RS_CnxEnCours)));
  FLabelCnxEnCours->hide();
  FBtnAction = new TKVButton(FPanelEtat);
  FBtnAction->SetName("BtnAction");
  FBtnAction->hide();
  // The action is read at the click, not captured, so LierBouton can swap it without connecting
  // the button again. A click with no action does nothing.
  QObject::connect(FBtnAction, &QPushButton::clicked, FBtnAction, [this] {
    if (FActionBouton) FActionBouton->Execute();
  });
  FGauge = new TKVGaugeInfinie(FPanelEtat);
  FGauge->SetName("KVGaugeInfinie");
  FGauge->SetStartAuto(true);
  // White, black in the dark mode: the band's background.
  FGauge->SetCouleurFond(CouleurFondMessage());
  FGauge->SetCouleur(0x0000FF);  // red
  FGauge->SetNbImage(3);
  FGauge->SetChangeCouleurPicture(true);
  FGauge->hide();

  FPanelBase = new TKVSkinPanel(this);
  FPanelBase->SetName("PanelBase");
  FPanelBase->SetColor(CouleurFondMessage());
  FLabelNomBase = new TKVLabel(FPanelBase);
  FLabelNomBase->SetName("LabelNomBase");
  FLabelNomBase->Font().SetSize(12);
  FLabelNomBase->Font().SetStyle(fsBold);
  // Touches both FLabelEtat and FLabelNomBase, so it has to wait until the second one exists and
  // has its size and style.
  AppliquerPolices();
  FLabelNomBase->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  FPanelBouton = new TKVSkinPanel(FPanelBase);
  FPanelBouton->SetName("PanelBouton");
  FPanelBouton->SetColor(CouleurFondMessage());
  // Qt holds back the resize event of a widget not yet shown, so the first layout is asked for
  // here, once all the children it moves exist.
  Disposer();
}

// Undoes the two subscriptions made by Lier, in reverse order, or the relay would go on calling a
// destroyed band. The relay must still be alive at this point.
TFrameBandeauZororo::~TFrameBandeauZororo()
{
  if (FZororo && FAbonne)
  {
    FZororo->DesabonnerActualisable(this, false);
    FZororo->AbonnesGestion().Desabonner(this);
  }
}

// Meant to be called once per band. A null relay leaves the band inert: the other methods test
// FZororo and return.
void TFrameBandeauZororo::Lier(TGestionServeurAdministreZororo* AZororo)
{
  FZororo = AZororo;
  if (!FZororo) return;
  FZororo->AbonnesGestion().Abonner(this);
  FZororo->AbonnerActualisable(this, false);
  FAbonne = true;
  // The link's and the publication's values show as they land.
  new TOccupationEcran(this, &FZororo->Etat(), {TypeSujetServeur::Lien, TypeSujetServeur::Publication}, [this] { Actualiser(); });
  // Comes last to give the first display: it picks the action for the present state, then
  // refreshes texts and layout through Actualiser.
  LierBouton();
}

// Before Lier, or with a null relay, the menu comes back with its title and no action. The actions
// remain the relay's.
std::vector<TypeInfosMenus> TFrameBandeauZororo::GetMenus()
{
  TypeInfosMenus menus;
  menus.MenusPeres.push_back({LoadResString(FrameBandeauZororo_RS_MenuFichier), false, 0});
  if (FZororo)
  {
    menus.Actions.push_back({FZororo->ActionArret(), OFM_Break});
    menus.Actions.push_back({FZororo->ActionServiceWindows(), OFM_Elevation});
    menus.Actions.push_back({FZororo->ActionPrincipale(), 0});
    menus.Actions.push_back({FZororo->ActionMiseEnService(), 0});
  }
  return {menus};
}

void TFrameBandeauZororo::LierAPropos(TGestionMenuConfiguration*) {}

// Chooses the action from the relay's state, then refreshes the whole band. The range test from
// EZ_SansBase to EZ_EnService relies on the order of the state values: a state added between them
// gets the service mode action, one added elsewhere falls to the system service.
void TFrameBandeauZororo::LierBouton()
{
  if (!FZororo) return;
  const std::uint8_t etat = FZororo->GetEtatZororo();
  // Cleared on each pass because just the last branch sets it; otherwise the shield would stay on
  // an action that needs no elevation.
  FBoutonEleve = false;
  // Nothing to offer while the relay's state is being read.
  if (etat == EZ_Lecture)
    FActionBouton = nullptr;
  else if (etat == EZ_NonLie || etat == EZ_LienEnCours)
    FActionBouton = FZororo->ActionPrincipale();
  else if (etat >= EZ_SansBase && etat <= EZ_EnService)
    FActionBouton = FZororo->ActionMiseEnService();
  else
  {
    // Whatever state is left ends here, with the system service's action. The shield is wanted
    // when the console does not already run with the rights.
    FActionBouton = FZororo->ActionServiceWindows();
    FBoutonEleve = !ConsoleEleveeBandeau();
  }
  // The link object is refreshed first, since Actualiser then reads its connection state and base
  // name.
  if (auto* lien = FZororo->GetObjet<TGestionASConnexionServeurSecondaire>()) lien->Actualiser();
  Actualiser();
}

// Copies the action's state onto the button; with no action the button is hidden and its former
// caption left alone.
void TFrameBandeauZororo::AfficherBouton()
{
  if (!FActionBouton)
  {
    FBtnAction->hide();
    return;
  }
  // Update runs before the reads so that caption, enabling and visibility are those of the moment.
  FActionBouton->Update();
  FBtnAction->SetCaption(FActionBouton->Caption());
  FBtnAction->setEnabled(FActionBouton->Enabled());
  FBtnAction->setVisible(FActionBouton->Visible());
  // Stays empty when no shield is wanted or its image cannot be loaded; setting the empty icon
  // also removes an earlier shield.
  QIcon icone;
  if (FBoutonEleve)
  {
    TBitmap bouclier;
    if (TBitmapHelper::LoadShieldIcon(bouclier)) icone = QIcon(QPixmap::fromImage(bouclier.Image()));
  }
  FBtnAction->setIcon(icone);
  // Sized last, because caption and icon both count in the width that Disposer reads.
  FBtnAction->AjusterTaille();
}

// Starts from the text for a relay that is off or unreachable and replaces it when the state is a
// known one. EZ_LienEnCours falls in the disconnected range: the large text says disconnected
// while the small one and the gauge tell of the attempt.
void TFrameBandeauZororo::Actualiser()
{
  if (!FZororo) return;
  auto* lien = FZororo->GetObjet<TGestionASConnexionServeurSecondaire>();
  auto* publication = FZororo->GetObjet<TGestionASPublicationZororo>();
  if (!lien || !publication) return;
  const std::uint8_t etat = FZororo->GetEtatZororo();
  // A relay that is there but cannot be reached is no relay switched off.
  const TResourceString* texte = FZororo->EstLocal() && !FZororo->ServiceWindowsDemarre()
                                     ? &FrameBandeauZororo_RS_ZororoEteint
                                     : &FrameBandeauZororo_RS_ZororoInjoignable;
  if (etat == EZ_Lecture)
    texte = &GestionServeurAdministreZororo_RS_LectureEtat;
  else if (etat >= EZ_NonLie && etat <= EZ_SansBase)
    texte = &FrameBandeauZororo_RS_ZororoDeconnecte;
  else if (etat == EZ_Pret)
    texte = &FrameBandeauZororo_RS_ZororoArrete;
  else if (etat == EZ_EnService)
    texte = &FrameBandeauZororo_RS_ZororoEnService;
  FLabelEtat->setText(QString::fromStdString(LoadResString(*texte)));
  const bool enCours = etat == EZ_LienEnCours;
  // Written even while hidden. During EZ_LienEnCours it reads as connecting if the link is active,
  // and as server unreachable otherwise.
  FLabelCnxEnCours->setText(QString::fromStdString(
      LoadResString(lien->EtatConnexion().Actif ? FrameBandeauZororo_RS_CnxEnCours : FrameBandeauZororo_RS_ServeurInaccessible)));
  FLabelCnxEnCours->setVisible(enCours);
  FGauge->setVisible(enCours);
  // The name is blanked up to EZ_LienEnCours and during a reading, so that the base of an earlier
  // link does not linger.
  FNomBase = etat <= EZ_LienEnCours || etat == EZ_Lecture ? std::string() : lien->EtatConnexion().NomBaseOuverte;
  // The button comes before the layout, which starts from its width and visibility to place
  // everything on its left.
  AfficherBouton();
  Disposer();
}

void TFrameBandeauZororo::SurSignalement(TGestionServeurAdministre*)
{
  LierBouton();
}

// Follows the new state with the tab strip, except after a reading during which the current tab
// changed. If tab A was current when EZ_Lecture came and still is when EZ_EnService follows, the
// strip goes to the tab of EZ_EnService; if B is current by then, it stays on B.
void TFrameBandeauZororo::SurChangementEtat(TGestionServeurAdministre*)
{
  if (!FZororo) return;
  LierBouton();
  const std::uint8_t etat = FZororo->GetEtatZororo();
  // Stored before the early returns below, so that the next change still knows it comes after a
  // reading.
  const std::uint8_t precedent = std::exchange(FEtatPrecedent, etat);
  TCollectionAffichage* collection = FZororo->CollectionAffichage();
  TObjetAffichage* courant = collection ? collection->ObjetAffichageCourant() : nullptr;
  // No current tab gives an empty name; two empty names are equal, so the strip may then move.
  const std::string onglet = courant ? courant->Identifiant() : std::string();
  if (etat == EZ_Lecture)
  {
    FOngletALaLecture = onglet;
    return;
  }
  if (precedent == EZ_Lecture && onglet != FOngletALaLecture) return;
  AllerALOnglet(etat);
}

// A state without a tab of its own, given as an empty name, leaves the strip where it is.
void TFrameBandeauZororo::AllerALOnglet(std::uint8_t AEtat)
{
  const std::string onglet = OngletDeLEtatZororo(AEtat);
  if (onglet.empty() || !FZororo) return;
  TKVControleCollectionAffichage* controle = FZororo->ControleCollection();
  if (!controle) return;
  if (FZororo->Verrouille())
  {
    // No prompt while locked: the tab becomes current in the model, its screen comes with the login.
    if (TCollectionAffichage* collection = FZororo->CollectionAffichage())
      if (TObjetAffichage* objet = collection->GetItemFromID(onglet)) collection->SetObjetAffichageCourant(objet);
    return;
  }
  // Forced, so that a tab already current builds its screen again.
  controle->AllerA(onglet, true);
}

void TFrameBandeauZororo::resizeEvent(QResizeEvent* AEvenement)
{
  TKVSkinFrame::resizeEvent(AEvenement);
  Disposer();
}

// Shared by the constructor and changeEvent, as the labels' own fonts have to be applied again
// after a change of parent.
void TFrameBandeauZororo::AppliquerPolices()
{
  FLabelEtat->AppliquerFont();
  FLabelNomBase->AppliquerFont();
}

void TFrameBandeauZororo::changeEvent(QEvent* AEvenement)
{
  TKVSkinFrame::changeEvent(AEvenement);
  // Moved into the window, the labels are polished again by the application's style sheet,
  // which gives them back the font they had at their first polish: their own comes again.
  if (AEvenement->type() == QEvent::ParentChange)
  {
    AppliquerPolices();
    // The layout follows the fonts because the base name is shortened to the measures of its
    // label's font.
    Disposer();
  }
}

// Works from the right edge leftwards. At 96 DPI, 800 wide with a 120 wide button: the button
// starts at 795 - 120 = 675, and the limit becomes 675 - 10 = 665. The gauge starts at 565; a
// connection text 130 wide starts at 535. The state label then runs from 10 to 530, or to 660 when
// the gauge is hidden.
void TFrameBandeauZororo::Disposer()
{
  // The design's 96-DPI measures, at the screen's resolution.
  const auto e = [](std::int32_t AValeur) { return ScaleToDPI(AValeur); };
  const std::int32_t largeur = width();
  const std::int32_t hauteurEtat = e(HAUTEUR_PANEL_ETAT);
  // Obtained by subtraction instead of scaling 40, so the two panels fill the band exactly however
  // the scaling rounds.
  const std::int32_t hauteurBase = e(HAUTEUR_BANDEAU_ZORORO) - hauteurEtat;
  const std::int32_t marge = e(MARGE_BOUTON);
  FPanelEtat->setGeometry(0, 0, largeur, hauteurEtat);
  FPanelBase->setGeometry(0, hauteurEtat, largeur, hauteurBase);
  // The button 5 pixels from the right edge, the gauge and the text of the connection before it.
  FBtnAction->AjusterTaille();
  const std::int32_t hBouton = std::max(FBtnAction->height(), e(24));
  std::int32_t droite = largeur - marge;
  // isVisible would be false for all children until the window is shown; isVisibleTo tells whether
  // the button will show with its panel, so a layout made beforehand is right.
  if (FBtnAction->isVisibleTo(FPanelEtat))
  {
    FBtnAction->setGeometry(droite - FBtnAction->width(), (hauteurEtat - hBouton) / 2, FBtnAction->width(), hBouton);
    droite = FBtnAction->x() - 2 * marge;
  }
  const std::int32_t largeurJauge = e(100);
  FGauge->setGeometry(droite - largeurJauge, hauteurEtat / 2 + e(2), largeurJauge, e(12));
  const std::int32_t largeurCnx = FLabelCnxEnCours->sizeHint().width();
  FLabelCnxEnCours->setGeometry(droite - std::max(largeurCnx, largeurJauge), hauteurEtat / 2 - e(20),
                                std::max(largeurCnx, largeurJauge), e(20));
  const std::int32_t finEtat = (FGauge->isVisibleTo(FPanelEtat) ? FLabelCnxEnCours->x() : droite) - marge;
  // Held at zero or more, as a narrow band would otherwise give a negative width.
  FLabelEtat->setGeometry(e(10), 0, std::max(0, finEtat - e(10)), hauteurEtat);
  FPanelBouton->setGeometry(largeur - e(10), 0, e(10), hauteurBase);
  const std::int32_t largeurNom = std::max(0, largeur - e(10) - e(20));
  FLabelNomBase->setGeometry(e(10), 0, largeurNom, hauteurBase);
  // The middle of a long base name gives way first, as a path would.
  FLabelNomBase->setText(QFontMetrics(FLabelNomBase->font()).elidedText(QString::fromStdString(FNomBase), Qt::ElideMiddle, largeurNom));
}

// Captures the relay and not the band, so the command does not depend on the band's life; the
// relay must outlive the command. Without a relay the box is initialised with null information.
void TFrameBandeauPonteral::LierAPropos(TGestionMenuConfiguration* AMenuConfiguration)
{
  if (!AMenuConfiguration || !AMenuConfiguration->Action_APropos()) return;
  TGestionServeurAdministreZororo* zororo = Zororo();
  AMenuConfiguration->Action_APropos()->SetOnExecute([zororo](TAction*) {
    TFicheAProposDeUlvane fiche;
    fiche.Initialiser(zororo ? zororo->InformationApplicationServeur() : nullptr);
    fiche.ShowModal();
  });
}

// The cast decides: an entity that is no relay, or a null one, goes to the default instantiator
// with the same arguments. For a relay, the menus and support actions passed by reference are
// replaced.
TKVSkinFrame* TInstanciateurFrameBandeauPonteral::InstancierBandeau(QWidget* AOwner, TKVMenuItem* AMenuPrincipal,
                                                                    TEntiteAdministrable* AEntite, std::int32_t ASkinData,
                                                                    TColor ACouleur, const std::string& ATexte,
                                                                    TGestionMenuConfiguration* AMenuConfiguration,
                                                                    std::vector<TypeInfosMenus>& AMenus,
                                                                    TRef<IFournisseurActionsAssistance>& AActionsAssistance)
{
  auto* zororo = dynamic_cast<TGestionServeurAdministreZororo*>(AEntite);
  if (!zororo)
    return NouveauRef<TInstanciateurFrameBandeauDefaut>()->InstancierBandeau(AOwner, AMenuPrincipal, AEntite, ASkinData, ACouleur,
                                                                              ATexte, AMenuConfiguration, AMenus, AActionsAssistance);
  auto* bandeau = new TFrameBandeauPonteral(AOwner, ASkinData, ACouleur);
  // Must precede the next two calls: the menu gets its actions, and the About command its relay,
  // from the binding made here.
  bandeau->Lier(zororo);
  AMenus = bandeau->GetMenus();
  bandeau->LierAPropos(AMenuConfiguration);
  AActionsAssistance = NouveauRef<TFournisseurActionsAssistanceAdminServeurUlv>(zororo, "AssistanceEnteteRelais", true);
  return bandeau;
}
