/*
 * Exercises the recomputation of a Boolean field over a table, where a callback gives the value
 * for an article number and only differing articles are written. A hook on the table logs the
 * modifications and can refuse one, which makes the writes observable. The variant with parents
 * must write a parent before its child is computed, and must detect cycles. Further cases cover
 * sorting numbers by an index, removing hooks, typed field access and the first bit of a set.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "framework/database/CalculChampBool.h"
#include "framework/database/InfosChamps.h"
#include "framework/database/LongSet.h"
#include "framework/database/Xi.h"

namespace
{
struct TRang
{
  std::int32_t Valeur = 0;
  bool Visible = false;
  // Number of the parent article, with 0 for a root. Articles are numbered from 1.
  std::uint32_t Parent = 0;
  std::int32_t Entier = 0;
};
// Fields are looked up by these names, by Champ as well as by CreerIndex.
KV_RECORD(TRang, KV_CHAMP(TRang, Valeur), KV_CHAMP(TRang, Visible), KV_CHAMP(TRang, Parent), KV_CHAMP(TRang, Entier))

TRang R(std::int32_t AValeur, bool AVisible = false, std::uint32_t AParent = 0)
{
  TRang r;
  r.Valeur = AValeur;
  r.Visible = AVisible;
  r.Parent = AParent;
  return r;
}

// Counts the modifications the table reports; may refuse one article.
class TObservateur : public THookXi
{
public:
  using THookXi::THookXi;
  std::vector<std::uint32_t> FModifies;
  std::uint32_t FRefuse = 0;
  // The default 0 refuses nothing, since no article has that number.
  bool AutoriseModification(std::uint32_t ANumero, const void*, const void*) override { return ANumero != FRefuse; }
  void ApresModification(std::uint32_t ANumero) override { FModifies.push_back(ANumero); }
  void* InitTrans() override { return nullptr; }
  void Rollback(void*) override {}
  void Commit(void*) override {}
};

class CalculChampBool : public ::testing::Test
{
protected:
  TXi<TRang> FTable;
  TObservateur* FObs = nullptr;
  // Dereferences the lookup directly, so the name must be one registered for TRang.
  const TInfoChamp& Champ(const char* ANom) { return *FTable.GetInfosChamps()->GetInfoChamp(ANom); }
  void SetUp() override
  {
    // The table takes ownership through AjouterHook. FObs is a plain pointer that stays usable
    // while the table keeps the hook.
    FObs = new TObservateur(FTable);
    FTable.AjouterHook(FObs);
  }
  bool Visible(std::uint32_t n) { return static_cast<const TRang*>(FTable.Contenu(n))->Visible; }
};
}  // namespace

TEST_F(CalculChampBool, RienNEstModifieQuandChaqueArticleALaBonneValeur)
{
  // Visible already holds the parity the callback will compute.
  for (int i = 1; i <= 5; ++i) FTable.Ajouter(R(i, i % 2 == 0));
  int appels = 0;
  auto maj = CreerMajChampBool(FTable, Champ("Visible"), [&](std::uint32_t n) {
    ++appels;
    return static_cast<const TRang*>(FTable.Contenu(n))->Valeur % 2 == 0;
  });
  maj->MettreAJour();
  // The callback runs for all five articles even though none needs writing.
  EXPECT_EQ(appels, 5);
  EXPECT_TRUE(FObs->FModifies.empty());
}

TEST_F(CalculChampBool, SeulsLesArticlesQuiChangentSontModifies)
{
  for (int i = 1; i <= 6; ++i) FTable.Ajouter(R(i, false));
  auto maj = CreerMajChampBool(FTable, Champ("Visible"),
                               [&](std::uint32_t n) { return static_cast<const TRang*>(FTable.Contenu(n))->Valeur > 4; });
  maj->MettreAJour();
  // Only values 5 and 6 exceed 4; the other articles already held False and are not touched.
  EXPECT_EQ(FObs->FModifies, (std::vector<std::uint32_t>{5, 6}));
  EXPECT_TRUE(Visible(5));
  EXPECT_FALSE(Visible(4));
  // Other fields are kept by the copy into the work buffer.
  EXPECT_EQ(static_cast<const TRang*>(FTable.Contenu(6))->Valeur, 6);
  FObs->FModifies.clear();
  // A second pass finds the values it wrote itself and modifies nothing.
  maj->MettreAJour();
  EXPECT_TRUE(FObs->FModifies.empty());
}

TEST_F(CalculChampBool, UnArticleRefuseParUnHookNArretePasLesAutres)
{
  for (int i = 1; i <= 4; ++i) FTable.Ajouter(R(i, false));
  FObs->FRefuse = 3;
  auto maj = CreerMajChampBool(FTable, Champ("Visible"), [](std::uint32_t) { return true; });
  maj->MettreAJour();  // a refusing hook makes Modifier answer False; the others go on
  EXPECT_TRUE(Visible(1));
  EXPECT_FALSE(Visible(3));
  EXPECT_TRUE(Visible(4));
}

// A child numbered before its parent is computed after it, each article once.
TEST_F(CalculChampBool, AvecParenteLeParentEstCalculeAvantLEnfant)
{
  FTable.Ajouter(R(1, false, 3));  // 1: child of 3
  FTable.Ajouter(R(2, false, 1));  // 2: child of 1
  FTable.Ajouter(R(3, false, 0));  // 3: root
  FTable.Ajouter(R(4, false, 0));  // 4: root
  std::vector<std::uint32_t> ordre;
  std::map<std::uint32_t, bool> calcule;
  auto maj = CreerMajChampBoolAvecParente(FTable, Champ("Visible"), Champ("Parent"), [&](std::uint32_t n) {
    ordre.push_back(n);
    const auto* r = static_cast<const TRang*>(FTable.Contenu(n));
    // Visible when the parent is (a root is visible): reads the parent's new value.
    return r->Parent == 0 || static_cast<const TRang*>(FTable.Contenu(r->Parent))->Visible;
  });
  maj->MettreAJour();
  // Article 1 needs 3, so 3 comes first, then 1. Article 2 finds its parent done, and 4 stands
  // alone. Had 1 been computed before 3 was written, it would have read False and stayed hidden.
  EXPECT_EQ(ordre, (std::vector<std::uint32_t>{3, 1, 2, 4}));
  for (std::uint32_t n = 1; n <= 4; ++n) EXPECT_TRUE(Visible(n)) << n;
}

TEST_F(CalculChampBool, UnCycleDeParenteLeveUneErreurNommantLArticle)
{
  FTable.Ajouter(R(1, false, 0));
  // Articles 2 and 3 are each other's parent, a cycle of two.
  FTable.Ajouter(R(2, false, 3));
  FTable.Ajouter(R(3, false, 2));
  FTable.Ajouter(R(4, false, 4));  // its own parent
  auto maj = CreerMajChampBoolAvecParente(FTable, Champ("Visible"), Champ("Parent"), [](std::uint32_t) { return true; });
  try
  {
    maj->MettreAJour();
    FAIL() << "no error for the cycle";
  }
  catch (const Exception& e)
  {
    // Article 2 is the first one met inside a cycle. The space after the number keeps a longer
    // number such as 20 from matching.
    EXPECT_NE(std::string(e.what()).find("l'article 2 "), std::string::npos) << e.what();
  }
  // The root met before the cycle keeps its new value; the cycle's rows are untouched.
  EXPECT_TRUE(Visible(1));
  EXPECT_FALSE(Visible(2));
  EXPECT_FALSE(Visible(3));
  // The object stays usable: with the cycle broken it computes everything.
  TRang r = R(3, false, 0);
  ASSERT_TRUE(FTable.Modifier(3, r));
  r = R(4, false, 0);
  ASSERT_TRUE(FTable.Modifier(4, r));
  maj->MettreAJour();
  for (std::uint32_t n = 1; n <= 4; ++n) EXPECT_TRUE(Visible(n)) << n;
}

TEST_F(CalculChampBool, NumerosTriesSelonIndex)
{
  // Index on Valeur, restricted to the visible articles.
  auto& index = FTable.CreerIndex(false, {"Valeur"}, "Visible");
  FTable.Ajouter(R(30, true));   // 1
  FTable.Ajouter(R(10, true));   // 2
  FTable.Ajouter(R(20, false));  // 3: not admitted
  FTable.Ajouter(R(10, true));   // 4
  struct Cas
  {
    const char* Nom;
    std::vector<std::uint32_t> Numeros;
    bool SansDoublons;
    std::vector<std::uint32_t> Attendu;
  };
  // In the first row 99 does not exist and 3 is not visible. Articles 2 and 4 share value 10 and
  // are ordered by number, then comes 1 with value 30. Repeated numbers stay unless the flag asks
  // for their removal.
  const Cas cas[] = {
      {"absents et non admis ôtés", {1, 99, 3, 2, 4}, false, {2, 4, 1}},
      {"liste vide", {}, false, {}},
      {"un seul gardé", {3, 1}, false, {1}},
      {"ex aequo par numéro", {4, 2}, false, {2, 4}},
      {"doublons gardés", {1, 1}, false, {1, 1}},
      {"doublons ôtés", {1, 2, 1}, true, {2, 1}},
  };
  for (const Cas& c : cas)
    EXPECT_EQ(NumerosTriesSelonIndex(index, c.Numeros, c.SansDoublons), c.Attendu) << c.Nom;
  TRang cle = R(10);
  // The key record is not visible itself, yet two articles are counted: the restriction applies to
  // indexed articles, not to the key.
  EXPECT_EQ(index.NombreEgaux(&cle, 0), 2);
  cle = R(20);
  EXPECT_EQ(index.NombreEgaux(&cle, 0), 0);  // held by the table, not by the index
}

TEST_F(CalculChampBool, RetirerHookOteLaDerniereOccurrence)
{
  auto* autre = new TObservateur(FTable);
  FTable.AjouterHook(autre);
  FTable.AjouterHook(FObs);  // FObs twice: [FObs, autre, FObs]
  // Positions below are counted back from this size, so hooks listed earlier do not matter.
  const std::size_t avant = FTable.Hooks().size();
  // The last of the two entries goes, leaving FObs then autre. Null means that no ownership is
  // handed over.
  EXPECT_EQ(FTable.RetirerHook(FObs), nullptr);  // still listed once: the table keeps it
  ASSERT_EQ(FTable.Hooks().size(), avant - 1);
  EXPECT_EQ(FTable.Hooks()[avant - 3].get(), FObs);
  EXPECT_EQ(FTable.Hooks()[avant - 2].get(), autre);
  // This was its sole entry, so the caller now owns the hook and must keep it alive to inspect it.
  std::unique_ptr<THookXi> rendu = FTable.RetirerHook(autre);
  EXPECT_EQ(rendu.get(), autre);
  EXPECT_EQ(FTable.Hooks().size(), avant - 2);
  TObservateur absent(FTable);
  // A hook that was never added leaves the list as it is.
  EXPECT_EQ(FTable.RetirerHook(&absent), nullptr);
  EXPECT_EQ(FTable.Hooks().size(), avant - 2);
  // The removed hook hears nothing more.
  FTable.Ajouter(R(1));
  TRang r = R(2);
  FTable.Modifier(1, r);
  EXPECT_TRUE(static_cast<TObservateur*>(rendu.get())->FModifies.empty());
  // A single entry shows that FObs is now called once per modification; adding the article is not
  // logged.
  EXPECT_EQ(FObs->FModifies, (std::vector<std::uint32_t>{1}));
}

TEST(InfoChamp, AccesTypesBooleenEtCardinal)
{
  TXi<TRang> t;
  TInfosChamps* infos = t.GetInfosChamps();
  // A free-standing record, never added to the table: the field accessors work on the address they
  // receive.
  TRang r = R(-5, true, 7);
  r.Entier = 42;
  const TInfoChamp& visible = *infos->GetInfoChamp("Visible");
  const TInfoChamp& parent = *infos->GetInfoChamp("Parent");
  const TInfoChamp& entier = *infos->GetInfoChamp("Entier");
  EXPECT_TRUE(visible.GetBoolean(&r));
  EXPECT_EQ(parent.GetCardinal(&r), 7u);
  // Access through the wrong type neither converts nor throws. Reads give 0 or False, and writes
  // are ignored, so Entier is still 42 at the end.
  EXPECT_EQ(entier.GetCardinal(&r), 0u);  // an Integer field is not a Cardinal one
  EXPECT_FALSE(parent.GetBoolean(&r));
  parent.SetCardinal(&r, 9);
  visible.SetBoolean(&r, false);
  entier.SetCardinal(&r, 1);
  entier.SetBoolean(&r, false);
  EXPECT_EQ(r.Parent, 9u);
  EXPECT_FALSE(r.Visible);
  EXPECT_EQ(r.Entier, 42);
}

TEST(LongSet, FirstBit)
{
  struct Cas
  {
    std::vector<std::uint32_t> Mots;
    std::int32_t Attendu;
  };
  // The result is 32 times the word index plus the lowest set bit: 1 << 8 in word 1 gives 40, and
  // 6 in word 2 gives 64 + 1 = 65. An empty set also gives 0, the same answer as bit 0 being set.
  const Cas cas[] = {{{0, 1u << 8}, 40}, {{0, 0}, 0}, {{}, 0}, {{1u | 1u << 5}, 0}, {{1u << 31}, 31}, {{0, 0, 6}, 65}};
  for (const Cas& c : cas) EXPECT_EQ(TMethodesBitSet::FirstBit(c.Mots), c.Attendu) << c.Attendu;
}
