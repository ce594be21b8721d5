// The tree of one HTML text: a document (THtmlDocument) holding blocks (THtmlBlock) and
// inline nodes (THtmlInLine), each with the attributes and styles the parser gave it, the
// sizes, paddings, borders and outlines it measures and paints, and the routine of the
// document that draws its kind. A document owns its tree; it also lists every node in
// creation order (the flat list), which the parser reads from its end to find the open
// nodes. Main thread only.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/html/KVHTMLUtils.h"
#include "framework/core/ResourceStrings.h"
#include "platform/gui/Graphiques.h"

// Raised by AddInlineChild and AddBlockChild when CanAddChild answers false: for a closed parent,
// or for a text or input parent whatever its state.
KV_RESOURCESTRING(KVDrawHTML_RS_ErrorNoeudInterdit, "Ajout noeud interdit !")
KV_RESOURCESTRING(KVDrawHTML_RS_ErrorDocumentNil, "Impossible d'affecter un document !")
KV_RESOURCESTRING(KVDrawHTML_RS_ErrorPrintOverflow, "Dépassement de taille lors de l'impression !")

// Options of a draw (bits of TypeDrawOptions).
enum TypeDrawOption : std::uint8_t
{
  // These are bit positions, not masks; DrawOpt makes the mask. The last one, doDoNotEraseBkg, is
  // bit 6, so the 8 bits of TypeDrawOptions have room for one more option.
  doCalcSize, doForceFontSize, doCompactMode, doPrintMode, doMultiPages, doViewerMode, doDoNotEraseBkg
};
using TypeDrawOptions = std::uint8_t;
// doPrintMode is position 3, so its mask is 8. Testing the options with the bare enumerator would
// look at the bits of 3, which are doCalcSize and doForceFontSize.
constexpr TypeDrawOptions DrawOpt(TypeDrawOption A) { return static_cast<TypeDrawOptions>(1u << A); }
enum TypeDrawError : std::uint8_t { deNotFinished };
using TypeDrawErrors = std::uint8_t;
// Space added below each line: 3, 6, 12 and 0 pixels at 96 dpi and zoom 1.
enum class TypeLineSpacing : std::uint8_t { lsTiny, lsNormal, lsLarge, lsMemo };
// Word search sensitivities (bits).
enum TypeSearchSensitive : std::uint8_t { ssCaseSensitive = 1, ssDiacriticsSensitive = 2 };
using TypeSearchSensitives = std::uint8_t;

// A text normalised character by character for a word search, with, for each byte of
// the result, the byte range of the source character it came from: upper-casing may
// lengthen a character ("ß" gives "SS"), so a match is carried back to exactly the
// characters it covers.
struct TTexteNormalise
{
  // Texte and Source are indexed alike: if "aß" becomes "ASS", entries 1 and 2 of Source both give
  // the two bytes of "ß".
  std::string Texte;
  std::vector<std::pair<std::size_t, std::size_t>> Source;
};
TTexteNormalise NormaliserTexteRecherche(const std::string& ATexte, TypeSearchSensitives ASensibilites);

class THtmlBlock;
class THtmlDocument;
class THtmlInLine;
class TObject;

// The document's draw routines, one per kind of node that is drawn.
enum TypeRoutineDessin : std::uint8_t
{
  // The values index the two routine tables of the document in AppelerRoutine. A kind added after
  // rdDrawCaption has to be taken into NB_ROUTINES_DESSIN, or the index would run past both
  // tables.
  rdAucune, rdDrawTextNode, rdDrawLineBreak, rdDrawRule, rdDrawInput, rdDrawSelect, rdDrawTextArea, rdDrawImage,
  rdDrawPictogram, rdDrawInlineContainer, rdDrawDivision, rdDrawTable, rdDrawHeading, rdDrawList,
  rdDrawListItem, rdDrawBlockquote, rdDrawFieldSet, rdDrawCaption
};
// rdDrawCaption is 17, which gives 18 entries, the one of rdAucune included.
inline constexpr std::size_t NB_ROUTINES_DESSIN = rdDrawCaption + 1;

// The part common to blocks and inline nodes: place in the tree, style, and the rectangles
// recorded by the layout. Values such as vaInherit, clNone or a font size of 0 mean that the node
// sets nothing itself, and the plain getters return them as they are, so a caller has to expect
// them.
class THtmlContent
{
public:
  THtmlContent();
  virtual ~THtmlContent();
  // Copying is barred because the node owns its children through unique_ptr, and because its
  // parent, its document's lists and its children's FParent all refer to this one object.
  THtmlContent(const THtmlContent&) = delete;
  THtmlContent& operator=(const THtmlContent&) = delete;

  // Virtual operations, in slot order.
  virtual std::int32_t BorderWidth();
  // Accrocher calls this once the node's kind and document are known and before the node is
  // listed, so an implementation can rely on both.
  virtual void InitDrawFunc() = 0;
  virtual TSize CalcSize(const TRect& ARect, bool AFill);
  virtual TRect ContentRect(const TRect& ARect, TPoint ACurPos) = 0;
  virtual std::int32_t LineHeight(std::int32_t ATextHeight, std::int32_t ASpacing);
  virtual std::int32_t PaddingLeft(std::int32_t AWidth);
  virtual std::int32_t PaddingRight(std::int32_t AWidth);
  virtual std::int32_t PaddingTop();
  virtual std::int32_t PaddingBottom();
  // Raises KVDrawHTML_RS_ErrorDocumentNil without a document.
  virtual bool CanAddChild();
  virtual bool HasBorders();
  virtual bool FinishDraw(TPoint& ACurPos, std::int32_t& AMaxX) = 0;
  virtual bool GetBorderRects(std::vector<TRect>& ARects) = 0;
  virtual bool ApplyStyleProperty(TypeProprieteCss AProperty, std::string_view AValue);
  virtual void InheritAttributes();
  // Tells whether the node takes part in the inheritance of the text colour: false for inputs and
  // text areas, true for the other inline nodes and for blocks.
  virtual bool InheritsFontColor() = 0;
  // AValue: the raw characters between the quotes (empty for a value-less attribute).
  virtual void ApplyAttribute(std::string_view AName, TypeAttributHtml AAttribute, std::string_view AValue);
  // Meant for debugging displays: it lists what the node sets and leaves out zero boxes and unset
  // colours. THtmlInLine adds the name, the value and, for check boxes, radio buttons and toggle
  // switches, the checked and disabled states.
  virtual std::string InfosToString();
  // Makes a node of that kind, attaches it as the last child and returns it; the tree owns it, the
  // caller only borrows it. It raises when the node cannot take children. A text area asked for
  // anything but text returns nullptr instead, so the result has to be tested there.
  virtual THtmlInLine* AddInlineChild(TypeHtmlInLine AInLineType);
  // The name comes from MotsInlines or MotsBlocs, indexed by the kind, so both tables have to
  // follow the order of their enumerations.
  virtual std::string TypeToString() = 0;
  virtual std::string DebugLine(bool AParentTree);
  virtual void DrawBorders();

