// Numbering of ordered lists: decimal, capital letters (A … Z, AA …) and capital roman
// numerals (I … CMXCIX).
#pragma once

#include <cstdint>
#include <string>

enum TypeNumerotation : std::uint8_t { n123, nABC, NRoman };

class TNumerotation
{
public:
  // Letters read AValue as an unsigned 16-bit number; roman numerals stop below 1000
  // (thousands are dropped) and write the absolute value of a negative one. 0 gives an
  // empty text in both.
  static std::string IntToTypeNumerotation(std::int32_t AValue, TypeNumerotation AFormat);
};
