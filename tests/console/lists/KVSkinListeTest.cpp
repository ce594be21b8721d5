// The inner grid on a real offscreen widget: its geometry, extents, layout over hidden
// rows, current cell and selection, zoom by the wheel, property setters, title groups,
// its columns and their layout, and the column-sizing feedback by pixel probes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWheelEvent>

#include <cmath>

#include "console/lists/KVSkinListe.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/MesureTexteDPI.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// The starting state that many tests below rely on: five columns and five rows, one fixed of each,
// and the current cell just past them.
TEST(KovalinListe, NouvelleGrille)
{
  TKovalinListe g;
  EXPECT_EQ(g.ColCount(), 5);
  EXPECT_EQ(g.RowCount(), 5);
  EXPECT_EQ(g.FixedCols(), 1);
  EXPECT_EQ(g.FixedRows(), 1);
  EXPECT_EQ(g.CelluleCourante(), TListCoord::Create(1, 1));
  EXPECT_EQ(g.CelluleHautGauche(), TListCoord::Create(1, 1));
  EXPECT_EQ(g.ColWidth(3), 64);
  EXPECT_EQ(g.RowHeight(3), 18);
  // The widget takes its size from the cells alone, 5 columns of 64 and 5 rows of 18, with nothing
  // added for the grid lines.
  EXPECT_EQ(g.width(), 5 * 64);
  EXPECT_EQ(g.height(), 5 * 18);
  EXPECT_EQ(g.NiveauZoom(), 1);
  EXPECT_EQ(g.Options(), OptionsListeParDefaut);
  EXPECT_EQ(g.ORBOptions(), TORBOptions{AvecMultiSelec});
}

TEST(KovalinListe, Etendues)
{
  TKovalinListe::TEtendues e;
  // Inserting into an empty list creates it: element 0 is the count and each following element the
  // size of one item. Three items at 7 give {3, 7, 7, 7}.
  TKovalinListe::ModifierEtendues(e, 0, 3, 7);
  EXPECT_EQ(e, (TKovalinListe::TEtendues{3, 7, 7, 7}));
  // A negative quantity removes items from the given position, and the count in element 0 follows:
  // 3 becomes 2.
  TKovalinListe::ModifierEtendues(e, 0, -1, 7);
  EXPECT_EQ(e[0], 2);
  struct Cas
  {
    std::int32_t Position, Quantite;
    const char* Message;
  };
  // All four run on a list of two items. Removing 4 exceeds the count, while 4 and -1 are not
  // valid positions. Position 2, just past the end, is a legal place to append, so in the last
  // case only the quantity is refused.
  for (const Cas& cas : {Cas{0, -4, "Trop de lignes ou colonnes supprimées"}, Cas{4, 1, "Index de grille hors limites"},
                         Cas{-1, 1, "Index de grille hors limites"},
                         Cas{2, 134217724, "Grille trop grande pour l'opération"}})
  {
    try
    {
      TKovalinListe::ModifierEtendues(e, cas.Position, cas.Quantite, 7);
      ADD_FAILURE() << cas.Message;
    }
    catch (const EInvalidListOperation& x)
    {
      EXPECT_EQ(std::string(x.Message()), cas.Message);
    }
    // A refused call must leave the list as it was, which also lets each case start from the same
    // two items.
    EXPECT_EQ(e[0], 2) << cas.Message;
  }
  TKovalinListe::ModifierEtendues(e, 0, -2, 7);
  // Removing the last items gives back an empty vector and not one holding a count of 0.
  EXPECT_TRUE(e.empty());
  TKovalinListe::TEtendues d{3, 1, 2, 3};
  // Item 1 goes to place 3 and the items in between move up by one: sizes 1, 2, 3 become 2, 3, 1
  // while the count stays 3.
  TKovalinListe::DeplacerEtendue(d, 1, 3);
  EXPECT_EQ(d, (TKovalinListe::TEtendues{3, 2, 3, 1}));
}

TEST(KovalinListe, LignesDeHauteurNulle)
{
  TKovalinListe g;
  g.SetRowCount(7);
  g.resize(320, 200);
  // A height of 0 is how a row is hidden; it keeps its number, so rows 1 and 4 become neighbours
  // on screen.
  g.SetRowHeight(2, 0);
  g.SetRowHeight(3, 0);
  const TRect r1 = g.CellRect(1, 1);
  const TRect r4 = g.CellRect(1, 4);
  // Only the single pixel of one grid line separates the two rows: a hidden row takes up neither
  // height nor line.
  EXPECT_EQ(r4.Top, r1.Bottom + 1) << "la ligne 4 suit la ligne 1";
  // A point outside the grid gives -1 for both coordinates, even though the vertical one falls on
  // a row.
  EXPECT_EQ(g.MouseCoord(-1, 5), TListCoord::Create(-1, -1));
  // Column 0 is 64 wide, so 70 falls in column 1, while the 10 used further down stays in the
  // fixed column.
  EXPECT_EQ(g.MouseCoord(70, r1.Top + 2), TListCoord::Create(1, 1));
  EXPECT_EQ(g.MouseCoord(70, r4.Top + 2), TListCoord::Create(1, 4));
  EXPECT_EQ(g.MouseCoord(10, 5), TListCoord::Create(0, 0));
  // A hidden row cannot be selected, so a selection never holds a row that the user cannot see.
  EXPECT_FALSE(g.CelluleSelectionnable(TListCoord::Create(1, 2), false));
  EXPECT_TRUE(g.CelluleSelectionnable(TListCoord::Create(1, 4), false));
  g.DefinirSelection({1, 2, 3, 4});
  EXPECT_EQ(g.LignesSelectionnees(), (std::set<std::uint32_t>{1, 4})) << "rangs 2 et 3 : lignes 2 et 3 cachées";
}

