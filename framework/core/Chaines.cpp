/*
 * Provides text operations on UTF-8 strings: comparison, normalisation, escaping, splitting,
 * hexadecimal and edits by code point. Linguistic work converts to ICU strings and back, while the
 * edits walk the original bytes through ParcourirCodePoints and copy ranges, which keeps invalid
 * sequences intact. The comparison functions share one convention: they store the order in a
 * reference parameter and return true when the values differ, so that several keys can be chained.
 * The only state kept between calls is a set of collators per thread.
 */
#include "framework/core/Chaines.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "framework/core/Comparateurs.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/GestionIcu.h"
#include "framework/core/Format.h"
#include "framework/core/Unicode.h"

namespace
{
icu::UnicodeString VersIcu(std::string_view A) { return icu::UnicodeString::fromUTF8(icu::StringPiece(A.data(), static_cast<std::int32_t>(A.size()))); }

std::string DepuisIcu(const icu::UnicodeString& A)
{
  std::string r;
  A.toUTF8String(r);
  return r;
}

// Above U+FFFF a character takes two units. U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D,
// give 0xD83D and its lower ten, 0x200, give 0xDE00.
std::u16string EnUtf16(char32_t C)
{
  std::u16string r;
  if (C >= 0x10000)
  {
    C -= 0x10000;
    r += static_cast<char16_t>(0xD800 + (C >> 10));
    r += static_cast<char16_t>(0xDC00 + (C & 0x3FF));
  }
  else
    r += static_cast<char16_t>(C);
  return r;
}

int Signe(std::int64_t A) { return A < 0 ? -1 : A > 0 ? 1 : 0; }

// A collator of the user's locale at the given strength, one per thread.
std::int32_t Collationner(std::string_view A, std::string_view B, icu::Collator::ECollationStrength AForce)
{
  // One collator per strength, because the strength is set once at creation. The default locale is
  // read at that moment, so a later change of locale does not affect a thread that already has its
  // collator.
  thread_local std::unique_ptr<icu::Collator> s_coll[3];
  const int i = AForce == icu::Collator::PRIMARY ? 0 : AForce == icu::Collator::SECONDARY ? 1 : 2;
  if (!s_coll[i])
  {
    UErrorCode e = U_ZERO_ERROR;
    // The C locale maps to en_US_POSIX, whose collation is code-point order at every
    // strength; the root collation serves that user instead.
    icu::Locale l = icu::Locale::getDefault();
    if (std::strcmp(l.getName(), "en_US_POSIX") == 0) l = icu::Locale::getRoot();
    s_coll[i].reset(icu::Collator::createInstance(l, e));
    // Without a usable collator the order falls back to that of the bytes, reduced to -1, 0 or 1
    // like the normal result.
    if (U_FAILURE(e) || !s_coll[i]) return Signe(A.compare(B));
    s_coll[i]->setStrength(AForce);
  }
  UErrorCode e = U_ZERO_ERROR;
  const auto r = s_coll[i]->compareUTF8(icu::StringPiece(A.data(), static_cast<std::int32_t>(A.size())),
                                        icu::StringPiece(B.data(), static_cast<std::int32_t>(B.size())), e);
  if (U_FAILURE(e)) return Signe(A.compare(B));
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}
}  // namespace

// Returns the 1-based position in UTF-16 units, not bytes, or 0 when absent. A positive AN limits
// the search to the first AN units: for 'a' in "banana" the result is 6, and with AN 5 it is 4.
std::int32_t DernierePositionCaractere(char32_t ACaractere, std::string_view ATexte, std::int32_t AN)
{
  const std::u16string t = Utf8VersUtf16(ATexte);
  const std::u16string c = EnUtf16(ACaractere);
  std::size_t longueur = t.size();
  if (AN > 0 && static_cast<std::size_t>(AN) < longueur) longueur = static_cast<std::size_t>(AN);
  // Needed before the unsigned subtraction below, which would wrap round for a text shorter than
  // the character.
  if (c.size() > longueur) return 0;
  // The test decrements i before the body uses it, so the scan starts at the last place where the
  // character fits and still reaches index 0.
  for (std::size_t i = longueur - c.size() + 1; i-- > 0;)
    if (t.compare(i, c.size(), c) == 0) return static_cast<std::int32_t>(i + 1);
  return 0;
}

bool ContientCaractere(char32_t ACaractere, std::string_view ATexte) { return DernierePositionCaractere(ACaractere, ATexte) > 0; }

