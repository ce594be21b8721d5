/*
 * Enciphers byte arrays and UTF-8 strings by XOR with a generator's output, and compares texts by
 * the collation rules of a locale. Enciphering draws a 4-byte prefix, pads the plain bytes and
 * runs ChiffrerFlux over them with the prefix as key; deciphering runs the same function with the
 * prefix read back from the front, then checks the padding. The string functions wrap the byte
 * functions, and ComparerChiffres deciphers both sides before handing them to
 * ComparerTextesLocale. The collators cached per thread are the only state kept between calls.
 */
#include "framework/transport/ChiffrementKovalin.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <cstring>
#include <map>
#include <memory>

#include "framework/core/Exceptions.h"
#include "framework/core/OctetsLE.h"
#include "framework/core/Unicode.h"
#include "framework/transport/NombreAleatoire.h"

namespace
{
constexpr std::size_t TAILLE_PREFIXE = 4;

void EcrirePrefixe(std::uint8_t* ADest, std::uint32_t AValeur) { EcrireU32LE(ADest, AValeur); }

struct TFermeCollateur
{
  void operator()(UCollator* c) const { ucol_close(c); }
};

// One collator per thread and option set: opening one costs far more than a comparison.
UCollator* Collateur(bool AIgnorerCasse, bool AIgnorerAccents)
{
  // The strength is set once, when the entry is made, so callers must not alter the collator they
  // receive: later calls with the same options get it back as it is.
  thread_local std::map<int, std::unique_ptr<UCollator, TFermeCollateur>> s_collateurs;
  const int cle = (AIgnorerCasse ? 1 : 0) | (AIgnorerAccents ? 2 : 0);
  auto& c = s_collateurs[cle];
  if (!c)
  {
    UErrorCode err = U_ZERO_ERROR;
    // The C/POSIX locale maps to a tailoring that orders by code point; the root order serves instead.
    const char* locale = uloc_getDefault();
    if (std::strcmp(locale, "en_US_POSIX") == 0) locale = "";
    c.reset(ucol_open(locale, &err));
    if (U_FAILURE(err) || !c)
    {
      // ICU functions return at once when handed a failing code, so it is reset before the root
      // collator is tried.
      err = U_ZERO_ERROR;
      c.reset(ucol_open("", &err));
    }
    if (!c) throw Exception("Comparaison de textes indisponible");
    err = U_ZERO_ERROR;
    // Secondary strength drops case but keeps accents, so "e" equals "E" and differs from "é";
    // primary drops both, so "E" equals "é".
    if (AIgnorerCasse && AIgnorerAccents)
      ucol_setStrength(c.get(), UCOL_PRIMARY);
    else if (AIgnorerCasse)
      ucol_setStrength(c.get(), UCOL_SECONDARY);
    else if (AIgnorerAccents)
    {
      // Primary strength ignores accents; the case level keeps letter case significant.
      ucol_setStrength(c.get(), UCOL_PRIMARY);
      ucol_setAttribute(c.get(), UCOL_CASE_LEVEL, UCOL_ON, &err);
    }
    else
      ucol_setStrength(c.get(), UCOL_TERTIARY);
  }
  return c.get();
}
}  // namespace

void ChiffrerFlux(const void* ASource, void* ADestination, std::size_t ANombreOctets, const std::uint8_t* ACle,
                  std::size_t ALongueurCle)
{
  if (ANombreOctets % 2 != 0) throw ERangeError(ChiffrementKovalin_RS_TamponTailleImpaire);
  // Only a count of zero stops here, as 1 has already raised; the generator is then never seeded.
  if (ANombreOctets < 2) return;
  TypeGenerateurAleatoire etat;
  Amorcer(etat, ACle, ALongueurCle);
  auto src = static_cast<const std::uint8_t*>(ASource);
  auto dst = static_cast<std::uint8_t*>(ADestination);
  for (std::size_t i = 0; i < ANombreOctets; i += 2)
  {
    // Both bytes of the word are read before either is written, which is what lets source and
    // destination be one buffer. Building the word low byte first keeps the result the same
    // whatever the byte order of the machine.
    const std::uint16_t mot = static_cast<std::uint16_t>(src[i] | (src[i + 1] << 8));
    const std::uint16_t c = static_cast<std::uint16_t>(mot ^ Suivant(etat));
    dst[i] = static_cast<std::uint8_t>(c);
    dst[i + 1] = static_cast<std::uint8_t>(c >> 8);
  }
}

TBytes ChiffrerOctets(std::span<const std::uint8_t> AOctets)
{
  const std::size_t l = AOctets.size();
  // Gives the next multiple of 16 strictly above l, so there is always at least one padding byte:
  // 5 gives 16, 15 gives 16, 16 gives 32.
  const std::size_t p = (l | 15) + 1;
  // The whole array starts out filled with the padding count; the prefix and the plain bytes then
  // overwrite the front, and what remains is the padding. For l = 5, that leaves 11 bytes of value
  // 11.
  TBytes r(TAILLE_PREFIXE + p, static_cast<std::uint8_t>(p - l));
  EcrirePrefixe(r.data(), AleatoireSysteme());
  if (l) std::memcpy(r.data() + TAILLE_PREFIXE, AOctets.data(), l);
  ChiffrerFlux(r.data() + TAILLE_PREFIXE, r.data() + TAILLE_PREFIXE, p, r.data(), TAILLE_PREFIXE);
  return r;
}