  std::string GetDepth();
  std::int32_t RealSize(std::int32_t ASize);
  std::int32_t RealDPISize(std::int32_t ASize);
  std::int32_t ResolveSize(std::int32_t APixels, std::int32_t APercent, std::int32_t ARef);
  std::int32_t MarginLeft(std::int32_t ARef);
  std::int32_t MarginRight(std::int32_t ARef);
  std::int32_t MarginTop();
  std::int32_t MarginBottom();
  std::int32_t LostBottom();
  bool ClipsOverflow();
  bool NeedsLineInfo();

  // Value parsers (lengths scaled by the document's canvas ratio).
  TypeParamUnit ParseLength(std::string_view AText, std::int32_t& APixels, std::int32_t& APercent, bool AAllowPlain);
  static TypeParamUnit ParseUnit(std::string_view AText);
  static std::int32_t ParseIntValue(std::string_view AText, std::int32_t APercentBase);
  static std::int32_t ParseAbsInt(std::string_view AText);
  static double ParseFloatValue(std::string_view AText);
  bool ParseBoxValues(std::string_view AText, TBorderPixels& APixels, TRect& APercent);
  static bool ParseBorderStyle(std::string_view AText, TPenStyle& AStyle);
  bool ParseBorderShorthand(std::string_view AText, std::int32_t& AWidth, TPenStyle& AStyle, TColor& AColor);
  bool ParseBorderAll(std::string_view AText, TBorderPixels& APixels, TBorderStyles& AStyles, TBorderColors& AColors);

  // Properties.
  TColor ColorBack() const { return FColors[fcsBkg]; }
  // ColorBack gives this back unresolved, clNone included, whereas ColorFont and ColorFrame answer
  // with the colour to draw, which can differ from the one set.
  void SetColorBack(TColor A) { FColors[fcsBkg] = A; }
  TColor ColorFont();
  void SetColorFont(TColor A) { FColors[fcsFont] = A; }
  // Requires a document, which ColorFont can do without.
  TColor ColorFrame();
  void SetColorFrame(TColor A) { FColors[fcsFrame] = A; }
  THtmlContent* Parent() const { return FParent; }
  void SetParent(THtmlContent* AParent);
  // The first answer is cached in FParentBlock, so a node has to change parent through SetParent,
  // which clears the cache.
  THtmlContent* ParentBlock();
  THtmlDocument* Document() const { return FDocument; }
  // The node owns its children. Pointers taken from here are borrowed and end with the next Reset
  // or SetHTMLString of the document.
  const std::vector<std::unique_ptr<THtmlContent>>& ChildNodes() const { return FChildNodes; }
  const std::vector<TRect>& Rects() const { return FRects; }
  // ShowDebugBorders outlines a block's Rects in solid lines and its CalcRects in dotted ones,
  // which shows where the two differ.
  const std::vector<TRect>& CalcRects() const { return FCalcRects; }
  // The layout records where it placed the node.
  void DefinirRects(std::vector<TRect> ARects) { FRects = std::move(ARects); }
  void DefinirDrawBorderRect(const TRect& ARect) { FDrawBorderRect = ARect; }
  void DefinirBckUpDrawingRect(const TRect& ARect) { FBckUpDrawingRect = ARect; }
  const std::string& URL() const { return FURL; }
  const std::string& NodeClass() const { return FClass; }
  const std::string& Id() const { return FId; }
  const std::string& ResourceId() const { return FResourceId; }
  const std::string& OnClick() const { return FOnClick; }
  const std::string& OnMouseOver() const { return FOnMouseOver; }
  const std::string& OnMouseOut() const { return FOnMouseOut; }
  std::int32_t TextAngle() const { return FTextAngle; }
  bool FullyVisible() const { return FFullyVisible; }
  void SetFullyVisible(bool A) { FFullyVisible = A; }
  const std::string& FontName() const { return FftName; }
  std::int32_t FontSize() const { return FftSize; }
  TypeParamUnit FontUnit() const { return FFtUnit; }
  std::int32_t DeltaFontSize() const { return FDeltaFtSize; }
  std::int32_t Width() const { return FWidth; }
  std::int32_t WidthPerCent() const { return FWidthPerCent; }
  void SetHeight(std::int32_t A) { FHeight = A; }
  void SetHeightPerCent(std::int32_t A) { FHeightPerCent = A; }
  // Raised by SetValue, SetChecked, SetDown and SetDisabled when they really change an input;
  // SetClearText does not raise it.
  bool Updated() const { return FContentModified; }
  TRect ZoneRect();
  std::string Title() const;
  void SetTitle(std::string_view ATitle);
  bool Selected() const { return FSelected; }
  void SetSelected(bool A) { FSelected = A; }
  bool Hidden() const { return FHidden; }
  void SetHidden(bool A) { FHidden = A; }
  TFontStyles FontStyles() const { return FftStyles; }
  // Replaces the whole set of bits; to add a style, combine it with FontStyles() first.
  void SetFontStyles(TFontStyles A) { FftStyles = A; }
  std::int64_t NodeTag() const { return FNodeTag; }
  void SetNodeTag(std::int64_t A) { FNodeTag = A; }
  TObject* NodeData() const { return FNodeData; }
  // The tag, this pointer and the reserved one are only stored for the caller. The destructor does
  // not free them, so ownership of what they point to stays outside.
  void SetNodeData(TObject* A) { FNodeData = A; }
  void* ReservedDoNotUse() const { return FReserved; }
  void SetReservedDoNotUse(void* A) { FReserved = A; }
  TypeBlockState State() const { return FState; }
  TypeVAlignment VAlign() const { return FVAlign; }
  TypeHAlignment HAlign() const { return FHAlign; }
  // The arrays of sides are indexed by bLeft, bTop, bRight and bBottom. Only the part given in
  // pixels is here; percentages are kept apart in FMarginPerCent.
  const TBorderPixels& MarginPixels() const { return FMarginPixels; }
  const TBorderPixels& BorderPixels() const { return FBorderPixels; }
  const TBorderStyles& BorderStyles() const { return FBorderStyles; }
  const TBorderColors& BorderColors() const { return FBorderColors; }
  const TBorderPixels& PaddingPixels() const { return FPaddingPixels; }
  const TBorderPixels& OutlinePixels() const { return FOutlinePixels; }
  std::int32_t BorderRadius() const { return FBorderRadius; }
  TypeTextDecoration TextDeco() const { return FTextDeco; }
  TypeFontWeight FontWeight() const { return FFontWeight; }
  TypeOnOffNot ShadowText() const { return FShadowText; }
  TSize ShadowSize() const { return FShadowSize; }
  TColor ShadowColor() const { return FShadowClr; }
  TypeUlAttribute UlAttribute() const { return FUlAttribute; }
  TypeOlAttribute OlAttribute() const { return FOlAttribute; }
  TypeOverflowAttribute Overflow() const { return FOverflowAttribute; }
  TypeWhiteSpace WhiteSpace() const { return FWhiteSpace; }
  TypeTxtOverflowAttr TextOverflow() const { return FTxtOverflowAttribute; }
  bool InternalUse() const { return FInternalUse; }
  bool AttrDecoded() const { return FAttrDecoded; }
  bool PreStyle() const { return FPreStyle; }

