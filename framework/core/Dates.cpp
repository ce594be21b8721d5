/*
 * Converts between the boot-based tick count, UTC milliseconds since 1601, day-count date-times,
 * calendar fields and ISO 8601 text, and builds date masks from the user's locale. UTC
 * milliseconds are the hub: ticks reach them through the present difference between two clocks,
 * and the other forms are computed from them or back to them. Local times go through the time zone
 * offset in force at the instant concerned. Calendar fields are checked on the way in, so an
 * impossible date raises an exception instead of sliding into the next month.
 */
#include "framework/core/Dates.h"

#include <time.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Format.h"
#include "framework/core/ParametresRegionaux.h"

namespace
{
// Milliseconds between 1601-01-01 and 1970-01-01.
constexpr std::int64_t DecalageUnix = 11644473600000LL;

std::int64_t Horloge(clockid_t AHorloge)
{
  timespec t{};
  clock_gettime(AHorloge, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void JoursVersCivil(std::int64_t AJours, std::int64_t& AAnnee, unsigned& AMois, unsigned& AJour)
{
  // Moves the origin to 0000-03-01. Starting years in March puts the leap day last, so month
  // lengths follow one formula. Day 0 becomes 719468: era 4, day 135080 of the era, year 369, day
  // 306 of that year, which comes out as 1970-01-01.
  AJours += 719468;
  // An era is 400 years, or 146097 days. The adjustment for negative values makes the division
  // round down, which keeps doe between 0 and 146096.
  const std::int64_t ere = (AJours >= 0 ? AJours : AJours - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(AJours - ere * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  AJour = doy - (153 * mp + 2) / 5 + 1;
  AMois = mp < 10 ? mp + 3 : mp - 9;
  // January and February were counted in the year that began the previous March, so they get one
  // year more.
  AAnnee = static_cast<std::int64_t>(yoe) + ere * 400 + (AMois <= 2);
}

// Seconds of the local time zone's offset at a UTC instant (Unix seconds).
std::int64_t DecalageLocal(std::int64_t AUnixSecondes)
{
  time_t t = static_cast<time_t>(AUnixSecondes);
  tm l{};
  // An instant the C library cannot convert is treated as having no offset, that is, as UTC.
  if (!localtime_r(&t, &l)) return 0;
  return l.tm_gmtoff;
}

// UTC milliseconds (1601) of a local wall-clock time given in milliseconds (1601).
std::int64_t LocalVersUtc(std::int64_t ALocal)
{
  std::int64_t unix = ALocal - DecalageUnix;
  // Rounds down to whole seconds before 1970 as well: -1500 ms gives -2, where a plain division
  // would give -1.
  std::int64_t s = unix >= 0 ? unix / 1000 : -((-unix + 999) / 1000);
  // Two rounds settle the offset around a change of the rules.
  std::int64_t d = DecalageLocal(s);
  // The first offset was looked up as if the local time were UTC. If the zone goes from +1 to +2
  // at 01:00 UTC, local 01:30 that day first gives +2; looking again at 23:30 UTC gives the right
  // +1.
  d = DecalageLocal(s - d);
  return ALocal - d * 1000;
}

std::int64_t UtcVersLocal(std::int64_t AUtc)
{
  std::int64_t unix = AUtc - DecalageUnix;
  std::int64_t s = unix >= 0 ? unix / 1000 : -((-unix + 999) / 1000);
  return AUtc + DecalageLocal(s) * 1000;
}
}  // namespace

// CLOCK_BOOTTIME goes on counting while the machine is suspended, so time-outs include the time
// asleep.
std::int64_t TickCountActuel() { return Horloge(CLOCK_BOOTTIME); }

std::int64_t MaintenantUtcMillisecondes() { return Horloge(CLOCK_REALTIME) + DecalageUnix; }

// Both clocks are read at the call, so the same tick maps to another instant once the wall clock
// has been set.
std::int64_t TickCountVersUtc(std::int64_t ATick) { return ATick + MaintenantUtcMillisecondes() - TickCountActuel(); }

std::int64_t UtcVersTickCount(std::int64_t AMillisecondes)
{
  return AMillisecondes + TickCountActuel() - MaintenantUtcMillisecondes();
}

TDateTime MillisecondesUtcVersDateTime(std::int64_t AMillisecondes, bool AUtc)
{
  if (!AUtc) AMillisecondes = UtcVersLocal(AMillisecondes);
  // 1970-01-01 is 11644473600000 ms, or 134774 days after 1601, which gives the date-time 25569.0.
  return static_cast<double>(AMillisecondes) / static_cast<double>(MillisecondesParJour) + DateTimeOrigineUtc1601;
}

std::int64_t DateTimeVersMillisecondesUtc(TDateTime ADate, bool AUtc)
{
  // nearbyint under the default rounding mode rounds ties to even.
  std::int64_t ms = static_cast<std::int64_t>(
      std::nearbyint((ADate - DateTimeOrigineUtc1601) * static_cast<double>(MillisecondesParJour)));
  return AUtc ? ms : LocalVersUtc(ms);
}

TDateTime TickCountVersDateTime(std::int64_t ATick, bool AUtc)
{
  return MillisecondesUtcVersDateTime(TickCountVersUtc(ATick), AUtc);
}

std::int64_t DateTimeVersTickCount(TDateTime ADate, bool AUtc)
{
  return UtcVersTickCount(DateTimeVersMillisecondesUtc(ADate, AUtc));
}

std::int64_t FileTimeEnMillisecondes(const std::uint8_t AFileTime[8])
{
  std::uint64_t v = 0;
  // Starts from the last byte, the most significant one. Bytes 10 27 followed by six zeros
  // (hexadecimal) make 10000 units, hence 1 ms.
  for (int i = 7; i >= 0; --i) v = (v << 8) | AFileTime[i];
  return static_cast<std::int64_t>(v) / 10000;
}

TSystemTime MillisecondesVersSystemTime(std::int64_t AMillisecondes)
{
  // The system's calendar ends with the year 30827.
  constexpr std::int64_t Maximum = 0x7FFFFFFFFFFFFFFFLL / 10000;
  // The maximum is also the largest result FileTimeEnMillisecondes can give.
  if (AMillisecondes < 0 || AMillisecondes > Maximum)
    throw CreerExceptionErreurSysteme(ExceptionSysteme_RS_ErreurInterne_DSS, EINVAL, "FileTimeToSystemTime");
  const std::int64_t jours = AMillisecondes / MillisecondesParJour;
  const std::int64_t reste = AMillisecondes % MillisecondesParJour;
  std::int64_t annee;
  unsigned mois, jour;
  // The day count runs from 1601 and JoursVersCivil wants it from 1970, hence the shift of 134774
  // days.
  JoursVersCivil(jours - DecalageUnix / MillisecondesParJour, annee, mois, jour);
  TSystemTime r{};
  r.Annee = static_cast<std::uint16_t>(annee);
  r.Mois = static_cast<std::uint16_t>(mois);
  r.Jour = static_cast<std::uint16_t>(jour);
  // Sunday is 0: day 0 gives 1 for Monday, day 6 gives 0.
  r.JourSemaine = static_cast<std::uint16_t>((jours + 1) % 7);  // 1601-01-01 was a Monday
  r.Heure = static_cast<std::uint16_t>(reste / 3600000);
  r.Minute = static_cast<std::uint16_t>(reste / 60000 % 60);
  r.Seconde = static_cast<std::uint16_t>(reste / 1000 % 60);
  r.Milliseconde = static_cast<std::uint16_t>(reste % 1000);
  return r;
}

std::string MillisecondesEnIso8601(std::int64_t AMillisecondes)
{
  const TSystemTime t = MillisecondesVersSystemTime(AMillisecondes);
  return Format("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ",
                {int(t.Annee), int(t.Mois), int(t.Jour), int(t.Heure), int(t.Minute), int(t.Seconde),
                 int(t.Milliseconde)});
}

std::string TickCountEnIso8601(std::int64_t ATick) { return MillisecondesEnIso8601(TickCountVersUtc(ATick)); }

std::int32_t DelaiAttente(std::int64_t AMillisecondes)
{
  return AMillisecondes > 0 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(AMillisecondes)) : -1;
}

void CalculerMasquesDate(const std::string& AFormatDateCourte, char ASeparateur, std::string& AFormat,
                         std::string& AMasqueEdition, std::string& AValeurVide)
{
  std::string f;
  // Only the order of the letters matters below, so upper-casing lets "dd/MM/yyyy" and
  // "DD/MM/YYYY" give the same masks.
  for (char c : AFormatDateCourte) f += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  const auto d = f.find('D'), m = f.find('M'), y = f.find('Y');
  const std::string s(1, ASeparateur);
  // Year-month-day is tested first, then day-month-year; any other order ends up as
  // month-day-year. With "/" this branch gives "yyyy/mm/dd", "!0000\/90\/90;1;0" and "0000/00/00".
  if (y < m && m < d)
  {
    AFormat = Format("yyyy%smm%sdd", {s, s});
    AMasqueEdition = Format("!0000\\%s90\\%s90;1;0", {s, s});
    AValeurVide = Format("0000%s00%s00", {s, s});
    return;
  }
  AMasqueEdition = Format("!90\\%s90\\%s0000;1;0", {s, s});
  AValeurVide = Format("00%s00%s0000", {s, s});
  AFormat = (d < m && m < y) ? Format("dd%smm%syyyy", {s, s}) : Format("mm%sdd%syyyy", {s, s});
}

void FormatDateCourteUtilisateur(std::string& AFormat, char& ASeparateur)
{
  const auto p = ParametresRegionaux();
  AFormat = p->FormatDateCourte;
  ASeparateur = p->SeparateurDate;
}

void CalculerMasquesDate(std::string& AFormat, std::string& AMasqueEdition, std::string& AValeurVide)
{
  std::string f;
  char s;
  FormatDateCourteUtilisateur(f, s);
  CalculerMasquesDate(f, s, AFormat, AMasqueEdition, AValeurVide);
}

void FormatsDateCourte(std::string& AFormat, std::string& AMasqueEdition, std::string& AValeurVide)
{
  CalculerMasquesDate(AFormat, AMasqueEdition, AValeurVide);
}

std::string MaintenantLocalEnTexte(bool AAnneeSurDeuxChiffres, bool AAvecMillisecondes)
{
  timespec t{};
  // One reading supplies both the seconds and the milliseconds, so they belong to the same
  // instant.
  clock_gettime(CLOCK_REALTIME, &t);
  tm l{};
  localtime_r(&t.tv_sec, &l);
  const int annee = AAnneeSurDeuxChiffres ? (l.tm_year + 1900) % 100 : l.tm_year + 1900;
  std::string r = Format(AAnneeSurDeuxChiffres ? "%.2d/%.2d/%.2d %.2d:%.2d:%.2d" : "%.2d/%.2d/%.4d %.2d:%.2d:%.2d",
                         {l.tm_mday, l.tm_mon + 1, annee, l.tm_hour, l.tm_min, l.tm_sec});
  if (AAvecMillisecondes) r += Format(":%.3d", {int(t.tv_nsec / 1000000)});
  return r;
}

std::string MaintenantLocalIso8601(bool AMillisecondes, bool AZ)
{
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  tm l{};
  localtime_r(&t.tv_sec, &l);
  char texte[64];
  int n = std::snprintf(texte, sizeof texte, "%04d-%02d-%02dT%02d:%02d:%02d", l.tm_year + 1900, l.tm_mon + 1, l.tm_mday, l.tm_hour,
                        l.tm_min, l.tm_sec);
  if (AMillisecondes) n += std::snprintf(texte + n, sizeof texte - static_cast<std::size_t>(n), ".%03ld", t.tv_nsec / 1000000);
  const long decalage = l.tm_gmtoff;
  // Without AZ a zero offset is written "+00:00".
  if (decalage == 0 && AZ) return std::string(texte, static_cast<std::size_t>(n)) + "Z";
  // The sign is written apart, so hours and minutes come from the absolute value: -12600 s is 210
  // minutes, written "-03:30".
  const long minutes = (decalage < 0 ? -decalage : decalage) / 60;
  std::snprintf(texte + n, sizeof texte - static_cast<std::size_t>(n), "%c%02ld:%02ld", decalage < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return texte;
}

std::string SeparateurCentiemes() { return ParametresRegionaux()->SeparateurDecimal; }

TSymbolesDuree SymbolesDuree()
{
  // The unit symbols keep their defaults; only the decimal separator follows the user's locale.
  TSymbolesDuree r;
  r.SeparateurDecimal = SeparateurCentiemes();
  return r;
}

std::int64_t SystemTimeEnMillisecondes(const TSystemTime& AHeure)
{
  static constexpr unsigned JoursParMois[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const unsigned a = AHeure.Annee, m = AHeure.Mois;
  // True adds one day to February in the check below: 2000 has a 29 February, 1900 would not.
  const bool bissextile = (a % 4 == 0 && a % 100 != 0) || a % 400 == 0;
  // timegm would carry an impossible field into the next one; the system's conversion refuses it.
  const bool valide = a >= 1601 && a <= 30827 && m >= 1 && m <= 12 && AHeure.Jour >= 1 &&
                      AHeure.Jour <= JoursParMois[m >= 1 && m <= 12 ? m - 1 : 0] + (m == 2 && bissextile) &&
                      AHeure.Heure < 24 && AHeure.Minute < 60 && AHeure.Seconde < 60 && AHeure.Milliseconde < 1000;
  if (!valide) throw CreerExceptionErreurSysteme(ExceptionSysteme_RS_ErreurInterne_DSS, EINVAL, "SystemTimeToFileTime");
  // Days from civil (proleptic Gregorian), counted from 1970-01-01.
  const std::int64_t y = static_cast<std::int64_t>(a) - (m <= 2);
  // The reverse of JoursVersCivil, with years starting in March. 2000-03-01 is era 5, day 0: 5 *
  // 146097 - 719468 = 11017 days after 1970-01-01.
  const std::int64_t ere = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - ere * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + AHeure.Jour - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t jours = ere * 146097 + static_cast<std::int64_t>(doe) - 719468;
  return jours * MillisecondesParJour + DecalageUnix + AHeure.Heure * 3600000LL + AHeure.Minute * 60000LL +
         AHeure.Seconde * 1000LL + AHeure.Milliseconde;
}

namespace
{
std::uint16_t ChampIso8601(const std::string& ATexte, std::size_t ADebut, std::size_t ALongueur)
{
  const std::string champ = ATexte.substr(ADebut, ALongueur);
  std::uint32_t v = 0;
  for (char c : champ)
  {
    // Signs and spaces are refused too. Callers ask for four digits at the most, so the value fits
    // in 16 bits.
    if (c < '0' || c > '9') throw EConvertError(RTLConsts_RS_SInvalidInteger, {champ});
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return static_cast<std::uint16_t>(v);
}
}  // namespace

std::int64_t TexteIso8601EnMillisecondes(const std::string& ATexte)
{
  // The length is tested first, which keeps the indexes here and the fields cut out below inside
  // the text.
  if (ATexte.size() != 24 || ATexte[4] != '-' || ATexte[7] != '-' || ATexte[10] != 'T' || ATexte[13] != ':' ||
      ATexte[16] != ':' || ATexte[19] != '.' || ATexte[23] != 'Z')
    throw EConvertError(RTLConsts_RS_SInvalidDateTime, {ATexte});
  TSystemTime t{};
  t.Annee = ChampIso8601(ATexte, 0, 4);
  t.Mois = ChampIso8601(ATexte, 5, 2);
  t.Jour = ChampIso8601(ATexte, 8, 2);
  t.Heure = ChampIso8601(ATexte, 11, 2);
  t.Minute = ChampIso8601(ATexte, 14, 2);
  t.Seconde = ChampIso8601(ATexte, 17, 2);
  t.Milliseconde = ChampIso8601(ATexte, 20, 3);
  return SystemTimeEnMillisecondes(t);
}

std::int64_t TexteIso8601EnTickCount(const std::string& ATexte)
{
  // An instant before the machine started gives a negative tick count.
  return UtcVersTickCount(TexteIso8601EnMillisecondes(ATexte));
}
