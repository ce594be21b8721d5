// The bit pattern of a Double and identity under the total order of Doubles, in
// which each NaN pattern has its own place (TBaseComparer::ComparerDouble).
#pragma once

#include <cstdint>
#include <cstring>

inline std::int64_t BitsDeDouble(double AValeur)
{
  std::int64_t r;
  std::memcpy(&r, &AValeur, 8);
  return r;
}

// True when the total order puts the two patterns at the same place: identical
// patterns, or -0 and +0.
bool DoublesIdentiques(std::int64_t A, std::int64_t B);
