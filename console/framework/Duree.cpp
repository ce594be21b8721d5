/*
 * Converts durations counted in days to and from whole or decimal units, and between the grid of
 * minutes and the grid of hundredths of an hour. Whole counts go through one rounding helper that
 * absorbs binary error and saturates at the bounds. The two grid conversions are piecewise linear
 * maps, each the inverse of the other, and rely on MemeValeurDuree to place a value lying on the
 * edge of a segment.
 */
#include "console/framework/Duree.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double Marge = 1E-12;

// Half up with the margin: the largest whole number not above x + 0.5 + 1E-12.
std::int64_t ArrondiSuperieurDemi(double x)
{
  if (std::isnan(x)) return 0;
  // A product that comes out as 2.4999999999999996 still gives 3.
  const double r = std::floor(x + 0.5 + Marge);
  // Tested before the cast, which is undefined outside the 64-bit range. The literal becomes 2^63
  // as a double, already one too many, hence the equality.
  if (r >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

// b is below the threshold only when clearly below it (a computed 3.9999999999 is 4).
bool Inferieur(double b, double ASeuil) { return b < ASeuil && !MemeValeurDuree(b, ASeuil); }
}  // namespace

bool MemeValeurDuree(double A, double B)
{
  // The smaller magnitude scales the tolerance: around 1000 it is 1E-9. A NaN on either side makes
  // the comparison below false.
  const double epsilon = std::max(std::min(std::fabs(A), std::fabs(B)) * Marge, Marge);
  return A > B ? A - B <= epsilon : B - A <= epsilon;
}

bool TypeDuree::EstIndefinie() const { return std::isnan(FValeur); }
bool TypeDuree::EstInfinie() const { return std::isinf(FValeur); }
bool TypeDuree::EstPlusInfini() const { return std::isinf(FValeur) && FValeur > 0; }
bool TypeDuree::EstMoinsInfini() const { return std::isinf(FValeur) && FValeur < 0; }
bool TypeDuree::EstNegative() const { return FValeur < -1.1574074074074076e-12; }

std::int64_t TypeDuree::EnNombreDUnites(std::int32_t AUnitesParJour) const
{
  return ArrondiSuperieurDemi(FValeur * AUnitesParJour);
}

TypeDuree TypeDuree::DepuisNombreDUnites(std::int32_t AUnitesParJour, std::int64_t ANombre)
{
  return static_cast<double>(ANombre) / AUnitesParJour;
}

double TypeDuree::EnUnitesDecimales(std::int32_t AUnitesParJour) const { return FValeur * AUnitesParJour; }

TypeDuree TypeDuree::DepuisUnitesDecimales(std::int32_t AUnitesParJour, double ANombre)
{
  return ANombre / AUnitesParJour;
}

std::int32_t TypeDuree::NombreDeFois(TypeDuree APas) const
{
  // Tested first, so a zero step gives this answer even for a NaN duration.
  if (APas.FValeur == 0.0) return 2147483647;
  // 0.3 / 0.1 computes as 2.9999999999999996; the margin makes it 3 steps.
  const double q = std::floor(FValeur / APas.FValeur + Marge);
  if (std::isnan(q)) return 0;
  return static_cast<std::int32_t>(std::clamp(q, -2147483648.0, 2147483647.0));
}

TypeDuree TypeDuree::MinutesEnCentiemes() const
{
  if (std::isnan(FValeur) || std::fabs(FValeur) > 372827.02204861114) return *this;
  const double q = FValeur * 5760;  // quarter-minutes, 12 to a block of 3 minutes
  const double c = std::floor(q / 12);
  // Rounding down keeps b from 0 to 12 for negative durations too: -1 quarter-minute is block -1
  // with b = 11.
  const double b = q - 12 * c;
  double d;
  // Two stretches of slope 5 absorb the difference between 12 and 20: b = 4 (1 minute) gives 8
  // quarter-hundredths, b = 8 (2 minutes) gives 12.
  if (Inferieur(b, 3)) d = b;
  else if (Inferieur(b, 4)) d = 5 * b - 12;
  else if (Inferieur(b, 8)) d = b + 4;
  else if (Inferieur(b, 9)) d = 5 * b - 28;
  else d = b + 8;
  return (d + 20 * c) / 9600;  // quarter-hundredths, 20 to a block
}

TypeDuree TypeDuree::CentiemesEnMinutes() const
{
  if (std::isnan(FValeur) || std::fabs(FValeur) > 223696.21322916666) return *this;
  const double q = FValeur * 9600;
  const double c = std::floor(q / 20);
  const double b = q - 20 * c;
  double d;
  // The same segments read the other way: b = 8 gives 4 quarter-minutes, 1 minute again.
  if (Inferieur(b, 3)) d = b;
  else if (Inferieur(b, 8)) d = (b + 12) / 5;
  else if (Inferieur(b, 12)) d = b - 4;
  else if (Inferieur(b, 17)) d = (b + 28) / 5;
  else d = b - 8;
  return (d + 12 * c) / 5760;
}

std::int64_t TypeDuree::EnCentiemesDHeure() const { return MinutesEnCentiemes().EnNombreDUnites(2400); }

std::int32_t DureeEnMinutes(double ADuree)
{
  const std::int64_t minutes = TypeDuree(ADuree).EnNombreDUnites(1440);
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(minutes, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}
