// The controller's keys: moves of the current cell and the selection, tree folding,
// Delete, and the typed characters handed to its typed search (KVRechercheTapee).
#include <QKeyEvent>
#include <QStyle>

#include <unicode/uchar.h>

#include <algorithm>

#include "console/lists/KVSkinListe.h"
#include "console/lists/grid/KVControleurListe.h"
#include "console/lists/grid/KVDragControlKovalin.h"
#include "console/ui/draw/KVDessinGdi.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "framework/core/OptionsKovalin.h"

namespace
{
// The character classes a typed search takes: letters and digits, punctuation (with the
// soft hyphen), symbols, Backspace, Escape and the space.
bool CaractereRecherche(char16_t C)
{
  // These four are named because the category switch below would refuse them: 8 and 27 are control
  // characters, the space is a separator and 0xAD a format character.
  if (C == 8 || C == 27 || C == ' ' || C == 0xAD) return true;
  // A surrogate is half of a character beyond the 16-bit range. Each unit is judged alone here, so
  // such characters never enter the search text.
  if (C >= 0xD800 && C <= 0xDFFF) return false;
  if (u_isalnum(C)) return true;
  // The remaining characters are sorted by Unicode general category. Tab, Return and combining
  // marks fall to the default and are refused.
  switch (u_charType(C))
  {
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_CONNECTOR_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_MATH_SYMBOL:
    case U_OTHER_SYMBOL: return true;
    default: return false;
  }
}

// One of the two options is enough: a list that can create lines but not modify them counts as
// editable too.
bool EditionLigne(TORBOptions AOptions) { return AOptions.Contient(AvecCreation) || AOptions.Contient(AvecModification); }

}  // namespace

// Turns a Qt key code into the vk code KeyDown compares with. Insert and F2 are not in the table
// and keep their Qt codes, which is why EditerAuClavier tests Qt::Key_Insert and Qt::Key_F2 but
// vkReturn. Backtab becomes a plain Tab: the Shift that goes with it stays in the modifiers.
std::int32_t TControleurListe::CodeTouche(std::int32_t AToucheQt)
{
  switch (AToucheQt)
  {
    case Qt::Key_Backspace: return TKovalinListe::vkBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return TKovalinListe::vkTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return TKovalinListe::vkReturn;
    case Qt::Key_Escape: return TKovalinListe::vkEscape;
    case Qt::Key_PageUp: return TKovalinListe::vkPrior;
    case Qt::Key_PageDown: return TKovalinListe::vkNext;
    case Qt::Key_End: return TKovalinListe::vkEnd;
    case Qt::Key_Home: return TKovalinListe::vkHome;
    case Qt::Key_Left: return TKovalinListe::vkLeft;
    case Qt::Key_Up: return TKovalinListe::vkUp;
    case Qt::Key_Right: return TKovalinListe::vkRight;
    case Qt::Key_Down: return TKovalinListe::vkDown;
    case Qt::Key_Delete: return TKovalinListe::vkDelete;
    default: return AToucheQt;
  }
}

// The column of the first sort key, on which the typed search runs. It is null when there is no
// container, no sort or no name for that key, and both callers stop on null.
TAbstractInfoColonne* TControleurListe::ColonneDeTri()
{
  if (!G.Conteneur() || G.Conteneur()->NombreTris() <= 0) return nullptr;
  const std::string nom = G.Conteneur()->GetColonneTri(1);
  return nom.empty() ? nullptr : G.ColonneAfficheeParNom(nom);
}

// The direction of the first sort key alone decides; -1 means descending. ChercherDansCache and
// KeyPress both ask this, and must get the same answer for a reversed cache to be read back
// correctly.
bool TControleurListe::TriDescendant() { return G.Interfaceur() && G.Interfaceur()->GetSensTris()[0] == -1; }

void TControleurListe::DemarrerSurvol()
{
  // The screen now carries drawing the picture does not: the next refresh redraws it.
  FSurcoucheMontree = true;
  G.DemarrerMinuterie(TKovalinListe::cMinuterieSurvol, 150);
}

// Searches downwards in ACell's own column. ACell changes only when true is returned, so a caller
// that ignores the result, as KeyDown does, simply stays on its row.
bool TControleurListe::LigneSuivanteSelectionnable(TListCoord& ACell)
{
  for (std::int32_t r = ACell.Y + 1; r < G.RowCount(); ++r)
    if (G.CelluleSelectionnable(TListCoord{ACell.X, r}, false))
    {
      ACell.Y = r;
      return true;
    }
  return false;
}