TEST(KovalinListe, CouranteEtSelection)
{
  TKovalinListe g;
  g.SetRowCount(8);
  std::int32_t notifs = 0, blocs = 0;
  // Counts the changes of selection; the count is compared later, to show that a refused block
  // reports nothing.
  g.SetSurSelection([&notifs] { ++notifs; });
  g.SetSurRequeteSelectionBloc([&blocs] { ++blocs; });
  // With five columns the last index is 4: in row mode the anchor is put there, so the range runs
  // from the current cell to the end of the row.
  g.DeplacerCourante(2, 3, true);
  EXPECT_EQ(g.CelluleCourante(), TListCoord::Create(2, 3));
  EXPECT_EQ(g.CelluleAncre(), TListCoord::Create(4, 3)) << "mode ligne : dernière colonne";
  // Column 9 does not exist; the move is dropped as a whole and the current cell stays put.
  g.DeplacerCourante(9, 3, true);
  EXPECT_EQ(g.CelluleCourante(), TListCoord::Create(2, 3));
  g.SetOnSelectCell([](std::int32_t, std::int32_t ARow) { return ARow != 5; });
  g.DeplacerCourante(1, 5, true);
  EXPECT_EQ(g.CelluleCourante(), TListCoord::Create(2, 3)) << "refusé par OnSelectCell";
  // Removed again, because the extension below has to reach row 5.
  g.SetOnSelectCell(nullptr);

  // Selects row 2 alone and makes it the anchor from which the next extensions start.
  g.SelectionnerLigneSeule(TListCoord::Create(1, 2));
  EXPECT_EQ(g.LignesSelectionnees(), (std::set<std::uint32_t>{2}));
  g.EtendreSelectionLignes(TListCoord::Create(1, 5));
  EXPECT_EQ(g.LignesSelectionnees(), (std::set<std::uint32_t>{2, 3, 4, 5}));
  // The extension is computed again from the anchor, not added to the former one: rows 3 to 5
  // leave and row 1 joins.
  g.EtendreSelectionLignes(TListCoord::Create(1, 1));
  EXPECT_EQ(g.LignesSelectionnees(), (std::set<std::uint32_t>{1, 2})) << "l'ancre reste à la ligne 2";
  // One notice per extension; selecting a single row gives none.
  EXPECT_EQ(blocs, 2);
  // Only row 3 is refused, so extending from row 2 to row 4 leaves a hole instead of stopping
  // there.
  g.SetSurRequeteSelection([](TListCoord ACell) { return ACell.Y != 3; });
  g.EtendreSelectionLignes(TListCoord::Create(1, 4));
  EXPECT_EQ(g.LignesSelectionnees(), (std::set<std::uint32_t>{2, 4})) << "une ligne refusée est sautée";
  g.SetSurRequeteSelection(nullptr);

  // Replaces the whole set of options, so the grid leaves row mode and its selected rows are
  // dropped.
  g.SetOptions(TListOptions{goCellSelect});
  EXPECT_TRUE(g.LignesSelectionnees().empty());
  g.SelectionnerCellule(TListCoord::Create(0, 2));
  EXPECT_TRUE(g.CellulesSelectionnees().empty()) << "colonne fixe";
  g.SelectionnerCellule(TListCoord::Create(2, 2));
  EXPECT_EQ(g.CellulesSelectionnees(), (std::vector<TListCoord>{{2, 2}}));
  // The cells are listed row by row, and in each row from the first corner towards the second,
  // here from column 3 to column 2.
  g.SelectionnerBlocCellules(TListCoord::Create(3, 2), TListCoord::Create(2, 3));
  EXPECT_EQ(g.CellulesSelectionnees(), (std::vector<TListCoord>{{3, 2}, {2, 2}, {3, 3}, {2, 3}}));
  const std::int32_t avant = notifs;
  // A corner outside the grid cancels the block, and no selection change is reported.
  g.SelectionnerBlocCellules(TListCoord::Create(3, 2), TListCoord::Create(-1, 3));
  EXPECT_EQ(notifs, avant);

  // Asked for together, SansSelection wins: AvecMultiSelec is taken out of the set and no cell can
  // be selected any more.
  g.SetORBOptions(TORBOptions{SansSelection, AvecMultiSelec});
  EXPECT_FALSE(g.ORBOptions().Contient(AvecMultiSelec));
  EXPECT_FALSE(g.CelluleSelectionnable(TListCoord::Create(2, 2), true));
}

