/*
 * Builds, empties and edits the node tree of one HTML text and answers questions about its nodes.
 * AddInlineChild or AddBlockChild gives a new node its parent, kind, document and state; Accrocher
 * then hands it to its parent's FChildNodes, which owns it, and the document lists a raw pointer
 * to it. Because of those raw lists, a node freed on its own has to be unlisted first, and the
 * lists are emptied together with the tree. Drawing goes through AppelerRoutine, which prefers a
 * bound routine to the built-in one.
 */
#include "console/html/KVDrawHTML.h"
#include "console/html/KVDrawHTMLTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "console/ui/draw/KVTextesHtml.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/FragmentSgml.h"

namespace
{
constexpr TColor cl3DDkShadow = clSystemColor | 21;

// Formats with printf rules into a string of just the needed length: the first snprintf only
// measures, the second writes. The arguments go through C varargs, so a std::string has to be
// passed as c_str().
std::string FormatNoeud(const char* AFormat, auto... AArgs)
{
  int n = std::snprintf(nullptr, 0, AFormat, AArgs...);
  std::string r(static_cast<std::size_t>(n), '\0');
  // The + 1 leaves room for the final zero, which lands on the string's own terminator; with
  // r.size() alone the last character would be lost.
  std::snprintf(r.data(), r.size() + 1, AFormat, AArgs...);
  return r;
}

// The first ACount characters of a UTF-8 text.
std::string PrefixeUtf8(const std::string& ATexte, std::int32_t ACount)
{
  // One lead byte and its continuation bytes (10xxxxxx) make one character, so the cut falls
  // between characters: with ACount 2, "été" (5 bytes) gives "ét" (3 bytes). A text shorter than
  // ACount comes back whole.
  std::size_t i = 0;
  for (std::int32_t n = 0; i < ATexte.size() && n < ACount; ++n)
  {
    ++i;
    while (i < ATexte.size() && (static_cast<unsigned char>(ATexte[i]) & 0xC0) == 0x80) ++i;
  }
  return ATexte.substr(0, i);
}

// The separator is skipped while the list is empty, so the callers need not know which item comes
// first.
void Joindre(std::string& AListe, const std::string& AElement)
{
  if (!AListe.empty()) AListe += ", ";
  AListe += AElement;
}

bool TousNuls(const TBorderPixels& A) { return A[0] == 0 && A[1] == 0 && A[2] == 0 && A[3] == 0; }
// Here the rectangle is four percentages, one per side, and not an area.
bool TousNuls(const TRect& A) { return A.Left == 0 && A.Top == 0 && A.Right == 0 && A.Bottom == 0; }
}  // namespace

// ---------------------------------------------------------------- THtmlContent

THtmlContent::THtmlContent() = default;

THtmlContent::~THtmlContent()
{
  // Freed from a list rather than by recursion: a deeply nested text must not exhaust the stack.
  std::vector<std::unique_ptr<THtmlContent>> aLiberer = std::move(FChildNodes);
  while (!aLiberer.empty())
  {
    std::unique_ptr<THtmlContent> n = std::move(aLiberer.back());
    aLiberer.pop_back();
    // The children move to the list before n is freed, so the destructor of n finds none and the
    // depth of calls stays the same whatever the nesting.
    for (auto& e : n->FChildNodes) aLiberer.push_back(std::move(e));
    n->FChildNodes.clear();
  }
}

void THtmlContent::DemanderDocument()
{
  if (!FDocument) throw Exception(KVDrawHTML_RS_ErrorDocumentNil);
}

bool THtmlContent::CanAddChild()
{
  DemanderDocument();
  return FState == TypeBlockState::opened;
}

// Takes the alignments, text angle and link of the parent as they are now; a later change in the
// parent does not reach the child. The node is not added to AParent's children here: Accrocher
// does that.
void THtmlContent::SetParent(THtmlContent* AParent)
{
  FParent = AParent;
  FParentBlock = nullptr;
  if (!AParent) return;
  FVAlign = AParent->FVAlign;
  FHAlign = AParent->FHAlign;
  FTextAngle = AParent->FTextAngle;
  FURL = AParent->FURL;
}

