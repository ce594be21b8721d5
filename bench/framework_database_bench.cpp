// The in-memory table structures beside the standard library, measured in the same run.
//   build/bench/bench_framework_database --benchmark_counters_tabular=true
// Ratios to read: BTreeSet/* ÷ StdSet/* (insert, erase, find, walk) at 10^5 and 10^6;
// BTreeSet value-at-order and order-of-value ÷ Pbds/*; */Transaction ÷ */HorsTransaction
// (with the heap-allocation counter at 0 per change); MergeSort/* ÷ StableSort/*;
// Xi/* ÷ Std/* for the tables (adds with two indexes, lookups, ranges, walks, by number),
// XiTransaction/* ÷ XiModification, and the octets_par_article counters.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/mman.h>

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "framework/database/BTreeSet.h"
#include "framework/database/CollectionTransactionnelle.h"
#include "framework/database/MergeSort.h"
#include "framework/database/Xi.h"

// Counts heap allocations, to show that a journaled change allocates nothing once warm.
static std::atomic<long> GAllocations{0};
// Replaces the global operator new for the whole program, the standard containers and the
// benchmark library included. Blocks taken straight from malloc or aligned_alloc do not pass here
// and are not counted.
void* operator new(std::size_t ATaille)
{
  GAllocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would pass for a failure here; one byte is asked instead.
  if (void* p = std::malloc(ATaille ? ATaille : 1)) return p;
  throw std::bad_alloc();
}
// Both forms must release with free, since the operator new above takes its blocks from malloc.
void operator delete(void* AP) noexcept { std::free(AP); }
void operator delete(void* AP, std::size_t) noexcept { std::free(AP); }

