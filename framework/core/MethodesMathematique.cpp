/*
 * Feeds byte buffers to zlib for checksums and turns doubles into bounded 32-bit integers, all in
 * static functions without shared state.
 */
#include "framework/core/MethodesMathematique.h"

#include <zlib.h>

#include <climits>
#include <cmath>

#include "framework/core/Unicode.h"

std::uint32_t TMethodesMathematique::Crc32(const void* ABuffer, std::size_t ALongueur, std::uint32_t AValeurInitiale)
{
  uLong crc = AValeurInitiale;
  const auto* p = static_cast<const Bytef*>(ABuffer);
  // zlib takes an unsigned int length, so a longer buffer goes in pieces, each continuing the last
  // checksum; an empty one returns AValeurInitiale unchanged.
  while (ALongueur > 0)
  {
    const uInt n = ALongueur > UINT_MAX ? UINT_MAX : static_cast<uInt>(ALongueur);
    crc = ::crc32(crc, p, n);
    p += n;
    ALongueur -= n;
  }
  return static_cast<std::uint32_t>(crc);
}

std::uint32_t TMethodesMathematique::Crc32(const std::vector<std::uint8_t>& AOctets, std::uint32_t AValeurInitiale)
{
  return Crc32(AOctets.data(), AOctets.size(), AValeurInitiale);
}

std::uint32_t TMethodesMathematique::Crc32_Old(std::string_view ATexte)
{
  const std::u16string u = Utf8VersUtf16(ATexte);
  std::vector<std::uint8_t> o;
  o.reserve(u.size() * 2);
  for (char16_t c : u)
  {
    o.push_back(static_cast<std::uint8_t>(c & 0xFF));
    o.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  // An empty text gives 0: the checksum stays FFFFFFFF and its complement is 0.
  return ~Crc32(o, 0xFFFFFFFFu);
}

std::int32_t TMethodesMathematique::DoubleEnEntier(double AValeur, TypeArrondi AMode)
{
  constexpr double Maximum = 2147483647.0;
  constexpr double Marge = 1E-12;
  if (std::isnan(AValeur)) return 0;
  if (AValeur > Maximum) return 2147483647;
  if (AValeur < -Maximum) return -2147483647;
  // floor, ceil and trunc do not depend on the processor's rounding mode.
  double r;
  switch (AMode)
  {
    // A value just above a whole number stays on it: 3.0000000000001 less the margin is below 3,
    // so ceil gives 3.
    case arSuperieur: r = std::ceil(AValeur - Marge); break;
    case arVersZero: r = std::trunc(AValeur > 0 ? AValeur + Marge : AValeur < 0 ? AValeur - Marge : 0.0); break;
    case arPlusProche: r = std::floor(AValeur + 0.5 + Marge); break;
    // arInferieur and unlisted modes end here.
    default: r = std::floor(AValeur + Marge); break;
  }
  if (r > Maximum) return 2147483647;
  if (r < -Maximum) return -2147483647;
  return static_cast<std::int32_t>(r);
}
