// The list's bars: construction, built-in and level buttons, layout, visibility, painting.
// The scrolling itself is in KVDefilementListe.cpp.
#include "console/lists/grid/KVAscenseursListe.h"

#include <QFontMetrics>
#include <QPaintEvent>

#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/Graphiques.h"

KV_CLASSE_IMPL(TKVSkinListeBoutonImage)
KV_CLASSE_IMPL(TKVAscenseurListe)
KV_CLASSE_IMPL(TKVAscenseurHListe)
KV_CLASSE_IMPL(TKVAscenseurVListe)

namespace
{
// One row of the table below, indexed by the button's enumeration value. A zero GlypheBas means no
// separate picture for the down state. HintBas may be set only together with Hint, since GetBouton
// then reads both; a null Hint leaves the button without a hint from here.
struct TDefBoutonInterne
{
  TypeCodeChar Glyphe;
  TypeCodeChar GlypheBas;
  bool Bascule;
  const TResourceString* Hint;
  const TResourceString* HintBas;
};

// Glyphs, toggles and hints of the built-in buttons, in the enumeration's order.
const std::array<TDefBoutonInterne, NOMBRE_BOUTONS_INTERNES> cBoutonsInternes = {{
    {0xF002, 0, false, &KVSkinListe_RS_HintRechercher, nullptr},
    {0xF0AD, 0, false, &KVSkinListe_RS_HintBoutonClef, nullptr},
    {0xF040, 0, false, nullptr, nullptr},
    {0xF067, 0, false, nullptr, nullptr},
    {0xF014, 0, false, nullptr, nullptr},
    {0xE95D, 0xE96C, true, &KVSkinListe_RS_HintBoutonDeploiement, nullptr},
    {0xEA0F, 0, true, nullptr, nullptr},
    {0xE961, 0xF03A, true, &KVSkinListe_RS_HintBoutonFamillesUp, &KVSkinListe_RS_HintBoutonFamillesDown},
    {0xE946, 0, false, &KVSkinListe_RS_HintCopierListe, nullptr},
    {0xE908, 0, false, &KVSkinListe_RS_HintCollerListe, nullptr},
    {0xF077, 0, false, &KVSkinListe_RS_HintFlecheHaut, nullptr},
    {0xF078, 0, false, &KVSkinListe_RS_HintFlecheBas, nullptr},
}};

const std::array<const TResourceString*, 10> cHintsNiveaux = {
    &KVSkinListe_RS_HintCumulNiveau0, &KVSkinListe_RS_HintCumulNiveau1, &KVSkinListe_RS_HintCumulNiveau2,
    &KVSkinListe_RS_HintCumulNiveau3, &KVSkinListe_RS_HintCumulNiveau4, &KVSkinListe_RS_HintCumulNiveau5,
    &KVSkinListe_RS_HintCumulNiveau6, &KVSkinListe_RS_HintCumulNiveau7, &KVSkinListe_RS_HintCumulNiveau8,
    &KVSkinListe_RS_HintCumulNiveau9};

constexpr TypeCodeChar cGlypheNiveau = 0xE95D;
// Level buttons use their slot, 0 to 8, as tag. 9 lies just past them, so ClicBoutonNiveau can
// tell the "SansCumul" button apart by its tag alone.
constexpr std::intptr_t cTagSansCumul = 9;
constexpr TColor cGris = 0x808080;

TypeInfoChar GlypheSimple(TypeCodeChar ACode)
{
  return ACode == 0 ? TypeInfoChar::Empty() : TypeInfoChar::CreateBasic(ACode, clNone, efsNormal, rNormal);
}
}  // namespace

std::string HintNiveauCumul(std::int32_t ALevel)
{
  // Levels count from 1 and the table from 0: level 1 reads the entry named Niveau0, level 10 the
  // one named Niveau9. Outside that range the hint is empty.
  if (ALevel < 1 || ALevel > 10) return {};
  return LoadResString(*cHintsNiveaux[static_cast<std::size_t>(ALevel - 1)]);
}

// ---------------------------------------------------------------------------------------
// TKVSkinListeBoutonImage

