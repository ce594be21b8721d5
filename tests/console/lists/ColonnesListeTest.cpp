// The columns of a grid (TColonnesListe): the user order and the displayed columns after
// showing, hiding and moving columns, by number, by name and by the mouse; the grid's
// column count and widths follow, the container hears of hidden and moved columns.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/lists/KVSkinListe.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// Each test starts from a grid with four columns named a to d, numbered 1 to 4 in creation order,
// and two callbacks that write into the fields below. The callbacks hold this, so an instance must
// stay where it was built.
struct TGrilleColonnes
{
  TKovalinListe Grille;
  std::int32_t Cachees = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> Deplacees;
  TGrilleColonnes()
  {
    Grille.SetFixedCols(0);
    std::int32_t largeur = 40;
    // The width grows before the call receives it, so a gets 50, b 60, c 70 and d 80. Four
    // distinct widths let the later width check notice a column shown at the wrong place.
    for (const char* n : {"a", "b", "c", "d"}) Grille.AjouterColonne(TInfoColonne::CreateNom(n, largeur += 10, ""));
    // The callback carries no argument, so this counts how often hiding was announced and not
    // which column was hidden.
    Grille.SetSurColonneCachee([this] { ++Cachees; });
    Grille.SetOnColumnMoved([this](std::int32_t F, std::int32_t T) { Deplacees.emplace_back(F, T); });
  }
};

// Joins the names in table order, so a whole arrangement compares as one string: d, a, b, c gives
// "dabc". This stays unambiguous because the fixture's names are one letter long.
std::string Noms(const std::vector<TAbstractInfoColonne*>& ATable)
{
  std::string s;
  for (const TAbstractInfoColonne* c : ATable) s += c->Nom;
  return s;
}

TEST(ColonnesListe, TableDesOrdresEtDesColonnesAffichees)
{
  // Faire gets both the grid and its columns because the mouse path goes through the grid; a null
  // Faire leaves the fixture as built. Ordre keeps hidden columns, Affichees leaves them out.
  struct Cas
  {
    const char* Quoi;
    std::function<void(TKovalinListe&, TColonnesListe&)> Faire;
    const char* Ordre;
    const char* Affichees;
    std::int32_t Cachees;
    std::vector<std::pair<std::int32_t, std::int32_t>> Deplacees;
  };
  // DeplacerColonne takes ranks from 1 that count hidden columns: with c hidden, a sent to rank 4
  // gives bcda, displayed as bda. Deplacees holds positions from 0. For the applied arrangement,
  // {2, 0} turns abcd into cabd, then {3, 2} turns that into cadb, hidden a being counted. Moves
  // made by rank leave Deplacees empty, and showing b again adds nothing to Cachees.
  const Cas cas[] = {
      {"telles que créées", nullptr, "abcd", "abcd", 0, {}},
      {"b cachée par son numéro", [](TKovalinListe&, TColonnesListe& C) { C.AfficherColonne(2, false); }, "abcd", "acd", 1, {}},
      {"b cachée puis remontrée à sa place", [](TKovalinListe&, TColonnesListe& C) { C.AfficherColonne("b", false); C.AfficherColonne("b", true); },
       "abcd", "abcd", 1, {}},
      {"un nom inconnu caché se dit quand même", [](TKovalinListe&, TColonnesListe& C) { C.AfficherColonne("z", false); }, "abcd", "abcd", 1, {}},
      {"d au rang 1", [](TKovalinListe&, TColonnesListe& C) { C.DeplacerColonneNom("d", 1); }, "dabc", "dabc", 0, {}},
      {"rang au-delà du dernier", [](TKovalinListe&, TColonnesListe& C) { C.DeplacerColonne(1, 9); }, "bcda", "bcda", 0, {}},
      {"c cachée, puis a déplacée après d", [](TKovalinListe&, TColonnesListe& C) { C.AfficherColonne("c", false); C.DeplacerColonneNom("a", 4); },
       "bcda", "bda", 1, {}},
      {"à la souris : affichée 0 vers 2", [](TKovalinListe& G, TColonnesListe&) { G.AppliquerDeplacement(true, 0, 2); }, "bcad", "bcad", 0,
       {{0, 2}}},
      {"à la souris, hors des colonnes : rien", [](TKovalinListe&, TColonnesListe& C) { C.DeplacerAffichee(0, 4); }, "abcd", "abcd", 0, {}},
      {"un arrangement appliqué", [](TKovalinListe&, TColonnesListe& C) { C.AppliquerColonnes({{"c", true}, {"a", false}, {"d", true}, {"b", true}}); },
       "cadb", "cdb", 1, {{2, 0}, {3, 2}}},
  };
  for (const Cas& c : cas)
  {
    TGrilleColonnes g;
    TColonnesListe& colonnes = g.Grille.Colonnes();
    if (c.Faire) c.Faire(g.Grille, colonnes);
    EXPECT_EQ(Noms(colonnes.Ordre()), c.Ordre) << c.Quoi;
    EXPECT_EQ(Noms(colonnes.Affichees()), c.Affichees) << c.Quoi;
    EXPECT_EQ(g.Cachees, c.Cachees) << c.Quoi;
    EXPECT_EQ(g.Deplacees, c.Deplacees) << c.Quoi;
    // The grid shows the displayed columns at their widths, positions from 1.
    ASSERT_EQ(g.Grille.ColCount(), static_cast<std::int32_t>(colonnes.Affichees().size())) << c.Quoi;
    for (std::int32_t k = 0; k < g.Grille.ColCount(); ++k)
    {
      // The size assertion above keeps k among the displayed columns. Past them ColonneAffichee
      // gives null, which the next line would dereference.
      const TAbstractInfoColonne* col = colonnes.ColonneAffichee(k);
      EXPECT_EQ(g.Grille.ColWidth(k), col->Largeur) << c.Quoi << " colonne " << col->Nom;
      EXPECT_EQ(colonnes.PositionAffichage(col->Numero), k + 1) << c.Quoi;
    }
  }
}

