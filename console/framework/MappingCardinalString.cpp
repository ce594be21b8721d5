/*
 * Orders two UTF-8 strings as their UTF-16 forms would compare, without converting them: both are
 * decoded in step and the first code points of different rank decide.
 */
#include "console/framework/MappingCardinalString.h"

#include <unicode/utf8.h>

namespace
{
// The code point's place in UTF-16 code-unit order.
std::uint32_t RangUtf16(UChar32 c)
{
  if (c < 0xD800) return static_cast<std::uint32_t>(c);
  if (c >= 0x10000) return 0xD800u + static_cast<std::uint32_t>(c - 0x10000);
  // Lifts U+E000 to U+FFFF above the supplementary characters, whose surrogates begin at D800:
  // U+FF5E ranks 0x20FF5E, U+1F600 only 0x1CE00.
  return static_cast<std::uint32_t>(c) + 0x200000u;
}
}  // namespace

std::int32_t ComparerUnitesUtf16(const std::string& A, const std::string& B)
{
  const auto* a = reinterpret_cast<const std::uint8_t*>(A.data());
  const auto* b = reinterpret_cast<const std::uint8_t*>(B.data());
  const std::int32_t na = static_cast<std::int32_t>(A.size()), nb = static_cast<std::int32_t>(B.size());
  std::int32_t i = 0, j = 0;
  while (i < na && j < nb)
  {
    UChar32 ca, cb;
    U8_NEXT(a, i, na, ca);
    U8_NEXT(b, j, nb, cb);
    if (ca == cb) continue;
    // Malformed bytes decode to a negative value and rank as U+FFFD.
    const std::uint32_t ra = RangUtf16(ca < 0 ? 0xFFFD : ca), rb = RangUtf16(cb < 0 ? 0xFFFD : cb);
    if (ra != rb) return ra < rb ? -1 : 1;
  }
  if (i < na) return 1;
  return j < nb ? -1 : 0;
}
