#include "relay/login/Type_LoginServeurPrincipal.h"

bool LireReponseAuthentificationUtilisateur(std::span<const std::uint8_t> AOctets, TypeReponseAuthentificationUtilisateur& AReponse)
{
  if (AOctets.size() < 5) return false;
  AReponse.GenreUtilisateur = AOctets[0];
  AReponse.IdentUtilisateur = static_cast<std::uint32_t>(AOctets[1]) | static_cast<std::uint32_t>(AOctets[2]) << 8 |
                              static_cast<std::uint32_t>(AOctets[3]) << 16 | static_cast<std::uint32_t>(AOctets[4]) << 24;
  AReponse.SecretChiffrement.assign(AOctets.begin() + 5, AOctets.end());
  return true;
}

TBytes EcrireReponseAuthentificationUtilisateur(const TypeReponseAuthentificationUtilisateur& AReponse)
{
  TBytes r;
  r.reserve(5 + AReponse.SecretChiffrement.size());
  r.push_back(AReponse.GenreUtilisateur);
  for (int i = 0; i < 4; ++i) r.push_back(static_cast<std::uint8_t>(AReponse.IdentUtilisateur >> (8 * i)));
  r.insert(r.end(), AReponse.SecretChiffrement.begin(), AReponse.SecretChiffrement.end());
  return r;
}
