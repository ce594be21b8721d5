/*
 * Runs a title bar: a caption, numbered buttons at the right, an optional expand button and
 * picture at the left, and controls in three zones. Setters such as SetCaption only store their
 * value and raise FRepositionnementDemande; the layout is done inside paintEvent, when
 * VerifierDisposition finds that flag or a child changed from outside. RepositionnerControles then
 * moves the children and leaves in FRectTitre the room the caption got, which the painting and the
 * tooltip read. FLastWidth, FLastVisible and DernierVisible remember what the last layout left, so
 * that its own changes are not taken for new ones.
 */
#include "console/ui/panels/KVPanelTitre.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QLabel>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>

#include "console/framework/I_MonsieurFiche.h"
#include "console/ui/draw/KVBulle.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "console/ui/draw/KVVantorFontImage.h"
#include "console/ui/skin/KVSkinData.h"
#include "console/ui/skin/KVSkinnable.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/DictionnaireExtensions.h"

KV_CLASSE_IMPL(TKVBoutonTitre)
KV_CLASSE_IMPL(TTitleSep)
KV_CLASSE_IMPL(TKVCustomPanelTitre)

namespace
{
// One built-in button. CodeBas, when not 0, gives a second picture to SetPictoInfos; a null Hint
// leaves the button without a hint; Bascule makes it a toggle in a group of its own, where the
// others get group 0.
struct TDescriptionBouton
{
  TypeCodeChar Code;
  TypeVantorFontSuperposition Superposition;
  TypeCodeChar CodeBas;
  const TResourceString* Hint;
  bool Bascule;
};

// The built-in buttons, by number less one.
const TDescriptionBouton BOUTONS[TKVCustomPanelTitre::NOMBRE_BOUTONS] = {
    {0xE9D0, fsAjouter, 0, nullptr, true},
    {0xF040, fsEtoile, 0, &KVPanelTitre_RS_Photo, true},
    {0xF128, fsNone, 0, &KVPanelTitre_RS_FicheContact, true},
    {0xF2BC, fsNone, 0, nullptr, true},
    {0xE9DA, fsNone, 0, &KVPanelTitre_RS_Aide, false},
    {0xF08D, fsNone, 0, nullptr, true},
    {0xF2D0, fsNone, 0xF2D2, nullptr, true},
    {0xF013, fsNone, 0, &KVPanelTitre_RS_ParametresDeLAffichage, false},
};

// The expand button's group: apart from any title button.
constexpr std::int32_t GROUPE_DEPLOIEMENT = -2;

bool EstBoutonPlat(const QWidget* AWidget) { return dynamic_cast<const TKVFlatBoutonImage*>(AWidget) != nullptr; }
}  // namespace

void TTitleSep::paintEvent(QPaintEvent*)
{
  TCanvas canvas(this);
  canvas.Brush().Color = CouleursNeutres[5];
  canvas.FillRect(Rect(0, 0, width(), height()));
}

TKVCustomPanelTitre::TKVCustomPanelTitre(QWidget* AParent) : TKVCustomSkinPanel(AParent)
{
  Bulle::MarquerTexteCalcule(this);
  InitialiserPoliceGras(&Font(), CouleurTexte(true));
  AppliquerFont();
  SetParentColor(false);
  SetNiveauTitre(TT_Principal);
  FEspacement = Echelle(5);
  FStylePoliceTitre = fsBold;
  SetShowCaption(false);
  SetCaptionFormat(pcfDefault);
}

TKVCustomPanelTitre::~TKVCustomPanelTitre() { CommencerDestruction(); }

// Converts a size meant for 96 ppi to the current one, rounded to the nearest: at 120 ppi, 22
// gives 27.5, so 28.
std::int32_t TKVCustomPanelTitre::Echelle(std::int32_t AValeur) const
{
  return static_cast<std::int32_t>(std::lround(AValeur * CurrentPPI() / 96.0));
}

