/*
 * Keeps a sorted set of 32-bit values in a tree whose leaves hold the values, while key i of an
 * inner node repeats the smallest value of child i + 1. Each node stores the number of values
 * under it, which gives positions, counted from 1, without a full scan; the nodes of a level are
 * chained left and right. A change calls AvantModification, records its inverse in the journal if
 * a transaction is open, then goes through InsertAt or RemoveAt, which restore sizes, separators
 * and fill. Rollback replays those inverses by position.
 */
#include "framework/database/BTreeSet.h"

#include <cstring>

namespace
{
constexpr std::int32_t kTailleEntete = static_cast<std::int32_t>(sizeof(Node));

// Compares addresses rather than keys, so it works while separators are out of date. ANode must
// have a parent.
std::int32_t PositionDansParent(const Node* ANode)
{
  const Node* p = ANode->pParent;
  for (std::int32_t i = 0; i <= p->keysCount; ++i)
    if (p->children[i] == ANode) return i;
  return -1;
}

// Walks up to the root, because every ancestor counts the values of this node too.
void AjouterTaille(Node* ANode, std::int32_t ADelta)
{
  for (Node* n = ANode; n; n = n->pParent) n->size += ADelta;
}

// Values in the children before child AIndex of an inner node, summed from the nearer
// end: these loads do not depend on one another, unlike a walk along the level chain.
std::int32_t TailleAvant(const Node* ANode, std::int32_t AIndex)
{
  std::int32_t s = 0;
  // With 4 keys and 5 children, AIndex 3 adds up children 3 and 4 and subtracts them from the
  // node's size, instead of adding three children.
  if (AIndex <= ANode->keysCount / 2)
  {
    for (std::int32_t j = 0; j < AIndex; ++j) s += ANode->children[j]->size;
    return s;
  }
  for (std::int32_t j = AIndex; j <= ANode->keysCount; ++j) s += ANode->children[j]->size;
  return ANode->size - s;
}
}  // namespace

std::uint32_t Node::GetMin() const
{
  const Node* n = this;
  while (!n->isLeaf()) n = n->children[0];
  return n->keys()[0];
}

std::uint32_t Node::GetMax() const
{
  const Node* n = this;
  while (!n->isLeaf()) n = n->children[n->keysCount];
  return n->keys()[n->keysCount - 1];
}

// An index of -1 means past the end, and a reference in that state stays there.
bool LeafNodeRef::Next()
{
  if (index < 0) return false;
  ++index;
  if (index < node->keysCount) return true;
  if (node->pRight)
  {
    node = node->pRight;
    index = 0;
    return true;
  }
  index = -1;
  return false;
}

// An insertion position may lie just after a leaf's last key. The value that follows it is then
// the first one of the next leaf.
void LeafNodeRef::NextRealRef()
{
  if (index == node->keysCount && node->pRight)
  {
    node = node->pRight;
    index = 0;
  }
}

// Gives the position counted from 1 by adding up what lies to the left. In the rightmost leaf it
// follows from the sizes alone: 100 values in all, 10 in the leaf and index 3 give 94.
std::int32_t LeafNodeRef::GetOrder(std::int32_t ARootSize) const
{
  if (node->pLeft && !node->pRight) return ARootSize - node->size + index + 1;
  std::int32_t r = index + 1;
  const Node* parent = node->pParent;
  for (const Node* n = node->pLeft; n; n = n->pLeft)
  {
    if (n->pParent != parent)
    {
      // n ends its parent: that whole subtree lies to the left.
      n = n->pParent;
      parent = n->pParent;
    }
    // After a step up, n is an inner node and pLeft follows that level's chain, so whole subtrees
    // are added at once.
    r += n->size;
  }
  return r;
}

// ---------------------------------------------------------------------------