// Searches upwards, but the first data row is left out of the loop. With FixedRows 1 and a start
// on row 4, rows 3 and 2 are tested; if neither can be selected, ACell goes to row 1 untested and
// the result is false. So false does not mean that ACell is unchanged, unlike in
// LigneSuivanteSelectionnable.
bool TControleurListe::LignePrecedenteSelectionnable(TListCoord& ACell)
{
  for (std::int32_t r = ACell.Y - 1; r > G.FixedRows(); --r)
    if (G.CelluleSelectionnable(TListCoord{ACell.X, r}, false))
    {
      ACell.Y = r;
      return true;
    }
  // The caller's own test decides whether the first data row is taken.
  if (G.RowHeight(G.FixedRows()) != 0) ACell.Y = G.FixedRows();
  return false;
}

// Starts an edit or a creation from Insert, F2 or Return. True means the key was used, and AKey is
// then 0; on false AKey is untouched and KeyDown goes on with it.
bool TControleurListe::EditerAuClavier(std::int32_t& AKey, Qt::KeyboardModifiers AShift)
{
  if (AKey != Qt::Key_Insert && AKey != Qt::Key_F2 && AKey != TKovalinListe::vkReturn) return false;
  // The keypad flag is masked out so that Enter on the numeric keypad counts as a plain Return.
  // Any other modifier leaves the key to the rest of KeyDown.
  if ((AShift & ~Qt::KeypadModifier) != Qt::NoModifier || !G.Editable()) return false;
  // The creation line is the last fixed row (see LancerEditionCreation), so without a fixed row
  // there is nowhere to create.
  const bool creation = G.ORBOptions().Contient(AvecCreation) && G.FixedRows() > 0;
  // Row -1 stands for "nothing selected": it fails the range test below, and F2 or Return then
  // falls through to the creation, as Insert does.
  TListCoord ligne{-1, -1};
  if (G.Options().Contient(goCellSelect))
  {
    if (!G.Selection().Cellules().empty()) ligne = G.Selection().Cellules().front();
  }
  else if (!G.Selection().Lignes().empty())
    ligne = TListCoord{std::clamp(G.CelluleCourante().X, G.FixedCols(), std::max(G.FixedCols(), G.ColCount() - 1)),
                       static_cast<std::int32_t>(*G.Selection().Lignes().begin()) + G.FixedRows() - 1};
  // Insert skips this branch even with a line selected, and so leads to a creation where the
  // options allow it.
  if (AKey != Qt::Key_Insert && ligne.Y >= G.FixedRows() && ligne.Y < G.RowCount())
  {
    // With a line selected but no right to modify, Return and F2 do not turn into a creation; the
    // key goes back to KeyDown unused.
    if (!G.ORBOptions().Contient(AvecModification)) return false;
    // The key counts as used whatever LancerEdition answers, so a refused modification does not
    // let Return act a second time in KeyDown.
    AKey = 0;
    LancerEdition(ligne);
    return true;
  }
  if (!creation) return false;
  AKey = 0;
  LancerEditionCreation(G.PremiereColonneCreation());
  return true;
}

// Deletes after asking RequeteSuppression. An empty selection or a refusal leaves the list as it
// is, with no redraw and no change of focus.
void TControleurListe::SupprimerLigneSelectionnee()
{
  if (G.Selection().Lignes().empty()) return;
  // The lowest selected rank, in the first scrolling column: always a data cell.
  const TListCoord c{G.FixedCols(), static_cast<std::int32_t>(*G.Selection().Lignes().begin()) + G.FixedRows() - 1};
  if (!G.RequeteSuppression(c)) return;
  G.Supprimer();
  G.Invalider();
  DonnerFocusSiPossible(&G);
}

