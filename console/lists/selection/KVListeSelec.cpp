// The selection list's structure and life cycle: its components, options, loading,
// reloading, validation, the line and column mapping, the read side of the checks and the
// debug button.
#include "console/lists/selection/KVListeSelec.h"

#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <exception>

#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/grid/KVDrawControls.h"
#include "console/lists/grid/KVLibellesCurseursTri.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/core/OptionsKovalin.h"

// Joins the grid that shows the rows, the provider that supplies the content and the check model
// that holds the user's choices. Construire builds an empty list; Charger then attaches a
// provider, takes its lines and checks, and has InitialiserAffichage turn the options into grid
// settings. Actualiser reloads the current provider, and Valider submits the two check sets to it.
// The line count and those sets describe one load and are replaced together. The provider's
// Charger returns true when it fails, the reverse of the list's own Charger and Actualiser.
KV_CLASSE_IMPL(TListeSelec)
KV_CLASSE_IMPL(TInfoColonneListeSelec)

namespace
{
// The debug button's pictogram.
constexpr TypeCodeChar PICTO_BOUTON_DEBUG = 0xF188;
}  // namespace

// ---------------------------------------------------------------------------
// Columns.

TInfoColonneListeSelec::TInfoColonneListeSelec(TListeSelec* AListeSelec, const std::string& ANom,
                                               std::int32_t AColContenu, std::int32_t ALargeur,
                                               const std::string& ADefaultHintCelluleTitre, bool AEditable)
    : TAbstractInfoColonne(ANom, ANom, ANom, ALargeur, ADefaultHintCelluleTitre, AEditable, nullptr),
      FListeSelec(AListeSelec),
      FColContenu(AColContenu)
{
}

// ---------------------------------------------------------------------------
// Creation.

TListeSelec::TListeSelec(QWidget* AOwner, IContainerListeSelec* AConteneur) : TListeSelec(AOwner, AConteneur, false) {}

TListeSelec::TListeSelec(QWidget* AOwner, IContainerListeSelec* AConteneur, bool AIntegre)
    : TKVSkinFrame(AOwner, nullptr,
                   TEvenementsSkinFrame{nullptr, [this](TObject* ASender) { KVSkinFramePostInitSkinData(ASender); }}),
      FConteneur(AConteneur)
{
  Construire(AIntegre);
}

// The integrated form differs only in what Construire does with the flag: export button shown,
// vertical bar only, no cap on displayed lines and no minimum width.
TListeSelec* TListeSelec::CreateIntegre(QWidget* AOwner, IContainerListeSelec* AConteneur)
{
  return new TListeSelec(AOwner, AConteneur, true);
}

// The widgets must exist before the two Brancher calls and before the first column is defined,
// since its width is computed from the grid's.
void TListeSelec::Construire(bool AIntegre)
{
  FLibelleCreationCourt = FLibelleCreationLong = LoadResString(KVListeSelec_RS_Nouveau);

  FPanelTri = new TKVSkinPanel(this);
  FPanelTri->setVisible(false);
  FLabelPar = new TKVLabel(FPanelTri);
  FLabelPar->SetAutoSizeLabel(true);
  FLabelPar->SetCaption(LoadResString(KVListeSelec_RS_LabelPar));
  FLabelPar->move(0, 3);
  FComboBoxTri = new TKVComboBox(FPanelTri);
  FComboBoxTri->move(0, 0);
  // Filling the combo box also emits this signal. FRemplissageCombo filters that out, so only a
  // change made outside SetChoixRegroupement's filling reaches ComboBoxTriChange.
  QObject::connect(FComboBoxTri, &QComboBox::currentIndexChanged, FComboBoxTri, [this](int) {
    if (!FRemplissageCombo) ComboBoxTriChange(FComboBoxTri);
  });

  FListeChoix = new TKVSkinListe(this);
  FListeChoix->LibelleExtraction()->SetCaption("6");
  FListeChoix->LibelleSelection()->SetCaption("0");

  // The timer repeats until stopped and is not started here.
  FTimerDefilement = new QTimer(this);
  FTimerDefilement->setSingleShot(false);
  QObject::connect(FTimerDefilement, &QTimer::timeout, this, [this] { OnTimeoutScroll(); });

  // No provider yet: no row.
  FListeChoix->SetFixedRows(0);
  FListeChoix->SetRowCount(0);
  FListeChoix->SetAvecBouton(bExport, AIntegre);
  FListeChoix->SetScrollBars(AIntegre ? ssVertical : ssBoth);
  // INT32_MAX amounts to no cap on the displayed lines; a list of its own stops at 25 until
  // SetNbLignesAfficheesMax changes it.
  FColonnes.NbLignesAfficheesMax = AIntegre ? INT32_MAX : 25;
  if (AIntegre) setMinimumWidth(0);

  BrancherCochesEtActions();
  BrancherColonnesEtDisposition();

  // One column, as wide as the list's client width less its fixed width.
  const std::int32_t largeur = std::max(FLargeurMinColonne, FListeChoix->width() - FListeChoix->GetVerticalBarThickness());
  DefinirColonnes({0}, {largeur});
  Disposer();
}

