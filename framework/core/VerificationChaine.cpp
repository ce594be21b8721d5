// The policy check of TCustomCodage: lengths and classes count code points.
#include <unicode/utf8.h>

#include "framework/core/Chaines.h"
#include "framework/core/CustomCodage.h"

namespace
{
// Each ill-formed sequence yields a single U+FFFD, because U8_NEXT steps past it and sets c
// negative, so broken input still has a definite length.
std::u32string CodePoints(std::string_view ATexte)
{
  std::u32string r;
  const auto* s = reinterpret_cast<const std::uint8_t*>(ATexte.data());
  const std::int32_t n = static_cast<std::int32_t>(ATexte.size());
  for (std::int32_t i = 0; i < n;)
  {
    UChar32 c;
    U8_NEXT(s, i, n, c);
    r += static_cast<char32_t>(c < 0 ? 0xFFFD : c);
  }
  return r;
}
}  // namespace

// The checks run on even after one has failed, so the caller gets the full set of reasons in one
// call; the result is true only when none was raised.
bool TCustomCodage::VerifierString(std::string_view AString, std::int32_t ANbCaracteresMin, bool ASansRepetition,
                                   TypesPwdChar AObligatoires, const std::vector<std::string>& AChainesInterdites,
                                   const TypeOccurences& AOccurencesMax, TypesPwdChar& AErrTypesManquants,
                                   bool& AErrTropCourt, bool& AErrRepetitions, bool& AErrChaines)
{
  AErrTypesManquants = {};
  AErrTropCourt = AErrRepetitions = AErrChaines = false;
  const std::u32string s = CodePoints(AString);
  // A code point may not come back anywhere later in the string, adjacent or not: "aba" fails at i
  // = 0.
  if (ASansRepetition)
    for (std::size_t i = 0; i < s.size() && !AErrRepetitions; ++i)
      AErrRepetitions = s.find(s[i], i + 1) != std::u32string::npos;
  AErrTropCourt = static_cast<std::int64_t>(s.size()) < ANbCaracteresMin;
  std::array<std::int32_t, 5> compte{};
  if (!AObligatoires.EstVide())
    for (char32_t c : s)
    {
      const bool chiffre = c >= U'0' && c <= U'9';
      const bool min = c >= U'a' && c <= U'z';
      const bool maj = c >= U'A' && c <= U'Z';
      if (chiffre) ++compte[tcNum];
      // The classes overlap: "aB3" gives tcNum 1, tcLet 2, tcMin 1 and tcMaj 1.
      if (min || maj) ++compte[tcLet];
      if (min) ++compte[tcMin];
      if (maj) ++compte[tcMaj];
      // Only ASCII digits and letters have a class of their own, so an accented letter counts as
      // tcSpe.
      if (!chiffre && !min && !maj) ++compte[tcSpe];
    }
  for (TypePwdChar t : {tcNum, tcLet, tcMin, tcMaj, tcSpe})
  {
    const std::int32_t limite = AOccurencesMax[static_cast<std::size_t>(t)];
    // A required class that is absent and a class above its limit are reported through the same
    // set; -1 means no limit.
    if ((AObligatoires.Contient(t) && compte[t] == 0) || (limite != -1 && limite < compte[t]))
      AErrTypesManquants.Inclure(t);
  }
  // Whole strings are compared, so a forbidden string merely contained in AString is accepted.
  const std::string minuscule = MinusculesLocale(AString);
  for (const std::string& interdite : AChainesInterdites)
    if (MinusculesLocale(interdite) == minuscule)
    {
      AErrChaines = true;
      break;
    }
  return AErrTypesManquants.EstVide() && !AErrTropCourt && !AErrRepetitions && !AErrChaines;
}
