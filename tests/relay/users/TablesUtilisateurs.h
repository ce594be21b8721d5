// The users table with the three tables it points to, references declared, outside
// any base: what the tests of the users table share.
#pragma once

#include <string>

#include "relay/users/Utilisateurs.h"

namespace tbu
{
struct TTablesUtilisateurs
{
  TXiPaysBU Pays;
  TXiRegionBU Regions;
  TXiVilleBU Villes;
  TXiUtilisateur Utilisateurs{&Pays, &Regions, &Villes};

  TTablesUtilisateurs()
  {
    std::int32_t position = 0;
    for (TXiClientServeur_* t : std::initializer_list<TXiClientServeur_*>{&Pays, &Regions, &Villes, &Utilisateurs})
      t->DeclarerReferencements(position++);
  }
  // A new row with this login and these names; its number, 0 when refused.
  std::uint32_t Creer(const std::string& ALogin, const std::string& ANom = {}, const std::string& APrenom = {})
  {
    TypeUtilisateur u;
    Utilisateurs.Defaut(u);
    u.SecretAuthentification.Login = TypeLoginChiffre::Create(ALogin);
    u.Nom = ANom;
    u.Prenom = APrenom;
    try
    {
      return Utilisateurs.CreerArticle(u);
    }
    catch (const EOperationImpossibleCS&)
    {
      return 0;
    }
  }
};
}  // namespace tbu