// ICU's own code and name stand for the system's error.
[[noreturn]] void LeverEchecPliage(UErrorCode AErreur)
{
  const auto code = static_cast<std::uint32_t>(AErreur);
  throw EOSError(Format(LoadResString(ExceptionSysteme_RS_ErreurInterne_DSS), {code, u_errorName(AErreur), "FoldString"}), code);
}

std::string PlierChaine(std::string_view ATexte, std::uint32_t AFlags)
{
  // An empty text returns before ICU is asked for its normalisation data, so it cannot fail.
  if (ATexte.empty()) return {};
  UErrorCode e = U_ZERO_ERROR;
  const bool compat = (AFlags & MAP_FOLDCZONE) != 0;
  // MAP_COMPOSITE selects the decomposed forms, a base letter followed by its marks; without it
  // the result is composed. MAP_FOLDCZONE adds compatibility mappings, which turn the ligature
  // U+FB01 into "fi".
  const icu::Normalizer2* n = (AFlags & MAP_COMPOSITE) ? (compat ? icu::Normalizer2::getNFKDInstance(e) : icu::Normalizer2::getNFDInstance(e))
                                                       : (compat ? icu::Normalizer2::getNFKCInstance(e) : icu::Normalizer2::getNFCInstance(e));
  if (U_FAILURE(e)) LeverEchecPliage(e);
  icu::UnicodeString r = n->normalize(VersIcu(ATexte), e);
  if (U_FAILURE(e)) LeverEchecPliage(e);
  return DepuisIcu(r);
}

// Decomposes, drops the combining marks U+0300 to U+036F, then recomposes what is left. "é"
// becomes "e" plus U+0301 and ends as "e"; a letter without a decomposition, such as "ø", is
// unchanged.
std::string SupprimerAccents(std::string_view ATexte)
{
  const std::u16string d = Utf8VersUtf16(PlierChaine(ATexte, MAP_COMPOSITE));
  std::u16string r;
  for (char16_t c : d)
    if (c < 0x0300 || c > 0x036F) r += c;
  return PlierChaine(Utf16VersUtf8(r), MAP_PRECOMPOSED);
}

std::string NormaliserITurcs(std::string_view ATexte)
{
  std::string r;
  r.reserve(ATexte.size());
  for (std::size_t i = 0; i < ATexte.size(); ++i)
  {
    // Both letters are two bytes starting with 0xC4; the length test keeps the look-ahead inside
    // the text. Other characters with that lead byte are copied as they stand.
    if (i + 1 < ATexte.size() && static_cast<unsigned char>(ATexte[i]) == 0xC4)
    {
      const unsigned char s = static_cast<unsigned char>(ATexte[i + 1]);
      if (s == 0xB1) { r += 'i'; ++i; continue; }  // U+0131
      if (s == 0xB0) { r += 'I'; ++i; continue; }  // U+0130
    }
    r += ATexte[i];
  }
  return r;
}

std::string MinusculesInvariantes(std::string_view ATexte) { return DepuisIcu(VersIcu(ATexte).toLower(icu::Locale::getRoot())); }

std::string MinusculesLocale(std::string_view ATexte) { return DepuisIcu(VersIcu(ATexte).toLower(icu::Locale::getDefault())); }

std::string MajusculesLocale(std::string_view ATexte) { return DepuisIcu(VersIcu(ATexte).toUpper(icu::Locale::getDefault())); }

std::string NormaliserChaine(std::string_view ATexte, std::uint16_t AOptions, bool ATurc)
{
  std::string r(ATexte);
  // This comes before the lower-casing, which under the root locale would turn U+0130 into "i"
  // plus a combining dot instead of a plain letter. With no option set, ATurc changes nothing.
  if (ATurc && AOptions != 0) r = NormaliserITurcs(r);
  if (AOptions & OPTION_IGNORER_ACCENTS) r = SupprimerAccents(r);
  if (AOptions & OPTION_IGNORER_CASSE) r = MinusculesInvariantes(r);
  return r;
}

// Ends every string, the last included, with the separator, so an empty list and a list holding
// one empty string stay distinct. With ',' and '\', the strings "a,b" and "c" give "a\,b,c,".
std::string JoindreAvecEchappement(const std::vector<std::string>& AChaines, char ASeparateur, char AEchappement)
{
  std::string r;
  for (const auto& s : AChaines)
  {
    for (char c : s)
    {
      if (c == ASeparateur || c == AEchappement) r += AEchappement;
      r += c;
    }
    r += ASeparateur;
  }
  return r;
}

