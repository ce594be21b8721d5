/*
 * Formats durations, held as hundredths of an hour or as minutes, and the time of day of a date.
 * The duration methods split the absolute value into hours and remainder, then put the sign back
 * last, so that it survives when the hours are 0.
 */
#include "console/framework/Times.h"

#include <cmath>
#include <cstdlib>

#include "framework/core/Dates.h"

namespace
{
std::string DeuxChiffres(std::int64_t ANombre) { return (ANombre < 10 ? "0" : "") + std::to_string(ANombre); }
}  // namespace

std::string TCustomTime::HeureEnChaine(std::int32_t AHeureCentieme, bool AEnCentiemes, bool AFormat,
                                       const std::string& ACarSepar)
{
  std::string separateur;
  // ACarSepar counts only for the minutes form; without AFormat the hours and the two digits are
  // run together.
  if (AFormat) separateur = AEnCentiemes ? SeparateurCentiemes() : ACarSepar.empty() ? CaractereHeure : ACarSepar;
  // Widened first, so that the lowest 32-bit value has an absolute value.
  const std::int64_t v = std::llabs(static_cast<std::int64_t>(AHeureCentieme));
  const std::int64_t reste = v % 100;
  // Hundredths are rounded to minutes: 75 gives 4550 / 100 = 45, and 99 gives 59, so the result
  // never reaches 60.
  std::string r = std::to_string(v / 100) + separateur + DeuxChiffres(AEnCentiemes ? reste : (reste * 60 + 50) / 100);
  return AHeureCentieme < 0 ? "-" + r : r;
}

std::string TCustomTime::MinuteToString(std::int32_t AMinutes, bool AAvecSepMilliers)
{
  const std::int64_t v = std::llabs(static_cast<std::int64_t>(AMinutes));
  const std::string heures = AAvecSepMilliers ? EntierAvecEspaces(v / 60) : std::to_string(v / 60);
  const std::string r = heures + CaractereHeure + DeuxChiffres(v % 60);
  return AMinutes < 0 ? "-" + r : r;
}

std::int32_t TCustomTime::MinuteToCentihour(std::int32_t AMinutes)
{
  const std::int64_t v = std::llabs(static_cast<std::int64_t>(AMinutes));
  // Rounds to the nearest hundredth: 50 minutes give 5030 / 60 = 83, and 59 give 98, so nothing
  // carries into the hours.
  const std::int64_t c = v / 60 * 100 + (v % 60 * 100 + 30) / 60;
  return static_cast<std::int32_t>(AMinutes < 0 ? -c : c);
}

std::string TCustomTime::CentihourToString(std::int32_t ACentihours, bool AMinimiser)
{
  const std::int64_t a = std::llabs(static_cast<std::int64_t>(ACentihours));
  const std::int64_t h = a / 100, r = a % 100;
  std::string t = std::to_string(h);
  if (!(AMinimiser && r == 0))
  {
    t += SeparateurCentiemes();
    // When minimised, 150 ends in "5" instead of "50", while 105 keeps "05" because its zero is
    // significant.
    if (r >= 10)
      t += AMinimiser && r % 10 == 0 ? std::to_string(r / 10) : std::to_string(r);
    else
      t += "0" + std::to_string(r);
  }
  return ACentihours < 0 ? "-" + t : t;
}

std::string TCustomTime::FormatHeure(TDateTime AHeure)
{
  // The time of day is the fraction, whatever the date's sign; rounded to the millisecond.
  const double fraction = std::fabs(AHeure - std::trunc(AHeure));
  // The remainder brings a fraction that rounds up to a full day back to midnight.
  const std::int64_t ms = std::llround(fraction * 86400000.0) % 86400000;
  // Seconds are dropped, not rounded.
  return DeuxChiffres(ms / 3600000) + CaractereHeure + DeuxChiffres(ms / 60000 % 60);
}

std::string TCustomTime::EntierAvecEspaces(std::int64_t AValeur)
{
  std::string r;
  while (AValeur >= 1000)
  {
    // Each group is padded back to three digits: 1002003 yields " 003", then " 002", then the
    // leading 1, giving "1 002 003".
    const std::string trois = std::to_string(AValeur % 1000);
    r = " " + std::string(3 - trois.size(), '0') + trois + r;
    AValeur /= 1000;
  }
  return std::to_string(AValeur) + r;
}
