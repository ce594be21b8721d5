// The grid's layout on a real offscreen grid: where cells fall, unscrolled and scrolled,
// with a fixed column and row and a hidden row; the visible range; hit tests; the top-left
// limit and the page; hidden columns; sizing borders with the container's say.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "console/lists/KVSkinListe.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// 300 x 100, line width 1; columns 40 (fixed), 50, 60, 70, 80, 90; rows of 18, row 0
// fixed, row 3 hidden.
void Preparer(TKovalinListe& g)
{
  g.resize(300, 100);
  g.SetColCount(6);
  g.SetRowCount(10);
  g.SetColWidth(0, 40);
  for (std::int32_t c = 1; c < 6; ++c) g.SetColWidth(c, 40 + 10 * c);
  g.SetRowHeight(3, 0);
}

TEST(DispositionListe, PlageVisible)
{
  struct Cas
  {
    const char* Nom;
    TListCoord HautGauche;
    TDispositionListe::TInfosAxe Horz, Vert;  // the fields checked below
  };
  const Cas cas[] = {
      // The fourth column is the last whole one; the fifth shows in part.
      {"sans défilement", {1, 1}, {.LimiteFixe = 41, .LimiteGrille = 300, .DerniereVisible = 4, .DerniereEntiere = 3},
       {.LimiteFixe = 19, .LimiteGrille = 100, .DerniereVisible = 5, .DerniereEntiere = 5}},
      {"défilée", {3, 5}, {.LimiteFixe = 41, .LimiteGrille = 284, .DerniereVisible = 5, .DerniereEntiere = 5},
       {.LimiteFixe = 19, .LimiteGrille = 100, .DerniereVisible = 8, .DerniereEntiere = 8}},
  };
  for (const Cas& c : cas)
  {
    TKovalinListe g;
    Preparer(g);
    g.DeplacerHautGauche(c.HautGauche.X, c.HautGauche.Y);
    TDispositionListe::TInfosDessin info;
    g.Disposition().CalculerInfosDessin(info);
    for (const auto& [obtenu, attendu, axe] : {std::tuple{info.Horz, c.Horz, "horz"}, std::tuple{info.Vert, c.Vert, "vert"}})
    {
      EXPECT_EQ(obtenu.EpaisseurLigne, 1) << c.Nom << ' ' << axe;
      EXPECT_EQ(obtenu.LimiteFixe, attendu.LimiteFixe) << c.Nom << ' ' << axe;
      EXPECT_EQ(obtenu.LimiteGrille, attendu.LimiteGrille) << c.Nom << ' ' << axe;
      EXPECT_EQ(obtenu.DerniereVisible, attendu.DerniereVisible) << c.Nom << ' ' << axe;
      EXPECT_EQ(obtenu.DerniereEntiere, attendu.DerniereEntiere) << c.Nom << ' ' << axe;
    }
    EXPECT_EQ(info.Horz.Premiere, c.HautGauche.X) << c.Nom;
    EXPECT_EQ(info.Vert.Premiere, c.HautGauche.Y) << c.Nom;
  }
}

TEST(DispositionListe, CellulesEtPoints)
{
  struct Cas
  {
    const char* Nom;
    TListCoord HautGauche, Cellule;
    TRect Rect;
    TPoint Point;  // a point inside Rect when it is not empty, or a point outside the cells
  };
  const Cas cas[] = {
      {"cellule de données", {1, 1}, {2, 4}, {92, 57, 152, 75}, {100, 60}},
      {"après la ligne cachée", {1, 1}, {1, 4}, {41, 57, 91, 75}, {41, 57}},
      {"coin fixe", {1, 1}, {0, 0}, {0, 0, 40, 18}, {10, 5}},
      {"colonne coupée au bord", {1, 1}, {4, 1}, {224, 19, 300, 37}, {299, 25}},
      {"défilée", {3, 5}, {4, 5}, {112, 19, 192, 37}, {120, 25}},
      {"colonne fixe défilée", {3, 5}, {0, 6}, {0, 38, 40, 56}, {20, 40}},
      {"colonne sortie par la gauche", {3, 5}, {1, 5}, {}, {-1, 25}},
      {"à droite de la dernière colonne", {3, 5}, {-1, -1}, {}, {290, 25}},
      {"sous la grille", {3, 5}, {-1, -1}, {}, {50, 101}},
  };
  for (const Cas& c : cas)
  {
    TKovalinListe g;
    Preparer(g);
    g.DeplacerHautGauche(c.HautGauche.X, c.HautGauche.Y);
    TDispositionListe& d = g.Disposition();
    if (c.Cellule.X >= 0)
    {
      EXPECT_EQ(d.CellRect(c.Cellule.X, c.Cellule.Y), c.Rect) << c.Nom;
    }
    const TListCoord attendue = c.Rect.Right > c.Rect.Left ? c.Cellule : TListCoord{-1, -1};
    EXPECT_EQ(d.MouseCoord(c.Point.X, c.Point.Y), attendue) << c.Nom;
    EXPECT_EQ(g.MouseCoord(c.Point.X, c.Point.Y), attendue) << c.Nom << " (par la grille)";
  }
}

