// The selection list's size and surroundings: the size it wants and who applies it, the
// title rows' heights, the captions under the list, the grouping combo, resizing,
// scrolling and the lazy controls over cells, and the pointer filters.
#include <QEvent>
#include <QFontMetrics>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <climits>

#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/grid/KVLibellesCurseursTri.h"
#include "console/lists/selection/KVListeSelec.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/skin/TypeJeuCouleur.h"

namespace
{
// The list's resizes reach the frame through this filter (the panel has no resize event).
class TFiltreRedimensionnementListe : public QObject
{
public:
  // The frame is the filter's Qt parent and so deletes it; the filter needs no other owner.
  TFiltreRedimensionnementListe(TListeSelec* AListeSelec) : QObject(AListeSelec), FListeSelec(AListeSelec) {}
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override
  {
    // Qt calls the filter before the list handles the event, but the list already has its new
    // size, so ListeChoixResize can read its width.
    if (AEvenement->type() == QEvent::Resize && AObjet == FListeSelec->ListeChoix())
      FListeSelec->ListeChoixResize(FListeSelec->ListeChoix());
    // Answering false lets the event go on to the list.
    return false;
  }

private:
  TListeSelec* FListeSelec;
};

constexpr TColor COULEUR_AUCUNE_COCHE = 0x808080;  // clGray
}  // namespace

// Call it once: the setters take one callback each, but another call would install a second event
// filter and handle each resize twice. The callbacks hold a bare this, so the frame must live as
// long as the list can call them.
void TListeSelec::BrancherColonnesEtDisposition()
{
  TKVSkinListe& l = *FListeChoix;
  l.SetOnColWidthsChanged([this](TObject* S) { FTailles.ListeChoixColWidthsChanged(S); });
  l.SetOnColumnMoved([this](TObject* S, std::int32_t De, std::int32_t Vers) { ListeChoixColumnMoved(S, De, Vers); });
  // The answer can only be narrowed: a refusal already given stands, and FTailles is then not
  // asked.
  l.SetSurAutoriserChangerTailleColonne(
      [this](TObject*, std::int32_t ACol, bool& AAccept) { AAccept = AAccept && FTailles.ListeChoixSurAutoriserChangerTailleColonne(ACol); });
  l.SetSurAutoriserDeplacementColonne(
      [this](TObject* S, std::int32_t ACol, std::int32_t ADest) { return ListeChoixSurAutoriserDeplacementColonne(S, ACol, ADest); });
  l.SetOnActionPersoColonne([this](TObject* S, TActionPersoColonne A) { return FTailles.ListeChoixActionPersoColonne(S, A); });
  l.SetOnCalcColWidth([this](TObject* S, std::int32_t C, std::int32_t& W, bool& A) { FTailles.ListeChoixCalcColWidth(S, C, W, A); });
  l.SetSurTrierColonnes([this](TObject* S, TypeTrisChanges T) { ListeChoixSurTrierColonnes(S, T); });
  // The list names the column, whereas the frame's check works on grid positions, so the name goes
  // through its content column. A column without a grid position is refused.
  l.SetSurAutoriserTri([this](TObject* S, std::int32_t X, std::int32_t Y, const std::string& ANom, bool& AAccept) {
    const std::int32_t c = ANom == "Check" ? -1 : GetColonneParNomInterne(ANom);
    const std::int32_t col = ColonneContenuVersListe(c);
    AAccept = col >= 0 && ListeChoixSurAutoriserTri(S, col, TPoint{X, Y});
  });
  l.SetSurAfficherInfos([this](TObject* S) { ListeChoixSurAfficherInfos(S); });
  l.SetOnPreTopLeftChanged([this](TObject* S, TListCoord A, TListCoord N) { ListeChoixPreTopLeftChanged(S, A, N); });
  l.SetOnRowHeightsChanged([this](TObject* S) { ListeChoixRowHeightsChanged(S); });
  l.SetOnMouseMove([this](TObject* S, TKovalinListe::TEtatTouches A, std::int32_t X, std::int32_t Y) {
    ListeChoixMouseMove(S, A, X, Y);
  });
  l.SetOnMouseLeave([this](TObject* S) { ListeChoixMouseLeave(S); });
  l.installEventFilter(new TFiltreRedimensionnementListe(this));
  SetOnShowingChanged([this] { CMShowingChanged(); });
}

// ---------------------------------------------------------------------------
// Size.