TKVSkinListeBoutonImage::TKVSkinListeBoutonImage(TKVCustomSkinListe* AListe, bool ADonnerFocus, QWidget* AParent)
    : TKVFlatBoutonImage(AParent), FListe(AListe), FDonnerFocus(ADonnerFocus)
{
  SetDrawButtonFace(false);
  SetColor(CouleurFondNeutre());
  // The neutral background painted: the bar's line colour shows only between buttons.
  SetParentBackground(false);
  SetAutosize(false);
}

void TKVSkinListeBoutonImage::Click()
{
  // The click may rebuild the bar's buttons: what follows it does not read this button.
  TKVCustomSkinListe* liste = FListe;
  const bool focus = FDonnerFocus;
  TKVFlatBoutonImage::Click();
  // The focus moves only after the click's handler has run. A button built with ADonnerFocus
  // false, as the search button is, leaves the focus where the handler put it.
  if (focus && liste) DonnerFocusSiPossible(&liste->Grille());
}

// ---------------------------------------------------------------------------------------
// TKVAscenseurListe

TKVAscenseurListe::TKVAscenseurListe(QWidget* AOwner, TKVCustomSkinListe* AListe, Qt::Orientation AKind)
    : TKVCustomSkinPanel(AOwner), FListe(AListe), FGrille(&AListe->Grille())
{
  // The scroll bar is a Qt child of this panel, which deletes it. The handlers below can therefore
  // capture this: the bar does not outlive the panel.
  FAscenseur = new TKVScrollBar(AKind, this);
  FAscenseur->SetOnBeforeChange([this](QObject* ASender, bool& AAccept) { AutoriserChangement(ASender, AAccept); });
  FAscenseur->SetOnBeginScroll([this](TObject*) { DebutDefilement(FAscenseur); });
  FAscenseur->SetOnEndScroll([this](TObject*) { FinDefilement(FAscenseur); });
  FAscenseur->SetOnScroll([this](QObject*, TScrollCode ACode, std::int32_t& APosition) { Defiler(ACode, APosition); });
  SetColor(CouleurFondSecondaire());
}

TKVAscenseurListe::~TKVAscenseurListe() { CommencerDestruction(); }

// Takes ownership of the button and returns a borrowed pointer to it. A negative position, or one
// at or past the end, appends: with three buttons, 1 inserts before the second and 3 adds at the
// end. Nothing is laid out here; the button gets its place at the next Disposer.
TKVFlatBoutonImage* TKVAscenseurListe::AjouterBoutonSupplementaire(std::unique_ptr<TKVFlatBoutonImage> ABouton,
                                                                  std::int32_t APosition)
{
  ABouton->setParent(this);
  TKVFlatBoutonImage* b = ABouton.get();
  if (APosition < 0 || APosition >= static_cast<std::int32_t>(FBoutonsSupplementaires.size()))
    FBoutonsSupplementaires.push_back(std::move(ABouton));
  else
    FBoutonsSupplementaires.insert(FBoutonsSupplementaires.begin() + APosition, std::move(ABouton));
  return b;
}

// Tests isHidden rather than isVisible on purpose. A child of a hidden bar is not visible, but it
// is not hidden unless that was asked of it. With isVisible, a hidden bar would find no shown
// child in MettreAJourVisibilite and could never come back. A null widget counts as not shown.
bool TKVAscenseurListe::EstVisible(const QWidget* AWidget) { return AWidget && !AWidget->isHidden(); }

void TKVAscenseurListe::DoPostResize()
{
  TKVCustomSkinPanel::DoPostResize();
  Disposer();
}

void TKVAscenseurListe::PremiereCreationFenetre()
{
  TKVCustomSkinPanel::PremiereCreationFenetre();
  Disposer();
}

void TKVAscenseurListe::paintEvent(QPaintEvent* AEvenement)
{
  TKVCustomSkinPanel::paintEvent(AEvenement);
  // The 1-pixel gaps between the children show as separators.
  TCanvas canvas(this);
  canvas.Brush().Color = CouleurTrait();
  canvas.FillRect(TRect{0, 0, width(), height()});
}

// ---------------------------------------------------------------------------------------
// TKVAscenseurHListe