// The provider is not deleted here: the list only points to it, and whoever supplied it keeps
// charge of its lifetime.
TListeSelec::~TListeSelec()
{
  // The provider's display table must not call a list that is going.
  if (FContenu && FListeChoix) FListeChoix->SetInterfaceur(nullptr);
  // Emptied in the destructor's body, while the child widgets still exist; the base class destroys
  // those afterwards.
  FControlesParesseux.clear();
}

void TListeSelec::resizeEvent(QResizeEvent* AEvenement)
{
  TKVSkinFrame::resizeEvent(AEvenement);
  Disposer();
}

void TListeSelec::Disposer()
{
  // The grouping band on top when it shows, the list under it over the rest.
  std::int32_t haut = 0;
  // isHidden() reads the band's own flag. isVisible() would also be false while the frame itself
  // is not yet shown, and the band would get no room in a layout done before then.
  if (!FPanelTri->isHidden())
  {
    // The label sits 3 pixels down, hence the 3 added to its height; the taller of label and combo
    // box sets the band.
    const std::int32_t h = std::max(FComboBoxTri->sizeHint().height(), FLabelPar->height() + 3);
    FPanelTri->setGeometry(0, 0, width(), h);
    haut = h;
  }
  // A frame shorter than the band gives the grid a height of 0, not a negative one.
  FListeChoix->setGeometry(0, haut, width(), std::max(0, height() - haut));
}

// Places the combo box just right of the label and records the right edge of the pair. It must run
// again whenever the label's caption or the combo box's width changes, which is why the two
// grouping setters call it.
void TListeSelec::KVSkinFramePostInitSkinData(TObject*)
{
  FComboBoxTri->move(FLabelPar->x() + FLabelPar->width() + ScaleToDPI(3), FComboBoxTri->y());
  FLargeurRegroupement = FComboBoxTri->x() + FComboBoxTri->width();
}

// ---------------------------------------------------------------------------
// Options and settings.

void TListeSelec::SetOptions(std::uint32_t AOptions)
{
  using namespace OptionsListeSelec;
  FOptions = AOptions;
  // With a check column but masked actions, the grid's row selection stands for the choice;
  // GetLignesSelectionnees and SelectionnerLignes go by this flag.
  FSelectionPilotee = (AOptions & ColonneCoche) && (AOptions & MasqueActions);
  // With the check column and its actions both present, the boxes carry the choice, so selection
  // by click and multiple selection are turned off whatever the caller asked. For example,
  // ColonneCoche with MultiSelection becomes ColonneCoche with SansSelectionParClic.
  if ((AOptions & ColonneCoche) && !(AOptions & MasqueActions))
    FOptions = (FOptions & ~MultiSelection) | SansSelectionParClic;
  FOptionsDefinies = true;
}

// The value is only stored; this call does not resize the list.
void TListeSelec::SetNbLignesAfficheesMax(std::int32_t N)
{
  FColonnes.NbLignesAfficheesMax = N;
}

void TListeSelec::SetAvecExportCSV(bool AValeur)
{
  FListeChoix->SetAvecBouton(bExport, AValeur);
}

void TListeSelec::SetLibelleRegroupement(const std::string& ATexte)
{
  FLabelPar->SetCaption(ATexte);
  FLabelPar->adjustSize();
  KVSkinFramePostInitSkinData(this);
}

void TListeSelec::SetChoixRegroupement(const std::vector<std::string>& ALibelles, std::int32_t AItemCourant,
                                       std::function<void(TListeSelec*, std::int32_t)> AProcedure)
{
  FSurChangementRegroupement = std::move(AProcedure);
  // Raised until the items and the current index are in place, so that filling the combo box does
  // not look like a choice by the user.
  FRemplissageCombo = true;
  FComboBoxTri->clear();
  FComboBoxTri->setCurrentIndex(0);
  std::int32_t largeur = 0;
  const QFontMetrics fm(FComboBoxTri->font());
  for (std::size_t i = 0; i < ALibelles.size(); ++i)
  {
    FComboBoxTri->addItem(QString::fromStdString(ALibelles[i]));
    // An AItemCourant that matches no label, such as -1, simply never reaches this selection.
    if (static_cast<std::int32_t>(i) == AItemCourant) FComboBoxTri->setCurrentIndex(AItemCourant);
    largeur = std::max(largeur, static_cast<std::int32_t>(fm.horizontalAdvance(QString::fromStdString(ALibelles[i]))));
  }
  FRemplissageCombo = false;
  // The widest label plus whatever the size hint holds beyond the current text. With a widest
  // label of 120, a hint of 100 and a current text of 70, the width is 150.
  FComboBoxTri->resize(largeur + FComboBoxTri->sizeHint().width() - fm.horizontalAdvance(FComboBoxTri->currentText()),
                       FComboBoxTri->height());
  // An empty list of labels hides the band. Disposer has to come after this, since it gives the
  // band room only when it is not hidden.
  FPanelTri->setVisible(FComboBoxTri->count() > 0);
  KVSkinFramePostInitSkinData(this);
  Disposer();
}

