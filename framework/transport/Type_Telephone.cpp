/*
 * Reduces telephone prefixes and numbers to their digits, lays them out for display and builds
 * their enciphered form. Setters normalise what they store, and the readers normalise again,
 * because the fields are public and can be filled without a setter.
 */
#include "framework/transport/Type_Telephone.h"

namespace
{
constexpr std::size_t MAX_CHIFFRES_NUMERO = 12;

std::string Chiffres(std::string_view ATexte) { return ChiffresSeuls(ATexte); }

std::string NumeroCoupe(std::string_view ATexte)
{
  std::string r = Chiffres(ATexte);
  // The excess is dropped from the front: the 14 digits "00330123456789" become "330123456789".
  if (r.size() > MAX_CHIFFRES_NUMERO) r.erase(0, r.size() - MAX_CHIFFRES_NUMERO);
  return r;
}
}  // namespace

std::string ChiffresSeuls(std::string_view ATexte)
{
  std::string r;
  for (char c : ATexte)
    if (c >= '0' && c <= '9') r.push_back(c);
  return r;
}

std::string MasqueSaisieNumero() { return "!99 99 99 99 99 99;0;\u2013"; }

TypeTelephone TypeTelephone::Create(std::string_view AInd, std::string_view ANum)
{
  TypeTelephone r;
  r.AffecterIndicatif(AInd);
  r.AffecterNumero(ANum);
  return r;
}

void TypeTelephone::AffecterIndicatif(std::string_view AInd) { FIndicatif = Chiffres(AInd); }
void TypeTelephone::AffecterNumero(std::string_view ANum) { FNumero = NumeroCoupe(ANum); }
std::string TypeTelephone::IndicatifNormalise() const { return Chiffres(FIndicatif); }
std::string TypeTelephone::NumeroNormalise() const { return NumeroCoupe(FNumero); }

TypeTelephoneChiffre TypeTelephoneChiffre::CreateDepuisTypeTelephone(const TypeTelephone& ATelephone, IChiffreur* AChiffreur)
{
  // The normalised digits are enciphered, not the raw fields, so separators never reach the
  // cipher.
  return {TypeChaineChiffree::Create(ATelephone.IndicatifNormalise(), AChiffreur),
          TypeChaineChiffree::Create(ATelephone.NumeroNormalise(), AChiffreur)};
}

std::string TypeTelephone::NumeroFormate() const
{
  // What the edit mask "!99 99 99 99 99 99" shows: the digits right-aligned.
  const std::string chiffres = NumeroNormalise();
  const std::string tiret = "\u2013";
  std::string r;
  // Cannot wrap below zero, as NumeroNormalise returns at most 12 digits. "0123456789" leaves 2
  // missing and gives "–– 01 23 45 67 89".
  const std::size_t manquants = MAX_CHIFFRES_NUMERO - chiffres.size();
  for (std::size_t i = 0; i < MAX_CHIFFRES_NUMERO; ++i)
  {
    if (i > 0 && i % 2 == 0) r += ' ';
    if (i < manquants)
      r += tiret;
    else
      r += chiffres[i - manquants];
  }
  return r;
}

std::string TypeTelephone::IndicatifFormate() const
{
  std::string chiffres = IndicatifNormalise();
  // Shortens the display only; the stored prefix has no length limit. "33" gives "(+  33)".
  if (chiffres.size() > 3) chiffres.erase(0, chiffres.size() - 3);
  return "(+ " + std::string(3 - chiffres.size(), ' ') + chiffres + ")";
}
