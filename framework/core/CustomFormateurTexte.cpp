/*
 * Turns typed values into text and back. On output, each typed Write method makes one string and
 * hands it to the virtual WriteTexte; TFormateurTexte adds indentation and a line end there, and
 * the base version encodes the result and sends it to the stream. On input, the typed Read methods
 * take a string from ReadTexte, pass it to the free parsing functions and raise an error when the
 * text does not fit. The parsing functions themselves report failure by returning false, so other
 * text forms can share them. Begin and end element calls must be paired, because they share the
 * current indentation.
 */
#include "framework/core/CustomFormateurTexte.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "framework/core/Encodage.h"
#include "framework/core/Flux.h"
#include "framework/core/Guid.h"
#include "framework/core/Unicode.h"

KV_CLASSE_IMPL(TCustomFormateurTexte)
KV_CLASSE_IMPL(TFormateurTexte)

// Number texts

namespace
{
// Digits and base after the optional blanks and sign; false when nothing follows.
bool PreparerEntier(std::string_view& s, bool& ANegatif, int& ABase)
{
  // Consumes the prefix in a fixed order: blanks, one sign, then a base mark. "-$1F" leaves "1F"
  // with base 16, while "$-1F" leaves "-1F", which LireChiffres then refuses. Trailing blanks are
  // not removed, so they also make the number invalid.
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  ANegatif = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-'))
  {
    ANegatif = s[i] == '-';
    ++i;
  }
  ABase = 10;
  if (i < s.size() && s[i] == '$')
  {
    ABase = 16;
    ++i;
  }
  else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X'))
  {
    ABase = 16;
    i += 2;
  }
  // The caller's view is narrowed to the digits alone. A text such as "", "-" or "0x" leaves
  // nothing and is refused here, so LireChiffres never has to tell an empty number from zero.
  s = s.substr(i);
  return !s.empty();
}

// Accumulates digits up to AMax inclusive, and writes AValeur only once the whole text has been
// accepted.
bool LireChiffres(std::string_view s, int ABase, std::uint64_t AMax, std::uint64_t& AValeur)
{
  std::uint64_t v = 0;
  for (char c : s)
  {
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (ABase == 16 && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else if (ABase == 16 && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else return false;
    // Tests before multiplying, so that v cannot wrap around. With AMax 9223372036854775807 and v
    // at 922337203685477580, a last digit 7 gives the limit 922337203685477580 and passes; a digit
    // 8 gives 922337203685477579 and is refused.
    if (v > (AMax - d) / static_cast<unsigned>(ABase)) return false;
    v = v * static_cast<unsigned>(ABase) + d;
  }
  AValeur = v;
  return true;
}
}  // namespace

bool TexteEnEntier64(std::string_view ATexte, std::int64_t& AValeur)
{
  bool negatif;
  int base;
  if (!PreparerEntier(ATexte, negatif, base)) return false;
  std::uint64_t v;
  // All 64 bits may be used in this base: "$FFFFFFFFFFFFFFFF" is accepted and yields -1, where the
  // same magnitude in decimal would overflow.
  if (base == 16)
  {
    // Hexadecimal gives the bit pattern, as the run time does.
    if (!LireChiffres(ATexte, 16, UINT64_MAX, v)) return false;
    AValeur = negatif ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    return true;
  }
  // The negative range holds one more value than the positive one, so the limit on the magnitude
  // depends on the sign.
  std::uint64_t max = negatif ? 9223372036854775808ull : 9223372036854775807ull;
  if (!LireChiffres(ATexte, 10, max, v)) return false;
  // The negation is done on the unsigned value, because the magnitude 9223372036854775808 has no
  // positive signed counterpart; 0 - v gives the bits of the smallest Int64.
  AValeur = negatif ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
  return true;
}

bool TexteEnNaturel64(std::string_view ATexte, std::uint64_t& AValeur)
{
  bool negatif;
  int base;
  if (!PreparerEntier(ATexte, negatif, base)) return false;
  std::uint64_t v;
  if (!LireChiffres(ATexte, base, UINT64_MAX, v)) return false;
  // "-0" is accepted as zero; any other negative number is refused rather than wrapped into a
  // large positive one.
  if (negatif && v != 0) return false;
  AValeur = v;
  return true;
}

// Lets snprintf round to 15 significant digits, then takes the digits and the exponent apart and
// lays them out again as plain or exponential notation.
std::string FlottantEnTexte(double AValeur)
{
  if (std::isnan(AValeur)) return "NAN";
  if (std::isinf(AValeur)) return AValeur > 0 ? "INF" : "-INF";
  // Catches negative zero too, which would otherwise come out with a sign.
  if (AValeur == 0) return "0";
  char tampon[64];
  std::snprintf(tampon, sizeof tampon, "%.14e", AValeur);  // d.dddddddddddddde±X: 15 digits
  std::string t = tampon;
  bool negatif = t[0] == '-';
  if (negatif) t.erase(0, 1);
  std::size_t e = t.find('e');
  int exposant = std::atoi(t.c_str() + e + 1);
  // Skips the character at index 1, so the decimal separator that the C locale gives to snprintf
  // does not reach the result. 1500 arrives as "1.50000000000000e+03" and becomes the digits "15"
  // with exponent 3 once the trailing zeros are gone.
  std::string chiffres = t.substr(0, 1) + t.substr(2, e - 2);
  while (chiffres.size() > 1 && chiffres.back() == '0') chiffres.pop_back();
  std::string r;
  // Plain notation covers exponents -5 to 14: 0.00015 has digits "15" and exponent -4, so three
  // zeros follow "0.". 1.5E-6 and 1E15 fall outside and keep an exponent.
  if (exposant >= 15 || exposant < -5)
  {
    r = chiffres.substr(0, 1);
    if (chiffres.size() > 1) r.append(".").append(chiffres, 1);
    r.append("E").append(std::to_string(exposant));
  }
  else if (exposant < 0)
    r = "0." + std::string(static_cast<std::size_t>(-exposant - 1), '0') + chiffres;
  else
  {
    // Number of digits before the decimal point. For 1500 it is 4, so the digits "15" are padded
    // with two zeros; for 1.5 it is 1, so they are split into "1" and "5".
    auto entiers = static_cast<std::size_t>(exposant) + 1;
    if (chiffres.size() <= entiers)
      r = chiffres + std::string(entiers - chiffres.size(), '0');
    else
      r = chiffres.substr(0, entiers) + "." + chiffres.substr(entiers);
  }
  return negatif ? "-" + r : r;
}

bool TexteEnFlottant(std::string_view ATexte, double& AValeur)
{
  std::size_t i = 0, f = ATexte.size();
  while (i < f && ATexte[i] == ' ') ++i;
  while (f > i && ATexte[f - 1] == ' ') --f;
  std::string t(ATexte.substr(i, f - i));
  if (t.empty()) return false;
  // Only digits, sign, "." and an exponent: no locale, no hexadecimal floats.
  for (char c : t)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
  char* fin = nullptr;
  errno = 0;
  double v = std::strtod(t.c_str(), &fin);
  // strtod stops at the first character it cannot use, so the whole text must have been consumed.
  // This refuses "1.2.3", "1e" and "--1", which pass the character filter.
  if (fin != t.c_str() + t.size()) return false;
  AValeur = v;
  return true;
}

// Base64

namespace
{
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string EncoderBase64(std::span<const std::uint8_t> o)
{
  std::string r;
  r.reserve(o.size() * 4 / 3 + o.size() / 38 + 4);
  std::size_t ligne = 0;
  auto ajouter = [&](char c) {
    // The break is added just before a 77th character, never after the 76th, so the text does not
    // end with CR LF: 57 bytes give exactly one line without a break.
    if (ligne == 76)
    {
      r += "\r\n";
      ligne = 0;
    }
    r += c;
    ++ligne;
  };
  for (std::size_t i = 0; i < o.size(); i += 3)
  {
    // Three bytes are packed into 24 bits and cut into four 6-bit indexes; missing bytes count as
    // zero and their places become "=". The single byte 0x4D gives indexes 19 and 16, hence
    // "TQ==".
    std::uint32_t v = static_cast<std::uint32_t>(o[i]) << 16;
    if (i + 1 < o.size()) v |= static_cast<std::uint32_t>(o[i + 1]) << 8;
    if (i + 2 < o.size()) v |= o[i + 2];
    ajouter(kAlphabet[v >> 18 & 63]);
    ajouter(kAlphabet[v >> 12 & 63]);
    ajouter(i + 1 < o.size() ? kAlphabet[v >> 6 & 63] : '=');
    ajouter(i + 2 < o.size() ? kAlphabet[v & 63] : '=');
  }
  return r;
}

// Bytes are appended as groups of four characters complete, so after a false result AOctets may
// hold a partial decoding and must not be used.
bool DecoderBase64(std::string_view ATexte, TBytes& AOctets)
{
  AOctets.clear();
  std::uint32_t v = 0;
  int n = 0, remplissage = 0;
  for (char c : ATexte)
  {
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
    if (c == '=')
    {
      ++remplissage;
      continue;
    }
    // strchr also finds the terminating zero of the alphabet, so a NUL character in the text has
    // to be excluded first or it would decode as index 64.
    const char* p = c ? std::strchr(kAlphabet, c) : nullptr;
    if (!p || remplissage) return false;
    v = v << 6 | static_cast<std::uint32_t>(p - kAlphabet);
    if (++n == 4)
    {
      AOctets.push_back(static_cast<std::uint8_t>(v >> 16));
      AOctets.push_back(static_cast<std::uint8_t>(v >> 8));
      AOctets.push_back(static_cast<std::uint8_t>(v));
      v = 0;
      n = 0;
    }
  }
  // One leftover character carries only 6 bits, less than a byte, so it cannot end a valid text.
  if (n == 1 || remplissage > 2) return false;
  // Two leftover characters hold 12 bits, of which the low 4 are filler: "TQ" gives 1232, and 1232
  // >> 4 is 77, the byte 0x4D. Three hold 18 bits, with 2 of filler.
  if (n == 2) AOctets.push_back(static_cast<std::uint8_t>(v >> 4));
  if (n == 3)
  {
    AOctets.push_back(static_cast<std::uint8_t>(v >> 10));
    AOctets.push_back(static_cast<std::uint8_t>(v >> 2));
  }
  return true;
}

// Dates

namespace
{
constexpr std::int64_t kMsParJour = 86400000;
constexpr std::int64_t kJoursAvantEpoque = 25569;  // 1899-12-30 to 1970-01-01

// Wall-clock milliseconds since 1970 of a TDateTime (negative values keep their
// time of day as a positive fraction).
std::int64_t EnMillisecondes(TDateTime d)
{
  // The day and its fraction are separated by truncation, not by floor, since the fraction counts
  // forward even before day 0: -1.25 means day -1 at 06:00, not 18:00 of day -2.
  double jours = std::trunc(d);
  auto ms = static_cast<std::int64_t>(std::llround(std::fabs(d - jours) * kMsParJour));
  return (static_cast<std::int64_t>(jours) - kJoursAvantEpoque) * kMsParJour + ms;
}

TDateTime DepuisMillisecondes(std::int64_t ms)
{
  // Division rounded towards minus infinity, so the remainder is never negative: -1 ms gives day
  // -1 and 86399999 ms. For a day number below zero the fraction is then subtracted, which
  // restores -1.25 from day -1 at 06:00.
  std::int64_t jours = ms >= 0 ? ms / kMsParJour : -((-ms + kMsParJour - 1) / kMsParJour);
  std::int64_t reste = ms - jours * kMsParJour;
  double j = static_cast<double>(jours + kJoursAvantEpoque);
  double f = static_cast<double>(reste) / kMsParJour;
  return j >= 0 ? j + f : j - f;
}

// Offset in seconds of local time from UTC at a wall-clock instant.
long DecalageLocalMural(std::int64_t AMuraleSecondes)
{
  time_t t = static_cast<time_t>(AMuraleSecondes);
  std::tm tm{};
  // Splits the wall-clock seconds into fields without any zone shift; mktime then reads the same
  // fields as local time. Two hours ahead of UTC, 10:20:30 becomes the instant 08:20:30 and the
  // difference is 7200.
  gmtime_r(&t, &tm);
  // gmtime_r has set this to 0, which would make mktime assume standard time; -1 lets it apply the
  // daylight saving rules for that date.
  tm.tm_isdst = -1;
  time_t utc = mktime(&tm);
  return static_cast<long>(AMuraleSecondes - utc);
}
}  // namespace

std::string DateHeureEnIso8601(TDateTime AValeur)
{
  std::int64_t ms = EnMillisecondes(AValeur);
  // Rounded down so that the milliseconds stay between 0 and 999 before 1970: -1 ms gives second
  // -1 and 999 ms.
  std::int64_t s = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  auto milli = static_cast<int>(ms - s * 1000);
  time_t t = static_cast<time_t>(s);
  std::tm tm{};
  gmtime_r(&t, &tm);
  long dec = DecalageLocalMural(s);
  char tampon[64];
  int n = std::snprintf(tampon, sizeof tampon, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                        tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, milli);
  std::string r(tampon, static_cast<std::size_t>(n));
  if (dec == 0) return r + "Z";
  long a = std::labs(dec) / 60;
  // The sign is printed separately from the absolute value, since an offset of -5400 seconds must
  // read "-01:30"; dividing the signed value would put a sign on both parts.
  std::snprintf(tampon, sizeof tampon, "%c%02ld:%02ld", dec < 0 ? '-' : '+', a / 60, a % 60);
  return r + tampon;
}

bool Iso8601EnDateHeure(std::string_view s, TDateTime& AValeur)
{
  int an, mo, j, h = 0, mi = 0, se = 0, ms = 0;
  std::size_t p = 0;
  // Reads exactly n digits and moves p only on success. Together with lettre, which consumes a
  // character only if it matches, it lets the code below test optional parts in sequence.
  auto nombre = [&](std::size_t n, int& v) {
    if (p + n > s.size()) return false;
    v = 0;
    for (std::size_t k = 0; k < n; ++k)
    {
      char c = s[p + k];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    p += n;
    return true;
  };
  auto lettre = [&](char c) {
    if (p < s.size() && s[p] == c)
    {
      ++p;
      return true;
    }
    return false;
  };
  if (!nombre(4, an) || !lettre('-') || !nombre(2, mo) || !lettre('-') || !nombre(2, j)) return false;
  if (lettre('T'))
  {
    if (!nombre(2, h) || !lettre(':') || !nombre(2, mi)) return false;
    if (lettre(':') && !nombre(2, se)) return false;
    if (lettre('.'))
    {
      std::size_t d = p;
      int chiffres = 0;
      while (p < s.size() && s[p] >= '0' && s[p] <= '9')
      {
        // Digits beyond the third are consumed but dropped, without rounding; shorter fractions
        // are padded afterwards, so ".5" becomes 500 and ".1239" becomes 123.
        if (chiffres < 3) ms = ms * 10 + (s[p] - '0');
        ++chiffres;
        ++p;
      }
      if (p == d) return false;
      for (; chiffres < 3; ++chiffres) ms *= 10;
    }
  }
  if (mo < 1 || mo > 12 || j < 1 || j > 31 || h > 23 || mi > 59 || se > 59) return false;
  std::tm tm{};
  tm.tm_year = an - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = j;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = se;
  std::int64_t murale = timegm(&tm);
  std::int64_t utc;
  if (p == s.size())
    utc = murale - DecalageLocalMural(murale);  // no zone: already local
  else if (lettre('Z'))
    utc = murale;
  else
  {
    // The sign must be noted before lettre moves p past it. Reading s[p] is in range because the
    // end of the text was handled by the first branch.
    bool moins = s[p] == '-';
    if (!lettre('+') && !lettre('-')) return false;
    int dh, dm = 0;
    if (!nombre(2, dh)) return false;
    // The result is ignored on purpose: the colon and the minutes are optional, so "+02:00",
    // "+0200" and "+02" all give 7200 seconds.
    lettre(':');
    if (p < s.size() && !nombre(2, dm)) return false;
    long dec = (dh * 60L + dm) * 60L;
    // A zone ahead of UTC is subtracted: 10:20:30+02:00 is 08:20:30 in UTC.
    utc = murale - (moins ? -dec : dec);
  }
  // Refuses anything left after the zone.
  if (p != s.size()) return false;
  std::int64_t locale = utc + DecalageLocalMural(utc);
  // Zone arithmetic is done in whole seconds; the milliseconds are added back only here.
  AValeur = DepuisMillisecondes(locale * 1000 + ms);
  return true;
}

// TCustomFormateurTexte

TCustomFormateurTexte::TCustomFormateurTexte(const TEncoding* AEncoding, TStream* AStream, bool ALibererFlux,
                                             std::string AEntete)
    : TCustomFormateur(AEncoding, AStream, ALibererFlux), FEntete(std::move(AEntete))
{
}

void TCustomFormateurTexte::WriteTexte(std::string_view ATexte)
{
  // An empty piece writes nothing, not even the header. Lines from TFormateurTexte are never empty
  // because they carry at least CR LF.
  if (ATexte.empty()) return;
  TBytes octets;
  if (FFlux->Position() == 0)
  {
    // The header is joined to the first piece before conversion, so it goes through the same
    // encoding as the rest and in a single write.
    std::string t = FEntete;
    t.append(ATexte);
    octets = FEncodage->GetBytes(t);
  }
  else
    octets = FEncodage->GetBytes(ATexte);
  auto n = static_cast<std::int64_t>(octets.size());
  if (FFlux->Write(octets.data(), n) != n) LeverErreurEcriture();
}

// Two different errors are possible: text that is not a number or exceeds 64 bits is reported as
// not an integer, while a number outside AMin..AMax is an overflow. "$FF" read as a ShortInt is
// 255, hence an overflow, not -1.
std::int64_t TCustomFormateurTexte::LireEntier(std::int64_t AMin, std::int64_t AMax)
{
  std::string t = ReadTexte();
  std::int64_t v;
  if (!TexteEnEntier64(t, v)) throw EConvertError(CustomFormateurTexte_RS_PasUnEntier_S, {t});
  if (v < AMin || v > AMax) throw EConvertError(CustomFormateurTexte_RS_DebordementEntier);
  return v;
}

std::uint64_t TCustomFormateurTexte::LireNaturel(std::uint64_t AMax)
{
  std::string t = ReadTexte();
  std::uint64_t v;
  if (!TexteEnNaturel64(t, v)) throw EConvertError(CustomFormateurTexte_RS_PasUnEntier_S, {t});
  if (v > AMax) throw EConvertError(CustomFormateurTexte_RS_DebordementEntier);
  return v;
}

void TCustomFormateurTexte::WriteBoolean(bool AValeur) { WriteTexte(AValeur ? "true" : "false"); }

// The comparison is exact: "True" or "1" raises the conversion error.
bool TCustomFormateurTexte::ReadBoolean()
{
  std::string t = ReadTexte();
  if (t == "true") return true;
  if (t == "false") return false;
  throw EConvertError(CustomFormateurTexte_RS_PasUnBooleen_S, {t});
}

void TCustomFormateurTexte::WriteShortInt(std::int8_t AValeur) { WriteTexte(std::to_string(AValeur)); }
std::int8_t TCustomFormateurTexte::ReadShortInt() { return static_cast<std::int8_t>(LireEntier(INT8_MIN, INT8_MAX)); }
void TCustomFormateurTexte::WriteSmallInt(std::int16_t AValeur) { WriteTexte(std::to_string(AValeur)); }
std::int16_t TCustomFormateurTexte::ReadSmallInt()
{
  return static_cast<std::int16_t>(LireEntier(INT16_MIN, INT16_MAX));
}
void TCustomFormateurTexte::WriteInteger(std::int32_t AValeur) { WriteTexte(std::to_string(AValeur)); }
std::int32_t TCustomFormateurTexte::ReadInteger()
{
  return static_cast<std::int32_t>(LireEntier(INT32_MIN, INT32_MAX));
}
void TCustomFormateurTexte::WriteInt64(std::int64_t AValeur) { WriteTexte(std::to_string(AValeur)); }
std::int64_t TCustomFormateurTexte::ReadInt64() { return LireEntier(INT64_MIN, INT64_MAX); }
void TCustomFormateurTexte::WriteByte(std::uint8_t AValeur) { WriteTexte(std::to_string(AValeur)); }
std::uint8_t TCustomFormateurTexte::ReadByte() { return static_cast<std::uint8_t>(LireNaturel(UINT8_MAX)); }
void TCustomFormateurTexte::WriteWord(std::uint16_t AValeur) { WriteTexte(std::to_string(AValeur)); }
std::uint16_t TCustomFormateurTexte::ReadWord() { return static_cast<std::uint16_t>(LireNaturel(UINT16_MAX)); }
void TCustomFormateurTexte::WriteCardinal(std::uint32_t AValeur) { WriteTexte(std::to_string(AValeur)); }
std::uint32_t TCustomFormateurTexte::ReadCardinal() { return static_cast<std::uint32_t>(LireNaturel(UINT32_MAX)); }
void TCustomFormateurTexte::WriteUInt64(std::uint64_t AValeur) { WriteTexte(std::to_string(AValeur)); }
std::uint64_t TCustomFormateurTexte::ReadUInt64() { return LireNaturel(UINT64_MAX); }

void TCustomFormateurTexte::WriteSingle(float AValeur) { WriteDouble(static_cast<double>(AValeur)); }
float TCustomFormateurTexte::ReadSingle() { return static_cast<float>(ReadDouble()); }
void TCustomFormateurTexte::WriteDouble(double AValeur) { WriteTexte(FlottantEnTexte(AValeur)); }

double TCustomFormateurTexte::ReadDouble()
{
  std::string t = ReadTexte();
  double v;
  if (!TexteEnFlottant(t, v)) throw EConvertError(CustomFormateurTexte_RS_PasUnFlottant_S, {t});
  return v;
}

void TCustomFormateurTexte::WriteDateTime(TDateTime AValeur)
{
  // A date within 1e-12 of zero is written as the single character "0", which ReadDateTime
  // recognises before trying the ISO form.
  WriteTexte(std::fabs(AValeur) <= 1e-12 ? std::string("0") : DateHeureEnIso8601(AValeur));
}

TDateTime TCustomFormateurTexte::ReadDateTime()
{
  std::string t = ReadTexte();
  if (t == "0") return 0;
  TDateTime d;
  if (!Iso8601EnDateHeure(t, d)) throw EConvertError(CustomFormateurTexte_RS_PasUneDate_S, {t});
  return d;
}

void TCustomFormateurTexte::WriteChar(char16_t AValeur) { WriteTexte(Utf16VersUtf8(std::u16string(1, AValeur))); }

char16_t TCustomFormateurTexte::ReadChar()
{
  std::string t = ReadTexte();
  std::u16string u = Utf8VersUtf16(t);
  // Counts UTF-16 units, not characters: a character outside the basic plane takes two units and
  // is refused, as is an empty text.
  if (u.size() != 1) throw EConvertError(CustomFormateurTexte_RS_PasLeBonNombreDeCaracteres_S, {t});
  return u[0];
}

void TCustomFormateurTexte::WriteString(std::string_view AValeur) { WriteTexte(AValeur); }
std::string TCustomFormateurTexte::ReadString() { return ReadTexte(); }
void TCustomFormateurTexte::WriteGUID(const TGUID& AValeur) { WriteTexte(AValeur.ToString()); }
TGUID TCustomFormateurTexte::ReadGUID() { return TGUID::Depuis(ReadTexte()); }
void TCustomFormateurTexte::WriteBytes(std::span<const std::uint8_t> AValeur) { WriteTexte(EncoderBase64(AValeur)); }

TBytes TCustomFormateurTexte::ReadBytes()
{
  std::string t = ReadTexte();
  TBytes r;
  if (!DecoderBase64(t, r)) throw EConvertError(CustomFormateurTexte_RS_PasDuBase64_S, {t});
  return r;
}

// Takes the same path as WriteBytes, so raw data appears as Base64; the sign is checked before the
// count is converted to an unsigned size.
void TCustomFormateurTexte::WriteRaw(const void* ABuffer, std::int32_t ACount)
{
  if (ACount < 0) LeverErreurEtendue();
  WriteBytes({static_cast<const std::uint8_t*>(ABuffer), static_cast<std::size_t>(ACount)});
}

void TCustomFormateurTexte::ReadRaw(void* ABuffer, std::int32_t ACount)
{
  TBytes r = ReadBytes();
  // The decoded size must equal ACount exactly, since the caller's buffer is sized for that count;
  // this is checked before anything is copied.
  if (ACount < 0 || r.size() != static_cast<std::size_t>(ACount)) LeverErreurLecture();
  if (!r.empty()) std::memcpy(ABuffer, r.data(), r.size());
}

// TFormateurTexte

TFormateurTexte::TFormateurTexte(const TEncoding* AEncoding, TStream* AStream, bool ALibererFlux,
                                 std::string AEntete, std::string AIndentation)
    : TCustomFormateurTexte(AEncoding, AStream, ALibererFlux, std::move(AEntete)),
      FIndentation(std::move(AIndentation))
{
}

// Each piece becomes a full line, so an empty value still leaves a line holding only the
// indentation.
void TFormateurTexte::WriteTexte(std::string_view ATexte)
{
  std::string ligne = FIndentationCourante;
  ligne.append(ATexte).append("\r\n");
  TCustomFormateurTexte::WriteTexte(ligne);
}

void TFormateurTexte::WriteBeginElement(std::string_view ANom)
{
  // The name is written before the indentation grows, so it stands at the level of the parent and
  // only the content moves right.
  WriteTexte(ANom);
  FIndentationCourante += FIndentation;
}

void TFormateurTexte::ReadBeginElement(std::string_view) { FIndentationCourante += FIndentation; }

void TFormateurTexte::Desindenter()
{
  // The amount removed is capped at the current length, so one end call too many leaves an empty
  // indentation instead of wrapping the unsigned size.
  FIndentationCourante.resize(FIndentationCourante.size() - std::min(FIndentationCourante.size(), FIndentation.size()));
}

void TFormateurTexte::WriteEndElement() { Desindenter(); }
void TFormateurTexte::ReadEndElement() { Desindenter(); }
