/*
 * Converts the authentication answer between its record and its flat bytes; the two functions
 * mirror each other, so a change of layout must be made in both.
 */
#include "relay/login/Type_LoginServeurPrincipal.h"

#include "framework/core/OctetsLE.h"

bool LireReponseAuthentificationUtilisateur(std::span<const std::uint8_t> AOctets, TypeReponseAuthentificationUtilisateur& AReponse)
{
  // Exactly 5 bytes pass and give an empty secret.
  if (AOctets.size() < 5) return false;
  AReponse.GenreUtilisateur = AOctets[0];
  // For example 01 02 00 00 00 AA gives kind 1, ident 2 and the one-byte secret AA.
  AReponse.IdentUtilisateur = LireU32LE(AOctets.data() + 1);
  AReponse.SecretChiffrement.assign(AOctets.begin() + 5, AOctets.end());
  return true;
}

TBytes EcrireReponseAuthentificationUtilisateur(const TypeReponseAuthentificationUtilisateur& AReponse)
{
  TBytes r;
  r.reserve(5 + AReponse.SecretChiffrement.size());
  r.push_back(AReponse.GenreUtilisateur);
  AjouterU32LE(r, AReponse.IdentUtilisateur);
  r.insert(r.end(), AReponse.SecretChiffrement.begin(), AReponse.SecretChiffrement.end());
  return r;
}
