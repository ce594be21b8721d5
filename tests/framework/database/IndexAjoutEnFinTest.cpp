// Keys added in ascending order take the place after the last entry without a search;
// these cases check that the shortcut keeps the order and the unique keys' refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/OptionsKovalin.h"
#include "framework/database/Xi.h"

namespace
{
struct TCle
{
  std::int32_t Cle = 0;
  bool Actif = true;
  std::string Nom;
};
KV_RECORD(TCle, KV_CHAMP(TCle, Cle), KV_CHAMP(TCle, Actif), KV_CHAMP(TCle, Nom))

struct TOptionsXi
{
  TypeOptionsLibrairies Avant = OptionsLibrairies;
  TOptionsXi() { OptionsLibrairies.xi.verifindexes = true; }
  ~TOptionsXi() { OptionsLibrairies = Avant; }
};

TCle C(std::int32_t ACle, bool AActif = true) { return {ACle, AActif, "n" + std::to_string(ACle)}; }

std::vector<std::int32_t> ClesDansLOrdre(TXi<TCle>& ATable, TIndexComparaison_& AIndex)
{
  std::vector<std::int32_t> r;
  for (std::uint32_t n : AIndex.ListeNumeros()) r.push_back(ATable.Ligne(n)->Cle);
  return r;
}

std::vector<std::int32_t> Suite(std::int32_t ADebut, std::int32_t AFin)
{
  std::vector<std::int32_t> r;
  for (std::int32_t i = ADebut; i <= AFin; ++i) r.push_back(i);
  return r;
}
}  // namespace

TEST(IndexAjoutEnFin, CroissantsPuisDoublonsEtCleInferieure)
{
  TOptionsXi o;
  TXi<TCle> t;
  auto& index = t.CreerIndex(true, std::vector<std::string>{"Cle"});
  // Enough keys for a tree of three levels.
  for (std::int32_t i = 1; i <= 3000; ++i) ASSERT_NE(t.Ajouter(C(i * 2)), 0u) << i;
  // Equal to the last, equal to one inside: refused by the index.
  EXPECT_EQ(t.Ajouter(C(6000)), 0u);
  EXPECT_EQ(t.DernierHookRefusant(), &index);
  EXPECT_EQ(t.Ajouter(C(2)), 0u);
  EXPECT_EQ(t.Ajouter(C(3000)), 0u);
  // Below the last: the search places it.
  EXPECT_NE(t.Ajouter(C(3)), 0u);
  EXPECT_NE(t.Ajouter(C(6001)), 0u);
  EXPECT_EQ(t.NombreArticles(), 3002);
  index.Verifier();
  const auto cles = ClesDansLOrdre(t, index);
  ASSERT_EQ(cles.size(), 3002u);
  EXPECT_EQ(cles[0], 2);
  EXPECT_EQ(cles[1], 3);
  EXPECT_EQ(cles[2], 4);
  EXPECT_EQ(cles.back(), 6001);
  const TCle cle = C(3000);
  EXPECT_EQ(t.Ligne(index.PremierNumeroPourCle(cle, 0))->Cle, 3000);
}

TEST(IndexAjoutEnFin, IndexFiltreUnArticleNonIndexeNeCompteNiNeGene)
{
  TOptionsXi o;
  TXi<TCle> t;
  auto& index = t.CreerIndex(true, std::vector<std::string>{"Cle"}, "Actif");
  for (std::int32_t i = 1; i <= 10; ++i) ASSERT_NE(t.Ajouter(C(i)), 0u);
  // An inactive article is outside the index: an equal key passes, and so does a greater one.
  EXPECT_NE(t.Ajouter(C(10, false)), 0u);
  EXPECT_NE(t.Ajouter(C(20, false)), 0u);
  EXPECT_EQ(t.Ajouter(C(10)), 0u);
  EXPECT_NE(t.Ajouter(C(20)), 0u);
  EXPECT_EQ(index.Nombre(), 11);
  EXPECT_EQ(ClesDansLOrdre(t, index).back(), 20);
}

TEST(IndexAjoutEnFin, ModificationVersLaFinEtDoublonDuDernier)
{
  TOptionsXi o;
  TXi<TCle> t;
  auto& index = t.CreerIndex(true, std::vector<std::string>{"Cle"});
  for (std::int32_t i = 1; i <= 500; ++i) t.Ajouter(C(i));
  // A middle article past the last; then the last one further still.
  ASSERT_TRUE(t.Modifier(100, C(1000)));
  ASSERT_TRUE(t.Modifier(100, C(2000)));
  // To the last key (now 2000, held by number 100): refused.
  EXPECT_FALSE(t.Modifier(7, C(2000)));
  EXPECT_EQ(t.DernierHookRefusant(), &index);
  index.Verifier();
  std::vector<std::int32_t> attendu = Suite(1, 500);
  attendu.erase(attendu.begin() + 99);
  attendu.push_back(2000);
  EXPECT_EQ(ClesDansLOrdre(t, index), attendu);
}

TEST(IndexAjoutEnFin, AnnulationDAjoutsCroissants)
{
  TOptionsXi o;
  TXi<TCle> t;
  auto& index = t.CreerIndex(true, std::vector<std::string>{"Cle"});
  for (std::int32_t i = 1; i <= 300; ++i) t.Ajouter(C(i));
  t.InitTrans();
  for (std::int32_t i = 301; i <= 900; ++i) ASSERT_NE(t.Ajouter(C(i)), 0u);
  EXPECT_EQ(t.Ajouter(C(900)), 0u);
  t.Rollback();
  EXPECT_EQ(t.NombreArticles(), 300);
  index.Verifier();
  EXPECT_EQ(ClesDansLOrdre(t, index), Suite(1, 300));
  // The same keys come back in after the rollback.
  for (std::int32_t i = 301; i <= 400; ++i) ASSERT_NE(t.Ajouter(C(i)), 0u);
  EXPECT_EQ(ClesDansLOrdre(t, index), Suite(1, 400));
}
