#include <gtest/gtest.h>

#include <cmath>

#include <QBuffer>
#include <QImage>

#include "console/html/KVDrawHTML.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/OptionsKovalin.h"
#include "tests/console/ui/MetafichiersEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// A document laid out on a white offscreen page at the screen's DPI.
struct PageMiseEnPage
{
  explicit PageMiseEnPage(const std::string& AHtml, int ALargeur = 300, int AHauteur = 200)
      : Bitmap(ALargeur, AHauteur)
  {
    D.SetHTMLString(AHtml);
    D.SetDefaultFont("Arial", 10, 0);
    Bitmap.Canvas().Brush().Color = clWhite;
    Bitmap.Canvas().FillRect(Rect(0, 0, ALargeur, AHauteur));
  }
  TRect Dessiner(const TRect& ARect, TypeDrawOptions AOptions = 0)
  {
    return D.Draw(Bitmap.Canvas(), ARect, AOptions, Erreurs);
  }
  TRect Calculer(const TRect& ARect) { return Dessiner(ARect, DrawOpt(doCalcSize)); }
  bool PasFini() const { return (Erreurs & (1u << deNotFinished)) != 0; }
  THtmlInLine* Inline(std::size_t ARang) { return dynamic_cast<THtmlInLine*>(D.FlatChildNodes().at(ARang)); }
  THtmlContent* Noeud(std::size_t ARang) { return D.FlatChildNodes().at(ARang); }
  int R(int APixels) const { return static_cast<int>(std::trunc(APixels * D.CnvsFontRatio())); }
  std::uint32_t Px(int AX, int AY) { return Bitmap.Image().pixel(AX, AY) & 0xFFFFFF; }
  // Pixels darker than mid-grey in the rectangle (ink of black text).
  int Encre(const TRect& AR)
  {
    int n = 0;
    for (int y = std::max(AR.Top, 0); y < std::min(AR.Bottom, Bitmap.Height()); ++y)
      for (int x = std::max(AR.Left, 0); x < std::min(AR.Right, Bitmap.Width()); ++x) n += qGray(Bitmap.Image().pixel(x, y)) < 128;
    return n;
  }
  THtmlDocument D;
  TBitmap Bitmap;
  TypeDrawErrors Erreurs = 0;
};

int Marge(PageMiseEnPage& P) { return P.R(3); }

// A 40 × 20 red PNG as a data address.
std::string ImageRouge()
{
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray octets;
  QBuffer tampon(&octets);
  tampon.open(QIODevice::WriteOnly);
  image.save(&tampon, "PNG");
  return "data:image/png;base64," + octets.toBase64().toStdString();
}
}  // namespace

TEST(MiseEnPageHTML, DocumentVideEtRectangleNul)
{
  PageMiseEnPage p("");
  const TRect r = p.Dessiner(Rect(10, 20, 210, 120));
  EXPECT_EQ(r.Left, 10);
  EXPECT_EQ(r.Top, 20);
  EXPECT_EQ(r.Width(), 2 * Marge(p));
  EXPECT_EQ(r.Height(), 2 * Marge(p));
  EXPECT_FALSE(p.PasFini());

  PageMiseEnPage q("du texte");
  q.Dessiner(Rect(10, 20, 10, 120));
  EXPECT_TRUE(q.PasFini());
}

TEST(MiseEnPageHTML, CalculPuisPeintureDansUnRectangleTropBas)
{
  const std::string html = "un deux trois quatre cinq six sept huit neuf dix onze douze treize quatorze quinze";
  PageMiseEnPage p(html);
  const TRect haut = p.Calculer(Rect(0, 0, 120, 400));
  ASSERT_GT(haut.Height(), 60);
  // A calculation never runs out of height: the same height from a low rectangle.
  const TRect bas = p.Calculer(Rect(0, 0, 120, 40));
  EXPECT_EQ(bas.Height(), haut.Height());
  EXPECT_FALSE(p.PasFini());
  EXPECT_FALSE(p.D.DocumentLoaded());
  // Painting stops at the last whole line; nothing is inked below the rectangle.
  p.Dessiner(Rect(0, 0, 120, 40));
  EXPECT_TRUE(p.PasFini());
  EXPECT_TRUE(p.D.DocumentLoaded());
  EXPECT_EQ(p.Encre(Rect(0, 40, 120, 200)), 0);
  EXPECT_GT(p.Encre(Rect(0, 0, 120, 40)), 0);
  for (const TRect& m : p.Inline(0)->Rects()) EXPECT_LE(m.Bottom, 40);
  EXPECT_FALSE(p.D.FullyVisible());
}

