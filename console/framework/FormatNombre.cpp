/*
 * Turns doubles into text and back with a decimal separator chosen by the caller, and converts
 * between UTF-8 and code points. On output the number is first made with a dot, and the separator
 * is put in afterwards. On input the text is checked and rewritten piece by piece into a dotted
 * form that std::from_chars accepts. The functions share no state.
 */
#include "console/framework/FormatNombre.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <system_error>

std::string FormaterDecimal(double AValeur, int ADecimales, std::string_view ASeparateurDecimal,
                            std::string_view ASeparateurMilliers)
{
  if (std::isnan(AValeur)) return "NAN";
  if (std::isinf(AValeur)) return AValeur > 0 ? "INF" : "-INF";
  // A double has at most 309 integral digits, which leaves room for the sign, the point and 88
  // decimals; std::snprintf cuts what goes beyond.
  char tampon[400];
  // std::snprintf follows the C numeric locale, and the searches below need its decimal point to
  // be a dot.
  std::snprintf(tampon, sizeof tampon, "%.*f", ADecimales, AValeur);
  std::string brut = tampon;
  bool negatif = !brut.empty() && brut[0] == '-';
  if (negatif) brut.erase(0, 1);
  // Nothing but zeros and a point means the value rounded to zero: -0.004 with 2 decimals is
  // "-0.00" at first and ends as "0.00".
  if (brut.find_first_not_of("0.") == std::string::npos) negatif = false;
  // Without decimals there is no point, and npos makes substr take the whole text.
  const std::size_t point = brut.find('.');
  std::string entier = brut.substr(0, point);
  const std::string decimales = point == std::string::npos ? std::string() : brut.substr(point + 1);
  std::string groupe;
  if (!ASeparateurMilliers.empty())
  {
    for (std::size_t i = 0; i < entier.size(); ++i)
    {
      // A separator goes where the number of digits left is a multiple of three: in 1234567 before
      // the 2 (6 left) and before the 5 (3 left).
      if (i > 0 && (entier.size() - i) % 3 == 0) groupe += ASeparateurMilliers;
      groupe += entier[i];
    }
    entier = groupe;
  }
  std::string r = negatif ? "-" + entier : entier;
  if (!decimales.empty())
  {
    r += ASeparateurDecimal;
    r += decimales;
  }
  return r;
}

std::string DoubleEnTexteCourt(double AValeur, std::string_view ASeparateurDecimal)
{
  char tampon[400];
  const double a = std::fabs(AValeur);
  // Fixed notation from 1E-5 to 1E15, as a general number format writes it; scientific outside.
  const bool fixe = a == 0 || (a >= 1E-5 && a < 1E15);
  const auto [fin, ec] = fixe ? std::to_chars(tampon, tampon + sizeof tampon, AValeur, std::chars_format::fixed)
                              : std::to_chars(tampon, tampon + sizeof tampon, AValeur, std::chars_format::scientific);
  std::string r = ec == std::errc() ? std::string(tampon, fin) : std::string();
  const std::size_t e = r.find('e');
  if (e != std::string::npos)
  {
    // "1.1574074074074074e-08" is written "1.1574074074074074E-8".
    std::string exposant = r.substr(e + 1);
    const bool negatif = !exposant.empty() && exposant[0] == '-';
    exposant.erase(0, exposant.find_first_not_of("+-"));
    // Removes leading zeros but keeps at least one digit: "08" becomes "8", and the cap at size -
    // 1 serves an exponent made of zeros only.
    exposant.erase(0, std::min(exposant.find_first_not_of('0'), exposant.size() - 1));
    r = r.substr(0, e) + "E" + (negatif ? "-" : "") + exposant;
  }
  const std::size_t point = r.find('.');
  if (point != std::string::npos) r.replace(point, 1, ASeparateurDecimal);
  return r;
}

bool EssayerTexteEnDouble(std::string_view ATexte, std::string_view ASeparateurDecimal, double& AValeur)
{
  auto blanc = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t d = 0, f = ATexte.size();
  while (d < f && blanc(ATexte[d])) ++d;
  while (f > d && blanc(ATexte[f - 1])) --f;
  std::string_view t = ATexte.substr(d, f - d);
  std::string normalise;
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) normalise += t[i++];
  std::size_t chiffres = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') normalise += t[i++], ++chiffres;
  // An empty separator would match at any place, so it is excluded and no decimals are read then.
  if (!ASeparateurDecimal.empty() && t.substr(i).starts_with(ASeparateurDecimal))
  {
    normalise += '.';
    i += ASeparateurDecimal.size();
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') normalise += t[i++], ++chiffres;
  }
  // Digits on both sides count together: with a comma, "5," and ",5" pass while "," alone does
  // not.
  if (chiffres == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E'))
  {
    normalise += 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) normalise += t[i++];
    std::size_t exposant = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') normalise += t[i++], ++exposant;
    // "1E" and "1E-" are refused.
    if (exposant == 0) return false;
  }
  // Whatever is left over, a thousands separator for instance, refuses the text.
  if (i != t.size()) return false;
  // std::from_chars does not take a leading plus, so it is stepped over. Reading the first
  // character is allowed since at least one digit was copied.
  const char* debut = normalise.data() + (normalise[0] == '+' ? 1 : 0);
  double v = 0;
  const auto [fin, ec] = std::from_chars(debut, normalise.data() + normalise.size(), v);
  // A number outside the range of a double, such as "1E999", is refused here, before AValeur is
  // touched.
  if (ec != std::errc() || fin != normalise.data() + normalise.size()) return false;
  AValeur = v;
  return true;
}

std::u32string Utf8VersUtf32(std::string_view ATexte)
{
  std::u32string r;
  for (std::size_t i = 0; i < ATexte.size();)
  {
    const unsigned char c = static_cast<unsigned char>(ATexte[i]);
    // n is how many bytes follow the leading one, told by its high bits: 0xC3 >> 5 is 6, so one
    // follows. A continuation byte in leading place gives -1.
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    char32_t v = n == 0 ? c : n == 1 ? c & 0x1F : n == 2 ? c & 0x0F : c & 0x07;
    // i + n is the last byte of the sequence, so this also catches one cut short by the end of the
    // text.
    if (n < 0 || (n > 0 && i + static_cast<std::size_t>(n) >= ATexte.size()))
    {
      // A broken sequence keeps its byte as a character of its own.
      r += static_cast<char32_t>(c);
      ++i;
      continue;
    }
    // Each following byte adds 6 bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
    for (int k = 1; k <= n; ++k) v = (v << 6) | (static_cast<unsigned char>(ATexte[i + k]) & 0x3F);
    r += v;
    i += static_cast<std::size_t>(n) + 1;
  }
  return r;
}

// The size of the code point sets the number of bytes: 0x20AC takes three, E2 82 AC. A broken byte
// FF kept by Utf8VersUtf32 comes back as C3 BF, so only well-formed text returns unchanged.
std::string Utf32VersUtf8(std::u32string_view ATexte)
{
  std::string r;
  for (char32_t c : ATexte)
  {
    if (c < 0x80)
      r += static_cast<char>(c);
    else if (c < 0x800)
    {
      r += static_cast<char>(0xC0 | (c >> 6));
      r += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
      r += static_cast<char>(0xE0 | (c >> 12));
      r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
      r += static_cast<char>(0xF0 | (c >> 18));
      r += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return r;
}
