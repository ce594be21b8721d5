/*
 * Checks the measures and border painting of HTML nodes without running a whole layout. Page
 * parses a snippet, prepares it and gives the document a canvas on a white bitmap. The tests then
 * pick nodes by rank, set rectangles by hand with DefinirRects where painting or zones need them,
 * call single measuring or drawing methods, and compare numbers or read pixels back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QImage>

#include "console/html/KVDrawHTML.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// A parsed document whose first node is measured and painted on a white offscreen page.
struct Page
{
  explicit Page(const std::string& AHtml, float AZoom = 1.0f) : Bitmap(200, 120)
  {
    D.SetHTMLString(AHtml);
    D.PrepareDocument();
    D.SetZoomFactor(AZoom);
    Bitmap.Canvas().Brush().Color = clWhite;
    Bitmap.Canvas().FillRect(Rect(0, 0, 200, 120));
    D.SetCanvas(&Bitmap.Canvas());
    D.SetIsDrawing(true);
  }
  // The rank follows document order and counts text nodes: with three divs holding one text each,
  // the divs are 0, 2 and 4. at() throws past the end.
  THtmlContent* Noeud(std::size_t ARang) { return D.FlatChildNodes().at(ARang); }
  // Truncates each length, and the zoom is not part of the ratio. At a ratio of 1.25, R(3) is 3,
  // so a zoom of 2 gives 2 * R(3) = 6, where R(6) would give 7.
  int R(int APixels) const { return static_cast<int>(std::trunc(APixels * D.CnvsFontRatio())); }
  std::uint32_t Px(int AX, int AY) { return Bitmap.Image().pixel(AX, AY) & 0xFFFFFF; }
  // Pixels of AColor (0xRRGGBB) on row AY between AX1 and AX2 (excluded).
  int SurLigne(int AY, int AX1, int AX2, std::uint32_t AColor)
  {
    int n = 0;
    for (int x = AX1; x < AX2; ++x) n += Px(x, AY) == AColor;
    return n;
  }
  int SurColonne(int AX, int AY1, int AY2, std::uint32_t AColor)
  {
    int n = 0;
    for (int y = AY1; y < AY2; ++y) n += Px(AX, y) == AColor;
    return n;
  }
  THtmlDocument D;
  TBitmap Bitmap;
};

constexpr std::uint32_t NOIR = 0x000000, ROUGE = 0xFF0000, BLEU = 0x0000FF, BLANC = 0xFFFFFF;
// Right and bottom are excluded: the last column is 139 and the last row 89.
const TRect BOITE = Rect(40, 30, 140, 90);
}  // namespace

TEST(MesuresHTML, TaillesEtZoom)
{
  Page p("<div style=\"border: 3px solid black; padding-top: 3px; padding-left: 3px; margin-left: 10%; "
         "margin-top: 10%\">x</div>",
         2.0f);
  THtmlContent* div = p.Noeud(0);
  EXPECT_EQ(div->BorderWidth(), 2 * p.R(3));
  EXPECT_EQ(div->PaddingTop(), p.R(3));       // vertical paddings are not zoomed
  EXPECT_EQ(div->PaddingLeft(0), 2 * p.R(3));
  EXPECT_EQ(div->MarginLeft(300), 30);
  EXPECT_EQ(div->MarginTop(), 0);            // no percentages at the top
  EXPECT_EQ(div->LostBottom(), 2 * p.R(3));

  Page l("<div style=\"width: 500px\">a</div><div style=\"width: 50%\">b</div><div>c</div>");
  const TRect r = Rect(0, 0, 300, 100);
  // The 500px are cut to the 300 available, and 50% of 300 gives 150. Without any size, the flag
  // decides between the whole rectangle and zero.
  EXPECT_EQ(l.Noeud(0)->CalcSize(r, false).cx, 300);
  EXPECT_EQ(l.Noeud(2)->CalcSize(r, false).cx, 150);
  EXPECT_EQ(l.Noeud(4)->CalcSize(r, true), (TSize{300, 100}));
  EXPECT_EQ(l.Noeud(4)->CalcSize(r, false), (TSize{0, 0}));

  Page h("<div style=\"height: 200px\"><p style=\"height: 50%\">x</p></div>");
  THtmlContent* para = h.Noeud(1);
  para->InheritAttributes();
  // The percentage is taken from the parent's 200 pixels, not the rectangle's 400: at a ratio of 1
  // that is 100 and not 200.
  EXPECT_EQ(para->CalcSize(Rect(0, 0, 300, 400), false).cy, h.R(200) / 2);
}

TEST(MesuresHTML, RectangleDeContenuEtHauteurDeLigne)
{
  Page p("<div style=\"margin: 5px; padding: 2px; border: 1px solid red; line-height: 150%\"><b>x</b></div>");
  THtmlContent* div = p.Noeud(0);
  const int m = p.R(5), pa = p.R(2), b = p.R(1);
  TRect c = div->ContentRect(Rect(0, 0, 300, 100), TPoint{0, 10});
  // Margin, padding and border are truncated separately, then added. At a ratio of 1 they make 5 +
  // 2 + 1 = 8: left 8, top 18 with the starting 10, right 292. The bottom stays that of the
  // rectangle.
  EXPECT_EQ(c.Left, m + pa + b);
  EXPECT_EQ(c.Top, m + 10 + pa + b);
  EXPECT_EQ(c.Right, 300 - m - pa - b);
  EXPECT_EQ(c.Bottom, 100);
  // 150% of 20 is 30, and the 4 is not added; without a line height the result is 20 + 4.
  EXPECT_EQ(p.Noeud(1)->LineHeight(20, 4), 30);  // the enclosing block decides
  Page s("<p>x</p>");
  EXPECT_EQ(s.Noeud(0)->LineHeight(20, 4), 24);
}

TEST(MesuresHTML, BordureZoomee)
{
  Page p("<div style=\"border: 3px solid black\">x</div>", 2.0f);
  p.Noeud(0)->DefinirRects({Rect(0, 0, 200, 120), BOITE});
  TPoint pos;
  std::int32_t maxX = 0;
  EXPECT_TRUE(p.Noeud(0)->FinishDraw(pos, maxX));
  // Counting starts at the box's left edge, so the whole zoomed thickness has to lie inside the
  // box.
  EXPECT_EQ(p.SurLigne(60, 30, 60, NOIR), 2 * p.R(3));
  EXPECT_EQ(p.Px(90, 60), BLANC);
}

TEST(MesuresHTML, BorduresUniformesEtParCote)
{
  Page u("<div style=\"border: 1px solid red\">x</div>");
  u.Noeud(0)->DefinirRects({Rect(0, 0, 200, 120), BOITE});
  u.Noeud(0)->DrawBorders();
  EXPECT_EQ(u.Px(BOITE.Left, 60), ROUGE);
  EXPECT_EQ(u.Px(BOITE.Right - 1, 60), ROUGE);
  EXPECT_EQ(u.Px(90, BOITE.Top), ROUGE);
  EXPECT_EQ(u.Px(90, BOITE.Bottom - 1), ROUGE);

  Page g("<div style=\"border-left: 2px solid red\">x</div>");
  g.Noeud(0)->DefinirRects({Rect(0, 0, 200, 120), BOITE});
  g.Noeud(0)->DrawBorders();
  EXPECT_GT(g.SurColonne(BOITE.Left, BOITE.Top + 5, BOITE.Bottom - 5, ROUGE), 40);
  // Starts 5 pixels in, so that the left border's own pixels are not counted.
  EXPECT_EQ(g.SurLigne(BOITE.Top, BOITE.Left + 5, BOITE.Right, ROUGE), 0);
  EXPECT_EQ(g.SurColonne(BOITE.Right - 1, BOITE.Top + 5, BOITE.Bottom - 5, ROUGE), 0);

  Page a("<div style=\"border: 2px solid red; border-radius: 8px\">x</div>");
  a.Noeud(0)->DefinirRects({Rect(0, 0, 200, 120), BOITE});
  a.Noeud(0)->DrawBorders();
  EXPECT_EQ(a.Px(BOITE.Left, BOITE.Top), BLANC);  // rounded corner
  EXPECT_GT(a.SurColonne(BOITE.Left, 55, 65, ROUGE), 5);
}

TEST(MesuresHTML, ContourHorsDeLaBordure)
{
  Page p("<div style=\"border: 1px solid red; outline: 4px solid blue\">x</div>");
  p.Noeud(0)->DefinirRects({Rect(0, 0, 200, 120), BOITE});
  p.Noeud(0)->DrawBorders();
  // The outline's line runs half its width (2 pixels at 96 DPI) outside the border rectangle.
  const int w = p.R(4);
  // At a ratio of 1, w is 4: column 28 is in the outline, 24 is beyond it, and 33 is already past
  // the 1 pixel border.
  EXPECT_EQ(p.Px(BOITE.Left - w / 2, 60), BLEU);
  EXPECT_EQ(p.Px(BOITE.Left - w - 2, 60), BLANC);
  EXPECT_EQ(p.Px(BOITE.Left + 3, 60), BLANC);
}

TEST(MesuresHTML, BorduresDesInlines)
{
  Page p("<b style=\"border: 1px solid red\">x</b><span style=\"border: 1px solid red\">y</span>");
  EXPECT_FALSE(p.Noeud(0)->HasBorders());  // a style on a b is not read, and a b has no border
  EXPECT_TRUE(p.Noeud(2)->HasBorders());
  THtmlContent* texte = p.Noeud(3);
  // The rectangle goes to the text alone; the span derives its border from what it contains, grown
  // by f. At a ratio of 1, f is 1 / 2 + 1 = 1, which gives 49, 39, 81, 56.
  texte->DefinirRects({Rect(50, 40, 80, 55)});
  std::vector<TRect> rects;
  ASSERT_TRUE(p.Noeud(2)->GetBorderRects(rects));
  const int f = p.Noeud(2)->BorderWidth() / 2 + 1;
  EXPECT_EQ(rects.at(0), Rect(50 - f, 40 - f, 80 + f, 55 + f));
  TPoint pos{10, 0};
  std::int32_t maxX = 0;
  EXPECT_TRUE(p.Noeud(2)->FinishDraw(pos, maxX));
  EXPECT_EQ(pos.X, 12);
  EXPECT_EQ(maxX, 12);
  EXPECT_EQ(p.Px(50 - f, 47), ROUGE);
}

TEST(MesuresHTML, FieldsetCoupeSousSaLegende)
{
  Page p("<fieldset><legend>Titre</legend>x</fieldset>");
  THtmlContent* fs = p.Noeud(0);
  THtmlContent* legende = p.Noeud(1);
  fs->DefinirRects({Rect(0, 0, 200, 120), BOITE});
  legende->DefinirRects({Rect(60, 22, 100, 38)});  // centre at 30, on the frame's top
  fs->DrawBorders();
  const int y = 22 + 16 / 2 - 1;
  const std::uint32_t trait = static_cast<std::uint32_t>(ColorToRGB(fs->BorderColors()[bTop]));
  // TColor keeps red in the low byte, the image pixels in the high one: 0x112233 becomes 0x332211.
  const std::uint32_t t = ((trait & 0xFF) << 16) | (trait & 0xFF00) | ((trait >> 16) & 0xFF);
  // The ranges stay 2 pixels away from the legend's edges, 60 and 100, so the exact ends of the
  // gap are left free.
  EXPECT_GT(p.SurLigne(y, BOITE.Left + 1, 58, t), 10);   // left of the legend
  EXPECT_EQ(p.SurLigne(y, 62, 98, t), 0);                 // broken under it
  EXPECT_GT(p.SurLigne(y, 102, BOITE.Right - 1, t), 30);  // right of it
  EXPECT_GT(p.SurColonne(BOITE.Left, y + 2, BOITE.Bottom - 1, t), 40);

  Page s("<fieldset>x</fieldset>");
  s.Noeud(0)->DefinirRects({Rect(0, 0, 200, 120), BOITE});
  s.Noeud(0)->DrawBorders();
  EXPECT_GT(s.SurLigne(BOITE.Top, BOITE.Left, BOITE.Right, t), 90);
}

TEST(MesuresHTML, Lignes)
{
  Page p("<p style=\"text-align: justify\">a b c</p><p style=\"text-align: center\">d</p>");
  auto* j = dynamic_cast<THtmlBlock*>(p.Noeud(0));
  auto* c = dynamic_cast<THtmlBlock*>(p.Noeud(2));
  p.D.SetIsDrawing(false);
  for (THtmlBlock* b : {j, c}) b->ResetLinesInfo();
  j->SetWordsCount(3);
  // The point's X is the width already used. Here 107 free pixels over two gaps give 53 each,
  // remainder 1; the centred line below has 100 - 40 = 60 free, and half of it is its offset.
  j->AddLineInfo(nullptr, Rect(0, 0, 107, 50), TPoint{0, 0});
  c->SetWordsCount(1);
  c->AddLineInfo(nullptr, Rect(0, 0, 100, 50), TPoint{40, 0});
  EXPECT_EQ(j->LinesInfo()->at(0).WordSpacingX, 53);
  EXPECT_EQ(j->LinesInfo()->at(0).LineModulo, 1);
  EXPECT_EQ(c->NextLineInfo().LineOffsetX, 30);
  EXPECT_EQ(c->NextLineInfo().LineOffsetX, 0);  // no line left
  EXPECT_TRUE(j->NeedsLineInfo());
}

TEST(MesuresHTML, ZoneDUnNoeud)
{
  Page p("<span><b>x</b><i>y</i></span>");
  p.Noeud(1)->DefinirRects({Rect(10, 10, 20, 20)});
  p.Noeud(3)->DefinirRects({Rect(30, 5, 40, 15)});
  // The span has no rectangle of its own and takes the union of its descendants': smallest left
  // and top, largest right and bottom. A node with none at all gives an empty rectangle.
  EXPECT_EQ(p.Noeud(0)->ZoneRect(), Rect(10, 5, 40, 20));
  EXPECT_EQ(p.Noeud(4)->ZoneRect(), TRect{});
}
