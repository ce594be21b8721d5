/*
 * Checks TypeDuree, a duration held as a double number of days, where NaN means undefined and both
 * infinities are legal values. The tests cover the classification of special values, the
 * conversion to and from counts of a unit given by its number per day, and the division by a step.
 * The rest deals with MinutesEnCentiemes and CentiemesEnMinutes, which map whole minutes onto
 * whole hundredths of an hour and back and must undo each other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "console/framework/Duree.h"

namespace
{
// A day is 1.0, so a number of minutes times this constant is a duration.
constexpr double Minute = 1.0 / 1440;
constexpr double Seconde = 1.0 / 86400;
}  // namespace

TEST(Duree, ValeursSpeciales)
{
  const TypeDuree nan = NAN, plus = INFINITY, moins = -INFINITY, zero = 0.0;
  EXPECT_TRUE(nan.EstIndefinie());
  EXPECT_FALSE(nan.EstInfinie());
  EXPECT_TRUE(plus.EstInfinie() && plus.EstPlusInfini() && !plus.EstMoinsInfini());
  EXPECT_TRUE(moins.EstInfinie() && moins.EstMoinsInfini() && !moins.EstPlusInfini());
  EXPECT_FALSE(zero.EstIndefinie() || zero.EstInfinie() || zero.EstNegative());
  // -1e-13 day is about 8.6e-9 second and counts as zero; -1e-11 day is about 8.6e-7 second and is
  // negative.
  EXPECT_FALSE(TypeDuree(-1e-13).EstNegative()) << "closer to zero than a ten-millionth of a second";
  EXPECT_TRUE(TypeDuree(-1e-11).EstNegative());
}

TEST(Duree, ComptesArrondisAuDemiSuperieur)
{
  struct Cas
  {
    double Valeur;
    // 24 counts hours, 1440 minutes, 2400 hundredths of an hour and 86400000 milliseconds. Thirty
    // minutes is 1/48 day, and 2400 / 48 gives 50. NaN gives 0, and the infinities give the ends
    // of the 64-bit range.
    std::int32_t UnitesParJour;
    std::int64_t Attendu;
  } cas[] = {
      {90 * Seconde, 1440, 2},          // 1.5 minutes round up
      {-90 * Seconde, 1440, -1},        // -1.5 rounds up too
      {2.5 / 24, 24, 3},                {-2.5 / 24, 24, -2},
      {(1.0 / 3) * 3 / 24, 24, 1},      // a hair under a whole number
      {1.0, 86400000, 86400000},        {30 * Minute, 2400, 50},
      {NAN, 1440, 0},                   {INFINITY, 1440, std::numeric_limits<std::int64_t>::max()},
      {-INFINITY, 1440, std::numeric_limits<std::int64_t>::min()},
  };
  for (const auto& c : cas)
    EXPECT_EQ(TypeDuree(c.Valeur).EnNombreDUnites(c.UnitesParJour), c.Attendu) << c.Valeur << " × " << c.UnitesParJour;
  // The number of units per day comes first and the count second; swapped integers would compile
  // just as well.
  EXPECT_DOUBLE_EQ(TypeDuree::DepuisNombreDUnites(1440, 90), 90 * Minute);
  EXPECT_DOUBLE_EQ(TypeDuree(90 * Minute).EnUnitesDecimales(24), 1.5);
  EXPECT_DOUBLE_EQ(TypeDuree::DepuisUnitesDecimales(24, 1.5), 90 * Minute);
}

TEST(Duree, NombreDeFoisUnPas)
{
  // 1/24 ÷ 20/1440 is 2.9999999999999996 in binary: still 3 steps.
  EXPECT_EQ(TypeDuree(1.0 / 24).NombreDeFois(20 * Minute), 3);
  // 59 / 20 is 2.95 and gives 2: the tolerance shown above absorbs binary noise only, it does not
  // round to the nearest.
  EXPECT_EQ(TypeDuree(59 * Minute).NombreDeFois(20 * Minute), 2);
  EXPECT_EQ(TypeDuree(1.0 / 24).NombreDeFois(0.0), 2147483647);
  // -50 / 20 is -2.5 and gives -3, so the result goes down and not toward zero. A zero step, just
  // above, gives the largest 32-bit integer instead of dividing.
  EXPECT_EQ(TypeDuree(-50 * Minute).NombreDeFois(20 * Minute), -3);
  EXPECT_EQ(TypeDuree(NAN).NombreDeFois(Minute), 0);
}

TEST(Duree, GrilleDesCentiemes)
{
  struct Cas
  {
    int Minutes;
    // Minutes × 100 / 60, rounded: 1 minute is 1.67 and gives 2, 2 minutes is 3.33 and gives 3, 3
    // minutes is exactly 5. The pattern then repeats, five hundredths for every three minutes.
    std::int64_t Centiemes;
  } cas[] = {{0, 0}, {1, 2}, {2, 3}, {3, 5}, {4, 7}, {5, 8}, {6, 10}, {30, 50}, {60, 100}, {90, 150}, {-1, -2}, {-90, -150}};
  for (const auto& c : cas)
  {
    const TypeDuree d = c.Minutes * Minute;
    EXPECT_EQ(d.EnCentiemesDHeure(), c.Centiemes) << c.Minutes << " min";
    // And back: the hundredths as a duration read as the same minutes.
    const TypeDuree centiemes = static_cast<double>(c.Centiemes) / 2400;
    // Two hundredths last 1.2 minutes as a plain duration, but must come back as the 1 minute they
    // stand for.
    EXPECT_NEAR(centiemes.CentiemesEnMinutes() * 1440, c.Minutes, 1e-9) << c.Centiemes << " hundredths";
  }
  // The breakpoints of one block, in quarter-minutes and quarter-hundredths.
  const double points[][2] = {{0, 0}, {3, 3}, {4, 8}, {8, 12}, {9, 17}, {12, 20}};
  // A quarter-minute is 1/5760 day and a quarter-hundredth 1/9600 day. The point {4, 8} therefore
  // says that 1 minute maps to 2 hundredths, and {12, 20} closes the block at 3 minutes for 5
  // hundredths.
  for (const auto& p : points)
  {
    EXPECT_NEAR(TypeDuree(p[0] / 5760).MinutesEnCentiemes() * 9600, p[1], 1e-9) << p[0];
    EXPECT_NEAR(TypeDuree(p[1] / 9600).CentiemesEnMinutes() * 5760, p[0], 1e-9) << p[1];
  }
}

TEST(Duree, ValeursHorsGrilleInchangees)
{
  for (double v : {double(NAN), double(INFINITY), -double(INFINITY), 400000.0, -400000.0})
  {
    const TypeDuree d = v;
    for (const TypeDuree r : {d.MinutesEnCentiemes(), d.CentiemesEnMinutes()})
    {
      // NaN is unequal to itself, so it cannot go through EXPECT_EQ.
      if (std::isnan(v))
        EXPECT_TRUE(r.EstIndefinie());
      else
        EXPECT_EQ(double(r), v);
    }
  }
  // Just inside the bound the grid is used: one minute more lands 2 hundredths (1.2 min) further.
  EXPECT_NEAR((TypeDuree(372827.0 + Minute).MinutesEnCentiemes() - 372827.0) * 1440, 1.2, 1e-4);
}

// Forward then back gives the value again over the grid's whole range, and the mapping
// never goes down.
TEST(Duree, AllerRetourSurToutLIntervalle)
{
  const double bornes = 223696.21322916666;
  double precedent = -std::numeric_limits<double>::infinity();
  for (int i = -20000; i <= 20000; ++i)
  {
    // The product is a double before the division, so i / 20000 loses nothing. The factor 0.999
    // stays inside the bound, and the offset of up to 78 seconds either way moves samples off the
    // regular spacing.
    const double x = bornes * i / 20000 * 0.999 + (i % 7) * Seconde * 13;
    const TypeDuree aller = TypeDuree(x).MinutesEnCentiemes();
    // The tolerance grows with the value, since a double has fewer digits left for the fraction of
    // a large day count: about 2.2e-7 day at the ends, and 1e-9 below 1000 days.
    EXPECT_NEAR(double(aller.CentiemesEnMinutes()), x, std::max(1e-9, std::fabs(x) * 1e-12)) << x;
    if (i % 7 == 0)
    {
      EXPECT_GE(double(aller), precedent) << x;
      precedent = aller;
    }
  }
  // Quarter-minute by quarter-minute over a day.
  for (int q = -5760; q <= 5760; ++q)
  {
    const TypeDuree x = q / 5760.0;
    EXPECT_NEAR(double(x.MinutesEnCentiemes().CentiemesEnMinutes()), double(x), 1e-12) << q;
  }
}