namespace
{
TKVLabel* CreerLibelle(QWidget* ABarre, const char* ANom, TColor AFond, TColor APolice)
{
  auto* l = new TKVLabel(ABarre);
  l->SetName(ANom);
  l->setObjectName(ANom);
  l->SetCaption("");
  l->SetAutoSizeLabel(false);
  l->setAlignment(Qt::AlignCenter);
  l->SetColor(AFond);
  l->setAutoFillBackground(true);
  l->Font().SetColor(APolice);
  l->AppliquerFont();
  // Only a starting width: Disposer measures the caption and sets the real geometry whenever the
  // label is shown.
  l->resize(ABarre->height(), l->height());
  return l;
}
}  // namespace

TKVAscenseurHListe::TKVAscenseurHListe(QWidget* AOwner, TKVCustomSkinListe* AListe)
    : TKVAscenseurListe(AOwner, AListe, Qt::Horizontal)
{
  SetName("AscenseurH");
  setObjectName("AscenseurH");
  SetCaption("");
  FAscenseur->SetName("ScrollH");
  FAscenseur->setObjectName("ScrollH");
  FLibelleExtraction = CreerLibelle(this, "Extraction", CouleursNeutres[5], clBlack);
  FLibelleSelection = CreerLibelle(this, "Selection", cGris, clWhite);
  resize(width(), AListe->GetHorizontalBarThickness());
}

TKVAscenseurHListe::~TKVAscenseurHListe() { CommencerDestruction(); }

// Places, from left to right, the selection label, the extraction label, the extra buttons and the
// scroll bar, which takes the remaining width. It must run again after a caption, a button or the
// bar's size changes, because the positions are not computed anywhere else.
void TKVAscenseurHListe::Disposer()
{
  const std::int32_t h = height();
  std::int32_t x = 1;
  for (TKVLabel* l : {FLibelleSelection, FLibelleExtraction})
  {
    if (!EstVisible(l)) continue;
    const std::int32_t w = QFontMetrics(l->font()).horizontalAdvance(QString::fromStdString(l->Caption())) + 10;
    l->setGeometry(x, 1, w, h - 2);
    x += w;
  }
  std::int32_t besoin = 0;
  for (const auto& b : FBoutonsSupplementaires) besoin += b->width() + 1;
  // Room to keep for the buttons and a usable scroll bar, whose minimum is 4 times its height when
  // enabled and 3 times when disabled. Two 16-pixel buttons and an enabled bar 18 high need 2 * 17
  // + 72 = 106. In a bar 150 wide with labels ending at 60, only 90 are left, so x moves back to
  // 44.
  if (EstVisible(FAscenseur)) besoin += (FAscenseur->isEnabled() ? 4 : 3) * FAscenseur->height();
  // Short of room, the buttons and the scroll bar cover the captions' right end.
  if (width() - x < besoin) x = width() - besoin;
  for (const auto& b : FBoutonsSupplementaires)
  {
    b->setGeometry(x, 1, h - 2, h - 2);
    x += b->width() + 1;
  }
  if (EstVisible(FAscenseur))
  {
    // The scroll bar starts no further left than FGaucheMinAscenseur, even when the labels and
    // buttons end earlier.
    x = std::max(FGaucheMinAscenseur, x);
    FAscenseur->setGeometry(x, 1, width() - x - (FRetraitDroit ? 1 : 0), h - 2);
  }
  update();
}

void TKVAscenseurHListe::MettreAJourVisibilite()
{
  // While the list is in an update, the work is handed to it as a request, which avoids a new
  // layout for each change of the batch.
  if (FListe->EnMiseAJour())
  {
    FListe->DemanderVisibiliteAscenseurs();
    return;
  }
  // Only the scroll bar and the two labels keep this bar shown; extra buttons alone do not, unlike
  // in the vertical bar, where one shown child is enough.
  const bool voulue = EstVisible(FAscenseur) || EstVisible(FLibelleExtraction) || EstVisible(FLibelleSelection);
  Disposer();
  // The list is laid out again only when the bar appears or disappears, since only then does the
  // room left for the rest change.
  if (voulue != EstVisible(this))
  {
    setVisible(voulue);
    FListe->Disposer();
  }
}

