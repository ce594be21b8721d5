/*
 * Drives an association of unsigned 32-bit keys to unsigned 32-bit values in which one value,
 * chosen at construction, means "no entry". SetValeur adds, changes or removes an entry depending
 * on the value given, and GetValeur, ExisteCle, Count and the key walk read the result back.
 * TAssocEssai opens the slot numbers to the tests and records what reaches LibererValeur, so that
 * slot reuse and the release of values can be checked, with and without the reverse index from
 * values to keys.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "console/framework/AssociationCardinalCardinal.h"

namespace
{
// Sees the slots and counts the released values.
class TAssocEssai : public TAssociationCardinalCardinal_BASE
{
public:
  TAssocEssai(std::uint32_t ADefaut, bool ACleUnique, bool ALiberer, bool AInverse)
      : TAssociationCardinalCardinal_BASE(ADefaut, ACleUnique, ALiberer, AInverse)
  {
  }
  // Vider has to run here: once the base destructor runs, a virtual call no longer reaches this
  // class's LibererValeur, and Liberees is already destroyed.
  ~TAssocEssai() override { Vider(); }
  using TAssociationCardinalCardinal_BASE::SlotDe;
  using TAssociationCardinalCardinal_BASE::SlotsUtilises;
  // Kept in order of release. Tests clear it between phases, so an expected list covers one phase
  // only.
  std::vector<std::uint32_t> Liberees;

protected:
  void LibererValeur(std::uint32_t AValeur) override { Liberees.push_back(AValeur); }
};

// Walks the keys in the order the association gives them. PremiereCle must come first and returns
// false on an empty association, which leaves the result empty.
std::vector<std::uint32_t> Cles(TAssociationCardinalCardinal_BASE& A)
{
  std::vector<std::uint32_t> r;
  std::uint32_t k = 0;
  if (A.PremiereCle(k)) do
      r.push_back(k);
    while (A.CleSuivante(k));
  return r;
}
}  // namespace

TEST(AssociationCardinal, ValeurParDefautCommeAbsence)
{
  TPossede<TAssociationCardinalCardinal> a(Nouveau<TAssociationCardinalCardinal>(0u, false));
  EXPECT_EQ(a->GetValeur(7), 0u);
  EXPECT_FALSE(a->ExisteCle(7));
  a->SetValeur(7, 3);
  a->SetValeur(8, 4);
  EXPECT_EQ(a->GetValeur(7), 3u);
  EXPECT_TRUE(a->ExisteCle(7));
  // Storing the default value removes the key, so of the keys 7 and 8 only 8 is still counted.
  a->SetValeur(7, 0);
  EXPECT_FALSE(a->ExisteCle(7));
  EXPECT_EQ(a->Count(), 1);
  a->SetValeur(9, 0);  // absent: nothing
  EXPECT_EQ(a->Count(), 1);

  // Another default value: 0 is then an ordinary value.
  TPossede<TAssociationCardinalCardinal> b(Nouveau<TAssociationCardinalCardinal>(0xFFFFFFFFu, false));
  b->SetValeur(1, 0);
  EXPECT_TRUE(b->ExisteCle(1));
  EXPECT_EQ(b->GetValeur(2), 0xFFFFFFFFu);
}

TEST(AssociationCardinal, ComptageDOccurrences)
{
  TPossede<TAssociationCardinalCardinal> a(Nouveau<TAssociationCardinalCardinal>(0u, false));
  const std::uint32_t elements[] = {0xFF00FF, 5, 0xFF00FF, 0, 5, 0xFF00FF, 0xFFFFFFFF};
  // The first sighting stores 1 and later ones add 1, so a stored count never equals the default 0
  // and no key is dropped. The seven elements hold four distinct keys. 0 and 0xFFFFFFFF are among
  // them: only a value can mean absence, never a key.
  for (const std::uint32_t k : elements) a->SetValeur(k, a->ExisteCle(k) ? a->GetValeur(k) + 1 : 1);
  EXPECT_EQ(a->Count(), 4);
  EXPECT_EQ(a->GetValeur(0xFF00FF), 3u);
  EXPECT_EQ(a->GetValeur(5), 2u);
  EXPECT_EQ(a->GetValeur(0), 1u);
  EXPECT_EQ(a->GetValeur(0xFFFFFFFF), 1u);
}

TEST(AssociationCardinal, ParcoursNonSigneEtReprise)
{
  TPossede<TAssociationCardinalCardinal> a(Nouveau<TAssociationCardinalCardinal>(0u, false));
  std::uint32_t k = 99;
  EXPECT_FALSE(a->PremiereCle(k));
  // Enough keys to grow every array more than once, inserted out of order.
  std::vector<std::uint32_t> attendu;
  for (std::uint32_t i = 0; i < 50; ++i)
  {
    // The product wraps modulo 2^32, and the odd multiplier keeps the 50 keys distinct. Flipping
    // the top bit gives 0x80000000 for i = 0 and 0x1E3779B9 for i = 1, so the second key already
    // sorts before the first.
    const std::uint32_t cle = (i * 0x9E3779B9u) ^ 0x80000000u;
    // The value starts at 1, because 0 is the default and would store nothing for the first key.
    a->SetValeur(cle, i + 1);
    attendu.push_back(cle);
  }
  a->SetValeur(0xFFFFFFFFu, 1);
  a->SetValeur(0, 1);
  attendu.push_back(0xFFFFFFFFu);
  attendu.push_back(0);
  std::sort(attendu.begin(), attendu.end());
  // std::unique only drops neighbours, so it needs the sort before it.
  attendu.erase(std::unique(attendu.begin(), attendu.end()), attendu.end());
  const auto vues = Cles(*a);
  // std::sort compares unsigned numbers. A signed comparison in the association would put
  // 0x80000000 first and 0xFFFFFFFF just before 0.
  EXPECT_EQ(vues, attendu);
  EXPECT_EQ(vues.front(), 0u);
  EXPECT_EQ(vues.back(), 0xFFFFFFFFu);
  // The walk has ended: the next step starts again at the smallest key.
  EXPECT_TRUE(a->CleSuivante(k));
  EXPECT_EQ(k, 0u);
  EXPECT_TRUE(a->CleSuivante(k));
  EXPECT_EQ(k, attendu[1]);
}

// Freed slots are taken again in last-in, first-out order. Removing 20 then 40 leaves two holes;
// key 35 takes the slot of 40, key 1 takes the slot of 20, and key 99 finds no hole and opens a
// sixth slot.
TEST(AssociationCardinal, TrousReutilisesDernierLibereDAbord)
{
  TAssocEssai a(0, true, false, true);
  for (std::uint32_t k = 1; k <= 5; ++k) a.SetValeur(k * 10, k);
  // The slots are noted while both keys are still present, for comparison after their removal.
  const std::int32_t slot20 = a.SlotDe(20), slot40 = a.SlotDe(40);
  a.SetValeur(20, 0);
  a.SetValeur(40, 0);
  a.SetValeur(35, 7);
  EXPECT_EQ(a.SlotDe(35), slot40);
  a.SetValeur(1, 7);
  EXPECT_EQ(a.SlotDe(1), slot20);
  EXPECT_EQ(a.SlotsUtilises(), 5);
  a.SetValeur(99, 1);
  EXPECT_EQ(a.SlotsUtilises(), 6);
  // The walk follows the keys and not the slots: 1 comes first although it sits in the slot that
  // 20 had.
  EXPECT_EQ(Cles(a), (std::vector<std::uint32_t>{1, 10, 30, 35, 50, 99}));
}

TEST(AssociationCardinal, MemeValeurEtChangementsAvecIndexInverse)
{
  TAssocEssai a(0, true, true, true);
  a.SetValeur(1, 30);
  a.SetValeur(2, 10);
  a.SetValeur(3, 30);
  a.SetValeur(4, 20);
  const std::int32_t slot = a.SlotDe(3);
  a.SetValeur(3, 30);  // same value: nothing moves, nothing is released
  EXPECT_EQ(a.SlotDe(3), slot);
  EXPECT_EQ(a.Count(), 4);
  EXPECT_TRUE(a.Liberees.empty());

  // Lists the distinct values in ascending order through the reverse index: 30 appears once
  // although keys 1 and 3 both hold it.
  auto valeurs = [&] {
    std::vector<std::uint32_t> r;
    std::uint32_t v = 0;
    if (a.PremiereValeur(v)) do
        r.push_back(v);
      while (a.ValeurSuivante(v));
    return r;
  };
  EXPECT_EQ(valeurs(), (std::vector<std::uint32_t>{10, 20, 30}));
  // Key 2 was the only holder of 10, so 10 leaves the value walk, yet it is not passed to
  // LibererValeur.
  a.SetValeur(2, 40);  // a change is not a release
  EXPECT_EQ(valeurs(), (std::vector<std::uint32_t>{20, 30, 40}));
  EXPECT_TRUE(a.Liberees.empty());
  EXPECT_EQ(a.GetValeur(2), 40u);

  // 30 is still held by key 3: not released; then it is.
  a.SetValeur(1, 0);
  EXPECT_TRUE(a.Liberees.empty());
  a.SetValeur(3, 0);
  EXPECT_EQ(a.Liberees, (std::vector<std::uint32_t>{30}));
  // The entries are now 2 to 40, 4 to 20 and 5 to 20, so 20 has two holders when Vider runs and
  // must still be released once.
  a.SetValeur(5, 20);
  a.Liberees.clear();
  a.Vider();  // each distinct value once
  EXPECT_EQ(a.Liberees, (std::vector<std::uint32_t>{20, 40}));
  EXPECT_EQ(a.Count(), 0);
  std::uint32_t k;
  EXPECT_FALSE(a.PremiereCle(k));
}

TEST(AssociationCardinal, SansIndexInverse)
{
  TAssocEssai a(0, true, true, false);
  std::uint32_t v;
  a.SetValeur(1, 5);
  // Without the reverse index there is no value walk: the call returns false although 5 is stored.
  EXPECT_FALSE(a.PremiereValeur(v));
  a.SetValeur(2, 5);
  a.SetValeur(3, 6);
  a.SetValeur(3, 0);
  EXPECT_EQ(a.Liberees, (std::vector<std::uint32_t>{6}));
  a.Liberees.clear();
  a.Vider();  // every slot in use, without the reverse index to tell duplicates
  EXPECT_EQ(a.Liberees, (std::vector<std::uint32_t>{5, 5}));
}
