// The parameters of a hosted installation, passed on the command line as one text:
// "CIHB3" and ten fields, each followed by ";", with "\" escaping ";" and "\".
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Exceptions.h"
#include "framework/core/TypeInfo.h"

KV_RESOURCESTRING(Type_ParamInstallationHebergee_RS_ParametreInccorect, "Paramètre incorrect")

KV_ENUM(TypeGenreActionInstallationHebergee, std::uint8_t, GAIH_Aucune, GAIH_Installation, GAIH_Desinstallation)

struct TypeConfigInstallationServiceNT
{
  TypeGenreActionInstallationHebergee Action = GAIH_Aucune;
  std::string GUID;
  std::string Libelle;
  std::string NomCompte;
  std::string MotDePasse;
};

struct TypeConfigAdministrationDistance
{
  bool EstSecurise = false;
  std::string AdresseEcoute;
  std::uint16_t PortEcoute = 0;
  std::string RacineUrl;
};

struct TypeConfigDivers
{
  std::string SurchargeProgramData;
};

struct TypeParamInstallationHebergee
{
  TypeConfigInstallationServiceNT ConfigInstallationServiceNT;
  TypeConfigAdministrationDistance ConfigAdministrationDistance;
  TypeConfigDivers ConfigDivers;

  std::string EnChaine() const;
  // Raises "Chaîne de caractères tronquée", "Paramètre incorrect" or a conversion error.
  static TypeParamInstallationHebergee DepuisChaine(const std::string& ATexte);
};