void TKVAscenseurHListe::paintEvent(QPaintEvent* AEvenement)
{
  TKVAscenseurListe::paintEvent(AEvenement);
  // The band between the last child and the scroll bar, or the bar's end without one: the
  // line colour shows only in the gaps (it is white in the dark mode).
  std::int32_t x = 0;
  for (const QObject* o : children())
  {
    const auto* w = qobject_cast<const QWidget*>(o);
    if (!w || w == FAscenseur || !EstVisible(w)) continue;
    // Keeps the rightmost edge of the shown children, taken by position because the order of
    // children() says nothing about their place.
    x = std::max(x, w->x() + w->width());
  }
  TCanvas canvas(this);
  canvas.Brush().Color = CouleurFondSecondaire();
  // Starts one pixel after the last child and stays one pixel inside the top and bottom, so the
  // separators painted by the base remain. With a last child ending at 80 and a scroll bar at 120,
  // the band runs from 81 to 120.
  canvas.FillRect(TRect{x + 1, 1, EstVisible(FAscenseur) ? FAscenseur->x() : width() - 1, height() - 1});
}

// ---------------------------------------------------------------------------------------
// TKVAscenseurVListe

TKVAscenseurVListe::TKVAscenseurVListe(QWidget* AOwner, TKVCustomSkinListe* AListe)
    : TKVAscenseurListe(AOwner, AListe, Qt::Vertical)
{
  SetName("AscenseurV");
  setObjectName("AscenseurV");
  SetCaption("");
  resize(AListe->GetVerticalBarThickness(), height());
  FAscenseur->SetName("ScrollV");
  FAscenseur->setObjectName("ScrollV");
}

TKVAscenseurVListe::~TKVAscenseurVListe() { CommencerDestruction(); }

// Creates the button on first request and returns the same one afterwards; outside the enumeration
// it returns nullptr. A new button is hidden, so whoever asks for it must show it and then call
// MettreAJourVisibilite to have it placed. Use BoutonExiste to test for a button without creating
// it.
TKVFlatBoutonImage* TKVAscenseurVListe::GetBouton(TypeBoutonInterne ABouton)
{
  if (ABouton >= NOMBRE_BOUTONS_INTERNES) return nullptr;
  TKVSkinListeBoutonImage*& slot = FBoutons[ABouton];
  if (slot) return slot;
  const TDefBoutonInterne& d = cBoutonsInternes[ABouton];
  // After a click on any other button the grid takes the focus.
  auto* b = new TKVSkinListeBoutonImage(FListe, ABouton != bRecherche, this);
  b->SetPictoInfos(GlypheSimple(d.Glyphe), GlypheSimple(d.GlypheBas));
  const std::string nom = "_" + NomValeurEnum(ABouton);
  b->SetName(nom);
  b->setObjectName(QString::fromStdString(nom));
  b->SetShowHint(true);
  b->SetTabStop(false);
  b->setVisible(false);
  if (d.Bascule)
  {
    // Each toggle has a group of its own, numbered by its enumeration value (5, 6 and 7 in the
    // table), so pressing one does not release another. AllowAllUp lets the only button of a group
    // come up again.
    b->SetAllowAllUp(true);
    b->SetGroupIndex(static_cast<std::int32_t>(ABouton));
  }
  // Not a toggle, but shown down (and disabled) while the search panel is open.
  if (ABouton == bRecherche) b->SetDownHorsGroupe(true);
  b->SetOnClick([this, ABouton](TObject*) { ClicBouton(ABouton); });
  if (d.HintBas)
  {
    b->SetHintUp(LoadResString(*d.Hint));
    b->SetHintDown(LoadResString(*d.HintBas));
  }
  else if (d.Hint)
    b->SetHint(LoadResString(*d.Hint));
  // The tag carries the direction of the move: -1 for up, 1 for down.
  if (ABouton == bFlecheHaut) b->SetTag(-1);
  if (ABouton == bFlecheBas) b->SetTag(1);
  slot = b;
  return b;
}

bool TKVAscenseurVListe::BoutonExiste(TypeBoutonInterne ABouton) const
{
  return ABouton < NOMBRE_BOUTONS_INTERNES && FBoutons[ABouton] != nullptr;
}

