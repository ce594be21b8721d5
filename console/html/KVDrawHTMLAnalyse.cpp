// The parser of THtmlDocument and the attribute, style and inheritance machinery of the
// nodes. Forgiving: unknown tags, attributes and properties vanish; a fault in one
// attribute, picture or end tag leaves that item out and the parse goes on, but for a
// metafile picture that cannot be read, which ends the parse (what was built stays).
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_set>

#include <QFile>
#include <QImage>
#include <QPainter>

#include "console/html/KVDrawHTML.h"
#include "console/html/RegistreObjetsHtml.h"
#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVMetafichier.h"
#include "console/ui/draw/KVPNGImage.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/CustomFormateurTexte.h"

namespace
{
// The C locale plays no part here, and the vertical tab is not a blank. These five characters
// separate tag names and attributes, whereas Parties splits at the plain space alone.
bool BlancHtml(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
// ASCII letters only: PrepareDocument takes a "<" for the start of an opening tag when one of
// these follows, so a "<" before an accented letter stays text.
bool Lettre(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool Chiffre(char c) { return c >= '0' && c <= '9'; }

// The casts to unsigned char matter: where char is signed, the bytes of a UTF-8 character are
// negative and would pass the test against 0x20, so accented text would be eaten at both ends. The
// result is a view into A and lives no longer than A's text.
std::string_view Rogner(std::string_view A)
{
  while (!A.empty() && static_cast<unsigned char>(A.front()) <= 0x20) A.remove_prefix(1);
  while (!A.empty() && static_cast<unsigned char>(A.back()) <= 0x20) A.remove_suffix(1);
  return A;
}

// Splits at spaces; a run of spaces, or one at either end, yields no empty part, while a tab or
// line break stays inside its part. The parts are views into A itself, and the text-shadow case
// relies on that when it computes an offset from a part's address.
std::vector<std::string_view> Parties(std::string_view A)
{
  std::vector<std::string_view> r;
  std::size_t i = 0;
  while (i < A.size())
  {
    while (i < A.size() && A[i] == ' ') ++i;
    std::size_t d = i;
    while (i < A.size() && A[i] != ' ') ++i;
    if (i > d) r.push_back(A.substr(d, i - d));
  }
  return r;
}

// Reads the first UTF-8 character without validating it; continuation bytes beyond the end count
// as 0 instead of being read. The bytes E2 82 AC give 0x2000 from the first, 0x80 from the second
// and 0x2C from the third, together 0x20AC. An empty text gives 0.
char32_t PremierCaractere(std::string_view A)
{
  if (A.empty()) return 0;
  auto o = [&](std::size_t i) { return i < A.size() ? static_cast<unsigned char>(A[i]) & 0x3F : 0u; };
  unsigned char c = static_cast<unsigned char>(A[0]);
  if (c < 0x80) return c;
  if (c < 0xE0) return (char32_t{c & 0x1Fu} << 6) | o(1);
  if (c < 0xF0) return (char32_t{c & 0x0Fu} << 12) | (o(1) << 6) | o(2);
  return (char32_t{c & 0x07u} << 18) | (o(1) << 12) | (o(2) << 6) | o(3);
}

// Style is applied only on these kinds.
constexpr TypeHtmlsInLine InlinesStylees =
    Inlines({hiSpan, hiA, hiHr, hiInput, hiSelect, hiPre, hiImg, hiVantorFont});
// Bit masks, tested with 1u shifted by the node's kind. A caption is not in the list, so the style
// attribute of a caption is dropped by THtmlContent::ApplyAttribute.
constexpr TypeHtmlsBlock BlocsStyles = Blocs({hbDiv, hbP, hbTable, hbTr, hbTd, hbTh, hbH1, hbH2, hbH3, hbH4, hbH5,
                                              hbH6, hbUl, hbOl, hbLi, hbBlockquote, hbFieldSet, hbLegend});
}  // namespace

// ---------------------------------------------------------------- value parsers

std::int32_t THtmlContent::ParseIntValue(std::string_view AText, std::int32_t APercentBase)
{
  // Takes an optional sign and the digits that follow it at once; a text that starts otherwise
  // gives 0, leading blanks included. What comes after the digits is ignored, but for a "%"
  // directly behind them: "12px" gives 12, and "50%" with a base of 200 gives 50 * 200 / 100 =
  // 100.
  std::size_t i = 0;
  bool negatif = false;
  if (i < AText.size() && (AText[i] == '-' || AText[i] == '+'))
  {
    negatif = AText[i] == '-';
    ++i;
  }
  if (i >= AText.size() || !Chiffre(AText[i])) return 0;
  std::int64_t n = 0;
  while (i < AText.size() && Chiffre(AText[i]))
  {
    // Capping at every digit keeps n * 10 far inside 64 bits, so a number of any length ends at
    // 2147483647 instead of overflowing.
    n = std::min<std::int64_t>(n * 10 + (AText[i] - '0'), std::numeric_limits<std::int32_t>::max());
    ++i;
  }
  if (negatif) n = -n;
  if (i < AText.size() && AText[i] == '%')
  {
    // The sign is already in n, so a negative share rounds away from zero too: "-5%" of 50 is -2.5
    // and becomes -3.
    double v = static_cast<double>(n * APercentBase) / 100.0;
    n = static_cast<std::int64_t>(std::round(v));  // halves away from zero
  }
  // A percentage of a large base can exceed 32 bits even though n itself was capped.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

std::int32_t THtmlContent::ParseAbsInt(std::string_view AText)
{
  // With a base of 0 a percentage counts as 0, so "50%" gives 0 while "-12" gives 12. The sign is
  // dropped in 64 bits, where negating cannot overflow.
  std::int64_t v = ParseIntValue(AText, 0);
  return static_cast<std::int32_t>(std::min<std::int64_t>(v < 0 ? -v : v, std::numeric_limits<std::int32_t>::max()));
}

TypeParamUnit THtmlContent::ParseUnit(std::string_view AText)
{
  // The unit is whatever follows the last digit, trimmed and in lower case: "12 PX" is pixels. A
  // text without a digit, or with another ending such as "em", has no defined unit.
  std::size_t dernier = std::string_view::npos;
  for (std::size_t i = 0; i < AText.size(); ++i)
    if (Chiffre(AText[i])) dernier = i;
  if (dernier == std::string_view::npos) return puNotDefined;
  std::string queue = MinusculesAscii(Rogner(AText.substr(dernier + 1)));
  if (queue == "pt") return puPt;
  if (queue == "px") return puPx;
  if (queue == "%") return puPerCent;
  return puNotDefined;
}

TypeParamUnit THtmlContent::ParseLength(std::string_view AText, std::int32_t& APixels, std::int32_t& APercent,
                                        bool AAllowPlain)
{
  // Writes at most one of the two results, the one that suits the unit, and leaves the other as
  // the caller had it; callers must therefore initialise both or want the old value kept. A number
  // without a known unit is stored as it stands, unscaled, if AAllowPlain is set, and puNotDefined
  // is returned even then.
  TypeParamUnit u = ParseUnit(AText);
  // A base of 100 makes a percentage come back as its own number: "40%" gives 40 * 100 / 100 = 40.
  std::int32_t n = ParseIntValue(AText, 100);
  double r = FDocument ? FDocument->CnvsFontRatio() : 1.0;
  switch (u)
  {
    // 72 points and 96 pixels both make an inch. At a ratio of 1, "12pt" gives 16 pixels and
    // "10pt" gives 13, the fraction being cut, not rounded.
    case puPt: APixels = static_cast<std::int32_t>(std::trunc(n * r * 96.0 / 72.0)); break;
    case puPx: APixels = static_cast<std::int32_t>(std::trunc(n * r)); break;
    case puPerCent: APercent = n; break;
    case puNotDefined:
      if (AAllowPlain) APixels = n;
      break;
  }
  return u;
}

double THtmlContent::ParseFloatValue(std::string_view AText)
{
  // Accepts a comma or a point as the decimal sign, whatever the locale. The whole trimmed text
  // has to be a number: "1,5" gives 1.5 but "1.5em" gives 0, as does an empty text.
  std::string t(Rogner(AText));
  std::replace(t.begin(), t.end(), ',', '.');
  double v = 0;
  auto [fin, err] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (err != std::errc() || fin != t.data() + t.size()) return 0;
  return v;
}

bool THtmlContent::ParseBoxValues(std::string_view AText, TBorderPixels& APixels, TRect& APercent)
{
  // Both results are cleared before anything is read, so an empty value returns false with the
  // former box already gone.
  APixels.fill(0);
  APercent = TRect{};
  auto parties = Parties(AText);
  if (parties.empty()) return false;
  std::array<std::int32_t, 4> px{0, 0, 0, 0}, pc{0, 0, 0, 0};  // top, right, bottom, left
  if (parties.size() == 1)
  {
    // A single value is parsed once and copied to the four sides, in pixels or as a percentage
    // according to its unit.
    ParseLength(parties[0], px[0], pc[0], true);
    px.fill(px[0]);
    pc.fill(pc[0]);
  }
  else
    for (std::size_t i = 0; i < std::min<std::size_t>(4, parties.size()); ++i) ParseLength(parties[i], px[i], pc[i], true);
  // The two results are laid out differently: the pixel array runs top, right, bottom, left, while
  // TRect starts at the left. "1% 2% 3% 4%" thus becomes Left 4, Top 1, Right 2, Bottom 3.
  APixels = {px[0], px[1], px[2], px[3]};
  APercent = TRect{pc[3], pc[0], pc[1], pc[2]};
  return true;
}

bool THtmlContent::ParseBorderStyle(std::string_view AText, TPenStyle& AStyle)
{
  // An unknown word leaves AStyle alone; ParseBorderShorthand counts on this to keep its psSolid
  // default while it tries part after part. The word's rank indexes StylesBordure, so the two
  // tables must stay in the same order.
  int r = RangMot(MotsStylesBordure, AText);
  if (r < 0) return false;
  AStyle = StylesBordure[r];
  return true;
}

bool THtmlContent::ParseBorderShorthand(std::string_view AText, std::int32_t& AWidth, TPenStyle& AStyle,
                                        TColor& AColor)
{
  // Finds width, style and colour in whatever order they come: "solid 2px red" and "red 2px solid"
  // give the same border. bas is declared at this level because parties may hold a view into it
  // until the end of the method.
  std::string bas;
  auto parties = Parties(AText);
  if (parties.size() <= 1)
  {
    bas = MinusculesAscii(AText);
    parties = {bas};
  }
  std::size_t largeur = parties.size();
  // The first part that begins with a digit is the width, and it is the one part that is required.
  for (std::size_t i = 0; i < parties.size(); ++i)
    if (!parties[i].empty() && Chiffre(parties[i][0]))
    {
      largeur = i;
      break;
    }
  // Leaving before any result is written means that a one-side property such as border-left, given
  // without a width, keeps that side's former border.
  if (largeur == parties.size()) return false;
  std::int32_t px = 0, pc = 0;
  // Plain numbers are not accepted here: without pt or px the width comes out as 0.
  ParseLength(parties[largeur], px, pc, false);
  AWidth = px;
  std::size_t style = parties.size();
  AStyle = psSolid;
  for (std::size_t i = 0; i < parties.size(); ++i)
    if (i != largeur && ParseBorderStyle(parties[i], AStyle))
    {
      style = i;
      break;
    }
  // Used when no part names a colour, so "1px dashed" is drawn in the default line colour.
  AColor = CouleurTrait();
  for (std::size_t i = 0; i < parties.size(); ++i)
  {
    // The parts already used as width and style are passed over; the first of the others that
    // parses as a colour is taken and the rest are ignored.
    if (i == largeur || i == style) continue;
    TColor c = clNone;
    if (ParseCssColor(parties[i], c, clNone))
    {
      AColor = c;
      break;
    }
  }
  return true;
}

bool THtmlContent::ParseBorderAll(std::string_view AText, TBorderPixels& APixels, TBorderStyles& AStyles,
                                  TBorderColors& AColors)
{
  // Unlike ParseBorderShorthand, a value without a width wipes the border on every side. That is
  // how "none" removes one: no part starts with a digit, so widths go to 0, styles to psClear and
  // colours to clNone.
  std::int32_t w = 0;
  TPenStyle s = psSolid;
  TColor c = clNone;
  if (ParseBorderShorthand(AText, w, s, c))
  {
    APixels.fill(w);
    AStyles.fill(s);
    AColors.fill(c);
    return true;
  }
  APixels.fill(0);
  AStyles.fill(psClear);
  AColors.fill(clNone);
  return false;
}

// ---------------------------------------------------------------- styles

bool THtmlContent::ApplyStyleProperty(TypeProprieteCss AProperty, std::string_view AValue)
{
  // The result tells whether the property is handled at this level, not whether the value was
  // understood: most unreadable values still return true. pcTemp swallows the percentages of
  // properties that keep pixels only.
  TRect pcTemp;
  switch (AProperty)
  {
    case cssFontFamily:
    {
      // Keeps the first name of the list, without its single quotes: "'arial', sans-serif" becomes
      // "arial". Without a comma, find returns npos and substr keeps the whole text.
      std::string v(AValue);
      std::erase(v, '\'');
      FftName = v.substr(0, v.find(','));
      return true;
    }
    case cssFontSize:
    {
      // The ancestors' values are drawn in before the node's own is read, because two of the size
      // words step up or down from the delta in force and must start from the inherited one.
      InheritAttributes();
      FAttrDecoded = true;
      int k = RangMot(MotsTaillesPolice, AValue);
      // Ranks 0 to 6 are absolute steps around rank 2, which gives a delta of 0; rank 0 gives -2
      // and rank 6 gives 4. Rank 7 takes one off the current delta and rank 8 adds one.
      if (k >= 0 && k <= 6) FDeltaFtSize = k - 2;
      else if (k == 7) --FDeltaFtSize;
      else if (k == 8) ++FDeltaFtSize;
      else if (k < 0)
      {
        std::int32_t px = 0, pc = 0;
        TypeParamUnit u = ParseLength(AValue, px, pc, false);
        if (u == puPt)
        {
          // Points are stored as written while pixels are stored already scaled by the font ratio,
          // so FftSize means nothing without FFtUnit and the two must be set together. At a ratio
          // of 1.5, "12pt" stores 12 and "12px" stores 18.
          FftSize = ParseAbsInt(AValue);
          FFtUnit = puPt;
        }
        else if (u == puPx)
        {
          FftSize = px;
          FFtUnit = puPx;
        }
        else FFtUnit = puNotDefined;
      }
      return true;
    }
    case cssFontStyle:
    {
      int k = RangMot(MotsFontStyle, AValue);
      if (k < 0) return true;
      // The word's rank is cast straight to the enum, here and for the other word tables, so table
      // and enum must list their entries in the same order. Once FFontStyle is no longer
      // ftsInherit, InheritAttributes stops adding the ancestors' italic, which is what lets
      // "normal" hold inside italic text.
      FFontStyle = static_cast<TypeFontStyle>(k);
      if (k == ftsItalic || k == ftsOblique) FftStyles |= fsItalic;
      else if (k == ftsNormal || k == ftsNone) FftStyles &= ~fsItalic;
      return true;
    }
    case cssFontWeight:
    {
      int k = RangMot(MotsFontWeight, AValue);
      if (k >= 0)
      {
        FFontWeight = static_cast<TypeFontWeight>(k);
        if (k == fwBold || k == fwBolder) FftStyles |= fsBold;
        else if (k == fwNormal || k == fwLighter) FftStyles &= ~fsBold;
      }
      else if (!AValue.empty() && Chiffre(AValue[0]))
      {
        // Numeric weights fold into two: "400" and below is normal, "500" is already bold.
        // FFontWeight is set in both cases so that an ancestor's bold is not added back.
        bool gras = ParseIntValue(AValue, 0) > 400;
        FFontWeight = gras ? fwBold : fwNormal;
        if (gras) FftStyles |= fsBold;
        else FftStyles &= ~fsBold;
      }
      return true;
    }
    case cssTextDecoration:
    {
      int k = RangMot(MotsTextDecoration, AValue);
      if (k == 0) FTextDeco = tdInherit;
      else if (k == 1) FftStyles |= fsUnderline;
      else if (k == 2) FftStyles |= fsStrikeOut;
      else if (k == 3) FftStyles &= ~(fsUnderline | fsStrikeOut);
      // FTextDeco collects one bit per rank, 2 for rank 1, 4 for rank 2, 8 for rank 3, and loses
      // tdInherit so that InheritAttributes leaves the lines alone. Declarations add up: rank 1
      // followed by rank 2 leaves both underline and strike-out set.
      if (k >= 1) FTextDeco = static_cast<TypeTextDecoration>((FTextDeco & ~tdInherit) | (1 << k));
      return true;
    }
    case cssTextAlign:
      // An unknown word leaves the former alignment; the other keyword properties below treat
      // theirs the same way.
      if (int k = RangMot(MotsHAlign, AValue); k >= 0) FHAlign = static_cast<TypeHAlignment>(k);
      return true;
    case cssVerticalAlign:
      if (int k = RangMot(MotsVAlign, AValue); k >= 0) FVAlign = static_cast<TypeVAlignment>(k);
      return true;
    case cssColor:
    {
      TColor c = FColors[fcsFont];
      ParseCssColor(AValue, c, ColorFont());
      FColors[fcsFont] = c;
      return true;
    }
    case cssBackgroundColor:
    {
      TColor c = FColors[fcsBkg];
      ParseCssColor(AValue, c, clNone);
      FColors[fcsBkg] = c;
      return true;
    }
    case cssWidth:
      // A number without a unit is ignored here, whereas the width attribute takes it for pixels.
      // Negative sizes become 0.
      ParseLength(AValue, FWidth, FWidthPerCent, false);
      FWidth = std::max(0, FWidth);
      FWidthPerCent = std::max(0, FWidthPerCent);
      return true;
    case cssHeight:
      ParseLength(AValue, FHeight, FHeightPerCent, false);
      FHeight = std::max(0, FHeight);
      FHeightPerCent = std::max(0, FHeightPerCent);
      return true;
    case cssBorderWidth: ParseBoxValues(AValue, FBorderPixels, pcTemp); return true;
    case cssBorderStyle:
    {
      TPenStyle s;
      if (ParseBorderStyle(AValue, s)) FBorderStyles.fill(s);
      return true;
    }
    case cssBorderColor: ParseBorderColors(AValue, FBorderColors, CouleurTrait()); return true;
    case cssBorderRadius:
    {
      std::int32_t px = 0, pc = 0;
      TypeParamUnit u = ParseLength(AValue, px, pc, true);
      FBorderRadius = u == puPerCent ? pc : px;
      return true;
    }
    case cssOutlineWidth: ParseBoxValues(AValue, FOutlinePixels, pcTemp); return true;
    case cssOutlineStyle: ParseBorderStyle(AValue, FOutlineStyles[0]); return true;
    case cssOutlineColor: ParseBorderColors(AValue, FOutlineColors, CouleurTrait()); return true;
    case cssOutline: ParseBorderAll(AValue, FOutlinePixels, FOutlineStyles, FOutlineColors); return true;
    case cssMargin: ParseBoxValues(AValue, FMarginPixels, FMarginPerCent); return true;
    // A one-side property touches its own side alone, while ParseBoxValues rewrites all four.
    // Order therefore counts: "margin: 4px; margin-left: 10px" ends with 10 on the left, and the
    // reverse order ends with 4.
    case cssMarginLeft: ParseLength(AValue, FMarginPixels[bLeft], FMarginPerCent.Left, true); return true;
    case cssMarginTop: ParseLength(AValue, FMarginPixels[bTop], FMarginPerCent.Top, true); return true;
    case cssMarginRight: ParseLength(AValue, FMarginPixels[bRight], FMarginPerCent.Right, true); return true;
    case cssMarginBottom: ParseLength(AValue, FMarginPixels[bBottom], FMarginPerCent.Bottom, true); return true;
    case cssBorder: ParseBorderAll(AValue, FBorderPixels, FBorderStyles, FBorderColors); return true;
    case cssBorderLeft: case cssBorderTop: case cssBorderRight: case cssBorderBottom:
    {
      // The subtraction needs the four cssBorder side values to be consecutive, in the order left,
      // top, right, bottom. The table then turns that order into the one of the box arrays:
      // cssBorderRight lies 2 after cssBorderLeft and gives bRight.
      static constexpr TypeBorder cote[] = {bLeft, bTop, bRight, bBottom};
      TypeBorder b = cote[AProperty - cssBorderLeft];
      ParseBorderShorthand(AValue, FBorderPixels[b], FBorderStyles[b], FBorderColors[b]);
      return true;
    }
    case cssPadding: ParseBoxValues(AValue, FPaddingPixels, FPaddingPerCent); return true;
    case cssPaddingLeft: ParseLength(AValue, FPaddingPixels[bLeft], FPaddingPerCent.Left, true); return true;
    case cssPaddingTop: ParseLength(AValue, FPaddingPixels[bTop], FPaddingPerCent.Top, true); return true;
    case cssPaddingRight: ParseLength(AValue, FPaddingPixels[bRight], FPaddingPerCent.Right, true); return true;
    case cssPaddingBottom: ParseLength(AValue, FPaddingPixels[bBottom], FPaddingPerCent.Bottom, true); return true;
    case cssTextShadow:
    {
      // Switching off leaves the former offsets and colour in place; the SetOff state itself is
      // what stops an ancestor's shadow from being inherited.
      if (AValue.find("none") != std::string_view::npos)
      {
        FShadowText = TypeOnOffNot::SetOff;
        return true;
      }
      FShadowText = TypeOnOffNot::SetOn;
      // The first two parts are offsets, taken as bare numbers: units are ignored and the font
      // ratio is not applied. Everything from the third part on is the colour, so that one written
      // with inner spaces, like "rgb(10, 20, 30)", stays whole.
      auto p = Parties(AValue);
      if (p.size() > 0) FShadowSize.cx = ParseIntValue(p[0], 100);
      if (p.size() > 1) FShadowSize.cy = ParseIntValue(p[1], 100);
      if (p.size() > 2)
      {
        // The third part runs to the end of the value.
        std::string_view reste = AValue.substr(static_cast<std::size_t>(p[2].data() - AValue.data()));
        TColor c = clBlack;
        ParseCssColor(Rogner(reste), c, clBlack);
        FShadowClr = c;
      }
      return true;
    }
    case cssOverflow:
      if (int k = RangMot(MotsOverflow, AValue); k >= 0) FOverflowAttribute = static_cast<TypeOverflowAttribute>(k);
      return true;
    case cssTextOverflow:
      if (int k = RangMot(MotsTxtOverflow, AValue); k >= 0) FTxtOverflowAttribute = static_cast<TypeTxtOverflowAttr>(k);
      return true;
    case cssWhiteSpace:
      if (int k = RangMot(MotsWhiteSpace, AValue); k >= 0) FWhiteSpace = static_cast<TypeWhiteSpace>(k);
      return true;
    default: return false;  // line-height, list-style-type, transform: blocks only
  }
}

bool THtmlBlock::ApplyStyleProperty(TypeProprieteCss AProperty, std::string_view AValue)
{
  // Deals with the properties that exist for blocks alone and hands the others to the base method,
  // whose false result then means that nobody knows the property.
  switch (AProperty)
  {
    case cssLineHeight:
      if (ParseLength(AValue, FLineHeight, FLineHPerCent, true) == puNotDefined)
      {
        // A bare number is a factor, not a length. For "1.5", ParseLength has just put 1 in
        // FLineHeight and returned puNotDefined; the factor becomes 1.5 and the height has to be
        // set back to 0.
        FLineHFactor = ParseFloatValue(AValue);
        FLineHeight = 0;
      }
      return true;
    case cssListStyleType:
      if (int k = RangMot(MotsUl, AValue); k >= 0) FUlAttribute = static_cast<TypeUlAttribute>(k);
      return true;
    case cssTransform:
    {
      std::size_t p = AValue.find("rotate(");
      if (p != std::string_view::npos)
        FTextAngle = ParseIntValue(AValue.substr(p + 7, 3), 0) % 360;
      return true;
    }
    default: return THtmlContent::ApplyStyleProperty(AProperty, AValue);
  }
}

// ---------------------------------------------------------------- attributes

void THtmlContent::ApplyLinkStyle()
{
  // Called both when the href and when the class of a link is read, in whichever order they stand,
  // so it sets or clears the underline afresh: an href read first underlines the link, and a class
  // "over" read next takes the line away. It overwrites the font colour, so a colour from a style
  // attribute holds only if that attribute comes later.
  if (auto* i = dynamic_cast<THtmlInLine*>(this); i && i->FUrlType == utRollOver) FftStyles &= ~fsUnderline;
  else FftStyles |= fsUnderline;
  FColors[fcsFont] = 0x00D25214;
  // A link within the page, one whose address starts with "#", is shown in the document's grey
  // instead of the link colour.
  if (!FURL.empty() && FURL[0] == '#' && FDocument) FColors[fcsFont] = FDocument->AutoGrayTextColor();
}

void THtmlContent::ApplyWidthAttribute(std::string_view AValue)
{
  std::string v(Rogner(AValue));
  // A bare number in the attribute means pixels, and adding the unit sends it through the same
  // scaling: at a ratio of 1.5, "100" becomes "100px" and then 150. "50%" has its unit already and
  // goes to FWidthPerCent.
  if (ParseUnit(v) == puNotDefined) v += "px";
  ParseLength(v, FWidth, FWidthPerCent, false);
  FWidth = std::max(0, FWidth);
  FWidthPerCent = std::max(0, FWidthPerCent);
}

void THtmlContent::ApplyAttribute(std::string_view AName, TypeAttributHtml AAttribute, std::string_view AValue)
{
  // AName carries the CSS property name and has a use for atStyle alone; the parser passes it
  // empty for the other attributes. The inline and block versions take their own attributes first
  // and fall back to this one.
  switch (AAttribute)
  {
    case atId: FId = AValue; break;
    case atTObject:
      // Only an object registered for HTML is ever reached; any other text names none.
      FNodeData = ObjetHtmlEnregistre(AValue);
      break;
    case atBorder:
      // Zero or a text that is no number leaves the borders as they are instead of removing them.
      // At a ratio of 1.25, "2" gives 2.5, cut to 2 pixels.
      if (std::int32_t n = ParseAbsInt(AValue); n > 0)
      {
        FBorderPixels.fill(static_cast<std::int32_t>(std::trunc(n * (FDocument ? FDocument->CnvsFontRatio() : 1.0f))));
        FBorderStyles.fill(psSolid);
        FBorderColors.fill(CouleurTrait());
      }
      break;
    case atTitle: FTitle = AValue; break;
    case atClass:
      FClass = AValue;
      // The handler runs in the middle of the parse, once FClass is set and before the attributes
      // that stand later in the tag, which can therefore override what it changes on the node.
      if (FDocument && FDocument->FOnDecodeClass) FDocument->FOnDecodeClass(FClass, this);
      break;
    case atOnClick: FOnClick = AValue; break;
    case atOnMouseOver: FOnMouseOver = AValue; break;
    case atOnMouseOut: FOnMouseOut = AValue; break;
    // Presence is what counts, for this attribute as for checked, disabled and the like: any
    // value, even "false", sets it.
    case atHidden: FHidden = true; break;
    case atOverrideFtSize: FOverrideFtSize = true; break;
    case atTag:
    {
      // A value that is no number leaves the tag as it was.
      std::int64_t v = 0;
      std::string_view t = Rogner(AValue);
      auto [fin, err] = std::from_chars(t.data(), t.data() + t.size(), v);
      if (err == std::errc() && fin == t.data() + t.size() && !t.empty()) FNodeTag = v;
      break;
    }
    case atStyle:
    {
      bool permis = false;
      // The kind decides, and the document is kept out although it is a block, since its
      // FBlockType is not that of a tag.
      if (auto* i = dynamic_cast<THtmlInLine*>(this)) permis = InlinesStylees & (1u << i->FInLineType);
      else if (auto* b = dynamic_cast<THtmlBlock*>(this); b && b != FDocument) permis = BlocsStyles & (1u << b->FBlockType);
      if (!permis) break;
      int k = RangMot(MotsProprietesCss, AName);
      // The value is lowered as a whole for the sake of the keyword tables, so a font-family name
      // reaches FftName in lower case as well.
      if (k >= 0) ApplyStyleProperty(static_cast<TypeProprieteCss>(k), MinusculesAscii(AValue));
      break;
    }
    default: break;
  }
}

void THtmlInLine::ApplyAttribute(std::string_view AName, TypeAttributHtml AAttribute, std::string_view AValue)
{
  switch (AAttribute)
  {
    case atHref:
      if (FInLineType != hiA) break;
      // The ampersand has to come last. "&amp;lt;" then becomes "&lt;" and stops there; replaced
      // first, it would be decoded a second time into "<".
      FURL = RemplacerTout(RemplacerTout(RemplacerTout(std::string(AValue), "&gt;", ">"), "&lt;", "<"), "&amp;", "&");
      if (!FURL.empty()) ApplyLinkStyle();
      break;
    case atType:
      if (FInLineType != hiInput) break;
      if (int k = RangMot(MotsTypesInput, AValue); k >= 0) FInputAttribute = static_cast<TypeInputAttribute>(k);
      // An alignment that is already set stays, so a text-align read before the type is kept and
      // one read after it replaces this default.
      if (FHAlign == haInherit) FHAlign = haRight;
      break;
    case atValue: FValue = AValue; FMaxLValide = false; break;
    case atChecked: FChecked = true; break;
    case atDisabled: FDisabled = true; break;
    case atDown: FDown = true; break;
    case atReadOnly: FReadOnly = true; break;
    case atName: FName = AValue; break;
    case atRows: FRows = ParseAbsInt(AValue); break;
    case atCols: FCols = ParseAbsInt(AValue); break;
    case atMaxLength: FMaxLength = ParseAbsInt(AValue); FMaxLValide = false; break;
    case atSize: FInputSize = ParseAbsInt(AValue); break;
    case atSrc:
      if (FInLineType == hiImg) ChargerImage(AValue);
      break;
    case atClass:
      // The base method goes first, so the class handler has run before ApplyLinkStyle sets the
      // link's colour and underline over whatever it chose.
      THtmlContent::ApplyAttribute(AName, AAttribute, AValue);
      if (FInLineType == hiA)
      {
        // Must precede ApplyLinkStyle, which reads FUrlType. The comparison is exact, so "Over"
        // gives the default kind.
        FUrlType = AValue == "over" ? utRollOver : utDefault;
        ApplyLinkStyle();
      }
      break;
    case atResourceId:
      FResourceId = AValue;
      ChargerImageRessource();
      break;
    case atVantorCode: FVantorCode = PremierCaractere(AValue); break;
    case atVantorSup: SuperpositionParNom(AValue, FVantorSuperPos); break;
    case atVantorSupTxt: FVantorStateText = AValue; break;
    case atVantorSupClr: CouleurPictoParNom(AValue, FVantorSupClr); break;
    case atWidth:
      // On other inline kinds the attribute ends here without reaching the base method.
      if (FInLineType == hiImg || FInLineType == hiHr) ApplyWidthAttribute(AValue);
      break;
    case atColor:
      // A colour that names none leaves the text's own.
      if (TColor c; FInLineType == hiFont && ParseCssColor(MinusculesAscii(Rogner(AValue)), c, clNone))
        FColors[fcsFont] = c;
      break;
    default: THtmlContent::ApplyAttribute(AName, AAttribute, AValue);
  }
}

void THtmlBlock::ApplyAttribute(std::string_view AName, TypeAttributHtml AAttribute, std::string_view AValue)
{
  switch (AAttribute)
  {
    case atType:
      if (FBlockType == hbUl)
      {
        if (int k = RangMot(MotsUl, AValue); k >= 0) FUlAttribute = static_cast<TypeUlAttribute>(k);
      }
      else if (FBlockType == hbOl)
      {
        if (int k = RangMot(MotsOl, AValue); k >= 0) FOlAttribute = static_cast<TypeOlAttribute>(k);
      }
      break;
    // A span of 0 or 1 is stored as 0, so that one value alone stands for "no span"; "3" stays 3.
    case atRowSpan: FRowSpan = ParseAbsInt(AValue); if (FRowSpan <= 1) FRowSpan = 0; break;
    case atColSpan: FColSpan = ParseAbsInt(AValue); if (FColSpan <= 1) FColSpan = 0; break;
    case atCellPadding: FCellPadding = ParseAbsInt(AValue); break;
    case atWidth:
      if (FBlockType == hbTable || FBlockType == hbTd || FBlockType == hbTh) ApplyWidthAttribute(AValue);
      break;
    default: THtmlContent::ApplyAttribute(AName, AAttribute, AValue);
  }
}

void THtmlInLine::ChargerImageRessource()
{
  // Both picture members are cleared first, so a load that fails leaves no picture rather than the
  // former one. Afterwards at most one is set: FImage, which the node owns, or FPng, which comes
  // from the cache and is not freed here.
  FPng = nullptr;
  FImage.reset();
  // The cache holds PNG pictures only and answers a red square for any other name: a
  // JPEG or bitmap resource of that name is read here, never through the cache.
  QFile fichier(QStringLiteral(":/images/") + QString::fromStdString(FResourceId));
  // The first two bytes tell the format, whatever the name says: FF D8 starts a JPEG and "BM" a
  // bitmap. A resource that cannot be opened gives an empty header and goes on to the cache.
  const QByteArray entete = !FResourceId.empty() && fichier.open(QIODevice::ReadOnly) ? fichier.read(2) : QByteArray();
  const bool jpeg = entete == QByteArray("\xFF\xD8", 2);
  const bool bitmap = entete == QByteArray("BM");
  if (jpeg || bitmap)
  {
    try
    {
      FImage = jpeg ? ChargerJpegRessource(FResourceId) : ChargerBitmapRessource(FResourceId);
    }
    catch (const Exception&)
    {
      FImage.reset();  // an unreadable resource leaves the node without a picture
    }
    // Returns even when the read failed, since asking the cache for that name would bring up its
    // red square.
    return;
  }
  try
  {
    FPng = GetImageFromCache(FResourceId);
  }
  catch (const Exception&)
  {
    FPng = nullptr;  // no image cache in this process: no picture
  }
  // On screen the cached picture is used directly, with its transparency; the flat copy below is
  // made for printing only.
  if (!FPng || !FDocument || !FDocument->PrintMode()) return;
  // Printers ignore transparency: the picture goes flat over the page's colour.
  auto plat = std::make_unique<TBitmap>(FPng->Width(), FPng->Height());
  // The background must be painted before the picture is drawn, as it is what shows through the
  // transparent parts.
  plat->Canvas().Brush().Color = FDocument->AutoWindowColor();
  plat->Canvas().Brush().Style = bsSolid;
  plat->Canvas().FillRect(TRect{0, 0, FPng->Width(), FPng->Height()});
  plat->Canvas().Draw(0, 0, *FPng);
  FImage = std::move(plat);
  // The drawing has been done by now, so the cached picture can be let go and the flat copy is the
  // node's sole picture.
  FPng = nullptr;
}

void THtmlInLine::ChargerImage(std::string_view ASource)
{
  // Reads pictures embedded in the page as data URLs. Any other source, such as a path or a web
  // address, matches no prefix and leaves the node without a picture, and so does content that
  // does not decode.
  FImage.reset();
  std::string v(ASource);
  // Long Base64 text is often wrapped; the line breaks go before the prefix is compared and the
  // rest decoded.
  std::erase(v, '\r');
  std::erase(v, '\n');
  int genre = -1;
  for (std::size_t k = 0; k < PrefixesDataUrl.size(); ++k)
    if (v.starts_with(PrefixesDataUrl[k]))
    {
      // The prefix's rank is the picture kind tested below (4, and 5 upwards), so a prefix
      // inserted in the middle of PrefixesDataUrl would shift those numbers.
      genre = static_cast<int>(k);
      break;
    }
  if (genre < 0) return;
  TBytes octets;
  if (!DecoderBase64(std::string_view(v).substr(PrefixesDataUrl[genre].size()), octets)) return;
  if (genre >= 5)
  {
    // Kinds x-wmf and x-emf. Unlike the other kinds, a metafile that cannot be read raises
    // and so ends the parse.
    TMetafichier metafichier;
    // The exception raised on a bad metafile is not caught here but in PrepareDocument, which then
    // stops scanning and keeps the nodes built so far.
    metafichier.LoadFromBytes(octets);
    if (metafichier.Empty()) return;
    auto b = std::make_unique<TBitmap>(metafichier.Width(), metafichier.Height());
    b->Canvas().Draw(0, 0, metafichier);
    FImage = std::move(b);
    return;
  }
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(octets.data()), static_cast<int>(octets.size()))) return;
  if (image.width() <= 0 || image.height() <= 0) return;
  auto b = std::make_unique<TBitmap>(image.width(), image.height());
  b->Image() = image.convertToFormat(QImage::Format_ARGB32);
  if (genre == 4)
  {
    b->SetTransparent(true);
    // Row 0 is the top in QImage, so this is the bottom left pixel; its colour becomes the
    // transparent one for the whole picture.
    QRgb p = image.pixel(0, image.height() - 1);
    b->SetTransparentColor(RGB(static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)),
                               static_cast<std::uint8_t>(qBlue(p))));
  }
  FImage = std::move(b);
}

