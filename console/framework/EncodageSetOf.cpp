/*
 * Writes a set of 256 bits as bracketed numbers and runs, and reads such a text back. Writing goes
 * through the members in rising order and merges neighbours. Reading splits at the commas, has
 * LireEntier read each number and sets bits as it goes, so the order of elements and overlaps
 * between them do not matter. Both directions discard what their output argument held before.
 */
#include "console/framework/EncodageSetOf.h"

#include <cstdint>

#include "framework/core/Chaines.h"

namespace
{
// An integer in the run time's syntax: an optional sign, then decimal digits or
// hexadecimal ones behind "$", "0x" or "0X"; within 32 bits.
bool LireEntier(std::string_view s, std::int32_t& AValeur)
{
  std::size_t i = 0;
  bool negatif = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negatif = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$')
  {
    base = 16;
    ++i;
  }
  else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X'))
  {
    base = 16;
    i += 2;
  }
  // Refuses a sign or a prefix with no digit behind it, such as "-" or "$".
  if (i >= s.size()) return false;
  std::int64_t v = 0;
  for (; i < s.size(); ++i)
  {
    const char c = s[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * base + d;
    // Checked at each digit, so v cannot overflow however long the text. Decimal digits may reach
    // 2147483648 here because the sign is applied later.
    if (v > (base == 16 ? 0xFFFFFFFFll : 0x80000000ll)) return false;
  }
  // Hexadecimal digits give a 32-bit pattern: "$FFFFFFFF" reads as -1.
  if (base == 16)
    AValeur = static_cast<std::int32_t>(static_cast<std::uint32_t>(v)) * (negatif ? -1 : 1);
  else
  {
    // "-2147483648" passes, while the same digits without the minus are refused by the next test.
    if (negatif) v = -v;
    if (v > 0x7FFFFFFFll) return false;
    AValeur = static_cast<std::int32_t>(v);
  }
  return true;
}
}  // namespace

bool TEncodageSetOf::EncoderSetOfEnCHaine(std::string& ATexte, const TypeSetOfOctets& AEnsemble)
{
  ATexte = "[";
  bool premier = true;
  for (int i = 0; i < 256;)
  {
    if (!AEnsemble.test(static_cast<std::size_t>(i)))
    {
      ++i;
      continue;
    }
    // j moves to the last member of the run: for 3, 4 and 5, i = 3 and j = 5 give "3..5". Two
    // neighbours are already written as a run.
    int j = i;
    while (j + 1 < 256 && AEnsemble.test(static_cast<std::size_t>(j + 1))) ++j;
    if (!premier) ATexte += ',';
    premier = false;
    ATexte += std::to_string(i);
    if (j > i) ATexte += ".." + std::to_string(j);
    i = j + 1;
  }
  ATexte += ']';
  return true;
}

bool TEncodageSetOf::DecoderChaineEnSetOf(std::string_view ATexte, TypeSetOfOctets& AEnsemble)
{
  AEnsemble.reset();
  const std::string_view t = TrimBlancs(ATexte);
  // The size is tested first, since front and back need a non-empty text and a lone "[" must not
  // pass.
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  const std::string_view dedans = t.substr(1, t.size() - 2);
  if (dedans.empty()) return true;
  for (const std::string& brut : Decouper(dedans, ",", -1, false))
  {
    const std::string_view element = TrimBlancs(brut);
    if (element.empty()) return false;
    const std::size_t pp = element.find("..");
    std::int32_t a, b;
    if (pp == std::string_view::npos)
    {
      if (!LireEntier(element, a)) return false;
      // The cast keeps the low 8 bits: 257 sets member 1, -1 sets member 255.
      AEnsemble.set(static_cast<std::uint8_t>(a));
      continue;
    }
    const std::string_view apres = element.substr(pp + 2);
    if (apres.find("..") != std::string_view::npos) return false;
    // A run whose last number is below its first, such as "5..3", is accepted and sets nothing.
    if (!LireEntier(element.substr(0, pp), a) || !LireEntier(TrimBlancs(apres), b)) return false;
    // Only the low 8 bits count: a run of 256 values or more fills the set.
    if (static_cast<std::int64_t>(b) - a >= 255)
      AEnsemble.set();
    else
      for (std::int64_t v = a; v <= b; ++v) AEnsemble.set(static_cast<std::uint8_t>(v));
  }
  return true;
}
