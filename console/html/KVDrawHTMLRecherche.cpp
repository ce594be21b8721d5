// Queries on a painted document: the node under a point (from the rectangles of the last
// painting pass), the link around a node, the text of a subtree, and the word search that
// highlights each occurrence in the tree.
#include <algorithm>

#include "console/html/KVDrawHTML.h"
#include "framework/core/Chaines.h"

namespace
{
// Left and top are inside, right and bottom outside, so two adjoining rectangles never both claim
// a point and an empty one contains none.
bool RectContientPoint(const TRect& R, std::int32_t AX, std::int32_t AY)
{
  return AX >= R.Left && AX < R.Right && AY >= R.Top && AY < R.Bottom;
}

bool UnRectContient(const std::vector<TRect>& ARects, std::int32_t AX, std::int32_t AY)
{
  return std::any_of(ARects.begin(), ARects.end(), [&](const TRect& r) { return RectContientPoint(r, AX, AY); });
}

// Reads the length of a character from its first byte. A stray continuation byte or an invalid one
// counts as 1, so the caller's loop always moves forward.
std::size_t LongueurUtf8(unsigned char APremier)
{
  if (APremier < 0x80) return 1;
  if ((APremier & 0xE0) == 0xC0) return 2;
  if ((APremier & 0xF0) == 0xE0) return 3;
  if ((APremier & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

// Makes texts comparable while keeping the way back to the original. Source holds, for each byte
// of Texte, the start and end of the character it came from: if the two bytes at 1 and 2 are
// reduced to one, that byte maps to {1, 3}.
TTexteNormalise NormaliserTexteRecherche(const std::string& ATexte, TypeSearchSensitives ASensibilites)
{
  TTexteNormalise r;
  r.Texte.reserve(ATexte.size());
  r.Source.reserve(ATexte.size());
  std::size_t i = 0;
  while (i < ATexte.size())
  {
    // A character cut off at the end of the text is limited to the bytes that remain.
    const std::size_t l = std::min(LongueurUtf8(static_cast<unsigned char>(ATexte[i])), ATexte.size() - i);
    std::string morceau = ATexte.substr(i, l);
    if (l == 1)
    {
      if (!(ASensibilites & ssCaseSensitive))
        morceau[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(morceau[0])));
    }
    else
    {
      if (!(ASensibilites & ssCaseSensitive)) morceau = MajusculesLocale(morceau);
      if (!(ASensibilites & ssDiacriticsSensitive)) morceau = SupprimerAccents(morceau);
    }
    r.Texte += morceau;
    // One entry per byte produced keeps Source as long as Texte, even when the normalised
    // character is longer or shorter than its source.
    r.Source.insert(r.Source.end(), morceau.size(), {i, i + l});
    i += l;
  }
  return r;
}

// Searches in several passes from the most specific kind to the least: input and select controls,
// text areas, any inline, blocks, then the document itself. A control thus wins over the inline or
// block around it. AHtmlContent is null when nothing is found.
bool THtmlDocument::HitTest(std::int32_t AX, std::int32_t AY, THtmlContent*& AHtmlContent)
{
  AHtmlContent = nullptr;
  // Only a painting pass records where the nodes are.
  if (!DocumentReady() || !FLoaded) return false;
  auto passe = [&](auto ACondition) {
    // Going backwards gives the node added last the preference among overlapping ones of the same
    // pass.
    for (auto it = FFlatChildNodes.rbegin(); it != FFlatChildNodes.rend(); ++it)
      if (ACondition(*it))
      {
        AHtmlContent = *it;
        return true;
      }
    return false;
  };
  if (passe([&](THtmlContent* n) { return TestInLineType(n, Inlines({hiInput, hiSelect})) && UnRectContient(n->FRects, AX, AY); }))
    return true;
  if (passe([&](THtmlContent* n) {
        return TestInLineType(n, Inlines({hiTextArea})) && !n->FRects.empty() && RectContientPoint(n->FRects[0], AX, AY);
      }))
    return true;
  if (passe([&](THtmlContent* n) { return dynamic_cast<THtmlInLine*>(n) && UnRectContient(n->FRects, AX, AY); })) return true;
  if (passe([&](THtmlContent* n) {
        return dynamic_cast<THtmlBlock*>(n) && !n->FRects.empty() && RectContientPoint(n->FRects[0], AX, AY);
      }))
    return true;
  if (!FRects.empty() && RectContientPoint(FRects[0], AX, AY))
  {
    AHtmlContent = this;
    return true;
  }
  return false;
}

bool THtmlDocument::HitTestBlock(std::int32_t AX, std::int32_t AY, TypeHtmlsBlock ABlockTypes, THtmlBlock*& AHtmlBlock)
{
  AHtmlBlock = nullptr;
  if (!DocumentReady() || !FLoaded) return false;
  // All rectangles of the block count here, whereas HitTest looks at the first one only.
  for (auto it = FFlatChildNodes.rbegin(); it != FFlatChildNodes.rend(); ++it)
    if (TestBlockType(*it, ABlockTypes) && UnRectContient((*it)->FRects, AX, AY))
    {
      AHtmlBlock = static_cast<THtmlBlock*>(*it);
      return true;
    }
  return false;
}

bool THtmlDocument::HitTestInline(std::int32_t AX, std::int32_t AY, TypeHtmlsInLine AInlineTypes, THtmlInLine*& AHtmlInLine)
{
  AHtmlInLine = nullptr;
  if (!DocumentReady() || !FLoaded) return false;
  for (auto it = FFlatChildNodes.rbegin(); it != FFlatChildNodes.rend(); ++it)
    if (TestInLineType(*it, AInlineTypes) && RectContientPoint((*it)->ZoneRect(), AX, AY))
    {
      AHtmlInLine = static_cast<THtmlInLine*>(*it);
      return true;
    }
  return false;
}

void THtmlDocument::GetContentsAt(TPoint APt, std::vector<THtmlBlock*>& ABlocks, std::vector<THtmlInLine*>& AInlines)
{
  ABlocks.clear();
  AInlines.clear();
  if (!FLoaded) return;
  for (THtmlContent* n : FFlatChildNodes)
  {
    // A node that recorded no rectangle is judged by its zone instead. Results keep the order of
    // the flat list.
    const bool dedans = n->FRects.empty() ? RectContientPoint(n->ZoneRect(), APt.X, APt.Y) : UnRectContient(n->FRects, APt.X, APt.Y);
    if (!dedans) continue;
    if (auto* i = dynamic_cast<THtmlInLine*>(n)) AInlines.push_back(i);
    else ABlocks.push_back(static_cast<THtmlBlock*>(n));
  }
}

// The node itself may be the link. The climb ends at the first block, so a link placed around a
// block is not found from inside it.
THtmlContent* THtmlDocument::GetAHrefParent(THtmlContent* AHC)
{
  for (THtmlContent* n = AHC; n; n = n->FParent)
  {
    auto* i = dynamic_cast<THtmlInLine*>(n);
    if (!i) return nullptr;
    if (i->FInLineType == hiA) return i;
  }
  return nullptr;
}

std::string THtmlDocument::GetNodeText(THtmlContent* AHC)
{
  std::string r;
  if (!AHC) return r;
  // Document order, without recursion (texts may nest deeply).
  std::vector<THtmlContent*> pile{AHC};
  while (!pile.empty())
  {
    THtmlContent* n = pile.back();
    pile.pop_back();
    if (auto* i = dynamic_cast<THtmlInLine*>(n); i && i->FInLineType == hiText) r += i->ClearText();
    // Children are pushed last to first, so the first one is popped next and the texts come out in
    // reading order.
    for (auto it = n->FChildNodes.rbegin(); it != n->FChildNodes.rend(); ++it) pile.push_back(it->get());
  }
  return r;
}

// Takes ownership of the node and places it among the children; a negative position or one past
// the end appends it. The raw pointer is read first because ANode is empty after the move.
void THtmlDocument::InsertNode(THtmlContent* AParent, std::unique_ptr<THtmlContent> ANode, std::int32_t APosition)
{
  THtmlContent* n = ANode.get();
  n->SetParent(AParent);
  n->FDocument = this;
  n->FInternalUse = true;
  n->InitDrawFunc();
  auto& enfants = AParent->FChildNodes;
  if (APosition < 0 || static_cast<std::size_t>(APosition) >= enfants.size()) enfants.push_back(std::move(ANode));
  else enfants.insert(enfants.begin() + APosition, std::move(ANode));
  n->FState = TypeBlockState::closed;
  // New nodes go to the end of the flat list whatever their place in the tree. SearchWords relies
  // on this, and the backward hit tests meet them first.
  FFlatChildNodes.push_back(n);
}

// Each match is cut out of its text node and moved into a new highlighted span, so the tree itself
// changes. The returned nodes are the texts inside those spans.
std::vector<THtmlInLine*> THtmlDocument::SearchWords(const std::vector<std::string>& AWords, TypeSearchSensitives ASensitives)
{
  std::vector<THtmlInLine*> resultat;
  if (!DocumentReady()) PrepareDocument();
  if (!DocumentReady()) return resultat;
  auto nouveauTexte = [&](THtmlContent* AParent, std::int32_t APosition, std::string ATexte) {
    auto t = std::make_unique<THtmlInLine>();
    t->FInLineType = hiText;
    t->FClearText = std::move(ATexte);
    THtmlInLine* r = t.get();
    InsertNode(AParent, std::move(t), APosition);
    return r;
  };
  auto rang = [](THtmlContent* ANoeud) {
    const auto& freres = ANoeud->FParent->FChildNodes;
    for (std::size_t k = 0; k < freres.size(); ++k)
      if (freres[k].get() == ANoeud) return static_cast<std::int32_t>(k);
    return -1;
  };
  for (const std::string& mot : AWords)
  {
    const std::string m = NormaliserTexteRecherche(mot, ASensitives).Texte;
    // An empty word would match at position zero on every turn, and m.size() - 1 would wrap
    // around.
    if (m.empty()) continue;
    // The index runs down while insertions grow the list at its end, so nodes created for this
    // word are not visited again and a reallocation does no harm. The next word does see them,
    // including texts already highlighted.
    for (std::size_t k = FFlatChildNodes.size(); k-- > 0;)
    {
      auto* noeud = dynamic_cast<THtmlInLine*>(FFlatChildNodes[k]);
      if (!noeud || noeud->FInLineType != hiText || !noeud->FParent) continue;
      while (!noeud->FClearText.empty())
      {
        const std::string t = noeud->FClearText;
        const TTexteNormalise n = NormaliserTexteRecherche(t, ASensitives);
        const std::size_t p = n.Texte.find(m);
        if (p == std::string::npos) break;
        // The bounds come from the first and last matched bytes through Source, so the cut falls
        // between whole characters of the original text. Searching "mot" in "le mot dit" gives 3
        // and 6.
        const std::size_t debut = n.Source[p].first, fin = n.Source[p + m.size() - 1].second;
        const std::string avant = t.substr(0, debut);
        THtmlContent* parent = noeud->FParent;
        const std::int32_t position = rang(noeud);
        auto surligne = std::make_unique<THtmlInLine>();
        surligne->FInLineType = hiSpan;
        surligne->FColors[fcsFont] = clHighlightText;
        surligne->FColors[fcsBkg] = clHighlight;
        surligne->FColors[fcsFrame] = clNone;
        THtmlInLine* s = surligne.get();
        InsertNode(parent, std::move(surligne), position + 1);
        resultat.push_back(nouveauTexte(s, -1, t.substr(debut, fin - debut)));
        if (!avant.empty())
        {
          // The old node keeps the text before the match, the span follows it, and a new node
          // takes the rest: "le ", "mot", " dit". The loop goes on with that rest, and ends if it
          // is empty.
          noeud->FClearText = avant;
          noeud = nouveauTexte(parent, position + 2, t.substr(fin));
        }
        else
        {
          // With nothing before the match, the old node keeps the rest instead of becoming empty.
          // The span was inserted after it, so the two owners are swapped to restore the reading
          // order; the nodes themselves do not move in memory.
          noeud->FClearText = t.substr(fin);
          auto& freres = parent->FChildNodes;
          std::swap(freres[static_cast<std::size_t>(position)], freres[static_cast<std::size_t>(position) + 1]);
        }
      }
    }
  }
  FWordsSelected = !resultat.empty();
  // The flat list was walked from its end, so for one word the nodes are back in list order after
  // this.
  std::reverse(resultat.begin(), resultat.end());
  return resultat;
}
