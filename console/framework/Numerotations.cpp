/*
 * Builds the text of a list number digit by digit: a base-26 loop for letters, three joined
 * decimal places for roman numerals, and plain decimal for other formats.
 */
#include "console/framework/Numerotations.h"

namespace
{
// The letters stand for one, five and ten of the digit's own place, so one table serves units,
// tens and hundreds; 0 adds nothing.
std::string ChiffreRomain(int AChiffre, char AUn, char ACinq, char ADix)
{
  switch (AChiffre)
  {
    case 1: case 2: case 3: return std::string(static_cast<std::size_t>(AChiffre), AUn);
    case 4: return {AUn, ACinq};
    case 5: return {ACinq};
    case 6: case 7: case 8: return ACinq + std::string(static_cast<std::size_t>(AChiffre - 5), AUn);
    case 9: return {AUn, ADix};
    default: return {};
  }
}
}  // namespace

std::string TNumerotation::IntToTypeNumerotation(std::int32_t AValue, TypeNumerotation AFormat)
{
  switch (AFormat)
  {
    case nABC:
    {
      std::uint32_t v = static_cast<std::uint16_t>(AValue);
      std::string r;
      while (v != 0)
      {
        // There is no zero letter, so a remainder of 0 borrows 26 and writes Z: 28 gives B then A,
        // "AB"; 52 gives Z then A, "AZ".
        const std::uint32_t reste = v % 26;
        if (reste != 0)
        {
          r.insert(r.begin(), static_cast<char>('A' + reste - 1));
          v -= reste;
        }
        else
        {
          r.insert(r.begin(), 'Z');
          v -= 26;
        }
        v /= 26;
      }
      return r;
    }
    case NRoman:
    {
      if (AValue == 0) return {};
      // Widened before the negation, because the lowest 32-bit value has no positive counterpart.
      const std::int64_t a = AValue < 0 ? -static_cast<std::int64_t>(AValue) : AValue;
      const int centaines = static_cast<int>(a / 100 % 10), dizaines = static_cast<int>(a / 10 % 10),
                unites = static_cast<int>(a % 10);
      return ChiffreRomain(centaines, 'C', 'D', 'M') + ChiffreRomain(dizaines, 'X', 'L', 'C') +
             ChiffreRomain(unites, 'I', 'V', 'X');
    }
    default: return std::to_string(AValue);
  }
}