// ---------------------------------------------------------------- inheritance

void THtmlContent::InheritAttributes()
{
  // These three are worked out afresh at each call. The loop then climbs from the parent to the
  // root and fills a field only while it is still unset, so the nearest ancestor that has a value
  // wins and the node's own value comes before them all.
  FRelativeHCHeight = nullptr;
  FCumulDeltaFtSize = false;
  FPreStyle = false;
  for (THtmlContent* a = FParent; a; a = a->FParent)
  {
    if (FftSize == 0 && a->FftSize > 0)
    {
      FftSize = a->FftSize;
      // The unit travels with the size, which may be in points or in scaled pixels.
      FFtUnit = a->FFtUnit;
    }
    if (FDeltaFtSize == 0) FDeltaFtSize = a->FDeltaFtSize;
    // Styles are added from the ancestors, nearest first; none of them takes one away.
    if (FFontWeight == fwInherit) FftStyles |= a->FftStyles & fsBold;
    // Tested against the node's own setting: an explicit "normal" keeps out the italic of the
    // ancestors, as explicit weights and decorations do for theirs.
    if (FFontStyle == ftsInherit) FftStyles |= a->FftStyles & fsItalic;
    if (FTextDeco & tdInherit) FftStyles |= a->FftStyles & (fsUnderline | fsStrikeOut);
    if (FOlAttribute == TypeOlAttribute::Numeric) FOlAttribute = a->FOlAttribute;
    if (FftName.empty()) FftName = a->FftName;
    if (InheritsFontColor() && FColors[fcsFont] == clNone) FColors[fcsFont] = a->FColors[fcsFont];
    if (FShadowText == TypeOnOffNot::NotDefined)
    {
      FShadowText = a->FShadowText;
      // Offsets and colour are copied only with a shadow that is on. A SetOff state is inherited
      // as well and ends the search, since the field is then defined.
      if (a->FShadowText == TypeOnOffNot::SetOn)
      {
        FShadowSize = a->FShadowSize;
        FShadowClr = a->FShadowClr;
      }
    }
    if (!FOverrideFtSize) FOverrideFtSize = a->FOverrideFtSize;
    if (FOverflowAttribute == oaInherit) FOverflowAttribute = a->FOverflowAttribute;
    if (FTxtOverflowAttribute == toaInherit) FTxtOverflowAttribute = a->FTxtOverflowAttribute;
    if (FWhiteSpace == whsInherit) FWhiteSpace = a->FWhiteSpace;

    if (auto* i = dynamic_cast<THtmlInLine*>(a))
    {
      if (i->FInLineType == hiSub || i->FInLineType == hiSup)
      {
        // Every sub or sup among the ancestors lowers the size by one more step, and
        // FCumulDeltaFtSize records that this happened.
        --FDeltaFtSize;
        FCumulDeltaFtSize = true;
      }
      else if (i->FInLineType == hiPre) FPreStyle = true;
    }
    else if (auto* b = dynamic_cast<THtmlBlock*>(a); b && b != FDocument && b->FBlockType == hbTh) FftStyles |= fsBold;

    // A height in per cent needs something to be a share of: the nearest ancestor with a height in
    // pixels. A table met first without such a height cancels the percentage, which also ends this
    // search.
    if (FHeightPerCent != 0 && !FRelativeHCHeight)
    {
      if (a->FHeight > 0) FRelativeHCHeight = a;
      else if (THtmlDocument::TestBlockType(a, Blocs({hbTable}))) FHeightPerCent = 0;
    }
  }
  // With no reference found, the percentage is dropped, so a non-zero FHeightPerCent after this
  // method guarantees that FRelativeHCHeight is set.
  if (!FRelativeHCHeight) FHeightPerCent = 0;
}

