/*
 * Converts between HTML or CSS text and the console's own values: colours, font styles, icon
 * descriptions, border and alignment words. The word tables come first, then private helpers for
 * numbers, hue arithmetic and formatting, then the public functions that use them. Colours are
 * read through ParseCssColor, which hands text without a parenthesis to TryTextToColor, and are
 * written by ColorToHtml; both directions search the same table of names. Plain text is obtained
 * by removing tags first and decoding entities afterwards. The functions keep no state between
 * calls: results come back as strings or through reference parameters, with a bool for success
 * where parsing can fail.
 */
#include "console/html/KVHTMLUtils.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "console/framework/EntiteHtml.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "framework/core/EntiteSgml.h"
#include "framework/core/Unicode.h"

KV_CLASSE_IMPL(EMultiPageException)
KV_CLASSE_IMPL(EContentException)

const std::array<std::string_view, 23> MotsBlocs{"div",   "p",    "table", "tr", "td", "th", "head", "meta",
                                                 "script", "link", "h1",    "h2", "h3", "h4", "h5",   "h6",
                                                 "ul",    "ol",   "li",    "blockquote", "fieldset", "legend",
                                                 "caption"};
const std::array<std::string_view, 29> MotsInlines{
    "span", "a",   "sub",  "sup",  "strong", "em",      "txt",   "b",      "i",      "br",
    "hr",   "del", "ins",  "mark", "dfn",    "code",    "cite",  "var",    "kbd",    "samp",
    "address", "input", "select", "option", "textarea", "pre", "img", "vantorfont",
    "font"};
const std::array<std::string_view, 9> MotsTypesInput{"text",  "submit", "button", "checkbox", "radio",
                                                     "toggleswitch", "chips", "flat", "hidden"};
const std::array<std::string_view, 4> MotsVAlign{"inherit", "top", "center", "bottom"};
const std::array<std::string_view, 5> MotsHAlign{"left", "right", "center", "justify", "inherit"};
const std::array<std::string_view, 5> MotsFontStyle{"normal", "italic", "oblique", "none", "inherit"};
const std::array<std::string_view, 6> MotsFontWeight{"normal", "bold", "bolder", "lighter", "inherit", "size"};
const std::array<std::string_view, 5> MotsOl{"1", "A", "a", "I", "i"};
const std::array<std::string_view, 6> MotsUl{"disc", "square", "circle", "dash", "arrow", ""};
const std::array<std::string_view, 2> MotsUrlType{"default", "over"};
const std::array<std::string_view, 3> MotsOverflow{"visible", "hidden", "inherit"};
const std::array<std::string_view, 3> MotsTxtOverflow{"clip", "ellipsis", "inherit"};
const std::array<std::string_view, 3> MotsWhiteSpace{"normal", "nowrap", "inherit"};
const std::array<std::string_view, 4> MotsUnites{"pt", "px", "%", ""};

const std::array<std::string_view, 41> MotsProprietesCss{
    "font-family",    "font-size",     "font-style",    "font-weight",   "text-decoration", "text-align",
    "vertical-align", "line-height",   "color",         "background-color", "width",        "height",
    "border-width",   "border-style",  "border-color",  "border-radius", "outline-width",   "outline-style",
    "outline-color",  "outline",       "margin",        "margin-left",   "margin-top",      "margin-right",
    "margin-bottom",  "border",        "border-left",   "border-top",    "border-right",    "border-bottom",
    "padding",        "padding-left",  "padding-top",   "padding-right", "padding-bottom",  "list-style-type",
    "text-shadow",    "transform",     "overflow",      "text-overflow", "white-space"};
const std::array<std::string_view, 35> MotsAttributs{
    "id",          "style",        "tobject",   "href",         "type",         "value",     "border",
    "checked",     "disabled",     "down",      "readonly",     "name",         "title",     "rows",
    "cols",        "maxlength",    "size",      "src",          "rowspan",      "colspan",   "class",
    "onclick",     "onmouseover",  "onmouseout", "hidden",      "cellpadding",  "resourceid", "vantorcode",
    "vantorsup",   "vantorsuptxt", "vantorsupclr", "overrideftsize", "tag",
    "width",       "color"};