BTreeSet::BTreeSet(std::int32_t ADegre, NodeComparer AComparer)
    : FAllocInner(kTailleEntete + 2 * ADegre * 4 + (2 * ADegre + 1) * static_cast<std::int32_t>(sizeof(Node*)), 16),
      FAllocLeaf(kTailleEntete + 2 * ADegre * 4, 16)
{
  FParams.allocInner = &FAllocInner;
  FParams.allocLeaf = &FAllocLeaf;
  FParams.leafSize = kTailleEntete + 2 * ADegre * 4;
  FParams.innerSize = FParams.leafSize + (2 * ADegre + 1) * static_cast<std::int32_t>(sizeof(Node*));
  // For ADegre 4 a node other than the root holds 3 to 7 keys. The allocated room is for 8 keys
  // and 9 children, because a node overflows by one key before it is split.
  FParams.minkeys = ADegre - 1;
  FParams.maxkeys = 2 * ADegre - 1;
  FParams.comparer = std::move(AComparer);
  NouvelleRacine(NewLeaf());
}

// FDerniereFeuille has to be found again whenever the whole tree is replaced, since Add and
// FindNThRef start from it.
void BTreeSet::NouvelleRacine(Node* ARacine)
{
  root = ARacine;
  Node* n = root;
  while (!n->isLeaf()) n = n->children[n->keysCount];
  FDerniereFeuille = n;
}

BTreeSet::~BTreeSet()
{
  FreeNode(root);
  // The journal has a callback into this set, so it goes first, while the allocators still exist.
  FJournal.reset();
}

std::int32_t BTreeSet::Comparer(std::uint32_t A, std::uint32_t B) const
{
  if (FParams.comparer) return FParams.comparer(A, B);
  // Subtracting the unsigned values would wrap around, hence the two comparisons.
  return (A > B) - (A < B);
}

bool BTreeSet::Search(const Node* ANode, std::uint32_t AVal, std::int32_t& AIndex) const
{
  std::int32_t lo = 0, hi = ANode->keysCount - 1;
  const std::uint32_t* k = ANode->keys();
  if (!FParams.comparer)
  {
    // The default order, without an indirect call per key.
    while (lo <= hi)
    {
      const std::int32_t m = (lo + hi) >> 1;
      if (k[m] < AVal)
        lo = m + 1;
      else if (k[m] > AVal)
        hi = m - 1;
      else
      {
        AIndex = m;
        return true;
      }
    }
  }
  else
    while (lo <= hi)
    {
      const std::int32_t m = (lo + hi) >> 1;
      const std::int32_t c = FParams.comparer(k[m], AVal);
      if (c < 0)
        lo = m + 1;
      else if (c > 0)
        hi = m - 1;
      else
      {
        AIndex = m;
        return true;
      }
    }
  // On a miss lo is the index of the first key above AVal: the child to go down to in an inner
  // node, the insertion position in a leaf. With keys 10, 20, 30 and AVal 25 it is 2.
  AIndex = lo;
  return false;
}

// The result is in a leaf whether or not the value was found, so a miss can be passed straight to
// InsertAt.
LeafNodeRef BTreeSet::FindRef(std::uint32_t AVal) const
{
  Node* n = root;
  for (;;)
  {
    std::int32_t i;
    const bool trouve = Search(n, AVal, i);
    if (n->isLeaf()) return {n, i, trouve};
    if (!trouve)
      n = n->children[i];
    else
    {
      // Key i is the smallest value of child i + 1.
      n = n->children[i + 1];
      while (!n->isLeaf()) n = n->children[0];
      return {n, 0, true};
    }
  }
}

LeafNodeRef BTreeSet::FindRefOrdre(std::uint32_t AVal, std::int32_t& AOrdre) const
{
  Node* n = root;
  std::int32_t avant = 0;
  for (;;)
  {
    std::int32_t i;
    const bool trouve = Search(n, AVal, i);
    if (n->isLeaf())
    {
      // i values of this leaf come before the position, so this is the order AVal has or would
      // take once inserted.
      AOrdre = avant + i + 1;
      return {n, i, trouve};
    }
    if (!trouve)
    {
      avant += TailleAvant(n, i);
      n = n->children[i];
    }
    else
    {
      avant += TailleAvant(n, i + 1);
      n = n->children[i + 1];
      while (!n->isLeaf()) n = n->children[0];
      AOrdre = avant + 1;
      return {n, 0, true};
    }
  }
}

