// The flat GUID index against the standard map, through long runs of insertions, replacements
// and removals in small arrays (runs that wrap around the end, removals inside them).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "framework/peers/IndexGUID.h"

namespace
{
// Drives a TIndexGUID and a std::unordered_map through the same pseudo-random insertions,
// replacements, removals and clears, and compares them at intervals. Keys come from Guid in three
// families, over small and large key sets, and Lu reduces a lookup to a pointer so that both sides
// compare directly. A second test covers the empty index and its reuse after clearing.
struct TValeur
{
  int* P = nullptr;
  bool Present() const { return P != nullptr; }
};
int* Lu(const TValeur* AValeur) { return AValeur ? AValeur->P : nullptr; }

TGUID Guid(int AFamille, std::uint32_t AN, std::mt19937_64& AAlea)
{
  TGUID g;
  switch (AFamille)
  {
    case 0:  // random, as the factory makes them
      g.D1 = static_cast<std::uint32_t>(AAlea());
      g.D2 = static_cast<std::uint16_t>(AAlea());
      g.D3 = static_cast<std::uint16_t>(AAlea());
      for (auto& o : g.D4) o = static_cast<std::uint8_t>(AAlea());
      break;
    case 1:  // numbered in the last bytes
      g = TGUID::Parse("{11111111-2222-3333-4444-000000000000}");
      // Lowest byte goes last: AN 258 gives D4[7] = 2 and D4[6] = 1.
      for (int i = 0; i < 4; ++i) g.D4[7 - i] = static_cast<std::uint8_t>(AN >> (8 * i));
      break;
    default:  // numbered in the first word
      g.D1 = AN;
      break;
  }
  return g;
}
}  // namespace

TEST(IndexGUID, SuitLaTableStandardAuFilDesAjoutsEtRetraits)
{
  struct Cas
  {
    int Famille;
    std::uint32_t Cles;  // distinct keys drawn among
    std::uint64_t CleHachage;
  };
  for (const Cas& c : {Cas{0, 40, 1}, Cas{1, 40, 0}, Cas{2, 40, 12345}, Cas{0, 3000, 7}, Cas{1, 3000, 0x8000000000000000ull},
                       Cas{2, 3000, 99}})
  {
    SCOPED_TRACE(testing::Message() << "famille " << c.Famille << ", " << c.Cles << " clés");
    // The seed depends on the case alone, so a failing step comes back on the next run.
    std::mt19937_64 alea(c.Famille * 1000 + c.Cles);
    std::vector<TGUID> cles;
    for (std::uint32_t n = 0; n < c.Cles; ++n) cles.push_back(Guid(c.Famille, n, alea));
    std::vector<int> valeurs(c.Cles * 2);
    TIndexGUID<TValeur> index(c.CleHachage);
    std::unordered_map<TGUID, int*, THachageGUID> attendu;
    for (int pas = 0; pas < 60000; ++pas)
    {
      const std::uint32_t k = static_cast<std::uint32_t>(alea() % c.Cles);
      const auto op = alea() % 10;
      if (op < 5)
      {
        // Two slots per key (k = 3 gives 6 or 7), so setting a present key again can change its
        // pointer.
        int* v = &valeurs[k * 2 + (alea() & 1)];
        index.Poser(cles[k], TValeur{v});
        attendu[cles[k]] = v;
      }
      else if (op < 9)
      {
        // The key may be absent, which must change nothing in either table.
        index.Retirer(cles[k]);
        attendu.erase(cles[k]);
      }
      else if (alea() % 500 == 0)
      {
        // Reached about once in 5000 steps, some 12 times per case.
        index.Vider();
        attendu.clear();
      }
      // 59999 is not a multiple of 97, so the final state needs its own condition.
      if (pas % 97 == 0 || pas == 59999)
      {
        ASSERT_EQ(index.Taille(), attendu.size()) << "pas " << pas;
        // Goes through absent keys too, so a removed key that is still found fails here.
        for (const TGUID& g : cles)
        {
          const auto it = attendu.find(g);
          ASSERT_EQ(Lu(index.Trouver(g)), it == attendu.end() ? nullptr : it->second) << "pas " << pas << " " << g.ToString();
        }
      }
    }
  }
}

TEST(IndexGUID, VideEtApresVider)
{
  TIndexGUID<TValeur> index;
  int v = 0;
  const TGUID g = TGUID::Parse("{00112233-4455-6677-8899-AABBCCDDEEFF}");
  EXPECT_EQ(Lu(index.Trouver(g)), nullptr);
  index.Retirer(g);
  EXPECT_EQ(index.Taille(), 0u);
  index.Poser(g, TValeur{&v});
  index.Vider();
  EXPECT_EQ(Lu(index.Trouver(g)), nullptr);
  // Clearing must leave the index usable for the same key.
  index.Poser(g, TValeur{&v});
  EXPECT_EQ(Lu(index.Trouver(g)), &v);
}
