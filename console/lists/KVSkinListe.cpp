/*
 * Holds the state behind a list grid: its columns, row and column sizes, scroll position,
 * selection, zoom and link to a data source. Sizes live in two arrays that stay empty while each
 * line has the default size, and setters called in a batch only mark what changed, leaving the
 * notifications to the end of the batch. Grid rows count from 0 with the title rows first, whereas
 * selection and source index use ranks from 1, so conversions add or subtract FFixedRows. Widths
 * flow from the columns to the grid during a rebuild and back to the columns after a resize. Zoom
 * recomputes row heights from a copy saved at level 1, so operations that change heights or the
 * row count undo it first.
 */
#include "console/lists/KVSkinListe.h"

#include <QChildEvent>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/html/KVHTMLUtils.h"
#include "console/ui/draw/KVBulle.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDessinGdi.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/draw/MesureTexteDPI.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/Chaines.h"
#include "framework/core/JournalException.h"

KV_CLASSE_IMPL(TAbstractInfoColonne)
KV_CLASSE_IMPL(TInfoColonne)
KV_CLASSE_IMPL(TKovalinListe)

KV_RESOURCESTRING(Grille_RS_IndiceHorsLimites, "Indice de grille hors limites")

// ---------------------------------------------------------------------------
// Columns of the grid.

TCanvas* TAbstractInfoColonne::GetCanvas() { return nullptr; }

// Only fixing has side effects: the column is hidden and no longer allowed. Clearing the flag does
// not undo either of them.
void TAbstractInfoColonne::SetFixed(bool AValue)
{
  TAbstractInfoColonneBase::SetFixed(AValue);
  if (!AValue) return;
  if (ORBStringList) ORBStringList->AfficherColonne(Numero, false);
  Autorisee = false;
}

// The width comes from the first source available: the column's typical cell content, a number of
// '0' characters, a fixed width given for 96 DPI, or the wider of the short title and the
// initial-width text. Measured texts get a margin of 4 pixels at 96 DPI on both sides, so 12
// pixels in total at 144 DPI.
std::int32_t TAbstractInfoColonne::GetLargeurDefaultAuDPI()
{
  const std::int32_t d = ORBStringList ? ORBStringList->PPI() : 96;
  TFont police = ORBStringList ? ORBStringList->PoliceListe() : TFont();
  police.SetStyle(0);
  auto mesure = [&](const std::string& ATexte) {
    return TextExtentDPI(police, ATexte, d).cx + 2 * static_cast<std::int32_t>(4.0 * d / 96.0);
  };
  if (ChaineTypeCol.FDrawCell != dwDefault)
  {
    police.SetStyle(ChaineTypeCol.FFontStyle);
    TypeInfosCell c = ChaineTypeCol;
    return mesure(c.ToString());
  }
  if (ChaineLargeurInitialeUC.empty())
  {
    // No text to measure: the 96 DPI width is scaled and truncated, for example 75 at 144 DPI
    // gives 112.
    if (FNombreDefaultChar <= 0) return static_cast<std::int32_t>(static_cast<double>(FLargeurDefautDPI96) * d / 96.0);
    return mesure(std::string(static_cast<std::size_t>(FNombreDefaultChar), '0'));
  }
  // Titles are drawn in bold, so they are measured in bold.
  police.SetStyle(fsBold);
  return std::max(mesure(TitreCourt), mesure(ChaineLargeurInitialeUC));
}

void TAbstractInfoColonne::DessinerCelluleTitre(std::int32_t ACol, std::int32_t ARow, const TRect& ARect,
                                                TListORBDrawState AState)
{
  if (!ORBStringList) return;
  TRect r = ARect;
  // The rectangle passed is a copy because the group lookup works on r, while the ordinary title
  // below still needs the cell's own ARect.
  const std::uint32_t groupe = ORBStringList->RectangleTitreGroupe(Nom, ACol + 1, r, ARow, false, true);
  std::string libelle;
  // A group's title spans its columns: each of its cells paints it over the whole group.
  if (groupe != 0 && ORBStringList->LibelleGroupe(groupe, libelle))
    ORBStringList->DrawTitle(r, libelle, libelle);
  else
    DessinerTitreParDefaut(ARect, AState);
}

// A picture wins over a font glyph, and a glyph over plain text. A column with none of them paints
// nothing here.
void TAbstractInfoColonne::DessinerTitreParDefaut(const TRect& ARect, TListORBDrawState)
{
  if (!ORBStringList) return;
  if (TGraphic* image = Image(); image && !image->Empty())
    ORBStringList->DrawPicTitle(ARect, image, TitrePicTxtPosition(), TitreLong, TitreCourt);
  else if (VantorFont().Initialized())
    ORBStringList->DrawVantorFontTitle(ARect, VantorFont(), TitrePicTxtPosition(), TitreLong, TitreCourt);
  else if (!TitreLong.empty() || !TitreCourt.empty())
    ORBStringList->DrawTitle(ARect, TitreLong, TitreCourt);
}

// Gives the bare text width, without the margins GetLargeurDefaultAuDPI adds. False with a width
// of 0 means the column has no typical content to measure.
bool TAbstractInfoColonne::LargeurChaineTypeCol(std::int32_t& AWidth)
{
  AWidth = 0;
  if (ChaineTypeCol.FDrawCell == dwDefault) return false;
  TFont police = ORBStringList ? ORBStringList->PoliceListe() : TFont();
  police.SetStyle(ChaineTypeCol.FFontStyle);
  TypeInfosCell c = ChaineTypeCol;
  AWidth = TextExtentDPI(police, c.ToString(), ORBStringList ? ORBStringList->PPI() : 96).cx;
  return true;
}

namespace
{
bool DessinParCellule(const TypeInfoCumul& AInfos)
{
  return AInfos.DessinCumul == dcCellule || AInfos.DessinCumul == dcCustom;
}
}  // namespace

