// The vocabulary the HTML texts of the console share: node kinds, the keyword tables of
// tags, attributes, CSS properties and values, colour and border arrays; colours as CSS
// and back, coloured spans, plain text from HTML. The escaping, image and marker
// builders stand one layer down (console/ui/draw/KVTextesHtml.h) and are used from there.
// Texts are UTF-8; keyword lookups compare whole texts, case-sensitively.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "console/ui/draw/KVDrawTypes.h"
#include "console/ui/draw/KVVantorFontCombinaisons.h"
#include "framework/core/Exceptions.h"
#include "platform/gui/Graphiques.h"

enum TypeHtmlBlock : std::uint8_t
{
  hbDiv, hbP, hbTable, hbTr, hbTd, hbTh, hbHead, hbMeta, hbScript, hbLink, hbH1, hbH2, hbH3, hbH4, hbH5, hbH6,
  hbUl, hbOl, hbLi, hbBlockquote, hbFieldSet, hbLegend, hbCaption
};
enum TypeHtmlInLine : std::uint8_t
{
  hiSpan, hiA, hiSub, hiSup, hiStrong, hiEm, hiText, hiB, hiI, hiBr, hiHr, hiDel, hiIns, hiMark, hiDfn, hiCode,
  hiCite, hiVar, hiKbd, hiSamp, hiAddress, hiInput, hiSelect, hiOption, hiTextArea, hiPre, hiImg, hiVantorFont,
  hiFont
};
enum TypeInputAttribute : std::uint8_t
{
  iaText, iaSubmit, iaButton, iaCheckbox, iaRadio, iaToggleSwitch, iaChips, iaFlat, iaHidden
};
enum TypeVAlignment : std::uint8_t { vaInherit, vaAlignTop, vaAlignCenter, vaAlignBottom };
enum TypeHAlignment : std::uint8_t { haLeft, haRight, haCenter, haJustify, haInherit };
enum TypeFontStyle : std::uint8_t { ftsNormal, ftsItalic, ftsOblique, ftsNone, ftsInherit };
enum TypeFontWeight : std::uint8_t { fwNormal, fwBold, fwBolder, fwLighter, fwInherit, fwSize };
enum class TypeOlAttribute : std::uint8_t { Numeric, ABCUpper, ABCLower, RomanUpper, RomanLower };
enum class TypeUlAttribute : std::uint8_t { Disc, Square, Circle, Dash, Arrow, ulNone };
enum TypeUrlType : std::uint8_t { utDefault, utRollOver };
enum TypeOverflowAttribute : std::uint8_t { oaVisible, oaHidden, oaInherit };
enum TypeTxtOverflowAttr : std::uint8_t { toaClip, toaEllipsis, toaInherit };
enum TypeWhiteSpace : std::uint8_t { whsNormal, whsNoWrap, whsInherit };
enum TypeParamUnit : std::uint8_t { puPt, puPx, puPerCent, puNotDefined };
enum TypeFontColorStyle : std::uint8_t { fcsBkg, fcsFont, fcsFrame };
enum class TypeBlockState : std::uint8_t { opened, closed };
enum class TypeOnOffNot : std::uint8_t { SetOn, SetOff, NotDefined };
enum TypeBorder : std::uint8_t { bTop, bRight, bBottom, bLeft };

// A set of text-decoration rows (inherit, underline, line-through, none).
enum TypeTextDecorationItem : std::uint8_t { tdInherit = 1, tdUnderline = 2, tdLineThrough = 4, tdNone = 8 };
using TypeTextDecoration = std::uint8_t;

// Sets of kinds, one bit per kind.
using TypeHtmlsBlock = std::uint32_t;
using TypeHtmlsInLine = std::uint32_t;
constexpr TypeHtmlsBlock Blocs(std::initializer_list<TypeHtmlBlock> AKinds)
{
  TypeHtmlsBlock r = 0;
  for (auto k : AKinds) r |= 1u << k;
  return r;
}
constexpr TypeHtmlsInLine Inlines(std::initializer_list<TypeHtmlInLine> AKinds)
{
  TypeHtmlsInLine r = 0;
  for (auto k : AKinds) r |= 1u << k;
  return r;
}

using TColorsArray = std::array<TColor, 3>;      // by TypeFontColorStyle
using TBorderColors = std::array<TColor, 4>;     // top, right, bottom, left
using TBorderStyles = std::array<TPenStyle, 4>;
using TBorderPixels = std::array<std::int32_t, 4>;

// Keyword tables, in enumeration order.
extern const std::array<std::string_view, 23> MotsBlocs;
extern const std::array<std::string_view, 29> MotsInlines;
extern const std::array<std::string_view, 9> MotsTypesInput;
extern const std::array<std::string_view, 4> MotsVAlign;
extern const std::array<std::string_view, 5> MotsHAlign;
extern const std::array<std::string_view, 5> MotsFontStyle;
extern const std::array<std::string_view, 6> MotsFontWeight;
extern const std::array<std::string_view, 5> MotsOl;
extern const std::array<std::string_view, 6> MotsUl;
extern const std::array<std::string_view, 2> MotsUrlType;
extern const std::array<std::string_view, 3> MotsOverflow;
extern const std::array<std::string_view, 3> MotsTxtOverflow;
extern const std::array<std::string_view, 3> MotsWhiteSpace;
extern const std::array<std::string_view, 4> MotsUnites;