TEST(MiseEnPageHTML, CoupuresDeMots)
{
  // The measured width of "a - " decides the cut: "b" goes to the next line.
  PageMiseEnPage mesure("a - ");
  const TRect largeur = mesure.Calculer(Rect(0, 0, 300, 100));
  PageMiseEnPage p("a - b");
  p.Dessiner(Rect(0, 0, largeur.Width() + p.R(1), 100), DrawOpt(doViewerMode));
  ASSERT_EQ(p.Inline(0)->TextArray().size(), 2u);
  EXPECT_EQ(p.Inline(0)->TextArray()[0], "a - ");
  EXPECT_EQ(p.Inline(0)->TextArray()[1], "b");
  EXPECT_EQ(p.Inline(0)->Rects()[1].Left, Marge(p));
  EXPECT_GT(p.Inline(0)->Rects()[1].Top, p.Inline(0)->Rects()[0].Top);

  // A word wider than the rectangle is cut at its edge; the next word takes a new line.
  PageMiseEnPage c("MMMMMMMMMMMMMMMMMMMM x");
  c.Dessiner(Rect(0, 0, 80, 100), DrawOpt(doViewerMode));
  ASSERT_EQ(c.Inline(0)->Rects().size(), 2u);
  EXPECT_LE(c.Inline(0)->Rects()[0].Right, 80 - Marge(c));
  EXPECT_FALSE(c.Inline(0)->FullyVisible());
  EXPECT_GT(c.Encre(Rect(0, 0, 80 - Marge(c), 30)), 0);
  EXPECT_EQ(c.Encre(Rect(80 - Marge(c), 0, 300, 100)), 0);
  EXPECT_EQ(c.Inline(0)->Rects()[1].Left, Marge(c));
}

TEST(MiseEnPageHTML, BlancsDeTeteEtPreformate)
{
  struct Cas
  {
    const char* Html;
    bool Decale;
  };
  for (const Cas& k : {Cas{"a<br>   b", false}, Cas{"<pre>a<br>   b</pre>", true}})
  {
    SCOPED_TRACE(k.Html);
    PageMiseEnPage p(k.Html);
    p.Dessiner(Rect(0, 0, 300, 100));
    THtmlContent* b = p.D.FlatChildNodes().back();
    ASSERT_FALSE(b->Rects().empty());
    EXPECT_EQ(b->Rects().back().Left > Marge(p), k.Decale);
  }
}

TEST(MiseEnPageHTML, JustificationEtLigneFinieParBr)
{
  const std::string mots = "aa bbb c dddd ee fff gg hhhh ii jjj kk llll mm nnn oo pppp qq";
  PageMiseEnPage p("<p style=\"text-align: justify\">" + mots + "<br>x y z</p>");
  const int droite = 160;
  p.Dessiner(Rect(0, 0, droite, 200), DrawOpt(doViewerMode));
  THtmlInLine* t = p.Inline(1);
  const auto& rs = t->Rects();
  ASSERT_GT(rs.size(), 6u);
  // The first line: words spread so that its last word ends at the content's right edge.
  std::vector<TRect> ligne;
  for (const TRect& r : rs)
    if (r.Top == rs[0].Top) ligne.push_back(r);
  ASSERT_GT(ligne.size(), 2u);
  std::vector<int> ecarts;
  for (std::size_t i = 1; i < ligne.size(); ++i) ecarts.push_back(ligne[i].Left - ligne[i - 1].Right);
  const int mini = *std::min_element(ecarts.begin(), ecarts.end());
  const int maxi = *std::max_element(ecarts.begin(), ecarts.end());
  EXPECT_LE(maxi - mini, 1) << "gaps share the free space";
  // Wider gaps come first.
  for (std::size_t i = 1; i < ecarts.size(); ++i)
    if (ecarts[i] == maxi) { EXPECT_EQ(ecarts[i - 1], maxi); }
  // The line before the br is not stretched: its gaps are single blanks.
  THtmlInLine* fin = p.Inline(3);
  ASSERT_EQ(fin->TextArray().size(), 3u);
  PageMiseEnPage plat("<p>" + mots + "<br>x y z</p>");
  plat.Dessiner(Rect(0, 0, droite, 200), DrawOpt(doViewerMode));
  EXPECT_EQ(plat.Inline(3)->Rects()[2].Left, fin->Rects()[2].Left);
  // The line ended by the br keeps single blanks: its last word where the plain text has it.
  ASSERT_EQ(plat.Inline(1)->Rects().size(), rs.size());
  EXPECT_NE(plat.Inline(1)->Rects()[ligne.size() - 1].Left, ligne.back().Left);  // the first line is stretched
  EXPECT_EQ(plat.Inline(1)->Rects().back().Left, rs.back().Left);
}

