// The maker's contact data for the program's distribution country, and the maker's
// pages the console opens (after-sales intervention service, password policy, update
// download).
#pragma once

#include <array>
#include <string>

#include "framework/application/GenreApplication.h"
#include "framework/core/ProduitKovalin.h"

class IInformationApplication;

inline constexpr std::size_t NOMBRE_PRODUITS_KOVALIN = static_cast<std::size_t>(PKV_CONSOLEHEBORB) + 1;

struct TypeInfosKovalin
{
  std::string Nom;
  std::string Adresse1, Adresse2;
  std::string SiteWEB;
  std::string Telephone, Fax;
  std::string FaxCode;
  std::array<std::string, NOMBRE_PRODUITS_KOVALIN> AdresseMailSAV;
  std::array<std::string, NOMBRE_PRODUITS_KOVALIN> AdresseMailCode;
  std::string SiteWEBML;
  std::string UrlAssistance;
  std::string UrlServiceWebRGPD;
};

// The record of the running application's distribution country (the application
// information registered in the extension dictionary).
TypeInfosKovalin GetInfosKovalin();
TypeInfosKovalin InfosKovalinDuPays(TypePaysDistribution APays);

// Empty for the countries without the service.
std::string UrlServiceInterventionSAV(TypePaysDistribution APays);
std::string UrlPolitiqueMotDePasse(IInformationApplication* AInformation, const std::string& ALangue,
                                   const std::string& AFlag);
// The maker's download page of the update matching the running version (its first four
// numbers, completed with zeros).
std::string GetAdresseTelechargementMiseAJour(IInformationApplication* AInformation, const std::string& ALangue,
                                              const std::string& AFlag);