// Tells whether a cell lies left of the one carrying the level's content. Without a custom column,
// level 3 leaves columns 0 and 1 as indent; with custom column 2 the same two columns are indent
// whatever the level. A custom index of 0 leaves none.
bool TAbstractInfoColonne::EstDansRetraitNiveau(std::uint32_t, std::int32_t ACol, const TypeInfoCumul& AInfos)
{
  if (!DessinParCellule(AInfos)) return false;
  const std::int32_t l = AInfos.Level(), c = AInfos.CustomColIndex;
  return (c == -1 && l > 1 && ACol < l - 1) || (c > 0 && ACol < c);
}

// The level's own cell is in column level - 1, so level 2 of 4 uses column 1. The deepest level is
// excluded, as is a row with a custom column.
bool TAbstractInfoColonne::EstCelluleNiveau(std::uint32_t, std::int32_t ACol, const TypeInfoCumul& AInfos)
{
  if (!DessinParCellule(AInfos)) return false;
  const std::int32_t l = AInfos.Level(), m = AInfos.LevelMax();
  return AInfos.CustomColIndex == -1 && 0 < l && l < m && ACol == l - 1;
}

// Adds the saved names absent from the list, each just after the furthest position reached so far,
// and keeps the list's own order. With list A, B, C and saved X, B, Y: X goes to 0, B is found at
// 2, Y goes to 3, giving X, A, B, Y, C. A saved name found further left does not move the position
// back.
std::vector<std::string> FusionnerOrdreColonnes(const std::vector<std::string>& ANomsListe,
                                                const std::vector<std::string>& ANomsSauves)
{
  std::vector<std::string> r = ANomsListe;
  std::int64_t p = -1;
  for (const std::string& n : ANomsSauves)
  {
    auto i = std::find(r.begin(), r.end(), n);
    if (i == r.end())
      r.insert(r.begin() + (++p), n);
    else if (i - r.begin() > p)
      p = i - r.begin();
  }
  return r;
}

// ---------------------------------------------------------------------------
// Creation.

TKovalinListe::TKovalinListe(QWidget* AParent) : QWidget(AParent), TKVControle(this), FBitmap(std::make_unique<TBitmap>())
{
  InstallerAccessibilite(this);
  setMouseTracking(true);
  Bulle::MarquerTexteCalcule(this);
  setFocusPolicy(Qt::StrongFocus);
  // Qt no longer erases the background before a paint, so painting has to cover the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
  SetColor(FCouleurFond);
  resize(FColCount * FDefaultColWidth, FRowCount * FDefaultRowHeight);
  ReinitialiserPosition();
}

TKovalinListe::~TKovalinListe()
{
  CommencerDestruction();
  // Drawn controls may call their owner back while they go.
  ViderDrawControls();
  FControles.LibererListeDeroulante();
  FColonnes.DetacherUtilitaire();
  // The source's release handler captures this grid and reads FColonnes, so it is removed before
  // the columns are emptied.
  DelierInterfaceur();
  FColonnes.Vider();
}

std::int32_t TKovalinListe::PPI() const { return CurrentPPI(); }

TFont TKovalinListe::PoliceListe() const
{
  TFont f;
  f.SetName("Arial");
  f.SetSize(TaillePoliceListe());
  f.SetStyle(0);
  return f;
}

TSize TKovalinListe::ExtentZero() const { return TextExtentDPI(PoliceListe(), "0", PPI()); }

// ---------------------------------------------------------------------------
// Sizes.

std::int32_t TKovalinListe::ColWidth(std::int32_t I) const
{
  if (!FLargeurs.empty() && I >= 0 && I < FColCount && I < FLargeurs[0]) return FLargeurs[static_cast<std::size_t>(I) + 1];
  return FDefaultColWidth;
}

std::int32_t TKovalinListe::RowHeight(std::int32_t I) const
{
  // Same layout as the widths. A height of 0 is meaningful: the selection methods treat such a row
  // as hidden.
  if (!FHauteurs.empty() && I >= 0 && I < FRowCount && I < FHauteurs[0]) return FHauteurs[static_cast<std::size_t>(I) + 1];
  return FDefaultRowHeight;
}

void TKovalinListe::ChangerTaille(std::int32_t ANewColCount, std::int32_t ANewRowCount, bool)
{
  // The cache describes the old rows.
  ViderCacheRecherche();
  // Undoing the zoom copies the saved heights back, and these match the old row count, so it has
  // to happen before the arrays are resized.
  if (ANewRowCount != FRowCount) AnnulerZoom();
  const std::int32_t ancienC = FColCount, ancienR = FRowCount;
  FColCount = ANewColCount;
  FRowCount = ANewRowCount;
  if (FFixedCols > ANewColCount) FFixedCols = ANewColCount;
  if (FFixedRows > ANewRowCount) FFixedRows = ANewRowCount;
  try
  {
    // An empty array stays empty, since the default size already covers any number of lines. If
    // either adjustment throws, the old counts and array lengths are put back before the exception
    // goes on.
    if (!FLargeurs.empty()) TDispositionListe::AjusterEtendues(FLargeurs, ANewColCount, FDefaultColWidth);
    if (!FHauteurs.empty()) TDispositionListe::AjusterEtendues(FHauteurs, ANewRowCount, FDefaultRowHeight);
  }
  catch (...)
  {
    FColCount = ancienC;
    FRowCount = ancienR;
    if (!FLargeurs.empty()) TDispositionListe::AjusterEtendues(FLargeurs, ancienC, FDefaultColWidth);
    if (!FHauteurs.empty()) TDispositionListe::AjusterEtendues(FHauteurs, ancienR, FDefaultRowHeight);
    throw;
  }
  // Lines that no longer exist leave the selection.
  const auto maxRang = static_cast<std::uint32_t>(std::max(0, FRowCount - FFixedRows));
  // Ranks count from 1 after the title rows: 10 rows with 2 fixed keep ranks up to 8.
  FSel.Tronquer(maxRang);
  Invalider();
  if (FSurTailleChangee && (ancienC != FColCount || ancienR != FRowCount)) FSurTailleChangee(ancienC, ancienR);
}