std::int32_t TListeSelec::GetLargeurFixe()
{
  const TKVSkinListe& l = *FListeChoix;
  std::int32_t n = 0;
  for (const std::int32_t c : FColonnes.RangsColonnesVisibles)
    if (!FColonnes.ColonnesCachees.contains(c)) ++n;
  std::int32_t f = n * l.ListLineWidth();
  f += FListeChoix->Disposition().AscenseurVerticalVisible() ? l.GetVerticalBarThickness() + 3 : 2;
  if (AOption(OptionsListeSelec::SansLignesVerticales)) f -= 1;
  if (AOption(OptionsListeSelec::ColonneCoche) && l.ColCount() > 0) f += l.GetColWidths(0) + l.ListLineWidth();
  return f;
}

std::int32_t TListeSelec::GetLargeurPreferee()
{
  std::int32_t w = GetLargeurFixe();
  // Fixed columns are stored with negative widths, hence the absolute value. A column without a
  // stored width adds nothing.
  for (const std::int32_t c : FColonnes.RangsColonnesVisibles)
    if (!FColonnes.ColonnesCachees.contains(c))
      if (const auto i = FColonnes.LargeursColonnes.find(c); i != FColonnes.LargeursColonnes.end())
        w += std::abs(i->second);
  // While the grouping combo has items, the frame does not get narrower than the width reserved
  // for it.
  if (FComboBoxTri->count() > 0) w = std::max(w, FLargeurRegroupement);
  return w;
}

std::int32_t TListeSelec::GetHauteurPreferee()
{
  TKVSkinListe& l = *FListeChoix;
  TKovalinListe& g = l.Grille();
  TKovalinListe::TInfosDessin info;
  g.CalculerInfosDessin(info);
  const bool bandeau = FComboBoxTri->count() > 0;
  std::int32_t h = l.Disposition().GetHauteurTotale() + (bandeau ? FPanelTri->height() : 0);
  const std::int32_t max = FColonnes.NbLignesAfficheesMax;
  const std::int32_t donnees = l.RowCount() - l.FixedRows();
  // INT32_MAX means no limit. The rows beyond the limit are taken off the total height one by one,
  // as their heights may differ: with a limit of 10, 2 fixed rows and 13 data rows, the rows 12 to
  // 14 are removed with their lines.
  if (max != INT32_MAX && donnees > max)
    for (std::int32_t r = l.FixedRows() + max; r < l.RowCount(); ++r) h -= g.RowHeight(r) + info.Vert.EpaisseurLigne;
  // 0 means not computed yet. Once set, here or by SetHauteurMin, the minimum no longer follows
  // changes to the fixed rows or to FNbLignesMinimum.
  if (FHauteurMin == 0)
  {
    // Computed once: the band, the horizontal bar, the fixed rows and the minimum of lines.
    std::int32_t m = bandeau ? FPanelTri->height() : 0;
    if (l.ScrollBars() == ssHorizontal || l.ScrollBars() == ssBoth) m += l.GetHorizontalBarThickness();
    for (std::int32_t r = 0; r < l.FixedRows() && r < l.RowCount(); ++r)
      if (g.RowHeight(r) > 0) m += g.RowHeight(r) + info.Vert.EpaisseurLigne;
    m += (l.DefaultRowHeight() + l.ListLineWidth()) * FNbLignesMinimum;
    FHauteurMin = m;
  }
  return std::max(h, FHauteurMin);
}

// Only enlarges the frame at once; a smaller minimum takes effect at the next sizing.
void TListeSelec::SetHauteurMin(std::int32_t H)
{
  FHauteurMin = H;
  if (height() < H) resize(width(), H);
}

std::int32_t TListeSelec::CalculerNbLignesAfficheesMax()
{
  TKVSkinListe& l = *FListeChoix;
  TKovalinListe& g = l.Grille();
  TKovalinListe::TInfosDessin info;
  g.CalculerInfosDessin(info);
  std::int32_t fixes = 0;
  // A fixed row of height 0 takes no space, not even for its line.
  for (std::int32_t r = 0; r < l.FixedRows() && r < l.RowCount(); ++r)
    if (g.RowHeight(r) > 0) fixes += g.RowHeight(r) + info.Vert.EpaisseurLigne;
  const std::int32_t barre =
      l.ScrollBars() == ssHorizontal || l.ScrollBars() == ssBoth ? l.GetHorizontalBarThickness() - 1 : 0;
  // At least 1, so the division below cannot be by zero.
  const std::int32_t pas = std::max(1, l.DefaultRowHeight() + l.ListLineWidth());
  // For a height of 400, fixed rows of 50, a bar counted as 16 and a step of 21, 334 / 21 gives 15
  // whole rows. The result does not go below 2.
  const std::int32_t n = std::max(2, (l.height() - fixes - barre) / pas);
  // The number becomes both the maximum and the minimum of rows, and GetHauteurPreferee works from
  // these two fields.
  FColonnes.NbLignesAfficheesMax = n;
  FNbLignesMinimum = n;
  return n;
}

