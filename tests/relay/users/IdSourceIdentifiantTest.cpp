// The id-source identifiers table: one identifier per user and source, one user per
// identifier of a source (letter case ignored), and its stored rows naming users by Ident.
#include <gtest/gtest.h>

#include "relay/users/IdSourceIdentifiant.h"
#include "tests/relay/users/TablesUtilisateurs.h"

namespace
{
struct TTablesIdSources : tbu::TTablesUtilisateurs
{
  TXiIdSourceIdentifiant IdSources{&Utilisateurs};
  TTablesIdSources() { IdSources.DeclarerReferencements(4); }
  std::uint32_t Ajouter(std::uint32_t AUtilisateur, TypeSrcIdentifiant ASource, const char* AIdentifiant)
  {
    TypeIdSourceIdentifiant l;
    IdSources.Defaut(l);
    l.NumeroUtilisateur = AUtilisateur;
    l.SourceIdentifiant = ASource;
    l.Identifiant = TypeLoginChiffre::Create(AIdentifiant);
    try
    {
      return IdSources.CreerArticle(l);
    }
    catch (const Exception&)
    {
      return 0;
    }
  }
};
}  // namespace

TEST(IdSourceIdentifiant, UnIdentifiantParSourceEtParUtilisateur)
{
  TTablesIdSources t;
  const std::uint32_t dupont = t.Creer("jdupont", "Dupont");
  const std::uint32_t martin = t.Creer("pmartin", "Martin");
  const std::uint32_t cas = t.Ajouter(dupont, SI_Cas, "JDupont");
  ASSERT_NE(cas, 0u);
  struct Cas
  {
    std::uint32_t utilisateur;
    TypeSrcIdentifiant source;
    const char* identifiant;
    bool accepte;
  };
  const Cas cas_[] = {
      {martin, SI_Cas, "jdupont", false},   // the same identifier of the source, letter case aside
      {dupont, SI_Cas, "autre", false},     // a second CAS identifier for the same user
      {dupont, SI_LDap, "jdupont", true},   // the same text at another source
      {martin, SI_Cas, "pmartin", true},
      {0, SI_Saml, "personne", false},      // a user is required
      {99, SI_Saml, "inconnu", false},
  };
  for (const Cas& c : cas_) EXPECT_EQ(t.Ajouter(c.utilisateur, c.source, c.identifiant) != 0, c.accepte) << c.identifiant;
  EXPECT_EQ(t.IdSources.NumeroDepuisUtilisateurEtSource(dupont, SI_Cas), cas);
  EXPECT_NE(t.IdSources.NumeroDepuisUtilisateurEtSource(dupont, SI_LDap), 0u);
  EXPECT_EQ(t.IdSources.NumeroDepuisUtilisateurEtSource(dupont, SI_WsFed), 0u);
  EXPECT_EQ(t.IdSources.NumeroDepuisUtilisateurEtSource(martin, SI_LDap), 0u);
  EXPECT_THROW(t.IdSources.IdSourceIdentifiant(99), EExceptionArticleInexistant);
}

TEST(IdSourceIdentifiant, CodecParIdentDeLUtilisateur)
{
  TTablesIdSources t;
  t.Creer("a", "A");
  const std::uint32_t dupont = t.Creer("jdupont", "Dupont");
  const std::uint32_t n = t.Ajouter(dupont, SI_LDap, "uid=jdupont");
  TPossede<TNetIdSourceIdentifiant> net(Nouveau<TNetIdSourceIdentifiant>(nullptr, &t.IdSources, "IdSourceIdentifiant",
                                                                         std::vector<std::uint32_t>{1}, 128u, TypeInfosArticle{}));
  TypeNetIdSourceIdentifiant stocke;
  ASSERT_EQ(net->ConvertirArticleVersNet(t.IdSources.Ligne(n), &stocke, 1, n).get(), nullptr);
  EXPECT_EQ(stocke.IdentUtilisateur, t.Utilisateurs.IdentDeNumero(dupont));
  TypeIdSourceIdentifiant lu;
  ASSERT_EQ(net->ConvertirNetVersArticle(&stocke, &lu, 0).get(), nullptr);
  EXPECT_EQ(lu.NumeroUtilisateur, dupont);
  EXPECT_EQ(lu.SourceIdentifiant, SI_LDap);
  EXPECT_EQ(lu.Identifiant.Valeur(), "uid=jdupont");
  // A user Ident of 0, or one naming nobody, is a conversion error of the row.
  for (std::uint32_t ident : {0u, 77u})
  {
    stocke.IdentUtilisateur = ident;
    EXPECT_NE(net->ConvertirNetVersArticle(&stocke, &lu, 0).get(), nullptr) << ident;
  }
}
