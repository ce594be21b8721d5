/*
 * Reads and changes single bits in a vector of words; bits past its end count as absent.
 */
#include "framework/database/LongSet.h"

void TMethodesBitSet::IncludeBit(std::uint16_t ABit, TBitSetDynArray& AEnsemble)
{
  const std::size_t mot = ABit / 32u;
  // Bit 70 lies in word 70 / 32 = 2, so the vector grows to three words.
  if (AEnsemble.size() <= mot) AEnsemble.resize(mot + 1, 0);
  AEnsemble[mot] |= 1u << (ABit % 32u);
}

void TMethodesBitSet::ExcludeBit(std::uint16_t ABit, TBitSetDynArray& AEnsemble)
{
  const std::size_t mot = ABit / 32u;
  if (mot < AEnsemble.size()) AEnsemble[mot] &= ~(1u << (ABit % 32u));
}

bool TMethodesBitSet::BitIsIncluded(std::uint16_t ABit, const TBitSetDynArray& AEnsemble)
{
  const std::size_t mot = ABit / 32u;
  return mot < AEnsemble.size() && (AEnsemble[mot] >> (ABit % 32u)) & 1u;
}

std::int32_t TMethodesBitSet::FirstBit(std::span<const std::uint32_t> AEnsemble)
{
  // Zero words are skipped because __builtin_ctz is undefined for 0; words {0, 8} give 32 + 3 =
  // 35.
  for (std::size_t i = 0; i < AEnsemble.size(); ++i)
    if (AEnsemble[i]) return static_cast<std::int32_t>(32 * i) + __builtin_ctz(AEnsemble[i]);
  return 0;
}
