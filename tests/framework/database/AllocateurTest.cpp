/*
 * Exercises an allocator that hands out fixed-size elements from growing blocks, and the versions
 * built on it that zero memory or construct and destroy objects. Freed elements are reused before
 * new ones, last freed first. The object tests use destructors that leave a trace, so a missed or
 * repeated destruction shows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/database/AllocateurParBloc.h"

namespace
{
TEST(AllocateurParBloc, CroissanceDesBlocs)
{
  // Each block holds n + n / 2 + 1 elements, n being the size before it: 3, then 3 + 1 + 1 = 5,
  // then 5 + 2 + 1 = 8. For 100 elements the first six blocks hold 80, so a seventh of 47 is
  // needed.
  const struct
  {
    std::int32_t premier;
    int elements;
    std::vector<std::int32_t> blocs;
  } cas[] = {{3, 100, {3, 5, 8, 13, 20, 31, 47}},
             {16, 40, {16, 25}},
             {1, 12, {1, 2, 4, 7}},
             {5, 14, {5, 8, 13}}};
  for (const auto& c : cas)
  {
    TAllocateurParBloc a(12, c.premier);
    // 12 bytes are asked for and 16 given: the element size is rounded up.
    EXPECT_EQ(a.TailleElement(), 16);
    for (int i = 0; i < c.elements; ++i) a.Allouer();
    EXPECT_EQ(a.TaillesBlocs(), c.blocs) << "premier bloc " << c.premier;
    EXPECT_EQ(a.Count(), c.elements);
    // Growth starts over after Clear: the next element brings back a single block of the first
    // size.
    a.Clear();
    a.Allouer();
    EXPECT_EQ(a.TaillesBlocs(), std::vector<std::int32_t>{c.premier});
  }
}

TEST(AllocateurParBloc, DernierLibereRevientDAbord)
{
  TAllocateurParBloc a(8, 3);
  void* x = a.Allouer();
  void* y = a.Allouer();
  a.Liberer(x);
  a.Liberer(y);
  EXPECT_EQ(a.Allouer(), y);
  EXPECT_EQ(a.Allouer(), x);
  EXPECT_EQ(a.Count(), 2);
}

TEST(AllocNodes, ZeroAllocDUnElementRecycle)
{
  TAllocNodes a(64, 16);
  auto* e = static_cast<unsigned char*>(a.ZeroAlloc());
  // Dirties the whole element, so the zeros read below can only come from the second ZeroAlloc.
  std::memset(e, 0xAB, 64);
  a.Liberer(e);
  auto* r = static_cast<unsigned char*>(a.ZeroAlloc());
  ASSERT_EQ(r, e);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(r[i], 0) << i;
}

// Counts how often each live string is finalised.
struct TObjetChaine
{
  static inline std::vector<std::string> FFinalises;
  std::string Texte;
  ~TObjetChaine()
  {
    if (!Texte.empty()) FFinalises.push_back(Texte);
  }
};

TEST(AllocateurRawObjects, ClearFinaliseChaqueObjetVivantUneFois)
{
  TObjetChaine::FFinalises.clear();
  std::vector<std::string> attendus;
  {
    TAllocateurRawObjects<TObjetChaine> a(3, false);
    EXPECT_TRUE(a.CleanupNecessaire());
    std::vector<TObjetChaine*> objets;
    // 3 + 5 + 8 + 4: the newest block is partly used.
    for (int i = 0; i < 20; ++i)
    {
      objets.push_back(a.AllouerObjet());
      EXPECT_TRUE(objets.back()->Texte.empty());
      objets.back()->Texte = "objet " + std::to_string(i) + std::string(30, '-');
    }
    // 2 and 7 are the last elements of the first two blocks, 19 the newest of all; Clear must skip
    // these three.
    for (int i : {2, 7, 19}) a.DetruireObjet(objets[i]);
    for (int i : {2, 7, 19}) attendus.push_back("objet " + std::to_string(i) + std::string(30, '-'));
    EXPECT_EQ(TObjetChaine::FFinalises, attendus);
    for (int i = 0; i < 20; ++i)
      if (i != 2 && i != 7 && i != 19) attendus.push_back("objet " + std::to_string(i) + std::string(30, '-'));
    a.Clear();
    EXPECT_EQ(a.Count(), 0);
  }
  // Sorted on both sides, so the order in which Clear visits the objects does not matter.
  std::sort(attendus.begin(), attendus.end());
  auto finalises = TObjetChaine::FFinalises;
  std::sort(finalises.begin(), finalises.end());
  EXPECT_EQ(finalises, attendus);
}

// An object whose destructor hands its element back itself.
struct TObjetAutoLibere;
TAllocateurRawObjects<TObjetAutoLibere>* GAllocateur = nullptr;
struct TObjetAutoLibere
{
  int Valeur = 0;
  virtual ~TObjetAutoLibere() { GAllocateur->Liberer(this); }
};

TEST(AllocateurRawObjects, DestructeurQuiRendLuiMemeSonElement)
{
  TAllocateurRawObjects<TObjetAutoLibere> a(4, true);
  GAllocateur = &a;
  TObjetAutoLibere* x = a.AllouerObjet();
  TObjetAutoLibere* y = a.AllouerObjet();
  a.DetruireObjet(x);
  EXPECT_EQ(a.Count(), 1);
  // Once on the free list only: two allocations give two different elements.
  TObjetAutoLibere* p = a.AllouerObjet();
  TObjetAutoLibere* q = a.AllouerObjet();
  EXPECT_EQ(p, x);
  EXPECT_NE(q, x);
  EXPECT_NE(q, y);
  a.Clear();
  EXPECT_EQ(a.Count(), 0);
  // Reset only after Clear, because the destructors of the objects still alive go through
  // GAllocateur.
  GAllocateur = nullptr;
}
}  // namespace
