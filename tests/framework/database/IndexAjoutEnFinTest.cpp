// Keys added in ascending order take the place after the last entry without a search;
// these cases check that the shortcut keeps the order and the unique keys' refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/core/OptionsKovalin.h"
#include "framework/database/Xi.h"
#include "tests/framework/database/Graine.h"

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

// A change of the first or last entry of a unique index finds it without a search and
// leaves it where it stays; a change that moves it, or collides, is handled as before.
TEST(IndexAjoutEnFin, ModificationDuPremierOuDuDernier)
{
  TOptionsXi o;
  TXi<TCle> t;
  auto& index = t.CreerIndex(true, std::vector<std::string>{"Cle"});
  std::vector<std::uint32_t> numeros;
  for (std::int32_t i = 1; i <= 1000; ++i) numeros.push_back(t.Ajouter(C(i * 10)));
  std::vector<std::int32_t> attendu;
  for (std::int32_t i = 1; i <= 1000; ++i) attendu.push_back(i * 10);
  auto modifier = [&](std::int32_t AAncienne, std::int32_t ANouvelle) {
    const std::uint32_t n = index.PremierNumeroPourCle(C(AAncienne), 0);
    EXPECT_NE(n, 0u) << AAncienne;
    const bool fait = t.Modifier(n, C(ANouvelle));
    if (fait)
    {
      std::erase(attendu, AAncienne);
      attendu.insert(std::lower_bound(attendu.begin(), attendu.end(), ANouvelle), ANouvelle);
    }
    EXPECT_EQ(ClesDansLOrdre(t, index), attendu) << AAncienne << " -> " << ANouvelle;
    return fait;
  };
  // Stays last, stays first, with the key changed.
  EXPECT_TRUE(modifier(10000, 10005));
  EXPECT_TRUE(modifier(10, 5));
  // Last to first, first to last, last into the middle, first into the middle.
  EXPECT_TRUE(modifier(10005, 1));
  EXPECT_TRUE(modifier(1, 20000));
  EXPECT_TRUE(modifier(20000, 5001));
  EXPECT_TRUE(modifier(5, 4999));
  // Equal to its neighbour or to another key: refused, nothing moves.
  EXPECT_FALSE(modifier(9990, 9980));
  EXPECT_FALSE(modifier(20, 30));
  EXPECT_FALSE(modifier(9990, 500));
  EXPECT_EQ(t.DernierHookRefusant(), &index);
  // One entry, then two.
  TXi<TCle> petite;
  auto& i2 = petite.CreerIndex(true, std::vector<std::string>{"Cle"});
  const std::uint32_t a = petite.Ajouter(C(1));
  EXPECT_TRUE(petite.Modifier(a, C(7)));
  const std::uint32_t b = petite.Ajouter(C(9));
  EXPECT_TRUE(petite.Modifier(b, C(3)));
  EXPECT_TRUE(petite.Modifier(a, C(2)));
  EXPECT_FALSE(petite.Modifier(a, C(3)));
  EXPECT_EQ(ClesDansLOrdre(petite, i2), (std::vector<std::int32_t>{2, 3}));
}

namespace
{
struct TIdentNom
{
  std::uint32_t Ident = 0;
  bool Actif = true;
  std::string Nom;
};
KV_RECORD(TIdentNom, KV_CHAMP(TIdentNom, Ident), KV_CHAMP(TIdentNom, Actif), KV_CHAMP(TIdentNom, Nom))

enum class TypeIndexIdent { Unique, NonUnique, UniqueSurActifs };

TProcModeIndex_ ModeDe(TXi<TIdentNom>& ATable, TypeIndexIdent AType)
{
  switch (AType)
  {
    case TypeIndexIdent::Unique: return TAuxDeclIndex::ModeIndexation(true);
    case TypeIndexIdent::NonUnique: return TAuxDeclIndex::ModeIndexation(false);
    default: return ATable.ModeIndexSurChampBool("Actif", true);
  }
}
}  // namespace

