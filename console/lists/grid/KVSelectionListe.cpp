/*
 * Keeps the chosen lines as a set in rank order and the chosen cells as a list in the order given.
 * Etendue and Basculee only compute a new set, though they may move FAncre; the caller hands that
 * set to DefinirLignes, which tells whether anything changed. BasculerCellule changes the held
 * cells directly.
 */
#include "console/lists/grid/KVSelectionListe.h"

#include <algorithm>

bool TSelectionListe::DefinirLignes(std::set<std::uint32_t> ALignes)
{
  if (ALignes == FLignes) return false;
  FLignes = std::move(ALignes);
  return true;
}

bool TSelectionListe::DefinirCellules(std::vector<TListCoord> ACellules)
{
  // Order counts: the same cells in another order are a change.
  if (ACellules == FCellules) return false;
  FCellules = std::move(ACellules);
  return true;
}

void TSelectionListe::Tronquer(std::uint32_t ADernierRang)
{
  while (!FLignes.empty() && *FLignes.rbegin() > ADernierRang) FLignes.erase(std::prev(FLignes.end()));
}

bool TSelectionListe::EstChoisie(TListCoord ACell) const
{
  return std::find(FCellules.begin(), FCellules.end(), ACell) != FCellules.end();
}

std::uint32_t TSelectionListe::LigneNumero(std::int32_t AIndex) const
{
  if (AIndex <= 0 || AIndex > static_cast<std::int32_t>(FLignes.size())) return 0;
  return *std::next(FLignes.begin(), AIndex - 1);
}

std::set<std::uint32_t> TSelectionListe::Etendue(std::int64_t ACible, const TRangChoisissable& AChoisissable)
{
  // Needs at least one selected line if the anchor is not among them, since the set's first
  // element is read.
  if (!FLignes.count(FAncre)) FAncre = *FLignes.begin();
  const auto de = std::min<std::int64_t>(FAncre, ACible), a = std::max<std::int64_t>(FAncre, ACible);
  std::set<std::uint32_t> s;
  // ACible may be 0 or less: anchor 5 and target -2 give ranks 1 to 5.
  for (std::int64_t r = std::max<std::int64_t>(de, 1); r <= a; ++r)
    if (AChoisissable(static_cast<std::uint32_t>(r))) s.insert(static_cast<std::uint32_t>(r));
  return s;
}

std::set<std::uint32_t> TSelectionListe::Basculee(std::uint32_t ARang, const TRangChoisissable& AChoisissable)
{
  std::set<std::uint32_t> s = FLignes;
  if (s.count(ARang))
    s.erase(ARang);
  else if (AChoisissable(ARang))
  {
    s.insert(ARang);
    FAncre = ARang;
  }
  return s;
}

void TSelectionListe::BasculerCellule(TListCoord ACell, const TCelluleChoisissable& AChoisissable)
{
  const auto i = std::find(FCellules.begin(), FCellules.end(), ACell);
  if (i != FCellules.end())
    FCellules.erase(i);
  else if (AChoisissable(ACell))
    FCellules.push_back(ACell);
}

std::vector<TListCoord> TSelectionListe::Bloc(TListCoord AFrom, TListCoord ATo, const TCelluleChoisissable& AChoisissable)
{
  std::vector<TListCoord> v;
  const std::int32_t dx = ATo.X >= AFrom.X ? 1 : -1, dy = ATo.Y >= AFrom.Y ? 1 : -1;
  // The end is tested after use, so both corners are included whichever way the walk goes: X from
  // 3 to 1 gives 3, 2, 1.
  for (std::int32_t y = AFrom.Y;; y += dy)
  {
    for (std::int32_t x = AFrom.X;; x += dx)
    {
      if (AChoisissable(TListCoord{x, y})) v.push_back(TListCoord{x, y});
      if (x == ATo.X) break;
    }
    if (y == ATo.Y) break;
  }
  return v;
}
