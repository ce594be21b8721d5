// Date-times: days since 1899-12-30 00:00, the fraction being the time of day. A
// type of its own rather than a bare double, so that type information, comparers
// and serialisers can tell a date from a float; it converts to and from double.
#pragma once

struct TDateTime
{
  double Valeur = 0;

  constexpr TDateTime() = default;
  constexpr TDateTime(double AValeur) : Valeur(AValeur) {}
  constexpr operator double() const { return Valeur; }
  constexpr TDateTime& operator+=(double ADelta)
  {
    Valeur += ADelta;
    return *this;
  }
  constexpr TDateTime& operator-=(double ADelta)
  {
    Valeur -= ADelta;
    return *this;
  }
};