// A negative count becomes 1, but 0 is accepted and then there are no fixed columns either.
// Otherwise one column is left to scroll: reducing to 2 columns with 2 fixed leaves 1 fixed.
void TKovalinListe::SetColCount(std::int32_t N)
{
  if (N < 0) N = 1;
  if (N == FColCount) return;
  if (N == 0)
    FFixedCols = 0;
  else if (FFixedCols >= N)
    FFixedCols = N - 1;
  ChangerTaille(N, FRowCount, true);
}

// Unlike columns, rows never go down to 0 here, and the fixed rows may take up the whole grid.
void TKovalinListe::SetRowCount(std::int32_t N)
{
  if (N <= 0) N = 1;
  if (N == FRowCount) return;
  if (N < FFixedRows) FFixedRows = N;
  ChangerTaille(FColCount, N, true);
}

void TKovalinListe::SetFixedCols(std::int32_t N)
{
  if (N == FFixedCols) return;
  FFixedCols = N;
  // The scrollable part now starts elsewhere, so the view and the current cell go back to its
  // first cell.
  ReinitialiserPosition();
  Invalider();
}

void TKovalinListe::SetFixedRows(std::int32_t N)
{
  if (N == FFixedRows) return;
  FFixedRows = N;
  ReinitialiserPosition();
  Invalider();
}

void TKovalinListe::SetColWidth(std::int32_t I, std::int32_t W)
{
  if (I < 0 || I >= FColCount) throw EInvalidListOperation(Grille_RS_IndiceHorsLimites);
  // The first individual width turns the implicit default into an explicit array, which the write
  // below needs.
  if (FLargeurs.empty()) TDispositionListe::AjusterEtendues(FLargeurs, FColCount, FDefaultColWidth);
  FLargeurs[static_cast<std::size_t>(I) + 1] = std::max(W, FDefaultMinColWidth);
  // FMarques collects the work put off by a batch: 1 for widths, 2 for heights, 4 for a rebuild of
  // the columns. TerminerMiseAJour reads these bits.
  if (FEnMiseAJour)
    FMarques |= 1;
  else
  {
    MemoriserLargeursColonnes();
    Invalider();
  }
}

void TKovalinListe::SetRowHeight(std::int32_t I, std::int32_t H)
{
  if (I < 0 || I >= FRowCount) throw EInvalidListOperation(Grille_RS_IndiceHorsLimites);
  if (FHauteurs.empty()) TDispositionListe::AjusterEtendues(FHauteurs, FRowCount, FDefaultRowHeight);
  // The zoom is undone before the write, because restoring the saved heights over the array
  // afterwards would lose H.
  AnnulerZoom();
  FHauteurs[static_cast<std::size_t>(I) + 1] = H;
  if (FEnMiseAJour)
    FMarques |= 2;
  else
    RowHeightsChanged();
}

void TKovalinListe::SetDefaultColWidth(std::int32_t W)
{
  // Emptying the array gives every column the default width and drops the individual ones.
  FLargeurs.clear();
  FDefaultColWidth = std::max(W, FDefaultMinColWidth);
  if (FEnMiseAJour)
    FMarques |= 1;
  else
  {
    MemoriserLargeursColonnes();
    Invalider();
  }
}

void TKovalinListe::SetDefaultRowHeight(std::int32_t H)
{
  FHauteurs.clear();
  // FEnZoom is set while Zoomer calls the row-height handler. A handler that sets the default
  // height from there must not cancel the zoom being applied.
  if (!FEnZoom) AnnulerZoom();
  FDefaultRowHeight = H;
  if (FEnMiseAJour)
    FMarques |= 2;
  else
    RowHeightsChanged();
}

void TKovalinListe::SetDefaultMinColWidth(std::int32_t M)
{
  if (M == FDefaultMinColWidth) return;
  if (FDefaultColWidth < FDefaultMinColWidth) FDefaultColWidth = FDefaultMinColWidth;
  // The array is made explicit so that the new minimum can be applied to each column in the loop
  // below.
  if (FLargeurs.empty() && FColCount > 0) TDispositionListe::AjusterEtendues(FLargeurs, FColCount, FDefaultColWidth);
  FDefaultMinColWidth = M;
  for (std::size_t i = 1; i < FLargeurs.size(); ++i) FLargeurs[i] = std::max(FLargeurs[i], M);
  MemoriserLargeursColonnes();
  Invalider();
}

void TKovalinListe::SetListLineWidth(std::int32_t W)
{
  if (W == FListLineWidth) return;
  FListLineWidth = W;
  Invalider();
}

void TKovalinListe::SetOptions(TListOptions AOptions)
{
  if (AOptions == FOptions) return;
  // Line and cell selections are kept separately in FSel. Changing mode empties the kind that no
  // longer applies, so a hidden leftover cannot come back later.
  if (AOptions.Contient(goCellSelect) && !FOptions.Contient(goCellSelect)) FSel.ViderLignes();
  if (!AOptions.Contient(goCellSelect) && FOptions.Contient(goCellSelect)) FSel.ViderCellules();
  FOptions = AOptions;
  Invalider();
}

void TKovalinListe::SetORBOptions(TORBOptions AOptions)
{
  // No selection excludes multiple selection. This is settled before the comparison, so asking for
  // both again counts as no change.
  if (AOptions.Contient(SansSelection)) AOptions.Exclure(AvecMultiSelec);
  if (AOptions == FORBOptions) return;
  // The creation row is counted among the fixed rows, so at least one is needed.
  if (AOptions.Contient(AvecCreation) && !FORBOptions.Contient(AvecCreation) && FFixedRows == 0) FFixedRows = 1;
  FORBOptions = AOptions;
}

// ANombre counts data rows only, and calling ChangerTaille directly allows 0, leaving just the
// fixed rows. APremiere is a rank: with 2 fixed rows, rank 1 puts row 2 at the top, and 0 leaves
// the scroll position alone.
void TKovalinListe::DefinirNombreLignes(std::int32_t ANombre, std::int32_t APremiere)
{
  ChangerTaille(FColCount, ANombre + FFixedRows, true);
  if (APremiere > 0) SetTopRow(APremiere + FFixedRows - 1);
  Invalider();
}

