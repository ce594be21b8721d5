// Bit operations on bit sets of any size: bit n is bit (n mod 32) of word (n div 32).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

using TBitSetDynArray = std::vector<std::uint32_t>;

class TMethodesBitSet
{
public:
  // The set grows to hold the bit.
  static void IncludeBit(std::uint16_t ABit, TBitSetDynArray& AEnsemble);
  static void ExcludeBit(std::uint16_t ABit, TBitSetDynArray& AEnsemble);
  static bool BitIsIncluded(std::uint16_t ABit, const TBitSetDynArray& AEnsemble);
  // The lowest member, 0 when there is none (as for a set whose lowest member is 0).
  static std::int32_t FirstBit(std::span<const std::uint32_t> AEnsemble);
  // A 32-member set and its 32 bits, bit for bit.
  template <class TEnsemble32>
  static std::uint32_t BitSetEnCardinal(const TEnsemble32& AValeur)
  {
    static_assert(sizeof(TEnsemble32) == 4);
    std::uint32_t r;
    __builtin_memcpy(&r, &AValeur, 4);
    return r;
  }
  template <class TEnsemble32>
  static TEnsemble32 CardinalEnBitSet(std::uint32_t AValeur)
  {
    static_assert(sizeof(TEnsemble32) == 4);
    TEnsemble32 r;
    __builtin_memcpy(&r, &AValeur, 4);
    return r;
  }
};