// Finds the nearest block above the node, starting at its parent. The document counts as a block.
// A node with no parent gets FDocument, and that answer is not cached.
THtmlContent* THtmlContent::ParentBlock()
{
  if (FParentBlock) return FParentBlock;
  for (THtmlContent* p = FParent; p; p = p->FParent)
    if (dynamic_cast<THtmlBlock*>(p)) return FParentBlock = p;
  return FDocument;
}

// The order of precedence is: disabled document, selection, document-wide override (0 means none),
// the node's own colour, the document's colour. All but the first then go through AutoColor. A
// node without a document only has its stored colour, which may be clNone.
TColor THtmlContent::ColorFont()
{
  if (!FDocument) return FColors[fcsFont];
  if (!FDocument->VCLEnabled()) return FDocument->AutoGrayTextColor();
  TColor c;
  if (FSelected) c = clHighlightText;
  else if (FDocument->FOverrideFtClr != 0) c = FDocument->FOverrideFtClr;
  else if (FColors[fcsFont] != clNone) c = FColors[fcsFont];
  else c = FDocument->FColors[fcsFont];
  return FDocument->AutoColor(c);
}

TColor THtmlContent::ColorFrame()
{
  if (!FDocument->VCLEnabled()) return FDocument->AutoDisabledColor();
  return FDocument->AutoColor(FSelected ? clHighlightText : FColors[fcsFrame]);
}

// The title is kept escaped and decoded on reading, so FTitle must not be shown or compared
// directly.
std::string THtmlContent::Title() const { return DecoderEntitesSgmlSimples(FTitle, true); }
void THtmlContent::SetTitle(std::string_view ATitle) { FTitle = HtmlEscape(ATitle); }

// Expects the kind, document and state to be set already: InitDrawFunc runs here, and Inscrire
// reads the state to decide whether the node joins the open lists. The raw pointer is taken first
// because the move empties AEnfant.
void THtmlContent::Accrocher(std::unique_ptr<THtmlContent> AEnfant)
{
  THtmlContent* e = AEnfant.get();
  e->InitDrawFunc();
  FChildNodes.push_back(std::move(AEnfant));
  FDocument->Inscrire(e);
}

void THtmlContent::Fermer()
{
  // A closed node has no open node under it: the walk stops there. A list, not
  // recursion, for deeply nested texts.
  std::vector<THtmlContent*> aFermer{this};
  while (!aFermer.empty())
  {
    THtmlContent* n = aFermer.back();
    aFermer.pop_back();
    // The starting node is handled even when it is already closed; only closed descendants are
    // skipped, with everything under them.
    if (n != this && n->FState == TypeBlockState::closed) continue;
    n->FState = TypeBlockState::closed;
    for (auto& e : n->FChildNodes) aFermer.push_back(e.get());
  }
}

THtmlInLine* THtmlContent::AddInlineChild(TypeHtmlInLine AInLineType)
{
  // CanAddChild is virtual, so for an inline node this also refuses text and input parents, not
  // only closed ones.
  if (!CanAddChild()) throw Exception(KVDrawHTML_RS_ErrorNoeudInterdit);
  auto n = std::make_unique<THtmlInLine>();
  n->SetParent(this);
  n->FInLineType = AInLineType;
  n->FDocument = FDocument;
  switch (AInLineType)
  {
    // These kinds are closed from birth: they refuse children, and Inscrire keeps them out of the
    // open lists. It has to be done before Accrocher, which calls Inscrire.
    case hiText: case hiBr: case hiHr: case hiInput: case hiImg: case hiVantorFont:
      n->FState = TypeBlockState::closed;
      break;
    default: break;
  }
  switch (AInLineType)
  {
    case hiA: n->FUrlType = FDocument->FUrlTypeDoc; break;
    case hiSub: n->FVAlign = vaAlignBottom; break;
    case hiSup: n->FVAlign = vaAlignTop; break;
    case hiStrong: case hiB: n->FftStyles |= fsBold; n->FFontWeight = fwBold; break;
    case hiEm: case hiI: n->FftStyles |= fsItalic; n->FFontStyle = ftsItalic; break;
    case hiHr: n->FColors[fcsFrame] = cl3DDkShadow; break;
    // Plain assignment does the same as |= here, since the style bits of a new node start at 0 and
    // SetParent does not copy them.
    case hiDel: n->FftStyles = fsStrikeOut; break;
    case hiIns: n->FftStyles = fsUnderline; break;
    case hiMark: n->FColors[fcsBkg] = 0x0000FFFF; break;
    case hiDfn: case hiCite: case hiVar: case hiAddress: n->FftStyles = fsItalic; n->FFontStyle = ftsItalic; break;
    case hiCode: case hiKbd: case hiSamp: case hiPre: n->FftName = "Courier New"; break;
    case hiInput: n->FBorderPixels.fill(1); break;
    default: break;
  }
  THtmlInLine* r = n.get();
  Accrocher(std::move(n));
  return r;
}

