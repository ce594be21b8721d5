// The editing loop, the controller's: a cell is edited by its column's edit procedure, then the key
// that ended the input leads to the next cell (rows of height 0 and columns without an
// edit procedure skipped), until an offset leads nowhere; the creation line walks its
// creation columns and starts a new line after each completed one.
#include <algorithm>
#include <cstdlib>

#include "console/lists/KVSkinListe.h"
#include "console/lists/grid/KVControleurListe.h"
#include "console/ui/controls/KVControlsUtils.h"

// The X offset counts steps in the list of creation columns, not display columns. Return and Tab
// go one step on; another key gives 0, which makes LancerEditionCreation edit the same column
// again if the input continues.
void TControleurListe::DecalageSuivantCreation(TListCoord, TypeToucheDeValidation AKey, TListCoord& AOffset)
{
  AOffset = AKey == tvRetour || AKey == tvTabulationAvant ? TListCoord{1, 0} : TListCoord{0, 0};
}

// Page keys act like the vertical arrows, Home and End like the horizontal ones: one cell at a
// time. A key without a direction gives {0, 0}, which ends the loop in LancerEdition.
void TControleurListe::DecalageSuivantParDefaut(TListCoord, TypeToucheDeValidation AKey, TListCoord& AOffset)
{
  switch (AKey)
  {
    case tvRetour:
    case tvFlecheBas:
    case tvPageBas: AOffset = {0, 1}; break;
    case tvTabulationAvant:
    case tvFin:
    case tvFlecheDroite: AOffset = {1, 0}; break;
    case tvFlecheHaut:
    case tvPageHaut: AOffset = {0, -1}; break;
    case tvTabulationArriere:
    case tvDebut:
    case tvFlecheGauche: AOffset = {-1, 0}; break;
    default: AOffset = {0, 0}; break;
  }
}

void TControleurListe::DecalageSuivant(TListCoord ACell, TypeToucheDeValidation AKey, TListCoord& AOffset)
{
  // The value 4 is set by LancerEditionCreation for the creation line; LancerEdition sets 16 and
  // so gets the default moves.
  if (FActionPointeur == 4)
    DecalageSuivantCreation(ACell, AKey, AOffset);
  else
    DecalageSuivantParDefaut(ACell, AKey, AOffset);
}

void TControleurListe::AppliquerProcedureEdition(TAbstractInfoColonne& AColonne, TListCoord ACell,
                                              TypeToucheDeValidation& AKind, bool& AContinue)
{
  // The menu stays away while the input runs; whatever the procedure raises, the input
  // state is cleared before the error goes on.
  QMenu* menu = G.MenuContextuel();
  G.SetMenuContextuel(nullptr);
  G.OublierPointAppui();
  G.ViderHtmlDocsPeints();
  try
  {
    AColonne.AppliquerProcedureEdition(ACell.X, ACell.Y, AKind, AContinue);
  }
  catch (...)
  {
    // The error leaves the editing loops without running their closing lines, so the state they
    // would have reset is reset here.
    G.SetMenuContextuel(menu);
    G.TerminerSaisieCellule();
    FEnEdition = false;
    FActionPointeur = 0;
    G.Invalider();
    throw;
  }
  G.SetMenuContextuel(menu);
  G.TerminerSaisieCellule();
  G.Invalider();
}

// Edits ACell, then follows the validation keys from cell to cell. The answer tells whether the
// last input ended with tvRetour; a refused request or a column without an edit procedure gives
// false.
bool TControleurListe::LancerEdition(TListCoord ACell)
{
  if (!G.RequeteModification(ACell)) return false;
  DonnerFocusSiPossible(&G);
  // Moving between columns can scroll sideways; the first column shown is put back at the end,
  // while the top row stays where the edits led.
  const std::int32_t gauche = G.CelluleHautGauche().X;
  auto montrer = [this](TListCoord C) {
    if (C.X != G.ColCount() - 1 && G.Options().Contient(goColSizing)) G.RendreVisible(C);
  };
  montrer(ACell);
  G.Modifier();
  FActionPointeur = 16;
  TAbstractInfoColonne* colonne = G.ColonneAffichee(ACell.X);
  bool continuer = colonne && colonne->EditableAvecProcedureEdition();
  FEnEdition = true;
  TListCoord e = ACell;
  bool reponse = false;
  while (continuer && G.isVisible())
  {
    G.DeplacerCourante(e.X, e.Y, true);
    G.DebuterSaisieCellule(e);
    // The procedure has to ask for the next cell by setting this to true; one that leaves it alone
    // ends the loop.
    continuer = false;
    TypeToucheDeValidation genre = tvRetour;
    AppliquerProcedureEdition(*colonne, e, genre, continuer);
    reponse = genre == tvRetour;
    FEnEdition = false;
    // The visibility is tested again because the procedure may have hidden the list.
    if (!continuer || !G.isVisible()) break;
    TListCoord o{0, 0};
    if (FSurContinuerEdition)
      FSurContinuerEdition(e, genre, o);
    else
      DecalageSuivant(e, genre, o);
    const std::int32_t n = e.X + o.X;
    if (n >= G.ColCount()) break;
    std::int32_t ligne = e.Y;
    if (o.Y == 0)
      continuer = o.X != 0;
    else
    {
      // |O.Y| rows of height above 0 up or down.
      std::int32_t reste = std::abs(o.Y), r = e.Y;
      const std::int32_t pas = o.Y < 0 ? -1 : 1;
      // Counts only rows with some height: from row 3 with an offset of 1 and row 4 folded to
      // height 0, the loop ends on row 5. Reaching an edge before the count is complete ends the
      // editing.
      while (reste > 0)
      {
        r += pas;
        if (r < G.FixedRows() || r >= G.RowCount()) break;
        if (G.RowHeight(r) > 0) --reste;
      }
      if (reste > 0) break;
      ligne = r;
    }
    if (!continuer) break;
    std::int32_t col = -1;
    // A single step sideways goes on in its direction until an editable column is found. Any other
    // offset must land exactly on one, which includes 0: a vertical move keeps its column.
    if (std::abs(o.X) == 1)
    {
      for (std::int32_t c = e.X + o.X; c >= 0 && c < static_cast<std::int32_t>(G.ColonnesAfficheesTable().size()); c += o.X)
        if (TAbstractInfoColonne* k = G.ColonneAffichee(c); k && k->EditableAvecProcedureEdition())
        {
          col = c;
          break;
        }
    }
    else if (TAbstractInfoColonne* k = G.ColonneAffichee(n); n >= 0 && k && k->EditableAvecProcedureEdition())
      col = n;
    if (col < 0) break;
    e = TListCoord{col, ligne};
    colonne = G.ColonneAffichee(col);
    FEnEdition = true;
    G.DeplacerCourante(e.X, e.Y, true);
    if (G.Options().Contient(goCellSelect))
    {
      G.SelectionModifiable().DefinirCellules({e});
      TKovalinListe::TInfosDessin info;
      G.CalculerInfosDessin(info, G.width(), G.height());
      if (e.Y < G.CelluleHautGauche().Y || e.Y > info.Vert.DerniereVisible) G.RendreVisible(e);
      G.NotifierSelection();
    }
    else
    {
      // Selected lines are ranks from 1: row 3 under two title rows is rank 2.
      G.DefinirSelection({static_cast<std::uint32_t>(e.Y - G.FixedRows() + 1)});
      G.AfficherSelection();
    }
  }
  FEnEdition = false;
  // Called even if no cell could be edited, once the request was accepted.
  if (FSurTerminerEdition) FSurTerminerEdition();
  if (G.CelluleHautGauche().X != gauche) G.DeplacerHautGauche(gauche, G.CelluleHautGauche().Y);
  G.Invalider();
  FActionPointeur = 0;
  return reponse;
}

