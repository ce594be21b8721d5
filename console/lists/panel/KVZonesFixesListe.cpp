/*
 * Keeps, paints and hit-tests the rows fixed below the grid and the columns fixed at its right.
 * Each area has its own picture, 0 for the bottom and 1 for the right: RedessinerZonesFixes draws
 * the cells into them by lending their canvases to the grid, and DessinerZonesFixes then copies
 * the pictures to the panel. Painting also stores each cell's rectangle in panel coordinates,
 * which is what the hit tests search, so they answer for the last paint. Changes of rows or
 * columns must resize the cell vectors before the next paint. The grid's export reads the same
 * areas through an adapter installed when the first of them appears.
 */
#include "console/lists/panel/KVZonesFixesListe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/grid/KVLibellesCurseursTri.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/ui/draw/KVDPI.h"
#include "platform/gui/Graphiques.h"

namespace
{
constexpr std::int32_t cTailleMaxBitmap = 65535;

// Keeps a picture's side within what is allowed; a negative size becomes 0, as when the panel has
// no height yet.
std::int32_t BorneBitmap(std::int32_t AValeur) { return std::clamp(AValeur, 0, cTailleMaxBitmap); }

// Takes the border lines off a frame, leaving the part a descriptor may draw in.
TRect Retreci(const TRect& R, std::int32_t ADx, std::int32_t ADy)
{
  return TRect{R.Left + ADx, R.Top + ADy, R.Right - ADx, R.Bottom - ADy};
}

TRect Decale(const TRect& R, std::int32_t ADx, std::int32_t ADy)
{
  // Cells that were not painted hold an empty rectangle; it is returned as it is, so they stay
  // empty after the shift.
  if (R.IsEmpty()) return R;
  return TRect{R.Left + ADx, R.Top + ADy, R.Right + ADx, R.Bottom + ADy};
}

// Left and top edges belong to the rectangle, right and bottom do not, so a point on a shared edge
// falls in one cell only. An empty rectangle contains nothing, which keeps unpainted cells out of
// the hit tests.
bool Dans(const TRect& R, TPoint P)
{
  return !R.IsEmpty() && P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

// The product is formed in double, where it cannot overflow 32 bits, and halves round away from
// zero: 50 * 125 / 100 = 62.5 gives 63. D must not be 0; ChangeScale checks that first.
std::int32_t MulDivArrondi(std::int32_t A, std::int32_t M, std::int32_t D)
{
  return static_cast<std::int32_t>(std::lround(static_cast<double>(A) * M / D));
}
}  // namespace

// ---------------------------------------------------------------------------
// The rows and columns.

TZonesFixesListe::TypeFixedBottomRow::TypeFixedBottomRow(TKVCustomSkinListe* ASkinListe)
    : FSkinListe(ASkinListe), FRowHeight(ASkinListe->DefaultRowHeight())
{
}

// FRowHeight keeps the height as it was set; zoom and density are applied on each reading. The
// default comes from the panel already zoomed and is returned without further scaling.
std::int32_t TZonesFixesListe::TypeFixedBottomRow::RowHeight() const
{
  if (FDefaultRowHeight) return FSkinListe->HauteurParDefautZoomee();
  return ScaleToGivenDPI(FSkinListe->HauteurZoomee(FRowHeight), FSkinListe->Grille().PPI());
}

void TZonesFixesListe::TypeFixedBottomRow::SetRowHeight(std::int32_t AValeur)
{
  // Set before Disposer, so that a layout asking RowHeight already sees the new value.
  FDefaultRowHeight = false;
  FRowHeight = AValeur;
  FSkinListe->Disposer();
}

TZonesFixesListe::TypeFixedRightCol::TypeFixedRightCol(TKVCustomSkinListe* ASkinListe,
                                                         TAbstractInfoColonne* AInfoColonne)
    : FSkinListe(ASkinListe), FInfoColonne(AInfoColonne), FColWidth(ASkinListe->DefaultColWidth())
{
}

// Unlike a row's height, a set width is returned as stored; ChangeScale is what rescales FColWidth
// when the density changes.
std::int32_t TZonesFixesListe::TypeFixedRightCol::ColWidth() const
{
  return FDefaultColWidth ? FSkinListe->DefaultColWidth() : FColWidth;
}

void TZonesFixesListe::TypeFixedRightCol::SetColWidth(std::int32_t AValeur)
{
  FDefaultColWidth = false;
  FColWidth = AValeur;
  FSkinListe->Disposer();
}

void TZonesFixesListe::TypeFixedRightCol::SetFooterCellCnt(std::int32_t AValeur)
{
  // The footer cells sit at the end of each column's Cells, so the vectors are resized at once to
  // match the new count.
  FFooterCellCnt = std::max(0, AValeur);
  FSkinListe->ZonesFixes().AjusterCellulesFixedRightCols();
}

TBitmap& TZonesFixesListe::BitmapZoneFixe(std::int32_t AZone)
{
  // at() throws for an unknown area; the picture is created on first request and reused by later
  // paints.
  std::unique_ptr<TBitmap>& b = FBitmapsZones.at(static_cast<std::size_t>(AZone));
  if (!b) b = std::make_unique<TBitmap>();
  return *b;
}

void TZonesFixesListe::SetZoneFixe(std::int32_t AZone, const TRect& ARect)
{
  // The rectangle is in panel coordinates and tells where the picture is copied; the picture
  // itself starts at 0, 0.
  FZonesFixes.at(static_cast<std::size_t>(AZone)) = ARect;
  TBitmap& b = BitmapZoneFixe(AZone);
  const double ratio = FListe.devicePixelRatioF();
  // Ratio and size are set only when they differ, so repainting an area of the same size skips
  // both calls.
  if (b.DevicePixelRatio() != ratio) b.SetDevicePixelRatio(ratio);
  if (b.Width() != ARect.Width() || b.Height() != ARect.Height()) b.SetSize(ARect.Width(), ARect.Height());
  b.SetPixelsPerInch(FListe.Grille().PPI());
}

TCanvas& TZonesFixesListe::PreparerZoneFixe(std::int32_t AZone, TPoint AOrigine, std::int32_t ALargeur,
                                               std::int32_t AHauteur)
{
  // Places and sizes the picture, fills it with the panel's colour, then points the grid at its
  // canvas, since the descriptors draw through the grid. The grid is left pointing there: the
  // caller has to restore it, as RedessinerZonesFixes does.
  SetZoneFixe(AZone, TRect{AOrigine.X, AOrigine.Y, AOrigine.X + ALargeur, AOrigine.Y + AHauteur});
  TCanvas& canvas = BitmapZoneFixe(AZone).Canvas();
  canvas.Brush().Style = bsSolid;
  canvas.Brush().Color = FListe.Color();
  canvas.FillRect(TRect{0, 0, ALargeur, AHauteur});
  FListe.Grille().SetCanvasExterne(&canvas);
  return canvas;
}

// ---------------------------------------------------------------------------
// The panel's operations.

TZonesFixesListe::TypeFixedRightCol& TZonesFixesListe::AjouterFixedRightCol(TAbstractInfoColonne* AColonne)
{
  // Columns are held by unique_ptr, so the reference returned stays good when more are added.
  FFixedRightCols.push_back(std::make_unique<TypeFixedRightCol>(&FListe, AColonne));
  InstallerExportZonesFixes();
  AjusterCellulesFixedRightCols();
  FListe.Disposer();
  return *FFixedRightCols.back();
}

void TZonesFixesListe::SetNombreFixedBottomRows(std::int32_t N)
{
  N = std::max(0, N);
  // Rows already there keep their height and cells: growing adds at the end and shrinking destroys
  // from the end.
  while (static_cast<std::int32_t>(FFixedBottomRows.size()) < N)
    FFixedBottomRows.push_back(std::make_unique<TypeFixedBottomRow>(&FListe));
  while (static_cast<std::int32_t>(FFixedBottomRows.size()) > N) FFixedBottomRows.pop_back();
  if (N > 0) InstallerExportZonesFixes();
  AjusterCellulesFixedBottomRows();
}

void TZonesFixesListe::AjusterCellulesFixedBottomRows()
{
  // One cell per grid column; a negative count would become huge in the cast, hence the floor at
  // 0.
  const std::size_t n = static_cast<std::size_t>(std::max(0, FListe.ColCount()));
  for (auto& r : FFixedBottomRows) r->Cells.resize(n);
  FListe.Disposer();
}

void TZonesFixesListe::AjusterCellulesFixedRightCols()
{
  // Row cells first, then footer cells: with 20 rows and 3 footers, the footers are cells 20 to
  // 22, the same row numbers the painting and the hit test use.
  for (auto& c : FFixedRightCols)
    c->Cells.resize(static_cast<std::size_t>(std::max(0, FListe.RowCount() + c->FFooterCellCnt)));
  FZonesFixesSales = true;
}

void TZonesFixesListe::SetColonnesTitreFixedBottomRows(std::int32_t F)
{
  // Kept at 0 or more because it is cast to size_t to index the cells.
  FColonnesTitreBas = std::max(0, F);
  FListe.Disposer();
}

bool TZonesFixesListe::EstFixedRightCol(const TAbstractInfoColonne* AColonne) const
{
  // A fixed column may have no descriptor; without this test a null argument would match it.
  if (!AColonne) return false;
  for (const auto& c : FFixedRightCols)
    if (c->FInfoColonne == AColonne) return true;
  return false;
}

void TZonesFixesListe::ReinitialiserFixedBottomRows()
{
  // Rows whose height was set by SetRowHeight keep it; the others take the panel's present default
  // as their stored height.
  for (auto& r : FFixedBottomRows)
    if (r->FDefaultRowHeight) r->FRowHeight = FListe.DefaultRowHeight();
  FListe.Invalidate();
}

void TZonesFixesListe::ReinitialiserFixedRightCols()
{
  // Widths set by SetColWidth are left alone here too.
  for (auto& c : FFixedRightCols)
    if (c->FDefaultColWidth) c->FColWidth = FListe.DefaultColWidth();
  FZonesFixesSales = true;
}

std::int32_t TZonesFixesListe::GetLargeurFixedRightCols() const
{
  std::int32_t s = 0;
  for (const auto& c : FFixedRightCols)
    if (c->FInfoColonne) s += c->ColWidth();
  return s;
}

std::int32_t TZonesFixesListe::GetHauteurFixedBottomRows() const
{
  std::int32_t s = 0;
  for (const auto& r : FFixedBottomRows) s += r->RowHeight();
  return s;
}

// Both areas start one pixel beyond the grid.
TPoint TZonesFixesListe::OrigineFixedRightCols() const { return TPoint{FListe.Grille().width() + 1, 0}; }
TPoint TZonesFixesListe::OrigineFixedBottomRows() const { return TPoint{0, FListe.Grille().height() + 1}; }

// ---------------------------------------------------------------------------
// Hit tests.

TAbstractInfoColonne* TZonesFixesListe::FixedBottomRowEn(TPoint APoint, TListCoord& ACoord)
{
  ACoord = TListCoord{-1, -1};
  const std::int32_t f = FColonnesTitreBas;
  for (std::size_t i = 0; i < FFixedBottomRows.size(); ++i)
  {
    const std::vector<TypeFixedCell>& cells = FFixedBottomRows[i]->Cells;
    if (static_cast<std::int32_t>(cells.size()) > f && Dans(cells[static_cast<std::size_t>(f)].TitleRect, APoint))
    {
      ACoord = TListCoord{f - 1, static_cast<std::int32_t>(i)};
      return FListe.Grille().ColonneAffichee(f - 1);
    }
    for (std::size_t j = 0; j < cells.size(); ++j)
      if (Dans(cells[j].Rect, APoint))
      {
        // X counts from the first column after the title ones, while the descriptor is looked up
        // by the full column number: with two title columns, cell 5 gives X = 3 and column 5. The
        // painting passes the same j - f to the descriptor.
        ACoord = TListCoord{static_cast<std::int32_t>(j) - f, static_cast<std::int32_t>(i)};
        return FListe.Grille().ColonneAffichee(static_cast<std::int32_t>(j));
      }
  }
  return nullptr;
}

TAbstractInfoColonne* TZonesFixesListe::FixedRightColEn(TPoint APoint, TListCoord& ACoord)
{
  ACoord = TListCoord{-1, -1};
  // X is the position among the fixed columns. Y counts from the grid's first row, titles
  // included, so a value of RowCount() or more means a footer cell. The creation line stores no
  // rectangle and is not found.
  for (std::size_t c = 0; c < FFixedRightCols.size(); ++c)
  {
    const std::vector<TypeFixedCell>& cells = FFixedRightCols[c]->Cells;
    for (std::size_t r = 0; r < cells.size(); ++r)
      if (Dans(cells[r].Rect, APoint))
      {
        ACoord = TListCoord{static_cast<std::int32_t>(c), static_cast<std::int32_t>(r)};
        return FFixedRightCols[c]->FInfoColonne;
      }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Painting.

void TZonesFixesListe::RedessinerZonesFixes()
{
  TKovalinListe& g = FListe.Grille();
  // Controls of the fixed areas show again only where this paint places them.
  for (const TDrawControlPossede& c : g.DrawControls())
    if (TDrawControl* d = c.get(); d && d->Owner() == &FListe) d->SetVisible(false);
  // The descriptors draw through the grid's current canvas: it is the area's picture
  // while they draw.
  TCanvas* externe = g.CanvasExterne();
  // The destructor gives the grid its previous canvas back on leaving the method, even through an
  // exception from a descriptor; otherwise the grid would go on drawing into an area's picture.
  struct TRestaurer
  {
    TKovalinListe& G;
    TCanvas* C;
    ~TRestaurer() { G.SetCanvasExterne(C); }
  } restaurer{g, externe};
  RedessinerFixedRightCols();
  RedessinerFixedBottomRows();
  // A control is visible again here only if the drawing above placed it; these are painted now,
  // after both areas, and disabled first when the panel is.
  for (const TDrawControlPossede& c : g.DrawControls())
    if (TDrawControl* d = c.get(); d && d->Owner() == &FListe && d->GetVisible())
    {
      if (!FListe.isEnabled()) d->SetEnabled(false);
      d->PaintHot(false);
    }
  // Cleared last, once both pictures and all the cell rectangles are up to date.
  FZonesFixesSales = false;
}

void TZonesFixesListe::RedessinerFixedBottomRows()
{
  // Each row is drawn from left to right: the title columns are passed over, the first cell after
  // them also draws the row's title, and the walk stops at the grid's right edge. Drawing is in
  // picture coordinates; the rectangles move to panel coordinates at the end.
  TKovalinListe& g = FListe.Grille();
  // Without vertical lines in the grid the area starts one pixel further right.
  const TPoint origine{LignesVerticalesAbsentes() ? 1 : 0, g.height() + 1};
  if (FFixedBottomRows.empty() || FListe.ColCount() <= 0)
  {
    // Nothing to show: the old rectangles are wiped so that the hit tests cannot find them, and
    // the area shrinks to an empty rectangle.
    for (auto& r : FFixedBottomRows)
      for (TypeFixedCell& c : r->Cells) c = TypeFixedCell{};
    SetZoneFixe(0, TRect{origine.X, origine.Y, origine.X, origine.Y});
    return;
  }
  TKovalinListe::TInfosDessin info;
  g.CalculerInfosDessin(info);
  const std::int32_t lh = info.Horz.EpaisseurLigne, lv = info.Vert.EpaisseurLigne;
  const std::int32_t f = FColonnesTitreBas;
  const std::int32_t derniereEntiere = info.Horz.DerniereEntiere;
  // True when the last wholly visible column is still one of the title columns; the title then
  // takes the whole width.
  const bool titreCoupe = derniereEntiere < f;
  // Reaches the end of the grid's cells and their line, plus one pixel when further columns lie
  // beyond the last visible one.
  const std::int32_t bw =
      BorneBitmap(info.Horz.LimiteGrille + lh + (info.Horz.DerniereVisible != FListe.ColCount() - 1 ? 1 : 0));
  std::int32_t hauteur = 0;
  for (const auto& r : FFixedBottomRows) hauteur += r->RowHeight();
  const std::int32_t bh = BorneBitmap(hauteur);
  TCanvas& canvas = PreparerZoneFixe(0, origine, bw, bh);
  const TColor trait = g.CouleurLignes();

  // Cells of columns scrolled out of view are not visited below, so they must not keep the
  // rectangles of an earlier paint.
  for (auto& r : FFixedBottomRows)
    for (TypeFixedCell& c : r->Cells) c = TypeFixedCell{};
  std::int32_t y = 0;
  for (std::size_t i = 0; i < FFixedBottomRows.size(); ++i)
  {
    TypeFixedBottomRow& rang = *FFixedBottomRows[i];
    const std::int32_t hr = rang.RowHeight();
    const std::int32_t ligne = static_cast<std::int32_t>(i);
    std::int32_t x = 0;
    bool titreEnAttente = f > 0;
    // Also bounded by the row's cells, so the index into rang.Cells below stays valid if the grid
    // has more columns than that.
    const std::int32_t fin = std::min(derniereEntiere, static_cast<std::int32_t>(rang.Cells.size()) - 1);
    for (std::int32_t j = 0; j <= fin; ++j)
    {
      // Only the columns the grid shows: the fixed ones, then from its left column.
      if (j >= g.FixedCols() && j < info.Horz.Premiere) continue;
      const std::int32_t cw = g.ColWidth(j);
      // Frames overlap by one line so that neighbours share it: with a width of 80 and lines of 1,
      // this frame runs from 0 to 82 and the next starts at 81.
      TRect c{x, y, x + cw + 2 * lh, y + hr + lv};
      TAbstractInfoColonne* colonne = g.ColonneAffichee(j);
      // Title columns get no cell of their own, except the last whole one when the title is cut,
      // because something must still draw the title.
      if ((j >= f || (titreCoupe && j == derniereEntiere)) && colonne)
      {
        TypeFixedCell& cell = rang.Cells[static_cast<std::size_t>(j)];
        c.Right = std::min(c.Right, bw);
        TListORBDrawState etat;
        // This state serves the title as well as the cell, so the cell that carries the title
        // takes the fixed one too.
        if (titreEnAttente || j < g.FixedCols())
          etat = TListORBDrawState{gdFixed, gdNotEditable};
        else if (!colonne->GetEditable())
          etat = TListORBDrawState{gdNotEditable};
        canvas.Pen().Color = trait;
        canvas.Pen().Style = psSolid;
        canvas.Font() = g.PoliceListe();
        cell.Rect = Retreci(c, lh, lv);
        if (titreEnAttente)
        {
          // The title runs up to the left edge of the first cell. Its own left is 0 or less:
          // negative when column f - 1 starts left of the grid.
          TRect t{std::min(0, g.CellRect(f - 1, 0, false).Left), c.Top, cell.Rect.Left, c.Bottom};
          if (titreCoupe)
          {
            // No room is left for the cell: its width becomes 0 and the title stretches to the
            // picture's right edge. The cell's frame is skipped below for the same reason.
            cell.Rect.Right = cell.Rect.Left;
            t.Right = bw;
          }
          canvas.Brush().Style = bsSolid;
          canvas.Brush().Color = FListe.GetCouleurEtat(etat);
          canvas.Rectangle(t);
          cell.TitleRect = Retreci(t, lh, lv);
        }
        if (!titreCoupe)
        {
          canvas.Brush().Style = bsSolid;
          canvas.Brush().Color = FListe.GetCouleurEtat(etat);
          canvas.Rectangle(c);
        }
        // The background is already painted; a clear brush lets the descriptors draw over it
        // without filling it again.
        canvas.Brush().Style = bsClear;
        if (titreEnAttente)
        {
          colonne->DessinerFixedBottomRowTitre(j - f, ligne, cell.TitleRect, etat);
          titreEnAttente = false;
        }
        colonne->DessinerFixedBottomRow(j - f, ligne, cell.Rect, etat);
      }
      // Stops as soon as this column passes the grid's right edge, since the next would start
      // outside.
      if (x + cw + lh > g.width()) break;
      x += cw + lh;
    }
    // Advances by the height without the line, so the next row's top line covers this one's bottom
    // line.
    y += hr;
  }
  canvas.Brush().Style = bsSolid;
  // The drawing used the picture's own coordinates, but the hit tests receive panel points: the
  // rectangles go down by the distance from the panel's top to the area.
  for (auto& r : FFixedBottomRows)
    for (TypeFixedCell& c : r->Cells)
    {
      c.Rect = Decale(c.Rect, 0, g.height() + 1);
      c.TitleRect = Decale(c.TitleRect, 0, g.height() + 1);
    }
}

void TZonesFixesListe::RedessinerFixedRightCols()
{
  TKovalinListe& g = FListe.Grille();
  // Done before the empty case returns and before any row is skipped, so rows not drawn this time
  // cannot be hit.
  for (auto& c : FFixedRightCols)
    for (TypeFixedCell& cell : c->Cells) cell = TypeFixedCell{};
  const TPoint origine{g.width() + 1, LignesHorizontalesAbsentes() ? 1 : 0};
  if (FFixedRightCols.empty())
  {
    SetZoneFixe(1, TRect{origine.X, origine.Y, origine.X, origine.Y});
    return;
  }
  std::int32_t largeur = 0;
  for (const auto& c : FFixedRightCols) largeur += c->ColWidth();
  // The area runs down the panel's height rather than the grid's, as the footer cells lie below
  // the grid.
  const std::int32_t bw = BorneBitmap(largeur), bh = BorneBitmap(FListe.height() - 1);
  TCanvas& canvas = PreparerZoneFixe(1, origine, bw, bh);
  TKovalinListe::TInfosDessin info;
  g.CalculerInfosDessin(info);
  const std::int32_t lh = info.Horz.EpaisseurLigne, lv = info.Vert.EpaisseurLigne;
  const TColor trait = g.CouleurLignes();
  const bool creation = FListe.ORBOptions().Contient(AvecCreation);
  const TListORBDrawState etatFixe{gdFixed, gdNotEditable};
  const std::int32_t basGrille = g.height();
  canvas.Font() = g.PoliceListe();

  // Draws a cell's frame and background, then leaves the brush clear for the descriptor that draws
  // on top.
  auto cadrer = [&](const TRect& R, TColor AFond) {
    canvas.Pen().Color = trait;
    canvas.Pen().Style = psSolid;
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = AFond;
    canvas.Rectangle(R);
    canvas.Brush().Style = bsClear;
  };

  std::int32_t x = 0;
  for (std::size_t k = 0; k < FFixedRightCols.size(); ++k)
  {
    TypeFixedRightCol& col = *FFixedRightCols[k];
    TAbstractInfoColonne* colonne = col.FInfoColonne;
    // Without a descriptor there is nothing to draw, and x does not advance: the next column takes
    // the place.
    if (!colonne) continue;
    const std::int32_t index = static_cast<std::int32_t>(k);
    const std::int32_t cw = col.ColWidth();
    // Gives nullptr for a row outside Cells, so a cell can still be drawn when the vector is
    // shorter than the grid; only its rectangle is not stored.
    auto cellule = [&](std::int32_t ARow) -> TypeFixedCell* {
      return ARow >= 0 && ARow < static_cast<std::int32_t>(col.Cells.size()) ? &col.Cells[static_cast<std::size_t>(ARow)]
                                                                           : nullptr;
    };
    std::int32_t y = 0;
    // The title cells beside the grid's fixed rows; the creation line keeps its colour.
    std::int32_t derniereTitre = -1;
    TRect rectDerniereTitre{};
    for (std::int32_t r = 0; r < g.FixedRows(); ++r)
    {
      const std::int32_t h = g.RowHeight(r);
      // A row of height 0 is hidden and takes no space, not even a line, which keeps these cells
      // level with the grid's rows.
      if (h <= 0) continue;
      const TRect rect{x, y, x + cw + lh, y + h + 2 * lv};
      // The creation line is the last fixed row. It gets a background but no title, and does not
      // count as the last title row that carries the sort marks.
      if (creation && r == g.FixedRows() - 1)
        cadrer(rect, g.CouleurCreation());
      else
      {
        cadrer(rect, FListe.GetCouleurEtat(etatFixe));
        const TRect contenu = Retreci(rect, lh, lv);
        if (TypeFixedCell* cell = cellule(r)) cell->Rect = cell->TitleRect = contenu;
        colonne->DessinerFixedRightColTitre(index, r, contenu, etatFixe);
        derniereTitre = r;
        rectDerniereTitre = contenu;
      }
      y += h + lv;
    }
    // The data cells beside the rows shown, cut at the grid's bottom.
    for (std::int32_t r = g.CelluleHautGauche().Y; r < g.RowCount(); ++r)
    {
      // Goes one row past the last visible one, to cover a row cut by the grid's bottom.
      if (r > info.Vert.DerniereVisible + 1) break;
      const std::int32_t h = g.RowHeight(r);
      if (h <= 0) continue;
      TRect rect{x, y, x + cw + lh, y + h + 2 * lv};
      cadrer(rect, FListe.GetCouleurEtat(etatFixe));
      TRect contenu = Retreci(rect, lh, lv);
      colonne->DessinerFixedRightCol(index, r, contenu, etatFixe);
      // The descriptor has drawn the full cell, so the part below the grid is painted over and
      // closed with a line. With the grid's bottom at 300 and a frame from 290 to 312, the strip
      // from 300 to 312 is covered and the cell's rectangle ends at 300.
      if (rect.Bottom > basGrille)
      {
        canvas.Brush().Style = bsSolid;
        canvas.Brush().Color = g.CouleurFondTitre();
        canvas.FillRect(TRect{x, basGrille, x + cw + lh, rect.Bottom});
        canvas.Pen().Color = trait;
        canvas.Polyline({TPoint{x, basGrille}, TPoint{x + cw + lh, basGrille}});
        contenu.Bottom = std::min(contenu.Bottom, basGrille);
      }
      if (TypeFixedCell* cell = cellule(r)) cell->Rect = contenu;
      y += h + lv;
    }
    // The footer cells beside the bottom rows.
    std::int32_t yPied = basGrille + 1;
    // A footer cell takes its height from the bottom row beside it, so those beyond the number of
    // bottom rows are not drawn.
    const std::int32_t pieds = std::min(col.FFooterCellCnt, NombreFixedBottomRows());
    for (std::int32_t i = 0; i < pieds; ++i)
    {
      const std::int32_t hr = FFixedBottomRows[static_cast<std::size_t>(i)]->RowHeight();
      const TRect rect{x, yPied, x + cw + lh, yPied + hr + lv};
      cadrer(rect, FListe.GetCouleurEtat(etatFixe));
      const TRect contenu = Retreci(rect, lh, lv);
      // Footers are numbered on from the data: with 20 rows, the first footer is row 20, which is
      // also its place in Cells.
      const std::int32_t r = FListe.RowCount() + i;
      colonne->DessinerFixedRightCol(index, r, contenu, etatFixe);
      if (TypeFixedCell* cell = cellule(r)) cell->Rect = contenu;
      yPied += hr;
    }
    // The title line and the sort marks of this column, on the last title row (over
    // the first data cell's top line, as the grid draws its own).
    if (derniereTitre >= 0 && (g.FixedRows() > 1 || !creation))
    {
      // The line's thickness follows the grid's density.
      const std::int32_t e = ScaleToGivenDPI(2, g.PPI());
      if (colonne->DrawTitleLine)
      {
        canvas.Brush().Style = bsSolid;
        canvas.Brush().Color = g.CouleurMarqueTitre();
        canvas.FillRect(TRect{rectDerniereTitre.Left - lh, rectDerniereTitre.Bottom, rectDerniereTitre.Right + lh,
                              rectDerniereTitre.Bottom + e});
      }
      // GetColonneTri returns an empty name for a key without a cursor, so a column without a name
      // must be ruled out or it would seem to be sorted.
      for (std::int32_t cle = 1; cle <= FListe.NombreTris(); ++cle)
        if (!colonne->Nom.empty() && FListe.GetColonneTri(cle) == colonne->Nom)
        {
          const TRect f = g.DessinerFlecheTri(canvas, rectDerniereTitre, cle);
          // Moved from picture to panel coordinates, because CurseurTriEn compares it with panel
          // points.
          FListe.GetCurseurTri(cle)->SetArrowRect(TRect{f.Left + origine.X, f.Top + origine.Y, f.Right + origine.X, f.Bottom + origine.Y});
        }
    }
    // Frames are cw + lh wide but x advances by cw, so neighbouring columns share their vertical
    // line.
    x += cw;
  }
  canvas.Brush().Style = bsSolid;
  // As for the bottom rows, the stored rectangles pass to panel coordinates, here by a move to the
  // right of the grid.
  for (auto& c : FFixedRightCols)
    for (TypeFixedCell& cell : c->Cells)
    {
      cell.Rect = Decale(cell.Rect, g.width() + 1, 0);
      cell.TitleRect = Decale(cell.TitleRect, g.width() + 1, 0);
    }
}

std::int32_t TZonesFixesListe::DessinerZonesFixes(TCanvas& ACanvas)
{
  // Copies the pictures as last drawn, without redrawing them. The value returned is the first
  // free y under the grid; with bottom rows it goes past their picture and the horizontal bar's
  // thickness as well.
  const TKovalinListe& g = FListe.Grille();
  TBitmap& droite = BitmapZoneFixe(1);
  if (!droite.Empty()) ACanvas.Draw(ZoneFixe(1).Left, ZoneFixe(1).Top, droite);
  TBitmap& bas = BitmapZoneFixe(0);
  if (!bas.Empty()) ACanvas.Draw(ZoneFixe(0).Left, ZoneFixe(0).Top, bas);
  std::int32_t y = g.height() + 1;
  if (!FFixedBottomRows.empty()) y += bas.Height() + FListe.GetHorizontalBarThickness();
  return y;
}

bool TZonesFixesListe::LignesVerticalesAbsentes() const
{
  const TListOptions o = FListe.Grille().Options();
  // Both kinds of line must be off, those of the fixed cells and those of the data cells.
  return !o.Contient(goFixedVertLine) && !o.Contient(goVertLine);
}

bool TZonesFixesListe::LignesHorizontalesAbsentes() const
{
  const TListOptions o = FListe.Grille().Options();
  return !o.Contient(goFixedHorzLine) && !o.Contient(goHorzLine);
}

void TZonesFixesListe::ChangeScale(std::int32_t AM, std::int32_t AD)
{
  // Equal values change nothing, and a zero divisor would break the scaling below. Going from 96
  // to 120, a set width of 80 becomes 100.
  if (AM == AD || AD == 0) return;
  // Set heights of the bottom rows are read at the screen's density already: only the
  // right columns' set widths follow here.
  for (auto& c : FFixedRightCols)
    if (!c->FDefaultColWidth) c->FColWidth = MulDivArrondi(c->FColWidth, AM, AD);
  // Either scroll bar may be absent. They are laid out before the panel, once the widths have
  // their new values.
  if (FListe.AscenseurV()) FListe.AscenseurV()->Disposer();
  if (FListe.AscenseurH()) FListe.AscenseurH()->Disposer();
  FListe.Disposer();
}

// ---------------------------------------------------------------------------
// The fixed areas as the grid's text export reads them.

class TZonesFixesListe::TExportZonesFixes : public IZonesFixesExport
{
public:
  explicit TExportZonesFixes(TZonesFixesListe& AZones) : FZones(AZones), FListe(AZones.FListe) {}
  std::int32_t NombreLignesFixesBas() override { return FZones.NombreFixedBottomRows(); }
  std::int32_t NombreColonnesTitresBas() override { return FZones.FColonnesTitreBas; }
  bool AvecDescripteurBas(std::int32_t ACol) override { return FListe.Grille().ColonneAffichee(ACol) != nullptr; }
  // ACol finds the descriptor among the displayed columns, while AIndex is the number handed on to
  // it. False means that nothing was drawn.
  bool DessinerFixedBottomRowTitre(std::int32_t ACol, std::int32_t AIndex, std::int32_t ALigne, const TRect& ARect) override
  {
    TAbstractInfoColonne* c = FListe.Grille().ColonneAffichee(ACol);
    if (!c) return false;
    c->DessinerFixedBottomRowTitre(AIndex, ALigne, ARect, TListORBDrawState{gdFixed, gdNotEditable});
    return true;
  }
  bool DessinerFixedBottomRow(std::int32_t ACol, std::int32_t AIndex, std::int32_t ALigne, const TRect& ARect) override
  {
    TAbstractInfoColonne* c = FListe.Grille().ColonneAffichee(ACol);
    if (!c) return false;
    // The state is the same for all cells here, whether or not the column is editable, unlike on
    // the screen.
    c->DessinerFixedBottomRow(AIndex, ALigne, ARect, TListORBDrawState{gdNotEditable});
    return true;
  }
  std::int32_t NombreColonnesFixesDroite() override { return FZones.NombreFixedRightCols(); }
  bool AvecDescripteurDroite(std::int32_t ACol) override { return Colonne(ACol) && Colonne(ACol)->FInfoColonne; }
  std::int32_t NombreCellulesSupDroite(std::int32_t ACol) override
  {
    return Colonne(ACol) ? Colonne(ACol)->FFooterCellCnt : 0;
  }
  bool DessinerFixedRightColTitre(std::int32_t ACol, std::int32_t ALigne, const TRect& ARect) override
  {
    TypeFixedRightCol* c = Colonne(ACol);
    if (!c || !c->FInfoColonne) return false;
    c->FInfoColonne->DessinerFixedRightColTitre(ACol, ALigne, ARect, TListORBDrawState{gdFixed, gdNotEditable});
    return true;
  }
  bool DessinerFixedRightCol(std::int32_t ACol, std::int32_t ALigne, const TRect& ARect) override
  {
    TypeFixedRightCol* c = Colonne(ACol);
    // The limit takes in the footer cells: with 20 rows and 3 footers, lines up to 22 are drawn.
    if (!c || !c->FInfoColonne || ALigne >= FListe.RowCount() + c->FFooterCellCnt) return false;
    c->FInfoColonne->DessinerFixedRightCol(ACol, ALigne, ARect, TListORBDrawState{gdFixed, gdNotEditable});
    return true;
  }

private:
  // Gives nullptr for an index out of range, which the callers turn into false or 0.
  TypeFixedRightCol* Colonne(std::int32_t ACol)
  {
    return ACol >= 0 && ACol < FZones.NombreFixedRightCols() ? &FZones.FixedRightCol(ACol) : nullptr;
  }
  TZonesFixesListe& FZones;
  TKVCustomSkinListe& FListe;
};

TZonesFixesListe::TZonesFixesListe(TKVCustomSkinListe& AListe) : FListe(AListe) {}

TZonesFixesListe::~TZonesFixesListe() = default;

void TZonesFixesListe::InstallerExportZonesFixes()
{
  // Installed once, at the first fixed column or row; a panel without either leaves the grid's
  // export alone. The grid receives a plain pointer, while this object keeps ownership of the
  // adapter.
  if (FExportZonesFixes) return;
  FExportZonesFixes = std::make_unique<TExportZonesFixes>(*this);
  FListe.Grille().SetZonesFixesExport(FExportZonesFixes.get());
}
