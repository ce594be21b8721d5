// The grid's selection by line and by article number, the deploy of grouped rows, the
// moves of columns and rows, the container's requests, and the grid's own messages.
#include <algorithm>

#include "console/lists/KVSkinListe.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "framework/core/JournalException.h"

// Selected lines are held in FSel as ranks counted from 1, and a rank becomes a grid row by adding
// FFixedRows - 1: with two fixed rows, rank 1 is row 2. Opening or closing groups shifts the ranks
// but not the article numbers, so Deployer and ToutDeployer note the numbers before asking the
// source, and ApresDeploiement resizes the grid and then selects again. AppliquerDeplacement
// carries sizes and current cell along with a moved column or row before ColumnMoved or RowMoved
// tells the handlers.
void TKovalinListe::SurMessage(std::uint32_t AMessage, std::intptr_t AParametre)
{
  // The column sized when the double click came: the width its cells need.
  if (AMessage == cMessageAjusterLargeur) CalculerLargeurOptimale(static_cast<std::int32_t>(AParametre), true);
  if (AMessage == cMessageFinDefilement) FControleur.ReprendreSurvol();
}

void TKovalinListe::ColumnMoved(std::int32_t AFrom, std::int32_t ATo)
{
  // The displayed order changes before the handler runs, so the handler sees the columns in their
  // new places.
  FColonnes.DeplacerAffichee(AFrom, ATo);
  Invalider();
  if (FOnColumnMoved) FOnColumnMoved(AFrom, ATo);
}

void TKovalinListe::RowMoved(std::int32_t AFrom, std::int32_t ATo)
{
  Invalider();
  if (FOnRowMoved) FOnRowMoved(AFrom, ATo);
}

bool TKovalinListe::SelectionnerLigne(std::int32_t ALigne)
{
  const TListCoord c{0, ALigne + FFixedRows - 1};
  // Rank 0 and below, rows past the end and unselectable cells are refused before the selection or
  // the current cell is touched.
  if (ALigne <= 0 || c.Y >= FRowCount || !CelluleSelectionnable(c, false)) return false;
  const bool nouvelle = FSel.AjouterLigne(static_cast<std::uint32_t>(ALigne));
  // The anchor is put back after the move, so adding a line does not shift it.
  const TListCoord ancre = FAncre;
  DeplacerCourante(FCourante.X, c.Y, false);
  FAncre = ancre;
  return nouvelle;
}

void TKovalinListe::SelectionnerLignes(const std::vector<std::int32_t>& ALignes)
{
  // Replaces the old lines. Each accepted line also becomes the current one, so the current row
  // ends on the last accepted entry of ALignes.
  FSel.ViderLignes();
  for (const std::int32_t l : ALignes)
    if (l > 0) SelectionnerLigne(l);
  Invalider();
}

void TKovalinListe::DeselectionnerTout()
{
  DefinirSelection({});
  const TListCoord ancre = FAncre;
  // This row corresponds to rank 0, which is no line; the current column is kept.
  FCourante = TListCoord{FCourante.X, FFixedRows - 1};
  FAncre = ancre;
}

void TKovalinListe::AfficherSelection()
{
  if (FSel.Lignes().empty()) return;
  TInfosDessin info;
  CalculerInfosDessin(info, width(), height());
  for (const std::uint32_t l : FSel.Lignes())
  {
    const std::int32_t r = static_cast<std::int32_t>(l) + FFixedRows - 1;
    // One selected line in view is enough: the grid then does not scroll, even if others are out
    // of sight.
    if (r >= FHautGauche.Y && r <= info.Vert.DerniereVisible) return;
  }
  RendreVisible(TListCoord{FHautGauche.X, static_cast<std::int32_t>(*FSel.Lignes().begin()) + FFixedRows - 1});
}

std::vector<std::uint32_t> TKovalinListe::GetNumerosSelectionnes() const
{
  std::vector<std::uint32_t> v;
  if (!FSource) return v;
  TIndexComparaison_* index = FSource->GetIndexAffichage();
  if (!index) return v;
  for (const std::uint32_t l : FSel.Lignes())
    if (const std::uint32_t n = index->NumeroDeRang(static_cast<std::int32_t>(l)); n != 0) v.push_back(n);
  // Ordered by article number, not by place on screen, so the display order is lost to the caller.
  std::sort(v.begin(), v.end());
  return v;
}

void TKovalinListe::SelectionnerNumeros(const std::vector<std::uint32_t>& ANumeros)
{
  // An empty list leaves the selection as it is rather than clearing it.
  if (ANumeros.empty() || !FSource) return;
  TIndexComparaison_* index = FSource->GetIndexAffichage();
  if (!index) return;
  FSel.ViderLignes();
  for (const std::uint32_t n : ANumeros)
  {
    const std::int32_t p = index->RangDeNumero(n);
    // Numbers with no rank in the display are skipped. Unlike SelectionnerLigne, this moves no
    // current cell, and repainting is left to the caller.
    if (p > 0 && CelluleSelectionnable(TListCoord{0, p + FFixedRows - 1}, false))
      FSel.AjouterLigne(static_cast<std::uint32_t>(p));
  }
}