  // Closes the node and every open node under it.
  void Fermer();
  // Reopens this node alone: its ancestors keep their state, and it does not return to the
  // parser's open lists. SetClearText pairs it with Fermer around one insertion.
  void Ouvrir() { FState = TypeBlockState::opened; }

protected:
  // Friendship is needed because these classes reach the protected fields of other nodes through
  // THtmlContent pointers, which C++ does not allow to a derived class by inheritance alone.
  friend class THtmlDocument;
  friend class THtmlBlock;
  friend class THtmlInLine;
  friend class TTableManager;

  // Creation steps shared by both kinds: parent, document, draw routine, both lists.
  void Accrocher(std::unique_ptr<THtmlContent> AEnfant);
  // Raises when FDocument is null. CanAddChild calls it first, so a node without a document shows
  // up as an exception and not as an ordinary refusal.
  void DemanderDocument();
  void ApplyLinkStyle();
  // The "width" attribute of the elements that take one: pixels, with or without "px", or percent.
  void ApplyWidthAttribute(std::string_view AValue);
  // The font colour the node would get from its style when nothing is set.
  std::int32_t LineSpacingSize();
  void DrawBordersBase();

  // Borrowed: the parent owns this node, not the reverse. It is null for the document and for a
  // node not yet attached.
  THtmlContent* FParent = nullptr;
  bool FSelected = false;
  bool FHidden = false;
  std::int32_t FBorderRadius = 0;
  THtmlContent* FParentBlock = nullptr;
  bool FOverrideFtSize = false;
  bool FFullyVisible = true;
  bool FAttrDecoded = false;
  // Borrowed, and the same for the whole tree; the document points to itself. AddInlineChild and
  // AddBlockChild set it before Accrocher, which uses it at once to list the node.
  THtmlDocument* FDocument = nullptr;
  TRect FDrawBorderRect;
  bool FInternalUse = false;
  std::string FId, FResourceId, FClass, FOnClick, FOnMouseOver, FOnMouseOut;
  // SetParent overwrites both alignments with the parent's. A kind with an alignment of its own,
  // such as hiSub or hbTh, therefore has to receive it after SetParent, as the two creation
  // methods do.
  TypeVAlignment FVAlign = vaInherit;
  TypeHAlignment FHAlign = haInherit;
  std::int32_t FTextAngle = 0;
  TRect FBckUpDrawingRect;
  // Redraw state saved by the last painting pass.
  TPoint FBckUpTopLeftPos;
  std::int32_t FBckUpLineSize = 0, FBckUpIncreaseLineInputTop = 0, FBckUpIncreaseLineInputBottom = 0;
  TColor FBckUpBrushColor = clNone;
  bool FBckUpFirstOfTheLine = true;
  std::vector<TRect> FCalcRects, FRects;
  // The owning list, in the order of the text. Pointers to nodes held elsewhere are borrowed, so
  // removing an entry here has to go with Desinscrire.
  std::vector<std::unique_ptr<THtmlContent>> FChildNodes;
  TypeBlockState FState = TypeBlockState::opened;
  // Indexed by fcsBkg, fcsFrame and fcsFont, with clNone for a colour that is not set. In the
  // document itself, the fcsFont entry is the text colour of nodes that set none; Reset makes it
  // clWindowText.
  TColorsArray FColors{clNone, clNone, clNone};
  TypeOlAttribute FOlAttribute = TypeOlAttribute::Numeric;
  TypeUlAttribute FUlAttribute = TypeUlAttribute::ulNone;
  TypeOverflowAttribute FOverflowAttribute = oaInherit;
  TypeTxtOverflowAttr FTxtOverflowAttribute = toaInherit;
  TypeWhiteSpace FWhiteSpace = whsInherit;
  bool FContentModified = false;
  bool FCumulDeltaFtSize = false;
  std::string FTitle;
  // SetParent copies it from the parent, so a node made inside a link that already has its address
  // carries that address itself, with no search upwards.
  std::string FURL;
  std::int32_t FDeltaFtSize = 0;
  std::string FftName;
  // With an empty FftName, 0 means that the node asks for no font of its own.
  std::int32_t FftSize = 0;
  TypeParamUnit FFtUnit = puNotDefined;
  // Bold and italic have two forms: bits here, and FFontWeight and FFontStyle, where "inherit" is
  // a value of its own. AddInlineChild sets both for hiB and hiI, so a change to one has to
  // consider the other.
  TFontStyles FftStyles = 0;
  TypeTextDecoration FTextDeco = tdInherit;
  TypeFontWeight FFontWeight = fwInherit;
  TypeFontStyle FFontStyle = ftsInherit;
  std::int32_t FLineHeight = 0, FLineHPerCent = 0;
  double FLineHFactor = 0;
  // Pixels and percentages are separate fields, and 0 means not given: InfosToString shows a width
  // only when it is above 0.
  std::int32_t FWidth = 0, FHeight = 0, FWidthPerCent = 0, FHeightPerCent = 0;
  THtmlContent* FRelativeHCHeight = nullptr;
  TBorderPixels FMarginPixels{0, 0, 0, 0};
  // A TRect used as four independent percentages, one per side. Its Width() and IsEmpty() have no
  // meaning here.
  TRect FMarginPerCent;
  TBorderPixels FBorderPixels{0, 0, 0, 0};
  TBorderColors FBorderColors{clNone, clNone, clNone, clNone};
  // A side starts with no border in three ways: width 0, colour clNone and style psClear.
  // AddBlockChild sets all three for hbFieldSet.
  TBorderStyles FBorderStyles{psClear, psClear, psClear, psClear};
  TBorderPixels FPaddingPixels{0, 0, 0, 0};
  TRect FPaddingPerCent;
  TypeOnOffNot FShadowText = TypeOnOffNot::NotDefined;
  TSize FShadowSize;
  TColor FShadowClr = clNone;
  bool FPreStyle = false;
  TBorderColors FOutlineColors{clNone, clNone, clNone, clNone};
  TBorderPixels FOutlinePixels{0, 0, 0, 0};
  TBorderStyles FOutlineStyles{psClear, psClear, psClear, psClear};
  std::int64_t FNodeTag = 0;
  TObject* FNodeData = nullptr;
  void* FReserved = nullptr;
};

