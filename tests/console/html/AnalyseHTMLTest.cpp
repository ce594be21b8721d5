/*
 * Parses HTML text into a tree of nodes and checks the tree's shape and what attributes, styles,
 * pictures and inheritance leave on each node. Most tests go through the Document helper, which
 * parses on construction, and then pick nodes by rank in the flat list, where text nodes count
 * too. Pixel lengths are compared after scaling by the document's font ratio. Values taken from
 * ancestors are mostly read after a call to InheritAttributes. The picture cache is a process-wide
 * extension, registered only while the documents that need it are parsed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QBuffer>
#include <QImage>

#include "console/html/KVDrawHTML.h"
#include "console/html/RegistreObjetsHtml.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/draw/KVPNGImage.h"
#include "framework/core/DictionnaireExtensions.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/CustomFormateurTexte.h"
#include "tests/console/ui/MetafichiersEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// The tree, one node a line, two blanks per level, each node as its debug line.
void ArbreDe(THtmlContent* ANoeud, int ANiveau, std::string& AOut)
{
  AOut += std::string(2 * ANiveau, ' ') + ANoeud->DebugLine(false) + "\n";
  for (auto& e : ANoeud->ChildNodes()) ArbreDe(e.get(), ANiveau + 1, AOut);
}

// Prints from the document's children, since the root has no line of its own. The document dies on
// return, so the tree is handed back as text and not as nodes.
std::string Arbre(const std::string& AHtml)
{
  THtmlDocument d;
  d.SetHTMLString(AHtml);
  d.PrepareDocument();
  std::string r;
  for (auto& e : d.ChildNodes()) ArbreDe(e.get(), 0, r);
  return r;
}

// Owns the parsed document, so the raw pointers it gives out are valid only while the helper
// lives. Resultat keeps what PrepareDocument returned, for the tests that check it.
struct Document
{
  explicit Document(const std::string& AHtml)
  {
    // The colours as the text gives them, not as the light or dark mode shows them.
    D.SetCouleursAuto(false);
    D.SetHTMLString(AHtml);
    Resultat = D.PrepareDocument();
  }
  // Ranks follow the source and include text: for a b element holding x and then a span holding y,
  // b is 0, x is 1, the span is 2 and y is 3. A rank past the end throws.
  THtmlContent* Noeud(std::size_t ARang) { return D.FlatChildNodes().at(ARang); }
  // Gives null when the node at that rank is of another class, so a shift in the ranks can show up
  // as a null pointer.
  THtmlInLine* Inline(std::size_t ARang) { return dynamic_cast<THtmlInLine*>(Noeud(ARang)); }
  THtmlBlock* Bloc(std::size_t ARang) { return dynamic_cast<THtmlBlock*>(Noeud(ARang)); }
  THtmlDocument D;
  bool Resultat = false;
};

std::string PngLigneCoupee(const char* AFormat = "PNG")
{
  // Width and height differ so that a reader that swapped them would be caught.
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray octets;
  QBuffer tampon(&octets);
  tampon.open(QIODevice::WriteOnly);
  image.save(&tampon, AFormat);
  std::string b64 = EncoderBase64(std::span(reinterpret_cast<const std::uint8_t*>(octets.data()), octets.size()));
  // Lines of 20 characters, as a mail or a hand-written source would carry them.
  std::string coupe;
  // The last substr is cut at the end of the text: 50 characters would give lines of 20, 20 and
  // 10. The decoder under test has to skip the line breaks added here.
  for (std::size_t i = 0; i < b64.size(); i += 20) coupe += b64.substr(i, 20) + "\r\n";
  return coupe;
}
}  // namespace

// Whitespace rules the cases fix: a run of blanks becomes one, text made only of blanks and line
// breaks gives no node, a line feed in a div vanishes without leaving a blank, and a pre keeps the
// carriage return but drops the line feed.
TEST(AnalyseHTML, Arbres)
{
  struct Cas
  {
    const char* Nom;
    std::string Html;
    const char* Arbre;
  };
  // Repairs the cases fix: html and body make no node, and a comment ends at the first closing
  // chevron, so the rest of it turns into text. Text between rows of a table is dropped, while
  // text directly in a row moves in front of the table. An li left open takes the next li as its
  // child, and a div inside a span closes the span and becomes its sibling.
  const Cas cas[] = {
      {"chevron seul", "a < b", "txt a < b\n"},
      {"balise inconnue", "<html><body>x</body></html>", "txt x\n"},
      {"gras", "a <b>c</b>", "txt a \nb\n  txt c\n"},
      {"commentaire", "<!-- x -->text", "txt text\n"},
      {"commentaire avec chevron", "<!-- a > b -->", "txt  b -->\n"},
      {"retours dans div", "<div>Hello\nworld</div>", "div\n  txt Helloworld\n"},
      {"retours dans pre", "<pre>Hello\r\nworld</pre>", "pre\n  txt Hello\rworld\n"},
      {"blancs", "<p>  a   b  </p>", "p\n  txt  a b \n"},
      {"blancs seuls", "<p> \r\n </p>", "p\n"},
      {"table réparée", "<table><tr><td>a</td></tr>b</table>c", "table Fixed\n  tr\n    td\n      txt a\ntxt c\n"},
      {"ligne réparée", "<table><tr>x<td>a</td></tr></table>", "txt x\ntable Fixed\n  tr\n    td\n      txt a\n"},
      {"li imbriqués", "<ul><li>a<li>b</ul>", "ul\n  li\n    txt a\n    li\n      txt b\n"},
      {"bloc dans inline", "<span>a<div>b</div></span>", "span a\n  txt a\ndiv\n  txt b\n"},
      {"lien", "<a href=\"x&amp;y\">l<b>m</b></a>", "a => @x&y\n  txt => @x&y l\n  b => @x&y\n    txt => @x&y m\n"},
      {"esperluette seule", "<p>Fish & chips &amp; peas</p>", "p\n  txt Fish & chips & peas\n"},
      {"option", "<select><option>a</option><option>b</option></select>", "select\n  option a\n  option b\n"},
      {"textarea", "<textarea>a<b>x</b>\tb</textarea>", "textarea axb\n  txt a\n  txt x\n  txt b\n"},
  };
  // The debug line shows the link target on each node below the anchor, so the "lien" case also
  // checks that the target reaches nested nodes and that its entity was decoded.
  for (const Cas& c : cas) EXPECT_EQ(Arbre(c.Html), c.Arbre) << c.Nom;
}

TEST(AnalyseHTML, Attributs)
{
  {
    Document d("<div title=x id=\"y\">a</div><input checked><input checked=\"false\"><input type=\"text\">");
    EXPECT_EQ(d.Noeud(0)->Title(), "x");
    EXPECT_EQ(d.Noeud(0)->Id(), "y");
    EXPECT_TRUE(d.Inline(2)->Checked());
    // The presence of the attribute is what counts: checked="false" still reads as checked. The
    // next input has no such attribute and reads as unchecked.
    EXPECT_TRUE(d.Inline(3)->Checked());
    EXPECT_FALSE(d.Inline(4)->Checked());
    // A text input that asks for no alignment comes out right-aligned.
    EXPECT_EQ(d.Inline(4)->HAlign(), haRight);
  }
  {
    // The two attributes without a value stand between others on purpose: neither may swallow the
    // name or the value that follows it.
    Document d("<span id=\"a\" onclick=\"f()\" title=\"a&lt;b\" hidden overrideftsize class=\"c\">x</span>");
    THtmlContent* s = d.Noeud(0);
    EXPECT_EQ(s->Id(), "a");
    EXPECT_EQ(s->OnClick(), "f()");
    EXPECT_EQ(s->Title(), "a<b");
    EXPECT_TRUE(s->Hidden());
    EXPECT_EQ(s->NodeClass(), "c");
  }
  {
    Document d("<input maxlength=\"3\" value=\"abcdef\" name=\"n\" size=\"-4\"><td rowspan=\"1\" colspan=\"3\">");
    // The maxlength of 3 cuts the value "abcdef" to "abc".
    EXPECT_EQ(d.Inline(0)->Value(), "abc");
    EXPECT_EQ(d.Inline(0)->Name(), "n");
    // A size is read without its sign, so -4 becomes 4.
    EXPECT_EQ(d.Inline(0)->InputSize(), 4);
    // A span of 1 is stored as 0, which is no span at all, while 3 is kept as 3. The cell makes a
    // node even without a table around it.
    EXPECT_EQ(d.Bloc(1)->RowSpan(), 0);
    EXPECT_EQ(d.Bloc(1)->ColSpan(), 3);
  }
  {
    Document d("<vantorfont vantorcode=\"\xEE\xA4\x81\" vantorsuptxt=\"3\" style=\"color: red\"/>");
    // The three bytes are the UTF-8 form of one character: 0xE, 0x24 and 0x01 from the bytes'
    // payload bits join into 0xE901.
    EXPECT_EQ(d.Inline(0)->VantorCode(), U'\uE901');
    EXPECT_EQ(d.Inline(0)->VantorStateText(), "3");
    EXPECT_EQ(d.Inline(0)->State(), TypeBlockState::closed);
  }
  {
    // Styles count only on the kinds that take them.
    Document d("<b style=\"color: red\">x</b><span style=\"color: red\">y</span>");
    EXPECT_EQ(d.Noeud(0)->ColorFont(), clWindowText);  // the document's colour
    EXPECT_EQ(d.Noeud(2)->ColorFont(), CouleurHex(0xFF0000));
  }
}

// Hand-written and generated sources leave values unquoted or single-quoted, size tables
// and pictures with a width attribute and colour text with <font color>.
TEST(AnalyseHTML, ValeursSansGuillemetsLargeurEtFont)
{
  struct Cas
  {
    const char* Nom;
    std::string Html;
    const char* Arbre;
  };
  const Cas cas[] = {
      {"sans guillemets puis guillemets", "<span id=a title=\"t\">x</span>", "span ID: a  x\n  txt x\n"},
      {"apostrophes", "<span id='a b' class=c>x</span>", "span ID: a b  x\n  txt x\n"},
      {"valeur collée au chevron", "<td colspan=2>a</td>", "td\n  txt a\n"},
      {"font", "<font color=\"#DC001E\">Rouge</font> et noir", "font\n  txt Rouge\ntxt  et noir\n"},
  };
  for (const Cas& c : cas) EXPECT_EQ(Arbre(c.Html), c.Arbre) << c.Nom;

  // Mixes bare, single-quoted and double-quoted values, and puts a width on six elements: img,
  // table, td, th, hr and span. All but the span take it, hence the five entries expected below.
  Document d("<span id=a title=\"t\" class='c d' onclick=f()>x</span><td colspan=3 cellpadding=2/>"
             "<img width=40 src=\"image.png\"><table width=\"300px\"><tr><td width=50%>a</td>"
             "<th width=\"74\">b</th></tr></table><hr width=\"800px\"><span width=\"30\">s</span>"
             "<font color=\"#DC001E\">r</font><font color=rouge>n</font><input checked=checked disabled>");
  ASSERT_TRUE(d.Resultat);
  const float r = d.D.CnvsFontRatio();
  // Repeats the parser's conversion: scale by the font ratio, then cut, not round. With a ratio of
  // 1.25, 74 would give 92.5 and so 92.
  auto px = [r](int A) { return static_cast<int>(std::trunc(A * r)); };
  THtmlContent* s = d.Noeud(0);
  EXPECT_EQ(s->Id(), "a");
  EXPECT_EQ(s->Title(), "t");
  EXPECT_EQ(s->NodeClass(), "c d");
  EXPECT_EQ(s->OnClick(), "f()");
  EXPECT_EQ(d.Bloc(2)->ColSpan(), 3);
  EXPECT_EQ(d.Bloc(2)->CellPadding(), 2);  // "/" before ">" is not part of the value
  std::vector<THtmlContent*> parLargeur;
  THtmlInLine *font = nullptr, *fontInconnue = nullptr, *entree = nullptr, *span = nullptr;
  for (THtmlContent* n : d.D.FlatChildNodes())
  {
    auto* i = dynamic_cast<THtmlInLine*>(n);
    // The conditional picks which pointer is assigned: the first font element fills font, the next
    // one fontInconnue.
    if (i && i->InLineType() == hiFont) (font ? fontInconnue : font) = i;
    if (i && i->InLineType() == hiInput) entree = i;
    // Later spans overwrite earlier ones, so this ends on the span with width 30 and not on the
    // one whose id is a.
    if (i && i->InLineType() == hiSpan) span = i;
    // A width is kept either in pixels or as a percentage, so both are looked at. The list follows
    // the source, which is what lets the checks below go by index.
    if (n->Width() || n->WidthPerCent()) parLargeur.push_back(n);
  }
  ASSERT_EQ(parLargeur.size(), 5u);
  EXPECT_EQ(parLargeur[0]->Width(), px(40));  // img, a plain number counts as pixels
  EXPECT_EQ(parLargeur[1]->Width(), px(300));  // table
  EXPECT_EQ(parLargeur[2]->WidthPerCent(), 50);  // td
  EXPECT_EQ(parLargeur[3]->Width(), px(74));  // th
  EXPECT_EQ(parLargeur[4]->Width(), px(800));  // hr
  EXPECT_EQ(span->Width(), 0);  // not an element that takes a width
  ASSERT_TRUE(font && fontInconnue && entree);
  EXPECT_EQ(font->ColorFont(), CouleurHex(0xDC001E));
  THtmlContent* texteRouge = font->ChildNodes().front().get();
  texteRouge->InheritAttributes();  // as the layout does before painting it
  EXPECT_EQ(texteRouge->ColorFont(), CouleurHex(0xDC001E));
  EXPECT_EQ(fontInconnue->ColorFont(), clWindowText);  // no colour of that name: the text's own
  EXPECT_TRUE(entree->Checked());
  EXPECT_TRUE(entree->Disabled());
}

TEST(AnalyseHTML, Styles)
{
  // Spans with text take two ranks and the empty divs one, so the spans sit at 0, 2, 4 and 6, the
  // first six divs at 8 to 13, the last span at 14 and the last div at 16.
  Document d("<span style=\"font-weight: 700\">a</span><span style=\"font-weight: 400; font-style: italic\">b</span>"
             "<span style=\"font-size: 12px\">c</span><span style=\"font-size: 50%\">d</span>"
             "<div style=\"margin: 4px\"></div><div style=\"margin: 1px 2px\"></div>"
             "<div style=\"border: solid red\"></div><div style=\"border: 2px\"></div>"
             "<div style=\"transform: rotate(90deg)\"></div><div style=\"transform: rotate(-90deg)\"></div>"
             "<span style=\"font-size: 10pt; text-decoration: underline\">e</span>"
             "<div style=\"border-left: 3px dashed #00FF00\"></div>");
  const float r = d.D.CnvsFontRatio();
  EXPECT_TRUE(d.Noeud(0)->FontStyles() & fsBold);
  EXPECT_EQ(d.Noeud(0)->FontWeight(), fwBold);
  EXPECT_FALSE(d.Noeud(2)->FontStyles() & fsBold);
  EXPECT_TRUE(d.Noeud(2)->FontStyles() & fsItalic);
  EXPECT_EQ(d.Noeud(4)->FontSize(), static_cast<int>(std::trunc(12 * r)));
  EXPECT_EQ(d.Noeud(4)->FontUnit(), puPx);
  // A percentage is not a unit of its own: it leaves puNotDefined.
  EXPECT_EQ(d.Noeud(6)->FontUnit(), puNotDefined);
  auto px = [r](int A) { return static_cast<int>(std::trunc(A * r)); };
  EXPECT_EQ(d.Noeud(8)->MarginPixels(), (TBorderPixels{px(4), px(4), px(4), px(4)}));
  // Two values fill just the first two entries, 1 and 2 pixels before scaling; the other two stay
  // 0.
  EXPECT_EQ(d.Noeud(9)->MarginPixels(), (TBorderPixels{px(1), px(2), 0, 0}));
  // A style and a colour without a width make no border, since the width decides.
  EXPECT_EQ(d.Noeud(10)->BorderPixels(), (TBorderPixels{0, 0, 0, 0}));
  EXPECT_FALSE(d.Noeud(10)->HasBorders());
  const int deux = static_cast<int>(std::trunc(2 * r));
  EXPECT_EQ(d.Noeud(11)->BorderPixels(), (TBorderPixels{deux, deux, deux, deux}));
  // A width alone is enough: the style then defaults to solid and the colour to CouleurTrait.
  EXPECT_EQ(d.Noeud(11)->BorderStyles()[bTop], psSolid);
  EXPECT_EQ(d.Noeud(11)->BorderColors()[bTop], CouleurTrait());
  EXPECT_EQ(d.Noeud(12)->TextAngle(), 90);
  EXPECT_EQ(d.Noeud(13)->TextAngle(), -90);
  // Points are kept as written, 10 staying 10, whereas pixel sizes are scaled by the font ratio.
  EXPECT_EQ(d.Noeud(14)->FontSize(), 10);
  EXPECT_EQ(d.Noeud(14)->FontUnit(), puPt);
  EXPECT_TRUE(d.Noeud(14)->FontStyles() & fsUnderline);
  EXPECT_EQ(d.Noeud(14)->TextDeco(), tdUnderline);
  THtmlContent* gauche = d.Noeud(16);
  EXPECT_EQ(gauche->BorderPixels()[bLeft], static_cast<int>(std::trunc(3 * r)));
  // The one-sided property leaves the other sides as they were, here without a border.
  EXPECT_EQ(gauche->BorderPixels()[bTop], 0);
  EXPECT_EQ(gauche->BorderStyles()[bLeft], psDash);
  EXPECT_EQ(gauche->BorderColors()[bLeft], CouleurHex(0x00FF00));
}

TEST(AnalyseHTML, ValeursEtMesures)
{
  struct Cas
  {
    const char* Texte;
    int Base;
    int Attendu;
  };
  // The second number is what a percentage is taken of: 50% of 300 is 150. Half a unit moves away
  // from zero, so 5% of 10, or 0.5, gives 1 and -5% gives -1. A plain fraction is cut, 12.5px to
  // 12, text that does not start with a number gives 0, and a number too large for an int stops at
  // the largest int.
  const Cas cas[] = {{"12", 0, 12},  {"12.5px", 0, 12}, {"x12", 0, 0},     {"-7px", 0, -7},
                     {"50%", 300, 150}, {"5%", 10, 1},   {"-5%", 10, -1},  {"99999999999", 0, 2147483647}};
  for (const Cas& c : cas) EXPECT_EQ(THtmlContent::ParseIntValue(c.Texte, c.Base), c.Attendu) << c.Texte;
  EXPECT_EQ(THtmlContent::ParseAbsInt("-4"), 4);
  // There is no base to apply a percentage to here, so it reads as 0.
  EXPECT_EQ(THtmlContent::ParseAbsInt("50%"), 0);
  // Case and blanks around the unit do not matter.
  EXPECT_EQ(THtmlContent::ParseUnit("12 PX "), puPx);
  EXPECT_EQ(THtmlContent::ParseUnit("12pt"), puPt);
  EXPECT_EQ(THtmlContent::ParseUnit("12"), puNotDefined);
  // A comma is accepted as the decimal separator.
  EXPECT_EQ(THtmlContent::ParseFloatValue("1,5"), 1.5);
  EXPECT_EQ(THtmlContent::ParseFloatValue("abc"), 0.0);
}

TEST(AnalyseHTML, ImageEnDataUrl)
{
  // The encoded text carries a line break every 20 characters, so the picture loads only if the
  // decoder skips them.
  Document d("<img src=\"data:image/png;base64," + PngLigneCoupee() + "\"/><img src=\"image.png\">");
  ASSERT_NE(d.Inline(0)->Image(), nullptr);
  EXPECT_EQ(d.Inline(0)->Image()->Width(), 3);
  EXPECT_EQ(d.Inline(0)->Image()->Height(), 2);
  // A src that holds a plain file name leaves the node without a picture.
  EXPECT_EQ(d.Inline(1)->Image(), nullptr);
  // JPEG, BMP and TIFF (the TIFF reader is Qt's image-formats plugin).
  Document autres("<img src=\"data:image/jpg;base64," + PngLigneCoupee("JPEG") + "\"><img src=\"data:image/bmp;base64," +
                  PngLigneCoupee("BMP") + "\"><img src=\"data:image/tiff;base64," + PngLigneCoupee("TIFF") + "\">");
  for (std::size_t i = 0; i < 3; ++i)
  {
    ASSERT_NE(autres.Inline(i)->Image(), nullptr) << i;
    EXPECT_EQ(autres.Inline(i)->Image()->Width(), 3) << i;
  }
  auto* bmp = dynamic_cast<TBitmap*>(autres.Inline(1)->Image());
  ASSERT_NE(bmp, nullptr);
  EXPECT_TRUE(bmp->Transparent());
  // The transparent colour comes from the picture itself. The picture is red all over, so this
  // does not tell which pixel supplies it.
  EXPECT_EQ(bmp->TransparentColor(), CouleurHex(0xFF0000));
}

// Each fault used to end the parse and drop every node after it; now only the faulty
// attribute, picture or end tag is left out. A metafile that cannot be read still ends it
// (below).
TEST(AnalyseHTML, UneFauteNeCoupePasLaSuite)
{
  struct Cas
  {
    const char* Nom;
    std::string Html;
  };
  // Each case puts one fault first and the same b element last, so the end of the list shows
  // whether parsing went on.
  const Cas cas[] = {
      {"tobject non hexadécimal", "<span tobject=\"zz\">a</span><b>suite</b>"},
      {"tag non numérique", "<span tag=\"douze\">a</span><b>suite</b>"},
      {"nombre trop grand dans rgb", "<span style=\"color: rgb(99999999999,0,0)\">a</span><b>suite</b>"},
      {"fin de bloc sans bloc ouvert", "<span>a</span></td><b>suite</b>"},
      {"fin de bloc sans bloc ouvert, texte", "</div>x<b>suite</b>"},
  };
  for (const Cas& c : cas)
  {
    Document d(c.Html);
    EXPECT_TRUE(d.Resultat) << c.Nom;
    // Counted from the end, because the number of nodes in front differs from case to case: the
    // last node is the text "suite" and the one before it is its b element.
    THtmlInLine* suite = d.Inline(d.D.FlatChildNodes().size() - 2);
    ASSERT_NE(suite, nullptr) << c.Nom;
    EXPECT_EQ(suite->TypeToString(), "b") << c.Nom;
    EXPECT_EQ(d.Inline(d.D.FlatChildNodes().size() - 1)->ClearText(), "suite") << c.Nom;
  }
  // The same two attributes once more, checked for their value: a negative tag is accepted, and
  // the text after a bad colour keeps the document's.
  Document t("<span tag=\"-42\">a</span><span style=\"color: rgb(99999999999,0,0)\">b</span>");
  EXPECT_EQ(t.Noeud(0)->NodeTag(), -42);
  EXPECT_EQ(t.Noeud(2)->ColorFont(), t.D.ColorFont());  // the colour was not applied
}

// Kinds x-wmf and x-emf: the metafile drawn at (0, 0) onto a bitmap of its size.
TEST(AnalyseHTML, MetafichiersDessinesEnImages)
{
  using namespace metafichiers_essai;
  Document d("<b>a</b>" + Img("x-wmf", Wmf()) + Img("x-emf", Emf(60, 30)) + "<b>suite</b>");
  // One b element and its text come first, then the two pictures at ranks 2 and 3, then another b
  // element and its text at 4 and 5.
  ASSERT_EQ(d.D.FlatChildNodes().size(), 6u);
  struct Cas
  {
    std::size_t Rang;
    std::int32_t Largeur, Hauteur;
    std::uint32_t Gauche, Droite;
  };
  for (const Cas& c : {Cas{2, 40, 20, 0xFF0000, 0x0000FF}, Cas{3, 60, 30, 0x00FF00, 0xFF00FF}})
  {
    SCOPED_TRACE(c.Rang);
    auto* b = dynamic_cast<TBitmap*>(d.Inline(c.Rang)->Image());
    ASSERT_NE(b, nullptr);
    // Unlike a BMP from a data URL, the bitmap a metafile is drawn on has no transparent colour.
    EXPECT_FALSE(b->Transparent());
    ASSERT_EQ(b->Width(), c.Largeur);
    ASSERT_EQ(b->Height(), c.Hauteur);
    // The samples are taken at mid-height, one in the middle of each half and so away from the
    // edges: for the 40 by 20 picture, points (10, 10) and (30, 10).
    EXPECT_EQ(b->Pixel(c.Largeur / 4, c.Hauteur / 2), CouleurHex(c.Gauche));
    EXPECT_EQ(b->Pixel(c.Largeur * 3 / 4, c.Hauteur / 2), CouleurHex(c.Droite));
  }
  EXPECT_EQ(d.Inline(5)->ClearText(), "suite");
}

// A metafile that cannot be read ends the parse: its img node stays, nothing after it is
// made. Base64 that does not decode, or a metafile of no size, only leaves the picture out; a
// metafile past the size bound is drawn smaller.
TEST(AnalyseHTML, MetafichierIllisibleArreteLAnalyse)
{
  using namespace metafichiers_essai;
  std::vector<std::uint8_t> tronque = Emf();
  // Dropping the last 40 bytes leaves the beginning of the metafile intact, so the failure comes
  // from its missing end and not from an unknown format.
  tronque.resize(tronque.size() - 40);
  struct Cas
  {
    const char* Nom;
    std::string Img;
    bool Arrete, Image;
  };
  const Cas cas[] = {
      {"ni WMF ni EMF", "<img src=\"data:image/x-emf;base64,AAAA\">", true, false},
      {"EMF tronqué", Img("x-emf", tronque), true, false},
      {"WMF sans fin", Img("x-wmf", Wmf(40, 20, Rouge, Bleu, 0, false)), true, false},
      // Past the size bound: drawn smaller, the text after it kept.
      {"WMF plus grand que la borne", Img("x-wmf", Wmf(40, 30000)), false, true},
      {"EMF plus grand que la borne", Img("x-emf", Emf(5000, 40)), false, true},
      {"Base64 invalide", "<img src=\"data:image/x-wmf;base64,@@@@\">", false, false},
      {"EMF sans taille", Img("x-emf", Emf(0, 20)), false, false},
      // The bytes, not the kind, say which metafile it is.
      {"EMF sous le genre x-wmf", Img("x-wmf", Emf()), false, true},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    Document d("<b>avant</b>" + c.Img + "<b>suite</b>");
    // The result stays true even when the metafile stops the parse, so only the number of nodes
    // tells the two outcomes apart.
    EXPECT_TRUE(d.Resultat);
    // The b element, its text and the img make three nodes; the closing b element and its text
    // bring them to five when parsing goes on.
    ASSERT_EQ(d.D.FlatChildNodes().size(), c.Arrete ? 3u : 5u);
    EXPECT_EQ(d.Inline(2)->TypeToString(), "img");
    EXPECT_EQ(d.Inline(2)->Image() != nullptr, c.Image);
    if (!c.Arrete)
    {
      EXPECT_EQ(d.Inline(4)->ClearText(), "suite");
    }
  }
}

TEST(AnalyseHTML, TObjectSeulementEnregistre)
{
  // The pointer is aimed at itself, which gives a distinct non-null address without building an
  // object. It must not be dereferenced.
  TObject* objet = reinterpret_cast<TObject*>(&objet);  // only its address is used
  std::string texte = EnregistrerObjetHtml(objet);
  // Registering the same object again gives back the same text, not a second entry under another
  // name.
  EXPECT_EQ(EnregistrerObjetHtml(objet), texte);
  char adresse[32];
  // The address is written in hexadecimal because the attribute takes hexadecimal text: it must be
  // turned down for not being registered, not for its spelling.
  std::snprintf(adresse, sizeof adresse, "%llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(objet)));
  Document d("<span tobject=\"" + texte + "\">a</span><span tobject=\"" + adresse + "\">b</span>");
  EXPECT_EQ(d.Noeud(0)->NodeData(), objet);
  EXPECT_EQ(d.Noeud(2)->NodeData(), nullptr);  // an address is never taken as such
  // Once withdrawn, the same text leads to nothing. The registration outlives the documents that
  // used it, so an object has to be withdrawn before it goes away.
  RetirerObjetHtml(objet);
  Document apres("<span tobject=\"" + texte + "\">a</span>");
  EXPECT_EQ(apres.Noeud(0)->NodeData(), nullptr);
}

TEST(AnalyseHTML, Heritage)
{
  // Ranks, texts included: div 0, p 1, sub 2, x 3; first table 4, its row 5, th 6 and its text 7,
  // td 8 and its text 9; second table 10, row 11, td 12.
  Document d("<div style=\"text-align: right; font-family: 'Verdana', Arial; color: #0000FF\"><p><sub>x</sub></p></div>"
             "<table cellpadding=\"4\"><tr><th>t</th><td>c</td></tr></table>"
             "<table style=\"background-color: red\"><tr><td>c</td></tr></table>");
  THtmlContent* p = d.Noeud(1);
  EXPECT_EQ(p->HAlign(), haRight);  // copied at creation
  THtmlContent* txt = d.Noeud(3);
  // The font name and colour asked for below stand on the div, three levels up, so they reach the
  // text only through this call.
  txt->InheritAttributes();
  EXPECT_EQ(txt->FontName(), "verdana");  // style values are read lower-cased
  EXPECT_EQ(txt->DeltaFontSize(), -1);  // under a sub
  EXPECT_EQ(txt->ColorFont(), CouleurHex(0x0000FF));
  THtmlBlock* th = d.Bloc(6);
  THtmlBlock* td = d.Bloc(8);
  ASSERT_EQ(th->TypeToString(), "th");
  EXPECT_EQ(th->HAlign(), haCenter);
  th->InheritAttributes();
  td->InheritAttributes();
  // In the same row the th gets the secondary background while the td stays without any: it comes
  // from the kind of cell, not from the table.
  EXPECT_EQ(th->ColorBack(), CouleurFondSecondaire());
  EXPECT_EQ(th->ColorFont(), CouleurTexte(true));
  EXPECT_EQ(td->ColorBack(), clNone);
  // The padding is written on the table but read on its cells. The cell of the second table, which
  // has none, gets 1.
  EXPECT_EQ(td->CellPadding(), 4);
  THtmlBlock* tdRouge = d.Bloc(12);
  tdRouge->InheritAttributes();
  // The table's background also reaches its cell.
  EXPECT_EQ(tdRouge->ColorBack(), CouleurHex(0xFF0000));
  EXPECT_EQ(tdRouge->CellPadding(), 1);
  THtmlContent* dansTh = d.Noeud(7);
  dansTh->InheritAttributes();
  // The bold comes from the th; the source asks for no weight.
  EXPECT_TRUE(dansTh->FontStyles() & fsBold);
}

TEST(AnalyseHTML, AjoutDeDocument)
{
  THtmlDocument d;
  // Called on a document that holds nothing yet, so appending needs no earlier parse.
  EXPECT_TRUE(d.AppendDocument("<p>a</p>"));
  EXPECT_TRUE(d.AppendDocument("<b>b</b>"));
  ASSERT_EQ(d.ChildNodes().size(), 2u);
  // The appended nodes must belong to the receiving document: both their parent and their document
  // are compared with its address.
  EXPECT_EQ(d.ChildNodes()[1]->Parent(), &d);
  EXPECT_EQ(d.ChildNodes()[1]->Document(), &d);
  // Two elements with one text each. The source text grows in step, as the last check shows.
  EXPECT_EQ(d.FlatChildNodes().size(), 4u);
  EXPECT_EQ(d.HTMLString(), "<p>a</p><b>b</b>");
}

TEST(AnalyseHTML, ImagesDuCacheEtPictogrammes)
{
  // Without an image cache in the process the node simply has no picture.
  EXPECT_EQ(Document("<img resourceid=\"CocheVerte\">").Inline(0)->Image(), nullptr);

  // This reference keeps the cache alive after it is unregistered below, which the later
  // comparisons with its pictures depend on.
  TRef<TGestionCacheImages> cache = NouveauRef<TGestionCacheImages>();
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, cache);
  // Parsed while the cache is registered, because the nodes fetch their pictures during the parse.
  Document d("<img resourceid=\"CocheVerte\"><vantorfont vantorsup=\"FSLOCK\" vantorsupclr=\"fcred\"/>"
             "<vantorfont vantorsup=\"rien\" vantorsupclr=\"fcRouge\"/>");
  // The cache holds PNG pictures only: JPEG and bitmap resources are read beside it.
  Document autres("<img resourceid=\"PhotoEssai\"><img resourceid=\"ImageEssai\">");
  Document imprime("");
  // The print mode is set before the text that counts is parsed; the helper's own first parse was
  // of an empty text.
  imprime.D.SetPrintMode(true);
  imprime.D.SetHTMLString("<img resourceid=\"CocheVerte\">");
  imprime.D.PrepareDocument();
  // Unregistered before the first check, so that an assertion that leaves the test early cannot
  // leave the cache in place for later tests.
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);

  // The same pointer is expected: the node shows the cache's own picture and holds no copy.
  EXPECT_EQ(d.Inline(0)->Image(), cache->GetImage("CocheVerte"));
  EXPECT_EQ(d.Inline(0)->ResourceId(), "CocheVerte");
  EXPECT_EQ(d.Inline(1)->VantorSuperPos(), fsLock);  // names compare without case
  EXPECT_EQ(d.Inline(1)->VantorSupClr(), fcRed);
  EXPECT_EQ(d.Inline(2)->VantorSuperPos(), fsNone);  // no such name: unchanged
  EXPECT_EQ(d.Inline(2)->VantorSupClr(), fcNone);

  struct CasRessource
  {
    std::size_t Rang;
    std::int32_t Largeur, Hauteur;
    QRgb Couleur;
  };
  for (const CasRessource& c : {CasRessource{0, 6, 4, qRgb(0, 0, 255)}, CasRessource{1, 5, 3, qRgb(0, 128, 0)}})
  {
    auto* image = dynamic_cast<TBitmap*>(autres.Inline(c.Rang)->Image());
    ASSERT_NE(image, nullptr) << c.Rang;
    EXPECT_EQ(image->Width(), c.Largeur);
    EXPECT_EQ(image->Height(), c.Hauteur);
    const QRgb p = image->Image().pixel(1, 1);
    // JPEG is lossy and may shift a colour slightly, hence the tolerance of 8 on each channel
    // compared.
    EXPECT_NEAR(qBlue(p), qBlue(c.Couleur), 8) << c.Rang;
    EXPECT_NEAR(qGreen(p), qGreen(c.Couleur), 8) << c.Rang;
  }

  // Printed, the picture is flattened over the window colour: a bitmap of its own.
  TGraphic* plat = imprime.Inline(0)->Image();
  ASSERT_NE(plat, nullptr);
  EXPECT_NE(plat, cache->GetImage("CocheVerte"));
  EXPECT_NE(dynamic_cast<TBitmap*>(plat), nullptr);
  EXPECT_EQ(plat->Width(), cache->GetImage("CocheVerte")->Width());
}

TEST(AnalyseHTML, JpegChargeDansUneImageExistante)
{
  // Starts at 2 by 2, so the 6 by 4 found afterwards proves that the load replaced both size and
  // pixels.
  TBitmap image(2, 2);
  ChargerJpegDepuisRessource("", "PhotoEssai", image);
  EXPECT_EQ(image.Width(), 6);
  EXPECT_EQ(image.Height(), 4);
  const QRgb p = image.Image().pixel(1, 1);  // the test photo is blue
  EXPECT_NEAR(qBlue(p), 255, 8);
  EXPECT_NEAR(qGreen(p), 0, 8);
  // A name without a resource throws, so a caller cannot take the picture already in the image for
  // the one it asked for.
  EXPECT_THROW(ChargerJpegDepuisRessource("", "AucunePhoto", image), EInvalidGraphic);
}

TEST(AnalyseHTML, PictogrammeMesureEtReecrit)
{
  Document d("<vantorfont vantorcode=\"\xEE\xA4\x81\" vantorsup=\"fsLock\" vantorsupclr=\"fcGreen\" "
             "style=\"color: red; background-color: black; vertical-align: bottom\"/>"
             "<vantorfont vantorcode=\"A\" vantorsuptxt=\"3\"/>");
  THtmlInLine* p = nullptr;
  THtmlInLine* t = nullptr;
  // The first pictogram goes to p and the second to t, so checking t alone also proves that p was
  // found.
  for (THtmlContent* n : d.D.FlatChildNodes())
    if (auto* i = dynamic_cast<THtmlInLine*>(n); i && i->InLineType() == hiVantorFont) (p ? t : p) = i;
  ASSERT_NE(t, nullptr);

  const TypeInfoChar info = p->GetVantorInfo(false);
  EXPECT_EQ(info.FCodeChar, 0xE901);
  EXPECT_EQ(info.FSuperposition, fsLock);
  EXPECT_EQ(info.SuperposClr, fcGreen);
  // The element's vertical-align of bottom becomes the place of the superposed sign. The second
  // pictogram gives none and gets the top.
  EXPECT_EQ(info.FSupVAlign, SUP_VALIGN_BAS);
  EXPECT_EQ(info.FontColor, p->ColorFont());
  EXPECT_EQ(info.BkgColor, p->ColorBack());
  const TypeInfoChar inactif = p->GetVantorInfo(true);
  // The argument true overrides two colours of the element: the green sign falls back to
  // fcBaseColor and the black background is dropped.
  EXPECT_EQ(inactif.SuperposClr, fcBaseColor);
  EXPECT_EQ(inactif.BkgColor, clNone);
  const TypeInfoChar texte = t->GetVantorInfo(false);
  EXPECT_EQ(texte.FSuperposition, fsNone);
  EXPECT_EQ(texte.FSuperpositionText, "3");
  EXPECT_EQ(texte.FSupVAlign, SUP_VALIGN_HAUT);

  // The font's own glyphs take a box twice as wide as high, a letter a square one.
  const TSize large = p->MeasureVantorGlyph(info, TSize{0, 20});
  const TSize carre = t->MeasureVantorGlyph(texte, TSize{0, 20});
  const TSize double_ = p->MeasureVantorGlyph(info, TSize{0, 40});
  EXPECT_GT(large.cx, 0);
  EXPECT_LE(large.cx, 40);
  EXPECT_GT(carre.cx, 0);
  EXPECT_LE(carre.cx, 20);
  // Twice the height should give twice the result. The margin of a quarter allows for rounding in
  // font sizes: a height of 20 would accept 35 to 45.
  EXPECT_NEAR(double_.cy, 2 * large.cy, large.cy / 4);  // follows the height asked

  // Written back, the element parses to the same descriptor.
  Document relu(VantorFontInfoToHtml(info, "", 0, "", ""));
  THtmlInLine* r = relu.Inline(0);
  ASSERT_EQ(r->InLineType(), hiVantorFont);
  EXPECT_EQ(r->VantorCode(), 0xE901u);
  EXPECT_EQ(r->VantorSuperPos(), fsLock);
  EXPECT_EQ(r->VAlign(), vaAlignBottom);
  EXPECT_EQ(r->ColorFont(), p->ColorFont());
  EXPECT_EQ(r->ColorBack(), p->ColorBack());
}