// Reverses JoindreAvecEchappement when given the same two characters. Since each string ends with
// a separator, text left after the last one means truncation and raises: "a,b," gives two strings,
// "a,b" is refused.
std::vector<std::string> SeparerAvecEchappement(std::string_view ATexte, char ASeparateur, char AEchappement)
{
  std::vector<std::string> r;
  std::string courant;
  bool enCours = false;
  for (std::size_t i = 0; i < ATexte.size(); ++i)
  {
    const char c = ATexte[i];
    if (c == AEchappement)
    {
      // An escape character must be followed by the character it protects.
      if (i + 1 >= ATexte.size()) throw Exception(Chaines_RS_ChaineTronquee);
      courant += ATexte[++i];
      enCours = true;
    }
    else if (c == ASeparateur)
    {
      r.push_back(std::move(courant));
      courant.clear();
      enCours = false;
    }
    else
    {
      courant += c;
      enCours = true;
    }
  }
  if (enCours) throw Exception(Chaines_RS_ChaineTronquee);
  return r;
}

// Treats "\r\n", a lone '\r' and a lone '\n' each as one line end. Any style other than sflCRLF
// produces "\n".
std::string NormaliserFinsDeLigne(std::string_view ATexte, TypeStyleFinDeLigne AStyle)
{
  const char* fin = AStyle == sflCRLF ? "\r\n" : "\n";
  std::string r;
  r.reserve(ATexte.size() + ATexte.size() / 16);
  for (std::size_t i = 0; i < ATexte.size(); ++i)
  {
    const char c = ATexte[i];
    if (c == '\r')
    {
      // Skips the second half of the pair, which would otherwise count as another line end.
      if (i + 1 < ATexte.size() && ATexte[i + 1] == '\n') ++i;
      r += fin;
    }
    else if (c == '\n')
      r += fin;
    else
      r += c;
  }
  return r;
}

bool ComparerEntier(std::int32_t A, std::int32_t B, std::int32_t& AResultat)
{
  AResultat = A < B ? -1 : A > B ? 1 : 0;
  return AResultat != 0;
}
bool ComparerCardinal(std::uint32_t A, std::uint32_t B, std::int32_t& AResultat)
{
  AResultat = A < B ? -1 : A > B ? 1 : 0;
  return AResultat != 0;
}
bool ComparerEntier64(std::int64_t A, std::int64_t B, std::int32_t& AResultat)
{
  AResultat = A < B ? -1 : A > B ? 1 : 0;
  return AResultat != 0;
}
bool ComparerOctet(std::uint8_t A, std::uint8_t B, std::int32_t& AResultat)
{
  AResultat = A < B ? -1 : A > B ? 1 : 0;
  return AResultat != 0;
}
bool ComparerDifferenceOctets(std::uint8_t A, std::uint8_t B, std::int32_t& AResultat)
{
  // Gives the difference itself, not just its sign: 10 against 250 yields -240. Widening first
  // keeps the subtraction from wrapping.
  AResultat = static_cast<std::int32_t>(A) - static_cast<std::int32_t>(B);
  return AResultat != 0;
}
bool ComparerMemoire(const void* A, const void* B, std::size_t ALongueur, std::int32_t& AResultat)
{
  // With a zero length the pointers are not passed to memcmp, and the blocks count as equal.
  const int r = ALongueur ? std::memcmp(A, B, ALongueur) : 0;
  AResultat = r < 0 ? -1 : r > 0 ? 1 : 0;
  return AResultat != 0;
}
bool ComparerChaines(std::string_view A, std::string_view B, std::int32_t& AResultat)
{
  AResultat = Collationner(A, B, icu::Collator::TERTIARY);
  return AResultat != 0;
}
bool ComparerChainesSansCasse(std::string_view A, std::string_view B, std::int32_t& AResultat)
{
  // Secondary strength ignores case but still distinguishes accents; primary strength, used
  // further down, ignores both.
  AResultat = Collationner(A, B, icu::Collator::SECONDARY);
  return AResultat != 0;
}
bool ComparerDouble(double A, double B, std::int32_t& AResultat)
{
  AResultat = (A == B) ? 0 : (A < B ? -1 : 1);
  return AResultat != 0;
}
std::int32_t ComparerChainesSansCasseNiAccents(std::string_view A, std::string_view B)
{
  return Collationner(A, B, icu::Collator::PRIMARY);
}