void TKVAscenseurVListe::ClicBouton(TypeBoutonInterne ABouton) { FListe->ClicBoutonInterne(ABouton, FBoutons[ABouton]); }

TKVSkinListeBoutonImage* TKVAscenseurVListe::CreerBoutonNiveau(const std::string& ANom, const TypeInfoChar& AGlyphe,
                                                               std::int32_t ATag, const std::string& AHint)
{
  auto* b = new TKVSkinListeBoutonImage(FListe, true, this);
  b->SetPictoInfos(AGlyphe, TypeInfoChar::Empty());
  b->SetName(ANom);
  b->setObjectName(QString::fromStdString(ANom));
  b->SetShowHint(true);
  b->SetTabStop(false);
  b->SetTag(ATag);
  b->SetHint(AHint);
  b->SetOnClick([this, b](TObject*) { ClicBoutonNiveau(b); });
  return b;
}

void TKVAscenseurVListe::CreerBoutonsNiveaux()
{
  for (TKVSkinListeBoutonImage*& b : FBoutonsNiveaux)
  {
    if (!b) continue;
    // This rebuild can be started by a click on one of these very buttons, so deleting it at once
    // would destroy an object whose handler is still running. deleteLater waits for the event
    // loop; until then the button is hidden, and the emptied slot keeps it out of the layout.
    b->hide();
    b->deleteLater();
    b = nullptr;
  }
  // The slots number nine, hence the upper bound; a negative count gives no button.
  const std::int32_t nombre = std::clamp(FListe->NombreNiveaux(), 0, 9);
  for (std::int32_t n = 0; n < nombre; ++n)
  {
    // Slots run from the deepest level to the first: with 3 levels, slots 0, 1 and 2 carry levels
    // 3, 2 and 1. The slot is also the tag that ClicBoutonNiveau turns back into a level. The new
    // buttons are shown but not placed here; that takes a later layout.
    const std::int32_t niveau = nombre - n;
    const TypeInfoChar glyphe =
        TypeInfoChar::CreateBaseString(TexteCodeChar(cGlypheNiveau) + std::to_string(niveau), clNone, efsNormal);
    TKVSkinListeBoutonImage* b =
        CreerBoutonNiveau(std::to_string(niveau) + "Cumul", glyphe, n, HintNiveauCumul(niveau));
    b->show();
    FBoutonsNiveaux[static_cast<std::size_t>(n)] = b;
  }
}

TKVFlatBoutonImage* TKVAscenseurVListe::BoutonNiveau(std::int32_t ASlot) const
{
  return ASlot >= 0 && ASlot < 9 ? FBoutonsNiveaux[static_cast<std::size_t>(ASlot)] : nullptr;
}

void TKVAscenseurVListe::AfficherBoutonSansCumul(bool AVisible)
{
  // Without levels the button cannot be shown, but a request to hide it still goes through, so one
  // left from an earlier state can be removed.
  if (FListe->NombreNiveaux() <= 0 && AVisible) return;
  if (FBoutonSansCumul)
    FBoutonSansCumul->setVisible(AVisible);
  else if (AVisible)
  {
    // Created once, at the first showing, then only shown or hidden. CreerBoutonsNiveaux does not
    // touch it.
    FBoutonSansCumul = CreerBoutonNiveau("SansCumul", GlypheSimple(48), cTagSansCumul, "");
    FBoutonSansCumul->show();
  }
  MettreAJourVisibilite();
}

void TKVAscenseurVListe::ClicBoutonNiveau(TKVFlatBoutonImage* ABouton)
{
  if (ABouton->Tag() == cTagSansCumul)
    FListe->SetNiveauCourant(0);
  else
    FListe->SetNiveauCourant(FListe->NombreNiveaux() - static_cast<std::int32_t>(ABouton->Tag()));
  FListe->ClicBoutonNiveau();
}

// Puts one child at the next free height and links it to the previous one in the tab order. A null
// or hidden child takes no room and leaves the chain untouched, so Disposer can pass slots that
// were never filled. In a bar 22 wide the side is 20, and children land at 1, 22 and 43.
void TKVAscenseurVListe::Placer(QWidget* AEnfant, std::int32_t ACote, QWidget*& APrecedent)
{
  if (!EstVisible(AEnfant)) return;
  AEnfant->setGeometry(1, FProchainHaut, ACote, ACote);
  if (APrecedent) QWidget::setTabOrder(APrecedent, AEnfant);
  APrecedent = AEnfant;
  FProchainHaut += ACote + 1;
}

