/*
 * Escapes text byte by byte, the options choosing which bytes pass; the form encoding then reworks
 * the escaped result.
 */
#include "console/framework/CodageUrl.h"

#include <cstring>

namespace
{
bool NonReserve(unsigned char c)
{
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

bool InterditDansSegment(unsigned char c, bool ASegmentSeulement)
{
  // Must come before strchr, which would also match a zero byte against the end of its list.
  if (c <= 0x20 || c >= 0x7F) return true;
  if (std::strchr("%\"<>#{}|\\^`[]", c)) return true;
  return ASegmentSeulement && (c == '?' || c == '/');
}
}  // namespace

std::string EchapperUrl(std::string_view ATexte, std::uint32_t AOptions)
{
  static constexpr char Hexa[] = "0123456789ABCDEF";
  const bool composant = (AOptions & URL_ESCAPE_ASCII_URI_COMPONENT) != 0;
  const bool segment = (AOptions & URL_ESCAPE_SEGMENT_ONLY) != 0;
  std::string r;
  r.reserve(ATexte.size() * 3);
  bool partieRequete = false;
  for (char ch : ATexte)
  {
    const auto c = static_cast<unsigned char>(ch);
    // Outside a segment, what follows the first "?" or "#" is a query or a fragment: kept.
    if (!composant && !segment && (c == '?' || c == '#')) partieRequete = true;
    // The flag is set before this test, so the "?" itself is kept: without options "a b?c d" gives
    // "a%20b?c d".
    if (partieRequete || (composant ? NonReserve(c) : !InterditDansSegment(c, segment)))
      r += ch;
    else
    {
      r += '%';
      r += Hexa[c >> 4];
      r += Hexa[c & 15];
    }
  }
  return r;
}

std::string EchapperUrlFormulaire(std::string_view ATexte)
{
  const std::string e = EchapperUrl(ATexte, URL_ESCAPE_ASCII_URI_COMPONENT | URL_ESCAPE_SEGMENT_ONLY);
  std::string r;
  r.reserve(e.size());
  // A "+" of the text is already "%2B" and a "%" is "%25", so "%20" here can only be a space: "a
  // b+c" gives "a+b%2Bc".
  for (std::size_t i = 0; i < e.size(); ++i)
    if (e.compare(i, 3, "%20") == 0)
    {
      r += '+';
      i += 2;
    }
    else
      r += e[i];
  return r;
}
