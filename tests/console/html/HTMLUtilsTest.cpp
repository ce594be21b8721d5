/*
 * Converts between colours, font styles, pictograms or marked-up text and their HTML form, working
 * on strings and values without building a document tree. Most checks are tables of an input and
 * its exact expected output, so spacing, letter case and order in the written HTML are part of
 * what they fix. The readers are also tried on bad input, to show whether the caller's variable is
 * left alone or overwritten.
 */
#include <gtest/gtest.h>

#include "console/html/KVHTMLUtils.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "tests/platform/gui/EnvironnementQt.h"

TEST(HTMLUtils, Couleurs)
{
  struct Cas
  {
    TColor Couleur;
    const char* Attendu;
  };
  // CouleurHex takes its digits in HTML order, red first. A colour with a name is written by that
  // name, others as six hexadecimal digits, and clNone gives "white".
  const Cas cas[] = {
      {clNone, "white"},      {clBlack, "Black"},        {0x00F8F8F8, "#F8F8F8"},
      {CouleurHex(0x00FFFF), "Aqua"},  // before "Cyan"
      {CouleurHex(0xFF00FF), "Fuchsia"}, {CouleurHex(0x808080), "Gray"}, {CouleurHex(0xA9A9A9), "Darkgray"},
      {CouleurHex(0xF0F8FF), "Aliceblue"}, {CouleurHex(0x123456), "#123456"},
  };
  for (const Cas& c : cas) EXPECT_EQ(ColorToHtml(c.Couleur), c.Attendu) << c.Attendu;
  // A system colour is written by its current value.
  std::string systeme = ColorToHtml(clWindowText);
  EXPECT_EQ(systeme, ColorToHtml(ColorToRGB(clWindowText)));
}

TEST(HTMLUtils, LectureDeCouleurs)
{
  // None of the texts below describes marque, so finding it afterwards means that the reader did
  // not touch the variable.
  const TColor rouge = CouleurHex(0xFF0000), marque = 0x123456;
  struct Cas
  {
    const char* Texte;
    bool Css;  // ParseCssColor, else TryTextToColor
    bool Resultat;
    TColor Attendu;
  };
  // The numbers are read digit by digit, so the point in "0.5" separates like a comma: 0, 5 and 1
  // are taken and the 2 is left over. Short hexadecimal is padded with zeros on the left, "#123"
  // giving 000123, and a bare "255" is decimal, which makes it blue.
  const Cas cas[] = {
      {"rgb(255, 0, 0)", true, true, rouge},
      {"hsl(120, 100%, 50%)", true, true, CouleurHex(0x00FF00)},
      {"#FF0000", true, true, rouge},
      {"(255,0,0)", true, false, marque},          // "(" too early: the colour stays
      {"foo(1,2,3)", true, false, clBlack},        // no function: black
      {"rgb(1,2,3", true, true, RGB(1, 2, 0)},     // the last number has no end
      {"rgb(0.5, 1, 2)", true, true, RGB(0, 5, 1)},
      {"rgb(99999999999, 1, 2)", true, false, marque},  // too large: nothing read
      {"red", false, true, rouge},
      {"Red", false, true, rouge},
      {"claRed", false, true, rouge},
      {"nonsense", false, false, clNone},
      {"", false, true, clBlack},
      {"#123", false, true, CouleurHex(0x000123)},
      {"$00FF00", false, true, CouleurHex(0x00FF00)},
      {"255", false, true, CouleurHex(0x0000FF)},
  };
  for (const Cas& c : cas)
  {
    TColor col = marque;
    // The two readers fail differently: "nonsense" overwrites the colour with clNone, while a CSS
    // text that cannot be read may keep the old one.
    bool r = c.Css ? ParseCssColor(c.Texte, col, clNone) : TryTextToColor(c.Texte, col, clNone);
    EXPECT_EQ(r, c.Resultat) << c.Texte;
    EXPECT_EQ(col, c.Attendu) << c.Texte;
  }
}

TEST(HTMLUtils, StylesEtSpans)
{
  EXPECT_EQ(FontStyleToCss(0), "text-decoration:none; font-weight: normal; font-style: normal;");
  // Only the empty set states what is off; otherwise just the weight, the slant and the lines
  // asked for are written.
  EXPECT_EQ(FontStyleToCss(fsItalic), "font-weight:normal; font-style:italic;");
  EXPECT_EQ(FontStyleToCss(fsBold | fsUnderline | fsStrikeOut),
            "font-weight:bold; text-decoration:underline; text-decoration:line-through;");
  TColorsArray c;
  InitColorsArray(c);
  // With no colour set the text comes back bare: no span is made and the id is lost. The text is
  // not escaped either.
  EXPECT_EQ(ColoredSpan("x<b>", c, "id=\"a\""), "x<b>");
  // The order is background, text, border, as the style written below shows.
  SetColorsArray(c, CouleurHex(0xFFFF00), clBlack, CouleurHex(0xFF0000));
  EXPECT_EQ(ColoredSpan("x", c, "id=\"a\""),
            "<span id=\"a\" style=\"color: Black;background-color: Yellow;border: 1px Red solid;\">x</span>");
  // A carriage return followed by a line feed counts as one line break, not two.
  EXPECT_EQ(HtmlEscapeLines("a<\r\nb\nc"), "a&lt;<br />b<br />c");
}

