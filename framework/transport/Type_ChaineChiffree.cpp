/*
 * Enciphers short texts with the cipher the caller passes in, and gives them back or orders them
 * by their plain form. Create trims, puts a random salt before the text and enciphers both; Valeur
 * reverses this and drops the salt. Comparer_ goes through Valeur, so both values must come from
 * the cipher it is given.
 */
#include "framework/transport/Type_ChaineChiffree.h"

#include "framework/core/OctetsLE.h"
#include "framework/transport/ChiffrementKovalin.h"
#include "framework/transport/I_Chiffreur.h"
#include "framework/transport/NombreAleatoire.h"
#include "framework/transport/Type_LoginChiffre.h"

template <int Genre>
TypeChaineChiffreeGenerique<Genre> TypeChaineChiffreeGenerique<Genre>::Create(std::string_view AValeur, IChiffreur* AChiffreur)
{
  const std::string_view t = RognerEspaces(AValeur);
  if (t.empty()) return {};
  // With the salt first, equal texts give different plain bytes to encipher, so enciphered arrays
  // can't be compared for equality.
  const std::uint32_t sel = AleatoireSysteme();
  TBytes clair;
  AjouterU32LE(clair, sel);
  clair.insert(clair.end(), t.begin(), t.end());
  return {AChiffreur->Chiffrer(clair)};
}

template <int Genre>
std::string TypeChaineChiffreeGenerique<Genre>::Valeur(IChiffreur* AChiffreur) const
{
  if (FValeurChiffree.empty()) return {};
  const TBytes clair = AChiffreur->Dechiffrer(FValeurChiffree);
  // Four bytes or fewer hold no text after the salt.
  if (clair.size() <= 4) return {};
  return std::string(clair.begin() + 4, clair.end());
}

template <int Genre>
int TypeChaineChiffreeGenerique<Genre>::Comparer_(const TypeChaineChiffreeGenerique& AGauche,
                                                  const TypeChaineChiffreeGenerique& ADroite, IChiffreur* AChiffreur)
{
  // Settled without deciphering: the same object, or two empty values.
  if (&AGauche == &ADroite || (AGauche.FValeurChiffree.empty() && ADroite.FValeurChiffree.empty())) return 0;
  return ComparerTextesLocale(AGauche.Valeur(AChiffreur), ADroite.Valeur(AChiffreur), TCompareOptions{coIgnoreCase});
}

template struct TypeChaineChiffreeGenerique<0>;
template struct TypeChaineChiffreeGenerique<1>;
template struct TypeChaineChiffreeGenerique<2>;