// Writes the path from the root to the node, one tag per line, with three more spaces at each
// level: a cell in a table directly under the document starts after six. The indentation of the
// next level ends the text, so that DebugLine carries on below the node.
std::string THtmlContent::GetDepth()
{
  std::vector<THtmlContent*> chemin;
  for (THtmlContent* p = this; p; p = p->FParent) chemin.push_back(p);
  std::string r, retrait;
  for (auto it = chemin.rbegin(); it != chemin.rend(); ++it)
  {
    r += retrait + "<" + (*it)->TypeToString() + ">\r\n";
    retrait += "   ";
  }
  return r + retrait;
}

std::string THtmlContent::DebugLine(bool AParentTree)
{
  std::string r;
  if (AParentTree) r = GetDepth() + " ";
  r += TypeToString();
  if (!FId.empty()) r += " ID: " + FId + " ";
  if (!FFullyVisible) r += " OVERFLW!";
  if (FOverflowAttribute == oaHidden) r += " Overflow: hidden";
  return r;
}

std::string THtmlContent::InfosToString()
{
  std::string r;
  if (!FftName.empty() || FftSize != 0) Joindre(r, FormatNoeud("[%s %d]", FftName.c_str(), FftSize));
  if (FftStyles) Joindre(r, FontStyleToCss(FftStyles));
  // The two arrays run in step: label i names the colour at ordre[i]. A colour equal to the
  // document's is left out, as it tells nothing about this node.
  const char* libelles[] = {"Bkg", "Bordr", "FtClr"};
  const TypeFontColorStyle ordre[] = {fcsBkg, fcsFrame, fcsFont};
  for (int i = 0; i < 3; ++i)
  {
    TColor c = FColors[ordre[i]];
    if (c != clNone && (!FDocument || c != FDocument->FColors[ordre[i]]))
      Joindre(r, FormatNoeud("%s %s", libelles[i], ColorToHtml(c).c_str()));
  }
  if (FWidth > 0) Joindre(r, FormatNoeud("width:%d", FWidth));
  if (FWidthPerCent > 0) Joindre(r, FormatNoeud("width:%d%%", FWidthPerCent));
  auto pixels = [&](const char* ANom, const TBorderPixels& A) {
    if (!TousNuls(A)) Joindre(r, FormatNoeud("%s[%d,%d,%d,%d]", ANom, A[bLeft], A[bTop], A[bRight], A[bBottom]));
  };
  pixels("BordPx", FBorderPixels);
  pixels("MargPx", FMarginPixels);
  pixels("PaddPx", FPaddingPixels);
  auto pourcents = [&](const char* ANom, const TRect& A) {
    if (!TousNuls(A)) Joindre(r, FormatNoeud("%s[%d,%d,%d,%d]", ANom, A.Left, A.Top, A.Right, A.Bottom));
  };
  pourcents("Marg%", FMarginPerCent);
  pourcents("Padd%", FPaddingPerCent);
  if (!FRects.empty())
    Joindre(r, FormatNoeud("DrawRect[%d,%d,%d,%d]", FRects[0].Left, FRects[0].Top, FRects[0].Right, FRects[0].Bottom));
  if (FHAlign != haLeft && FHAlign != haInherit) Joindre(r, "align: " + std::string(MotsHAlign[FHAlign]));
  return r;
}