// The routine of the node's document that draws the node; empty until the layout binds it.
template <class N>
class TRoutineNoeud
{
public:
  // A default value names rdAucune and no document, the state of a node before InitDrawFunc. It is
  // a small value meant to be copied, which is why DrawFunc() returns it as such.
  TRoutineNoeud() = default;
  // N is not used inside the class: it only makes the routine of an inline node and that of a
  // block two distinct types, like the two AppelerRoutine overloads. The document is borrowed.
  TRoutineNoeud(THtmlDocument* ADocument, TypeRoutineDessin ARoutine) : FDocument(ADocument), FRoutine(ARoutine) {}
  TypeRoutineDessin Routine() const { return FRoutine; }
  THtmlDocument* Document() const { return FDocument; }

private:
  THtmlDocument* FDocument = nullptr;
  TypeRoutineDessin FRoutine = rdAucune;
};


// A node that flows within a line: text, link, styled span, image or form field. One class serves
// all these kinds, so many fields matter for a few of them only, and methods such as ClearText and
// SetClearText choose by FInLineType. The setters for value and state act on hiInput alone and are
// ignored elsewhere.
class THtmlInLine : public THtmlContent
{
public:
  THtmlInLine();
  ~THtmlInLine() override;

  std::int32_t BorderWidth() override;
  void InitDrawFunc() override;
  TSize CalcSize(const TRect& ARect, bool AFill) override;
  TRect ContentRect(const TRect& ARect, TPoint ACurPos) override;
  std::int32_t LineHeight(std::int32_t ATextHeight, std::int32_t ASpacing) override;
  // Text and input nodes refuse children even when open; the other kinds follow the common rule
  // that the node must be open.
  bool CanAddChild() override;
  bool HasBorders() override;
  bool FinishDraw(TPoint& ACurPos, std::int32_t& AMaxX) override;
  bool GetBorderRects(std::vector<TRect>& ARects) override;
  void InheritAttributes() override;
  bool InheritsFontColor() override;
  void ApplyAttribute(std::string_view AName, TypeAttributHtml AAttribute, std::string_view AValue) override;
  std::string InfosToString() override;
  THtmlInLine* AddInlineChild(TypeHtmlInLine AInLineType) override;
  std::string TypeToString() override;
  std::string DebugLine(bool AParentTree) override;

  const std::vector<std::string>& TextArray() const { return FTextArray; }
  const std::string& Name() const { return FName; }
  bool IsReadOnly() const { return FReadOnly; }
  std::int32_t MaxLength() const { return FMaxLength; }
  TypeHtmlInLine InLineType() const { return FInLineType; }
  TypeInputAttribute InputType() const { return FInputAttribute; }
  TypeUrlType UrlType() const { return FUrlType; }
  // Not const because it refreshes the cached cut text when needed.
  std::string Value();
  // Works on disabled and read-only inputs too: neither state is tested here.
  void SetValue(const std::string& AValue);
  bool Checked() const { return FChecked; }
  // Acts on this node alone; other radio buttons keep their state, so the caller has to clear
  // them.
  void SetChecked(bool A);
  bool Down() const { return FDown; }
  void SetDown(bool A);
  // Also true when the whole document is disabled, so it can stay true after SetDisabled(false).
  bool Disabled() const;
  void SetDisabled(bool A);
  // Only span, text, select, option and text area nodes give a text; the other kinds give an empty
  // string, even an input, whose text is read with Value.
  std::string ClearText();
  // The target depends on the kind: the first text child of a span, the own text of a text or
  // select, the value of a text input. For a text area, the children are freed and replaced, so
  // pointers to them are invalid afterwards.
  void SetClearText(std::string_view AText);
  std::int32_t Rows() const { return FRows; }
  std::int32_t Cols() const { return FCols; }
  std::int32_t InputSize() const { return FInputSize; }
  // The node's picture: its own decoded one, else the cached one; nullptr when none.
  TGraphic* Image() const;
  char32_t VantorCode() const { return FVantorCode; }
  TypeVantorFontSuperposition VantorSuperPos() const { return FVantorSuperPos; }
  TypeVantorFontColor VantorSupClr() const { return FVantorSupClr; }
  // The descriptor a vantorfont node draws with: its glyph, its superposed glyph or text
  // (aligned by the node's vertical alignment), the node's colours.
  TypeInfoChar GetVantorInfo(bool ADisabled);
  // The size the glyph takes at the height ASize.cy, measured on the document's canvas.
  TSize MeasureVantorGlyph(const TypeInfoChar& AInfo, TSize ASize);
  const std::string& VantorStateText() const { return FVantorStateText; }
  TRoutineNoeud<THtmlInLine> DrawFunc() const { return FDrawFunc; }
  bool Over = false;

private:
  friend class THtmlDocument;
  friend class THtmlContent;
  void ChargerImage(std::string_view ASource);
  void ChargerImageRessource();