namespace
{
// Computes in double so the product cannot overflow an int, and rounds halves away from zero: 21 *
// 144 / 96 is 31.5 and gives 32. D must not be 0.
std::int32_t MulDiv(std::int32_t A, std::int32_t M, std::int32_t D)
{
  return static_cast<std::int32_t>(std::lround(static_cast<double>(A) * M / D));
}
}  // namespace

// Rescales the grid from density AD to AM in one batch. Row heights are scaled unless the rows can
// be resized. Resizable columns are measured again, except those whose width was read from
// storage; other widths are simply multiplied.
void TKovalinListe::ChangeScale(std::int32_t AM, std::int32_t AD)
{
  const std::vector<TAbstractInfoColonne*>& affichees = FColonnes.Affichees();
  if (AM == AD || AD == 0) return;
  DebuterMiseAJour();
  if (!FOptions.Contient(goRowSizing))
  {
    // Scaling must start from level-1 heights, as the copy saved for the zoom belongs to the old
    // density.
    AnnulerZoom();
    for (std::size_t i = 1; i < FHauteurs.size(); ++i) FHauteurs[i] = MulDiv(FHauteurs[i], AM, AD);
    FDefaultRowHeight = MulDiv(FDefaultRowHeight, AM, AD);
    FMarques |= 2;
  }
  if (FOptions.Contient(goColSizing))
  {
    for (std::size_t k = 0; k < affichees.size() && static_cast<std::int32_t>(k) < FColCount; ++k)
      if (!affichees[k]->LargeurLuePersistance()) SetColWidth(static_cast<std::int32_t>(k), affichees[k]->GetLargeurDefaultAuDPI());
  }
  else
  {
    for (std::size_t i = 1; i < FLargeurs.size(); ++i) FLargeurs[i] = MulDiv(FLargeurs[i], AM, AD);
    FDefaultColWidth = MulDiv(FDefaultColWidth, AM, AD);
    FMarques |= 1;
  }
  TerminerMiseAJour();
}

bool TKovalinListe::event(QEvent* AEvenement)
{
  if (AEvenement->type() == QEvent::ChildAdded || AEvenement->type() == QEvent::ChildRemoved)
  {
    // The base class processes the child event before the controller follows it.
    const bool r = QWidget::event(AEvenement);
    FControleur.SuivreEnfants(static_cast<QChildEvent*>(AEvenement));
    return r;
  }
  if (AEvenement->type() == QEvent::ToolTip)
  {
    MontrerHint(static_cast<QHelpEvent*>(AEvenement));
    return true;
  }
  // A move to a screen of another logical density scales the grid once.
  if (AEvenement->type() == QEvent::ScreenChangeInternal || AEvenement->type() == QEvent::Show)
  {
    const std::int32_t ppi = CurrentPPI();
    // 0 means the density is not yet known, so the first event only records it. Going from 96 to
    // 144 calls ChangeScale(144, 96), a factor of 1.5.
    if (FPPIConnu != 0 && ppi != FPPIConnu) ChangeScale(ppi, FPPIConnu);
    FPPIConnu = ppi;
  }
  return QWidget::event(AEvenement);
}

void TKovalinListe::RowHeightsChanged()
{
  if (FOnRowHeightsChanged) FOnRowHeightsChanged();
  Invalider();
}

// ---------------------------------------------------------------------------
// Position.

void TKovalinListe::DeplacerCourante(std::int32_t ACol, std::int32_t ARow, bool AMoveAnchor)
{
  if (ACol < 0 || ACol >= FColCount || ARow < 0 || ARow >= FRowCount) return;
  // The handler can refuse the move, in which case neither the current cell nor the anchor
  // changes.
  if (FOnSelectCell && !FOnSelectCell(ACol, ARow)) return;
  FCourante = TListCoord{ACol, ARow};
  // When whole rows are selected the anchor sits in the last column, column 4 of 5, so that the
  // range spans the row. AMoveAnchor false keeps the anchor only if range selection is on.
  if (AMoveAnchor || !FOptions.Contient(goRangeSelect))
    FAncre = TListCoord{FOptions.Contient(goCellSelect) ? ACol : FColCount - 1, ARow};
}

void TKovalinListe::DeplacerHautGauche(std::int32_t ALeft, std::int32_t ATop)
{
  const TListCoord nouveau{ALeft, ATop};
  if (nouveau == FHautGauche) return;
  const TListCoord ancien = FHautGauche;
  // The field changes before the handlers run, so both of them already see the new position in the
  // grid. The first also receives the old one.
  FHautGauche = nouveau;
  if (FOnPreTopLeftChanged) FOnPreTopLeftChanged(ancien, nouveau);
  Invalider();
  TopLeftChanged();
}

void TKovalinListe::TopLeftChanged()
{
  if (FOnTopLeftChanged) FOnTopLeftChanged();
}

void TKovalinListe::RendreVisible(TListCoord C)
{
  // Fixed cells are always in view, so the target is moved into the scrollable part.
  C.X = std::max(C.X, FFixedCols);
  C.Y = std::max(C.Y, FFixedRows);
  TInfosDessin info;
  CalculerInfosDessin(info);
  if (C.X >= FHautGauche.X && C.X <= info.Horz.DerniereEntiere && C.Y >= FHautGauche.Y && C.Y <= info.Vert.DerniereEntiere)
    return;
  // Each axis scrolls on its own. A target before the view becomes the first line shown; one past
  // the last whole line uses the position computed from that target; an axis already in view does
  // not move.
  const TListCoord max = CalculerHautGaucheMax(C, info);
  TListCoord hg = FHautGauche;
  if (C.X < hg.X)
    hg.X = C.X;
  else if (C.X > info.Horz.DerniereEntiere)
    hg.X = max.X;
  if (C.Y < hg.Y)
    hg.Y = C.Y;
  else if (C.Y > info.Vert.DerniereEntiere)
    hg.Y = max.Y;
  DeplacerHautGauche(hg.X, hg.Y);
}