bool TenterDechiffrerOctets(std::span<const std::uint8_t> AOctets, TBytes& AClair)
{
  // Emptied first so that every refusal leaves an empty result; AOctets must therefore not view
  // AClair.
  AClair.clear();
  if (AOctets.size() <= TAILLE_PREFIXE) return false;
  const std::size_t a = AOctets.size() - TAILLE_PREFIXE;
  // Past this test a is at least 16, so the last byte read below exists.
  if (a % 16 != 0) return false;
  TBytes clair(a);
  ChiffrerFlux(AOctets.data() + TAILLE_PREFIXE, clair.data(), a, AOctets.data(), TAILLE_PREFIXE);
  const std::size_t pad = clair.back();
  // The count comes from the deciphered data, so its range is tested before a - pad is computed,
  // which would otherwise wrap around.
  if (pad < 1 || pad > 16 || pad > a) return false;
  for (std::size_t i = a - pad; i < a; ++i)
    if (clair[i] != pad) return false;
  clair.resize(a - pad);
  AClair = std::move(clair);
  return true;
}

TBytes DechiffrerOctets(std::span<const std::uint8_t> AOctets)
{
  TBytes r;
  if (!TenterDechiffrerOctets(AOctets, r)) throw Exception(ChiffrementKovalin_RS_ErreurDechiffrement);
  return r;
}

TBytes ChiffrerChaine(std::string_view ATexte)
{
  return ChiffrerOctets({reinterpret_cast<const std::uint8_t*>(ATexte.data()), ATexte.size()});
}

bool TenterDechiffrerChaine(std::span<const std::uint8_t> AOctets, std::string& ATexte)
{
  ATexte.clear();
  TBytes clair;
  if (!TenterDechiffrerOctets(AOctets, clair)) return false;
  std::string t(clair.begin(), clair.end());
  if (!EstUtf8Valide(t)) return true;  // undecodable text reads as empty
  ATexte = std::move(t);
  return true;
}

std::string DechiffrerChaine(std::span<const std::uint8_t> AOctets)
{
  std::string t;
  if (!TenterDechiffrerChaine(AOctets, t)) throw Exception(ChiffrementKovalin_RS_ErreurDechiffrement);
  return t;
}

std::string DechiffrerAncienFormat(const std::uint8_t* ATampon, std::size_t ATaille)
{
  if (ATaille <= TAILLE_PREFIXE) return {};
  // Rounded down to an even count, since ChiffrerFlux raises on an odd one: a size of 9 leaves 5
  // bytes, of which 4 are read.
  const std::size_t n = (ATaille - TAILLE_PREFIXE) & ~std::size_t(1);
  TBytes clair(n);
  ChiffrerFlux(ATampon + TAILLE_PREFIXE, clair.data(), n, ATampon, TAILLE_PREFIXE);
  std::u16string texte;
  for (std::size_t i = 0; i + 1 < n; i += 2)
  {
    const char16_t c = static_cast<char16_t>(clair[i] | (clair[i + 1] << 8));
    // The text ends at the first zero unit, or at the end of the buffer when there is none.
    if (c == 0) break;
    texte.push_back(c);
  }
  try
  {
    return Utf16VersUtf8(texte);
  }
  catch (const EEncodingError&)
  {
    // A corrupt legacy value yields a garbled text, never a failure: drop lone surrogates.
    std::u16string propre;
    for (char16_t c : texte)
      if (c < 0xD800 || c > 0xDFFF) propre.push_back(c);
    return Utf16VersUtf8(propre);
  }
}

int ComparerTextesLocale(std::string_view AGauche, std::string_view ADroite, TCompareOptions AOptions)
{
  // Empty texts are settled without opening a collator: they equal each other and come before
  // anything else.
  if (AGauche.empty() || ADroite.empty()) return AGauche.empty() ? (ADroite.empty() ? 0 : -1) : 1;
  UCollator* c = Collateur(AOptions.Contient(coIgnoreCase), AOptions.Contient(coIgnoreNonSpace));
  UErrorCode err = U_ZERO_ERROR;
  const UCollationResult r = ucol_strcollUTF8(c, AGauche.data(), static_cast<int32_t>(AGauche.size()), ADroite.data(),
                                              static_cast<int32_t>(ADroite.size()), &err);
  if (U_FAILURE(err)) throw EEncodingError(RTLConsts_RS_SNoMappingForUnicode);
  return r == UCOL_LESS ? -1 : r == UCOL_EQUAL ? 0 : 1;
}

int ComparerChiffres(const TBytes& AGauche, const TBytes& ADroite, TCompareOptions AOptions)
{
  // Equal arrays share prefix and content, so they return 0 even if neither would decipher.
  // Different arrays may still hold the same text, because each enciphering draws its own prefix.
  if (&AGauche == &ADroite || AGauche == ADroite) return 0;
  return ComparerTextesLocale(DechiffrerChaine(AGauche), DechiffrerChaine(ADroite), AOptions);
}

std::uint32_t OptionsVersCode(TCompareOptions AOptions)
{
  // A compact code of its own, not the bits of the set: 1 for case, 2 for accents, 3 for both.
  // Other options are dropped, so CodeVersOptions restores only these two.
  return (AOptions.Contient(coIgnoreCase) ? 1u : 0u) | (AOptions.Contient(coIgnoreNonSpace) ? 2u : 0u);
}

TCompareOptions CodeVersOptions(std::uint32_t ACode)
{
  TCompareOptions r;
  if (ACode & 1) r.Inclure(coIgnoreCase);
  if (ACode & 2) r.Inclure(coIgnoreNonSpace);
  return r;
}