namespace
{
using TArbrePbds = __gnu_pbds::tree<std::uint32_t, __gnu_pbds::null_type, std::less<std::uint32_t>, __gnu_pbds::rb_tree_tag,
                                    __gnu_pbds::tree_order_statistics_node_update>;

// The same seed gives the same values on every run, so both sides of a comparison work on
// identical data. The values are drawn from all 32 bits and may repeat: among 10^6 draws about a
// hundred duplicates are expected, so a set's count can be a little under N.
std::vector<std::uint32_t> Valeurs(std::int64_t N, std::uint64_t AGraine = 42)
{
  std::vector<std::uint32_t> v(static_cast<std::size_t>(N));
  std::mt19937 alea(static_cast<std::uint32_t>(AGraine));
  for (auto& x : v) x = alea();
  return v;
}

void BM_BTreeSet_Insert(benchmark::State& s)
{
  const auto v = Valeurs(s.range(0));
  for (auto _ : s)
  {
    // The set is built and destroyed inside the loop body, so its destruction is timed too, as it
    // is for std::set below.
    BTreeSet t(32);
    for (auto x : v) t.Add(x);
    benchmark::DoNotOptimize(t.Count());
  }
  s.SetItemsProcessed(s.iterations() * s.range(0));
}
void BM_StdSet_Insert(benchmark::State& s)
{
  const auto v = Valeurs(s.range(0));
  for (auto _ : s)
  {
    std::set<std::uint32_t> t;
    for (auto x : v) t.insert(x);
    benchmark::DoNotOptimize(t.size());
  }
  s.SetItemsProcessed(s.iterations() * s.range(0));
}

// The refill is kept out of the timing; the values are then removed in the order they were added.
// A value drawn twice is already gone when its second removal comes.
void BM_BTreeSet_Erase(benchmark::State& s)
{
  const auto v = Valeurs(s.range(0));
  for (auto _ : s)
  {
    s.PauseTiming();
    BTreeSet t(32);
    for (auto x : v) t.Add(x);
    s.ResumeTiming();
    for (auto x : v) t.Remove(x);
  }
  s.SetItemsProcessed(s.iterations() * s.range(0));
}
void BM_StdSet_Erase(benchmark::State& s)
{
  const auto v = Valeurs(s.range(0));
  for (auto _ : s)
  {
    s.PauseTiming();
    // Built from the range rather than value by value; this is untimed, so the difference does not
    // show in the result.
    std::set<std::uint32_t> t(v.begin(), v.end());
    s.ResumeTiming();
    for (auto x : v) t.erase(x);
  }
  s.SetItemsProcessed(s.iterations() * s.range(0));
}

void BM_BTreeSet_Find(benchmark::State& s)
{
  const auto v = Valeurs(s.range(0));
  // A second seed gives the probes that are mostly absent: with 10^6 values among 2^32, a random
  // probe hits about once in 4,300.
  const auto q = Valeurs(s.range(0), 7);
  BTreeSet t(32);
  for (auto x : v) t.Add(x);
  std::size_t i = 0;
  for (auto _ : s)
  {
    // Hits and misses alternate: i = 0 looks for q[0], likely absent, and i = 1 for v[1], present.
    benchmark::DoNotOptimize(t.Contains(i & 1 ? v[i % v.size()] : q[i % q.size()]));
    ++i;
  }
  s.SetItemsProcessed(s.iterations());
}
void BM_StdSet_Find(benchmark::State& s)
{
  const auto v = Valeurs(s.range(0));
  const auto q = Valeurs(s.range(0), 7);
  std::set<std::uint32_t> t(v.begin(), v.end());
  std::size_t i = 0;
  for (auto _ : s)
  {
    benchmark::DoNotOptimize(t.count(i & 1 ? v[i % v.size()] : q[i % q.size()]));
    ++i;
  }
  s.SetItemsProcessed(s.iterations());
}

void BM_BTreeSet_Walk(benchmark::State& s)
{
  const auto v = Valeurs(s.range(0));
  BTreeSet t(32);
  for (auto x : v) t.Add(x);
  for (auto _ : s)
  {
    std::uint64_t somme = 0;
    // Orders start at 1, so this is the smallest value. The loop reads before it advances, which
    // needs a set with at least one value; Next returns false after the last one.
    LeafNodeRef r = t.FindNThElementNodeRef(1);
    do
      somme += r.Value();
    while (r.Next());
    benchmark::DoNotOptimize(somme);
  }
  // The set's own count, not the size asked for, because duplicate draws are stored once.
  s.SetItemsProcessed(s.iterations() * t.Count());
}
void BM_StdSet_Walk(benchmark::State& s)
{
  const auto v = Valeurs(s.range(0));
  std::set<std::uint32_t> t(v.begin(), v.end());
  for (auto _ : s)
  {
    std::uint64_t somme = 0;
    for (auto x : t) somme += x;
    benchmark::DoNotOptimize(somme);
  }
  s.SetItemsProcessed(s.iterations() * static_cast<std::int64_t>(t.size()));
}

void BM_BTreeSet_ValeurAOrdre(benchmark::State& s)
{
  const auto v = Valeurs(s.range(0));
  BTreeSet t(32);
  for (auto x : v) t.Add(x);
  std::mt19937 alea(3);
  // Orders run from 1 to Count here, hence the 1 +, while find_by_order below starts at 0. Both
  // benches use seed 3, so they ask for the same ranks, and both pay for the random draw inside
  // the timing.
  for (auto _ : s) benchmark::DoNotOptimize(t.FindNThElement(1 + static_cast<std::int32_t>(alea() % t.Count())));
  s.SetItemsProcessed(s.iterations());
}
void BM_Pbds_ValeurAOrdre(benchmark::State& s)
{
  const auto v = Valeurs(s.range(0));
  TArbrePbds t;
  for (auto x : v) t.insert(x);
  std::mt19937 alea(3);
  for (auto _ : s) benchmark::DoNotOptimize(*t.find_by_order(alea() % t.size()));
  s.SetItemsProcessed(s.iterations());
}
void BM_BTreeSet_OrdreDeValeur(benchmark::State& s)
{
  const auto v = Valeurs(s.range(0));
  BTreeSet t(32);
  for (auto x : v) t.Add(x);
  std::size_t i = 0;
  // Two steps are timed: finding the value's node, then working out its order from that reference.
  // Every value asked for is present.
  for (auto _ : s) benchmark::DoNotOptimize(t.FindNodeRef(v[i++ % v.size()]).GetOrder(t.Count()));
  s.SetItemsProcessed(s.iterations());
}
void BM_Pbds_OrdreDeValeur(benchmark::State& s)
{
  const auto v = Valeurs(s.range(0));
  TArbrePbds t;
  for (auto x : v) t.insert(x);
  std::size_t i = 0;
  for (auto _ : s) benchmark::DoNotOptimize(t.order_of_key(v[i++ % v.size()]));
  s.SetItemsProcessed(s.iterations());
}

// One change = remove a present value and add it back, inside or outside a transaction.
void ChangementsBTree(benchmark::State& s, bool ATransaction)
{
  // The size is fixed at 100,000, so the 200,000 warm-up changes below go over every value twice
  // before anything is measured.
  const auto v = Valeurs(100000);
  BTreeSet t(32);
  for (auto x : v) t.Add(x);
  if (ATransaction) t.InitTrans();
  std::size_t i = 0;
  // Warm-up: the journal's blocks are in place.
  for (int k = 0; k < 200000; ++k)
  {
    t.Remove(v[k % v.size()]);
    t.Add(v[k % v.size()]);
  }
  long allocations = 0;
  for (auto _ : s)
  {
    // True already at i = 0, so the journal filled by the warm-up is dropped before the first
    // measured change, then again every 65,536 changes. Each change puts back the value it
    // removed, so rolling back leaves the same contents.
    if (ATransaction && (i % 65536) == 0)
    {
      // Keep the journal from growing without end: a fresh level, warm blocks.
      s.PauseTiming();
      t.Rollback();
      t.InitTrans();
      s.ResumeTiming();
    }
    // The counter is read just around the change, so that allocations made by the rollback or by
    // the benchmark library stay out of the figure.
    const long avant = GAllocations.load(std::memory_order_relaxed);
    t.Remove(v[i % v.size()]);
    t.Add(v[i % v.size()]);
    allocations += GAllocations.load(std::memory_order_relaxed) - avant;
    ++i;
  }
  // Closes the level left open by the last InitTrans, before the set is destroyed.
  if (ATransaction) t.Rollback();
  s.counters["alloc/changement"] = static_cast<double>(allocations) / static_cast<double>(s.iterations());
  s.SetItemsProcessed(s.iterations());
}
void BM_BTreeSet_ChangementHorsTransaction(benchmark::State& s) { ChangementsBTree(s, false); }
void BM_BTreeSet_ChangementTransaction(benchmark::State& s) { ChangementsBTree(s, true); }

void ChangementsEnsemble(benchmark::State& s, bool ATransaction)
{
  TEnsemble_Transactionnel e;
  // The even numbers from 0 to 19,998.
  for (std::uint32_t x = 0; x < 10000; ++x) e.Add(x * 2);
  if (ATransaction) e.InitTrans();
  std::size_t i = 0;
  long allocations = 0;
  for (auto _ : s)
  {
    // The journal is cut every 65,536 changes as for the tree. There is no separate warm-up here,
    // so what the first changes allocate is spread over the average.
    if (ATransaction && (i % 65536) == 0)
    {
      s.PauseTiming();
      e.Rollback();
      e.InitTrans();
      s.ResumeTiming();
    }
    // 7919 shares no factor with 10,000, so the steps visit all the values before one comes back:
    // i = 1 gives 15,838 and i = 2 gives 11,676. The value is always present, since each change
    // adds it back.
    const std::uint32_t x = static_cast<std::uint32_t>((i * 7919) % 10000) * 2;
    const long avant = GAllocations.load(std::memory_order_relaxed);
    e.Remove(x);
    e.Add(x);
    allocations += GAllocations.load(std::memory_order_relaxed) - avant;
    ++i;
  }
  if (ATransaction) e.Rollback();
  s.counters["alloc/changement"] = static_cast<double>(allocations) / static_cast<double>(s.iterations());
  s.SetItemsProcessed(s.iterations());
}
void BM_Ensemble_ChangementHorsTransaction(benchmark::State& s) { ChangementsEnsemble(s, false); }
void BM_Ensemble_ChangementTransaction(benchmark::State& s) { ChangementsEnsemble(s, true); }

// Both sorts compare Cle alone; Numero is the place of the record before any sorting and is only
// carried along.
struct TEnreg
{
  std::uint32_t Cle;
  std::uint32_t Numero;
};

std::vector<TEnreg> Enregistrements(std::int64_t N, bool ARuns)
{
  std::vector<TEnreg> v(static_cast<std::size_t>(N));
  std::mt19937 alea(11);
  // Keys are below 100,000, so with 10^6 records each key comes about ten times and the sorts meet
  // many equal keys.
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = {static_cast<std::uint32_t>(alea() % 100000), static_cast<std::uint32_t>(i)};
  // Four runs: for 100,000 records the step is 25,001, so they start at 0, 25,001, 50,002 and
  // 75,003, and the min cuts the last one at the end of the array.
  if (ARuns)
    // A few sorted runs, as a table re-sorted after some appends.
    for (std::size_t d = 0; d < v.size(); d += v.size() / 4 + 1)
      std::sort(v.begin() + d, v.begin() + std::min(v.size(), d + v.size() / 4 + 1),
                [](const TEnreg& A, const TEnreg& B) { return A.Cle < B.Cle; });
  return v;
}

void TriMerge(benchmark::State& s, bool ARuns)
{
  const auto base = Enregistrements(s.range(0), ARuns);
  for (auto _ : s)
  {
    s.PauseTiming();
    // Each iteration sorts a fresh copy made outside the timing; sorting v again would measure
    // input that is already in order.
    auto v = base;
    s.ResumeTiming();
    // Gives -1, 0 or 1: keys 3 and 5 give 0 - 1 = -1. Subtracting the keys would not do, as they
    // are unsigned and 3 - 5 would wrap to a large positive number.
    TMergeSort<TEnreg>::Sort(v, [](const TEnreg& A, const TEnreg& B) { return (A.Cle > B.Cle) - (A.Cle < B.Cle); });
    benchmark::DoNotOptimize(v.data());
  }
  s.SetItemsProcessed(s.iterations() * s.range(0));
}
void TriStable(benchmark::State& s, bool ARuns)
{
  const auto base = Enregistrements(s.range(0), ARuns);
  for (auto _ : s)
  {
    s.PauseTiming();
    auto v = base;
    s.ResumeTiming();
    std::stable_sort(v.begin(), v.end(), [](const TEnreg& A, const TEnreg& B) { return A.Cle < B.Cle; });
    benchmark::DoNotOptimize(v.data());
  }
  s.SetItemsProcessed(s.iterations() * s.range(0));
}
void BM_MergeSort_Aleatoire(benchmark::State& s) { TriMerge(s, false); }
void BM_StableSort_Aleatoire(benchmark::State& s) { TriStable(s, false); }
void BM_MergeSort_Runs(benchmark::State& s) { TriMerge(s, true); }
void BM_StableSort_Runs(benchmark::State& s) { TriStable(s, true); }
}  // namespace