void THtmlInLine::InheritAttributes()
{
  THtmlContent::InheritAttributes();
  // The node's own background comes first. Otherwise the search climbs through inline ancestors
  // and stops at the first block; hiVantorFont nodes alone look beyond it, up to the root.
  if (FColors[fcsBkg] != clNone) return;
  for (THtmlContent* a = FParent; a; a = a->FParent)
  {
    if (FInLineType != hiVantorFont && !dynamic_cast<THtmlInLine*>(a)) break;
    if (a->FColors[fcsBkg] != clNone)
    {
      FColors[fcsBkg] = a->FColors[fcsBkg];
      break;
    }
  }
}

void THtmlBlock::InheritAttributes()
{
  THtmlContent::InheritAttributes();
  // The rest settles the background of tables, rows and cells; other blocks keep their own.
  if (this == FDocument || !(Blocs({hbTable, hbTr, hbTd, hbTh}) & (1u << FBlockType))) return;
  bool thAFixe = false;
  // The climb starts at the node itself and ends at the nearest table, so a nested table's cells
  // do not look at the outer one. Blocks of other kinds on the way are passed over.
  for (THtmlContent* n = this; n; n = n->FParent)
  {
    auto* b = dynamic_cast<THtmlBlock*>(n);
    if (!b || b == FDocument) continue;
    TColor fond = b->FColors[fcsBkg];
    switch (b->FBlockType)
    {
      case hbTd:
        if (fond != clNone)
        {
          FColors[fcsBkg] = fond;
          return;
        }
        FColors[fcsBkg] = clNone;
        break;
      case hbTr:
        if (fond != clNone)
        {
          FColors[fcsBkg] = fond;
          return;
        }
        // A row without a colour clears what was gathered below it, except the heading background
        // just given by a th, which thAFixe protects.
        if (!thAFixe) FColors[fcsBkg] = clNone;
        break;
      case hbTh:
        if (fond != clNone)
        {
          FColors[fcsBkg] = fond;
          return;
        }
        // A heading cell without its own background gets the secondary one and a matching text
        // colour, but the climb goes on: a colour on the row or the table still replaces this
        // background.
        FColors[fcsBkg] = CouleurFondSecondaire();
        FColors[fcsFont] = CouleurTexte(true);
        thAFixe = true;
        break;
      case hbTable:
        if (fond != clNone) FColors[fcsBkg] = fond;
        FCellPadding = b->FCellPadding;
        return;
      default: break;
    }
  }
}