void TListeSelec::PlacerDansPanneau(QWidget* APanneau, std::int32_t AGauche, std::int32_t AHaut)
{
  setParent(nullptr);
  move(AGauche, AHaut);
  // The frame follows the panel's resizes as the panel follows its own parent's.
  if (const TKVControle* panneau = TKVControle::De(APanneau)) SetAnchors(panneau->Anchors());
  setParent(APanneau);
  // Qt hides a widget when its parent changes, so it has to be shown again. With a null panel the
  // frame stays detached and is not shown.
  if (APanneau) show();
}

void TListeSelec::SetLibellesCreation(const std::string& ACourt, const std::string& ALong)
{
  FLibelleCreationCourt = ACourt;
  FLibelleCreationLong = ALong;
  // Both texts are kept for InitialiserAffichage in any case; the grid gets them at once only when
  // the creation line is in use.
  if (AOption(OptionsListeSelec::LigneCreation))
  {
    FListeChoix->SetLibelleCreationCourt(ACourt);
    FListeChoix->SetLibelleCreationLong(ALong);
  }
}

// ---------------------------------------------------------------------------
// Mapping lines and columns to the grid.

std::int32_t TListeSelec::GetRangDansListe(std::int32_t ALigne) const
{
  return ALigne + FListeChoix->FixedRows();
}

std::int32_t TListeSelec::GetLigneDeRang(std::int32_t ARang) const
{
  return ARang - FListeChoix->FixedRows();
}

std::int32_t TListeSelec::ColonneContenuVersListe(std::int32_t AColonne) const
{
  const bool coche = AOption(OptionsListeSelec::ColonneCoche);
  // -1 names the check column on the content side. Without that column the answer is -1, which
  // here means no grid column, as it does for a hidden column below.
  if (AColonne == -1) return coche ? 0 : -1;
  const auto& v = FColonnes.RangsColonnesVisibles;
  const auto i = std::find(v.begin(), v.end(), AColonne);
  if (i == v.end()) return -1;
  // The grid position follows the display order, shifted by one for the check column. With visible
  // columns {2, 0} and a check column, content column 0 is at index 1 and so in grid column 2.
  return static_cast<std::int32_t>(i - v.begin()) + (coche ? 1 : 0);
}

std::int32_t TListeSelec::ColonneListeVersContenu(std::int32_t ACol) const
{
  std::int32_t p = ACol;
  if (AOption(OptionsListeSelec::ColonneCoche))
  {
    if (ACol == 0) return -1;
    --p;
  }
  const auto& v = FColonnes.RangsColonnesVisibles;
  // -2 keeps a position outside the visible columns apart from -1, the check column.
  if (p < 0 || p >= static_cast<std::int32_t>(v.size())) return -2;
  return v[static_cast<std::size_t>(p)];
}

bool TListeSelec::EstLigneCreation(std::int32_t ALigne) const
{
  return AOption(OptionsListeSelec::LigneCreation) && ALigne == -1;
}

bool TListeSelec::EstLigneTitre(std::int32_t ALigne) const
{
  // Line -1 belongs to the creation line when the option is set, otherwise to the lowest title
  // row; anything below -1 is a title in both cases.
  return ALigne < -1 || (ALigne == -1 && !AOption(OptionsListeSelec::LigneCreation));
}

TRect TListeSelec::GetRectCelluleEcran(std::int32_t AColonne, std::int32_t ALigne)
{
  TKovalinListe& g = FListeChoix->Grille();
  const std::int32_t col = ColonneContenuVersListe(AColonne);
  const std::int32_t rang = GetRangDansListe(ALigne);
  // A hidden column or a row outside the grid gives an empty rectangle, and nothing is scrolled.
  if (col < 0 || rang < 0 || rang >= g.RowCount()) return TRect{};
  // Scrolling comes before measuring, because it can move the cell.
  g.RendreVisible(TListCoord{col, rang});
  const TRect r = g.CellRect(col, rang);
  // The shift converts grid coordinates to this frame's, so the result is relative to the frame
  // and not to the screen.
  const QPoint o = g.mapTo(this, QPoint(0, 0));
  return TRect{r.Left + o.x(), r.Top + o.y(), r.Right + o.x(), r.Bottom + o.y()};
}

// ---------------------------------------------------------------------------
// Life cycle.

void TListeSelec::OublierContenu()
{
  // The traces of a former provider: automatic captions, caption providers and the list's
  // cached display-table state.
  FFonctionLibelleExtraction = nullptr;
  FFonctionHintExtraction = nullptr;
  FFonctionLibelleSelection = nullptr;
  FListeChoix->LibelleExtraction()->SetAutomatique(true);
  FListeChoix->LibelleSelection()->SetAutomatique(true);
  FListeChoix->SetInterfaceur(nullptr);
}