// ---------------------------------------------------------------------------
// Tables: a 16-byte row with a unique key and a group (16 rows a group), in a TXi with
// a unique and a non-unique index, against std::map key → row + std::multimap group → key.

struct TRangee
{
  std::int32_t Cle = 0;
  std::int32_t Groupe = 0;
  std::int64_t Donnee = 0;
};

// Three-way comparison without subtracting the values, which could overflow for keys far apart.
// Both indexes of the table use it.
int Cmp(std::int32_t A, std::int32_t B) { return (A > B) - (A < B); }

// The keys 1 to N in a fixed shuffled order. For N = 100,000 there are 6,250 groups, and group 1
// holds the keys 1, 6,251, 12,501 and so on up to 93,751: 16 rows exactly. The max keeps the
// divisor at 1 or more when N is under 16.
std::vector<TRangee> Rangees(std::int64_t N)
{
  std::vector<std::int32_t> cles(static_cast<std::size_t>(N));
  std::iota(cles.begin(), cles.end(), 1);
  std::shuffle(cles.begin(), cles.end(), std::mt19937(7));
  const std::int32_t groupes = std::max<std::int32_t>(1, static_cast<std::int32_t>(N / 16));
  std::vector<TRangee> v(cles.size());
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = {cles[i], cles[i] % groupes, static_cast<std::int64_t>(i)};
  return v;
}

