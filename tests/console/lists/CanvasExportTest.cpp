// The export canvas on its own: what it records by mode, the switch to HTML, the extent
// of overlapping drawings, pictures through Draw and StretchDraw; and the canvas
// without a device it stands on.
#include <gtest/gtest.h>

#include <QImage>

#include "console/lists/grid/KVCanvasExport.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "platform/gui/Graphiques.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// An export canvas over a small image; texts measure 10 per character, "0" 13 high.
struct TExportEssai
{
  // Each of these three members is built from the one before it, so their order counts: moved up,
  // Source or E would take an object not yet constructed.
  QImage Support{10, 10, QImage::Format_ARGB32};
  TCanvas Source{&Support};
  TCanvasExportCSV E{Source, 4, 2};
  explicit TExportEssai(TModeExport AMode)
  {
    E.SetModeExport(AMode);
    // A fixed measure keeps the expected widths independent of installed fonts: "trois" gives 5 x
    // 10 = 50. size() counts bytes, so test texts stay in ASCII.
    E.SetTextExtentProc([](const TFont&, const std::string& ATexte) {
      return TSize{static_cast<std::int32_t>(ATexte.size()) * 10, 13};
    });
    E.Reinitialiser();
  }
};

TEST(CanvasExport, TextesJointsEnCSV)
{
  TExportEssai t(meCSV);
  // Blanks around a text are dropped and a text with nothing else adds no separator, so these
  // calls and the DrawText below leave "un" and "deux" joined by one space.
  t.E.TextOut(0, 0, "  un ");
  t.E.TextOut(5, 0, "\t");
  t.E.TextOut(5, 0, "");
  TRect r{3, 4, 50, 20};
  t.E.DrawText("deux ", r, DT_SINGLELINE);
  EXPECT_EQ(t.E.Textes(), "un deux");
  EXPECT_EQ(t.E.TexteCellule(), "un deux");
  EXPECT_TRUE(t.E.RectEnregistre().IsEmpty()) << "rien de mesuré en CSV";
  t.E.Reinitialiser();
  EXPECT_EQ(t.E.Textes(), "");
}

TEST(CanvasExport, AideEnHtmlApresAjouterHtml)
{
  TExportEssai t(meHint);
  t.E.TextOut(0, 0, "a<b");
  // Copied before the switch to HTML to show that measuring stops there: the text drawn later at x
  // = 100 would otherwise stretch the rectangle to 130.
  const TRect mesure = t.E.RectEnregistre();
  EXPECT_EQ(mesure.Width(), 30);
  t.E.AjouterHtml("<i>x</i>");
  // The plain text already recorded is escaped at the switch, the HTML fragment goes in as given,
  // and texts drawn afterwards are escaped as they arrive.
  EXPECT_EQ(t.E.Textes(), "a&lt;b <i>x</i>") << "le texte d'avant échappé une fois";
  t.E.TextOut(100, 0, "c<d");
  EXPECT_EQ(t.E.Textes(), "a&lt;b <i>x</i> c&lt;d");
  EXPECT_EQ(t.E.RectEnregistre(), mesure) << "plus mesuré après le passage en HTML";
  EXPECT_TRUE(t.E.EncodeHtml());
  // 30 is the width measured for "a<b" before the switch, 3 x 10; neither the fragment nor "c<d"
  // adds to it.
  EXPECT_EQ(t.E.TexteCellule(), MakeKovalinHtml("a&lt;b <i>x</i> c&lt;d", 30));

  TExportEssai vide(meHint);
  vide.E.AjouterHtml("<b>y</b>");
  // The separating space is put before the fragment even when no text precedes it.
  EXPECT_EQ(vide.E.Textes(), " <b>y</b>");
  TExportEssai csv(meCSV);
  csv.E.AjouterHtml("<b>y</b>");
  EXPECT_EQ(csv.E.Textes(), "") << "HTML seulement pour l'aide";
}

