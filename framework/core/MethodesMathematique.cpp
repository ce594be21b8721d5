#include "framework/core/MethodesMathematique.h"

#include <zlib.h>

#include <climits>

#include "framework/core/Unicode.h"

std::uint32_t TMethodesMathematique::Crc32(const void* ABuffer, std::size_t ALongueur, std::uint32_t AValeurInitiale)
{
  uLong crc = AValeurInitiale;
  const auto* p = static_cast<const Bytef*>(ABuffer);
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
  return ~Crc32(o, 0xFFFFFFFFu);
}