// Both indexes are created by the member initialisers, so they exist before the constructor adds
// the first row. Xi must stay declared above them. Unique and Groupe refer into this object's own
// Xi, so a copy of a TTable would still point to the indexes of the first one.
struct TTable
{
  TXi<TRangee> Xi;
  TIndexComparaison<TRangee>& Unique =
      Xi.CreerIndex(true, [](const TRangee& A, const TRangee& B, std::int32_t) { return Cmp(A.Cle, B.Cle); });
  TIndexComparaison<TRangee>& Groupe =
      Xi.CreerIndex(false, [](const TRangee& A, const TRangee& B, std::int32_t) { return Cmp(A.Groupe, B.Groupe); });
  explicit TTable(const std::vector<TRangee>& ARangees)
  {
    // Rows are numbered from 1 in the order they are added; the benches by number count on it, row
    // n being ARangees[n - 1].
    for (const auto& r : ARangees) Xi.Ajouter(r);
  }
};

struct TStd
{
  std::map<std::int32_t, TRangee> Lignes;
  // Holds the keys and not the rows, so reading a group's keys needs no second lookup in Lignes.
  std::multimap<std::int32_t, std::int32_t> Groupes;
  explicit TStd(const std::vector<TRangee>& ARangees)
  {
    for (const auto& r : ARangees)
    {
      Lignes.emplace(r.Cle, r);
      Groupes.emplace(r.Groupe, r.Cle);
    }
  }
};