// Returns true only when the provider has loaded. After a failed load the new provider and options
// stay in place, while the line count and the check sets keep their former values.
bool TListeSelec::Charger(TContenuSelec* AContenu, std::uint32_t AOptions)
{
  SetOptions(AOptions);
  if (FContenu)
  {
    // The columns are saved while the former provider is still the current one, before FContenu
    // changes.
    SauverColonnes();
    if (FContenu != AContenu) OublierContenu();
  }
  FContenu = AContenu;
  FListeChoix->SetInterfaceur(FContenu ? FContenu->GetInterfaceur() : nullptr);
  if (!FContenu) return false;

  // The provider learns its list first, then the sort keys, and only then loads.
  FContenu->SetListeSelec(this);
  if (EstTrie()) FContenu->Trier(this, FColonneTri1, FColonneTri2);
  std::vector<std::int32_t> coches, decoches;
  // The count starts from the present one, so a provider that does not write it keeps the same
  // number of lines.
  std::int32_t nb = FNbLignes;
  if (FContenu->Charger(this, coches, decoches, nb, 0)) return false;
  // The fixed rows and hidden columns change only with a load that succeeded: a failed
  // one leaves the rows as they were.
  FListeChoix->SetFixedRows(NbLignesTitre());
  for (const std::int32_t c : FColonnes.ColonnesCachees)
    if (const std::int32_t col = ColonneContenuVersListe(c); col >= 0 && col < FListeChoix->ColCount())
      FListeChoix->SetColWidths(col, 0);
  FNbLignes = std::max(0, nb);
  // Building sets from the vectors sorts the lines and drops duplicates.
  FModeleCoches.Cochees() = std::set<std::int32_t>(coches.begin(), coches.end());
  FModeleCoches.Decochees() = std::set<std::int32_t>(decoches.begin(), decoches.end());
  InitialiserAffichage();
  AfficherIndicateursTri();
  return true;
}