TEST(MiseEnPageHTML, RepeindreDonneLesMemesPixels)
{
  const std::string html = "<p style=\"text-align: center\">un texte centré <b>gras</b> et <font color=red>rouge</font> "
                           "qui passe à la ligne</p><ul><li>un</li><li>deux</li></ul>";
  PageMiseEnPage p(html);
  p.Dessiner(Rect(0, 0, 200, 200));
  const QImage premiere = p.Bitmap.Image().copy();
  p.Dessiner(Rect(0, 0, 200, 200));
  EXPECT_TRUE(premiere == p.Bitmap.Image());
  // The measured height is the painted one.
  const TRect calc = p.Calculer(Rect(0, 0, 200, 200));
  const TRect peint = p.Dessiner(Rect(0, 0, 200, 200));
  EXPECT_EQ(calc.Height(), peint.Height());
}

TEST(MiseEnPageHTML, InterlignesEtModeSombre)
{
  auto ecart = [](TypeLineSpacing AEspacement) {
    PageMiseEnPage p("a<br>b");
    p.D.SetLineSpacing(AEspacement);
    p.Dessiner(Rect(0, 0, 200, 100));
    return p.Inline(2)->Rects()[0].Top - p.Inline(0)->Rects()[0].Top;
  };
  PageMiseEnPage ref("x");
  ref.Dessiner(Rect(0, 0, 100, 40));  // the canvas ratio of this screen
  EXPECT_EQ(ecart(TypeLineSpacing::lsLarge) - ecart(TypeLineSpacing::lsMemo), ref.R(12));
  EXPECT_EQ(ecart(TypeLineSpacing::lsTiny) - ecart(TypeLineSpacing::lsMemo), ref.R(3));

  const bool avant = OptionsLibrairies.GestionThemesVCL.ModeSombre;
  OptionsLibrairies.GestionThemesVCL.ModeSombre = true;
  PageMiseEnPage s("<font color=black>MMMM</font>");
  s.Dessiner(Rect(0, 0, 100, 40));
  OptionsLibrairies.GestionThemesVCL.ModeSombre = avant;
  EXPECT_EQ(s.Px(1, 1), 0x000000u);
  int clairs = 0;
  for (int x = 0; x < 60; ++x)
    for (int y = 0; y < 30; ++y) clairs += qGray(s.Bitmap.Image().pixel(x, y)) > 192;
  EXPECT_GT(clairs, 20);
}

TEST(MiseEnPageHTML, Paragraphes)
{
  // The step between the two texts: one blank line between paragraphs, none in compact mode
  // or inside a list item.
  auto pas = [](const std::string& AHtml, TypeDrawOptions AOptions) {
    PageMiseEnPage p(AHtml);
    p.Dessiner(Rect(0, 0, 200, 200), AOptions);
    std::vector<int> hauts;
    for (THtmlContent* n : p.D.FlatChildNodes())
      if (THtmlDocument::TestInLineType(n, Inlines({hiText})) && !n->Rects().empty()) hauts.push_back(n->Rects()[0].Top);
    return hauts.size() == 2 ? hauts[1] - hauts[0] : -1;
  };
  const int ligne = pas("a<br>b", 0);
  EXPECT_EQ(pas("<p>a</p><p>b</p>", 0), 2 * ligne);
  EXPECT_EQ(pas("<p>a</p><p>b</p>", DrawOpt(doCompactMode)), ligne);
  EXPECT_EQ(pas("<ul><li><p>a</p></li><li><p>b</p></li></ul>", 0), ligne);
}

