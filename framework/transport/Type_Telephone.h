// Telephone numbers as dialling prefix and number, plain and enciphered.
// Both parts keep digits only; the number keeps at most its last 12 digits.
#pragma once

#include <string>
#include <string_view>

#include "framework/transport/Type_ChaineChiffree.h"

// The digits of the text, in order.
std::string ChiffresSeuls(std::string_view ATexte);
// The edit mask of phone numbers: six optional pairs of digits separated by spaces,
// literals not kept in the text, blanks shown as en dashes.
std::string MasqueSaisieNumero();

struct TypeTelephone
{
  std::string FIndicatif;
  std::string FNumero;

  static TypeTelephone Create(std::string_view AInd, std::string_view ANum);
  void AffecterIndicatif(std::string_view AInd);
  void AffecterNumero(std::string_view ANum);
  std::string IndicatifNormalise() const;
  std::string NumeroNormalise() const;
  // Twelve positions by two, filled from the right; missing digits are en dashes.
  std::string NumeroFormate() const;
  // "(+ ddd)", the prefix filled from the right with blanks.
  std::string IndicatifFormate() const;
};

struct TypeTelephoneChiffre
{
  TypeChaineChiffree FIndicatif;
  TypeChaineChiffree FNumero;

  static TypeTelephoneChiffre CreateDepuisTypeTelephone(const TypeTelephone& ATelephone, IChiffreur* AChiffreur);
};
