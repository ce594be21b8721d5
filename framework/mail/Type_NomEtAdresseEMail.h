// Named e-mail addresses, their header text ("Name" <address>) and the check of an
// address or of a ";"-separated list of addresses.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/TypeInfo.h"

struct TypeNomEtAdresseEMail
{
  std::string Nom;
  std::string Adresse;

  // The name loses the characters that would break the header form.
  static TypeNomEtAdresseEMail Create(std::string_view ANom, std::string_view AAdresse);
  TypeNomEtAdresseEMail Dupliquer() const { return *this; }
  // Each double quote, "<" and ">" as "_".
  static std::string RemplacerCaracteresIndesirables(std::string_view ANom);
  // "\"Nom\" <adresse>", or the address alone without a name.
  explicit operator std::string() const;
};

using TypeNomsEtAdressesEMail = std::vector<TypeNomEtAdresseEMail>;

KV_ENUM(TypeGenreDestinataireEMail, std::uint8_t, gdeDirect, gdeEnCopie, gdeEnCopieCachee)
using TypeDestinatairesEMail = std::array<TypeNomsEtAdressesEMail, 3>;

std::vector<std::string> NomsEtAdressesEnChaines(const TypeNomsEtAdressesEMail& AAdresses);
// Direct recipients, then copies, then blind copies.
std::vector<std::string> TousLesDestinataires(const TypeDestinatairesEMail& ADestinataires);

class TOutilsAdresseMail
{
public:
  TOutilsAdresseMail() = delete;
  // Dot-separated labels, "@", at least two dot-separated labels; no label empty or
  // holding a blank, "@", ".", or a list separator ";" or ",". The address is not trimmed.
  static bool EstCorrectementFormee(std::string_view AAdresseMail);
  // Each address between ";" trimmed and well formed; an empty one fails; an empty
  // text holds none and passes.
  static bool SontCorrectementFormees(std::string_view AAdresseMail);
};