TEST(MiseEnPageHTML, FondDeDivisionPeintUneFoisSousLeTexte)
{
  PageMiseEnPage p("<div style=\"background-color: #00FF00\">MMMM MMMM</div>");
  p.Dessiner(Rect(0, 0, 200, 100));
  THtmlContent* div = p.Noeud(0);
  ASSERT_EQ(div->Rects().size(), 2u);
  const TRect bord = div->Rects()[1];
  EXPECT_EQ(p.Px(bord.Right - 2, bord.Top + 1), 0x00FF00u);
  // The text lies over the fill and is inked once: as dark as the same text painted once on
  // the same green by a span.
  PageMiseEnPage une("<span style=\"background-color: #00FF00\">MMMM MMMM</span>");
  une.Dessiner(Rect(0, 0, 200, 100));
  auto noirs = [](PageMiseEnPage& AP) {
    int n = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 200; ++x) n += qGray(AP.Bitmap.Image().pixel(x, y)) < 64;
    return n;
  };
  EXPECT_GT(noirs(p), 0);
  EXPECT_EQ(noirs(p), noirs(une));
}

TEST(MiseEnPageHTML, ListesNumeroteesEtPuces)
{
  std::string items;
  for (int i = 0; i < 12; ++i) items += "<li>x</li>";
  auto gaucheDuTexte = [&](const std::string& AType, std::vector<THtmlContent*>* AItems, PageMiseEnPage* AP) {
    AP->D.SetHTMLString("<ol type=\"" + AType + "\">" + items + "</ol>");
    AP->D.SetDefaultFont("Arial", 10, 0);
    AP->Dessiner(Rect(0, 0, 300, 400));
    for (THtmlContent* n : AP->D.FlatChildNodes())
      if (THtmlDocument::TestBlockType(n, Blocs({hbLi}))) AItems->push_back(n);
    return AItems->front()->Rects()[0].Left;
  };
  PageMiseEnPage p("", 300, 400), q("", 300, 400);
  std::vector<THtmlContent*> lis, chiffres;
  const int romain = gaucheDuTexte("I", &lis, &p);
  const int decimal = gaucheDuTexte("1", &chiffres, &q);
  ASSERT_EQ(lis.size(), 12u);
  // Labels take 1.5 × twice the width of "XII" (1.5 × the width of "12" for numbers).
  TCanvas& c = p.Bitmap.Canvas();
  c.Font().SetName("Arial");
  c.Font().SetSize(10);
  EXPECT_EQ(romain - decimal, static_cast<int>(std::trunc(1.5 * 2 * c.TextWidth("XII"))) -
                                  static_cast<int>(std::trunc(1.5 * c.TextWidth("12"))));
  for (THtmlContent* li : lis) EXPECT_EQ(li->Rects()[0].Left, romain);
  // Right-aligned labels "I." and "XII." end at the same place, just left of the text.
  auto finEncre = [&](THtmlContent* ALi) {
    const TRect r = ALi->Rects()[0];
    int fin = -1;
    for (int x = 0; x < romain; ++x)
      if (p.Encre(Rect(x, r.Top, x + 1, r.Bottom)) > 0) fin = x;
    return fin;
  };
  EXPECT_GT(finEncre(lis[0]), 0);
  EXPECT_NEAR(finEncre(lis[0]), finEncre(lis[11]), 1);
  int debutXII = romain, debutI = romain;
  for (int x = romain - 1; x >= 0; --x)
  {
    if (p.Encre(Rect(x, lis[11]->Rects()[0].Top, x + 1, lis[11]->Rects()[0].Bottom)) > 0) debutXII = x;
    if (p.Encre(Rect(x, lis[0]->Rects()[0].Top, x + 1, lis[0]->Rects()[0].Bottom)) > 0) debutI = x;
  }
  EXPECT_LT(debutXII, debutI);  // "XII." is wider and starts further left
}