// ---------------------------------------------------------------- the parse

void THtmlDocument::StripDeclarations()
{
  // Removes doctypes and comments, from "<!" up to the next ">". It must run before the scan,
  // whose offsets point into the same string. A declaration that is not closed stays in the text.
  std::size_t depuis = 0;
  while (true)
  {
    std::size_t d = FHTMLString.find("<!", depuis);
    if (d == std::string::npos) return;
    std::size_t f = FHTMLString.find('>', d + 2);
    if (f == std::string::npos) return;
    FHTMLString.erase(d, f - d + 1);
    // The text behind the removed piece has moved to d, so the search resumes there and finds a
    // declaration that followed directly.
    depuis = d;
  }
}

// Nodes that can take no child are popped during the lookup, so the innermost that still can is on
// top; with none left, the document itself receives the content. The result is never null.
THtmlContent* THtmlDocument::CurrentContainer()
{
  while (!FOuverts.empty() && !FOuverts.back()->CanAddChild()) FOuverts.pop_back();
  return FOuverts.empty() ? static_cast<THtmlContent*>(this) : FOuverts.back();
}

// Falls back to the document, so OpenTag can add a block without testing for null.
THtmlBlock* THtmlDocument::LastOpenedBlock()
{
  while (!FBlocsOuverts.empty() && FBlocsOuverts.back()->FState != TypeBlockState::opened) FBlocsOuverts.pop_back();
  return FBlocsOuverts.empty() ? this : FBlocsOuverts.back();
}