TColor TKVCustomPanelTitre::CouleurSkin() const
{
  TKVSkinData* donnees = KVSkinInformations() ? KVSkinInformations()->GetKVSkinData() : nullptr;
  if (!donnees) return CouleurHex(0xFFD700);
  return EstModeSombre() ? donnees->JeuxCouleurs().CouleurFoncee : donnees->JeuxCouleurs().CouleurClaire;
}

// Sets the level's background and font together and copies the font's style and colour to the
// caption. Call SetStylePoliceTitre and SetCouleurPoliceTitre after it, as it overwrites both.
void TKVCustomPanelTitre::SetNiveauTitre(TypeTitre ANiveau)
{
  FNiveauTitre = ANiveau;
  const bool sombre = EstModeSombre();
  TFont police = Font();
  switch (ANiveau)
  {
    case TT_Principal:
      SetColor(sombre ? CouleursNeutres[8] : CouleursNeutres[4]);
      police.SetColor(CouleurTexte(true));
      police.SetStyle(fsBold);
      break;
    case TT_SecondaireSkin:
      SetColor(CouleurSkin());
      police.SetColor(CouleurTexte(true));
      police.SetStyle(fsBold);
      break;
    case TT_PiedDePage:
      SetColor(sombre ? CouleurHex(0x808080) : CouleursNeutres[3]);
      police.SetColor(CouleurTexte(true));
      police.SetStyle(0);
      break;
    // The remaining levels keep the font colour already set.
    default:
      SetColor(CouleurFondNeutre());
      police.SetStyle(fsBold);
      break;
  }
  Font() = police;
  AppliquerFont();
  FStylePoliceTitre = police.Style();
  FCouleurPoliceTitre = police.Color();
  AjusterHauteur();
  RequeteRepositionnement();
}

void TKVCustomPanelTitre::AjusterHauteur()
{
  // Stored before SetBounds, because resizeEvent puts back FHauteurTitre when it finds another
  // height. At 96 ppi the main level is 26 high and the others 22.
  FHauteurTitre = Echelle(22) + (FNiveauTitre == TT_Principal ? Echelle(4) : 0);
  if (height() != FHauteurTitre) SetBounds(Left(), Top(), width(), FHauteurTitre);
}

void TKVCustomPanelTitre::DoPostInitSkinData(TKVSkinData* ASkinData)
{
  if (FNiveauTitre == TT_SecondaireSkin) SetColor(CouleurSkin());
  TKVCustomSkinPanel::DoPostInitSkinData(ASkinData);
}

void TKVCustomPanelTitre::resizeEvent(QResizeEvent* AEvenement)
{
  TKVCustomSkinPanel::resizeEvent(AEvenement);
  RequeteRepositionnement();
  // SetBounds brings a second resizeEvent, which finds the right height and stops there.
  // TT_CommandesApplication alone may be given another height.
  if (FNiveauTitre != TT_CommandesApplication && height() != FHauteurTitre)
    SetBounds(Left(), Top(), width(), FHauteurTitre);
}

void TKVCustomPanelTitre::SetCaption(const std::string& ATexte)
{
  FCaption = ATexte;
  RequeteRepositionnement();
}

void TKVCustomPanelTitre::SetStylePoliceTitre(TFontStyles AStyle)
{
  FStylePoliceTitre = AStyle;
  RequeteRepositionnement();
}

void TKVCustomPanelTitre::SetCouleurPoliceTitre(TColor ACouleur)
{
  FCouleurPoliceTitre = ACouleur;
  RequeteRepositionnement();
}

void TKVCustomPanelTitre::SetPictogrammeTitre(const TypeInfoChar& AInfo)
{
  if (!FImageTitre)
  {
    FImageTitre = new TKVVantorFontImage(this);
    FImageTitre->SetGlyphSize(18);
    FImageTitre->show();
  }
  FImageTitre->SetInfoChar(AInfo);
  FImageTitre->SetBounds(0, 0, height(), height());
  RequeteRepositionnement();
}

std::vector<TKVCustomPanelTitre::TCtrlRef>& TKVCustomPanelTitre::Zone(std::int32_t AZone)
{
  return AZone == 0 ? FZoneGauche : AZone == 1 ? FZoneDroite : FZoneCentre;
}