TEST(CanvasExport, LargeurNecessaire)
{
  struct Cas
  {
    const char* Nom;
    TPoint Premier, Second;
    // The needed width runs from this edge: in the third case the drawings start at 10 in a cell
    // starting at 4, which adds 6.
    std::int32_t CelluleGauche;
    // Overlapping texts need the sum of their widths plus 13, the height the callback gives: 50 +
    // 20 + 13 = 83. Side by side, they need only their common extent, from 0 to 60 + 20 = 80.
    std::int32_t Attendu;
  };
  // "trois" 50 wide at x; "ab" 20 wide.
  const Cas cas[] = {
      {"l'un sur l'autre", {0, 0}, {0, 0}, 0, 50 + 20 + 13},
      {"côte à côte", {0, 0}, {60, 0}, 0, 80},
      {"décalés de la cellule", {10, 0}, {10, 0}, 4, 50 + 20 + 13 + 10 - 4},
  };
  for (const Cas& c : cas)
  {
    TExportEssai t(meCalcSize);
    t.E.SetCellRect(TRect{c.CelluleGauche, 0, 200, 20});
    t.E.TextOut(c.Premier.X, c.Premier.Y, "trois");
    t.E.TextOut(c.Second.X, c.Second.Y, "ab");
    EXPECT_EQ(t.E.LargeurNecessaire(), c.Attendu) << c.Nom;
  }
}

TEST(CanvasExport, DrawEtStretchDraw)
{
  TBitmap image(16, 16);
  for (const TModeExport mode : {meCalcSize, meHint, meCSV})
  {
    TExportEssai d(mode);
    d.E.Draw(0, 0, image);
    // The canvas hands back the caller's own image, not a copy, so the image is declared outside
    // the loop and outlives both canvases.
    EXPECT_EQ(d.E.Graphic(), &image);
    // A second canvas, since the extent left by Draw would otherwise mix with that of StretchDraw.
    TExportEssai s(mode);
    s.E.StretchDraw(TRect{0, 0, 10, 10}, image);
    EXPECT_EQ(s.E.Graphic(), &image);
    if (mode == meCSV)
    {
      EXPECT_TRUE(d.E.RectEnregistre().IsEmpty());
      continue;
    }
    EXPECT_EQ(d.E.LargeurNecessaire(), 16 + 2) << "avec l'espacement d'image";
    EXPECT_EQ(s.E.LargeurNecessaire(), 10) << "le rectangle donné seul";
  }
}

TEST(CanvasExport, CanvasSansSupport)
{
  // Measures as a bitmap at that density would, and draws nothing.
  for (const std::int32_t ppi : {96, 144})
  {
    TBitmap b(50, 20);
    b.SetPixelsPerInch(ppi);
    TCanvas sans(TSansSupport{ppi});
    EXPECT_FALSE(sans.AvecSupport());
    EXPECT_TRUE(b.Canvas().AvecSupport());
    EXPECT_EQ(sans.PixelsPerInch(), ppi);
    // Both canvases get the same font, so the extents compared below can differ only through the
    // way each one measures.
    for (TCanvas* c : {&sans, &b.Canvas()})
    {
      c->Font().SetName("Arial");
      c->Font().SetSize(9);
    }
    EXPECT_EQ(sans.TextExtent("Mesure 0"), b.Canvas().TextExtent("Mesure 0")) << ppi;
    sans.Brush().Color = RGB(0xFF, 0, 0);
    sans.FillRect(TRect{0, 0, 10, 10});
    sans.TextOut(0, 0, "rien");
    TRect r{0, 0, 40, 20};
    EXPECT_GT(sans.DrawText("rien", r, DT_SINGLELINE), 0);
  }
  // The export canvas copies its source's font and density.
  TBitmap b(10, 10);
  // Density and font are set before the export canvas is built, because it takes them at
  // construction.
  b.SetPixelsPerInch(144);
  b.Canvas().Font().SetSize(11);
  TCanvasExportCSV e(b.Canvas(), 4, 2);
  EXPECT_EQ(e.PixelsPerInch(), 144);
  EXPECT_EQ(e.Font().Size(), 11);
  EXPECT_EQ(e.TextExtent("Abc"), b.Canvas().TextExtent("Abc"));
}

}  // namespace
