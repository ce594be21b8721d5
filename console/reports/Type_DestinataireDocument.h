// The recipient of a document: who it is, whether it is mailed, and its postal address.
#pragma once

#include <cstdint>
#include <string>

#include "console/reports/Type_OptionsEmail.h"

struct TypeDestinataireDocument
{
  TypeEmailDestinataire Genre = ED_Eleve;
  std::uint32_t NumeroDestinataire = 0;
  std::string Nom;
  std::string Prenom;
  std::string Civilite;
  std::string Nom2;
  std::string Prenom2;
  std::string Civilite2;
  bool EnvoyerMail = false;
  std::string AdresseMail;
  std::string Adresse1;
  std::string Adresse2;
  std::string Adresse3;
  std::string Adresse4;
  std::string CodePostal;
  std::string Ville;
  std::string Province;
  std::string Pays;
  std::int32_t Rang = 0;
  bool Destinataire2AAfficherEnPremier = false;

  friend bool operator==(const TypeDestinataireDocument&, const TypeDestinataireDocument&) = default;
};