// Returns the control's index in its zone (0 left, 1 right, 2 centre), or -1 for a null control,
// one already in the title or another zone number. The panel becomes its parent. AEspacement is
// stored unscaled; GetCtrlSpace scales it at layout.
std::int32_t TKVCustomPanelTitre::AjouterControle(QWidget* AControle, std::int32_t AZone, std::int32_t AEspacement)
{
  if (!AControle || EstControleDuTitre(AControle) || AZone < 0 || AZone > 2) return -1;
  if (TKVControle* c = TKVControle::De(AControle))
  {
    c->SetAlign(alNone);
    c->SetAnchors(akLeft | akTop);
    c->SetParentFont(true);
    if (!qobject_cast<QLineEdit*>(AControle)) c->SetParentColor(true);
  }
  if (auto* etiquette = qobject_cast<QLabel*>(AControle)) etiquette->setAutoFillBackground(true);
  AControle->setParent(this);
  AControle->show();
  auto& zone = Zone(AZone);
  zone.push_back(TCtrlRef{AZone, AEspacement, AControle, AControle->width(),
                          dynamic_cast<TTitleSep*>(AControle) != nullptr});
  RequeteRepositionnement();
  return static_cast<std::int32_t>(zone.size()) - 1;
}

TTitleSep* TKVCustomPanelTitre::AjouterSeparateur(std::int32_t AZone)
{
  auto* sep = new TTitleSep(this);
  sep->SetBounds(0, 1, 1, height() - 2);
  const std::int32_t position = AjouterControle(sep, AZone, 8);
  sep->SetName("Sep" + std::to_string(position));
  return sep;
}

bool TKVCustomPanelTitre::EstControleDuTitre(const QWidget* AControle) const
{
  if (auto* b = dynamic_cast<const TKVBoutonTitre*>(AControle); b && b->parentWidget() == this) return true;
  for (const auto* zone : {&FZoneGauche, &FZoneDroite, &FZoneCentre})
    for (const TCtrlRef& r : *zone)
      if (r.FCtrl == AControle) return true;
  return false;
}

// The gap of a control is its own, unless the nearest visible entry before it in the zone is a
// separator, whose gap is then used: after a separator of 8, a control of 4 gets 8, so the line
// has equal room on both sides.
std::int32_t TKVCustomPanelTitre::GetCtrlSpace(const std::vector<TCtrlRef>& AZone, std::size_t AIndex) const
{
  std::int32_t espace = AZone[AIndex].FCtrlRefSpace;
  for (std::size_t i = AIndex; i-- > 0;)
    if (AZone[i].FCtrl && !AZone[i].FCtrl->isHidden())
    {
      if (AZone[i].TitleSep) espace = AZone[i].FCtrlRefSpace;
      break;
    }
  return Echelle(espace);
}

// ANumero counts from 1 and is not checked. b is a reference to the slot in FBoutons, so making or
// deleting the button updates the table. Asking for the state already there only requests a
// layout.
void TKVCustomPanelTitre::SetBouton(TypeBoutonTitre ANumero, bool AValeur)
{
  TKVBoutonTitre*& b = FBoutons[ANumero - 1];
  if (AValeur && !b)
  {
    const TDescriptionBouton& d = BOUTONS[ANumero - 1];
    b = new TKVBoutonTitre(this);
    b->SetAllowAllUp(true);
    b->SetShowHint(true);
    b->SetTabStop(false);
    if (d.Hint) b->SetHint(LoadResString(*d.Hint));
    TypeInfoChar haut = d.Superposition == fsNone
                            ? TypeInfoChar::CreateBasic(d.Code, CouleurPictogrammeNeutre(true), efsNormal, rNormal)
                            : TypeInfoChar::CreateFull(d.Code, d.Superposition, SUP_VALIGN_HAUT, fcNone, efsNormal);
    if (d.Superposition != fsNone) haut.FontColor = CouleurPictogrammeNeutre(true);
    TypeInfoChar bas = d.CodeBas ? TypeInfoChar::CreateBasic(d.CodeBas, CouleurPictogrammeNeutre(true), efsNormal, rNormal)
                                 : TypeInfoChar();
    b->SetPictoInfos(haut, bas);
    // Its own number as group lets each toggle go down without raising another.
    b->SetGroupIndex(d.Bascule ? ANumero : 0);
    if (ANumero == btBasculeCours && !FAfficherCoursSelection) b->SetDownSansClic(true);
    b->SetOnClick([this, ANumero](TObject*) { ClicBouton(ANumero); });
    b->show();
  }
  else if (!AValeur && b)
  {
    delete b;
    b = nullptr;
  }
  RequeteRepositionnement();
}