// A row moved by the mouse keeps its height, the rows between shift by one.
TEST(ColonnesListe, LigneDeplaceeGardeSaHauteur)
{
  TGrilleColonnes g;
  g.Grille.SetRowCount(5);
  // Heights 20 to 24 act as labels that show where each row went.
  for (std::int32_t r = 0; r < 5; ++r) g.Grille.SetRowHeight(r, 20 + r);
  // The first argument picks the axis: false for rows here, true for columns in the table above.
  // Row 1, of height 21, ends at index 3, and heights 22 and 23 move up one place.
  g.Grille.AppliquerDeplacement(false, 1, 3);
  std::vector<std::int32_t> hauteurs;
  for (std::int32_t r = 0; r < 5; ++r) hauteurs.push_back(g.Grille.RowHeight(r));
  EXPECT_EQ(hauteurs, (std::vector<std::int32_t>{20, 22, 23, 21, 24}));
}

TEST(ColonnesListe, NumerosNomsEtGroupesDeTitres)
{
  TGrilleColonnes g;
  TColonnesListe& colonnes = g.Grille.Colonnes();
  EXPECT_EQ(colonnes.NombreColonnes(), 4);
  // Column numbers start at 1, so 0 and 5 are both outside, while ColonneAffichee counts from 0
  // and 4 is its first index past the end.
  EXPECT_EQ(colonnes.NumeroColonne("c"), 3);
  EXPECT_EQ(colonnes.NumeroColonne("z"), -1);
  EXPECT_EQ(colonnes.ColonneParNumero(0), nullptr);
  EXPECT_EQ(colonnes.ColonneParNumero(5), nullptr);
  EXPECT_EQ(colonnes.ColonneAffichee(4), nullptr);
  colonnes.AfficherColonne("a", false);
  EXPECT_EQ(colonnes.PositionAffichage(1), -1) << "cachée";
  EXPECT_EQ(colonnes.PositionRang(1), 1) << "toujours dans l'ordre de l'utilisateur";
  EXPECT_EQ(colonnes.ColonneAfficheeParNom("a"), nullptr);
  EXPECT_NE(colonnes.ColonneRangParNom("a"), nullptr);
  // A hidden column keeps its width; the grid's width of a shown one is the column's.
  colonnes.SetLargeurColonne(2, 77);
  EXPECT_EQ(colonnes.LargeurColonne(2), 77);
  EXPECT_EQ(g.Grille.ColWidth(0), 77);

  // A title group is keyed by title row and column name together, which is why a group set on row
  // 0 leaves row 1 at 0, the answer for no group.
  EXPECT_EQ(TColonnesListe::CleGroupeTitre(2, "b"), "2##b");
  EXPECT_EQ(colonnes.GetGroupeTitre("b", 0), 0u);
  colonnes.DefinirGroupeTitre("b", 7, 0);
  EXPECT_EQ(colonnes.GetGroupeTitre("b", 0), 7u);
  EXPECT_EQ(colonnes.GetGroupeTitre("b", 1), 0u) << "par ligne de titre";
  std::string libelle;
  EXPECT_FALSE(colonnes.LibelleGroupe(7, libelle));
  colonnes.DefinirLibelleGroupe(7, "Notes");
  ASSERT_TRUE(colonnes.LibelleGroupe(7, libelle));
  EXPECT_EQ(libelle, "Notes");
  g.Grille.ViderColonnes();
  EXPECT_EQ(colonnes.NombreColonnes(), 0);
  EXPECT_EQ(colonnes.GetGroupeTitre("b", 0), 0u) << "les groupes partent avec les colonnes";
  EXPECT_EQ(g.Grille.ColCount(), 0);
}
}  // namespace