// Needs a provider, which Charger has already tested. It can run again on the same grid with other
// options, so each setting is either set or cleared, never just left from the previous load.
// FInitialise stays false until the display is complete.
void TListeSelec::InitialiserAffichage()
{
  using namespace OptionsListeSelec;
  FInitialise = false;
  const bool coche = AOption(ColonneCoche);
  FListeChoix->BeginUpdate();

  // 1. The columns, the check column first; the initial states of the checkable lines.
  CreerColonnesListe();
  FListeChoix->SetFixedCols(FColonnes.NombreColonnesFixes + (coche ? 1 : 0));
  // Only checkable lines get an entry, so a line missing from this map is one without a box.
  FEtatsInitiaux.clear();
  if (coche)
    for (std::int32_t l = 0; l < FNbLignes; ++l)
      if (FContenu->EstCochable(l)) FEtatsInitiaux[l] = FContenu->GetEtatCocheInitial(this, l);

  // 2. Where the total rows' title goes.
  FListeChoix->ZonesFixes().SetColonnesTitreFixedBottomRows(GetColonneTitreTotaux());

  // 3. Buttons and events by option.
  const bool fleches = AOption(BoutonsFleches);
  FListeChoix->SetAvecBouton(bFlecheHaut, fleches);
  if (fleches)
  {
    FListeChoix->SetOnBoutonFlecheClick([this](TObject* S, std::intptr_t T) { BoutonFlecheClick(S, T); });
    FListeChoix->SetSurUpdateEtatBoutonsFleches(
        [this](TObject* S, bool& ABas, bool& AHaut) { SurUpdateEtatBoutonsFleches(S, ABas, AHaut); });
  }
  else
  {
    // A former load may have installed these handlers, so they are removed when the option is
    // absent.
    FListeChoix->SetOnBoutonFlecheClick(nullptr);
    FListeChoix->SetSurUpdateEtatBoutonsFleches(nullptr);
  }
  if (AOption(HtmlInteractif))
  {
    FListeChoix->SetOnHtmlNodeMouseUp([this](TObject* S, std::int32_t C, std::int32_t R, TAbstractInfoColonne* Col,
                                             const std::vector<THtmlBlock*>& B, const std::vector<THtmlInLine*>& I) {
      ListeChoixHtmlNodeMouseUp(S, C, R, Col, B, I);
    });
    FListeChoix->SetOnHtmlBeforeBrowse(
        [this](TObject* S, std::int32_t C, std::int32_t R, THtmlContent* L, bool& E) { ListeChoixHtmlBeforeBrowse(S, C, R, L, E); });
  }
  else
  {
    FListeChoix->SetOnHtmlNodeMouseUp(nullptr);
    FListeChoix->SetOnHtmlBeforeBrowse(nullptr);
  }
  FListeChoix->SetAvecBouton(bRecherche, !AOption(SansBoutonRecherche));
  // These options are rebuilt from nothing except AvecSelectionFixedCol, so those of a former load
  // do not linger. The grid's general options below start from their current value instead, which
  // is why each branch includes or excludes explicitly.
  TORBOptions orb = FListeChoix->ORBOptions().Contient(AvecSelectionFixedCol) ? TORBOptions{AvecSelectionFixedCol}
                                                                               : TORBOptions{};
  if (AOption(MultiSelection)) orb.Inclure(AvecMultiSelec);
  TListOptions lo = FListeChoix->Options();
  if (AOption(SelectionCellules))
  {
    lo.Inclure(goCellSelect);
    FListeChoix->SetOnSelectKind([this](TKVCustomSkinListe* S, std::int32_t C, std::int32_t R, TypeCellSelectKind& K) {
      FModeleCoches.ListeChoixSelectKind(S, C, R, K);
    });
  }
  else
  {
    lo.Exclure(goCellSelect);
    FListeChoix->SetOnSelectKind(nullptr);
  }
  if (AOption(SansLignesVerticales))
  {
    lo.Exclure(goFixedVertLine);
    lo.Exclure(goVertLine);
  }
  else
  {
    lo.Inclure(goFixedVertLine);
    lo.Inclure(goVertLine);
  }
  FListeChoix->SetOptions(lo);
  // Cell editing is left out when there is a check column, even if the option asks for it.
  if (AOption(EditionCellules) && !coche) orb.Inclure(AvecModification);
  if (AOption(SuppressionParListe)) orb.Inclure(AvecSuppression);
  if (AOption(GlisserDeposer)) orb.Inclure(AvecDragDrop);
  // The content rows go before the number of fixed rows changes; the full count is set once that
  // number is final.
  FListeChoix->SetRowCount(FListeChoix->FixedRows());

  // 4. The creation line under the title rows.
  if (AOption(LigneCreation))
  {
    FListeChoix->SetLibelleCreationCourt(FLibelleCreationCourt);
    FListeChoix->SetLibelleCreationLong(FLibelleCreationLong);
    orb.Inclure(AvecCreation);
    FListeChoix->SetORBOptions(orb);
    // The creation row counts as a fixed row, which is what makes it line -1 and keeps the first
    // content line at 0.
    FListeChoix->SetFixedRows(NbLignesTitre() + 1);
  }
  else
  {
    FListeChoix->SetORBOptions(orb);
    FListeChoix->SetFixedRows(NbLignesTitre());
  }
  // Two title rows, a creation row and ten lines give 13 rows.
  FListeChoix->SetRowCount(FListeChoix->FixedRows() + FNbLignes);

  // 5. The check column, the pencil and the bin.
  FListeChoix->SetAvecColonneCoche(coche);
  FListeChoix->SetAvecBouton(bCrayon, AOption(BoutonCrayon));
  FListeChoix->SetOnBoutonCrayonClick(AOption(BoutonCrayon) ? TNotifyEvent([this](TObject* S) { BoutonCrayonClick(S); })
                                                            : TNotifyEvent());
  FListeChoix->SetAvecBouton(bPoubelle, AOption(BoutonPoubelle));
  FListeChoix->SetOnBoutonPoubelleClick(
      AOption(BoutonPoubelle) ? TNotifyEvent([this](TObject* S) { BoutonPoubelleClick(S); }) : TNotifyEvent());

  // 6. The debug button.
  CreerBoutonDebug();

  // 7. Bars, size, the selection brought into view.
  if (AOption(LargeursPropres)) FListeChoix->SetScrollBars(ssBoth);
  FListeChoix->EndUpdate();
  Redimensionner(0);
  if (!AOption(SansSelectionParClic))
  {
    const auto& sel = FListeChoix->Grille().LignesSelectionnees();
    if (!sel.empty())
      FListeChoix->Grille().RendreVisible(
          TListCoord{FListeChoix->FixedCols(), static_cast<std::int32_t>(*sel.begin()) + FListeChoix->FixedRows() - 1});
  }
  // Set after the bars chosen for LargeursPropres, so the absence of bars wins when both options
  // are given.
  if (AOption(SansAscenseurs)) FListeChoix->SetScrollBars(ssNone);
  FListeChoix->SetOnBeforeScroll([this](TObject* S) { ListeChoixOnBeforeScroll(S); });
  FListeChoix->SetOnScrollBarMouseUp([this](TObject* S) { ListeChoixScrollBarMouseUp(S); });

  // 8. The columns the user may move (with the key button) and size.
  {
    TListOptions o = FListeChoix->Options();
    o.Exclure(goColMoving);
    o.Exclure(goColSizing);
    if (AOption(ColonnesModifiables))
    {
      if (FListeChoix->AvecBouton(bCle)) o.Inclure(goColMoving);
      o.Inclure(goColSizing);
    }
    FListeChoix->SetOptions(o);
  }

  // 9, 10: their saved state, the sort.
  const bool restaure = RestaurerColonnes();
  // The initial widths apply only when no saved state was restored; otherwise they would overwrite
  // the user's widths.
  if (!restaure && AOption(LargeursPropres))
    for (const std::int32_t c : FColonnes.RangsColonnesVisibles)
      if (const auto i = FColonnes.LargeursInitialesColonnes.find(c); i != FColonnes.LargeursInitialesColonnes.end())
        if (const std::int32_t col = ColonneContenuVersListe(c); col >= 0)
          FListeChoix->SetColWidths(col, ScaleToDPI(std::abs(i->second)));  // a fixed width is negative
  if (EstTrie()) FContenu->Trier(this, FColonneTri1, FColonneTri2);
  // Restoring the columns comes after the first sizing, so the list is sized again.
  if (FPersistanceColonnes) Redimensionner(0);

  // 11. The creation line's editing order.
  // The grid's order holds one entry per column; each entry is a column number, not a
  // display position.
  if (!FColonnesCreation.empty())
  {
    // Positions count from 1 and 0 marks the end of the order. With four columns and a creation
    // order whose column numbers are 3 then 1, position 1 gets 3, position 2 gets 1 and position 3
    // gets 0.
    std::int32_t position = 1;
    const std::int32_t nb = FListeChoix->ColCount();
    FListeChoix->Grille().SetColonnesCreation(std::vector<std::int32_t>(static_cast<std::size_t>(std::max(nb, 0)), 0));
    for (const std::int32_t c : FColonnesCreation)
    {
      // More creation columns than grid columns would run past the order's last entry, so the
      // surplus is dropped.
      if (position > nb) break;
      // A hidden column keeps its number: the grid passes over it.
      FListeChoix->SetSurColonne(std::max(0, FListeChoix->Grille().NumeroColonne(GetNomInterneColonne(c))), position++);
    }
    if (position <= nb) FListeChoix->SetSurColonne(0, position);
  }

  // 12. Captions, buttons, done.
  FListeChoix->LibelleSelection()->SetAutosize(true);
  FListeChoix->LibelleExtraction()->SetAutosize(true);
  MettreAJourBoutons();
  // Raised before the provider is told, so that its handler finds the list already marked as
  // ready.
  FInitialise = true;
  FContenu->SurAffichageInitialise(this);
}