TEST(DispositionListe, HautGaucheMaximalEtPage)
{
  TKovalinListe g;
  Preparer(g);
  TDispositionListe::TInfosDessin info;
  g.Disposition().CalculerInfosDessin(info);
  // From the last cell back: 91 + 81 + 71 fit in the 259 pixels right of the fixed
  // column, 61 more would not; 19 x 4 rows in 81 under the title.
  EXPECT_EQ(g.Disposition().CalculerHautGaucheMax(TListCoord{5, 9}, info), (TListCoord{3, 6}));
  EXPECT_EQ(g.Disposition().CalculerHautGaucheMax(TListCoord{0, 0}, info), (TListCoord{0, 0})) << "fixe : elle-même";
  EXPECT_EQ(TDispositionListe::CalculerTaillePage(info), (std::pair<std::int32_t, std::int32_t>{2, 5}));
  // On a narrower control the page keeps at least one column.
  g.Disposition().CalculerInfosDessin(info, 100, 100);
  EXPECT_EQ(TDispositionListe::CalculerTaillePage(info).first, 1);
}

TEST(DispositionListe, ColonnesCachees)
{
  TKovalinListe g;
  g.resize(400, 200);
  for (const char* n : {"a", "b", "c", "d"}) g.AjouterColonne(TInfoColonne::CreateNom(n, 50, ""));
  g.SetFixedCols(1);
  const std::int32_t la = g.ColWidth(0), lb = g.ColWidth(1), lc = g.ColWidth(2);
  TDispositionListe& d = g.Disposition();
  EXPECT_EQ(d.PositionColonne("c"), 1 + la + 1 + lb + 1);
  EXPECT_EQ(d.NomColonneEnX(la + 1 + lb + 3), "c");
  g.AfficherColonne("b", false);
  ASSERT_EQ(g.ColCount(), 3);
  EXPECT_EQ(d.PositionColonne("c"), 1 + la + 1) << "c prend la place de b";
  EXPECT_EQ(d.NomColonneEnX(la + 3), "c");
  EXPECT_EQ(d.NomColonneEnX(5000), "d");
  EXPECT_EQ(d.PositionColonne("b"), 1 + la + 1 + lc + 1 + g.ColWidth(2) + 1) << "cachée : après les affichées";
  // Laying out tells each displayed column where it is drawn; the hidden one is not told.
  const TRect avant = g.ColonneParNumero(2)->DisplayRect();
  TDispositionListe::TInfosDessin info;
  d.CalculerInfosDessin(info);
  EXPECT_EQ(g.ColonneAfficheeParNom("c")->DisplayRect(), (TRect{la + 1, 0, la + 1 + lc, 200}));
  EXPECT_EQ(g.ColonneParNumero(2)->DisplayRect(), avant);
  EXPECT_EQ(d.CellRect(1, 0, false).Left, la + 1);
}

TEST(DispositionListe, BordsDeRedimensionnement)
{
  TKovalinListe g;
  Preparer(g);
  g.SetOptions(TListOptions{goColSizing, goRowSizing, goVertLine, goHorzLine});
  TDispositionListe& d = g.Disposition();
  std::int32_t genre = -1, numero = 0, pos = 0, decalage = 0;
  std::vector<std::pair<std::int32_t, bool>> demandes;
  auto noter = [&](std::int32_t ACol, bool& AAccept) { demandes.emplace_back(ACol, AAccept); };
  // The right border of column 2 in the title row: asked, granted by default.
  d.EtatRedimensionnement(153, 5, noter, genre, numero, pos, decalage);
  EXPECT_EQ(genre, 2);
  EXPECT_EQ(numero, 2);
  EXPECT_EQ(pos, 152);
  EXPECT_EQ(demandes, (std::vector<std::pair<std::int32_t, bool>>{{2, true}}));
  // The fixed column's border: asked with a refusal as the default.
  demandes.clear();
  d.EtatRedimensionnement(41, 5, noter, genre, numero, pos, decalage);
  EXPECT_EQ(genre, 0);
  EXPECT_EQ(demandes, (std::vector<std::pair<std::int32_t, bool>>{{0, false}}));
  // A row border in the fixed column skips the hidden row: under row 4 is y 75.
  d.EtatRedimensionnement(10, 75, {}, genre, numero, pos, decalage);
  EXPECT_EQ(genre, 1);
  EXPECT_EQ(numero, 4);
  EXPECT_EQ(pos, 75);
}
}  // namespace
