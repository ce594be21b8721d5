/*
 * Builds a display name from the family name, given names, usual name and civility. The mode is
 * first reduced to a base mode and a civility flag; the base mode picks the text through small
 * helpers, then the civility goes in front and the ends are trimmed.
 */
#include "framework/core/NomPrenom.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace
{
// First character (a surrogate pair counts as one) upper-cased under the user's locale, then ".".
std::string Initiale(const std::string& ATexte)
{
  // An empty name gives no "." either, so the helpers that join it to ANom add no space.
  if (ATexte.empty()) return {};
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(ATexte);
  const UChar32 c = u.char32At(0);
  icu::UnicodeString premier(c);
  // Full case mapping may lengthen the text: "ß" gives "SS.".
  premier.toUpper(icu::Locale::getDefault());
  std::string r;
  premier.toUTF8String(r);
  return r + ".";
}

std::string Rogner(const std::string& A)
{
  // Bytes up to 32 are spaces and control characters; the unsigned cast keeps UTF-8 bytes from 128
  // up from comparing as negative and being cut.
  std::size_t d = 0, f = A.size();
  while (d < f && static_cast<unsigned char>(A[d]) <= 32) ++d;
  while (f > d && static_cast<unsigned char>(A[f - 1]) <= 32) --f;
  return A.substr(d, f - d);
}
}  // namespace

std::string FormaterNomPrenom(const std::string& ANom, const std::vector<std::string>& APrenoms,
                              std::int32_t ADernierPrenom, const std::string& APrenomUsuel,
                              const std::string& ACivilite, TypeModeNomEtPrenom AMode)
{
  // Given names past ADernierPrenom are ignored: with position 1 and three names, nb is 2 and
  // prenom(2) is empty. Position -1 gives nb 0.
  const std::int32_t nb = std::min<std::int32_t>(ADernierPrenom + 1, static_cast<std::int32_t>(APrenoms.size()));
  auto prenom = [&](std::int32_t i) { return i < nb ? APrenoms[static_cast<std::size_t>(i)] : std::string(); };
  const std::string premier = prenom(0);
  const std::string usuel = APrenomUsuel.empty() ? premier : APrenomUsuel;
  // Empty entries add no extra space: "A", "", "B" gives "A B".
  auto tous = [&] {
    std::string r;
    for (std::int32_t i = 0; i < nb; ++i)
      if (!APrenoms[static_cast<std::size_t>(i)].empty()) r += (r.empty() ? "" : " ") + APrenoms[static_cast<std::size_t>(i)];
    return r;
  };
  auto nomPuis = [&](const std::string& P) { return P.empty() ? ANom : ANom + " " + P; };
  auto puisNom = [&](const std::string& P) { return P.empty() ? ANom : P + " " + ANom; };

  // Modes with civility give the text of their base mode, preceded by the civility.
  int base = AMode;
  bool civilite = true;
  switch (AMode)
  {
    case 1: base = 0; break;
    case 4: base = 2; break;
    case 5: base = 3; break;
    case 8: base = 6; break;
    case 9: base = 7; break;
    case 14: base = 12; break;
    case 15: base = 13; break;
    case 18: base = 16; break;
    case 19: base = 17; break;
    case 26: base = 25; break;
    default: civilite = false;
  }
  std::string r;
  switch (base)
  {
    case 0: r = ANom; break;
    case 2: r = nomPuis(premier); break;
    case 3: r = nomPuis(usuel); break;
    case 6: r = nomPuis(Initiale(premier)); break;
    case 7: r = nomPuis(Initiale(usuel)); break;
    case 10: r = Initiale(premier); break;
    case 11: r = APrenomUsuel.empty() ? Initiale(premier) : Initiale(APrenomUsuel); break;
    case 12: r = puisNom(Initiale(premier)); break;
    case 13: r = puisNom(Initiale(usuel)); break;
    case 16: r = puisNom(premier); break;
    case 17: r = puisNom(usuel); break;
    case 20: r = premier; break;
    case 21: r = prenom(1); break;
    case 22: r = prenom(2); break;
    case 23: r = usuel; break;
    case 24: r = tous(); break;
    case 25: r = nomPuis(tous()); break;
    // An unknown mode gives an empty text, whatever the civility.
    default: return {};
  }
  if (civilite && !ACivilite.empty()) r = ACivilite + " " + r;
  // With an empty ANom, nomPuis leaves a leading space, which goes here.
  return Rogner(r);
}