void TListeSelec::CreerBoutonDebug()
{
  // The button is made once and kept through later loads, so it may outlive the provider that
  // called for it; the click handler checks the current provider again for that reason.
  if (!OptionsLibrairies.BoutonTableAffListesSelec || !FContenu || !FContenu->ProcedureDebug || FBoutonDebug) return;
  auto bouton = std::make_unique<TKVFlatBoutonImage>();
  bouton->SetHint(LoadResString(KVListeSelec_RS_HintBoutonDebug));
  bouton->SetPicto(PICTO_BOUTON_DEBUG, clDefault);
  // Taken before the move below empties the unique_ptr; the handler needs the address to recognise
  // its own button.
  TKVFlatBoutonImage* b = bouton.get();
  bouton->SetOnClick([this, b](TObject* ASender) {
    // Only the button of this list opens the table, with the provider of the moment.
    if (ASender != b || !FContenu || !FContenu->ProcedureDebug) return;
    FContenu->ProcedureDebug();
  });
  // The scroll bar takes ownership of the button, and FBoutonDebug only keeps what it returns.
  FBoutonDebug = FListeChoix->AscenseurV()->AjouterBoutonSupplementaire(std::move(bouton));
}

// Mode 0 drops the selection of rows and cells before loading; other modes keep it. The mode also
// goes to the provider, which can tell the kinds of reload apart.
bool TListeSelec::Actualiser(std::uint8_t AMode)
{
  if (!FContenu) return false;
  // The provider works on copies, so a load that fails leaves the model's sets as they were.
  std::vector<std::int32_t> coches(FModeleCoches.Cochees().begin(), FModeleCoches.Cochees().end()),
      decoches(FModeleCoches.Decochees().begin(), FModeleCoches.Decochees().end());
  LibererControlesParesseux();
  if (AMode == 0)
  {
    FListeChoix->ViderSelection();
    FCellulesSelectionnees.clear();
  }
  std::int32_t nb = FNbLignes;
  if (FContenu->Charger(this, coches, decoches, nb, AMode)) return false;
  AppliquerChargement(nb, coches, decoches);
  // The notification comes once the sets and the row count agree, so whoever reads the list in
  // response sees the new load.
  FModeleCoches.NotifierChangementCoche(true);
  Redimensionner(0);
  return true;
}

// Shared by Actualiser and by a refused validation. The fixed rows do not change here: with two of
// them and ten lines the grid has 12 rows, and a negative count is taken as 0.
void TListeSelec::AppliquerChargement(std::int32_t ANbLignes, const std::vector<std::int32_t>& ACoches,
                                      const std::vector<std::int32_t>& ADecoches)
{
  FNbLignes = std::max(0, ANbLignes);
  FModeleCoches.Cochees() = std::set<std::int32_t>(ACoches.begin(), ACoches.end());
  FModeleCoches.Decochees() = std::set<std::int32_t>(ADecoches.begin(), ADecoches.end());
  FListeChoix->SetRowCount(FListeChoix->FixedRows() + FNbLignes);
}

