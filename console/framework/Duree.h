// Durations as the console shows and edits them: a Double counting days (1/24 is one
// hour), NaN for "no duration", infinities allowed. Counting in a unit rounds with a
// margin of 1E-12 so that binary representation never loses a whole unit, and the
// centi-hour grid maps whole minutes onto whole hundredths, reversibly.
#pragma once

#include <cstdint>
#include <vector>

class TypeDuree
{
public:
  constexpr TypeDuree(double AValeur = 0.0) : FValeur(AValeur) {}
  constexpr operator double() const { return FValeur; }

  bool EstIndefinie() const;
  bool EstInfinie() const;
  bool EstPlusInfini() const;
  bool EstMoinsInfini() const;
  // Below minus a ten-millionth of a second: closer to zero counts as zero.
  bool EstNegative() const;

  // Units per day: 24 hours, 1440 minutes, 2400 hundredths of an hour, 86400 seconds...
  // Rounded half up (2.5 gives 3, -2.5 gives -2). NaN gives 0; beyond the 64-bit range
  // the nearest bound.
  std::int64_t EnNombreDUnites(std::int32_t AUnitesParJour) const;
  static TypeDuree DepuisNombreDUnites(std::int32_t AUnitesParJour, std::int64_t ANombre);
  double EnUnitesDecimales(std::int32_t AUnitesParJour) const;
  static TypeDuree DepuisUnitesDecimales(std::int32_t AUnitesParJour, double ANombre);
  // Whole steps that fit (2147483647 for a zero step), clamped to the 32-bit range; NaN gives 0.
  std::int32_t NombreDeFois(TypeDuree APas) const;

  // A minute-based duration moved onto the centi-hour grid, blocks of 3 minutes being 5
  // hundredths: 1 minute lands on 2 hundredths, 2 on 3, 3 on 5. NaN, infinities and values
  // too large for the grid pass unchanged.
  TypeDuree MinutesEnCentiemes() const;
  TypeDuree CentiemesEnMinutes() const;
  std::int64_t EnCentiemesDHeure() const;

private:
  double FValeur;
};

using TypeTableauDurees = std::vector<TypeDuree>;

// A duration in days as whole minutes, rounded to the nearest, halves up; NaN gives 0,
// values beyond the 32-bit range the nearest bound.
std::int32_t DureeEnMinutes(double ADuree);

// True when A and B agree within the relative tolerance 1E-12 (never less than 1E-12).
bool MemeValeurDuree(double A, double B);
