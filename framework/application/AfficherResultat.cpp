/*
 * Tries the result's own display when asked to, then falls back to a message box holding its text.
 */
#include "framework/application/AfficherResultat.h"

#include "framework/application/FormatageResultat.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/Resultat.h"

std::int32_t AfficherResultat(IResultat* AResultat, const std::string& ATitre, bool AEssayerAffichagePropre,
                              std::uint8_t AOptions, const std::string& AAide)
{
  if (!AResultat) return 1;
  // Evaluated left to right: without AEssayerAffichagePropre the result's own display is not even
  // called.
  if (AEssayerAffichagePropre && AResultat->AfficherSoiMeme(ATitre, AOptions, AAide)) return 1;
  return AfficherMessageSimple(TexteResultat(AResultat, 0), ATitre, AResultat->EstErreur() ? GMS_Erreur : GMS_Information,
                               BMS_Ok, AOptions);
}