// One step of Left or Right in a tree. A row that can still fold or unfold in the wanted direction
// does so and ACell stays put; otherwise Left leads to the parent and Right to the first child.
// ACell is only a proposal: KeyDown tests it and makes the move.
void TControleurListe::EtapeArbre(TListCoord& ACell, bool ADroite)
{
  if (!G.Interfaceur() || !G.Interfaceur()->GetModeArbre()) return;
  const std::uint32_t ligne = G.LigneEnNumero(ACell.Y);
  // Article numbers start at 1; 0 means that no article stands on this row.
  if (ligne == 0) return;
  TypeInfoCumul d;
  bool deployable = G.Interfaceur()->GetInfoCumul(ligne, d) && d.EstDeployable();
  d.NumeroArticle = ligne;  // the data source's answer may have emptied it
  if (deployable)
  {
    TypeInfosCell infos;
    // The first column that makes the row no longer deployable ends the test.
    for (TAbstractInfoColonne* c : G.ColonnesAfficheesTable())
    {
      c->CompleterInfosCumul(ligne, d, infos);
      if (!d.EstDeployable())
      {
        deployable = false;
        break;
      }
    }
  }
  TIndexComparaison_* index = G.Interfaceur()->GetIndexAffichage();
  // Gives the grid row of an article from its display rank, counted from 1: rank 3 under one title
  // row is row 3. Without an index the answer is -1, and a rank of 0 gives FixedRows - 1; the
  // callers' test against FixedRows refuses both.
  auto ligneDeNumero = [&](std::uint32_t ANumero) {
    return index ? index->RangDeNumero(ANumero) + G.FixedRows() - 1 : -1;
  };
  // The step folds or unfolds only when the state would change. Right on a row already unfolded
  // therefore goes on to its first child, and Left on a folded one to its parent.
  if (deployable && d.FEstDeploye != ADroite)
  {
    // Folded or unfolded in place; the selected lines stay selected where they go.
    G.Deployer(d, ADroite);
    return;
  }
  if (!ADroite)
  {
    // A parent of 0 means a root row: Left then leaves the cell where it is.
    if (const std::uint32_t pere = G.Interfaceur()->GetPere(ligne); pere != 0)
      if (const std::int32_t r = ligneDeNumero(pere); r >= G.FixedRows()) ACell.Y = r;
    return;
  }
  // An empty list, as for a leaf, leaves ACell unchanged, and KeyDown then sees no move.
  const std::vector<std::uint32_t> fils = G.Interfaceur()->GetListeFils(ligne, false, true);
  if (!fils.empty())
    if (const std::int32_t r = ligneDeNumero(fils.front()); r >= G.FixedRows()) ACell.Y = r;
}

