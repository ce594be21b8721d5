/*
 * Checks how tables are turned into a cell matrix, given a layout mode, measured and drawn.
 * PageTable joins a document with a bitmap to draw on; Dessiner runs a calculation or a painting
 * pass, after which TM gives the table manager's results and Cellules the cells' rectangles. The
 * document is not prepared separately, so tests draw first and read nodes afterwards. Expected
 * sizes come from the same canvas ratio or from measured values, not from fixed font metrics.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "console/html/KVDrawHTML.h"
#include "console/html/KVDrawHTMLTable.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
struct PageTable
{
  explicit PageTable(const std::string& AHtml, int ALargeur = 400, int AHauteur = 300) : Bitmap(ALargeur, AHauteur)
  {
    D.SetHTMLString(AHtml);
    D.SetDefaultFont("Arial", 10, 0);
  }
  TRect Dessiner(const TRect& ARect, TypeDrawOptions AOptions = 0) { return D.Draw(Bitmap.Canvas(), ARect, AOptions, Erreurs); }
  // Gives the first table in document order, or null when there is none. TM dereferences the
  // result, so it needs a drawn document that holds a table.
  THtmlBlock* Table()
  {
    for (THtmlContent* n : D.FlatChildNodes())
      if (THtmlDocument::TestBlockType(n, Blocs({hbTable}))) return static_cast<THtmlBlock*>(n);
    return nullptr;
  }
  TTableManager& TM() { return *Table()->TableManager(); }
  // Lists td and th cells in document order, row after row: with three cells in the first row,
  // index 3 is the first cell of the second row.
  std::vector<THtmlBlock*> Cellules()
  {
    std::vector<THtmlBlock*> r;
    for (THtmlContent* n : D.FlatChildNodes())
      if (THtmlDocument::TestBlockType(n, Blocs({hbTd, hbTh}))) r.push_back(static_cast<THtmlBlock*>(n));
    return r;
  }
  // Converts a length written in the markup to canvas pixels, cutting off the fraction.
  int R(int APixels) const { return static_cast<int>(std::trunc(APixels * D.CnvsFontRatio())); }
  THtmlDocument D;
  TBitmap Bitmap;
  TypeDrawErrors Erreurs = 0;
};

std::string LigneTable(const std::vector<std::string>& ACellules)
{
  std::string r = "<tr>";
  for (const auto& c : ACellules) r += c;
  return r + "</tr>";
}
}  // namespace

TEST(TablesHTML, Matrice)
{
  {
    PageTable p("<table>" + LigneTable({"<td>a</td>", "<td>b</td>"}) + LigneTable({"<td>c</td>", "<td>d</td>", "<td>e</td>"}) + "</table>");
    p.Dessiner(Rect(0, 0, 400, 300), DrawOpt(doCalcSize));
    EXPECT_EQ(p.TM().MaxCols(), 3);
    EXPECT_EQ(p.TM().Cells()[0].size(), 2u);  // the short row is empty in the third column
  }
  {
    // colspan 3 on the second of three cells is cut to 2; a span cut to 1 disappears.
    PageTable p("<table>" + LigneTable({"<td>a</td>", "<td colspan=\"3\">b</td>", "<td colspan=\"2\">c</td>"}) +
                LigneTable({"<td>d</td>", "<td>e</td>", "<td>f</td>"}) + "</table>");
    p.Dessiner(Rect(0, 0, 400, 300), DrawOpt(doCalcSize));
    // The second row sets three columns. The cell at index 1 has room for two of the three it asks
    // for; the one at index 2 has room for one, which reads back as 0.
    const auto c = p.Cellules();
    EXPECT_EQ(c[1]->ColSpan(), 2);
    EXPECT_EQ(c[2]->ColSpan(), 0);
  }
  {
    // A column only a span covers is removed, and the span shrinks with it.
    PageTable p("<table>" + LigneTable({"<td colspan=\"3\">a</td>"}) + LigneTable({"<td>b</td>", "<td>c</td>"}) + "</table>");
    p.Dessiner(Rect(0, 0, 400, 300), DrawOpt(doCalcSize));
    EXPECT_EQ(p.TM().MaxCols(), 2);
    EXPECT_EQ(p.Cellules()[0]->ColSpan(), 2);
  }
  {
    PageTable p("<table>" +
                LigneTable({"<td style=\"width: 60%\">a</td>", "<td style=\"width: 60%\">b</td>", "<td style=\"width: 30%\">c</td>"}) +
                "</table>");
    p.Dessiner(Rect(0, 0, 400, 300), DrawOpt(doCalcSize));
    // The widths add up to 150, so each is scaled by 100/150: 60 becomes 40 and 30 becomes 20.
    EXPECT_EQ(p.TM().ColPerCentWidths(), (std::vector<std::int32_t>{40, 40, 20}));
  }
}

TEST(TablesHTML, DispositionsEtLargeurs)
{
  const std::string lignes = LigneTable({"<td>un</td>", "<td>deux trois</td>"});
  struct Cas
  {
    std::string Html;
    int Largeur;
    TTableManager::TypeTableLayout Attendu;
  };
  // The same row gets three layouts: its natural width where there is room, stretched when the
  // table asks for the full width, and squeezed when only 50 pixels are available.
  const Cas cas[] = {
      {"<table>" + lignes + "</table>", 400, TTableManager::tlFixed},
      {"<table style=\"width: 100%\">" + lignes + "</table>", 400, TTableManager::tlExpanded},
      {"<table>" + lignes + "</table>", 50, TTableManager::tlCollapsed},
  };
  for (const Cas& k : cas)
  {
    SCOPED_TRACE(k.Html + " " + std::to_string(k.Largeur));
    PageTable p(k.Html);
    p.Dessiner(Rect(0, 0, k.Largeur, 300));
    EXPECT_EQ(p.TM().Layout(), k.Attendu);
    if (k.Attendu == TTableManager::tlExpanded)
    {
      EXPECT_EQ(p.TM().WidthFinal(), p.Table()->Rects()[0].Width());
    }
    if (k.Attendu != TTableManager::tlFixed)
    {
      EXPECT_LE(p.Table()->Rects()[0].Right, k.Largeur);
    }
  }
  // Equal natural widths shrink by the same factor.
  PageTable p("<table>" + LigneTable({"<td>MMMMMMMM</td>", "<td>MMMMMMMM</td>", "<td>MMMMMMMM</td>"}) + "</table>");
  // Three columns of eight wide letters need more than 120 pixels, which forces the collapsed
  // layout.
  p.Dessiner(Rect(0, 0, 120, 300));
  const auto& w = p.TM().ColWidths();
  EXPECT_EQ(p.TM().Layout(), TTableManager::tlCollapsed);
  EXPECT_EQ(w[0], w[1]);
  EXPECT_EQ(w[1], w[2]);
}

TEST(TablesHTML, CentrageHauteursEtRectangleTropEtroit)
{
  PageTable p("<table>" + LigneTable({"<td>a<br>b<br>c</td>", "<td>x</td>"}) + "<tr style=\"height: 80px\"><td>y</td></tr></table>");
  p.Dessiner(Rect(0, 0, 400, 300));
  const auto c = p.Cellules();
  // The short cell's text is half the spare height lower than its content box's top.
  const auto& ligne = p.TM().Cells()[0];
  // FinalSize is the cell's size in its row and OrigSize what its content needs. The three-line
  // neighbour sets the row height, and half of the difference goes above the single line.
  const int ecart = (ligne[1].FinalSize.cy - ligne[1].OrigSize.cy) / 2;
  // With no spare height the position check below would pass without proving that the text is
  // centred.
  ASSERT_GT(ecart, 0);
  THtmlContent* x = c[1]->ChildNodes()[0].get();
  EXPECT_EQ(x->Rects()[0].Top, c[1]->Rects()[1].Top + ecart);
  // The tr's height raises its row.
  EXPECT_EQ(p.TM().RowHeights()[1], p.R(80));

  // Narrower than one spacing per column: nothing laid out.
  PageTable etroit("<table>" + LigneTable({"<td>a</td>", "<td>b</td>", "<td>c</td>"}) + "</table>");
  etroit.Dessiner(Rect(0, 0, 8, 300));
  // Eight pixels for three columns ends in the not-finished bit, and the cells keep no rectangles,
  // so nothing can be hit or painted there.
  EXPECT_TRUE(etroit.Erreurs & (1u << deNotFinished));
  for (THtmlBlock* b : etroit.Cellules()) EXPECT_TRUE(b->Rects().empty());
}

TEST(TablesHTML, PasMesureeDeNouveauALaMemeLargeur)
{
  PageTable p("<table border=\"1\">" + LigneTable({"<td>a</td>", "<td>b</td>"}) + "</table>");
  p.Dessiner(Rect(0, 0, 300, 200), DrawOpt(doCalcSize));
  // NombreCalculs counts measuring passes. The calculation pass does the measuring, the two paints
  // at width 300 reuse it, and only the change to 250 measures again.
  EXPECT_EQ(p.TM().NombreCalculs(), 1);
  p.Dessiner(Rect(0, 0, 300, 200));
  p.Dessiner(Rect(0, 0, 300, 200));
  EXPECT_EQ(p.TM().NombreCalculs(), 1);
  p.Dessiner(Rect(0, 0, 250, 200));
  EXPECT_EQ(p.TM().NombreCalculs(), 2);
}