const std::array<std::string_view, 12> MotsTaillesPolice{"xx-small", "x-small", "small",   "medium",
                                                         "large",    "x-large", "xx-large", "smaller",
                                                         "larger",   "length",  "%",        "inherit"};
const std::array<std::string_view, 4> MotsTextDecoration{"inherit", "underline", "line-through", "none"};
const std::array<std::string_view, 10> MotsStylesBordure{"dotted", "dashed", "solid", "double", "groove",
                                                         "ridge",  "inset",  "outset", "none", "hidden"};
// Runs parallel to MotsStylesBordure, so an index found there selects the pen here: "dotted" gives
// psDot, "dashed" psDash, the six from "solid" to "outset" psSolid, "none" and "hidden" psClear.
// Change the order or length of both together.
const std::array<TPenStyle, 10> StylesBordure{psDot,   psDash,  psSolid, psSolid, psSolid,
                                              psSolid, psSolid, psSolid, psClear, psClear};
const std::array<std::string_view, 7> PrefixesDataUrl{
    "data:image/png;base64,", "data:image/jpg;base64,",   "data:image/gif;base64,",  "data:image/tiff;base64,",
    "data:image/bmp;base64,", "data:image/x-wmf;base64,", "data:image/x-emf;base64,"};
// The order is significant: ParseCssColor treats index 0 as red, green and blue, and the other one
// as hue, saturation and lightness.
const std::array<std::string_view, 2> FonctionsCouleur{"rgb", "hsl"};
// Tags that HtmlToPlainText turns into a blank. They are matched as prefixes of the text after
// "<", so "div" also covers a div with attributes, while a closing tag needs its own entry. Keep
// the array size equal to the number of entries: a leftover empty view would be a prefix of every
// non-empty tag.
const std::array<std::string_view, 11> BalisesBlancTexte{"br /", "ol", "/ol", "ul", "/ul", "/li",
                                                         "p",    "/p", "div", "/div", "br/"};

// Each alignment has its own case; vaInherit is the result for a value outside the three.
TypeVAlignment VAlignDe(TVerticalAlignment AAlign)
{
  switch (AAlign)
  {
    case taAlignTop: return vaAlignTop;
    case taAlignBottom: return vaAlignBottom;
    case taVerticalCenter: return vaAlignCenter;
  }
  return vaInherit;
}