// Works out a target cell n from the key, then checks it, selects it, scrolls to it and makes it
// current, in that order. AKey set to 0 tells TraiterTouche that the key was used; a key that
// moves nothing keeps its code.
void TControleurListe::KeyDown(std::int32_t& AKey, Qt::KeyboardModifiers AShift)
{
  // The outside handler runs first and can take the key by setting it to 0; neither the search
  // panel nor the moves below then see it.
  if (FOnKeyDown) FOnKeyDown(AKey, AShift);
  // Escape closes the list's search panel.
  if (AKey == TKovalinListe::vkEscape && FSurFermerRecherche) FSurFermerRecherche();
  if (AKey == 0 || EditerAuClavier(AKey, AShift)) return;
  // A list without data rows has no cell to go to, so the key is swallowed before the limits below
  // are computed from an empty range.
  if (G.FixedRows() >= G.RowCount())
  {
    AKey = 0;
    return;
  }
  // n is the wanted current cell and t the wanted top left cell. Both are copies: the grid changes
  // only once n has been accepted.
  TListCoord n = G.CelluleCourante();
  TListCoord t = G.CelluleHautGauche();
  TKovalinListe::TInfosDessin info;
  G.CalculerInfosDessin(info);
  // p is the page size in columns, q in rows.
  const auto [p, q] = G.CalculerTaillePage(info);
  const bool celluleSeule = G.Options().Contient(goCellSelect);
  if (AShift & Qt::ControlModifier)
  {
    switch (AKey)
    {
      // With Ctrl the page keys stay inside the window: PageUp goes to its top row and PageDown to
      // the last row shown in full, without scrolling a page.
      case TKovalinListe::vkPrior: n.Y = t.Y; break;
      case TKovalinListe::vkNext: n.Y = info.Vert.DerniereEntiere; break;
      case TKovalinListe::vkEnd: n = TListCoord{G.ColCount() - 1, G.RowCount() - 1}; break;
      case TKovalinListe::vkHome: n = TListCoord{G.FixedCols(), G.FixedRows()}; break;
      default: break;
    }
  }
  else
    switch (AKey)
    {
      case TKovalinListe::vkEscape:
        if (EditionLigne(G.ORBOptions()) && G.EnSaisie())
        {
          G.AnnoncerSelection();
          G.Invalider();
        }
        break;
      // A page up stops at the first data row. With FixedRows 1 and q 10, row 15 leads to row 5,
      // while row 10 fails the test 10 < 10 and leads to row 1.
      case TKovalinListe::vkPrior: n.Y = G.FixedRows() + q - 1 < n.Y ? n.Y - q : G.FixedRows(); break;
      // A page down stops at the last row. With RowCount 101 and q 10, row 85 leads to row 95, and
      // row 95, not below 90, leads to row 100.
      case TKovalinListe::vkNext: n.Y = n.Y < G.RowCount() - 1 - q ? n.Y + q : G.RowCount() - 1; break;
      case TKovalinListe::vkEnd: n.Y = G.RowCount() - 1; break;
      case TKovalinListe::vkHome: n.Y = G.FixedRows(); break;
      case TKovalinListe::vkLeft:
        if (celluleSeule)
          n.X = std::clamp(n.X - 1, G.FixedCols(), G.ColCount() - 1);
        else
          EtapeArbre(n, false);
        break;
      case TKovalinListe::vkUp:
        // The result is ignored on purpose: even on false n may now be the first data row, and
        // CelluleSelectionnable decides on it further down.
        if (n.Y > G.FixedRows()) LignePrecedenteSelectionnable(n);
        break;
      case TKovalinListe::vkRight:
        if (celluleSeule)
          n.X = std::clamp(n.X + 1, G.FixedCols(), G.ColCount() - 1);
        else
          EtapeArbre(n, true);
        break;
      case TKovalinListe::vkDown:
        if (n.Y < G.RowCount() - 1) LigneSuivanteSelectionnable(n);
        break;
      case TKovalinListe::vkDelete:
        // The key stays the caller's: nothing else happens here.
        SupprimerLigneSelectionnee();
        return;
      default: break;
    }
  // The limits apply only to a cell that has moved. The current cell can lie on the creation line,
  // above the data; clamping it regardless would make a key that moves nothing look like a move to
  // the first data row.
  if (!(n == G.CelluleCourante()))
  {
    n.X = std::clamp(n.X, G.FixedCols(), std::max(G.FixedCols(), G.ColCount() - 1));
    n.Y = std::clamp(n.Y, G.FixedRows(), std::max(G.FixedRows(), G.RowCount() - 1));
  }
  // No move, for instance Down on the last row. AKey keeps its code, so KeyDown does not claim the
  // key.
  if (n == G.CelluleCourante())
  {
    DonnerFocusSiPossible(&G);
    return;
  }
  // A target that cannot be selected stops everything here: selection, scroll position and typed
  // search are still untouched.
  if (!G.CelluleSelectionnable(n, true)) return;
  // A real move ends the typed search, whose text and range were tied to the former row.
  AnnulerRecherche();
  // Shift extends the selection only in a list with AvecMultiSelec; elsewhere it acts as a plain
  // move.
  const bool etendre = G.ORBOptions().Contient(AvecMultiSelec) && (AShift & Qt::ShiftModifier);
  if (celluleSeule)
  {
    // The first cell of the selection serves as the fixed corner of the block, so repeated Shift
    // moves stretch it from there.
    if (etendre && !G.Selection().Cellules().empty())
      G.SelectionnerBlocCellules(G.Selection().Cellules().front(), n);
    else
      G.SelectionnerCellule(n);
  }
  else if (etendre && !G.Selection().Lignes().empty())
    G.EtendreSelectionLignes(n);
  else
    G.SelectionnerLigneSeule(n);
  // The new row becomes the top row when it was out of the page.
  if (n.Y < t.Y || n.Y > t.Y + q - 1) t.Y = n.Y;
  if (n.X < t.X || n.X > t.X + p) t.X = n.X;
  if (!(t == G.CelluleHautGauche()))
  {
    // m is the furthest useful top left cell, the one that brings the last cell into view. If n.Y
    // is 100 and m.Y is 91, t.Y becomes 91 and the page stays filled. The inner max keeps the
    // clamp's bounds in order when m falls before the first data cell.
    const TListCoord m = G.CalculerHautGaucheMax(TListCoord{G.ColCount() - 1, G.RowCount() - 1}, info);
    t.X = std::clamp(t.X, G.FixedCols(), std::max(G.FixedCols(), m.X));
    t.Y = std::clamp(t.Y, G.FixedRows(), std::max(G.FixedRows(), m.Y));
    // Compared again because the clamp may have brought t back to the present position.
    if (!(t == G.CelluleHautGauche())) G.DeplacerHautGauche(t.X, t.Y);
  }
  G.DeplacerCourante(n.X, n.Y, false);
  AKey = 0;
  DonnerFocusSiPossible(&G);
}