void Molette(TKovalinListe& AGrille, bool ABas, bool ACtrl)
{
  const QPointF p(10, 10);
  // 120 is one notch of an ordinary wheel, positive away from the user, so scrolling down is -120.
  // The pixel distance stays null, leaving the notch alone to act on.
  QWheelEvent e(p, AGrille.mapToGlobal(p), QPoint(), QPoint(0, ABas ? -120 : 120), Qt::NoButton,
                ACtrl ? Qt::ControlModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&AGrille, &e);
}

TEST(KovalinListe, ZoomParLaMolette)
{
  TKovalinListe g;
  // The height at level 1, kept to check that zooming in and back out brings no rounding drift.
  const std::int32_t h = g.DefaultRowHeight();
  // Seven notches from level 1 are more than needed: the level stops at 5, then at 1 on the way
  // back.
  for (int i = 0; i < 7; ++i) Molette(g, false, true);
  EXPECT_EQ(g.NiveauZoom(), 5);
  for (int i = 0; i < 7; ++i) Molette(g, true, true);
  EXPECT_EQ(g.NiveauZoom(), 1);
  EXPECT_EQ(g.DefaultRowHeight(), h);
  Molette(g, false, true);
  Molette(g, false, true);
  EXPECT_EQ(g.NiveauZoom(), 3);
  EXPECT_GT(g.DefaultRowHeight(), h);
  // Set at level 3, away from both limits, so that an unchanged level can only come from the cell
  // entry in progress.
  g.DebuterSaisieCellule(TListCoord::Create(1, 1));
  Molette(g, false, true);
  EXPECT_EQ(g.NiveauZoom(), 3) << "ignoré pendant la saisie";
  g.TerminerSaisieCellule();
  g.SetDansGroupeExport(true);
  Molette(g, false, true);
  EXPECT_EQ(g.NiveauZoom(), 3) << "ignoré dans un groupe d'export";
  g.SetDansGroupeExport(false);
  // A height set by hand becomes the new base, so the zoom goes back to level 1 instead of scaling
  // the 25.
  g.SetDefaultRowHeight(25);
  EXPECT_EQ(g.NiveauZoom(), 1);
  EXPECT_EQ(g.DefaultRowHeight(), 25);

  // Without Ctrl the wheel scrolls one row.
  g.SetRowCount(30);
  Molette(g, true, false);
  EXPECT_EQ(g.CelluleHautGauche().Y, 2);
  Molette(g, false, false);
  // One notch too many: the top row stops at 1, the first row below the fixed title.
  Molette(g, false, false);
  EXPECT_EQ(g.CelluleHautGauche().Y, 1);
}

TEST(KovalinListe, Proprietes)
{
  {
    TKovalinListe g;
    // Zero columns is accepted and takes the fixed column with it, while a negative count is
    // brought to 1.
    g.SetColCount(0);
    EXPECT_EQ(g.FixedCols(), 0);
    g.SetColCount(-3);
    EXPECT_EQ(g.ColCount(), 1);
  }
  {
    TKovalinListe g;
    g.SetFixedRows(3);
    // The fixed rows can never outnumber the rows: 3 are cut to 2.
    g.SetRowCount(2);
    EXPECT_EQ(g.FixedRows(), 2);
    g.SetDefaultMinColWidth(16);
    // A width under the minimum is raised rather than refused: 2 becomes 16.
    g.SetColWidth(2, 2);
    EXPECT_EQ(g.ColWidth(2), 16);
    g.SetColWidth(4, 40);
    // The default width obeys the same minimum, 10 becoming 16, and setting it erases the 40 just
    // given to column 4.
    g.SetDefaultColWidth(10);
    EXPECT_EQ(g.DefaultColWidth(), 16);
    EXPECT_TRUE(g.LargeursColonnes().empty()) << "les largeurs individuelles tombent";
    // Valid indexes are 0 to 4. Unlike a width that is too small, an index outside them raises an
    // exception.
    EXPECT_THROW(g.SetColWidth(5, 20), EInvalidListOperation);
    EXPECT_THROW(g.SetRowHeight(-1, 20), EInvalidListOperation);
  }
  {
    TKovalinListe g;
    // Set before the minimum exists, so the 8 is accepted at first; the later minimum of 20 raises
    // it and leaves the 30 alone.
    g.SetColWidth(4, 8);
    g.SetColWidth(1, 30);
    g.SetDefaultMinColWidth(20);
    EXPECT_EQ(g.ColWidth(4), 20) << "la dernière colonne aussi";
    EXPECT_EQ(g.ColWidth(1), 30);
    // Creation mode alone adds no fixed row here: the grid keeps its single title row.
    g.SetORBOptions(TORBOptions{AvecCreation});
    EXPECT_EQ(g.FixedRows(), 1);
  }
  {
    TKovalinListe g;
    g.SetColCount(0);
    // With no column there is no width to raise, and the list of widths must stay empty rather
    // than be created.
    g.SetDefaultMinColWidth(30);
    EXPECT_TRUE(g.LargeursColonnes().empty()) << "aucune colonne à élargir";
  }
}