// A match in an inner node is enough, because separators are kept equal to values present in the
// leaves.
bool BTreeSet::Contains(std::uint32_t AVal) const
{
  const Node* n = root;
  for (;;)
  {
    std::int32_t i;
    if (Search(n, AVal, i)) return true;
    if (n->isLeaf()) return false;
    n = n->children[i];
  }
}

// N one above the size gives the place just after the last value, which Rollback needs to put back
// a value removed from the end.
LeafNodeRef BTreeSet::FindNThRef(std::int32_t N) const
{
  const std::int32_t s = root->size;
  if (N > s)
  {
    Node* n = FDerniereFeuille;
    return {n, N + n->size - s - 1, false};
  }
  if (N < 1) return {root, -1, false};
  std::int32_t r = N - 1;
  Node* n = root;
  while (!n->isLeaf())
  {
    std::int32_t i = 0;
    // r is the number of values still to skip. With children of sizes 4, 5 and 3 and N = 7, r goes
    // from 6 to 2 and the search continues in child 1.
    while (r >= n->children[i]->size)
    {
      r -= n->children[i]->size;
      ++i;
    }
    n = n->children[i];
  }
  return {n, r, true};
}

std::uint32_t BTreeSet::FindNThElement(std::int32_t N) const
{
  // Out of range gives 0, which cannot be told apart from a stored 0.
  if (N < 1 || N > root->size) return 0;
  LeafNodeRef r = FindNThRef(N);
  return r.node->keys()[r.index];
}

std::vector<std::uint32_t> BTreeSet::GetItems() const
{
  std::vector<std::uint32_t> r;
  r.reserve(static_cast<std::size_t>(root->size));
  const Node* n = root;
  while (!n->isLeaf()) n = n->children[0];
  for (; n; n = n->pRight) r.insert(r.end(), n->keys(), n->keys() + n->keysCount);
  return r;
}

// ---------------------------------------------------------------------------

Node* BTreeSet::NewLeaf() { return static_cast<Node*>(FAllocLeaf.ZeroAlloc()); }

Node* BTreeSet::NewInner()
{
  auto* n = static_cast<Node*>(FAllocInner.ZeroAlloc());
  // The child array follows the key area in the same element. In a leaf the children pointer stays
  // null from ZeroAlloc.
  n->children = reinterpret_cast<Node**>(reinterpret_cast<std::byte*>(n) + FParams.leafSize);
  return n;
}

// The two allocators have different element sizes, so a node must return to the one it came from.
void BTreeSet::ReleaseNode(Node* ANode)
{
  if (ANode->isLeaf())
    FAllocLeaf.Liberer(ANode);
  else
    FAllocInner.Liberer(ANode);
}

// Children go first, because releasing a node overwrites its first bytes with the free-list link.
void BTreeSet::FreeNode(Node* ANode)
{
  if (!ANode->isLeaf())
    for (std::int32_t i = 0; i <= ANode->keysCount; ++i) FreeNode(ANode->children[i]);
  ReleaseNode(ANode);
}

void BTreeSet::FreeTree(void* ASet, void* ARoot) { static_cast<BTreeSet*>(ASet)->FreeNode(static_cast<Node*>(ARoot)); }

// Climbs until the node is not its parent's first child; the key just before it there is the one
// that repeats its smallest value. On the leftmost path there is no such key and nothing changes.
void BTreeSet::UpdateSeparator(Node* ANode, std::uint32_t AVal)
{
  Node* n = ANode;
  while (n->pParent)
  {
    const std::int32_t j = PositionDansParent(n);
    if (j > 0)
    {
      n->pParent->keys()[j - 1] = AVal;
      return;
    }
    n = n->pParent;
  }
}

