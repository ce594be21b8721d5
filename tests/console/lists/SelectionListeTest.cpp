#include <gtest/gtest.h>

#include <stdexcept>

#include "console/lists/grid/KVSelectionListe.h"

namespace
{
using RangsChoisis = std::set<std::uint32_t>;
}  // namespace

// Shift extension: from the anchor (or the first selected line once the anchor left the
// selection) to the target, the lines granted only.
TEST(SelectionListe, Etendue)
{
  struct Cas
  {
    const char* Nom;
    RangsChoisis Avant;
    std::uint32_t Ancre;
    std::int64_t Cible;
    RangsChoisis Refusees;
    RangsChoisis Attendu;
  };
  const std::vector<Cas> cas = {
      {"vers le bas", {3}, 3, 6, {}, {3, 4, 5, 6}},
      {"vers le haut", {5}, 5, 2, {}, {2, 3, 4, 5}},
      {"les refusées sautées", {2}, 2, 6, {4}, {2, 3, 5, 6}},
      {"l'ancre sortie: la première choisie", {4, 7}, 9, 2, {}, {2, 3, 4}},
      {"au-dessus de la première ligne: bornée à 1", {2}, 2, -3, {}, {1, 2}},
      {"l'ancre elle-même refusée", {2}, 2, 2, {2}, {}},
  };
  for (const Cas& c : cas)
  {
    TSelectionListe s;
    s.DefinirLignes(c.Avant);
    s.SetAncre(c.Ancre);
    EXPECT_EQ(s.Etendue(c.Cible, [&](std::uint32_t R) { return !c.Refusees.count(R); }), c.Attendu) << c.Nom;
  }
}

// Ctrl+click on a line and on a cell: in when granted (asked only then), out when in.
TEST(SelectionListe, Bascules)
{
  TSelectionListe s;
  s.DefinirLignes({2, 5});
  s.SetAncre(2);
  int demandes = 0;
  const auto accorde = [&](std::uint32_t) { return ++demandes, true; };
  EXPECT_EQ(s.Basculee(5, accorde), (RangsChoisis{2}));
  EXPECT_EQ(demandes, 0);
  EXPECT_EQ(s.Ancre(), 2U);
  EXPECT_EQ(s.Basculee(7, accorde), (RangsChoisis{2, 5, 7}));
  EXPECT_EQ(demandes, 1);
  EXPECT_EQ(s.Ancre(), 7U);
  EXPECT_EQ(s.Basculee(8, [](std::uint32_t) { return false; }), (RangsChoisis{2, 5}));
  EXPECT_EQ(s.Ancre(), 7U);

  const auto oui = [](TListCoord) { return true; };
  s.BasculerCellule(TListCoord{1, 2}, oui);
  s.BasculerCellule(TListCoord{3, 2}, oui);
  s.BasculerCellule(TListCoord{1, 2}, [](TListCoord) -> bool { throw std::logic_error("not asked on removal"); });
  EXPECT_EQ(s.Cellules(), (std::vector<TListCoord>{{3, 2}}));
  EXPECT_TRUE(s.EstChoisie(TListCoord{3, 2}));
  s.BasculerCellule(TListCoord{4, 4}, [](TListCoord) { return false; });
  EXPECT_EQ(s.Cellules().size(), 1U);
}

// A rectangle of cells, row by row from the first corner, whichever way it was drawn.
TEST(SelectionListe, Bloc)
{
  struct Cas
  {
    const char* Nom;
    TListCoord De, A;
    TListCoord Refusee;
    std::vector<TListCoord> Attendu;
  };
  const std::vector<Cas> cas = {
      {"une cellule", {2, 3}, {2, 3}, {-1, -1}, {{2, 3}}},
      {"vers le bas à droite", {1, 1}, {2, 2}, {-1, -1}, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
      {"vers le haut à gauche", {2, 2}, {1, 1}, {-1, -1}, {{2, 2}, {1, 2}, {2, 1}, {1, 1}}},
      {"la refusée sautée", {1, 1}, {3, 1}, {2, 1}, {{1, 1}, {3, 1}}},
  };
  for (const Cas& c : cas)
    EXPECT_EQ(TSelectionListe::Bloc(c.De, c.A, [&](TListCoord C) { return !(C == c.Refusee); }), c.Attendu) << c.Nom;
}

// Changes told, rank order, and the lines beyond a shrunk grid dropped.
TEST(SelectionListe, LignesEtRangs)
{
  TSelectionListe s;
  EXPECT_TRUE(s.DefinirLignes({9, 2, 5}));
  EXPECT_FALSE(s.DefinirLignes({2, 5, 9}));
  EXPECT_EQ(s.LigneNumero(1), 2U);
  EXPECT_EQ(s.LigneNumero(3), 9U);
  EXPECT_EQ(s.LigneNumero(0), 0U);
  EXPECT_EQ(s.LigneNumero(4), 0U);
  EXPECT_TRUE(s.AjouterLigne(4));
  EXPECT_FALSE(s.AjouterLigne(4));
  EXPECT_TRUE(s.RetirerLigne(4));
  EXPECT_FALSE(s.RetirerLigne(4));
  s.Tronquer(5);
  EXPECT_EQ(s.Lignes(), (RangsChoisis{2, 5}));
  s.Tronquer(0);
  EXPECT_TRUE(s.Lignes().empty());
  EXPECT_TRUE(s.DefinirCellules({{1, 1}}));
  EXPECT_FALSE(s.DefinirCellules({{1, 1}}));
}