TEST(KovalinListe, Colonnes)
{
  TKovalinListe g;
  // Sized by a number of digits, here 10, instead of pixels. The width stays 0 until the column
  // joins a grid, whose font and density are needed to measure it.
  auto c = std::make_unique<TInfoColonne>("zeros", "Zéros", "", "", 10, false, nullptr);
  EXPECT_EQ(c->Largeur, 0);
  // An empty long title is replaced by the short one.
  EXPECT_EQ(c->TitreLong, "Zéros");
  g.AjouterColonne(std::move(c));
  const std::int32_t ppi = g.PPI();
  // Ten zeros in the list's font plus a margin on each side. The margin is 4 at 96 DPI and is
  // truncated before being doubled: at 110 DPI, 4.58 gives 4, so 8 in all and not 9.
  const std::int32_t attendue =
      TextExtentDPI(g.PoliceListe(), "0000000000", ppi).cx + 2 * static_cast<std::int32_t>(4.0 * ppi / 96.0);
  EXPECT_EQ(g.ColonneParNumero(1)->Largeur, attendue);
  if (ppi == 96)
  {
    EXPECT_EQ(attendue, TextExtentDPI(g.PoliceListe(), "0000000000", 96).cx + 8);
  }
  // The first descriptor replaces the five initial columns instead of being added after them.
  EXPECT_EQ(g.ColCount(), 1);
  EXPECT_EQ(g.ColWidth(0), attendue);

  for (const char* n : {"b", "c", "d"}) g.AjouterColonne(TInfoColonne::CreateNom(n, 40, ""));
  EXPECT_EQ(g.NomsColonnesAffichees(), (std::vector<std::string>{"zeros", "b", "c", "d"}));
  // A rank past the end puts the column last; "c" and "d" each move up one place.
  g.DeplacerColonneNom("b", 99);
  EXPECT_EQ(g.NomsColonnesOrdre(), (std::vector<std::string>{"zeros", "c", "d", "b"})) << "au-delà du compte : à la fin";
  EXPECT_EQ(g.NomsColonnesAffichees(), (std::vector<std::string>{"zeros", "c", "d", "b"}));

  std::int32_t cachees = 0;
  g.SetSurColonneCachee([&cachees] { ++cachees; });
  // Numbers follow the order of creation and do not change when columns move: 3 is "c", although
  // it is now second on screen.
  g.ColonneParNumero(3)->ToujoursVisible = true;
  g.AfficherColonne("c", false);
  EXPECT_TRUE(g.EstAffichee(3));
  EXPECT_EQ(cachees, 1) << "le conteneur est prévenu quand même";
  // Column 4 is "d". Making it fixed hides it at once, and showing it again is refused.
  g.ColonneParNumero(4)->SetFixed(true);
  EXPECT_FALSE(g.EstAffichee(4));
  g.AfficherColonne(4, true);
  EXPECT_FALSE(g.EstAffichee(4)) << "fixe : plus autorisée";
  // Left on screen are "zeros", "c", which cannot be hidden, and "b".
  EXPECT_EQ(g.ColCount(), 3);

  std::vector<std::int32_t> ordre{2, 1};
  // Two numbers but a single visibility flag: the call is ignored and the former order stands.
  g.SetOrdreColonnes(ordre, {true});
  EXPECT_EQ(g.NomsColonnesOrdre(), (std::vector<std::string>{"zeros", "c", "d", "b"})) << "longueurs inégales";
  // The numbers are those of creation, so {2, 1} is "b" then "zeros". Columns left out of the list
  // leave the order, and the second flag hides "zeros", which leaves one column displayed.
  g.SetOrdreColonnes(ordre, {true, false});
  EXPECT_EQ(g.NomsColonnesOrdre(), (std::vector<std::string>{"b", "zeros"}));
  EXPECT_EQ(g.ColCount(), 1);
}