void TKovalinListe::ReinitialiserPosition()
{
  if (EnEtat(csDestroying)) return;
  const TListCoord origine{FFixedCols, FFixedRows};
  // Nothing moves when the view is already at the origin, the current cell included.
  // TopLeftChanged is called directly, so the handler called before a scroll does not run here.
  if (FHautGauche != origine)
  {
    FHautGauche = origine;
    DeplacerCourante(origine.X, origine.Y, true);
    TopLeftChanged();
  }
}

// ---------------------------------------------------------------------------
// Selection.

bool TKovalinListe::CelluleSelectionnableSansRequete(TListCoord ACell, bool ATestColFixe)
{
  // Title rows, rows of height 0 and, if ATestColFixe is set, fixed columns without their option
  // are refused. No handler is consulted.
  if (FORBOptions.Contient(SansSelection)) return false;
  if (ACell.Y < FFixedRows || ACell.Y >= FRowCount) return false;
  if (RowHeight(ACell.Y) == 0) return false;
  if (ATestColFixe && ACell.X < FFixedCols && !FORBOptions.Contient(AvecSelectionFixedCol)) return false;
  return true;
}

bool TKovalinListe::CelluleSelectionnable(TListCoord ACell, bool ATestColFixe)
{
  if (!CelluleSelectionnableSansRequete(ACell, ATestColFixe)) return false;
  if (FSource)
    if (TIndexComparaison_* index = FSource->GetIndexAffichage())
    {
      TypeInfoCumul info;
      const std::uint32_t n = index->NumeroDeRang(ACell.Y - FFixedRows + 1);
      // For a row with accumulation data its own option decides, and FSurRequeteSelection is not
      // asked.
      if (n != 0 && FSource->GetInfoCumul(n, info)) return info.OptionsCumul.Contient(ocSelectionnable);
    }
  return !FSurRequeteSelection || FSurRequeteSelection(ACell);
}

void TKovalinListe::NotifierSelection()
{
  if (FSurSelection) FSurSelection();
  Invalider();
}

// Ranks whose row has height 0 are dropped first: with 2 fixed rows, rank 1 tests row 2. The
// handler is told even if the set is the same as before, so callers wanting silence must compare
// first.
void TKovalinListe::DefinirSelection(std::set<std::uint32_t> ALignes)
{
  for (auto i = ALignes.begin(); i != ALignes.end();)
    if (RowHeight(static_cast<std::int32_t>(*i) + FFixedRows - 1) == 0)
      i = ALignes.erase(i);
    else
      ++i;
  FSel.DefinirLignes(std::move(ALignes));
  NotifierSelection();
}

void TKovalinListe::SelectionnerLigneSeule(TListCoord ACell)
{
  if (ACell.Y < FFixedRows || ACell.Y >= FRowCount || !CelluleSelectionnable(ACell, false)) return;
  DefinirSelection({static_cast<std::uint32_t>(ACell.Y - FFixedRows + 1)});
  // This anchor is a rank used to extend the line selection, distinct from FAncre, which is a grid
  // cell.
  FSel.SetAncre(static_cast<std::uint32_t>(ACell.Y - FFixedRows + 1));
  DeplacerCourante(ACell.X, ACell.Y, false);
}

void TKovalinListe::EtendreSelectionLignes(TListCoord ACell)
{
  if (FSel.Lignes().empty()) return;
  // The rank is signed because a target in the title rows gives 0 or less: row 0 with 2 fixed rows
  // is -1. Candidates are tested in the target's column.
  std::set<std::uint32_t> s = FSel.Etendue(static_cast<std::int64_t>(ACell.Y) - FFixedRows + 1, [&](std::uint32_t ARang) {
    return CelluleSelectionnable(TListCoord{ACell.X, static_cast<std::int32_t>(ARang) + FFixedRows - 1}, false);
  });
  // An unchanged set stops here, so dragging within one row does not notify again and again.
  if (s == FSel.Lignes()) return;
  DefinirSelection(std::move(s));
  if (FSurRequeteSelectionBloc) FSurRequeteSelectionBloc();
}

void TKovalinListe::SelectionnerCellule(TListCoord ACell)
{
  // Fixed columns can hold a selected cell only with AvecSelectionFixedCol.
  const std::int32_t premiere = FORBOptions.Contient(AvecSelectionFixedCol) ? 0 : FFixedCols;
  if (ACell.X < premiere || ACell.Y < FFixedRows || !CelluleSelectionnable(ACell, true)) return;
  FSel.DefinirCellules({ACell});
  DeplacerCourante(ACell.X, ACell.Y, false);
  NotifierSelection();
}

void TKovalinListe::SelectionnerBlocCellules(TListCoord AFrom, TListCoord ATo)
{
  // A coordinate of -1 means no cell, so there is no block to build.
  if (AFrom.X == -1 || AFrom.Y == -1 || ATo.X == -1 || ATo.Y == -1) return;
  if (!FSel.DefinirCellules(
          TSelectionListe::Bloc(AFrom, ATo, [this](TListCoord ACell) { return CelluleSelectionnable(ACell, true); })))
    return;
  NotifierSelection();
  if (FSurRequeteSelectionBloc) FSurRequeteSelectionBloc();
}

// ---------------------------------------------------------------------------
// Data source.

void TKovalinListe::LierInterfaceur(TRef<IInterfaceurListe> ASource)
{
  // The former source loses its handlers first; they capture this grid and would otherwise still
  // call it.
  DelierInterfaceur();
  FSource = std::move(ASource);
  if (!FSource) return;
  FSource->SetSurModification([this](const std::vector<std::uint32_t>&, std::uint8_t) { Invalider(); });
  FSource->SetSurLiberation([this](TXiTableAffListe_*) {
    // The columns are saved while FSource is still set, since unlinking clears it.
    if (FColonnes.Utilitaire()) SauverColonnes();
    DelierInterfaceur();
  });
}