// Does nothing while the button does not exist, so SetBouton comes first.
void TKVCustomPanelTitre::SetHintBouton(TypeBoutonTitre ANumero, const std::string& ATexte)
{
  if (TKVBoutonTitre* b = Bouton(ANumero)) b->SetHint(ATexte);
}

void TKVCustomPanelTitre::ClicBouton(TypeBoutonTitre ANumero)
{
  const auto appeler = [this](const TNotifyEvent& AEvent) {
    if (AEvent) AEvent(this);
  };
  switch (ANumero)
  {
    case btBasculeCours:
      // The state changes first, so that the handler reads the new one.
      SetAfficherCoursSelection(!FAfficherCoursSelection);
      appeler(OnBasculeCoursClick);
      break;
    case btPhoto: appeler(OnPhotoClick); break;
    case btContact: appeler(OnContactClick); break;
    case btAssistant: appeler(OnAssistantClick); break;
    case btAide:
    {
      if (EnEtat(csDesigning)) break;
      TRef<IMonsieurFiche> service;
      // The help service answers when an identifier is set and the service is registered;
      // otherwise OnAideClick is the fallback.
      if (!FIdentifiantAide.empty() && TSingletonDictionnaireExtensions::TryGetExtension<IMonsieurFiche>(service))
        service->AfficherMessage(FIdentifiantAide);
      else
        appeler(OnAideClick);
      break;
    }
    case btPunaise: appeler(OnPunaiseClick); break;
    case btPleinEcran: appeler(OnPleinEcranClick); break;
    case btConfiguration: appeler(OnConfigurationClick); break;
  }
}

// The identifier is stored in all cases, but the help button is added only outside design mode and
// with the service registered. An empty identifier does not remove a button already made.
void TKVCustomPanelTitre::SetIdentifiantAide(const std::string& AIdentifiant)
{
  FIdentifiantAide = AIdentifiant;
  if (EnEtat(csDesigning) || AIdentifiant.empty()) return;
  TRef<IMonsieurFiche> service;
  if (!TSingletonDictionnaireExtensions::TryGetExtension<IMonsieurFiche>(service)) return;
  SetBouton(btAide, true);
  SetHintBouton(btAide, service->GetTitreMessage(AIdentifiant));
}

void TKVCustomPanelTitre::SetAfficherCoursSelection(bool AValeur)
{
  if (AValeur != FAfficherCoursSelection)
  {
    FAfficherCoursSelection = AValeur;
    if (TKVBoutonTitre* b = Bouton(btBasculeCours))
    {
      // The button is in a group of its own: down and up are set through it.
      b->SetDownSansClic(!AValeur);
      if (AValeur && b->GetDown())
      {
        b->SetAllowAllUp(true);
        b->SetDownSansClic(false);
      }
    }
  }
  RequeteRepositionnement();
}

