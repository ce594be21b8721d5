// Ordered set of 32-bit values in a B+ tree whose order is given by a comparer, so
// that one structure serves as a plain set of numbers and as an index that sorts
// numbers by what they designate. Every node counts the values below it (order
// statistics in logarithmic time) and the nodes of each level are chained to their
// neighbours (iteration leaf to leaf). Nested transactions undo changes through the
// rollback journal. Nodes come from two block allocators. One thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/database/AllocateurParBloc.h"
#include "framework/database/JournalRollback.h"

// Negative, zero or positive as A is before, equal to or after B.
using NodeComparer = std::function<std::int32_t(std::uint32_t A, std::uint32_t B)>;

struct TreeParams;

struct Node
{
  Node** children;  // null in a leaf; else right after the key area of the same block
  std::int32_t size;       // values in the subtree
  std::int32_t keysCount;  // -1 on a node released after its children moved elsewhere
  Node* pParent;
  Node* pLeft;
  Node* pRight;

  bool isLeaf() const { return children == nullptr; }
  std::uint32_t* keys() { return reinterpret_cast<std::uint32_t*>(this + 1); }
  const std::uint32_t* keys() const { return reinterpret_cast<const std::uint32_t*>(this + 1); }
  std::uint32_t GetMin() const;
  std::uint32_t GetMax() const;
};

struct TreeParams
{
  TAllocNodes* allocInner;
  TAllocNodes* allocLeaf;
  std::int32_t innerSize;
  std::int32_t leafSize;
  std::int32_t minkeys;
  std::int32_t maxkeys;
  NodeComparer comparer;  // empty: unsigned order
};

// A position in the set.
struct LeafNodeRef
{
  Node* node = nullptr;
  std::int32_t index = -1;  // may equal keysCount (after the leaf's last key); -1: no position
  bool found = false;

  std::uint32_t Value() const { return IsValid() ? node->keys()[index] : 0; }
  bool IsValid() const { return node && index >= 0 && index < node->keysCount; }
  bool Next();
  void NextRealRef();
  bool AfterLastElemFromInnerNode() const { return node->pRight && index >= node->keysCount; }
  bool IsMaxElem() const { return !node->pRight && index >= node->keysCount; }
  // 1-based order of the position.
  std::int32_t GetOrder(std::int32_t ARootSize) const;
};

class TJournalRollbackTree : public TJournalRollback
{
public:
  using TJournalRollback::TJournalRollback;
  // Keeps the whole tree as the current level's backup.
  void AddClearRestore(Node* ARoot) { AjouterBackup(ARoot->size, ARoot); }
};

class BTreeSet
{
public:
  // ADegre ≥ 3; an empty comparer selects the unsigned order.
  explicit BTreeSet(std::int32_t ADegre = 32, NodeComparer AComparer = {});
  virtual ~BTreeSet();
  BTreeSet(const BTreeSet&) = delete;
  BTreeSet& operator=(const BTreeSet&) = delete;

  std::int32_t Count() const { return root->size; }
  bool Contains(std::uint32_t AVal) const;
  bool Add(std::uint32_t AVal);
  bool Remove(std::uint32_t AVal);
  void Clear();
  std::vector<std::uint32_t> GetItems() const;
  // The value at order N (1-based); 0 outside 1 .. Count.
  std::uint32_t FindNThElement(std::int32_t N) const;
  LeafNodeRef FindNodeRef(std::uint32_t ASearchVal) const { return FindRef(ASearchVal); }
  LeafNodeRef FindNThElementNodeRef(std::int32_t N) const { return FindNThRef(N); }
  // The place after the last value (order Count + 1), without a descent.
  LeafNodeRef FinRef() const { return {FDerniereFeuille, FDerniereFeuille->keysCount, false}; }

  // Positions found by the caller (an index that searched with its own probe): the
  // position of AVal's place and its 1-based order; insertion and removal there are
  // journaled like Add and Remove.
  LeafNodeRef ChercherAvecOrdre(std::uint32_t AVal, std::int32_t& AOrdre) const { return FindRefOrdre(AVal, AOrdre); }
  void InsererA(const LeafNodeRef& ARef, std::int32_t AOrdre, std::uint32_t AVal);
  // Inserts so that AVal takes order AOrdre (1 .. Count + 1).
  void InsererAOrdre(std::int32_t AOrdre, std::uint32_t AVal) { InsererA(FindNThRef(AOrdre), AOrdre, AVal); }
  // Removes the value at order AOrdre and answers it.
  std::uint32_t SupprimerOrdre(std::int32_t AOrdre);

  void InitTrans();
  void Commit();
  void Rollback();
  bool EnTransaction() const { return FJournal != nullptr; }
  const TJournalRollbackTree* Journal() const { return FJournal.get(); }
  const Node* Racine() const { return root; }
  // Checks every structural invariant (tests); false on the first one broken.
  bool VerifierStructure() const;

protected:
  // Called before every change.
  virtual void AvantModification() {}

private:
  std::int32_t Comparer(std::uint32_t A, std::uint32_t B) const;
  bool Search(const Node* ANode, std::uint32_t AVal, std::int32_t& AIndex) const;
  LeafNodeRef FindRef(std::uint32_t AVal) const;
  // FindRef that also gives the position's 1-based order.
  LeafNodeRef FindRefOrdre(std::uint32_t AVal, std::int32_t& AOrdre) const;
  LeafNodeRef FindNThRef(std::int32_t N) const;
  Node* NewLeaf();
  Node* NewInner();
  void ReleaseNode(Node* ANode);
  void FreeNode(Node* ANode);
  static void FreeTree(void* ASet, void* ARoot);
  void InsertAt(const LeafNodeRef& ARef, std::uint32_t AVal);
  void RemoveAt(const LeafNodeRef& ARef);
  void UpdateSeparator(Node* ANode, std::uint32_t AVal);
  void SplitUpwards(Node* ANode);
  void SplitChild(Node* AParent, std::int32_t AIndex);
  void MergeChildren(Node* AParent, std::int32_t AIndex);
  void Rebalance(Node* ANode);
  void ShrinkRoot();
  void NouvelleRacine(Node* ARacine);
  bool VerifierNoeud(const Node* ANode, const Node* AParent, std::int64_t& ACompte) const;

  Node* root;
  // The rightmost leaf, kept through splits, merges, clears and restores: values added
  // in ascending order all land there.
  Node* FDerniereFeuille;
  TAllocNodes FAllocInner;
  TAllocNodes FAllocLeaf;
  TreeParams FParams;
  std::unique_ptr<TJournalRollbackTree> FJournal;
};