// Returns 0 when the provider accepts, 2 when it refuses and its lines have been reloaded, and 1
// when it refuses and that reload fails. Here the provider's Valider returns true for success,
// unlike its Charger.
std::int32_t TListeSelec::Valider()
{
  // Not accepted until the provider says so: a provider that raises is not reported as
  // having taken the checks.
  std::int32_t resultat = 1;
  // The result is captured by reference, so the container receives the value reached at the moment
  // of the call, not the initial 1.
  const auto signaler = [this, &resultat] {
    if (FConteneur && !AOption(OptionsListeSelec::SansNotification)) FConteneur->SurValidation(this, resultat);
  };
  try
  {
    // Without a provider the answer is 0 and the container is not notified, since this return
    // passes signaler by.
    if (!FContenu) return 0;
    std::vector<std::int32_t> coches(FModeleCoches.Cochees().begin(), FModeleCoches.Cochees().end()),
      decoches(FModeleCoches.Decochees().begin(), FModeleCoches.Decochees().end());
    if (FContenu->Valider(this, coches, decoches))
      resultat = 0;
    else
    {
      // Refused: the provider's lines come back.
      coches.clear();
      // The vectors go out empty, so the user's changes are given up unless the provider fills
      // them again. If the reload fails, the model's own sets remain.
      decoches.clear();
      std::int32_t nb = FNbLignes;
      if (!FContenu->Charger(this, coches, decoches, nb, 0))
      {
        resultat = 2;
        AppliquerChargement(nb, coches, decoches);
        FModeleCoches.NotifierChangementCoche(true);
        Redimensionner(0);
      }
    }
  }
  catch (...)
  {
    // The container hears of the outcome even when the provider raises; the exception then goes on
    // to the caller.
    signaler();
    throw;
  }
  signaler();
  return resultat;
}

// Hands the provider back without deleting it. The line count and the check sets stay as they are;
// only the links to the provider and the initialised mark are removed.
TContenuSelec* TListeSelec::DetacherContenu()
{
  TContenuSelec* c = FContenu;
  FListeChoix->SetInterfaceur(nullptr);
  FContenu = nullptr;
  FInitialise = false;
  return c;
}

void TListeSelec::DessinerTitre(TypeLigneTitre ALigneTitre, std::int32_t AColonne, TCanvas& ACanvas, const TRect& ARect)
{
  if (FContenu) FContenu->DessinerTitrePersonnalise(this, ALigneTitre, AColonne, ACanvas, ARect);
}

void TListeSelec::AfficherIndicateursTri()
{
  // The grid's sort marks follow the provider's sort keys, without a sort event.
  if (FColonneTri1 >= 0) FListeChoix->SetColonneTri(1, GetNomInterneColonne(FColonneTri1));
  if (FColonneTri2 >= 0) FListeChoix->SetColonneTri(2, GetNomInterneColonne(FColonneTri2));
}

// ---------------------------------------------------------------------------
// Checks, read side.

std::vector<std::int32_t> TListeSelec::GetLignesCochees()
{
  std::vector<std::int32_t> v;
  // Without a check column or a provider there are no initial states to combine, so the checked
  // set is the whole answer.
  if (!AOption(OptionsListeSelec::ColonneCoche) || !FContenu) return {FModeleCoches.Cochees().begin(), FModeleCoches.Cochees().end()};
  for (std::int32_t l = 0; l < FNbLignes; ++l)
    if (FModeleCoches.Cochees().contains(l) || (!FModeleCoches.Decochees().contains(l) && FContenu->GetEtatCocheInitial(this, l) == cEtatCoche))
      v.push_back(l);
  return v;
}

bool TListeSelec::AuMoinsUneLigneCochee()
{
  if (!FModeleCoches.Cochees().empty()) return true;
  if (!AOption(OptionsListeSelec::ColonneCoche) || !FContenu) return false;
  // Wider than GetLignesCochees: an initial state other than unchecked is enough, so this can be
  // true while that list is empty.
  for (std::int32_t l = 0; l < FNbLignes; ++l)
    if (!FModeleCoches.Decochees().contains(l) && FContenu->GetEtatCocheInitial(this, l) != cEtatDecoche) return true;
  return false;
}

std::vector<std::int32_t> TListeSelec::FiltrerLignesVisibles(const std::vector<std::int32_t>& ALignes)
{
  if (!FListeChoix->Recherche().RechercheVisible()) return ALignes;
  std::vector<std::int32_t> v;
  for (const std::int32_t l : ALignes)
  {
    const std::int32_t r = GetRangDansListe(l);
    // Outside a search the lines pass through untouched. During one, a row of height 0 is hidden
    // and its line is left out, as is a line beyond the grid's last row.
    if (r < FListeChoix->RowCount() && FListeChoix->GetRowHeights(r) > 0) v.push_back(l);
  }
  return v;
}