// Joins the node's own non-empty rectangles, and asks the children only when there are none. For
// example, (0,0,10,10) and (5,5,30,8) give (0,0,30,10). When nothing has been placed, the result
// is a default TRect.
TRect THtmlContent::ZoneRect()
{
  TRect r;
  bool vide = true;
  auto unir = [&](const TRect& A) {
    if (A.IsEmpty()) return;
    if (vide) r = A;
    else
    {
      r.Left = std::min(r.Left, A.Left);
      r.Top = std::min(r.Top, A.Top);
      r.Right = std::max(r.Right, A.Right);
      r.Bottom = std::max(r.Bottom, A.Bottom);
    }
    vide = false;
  };
  for (const TRect& a : FRects) unir(a);
  if (vide)
    for (auto& e : FChildNodes) unir(e->ZoneRect());
  return vide ? TRect{} : r;
}

// ---------------------------------------------------------------- THtmlInLine

THtmlInLine::THtmlInLine() = default;
THtmlInLine::~THtmlInLine() = default;

bool THtmlInLine::CanAddChild()
{
  if (!THtmlContent::CanAddChild()) return false;
  return FInLineType != hiText && FInLineType != hiInput;
}

THtmlInLine* THtmlInLine::AddInlineChild(TypeHtmlInLine AInLineType)
{
  if (FInLineType == hiTextArea && AInLineType != hiText) return nullptr;
  return THtmlContent::AddInlineChild(AInLineType);
}

bool THtmlInLine::InheritsFontColor() { return FInLineType != hiInput && FInLineType != hiTextArea; }

std::string THtmlInLine::TypeToString() { return std::string(MotsInlines[FInLineType]); }

std::string THtmlInLine::DebugLine(bool AParentTree)
{
  std::string r = THtmlContent::DebugLine(AParentTree);
  if (!FURL.empty()) r += " => @" + FURL;
  std::string t = ClearText();
  if (!t.empty()) r += " " + t;
  return r;
}

std::string THtmlInLine::InfosToString()
{
  std::string r = THtmlContent::InfosToString();
  if (!FName.empty()) r += ", name=" + FName;
  if (!FValue.empty()) r += ", value=" + FValue;
  if (FInLineType == hiInput &&
      (FInputAttribute == iaCheckbox || FInputAttribute == iaRadio || FInputAttribute == iaToggleSwitch))
    r += FormatNoeud(", checked=%d, disabled=%d", FChecked ? 1 : 0, FDisabled ? 1 : 0);
  return r;
}

// The limit counts characters, not bytes. The cut text is cached until SetValue or SetClearText
// changes FValue, which itself keeps the full text; InfosToString may therefore show more than
// Value returns.
std::string THtmlInLine::Value()
{
  if (FMaxLength <= 0) return FValue;
  if (!FMaxLValide)
  {
    FMaxLValue = PrefixeUtf8(FValue, FMaxLength);
    FMaxLValide = true;
  }
  return FMaxLValue;
}

// An unchanged value returns early, so only a real change raises FContentModified. On a node other
// than an input the call does nothing.
void THtmlInLine::SetValue(const std::string& AValue)
{
  if (FInLineType != hiInput || AValue == FValue) return;
  FValue = AValue;
  FMaxLValide = false;
  FContentModified = true;
}

void THtmlInLine::SetChecked(bool A)
{
  if (FInLineType != hiInput || A == FChecked) return;
  FChecked = A;
  FContentModified = true;
}

void THtmlInLine::SetDown(bool A)
{
  if (FInLineType != hiInput || A == FDown) return;
  FDown = A;
  FContentModified = true;
}

bool THtmlInLine::Disabled() const { return FDisabled || (FDocument && !FDocument->VCLEnabled()); }

void THtmlInLine::SetDisabled(bool A)
{
  if (FInLineType != hiInput || A == FDisabled) return;
  FDisabled = A;
  FContentModified = true;
}