  std::string FValue;
  std::string FMaxLValue;
  // Has to be set to false whenever FValue changes, or Value would go on returning the former
  // text.
  bool FMaxLValide = false;
  TRoutineNoeud<THtmlInLine> FDrawFunc;
  // The text held by this very node. For a span, ClearText ignores it and reads the descendants;
  // for a text area, it puts it before theirs.
  std::string FClearText;
  std::vector<std::string> FTextArray;
  TypeHtmlInLine FInLineType = hiSpan;
  TypeInputAttribute FInputAttribute = iaText;
  TypeUrlType FUrlType = utDefault;
  bool FDown = false, FChecked = false, FDisabled = false;
  std::string FName;
  std::unique_ptr<TBitmap> FImage;   // decoded from "src", owned
  TGraphic* FPng = nullptr;          // from the image cache, not owned
  std::int32_t FInputGraphicWidth = 0;
  std::int32_t FRows = 0, FCols = 0;
  bool FReadOnly = false;
  // Counted in characters. Zero or less means no limit, and Value then returns FValue whole.
  std::int32_t FMaxLength = 1024;
  std::int32_t FInputSize = 0;
  char32_t FVantorCode = 0;
  TypeVantorFontSuperposition FVantorSuperPos = fsNone;
  TypeVantorFontColor FVantorSupClr = fcNone;
  std::string FVantorStateText;
};

// Declaring it is enough for the unique_ptr in THtmlBlock only as long as the constructor and
// destructor of THtmlBlock are defined where TTableManager is complete; making them inline here
// would not compile.
class TTableManager;

// A node that takes its own lines: division, heading, list, table or cell, the kind being in
// FBlockType. It is the only class that makes block children, and it also keeps the data used to
// align and justify its lines and, for a table, the table's layout.
class THtmlBlock : public THtmlContent
{
public:
  struct TypeLineInfo
  {
    std::int32_t LineOffsetX = 0, WordSpacingX = 0, LineModulo = 0, TmpLineModulo = 0;
  };

  THtmlBlock();
  ~THtmlBlock() override;

  std::int32_t BorderWidth() override;
  void InitDrawFunc() override;
  TRect ContentRect(const TRect& ARect, TPoint ACurPos) override;
  std::int32_t PaddingLeft(std::int32_t AWidth) override;
  std::int32_t PaddingRight(std::int32_t AWidth) override;
  std::int32_t PaddingTop() override;
  std::int32_t PaddingBottom() override;
  bool HasBorders() override;
  bool FinishDraw(TPoint& ACurPos, std::int32_t& AMaxX) override;
  bool GetBorderRects(std::vector<TRect>& ARects) override;
  bool ApplyStyleProperty(TypeProprieteCss AProperty, std::string_view AValue) override;
  void InheritAttributes() override;
  bool InheritsFontColor() override { return true; }
  void ApplyAttribute(std::string_view AName, TypeAttributHtml AAttribute, std::string_view AValue) override;
  std::string TypeToString() override;
  std::string DebugLine(bool AParentTree) override;
  void DrawBorders() override;

  // Raises when the node is closed. THtmlInLine has no such method, so a block cannot be made
  // under an inline node this way. As with AddInlineChild, the tree owns the result.
  THtmlBlock* AddBlockChild(TypeHtmlBlock ABlockType);
  TypeHtmlBlock BlockType() const { return FBlockType; }
  std::int32_t RowSpan() const { return FRowSpan; }
  std::int32_t ColSpan() const { return FColSpan; }
  std::int32_t CellPadding() const { return FCellPadding; }
  TRoutineNoeud<THtmlBlock> DrawFunc() const { return FDrawFunc; }
  // A table's layout, made at its first layout (nullptr before and for other blocks).
  TTableManager* TableManager() const { return FTM.get(); }

  // Line data (alignment and justification of the block's lines).
  void ResetLinesInfo();
  void ClearLinesInfo();
  void RestoreLineModulos();
  void AddLineInfo(THtmlInLine* AInline, const TRect& ARect, TPoint ACurPos);
  TypeLineInfo NextLineInfo();
  // nullptr as long as no line data has been made. The vector stays owned by the block.
  const std::vector<TypeLineInfo>* LinesInfo() const { return FLinesInfo.get(); }
  void SetWordsCount(std::int32_t A) { FWordsCount = A; }
  void SetEndingBlock(bool A) { FEndingBlock = A; }

private:
  friend class THtmlDocument;
  friend class THtmlContent;
  friend class TTableManager;
  void DrawFieldSetBorders();

  TRoutineNoeud<THtmlBlock> FDrawFunc;
  std::unique_ptr<TTableManager> FTM;
  // hbDiv is also what the document starts with, which is why TestBlockType has to exclude the
  // document expressly.
  TypeHtmlBlock FBlockType = hbDiv;
  // Both start at 0, not 1, so a reader cannot take them as a number of cells without a test.
  std::int32_t FRowSpan = 0, FColSpan = 0;
  std::int32_t FCellPadding = 1;
  std::unique_ptr<std::vector<TypeLineInfo>> FLinesInfo;
  std::int32_t FLinesIndex = 0;
  TRect FBkpLinesRect;
  bool FOffsetNextInline = false;
  std::int32_t FWordsCount = 0;
  bool FEndingBlock = false;
};