// An ident index compares its Cardinal in place and appends ascending idents after its
// last entry; the same index through a called comparison, fed the same changes, must
// answer alike, and both must hold what a plain model holds, whatever the mix of
// appends, equal or smaller idents, tail deletions, changes and transactions.
TEST(IndexAjoutEnFin, IdentCompareEnPlaceCommeParComparaisonAppelee)
{
  TOptionsXi o;
  const std::uint64_t graine = GraineTest();
  SCOPED_TRACE(TexteGraine(graine));
  const struct
  {
    const char* nom;
    TypeIndexIdent type;
  } cas[] = {{"unique", TypeIndexIdent::Unique},
             {"non unique", TypeIndexIdent::NonUnique},
             {"unique sur les actifs", TypeIndexIdent::UniqueSurActifs}};
  for (const auto& c : cas)
  {
    SCOPED_TRACE(c.nom);
    std::mt19937_64 g(graine);
    auto hasard = [&g](std::uint32_t n) { return static_cast<std::uint32_t>(g() % n); };
    TXi<TIdentNom> enPlace, appelee;
    const auto offset = static_cast<std::size_t>(enPlace.GetInfosChamps()->GetInfoChamp("Ident")->Offset());
    auto& indexEnPlace = TIndexComparaison_::Create(enPlace, TComparaisonCardinal{offset}, ModeDe(enPlace, c.type));
    auto& indexAppele = TIndexComparaison_::Create(
        appelee,
        [](const void* A, const void* B, std::int32_t) {
          const std::uint32_t a = static_cast<const TIdentNom*>(A)->Ident, b = static_cast<const TIdentNom*>(B)->Ident;
          return a < b ? -1 : (a > b ? 1 : 0);
        },
        ModeDe(appelee, c.type));
    const bool unique = c.type != TypeIndexIdent::NonUnique;
    auto indexe = [&](const TIdentNom& AArticle) { return c.type != TypeIndexIdent::UniqueSurActifs || AArticle.Actif; };

    std::map<std::uint32_t, TIdentNom> modele;
    std::vector<std::map<std::uint32_t, TIdentNom>> pile;
    auto conflit = [&](const TIdentNom& AArticle, std::uint32_t AIgnore) {
      if (!unique || !indexe(AArticle)) return false;
      for (const auto& [n, a] : modele)
        if (n != AIgnore && indexe(a) && a.Ident == AArticle.Ident) return true;
      return false;
    };
    auto dernierIdent = [&] {
      std::uint32_t m = 0;
      for (const auto& [n, a] : modele) m = std::max(m, a.Ident);
      return m;
    };
    auto numeroDeDernierIdent = [&] {
      std::uint32_t r = 0, m = 0;
      for (const auto& [n, a] : modele)
        if (a.Ident >= m)
        {
          m = a.Ident;
          r = n;
        }
      return r;
    };
    auto nouveau = [&] {
      TIdentNom a;
      const std::uint32_t tirage = hasard(100), d = dernierIdent();
      if (tirage < 70)
        a.Ident = d + 1 + hasard(3);  // after the last
      else if (tirage < 85)
        a.Ident = d;  // equal to the last
      else
        a.Ident = hasard(d + 5);
      a.Actif = hasard(4) != 0;
      a.Nom = "n" + std::to_string(a.Ident);
      return a;
    };

    for (int etape = 0; etape < 6000; ++etape)
    {
      SCOPED_TRACE("étape " + std::to_string(etape));
      const std::uint32_t op = hasard(100);
      if (op < 55)
      {
        const TIdentNom a = nouveau();
        const bool refus = conflit(a, 0);
        const std::uint32_t n = enPlace.Ajouter(a);
        ASSERT_EQ(appelee.Ajouter(a), n);
        ASSERT_EQ(n == 0, refus) << a.Ident;
        if (n != 0) modele[n] = a;
      }
      else if (op < 65 && !modele.empty())
      {
        // The last ident's article, or any.
        const std::uint32_t n = hasard(2) == 0 ? numeroDeDernierIdent() : std::next(modele.begin(), hasard(modele.size()))->first;
        ASSERT_TRUE(enPlace.SupprimerArticle(n));
        ASSERT_TRUE(appelee.SupprimerArticle(n));
        modele.erase(n);
      }
      else if (op < 75 && !modele.empty())
      {
        const std::uint32_t n = std::next(modele.begin(), hasard(modele.size()))->first;
        TIdentNom a = nouveau();
        const bool refus = conflit(a, n);
        ASSERT_EQ(enPlace.Modifier(n, a), !refus);
        ASSERT_EQ(appelee.Modifier(n, a), !refus);
        if (!refus) modele[n] = a;
      }
      else if (op < 85)
      {
        // Lookups, which place the pending entries.
        const TIdentNom cle{hasard(dernierIdent() + 2)};
        ASSERT_EQ(indexEnPlace.NumerosPourCle(&cle, 0), indexAppele.NumerosPourCle(&cle, 0));
      }
      else if (op < 90 && pile.size() < 3)
      {
        enPlace.InitTrans();
        appelee.InitTrans();
        pile.push_back(modele);
      }
      else if (op < 94 && !pile.empty())
      {
        enPlace.Commit();
        appelee.Commit();
        pile.pop_back();
      }
      else if (op < 99 && !pile.empty())
      {
        enPlace.Rollback();
        appelee.Rollback();
        modele = pile.back();
        pile.pop_back();
      }
      else if (modele.size() > 300 || op == 99)
      {
        enPlace.Vider();
        appelee.Vider();
        modele.clear();
      }
      // Both indexes hold the model's articles in the model's order.
      std::vector<std::uint32_t> attendu;
      for (const auto& [n, a] : modele)
        if (indexe(a)) attendu.push_back(n);
      std::stable_sort(attendu.begin(), attendu.end(),
                       [&](std::uint32_t A, std::uint32_t B) { return modele[A].Ident < modele[B].Ident; });
      ASSERT_EQ(enPlace.ListeNumeros(), appelee.ListeNumeros());
      ASSERT_EQ(indexEnPlace.ListeNumeros(), attendu);
      ASSERT_EQ(indexAppele.ListeNumeros(), attendu);
    }
  }
}