// Takes the first field off the front of ATexte and returns it: "a;b;c" with ";" returns "a" and
// leaves "b;c". Without a separator in the text, everything is returned and ATexte becomes empty,
// but an empty ASeparateur returns a copy and leaves ATexte alone, so a loop running until ATexte
// is empty would not end.
std::string TMethodesConversionChaine::DecodeTexte(std::string& ATexte, std::string_view ASeparateur)
{
  if (ASeparateur.empty()) return ATexte;
  const auto p = ATexte.find(ASeparateur);
  if (p == std::string::npos) return std::exchange(ATexte, std::string());
  std::string avant = ATexte.substr(0, p);
  ATexte.erase(0, p + ASeparateur.size());
  return avant;
}

std::string OctetsEnHexa(const void* ABuffer, std::size_t ALongueur)
{
  static constexpr char chiffres[] = "0123456789ABCDEF";
  const auto* o = static_cast<const std::uint8_t*>(ABuffer);
  std::string r(ALongueur * 2, '0');
  for (std::size_t i = 0; i < ALongueur; ++i)
  {
    // The high half comes first: 0x3F gives '3' then 'F'.
    r[2 * i] = chiffres[o[i] >> 4];
    r[2 * i + 1] = chiffres[o[i] & 0xF];
  }
  return r;
}

// Accepts exactly two upper-case digits per byte, as OctetsEnHexa writes them; lower case is
// refused. When it returns false for a bad digit, the bytes before it are already in ABuffer.
bool EssayerHexaEnOctets(std::string_view ATexte, void* ABuffer, std::size_t AN)
{
  if (ATexte.size() != 2 * AN) return false;
  auto* o = static_cast<std::uint8_t*>(ABuffer);
  auto valeur = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < AN; ++i)
  {
    const int h = valeur(ATexte[2 * i]), l = valeur(ATexte[2 * i + 1]);
    if (h < 0 || l < 0) return false;
    o[i] = static_cast<std::uint8_t>(h << 4 | l);
  }
  return true;
}

void HexaEnOctets(std::string_view ATexte, void* ABuffer, std::size_t AN)
{
  if (!EssayerHexaEnOctets(ATexte, ABuffer, AN)) throw EConvertError(Chaines_RS_HexaIncorrect);
}

// ---------------------------------------------------------------------------
// Edits by code point.

bool ComparerDoubleTotal(double A, double B, std::int32_t& AOrdre)
{
  AOrdre = TBaseComparer::ComparerDouble(&A, &B);
  return AOrdre != 0;
}

namespace
{
// Code points of a UTF-8 text with the byte range of each; an invalid sequence is one
// unit of its own (U+FFFD) so that nothing is lost or read past the end.
template <class F>
void ParcourirCodePoints(std::string_view ATexte, F AVisiteur)
{
  const auto* s = reinterpret_cast<const std::uint8_t*>(ATexte.data());
  const std::int32_t n = static_cast<std::int32_t>(ATexte.size());
  for (std::int32_t i = 0; i < n;)
  {
    const std::int32_t debut = i;
    UChar32 c;
    // The macro itself advances i past the sequence and sets c negative when it is malformed,
    // which is why the loop header has no increment.
    U8_NEXT(s, i, n, c);
    if (c < 0) c = 0xFFFD;
    // The visitor returns false to stop the walk; the byte offset and length let it copy or cut
    // the original text.
    if (!AVisiteur(static_cast<char32_t>(c), static_cast<std::size_t>(debut), static_cast<std::size_t>(i - debut)))
      return;
  }
}

std::u32string EnCodePoints(std::string_view ATexte)
{
  std::u32string r;
  ParcourirCodePoints(ATexte, [&](char32_t c, std::size_t, std::size_t) {
    r += c;
    return true;
  });
  return r;
}
}  // namespace

// Removes every byte up to 0x20 at both ends, control characters included. The unsigned conversion
// keeps UTF-8 bytes from 0x80 up from comparing as negative. The result is a view into the
// caller's text, valid no longer than that text.
std::string_view TrimBlancs(std::string_view ATexte)
{
  while (!ATexte.empty() && static_cast<unsigned char>(ATexte.front()) <= ' ') ATexte.remove_prefix(1);
  while (!ATexte.empty() && static_cast<unsigned char>(ATexte.back()) <= ' ') ATexte.remove_suffix(1);
  return ATexte;
}

void SupprimerCaracteres(std::string& ATexte, std::string_view ACaracteres)
{
  const std::u32string aOter = EnCodePoints(ACaracteres);
  std::string r;
  r.reserve(ATexte.size());
  ParcourirCodePoints(ATexte, [&](char32_t c, std::size_t p, std::size_t l) {
    // Copies the original bytes rather than re-encoding c, so an invalid sequence is kept as it
    // was unless U+FFFD is among the characters to remove.
    if (aOter.find(c) == std::u32string::npos) r.append(ATexte, p, l);
    return true;
  });
  ATexte = std::move(r);
}

