/*
 * Exercises a sorted set of 32-bit values kept in a B-tree, mostly by applying the same operations
 * to it and to a std::set and comparing the two. Orders count from 1, and the place after the last
 * value, at order Count() + 1, is a valid position. Transactions nest: each InitTrans opens a
 * level that one Commit or one Rollback closes. Small degrees are used next to 32, because they
 * make splits, borrowings and merges frequent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "framework/database/BTreeSet.h"
#include "tests/framework/database/Graine.h"

namespace
{
// An order other than the numeric one: a bijection of the 32-bit values.
std::uint32_t Melange(std::uint32_t V) { return V * 0x9E3779B1u; }
// Subtracting two comparisons gives -1, 0 or 1. Subtracting the values themselves could overflow
// the signed result.
std::int32_t ComparerMelange(std::uint32_t A, std::uint32_t B)
{
  const std::uint32_t a = Melange(A), b = Melange(B);
  return (a > b) - (a < b);
}

// Must sort exactly as the set under test does, since the model's iteration order is the expected
// content.
struct TOrdreModele
{
  bool Melange_;
  bool operator()(std::uint32_t A, std::uint32_t B) const { return Melange_ ? Melange(A) < Melange(B) : A < B; }
};
using TModele = std::set<std::uint32_t, TOrdreModele>;

struct TConfiguration
{
  const char* nom;
  std::int32_t degre;
  bool melange;
  std::uint32_t domaine;  // values drawn in 0 .. domaine - 1
};
// gtest finds this overload by its name and prints the configuration's name, not its raw bytes.
void PrintTo(const TConfiguration& AConfiguration, std::ostream* AFlux) { *AFlux << AConfiguration.nom; }

// Counts the hook calls: every change goes through it first.
class TEnsembleCompte : public BTreeSet
{
public:
  using BTreeSet::BTreeSet;
  int FAppels = 0;

protected:
  void AvantModification() override { ++FAppels; }
};

// A failed ASSERT only leaves this function, which is why callers wrap it in
// ASSERT_NO_FATAL_FAILURE to stop as well.
void VerifierComplet(const BTreeSet& AEnsemble, const TModele& AModele, bool AStructure)
{
  ASSERT_EQ(AEnsemble.Count(), static_cast<std::int32_t>(AModele.size()));
  ASSERT_EQ(AEnsemble.GetItems(), std::vector<std::uint32_t>(AModele.begin(), AModele.end()));
  if (AStructure)
  {
    ASSERT_TRUE(AEnsemble.VerifierStructure());
  }
}

class BTreeSetModele : public ::testing::TestWithParam<TConfiguration>
{
};

TEST_P(BTreeSetModele, SuitAleatoireAvecTransactionsImbriquees)
{
  const TConfiguration cfg = GetParam();
  const std::uint64_t graine = GraineTest();
  // Adds the seed to any failure message, so the same sequence can be played again.
  SCOPED_TRACE(TexteGraine(graine));
  std::mt19937_64 alea(graine);
  auto tirer = [&](std::uint32_t n) { return static_cast<std::uint32_t>(alea() % n); };

  TEnsembleCompte ens(cfg.degre, cfg.melange ? NodeComparer(&ComparerMelange) : NodeComparer());
  TModele modele(TOrdreModele{cfg.melange});
  std::vector<TModele> instantanes;  // one per open level, taken at its InitTrans
  // Counts changes, not calls: an Add of a present value or a Remove of an absent one adds
  // nothing. InitTrans and Commit add nothing either.
  int appelsAttendus = 0;

  for (int pas = 0; pas < 100000; ++pas)
  {
    // Out of 1000 draws, about 400 add and 300 remove, so the set tends to hold more than half of
    // the domain. Clear gets 3; opening a level gets 15, and Commit and Rollback 11 each.
    const std::uint32_t choix = tirer(1000);
    const std::uint32_t v = tirer(cfg.domaine);
    if (choix < 400)
    {
      const bool ajoute = modele.insert(v).second;
      appelsAttendus += ajoute;
      ASSERT_EQ(ens.Add(v), ajoute) << "pas " << pas;
    }
    else if (choix < 700)
    {
      const bool retire = modele.erase(v) > 0;
      appelsAttendus += retire;
      ASSERT_EQ(ens.Remove(v), retire) << "pas " << pas;
    }
    else if (choix < 780)
    {
      ASSERT_EQ(ens.Contains(v), modele.count(v) > 0) << "pas " << pas;
    }
    else if (choix < 860)
    {
      // The draw covers -1 to size + 1, so orders just outside both ends come up too; they must
      // give 0.
      const std::int32_t n = static_cast<std::int32_t>(tirer(static_cast<std::uint32_t>(modele.size()) + 3)) - 1;
      std::uint32_t attendu = 0;
      if (n >= 1 && n <= static_cast<std::int32_t>(modele.size())) attendu = *std::next(modele.begin(), n - 1);
      ASSERT_EQ(ens.FindNThElement(n), attendu) << "pas " << pas << " ordre " << n;
    }
    else if (choix < 930)
    {
      // The order of a value, and of the place where an absent one would go.
      const LeafNodeRef r = ens.FindNodeRef(v);
      ASSERT_EQ(r.found, modele.count(v) > 0);
      // lower_bound leaves the smaller values before it, so the distance is their number and the
      // order is one more. With 10, 20 and 30 in numeric order, an absent 25 has two before it and
      // gets order 3.
      const auto rang = std::distance(modele.begin(), modele.lower_bound(v));
      ASSERT_EQ(r.GetOrder(ens.Count()), rang + 1) << "pas " << pas;
    }
    else if (choix < 960)
    {
      // A walk from a random order to the end.
      const std::int32_t debut = 1 + static_cast<std::int32_t>(tirer(static_cast<std::uint32_t>(modele.size()) + 1));
      LeafNodeRef r = ens.FindNThElementNodeRef(debut);
      auto it = modele.begin();
      if (debut <= static_cast<std::int32_t>(modele.size())) std::advance(it, debut - 1);
      else it = modele.end();
      if (it == modele.end())
      {
        ASSERT_TRUE(r.IsMaxElem() && !r.found);
      }
      else
      {
        ASSERT_TRUE(r.found);
        for (;;)
        {
          ASSERT_EQ(r.Value(), *it);
          ++it;
          if (!r.Next()) break;
          ASSERT_NE(it, modele.end());
        }
        ASSERT_EQ(it, modele.end());
        // After a Next that fails, the reference is no longer a position: its index is -1.
        ASSERT_EQ(r.index, -1);
      }
    }
    else if (choix < 963)
    {
      ens.Clear();
      modele.clear();
      // Counted even when the set was already empty.
      ++appelsAttendus;
    }
    else if (choix < 978)
    {
      // At most four levels are open at once. The model is copied whole, so a rollback needs no
      // replay.
      if (instantanes.size() < 4)
      {
        ens.InitTrans();
        instantanes.push_back(modele);
      }
    }
    else if (choix < 989)
    {
      if (!instantanes.empty())
      {
        ens.Commit();
        // The changes stay and only this level's snapshot goes. A later rollback of the outer
        // level must still undo them, back to the older snapshot.
        instantanes.pop_back();
        ASSERT_EQ(ens.EnTransaction(), !instantanes.empty());
      }
    }
    else if (!instantanes.empty())
    {
      ens.Rollback();
      // One call for the whole rollback, whatever the number of changes undone.
      ++appelsAttendus;
      modele = instantanes.back();
      instantanes.pop_back();
      ASSERT_EQ(ens.EnTransaction(), !instantanes.empty());
      ASSERT_NO_FATAL_FAILURE(VerifierComplet(ens, modele, true)) << "pas " << pas;
    }
    // The content is compared at each step, the tree's inner structure once in 101.
    ASSERT_NO_FATAL_FAILURE(VerifierComplet(ens, modele, pas % 101 == 0)) << "pas " << pas;
    ASSERT_EQ(ens.FAppels, appelsAttendus) << "pas " << pas;
  }
  // Closes the levels the random sequence left open, innermost first, each one returning to its
  // own snapshot.
  while (!instantanes.empty())
  {
    ens.Rollback();
    modele = instantanes.back();
    instantanes.pop_back();
  }
  ASSERT_NO_FATAL_FAILURE(VerifierComplet(ens, modele, true));
  // No level is open any more, so the journal must be gone.
  EXPECT_EQ(ens.Journal(), nullptr);
}

// gtest takes letters, digits and underscores in these generated names, and each must be unique.
INSTANTIATE_TEST_SUITE_P(Configurations, BTreeSetModele,
                         ::testing::Values(TConfiguration{"degre32", 32, false, 3000},
                                           TConfiguration{"degre32_comparateur", 32, true, 3000},
                                           TConfiguration{"degre3", 3, false, 600},
                                           TConfiguration{"degre3_comparateur", 3, true, 600}),
                         [](const auto& AInfo) { return std::string(AInfo.param.nom); });

// Fills 1 .. n in the given order, then empties in another, checking each step.
TEST(BTreeSet, RemplirPuisViderDansTousLesOrdres)
{
  const std::uint64_t graine = GraineTest();
  SCOPED_TRACE(TexteGraine(graine));
  std::mt19937_64 alea(graine);
  const std::uint32_t n = 10000;
  std::vector<std::uint32_t> croissant(n), decroissant(n), aleatoire(n);
  for (std::uint32_t i = 0; i < n; ++i) croissant[i] = i + 1;
  decroissant.assign(croissant.rbegin(), croissant.rend());
  aleatoire = croissant;
  std::shuffle(aleatoire.begin(), aleatoire.end(), alea);
  const struct
  {
    const char* nom;
    const std::vector<std::uint32_t>& ajout;
    const std::vector<std::uint32_t>& retrait;
  } cas[] = {{"croissant/aleatoire", croissant, aleatoire},
             {"decroissant/croissant", decroissant, croissant},
             {"aleatoire/decroissant", aleatoire, decroissant}};
  for (const auto& c : cas)
    for (std::int32_t degre : {3, 32})
    {
      SCOPED_TRACE(std::string(c.nom) + " degre " + std::to_string(degre));
      BTreeSet ens(degre);
      std::set<std::uint32_t> modele;
      for (std::uint32_t v : c.ajout)
      {
        ASSERT_TRUE(ens.Add(v));
        modele.insert(v);
        ASSERT_TRUE(ens.Contains(v));
        // std::distance walks the model value by value, so the filling phase is quadratic in n.
        ASSERT_EQ(ens.FindNodeRef(v).GetOrder(ens.Count()),
                  std::distance(modele.begin(), modele.find(v)) + 1);
      }
      ASSERT_TRUE(ens.VerifierStructure());
      // The expected content is the rising list, whatever the order of insertion.
      ASSERT_EQ(ens.GetItems(), croissant);
      for (std::uint32_t v : c.retrait)
      {
        ASSERT_TRUE(ens.Remove(v));
        ASSERT_FALSE(ens.Contains(v));
      }
      EXPECT_EQ(ens.Count(), 0);
      // An emptied set keeps a root, which is a leaf again.
      EXPECT_TRUE(ens.Racine()->isLeaf());
      EXPECT_TRUE(ens.VerifierStructure());
    }
}

TEST(BTreeSet, PartageEtEmpruntDesFeuillesDeDegre32)
{
  BTreeSet ens(32);
  // A leaf of degree 32 holds up to 2 * 32 - 1 = 63 keys, so this one is exactly full.
  for (std::uint32_t v = 1; v <= 63; ++v) ens.Add(v);
  EXPECT_TRUE(ens.Racine()->isLeaf());
  ens.Add(64);  // 64 keys: the leaf splits in two of 32
  ASSERT_FALSE(ens.Racine()->isLeaf());
  EXPECT_EQ(ens.Racine()->keysCount, 1);
  EXPECT_EQ(ens.Racine()->children[0]->keysCount, 32);
  EXPECT_EQ(ens.Racine()->children[1]->keysCount, 32);
  // The separator is the first key of the right leaf: 1 to 32 are on the left, 33 to 64 on the
  // right.
  EXPECT_EQ(ens.Racine()->keys()[0], 33u);
  ens.Add(65);
  ens.Remove(1);
  ens.Remove(2);  // the left leaf falls to 30 and borrows from the right one (33 keys)
  EXPECT_EQ(ens.Racine()->children[0]->keysCount, 31);
  EXPECT_EQ(ens.Racine()->children[1]->keysCount, 32);
  // The left leaf took 33 from its neighbour, so the right one now starts at 34 and the separator
  // has to follow.
  EXPECT_EQ(ens.Racine()->keys()[0], 34u);
  // Removing 3 borrows 34 and leaves 31 keys on each side. Removing 4 leaves 30 beside a leaf at
  // its minimum of 31, which cannot lend. Together they make 61 keys, which fit in one leaf.
  ens.Remove(3);
  ens.Remove(4);  // both at 31 / 30: they merge into the root leaf
  EXPECT_TRUE(ens.Racine()->isLeaf());
  EXPECT_EQ(ens.Count(), 61);
  EXPECT_TRUE(ens.VerifierStructure());
}

TEST(BTreeSet, OrdresAuxBornes)
{
  BTreeSet vide;
  EXPECT_EQ(vide.FindNThElement(1), 0u);
  // In an empty set, order 1 is Count() + 1 and so the place after the end. Order 0 is no position
  // at all.
  EXPECT_TRUE(vide.FindNThElementNodeRef(1).IsMaxElem());
  EXPECT_FALSE(vide.FindNThElementNodeRef(0).IsValid());

  BTreeSet ens(3);
  // Fifty values, each ten times its order, so 25 must give 250 and 51 is the first order past the
  // end.
  for (std::uint32_t v = 10; v <= 500; v += 10) ens.Add(v);
  const struct
  {
    std::int32_t ordre;
    std::uint32_t valeur;
  } cas[] = {{0, 0}, {-3, 0}, {1, 10}, {25, 250}, {50, 500}, {51, 0}};
  for (const auto& c : cas) EXPECT_EQ(ens.FindNThElement(c.ordre), c.valeur) << c.ordre;
  LeafNodeRef apres = ens.FindNThElementNodeRef(51);
  EXPECT_TRUE(apres.IsMaxElem());
  EXPECT_FALSE(apres.found);
  EXPECT_EQ(apres.GetOrder(ens.Count()), 51);
  LeafNodeRef avant = ens.FindNThElementNodeRef(0);
  // Order 0 gives a reference that cannot be moved forward into the set.
  EXPECT_EQ(avant.index, -1);
  EXPECT_FALSE(avant.Next());
  // Every position's order is its place in GetItems plus one.
  LeafNodeRef r = ens.FindNThElementNodeRef(1);
  std::int32_t attendu = 1;
  do
  {
    EXPECT_EQ(r.GetOrder(ens.Count()), attendu++);
  } while (r.Next());
  EXPECT_EQ(attendu, 51);
}

// The place after the last value comes from the rightmost leaf the set keeps: it must
// follow splits, merges at the end, a clear and a rollback that restores a whole tree.
TEST(BTreeSet, PlaceApresLaDerniereValeur)
{
  // Reaches the end in two ways, by the kept leaf and by a search on the order, and wants the same
  // leaf and index.
  auto verifierFin = [](const BTreeSet& AEnsemble) {
    ASSERT_TRUE(AEnsemble.VerifierStructure());
    const LeafNodeRef fin = AEnsemble.FinRef();
    const LeafNodeRef parOrdre = AEnsemble.FindNThElementNodeRef(AEnsemble.Count() + 1);
    ASSERT_EQ(fin.node, parOrdre.node);
    ASSERT_EQ(fin.index, parOrdre.index);
    ASSERT_EQ(fin.GetOrder(AEnsemble.Count()), AEnsemble.Count() + 1);
    if (AEnsemble.Count() > 0)
    {
      // The last value must sit just before the end in the same leaf, so a non-empty set may not
      // end on an empty leaf.
      ASSERT_EQ(fin.node->keys()[fin.index - 1], AEnsemble.FindNThElement(AEnsemble.Count()));
    }
  };
  for (std::int32_t degre : {3, 4, 32})
  {
    SCOPED_TRACE("degre " + std::to_string(degre));
    // Appended at the kept place, the same values give the same set as Add.
    BTreeSet enFin(degre), parAdd(degre);
    for (std::uint32_t v = 1; v <= 2000; ++v)
    {
      // The values rise, so each one belongs at the end. The place is asked for again each time,
      // since the last insertion may have split the leaf.
      enFin.InsererA(enFin.FinRef(), enFin.Count() + 1, v * 2);
      parAdd.Add(v * 2);
      if (v % 97 == 0)
      {
        ASSERT_NO_FATAL_FAILURE(verifierFin(enFin));
      }
    }
    ASSERT_EQ(enFin.GetItems(), parAdd.GetItems());
    ASSERT_NO_FATAL_FAILURE(verifierFin(enFin));
    // Add above the last value inside a transaction (journaled at order Count + 1), undone.
    const auto avantAjouts = parAdd.GetItems();
    parAdd.InitTrans();
    // The set ends at 4000, so these 400 values all go after it.
    for (std::uint32_t v = 5000; v < 5400; ++v) ASSERT_TRUE(parAdd.Add(v));
    // Equal to the last value, not above it: Add must notice this at the end of the set too.
    EXPECT_FALSE(parAdd.Add(5399));
    ASSERT_NO_FATAL_FAILURE(verifierFin(parAdd));
    parAdd.Rollback();
    ASSERT_NO_FATAL_FAILURE(verifierFin(parAdd));
    ASSERT_EQ(parAdd.GetItems(), avantAjouts);
    // The last values removed one by one: the rightmost leaves merge or borrow.
    for (std::uint32_t v = 2000; v > 1200; --v)
    {
      // Takes away 4000 down to 2402, which leaves 2 to 2400.
      ASSERT_TRUE(enFin.Remove(v * 2));
      if (v % 13 == 0)
      {
        ASSERT_NO_FATAL_FAILURE(verifierFin(enFin));
      }
    }
    // Appends inside transactions, one level cleared, then both undone.
    const auto avant = enFin.GetItems();
    // The last value is now 2400, so appending from 3000 keeps the order.
    enFin.InitTrans();
    for (std::uint32_t v = 3000; v < 3300; ++v) enFin.InsererA(enFin.FinRef(), enFin.Count() + 1, v);
    ASSERT_NO_FATAL_FAILURE(verifierFin(enFin));
    enFin.InitTrans();
    enFin.Clear();
    ASSERT_NO_FATAL_FAILURE(verifierFin(enFin));
    // Builds a different tree inside the level that was cleared. The rollback has to drop it and
    // bring back the former one, with its own rightmost leaf.
    for (std::uint32_t v = 1; v <= 300; ++v) enFin.InsererA(enFin.FinRef(), enFin.Count() + 1, v);
    ASSERT_NO_FATAL_FAILURE(verifierFin(enFin));
    enFin.Rollback();
    ASSERT_NO_FATAL_FAILURE(verifierFin(enFin));
    // The outer level's appends are still there, since only the inner level was undone.
    EXPECT_EQ(enFin.FindNThElement(enFin.Count()), 3299u);
    enFin.Rollback();
    ASSERT_NO_FATAL_FAILURE(verifierFin(enFin));
    EXPECT_EQ(enFin.GetItems(), avant);
    // Emptied value by value down to a root leaf.
    for (std::uint32_t v : avant) ASSERT_TRUE(enFin.Remove(v));
    ASSERT_NO_FATAL_FAILURE(verifierFin(enFin));
    // In an empty set the end is also the first place, so the order is 1.
    enFin.InsererA(enFin.FinRef(), 1, 9);
    EXPECT_EQ(enFin.GetItems(), std::vector<std::uint32_t>{9});
  }
}

TEST(BTreeSet, ComparateurQuiConfondDesValeurs)
{
  // Values equal by tens: one per ten at most, in descending order of tens.
  BTreeSet ens(3, [](std::uint32_t A, std::uint32_t B) {
    // Only the tens count: 15 and 12 both become 1 and are the same value here. Comparing 15 with
    // 31 gives 1, which puts 15 after 31.
    const std::uint32_t a = A / 10, b = B / 10;
    return static_cast<std::int32_t>((b > a) - (b < a));
  });
  EXPECT_TRUE(ens.Add(15));
  EXPECT_FALSE(ens.Add(12));
  EXPECT_TRUE(ens.Add(31));
  EXPECT_TRUE(ens.Add(2));
  EXPECT_TRUE(ens.Contains(17));
  EXPECT_EQ(ens.GetItems(), (std::vector<std::uint32_t>{31, 15, 2}));
  // 19 is equal to 15 for this order, so the stored 15 goes. Earlier, Add(12) was refused and 15
  // kept.
  EXPECT_TRUE(ens.Remove(19));
  EXPECT_EQ(ens.GetItems(), (std::vector<std::uint32_t>{31, 2}));
}

TEST(BTreeSet, ClearDansUneTransactionPuisRollback)
{
  // The outer rollback must return to the initial content whether the inner level was undone or
  // committed into it.
  for (bool commitInterne : {false, true})
  {
    SCOPED_TRACE(commitInterne ? "avec commit interne" : "sans");
    BTreeSet ens(3);
    // Multiples of 3 up to 600: 30 is present and 31 and 1000 are not, so the calls below all
    // change something.
    for (std::uint32_t v = 1; v <= 200; ++v) ens.Add(v * 3);
    const auto initial = ens.GetItems();
    ens.InitTrans();
    ens.Remove(30);
    ens.Add(31);
    ens.InitTrans();
    ens.Add(1000);
    ens.Clear();
    EXPECT_TRUE(ens.Journal()->NiveauAvecBackup());
    ens.Add(5);
    ens.Clear();  // the level keeps its first backup, the second tree is released
    EXPECT_EQ(ens.Journal()->NbBackups(), 1);
    ens.Add(7);
    // After a commit, the outer level takes over the inner one's backup and its earlier Add(1000);
    // both are needed to get back to the start.
    if (commitInterne)
      ens.Commit();
    else
    {
      ens.Rollback();
      auto apres = initial;
      // Only the outer level's two changes remain, 30 removed and 31 added. upper_bound finds
      // where 31 goes in the sorted list.
      apres.erase(std::find(apres.begin(), apres.end(), 30u));
      apres.insert(std::upper_bound(apres.begin(), apres.end(), 31u), 31u);
      EXPECT_EQ(ens.GetItems(), apres);
    }
    ens.Rollback();
    EXPECT_EQ(ens.GetItems(), initial);
    EXPECT_EQ(ens.Journal(), nullptr);
    EXPECT_TRUE(ens.VerifierStructure());
  }
}
}  // namespace
