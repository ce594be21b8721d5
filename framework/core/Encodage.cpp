/*
 * Converts between UTF-8 text and UTF-8 or UTF-16 bytes, and hands out each encoding as a shared
 * constant object. The UTF-8 one validates and copies, while the UTF-16 one goes through 16-bit
 * code units in the byte order fixed at construction. Neither conversion adds or strips a
 * byte-order mark: GetPreamble supplies it separately.
 */
#include "framework/core/Encodage.h"

#include "framework/core/Exceptions.h"
#include "framework/core/Unicode.h"

namespace
{
class TEncodageUtf8 final : public TEncoding
{
public:
  const char* Nom() const override { return "utf-8"; }
  bool EstUtf8() const override { return true; }
  TBytes GetBytes(std::string_view t) const override
  {
    // Text is checked on the way out too, so a malformed string raises here instead of reaching
    // the output.
    if (!EstUtf8Valide(t)) throw EEncodingError(RTLConsts_RS_SNoMappingForUnicode);
    return TBytes(t.begin(), t.end());
  }
  std::string GetString(std::span<const std::uint8_t> o) const override
  {
    std::string t(o.begin(), o.end());
    if (!EstUtf8Valide(t)) throw EEncodingError(RTLConsts_RS_SNoMappingForUnicode);
    return t;
  }
  TBytes GetPreamble() const override { return {0xEF, 0xBB, 0xBF}; }
};

class TEncodageUtf16 final : public TEncoding
{
public:
  explicit TEncodageUtf16(bool AGrosBout) : FGrosBout(AGrosBout) {}
  const char* Nom() const override { return FGrosBout ? "utf-16be" : "utf-16"; }
  TBytes GetBytes(std::string_view t) const override
  {
    std::u16string u = Utf8VersUtf16(t);
    TBytes r;
    r.reserve(u.size() * 2);
    for (char16_t c : u)
    {
      // For U+20AC, fort is 0x20 and faible is 0xAC: big-endian writes 20 AC, little-endian AC 20.
      auto fort = static_cast<std::uint8_t>(c >> 8), faible = static_cast<std::uint8_t>(c);
      r.push_back(FGrosBout ? fort : faible);
      r.push_back(FGrosBout ? faible : fort);
    }
    return r;
  }
  std::string GetString(std::span<const std::uint8_t> o) const override
  {
    // An odd byte count would leave half a code unit, so it is refused before the pairs are read.
    if (o.size() % 2) throw EEncodingError(RTLConsts_RS_SNoMappingForUnicode);
    std::u16string u(o.size() / 2, u'\0');
    for (std::size_t i = 0; i < u.size(); ++i)
      u[i] = FGrosBout ? static_cast<char16_t>(o[2 * i] << 8 | o[2 * i + 1])
                       : static_cast<char16_t>(o[2 * i + 1] << 8 | o[2 * i]);
    return Utf16VersUtf8(u);
  }
  TBytes GetPreamble() const override { return FGrosBout ? TBytes{0xFE, 0xFF} : TBytes{0xFF, 0xFE}; }

private:
  bool FGrosBout;
};
}  // namespace

const TEncoding* TEncoding::UTF8()
{
  // Built once on first use, even when several threads call together. Callers must not delete the
  // returned pointer.
  static const TEncodageUtf8 s;
  return &s;
}

const TEncoding* TEncoding::Unicode()
{
  static const TEncodageUtf16 s(false);
  return &s;
}

const TEncoding* TEncoding::BigEndianUnicode()
{
  static const TEncodageUtf16 s(true);
  return &s;
}