TEST(MiseEnPageHTML, PucesImbriquees)
{
  // Without a style, nested lists cycle through disc, square, circle, dash, arrow: the
  // first two are filled (ink at the bullet's centre), the circle is hollow.
  PageMiseEnPage p("<ul><li>a<ul><li>b<ul><li>c</li></ul></li></ul></li></ul>", 300, 200);
  p.Dessiner(Rect(0, 0, 300, 200));
  std::vector<THtmlContent*> lis;
  for (THtmlContent* n : p.D.FlatChildNodes())
    if (THtmlDocument::TestBlockType(n, Blocs({hbLi}))) lis.push_back(n);
  ASSERT_EQ(lis.size(), 3u);
  auto centre = [&](THtmlContent* ALi) {
    const TRect r = ALi->Rects()[0];
    // The bullet ends one bullet width left of the text; search the darkest pixel there.
    int mini = 255;
    for (int x = r.Left - 12; x < r.Left; ++x)
      for (int y = r.Top; y < r.Top + 14; ++y) mini = std::min(mini, qGray(p.Bitmap.Image().pixel(x, y)));
    return mini;
  };
  EXPECT_LT(centre(lis[0]), 128);
  EXPECT_LT(centre(lis[1]), 128);
  EXPECT_LT(centre(lis[2]), 200);
}

TEST(MiseEnPageHTML, ImagesEtRegles)
{
  PageMiseEnPage p("<hr style=\"width: 100px\">", 306, 100);
  p.Dessiner(Rect(0, 0, 306, 100));
  // A rule 100 wide without margins is centred.
  const int y = p.Inline(0)->Rects()[0].Top + p.Inline(0)->Rects()[0].Height() / 2;
  int premier = -1, dernier = -1;
  for (int x = 0; x < 306; ++x)
    if (p.Px(x, y) != 0xFFFFFFu)
    {
      if (premier < 0) premier = x;
      dernier = x;
    }
  EXPECT_EQ(premier, 3 + (300 - p.R(100)) / 2);
  EXPECT_EQ(dernier - premier + 1, p.R(100));
}

TEST(MiseEnPageHTML, ChampsDeSaisie)
{
  PageMiseEnPage p("<input type=\"text\" value=\"a\"><input type=\"button\" value=\"b\">"
                   "<input type=\"hidden\" value=\"c\"><input type=\"toggleswitch\">");
  p.Dessiner(Rect(0, 0, 600, 100));
  THtmlInLine* texte = p.Inline(0);
  THtmlInLine* bouton = p.Inline(1);
  THtmlInLine* cache = p.Inline(2);
  THtmlInLine* bascule = p.Inline(3);
  ASSERT_EQ(texte->Rects().size(), 2u);
  EXPECT_TRUE(cache->Rects().empty());
  // Two inputs in a row are one component space (3 pixels) apart; the first has no leading space.
  // Frames are grown by the pen width on each side.
  EXPECT_EQ(bouton->Rects()[0].Left - texte->Rects()[0].Right, p.R(3) - p.R(1));
  EXPECT_EQ(texte->Rects()[0].Left, Marge(p) - p.R(1));
  EXPECT_GE(texte->Rects()[0].Width(), 5 * p.Bitmap.Canvas().TextWidth("M"));
  ASSERT_FALSE(bascule->Rects().empty());
  // The toggle switch: twice the character height.
  EXPECT_EQ(bascule->Rects()[0].Width(), 2 * bascule->Rects()[0].Height());
}

TEST(MiseEnPageHTML, TexteTourne)
{
  PageMiseEnPage p("<div style=\"transform: rotate(90deg)\">Texte</div>");
  p.Dessiner(Rect(0, 0, 200, 200));
  THtmlInLine* t = p.Inline(1);
  ASSERT_EQ(t->Rects().size(), 1u);
  const TRect box = t->Rects()[0];
  PageMiseEnPage droit("<div>Texte</div>");
  droit.Dessiner(Rect(0, 0, 200, 200));
  const TRect ligne = droit.Inline(1)->Rects()[0];
  // As wide as the text is high, as high as it is long.
  EXPECT_EQ(box.Width(), ligne.Height());
  EXPECT_NEAR(box.Height(), ligne.Width(), 2);
  EXPECT_GT(p.Encre(box), 0);
}

TEST(MiseEnPageHTML, ImbricationProfonde)
{
  // The walk recurses per level: a text nested far deeper than any real one is laid out to
  // a bounded depth, the rest left out, and the draw does not run out of stack.
  std::string html;
  for (int i = 0; i < 100000; ++i) html += "<b>";
  html += "fond";
  PageMiseEnPage p("avant " + html);
  const TRect r = p.Dessiner(Rect(0, 0, 200, 100));
  EXPECT_GT(r.Height(), 0);
  EXPECT_FALSE(p.D.FullyVisible());
  EXPECT_GT(p.Encre(Rect(0, 0, 200, 100)), 0);  // "avant" is painted
}