TEST(KovalinListe, LargeurParTexteEtChangementDeDensite)
{
  TKovalinListe g;
  // Sized by the sample text "ab", which is much narrower than the title.
  g.AjouterColonne(std::make_unique<TInfoColonne>("n", "Un titre assez long", "", "ab", "", false, nullptr));
  TFont gras = g.PoliceListe();
  gras.SetStyle(fsBold);
  const std::int32_t marges = 2 * static_cast<std::int32_t>(4.0 * g.PPI() / 96.0);
  // The title measured in bold, plus both margins, is the least the column may get, whatever its
  // sample text asks for.
  EXPECT_GE(g.ColonneParNumero(1)->Largeur, TextExtentDPI(gras, "Un titre assez long", g.PPI()).cx + marges);

  // Row heights follow the density; widths come back from the columns with goColSizing.
  g.SetRowHeight(0, 30);
  g.SetOptions(TListOptions{goColSizing});
  const std::int32_t largeur = g.ColWidth(0);
  // Changes the width in the grid only; the column keeps its own, which comes back at the change
  // of density.
  g.SetColWidth(0, 300);
  // From 96 to 192 DPI the heights double: the row set to 30 becomes 60 and the default 18 becomes
  // 36.
  g.ChangeScale(192, 96);
  EXPECT_EQ(g.RowHeight(0), 60);
  EXPECT_EQ(g.DefaultRowHeight(), 36);
  EXPECT_EQ(g.ColWidth(0), largeur) << "largeur reprise de la colonne";
  // Replaces goColSizing, which swaps the two rules: the rows now keep their heights and the
  // columns are scaled.
  g.SetOptions(TListOptions{goRowSizing});
  g.ChangeScale(96, 192);
  EXPECT_EQ(g.RowHeight(0), 60) << "lignes dimensionnées par l'utilisateur";
  // Halving rounds up: a width of 41 would give 20 + 1 = 21.
  EXPECT_EQ(g.ColWidth(0), largeur / 2 + largeur % 2);
}

TEST(KovalinListe, BordsSousLaSourisEtPositions)
{
  TKovalinListe g;
  g.resize(400, 200);
  for (const char* n : {"a", "b", "c"}) g.AjouterColonne(TInfoColonne::CreateNom(n, 50, ""));
  g.SetFixedCols(1);  // the first column added left none
  g.SetRowCount(6);
  // The kind starts at -1, a value not expected from the call, so the first check proves that 0
  // was written.
  std::int32_t genre = -1, numero = 0, pos = 0, decalage = 0;
  g.EtatRedimensionnement(60, 5, genre, numero, pos, decalage);
  EXPECT_EQ(genre, 0) << "sans goColSizing ni goRowSizing";
  g.SetOptions(TListOptions{goColSizing, goRowSizing, goVertLine, goHorzLine});
  // The right edge of grid column 1, which is "b".
  const std::int32_t bordB = g.CellRect(1, 0, false).Right;
  // Kind 2 is a column border and kind 1 a row border. The point is one pixel past the edge, and
  // the offset is the edge minus the mouse: -1.
  g.EtatRedimensionnement(bordB + 1, 5, genre, numero, pos, decalage);
  EXPECT_EQ(genre, 2);
  EXPECT_EQ(numero, 1);
  EXPECT_EQ(pos, bordB);
  EXPECT_EQ(decalage, -1);
  // The container has the last word through AAccept; a refusal gives the same answer as no border
  // at all.
  g.SetSurAutoriserChangerTailleColonne([](std::int32_t, bool& AAccept) { AAccept = false; });
  g.EtatRedimensionnement(bordB + 1, 5, genre, numero, pos, decalage);
  EXPECT_EQ(genre, 0) << "refusé par le conteneur";
  g.SetSurAutoriserChangerTailleColonne(nullptr);
  // Same horizontal position, but at 40 the point is below the title row: columns are resized from
  // the titles only.
  g.EtatRedimensionnement(bordB + 1, 40, genre, numero, pos, decalage);
  EXPECT_EQ(genre, 0) << "sous les titres";
  const std::int32_t basLigne2 = g.CellRect(0, 2, false).Bottom;
  // Rows are resized from the fixed column, so the point is at 10, inside the first column.
  g.EtatRedimensionnement(10, basLigne2, genre, numero, pos, decalage);
  EXPECT_EQ(genre, 1);
  EXPECT_EQ(numero, 2);
  EXPECT_EQ(pos, basLigne2);

  const std::int32_t la = g.ColWidth(0), lb = g.ColWidth(1);
  EXPECT_EQ(g.NomColonneEnX(-1), "");
  EXPECT_EQ(g.NomColonneEnX(la - 2), "a");
  EXPECT_EQ(g.NomColonneEnX(la + 3), "b");
  // Past the last column, the last one is still the answer, whereas a negative position gives an
  // empty name.
  EXPECT_EQ(g.NomColonneEnX(5000), "c");
  // Counts one pixel at the start and one after each column. With both columns 50 wide, "c" starts
  // at 1 + 50 + 1 + 50 + 1 = 103.
  EXPECT_EQ(g.PositionColonne("c"), 1 + la + 1 + lb + 1);
  // An unknown name gives the position after the last column.
  EXPECT_EQ(g.PositionColonne("inconnue"), 1 + la + 1 + lb + 1 + g.ColWidth(2) + 1);
  g.SetColonnesCreation({3, 1});
  g.DefinirColonneCreation(2, 2);
  // Column 3 already holds the first place, so giving it the second as well is refused and {3, 2}
  // remains.
  g.DefinirColonneCreation(2, 3);
  EXPECT_EQ(g.ColonnesCreation(), (std::vector<std::int32_t>{3, 2}));
  g.SetColWidth(1, 300);
  // Drops the 300 set by hand and takes back the width the column had.
  g.LargeursParDefaut();
  EXPECT_EQ(g.ColWidth(1), lb);
}