// Runs the input of new lines on the last fixed row. The inner loop walks the creation columns of
// one line, the outer one starts the next line until an input or FSurTerminerCreation ends it.
void TControleurListe::LancerEditionCreation(std::int32_t ACol)
{
  const std::int32_t r = G.FixedRows() - 1;
  // A refused creation is treated as an ordinary click.
  if (!G.RequeteCreation(TListCoord{ACol, r}))
  {
    if (FSurClic) FSurClic();
    return;
  }
  // Without creation columns there is no input to run here: the creation line becomes current,
  // FActionPointeur stays at 4 and the click is passed on.
  if (G.ColonnesCreation().empty())
  {
    G.DeselectionnerTout();
    FActionPointeur = 4;
    G.DeplacerCourante(ACol, r, true);
    if (FSurClic) FSurClic();
    return;
  }
  // The grid can have fewer columns or rows after an input, so the return position is limited
  // again at the end of each line.
  auto borner = [this](TListCoord C) {
    return TListCoord{std::min(C.X, G.ColCount() - 1), std::min(C.Y, G.RowCount() - 1)};
  };
  const TListCoord creation = borner(TListCoord{ACol, r});
  FActionPointeur = 4;
  FEnEdition = true;
  bool continuer = true;
  while (continuer)
  {
    G.DeselectionnerTout();
    std::size_t k = 0;
    bool aucune = true;
    while (continuer && k < G.ColonnesCreation().size())
    {
      const std::int32_t n = G.ColonnesCreation()[k];
      if (n == 0 || n > G.NombreColonnes()) break;
      TAbstractInfoColonne* colonne = G.ColonneParNumero(n);
      const std::int32_t p = G.PositionAffichage(n) - 1;  // the display column, from 0
      // Columns that are hidden or have no edit procedure are stepped over without an input.
      if (!colonne || p < 0 || !colonne->EditableAvecProcedureEdition())
      {
        ++k;
        continue;
      }
      aucune = false;
      const TListCoord e{p, r};
      G.DeplacerCourante(e.X, e.Y, true);
      if (e.X != G.ColCount() - 1 && G.Options().Contient(goColSizing)) G.RendreVisible(e);
      G.DebuterSaisieCellule(e);
      TypeToucheDeValidation genre = tvRetour;
      AppliquerProcedureEdition(*colonne, e, genre, continuer);
      FEnEdition = false;
      if (continuer)
      {
        TListCoord o{0, 0};
        if (FSurContinuerEdition)
          FSurContinuerEdition(e, genre, o);
        else
          DecalageSuivant(e, genre, o);
        // Computed signed and wide so that a step back from the first column gives -1 and is
        // noticed, instead of wrapping round to a huge index.
        const std::int64_t suivant = static_cast<std::int64_t>(k) + o.X;
        if (suivant < 0) break;
        k = static_cast<std::size_t>(suivant);
      }
    }
    // If no column accepted an input, nothing else here would stop the outer loop.
    if (aucune) continuer = false;
    // Asked only if the last input wanted to go on, so an abandoned line is not reported as
    // complete. Without a handler, a new line follows each completed one.
    if (continuer) continuer = !FSurTerminerCreation || FSurTerminerCreation();
    const TListCoord c = borner(creation);
    G.DeplacerCourante(c.X, c.Y, true);
    if (c.X != G.ColCount() - 1 && G.Options().Contient(goColSizing)) G.RendreVisible(c);
  }
  FEnEdition = false;
  if (FSurTerminerEdition) FSurTerminerEdition();
  FActionPointeur = 0;
  G.Invalider();
}