void TKovalinListe::DelierInterfaceur()
{
  if (!FSource) return;
  FSource->SetDrawControlManager(nullptr);
  FSource->SetSurModification(nullptr);
  FSource->SetSurLiberation(nullptr);
  FSource = nullptr;
}

// ---------------------------------------------------------------------------
// Zoom.

void TKovalinListe::Zoomer(std::int32_t ADelta)
{
  if (FDansGroupeExport) return;
  // Leaving level 1 records the original heights, so later levels are computed from them and
  // rounding errors do not add up. The threshold is the height of two text lines with their
  // padding.
  if (FNiveauZoom == 1)
  {
    FRatioHauteur = FRatioSecond = 1.0;
    FSeuilHauteur = 2 * (static_cast<std::int32_t>(std::lround(ScaleToGivenDPI(4, PPI()) * FRatioHauteur)) + ExtentZero().cy);
    FHauteursSauvees = FHauteurs;
    FHauteurDefautSauvee = FDefaultRowHeight;
  }
  const std::int32_t niveau = std::clamp(FNiveauZoom + ADelta, 1, 5);
  if (niveau == FNiveauZoom) return;
  // Both ratios against the level-1 font.
  FNiveauZoom = 1;
  const TSize a = TextExtentDPI(PoliceListe(), "0", PPI());
  FNiveauZoom = niveau;
  const TSize b = TextExtentDPI(PoliceListe(), "0", PPI());
  FEnZoom = true;
  // Rows under the threshold grow with the font's height; taller ones grow by height times width.
  // If '0' goes from 10x20 to 12x25 the ratios are 1.25 and 1.5, so with a threshold of 48 a row
  // of 24 becomes 30 and one of 60 becomes 90.
  FRatioHauteur = a.cy > 0 ? static_cast<double>(b.cy) / a.cy : 1.0;
  FRatioSecond = FRatioHauteur * (a.cx > 0 ? static_cast<double>(b.cx) / a.cx : 1.0);
  if (!FHauteursSauvees.empty())
  {
    FHauteurs = FHauteursSauvees;
    for (std::size_t i = 1; i < FHauteurs.size(); ++i)
    {
      const double r = FHauteursSauvees[i] < FSeuilHauteur ? FRatioHauteur : FRatioSecond;
      FHauteurs[i] = static_cast<std::int32_t>(std::lround(FHauteursSauvees[i] * r));
    }
    RowHeightsChanged();
  }
  else
    FDefaultRowHeight = static_cast<std::int32_t>(std::lround(FHauteurDefautSauvee * FRatioHauteur));
  FEnZoom = false;
  Invalider();
}

// Restores whichever form was in use when the zoom began, the array or the default height. It
// neither repaints nor notifies; that is left to the caller.
void TKovalinListe::AnnulerZoom()
{
  if (FNiveauZoom == 1) return;
  FNiveauZoom = 1;
  if (!FHauteursSauvees.empty())
    FHauteurs = FHauteursSauvees;
  else
    FDefaultRowHeight = FHauteurDefautSauvee;
}

void TKovalinListe::DebuterSaisieCellule(TListCoord ACell)
{
  // While this is set, wheelEvent swallows scrolling and zooming, so the edited cell stays in
  // place.
  FEnSaisie = true;
  FCelluleSaisie = ACell;
  FRectSaisie = GetRectSaisieCellule(ACell.X, ACell.Y, 0);
  if (FOnEditCustomRect) FOnEditCustomRect(ACell.X, ACell.Y, FRectSaisie);
  EffacerSurvol();
  Invalider();
}

void TKovalinListe::TerminerSaisieCellule()
{
  FEnSaisie = false;
  FCelluleSaisie = TListCoord{-1, -1};
  Invalider();
}

void TKovalinListe::wheelEvent(QWheelEvent* AEvenement)
{
  // Accepted even when nothing scrolls, so a parent does not scroll once the list reaches its end.
  AEvenement->accept();
  if (FEnSaisie) return;
  const bool bas = AEvenement->angleDelta().y() < 0;
  if (AEvenement->modifiers() & Qt::ControlModifier)
  {
    Zoomer(bas ? -1 : 1);
    return;
  }
  TInfosDessin info;
  CalculerInfosDessin(info);
  // The top row that shows the last row is the downward limit. Each event moves one row, whatever
  // the size of its delta.
  const TListCoord max = CalculerHautGaucheMax(TListCoord{FColCount - 1, FRowCount - 1}, info);
  if (bas && FHautGauche.Y < max.Y)
    SetTopRow(FHautGauche.Y + 1);
  else if (!bas && FHautGauche.Y > FFixedRows)
    SetTopRow(FHautGauche.Y - 1);
}

// ---------------------------------------------------------------------------
// Columns.

void TKovalinListe::MemoriserLargeursColonnes()
{
  const std::vector<TAbstractInfoColonne*>& affichees = FColonnes.Affichees();
  // During a rebuild the widths go from the columns to the grid, so copying them back would
  // overwrite columns not yet handled.
  if (FEnReconstruction) return;
  std::set<std::int32_t> changees;
  // The swap takes the columns noted during the batch and empties the pending set. Being a set, it
  // tells each column number once.
  changees.swap(FLargeursEnAttente);
  for (std::size_t k = 0; k < affichees.size() && static_cast<std::int32_t>(k) < FColCount; ++k)
  {
    const std::int32_t w = ColWidth(static_cast<std::int32_t>(k));
    if (affichees[k]->Largeur == w) continue;
    affichees[k]->Largeur = w;
    changees.insert(affichees[k]->Numero);
  }
  if (FSurTailleColonneChangee)
    for (std::int32_t n : changees) FSurTailleColonneChangee(n);
  if (FOnColWidthsChanged) FOnColWidthsChanged();
}