void TListeSelec::SetLignesTitres(const std::vector<double>& AFacteurs)
{
  FColonnes.TaillesLignesTitre = AFacteurs;
  // One fixed row for each factor, plus the creation row when there is one.
  const std::int32_t fixes = static_cast<std::int32_t>(AFacteurs.size()) + (AOption(OptionsListeSelec::LigneCreation) ? 1 : 0);
  // The number of data rows is preserved, and it is derived from the old number of fixed rows, so
  // SetFixedRows must come afterwards. With 12 rows of which 2 fixed, three factors and no
  // creation row give 13 rows of which 3 fixed.
  FListeChoix->SetRowCount(std::max(FListeChoix->RowCount() - FListeChoix->FixedRows(), 0) + fixes);
  FListeChoix->SetFixedRows(fixes);
}

void TListeSelec::Redimensionner(std::int32_t AHauteur)
{
  using namespace OptionsListeSelec;
  TKVSkinListe& l = *FListeChoix;
  TKovalinListe& g = l.Grille();
  FPanelTri->setVisible(FComboBoxTri->count() > 0);
  // The previous value is put back at the end, so a nested call does not clear the flag for the
  // outer one. While it is set, ListeChoixResize and CMShowingChanged leave the column widths
  // alone.
  const bool dejaEnCours = FEnRedimensionnement;
  FEnRedimensionnement = true;

  if (AOption(LigneCreation))
  {
    l.SetLibelleCreationCourt(FLibelleCreationCourt);
    l.SetLibelleCreationLong(FLibelleCreationLong);
  }
  // The rows must exist before their heights and the selection are set.
  l.SetRowCount(l.FixedRows() + FNbLignes);
  if (FNbLignes > 0 && AOption(HauteursVariables)) FTailles.AjusterHauteursLignes();
  if (!AOption(ColonneCoche))
  {
    std::set<std::uint32_t> rangs;
    for (const std::int32_t c : FModeleCoches.Cochees())
      if (c >= 0 && c < FNbLignes) rangs.insert(static_cast<std::uint32_t>(c) + 1);
    g.DefinirSelection(std::move(rangs));
  }
  // A title row's height is its factor times the default height, cut to a whole number: 1.5 with a
  // default of 20 gives 30. A factor of 0 or less leaves the row as it is.
  for (std::size_t i = 0; i < FColonnes.TaillesLignesTitre.size(); ++i)
    if (const double f = FColonnes.TaillesLignesTitre[i]; f > 0 && static_cast<std::int32_t>(i) < l.RowCount())
      l.SetRowHeights(static_cast<std::int32_t>(i), static_cast<std::int32_t>(l.DefaultRowHeight() * f));
  TListOptions lo = l.Options();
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
  l.SetOptions(lo);

  const std::int32_t largeur = GetLargeurPreferee();
  // A height of 0 or less asks for the preferred one. GetHauteurPreferee may fill in FHauteurMin,
  // which the next line reads.
  std::int32_t hauteur = AHauteur > 0 ? AHauteur : GetHauteurPreferee();
  // The maximum is applied last and so wins over a larger minimum.
  hauteur = std::min(std::max(hauteur, FHauteurMin), FHauteurMax);
  // A container decides for itself what to do with the size. Otherwise a left-aligned frame
  // changes only its width, a client-aligned one nothing, and the others both dimensions.
  if (FConteneur)
    FConteneur->SurDimensionnement(this, largeur, hauteur);
  else if (Align() == alLeft)
    resize(largeur, height());
  else if (Align() != alClient)
    resize(largeur, hauteur);
  // The resizes above did not spread the columns because the flag was set, so it is done once
  // here, with the final width.
  if (!AOption(LargeursPropres)) FTailles.RepartirLargeursColonnes(width(), 0, 0);

  FEnRedimensionnement = dejaEnCours;
  // Selected numbers count from 1: number 1 with 2 fixed rows is grid row 2.
  if (!g.LignesSelectionnees().empty())
    g.RendreVisible(TListCoord{l.FixedCols(), static_cast<std::int32_t>(*g.LignesSelectionnees().begin()) + l.FixedRows() - 1});
}

// ---------------------------------------------------------------------------
// Resizing and showing.

