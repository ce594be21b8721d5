#include <gtest/gtest.h>

#include <string>

#include "framework/database/Xi.h"

namespace
{
struct TLigne
{
  int Cle = 0;
  int Groupe = 0;
  std::string Nom;
};

// A table of rows with a unique key and a compound (group, key) key.
class XiDeuxCles : public ::testing::Test
{
protected:
  XiDeuxCles()
      : FUnique(TIndexComparaison_::Create(FTable, TCustomXi::AdapterComparateurContenu<TLigne>([](const TLigne& A, const TLigne& B, bool) {
                                             return (A.Cle > B.Cle) - (A.Cle < B.Cle);
                                           }),
                                           TAuxDeclIndex::ModeIndexation(true))),
        FGroupe(TIndexComparaison_::Create(FTable, TCustomXi::AdapterComparateurContenu<TLigne>([](const TLigne& A, const TLigne& B, bool APartiel) {
                                             int c = (A.Groupe > B.Groupe) - (A.Groupe < B.Groupe);
                                             return c != 0 || APartiel ? c : (A.Cle > B.Cle) - (A.Cle < B.Cle);
                                           }),
                                           TAuxDeclIndex::ModeIndexation(false)))
  {
  }
  TXi<TLigne> FTable;
  TIndexComparaison_& FUnique;
  TIndexComparaison_& FGroupe;
};
}  // namespace

TEST_F(XiDeuxCles, CleUniqueRefuseUnDoublonSansRienAjouter)
{
  EXPECT_EQ(FTable.Ajouter({5, 1, "a"}), 1u);
  EXPECT_THROW(FTable.Ajouter({5, 2, "b"}), EDoublonIndexUnique);
  EXPECT_EQ(FTable.NombreArticles(), 1);
  EXPECT_EQ(FGroupe.Numeros().size(), 1u);
  // The number is not spent by the refused row.
  EXPECT_EQ(FTable.Ajouter({6, 1, "c"}), 2u);
}

TEST_F(XiDeuxCles, RecherchePartielleParPremierChampEtOrdreDesCles)
{
  FTable.Ajouter({30, 2, "x"});
  FTable.Ajouter({10, 1, "y"});
  FTable.Ajouter({20, 2, "z"});
  TLigne cle{0, 2, ""};
  auto lignes = FTable.ArticlesPourCle(FGroupe, cle, true);
  ASSERT_EQ(lignes.size(), 2u);
  EXPECT_EQ(lignes[0].second.Cle, 20);
  EXPECT_EQ(lignes[1].second.Cle, 30);
  EXPECT_TRUE(FTable.ArticlesPourCle(FGroupe, cle, false).empty());  // no row has key 0
  TLigne cleUnique{10, 0, ""};
  EXPECT_EQ(FUnique.PremierNumeroPourCle(&cleUnique, false), 2u);
  TIterateurIndexXi it;
  it.Initialiser(FUnique);
  std::uint32_t n = 0;
  std::vector<std::uint32_t> ordre;
  while (it.Suivant(n)) ordre.push_back(n);
  EXPECT_EQ(ordre, (std::vector<std::uint32_t>{2, 3, 1}));
}

TEST_F(XiDeuxCles, ModifierReindexeEtSupprimerRetireDeToutesLesCles)
{
  const auto n = FTable.Ajouter({1, 1, "a"});
  FTable.Ajouter({2, 1, "b"});
  EXPECT_THROW(FTable.Modifier(n, {2, 1, "a"}), EDoublonIndexUnique);
  TLigne lue;
  ASSERT_TRUE(FTable.Lire(n, lue));
  EXPECT_EQ(lue.Cle, 1);  // a refused change leaves the row
  ASSERT_TRUE(FTable.Modifier(n, {3, 9, "a"}));
  TLigne cle{0, 9, ""};
  EXPECT_EQ(FGroupe.PremierNumeroPourCle(&cle, true), n);
  EXPECT_TRUE(FTable.SupprimerArticle(n));
  EXPECT_FALSE(FTable.SupprimerArticle(n));
  EXPECT_EQ(FGroupe.PremierNumeroPourCle(&cle, true), 0u);
  EXPECT_FALSE(FTable.Lire(n, lue));
  EXPECT_EQ(lue.Nom, "");
  EXPECT_EQ(TCustomXi::NombreArticles(nullptr), 0);
}

TEST(TypeListe, RetraitLineaireOuDichotomiqueEtAbsent)
{
  TypeListe<int> triee;
  for (int i = 0; i < 10; ++i) triee.Append(i * 2);
  EXPECT_EQ(triee.RemoveOnce(8), 4);
  EXPECT_EQ(triee.RemoveOnce(7), -(9 + 1));
  TypeListe<int> desordre;
  for (int v : {5, 3, 5, 1}) desordre.Append(v);
  EXPECT_EQ(desordre.RemoveOnce(5, true), 2);
  EXPECT_EQ(desordre.Items(), (std::vector<int>{5, 3, 1}));
}
