#include "framework/transport/Type_Telephone.h"

namespace
{
constexpr std::size_t MAX_CHIFFRES_NUMERO = 12;

std::string Chiffres(std::string_view ATexte)
{
  std::string r;
  for (char c : ATexte)
    if (c >= '0' && c <= '9') r.push_back(c);
  return r;
}

std::string NumeroCoupe(std::string_view ATexte)
{
  std::string r = Chiffres(ATexte);
  if (r.size() > MAX_CHIFFRES_NUMERO) r.erase(0, r.size() - MAX_CHIFFRES_NUMERO);
  return r;
}
}  // namespace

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
  return {TypeChaineChiffree::Create(ATelephone.IndicatifNormalise(), AChiffreur),
          TypeChaineChiffree::Create(ATelephone.NumeroNormalise(), AChiffreur)};
}