std::string THtmlInLine::ClearText()
{
  switch (FInLineType)
  {
    // Collects the text of the inline descendants at any depth, in tree order; the span's own
    // FClearText is not part of it.
    case hiSpan:
    {
      std::string r;
      // A std::function and not a plain lambda, because the walk calls itself by name.
      std::function<void(THtmlContent*)> parcourir = [&](THtmlContent* ANoeud) {
        for (auto& e : ANoeud->FChildNodes)
        {
          if (auto* i = dynamic_cast<THtmlInLine*>(e.get())) r += i->FClearText;
          parcourir(e.get());
        }
      };
      parcourir(this);
      return r;
    }
    case hiText: case hiSelect: case hiOption: return FClearText;
    case hiTextArea:
    {
      std::string r = FClearText;
      std::function<void(THtmlContent*)> parcourir = [&](THtmlContent* ANoeud) {
        for (auto& e : ANoeud->FChildNodes)
        {
          if (auto* i = dynamic_cast<THtmlInLine*>(e.get())) r += i->FClearText;
          parcourir(e.get());
        }
      };
      parcourir(this);
      std::string s;
      for (char c : r)
      {
        s += c;
        // Line ends are held as a lone \r, which SetClearText does not list among the characters
        // to delete; "a\rb" is returned as "a\r\nb".
        if (c == '\r') s += '\n';
      }
      return s;
    }
    default: return {};
  }
}

void THtmlInLine::SetClearText(std::string_view AText)
{
  switch (FInLineType)
  {
    // Only the first direct text child is replaced. Other texts of the span stay, and a span
    // without a text child is left as it is.
    case hiSpan:
      for (auto& e : FChildNodes)
        if (auto* i = dynamic_cast<THtmlInLine*>(e.get()); i && i->FInLineType == hiText)
        {
          i->FClearText = std::string(AText);
          return;
        }
      return;
    case hiText: case hiSelect:
    {
      std::string t(AText);
      DeleteChars(t, "\t\r\n", false);
      FClearText = std::move(t);
      return;
    }
    case hiInput:
      // Only a text input takes the new value. Unlike SetValue, this does not raise
      // FContentModified, but the cut copy kept for Value has to be dropped all the same.
      if (FInputAttribute == iaText)
      {
        std::string t(AText);
        DeleteChars(t, "\t\r\n", true);
        FValue = std::move(t);
        FMaxLValide = false;
      }
      return;
    case hiTextArea:
    {
      if (!FDocument) return;
      while (!FChildNodes.empty())
      {
        // Unlisted before it is freed, otherwise the flat list would keep a pointer to a dead
        // node.
        FDocument->Desinscrire(FChildNodes.back().get());
        FChildNodes.pop_back();
      }
      std::string t(AText);
      DeleteChars(t, "\t\n", true);
      if (!t.empty())
      {
        // CanAddChild refuses a closed node, so the text area is opened for this one insertion and
        // closed again after it.
        Ouvrir();
        AddInlineChild(hiText)->FClearText = std::move(t);
        Fermer();
      }
      return;
    }
    default: return;
  }
}

TGraphic* THtmlInLine::Image() const
{
  if (FImage) return FImage.get();
  return FPng;
}

// ---------------------------------------------------------------- THtmlBlock

THtmlBlock::THtmlBlock() = default;
THtmlBlock::~THtmlBlock() = default;

std::string THtmlBlock::TypeToString() { return std::string(MotsBlocs[FBlockType]); }

std::string THtmlBlock::DebugLine(bool AParentTree)
{
  std::string r = THtmlContent::DebugLine(AParentTree);
  if (FBlockType == hbTable && this != FDocument) r += " Fixed";
  return r;
}

THtmlBlock* THtmlBlock::AddBlockChild(TypeHtmlBlock ABlockType)
{
  if (!CanAddChild()) throw Exception(KVDrawHTML_RS_ErrorNoeudInterdit);
  auto n = std::make_unique<THtmlBlock>();
  n->SetParent(this);
  n->FBlockType = ABlockType;
  n->FDocument = FDocument;
  switch (ABlockType)
  {
    case hbTh: case hbCaption: n->FHAlign = haCenter; break;
    case hbH1: case hbH2: case hbH3: case hbH4: case hbH5: case hbH6:
    {
      // Indexed by the distance from hbH1, so the six heading kinds must stay consecutive and in
      // this order: hbH3 reads entry 2 and gets 4, hbH6 gets 0.
      static constexpr std::int32_t pas[] = {8, 6, 4, 2, 1, 0};
      n->FftStyles = fsBold;
      n->FDeltaFtSize = pas[ABlockType - hbH1];
      break;
    }
    case hbFieldSet:
      n->FBorderStyles.fill(psSolid);
      n->FBorderColors.fill(CouleurTrait());
      n->FBorderPixels.fill(1);
      n->FPaddingPixels = {7, 0, 7, 7};
      break;
    default: break;
  }
  THtmlBlock* r = n.get();
  Accrocher(std::move(n));
  return r;
}