void TKVAscenseurVListe::Disposer()
{
  const std::int32_t cote = width() - 2;
  // Placer advances this member from call to call, so it must be reset before the first one. The
  // order of the calls below is the order on screen and in the tab chain.
  FProchainHaut = 1;
  QWidget* precedent = nullptr;
  for (TypeBoutonInterne b : {bRecherche, bCle, bCrayon, bPlus, bPoubelle, bDeploiement, bStat, bCumulEnListe})
    Placer(FBoutons[b], cote, precedent);
  Placer(FBoutonSansCumul, cote, precedent);
  // Runs backwards so that level 1 is on top: with 3 levels, slots 2, 1 and 0 show levels 1, 2 and
  // 3 downwards.
  for (std::int32_t n = 8; n >= 0; --n) Placer(FBoutonsNiveaux[static_cast<std::size_t>(n)], cote, precedent);
  for (const auto& b : FBoutonsSupplementaires) Placer(b.get(), cote, precedent);
  for (TypeBoutonInterne b : {bExport, bImport, bFlecheHaut, bFlecheBas}) Placer(FBoutons[b], cote, precedent);
  if (EstVisible(FAscenseur))
  {
    // The scroll bar takes the height left under the last button, less one pixel at the bottom for
    // the border line.
    FAscenseur->setGeometry(1, FProchainHaut, cote, height() - FProchainHaut - 1);
    if (precedent) QWidget::setTabOrder(precedent, FAscenseur);
  }
  update();
}

void TKVAscenseurVListe::MettreAJourVisibilite()
{
  if (FListe->EnMiseAJour())
  {
    FListe->DemanderVisibiliteAscenseurs();
    return;
  }
  bool voulue = false;
  for (const QObject* o : children())
  {
    const auto* w = qobject_cast<const QWidget*>(o);
    // Level buttons of an earlier rebuild wait for their deletion, hidden.
    if (w && EstVisible(w)) voulue = true;
  }
  // Runs even when the bar stays shown, because a button that appeared or went away moves those
  // below it.
  Disposer();
  if (voulue != EstVisible(this))
  {
    setVisible(voulue);
    FListe->Disposer();
  }
}

void TKVAscenseurVListe::DesactiverBoutons()
{
  if (!FBackupBoutons) FBackupBoutons = std::make_unique<std::vector<TBackupBouton>>();
  auto sauver = [this](TKVFlatBoutonImage* ABouton) {
    // Built-in buttons are created on demand and level slots may be empty, so null pointers are
    // expected here.
    if (!ABouton) return;
    // The state must be saved before the button is disabled on the next line; otherwise
    // RestaurerBoutons would put back the disabled state.
    FBackupBoutons->push_back(TBackupBouton{ABouton, ABouton->isEnabled(), ABouton->GetDown()});
    ABouton->setEnabled(false);
  };
  // The pencil, the bin, export and import stay usable during a search.
  for (TypeBoutonInterne b : {bRecherche, bCle, bPlus, bDeploiement, bStat, bCumulEnListe, bFlecheHaut, bFlecheBas})
    sauver(FBoutons[b]);
  for (const auto& b : FBoutonsSupplementaires) sauver(b.get());
  for (TKVSkinListeBoutonImage* b : FBoutonsNiveaux) sauver(b);
  sauver(FBoutonSansCumul);
}

void TKVAscenseurVListe::RestaurerBoutons()
{
  // Without a previous DesactiverBoutons there is nothing to restore, so the call does nothing.
  if (!FBackupBoutons) return;
  for (const TBackupBouton& s : *FBackupBoutons)
  {
    if (!s.Flat) continue;
    s.Flat->setEnabled(s.Enabled);
    s.Flat->SetDownSansClic(s.Down);
  }
  // Dropping the backup makes a second call harmless and lets the next DesactiverBoutons start
  // from the buttons' current states.
  FBackupBoutons.reset();
}