// Gives the most recently opened node of the kind that is still open, or null. The list per kind
// lets an end tag find its node even when nodes of other kinds were opened inside it and left
// open.
THtmlBlock* THtmlDocument::LastOpenedBlockOfType(TypeHtmlBlock AKind)
{
  auto& l = FOuvertsParBloc[AKind];
  while (!l.empty() && l.back()->FState != TypeBlockState::opened) l.pop_back();
  return l.empty() ? nullptr : static_cast<THtmlBlock*>(l.back());
}

THtmlInLine* THtmlDocument::LastOpenedInlineOfType(TypeHtmlInLine AKind)
{
  auto& l = FOuvertsParInline[AKind];
  while (!l.empty() && l.back()->FState != TypeBlockState::opened) l.pop_back();
  return l.empty() ? nullptr : static_cast<THtmlInLine*>(l.back());
}

// Blocks attach to the last open block, not to an inline that may be open inside it, while inlines
// attach to the innermost container of either sort. An unknown name gives null: its attributes are
// then skipped, but the text that follows still goes into the current container.
THtmlContent* THtmlDocument::OpenTag(std::string_view AName)
{
  std::string nom = MinusculesAscii(AName);
  if (int k = RangMot(MotsBlocs, nom); k >= 0) return LastOpenedBlock()->AddBlockChild(static_cast<TypeHtmlBlock>(k));
  if (int k = RangMot(MotsInlines, nom); k >= 0)
    return CurrentContainer()->AddInlineChild(static_cast<TypeHtmlInLine>(k));
  return nullptr;
}