// ---------------------------------------------------------------- THtmlDocument

THtmlDocument::THtmlDocument()
{
  // The document is its own document, so that shared code such as CanAddChild, which raises
  // without one, also works at the root.
  FDocument = this;
  Reset();
}

THtmlDocument::~THtmlDocument()
{
  // Called while the tree is still whole, so the listener can read it one last time.
  if (FOnDestroy) FOnDestroy(this);
  FFlatChildNodes.clear();
  FChildNodes.clear();
}

// Besides emptying the tree, this undoes SetVCLEnabled, SetOverrideFontColor and the choice of a
// default font. Zoom, line spacing, margin, bound routines and callbacks stay. As SetHTMLString
// calls it, the first group has to be set after the source.
void THtmlDocument::Reset()
{
  FPrepareTime = FDrawingTime = std::chrono::nanoseconds{0};
  FLoaded = false;
  FTxtOverflowAttribute = toaEllipsis;
  FWhiteSpace = whsNormal;
  FDefaultFont = TFont();
  FDefaultFont.SetName("Arial");
  FDefaultFont.SetSize(8);
  FDefaultFont.SetStyle(0);
  FHTMLString.clear();
  FColors[fcsFont] = clWindowText;
  ViderArbre();
  FVClEnabled = true;
  FOverrideFtClr = 0;
}

void THtmlDocument::ViderArbre()
{
  FFlatChildNodes.clear();
  FChildNodes.clear();
  FOuverts.clear();
  FBlocsOuverts.clear();
  for (auto& l : FOuvertsParBloc) l.clear();
  for (auto& l : FOuvertsParInline) l.clear();
}

// ASource is a separate string, so the document's own HTMLString() can be passed although Reset
// clears FHTMLString. Nothing is parsed here: the tree is left empty.
void THtmlDocument::SetHTMLString(std::string ASource)
{
  Reset();
  FHTMLString = std::move(ASource);
}

// Outside 0.25 to 8 the call is ignored and the former zoom stays. A value less than 0.1 away from
// a whole number snaps to it: 1.05 becomes 1 and 2.95 becomes 3, while 1.25 is kept.
void THtmlDocument::SetZoomFactor(float AZoom)
{
  if (AZoom < 0.25f || AZoom > 8.0f) return;
  float entier = std::round(AZoom);
  FZoomFactor = std::abs(AZoom - entier) < 0.1f ? entier : AZoom;
}

bool THtmlDocument::TestBlockType(THtmlContent* AHC, TypeHtmlsBlock ATypes)
{
  auto* b = dynamic_cast<THtmlBlock*>(AHC);
  // ATypes has bit n set for the kind of value n. The document is itself a THtmlBlock whose kind
  // starts as hbDiv, so without the second cast it would pass for a div. A null pointer gives
  // false.
  return b && !dynamic_cast<THtmlDocument*>(AHC) && (ATypes & (1u << b->FBlockType));
}

bool THtmlDocument::TestInLineType(THtmlContent* AHC, TypeHtmlsInLine ATypes)
{
  auto* i = dynamic_cast<THtmlInLine*>(AHC);
  return i && (ATypes & (1u << i->FInLineType));
}

// The flat list takes every node given here, the open lists only those that are open and made
// during a parse. An open block enters three of them (all nodes, blocks, its kind), an open inline
// two.
void THtmlDocument::Inscrire(THtmlContent* ANode)
{
  FFlatChildNodes.push_back(ANode);
  if (!FEnAnalyse || ANode->FState != TypeBlockState::opened) return;
  FOuverts.push_back(ANode);
  if (auto* b = dynamic_cast<THtmlBlock*>(ANode))
  {
    FBlocsOuverts.push_back(b);
    FOuvertsParBloc[b->FBlockType].push_back(b);
  }
  else
    FOuvertsParInline[static_cast<THtmlInLine*>(ANode)->FInLineType].push_back(ANode);
}

