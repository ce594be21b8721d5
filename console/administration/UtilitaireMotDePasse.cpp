/*
 * Translates the policy's options into the set of character types a password must contain, then
 * leaves the examination to TCustomCodage::VerifierString, which fills the four error results. The
 * ban on reusing the current password is applied afterwards.
 */
#include "console/administration/UtilitaireMotDePasse.h"

#include <set>

bool TUtilitaireMotDePasse::VerifContrainte(std::int32_t ATailleMinMotDePasse, TypeOptionsGenerationMotDePasse AOptions,
                                            std::string_view AMotDePasse,
                                            const std::vector<std::string>& AChainesInterdites,
                                            bool AInterdireMDPIdentique, bool AMotDePasseIdentique,
                                            TypesPwdChar& AErrTypesManquants, bool& AErrTropCourt,
                                            bool& AErrRepetitions, bool& AErrChaines)
{
  // The set removes duplicates: a name and a login that are both "dupont" are passed on once.
  const std::set<std::string> uniques(AChainesInterdites.begin(), AChainesInterdites.end());
  TypesPwdChar obligatoires;
  if (AOptions.Contient(OGMDP_AvecAuMoinsUneLettre)) obligatoires.Inclure(tcLet);
  if (AOptions.Contient(OGMDP_AvecAuMoinsUnChiffre)) obligatoires.Inclure(tcNum);
  if (AOptions.Contient(OGMDP_AvecAuMoinsUnCaractereSpecial)) obligatoires.Inclure(tcSpe);
  if (AOptions.Contient(OGMDP_AvecMelangeMinusculeMajuscule))
  {
    // Mixed case requires both types, in addition to tcLet if the letter option is also set.
    obligatoires.Inclure(tcMin);
    obligatoires.Inclure(tcMaj);
  }
  const bool ok = TCustomCodage::VerifierString(AMotDePasse, ATailleMinMotDePasse, false, obligatoires,
                                                std::vector<std::string>(uniques.begin(), uniques.end()),
                                                OccurencesParDefaut, AErrTypesManquants, AErrTropCourt,
                                                AErrRepetitions, AErrChaines);
  // Tested last, so the flags describe the password even when it is also refused as identical.
  return ok && !(AInterdireMDPIdentique && AMotDePasseIdentique);
}
