// The information of the maker's own programs: code text from the product, and
// the distribution country read from the ".distrib" file beside the program.
#pragma once

#include "framework/application/ImplInformationApplication.h"

class TInformationApplicationCommuneKovalin : public TInformationApplication
{
  KV_CLASSE(TInformationApplicationCommuneKovalin, TInformationApplication)
  TInformationApplicationCommuneKovalin(TypeProduitKovalin AProduit, TypeGenreApplicationKovalin AGenre,
                                        const TypeVersion& AVersion, TypePlateforme APlateforme,
                                        TypePaysDistribution APays);
  TInformationApplicationCommuneKovalin(TypeProduitKovalin AProduit, TypeGenreApplicationKovalin AGenre,
                                        bool ALirePaysDistribution, TypePaysDistribution APaysParDefaut,
                                        std::uint8_t ASourceEnvironnement);
};

// The country named by the distribution file; false (and ADefaut) when the file is
// missing, unreadable or names no known country.
bool LirePaysDistribution(const std::string& AFichier, TypePaysDistribution ADefaut, TypePaysDistribution& APays);
// The distribution file of the running program.
std::string FichierPaysDistribution();