// The timer and the refresh matter only when the search frame can be on screen, under the same two
// conditions that DessinerCadreRecherche tests. The text is emptied in every case.
void TControleurListe::AnnulerRecherche()
{
  if (!FRecherche.Texte().empty() && FRecherche.Mode() != TRechercheTapee::rtAucune)
  {
    G.ArreterMinuterie(TKovalinListe::cMinuterieRecherche);
    RafraichirAffichage();
  }
  FRecherche.Vider();
}

// Takes one typed character into the search text, looks for the row and selects it. AKey becomes 0
// in two cases only: Return in an editable list, and Escape when it clears a text.
void TControleurListe::KeyPress(char16_t& AKey, Qt::KeyboardModifiers AShift)
{
  if (AShift & (Qt::AltModifier | Qt::ControlModifier)) return;
  // Return ends a search in progress and never enters its text.
  if (AKey == TKovalinListe::vkReturn)
  {
    if (EditionLigne(G.ORBOptions())) AKey = 0;
    AnnulerRecherche();
    return;
  }
  if (!CaractereRecherche(AKey) || G.FixedRows() >= G.RowCount()) return;
  if (AKey == TKovalinListe::vkBack)
    FRecherche.RetirerDernier();
  else if (AKey == TKovalinListe::vkEscape)
  {
    // An Escape on an empty search text goes no further either.
    if (!FRecherche.Texte().empty())
    {
      AKey = 0;
      AnnulerRecherche();
    }
    return;
  }
  else
    FRecherche.AjouterCaractere(AKey);
  // Stopped before the search so that the old delay does not run on; it starts afresh at the end
  // with a delay computed from the new state.
  G.ArreterMinuterie(TKovalinListe::cMinuterieRecherche);
  // The range goes back to all data rows at each key, because ChercherDansCache may have narrowed
  // it to one branch of the tree for the previous one.
  FRecherche.SetPlage(G.FixedRows(), G.RowCount() - 1);
  // The search starts from the first selected row if there is one, else from the current cell.
  TListCoord x = G.CelluleCourante();
  if (G.Options().Contient(goCellSelect))
  {
    if (!G.Selection().Cellules().empty()) x.Y = G.Selection().Cellules().front().Y;
  }
  else if (!G.Selection().Lignes().empty())
    x.Y = static_cast<std::int32_t>(*G.Selection().Lignes().begin()) + G.FixedRows() - 1;
  TRechercheTapee::TMatchParse b;
  b.Avant = true;
  if (!OptionsLibrairies.ForcerParseurListeAutomatique && FSurParseur)
  {
    FRecherche.SetMode(TRechercheTapee::rtParseur);
    // The outside parser answers with a rank counted from 1, or a negative value for no match.
    // Rank 5 under one title row gives row 5, under two title rows row 6.
    const std::int32_t r = FSurParseur(FRecherche.Texte());
    if (r >= 0)
    {
      b.Methode = TRechercheTapee::apValeur;
      b.Ponderation = 4;
      b.Index = r + G.FixedRows() - 1;
      b.Avant = false;
    }
  }
  // The automatic search runs where the options allow it and only if the parser found nothing.
  if (OptionsLibrairies.AutoriserParseurListeAutomatique && b.Index == -1)
    // Ended early: the character stays in the text, nothing runs until the next key.
    if (!ChercherDansCache(x, b)) return;
  // For a descending sort ChercherDansCache reversed the cache, so the index is turned back into a
  // row. With RowCount 11 and FixedRows 1, index 1 gives row 10 and index 10 gives row 1. A
  // parser's answer is already a real row and must not be mirrored.
  if (FRecherche.Mode() != TRechercheTapee::rtParseur && TriDescendant() && b.Index >= 0) b.Index = G.RowCount() + G.FixedRows() - b.Index - 1;
  if (b.Index >= 0)
  {
    // Kept for DessinerCadreRecherche, which tints this row. It is stored before the clamp below,
    // so the drawing has to test the index against the visible rows itself.
    FRecherche.SetDerniereCorrespondance(b);
    b.Index = std::clamp(b.Index, G.FixedRows(), G.RowCount() - 1);
    // With nothing selected, x comes from the current cell alone; the row found must then be
    // selected even if it is that same row.
    const bool choisie = G.Options().Contient(goCellSelect) ? !G.Selection().Cellules().empty() : !G.Selection().Lignes().empty();
    if (b.Index != x.Y || !choisie)
    {
      x.Y = b.Index;
      if (G.Options().Contient(goCellSelect))
        G.SelectionnerCellule(x);
      else
        G.SelectionnerLigneSeule(x);
      G.RendreVisible(x);
      G.DeplacerCourante(x.X, x.Y, true);
      DonnerFocusSiPossible(&G);
    }
  }
  G.DemarrerMinuterie(TKovalinListe::cMinuterieRecherche, FRecherche.CalculerDelai());
  RafraichirAffichage();
}