void THtmlDocument::CloseTag(std::string_view AName)
{
  std::string nom = MinusculesAscii(AName);
  if (int k = RangMot(MotsInlines, nom); k >= 0)
  {
    if (THtmlInLine* n = LastOpenedInlineOfType(static_cast<TypeHtmlInLine>(k))) n->Fermer();
  }
  else if (int k = RangMot(MotsBlocs, nom); k >= 0)
  {
    // A block end tag with no open block of its kind is ignored, as an inline one is.
    if (THtmlBlock* n = LastOpenedBlockOfType(static_cast<TypeHtmlBlock>(k))) n->Fermer();
  }
}

// Takes the characters from AStart up to, but not including, AEnd. Inside a textarea or pre, a run
// of mere blanks still counts as content; elsewhere it is layout between tags and makes no node.
void THtmlDocument::AddTextRun(std::size_t AStart, std::size_t AEnd)
{
  THtmlContent* conteneur = CurrentContainer();
  std::string texte = FHTMLString.substr(AStart, AEnd - AStart);
  if (TestInLineType(conteneur, Inlines({hiTextArea}))) DeleteChars(texte, "\t\n", true);
  else if (TestInLineType(conteneur, Inlines({hiPre}))) DeleteChars(texte, "\n", true);
  else
  {
    // The test sees the text as written, before references are decoded, so a run consisting of
    // "&nbsp;" alone does make a node.
    if (std::all_of(texte.begin(), texte.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; }))
      return;
    DeleteChars(texte, "\t\r\n", false);
  }
  if (texte.empty()) return;
  // Complete, known references become their characters; any other "&" stays as written.
  texte = DecoderEntitesConnues(texte);
  // An option holds its text itself and a later run replaces it; elsewhere the run becomes a text
  // child of the container.
  if (auto* option = dynamic_cast<THtmlInLine*>(conteneur); option && option->FInLineType == hiOption)
    option->FClearText = std::move(texte);
  else if (THtmlInLine* t = conteneur->AddInlineChild(hiText))
    t->FClearText = std::move(texte);
}