void TKovalinListe::MemoriserLargeursEnAttente()
{
  const std::vector<TAbstractInfoColonne*>& affichees = FColonnes.Affichees();
  // Widths set in a batch belong to the columns shown then: they are kept before the
  // displayed columns change, and told at the end of the batch.
  if (!FEnMiseAJour || !(FMarques & 1) || FEnReconstruction) return;
  for (std::size_t k = 0; k < affichees.size() && static_cast<std::int32_t>(k) < FColCount; ++k)
  {
    const std::int32_t w = ColWidth(static_cast<std::int32_t>(k));
    if (affichees[k]->Largeur == w) continue;
    affichees[k]->Largeur = w;
    // Largeur is already up to date here, so the comparison at the end of the batch would find no
    // change. The pending set is what still gets this column reported.
    FLargeursEnAttente.insert(affichees[k]->Numero);
  }
}

void TKovalinListe::DebuterMiseAJour()
{
  // Batches do not nest: an inner start is ignored and the first end closes the batch.
  if (FEnMiseAJour) return;
  FEnMiseAJour = true;
  FMarques = 0;
}

void TKovalinListe::TerminerMiseAJour()
{
  if (!FEnMiseAJour) return;
  FEnMiseAJour = false;
  // The marks are copied and cleared before acting, because the rebuild opens a batch of its own
  // that resets them. Widths come before the rebuild, which applies each column's Largeur and
  // would otherwise discard sizes just set.
  const std::uint8_t marques = FMarques;
  FMarques = 0;
  if (marques & 1) MemoriserLargeursColonnes();
  if (marques & 2) RowHeightsChanged();
  if (marques & 4)
  {
    ReconstruireColonnes();
    ReinitialiserPosition();
  }
  Invalider();
}

// Applies the columns' stored widths to the grid. Inside someone else's batch it also leaves mark
// 4, so the rebuild runs again at the end and only then counts the title rows.
void TKovalinListe::ReconstruireColonnes()
{
  const std::vector<TAbstractInfoColonne*>& affichees = FColonnes.Affichees();
  SetColCount(static_cast<std::int32_t>(affichees.size()));
  const bool ouvert = !FEnMiseAJour;
  if (ouvert)
    DebuterMiseAJour();
  else
    FMarques |= 4;
  FEnReconstruction = true;
  for (std::size_t i = 0; i < affichees.size(); ++i)
  {
    try
    {
      SetColWidth(static_cast<std::int32_t>(i), affichees[i]->Largeur);
    }
    catch (const Exception&)
    {
      // A width the grid refuses leaves that column at its width; the others follow.
    }
  }
  FEnReconstruction = false;
  if (!ouvert) return;
  // The widths just came from the columns, so the mark left by SetColWidth is removed and nothing
  // is written back or reported.
  FMarques &= static_cast<std::uint8_t>(~1u);
  TerminerMiseAJour();
  if (!FColonnes.AvecGroupesTitres()) return;
  // A column needs one row for its own title plus one for each group above it. The deepest column
  // decides, and the creation row adds one: a single group level with creation gives 3.
  std::int32_t t = 1;
  for (auto* c : affichees)
  {
    std::int32_t k = 0;
    for (std::int32_t r = FFixedRows - 1; r >= 0; --r)
      if (GetGroupeTitre(c->Nom, r) != 0) ++k;
    t = std::max(t, k + 1);
  }
  if (FORBOptions.Contient(AvecCreation)) ++t;
  if (t != FFixedRows)
  {
    // The data rows are preserved: 12 rows with 2 fixed and 3 now needed become 13. FFixedRows
    // changes before the count so that the selection is cut against 10 data rows.
    const std::int32_t d = FRowCount - FFixedRows;
    FFixedRows = t;
    SetRowCount(d + t);
    ReinitialiserPosition();
  }
}

void TKovalinListe::ViderColonnes()
{
  FColonnes.Vider();
  // Set directly, so the size-change handler does not run. With no column left, the move of the
  // current cell below is refused.
  FColCount = 0;
  ReinitialiserPosition();
}

void TKovalinListe::LargeursParDefaut()
{
  const std::vector<TAbstractInfoColonne*>& affichees = FColonnes.Affichees();
  DebuterMiseAJour();
  // If a measurement or a write throws, the batch is still closed; otherwise the grid would keep
  // putting off its notifications.
  try
  {
    for (std::size_t k = 0; k < affichees.size() && static_cast<std::int32_t>(k) < FColCount; ++k)
      SetColWidth(static_cast<std::int32_t>(k), affichees[k]->GetLargeurDefaultAuDPI());
  }
  catch (...)
  {
    TerminerMiseAJour();
    throw;
  }
  TerminerMiseAJour();
}

// An export canvas takes precedence over an external one, and the off-screen bitmap serves
// otherwise. The reference is borrowed, so callers must not keep it once the target changes.
TCanvas& TKovalinListe::GetCanvasCourant()
{
  if (FCanvasExport) return *FCanvasExport;
  if (FCanvasExterne) return *FCanvasExterne;
  return FBitmap->Canvas();
}

TColor TKovalinListe::CouleurTexteTitre() const { return EstModeSombre() ? clWhite : FCouleurCadreSaisie; }

TFont TKovalinListe::PoliceTitre() const
{
  TFont f = PoliceListe();
  f.SetSize(TaillePoliceListe() + 1);
  f.SetStyle(fsBold);
  return f;
}

// Density scaling comes first, then the zoom ratio: 6 pixels at ratio 1.25 give 7.5, rounded to 8.
std::int32_t TKovalinListe::Echelle(std::int32_t N) const
{
  return static_cast<std::int32_t>(std::lround(ScaleToGivenDPI(N, PPI()) * FRatioHauteur));
}

// 0 means no record: a title row, no source or no index. With 2 fixed rows, row 2 asks for rank 1.
std::uint32_t TKovalinListe::LigneEnNumero(std::int32_t ARow) const
{
  if (!FSource || ARow < FFixedRows) return 0;
  TIndexComparaison_* index = FSource->GetIndexAffichage();
  return index ? index->NumeroDeRang(ARow - FFixedRows + 1) : 0;
}

void TKovalinListe::ViderCacheRecherche()
{
  FCacheRecherche.clear();
  FGenreCacheRecherche = dwDefault;
}