// Searches the sorted column's cached values. X is changed on the way: its column becomes the
// sorted one and its row may move to a first child. False makes KeyPress stop at once, without
// selecting anything or restarting the timer.
bool TControleurListe::ChercherDansCache(TListCoord& X, TRechercheTapee::TMatchParse& B)
{
  TAbstractInfoColonne* colonne = ColonneDeTri();
  if (!colonne) return false;
  // In a tree, the search stays among the row's children or its siblings.
  if (G.Interfaceur() && G.Interfaceur()->GetModeArbre())
    if (const std::uint32_t ligne = G.LigneEnNumero(X.Y); ligne != 0)
    {
      TIndexComparaison_* index = G.Interfaceur()->GetIndexAffichage();
      TypeInfoCumul cumul;
      cumul.NumeroArticle = ligne;
      // A level below the maximum means a row with levels under it: the search goes down among its
      // children.
      if (G.Interfaceur()->GetInfoCumul(ligne, cumul) && cumul.FLevel < cumul.FLevelMax)
      {
        if (!LigneSuivanteSelectionnable(X)) return false;
        // The children are taken to follow their parent directly: if X moved to row 5 and there
        // are 3 children, the range is rows 5 to 7.
        FRecherche.SetPlage(X.Y, X.Y + static_cast<std::int32_t>(G.Interfaceur()->GetListeFils(ligne, true, false).size()) - 1);
      }
      else if (const std::uint32_t pere = G.Interfaceur()->GetPere(ligne); pere != 0 && index)
      {
        // The row just below the parent, where the siblings begin. A parent of rank 4 under one
        // title row stands on row 4, and the range starts at row 5.
        const std::int32_t debut = index->RangDeNumero(pere) + G.FixedRows();
        FRecherche.SetPlage(debut, debut + static_cast<std::int32_t>(G.Interfaceur()->GetListeFils(pere, true, false).size()) - 1);
      }
    }
  X.X = std::max(0, G.PositionAffichage(colonne->Numero) - 1);  // from 1
  // An empty cache has to be computed for this column. The flag also limits the reversal below to
  // once per filling: done at each key, it would turn the order back every second time.
  const bool change = G.CacheRecherche().empty();
  if (change) G.CalculerInfosColonne(X.X);
  const TypeDrawCell genreCache = G.GenreCacheRecherche();
  if (genreCache == dwDefault || genreCache == dwImage || genreCache == dwVantorFont || genreCache == dwCoche) return false;
  if (change && TriDescendant())
  {
    // Title entries first again, then the data entries in reverse row order.
    std::reverse(G.CacheRechercheModifiable().begin(), G.CacheRechercheModifiable().end());
    // After the reversal the title entries stand last, and each turn brings the last entry to the
    // front. With one title, T a b c becomes c b a T, then T c b a. KeyPress relies on this layout
    // when it mirrors the index.
    for (std::int32_t i = 0; i < G.FixedRows() && !G.CacheRecherche().empty(); ++i)
      std::rotate(G.CacheRechercheModifiable().rbegin(), G.CacheRechercheModifiable().rbegin() + 1, G.CacheRechercheModifiable().rend());
  }
  return FRecherche.Chercher(G.CacheRechercheModifiable(), genreCache, change, G.RowCount(), B);
}

