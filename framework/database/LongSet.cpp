#include "framework/database/LongSet.h"

void TMethodesBitSet::IncludeBit(std::uint16_t ABit, TBitSetDynArray& AEnsemble)
{
  const std::size_t mot = ABit / 32u;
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