// CSS properties, addressed by row.
enum TypeProprieteCss : std::uint8_t
{
  cssFontFamily, cssFontSize, cssFontStyle, cssFontWeight, cssTextDecoration, cssTextAlign, cssVerticalAlign,
  cssLineHeight, cssColor, cssBackgroundColor, cssWidth, cssHeight, cssBorderWidth, cssBorderStyle, cssBorderColor,
  cssBorderRadius, cssOutlineWidth, cssOutlineStyle, cssOutlineColor, cssOutline, cssMargin, cssMarginLeft,
  cssMarginTop, cssMarginRight, cssMarginBottom, cssBorder, cssBorderLeft, cssBorderTop, cssBorderRight,
  cssBorderBottom, cssPadding, cssPaddingLeft, cssPaddingTop, cssPaddingRight, cssPaddingBottom, cssListStyleType,
  cssTextShadow, cssTransform, cssOverflow, cssTextOverflow, cssWhiteSpace
};
extern const std::array<std::string_view, 41> MotsProprietesCss;

// HTML attributes, addressed by row.
enum TypeAttributHtml : std::uint8_t
{
  atId, atStyle, atTObject, atHref, atType, atValue, atBorder, atChecked, atDisabled, atDown, atReadOnly, atName,
  atTitle, atRows, atCols, atMaxLength, atSize, atSrc, atRowSpan, atColSpan, atClass, atOnClick, atOnMouseOver,
  atOnMouseOut, atHidden, atCellPadding, atResourceId, atVantorCode, atVantorSup, atVantorSupTxt, atVantorSupClr,
  atOverrideFtSize, atTag, atWidth, atColor
};
extern const std::array<std::string_view, 35> MotsAttributs;

extern const std::array<std::string_view, 12> MotsTaillesPolice;
extern const std::array<std::string_view, 4> MotsTextDecoration;
extern const std::array<std::string_view, 10> MotsStylesBordure;
extern const std::array<TPenStyle, 10> StylesBordure;
extern const std::array<std::string_view, 7> PrefixesDataUrl;
extern const std::array<std::string_view, 2> FonctionsCouleur;
extern const std::array<std::string_view, 11> BalisesBlancTexte;

TypeVAlignment VAlignDe(TVerticalAlignment AAlign);

// The row of AMot in a table, -1 when absent.
template <std::size_t N>
int RangMot(const std::array<std::string_view, N>& ATable, std::string_view AMot)
{
  for (std::size_t i = 0; i < N; ++i)
    if (ATable[i] == AMot) return static_cast<int>(i);
  return -1;
}

class EMultiPageException : public Exception
{
  KV_EXCEPTION(EMultiPageException, Exception)
};
class EContentException : public Exception
{
  KV_EXCEPTION(EContentException, Exception)
};

// Every occurrence of ADe replaced by AVers, left to right.
std::string RemplacerTout(std::string_view ATexte, std::string_view ADe, std::string_view AVers);
// ASCII letters lower-cased (keywords and names of the vocabulary are ASCII).
std::string MinusculesAscii(std::string_view ATexte);

// Escaping and plain text.
std::string HtmlEscapeLines(std::string_view ATexte);
// Named and numeric references that are complete and known become their characters;
// any other "&" stays as written (never raises).
std::string DecoderEntitesConnues(std::string_view ATexte);
std::string HtmlToPlainText(std::string_view AHtml);
std::string HtmlToPlainTextEx(std::string_view AHtml, std::span<const std::string_view> ATags,
                              std::string_view AReplacement);
std::string TrimAndCollapseBlanks(std::string_view ATexte);
// AChars: the bytes deleted (only characters below 128 are ever listed).
void DeleteChars(std::string& ATexte, std::string_view AChars, bool AKeepBlankRuns);

// Colours.
std::string ColorToHtml(TColor AColor);
bool TryTextToColor(std::string_view ATexte, TColor& AColor, TColor ADefault);
// An rgb()/hsl() number too large for 32 bits answers false and leaves AColor as it came.
bool ParseCssColor(std::string_view ATexte, TColor& AColor, TColor ADefault);
bool ParseBorderColors(std::string_view ATexte, TBorderColors& AColors, TColor ADefault);
void SetColorsArray(TColorsArray& AColors, TColor ABackground, TColor AFont, TColor AFrame);
void InitColorsArray(TColorsArray& AColors);
std::string ColorsArrayToCss(const TColorsArray& AColors);
std::string FontStyleToCss(TFontStyles AStyles);
std::string ColoredSpan(std::string_view ATexte, const TColorsArray& AColors, std::string_view AExtraAttributes);

// Pictogram elements. The glyph is written as one character; the superposed glyph's
// colour is not written.
std::string VantorFontAttributes(const TypeInfoChar& AInfo, std::string_view ATitle, std::int32_t AFontSize,
                                 std::string_view AExtraStyle);
// "<vantorfont ATTRIBUTES EXTRA/>" (an empty AExtraAttributes ends it with " />").
std::string VantorFontInfoToHtml(const TypeInfoChar& AInfo, std::string_view ATitle, std::int32_t AFontSize,
                                 std::string_view AExtraStyle, std::string_view AExtraAttributes);
std::string VantorFontCharToHtml(TypeCodeChar ACode, TColor AColor, std::string_view ATitle, std::int32_t AFontSize,
                                 std::string_view AExtraStyle);
// The superposition and superposition colour named by a text ("fsLock", "fcRed"), compared
// without regard to case; false, AValue unchanged, when the text names none.
bool SuperpositionParNom(std::string_view ANom, TypeVantorFontSuperposition& AValue);
bool CouleurPictoParNom(std::string_view ANom, TypeVantorFontColor& AValue);