// Only the index is used, not the found flag. The caller must give the sorted position, from 0 to
// keysCount.
void BTreeSet::InsertAt(const LeafNodeRef& ARef, std::uint32_t AVal)
{
  Node* l = ARef.node;
  std::uint32_t* k = l->keys();
  // At the leaf's end (values added in ascending order) nothing moves.
  if (ARef.index < l->keysCount)
    std::memmove(k + ARef.index + 1, k + ARef.index, static_cast<std::size_t>(l->keysCount - ARef.index) * 4);
  k[ARef.index] = AVal;
  ++l->keysCount;
  AjouterTaille(l, 1);
  // The value is the leaf's new smallest, so the separator that repeats the old one must follow.
  if (ARef.index == 0 && l->pParent) UpdateSeparator(l, AVal);
  if (l->keysCount > FParams.maxkeys) SplitUpwards(l);
}

void BTreeSet::SplitUpwards(Node* ANode)
{
  Node* n = ANode;
  // Each split adds a key to the parent, which may then overflow in turn. Splitting the root puts
  // a new root above it, which adds a level.
  while (n->keysCount > FParams.maxkeys)
  {
    if (!n->pParent)
    {
      Node* r = NewInner();
      r->children[0] = n;
      r->size = n->size;
      n->pParent = r;
      root = r;
    }
    SplitChild(n->pParent, PositionDansParent(n));
    n = n->pParent;
  }
}

// The child arrives with 2d keys. For d = 4 a leaf splits into 4 and 4 values, while an inner node
// keeps 4 keys and 5 children and gives 3 keys and 4 children to the new one, its middle key
// moving up.
void BTreeSet::SplitChild(Node* AParent, std::int32_t AIndex)
{
  Node* c = AParent->children[AIndex];
  const std::int32_t d = FParams.minkeys + 1;
  Node* n = c->isLeaf() ? NewLeaf() : NewInner();
  n->pLeft = c;
  n->pRight = c->pRight;
  if (c->pRight)
    c->pRight->pLeft = n;
  else if (c == FDerniereFeuille)
    FDerniereFeuille = n;
  c->pRight = n;
  n->pParent = AParent;
  // For a leaf this key also stays as the first value of the right half; for an inner node it is
  // left out of both halves.
  const std::uint32_t sep = c->keys()[d];
  if (c->isLeaf())
  {
    std::memcpy(n->keys(), c->keys() + d, static_cast<std::size_t>(d) * 4);
    c->keysCount = c->size = d;
    n->keysCount = n->size = d;
  }
  else
  {
    std::memcpy(n->keys(), c->keys() + d + 1, static_cast<std::size_t>(d - 1) * 4);
    std::int32_t moved = 0;
    for (std::int32_t i = 0; i < d; ++i)
    {
      Node* e = c->children[d + 1 + i];
      n->children[i] = e;
      // Moved children must point to their new parent, since PositionDansParent and AjouterTaille
      // climb through pParent.
      e->pParent = n;
      moved += e->size;
      c->children[d + 1 + i] = nullptr;
    }
    c->keysCount = d;
    n->keysCount = d - 1;
    c->size -= moved;
    n->size = moved;
  }
  std::uint32_t* pk = AParent->keys();
  std::memmove(pk + AIndex + 1, pk + AIndex, static_cast<std::size_t>(AParent->keysCount - AIndex) * 4);
  pk[AIndex] = sep;
  Node** pc = AParent->children;
  std::memmove(pc + AIndex + 2, pc + AIndex + 1, static_cast<std::size_t>(AParent->keysCount - AIndex) * sizeof(Node*));
  pc[AIndex + 1] = n;
  // The parent's size stays as it was: the same values are now spread over two children.
  ++AParent->keysCount;
}

void BTreeSet::RemoveAt(const LeafNodeRef& ARef)
{
  if (!ARef.found) return;
  Node* l = ARef.node;
  std::uint32_t* k = l->keys();
  std::memmove(k + ARef.index, k + ARef.index + 1, static_cast<std::size_t>(l->keysCount - ARef.index - 1) * 4);
  --l->keysCount;
  AjouterTaille(l, -1);
  // An emptied leaf has no smallest value to pass on; Rebalance refills or merges it.
  if (ARef.index == 0 && l->pParent && l->keysCount > 0) UpdateSeparator(l, k[0]);
  Rebalance(l);
}