void TListeSelec::CocherLignes(const std::vector<std::int32_t>& ALignes) { FModeleCoches.CocherLignes(ALignes); }

std::vector<std::int32_t> TListeSelec::GetLignesSelectionnees()
{
  if (!FSelectionPilotee) return GetLignesCochees();
  std::vector<std::int32_t> v;
  for (const std::uint32_t r : FListeChoix->Grille().LignesSelectionnees())
    if (static_cast<std::int32_t>(r) <= FNbLignes) v.push_back(static_cast<std::int32_t>(r) - 1);
  return v;
}

std::vector<std::int32_t> TListeSelec::GetLignesAutorisees()
{
  std::vector<std::int32_t> v;
  if (!FContenu || FColonneCourante < 0 ||
      FColonneCourante >= static_cast<std::int32_t>(FColonnes.RangsColonnesVisibles.size()))
    return v;
  // FColonneCourante is a position among the visible columns, while the provider expects its own
  // column number. With visible columns {2, 0}, position 1 means column 0.
  const std::int32_t colonne = FColonnes.RangsColonnesVisibles[static_cast<std::size_t>(FColonneCourante)];
  for (std::int32_t l = 0; l < FNbLignes; ++l)
    if (FContenu->AutoriserChangementCoche(this, l, colonne)) v.push_back(l);
  return FiltrerLignesVisibles(v);
}

void TListeSelec::SelectionnerLignes(const std::vector<std::int32_t>& ALignes)
{
  // Does nothing unless the row selection stands for the choice; SelectionnerLignesGrille selects
  // in every mode and also updates the buttons and tells the container.
  if (FSelectionPilotee) SelectionnerRangsSansRequete(ALignes);
}

void TListeSelec::SelectionnerLignesGrille(const std::vector<std::int32_t>& ALignes)
{
  SelectionnerRangsSansRequete(ALignes);
  MettreAJourBoutons();
  if (FConteneur) FConteneur->SurChangementSelection(this);
}

void TListeSelec::SelectionnerRangsSansRequete(const std::vector<std::int32_t>& ALignes)
{
  // The frame selects these rows itself: no selection request reaches the provider.
  std::vector<std::int32_t> rangs;
  rangs.reserve(ALignes.size());
  for (const std::int32_t l : ALignes)
    if (l >= 0 && l < FNbLignes) rangs.push_back(l + 1);
  // The former value is put back afterwards instead of false, so a call made inside another
  // programmatic selection does not end it early.
  const bool avant = std::exchange(FSelectionProgrammee, true);
  FListeChoix->Grille().SelectionnerLignes(rangs);
  FSelectionProgrammee = avant;
  FListeChoix->Invalidate();
}

TListeSelec::TCelluleSouris TListeSelec::CelluleSouris(std::int32_t X, std::int32_t Y) const
{
  TCelluleSouris r;
  const TListCoord c = FListeChoix->MouseCoord(X, Y);
  r.Col = c.X;
  r.Rang = c.Y;
  // Outside the cells, Valide stays unset and only the raw grid coordinates are filled in.
  if (c.X < 0 || c.Y < 0) return r;
  r.Valide = true;
  r.Colonne = ColonneListeVersContenu(c.X);
  r.Ligne = GetLigneDeRang(c.Y);
  // Counted from the bottom of the title rows alone: with two of them, rows 0 and 1 give -2 and
  // -1. Ligne also counts the creation row, so with one present the same rows give -3 and -2
  // there.
  if (c.Y < NbLignesTitre()) r.LigneTitre = c.Y - NbLignesTitre();
  return r;
}

void TListeSelec::ListeChoixMouseUp(TObject*, Qt::MouseButton, TKovalinListe::TEtatTouches, std::int32_t, std::int32_t) {}


bool TListeSelec::PeutValider()
{
  // The option checks come first and can refuse without asking the provider. Its own opinion
  // counts last, and ValidationSansContenu or the absence of a provider leaves it out.
  if (AOption(OptionsListeSelec::ValidationAvecCoche) && !AuMoinsUneLigneCochee()) return false;
  if (AOption(OptionsListeSelec::LectureSeule)) return false;
  if (!AOption(OptionsListeSelec::ValidationSansContenu) && FContenu)
  {
    const std::vector<std::int32_t> c(FModeleCoches.Cochees().begin(), FModeleCoches.Cochees().end()), d(FModeleCoches.Decochees().begin(), FModeleCoches.Decochees().end());
    return FContenu->PeutValider(this, c, d);
  }
  return true;
}

// Both records go together: the list's set of cells and the grid's selection would disagree if
// only one were emptied.
void TListeSelec::ViderCellulesSelectionnees()
{
  FCellulesSelectionnees.clear();
  FListeChoix->ViderSelection();
}
