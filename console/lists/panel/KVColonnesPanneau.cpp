// The panel's columns and sizes by name, number and position, read from its grid.
#include "console/lists/panel/KVColonnesPanneau.h"

#include "console/lists/panel/KVCustomSkinListe.h"
#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(KVSkinListe_RS_IndexHorsLimites, "Index de grille hors limites")

namespace
{
// Guards the accessors that take a raw grid index. The range runs from 0 to ANombre - 1: with 5
// columns, 4 passes while 5 and -1 throw, and with none every index throws.
void VerifierIndex(std::int32_t AIndex, std::int32_t ANombre)
{
  if (AIndex < 0 || AIndex >= ANombre) throw EInvalidListOperation(KVSkinListe_RS_IndexHorsLimites);
}
}  // namespace

std::int32_t TColonnesPanneau::GetColWidths(std::int32_t ACol) const
{
  TKovalinListe& g = FListe.Grille();
  VerifierIndex(ACol, g.ColCount());
  return g.ColWidth(ACol);
}

void TColonnesPanneau::SetColWidths(std::int32_t ACol, std::int32_t AWidth)
{
  TKovalinListe& g = FListe.Grille();
  // Checked before the write, so a bad index throws with the grid unchanged.
  VerifierIndex(ACol, g.ColCount());
  g.SetColWidth(ACol, AWidth);
}

std::int32_t TColonnesPanneau::GetRowHeights(std::int32_t ARow) const
{
  TKovalinListe& g = FListe.Grille();
  VerifierIndex(ARow, g.RowCount());
  return g.RowHeight(ARow);
}

void TColonnesPanneau::SetRowHeights(std::int32_t ARow, std::int32_t AHeight)
{
  TKovalinListe& g = FListe.Grille();
  VerifierIndex(ARow, g.RowCount());
  g.SetRowHeight(ARow, AHeight);
}

std::int32_t TColonnesPanneau::GetNumeroColonneAPosition(std::int32_t APos) const
{
  TKovalinListe& g = FListe.Grille();
  // Positions count from 1 here and from 0 in this grid call: position 1 asks for index 0. The
  // column found is then turned into its number through its name.
  const TAbstractInfoColonne* c = g.ColonneAffichee(APos - 1);
  return c ? g.NumeroColonne(c->Nom) : -1;
}

std::int32_t TColonnesPanneau::GetNumeroColonneAPositionOrdonnee(std::int32_t APos) const
{
  TKovalinListe& g = FListe.Grille();
  // Same path as for the display position, but through the column order.
  const TAbstractInfoColonne* c = g.ColonneRang(APos - 1);
  return c ? g.NumeroColonne(c->Nom) : -1;
}

std::int32_t TColonnesPanneau::GetPositionColonne(const std::string& ANom) const
{
  // Goes from name to number to position. An unknown name stops at -1 before the second lookup.
  // The result is the place in the column order, not the display position.
  const std::int32_t n = FListe.Grille().NumeroColonne(ANom);
  return n < 0 ? -1 : GetPositionOrdonneeParNumero(n);
}

void TColonnesPanneau::SetPositionColonne(const std::string& ANom, std::int32_t APos)
{
  // The position goes on unshifted, still counted from 1.
  FListe.Grille().DeplacerColonneNom(ANom, APos);
}

std::int32_t TColonnesPanneau::GetPositionParNumero(std::int32_t ANumero) const
{
  // The grid counts from 1 already.
  return FListe.Grille().PositionAffichage(ANumero);
}

std::int32_t TColonnesPanneau::GetPositionOrdonneeParNumero(std::int32_t ANumero) const
{
  // The grid counts from 1 already.
  return FListe.Grille().PositionRang(ANumero);
}

std::int32_t TColonnesPanneau::GetLargeurParNumero(std::int32_t ANumero) const
{
  // No index check here, unlike GetColWidths: the number is a creation number, not a grid index,
  // and is handed on as it is.
  return FListe.Grille().LargeurColonne(ANumero);
}

void TColonnesPanneau::SetLargeurParNumero(std::int32_t ANumero, std::int32_t AWidth)
{
  FListe.Grille().SetLargeurColonne(ANumero, AWidth);
}

std::int32_t TColonnesPanneau::GetLargeurColonne(const std::string& ANom) const
{
  TKovalinListe& g = FListe.Grille();
  const std::int32_t n = g.NumeroColonne(ANom);
  // The negative number of an unknown name is caught here and does not reach the grid's width
  // lookup.
  return n < 0 ? 0 : g.LargeurColonne(n);
}

void TColonnesPanneau::SetLargeurColonne(const std::string& ANom, std::int32_t AWidth)
{
  TKovalinListe& g = FListe.Grille();
  const std::int32_t n = g.NumeroColonne(ANom);
  if (n >= 0) g.SetLargeurColonne(n, AWidth);
}

std::string TColonnesPanneau::GetNomColonne(std::int32_t ANumero) const
{
  const TAbstractInfoColonne* c = FListe.Grille().ColonneParNumero(ANumero);
  return c ? c->Nom : std::string{};
}

std::string TColonnesPanneau::GetNomColonneAPosition(std::int32_t APos) const
{
  const TAbstractInfoColonne* c = FListe.Grille().ColonneAffichee(APos - 1);
  return c ? c->Nom : std::string{};
}

bool TColonnesPanneau::ColonneAffichee(const std::string& ANom) const
{
  return FListe.Grille().ColonneAfficheeParNom(ANom) != nullptr;
}

void TColonnesPanneau::SetColonneVisible(const std::string& ANom, bool AVisible)
{
  FListe.Grille().AfficherColonne(ANom, AVisible);
}

std::int32_t TColonnesPanneau::GetLargeurColonneNiveau() const
{
  TKovalinListe& g = FListe.Grille();
  // The level column is grid column 0, so the column count is tested before its width is read. A
  // width of 20 with a line of 1 gives 21, which the panel's paintEvent uses as the left edge of
  // its frame.
  if (!g.AvecColonneNiveau() || g.ColCount() == 0) return 0;
  return g.ColWidth(0) + g.ListLineWidth();
}
