// The order of the relay's GUID-keyed tables: the 16 bytes compared as bytes.
#pragma once

#include <cstring>

#include "framework/core/Guid.h"

struct TOrdreGUID
{
  bool operator()(const TGUID& A, const TGUID& B) const { return Comparer(A, B) < 0; }
  static int Comparer(const TGUID& A, const TGUID& B)
  {
    std::uint8_t a[16], b[16];
    A.VersOctets(a);
    B.VersOctets(b);
    const int c = std::memcmp(a, b, 16);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
};