// Tries to borrow from the left sibling, then from the right, and merges only when neither can
// spare a key. The root is exempt from the minimum.
void BTreeSet::Rebalance(Node* ANode)
{
  if (!ANode->pParent || ANode->keysCount >= FParams.minkeys) return;
  Node* p = ANode->pParent;
  // A neighbour in the chain may belong to another parent, and only a true sibling shares a
  // separator with this node.
  Node* g = ANode->pLeft && ANode->pLeft->pParent == p ? ANode->pLeft : nullptr;
  Node* d = ANode->pRight && ANode->pRight->pParent == p ? ANode->pRight : nullptr;
  const std::int32_t i = PositionDansParent(ANode);
  std::uint32_t* k = ANode->keys();
  if (g && g->keysCount > FParams.minkeys)
  {
    std::memmove(k + 1, k, static_cast<std::size_t>(ANode->keysCount) * 4);
    if (ANode->isLeaf())
    {
      k[0] = g->keys()[g->keysCount - 1];
      // The borrowed value becomes this leaf's smallest, so the separator between the two takes
      // it.
      p->keys()[i - 1] = k[0];
      --g->keysCount;
      --g->size;
      ++ANode->size;
    }
    else
    {
      Node* e = g->children[g->keysCount];
      g->children[g->keysCount] = nullptr;
      std::memmove(ANode->children + 1, ANode->children, static_cast<std::size_t>(ANode->keysCount + 1) * sizeof(Node*));
      ANode->children[0] = e;
      e->pParent = ANode;
      // Between inner nodes the keys turn through the parent: its separator comes down as the
      // bound of the child just received, and the sibling's last key replaces it.
      k[0] = p->keys()[i - 1];
      p->keys()[i - 1] = g->keys()[g->keysCount - 1];
      --g->keysCount;
      g->size -= e->size;
      ANode->size += e->size;
    }
    ++ANode->keysCount;
    return;
  }
  if (d && d->keysCount > FParams.minkeys)
  {
    std::uint32_t* dk = d->keys();
    if (ANode->isLeaf())
    {
      k[ANode->keysCount] = dk[0];
      std::memmove(dk, dk + 1, static_cast<std::size_t>(d->keysCount - 1) * 4);
      // Read after the shift, so this is the right sibling's new smallest value. The inner case
      // below sends the first key up before shifting.
      p->keys()[i] = dk[0];
      --d->size;
      ++ANode->size;
    }
    else
    {
      Node* e = d->children[0];
      std::memmove(d->children, d->children + 1, static_cast<std::size_t>(d->keysCount) * sizeof(Node*));
      d->children[d->keysCount] = nullptr;
      ANode->children[ANode->keysCount + 1] = e;
      e->pParent = ANode;
      k[ANode->keysCount] = p->keys()[i];
      p->keys()[i] = dk[0];
      std::memmove(dk, dk + 1, static_cast<std::size_t>(d->keysCount - 1) * 4);
      d->size -= e->size;
      ANode->size += e->size;
    }
    --d->keysCount;
    ++ANode->keysCount;
    return;
  }
  if (g && g->keysCount == FParams.minkeys)
    MergeChildren(p, i - 1);
  else if (d && d->keysCount == FParams.minkeys)
    MergeChildren(p, i);
  else
    return;
  // The merge took a key from the parent, which may now be short itself.
  Rebalance(p);
}