void THtmlDocument::ParseAttributes(THtmlContent* ANode, std::size_t AStart, std::size_t AEnd)
{
  // AStart lies just after the tag name and AEnd just after the closing ">", or at the end of the
  // text if the tag is not closed.
  const std::string& s = FHTMLString;
  std::size_t fin = std::min(AEnd, s.size());
  // The value never runs past the ">" that ended the tag.
  std::size_t limite = fin > AStart && s[fin - 1] == '>' ? fin - 1 : fin;
  std::size_t i = AStart;
  while (i < limite)
  {
    while (i < limite && BlancHtml(s[i])) ++i;
    std::size_t d = i;
    while (i < limite && !BlancHtml(s[i]) && s[i] != '/' && s[i] != '=' && s[i] != '>') ++i;
    if (i == d)
    {
      // Steps over a stray "/", "=" or ">" where a name was expected; without this the loop would
      // stay on the same character for ever.
      ++i;
      continue;
    }
    std::string nom = MinusculesAscii(std::string_view(s).substr(d, i - d));
    // An unknown name does not stop the work here: its value still has to be read past, or the
    // words inside it would be taken for attribute names.
    int rang = RangMot(MotsAttributs, nom);
    if (i < limite && s[i] == '=')
    {
      ++i;
      std::size_t debut = i, q;
      if (i < limite && (s[i] == '"' || s[i] == '\''))
      {
        // Quoted, with either quote: the value runs to the same quote.
        debut = i + 1;
        q = s.find(s[i], debut);
        // A missing closing quote, or one found beyond the tag, ends the value at the end of the
        // tag.
        if (q == std::string::npos || q > limite) q = limite;
        i = q + 1;
      }
      else
      {
        // Unquoted: the value runs to a blank or the end of the tag; a "/" that closes
        // the tag ("<td colspan=2/>") is not part of it.
        while (i < limite && !BlancHtml(s[i])) ++i;
        q = i;
        if (q == limite && q > debut && s[q - 1] == '/') --q;
      }
      // An empty value is not applied, so title="" leaves the title as it was.
      if (rang >= 0 && q > debut) ParseAttributeValue(ANode, static_cast<TypeAttributHtml>(rang), debut, q);
      continue;
    }
    if (rang < 0) continue;
    // A name without a value counts if a blank, the end of the tag or a closing "/>" follows it.
    bool sansValeur = i >= limite || BlancHtml(s[i]) || (s[i] == '/' && i + 1 < fin && s[i + 1] == '>');
    if (sansValeur)
      switch (rang)
      {
        // These attributes work as switches, so the name is enough. The others need a value and
        // are ignored without one.
        case atChecked: case atDisabled: case atReadOnly: case atHidden: case atOverrideFtSize:
          ANode->ApplyAttribute({}, static_cast<TypeAttributHtml>(rang), {});
          break;
        default: break;
      }
  }
}

void THtmlDocument::ParseAttributeValue(THtmlContent* ANode, TypeAttributHtml AAttribute, std::size_t& AStart,
                                        std::size_t AEnd)
{
  // v points straight into FHTMLString, as do the loops of the callers, so nothing reached from
  // ApplyAttribute, the class handler included, may change that string during the parse.
  std::string_view v = std::string_view(FHTMLString).substr(AStart, AEnd - AStart);
  AStart = AEnd;
  if (AAttribute != atStyle)
  {
    ANode->ApplyAttribute({}, AAttribute, v);
    return;
  }
  // Cuts the style text into declarations, the name up to ":" and the value up to the next ";".
  // "color: red; width:10px" leads to two calls, color with "red" and width with "10px".
  std::size_t j = 0;
  while (j < v.size())
  {
    while (j < v.size() && BlancHtml(v[j])) ++j;
    if (j >= v.size()) break;
    std::size_t d = j;
    while (j < v.size() && v[j] != ':') ++j;
    if (j >= v.size())
    {
      // With no ":" left, the remainder is handed over without a property name and the reading
      // ends.
      ANode->ApplyAttribute({}, atStyle, v.substr(d));
      break;
    }
    std::string nom = MinusculesAscii(Rogner(v.substr(d, j - d)));
    ++j;
    while (j < v.size() && BlancHtml(v[j])) ++j;
    std::size_t dv = j;
    while (j < v.size() && v[j] != ';') ++j;
    ANode->ApplyAttribute(nom, atStyle, v.substr(dv, j - dv));
    // Steps over the ";"; after the last declaration j may exceed the size by one, which the loop
    // conditions allow for.
    ++j;
  }
}

bool THtmlDocument::EjectTableNode(THtmlContent* AHC)
{
  // Takes a misplaced node out of its table and puts it, subtree included, just before that table:
  // a paragraph found directly in a row ends up in front of the table that holds the row. True
  // means the node was moved; false after the removal means it is gone from the flat list and is
  // freed on return.
  THtmlContent* parent = AHC->FParent;
  // Noted before FParent is cleared below, because the search for the table starts from here.
  THtmlContent* grandParent = parent ? parent->FParent : nullptr;
  std::unique_ptr<THtmlContent> noeud;
  if (parent)
  {
    auto& e = parent->FChildNodes;
    auto it = std::find_if(e.begin(), e.end(), [&](auto& p) { return p.get() == AHC; });
    if (it == e.end()) return false;
    // noeud owns the subtree from here on. If no new place is found, its destructor frees
    // everything, which is why the raw pointers leave the flat list first.
    noeud = std::move(*it);
    e.erase(it);
  }
  // The node and its subtree leave the flat list, kept in their order.
  std::unordered_set<THtmlContent*> dansSousArbre;
  for (std::vector<THtmlContent*> pile{AHC}; !pile.empty();)
  {
    THtmlContent* n = pile.back();
    pile.pop_back();
    dansSousArbre.insert(n);
    for (auto& e : n->FChildNodes) pile.push_back(e.get());
  }
  // Gathered by walking the flat list, not the set, whose order is arbitrary; the subtree can then
  // be put back in document order.
  std::vector<THtmlContent*> sousArbre;
  for (THtmlContent* n : FFlatChildNodes)
    if (dansSousArbre.count(n)) sousArbre.push_back(n);
  std::erase_if(FFlatChildNodes, [&](THtmlContent* n) { return dansSousArbre.count(n) != 0; });
  AHC->FParent = nullptr;
  AHC->FParentBlock = nullptr;
  THtmlContent* table = grandParent;
  while (table && !TestBlockType(table, Blocs({hbTable}))) table = table->FParent;
  if (!table || !table->FParent) return false;  // freed with its subtree
  THtmlContent* accueil = table->FParent;
  auto& e = accueil->FChildNodes;
  auto it = std::find_if(e.begin(), e.end(), [&](auto& p) { return p.get() == table; });
  // The node goes immediately before the table, in the children here and in the flat list below,
  // so both keep the same order.
  e.insert(it, std::move(noeud));
  auto pos = std::find(FFlatChildNodes.begin(), FFlatChildNodes.end(), table);
  FFlatChildNodes.insert(pos, sousArbre.begin(), sousArbre.end());
  AHC->SetParent(accueil);
  return true;
}