void TKovalinListe::RemplirCacheRecherche(std::int32_t AColonne)
{
  // Every cell of the column painted once onto the recording canvas.
  CalculerInfosColonne(AColonne);
}

std::unique_ptr<TypeDicoDebug> TKovalinListe::GetInfosDebug()
{
  auto dico = std::make_unique<TypeDicoDebug>();
  if (FColCount == 0)
    dico->AppendOrSetValueDbg(dgInfos, "Aucune colonne");
  else if (FColonnes.Ordre().empty())
    dico->AppendOrSetValueDbg(dgRecommande,
                              "<div style=\"color: red; font-weight: bold;\">Liste codée sans InfoColonnes !</div>");
  else
  {
    // Shared by both tables, so numbering goes on from the displayed columns to the hidden ones:
    // after 5 displayed, the first hidden one is 6. The displayed table must be built first.
    std::int32_t rang = 0;
    const std::string texteFixe = ColorToHtml(CouleurTexteTitre());
    const std::string fondFixe = ColorToHtml(EstModeSombre() ? clBlack : FCouleurFond);
    const std::string fondNormal = ColorToHtml(EstModeSombre() ? clBlack : clWhite);
    auto table = [&](const std::vector<TAbstractInfoColonne*>& AColonnes, bool AAvecRect) {
      if (AColonnes.empty()) return std::string();
      std::string t =
          "<table border=\"1\"><tr><th>Rang</th><th>Numero</th><th>Nom</th><th>Long</th><th>Court</th><th>DPI96</th>"
          "<th>Largeur</th><th>LuePersistance</th><th>TInfoColonne</th><th>Rect</th></tr>";
      for (TAbstractInfoColonne* c : AColonnes)
      {
        ++rang;
        const bool fixe = rang <= FFixedCols;
        const std::string couleur = c->ToujoursVisible ? "color: red;" : fixe ? "color: " + texteFixe + ";" : "";
        std::string classe = c->ClassName();
        // The lower-case copy is only searched; the 12 characters of "tinfocolonne" are cut from
        // the original at the same position, so TInfoColonneDate shows as "Date".
        if (const std::size_t p = MinusculesInvariantes(classe).find("tinfocolonne"); p != std::string::npos)
          classe.erase(p, 12);
        t += "<tr style=\"" + couleur + "background-color: " + (fixe ? fondFixe : fondNormal) + ";\">";
        t += "<td>" + std::to_string(rang) + "</td><td>" + std::to_string(c->Numero) + "</td><td>" + c->Nom + "</td><td>" +
             c->TitreLong + "</td><td>" + c->TitreCourt + "</td><td>" + std::to_string(c->LargeurDefautDPI96()) +
             "</td><td>" + std::to_string(c->Largeur) + "</td><td>" + (c->LargeurLuePersistance() ? "True" : "False") +
             "</td><td>" + classe + "</td><td>" + (AAvecRect ? TexteRectDebug(c->DisplayRect()) : "Null") + "</td></tr>";
      }
      return t + "</table>";
    };
    std::vector<TAbstractInfoColonne*> autres;
    for (TAbstractInfoColonne* c : FColonnes.Ordre())
      if (!EstAffichee(c->Numero)) autres.push_back(c);
    dico->AppendOrSetValueDbg(dgInfosColonnes, "Triées visibles<br>" + table(FColonnes.Affichees(), true));
    dico->AppendOrSetValueDbg(dgInfosColonnes, "Triées toutes<br>" + table(autres, false));
  }
  update();
  return dico;
}

// Inside a container, its accessible name comes first, then its tooltip, then its component name.
std::string TKovalinListe::NomAccessible() const
{
  if (!FConteneur) return Name();
  if (!FConteneur->accessibleName().isEmpty()) return FConteneur->accessibleName().toStdString();
  return FConteneur->toolTip().isEmpty() ? FConteneur->Name() : FConteneur->toolTip().toStdString();
}

std::vector<int> TKovalinListe::LignesSelectionneesAccessibles() const
{
  std::vector<int> r;
  if (!FConteneur) return r;
  // Turns ranks into row indexes from 0, shifted by one if there is a creation row: rank 3 gives 2
  // without it and 3 with it. Rank 0 is left out.
  const int creation = FConteneur->ORBOptions().Contient(AvecCreation) ? 1 : 0;
  for (std::uint32_t ligne : FConteneur->GetSelection())
    if (ligne >= 1) r.push_back(creation + static_cast<int>(ligne) - 1);
  return r;
}

std::string TKovalinListe::DescriptionAccessible() const { return MontreTexteSiVide() ? FTexteSiVide : std::string(); }

void TKovalinListe::SetTexteSiVide(std::string ATexte)
{
  if (ATexte == FTexteSiVide) return;
  FTexteSiVide = std::move(ATexte);
  update();
}

std::optional<IControleAccessible::TTableAccessible> TKovalinListe::TableAccessible() const
{
  TTableAccessible table;
  // Without a container the result is an empty table, not an absent one.
  if (!FConteneur) return table;
  std::vector<std::vector<std::string>> lignes;
  std::int32_t titres = 0;
  FConteneur->CellulesTexte(lignes, titres);
  // The last title row names the columns (a first one, when there are two, groups them).
  if (titres > 0) table.Entetes = lignes[static_cast<std::size_t>(titres - 1)];
  // One description per heading, in the same order, taken from the title row that supplied the
  // headings.
  for (std::size_t c = 0; c < table.Entetes.size(); ++c)
    table.DescriptionsEntetes.push_back(FConteneur->HintTitre(static_cast<std::int32_t>(c), titres - 1));
  // The title rows are left out and the others moved to avoid copying their strings: 7 lines with
  // 2 titles leave 5. The minimum keeps the start from passing the end. The headings were copied
  // earlier, so the move does not touch them.
  table.Lignes.assign(std::make_move_iterator(lignes.begin() + std::min<std::size_t>(lignes.size(), static_cast<std::size_t>(titres))),
                      std::make_move_iterator(lignes.end()));
  return table;
}