bool TKovalinListe::Deployer(const TypeInfoCumul& G, bool ADeployer)
{
  if (ADeployer == G.EstDeploye() || !G.EstDeployable() || FRechercheActive || !FSource) return false;
  // Must be read before the source changes its index: afterwards the same ranks may stand for
  // other articles.
  const std::vector<std::uint32_t> numeros = GetNumerosSelectionnes();
  bool fournie = false;
  // The source receives the current ranks and may replace them; fournie tells whether its lines or
  // the saved numbers are used.
  std::vector<std::uint32_t> lignes(FSel.Lignes().begin(), FSel.Lignes().end());
  if (!FSource->Deployer(G.NumeroArticle, ADeployer, fournie, lignes)) return false;
  ApresDeploiement(ADeployer, fournie, lignes, numeros);
  return true;
}

void TKovalinListe::ToutDeployer(bool ADeployer)
{
  if (!FSource || !FSource->GetIndexAffichage() || FRechercheActive) return;
  const std::vector<std::uint32_t> numeros = GetNumerosSelectionnes();
  bool fournie = false;
  std::vector<std::uint32_t> lignes(FSel.Lignes().begin(), FSel.Lignes().end());
  if (FSource->ToutDeployer(ADeployer, fournie, lignes)) ApresDeploiement(ADeployer, fournie, lignes, numeros);
}

void TKovalinListe::ApresDeploiement(bool ADeployer, bool ASelectionFournie, const std::vector<std::uint32_t>& ALignes,
                                     const std::vector<std::uint32_t>& ANumeros)
{
  TIndexComparaison_* index = FSource ? FSource->GetIndexAffichage() : nullptr;
  // The row count follows the new index first, as the ranks selected below belong to the new
  // display: 1 fixed row and 40 entries give 41 rows.
  ChangerTaille(FColCount, FFixedRows + (index ? index->Nombre() : 0), false);
  if (ASelectionFournie)
    for (const std::uint32_t l : ALignes) FSel.AjouterLigne(l);
  else
    SelectionnerNumeros(ANumeros);
  if (FSurDeploiement) FSurDeploiement(ADeployer);
  Invalider();
}

bool TKovalinListe::RequeteModification(TListCoord ACell)
{
  // The handler is asked last, only when the option and FEditable already allow it; with no
  // handler the answer is yes.
  return FORBOptions.Contient(AvecModification) && FEditable && (!FSurRequeteModification || FSurRequeteModification(ACell));
}

bool TKovalinListe::RequeteCreation(TListCoord ACell)
{
  return FORBOptions.Contient(AvecCreation) && FEditable && (!FSurRequeteCreation || FSurRequeteCreation(ACell));
}

// DemarrerGlisser also asks this: a yes makes the drag one that deletes when dropped outside the
// grid.
bool TKovalinListe::RequeteSuppression(TListCoord ACell)
{
  return FORBOptions.Contient(AvecSuppression) && FEditable && (!FSurRequeteSuppression || FSurRequeteSuppression(ACell));
}

void TKovalinListe::AppliquerDeplacement(bool AColonne, std::int32_t ADe, std::int32_t AVers)
{
  // Gives the new index of line c. Moving 2 to 5 sends 2 to 5 and 3, 4, 5 to 2, 3, 4; moving 5 to
  // 2 sends 5 to 2 and 2, 3, 4 to 3, 4, 5. Lines outside the span keep their index.
  auto suivre = [ADe, AVers](std::int32_t c) {
    if (c == ADe) return AVers;
    if (AVers < ADe && c >= AVers && c < ADe) return c + 1;
    if (AVers > ADe && c > ADe && c <= AVers) return c - 1;
    return c;
  };
  // Column (row) i is element i + 1 of its extent block: the moved line keeps its size.
  if (AColonne)
  {
    if (!FLargeurs.empty()) DeplacerEtendue(FLargeurs, ADe + 1, AVers + 1);
    // The current cell follows its column, so it stays on the same content after the move.
    DeplacerCourante(suivre(FCourante.X), FCourante.Y, true);
    ColumnMoved(ADe, AVers);
  }
  else
  {
    // With no heights stored there is nothing to reorder, and RowHeightsChanged is not called.
    if (!FHauteurs.empty())
    {
      DeplacerEtendue(FHauteurs, ADe + 1, AVers + 1);
      RowHeightsChanged();
    }
    DeplacerCourante(FCourante.X, suivre(FCourante.Y), true);
    RowMoved(ADe, AVers);
  }
}
