/*
 * Finds a run of bytes in a buffer with the standard library's Boyer-Moore-Horspool searcher.
 */
#include "framework/core/KVBinUtils.h"

#include <algorithm>
#include <functional>

std::int32_t ChercherOctets(const void* AMotif, std::int32_t ALongueurMotif, const void* ABuffer,
                            std::int32_t ALongueurBuffer)
{
  // Tested before the lengths are compared, so an empty pattern is at 0 even in an empty buffer.
  if (ALongueurMotif <= 0) return 0;
  if (ALongueurBuffer < ALongueurMotif) return -1;
  const auto* m = static_cast<const std::uint8_t*>(AMotif);
  const auto* b = static_cast<const std::uint8_t*>(ABuffer);
  const auto* fin = b + ALongueurBuffer;
  const auto* p = std::search(b, fin, std::boyer_moore_horspool_searcher(m, m + ALongueurMotif));
  return p == fin ? -1 : static_cast<std::int32_t>(p - b);
}