void TListeSelec::AjusterLargeurComboTri()
{
  if (FComboBoxTri->count() == 0) return;
  // The grouping combo as wide as its widest item, within the list's width.
  const QFontMetrics fm(FComboBoxTri->font());
  std::int32_t large = 0;
  for (int i = 0; i < FComboBoxTri->count(); ++i)
    large = std::max(large, static_cast<std::int32_t>(fm.horizontalAdvance(FComboBoxTri->itemText(i))));
  // The size hint less the current text's width is what the combo needs around its text. With a
  // hint of 120, a current text of 80 and a widest item of 150, the width becomes 190.
  large += FComboBoxTri->sizeHint().width() - fm.horizontalAdvance(FComboBoxTri->currentText());
  // The combo stops at the list's right edge; when no room is left, its width stays unchanged.
  const std::int32_t w = std::min(FListeChoix->width() - FComboBoxTri->x(), large);
  if (w > 0) FComboBoxTri->resize(w, FComboBoxTri->height());
}

void TListeSelec::ListeChoixResize(TObject*)
{
  // The controls over cells are released even during Redimensionner, since the cells beneath them
  // may move.
  if (!FControlesParesseux.empty()) LibererControlesParesseux();
  AjusterLargeurComboTri();
  // Redimensionner sets the row heights and spreads the widths itself.
  if (FEnRedimensionnement) return;
  // The frame's new width is spread over its columns once it is loaded and shown.
  if (FContenu && isVisible() && !AOption(OptionsListeSelec::LargeursPropres))
    FTailles.RepartirLargeursColonnes(FListeChoix->width(), 0, 0);
  // Comes after the spread, so the heights are worked out from the new column widths.
  if (FContenu && AOption(OptionsListeSelec::HauteursVariables)) FTailles.AjusterHauteursLignes();
}

void TListeSelec::CMShowingChanged()
{
  // ListeChoixResize does not spread the widths while the frame is hidden, so this is caught up
  // when it is shown, provided the options have been defined.
  if (FOptionsDefinies && !AOption(OptionsListeSelec::LargeursPropres) && !FEnRedimensionnement)
    FTailles.RepartirLargeursColonnes(FListeChoix->width(), 0, 0);
}

void TListeSelec::ListeChoixRowHeightsChanged(TObject*)
{
  LibererControlesParesseux();
}

// ---------------------------------------------------------------------------
// Scrolling and the lazy controls.

void TListeSelec::LibererControlesParesseux()
{
  if (!isVisible()) return;
  std::vector<std::unique_ptr<TControleParesseuxBase>> gardes;
  std::vector<std::unique_ptr<TControleParesseuxBase>> liberes;
  // Each control says through Liberer whether it can go; those that refuse stay in the list.
  for (auto& c : FControlesParesseux)
    (c->Liberer() ? liberes : gardes).push_back(std::move(c));
  // The kept controls are put in place before the released ones are destroyed, so code reached
  // from a destructor finds a list without them.
  FControlesParesseux = std::move(gardes);
  liberes.clear();
  // The contents are told on each call, even when no control was released.
  if (FContenu) FContenu->SurDefilement(this);
}

void TListeSelec::ListeChoixOnBeforeScroll(TObject*)
{
  LibererControlesParesseux();
  FDefilement = true;
  // Starting a running Qt timer again restarts its delay, so the end of scrolling comes 500 ms
  // after the last call, or sooner if ListeChoixPreTopLeftChanged sets its shorter delay.
  FTimerDefilement->start(500);
}

void TListeSelec::ListeChoixPreTopLeftChanged(TObject*, TListCoord, TListCoord)
{
  LibererControlesParesseux();
  FDefilement = true;
  // Each new scroll position pushes the end back by 50 ms, so a continuous scroll ends once.
  FTimerDefilement->start(50);
}

// Ends a scroll, whether the delay has run out or the scroll bar has been released. FDefilement is
// cleared last, so the calls before it still run in the scrolling state.
void TListeSelec::OnTimeoutScroll()
{
  FListeChoix->Grille().PosterFinDefilement();
  LibererControlesParesseux();
  FTimerDefilement->stop();
  FDefilement = false;
}

void TListeSelec::ListeChoixScrollBarMouseUp(TObject*)
{
  OnTimeoutScroll();
}

// ---------------------------------------------------------------------------
// Pointer filters.

