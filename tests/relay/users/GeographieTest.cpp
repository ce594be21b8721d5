#include <gtest/gtest.h>

#include "tests/relay/users/TablesUtilisateurs.h"

namespace
{
template <class T>
bool Creer(TXiClientServeur<T>& ATable, T ALigne)
{
  try
  {
    return ATable.CreerArticle(ALigne) != 0;
  }
  catch (const EOperationImpossibleCS&)
  {
    return false;
  }
}
}  // namespace

TEST(Geographie, ClesUniques)
{
  TXiPaysBU pays;
  struct Cas
  {
    TypePaysBU pays;
    bool accepte;
  };
  const Cas cas[] = {
      {{0, "FR", "France", "française"}, true},
      {{0, "FR", "Guyane", "guyanaise"}, true},   // a shared code
      {{0, "BE", "France", "autre"}, false},      // a shared name
      {{0, "CH", "Suisse", "française"}, false},  // a shared nationality
      {{0, "XX", "Sans nationalité", ""}, true},
      {{0, "YY", "Autre sans", ""}, false},       // the empty nationality counts as one
  };
  for (const Cas& c : cas) EXPECT_EQ(Creer(pays, c.pays), c.accepte) << c.pays.Nom;
  EXPECT_EQ(pays.NombreArticles(), 3);

  TXiRegionBU regions;
  TXiVilleBU villes;
  EXPECT_TRUE(Creer(regions, TypeRegionBU{0, "Savoie"}));
  EXPECT_TRUE(Creer(villes, TypeVilleBU{0, "Savoie"}));  // a region and a town may share a name
  EXPECT_FALSE(Creer(villes, TypeVilleBU{0, "Savoie"}));
}

TEST(Geographie, LesUtilisateursLesReferencent)
{
  tbu::TTablesUtilisateurs t;
  TypePaysBU p{0, "FR", "France", "française"};
  const std::uint32_t france = t.Pays.CreerArticle(p);
  TypeUtilisateur u;
  t.Utilisateurs.Defaut(u);
  u.SecretAuthentification.Login = TypeLoginChiffre::Create("jean");
  u.NumeroPays = france;
  const std::uint32_t n = t.Utilisateurs.CreerArticle(u);
  TRequetesVisuUtilisateur visu(&t.Utilisateurs, &t.Villes, &t.Regions, &t.Pays);
  EXPECT_EQ(visu.GetPays(n), "France");
  // A country users point to stays.
  EXPECT_THROW(t.Pays.SupprimerArticles(&france, 0), EExceptionReferencementArticleSurSuppression);
  // A town that does not exist is refused.
  u.NumeroVille = 7;
  EXPECT_THROW(t.Utilisateurs.ModifierArticle(n, u), EExceptionReferencementInvalide);
}