// The root of the tree and the state shared by its nodes: source, default font, zoom, colours,
// bound routines, the parser's lists and the running draw. The usual order is SetHTMLString, then
// the settings it resets, then PrepareDocument, then Draw. Nodes keep a raw pointer to the
// document, so it has to outlive any use of them.
class THtmlDocument : public THtmlBlock
{
public:
  using TOnDecodeClassProc = std::function<void(const std::string& AClassName, THtmlContent* AHC)>;
  using TOnBackgroundReady = std::function<void(THtmlDocument* ASender, TCanvas& ACanvas, const TRect& ADrawingRect)>;
  using TDrawHiNodeFunc = std::function<bool(THtmlInLine* AHI, const TRect& ARect, TPoint& ACurrentPos,
                                             std::int32_t& AMaxXPos)>;
  using TDrawHbNodeFunc = std::function<bool(THtmlBlock* AHB, const TRect& ARect, TPoint& ACurrentPos,
                                             std::int32_t& AMaxXPos)>;

  THtmlDocument();
  ~THtmlDocument() override;

  // Empty because the document is not attached to a parent and is drawn through Draw, not through
  // a routine of its own.
  void InitDrawFunc() override {}
  std::string TypeToString() override { return "html"; }

  void Reset();
  // Both tests take a set of kinds with one bit each, so several kinds can be asked for in one
  // call; null is accepted and gives false.
  static bool TestBlockType(THtmlContent* AHC, TypeHtmlsBlock ATypes);
  static bool TestInLineType(THtmlContent* AHC, TypeHtmlsInLine ATypes);

  // Parses the source into a fresh tree; true when a node was made.
  bool PrepareDocument();
  bool AppendDocument(const std::string& AHTML);
  bool EjectTableNode(THtmlContent* AHC);
  // Writes the source text, not the tree: a value changed with SetValue or SetClearText does not
  // appear in the file.
  void SaveToFile(const std::string& AFileName) const;
  void ShowDebugBorders(TCanvas& ACanvas, bool ABlocks, bool AInlines);