// Entry point for a key: KeyDown gets its code first, then KeyPress each character of its text,
// even if KeyDown used the key. Arrows and the like have no text and stop after KeyDown.
void TControleurListe::TraiterTouche(QKeyEvent* AEvenement)
{
  std::int32_t touche = CodeTouche(AEvenement->key());
  const Qt::KeyboardModifiers etat = AEvenement->modifiers();
  KeyDown(touche, etat);
  bool utilisee = touche == 0;
  // The characters of the key, as the typed search reads them.
  for (const QChar q : AEvenement->text())
  {
    char16_t c = q.unicode();
    KeyPress(c, etat);
    if (c == 0) utilisee = true;
  }
  // An event left unaccepted is offered by Qt to the parent widget, so keys the list has no use
  // for still work outside it.
  AEvenement->setAccepted(utilisee);
}

// Draws the typed search over the sorted column: a frame around the visible part of the range,
// arrows where it goes on, a tint on the row found and a label with the typed text.
void TControleurListe::DessinerCadreRecherche(TCanvas& ACanvas)
{
  if (FRecherche.Texte().empty() || FRecherche.Mode() == TRechercheTapee::rtAucune) return;
  TAbstractInfoColonne* colonne = ColonneDeTri();
  if (!colonne) return;
  // A column that is not displayed has position 0, hence k = -1 and no frame.
  const std::int32_t k = G.PositionAffichage(colonne->Numero) - 1;
  if (k < 0) return;
  TKovalinListe::TInfosDessin info;
  G.CalculerInfosDessin(info);
  const std::int32_t premiere = std::max(FRecherche.PlageDebut(), G.CelluleHautGauche().Y);
  // The last row the window shows, even in part.
  const std::int32_t basVisible = G.MouseCoord(0, std::max(0, G.height() - 1), info).Y;
  // When the rows end above the window's bottom, MouseCoord finds no row there and the last row of
  // the list is the limit.
  const std::int32_t derniere = std::min(FRecherche.PlageFin(), basVisible >= 0 ? basVisible : G.RowCount() - 1);
  if (premiere > derniere) return;
  const TRect haut = G.CellRect(k, premiere, true), bas = G.CellRect(k, derniere, true);
  // An empty rectangle means the column has no visible width: there is nothing to frame.
  if (haut.Right <= haut.Left) return;
  const TRect cadre{haut.Left, haut.Top, haut.Right, bas.Bottom};
  const TColor couleur = G.CouleurCadreSaisie();
  const std::int32_t e = std::max(1, G.Echelle(2) / 2 + 1);
  ACanvas.Brush().Style = bsSolid;
  ACanvas.Brush().Color = couleur;
  // The frame's thickness comes from e nested rectangles, each one pixel further in than the last.
  for (std::int32_t i = 0; i < e; ++i)
    ACanvas.FrameRect(TRect{cadre.Left + i, cadre.Top + i, cadre.Right - i, cadre.Bottom - i});
  // Arrows where the range goes on beyond the page, in the middle of the frame's edge.
  const std::int32_t t = std::max(6, G.ExtentZero().cy / 2);
  // Centres an arrow of width t: between 100 and 200 with t 10 it starts at 145.
  const std::int32_t milieu = (cadre.Left + cadre.Right - t) / 2;
  // Kept as a function because both exits below need the arrows, and in the full case they must
  // come after the tint and the label to stay on top.
  auto fleches = [&] {
    if (FRecherche.PlageDebut() < premiere) DrawTriangleArrow(ACanvas, milieu, cadre.Top + e + 1, t, 2, couleur, couleur);
    if (FRecherche.PlageFin() > derniere) DrawTriangleArrow(ACanvas, milieu, cadre.Bottom - e - 2 - t, t, 3, couleur, couleur);
  };
  // The row reached: tinted, stronger for an exact or prefix match; the typed text on a
  // label.
  const TRechercheTapee::TMatchParse& trouvee = FRecherche.DerniereCorrespondance();
  const std::int32_t ligne = trouvee.Index;
  // The last match can lie outside the visible rows; the frame and its arrows are then all that is
  // shown.
  if (ligne < premiere || ligne > derniere)
  {
    fleches();
    return;
  }
  const TRect r = G.CellRect(k, ligne, true);
  const bool exacte = trouvee.Methode == TRechercheTapee::apValeur || trouvee.Methode == TRechercheTapee::apStartsWith;
  TCanvasHelper::FillRectAlpha(ACanvas, exacte ? 70 : 35, TRect{r.Left + e, r.Top, r.Right - e, r.Bottom}, clNone, couleur);
  TFont police = G.PoliceListe();
  police.SetStyle(fsBold);
  police.SetColor(clWhite);
  ACanvas.Font() = police;
  const std::string texte = FRecherche.TexteEtiquette(OptionsLibrairies.EspionStructureKovalin);
  const TSize taille = ACanvas.TextExtent(texte);
  const std::int32_t marge = G.Echelle(3);
  // At the cell's right end, clear of the left-aligned texts.
  const std::int32_t hautEtiquette = std::min(taille.cy + 2 * marge, r.Bottom - r.Top);
  const std::int32_t y = (r.Top + r.Bottom - hautEtiquette) / 2;
  // Placed from the right end: in a cell from 100 to 200 with e 2, margin 3 and a text 40 wide,
  // the label runs from 152 to 198. A text too wide for the cell starts at the frame's inner left
  // edge instead.
  const TRect etiquette{std::max(r.Left + e, r.Right - e - taille.cx - 2 * marge), y, r.Right - e, y + hautEtiquette};
  ACanvas.Brush().Style = bsSolid;
  ACanvas.Brush().Color = couleur;
  ACanvas.FillRect(etiquette);
  // With a clear brush the text leaves the label's colour behind it intact; the solid style is put
  // back for the drawing that follows.
  ACanvas.Brush().Style = bsClear;
  ACanvas.TextOut(etiquette.Left + marge, etiquette.Top + (hautEtiquette - taille.cy) / 2, texte);
  ACanvas.Brush().Style = bsSolid;
  fleches();
}