// The grid holds its source until the source goes: its release unbinds the grid once.
TEST(KovalinListe, SourceLieeEtLiberee)
{
  struct TLigneG
  {
    std::int32_t Cle = 0;
  };
  class TTableG : public TXiTableAffListe<TLigneG>
  {
  };
  TKovalinListe g;
  // Held by pointer so that the test chooses when the source dies, while the grid is still alive.
  auto t = std::make_unique<TTableG>();
  g.LierInterfaceur(t->Interfaceur());
  EXPECT_EQ(g.Interfaceur(), t->Interfaceur());
  // Binding installs the grid's callback in the source; through such callbacks the grid learns of
  // changes and of the release.
  EXPECT_TRUE(t->Interfaceur()->GetSurModification());
  // The source goes first: the grid must forget it by itself, or it would keep a pointer to a
  // destroyed object.
  t.reset();
  EXPECT_EQ(g.Interfaceur(), nullptr);

  auto u = std::make_unique<TTableG>();
  g.LierInterfaceur(u->Interfaceur());
  // The other way round: the grid lets go first, and neither callback may stay behind in a source
  // that lives on.
  g.DelierInterfaceur();
  EXPECT_FALSE(u->Interfaceur()->GetSurModification());
  EXPECT_FALSE(u->Interfaceur()->GetSurLiberation());

  TInfoColonne c("n", 40, "");
  // Starts at -1 to show that the width is written even when the method answers false for want of
  // a sample content.
  std::int32_t l = -1;
  EXPECT_FALSE(c.LargeurChaineTypeCol(l));
  EXPECT_EQ(l, 0);
  c.ChaineTypeCol = TypeInfosCell::CreateNombre(1234.5, 2);
  EXPECT_TRUE(c.LargeurChaineTypeCol(l));
  EXPECT_GT(l, 0);
}