// Keys in an order unrelated to the adds.
std::vector<std::int32_t> ClesAleatoires(const std::vector<TRangee>& ARangees)
{
  std::vector<std::int32_t> v;
  v.reserve(ARangees.size());
  for (const auto& r : ARangees) v.push_back(r.Cle);
  std::shuffle(v.begin(), v.end(), std::mt19937(11));
  return v;
}

// Destruction out of the timing on both sides.
void BM_Xi_Ajout(benchmark::State& s)
{
  const auto v = Rangees(s.range(0));
  for (auto _ : s)
  {
    // Held by pointer so that it can be destroyed while the timing is paused. The creation of the
    // two indexes is timed with the adds.
    auto t = std::make_unique<TTable>(v);
    benchmark::DoNotOptimize(t->Xi.NombreArticles());
    s.PauseTiming();
    t.reset();
    s.ResumeTiming();
  }
  s.SetItemsProcessed(s.iterations() * s.range(0));
}
void BM_Std_Ajout(benchmark::State& s)
{
  const auto v = Rangees(s.range(0));
  for (auto _ : s)
  {
    auto t = std::make_unique<TStd>(v);
    benchmark::DoNotOptimize(t->Lignes.size());
    s.PauseTiming();
    t.reset();
    s.ResumeTiming();
  }
  s.SetItemsProcessed(s.iterations() * s.range(0));
}

// Heap in use (small blocks and mapped ones).
std::size_t OctetsTas()
{
  // uordblks counts the bytes in use in malloc's arenas and hblkhd those of the blocks it mapped
  // on their own, so adding them counts nothing twice. Memory mapped without malloc would not be
  // seen.
  const auto m = mallinfo2();
  return m.uordblks + m.hblkhd;
}
void BM_Xi_Octets(benchmark::State& s)
{
  const auto v = Rangees(s.range(0));
  double octets = 0;
  for (auto _ : s)
  {
    const std::size_t avant = OctetsTas();
    auto t = std::make_unique<TTable>(v);
    // Read while the table is still alive. v was allocated before the first reading and so is left
    // out, while the table object itself is counted in.
    octets = static_cast<double>(OctetsTas() - avant) / static_cast<double>(v.size());
  }
  s.counters["octets_par_article"] = octets;
}
void BM_Std_Octets(benchmark::State& s)
{
  const auto v = Rangees(s.range(0));
  double octets = 0;
  for (auto _ : s)
  {
    const std::size_t avant = OctetsTas();
    auto t = std::make_unique<TStd>(v);
    octets = static_cast<double>(OctetsTas() - avant) / static_cast<double>(v.size());
  }
  s.counters["octets_par_article"] = octets;
}

void BM_Xi_ChercherUnique(benchmark::State& s)
{
  const auto v = Rangees(s.range(0));
  const TTable t(v);
  const auto cles = ClesAleatoires(v);
  // Only Cle is filled before each search, as the unique index's comparison reads no other field.
  TRangee sonde;
  // One iteration looks up all N keys, each of them present, hence the item count of N per
  // iteration; the std::map side does the same.
  for (auto _ : s)
    for (auto c : cles)
    {
      sonde.Cle = c;
      benchmark::DoNotOptimize(t.Unique.PremierNumeroPourCle(sonde, 0));
    }
  s.SetItemsProcessed(s.iterations() * s.range(0));
}
void BM_Std_Find(benchmark::State& s)
{
  const auto v = Rangees(s.range(0));
  const TStd t(v);
  const auto cles = ClesAleatoires(v);
  for (auto _ : s)
    for (auto c : cles) benchmark::DoNotOptimize(t.Lignes.find(c));
  s.SetItemsProcessed(s.iterations() * s.range(0));
}

