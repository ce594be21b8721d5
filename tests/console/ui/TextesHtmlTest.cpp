/*
 * Checks the HTML made from texts, margins and pictures, mostly by exact comparison of strings.
 * The picture test goes the whole way round: pixels to PNG, to Base64, to an img element, then
 * back to pixels. The last three tests deal with marked HTML, which MakeKovalinHtml builds from a
 * tag, a secret, a number in brackets and the HTML itself. IsKovalinHtml recognises it and
 * ExtractKovalinHtml takes it apart. Since the secret belongs to the running process, valid inputs
 * are cut from a freshly made marker rather than written out as literals.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "console/ui/draw/KVTextesHtml.h"
#include "framework/core/CustomFormateurTexte.h"
#include "platform/gui/Graphiques.h"

TEST(TextesHtml, Echappements)
{
  struct Cas
  {
    const char* Texte;
    const char* Simple;
    const char* MultiLigne;
  };
  // Only the pair "\r\n" becomes a line break; a lone "\r" or "\n" passes through. Text already
  // escaped is escaped again, "&lt;" giving "&amp;lt;", so a text must go through these functions
  // once.
  const Cas cas[] = {
      {"", "", ""},
      {"a & b", "a &amp; b", "a &amp; b"},
      {"<b>\"x\"</b>", "&lt;b&gt;&quot;x&quot;&lt;/b&gt;", "&lt;b&gt;&quot;x&quot;&lt;/b&gt;"},
      {"&lt;", "&amp;lt;", "&amp;lt;"},
      {"l'un", "l'un", "l'un"},
      {"a\r\nb", "a\r\nb", "a<br />b"},
      {"a\rb\nc\r\n\r\n", "a\rb\nc\r\n\r\n", "a\rb\nc<br /><br />"},
  };
  for (const Cas& c : cas)
  {
    EXPECT_EQ(HtmlEscape(c.Texte), c.Simple) << c.Texte;
    EXPECT_EQ(HtmlEscapeMultiLine(c.Texte), c.MultiLigne) << c.Texte;
  }
}

TEST(TextesHtml, MargesEtElementImg)
{
  EXPECT_EQ(MarginsToCss(TRect{}, true), "");
  // Rect takes left, top, right, bottom while CSS wants top, right, bottom, left: (4, 1, 2, 3) is
  // written 1, 2, 3, 4. Margins that are all zero give nothing, but one that is not is enough to
  // write the four.
  EXPECT_EQ(MarginsToCss(Rect(4, 1, 2, 3), false), "margin: 1px 2px 3px 4px;");
  EXPECT_EQ(MarginsToCss(Rect(0, 0, 0, 1), true), "style=\"margin: 0px 0px 1px 0px;\"");

  EXPECT_EQ(ImgElement("QUJD", 0, TRect{}, "", ""), "<img  src=\"data:image/png;base64,QUJD\"/>");
  // The number picks the picture type: 0 for png, 2 for gif, 6 for x-emf. The title is escaped
  // because it sits between double quotes.
  EXPECT_EQ(ImgElement("QUJD", 2, Rect(4, 1, 2, 3), "a \"b\" & c", "i1"),
            "<img id=\"i1\" title=\"a &quot;b&quot; &amp; c\" style=\"margin: 1px 2px 3px 4px;\" "
            "src=\"data:image/gif;base64,QUJD\"/>");
  EXPECT_EQ(ImgElement("x", 6, TRect{}, "", ""), "<img  src=\"data:image/x-emf;base64,x\"/>");
}

TEST(TextesHtml, GraphicEnImg)
{
  EXPECT_EQ(GraphicToHtmlImg(nullptr, 0, TRect{}, "", ""), "");
  TBitmap vide;
  EXPECT_EQ(GraphicToHtmlImg(&vide, 0, TRect{}, "", ""), "");

  // Noise does not compress: the Base64 runs over several lines.
  TBitmap b(40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) b.Image().setPixel(x, y, qRgb(x * 37 % 256, y * 91 % 256, (x * y * 13) % 256));
  const std::string img = GraphicToHtmlImg(&b, 0, TRect{}, "", "");
  const std::string debut = "<img  src=\"data:image/png;base64,";
  ASSERT_TRUE(img.starts_with(debut)) << img.substr(0, 60);
  ASSERT_TRUE(img.ends_with("\"/>"));
  // The 3 is the length of the closing "/> that ends the element.
  const std::string base64 = img.substr(debut.size(), img.size() - debut.size() - 3);
  ASSERT_GT(base64.size(), 200u);
  std::size_t debutLigne = 0, lignes = 0;
  // p is the end of the current line and debutLigne moves past the two characters of its break.
  // Lines followed by a break are exactly 76 long; the rest, checked after the loop, may be
  // shorter.
  for (std::size_t p; (p = base64.find("\r\n", debutLigne)) != std::string::npos; debutLigne = p + 2, ++lignes)
    EXPECT_EQ(p - debutLigne, 76u) << "ligne " << lignes;
  EXPECT_GT(lignes, 1u);
  EXPECT_LE(base64.size() - debutLigne, 76u);

  TBytes octets;
  // The text is decoded with its line breaks still in it.
  ASSERT_TRUE(DecoderBase64(base64, octets));
  QImage relue;
  ASSERT_TRUE(relue.loadFromData(octets.data(), static_cast<int>(octets.size()), "PNG"));
  EXPECT_EQ(relue.size(), QSize(40, 30));
  EXPECT_EQ(relue.pixel(5, 7) & 0xFFFFFF, b.Image().pixel(5, 7) & 0xFFFFFF);
}

TEST(TextesHtml, MarqueurAllerRetour)
{
  struct Cas
  {
    std::string Html;
    std::int32_t Nombre, Defaut, Attendu;
  };
  // The default serves when the number reads as absent. In the third case the HTML has brackets of
  // its own: the first pair is the marker's, so the result is 640 and not 3.
  const Cas cas[] = {
      {"<b>x</b>", 2, 450, 2},
      {"x", 0, 5, 5},  // "[0]" reads as absent
      {"<p>[3]</p>", 640, 0, 640},
      {"y", -4, 1, -4},
  };
  for (const Cas& c : cas)
  {
    const std::string marque = MakeKovalinHtml(c.Html, c.Nombre);
    EXPECT_TRUE(IsKovalinHtml(marque)) << c.Html;
    EXPECT_TRUE(marque.starts_with("<kovalinhtml!>")) << marque;
    EXPECT_TRUE(marque.ends_with("[" + std::to_string(c.Nombre) + "]" + c.Html)) << marque;
    // No case expects this value, so finding it afterwards would mean the call left n alone.
    std::int32_t n = 12345;
    EXPECT_EQ(ExtractKovalinHtml(marque, n, c.Defaut), c.Html);
    EXPECT_EQ(n, c.Attendu) << c.Html;
  }
  // Empty HTML gives no marker at all, even with a number.
  EXPECT_EQ(MakeKovalinHtml("", 3), "");
  EXPECT_FALSE(IsKovalinHtml(""));
  EXPECT_FALSE(IsKovalinHtml(MakeKovalinHtml("", 3)));
}

TEST(TextesHtml, MarqueurSansNombreOuIncomplet)
{
  // The secret, as this process writes it, ends before the "[".
  const std::string marque = MakeKovalinHtml("z", 7);
  const std::string prefixe = marque.substr(0, marque.find("[7]"));
  std::int32_t n = 0;
  EXPECT_EQ(ExtractKovalinHtml(prefixe + "<b>x</b>", n, 9), "<b>x</b>");
  EXPECT_EQ(n, 9);
  // Brackets that hold no number are still removed from the text, and n takes the default.
  EXPECT_EQ(ExtractKovalinHtml(prefixe + "[abc]x", n, 9), "x");
  EXPECT_EQ(n, 9);
  // "[" without "]": the text is given back whole, never cut.
  EXPECT_EQ(ExtractKovalinHtml(prefixe + "[12x", n, 9), prefixe + "[12x");
  EXPECT_EQ(n, 9);
}

TEST(TextesHtml, MarqueurNonContrefaisable)
{
  // What a peer could send (a host name, a journal line): plain text, whatever it holds.
  const std::string marque = MakeKovalinHtml("<b>x</b>", 0);
  // 14 is the length of "<kovalinhtml!>"; the secret runs from there to the first "[".
  const std::string secret = marque.substr(14, marque.find('[') - 14);
  // None of these has the secret after the tag, so the right tag and number are not enough.
  const char* faux[] = {"<kovalinhtml!>[0]<b>x</b>", "<kovalinhtml!><b>x</b>", "<kovalinhtml!>",
                        "<KOVALINHTML!>[0]x"};
  for (const char* f : faux) EXPECT_FALSE(IsKovalinHtml(f)) << f;
  EXPECT_GE(secret.size(), 16u);
  // One character off in the secret is enough to refuse it.
  std::string altere = marque;
  // Picks a character sure to differ from the one in place.
  altere[14] = altere[14] == '0' ? '1' : '0';
  EXPECT_FALSE(IsKovalinHtml(altere));
}
