// TIndexGUID: GUID → a small value, found in one probe of a flat array. A routing table
// finds routes on every message; a node-based hash map costs there a division by its prime
// bucket count and two or three dependent reads before the key is compared, and one more
// for the value; this a multiply and one read, the key beside its value. It is meant as an
// index beside the container that owns what the values point to: every change of that
// container is told here. V: trivially copyable, its default value absent (V::Present()).
//
// Open addressing with linear probing in a power-of-two array at most three quarters full;
// a removal shifts the run that follows back (no tombstones, so lookups never slow with
// churn). The hash is keyed by a random value per process: the GUIDs come from peers, and a
// fixed hash would let one choose GUIDs that share a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "framework/core/Guid.h"

namespace kv_detail
{
// The process's hash key (random, drawn once).
std::uint64_t CleIndexGUID();
}  // namespace kv_detail

template <class V>
class TIndexGUID
{
public:
  static_assert(std::is_trivially_copyable_v<V>);
  explicit TIndexGUID(std::uint64_t ACle = kv_detail::CleIndexGUID()) : FCle(ACle) {}

  std::size_t Taille() const { return FTaille; }

  // The value recorded for AId, or null.
  const V* Trouver(const TGUID& AId) const
  {
    if (FTaille == 0) return nullptr;
    for (std::size_t i = Place(AId);; i = (i + 1) & FMasque)
    {
      const TCase& c = FCases[i];
      if (!c.Valeur.Present()) return nullptr;
      if (c.Cle == AId) return &c.Valeur;
    }
  }

  // Records AValeur (present) for AId, replacing what AId had.
  void Poser(const TGUID& AId, const V& AValeur)
  {
    if ((FTaille + 1) * 4 > FCases.size() * 3) Agrandir();
    std::size_t i = Place(AId);
    while (FCases[i].Valeur.Present() && !(FCases[i].Cle == AId)) i = (i + 1) & FMasque;
    if (!FCases[i].Valeur.Present()) ++FTaille;
    FCases[i] = TCase{AId, AValeur};
  }

  // Forgets AId; nothing when it is not recorded.
  void Retirer(const TGUID& AId)
  {
    if (FTaille == 0) return;
    std::size_t i = Place(AId);
    for (;; i = (i + 1) & FMasque)
    {
      if (!FCases[i].Valeur.Present()) return;
      if (FCases[i].Cle == AId) break;
    }
    // Each following entry of the run moves into the hole unless its own place lies
    // cyclically in (hole, its slot]: then it is already reachable from its place.
    std::size_t trou = i;
    for (std::size_t j = (i + 1) & FMasque; FCases[j].Valeur.Present(); j = (j + 1) & FMasque)
    {
      const std::size_t place = Place(FCases[j].Cle);
      if (((j - place) & FMasque) >= ((j - trou) & FMasque))
      {
        FCases[trou] = FCases[j];
        trou = j;
      }
    }
    FCases[trou] = TCase{};
    --FTaille;
  }

  // Forgets everything and gives the array back.
  void Vider()
  {
    std::vector<TCase>().swap(FCases);
    FMasque = 0;
    FDecalage = 64;
    FTaille = 0;
  }

private:
  struct TCase
  {
    TGUID Cle;
    V Valeur{};
  };

  std::size_t Place(const TGUID& AId) const
  {
    std::uint64_t a, b;
    std::memcpy(&a, &AId, 8);
    std::memcpy(&b, reinterpret_cast<const unsigned char*>(&AId) + 8, 8);
    // Multiplies carry a bit only upwards, so the high bits are taken, and each half is
    // folded down first: GUIDs that differ in their first bytes or in their last both spread.
    std::uint64_t h = (a ^ FCle) * 0x9E3779B97F4A7C15ull;
    std::uint64_t x = b ^ ((h << 32) | (h >> 32));
    x ^= x >> 29;
    return static_cast<std::size_t>((x * 0xD6E8FEB86659FD93ull) >> FDecalage);
  }

  void Agrandir()
  {
    std::vector<TCase> anciennes(FCases.empty() ? 16 : FCases.size() * 2);
    anciennes.swap(FCases);
    FMasque = FCases.size() - 1;
    FDecalage = 64;
    for (std::size_t n = FCases.size(); n > 1; n >>= 1) --FDecalage;
    FTaille = 0;
    for (const TCase& c : anciennes)
      if (c.Valeur.Present())
      {
        std::size_t i = Place(c.Cle);
        while (FCases[i].Valeur.Present()) i = (i + 1) & FMasque;
        FCases[i] = c;
        ++FTaille;
      }
  }

  std::vector<TCase> FCases;
  std::size_t FMasque = 0;
  unsigned FDecalage = 64;
  std::size_t FTaille = 0;
  std::uint64_t FCle;
};
