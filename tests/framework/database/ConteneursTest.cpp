/*
 * Pins down the containers and helpers of the database layer: lists that track whether they are
 * sorted and share storage until written, sorted sets, a hash set, string-to-object maps, bit sets
 * and a stable merge sort. Where input is random, the result is compared with the standard
 * library's answer on the same data. Seeds from GraineTest are added to the failure trace so that
 * a failing run can be replayed. Process-wide settings, such as a comparer or the log writer, need
 * care because they outlast a test.
 */
#include <gtest/gtest.h>

#include <syslog.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "framework/database/AssociationStringObject.h"
#include "framework/database/LongSet.h"
#include "framework/database/MergeSort.h"
#include "framework/database/OutilsBase.h"
#include "framework/database/TypeListe.h"
#include "platform/core/JournalSysteme.h"
#include "tests/framework/database/Graine.h"

namespace
{
TEST(TypeListe, TriSuiviEtRechercheDichotomique)
{
  TypeListe<std::uint32_t> l{1, 2, 2, 3};
  EXPECT_FALSE(l.Unsorted());
  // A 1 after the 3 breaks the ascending order; the equal neighbours before it did not.
  l.Append(1);
  EXPECT_TRUE(l.Unsorted());
  TypeListe<std::uint32_t> triee{1, 2, 2, 2, 3, 4, 5, 6};
  // The value 2 fills positions 1 to 3: IndexOf gives the first and LastIndexOf the last.
  EXPECT_EQ(triee.IndexOf(2), 1);
  // A missing value gives the complement of its insertion position. All eight elements are below
  // 7, hence ~8, which is negative and cannot be taken for an index.
  EXPECT_EQ(triee.IndexOf(7), ~8);
  EXPECT_EQ(triee.LastIndexOf(2), 3);
  EXPECT_TRUE(triee.Contains(6));
  // Unsigned order: 2^31 sorts after 5.
  TypeListe<std::uint32_t> grands{5, 0x80000000u};
  EXPECT_FALSE(grands.Unsorted());
  TypeListe<std::int32_t> signes{5, -1};
  EXPECT_TRUE(signes.Unsorted());
}

TEST(TypeListe, PositionsHorsListe)
{
  TypeListe<std::int32_t> l{10, 20, 30};
  // Negative positions count from the end, so a list of three accepts -3 to 2.
  EXPECT_EQ(l.GetValue(-1), 30);
  EXPECT_EQ(l.GetValue(-3), 10);
  for (std::int32_t n : {3, -4, 100}) EXPECT_THROW(l.GetValue(n), ERangeError) << n;
  EXPECT_THROW(l.Delete(3), ERangeError);
  EXPECT_EQ(l.Delete(-1), 30);
  EXPECT_THROW(l.Grow(-1), EArgumentException);
  // The list is down to 10 and 20, so 99 would be inserted at position 2.
  EXPECT_EQ(l.RemoveOnce(99), ~2);
}

TEST(TypeListe, CopieSurEcriture)
{
  TypeListe<std::string> a{"x", "y"};
  TypeListe<std::string> b = a;
  EXPECT_TRUE(a.Partage());
  // The first write gives b its own array; until then both lists shared one.
  b.Append("z");
  EXPECT_EQ(a.Items(), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(b.Items(), (std::vector<std::string>{"x", "y", "z"}));
  TypeListe<std::string> c = a;
  c.Delete(0);
  EXPECT_EQ(a.Items(), (std::vector<std::string>{"x", "y"}));
  // A cleared copy that trims its array leaves the other's elements alone.
  TypeListe<std::string> d = a;
  d.Clear();
  EXPECT_TRUE(d._ItemsByRef().empty());
  EXPECT_EQ(a.Items(), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(a._ItemsByRef().size(), 2u);
}

TEST(TypeListe, ClearGardeLaCapacite)
{
  TypeListe<std::uint32_t> l;
  for (std::uint32_t i = 0; i < 9; ++i) l.Append(i);
  EXPECT_EQ(l.Capacite(), 12);  // 8, then 8 + 4
  // Kept to prove that the array is reused after Clear and not allocated again.
  const std::uint32_t* avant = l.begin();
  l.Clear();
  l.Append(5);
  EXPECT_EQ(l.begin(), avant);
  EXPECT_EQ(l.Capacite(), 12);
  EXPECT_FALSE(l.Unsorted());
}

struct TCleTest
{
  int V;
  bool operator<(const TCleTest& B) const { return V < B.V; }
  bool operator>(const TCleTest& B) const { return V > B.V; }
};

TEST(TypeListe, ComparateurRemplaceUneSeuleFois)
{
  // One replacement per type for the life of the process: a repeated run of the case
  // (--gtest_repeat) finds it made by the first.
  static bool remplace = false;
  // std::exchange sets the flag and returns its old value, so the replacement is made on the first
  // run alone. For keys 3 and 2 the comparer gives 0 - 1 = -1, which places 3 first.
  if (!std::exchange(remplace, true))
    TypeListe<TCleTest>::ReassignComparator([](const TCleTest& A, const TCleTest& B) { return (B.V > A.V) - (B.V < A.V); });
  // The replacement is refused whatever the argument, even an empty comparer.
  EXPECT_THROW(TypeListe<TCleTest>::ReassignComparator({}), ENotSupportedException);
  TypeListe<TCleTest> l{{3}, {2}, {1}};
  EXPECT_FALSE(l.Unsorted());  // descending under the new comparer
  // Strings: installed at start-up, so the first caller is already the second.
  EXPECT_THROW(TypeListe<std::string>::ReassignComparator({}), ENotSupportedException);
}

TEST(TypeEnsemble, AffectationParInsertionOuParTri)
{
  const std::uint64_t graine = GraineTest();
  SCOPED_TRACE(TexteGraine(graine));
  std::mt19937_64 alea(graine);
  EXPECT_EQ(TypeEnsemble<std::uint32_t>::SeuilAffectation(), 60);
  EXPECT_EQ(TypeEnsemble<std::string>::SeuilAffectation(), 3000);
  // Sizes just below, at and just above the threshold of 60 reach both ways of assigning.
  for (std::size_t n : {0u, 1u, 59u, 60u, 61u, 500u})
  {
    std::vector<std::uint32_t> v(n);
    // At most 100 distinct values, so 500 draws must contain duplicates. The high bit on some of
    // them checks unsigned order.
    for (auto& x : v) x = static_cast<std::uint32_t>(alea() % 50) + (alea() % 2 ? 0x80000000u : 0u);
    TypeEnsemble<std::uint32_t> e;
    e.Assign(v);
    std::vector<std::uint32_t> attendu = v;
    std::sort(attendu.begin(), attendu.end());
    attendu.erase(std::unique(attendu.begin(), attendu.end()), attendu.end());
    EXPECT_EQ(std::vector<std::uint32_t>(e.begin(), e.end()), attendu) << n;
  }
  TypeEnsemble<std::uint32_t> e;
  EXPECT_TRUE(e.Add(5));
  EXPECT_TRUE(e.Add(1));
  // False reports a value already present; the set is unchanged.
  EXPECT_FALSE(e.Add(5));
  TypeEnsemble<std::uint32_t> copie = e;
  EXPECT_TRUE(copie.Add(3));
  EXPECT_EQ(std::vector<std::uint32_t>(e.begin(), e.end()), (std::vector<std::uint32_t>{1, 5}));
  // The copy holds 1, 3 and 5, so -1 is its last element and position 3 lies outside.
  EXPECT_EQ(copie.GetValue(-1), 5u);
  EXPECT_THROW(copie.GetValue(3), ERangeError);
}

TEST(THashSet, MilleValeursCapacite2048)
{
  std::vector<std::uint32_t> v;
  for (std::uint32_t i = 0; i < 1000; ++i) v.push_back(i * 7919u + 3);
  THashSet<std::uint32_t> h(v);
  // The constructor goes beyond the next power of two for 1000 values, which would be 1024.
  // SetCapacite below rounds just to that.
  EXPECT_EQ(h.Capacite(), 2048);
  EXPECT_EQ(h.Count(), 1000);
  for (std::uint32_t x : v) ASSERT_TRUE(h.Contains(x)) << x;
  EXPECT_FALSE(h.Contains(4));
  // Refused because 999 places cannot hold the 1000 values present.
  EXPECT_THROW(h.SetCapacite(999), EArgumentOutOfRangeException);
  h.SetCapacite(1000);  // rounded up to 1024; every value still found
  EXPECT_EQ(h.Capacite(), 1024);
  for (std::uint32_t x : v) ASSERT_TRUE(h.Contains(x)) << x;
  h.Clear();
  // 3 is the value produced for i = 0, so it was present before the Clear.
  EXPECT_FALSE(h.Contains(3));
  THashSet<std::uint32_t> vide;
  // A set never filled must not mistake an untouched slot for a stored 0.
  EXPECT_FALSE(vide.Contains(0));
}

// Counts its own destructions.
class TObjetCompte : public TObject
{
  KV_CLASSE(TObjetCompte, TObject)
  static inline int FDetruits = 0;
  ~TObjetCompte() override { ++FDetruits; }
};
KV_CLASSE_IMPL(TObjetCompte)

TEST(AssociationStringObject, ValeursPossedeesLibereesUneFois)
{
  TObjetCompte::FDetruits = 0;
  // Ownership must behave the same with and without the index on values.
  for (bool indexValeurs : {false, true})
  {
    TObjetCompte::FDetruits = 0;
    // The first argument makes the map own its objects. The map itself is a raw pointer, released
    // by Detruire below.
    auto* m = Nouveau<TAssociationStringObject>(true, indexValeurs);
    auto* a = new TObjetCompte;
    auto* b = new TObjetCompte;
    m->Affecter("b", b);
    m->Affecter("a", a);
    m->Affecter("c", new TObjetCompte);
    EXPECT_EQ(m->Valeur("a"), a);
    EXPECT_EQ(m->Valeur("z"), nullptr);
    m->Affecter("a", nullptr);  // removal frees the object
    EXPECT_EQ(TObjetCompte::FDetruits, 1);
    m->Affecter("b", new TObjetCompte);  // replacement frees the old one
    EXPECT_EQ(TObjetCompte::FDetruits, 2);
    m->Affecter("d", new TObjetCompte);  // reuses a's entry
    EXPECT_EQ(m->NombreCles(), 3);
    std::vector<std::string> cles;
    std::string c;
    for (bool ok = m->PremiereCle(c); ok; ok = m->CleSuivante(c)) cles.push_back(c);
    // Following the entries would give b, d, c, since d took the place of a. The walk has to
    // return the keys in order instead.
    EXPECT_EQ(cles, (std::vector<std::string>{"b", "c", "d"}));
    m->Detruire();
    // Five objects were created: two went earlier, and destroying the map frees the remaining
    // three exactly once.
    EXPECT_EQ(TObjetCompte::FDetruits, 5) << indexValeurs;
  }
}

TEST(AssociationStringObject, PlusieursValeursParCleEtIndexDesValeurs)
{
  // Not owning: the test keeps the objects.
  TObjetCompte x, y;
  TPossede<TAssociationStringObject_BASE> m(Nouveau<TAssociationStringObject_BASE>(false, false, false, true, nullptr));
  m->Affecter("k", &y);
  m->Affecter("k", &x);
  m->Affecter("j", &x);
  // Two values under k and one under j.
  EXPECT_EQ(m->NombreAssociations(), 3);
  EXPECT_EQ(m->NombreCles(), 2);
  std::vector<void*> valeurs;
  void* v;
  for (bool ok = m->PremiereValeur(v); ok; ok = m->ValeurSuivante(v)) valeurs.push_back(v);
  // x is stored under two keys but is walked once.
  EXPECT_EQ(valeurs.size(), 2u);
  // With several values per key, a null removes one association of k, not both: three become two.
  m->Affecter("k", nullptr);
  EXPECT_EQ(m->NombreAssociations(), 2);
}

TEST(MethodesBitSet, BitsEtMots)
{
  TBitSetDynArray e;
  // 65535 is bit 31 of word 2047, so the array grows to 2048 words and that word becomes
  // 0x80000000.
  TMethodesBitSet::IncludeBit(65535, e);
  ASSERT_EQ(e.size(), 2048u);
  EXPECT_EQ(e[2047], 0x80000000u);
  TMethodesBitSet::IncludeBit(33, e);
  // 33 = 32 + 1, so bit 1 of word 1 is set, which is the value 2.
  EXPECT_EQ(e[1], 2u);
  EXPECT_TRUE(TMethodesBitSet::BitIsIncluded(33, e));
  TMethodesBitSet::ExcludeBit(33, e);
  EXPECT_FALSE(TMethodesBitSet::BitIsIncluded(33, e));
  // A bit beyond the end of the array counts as absent; nothing is read or enlarged.
  EXPECT_FALSE(TMethodesBitSet::BitIsIncluded(5, TBitSetDynArray{}));
  const std::uint32_t bits = 0x80000005u;
  EXPECT_EQ(TMethodesBitSet::BitSetEnCardinal(TMethodesBitSet::CardinalEnBitSet<std::uint32_t>(bits)), bits);
}

TEST(OutilsBase, SuffixeDoublon)
{
  // The suffix goes before the last dot: in "a.b.c" that is the one before c. Without a dot it
  // goes at the end, and for ".cache" the dot is the first character, so the suffix leads.
  const struct
  {
    const char* avant;
    const char* apres;
  } cas[] = {{"a.b.c", "a.b_dupl.c"}, {"nom.ext", "nom_dupl.ext"}, {"nom", "nom_dupl"}, {"", "_dupl"}, {".cache", "_dupl.cache"}};
  for (const auto& c : cas)
  {
    std::string n = c.avant;
    AjouterSuffixeDoublon(n);
    EXPECT_EQ(n, c.apres) << c.avant;
  }
}

TEST(OutilsBase, TraceDebogueurAuNiveauDebug)
{
  std::vector<std::pair<int, std::string>> lignes;
  // The writer serves the whole process and captures a local vector by reference.
  DefinirEcrivainJournalSysteme([&](const std::string&, int APriorite, const std::string& AMessage) {
    lignes.emplace_back(APriorite, AMessage);
  });
  TracerDebogueur("article %d : %s", {12, "ok"});
  // Must be reset before the vector goes out of scope, or a later log line would write into a dead
  // object.
  DefinirEcrivainJournalSysteme(nullptr);
  // Fatal on failure, because the next line reads the first element.
  ASSERT_EQ(lignes.size(), 1u);
  EXPECT_EQ(lignes[0], (std::pair<int, std::string>{LOG_DEBUG, "article 12 : ok"}));
}

// ---------------------------------------------------------------------------

struct TEnreg
{
  std::int32_t Cle;
  std::int32_t Rang;  // original position, to check stability
  // Compares Rang as well as Cle, so two records with equal keys in swapped order count as a
  // difference.
  bool operator==(const TEnreg&) const = default;
};

TEST(MergeSort, IdentiqueAuTriStable)
{
  const std::uint64_t graine = GraineTest();
  SCOPED_TRACE(TexteGraine(graine));
  std::mt19937_64 alea(graine);
  // Looks at the key alone, so ties are left for the sort to keep in order. Comparing instead of
  // subtracting avoids overflow.
  auto cmp = [](const TEnreg& A, const TEnreg& B) { return (A.Cle > B.Cle) - (A.Cle < B.Cle); };
  std::vector<std::int32_t> tailles;
  for (std::int32_t n = 0; n <= 70; ++n) tailles.push_back(n);
  // Beyond the small sizes, mostly values around powers of two.
  for (std::int32_t n : {31, 32, 33, 63, 64, 65, 127, 128, 255, 256, 257, 511, 600, 1000, 1023, 1024, 1500, 2000})
    tailles.push_back(n);
  const char* formes[] = {"aleatoire", "runs", "inverse", "peu_de_cles"};
  for (std::int32_t n : tailles)
    for (const char* forme : formes)
    {
      std::vector<TEnreg> v(static_cast<std::size_t>(n));
      const std::string f = forme;
      std::int32_t run = 0, cle = 0;
      for (std::int32_t i = 0; i < n; ++i)
      {
        std::int32_t k;
        // The descending shape divides by 3 to get equal neighbours: for n = 7 the keys are 2, 2,
        // 1, 1, 1, 0, 0.
        if (f == "aleatoire")
          k = static_cast<std::int32_t>(alea() % 1000);
        else if (f == "peu_de_cles")
          k = static_cast<std::int32_t>(alea() % 4);
        else if (f == "inverse")
          k = (n - i) / 3;  // descending with equal neighbours
        else
        {
          if (run == 0)
          {
            // Starts a run of 1 to 200 elements at a new key, which may be lower than where the
            // last run ended.
            run = 1 + static_cast<std::int32_t>(alea() % 200);
            cle = static_cast<std::int32_t>(alea() % 500);
          }
          --run;
          // About one time in eight the key is used without moving on, so it appears again: 10,
          // 11, 11, 12.
          k = (alea() % 8 == 0) ? cle : cle++;  // ascending runs with repeated keys
        }
        v[static_cast<std::size_t>(i)] = {k, i};
      }
      std::vector<TEnreg> attendu = v;
      // The standard stable sort on a copy gives the reference order, ties included.
      std::stable_sort(attendu.begin(), attendu.end(), [](const TEnreg& A, const TEnreg& B) { return A.Cle < B.Cle; });
      TMergeSort<TEnreg>::Sort(v, cmp);
      ASSERT_EQ(v, attendu) << n << " " << forme;
    }
  // A sub-range only.
  std::vector<TEnreg> v{{5, 0}, {4, 1}, {3, 2}, {2, 3}, {1, 4}};
  // The upper bound is excluded: positions 1 to 3 are sorted, while 5 stays first and 1 stays
  // last.
  TMergeSort<TEnreg>::SortRange(v, 1, 4, cmp);
  EXPECT_EQ(v, (std::vector<TEnreg>{{5, 0}, {2, 3}, {3, 2}, {4, 1}, {1, 4}}));
}

TEST(MergeSort, BornesEtContratDuComparateur)
{
  std::vector<int> v{3, 1, 2};
  auto cmp = [](int A, int B) { return (A > B) - (A < B); };
  // One row per bound check: bounds reversed, start negative, end past the three elements.
  const struct
  {
    std::int32_t lo, hi;
    const char* message;
  } cas[] = {{2, 1, "fromIndex > toIndex"}, {-1, 2, "fromIndex < 0"}, {0, 4, "toIndex > arrayLen"}};
  for (const auto& c : cas)
  {
    try
    {
      TMergeSort<int>::SortRange(v, c.lo, c.hi, cmp);
      ADD_FAILURE() << c.message;
    }
    catch (const Exception& e)
    {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // A comparer that answers at random breaks its contract; the merge notices.
  std::mt19937 alea(7);
  bool signale = false;
  // Random answers need not be detected in one sort, so up to 50 arrays are tried, stopping at the
  // first report.
  for (int essai = 0; essai < 50 && !signale; ++essai)
  {
    std::vector<int> w(5000);
    for (auto& x : w) x = static_cast<int>(alea() % 100);
    try
    {
      // Answers -1, 0 or 1 without looking at the values, so two calls on the same pair can
      // disagree.
      TMergeSort<int>::Sort(w, [&](int, int) { return static_cast<int>(alea() % 3) - 1; });
    }
    catch (const Exception& e)
    {
      EXPECT_EQ(e.Message(), "Comparison method violates its general contract!");
      signale = true;
    }
  }
  EXPECT_TRUE(signale);
}
}  // namespace