// Links the title to a sibling that its button shows or hides. A control with another parent, or
// already held by another title, is ignored without notice. Null removes the button and the link,
// and leaves the control as it is.
void TKVCustomPanelTitre::SetExpandControl(QWidget* AControle)
{
  if (AControle == FExpandControl) return;
  if (!AControle)
  {
    delete FBoutonDeploiement;
    FBoutonDeploiement = nullptr;
    FExpandControl = nullptr;
    RequeteRepositionnement();
    return;
  }
  if (AControle->parentWidget() != parentWidget()) return;
  if (parentWidget())
    // The library's controls carry no Qt meta-object: found by their C++ type.
    for (QWidget* w : parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (auto* autre = dynamic_cast<TKVCustomPanelTitre*>(w); autre && autre != this && autre->FExpandControl == AControle)
        return;
  if (!FBoutonDeploiement)
  {
    FBoutonDeploiement = new TKVFlatBoutonImage(this);
    FBoutonDeploiement->SetAllowAllUp(true);
    FBoutonDeploiement->SetShowHint(true);
    FBoutonDeploiement->SetHint(LoadResString(KVPanelTitre_RS_ExpandCtrl));
    FBoutonDeploiement->SetGroupIndex(GROUPE_DEPLOIEMENT);
    FBoutonDeploiement->SetDrawButtonFace(false);
    FBoutonDeploiement->SetButtonStates(bs1Etat);  // the picture is a single one
    FBoutonDeploiement->SetImageRessource("DeployerPourBandeau");
    FBoutonDeploiement->SetOnClick([this](TObject*) { MettreAJourControleDeploye(); });
    FBoutonDeploiement->show();
  }
  // Stored before SetExpanded, since MettreAJourControleDeploye does nothing without it.
  FExpandControl = AControle;
  SetExpanded(true);
  RequeteRepositionnement();
}

bool TKVCustomPanelTitre::Expanded() const { return FBoutonDeploiement && FBoutonDeploiement->GetDown(); }

void TKVCustomPanelTitre::SetExpanded(bool AValeur)
{
  if (!FBoutonDeploiement) return;
  FBoutonDeploiement->SetDownSansClic(AValeur);
  MettreAJourControleDeploye();
}

void TKVCustomPanelTitre::MettreAJourControleDeploye()
{
  if (!FExpandControl || !FBoutonDeploiement) return;
  const bool deploye = FBoutonDeploiement->GetDown();
  // setVisible and the event happen only on a real change: each layout with an expand button comes
  // through here, and OnExpand must not fire every time.
  if (FExpandControl->isVisibleTo(parentWidget()) != deploye || FExpandControl->isHidden() == deploye)
  {
    FExpandControl->setVisible(deploye);
    const TNotifyEvent& e = deploye ? OnExpand : OnCollapse;
    if (e) e(this);
  }
  if (!deploye) return;
  if (TKVControle* c = TKVControle::De(FExpandControl))
  {
    // A control that fills its parent keeps its alignment and the title goes to its top edge; any
    // other control is made alTop.
    if (c->Align() == alClient)
      SetBounds(Left(), FExpandControl->y(), width(), height());
    else if (c->Align() != alTop)
      c->SetAlign(alTop);
  }
  FExpandControl->move(FExpandControl->x(), y() + height());
  if (TKVControle* c = TKVControle::De(FExpandControl); c && parentWidget()) AlignerControles(parentWidget());
}

void TKVCustomPanelTitre::RequeteRepositionnement()
{
  FRepositionnementDemande = true;
  if (isVisible() && parentWidget() && FPositionne) update();
}

// Must use the same font name, style and resolution as paintEvent; otherwise the caption's room
// and the cut-text test in HintTitre would be wrong.
std::int32_t TKVCustomPanelTitre::LargeurTitreComplet()
{
  TFont police = Font();
  police.SetName("Arial");
  police.SetStyle(FStylePoliceTitre);
  police.SetPixelsPerInch(logicalDpiY());
  const QFontMetrics fm(police.EnQFont(), this);
  return fm.horizontalAdvance(QString::fromStdString(FCaption)) + 1;
}

void TKVCustomPanelTitre::PlacerControle(TCtrlRef& ARef, std::int32_t AX, std::int32_t ALargeur)
{
  QWidget* w = ARef.FCtrl;
  const std::int32_t h = ARef.TitleSep ? height() - 2 : std::min(height(), w->height());
  const std::int32_t haut = std::max(0, (height() - h) / 2);
  w->setGeometry(AX, haut, std::max(ALargeur, 0), h);
  // Read back from the widget, since its minimum or maximum size may have altered the width asked
  // for; VerifierDisposition would otherwise see a change at each paint.
  ARef.FLastWidth = w->width();
}

// Children can be hidden or resized by outside code without telling the title, so each paint
// compares them with what the last layout recorded.
bool TKVCustomPanelTitre::VerifierDisposition()
{
  if (FRepositionnementDemande) return true;
  for (const auto* zone : {&FZoneGauche, &FZoneDroite, &FZoneCentre})
    for (const TCtrlRef& r : *zone)
    {
      if (!r.FCtrl) continue;
      const bool visible = !r.FCtrl->isHidden();
      if (visible != r.FLastVisible || (visible && r.FCtrl->width() != r.FLastWidth)) return true;
    }
  for (TKVBoutonTitre* b : FBoutons)
    if (b && b->DernierVisible == b->isHidden()) return true;
  return false;
}

void TKVCustomPanelTitre::RepositionnerControles()
{
  if (EnEtat(csLoading) || EnEtat(csDestroying) || !parentWidget() || !FRepositionnementDemande) return;
  FEnDisposition = true;
  FPositionne = true;
  const std::int32_t e = FEspacement;
  std::int32_t droite = width() - e;
  for (std::int32_t n = NOMBRE_BOUTONS; n >= 1; --n)
    if (TKVBoutonTitre* b = FBoutons[n - 1])
    {
      if (!b->isHidden())
      {
        b->move(droite - b->width(), (height() - b->height()) / 2);
        droite = b->x() - e;
      }
      b->DernierVisible = !b->isHidden();
    }
  // Takes back the gap left after the last button placed. In a width of 400 with a spacing of 5, a
  // button of 24 sits at 371, droite falls to 366 and returns to 371; without buttons it is the
  // full width.
  droite += e;
  // Leaves room for the small square that paintEvent draws at FEspacement.
  std::int32_t gauche = FNiveauTitre == TT_Secondaire ? 2 * e : 0;
  if (FBoutonDeploiement)
  {
    gauche += e;
    FBoutonDeploiement->move(gauche, (height() - FBoutonDeploiement->height()) / 2);
    gauche += FBoutonDeploiement->width() + e;
    MettreAJourControleDeploye();
  }
  if (FImageTitre)
  {
    if (gauche == 0) gauche = e;
    FImageTitre->setGeometry(gauche, 0, height(), height());
    gauche = FImageTitre->x() + FImageTitre->width();
  }

  // Widths asked again when changed from outside; separators shown only between controls.
  for (auto* zone : {&FZoneGauche, &FZoneDroite, &FZoneCentre})
  {
    bool precedentControle = false;
    for (TCtrlRef& r : *zone)
    {
      if (!r.FCtrl) continue;
      // A width differing from the one last placed was set by outside code and becomes the new
      // reference. If the layout narrowed a control from 100 to 60 and someone sets 80, the
      // reference is 80. The centre zone is left out, as its widths come from the remaining room.
      if (!r.TitleSep && zone != &FZoneCentre && !r.FCtrl->isHidden() && r.FLastWidth >= 0 &&
          r.FCtrl->width() != r.FLastWidth)
        r.FDefaultWidth = r.FCtrl->width();
      if (r.TitleSep)
      {
        // In the order separator, A, separator, separator, B, only the second separator shows.
        r.FCtrl->setVisible(precedentControle);
        precedentControle = false;
      }
      else if (!r.FCtrl->isHidden())
        precedentControle = true;
    }
    // Separators after the last visible control go too.
    for (auto it = zone->rbegin(); it != zone->rend(); ++it)
    {
      if (!it->FCtrl) continue;
      if (!it->TitleSep && !it->FCtrl->isHidden()) break;
      if (it->TitleSep) it->FCtrl->hide();
    }
    // Recorded after the separators were shown or hidden, so that this does not ask for another
    // layout.
    for (TCtrlRef& r : *zone)
      if (r.FCtrl) r.FLastVisible = !r.FCtrl->isHidden();
  }

  FRectTitre = TRect();
  // No room at all: the left and right controls are narrowed to 0, not hidden, so that their own
  // visibility is kept and FDefaultWidth can give them back their size later.
  if (gauche >= droite && FNiveauTitre != TT_CommandesApplication)
  {
    for (auto* zone : {&FZoneGauche, &FZoneDroite})
      for (TCtrlRef& r : *zone)
        if (r.FCtrl && !r.FCtrl->isHidden()) PlacerControle(r, r.FCtrl->x(), 0);
  }
  else if (gauche < droite)
  {
    std::int32_t total = 0;
    for (auto* zone : {&FZoneGauche, &FZoneDroite})
      for (std::size_t i = 0; i < zone->size(); ++i)
        if ((*zone)[i].FCtrl && !(*zone)[i].FCtrl->isHidden()) total += GetCtrlSpace(*zone, i) + (*zone)[i].FDefaultWidth;
    double f = 1;
    // Too little room narrows the controls in proportion: 240 for a total of 300 gives f = 0.8,
    // and a control of 100 gets 80. Gaps and flat buttons keep their size.
    if (droite - gauche < total && FNiveauTitre != TT_CommandesApplication)
    {
      f = static_cast<double>(droite - gauche) / total;
      total = static_cast<std::int32_t>(total * f);
    }
    // The caption gets room only when the controls fit at full width. With 300 free, controls
    // taking 220 and a text of 120, it gets 80 and HintTitre offers the whole text.
    if (f == 1 && total < droite - gauche && AvecTitre())
    {
      if (gauche == 0 || (FImageTitre && FImageTitre->width() != 0)) gauche += e;
      const std::int32_t largeur = std::max(0, std::min(LargeurTitreComplet(), droite - gauche - total));
      FRectTitre = Rect(gauche, 0, gauche + largeur, height());
      gauche = FRectTitre.Right;
    }
    const auto largeurDe = [f](const TCtrlRef& r) {
      return EstBoutonPlat(r.FCtrl) ? r.FDefaultWidth : static_cast<std::int32_t>(r.FDefaultWidth * f);
    };
    for (std::size_t i = 0; i < FZoneGauche.size(); ++i)
    {
      TCtrlRef& r = FZoneGauche[i];
      if (!r.FCtrl || r.FCtrl->isHidden()) continue;
      PlacerControle(r, gauche + GetCtrlSpace(FZoneGauche, i), largeurDe(r));
      gauche = r.FCtrl->x() + r.FCtrl->width();
    }
    for (std::size_t i = 0; i < FZoneDroite.size(); ++i)
    {
      TCtrlRef& r = FZoneDroite[i];
      if (!r.FCtrl || r.FCtrl->isHidden()) continue;
      const std::int32_t l = largeurDe(r);
      // Filled from the right edge inwards, so the first control added is the rightmost; max keeps
      // the positions from passing the end of the left zone.
      droite = std::max(gauche, droite - l - GetCtrlSpace(FZoneDroite, i));
      PlacerControle(r, droite, l);
      droite = r.FCtrl->x();
    }
    std::int32_t n = 0, s = 0;
    for (std::size_t i = 0; i < FZoneCentre.size(); ++i)
    {
      s += 2 * GetCtrlSpace(FZoneCentre, i);
      if (FZoneCentre[i].FCtrl && !FZoneCentre[i].FCtrl->isHidden()) ++n;
    }
    if (droite - gauche > 0 && n > 0)
      for (std::size_t i = 0; i < FZoneCentre.size(); ++i)
      {
        TCtrlRef& r = FZoneCentre[i];
        if (!r.FCtrl || r.FCtrl->isHidden()) continue;
        const std::int32_t espace = GetCtrlSpace(FZoneCentre, i);
        PlacerControle(r, gauche + espace, (droite - gauche - s) / n);
        gauche = r.FCtrl->x() + r.FCtrl->width() + espace;
      }
  }
  NumeroterTabulation();
  // Cleared last: MettreAJourControleDeploye and the handlers it calls can raise the flag again,
  // and left set it would start a layout at each paint.
  FRepositionnementDemande = false;
  FEnDisposition = false;
}

// Follows the order on screen, left to right: the right zone is read backwards because its first
// control is the rightmost. Hidden controls, those narrowed to 0 and those that take no focus are
// passed over.
void TKVCustomPanelTitre::NumeroterTabulation()
{
  std::vector<QWidget*> ordre;
  const auto ajouter = [&ordre](QWidget* w) {
    if (w && !w->isHidden() && w->width() > 0 && w->focusPolicy() != Qt::NoFocus) ordre.push_back(w);
  };
  for (const TCtrlRef& r : FZoneGauche) ajouter(r.FCtrl);
  for (const TCtrlRef& r : FZoneCentre) ajouter(r.FCtrl);
  for (auto it = FZoneDroite.rbegin(); it != FZoneDroite.rend(); ++it) ajouter(it->FCtrl);
  for (TKVBoutonTitre* b : FBoutons) ajouter(b);
  for (std::size_t i = 1; i < ordre.size(); ++i) QWidget::setTabOrder(ordre[i - 1], ordre[i]);
}

// Gives text only when the pointer is over a caption that was cut: a room of 80 for a text of 120
// gives the whole caption, a room of 120 nothing. HtmlEscape keeps characters such as an ampersand
// in the caption from being read as markup.
std::string TKVCustomPanelTitre::HintTitre(const QPoint& APosition) const
{
  if (FRectTitre.IsEmpty() || !AvecTitre()) return {};
  const QRect r(FRectTitre.Left, FRectTitre.Top, FRectTitre.Right - FRectTitre.Left, FRectTitre.Bottom - FRectTitre.Top);
  if (!r.contains(APosition)) return {};
  if (FRectTitre.Right - FRectTitre.Left >= const_cast<TKVCustomPanelTitre*>(this)->LargeurTitreComplet()) return {};
  return MakeKovalinHtml("<div style=\"font-weight: bold\">" + HtmlEscape(FCaption) + "</div>", 0);
}

bool TKVCustomPanelTitre::event(QEvent* AEvenement)
{
  if (AEvenement->type() == QEvent::ToolTip)
  {
    auto* aide = static_cast<QHelpEvent*>(AEvenement);
    const std::string texte = HintTitre(aide->pos());
    // The hint window of the library shows the marked text as HTML.
    if (!texte.empty()) Bulle::Afficher(this, aide->globalPos(), texte);
    else Bulle::Cacher();
    // Taken in both cases, so the base class gets no tooltip event.
    return true;
  }
  return TKVCustomSkinPanel::event(AEvenement);
}

void TKVCustomPanelTitre::paintEvent(QPaintEvent*)
{
  if (!parentWidget() && !isWindow()) return;
  if (VerifierDisposition())
  {
    // VerifierDisposition may have found a change nobody announced, and RepositionnerControles
    // returns at once without the flag.
    FRepositionnementDemande = true;
    RepositionnerControles();
    if (OnCtrlPosUpdated) OnCtrlPosUpdated(this);
  }
  TCanvas canvas(this);
  canvas.Brush().Color = Color();
  canvas.FillRect(Rect(0, 0, width(), height()));
  if (AvecTitre() && !FRectTitre.IsEmpty())
  {
    canvas.Font() = Font();
    canvas.Font().SetName("Arial");
    canvas.Font().SetPixelsPerInch(logicalDpiY());
    canvas.Font().SetStyle(FStylePoliceTitre);
    canvas.Font().SetColor(FCouleurPoliceTitre);
    DrawTextInRect(canvas, FRectTitre, FCaption, 0, DESSIN_LIGNE_SIMPLE, clNone);
  }
  if (FNiveauTitre == TT_Secondaire)
  {
    canvas.Pen().Color = CouleurTrait();
    canvas.Polyline({{2, height() - 1}, {width(), height() - 1}});
    const std::int32_t c = Echelle(3);
    canvas.Brush().Color = clBlack;
    canvas.FillRect(Rect(FEspacement, (height() - c) / 2, FEspacement + c, (height() - c) / 2 + c));
  }
  // Last, so that what DoPaint draws lies over the background and the caption.
  DoPaint();
}