TEST(HTMLUtils, TextePlain)
{
  struct Cas
  {
    const char* Html;
    const char* Attendu;
  };
  // Paragraph, div, closing li and self-closed br tags leave a blank, while a plain br, an opening
  // li and b vanish and join the words. The dots at the end of the first two texts keep their tags
  // far enough from the end for this rule to apply.
  const Cas cas[] = {
      {"a<p>b</p>c<div>d</div>e</li>f<br />g<br/>h.........", "a b c d e f g h........."},
      {"a<br>b<li>c<b>d</b>e..........", "abcde.........."},
      {"x &amp; y", "x & y"},
      {"x & y", "x & y"},        // a bare "&" stays as written
      {"Fish & chips &amp; peas", "Fish & chips & peas"},
      {"&nbsp;a", "a"},
      {"&unknown; &#233;", "&unknown; \xC3\xA9"},
      {"a<p>b", "ab"},           // a listed tag too near the end is deleted
      {"a < b", "a < b"},
  };
  for (const Cas& c : cas) EXPECT_EQ(HtmlToPlainText(c.Html), c.Attendu) << c.Html;
  EXPECT_EQ(TrimAndCollapseBlanks("  a   b  "), "a b");
  EXPECT_EQ(TrimAndCollapseBlanks("\t\r\n"), "");
  std::string t = "a\t b  \n c";
  // With false the blanks around the deleted characters shrink to one as well. With true they all
  // stay: two before the line feed and one after it leave three.
  DeleteChars(t, "\t\n", false);
  EXPECT_EQ(t, "a b c");
  t = "a\t b  \n c";
  DeleteChars(t, "\t\n", true);
  EXPECT_EQ(t, "a b   c");
}

TEST(HTMLUtils, Vocabulaire)
{
  // A word's rank in its list is used directly as the enumeration value, so the list and the
  // enumeration must keep the same order.
  EXPECT_EQ(RangMot(MotsBlocs, "caption"), hbCaption);
  EXPECT_EQ(RangMot(MotsInlines, "vantorfont"), hiVantorFont);
  EXPECT_EQ(RangMot(MotsProprietesCss, "white-space"), cssWhiteSpace);
  EXPECT_EQ(RangMot(MotsAttributs, "tag"), atTag);
  // An unknown word gives -1, which must be ruled out before the rank serves as an index, as it
  // does on the next line.
  EXPECT_EQ(RangMot(MotsBlocs, "DIV"), -1);  // case-sensitive
  EXPECT_EQ(StylesBordure[RangMot(MotsStylesBordure, "hidden")], psClear);
  EXPECT_EQ(VAlignDe(taVerticalCenter), vaAlignCenter);
}

TEST(HTMLUtils, Pictogrammes)
{
  TypeInfoChar p = TypeInfoChar::CreateFull(0xE901, fsLock, SUP_VALIGN_CENTRE, fcRed, efsNormal);
  p.FontColor = CouleurHex(0xFF0000);
  p.BkgColor = clNone;
  // The quote in the title is escaped, and the absent background writes nothing. The colour of the
  // superposed sign, fcRed, does not appear in the element.
  EXPECT_EQ(VantorFontInfoToHtml(p, "a\"b", 12, "margin: 1px;", ""),
            "<vantorfont title=\"a&quot;b\" vantorsup=\"fsLock\" vantorcode=\"\xEE\xA4\x81\" "
            "style=\"font-size: 12pt;color: Red; vertical-align: center;margin: 1px;\" />");
  p.FSuperpositionText = "<3";  // a superposed text wins over the glyph, unescaped
  p.BkgColor = clBlack;
  p.FontColor = clNone;
  // The top position is not written at all, whereas the centre one above gave a vertical-align.
  p.FSupVAlign = SUP_VALIGN_HAUT;
  EXPECT_EQ(VantorFontInfoToHtml(p, "", 0, "", "id=\"x\""),
            "<vantorfont vantorsuptxt=\"<3\" vantorcode=\"\xEE\xA4\x81\" style=\"background-color: Black;\" id=\"x\"/>");
  // A plain glyph: no superposition, no background.
  EXPECT_EQ(VantorFontCharToHtml(0xF188, clBlack, "", 0, ""),
            "<vantorfont vantorcode=\"\xEF\x86\x88\" style=\"color: Black; \" />");

  struct Cas
  {
    std::string_view Nom;
    bool Trouve;
    TypeVantorFontSuperposition Superposition;
  };
  for (const Cas& c : {Cas{"fsLock", true, fsLock}, Cas{"FSPARTAGE", true, fsPartage}, Cas{"fsnone", true, fsNone},
                       Cas{"fsLockX", false, fsDelete}, Cas{"", false, fsDelete}})
  {
    // Starts from a value that no successful case expects, so a failed lookup that wrote anything
    // else would be noticed.
    TypeVantorFontSuperposition s = fsDelete;
    EXPECT_EQ(SuperpositionParNom(c.Nom, s), c.Trouve) << c.Nom;
    EXPECT_EQ(s, c.Superposition) << c.Nom;
  }
  TypeVantorFontColor couleur = fcBlue;
  EXPECT_TRUE(CouleurPictoParNom("FCBASECOLOR", couleur));
  EXPECT_EQ(couleur, fcBaseColor);
  // The variable still holds fcBaseColor from the lookup before, and a name that is not found must
  // leave it there.
  EXPECT_FALSE(CouleurPictoParNom("rouge", couleur));
  EXPECT_EQ(couleur, fcBaseColor);
}
