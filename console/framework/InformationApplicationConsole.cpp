/*
 * Builds the console's own description and compares two descriptions criterion by criterion,
 * answering false at the first difference.
 */
#include "console/framework/InformationApplicationConsole.h"

#include "framework/application/I_InformationApplication.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"

TRef<IInformationApplication> CreerInformationApplicationConsole()
{
  return NouveauRef<TInformationApplicationCommuneKovalin>(PKV_MIRELTO, GAI_AdminZororo, true, FRANCE,
                                                           std::uint8_t{0});
}

bool EstApplicationCompatible(IInformationApplication* AA, IInformationApplication* AB, std::int32_t ANiveau)
{
  if (AA->CodeProduit() != AB->CodeProduit()) return false;
  if (AA->Produit() != AB->Produit()) return false;
  if (AA->GenreApplication() != AB->GenreApplication()) return false;
  // Both versions are brought to ANiveau numbers first, so at level 2 versions 5.1.3 and 5.1.7
  // count as equal.
  if (TypeVersion(AA->Version(), ANiveau) != TypeVersion(AB->Version(), ANiveau)) return false;
  return AA->PaysDistribution() == AB->PaysDistribution();
}