// Every group once, in random order; each of its 16 keys read.
std::vector<std::int32_t> GroupesAleatoires(std::int64_t N)
{
  // Must give the same number of groups as Rangees, 6,250 for 100,000 rows, so that every group
  // looked for exists.
  std::vector<std::int32_t> g(static_cast<std::size_t>(std::max<std::int64_t>(1, N / 16)));
  std::iota(g.begin(), g.end(), 0);
  std::shuffle(g.begin(), g.end(), std::mt19937(13));
  return g;
}
void BM_Xi_PlageNonUnique(benchmark::State& s)
{
  const auto v = Rangees(s.range(0));
  TTable t(v);
  const auto groupes = GroupesAleatoires(s.range(0));
  TRangee sonde;
  for (auto _ : s)
    for (auto g : groupes)
    {
      sonde.Groupe = g;
      std::int64_t somme = 0;
      LeafNodeRef r;
      // Places r on the first row of the group in index order. Nothing marks the end of the group,
      // so each row is read and the walk stops at the first one of another group, or when Next
      // runs out after the last group. For N = 100,000, group 1 sums 16 keys to 750,016.
      if (t.Groupe.ChercherPremier(&sonde, 0, r))
      {
        do
        {
          const auto* l = t.Xi.Ligne(r.Value());
          if (l->Groupe != g) break;
          somme += l->Cle;
        } while (r.Next());
      }
      benchmark::DoNotOptimize(somme);
    }
  s.SetItemsProcessed(s.iterations() * s.range(0));
}
void BM_Std_EqualRange(benchmark::State& s)
{
  const auto v = Rangees(s.range(0));
  const TStd t(v);
  const auto groupes = GroupesAleatoires(s.range(0));
  for (auto _ : s)
    for (auto g : groupes)
    {
      std::int64_t somme = 0;
      // equal_range gives both ends at once, so no row has to be read to know where the group
      // stops, and the keys summed are in the nodes themselves.
      const auto [debut, fin] = t.Groupes.equal_range(g);
      for (auto i = debut; i != fin; ++i) somme += i->second;
      benchmark::DoNotOptimize(somme);
    }
  s.SetItemsProcessed(s.iterations() * s.range(0));
}

// The rows in key order, each one read.
void BM_Xi_Parcours(benchmark::State& s)
{
  const auto v = Rangees(s.range(0));
  TTable t(v);
  for (auto _ : s)
  {
    std::int64_t somme = 0;
    TIterateurIndexXi it;
    // The iterator starts before the first row: Suivant has to be called once before Numero, and
    // returns false at the end. Each step gives a row number, and the row is then fetched through
    // it; as the keys were added shuffled, these reads jump about the table.
    it.Initialiser(t.Unique);
    while (it.Suivant()) somme += t.Xi.Ligne(it.Numero())->Donnee;
    benchmark::DoNotOptimize(somme);
  }
  s.SetItemsProcessed(s.iterations() * s.range(0));
}
void BM_Std_Parcours(benchmark::State& s)
{
  const auto v = Rangees(s.range(0));
  const TStd t(v);
  for (auto _ : s)
  {
    std::int64_t somme = 0;
    for (const auto& [c, l] : t.Lignes) somme += l.Donnee;
    benchmark::DoNotOptimize(somme);
  }
  s.SetItemsProcessed(s.iterations() * s.range(0));
}

