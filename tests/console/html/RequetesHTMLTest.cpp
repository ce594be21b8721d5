#include <gtest/gtest.h>

#include <cmath>

#include "console/html/KVDrawHTML.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
struct DocumentPeint
{
  explicit DocumentPeint(const std::string& AHtml, int ALargeur = 300, int AHauteur = 300) : Bitmap(ALargeur, AHauteur)
  {
    D.SetHTMLString(AHtml);
    D.SetDefaultFont("Arial", 10, 0);
  }
  TRect Dessiner(const TRect& ARect, TypeDrawOptions AOptions = 0) { return D.Draw(Bitmap.Canvas(), ARect, AOptions, Erreurs); }
  bool PasFini() const { return (Erreurs & (1u << deNotFinished)) != 0; }
  THtmlContent* Noeud(std::size_t ARang) { return D.FlatChildNodes().at(ARang); }
  // The texts of the text nodes under ANode in document order, highlighted ones in brackets.
  static std::string Morceaux(THtmlContent* ANode)
  {
    std::string r;
    for (auto& e : ANode->ChildNodes())
    {
      auto* i = dynamic_cast<THtmlInLine*>(e.get());
      if (i && i->InLineType() == hiText) r += "|" + i->ClearText();
      else if (i && i->InternalUse()) r += "|[" + THtmlDocument::GetNodeText(i) + "]";
      else r += Morceaux(e.get());
    }
    return r;
  }
  THtmlDocument D;
  TBitmap Bitmap;
  TypeDrawErrors Erreurs = 0;
};

TPoint Centre(const TRect& R) { return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }
}  // namespace

TEST(RequetesHTML, TestsDePoint)
{
  DocumentPeint p("<p style=\"margin-left: 40px\">un texte <input type=\"checkbox\"> suite</p>");
  THtmlContent* n = nullptr;
  // After a calculation pass only, nothing is recorded.
  p.Dessiner(Rect(0, 0, 300, 200), DrawOpt(doCalcSize));
  EXPECT_FALSE(p.D.HitTest(10, 10, n));
  p.Dessiner(Rect(0, 0, 300, 200));
  auto* coche = dynamic_cast<THtmlInLine*>(p.Noeud(2));
  ASSERT_EQ(coche->InputType(), iaCheckbox);
  ASSERT_FALSE(coche->Rects().empty());
  // The check box lies on the text line and wins.
  ASSERT_TRUE(p.D.HitTest(Centre(coche->Rects()[0]).X, Centre(coche->Rects()[0]).Y, n));
  EXPECT_EQ(n, coche);
  // The paragraph's margin gives the paragraph; below every node, the document.
  THtmlContent* para = p.Noeud(0);
  ASSERT_TRUE(p.D.HitTest(10, para->Rects()[1].Top + 2, n));
  EXPECT_EQ(n, para);
  ASSERT_TRUE(p.D.HitTest(150, para->Rects()[0].Bottom + 1, n));
  EXPECT_EQ(n, &p.D);
  EXPECT_FALSE(p.D.HitTest(299, 299, n));
  THtmlBlock* b = nullptr;
  EXPECT_TRUE(p.D.HitTestBlock(10, para->Rects()[1].Top + 2, Blocs({hbP}), b));
  EXPECT_EQ(b, para);
  std::vector<THtmlBlock*> blocs;
  std::vector<THtmlInLine*> inlines;
  p.D.GetContentsAt(Centre(coche->Rects()[0]), blocs, inlines);
  EXPECT_EQ(blocs, std::vector<THtmlBlock*>{static_cast<THtmlBlock*>(para)});
  EXPECT_NE(std::find(inlines.begin(), inlines.end(), coche), inlines.end());
}

TEST(RequetesHTML, LienParentEtTexte)
{
  DocumentPeint p("<p><a href=\"x\">un <b>lien</b></a> et du texte</p>");
  p.D.PrepareDocument();
  THtmlContent* lien = p.Noeud(1);
  EXPECT_EQ(THtmlDocument::GetAHrefParent(p.Noeud(4)), lien);  // text inside b inside a
  EXPECT_EQ(THtmlDocument::GetAHrefParent(p.Noeud(5)), nullptr);  // text directly in p
  EXPECT_EQ(THtmlDocument::GetNodeText(p.Noeud(0)), "un lien et du texte");
}

TEST(RequetesHTML, RechercheDeMots)
{
  struct Cas
  {
    const char* Texte;
    const char* Mot;
    TypeSearchSensitives Sens;
    const char* Attendu;
  };
  const Cas cas[] = {
      {"un été, un ÉTÉ", "ete", 0, "|un |[été]|, un |[ÉTÉ]|"},
      {"un été, un ÉTÉ", "été", ssCaseSensitive, "|un |[été]|, un ÉTÉ"},
      {"un été, un ÉTÉ", "ete", ssCaseSensitive, "|un |[été]|, un ÉTÉ"},
      {"un été, un ÉTÉ", "ete", ssDiacriticsSensitive, "|un été, un ÉTÉ"},
      {"la Straße est là", "strasse", 0, "|la |[Straße]| est là"},
      {"été", "ETE", 0, "|[été]|"},
  };
  for (const Cas& k : cas)
  {
    SCOPED_TRACE(k.Mot);
    DocumentPeint p(std::string("<p>") + k.Texte + "</p>");
    p.D.PrepareDocument();
    const auto r = p.D.SearchWords({k.Mot}, k.Sens);
    EXPECT_EQ(DocumentPeint::Morceaux(&p.D), k.Attendu);
    EXPECT_EQ(p.D.WordsSelected(), !r.empty());
  }
  // The highlights are painted: the found word on the highlight colour.
  DocumentPeint p("<p>un été</p>");
  const auto r = p.D.SearchWords({"ete"}, 0);
  ASSERT_EQ(r.size(), 1u);
  p.Dessiner(Rect(0, 0, 300, 100));
  ASSERT_FALSE(r[0]->Rects().empty());
  const TRect m = r[0]->Rects()[0];
  EXPECT_EQ(p.Bitmap.Pixel(m.Left + 1, m.Top + 1), ColorToRGB(clHighlight));
}