TEST(MiseEnPageHTML, ImagesEtBasculeImprimee)
{
  // A width alone keeps the picture's ratio; the picture is drawn stretched there.
  PageMiseEnPage p("<img style=\"width: 60px\" src=\"" + ImageRouge() + "\">");
  p.Dessiner(Rect(0, 0, 300, 200));
  ASSERT_EQ(p.Inline(0)->Rects().size(), 1u);
  const TRect r = p.Inline(0)->Rects()[0];
  EXPECT_EQ(r.Width(), p.R(60));  // CSS pixels are scaled by the screen's ratio
  EXPECT_EQ(r.Height(), p.R(60) / 2);
  EXPECT_EQ(p.Px(r.Left + 30, r.Top + 15), 0xFF0000u);
  // Larger than the whole rectangle: not placed, the draw not finished.
  PageMiseEnPage g("<img style=\"width: 400px; height: 40px\" src=\"" + ImageRouge() + "\">");
  g.Dessiner(Rect(0, 0, 300, 200));
  EXPECT_TRUE(g.PasFini());
  EXPECT_TRUE(g.Inline(0)->Rects().empty());

  // A toggle switch is drawn only with smooth shapes: not when printing.
  for (const bool imprime : {false, true})
  {
    PageMiseEnPage b("<input type=\"toggleswitch\" checked>");
    b.Dessiner(Rect(0, 0, 200, 60), imprime ? DrawOpt(doPrintMode) : 0);
    ASSERT_FALSE(b.Inline(0)->Rects().empty());
    int peints = 0;
    const TRect t = b.Inline(0)->Rects()[0];
    for (int y = t.Top; y < t.Bottom; ++y)
      for (int x = t.Left; x < t.Right; ++x) peints += b.Px(x, y) != 0xFFFFFFu;
    EXPECT_EQ(peints > 0, !imprime);
  }
}

// Metafile pictures take their place in the text like any picture: at their size scaled
// to the screen, their colours where the layout put them.
TEST(MiseEnPageHTML, MetafichiersDansLeTexte)
{
  using namespace metafichiers_essai;
  PageMiseEnPage p(Img("x-wmf", Wmf(40, 20, Rouge, Bleu)) + " et " + Img("x-emf", Emf(40, 20, Vert, Magenta)));
  p.Dessiner(Rect(0, 0, 300, 200));
  ASSERT_EQ(p.D.FlatChildNodes().size(), 3u);
  struct Cas
  {
    std::size_t Rang;
    std::uint32_t Gauche, Droite;
  };
  for (const Cas& c : {Cas{0, 0xFF0000, 0x0000FF}, Cas{2, 0x00FF00, 0xFF00FF}})
  {
    SCOPED_TRACE(c.Rang);
    ASSERT_EQ(p.Inline(c.Rang)->Rects().size(), 1u);
    const TRect r = p.Inline(c.Rang)->Rects()[0];
    EXPECT_EQ(r.Width(), p.R(40));
    EXPECT_EQ(r.Height(), p.R(20));
    EXPECT_EQ(p.Px(r.Left + r.Width() / 4, r.Top + r.Height() / 2), c.Gauche);
    EXPECT_EQ(p.Px(r.Left + r.Width() * 3 / 4, r.Top + r.Height() / 2), c.Droite);
  }
  EXPECT_LT(p.Inline(0)->Rects()[0].Right, p.Inline(2)->Rects()[0].Left);
}

TEST(MiseEnPageHTML, RepeindreUnNoeud)
{
  // A check box changed after painting is painted again in place: the same pixels as a
  // whole new painting.
  const std::string html = "Option <input type=\"checkbox\"> et suite";
  PageMiseEnPage p(html), ref(html);
  p.Dessiner(Rect(0, 0, 300, 200));
  ref.D.PrepareDocument();
  ref.Inline(1)->SetChecked(true);
  ref.Dessiner(Rect(0, 0, 300, 200));
  EXPECT_FALSE(p.Bitmap.Image() == ref.Bitmap.Image());
  p.Inline(1)->SetChecked(true);
  p.D.ReDrawNode(p.Inline(1));
  EXPECT_TRUE(p.Bitmap.Image() == ref.Bitmap.Image());
}
