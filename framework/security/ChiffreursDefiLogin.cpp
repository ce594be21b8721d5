/*
 * Builds the text keys of the login challenges and the salted password digest they draw on. Each
 * cipher comes from a framed text, so both ends must normalise the login alike and use the same
 * digest, or their keys differ.
 */
#include "framework/security/ChiffreursDefiLogin.h"

#include <string>

#include "framework/core/Chaines.h"
#include "framework/transport/Chiffrement.h"
#include "framework/transport/Hachage.h"

// The first stored byte is the low one: bytes 0x01 and 0x02 give 0x0201. Bytes past the second are
// ignored.
std::uint16_t OptionsComparaisonEnEntier(const TCompareOptions& AOptions)
{
  std::uint16_t r = 0;
  for (std::size_t i = 0; i < TCompareOptions::OctetsStockes && i < 2; ++i)
    r = static_cast<std::uint16_t>(r | (AOptions.Octets()[i] << (8 * i)));
  return r;
}

std::string TexteCleDefiIdentification(const TypeLoginChiffre& ALogin)
{
  std::string cle(1, cCaractereEncadrementDefi);
  cle += NormaliserChaine(ALogin.Valeur(), OPTION_IGNORER_CASSE | OPTION_IGNORER_ACCENTS, true);
  cle += cCaractereEncadrementDefi;
  return cle;
}

// Only the login is normalised; the digest goes in exactly as given, so its letter case matters.
// Login "abc" and digest "9F" give "$abc-9F$".
std::string TexteCleDefiAuthentification(const TypeLoginChiffre& ALogin, const TCompareOptions& AModeComparaisonLogin,
                                         const TypeMotDePasseChiffre& AEmpreinteNumerique)
{
  std::string cle(1, cCaractereEncadrementDefi);
  cle += NormaliserChaine(ALogin.Valeur(), OptionsComparaisonEnEntier(AModeComparaisonLogin), true);
  cle += cCaractereSeparationDefi;
  cle += AEmpreinteNumerique.Valeur();
  cle += cCaractereEncadrementDefi;
  return cle;
}

TRef<IChiffreur> CreerChiffreurDefiIdentification(const TypeLoginChiffre& ALogin)
{
  // The temporary string lives until the end of this return statement, so the view is valid only
  // during the call.
  return InitialiserChiffreurDepuisSecret(std::string_view(TexteCleDefiIdentification(ALogin)));
}

TRef<IChiffreur> CreerChiffreurDefiAuthentification(const TypeLoginChiffre& ALogin, const TCompareOptions& AModeComparaisonLogin,
                                                    const TypeMotDePasseChiffre& AEmpreinteNumerique)
{
  return InitialiserChiffreurDepuisSecret(std::string_view(TexteCleDefiAuthentification(ALogin, AModeComparaisonLogin, AEmpreinteNumerique)));
}

TypeMotDePasseChiffre CalculerEmpreinteMotDePasseLogin(const TypeMotDePasseChiffre& AMotDePasse, const TypeMotDePasseChiffre& AAlea,
                                                       bool ANormaliser)
{
  std::string p = AMotDePasse.Valeur();
  if (ANormaliser) p = NormaliserChaine(p, OPTION_IGNORER_CASSE | OPTION_IGNORER_ACCENTS, true);
  // The salt comes first and is never normalised; changing the order or ANormaliser changes the
  // digest.
  return TypeMotDePasseChiffre::Create(EmpreinteSha256EnHexa(EmpreinteSha256DeChaine(AAlea.Valeur() + p)));
}
