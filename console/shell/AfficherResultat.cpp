/*
 * Joins the messages of a result and its sub-results into one text and shows it in a box matching
 * success or error.
 */
#include "console/shell/AfficherResultat.h"

#include "framework/application/I_MessageSimple.h"
#include "framework/core/Resultat.h"

std::string TexteResultat(IResultat* AResultat)
{
  std::string r = AResultat->GetMessage();
  for (const TRef<IResultat>& sous : AResultat->GetTousLesResultats())
  {
    const std::string m = sous->GetMessage();
    // Skipped so that a sub-result without text leaves no blank line.
    if (m.empty()) continue;
    if (!r.empty()) r += "\n";
    r += m;
  }
  return r;
}

std::int32_t AfficherResultat(IResultat* AResultat, const std::string& ATitre, std::uint8_t AOptions)
{
  if (!AResultat) return 1;
  return AfficherMessageSimple(TexteResultat(AResultat), ATitre, AResultat->EstErreur() ? GMS_Erreur : GMS_Information,
                               BMS_Ok, AOptions);
}