std::string ExtraireJusquA(std::string& ATexte, char32_t ASeparateur)
{
  std::size_t pos = std::string::npos, lg = 0;
  ParcourirCodePoints(ATexte, [&](char32_t c, std::size_t p, std::size_t l) {
    if (c != ASeparateur) return true;
    // The separator's byte length is kept as well, since it must be erased too and may exceed one
    // byte.
    pos = p;
    lg = l;
    return false;
  });
  std::string r;
  if (pos == std::string::npos)
    std::swap(r, ATexte);
  else
  {
    r = ATexte.substr(0, pos);
    ATexte.erase(0, pos + lg);
  }
  return r;
}

void AjouterAvecSeparateur(std::string& ATexte, std::string_view AElement, std::string_view ASeparateur)
{
  // The separator depends on the text, not the number of calls: adding "" and then "b" to an empty
  // text gives "b" alone.
  if (!ATexte.empty()) ATexte += ASeparateur;
  ATexte += AElement;
}

void AjouterLigne(std::string& ATexte, std::string_view ALigne) { AjouterAvecSeparateur(ATexte, ALigne, "\r\n"); }

// Splits into at most ANombreMax parts, the last taking the remainder: "a,b,c" with a limit of 2
// gives "a" and "b,c". Zero gives no part and a negative limit means none. An empty text yields
// one empty part, as does a separator at the end.
std::vector<std::string> Decouper(std::string_view ATexte, std::string_view ASeparateur, std::int32_t ANombreMax,
                                  bool AAvecTrim)
{
  std::vector<std::string> r;
  if (ANombreMax == 0) return r;
  auto ajouter = [&](std::string_view p) { r.emplace_back(AAvecTrim ? TrimBlancs(p) : p); };
  std::size_t debut = 0;
  for (;;)
  {
    const bool dernier = ANombreMax > 0 && static_cast<std::int32_t>(r.size()) == ANombreMax - 1;
    // An empty separator would be found at once without advancing, so it is treated as absent.
    const std::size_t q = (dernier || ASeparateur.empty()) ? std::string_view::npos : ATexte.find(ASeparateur, debut);
    if (q == std::string_view::npos)
    {
      ajouter(ATexte.substr(debut));
      return r;
    }
    ajouter(ATexte.substr(debut, q - debut));
    debut = q + ASeparateur.size();
  }
}

// Returns the common beginning as A spells it: "École" and "ÉCOUTE" without case give "Éco". The
// cut falls after a whole code point, at byte 4 here because "É" takes two bytes.
std::string PrefixeCommun(std::string_view A, std::string_view B, bool ASensibleCasse)
{
  const std::u32string b = EnCodePoints(B);
  std::size_t i = 0, fin = 0;
  ParcourirCodePoints(A, [&](char32_t c, std::size_t p, std::size_t l) {
    if (i >= b.size()) return false;
    char32_t d = b[i];
    if (!ASensibleCasse)
    {
      // This simple mapping turns one code point into one, so index i into B stays in step with
      // the walk through A.
      c = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
      d = static_cast<char32_t>(u_tolower(static_cast<UChar32>(d)));
    }
    if (c != d) return false;
    ++i;
    fin = p + l;
    return true;
  });
  return std::string(A.substr(0, fin));
}

std::string DevelopperLigatures(std::string_view ATexte)
{
  if (ATexte.empty()) return {};
  std::string r;
  if (TranslitererIcu("[\\u00C6\\u00E6\\u0152\\u0153\\u0132\\u0133\\uFB00-\\uFB06] Latin-ASCII", ATexte, r)) return r;
  // Without the transliteration data: the same ligatures by hand.
  std::string s;
  // Builds a separate string, so anything the failed transliteration left in r is ignored.
  ParcourirCodePoints(ATexte, [&](char32_t c, std::size_t p, std::size_t l) {
    switch (c)
    {
      case 0xC6: s += "AE"; break;
      case 0xE6: s += "ae"; break;
      case 0x132: s += "IJ"; break;
      case 0x133: s += "ij"; break;
      case 0x152: s += "OE"; break;
      case 0x153: s += "oe"; break;
      case 0xFB00: s += "ff"; break;
      case 0xFB01: s += "fi"; break;
      case 0xFB02: s += "fl"; break;
      case 0xFB03: s += "ffi"; break;
      case 0xFB04: s += "ffl"; break;
      case 0xFB05:
      case 0xFB06: s += "st"; break;
      default: s.append(ATexte, p, l);
    }
    return true;
  });
  return s;
}
