/*
 * Validates, repairs and converts UTF-8, and offers case operations on it. Validation, repair and
 * conversion to UTF-16 share one strict decoder that advances an index past each valid sequence
 * and leaves it in place on a bad one. The callers differ in what they do then: report the
 * position, substitute a replacement character, or raise EEncodingError. Upper-casing text beyond
 * ASCII goes through UTF-16 and ICU, then back.
 */
#include "framework/core/Unicode.h"

#include <unicode/ustring.h>

#include <cstdint>
#include <cstring>

#include "framework/core/Exceptions.h"

namespace
{
// Decodes one code point at s[i]; returns false on an invalid sequence.
bool DecoderPoint(std::string_view s, std::size_t& i, char32_t& ACode)
{
  // Requires i < s.size(). Bytes are read as unsigned so that the comparisons and masks work
  // whatever the sign of char.
  auto o = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = o(i);
  if (c < 0x80)
  {
    ACode = c;
    ++i;
    return true;
  }
  int n;
  char32_t min;
  // n counts the continuation bytes and min is the smallest code point that needs this length. E2
  // 82 AC starts at 2, then becomes 0x82 and 0x20AC, above its min of 0x800.
  if ((c & 0xE0) == 0xC0) { n = 1; ACode = c & 0x1F; min = 0x80; }
  else if ((c & 0xF0) == 0xE0) { n = 2; ACode = c & 0x0F; min = 0x800; }
  else if ((c & 0xF8) == 0xF0) { n = 3; ACode = c & 0x07; min = 0x10000; }
  else return false;
  if (i + static_cast<std::size_t>(n) >= s.size()) return false;
  for (int k = 1; k <= n; ++k)
  {
    unsigned char d = o(i + static_cast<std::size_t>(k));
    if ((d & 0xC0) != 0x80) return false;
    ACode = (ACode << 6) | (d & 0x3F);
  }
  // Rejects overlong forms (C0 80 decodes to 0, below 0x80), values past the Unicode range and
  // encoded surrogates. i moves only after this check, so callers can still locate the bad
  // sequence.
  if (ACode < min || ACode > 0x10FFFF || (ACode >= 0xD800 && ACode <= 0xDFFF)) return false;
  i += static_cast<std::size_t>(n) + 1;
  return true;
}

// Expects a valid code point and does not check it; Utf16VersUtf8 rejects lone surrogates
// beforehand.
void AjouterUtf8(std::string& r, char32_t c)
{
  if (c < 0x80)
    r.push_back(static_cast<char>(c));
  else if (c < 0x800)
  {
    r.push_back(static_cast<char>(0xC0 | (c >> 6)));
    r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  else if (c < 0x10000)
  {
    r.push_back(static_cast<char>(0xE0 | (c >> 12)));
    r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  else
  {
    r.push_back(static_cast<char>(0xF0 | (c >> 18)));
    r.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

[[noreturn]] void LeverEncodage() { throw EEncodingError(RTLConsts_RS_SNoMappingForUnicode); }
}  // namespace

bool EstUtf8Valide(std::string_view s) { return PositionUtf8Invalide(s) == std::string_view::npos; }

std::size_t PositionUtf8Invalide(std::string_view s)
{
  std::size_t i = 0;
  // Fast path over ASCII, eight bytes at a time.
  while (i + 8 <= s.size())
  {
    std::uint64_t bloc;
    std::memcpy(&bloc, s.data() + i, 8);
    // A set high bit in one of the eight bytes ends the fast path for good. Only whole ASCII
    // characters were skipped, so i is on a character boundary.
    if (bloc & 0x8080808080808080ull) break;
    i += 8;
  }
  char32_t c;
  while (i < s.size())
  {
    const std::size_t debut = i;
    if (!DecoderPoint(s, i, c)) return debut;
  }
  return std::string_view::npos;
}

std::string Utf8Repare(std::string_view s)
{
  if (EstUtf8Valide(s)) return std::string(s);
  std::string r;
  r.reserve(s.size() + 8);
  std::size_t i = 0;
  char32_t c;
  while (i < s.size())
  {
    const std::size_t debut = i;
    if (DecoderPoint(s, i, c))
      r.append(s.substr(debut, i - debut));
    else
    {
      r += "\xef\xbf\xbd";
      // Skipping a single byte lets decoding resume at the next possible start. A truncated E2 82
      // therefore yields two replacement characters.
      i = debut + 1;
    }
  }
  return r;
}

std::u16string Utf8VersUtf16(std::string_view s)
{
  std::u16string r;
  // Enough for the whole result: a sequence of one to three bytes gives one unit, and one of four
  // bytes gives two.
  r.reserve(s.size());
  std::size_t i = 0;
  char32_t c;
  while (i < s.size())
  {
    if (!DecoderPoint(s, i, c)) LeverEncodage();
    if (c < 0x10000)
      r.push_back(static_cast<char16_t>(c));
    else
    {
      // U+1F600 becomes 0xF600, whose high ten bits give D83D and low ten bits DE00.
      c -= 0x10000;
      r.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      r.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
  }
  return r;
}

std::string Utf16VersUtf8(std::u16string_view s)
{
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i)
  {
    char32_t c = s[i];
    // Only a high surrogate directly followed by a low one is combined, and both units are
    // consumed; other surrogates raise.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
    {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    else if (c >= 0xD800 && c <= 0xDFFF)
      LeverEncodage();
    AjouterUtf8(r, c);
  }
  return r;
}

std::string MajusculesInvariantes(std::string_view s)
{
  bool ascii = true;
  for (unsigned char c : s)
    if (c >= 0x80)
    {
      ascii = false;
      break;
    }
  if (ascii)
  {
    std::string r(s);
    for (char& c : r)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
  }
  // Raises EEncodingError on invalid UTF-8, unlike an ICU failure below, which returns the text
  // unchanged.
  std::u16string source = Utf8VersUtf16(s);
  // Upper-casing can lengthen text, as when ß becomes SS: nine of them need 18 units, but this
  // buffer has 17.
  std::u16string dest(source.size() + 8, u'\0');
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = u_strToUpper(reinterpret_cast<UChar*>(dest.data()), static_cast<int32_t>(dest.size()),
                           reinterpret_cast<const UChar*>(source.data()), static_cast<int32_t>(source.size()), "", &err);
  if (err == U_BUFFER_OVERFLOW_ERROR)
  {
    dest.assign(static_cast<std::size_t>(n), u'\0');
    // ICU has returned the needed length in n. The error must be reset, since ICU functions do
    // nothing when entered with a failure code.
    err = U_ZERO_ERROR;
    n = u_strToUpper(reinterpret_cast<UChar*>(dest.data()), n, reinterpret_cast<const UChar*>(source.data()),
                     static_cast<int32_t>(source.size()), "", &err);
  }
  if (U_FAILURE(err)) return std::string(s);
  dest.resize(static_cast<std::size_t>(n));
  return Utf16VersUtf8(dest);
}

bool EgalSansCasseAscii(std::string_view A, std::string_view B)
{
  // Only a-z is folded, byte by byte, so lengths must match and accented letters in different case
  // compare as different.
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
  {
    char a = A[i], b = B[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
    if (a != b) return false;
  }
  return true;
}