// Scrolls by at most one column and one row per call, so a continued scroll during a drag needs
// repeated calls.
void TControleurListe::DefilerPendantGlisser(TPoint APoint)
{
  // A delete-drag, or one that does nothing here, never scrolls.
  TDragControlKovalin* glisser = G.ObjetGlisser();
  if (!G.EnGlisser() || !glisser || glisser->DragAction() == dlaSuppression || glisser->DragAction() == dlaAucun) return;
  TKovalinListe::TInfosDessin info;
  G.CalculerInfosDessin(info);
  const TRect zone{info.Horz.LimiteFixe, info.Vert.LimiteFixe, info.Horz.LimiteGrille, info.Vert.LimiteGrille};
  const std::int32_t barre = G.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &G);
  // The grid widened by a scroll bar's width on all sides. Scrolling happens between this outline
  // and the data zone, which includes the fixed rows and columns; further out, the drag has left
  // the list.
  const TRect autour{-barre, -barre, info.Horz.LimiteGrille + barre, info.Vert.LimiteGrille + barre};
  auto dedans = [](const TRect& R, TPoint P) { return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom; };
  if (!dedans(autour, APoint) || dedans(zone, APoint)) return;
  TListCoord c = G.CelluleHautGauche();
  // Sideways scrolling makes sense only if the last visible column is cut off or the view is
  // already moved to the right; otherwise all columns fit.
  if (info.Horz.DerniereVisible != info.Horz.DerniereEntiere || c.X != G.FixedCols())
  {
    if (APoint.X < zone.Left) --c.X;
    else if (APoint.X > zone.Right) ++c.X;
  }
  if (APoint.Y < zone.Top) --c.Y;
  else if (APoint.Y > zone.Bottom) ++c.Y;
  // The same limit as in KeyDown: the view does not scroll beyond the point where the last cell is
  // in sight.
  const TListCoord m = G.CalculerHautGaucheMax(TListCoord{G.ColCount() - 1, G.RowCount() - 1}, info);
  c.X = std::clamp(c.X, G.FixedCols(), std::max(G.FixedCols(), m.X));
  c.Y = std::clamp(c.Y, G.FixedRows(), std::max(G.FixedRows(), m.Y));
  if (!(c == G.CelluleHautGauche())) G.DeplacerHautGauche(c.X, c.Y);
}
