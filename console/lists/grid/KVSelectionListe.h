// The selection of a list grid: its lines (ranks from 1) or, in cell selection, its cells,
// and the anchor a Shift extension starts from. Which line or cell may be chosen is the
// grid's business: it passes the test in; the grid also tells the container of changes.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "console/lists/TypesListeKovalin.h"

class TSelectionListe
{
public:
  using TRangChoisissable = std::function<bool(std::uint32_t ARang)>;
  using TCelluleChoisissable = std::function<bool(TListCoord ACell)>;

  const std::set<std::uint32_t>& Lignes() const { return FLignes; }
  const std::vector<TListCoord>& Cellules() const { return FCellules; }
  // True when the lines or cells given differ from those held (which they then become).
  bool DefinirLignes(std::set<std::uint32_t> ALignes);
  bool DefinirCellules(std::vector<TListCoord> ACellules);
  // One line more; true when it was not yet selected.
  bool AjouterLigne(std::uint32_t ARang) { return FLignes.insert(ARang).second; }
  bool RetirerLigne(std::uint32_t ARang) { return FLignes.erase(ARang) > 0; }
  void ViderLignes() { FLignes.clear(); }
  void ViderCellules() { FCellules.clear(); }
  // The lines beyond the last rank gone (the grid shrank).
  void Tronquer(std::uint32_t ADernierRang);
  bool EstChoisie(std::uint32_t ARang) const { return FLignes.count(ARang) != 0; }
  bool EstChoisie(TListCoord ACell) const;
  // The AIndex-th selected line from 1, in rank order; 0 outside.
  std::uint32_t LigneNumero(std::int32_t AIndex) const;

  std::uint32_t Ancre() const { return FAncre; }
  void SetAncre(std::uint32_t ARang) { FAncre = ARang; }
  // The lines from the anchor (the first selected line when the anchor is no longer
  // selected) to ACible, those AChoisissable grants.
  std::set<std::uint32_t> Etendue(std::int64_t ACible, const TRangChoisissable& AChoisissable);
  // The set with ARang switched; a line to add must be granted (asked only then), and
  // becomes the anchor.
  std::set<std::uint32_t> Basculee(std::uint32_t ARang, const TRangChoisissable& AChoisissable);
  // The cell switched in or out of the cells (Ctrl+click); a cell to add must be granted.
  void BasculerCellule(TListCoord ACell, const TCelluleChoisissable& AChoisissable);
  // The granted cells of the rectangle from AFrom to ATo, row by row from AFrom.
  static std::vector<TListCoord> Bloc(TListCoord AFrom, TListCoord ATo, const TCelluleChoisissable& AChoisissable);

private:
  std::set<std::uint32_t> FLignes;
  std::vector<TListCoord> FCellules;
  std::uint32_t FAncre = 0;
};