  // The routines that draw each kind: the layout's own unless one is bound here.
  void DefinirRoutine(TypeRoutineDessin ARoutine, TDrawHiNodeFunc AFonction);
  // The type of the function selects the table, inline or block, and the same ARoutine may be
  // bound in both. Binding an empty function brings the built-in routine back.
  void DefinirRoutine(TypeRoutineDessin ARoutine, TDrawHbNodeFunc AFonction);
  bool AppelerRoutine(THtmlInLine* AHI, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  bool AppelerRoutine(THtmlBlock* AHB, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);

  // Automatic colours: fixed without CouleursAuto, else after the console's light or dark mode.
  virtual TColor AutoColor(TColor AColor);
  virtual TColor AutoGrayTextColor();
  virtual TColor AutoDisabledColor();
  virtual TColor AutoWindowColor();
  TColor AutoTextColor();
  TColor AutoChipsColor();
  TColor AutoChipsFrameColor();

  // Lays out the document in ARect and, without doCalcSize, paints it; the rectangle used.
  TRect Draw(TCanvas& ACanvas, TRect ARect, TypeDrawOptions AOptions, TypeDrawErrors& AErrors);
  // Paints one node again where the last painting pass put it.
  void ReDrawNode(THtmlContent* AHC);
  void SetDefaultFont(const std::string& AFontName, std::int32_t AFontSize, TFontStyles AFontStyles);
  // Shapes on the document's canvas (bullets, borders); smooth outside print mode.
  void Ellipse(const TRect& ARect, std::uint8_t AAlpha);
  void Line(TPoint APt1, TPoint APt2);
  void Rectangle(const TRect& ARect);
  void RoundRectangle(const TRect& ARect, std::int32_t ARadius);
  // False when no canvas is set, so it is only meaningful during a drawing, and false in print
  // mode.
  bool UseGdiPlus() const { return FCanvas && !(FDrawOptions & DrawOpt(doPrintMode)); }
  TypeDrawOptions DrawOptions() const { return FDrawOptions; }
  // The height of the current line; raises EContentException without a selected node.
  std::int32_t CurrentLineHeight();

  // Pages (printing): a calculation draw with doMultiPages records the cuts for pages of
  // PageSize; each painting draw with doMultiPages paints the next page of PagesHeights.
  std::vector<std::int32_t> SuggestedCuts() const { return FSuggestedCuts; }
  const std::vector<std::int32_t>& PagesHeights() const { return FPagesHeights; }
  void SetPagesHeights(std::vector<std::int32_t> AHeights) { FPagesHeights = std::move(AHeights); }
  std::int32_t PageSize() const { return FPageSize; }
  void SetPageSize(std::int32_t A) { FPageSize = A; }
  std::int32_t PageIndex() const { return FPageIndex; }
  void ResetPages();

  // Queries on the last painting pass (canvas coordinates).
  bool HitTest(std::int32_t AX, std::int32_t AY, THtmlContent*& AHtmlContent);
  bool HitTestBlock(std::int32_t AX, std::int32_t AY, TypeHtmlsBlock ABlockTypes, THtmlBlock*& AHtmlBlock);
  bool HitTestInline(std::int32_t AX, std::int32_t AY, TypeHtmlsInLine AInlineTypes, THtmlInLine*& AHtmlInLine);
  void GetContentsAt(TPoint APt, std::vector<THtmlBlock*>& ABlocks, std::vector<THtmlInLine*>& AInlines);
  static THtmlContent* GetAHrefParent(THtmlContent* AHC);
  static std::string GetNodeText(THtmlContent* AHC);
  // Highlights every occurrence of the words; the highlighted text nodes (owned by the document).
  std::vector<THtmlInLine*> SearchWords(const std::vector<std::string>& AWords, TypeSearchSensitives ASensitives);
  // The unique_ptr passes ownership of the node to the call, so the caller must keep no owning
  // pointer to it.
  void InsertNode(THtmlContent* AParent, std::unique_ptr<THtmlContent> ANode, std::int32_t APosition);

  bool VCLEnabled() const { return FVClEnabled; }
  // With false, inline nodes answer true to Disabled(), and text and frames take the automatic
  // grey and disabled colours whatever their own.
  void SetVCLEnabled(bool A) { FVClEnabled = A; }
  // Wins over the colours of the nodes and of the document but not over the selection; 0 removes
  // it.
  void SetOverrideFontColor(TColor A) { FOverrideFtClr = A; }
  TColor OverrideFontColor() const { return FOverrideFtClr; }
  // The canvas of the current drawing (nullptr outside one); borrowed.
  TCanvas* Canvas() const { return FCanvas; }
  void SetCanvas(TCanvas* ACanvas) { FCanvas = ACanvas; }
  const std::string& HTMLString() const { return FHTMLString; }
  void SetHTMLString(std::string ASource);
  TypeLineSpacing LineSpacing() const { return FLineSpacing; }
  void SetLineSpacing(TypeLineSpacing A) { FLineSpacing = A; }
  std::int32_t DocMargin() const { return FDocMargin; }
  void SetDocMargin(std::int32_t A) { FDocMargin = A; }
  std::int32_t LineSpacingPx() const { return FLineSpacingPx; }
  void SetLineSpacingPx(std::int32_t A) { FLineSpacingPx = A; }
  void SetCouleursAuto(bool A);
  // Borrowed pointers. They become invalid with Reset or SetHTMLString, and a single text area
  // loses its listed children when SetClearText is called on it.
  const std::vector<THtmlContent*>& FlatChildNodes() const { return FFlatChildNodes; }
  // True as soon as the tree has one node. It is independent of DocumentLoaded, a flag that Reset
  // clears and that ShowDebugBorders requires before drawing anything.
  bool DocumentReady() const { return !FFlatChildNodes.empty(); }
  bool DocumentLoaded() const { return FLoaded; }
  void SetDocumentLoaded(bool A) { FLoaded = A; }
  bool WordsSelected() const { return FWordsSelected; }
  std::chrono::nanoseconds PrepareTime() const { return FPrepareTime; }
  std::chrono::nanoseconds LastDrawingTime() const { return FDrawingTime; }
  float ZoomFactor() const { return FZoomFactor; }
  void SetZoomFactor(float AZoom);
  float CnvsFontRatio() const { return FCnvsFontRatio; }
  // The canvas ratio R; a parse refreshes it from the screen (or the printer's canvas).
  void SetCnvsFontRatio(float A) { FCnvsFontRatio = A; }
  bool PrintMode() const { return FPrintMode; }
  void SetPrintMode(bool A) { FPrintMode = A; }
  // True during a painting pass, false during a calculation pass.
  bool IsDrawing() const { return FIsDrawing; }
  void SetIsDrawing(bool A) { FIsDrawing = A; }
  bool FirstOfTheLine() const { return FFirstOfTheLine; }
  void SetOnBackgroundReady(TOnBackgroundReady A) { FOnBackgroundReady = std::move(A); }
  TypeUrlType UrlType() const { return FUrlTypeDoc; }
  // A link copies this when AddInlineChild makes it, so it has to be set before the parse; links
  // already made keep their type.
  void SetUrlType(TypeUrlType A) { FUrlTypeDoc = A; }
  void SetOnDecodeClass(TOnDecodeClassProc A) { FOnDecodeClass = std::move(A); }
  void SetOnDestroy(std::function<void(THtmlDocument*)> A) { FOnDestroy = std::move(A); }
  bool CouleursAuto() const { return FCouleursAuto; }
  const std::string& DefaultFontName() const { return FDefaultFont.Name(); }

private:
  friend class THtmlContent;
  friend class THtmlInLine;
  friend class THtmlBlock;

  // The parse, step by step.
  void StripDeclarations();
  THtmlContent* OpenTag(std::string_view AName);
  void CloseTag(std::string_view AName);
  void AddTextRun(std::size_t AStart, std::size_t AEnd);
  THtmlContent* CurrentContainer();
  THtmlBlock* LastOpenedBlock();
  THtmlBlock* LastOpenedBlockOfType(TypeHtmlBlock AKind);
  THtmlInLine* LastOpenedInlineOfType(TypeHtmlInLine AKind);
  void ParseAttributes(THtmlContent* ANode, std::size_t AStart, std::size_t AEnd);
  void ParseAttributeValue(THtmlContent* ANode, TypeAttributHtml AAttribute, std::size_t& AStart, std::size_t AEnd);
  void RepairTables();
  // Every node made is listed here and in its kind's list of open nodes.
  void Inscrire(THtmlContent* ANode);
  void Desinscrire(THtmlContent* ANode);
  void ViderArbre();

  std::int32_t FDocMargin = -1;
  bool FFirstOfTheLine = true;
  bool FLoaded = false;
  bool FVClEnabled = true;
  TColor FOverrideFtClr = 0;
  bool FWordsSelected = false;
  std::function<void(THtmlDocument*)> FOnDestroy;
  std::string FHTMLString;
  TypeLineSpacing FLineSpacing = TypeLineSpacing::lsTiny;
  std::int32_t FLineSpacingPx = 0;
  std::chrono::nanoseconds FPrepareTime{0}, FDrawingTime{0};
  float FZoomFactor = 1.0f;
  TOnBackgroundReady FOnBackgroundReady;
  bool FCouleursAuto = true;
  TypeUrlType FUrlTypeDoc = utDefault;
  TOnDecodeClassProc FOnDecodeClass;
  float FCnvsFontRatio = 1.0f;
  bool FPrintMode = false;
  bool FIsDrawing = false;
  TFont FDefaultFont;
  // In creation order, which may differ from tree order: a text given later to a text area is
  // listed last, wherever the area stands in the document.
  std::vector<THtmlContent*> FFlatChildNodes;
  TCanvas* FCanvas = nullptr;
  // Bindings last as long as the document and survive a change of source, since Reset does not
  // touch the two tables.
  std::array<TDrawHiNodeFunc, NB_ROUTINES_DESSIN> FRoutinesInline;
  std::array<TDrawHbNodeFunc, NB_ROUTINES_DESSIN> FRoutinesBloc;
  // Open-node lists, in creation order, closed entries dropped from their ends when met:
  // the parser's "last open node" questions stay constant time on long texts.
  std::vector<THtmlContent*> FOuverts;
  // The blocks of FOuverts, already cast, so a search for the last open block need not test types.
  std::vector<THtmlBlock*> FBlocsOuverts;
  // Indexed by FBlockType with no bounds check, so the size has to stay above the highest block
  // kind. The inline array below takes its size from MotsInlines and follows that table by itself.
  std::array<std::vector<THtmlContent*>, 23> FOuvertsParBloc;
  std::array<std::vector<THtmlContent*>, std::tuple_size_v<decltype(MotsInlines)>> FOuvertsParInline;
  // Inscrire fills the open lists only while this is true, so nodes added after the parse join the
  // flat list alone.
  bool FEnAnalyse = false;

  // ---- layout (state of the running draw)
  friend class TTableManager;
  // The built-in side of AppelerRoutine. It takes the same parameters as a bindable function, so
  // that either can be called with the same arguments.
  bool RoutineInterne(THtmlInLine* AHI, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  bool RoutineInterne(THtmlBlock* AHB, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  void SetDrawOptions(TypeDrawOptions A);
  void BeginDraw(TPoint& APos);
  bool DrawNode(THtmlContent* ANode, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX, bool ARedraw);
  bool DrawChildNodes(THtmlContent* ANode, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  bool NewLine(const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  void ResetLine();
  void IncreaseLineForInput(std::int32_t ATop, std::int32_t ABottom);
  static void SetCurPosX(TPoint& APos, std::int32_t AX, std::int32_t& AMaxX);
  static void UpdateMaxX(const TRect& ARect, const TRect& AInner, std::int32_t AInnerMax, std::int32_t& AMaxX);
  bool CheckOverflow(std::int32_t ATop, std::int32_t ABottom, const TRect& ARect);
  void PageBreak(std::int32_t AY);
  void SelectNodeStyle(THtmlContent* ANode);
  std::int32_t NodeFontSize(THtmlContent* ANode);
  void ClearFullyVisible(THtmlContent* ANode);
  void SetBackgroundColor(TColor AColor);
  void CalculerMetriques();
  // Text runs.
  bool DrawTextRun(THtmlInLine* AHI, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  bool DrawWord(THtmlInLine* AHI, THtmlBlock* AJustify, const std::string& AS, std::uint32_t AFlags, const TRect& ARect,
                TPoint& APos, std::int32_t& AMaxX, bool& ALineOverflow, bool& AStop);
  // Blocks.
  bool EnsureLineStart(const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  bool EndBlockLine(THtmlBlock* AHB, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  void BeginBlock(THtmlBlock* AHB, const TRect& ARect, TPoint APos);
  void EndBlock(THtmlBlock* AHB, const TRect& ARect, const TRect& AInner, TPoint& APos, std::int32_t& AMaxX);
  bool ParagraphEdge(THtmlBlock* AHB, bool AStart, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  bool BeginBackgroundPass(THtmlBlock* AHB);
  void FillBlockBackground(THtmlBlock* AHB, const TRect& AInner, std::size_t AFrom);
  bool DrawDivision(THtmlBlock* AHB, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  bool DrawHeading(THtmlBlock* AHB, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  bool DrawList(THtmlBlock* AHB, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  bool DrawListItem(THtmlBlock* AHB, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  bool DrawBlockquote(THtmlBlock* AHB, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  bool DrawFieldSet(THtmlBlock* AHB, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  bool DrawCaption(THtmlBlock* AHB, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  bool DrawTable(THtmlBlock* AHB, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  // Inlines.
  bool DrawTextNode(THtmlInLine* AHI, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  bool DrawLineBreak(THtmlInLine* AHI, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  bool DrawRule(THtmlInLine* AHI, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  bool DrawInput(THtmlInLine* AHI, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  bool DrawSelect(THtmlInLine* AHI, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  bool DrawTextArea(THtmlInLine* AHI, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  bool DrawImage(THtmlInLine* AHI, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  bool DrawPictogram(THtmlInLine* AHI, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  bool DrawInlineContainer(THtmlInLine* AHI, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX);
  TSize CalcInputSize(THtmlInLine* AHI, const TRect& ARect, const std::string& AText);
  void DrawInputText(const TRect& AR, const std::string& AText);

  // A set of DrawOpt masks. UseGdiPlus reads doPrintMode from it, so it has to be set before
  // shapes are drawn.
  TypeDrawOptions FDrawOptions = 0;
  TRect FDestRect;
  std::int32_t FLineSize = 0, FIncreaseLineInputTop = 0, FIncreaseLineInputBottom = 0;
  bool FIgnoreSpace = false;
  TSize FCurrTxtSize;
  THtmlContent* FCurrContent = nullptr;
  THtmlInLine* FCurrInline = nullptr;
  THtmlBlock* FLastBlock = nullptr;
  THtmlBlock* FCurrentUlOl = nullptr;
  std::int32_t FLiCounter = 0, FLiLeftSpace = 0, FLiIndent = 0;
  bool FOlSequence = false;
  std::int32_t FDefaultCharHeight = 0, FMWidth = 0, FComponentSpace = 0, FInputPadding = 0, FButtonSpace = 0,
               FMinInputWidth = 0, FMinButtonWidth = 0;
  bool FTextHappened = false, FSizeOverflow = false;
  std::int32_t FProfondeur = 0;  // nesting of the node being laid out
  // Pages.
  bool FPageBreak = false;
  std::int32_t FCurrentCut = 0, FLastPageY = 0, FPageIndex = 0, FPageSize = 0, FSumTopPages = 0;
  TypeDrawOptions FMPOptions = 0;
  // FPagesHeights comes from the caller, FSuggestedCuts from a calculation draw. Reset leaves the
  // page fields as they are, so printing another source needs its own call to ResetPages and new
  // heights.
  std::vector<std::int32_t> FPagesHeights, FSuggestedCuts;
};