// Empties the right child into the left one. For degree 4, leaves of 2 and 3 values give 5, and
// inner nodes give 6 keys with the separator, so the result stays within 7.
void BTreeSet::MergeChildren(Node* AParent, std::int32_t AIndex)
{
  Node* a = AParent->children[AIndex];
  Node* q = AParent->children[AIndex + 1];
  const std::uint32_t sep = AParent->keys()[AIndex];
  std::uint32_t* pk = AParent->keys();
  std::memmove(pk + AIndex, pk + AIndex + 1, static_cast<std::size_t>(AParent->keysCount - AIndex - 1) * 4);
  Node** pc = AParent->children;
  std::memmove(pc + AIndex + 1, pc + AIndex + 2, static_cast<std::size_t>(AParent->keysCount - AIndex - 1) * sizeof(Node*));
  // keysCount still has its old value here and designates the last child slot, left over after the
  // shift.
  pc[AParent->keysCount] = nullptr;
  --AParent->keysCount;
  a->pRight = q->pRight;
  if (q->pRight)
    q->pRight->pLeft = a;
  else if (q == FDerniereFeuille)
    FDerniereFeuille = a;
  if (a->isLeaf())
  {
    std::memcpy(a->keys() + a->keysCount, q->keys(), static_cast<std::size_t>(q->keysCount) * 4);
    a->keysCount += q->keysCount;
    a->size = a->keysCount;
  }
  else
  {
    // The separator comes down to divide the two groups of children. Between leaves it is dropped,
    // as it only repeats a value.
    a->keys()[a->keysCount] = sep;
    std::memcpy(a->keys() + a->keysCount + 1, q->keys(), static_cast<std::size_t>(q->keysCount) * 4);
    for (std::int32_t j = 0; j <= q->keysCount; ++j)
    {
      Node* e = q->children[j];
      a->children[a->keysCount + 1 + j] = e;
      e->pParent = a;
    }
    a->keysCount += q->keysCount + 1;
    a->size += q->size;
    q->keysCount = -1;
  }
  ReleaseNode(q);
}

// Merging can leave the root with no key and a single child, which then takes its place. Rebalance
// does not touch the root, so this must follow RemoveAt.
void BTreeSet::ShrinkRoot()
{
  if (root->isLeaf() || root->keysCount != 0) return;
  Node* old = root;
  root = old->children[0];
  root->pParent = nullptr;
  ReleaseNode(old);
}

// ---------------------------------------------------------------------------

bool BTreeSet::Add(std::uint32_t AVal)
{
  // Above the last value (numbers handed out in ascending order): its place is after
  // the rightmost leaf's last key, found without a descent.
  if (const std::int32_t k = FDerniereFeuille->keysCount; k > 0 && Comparer(FDerniereFeuille->keys()[k - 1], AVal) < 0)
  {
    const std::int32_t ordre = root->size + 1;
    AvantModification();
    // The journal gets the inverse operation: undoing this insertion is a deletion at the order
    // the value is about to take.
    if (FJournal) FJournal->AjouterOperation(opDel, ordre, AVal);
    InsertAt(FinRef(), AVal);
    return true;
  }
  // Inside a transaction the journal needs the position's order: counted on the way down.
  std::int32_t ordre = 0;
  LeafNodeRef r = FJournal ? FindRefOrdre(AVal, ordre) : FindRef(AVal);
  if (r.found) return false;
  AvantModification();
  if (FJournal) FJournal->AjouterOperation(opDel, ordre > 0 ? ordre : r.GetOrder(root->size), AVal);
  InsertAt(r, AVal);
  return true;
}

// The caller vouches for the position and the order; neither duplicates nor sorting are checked
// here.
void BTreeSet::InsererA(const LeafNodeRef& ARef, std::int32_t AOrdre, std::uint32_t AVal)
{
  AvantModification();
  if (FJournal) FJournal->AjouterOperation(opDel, AOrdre, AVal);
  InsertAt(ARef, AVal);
}

// AOrdre must lie between 1 and the size, because the value is read before RemoveAt tests the
// reference.
std::uint32_t BTreeSet::SupprimerOrdre(std::int32_t AOrdre)
{
  LeafNodeRef r = FindNThRef(AOrdre);
  const std::uint32_t v = r.Value();
  AvantModification();
  if (FJournal) FJournal->AjouterOperation(opInsert, AOrdre, v);
  RemoveAt(r);
  ShrinkRoot();
  return v;
}