// A table may directly hold rows and captions, and a row may hold td and th cells; other children
// are ejected. The walk uses an index because EjectTableNode changes the list under it and would
// invalidate iterators.
void THtmlDocument::RepairTables()
{
  std::size_t i = 0;
  while (i < FFlatChildNodes.size())
  {
    THtmlContent* n = FFlatChildNodes[i];
    THtmlContent* p = n->FParent;
    bool deplacer = (TestBlockType(p, Blocs({hbTable})) && !TestBlockType(n, Blocs({hbTr, hbCaption}))) ||
                    (TestBlockType(p, Blocs({hbTr})) && !TestBlockType(n, Blocs({hbTd, hbTh})));
    if (!deplacer)
    {
      ++i;
      continue;
    }
    // A moved node goes to a place before i, and what follows its subtree keeps its index. With
    // the table at 0, a row at 1, a stray at 2 and a cell at 3, the stray moves to 0, table and
    // row shift to 1 and 2, and ++i lands on the cell at 3.
    if (EjectTableNode(n)) ++i;
    // Dropped: the node now at the same place comes next.
  }
}

// Rebuilds the tree from FHTMLString and returns true if at least one node remains after the
// repair. The former tree is emptied first, so an empty text returns false and leaves an empty
// document.
bool THtmlDocument::PrepareDocument()
{
  FPrepareTime = FDrawingTime = std::chrono::nanoseconds{0};
  ViderArbre();
  FWordsSelected = false;
  // Has to be settled before the parse, since lengths are scaled as soon as they are read: 120
  // dots per inch give 1.25, and "10px" is stored as 12. In print mode the canvas, not the screen,
  // supplies the resolution.
  if (FPrintMode && FCanvas) FCnvsFontRatio = static_cast<float>(FCanvas->Font().PixelsPerInch()) / 96.0f;
  else FCnvsFontRatio = static_cast<float>(DPICourant()) / 96.0f;
  // The text ends at the first null character; anything after it is dropped.
  if (auto z = FHTMLString.find('\0'); z != std::string::npos) FHTMLString.resize(z);
  if (FHTMLString.empty()) return false;
  if (FOnBackgroundReady) FColors[fcsBkg] = clNone;
  auto depart = std::chrono::steady_clock::now();
  // The document is its own FDocument. Nodes reach the ratio and the class handler through it, and
  // the tests against FDocument recognise the root by it.
  FDocument = this;
  FEnAnalyse = true;
  try
  {
    StripDeclarations();
    Ouvrir();
    const std::string& s = FHTMLString;
    const std::size_t n = s.size();
    // p is the scan position and t the start of the text not yet handed over. For "ab" followed by
    // a tag of three characters, the run from 0 to 2 is added, the tag is read, and both resume at
    // 5.
    std::size_t p = 0, t = 0;
    while (p < n)
    {
      p = s.find('<', p);
      if (p == std::string::npos) p = n;
      // A "<" followed by neither a letter nor "/" is ordinary text, as in "a < b", and stays in
      // the pending run.
      while (p + 1 < n && s[p + 1] != '/' && !Lettre(s[p + 1]))
      {
        p = s.find('<', p + 1);
        if (p == std::string::npos) p = n;
      }
      // Pending text is added before the tag is handled, so that it lands in the container that
      // was open where it stood.
      if (t < p) AddTextRun(t, p);
      if (p >= n) break;
      ++p;
      if (p < n && s[p] == '/')
      {
        ++p;
        std::size_t d = p;
        while (p < n && !BlancHtml(s[p]) && s[p] != '>') ++p;
        CloseTag(std::string_view(s).substr(d, p - d));
        // Whatever stands between the name and the ">" of an end tag is ignored; without a ">" the
        // rest of the text is consumed.
        std::size_t f = s.find('>', p);
        p = f == std::string::npos ? n : f + 1;
        t = p;
      }
      else
      {
        std::size_t d = p;
        while (p < n && !BlancHtml(s[p]) && s[p] != '/' && s[p] != '>') ++p;
        // A name that runs into the end of the text is treated as empty, so a truncated tag does
        // not open a node by that name.
        std::string_view nom = p < n ? std::string_view(s).substr(d, p - d) : std::string_view();
        THtmlContent* noeud = OpenTag(nom);
        std::size_t attributs = p;
        std::size_t f = s.find('>', p);
        p = f == std::string::npos ? n : f + 1;
        t = p;
        if (noeud) ParseAttributes(noeud, attributs, p);
      }
    }
  }
  catch (const Exception&)
  {
    // A node refused ("Ajout noeud interdit !"): the parse ends, what was built stays.
  }
  FEnAnalyse = false;
  // These lists hold raw pointers and RepairTables may free nodes, so they are emptied first,
  // after a parse cut short by an exception too.
  FOuverts.clear();
  FBlocsOuverts.clear();
  for (auto& l : FOuvertsParBloc) l.clear();
  for (auto& l : FOuvertsParInline) l.clear();
  RepairTables();
  // Read after the repair, which can drop the last remaining nodes.
  bool r = !FFlatChildNodes.empty();
  Fermer();
  FPrepareTime = std::chrono::steady_clock::now() - depart;
  return r;
}

bool THtmlDocument::AppendDocument(const std::string& AHTML)
{
  // Without nodes there is nothing to append to, so the text simply becomes the document.
  if (FFlatChildNodes.empty())
  {
    SetHTMLString(AHTML);
    return PrepareDocument();
  }
  // The added text is parsed in a document of its own, with its own lists of open nodes, so its
  // end tags cannot close nodes already here. If it yields nothing, the present document is left
  // untouched.
  THtmlDocument temp;
  temp.FCnvsFontRatio = FCnvsFontRatio;
  // Link kind and class handler are needed before the parse, since they take effect while the
  // nodes are built.
  temp.FUrlTypeDoc = FUrlTypeDoc;
  temp.FOnDecodeClass = FOnDecodeClass;
  temp.SetHTMLString(AHTML);
  bool r = temp.PrepareDocument();
  if (r)
  {
    for (THtmlContent* n : temp.FFlatChildNodes)
    {
      // The nodes still refer to temp, which is about to disappear: they are tied to this
      // document, and the top-level ones, whose parent was temp itself, get this document as
      // parent. Deeper nodes keep theirs, as it moves along.
      n->FDocument = this;
      n->InitDrawFunc();
      if (n->FParent == &temp) n->FParent = this;
      FFlatChildNodes.push_back(n);
    }
    // Ownership passes with the top-level nodes, which own their subtrees; temp's lists are then
    // emptied so that its destruction finds no node to touch.
    for (auto& e : temp.FChildNodes) FChildNodes.push_back(std::move(e));
    temp.FChildNodes.clear();
    temp.FFlatChildNodes.clear();
    // Keeps the source in step with the tree, so that a later PrepareDocument starts from both
    // texts.
    FHTMLString += AHTML;
    FPrepareTime += temp.FPrepareTime;
  }
  return r;
}