// Random numbers, each row read.
std::vector<std::uint32_t> NumerosAleatoires(std::int64_t N)
{
  std::vector<std::uint32_t> n(static_cast<std::size_t>(N));
  // From 1 to N, the numbers the table gave its rows; each is read once per pass.
  std::iota(n.begin(), n.end(), 1u);
  std::shuffle(n.begin(), n.end(), std::mt19937(17));
  return n;
}
void BM_Xi_ParNumero(benchmark::State& s)
{
  const auto v = Rangees(s.range(0));
  const TTable t(v);
  const auto numeros = NumerosAleatoires(s.range(0));
  for (auto _ : s)
  {
    std::int64_t somme = 0;
    // No test for null: nothing was deleted, so every number has its row.
    for (auto n : numeros) somme += t.Xi.Ligne(n)->Donnee;
    benchmark::DoNotOptimize(somme);
  }
  s.SetItemsProcessed(s.iterations() * s.range(0));
}
// The same after deleting one row in 64 spread over the table: reads past the first free
// number check the article's own number.
void BM_Xi_ParNumeroAvecLibres(benchmark::State& s)
{
  const auto v = Rangees(s.range(0));
  TTable t(v);
  // Deletes the rows 32, 96, 160 and so on: 1,563 of them for N = 100,000, the last being 100,000
  // itself. Ligne returns null for these numbers, which the loop below tests for.
  for (std::uint32_t n = 32; n <= static_cast<std::uint32_t>(s.range(0)); n += 64) t.Xi.SupprimerArticle(n);
  const auto numeros = NumerosAleatoires(s.range(0));
  for (auto _ : s)
  {
    std::int64_t somme = 0;
    for (auto n : numeros)
      if (const TRangee* l = t.Xi.Ligne(n)) somme += l->Donnee;
    benchmark::DoNotOptimize(somme);
  }
  // The deleted numbers are counted as well, since each of them costs a lookup.
  s.SetItemsProcessed(s.iterations() * s.range(0));
}
// The vector's rows on 4 KiB pages or on huge pages (as the table asks for its large
// blocks), said explicitly: otherwise a heap range that an earlier table's blocks marked
// for huge pages gives them to the vector too, and its time depends on the order of runs.
template <class T>
struct TAllocateurPages
{
  using value_type = T;
  bool Enormes = false;
  // There is no default constructor, so a vector using this allocator has to be told which kind of
  // page it gets.
  explicit TAllocateurPages(bool AEnormes) : Enormes(AEnormes) {}
  // Containers may convert the allocator to another element type; the choice of pages has to
  // follow it.
  template <class U>
  TAllocateurPages(const TAllocateurPages<U>& A) : Enormes(A.Enormes)
  {
  }
  T* allocate(std::size_t N)
  {
    // 2 MiB, the size of a huge page on x86-64: a block has to be aligned on it for the kernel to
    // back it with such pages.
    constexpr std::size_t page = std::size_t{2} << 20;
    // Rounds up to whole 2 MiB units, as aligned_alloc wants a multiple of the alignment, and so
    // that the advice covers no neighbour's memory. 100,000 rows of 16 bytes, 1,600,000 bytes,
    // take one unit; 10^6 rows take eight.
    const std::size_t t = (N * sizeof(T) + page - 1) & ~(page - 1);
    // The advice below is given before the vector writes its rows, so it can apply as the pages
    // are first touched. It is only advice: its result is not checked, and the kernel may still
    // use small pages.
    void* p = std::aligned_alloc(page, t);
    if (!p) throw std::bad_alloc();
    ::madvise(p, t, Enormes ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    return static_cast<T*>(p);
  }
  void deallocate(T* AP, std::size_t) { std::free(AP); }
  // Allocators of different kinds compare unequal, so a move assignment between two such vectors
  // copies the rows instead of taking over a block with the other kind of pages.
  bool operator==(const TAllocateurPages& A) const { return Enormes == A.Enormes; }
};
void VecteurIndice(benchmark::State& s, bool AEnormes)
{
  const auto r = Rangees(s.range(0));
  const std::vector<TRangee, TAllocateurPages<TRangee>> v(r.begin(), r.end(), TAllocateurPages<TRangee>(AEnormes));
  const auto numeros = NumerosAleatoires(s.range(0));
  for (auto _ : s)
  {
    std::int64_t somme = 0;
    // The table's numbers start at 1 and the vector's indices at 0.
    for (auto n : numeros) somme += v[n - 1].Donnee;
    benchmark::DoNotOptimize(somme);
  }
  s.SetItemsProcessed(s.iterations() * s.range(0));
}
void BM_Std_VecteurIndice(benchmark::State& s) { VecteurIndice(s, false); }
void BM_Std_VecteurIndicePagesEnormes(benchmark::State& s) { VecteurIndice(s, true); }

// One change of a non-key field and of both keys (the row moves in both indexes),
// outside a transaction and inside two nested levels, committed or rolled back.
enum TypeTransaction { ttAucune, ttCommit, ttRollback };
// Each iteration changes one row, taking the rows in random order and starting again after N. With
// ttAucune or ttCommit the changes stay, so a second pass brings the keys back; with ttRollback
// every iteration starts from the same table.
void ChangementTable(benchmark::State& s, TypeTransaction AType, bool ACles)
{
  const auto v = Rangees(s.range(0));
  TTable t(v);
  const auto numeros = NumerosAleatoires(s.range(0));
  const std::int32_t decalage = static_cast<std::int32_t>(s.range(0));
  std::size_t i = 0;
  for (auto _ : s)
  {
    const std::uint32_t n = numeros[i++ % numeros.size()];
    // A copy: the row in the table changes only through Modifier, which also has the indexes to
    // update.
    TRangee r = *t.Xi.Ligne(n);
    ++r.Donnee;
    if (ACles)
    {
      // Away from every key and back, so that the keys stay unique.
      r.Cle = r.Cle > decalage ? r.Cle - decalage : r.Cle + decalage;
      // Undoes itself when applied twice: group 3 becomes -4, then 3 again. The -1 makes group 0
      // move as well, which a plain change of sign would leave in place. For the key above with N
      // = 100,000, 5 becomes 100,005 and then 5, so moved keys stay clear of the initial ones.
      r.Groupe = -r.Groupe - 1;
    }
    if (AType != ttAucune)
    {
      // Two levels are opened, so two Commit or two Rollback calls must follow, the first closing
      // the inner level.
      t.Xi.InitTrans();
      t.Xi.InitTrans();
    }
    // SkipWithError does not leave the loop body, so the levels opened above are still closed
    // below before the loop stops.
    if (!t.Xi.Modifier(n, r)) s.SkipWithError("modification refusee");
    if (AType == ttCommit)
    {
      t.Xi.Commit();
      t.Xi.Commit();
    }
    else if (AType == ttRollback)
    {
      t.Xi.Rollback();
      t.Xi.Rollback();
    }
  }
}
void BM_XiModification_HorsCles(benchmark::State& s) { ChangementTable(s, ttAucune, false); }
void BM_XiTransactionCommit_HorsCles(benchmark::State& s) { ChangementTable(s, ttCommit, false); }
void BM_XiTransactionRollback_HorsCles(benchmark::State& s) { ChangementTable(s, ttRollback, false); }
void BM_XiModification_Cles(benchmark::State& s) { ChangementTable(s, ttAucune, true); }
void BM_XiTransactionCommit_Cles(benchmark::State& s) { ChangementTable(s, ttCommit, true); }
void BM_XiTransactionRollback_Cles(benchmark::State& s) { ChangementTable(s, ttRollback, true); }

// Text pasted after a BENCHMARK to chain its sizes and unit; the leading arrow is part of it.
#define TAILLES ->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_BTreeSet_Insert) TAILLES;
BENCHMARK(BM_StdSet_Insert) TAILLES;
BENCHMARK(BM_BTreeSet_Erase) TAILLES;
BENCHMARK(BM_StdSet_Erase) TAILLES;
BENCHMARK(BM_BTreeSet_Walk) TAILLES;
BENCHMARK(BM_StdSet_Walk) TAILLES;
BENCHMARK(BM_BTreeSet_Find)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_StdSet_Find)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_BTreeSet_ValeurAOrdre)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_Pbds_ValeurAOrdre)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_BTreeSet_OrdreDeValeur)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_Pbds_OrdreDeValeur)->Arg(100000)->Arg(1000000);
// These four take no size: their functions fix it, 100,000 values for the tree and 10,000 for the
// set.
BENCHMARK(BM_BTreeSet_ChangementHorsTransaction);
BENCHMARK(BM_BTreeSet_ChangementTransaction);
BENCHMARK(BM_Ensemble_ChangementHorsTransaction);
BENCHMARK(BM_Ensemble_ChangementTransaction);
BENCHMARK(BM_MergeSort_Aleatoire)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSort_Aleatoire)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeSort_Runs)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSort_Runs)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
// Leaves the unit out: an iteration that goes over the whole table is shown in milliseconds, while
// the single-row changes further down keep the default nanoseconds.
#define TAILLES_TABLE ->Arg(100000)->Arg(1000000)
BENCHMARK(BM_Xi_Ajout) TAILLES_TABLE->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Std_Ajout) TAILLES_TABLE->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xi_ChercherUnique) TAILLES_TABLE->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Std_Find) TAILLES_TABLE->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xi_PlageNonUnique) TAILLES_TABLE->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Std_EqualRange) TAILLES_TABLE->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xi_Parcours) TAILLES_TABLE->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Std_Parcours) TAILLES_TABLE->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xi_ParNumero) TAILLES_TABLE->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xi_ParNumeroAvecLibres) TAILLES_TABLE->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Std_VecteurIndice) TAILLES_TABLE->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Std_VecteurIndicePagesEnormes) TAILLES_TABLE->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XiModification_HorsCles) TAILLES_TABLE;
BENCHMARK(BM_XiTransactionCommit_HorsCles) TAILLES_TABLE;
BENCHMARK(BM_XiTransactionRollback_HorsCles) TAILLES_TABLE;
BENCHMARK(BM_XiModification_Cles) TAILLES_TABLE;
BENCHMARK(BM_XiTransactionCommit_Cles) TAILLES_TABLE;
BENCHMARK(BM_XiTransactionRollback_Cles) TAILLES_TABLE;
// One iteration is enough, as these two report a memory figure and not a time.
BENCHMARK(BM_Xi_Octets) TAILLES_TABLE->Iterations(1);
BENCHMARK(BM_Std_Octets) TAILLES_TABLE->Iterations(1);
BENCHMARK_MAIN();