TEST(KovalinListe, AppliquerColonnesAvecColonnesFixes)
{
  TKovalinListe g;
  for (const char* n : {"a", "b", "c"}) g.AjouterColonne(TInfoColonne::CreateNom(n, 40, ""));
  g.SetFixedCols(2);
  // None of the columns is asked to be visible, yet "c" and "a" are shown: with two fixed columns,
  // the first two of the new order are displayed whatever their flag.
  g.AppliquerColonnes({{"c", false}, {"a", false}, {"b", false}});
  EXPECT_EQ(g.NomsColonnesOrdre(), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(g.NomsColonnesAffichees(), (std::vector<std::string>{"c", "a"}));
  // Lets the layout name a column that the grid does not have: "x" is created on demand when the
  // layout is applied.
  g.SetFabriqueColonne([](const std::string& ANom) { return TInfoColonne::CreateNom(ANom, 30, ""); });
  g.AppliquerColonnes({{"x", true}, {"c", true}, {"a", true}, {"b", false}});
  EXPECT_EQ(g.NomsColonnesAffichees(), (std::vector<std::string>{"x", "c", "a"}));
  // The names of the first list keep their order, a, b, c. Those found only in the second are
  // fitted in by their neighbours: "x" stays in front and "y" stays right after "b".
  EXPECT_EQ(FusionnerOrdreColonnes({"a", "b", "c"}, {"x", "b", "y", "a"}),
            (std::vector<std::string>{"x", "a", "b", "y", "c"}));
}

// A shorter record than the other tests might want: several entries carry only a name, enough to
// check the order of the writes.
class TPersistanceEnregistree : public IPersistanceColonnes
{
public:
  std::vector<std::string> Appels;
  void DefinirLargeurCaractere(std::int32_t) override { Appels.push_back("LargeurCaractere"); }
  void DefinirRang(const std::string& N, std::int32_t R) override { Appels.push_back("Rang " + N + " " + std::to_string(R)); }
  void DefinirLargeur(const std::string& N, std::int32_t L, std::int32_t) override
  {
    // The width is logged as received, so a test must compare it with the width scaled to the
    // screen.
    Appels.push_back("Largeur " + N + " " + std::to_string(L));
  }
  void DefinirVisible(const std::string& N, bool V) override { Appels.push_back("Visible " + N + (V ? " 1" : " 0")); }
  void DefinirAutorisee(const std::string& N, bool) override { Appels.push_back("Autorisee " + N); }
  void DefinirEditable(const std::string& N, bool) override { Appels.push_back("Editable " + N); }
  void DefinirNombreColonnesFigees(std::int32_t) override { Appels.push_back("ColonnesFigees"); }
  void DefinirNiveaux(std::int32_t, std::int32_t) override { Appels.push_back("Niveaux"); }
  void DefinirTri(const std::string& N, bool, std::int32_t P, bool, std::int32_t) override
  {
    Appels.push_back("Tri " + N + " " + std::to_string(P));
  }
};

class TUtilitaireEssai : public IUtilitaireAffichageColonneStr
{
public:
  TPersistanceEnregistree Persistance;
  bool Detache = false;
  bool EstEditable(const std::string&) override { return true; }
  std::int32_t GetLargeurMM(const std::string&) override { return 0; }
  // The store belongs to this object and is only lent, so it has to outlive the grid that writes
  // to it.
  IPersistanceColonnes* GetPersistance() override { return &Persistance; }
  // The layout already stored: "x" is unknown to the grid and "a" is missing, so saving has to
  // merge the two lists.
  std::vector<std::string> GetNomsColonnes() override { return {"x", "b"}; }
  void Detacher() override { Detache = true; }
};

TEST(KovalinListe, SauverColonnes)
{
  // Declared outside the block because the grid writes to it once more while being destroyed.
  TUtilitaireEssai u;
  {
    TKovalinListe g;
    g.SetOptions(TListOptions{goColSizing, goVertLine});
    g.AjouterColonne(TInfoColonne::CreateNom("a", 40, ""));
    g.AjouterColonne(TInfoColonne::CreateNom("b", 50, ""));
    g.AfficherColonne("b", false);
    g.SetUtilitaireColonnes(&u);
    g.SauverColonnes();
    // Widths designed at 96 DPI, kept at the screen's.
    const std::string la = "Largeur a " + std::to_string(g.ColonneParNumero(1)->Largeur);
    const std::string lb = "Largeur b " + std::to_string(g.ColonneParNumero(2)->Largeur);
    EXPECT_EQ(g.ColonneParNumero(1)->Largeur, ScaleToGivenDPI(40, g.PPI()));
    // All ranks come first, merged from the stored x, b and the grid's a, b into x, a, b. Then
    // each column of the grid writes its own values, so "x" gets a rank and nothing else, and the
    // settings of the whole list close the save.
    EXPECT_EQ(u.Persistance.Appels, (std::vector<std::string>{"Rang x 1", "Rang a 2", "Rang b 3", "LargeurCaractere", la,
                                                              "Visible a 1", "Tri a -1", lb, "Visible b 0", "Tri b -1",
                                                              "ColonnesFigees", "Niveaux"}));
    // Emptied so that anything found after the block was written by the grid's destruction.
    u.Persistance.Appels.clear();
  }
  EXPECT_TRUE(u.Detache);
  EXPECT_FALSE(u.Persistance.Appels.empty()) << "la disposition est sauvée à la destruction";
}

TEST(KovalinListe, GroupesDeTitres)
{
  TKovalinListe g;
  g.resize(400, 200);
  for (const char* n : {"a", "b", "c", "d"}) g.AjouterColonne(TInfoColonne::CreateNom(n, 40, ""));
  g.SetFixedCols(1);
  g.SetRowCount(10);
  // Neighbouring columns sharing group 7 on title row 0 are drawn as a single title.
  g.DefinirGroupeTitre("b", 7, 0);
  g.DefinirGroupeTitre("c", 7, 0);
  // Not const, since the call widens the rectangle in place; it returns the group's number.
  TRect rb = g.CellRect(1, 0, false);
  const TRect rc = g.CellRect(2, 0, false);
  EXPECT_EQ(g.RectangleTitreGroupe("b", 2, rb, 0, false, true), 7u);
  EXPECT_EQ(rb.Right, rc.Right) << "b et c ne font qu'un titre";
  TRect rcc = rc;
  // Starting from "c", the same title is reached by extending to the left, so either cell yields
  // the whole group.
  g.RectangleTitreGroupe("c", 3, rcc, 0, false, true);
  EXPECT_EQ(rcc.Left, g.CellRect(1, 0, false).Left);

  // Groups on two title rows with a creation line: 2 + 1 + 1 fixed rows, as many data rows.
  TKovalinListe h;
  h.resize(400, 300);
  for (const char* n : {"a", "b", "c"}) h.AjouterColonne(TInfoColonne::CreateNom(n, 40, ""));
  h.SetRowCount(10);
  // Three fixed rows out of ten leave seven data rows, a number that must survive the changes
  // below: 11 - 4 is still 7.
  h.SetFixedRows(3);
  h.SetORBOptions(TORBOptions{AvecCreation});
  h.SetAvecGroupesTitres(true);
  // Groups 1 and 2 for the same column, on title rows 0 and 1, make the grid need a second row of
  // groups.
  h.DefinirGroupeTitre("a", 1, 0);
  h.DefinirGroupeTitre("a", 2, 1);
  EXPECT_EQ(h.FixedRows(), 4);
  EXPECT_EQ(h.RowCount(), 11);
  // A column grouped in row 1 only keeps its own cell in row 1 and row 0 is not extended.
  h.DefinirGroupeTitre("b", 3, 1);
  TRect r0 = h.CellRect(1, 0, false);
  const TRect avant = r0;
  // No group for "b" on row 0: the answer is 0 and the rectangle must come back unchanged.
  EXPECT_EQ(h.RectangleTitreGroupe("b", 2, r0, 0, false, true), 0u);
  EXPECT_EQ(r0, avant);
  // Without any group the title cell covers every title row.
  TRect rt = h.CellRect(2, 1, false);
  h.RectangleTitreGroupe("c", 3, rt, 1, false, true);
  EXPECT_EQ(rt.Top, h.CellRect(2, 0, false).Top);
  EXPECT_EQ(rt.Bottom, h.CellRect(2, 2, false).Bottom);
}

TEST(KovalinListe, RetourDeRedimensionnementDeColonne)
{
  TKovalinListe g;
  g.resize(320, 120);
  g.show();
  const TColor fond = RGB(0xF8, 0xF8, 0xF8);
  const TColor cadre = g.CouleurCadreSaisie();
  const TRect col = g.CellRect(2, 1, false);
  // To the right of the column's edge, as if the user were widening it by 20.
  const std::int32_t pos = col.Right + 20;
  // Taken before any feedback, as the reference for what the grid looks like without it.
  const QImage sans = g.grab().toImage();
  g.MontrerTailleColonne(2, pos);
  const QImage avec = g.grab().toImage();
  const qreal r = avec.devicePixelRatio();
  // Turns logical coordinates into device pixels, so the probes hold on a screen with a ratio
  // above 1.
  auto pixel = [r](const QImage& AImage, int X, int Y) { return AImage.pixelColor(QPoint(int(X * r), int(Y * r))); };
  // Expected colour of a veil with an opacity of 30 out of 255: a frame component of 0 over 248
  // gives about 219. The checks accept a gap of 3 for rounding.
  auto melange = [](std::uint8_t AFond, std::uint8_t ACouleur) { return AFond + (ACouleur - AFond) * 30.0 / 255.0; };
  // Probed 10 pixels inside the column and at height 8, in the title row, whose background is the
  // colour being mixed.
  const QColor voile = pixel(avec, col.Left + 10, 8);
  EXPECT_NEAR(voile.red(), melange(RougeDe(fond), RougeDe(cadre)), 3);
  EXPECT_NEAR(voile.green(), melange(VertDe(fond), VertDe(cadre)), 3);
  EXPECT_NEAR(voile.blue(), melange(BleuDe(fond), BleuDe(cadre)), 3);
  const QColor bordGauche = pixel(avec, col.Left, 30);
  EXPECT_EQ(bordGauche, QColor(RougeDe(cadre), VertDe(cadre), BleuDe(cadre))) << "cadre de la couleur de saisie";
  // The two triangles, white inside, on both sides of the sizing position.
  const std::int32_t t = g.ExtentZero().cy;
  const std::int32_t milieu = g.height() / 2 + 1;
  const QColor gauche = pixel(avec, pos - t / 2, milieu);
  const QColor droite = pixel(avec, pos + t / 2, milieu);
  EXPECT_EQ(gauche, QColor(Qt::white));
  EXPECT_EQ(droite, QColor(Qt::white));
  // Past the tip of the right-hand triangle, where the feedback must not spill over.
  EXPECT_EQ(pixel(avec, pos + 2 + t + 6, 8), QColor(RougeDe(fond), VertDe(fond), BleuDe(fond))) << "au-delà : le fond";

  // The feedback lasts for one paint only: a new grab without another call must match the
  // reference again.
  const QImage apres = g.grab().toImage();
  EXPECT_EQ(pixel(apres, col.Left + 10, 8), QColor(RougeDe(fond), VertDe(fond), BleuDe(fond))) << "effacé au dessin suivant";
  EXPECT_EQ(pixel(apres, pos - t / 2, milieu), pixel(sans, pos - t / 2, milieu)) << "effacé : l'image sans retour";

  // For a row the feedback is a line across the grid at the given height, in the frame colour; ten
  // pixels above it nothing changes.
  g.MontrerTailleLigne(50);
  const QImage ligne = g.grab().toImage();
  EXPECT_EQ(pixel(ligne, 100, 50), QColor(RougeDe(cadre), VertDe(cadre), BleuDe(cadre)));
  EXPECT_EQ(pixel(ligne, 100, 40), pixel(sans, 100, 40));
}
}  // namespace