namespace
{
struct MotCouleur
{
  // Must be written in lower case, because TryTextToColor compares it with text it has already
  // lowered.
  std::string_view Nom;
  std::uint32_t Rgb;  // 0xRRGGBB
};

// The 147 keywords of CSS colours, in alphabetical order: on a shared value the first
// one found is the one written.
constexpr MotCouleur CouleursCss[] = {
    {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7}, {"aqua", 0x00FFFF}, {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF}, {"beige", 0xF5F5DC}, {"bisque", 0xFFE4C4}, {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD}, {"blue", 0x0000FF}, {"blueviolet", 0x8A2BE2}, {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887}, {"cadetblue", 0x5F9EA0}, {"chartreuse", 0x7FFF00}, {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50}, {"cornflowerblue", 0x6495ED}, {"cornsilk", 0xFFF8DC}, {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF}, {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B}, {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9}, {"darkgreen", 0x006400}, {"darkgrey", 0xA9A9A9}, {"darkkhaki", 0xBDB76B},
    {"darkmagenta", 0x8B008B}, {"darkolivegreen", 0x556B2F}, {"darkorange", 0xFF8C00}, {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000}, {"darksalmon", 0xE9967A}, {"darkseagreen", 0x8FBC8F}, {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F}, {"darkslategrey", 0x2F4F4F}, {"darkturquoise", 0x00CED1},
    {"darkviolet", 0x9400D3}, {"deeppink", 0xFF1493}, {"deepskyblue", 0x00BFFF}, {"dimgray", 0x696969},
    {"dimgrey", 0x696969}, {"dodgerblue", 0x1E90FF}, {"firebrick", 0xB22222}, {"floralwhite", 0xFFFAF0},
    {"forestgreen", 0x228B22}, {"fuchsia", 0xFF00FF}, {"gainsboro", 0xDCDCDC}, {"ghostwhite", 0xF8F8FF},
    {"gold", 0xFFD700}, {"goldenrod", 0xDAA520}, {"gray", 0x808080}, {"green", 0x008000},
    {"greenyellow", 0xADFF2F}, {"grey", 0x808080}, {"honeydew", 0xF0FFF0}, {"hotpink", 0xFF69B4},
    {"indianred", 0xCD5C5C}, {"indigo", 0x4B0082}, {"ivory", 0xFFFFF0}, {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA}, {"lavenderblush", 0xFFF0F5}, {"lawngreen", 0x7CFC00}, {"lemonchiffon", 0xFFFACD},
    {"lightblue", 0xADD8E6}, {"lightcoral", 0xF08080}, {"lightcyan", 0xE0FFFF},
    {"lightgoldenrodyellow", 0xFAFAD2}, {"lightgray", 0xD3D3D3}, {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3}, {"lightpink", 0xFFB6C1}, {"lightsalmon", 0xFFA07A}, {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA}, {"lightslategray", 0x778899}, {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xB0C4DE}, {"lightyellow", 0xFFFFE0}, {"lime", 0x00FF00}, {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6}, {"magenta", 0xFF00FF}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD}, {"mediumorchid", 0xBA55D3}, {"mediumpurple", 0x9370DB},
    {"mediumseagreen", 0x3CB371}, {"mediumslateblue", 0x7B68EE}, {"mediumspringgreen", 0x00FA9A},
    {"mediumturquoise", 0x48D1CC}, {"mediumvioletred", 0xC71585}, {"midnightblue", 0x191970},
    {"mintcream", 0xF5FFFA}, {"mistyrose", 0xFFE4E1}, {"moccasin", 0xFFE4B5}, {"navajowhite", 0xFFDEAD},
    {"navy", 0x000080}, {"oldlace", 0xFDF5E6}, {"olive", 0x808000}, {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500}, {"orangered", 0xFF4500}, {"orchid", 0xDA70D6}, {"palegoldenrod", 0xEEE8AA},
    {"palegreen", 0x98FB98}, {"paleturquoise", 0xAFEEEE}, {"palevioletred", 0xDB7093}, {"papayawhip", 0xFFEFD5},
    {"peachpuff", 0xFFDAB9}, {"peru", 0xCD853F}, {"pink", 0xFFC0CB}, {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6}, {"purple", 0x800080}, {"red", 0xFF0000}, {"rosybrown", 0xBC8F8F},
    {"royalblue", 0x4169E1}, {"saddlebrown", 0x8B4513}, {"salmon", 0xFA8072}, {"sandybrown", 0xF4A460},
    {"seagreen", 0x2E8B57}, {"seashell", 0xFFF5EE}, {"sienna", 0xA0522D}, {"silver", 0xC0C0C0},
    {"skyblue", 0x87CEEB}, {"slateblue", 0x6A5ACD}, {"slategray", 0x708090}, {"slategrey", 0x708090},
    {"snow", 0xFFFAFA}, {"springgreen", 0x00FF7F}, {"steelblue", 0x4682B4}, {"tan", 0xD2B48C},
    {"teal", 0x008080}, {"thistle", 0xD8BFD8}, {"tomato", 0xFF6347}, {"turquoise", 0x40E0D0},
    {"violet", 0xEE82EE}, {"wheat", 0xF5DEB3}, {"white", 0xFFFFFF}, {"whitesmoke", 0xF5F5F5},
    {"yellow", 0xFFFF00}, {"yellowgreen", 0x9ACD32}};
// Stops the build when an entry is lost or added by accident while the table is edited.
static_assert(std::size(CouleursCss) == 147);