bool BTreeSet::Remove(std::uint32_t AVal)
{
  std::int32_t ordre = 0;
  LeafNodeRef r = FJournal ? FindRefOrdre(AVal, ordre) : FindRef(AVal);
  if (!r.found) return false;
  AvantModification();
  if (FJournal) FJournal->AjouterOperation(opInsert, ordre > 0 ? ordre : r.GetOrder(root->size), AVal);
  RemoveAt(r);
  ShrinkRoot();
  return true;
}

// When the journal takes the old tree, its nodes are not released, so that opRestore can make it
// the root again. Otherwise they go back to the allocators at once.
void BTreeSet::Clear()
{
  AvantModification();
  if (FJournal && !FJournal->NiveauAvecBackup())
    FJournal->AddClearRestore(root);
  else
    FreeNode(root);
  NouvelleRacine(NewLeaf());
}

void BTreeSet::InitTrans()
{
  if (!FJournal)
  {
    FJournal = std::make_unique<TJournalRollbackTree>(16);
    // Gives the journal the means to release a tree it has kept, whose nodes belong to this set's
    // allocators.
    FJournal->SetBackupMemFree(TMemFree{this, &BTreeSet::FreeTree});
  }
  FJournal->InitNewTrans();
}

void BTreeSet::Commit()
{
  if (FJournal->Commit()) FJournal.reset();
}

void BTreeSet::Rollback()
{
  AvantModification();
  // Taken out of FJournal during the replay and put back afterwards if transaction levels remain.
  std::unique_ptr<TJournalRollbackTree> j = std::move(FJournal);
  const bool dernier = j->Rollback([this](TOpRollback AOp) {
    switch (AOp->Genre)
    {
      case opDel:
      {
        // A recorded position holds only for the tree as it was just after that operation, so the
        // replay depends on the later ones having been undone already.
        LeafNodeRef r = FindNThRef(AOp->Position());
        RemoveAt(r);
        ShrinkRoot();
        break;
      }
      case opInsert: InsertAt(FindNThRef(AOp->Position()), AOp->Valeur<std::uint32_t>()); break;
      case opRestore:
        if (AOp->NbSauve() < 0) break;
        // The tree built since the Clear is released before the saved one takes over, and
        // NouvelleRacine then finds its last leaf.
        FreeNode(root);
        NouvelleRacine(static_cast<Node*>(AOp->DataSauvee()));
        break;
      default: break;
    }
  });
  if (!dernier) FJournal = std::move(j);
}

// ---------------------------------------------------------------------------

bool BTreeSet::VerifierNoeud(const Node* ANode, const Node* AParent, std::int64_t& ACompte) const
{
  if (ANode->pParent != AParent) return false;
  // The root may hold fewer keys than the minimum, so the fill limits apply only below it.
  if (AParent && (ANode->keysCount < FParams.minkeys || ANode->keysCount > FParams.maxkeys)) return false;
  for (std::int32_t i = 1; i < ANode->keysCount; ++i)
    if (Comparer(ANode->keys()[i - 1], ANode->keys()[i]) >= 0) return false;
  if (ANode->isLeaf())
  {
    ACompte = ANode->keysCount;
    return ANode->size == ANode->keysCount;
  }
  std::int64_t total = 0;
  for (std::int32_t i = 0; i <= ANode->keysCount; ++i)
  {
    const Node* c = ANode->children[i];
    std::int64_t n = 0;
    if (!VerifierNoeud(c, ANode, n)) return false;
    // Checks the rule that FindRef and Contains rely on: a separator equals the smallest value to
    // its right.
    if (i > 0 && (c->GetMin() != ANode->keys()[i - 1])) return false;
    if (i > 0 && ANode->children[i - 1]->pRight != c) return false;
    total += n;
  }
  ACompte = total;
  return ANode->size == total;
}

// The root has no neighbours, and the cached last leaf must be the one reached through the last
// children, with nothing to its right.
bool BTreeSet::VerifierStructure() const
{
  std::int64_t n = 0;
  if (root->pLeft || root->pRight) return false;
  const Node* d = root;
  while (!d->isLeaf()) d = d->children[d->keysCount];
  if (d != FDerniereFeuille || d->pRight) return false;
  return VerifierNoeud(root, nullptr, n);
}