// Takes the node and its whole subtree out of the flat list without freeing them. Each removal
// scans the full list, which is slow for a large subtree in a long document.
void THtmlDocument::Desinscrire(THtmlContent* ANode)
{
  for (auto& e : ANode->FChildNodes) Desinscrire(e.get());
  std::erase(FFlatChildNodes, ANode);
}

// Writes \r, \n and \r\n alike as \r\n, and ends the last line too: "a\rb" becomes "a\r\nb\r\n".
void THtmlDocument::SaveToFile(const std::string& AFileName) const
{
  std::ofstream f(AFileName, std::ios::binary | std::ios::trunc);
  std::size_t i = 0;
  while (i < FHTMLString.size())
  {
    std::size_t fin = FHTMLString.find_first_of("\r\n", i);
    if (fin == std::string::npos) fin = FHTMLString.size();
    f << FHTMLString.substr(i, fin - i) << "\r\n";
    // A \r\n pair is one line end; without this step its \n would add an empty line.
    if (fin < FHTMLString.size() && FHTMLString[fin] == '\r' && fin + 1 < FHTMLString.size() &&
        FHTMLString[fin + 1] == '\n')
      ++fin;
    i = fin + 1;
  }
  // One test after the loop also catches a file that could not be opened, since the stream stays
  // in error from then on.
  if (!f) throw Exception("Écriture impossible du fichier \"" + AFileName + "\"");
}

void THtmlDocument::DefinirRoutine(TypeRoutineDessin ARoutine, TDrawHiNodeFunc AFonction)
{
  FRoutinesInline[ARoutine] = std::move(AFonction);
}

void THtmlDocument::DefinirRoutine(TypeRoutineDessin ARoutine, TDrawHbNodeFunc AFonction)
{
  FRoutinesBloc[ARoutine] = std::move(AFonction);
}

// An empty entry leads to the built-in routine. A bound function replaces it entirely, return
// value included, and receives the same position and width references to update.
bool THtmlDocument::AppelerRoutine(THtmlInLine* AHI, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  auto& f = FRoutinesInline[AHI->DrawFunc().Routine()];
  return f ? f(AHI, ARect, APos, AMaxX) : RoutineInterne(AHI, ARect, APos, AMaxX);
}

bool THtmlDocument::AppelerRoutine(THtmlBlock* AHB, const TRect& ARect, TPoint& APos, std::int32_t& AMaxX)
{
  auto& f = FRoutinesBloc[AHB->DrawFunc().Routine()];
  return f ? f(AHB, ARect, APos, AMaxX) : RoutineInterne(AHB, ARect, APos, AMaxX);
}

void THtmlDocument::ShowDebugBorders(TCanvas& ACanvas, bool ABlocks, bool AInlines)
{
  if (!FLoaded || (!ABlocks && !AInlines)) return;
  // With a clear brush, Rectangle draws outlines only; a solid one would cover what is already
  // painted.
  ACanvas.Brush().Style = bsClear;
  for (THtmlContent* n : FFlatChildNodes)
  {
    // The pen is set again for each node because the previous block leaves it dotted.
    ACanvas.Pen().Width = 1;
    ACanvas.Pen().Style = psSolid;
    if (auto* b = dynamic_cast<THtmlBlock*>(n); b && ABlocks)
    {
      if (b->FBlockType == hbTable)
      {
        ACanvas.Pen().Color = RGB(0, 0x80, 0);  // a table without its layout manager is fixed
        ACanvas.Pen().Width = 2;
      }
      else if (b->FBlockType == hbTd || b->FBlockType == hbTh) ACanvas.Pen().Color = RGB(0, 0, 0x80);
      else ACanvas.Pen().Color = RGB(0, 0xFF, 0xFF);
      for (const TRect& r : b->FRects) ACanvas.Rectangle(r);
      ACanvas.Pen().Width = 1;
      ACanvas.Pen().Color = RGB(0, 0xFF, 0);
      ACanvas.Pen().Style = psDot;
      for (const TRect& r : b->FCalcRects) ACanvas.Rectangle(r);
    }
    else if (dynamic_cast<THtmlInLine*>(n) && AInlines)
    {
      ACanvas.Pen().Color = RGB(0, 0xFF, 0);
      for (const TRect& r : n->FRects) ACanvas.Rectangle(r);
    }
  }
  ACanvas.Brush().Style = bsSolid;
}