TEST(RequetesHTML, Pages)
{
  std::string lignes;
  for (int i = 0; i < 40; ++i) lignes += "ligne " + std::to_string(i) + "<br>";
  DocumentPeint p(lignes, 300, 1000);
  p.D.SetLineSpacing(TypeLineSpacing::lsMemo);
  const TRect tout = p.Dessiner(Rect(0, 0, 300, 1000), DrawOpt(doCalcSize));
  ASSERT_GT(tout.Height(), 250);
  p.D.SetPageSize(100);
  p.Dessiner(Rect(0, 0, 300, 1000), DrawOpt(doCalcSize) | DrawOpt(doMultiPages));
  const auto coupes = p.D.SuggestedCuts();
  ASSERT_GE(coupes.size(), 2u);
  // The first cut is the top of the first line that ends more than 100 below the top (the
  // margin's), each next one at the top of the first line ending more than 100 below the
  // previous cut: every page holds at most 100 pixels and one more line would not fit.
  const int marge = static_cast<int>(std::trunc(3 * p.D.CnvsFontRatio()));
  EXPECT_LE(coupes[0] - marge, 100);
  for (std::size_t i = 1; i < coupes.size(); ++i)
  {
    EXPECT_LE(coupes[i] - coupes[i - 1], 100);
    EXPECT_GT(coupes[i] - coupes[i - 1], 80);
  }

  // Page 2 starts with the line that was cut on page 1 at its top.
  p.D.SetPagesHeights(std::vector<std::int32_t>(coupes.size() + 1, 100));
  TBitmap page1(300, 120), page2(300, 120);
  TypeDrawErrors e = 0;
  p.D.Draw(page1.Canvas(), Rect(0, 0, 300, 120), DrawOpt(doMultiPages), e);
  EXPECT_TRUE(e & (1u << deNotFinished));
  EXPECT_EQ(p.D.PageIndex(), 1);
  p.D.Draw(page2.Canvas(), Rect(0, 0, 300, 120), DrawOpt(doMultiPages), e);
  // The first text node painted on page 2 starts at the top of the page.
  int premier = 1 << 30;
  for (THtmlContent* n : p.D.FlatChildNodes())
    for (const TRect& r : n->Rects())
      if (r.Top >= 0 && THtmlDocument::TestInLineType(n, Inlines({hiText}))) premier = std::min(premier, r.Top);
  EXPECT_EQ(premier, marge);
  // A draw without pages forgets the page state.
  p.D.Draw(page1.Canvas(), Rect(0, 0, 300, 120), 0, e);
  EXPECT_EQ(p.D.PageIndex(), 0);
  EXPECT_TRUE(p.D.PagesHeights().empty());
}

TEST(RequetesHTML, ErreursDePages)
{
  DocumentPeint p("a<br>b<br>c<br>d");
  TypeDrawErrors e = 0;
  // No page heights.
  try
  {
    p.D.Draw(p.Bitmap.Canvas(), Rect(0, 0, 300, 300), DrawOpt(doMultiPages), e);
    ADD_FAILURE();
  }
  catch (const EMultiPageException& x)
  {
    EXPECT_STREQ(x.what(), "Il faut d'abord faire appel à GetPagesHeights avant d'utiliser le mode multi-pages");
  }
  // One page height for more pages: the second page has no height.
  p.D.SetPagesHeights({10});
  p.D.Draw(p.Bitmap.Canvas(), Rect(0, 0, 300, 300), DrawOpt(doMultiPages), e);
  EXPECT_TRUE(e & (1u << deNotFinished));
  p.D.Draw(p.Bitmap.Canvas(), Rect(0, 0, 300, 300), DrawOpt(doMultiPages), e);
  EXPECT_TRUE(e & (1u << deNotFinished));  // "Index page incorrect !" ends that draw
  // Pages adding up to 65535 pixels.
  std::string long_;
  for (int i = 0; i < 6000; ++i) long_ += "ligne<br>";
  DocumentPeint q(long_);
  q.D.SetPagesHeights(std::vector<std::int32_t>(10, 30000));
  // Each page's rectangle is as high as the page (drawn past the small bitmap's edge).
  const TRect page = Rect(0, 0, 300, 30010);
  q.D.Draw(q.Bitmap.Canvas(), page, DrawOpt(doMultiPages), e);
  q.D.Draw(q.Bitmap.Canvas(), page, DrawOpt(doMultiPages), e);
  try
  {
    for (int i = 0; i < 3; ++i) q.D.Draw(q.Bitmap.Canvas(), page, DrawOpt(doMultiPages), e);
    ADD_FAILURE();
  }
  catch (const EContentException& x)
  {
    EXPECT_STREQ(x.what(), "Dépassement de taille lors de l'impression !");
  }
}