void TListeSelec::ListeChoixMouseMove(TObject*, TKovalinListe::TEtatTouches, std::int32_t X, std::int32_t Y)
{
  if (!FFiltreSurvolCellule) return;
  TKVSkinListe& l = *FListeChoix;
  const TListCoord c = l.MouseCoord(X, Y);
  // -1 is the check column's content number, so a point off the columns gets -2 to stay distinct.
  const std::int32_t colonne = c.X >= 0 ? ColonneListeVersContenu(c.X) : -2;
  const std::int32_t ligne = c.Y >= 0 ? GetLigneDeRang(c.Y) : -1;
  // The check column and the fixed rows also count as outside, because only data cells interest
  // the filter.
  const bool dehors = c.X < 0 || c.Y < l.FixedRows() || colonne < 0;
  // Each move starts from the normal cursor, so a cursor chosen for one cell does not stay on the
  // next.
  TCursor curseur = l.NormalCursor();
  FFiltreSurvolCellule(this, ligne, colonne, dehors, curseur);
  l.Grille().setCursor(static_cast<Qt::CursorShape>(curseur));
}

void TListeSelec::ListeChoixMouseLeave(TObject*)
{
  if (FFiltreQuitteListe) FFiltreQuitteListe(this, this);
}

// ---------------------------------------------------------------------------
// Captions and the grouping combo.

std::string TListeSelec::GetLibelleSelectionAvecCheck()
{
  // Mixed and pseudo states count as checked, as they do for the caption's colour in
  // ListeChoixSurAfficherInfos.
  std::int32_t n = 0;
  for (std::int32_t l = 0; l < FNbLignes; ++l)
    switch (FModeleCoches.GetEtatCoche(l))
    {
      case cEtatCoche:
      case cEtatMixte:
      case cEtatPseudoCoche:
      case cEtatPseudoMixte: ++n; break;
      default: break;
    }
  return std::to_string(n);
}

void TListeSelec::ListeChoixSurAfficherInfos(TObject*)
{
  TInfosLibelle* extraction = FListeChoix->LibelleExtraction();
  TInfosLibelle* selection = FListeChoix->LibelleSelection();
  const bool coche = AOption(OptionsListeSelec::ColonneCoche);
  // The contents' function is adopted once: leaving automatic mode makes this condition false at
  // the next call.
  if (extraction->Visible() && extraction->Automatique() && FContenu && FContenu->FonctionLibelleExtraction)
  {
    FFonctionLibelleExtraction = FContenu->FonctionLibelleExtraction;
    extraction->SetAutomatique(false);
  }
  if (selection->Visible() && selection->Automatique())
  {
    // The contents' own function comes first; failing that, a list with a check column shows the
    // number of checked lines.
    if (FContenu && FContenu->FonctionLibelleSelection)
    {
      FFonctionLibelleSelection = FContenu->FonctionLibelleSelection;
      selection->SetAutomatique(false);
    }
    else if (coche)
    {
      FFonctionLibelleSelection = [this] { return GetLibelleSelectionAvecCheck(); };
      selection->SetAutomatique(false);
    }
  }
  if (FFonctionLibelleExtraction) extraction->SetCaption(FFonctionLibelleExtraction());
  if (FFonctionHintExtraction) extraction->SetHint(FFonctionHintExtraction());
  if (FFonctionLibelleZoneLibre) FListeChoix->GetZoneLibre().SetCaption(FFonctionLibelleZoneLibre());
  if (FFonctionLibelleSelection) selection->SetCaption(FFonctionLibelleSelection());
  if (coche && selection->Visible())
  {
    bool aucune = true;
    // Stops at the first checked line, as one is enough to choose the colour.
    for (std::int32_t l = 0; l < FNbLignes && aucune; ++l)
    {
      const TypeEtatCoche e = FModeleCoches.GetEtatCoche(l);
      aucune = !(e == cEtatCoche || e == cEtatMixte || e == cEtatPseudoCoche || e == cEtatPseudoMixte);
    }
    TKVLabel* label = selection->Label();
    const TColor fond = aucune ? COULEUR_AUCUNE_COCHE : FListeChoix->GetCouleurSelection();
    label->SetColor(fond);
    label->Font().SetColor(aucune ? TColor{0x000000} : CouleurTexteSelection());
    label->AppliquerFont();
  }
}

void TListeSelec::ComboBoxTriChange(TObject*)
{
  // The contents regroup first, then the screen is told, and the display is refreshed last so that
  // it shows the result of both.
  if (FContenu) FContenu->SurChangementRegroupement(this);
  if (FSurChangementRegroupement) FSurChangementRegroupement(this, FComboBoxTri->currentIndex());
  MettreAJourAffichage();
}