// The cast matters where char is signed: the bytes of a multi-byte UTF-8 character would otherwise
// be negative and count as blanks, and trimming would cut characters apart.
bool EstBlanc(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// A whole number in the given base, no sign; false on anything else or above 32 bits.
bool LireNombre(std::string_view A, int ABase, std::uint32_t& AValeur)
{
  // Without this test an empty text, such as what follows a lone "#", would read as zero. AValeur
  // is written only on success, so a caller's earlier value survives a failure.
  if (A.empty()) return false;
  std::uint64_t v = 0;
  for (char c : A)
  {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (ABase == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (ABase == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * ABase + d;
    // Checked after every digit, which keeps v below 2^36 at its largest and so the 64-bit sum
    // can't overflow, however long the text is.
    if (v > 0xFFFFFFFFu) return false;
  }
  AValeur = static_cast<std::uint32_t>(v);
  return true;
}

// Drops anything above 24 bits before the conversion, so a longer number such as 0x12FF0000 is
// read as 0xFF0000.
TColor DepuisRrggbb(std::uint32_t A) { return CouleurHex(A & 0xFFFFFF); }

// Gives one channel from the position t on the hue circle: it rises from p to q over the first
// sixth, stays at q until one half, falls back to p by two thirds and then stays there. One
// correction by a full turn is enough, since HslVersCouleur passes a hue from 0 to 1 shifted by at
// most a third.
double TeinteVersRgb(double p, double q, double t)
{
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

// Takes the three parts as fractions, not degrees or percentages. Hue 1/3, saturation 1 and
// lightness 0.5 give q = 1 and p = 0, hence red 0, green 255 and blue 0.
TColor HslVersCouleur(double h, double s, double l)
{
  // Keeps only the fraction of a turn, so 480 degrees, passed as 1.333, becomes the same hue as
  // 120. Saturation and lightness don't wrap; they are clamped.
  h = h - std::floor(h);
  s = std::clamp(s, 0.0, 1.0);
  l = std::clamp(l, 0.0, 1.0);
  double r, g, b;
  // With no saturation the hue has no effect and the three channels equal the lightness, which
  // gives a grey.
  if (s == 0) r = g = b = l;
  else
  {
    double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    double p = 2 * l - q;
    r = TeinteVersRgb(p, q, h + 1.0 / 3);
    g = TeinteVersRgb(p, q, h);
    b = TeinteVersRgb(p, q, h - 1.0 / 3);
  }
  auto octet = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return RGB(octet(r), octet(g), octet(b));
}

// Formats twice: the first call only measures, the second writes. The arguments must match the
// format's specifiers, as with any printf call, because the compiler can't check them through this
// template's parameter.
std::string Formater(const char* AFormat, auto... AArgs)
{
  int n = std::snprintf(nullptr, 0, AFormat, AArgs...);
  std::string r(static_cast<std::size_t>(n), '\0');
  // The size includes the terminating zero, which lands on the string's own terminator; without
  // the added one, the last character would be cut off.
  std::snprintf(r.data(), r.size() + 1, AFormat, AArgs...);
  return r;
}
}  // namespace

// ADe must not be empty, or the search would find it at the same place forever. Inserted text
// isn't searched again, so AVers may contain ADe without causing a loop.
std::string RemplacerTout(std::string_view ATexte, std::string_view ADe, std::string_view AVers)
{
  std::string r;
  std::size_t i = 0;
  while (true)
  {
    std::size_t p = ATexte.find(ADe, i);
    if (p == std::string_view::npos) break;
    r.append(ATexte.substr(i, p - i)).append(AVers);
    i = p + ADe.size();
  }
  r.append(ATexte.substr(i));
  return r;
}

// Changes only A to Z and leaves other bytes alone, so UTF-8 text stays valid, its length is
// unchanged and the result doesn't depend on the locale.
std::string MinusculesAscii(std::string_view ATexte)
{
  std::string r(ATexte);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// The escaping has to come first, otherwise the inserted break tags would be escaped too. Carriage
// returns are dropped so that a CR LF pair gives one break: "a\r\nb" becomes "a<br />b".
std::string HtmlEscapeLines(std::string_view ATexte)
{
  std::string t = HtmlEscape(ATexte);
  std::erase(t, '\r');
  return RemplacerTout(t, "\n", "<br />");
}

// Replaces the references that the entity table knows and keeps the others exactly as written.
// Decoded text goes straight to the result and is not read again, so a reference is decoded once
// and not a second time through what it produced.
std::string DecoderEntitesConnues(std::string_view ATexte)
{
  if (ATexte.find('&') == std::string_view::npos) return std::string(ATexte);
  TEntitesHtml& table = GetEntitesHtml();
  std::string r;
  r.reserve(ATexte.size());
  std::size_t i = 0;
  while (i < ATexte.size())
  {
    char c = ATexte[i];
    if (c != '&')
    {
      r += c;
      ++i;
      continue;
    }
    // A reference is "&", a name or "#number" without blanks, then ";".
    std::size_t j = i + 1;
    // Limits a name to 32 characters, so a stray "&" in long text costs a short look ahead.
    // Stopping at the next "&" leaves that one free to start a reference of its own.
    while (j < ATexte.size() && j - i <= 32 && ATexte[j] != ';' && ATexte[j] != '&' && !EstBlanc(ATexte[j]) &&
           ATexte[j] != '<')
      ++j;
    if (j < ATexte.size() && ATexte[j] == ';' && j > i + 1)
    {
      TRef<IEntiteSgml> entite;
      bool trouve = false;
      try
      {
        trouve = table.TryChercherEntiteParNom(ATexte.substr(i + 1, j - i - 1), entite);
      }
      catch (const Exception&)
      {
        trouve = false;  // a number that is no character: kept as written
      }
      if (trouve)
      {
        r += entite->GetTexte();
        i = j + 1;
        continue;
      }
    }
    // The "&" did not begin a known reference: only this character is copied, and reading resumes
    // just after it, so the text behind it is still examined.
    r += c;
    ++i;
  }
  return r;
}

std::string HtmlToPlainText(std::string_view AHtml)
{
  return HtmlToPlainTextEx(AHtml, BalisesBlancTexte, " ");
}

// Removes every closed tag, putting AReplacement where the tag matches an entry of ATags and
// nothing elsewhere. With the default list, "one<p>two three" becomes "one two three". Tag
// matching is case-sensitive.
std::string HtmlToPlainTextEx(std::string_view AHtml, std::span<const std::string_view> ATags,
                              std::string_view AReplacement)
{
  std::string t(AHtml);
  std::size_t p = 0;
  while (true)
  {
    std::size_t debut = t.find('<', p);
    if (debut == std::string::npos) break;
    std::size_t fin = t.find('>', debut);
    // A "<" with no ">" after it ends the removal, and the rest is kept as text.
    if (fin == std::string::npos) break;
    std::string_view dedans(t.data() + debut + 1, fin - debut - 1);
    bool remplace = false;
    // Only a tag followed by at least seven characters is compared.
    if (t.size() - (fin + 1) >= 7 && !dedans.empty())
    {
      // Only six characters of the tag take part, so a longer entry in ATags can never match.
      std::string_view compare = dedans.substr(0, 6);
      for (std::string_view e : ATags)
        if (e.size() <= compare.size() && compare.substr(0, e.size()) == e)
        {
          remplace = true;
          break;
        }
    }
    t.replace(debut, fin - debut + 1, remplace ? AReplacement : std::string_view());
    // Resumes at the start of the replacement, because the string has changed length and the old
    // end position no longer applies. A replacement holding a tag would therefore be processed in
    // its turn.
    p = debut;
  }
  // Decoding comes after the tags are gone; done earlier, an escaped "<" in the text would be
  // taken for the start of a tag and removed with what follows it.
  t = DecoderEntitesConnues(t);
  // These two bytes are the no-break space in UTF-8. Turning it into an ordinary blank before the
  // trim lets it be trimmed at both ends as well.
  t = RemplacerTout(t, "\xC2\xA0", " ");
  std::size_t a = 0, b = t.size();
  while (a < b && EstBlanc(t[a])) ++a;
  while (b > a && EstBlanc(t[b - 1])) --b;
  return t.substr(a, b - a);
}

// The ends lose all blanks and control characters, but inside the text only runs of the space
// character shrink to one; tabs and line breaks there are kept.
std::string TrimAndCollapseBlanks(std::string_view ATexte)
{
  std::size_t a = 0, b = ATexte.size();
  while (a < b && EstBlanc(ATexte[a])) ++a;
  while (b > a && EstBlanc(ATexte[b - 1])) --b;
  std::string r;
  r.reserve(b - a);
  for (std::size_t i = a; i < b; ++i)
    if (!(ATexte[i] == ' ' && !r.empty() && r.back() == ' ')) r += ATexte[i];
  return r;
}

void DeleteChars(std::string& ATexte, std::string_view AChars, bool AKeepBlankRuns)
{
  std::string r;
  r.reserve(ATexte.size());
  bool dernierBlanc = false;
  for (char c : ATexte)
  {
    // Bytes from 0x80 up are kept even if AChars contains them, since removing single bytes could
    // break a UTF-8 character.
    if (static_cast<unsigned char>(c) < 0x80 && AChars.find(c) != std::string_view::npos) continue;
    if (c == ' ' && !AKeepBlankRuns && dernierBlanc) continue;
    // Follows the last character kept, not the last one read: deleting "-" from "a - b" leaves the
    // two spaces adjacent, and the second is dropped to give "a b".
    dernierBlanc = c == ' ';
    r += c;
  }
  ATexte = std::move(r);
}

// Prefers a colour name and falls back to six hexadecimal digits, as in "#123456". Where names
// share a value the table order decides, so 0x00FFFF gives "Aqua" and not "Cyan". The capital
// first letter does no harm on reading back, as TryTextToColor ignores case.
std::string ColorToHtml(TColor AColor)
{
  if (AColor == clNone) return "white";
  TColor c = ColorToRGB(AColor) & 0xFFFFFF;
  // Rebuilt channel by channel so that it has the red-first layout of the table, whatever the
  // layout of TColor.
  std::uint32_t rgb = (static_cast<std::uint32_t>(RougeDe(c)) << 16) | (VertDe(c) << 8) | BleuDe(c);
  for (const auto& m : CouleursCss)
    if (m.Rgb == rgb)
    {
      std::string nom(m.Nom);
      nom[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(nom[0])));
      return nom;
    }
  return Formater("#%.6X", rgb);
}

// Accepts "#" or "x" followed by hexadecimal digits, a colour name, "$" with hexadecimal digits,
// or a decimal number. Empty text succeeds as black, while unreadable text returns false with
// AColor set to ADefault.
bool TryTextToColor(std::string_view ATexte, TColor& AColor, TColor ADefault)
{
  AColor = ADefault;
  std::uint32_t v = 0;
  if (ATexte.empty())
  {
    AColor = clBlack;
    return true;
  }
  if (ATexte[0] == '#' || ATexte[0] == 'x')
  {
    if (!LireNombre(ATexte.substr(1), 16, v)) return false;
    AColor = DepuisRrggbb(v);
    return true;
  }
  std::string bas = MinusculesAscii(ATexte);
  std::string_view nom = bas;
  // The first pass tries the whole name and the second tries it without a leading "cla": "claRed"
  // is lowered to "clared", isn't found, and then matches as "red".
  for (int essai = 0; essai < 2; ++essai)
  {
    for (const auto& m : CouleursCss)
      if (m.Nom == nom)
      {
        AColor = DepuisRrggbb(m.Rgb);
        return true;
      }
    if (nom.substr(0, 3) != "cla") break;
    nom.remove_prefix(3);
  }
  // Numbers are read red first like the table values, so decimal 255 is pure blue.
  bool lu = ATexte[0] == '$' ? LireNombre(ATexte.substr(1), 16, v) : LireNombre(ATexte, 10, v);
  if (!lu) return false;
  AColor = DepuisRrggbb(v);
  return true;
}

// Reads the functional forms by collecting up to three whole numbers after the function's name and
// ignoring what separates them. "hsl(120, 100%, 50%)" yields 120, 100 and 50. ADefault is used
// only for text without a parenthesis; in the other failures AColor may keep its entry value or be
// 0, so callers should rely on the result.
bool ParseCssColor(std::string_view ATexte, TColor& AColor, TColor ADefault)
{
  std::size_t paren = ATexte.find('(');
  if (paren == std::string_view::npos) return TryTextToColor(ATexte, AColor, ADefault);
  if (paren < 3) return false;  // "(" at position 3 or earlier
  TColor entree = AColor;
  AColor = 0;
  int fonction = -1;
  std::size_t apres = 0;
  for (int f = 0; f < 2 && fonction < 0; ++f)
  {
    std::size_t p = ATexte.find(FonctionsCouleur[f]);
    if (p != std::string_view::npos)
    {
      fonction = f;
      apres = p + FonctionsCouleur[f].size();
    }
  }
  if (fonction < 0) return false;
  // Parts that the text doesn't supply stay at zero.
  std::array<std::uint64_t, 3> valeurs{0, 0, 0};
  int n = 0;
  std::uint64_t courant = 0;
  bool chiffres = false;
  // Stops once three numbers are stored, so the fourth part of "rgba(1,2,3,0)" is not read.
  for (std::size_t i = apres; i < ATexte.size() && n < 3; ++i)
  {
    char c = ATexte[i];
    if (c >= '0' && c <= '9')
    {
      courant = courant * 10 + static_cast<std::uint64_t>(c - '0');
      chiffres = true;
      // Tested at each digit, so the accumulator can't overflow. A number beyond the signed 32-bit
      // range fails the whole parse and puts back the caller's colour.
      if (courant > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
      {
        AColor = entree;
        return false;
      }
    }
    else if (chiffres)
    {
      // A number is stored when the character after it is not a digit; for the last one, that is
      // the closing parenthesis.
      valeurs[n++] = courant;
      courant = 0;
      chiffres = false;
    }
  }
  if (fonction == 0)
    AColor = RGB(static_cast<std::uint8_t>(valeurs[0]), static_cast<std::uint8_t>(valeurs[1]),
                 static_cast<std::uint8_t>(valeurs[2]));
  else
    AColor = HslVersCouleur(static_cast<double>(valeurs[0]) / 360, static_cast<double>(valeurs[1]) / 100,
                            static_cast<double>(valeurs[2]) / 100);
  return true;
}

// Reads one colour and gives it to every side. The parse goes to a local variable because
// ParseCssColor may alter its output even when it fails; the sides then receive ADefault.
bool ParseBorderColors(std::string_view ATexte, TBorderColors& AColors, TColor ADefault)
{
  TColor c = clNone;
  bool ok = ParseCssColor(ATexte, c, clNone);
  AColors.fill(ok ? c : ADefault);
  return ok;
}

void SetColorsArray(TColorsArray& AColors, TColor ABackground, TColor AFont, TColor AFrame)
{
  AColors[fcsBkg] = ABackground;
  AColors[fcsFont] = AFont;
  AColors[fcsFrame] = AFrame;
}

void InitColorsArray(TColorsArray& AColors) { AColors.fill(clNone); }

// An entry equal to clNone writes no declaration, so an array fresh from InitColorsArray gives an
// empty string.
std::string ColorsArrayToCss(const TColorsArray& AColors)
{
  std::string r;
  if (AColors[fcsFont] != clNone) r += "color: " + ColorToHtml(AColors[fcsFont]) + ";";
  if (AColors[fcsBkg] != clNone) r += "background-color: " + ColorToHtml(AColors[fcsBkg]) + ";";
  if (AColors[fcsFrame] != clNone) r += "border: 1px " + ColorToHtml(AColors[fcsFrame]) + " solid;";
  return r;
}

std::string FontStyleToCss(TFontStyles AStyles)
{
  // With no style set, all three properties are written out, so that the element doesn't inherit
  // bold, italic or underline from its parent.
  if (AStyles == 0) return "text-decoration:none; font-weight: normal; font-style: normal;";
  std::string r = std::string("font-weight:") + ((AStyles & fsBold) ? "bold" : "normal") + ";";
  if (AStyles & fsItalic) r += " font-style:italic;";
  if (AStyles & fsUnderline) r += " text-decoration:underline;";
  if (AStyles & fsStrikeOut) r += " text-decoration:line-through;";
  return r;
}

// Returns the text without a span when no colour is set. ATexte and AExtraAttributes are inserted
// as markup, so plain text has to be escaped by the caller beforehand.
std::string ColoredSpan(std::string_view ATexte, const TColorsArray& AColors, std::string_view AExtraAttributes)
{
  if (AColors[0] == clNone && AColors[1] == clNone && AColors[2] == clNone) return std::string(ATexte);
  return "<span " + std::string(AExtraAttributes) + " style=\"" + ColorsArrayToCss(AColors) + "\">" +
         std::string(ATexte) + "</span>";
}

// Builds the attributes without the element around them, which VantorFontInfoToHtml adds. A size
// of 0 and colours equal to clNone are left out. AExtraStyle comes last, so under the CSS rules
// its declarations win over the same properties set here.
std::string VantorFontAttributes(const TypeInfoChar& AInfo, std::string_view ATitle, std::int32_t AFontSize,
                                 std::string_view AExtraStyle)
{
  std::string style;
  if (AFontSize != 0) style += Formater("font-size: %dpt;", AFontSize);
  if (AInfo.FontColor != clNone) style += "color: " + ColorToHtml(AInfo.FontColor) + "; ";
  if (AInfo.FSupVAlign == SUP_VALIGN_BAS) style += "vertical-align: bottom;";
  else if (AInfo.FSupVAlign == SUP_VALIGN_CENTRE) style += "vertical-align: center;";
  if (AInfo.BkgColor != clNone) style += "background-color: " + ColorToHtml(AInfo.BkgColor) + ";";
  std::string attributs;
  if (!ATitle.empty()) attributs += "title=\"" + HtmlEscape(ATitle) + "\" ";
  // A superposition text takes precedence: the enumerated superposition is written only when that
  // text is empty.
  if (!AInfo.FSuperpositionText.empty()) attributs += "vantorsuptxt=\"" + AInfo.FSuperpositionText + "\" ";
  else if (AInfo.FSuperposition != fsNone)
    attributs += "vantorsup=\"" + NomValeurEnum(AInfo.FSuperposition) + "\" ";
  return attributs + "vantorcode=\"" + TexteCodeChar(AInfo.FCodeChar) + "\" style=\"" + style +
         std::string(AExtraStyle) + "\"";
}

std::string VantorFontInfoToHtml(const TypeInfoChar& AInfo, std::string_view ATitle, std::int32_t AFontSize,
                                 std::string_view AExtraStyle, std::string_view AExtraAttributes)
{
  return "<vantorfont " + VantorFontAttributes(AInfo, ATitle, AFontSize, AExtraStyle) + " " +
         std::string(AExtraAttributes) + "/>";
}

std::string VantorFontCharToHtml(TypeCodeChar ACode, TColor AColor, std::string_view ATitle, std::int32_t AFontSize,
                                 std::string_view AExtraStyle)
{
  return VantorFontInfoToHtml(TypeInfoChar::CreateBasic(ACode, AColor, efsNormal, rNormal), ATitle, AFontSize,
                              AExtraStyle, "");
}

// Looks for the name, ignoring ASCII case, among the names that VantorFontAttributes writes in the
// vantorsup attribute. AValue is left untouched when nothing matches.
bool SuperpositionParNom(std::string_view ANom, TypeVantorFontSuperposition& AValue)
{
  // The null pointer only carries the enumeration's type to the counting function. The loop relies
  // on the values running from 0 without gaps.
  for (int i = 0; i < KvNombreValeurs(static_cast<const TypeVantorFontSuperposition*>(nullptr)); ++i)
    if (EgalSansCasseAscii(ANom, NomValeurEnum(static_cast<TypeVantorFontSuperposition>(i))))
    {
      AValue = static_cast<TypeVantorFontSuperposition>(i);
      return true;
    }
  return false;
}

bool CouleurPictoParNom(std::string_view ANom, TypeVantorFontColor& AValue)
{
  // The position in this list is cast to the enumeration, so the names must stay in the order of
  // its values.
  static constexpr std::string_view Noms[] = {"fcNone",   "fcRed",    "fcGreen",    "fcBlue",
                                              "fcOrange", "fcGrayed", "fcBaseColor"};
  for (std::size_t i = 0; i < std::size(Noms); ++i)
    if (EgalSansCasseAscii(ANom, Noms[i]))
    {
      AValue = static_cast<TypeVantorFontColor>(i);
      return true;
    }
  return false;
}
