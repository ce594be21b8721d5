/*
 * Tests an in-memory table whose rows get numbers and are kept in order by indexes. An add, change
 * or deletion first asks the hooks, which include the indexes, and a refusal leaves the table as
 * it was. The cases cover the reuse of freed numbers, nested transactions, filtered and
 * multi-field keys, iterators and computed sort fields. The last large test plays random
 * operations on a table and on a model built from std containers, with one saved model per open
 * level. Tests that change the global options restore them through a scoped object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

#include "framework/core/OptionsKovalin.h"
#include "framework/database/Xi.h"
#include "tests/framework/database/Graine.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace xi_test
{

namespace
{
// The row used by most tests. Parent holds the number of another row, or 0 for a root, and Ordre
// receives the rank that the sort fields compute.
struct TLigne
{
  std::int32_t Cle = 0;
  std::int32_t Groupe = 0;
  std::string Nom;
  bool Actif = false;
  std::int32_t Ordre = 0;
  std::uint32_t Parent = 0;
};
// Declares the fields by name, which is what lets indexes, filters and sort fields be created from
// strings such as "Nom". A name not declared here is rejected at creation.
KV_RECORD(TLigne, KV_CHAMP(TLigne, Cle), KV_CHAMP(TLigne, Groupe), KV_CHAMP(TLigne, Nom), KV_CHAMP(TLigne, Actif),
          KV_CHAMP(TLigne, Ordre), KV_CHAMP(TLigne, Parent))

int Cmp(std::int64_t A, std::int64_t B) { return (A > B) - (A < B); }

// Leaves Ordre and Parent at 0; the tests that need them set them afterwards.
TLigne L(std::int32_t ACle, std::int32_t AGroupe = 0, std::string ANom = {}, bool AActif = false)
{
  TLigne l;
  l.Cle = ACle;
  l.Groupe = AGroupe;
  l.Nom = std::move(ANom);
  l.Actif = AActif;
  return l;
}

// The iterator starts before the first entry, so Suivant must succeed before Numero is read.
std::vector<std::uint32_t> Parcours(TIndexXi& AIndex)
{
  std::vector<std::uint32_t> r;
  TIterateurIndexXi it;
  it.Initialiser(AIndex);
  while (it.Suivant()) r.push_back(it.Numero());
  return r;
}

// Options changed by a test come back afterwards.
struct TOptionsXi
{
  // The options are global. Restoring them in the destructor also covers a test that an ASSERT
  // leaves early.
  TypeOptionsLibrairies Avant = OptionsLibrairies;
  ~TOptionsXi() { OptionsLibrairies = Avant; }
};

// A table with a unique key and a compound (group, key) key.
class XiDeuxCles : public ::testing::Test
{
protected:
  // Declared first because the two references below are initialised by calls on it, and members
  // are initialised in declaration order.
  TXi<TLigne> FTable;
  TIndexComparaison<TLigne>& FUnique =
      FTable.CreerIndex(true, [](const TLigne& A, const TLigne& B, std::int32_t) { return Cmp(A.Cle, B.Cle); });
  // The last argument is the number of fields to compare: 1 stops at the group, 0 goes through the
  // whole key. Rows of one group are then ordered by their key.
  TIndexComparaison<TLigne>& FGroupe = FTable.CreerIndex(false, [](const TLigne& A, const TLigne& B, std::int32_t ALevel) {
    const int c = Cmp(A.Groupe, B.Groupe);
    return c != 0 || ALevel == 1 ? c : Cmp(A.Cle, B.Cle);
  });
};

// Refuses additions or deletions on demand. It has nothing to save, so InitTrans returns null and
// the rollback and commit ignore the pointer they are given.
class THookRefus : public THookXi
{
public:
  using THookXi::THookXi;
  bool FRefuseAjout = false, FRefuseSuppression = false;
  bool AutoriseAjout(std::uint32_t, const void*) override { return !FRefuseAjout; }
  bool AutoriseSuppression(const std::uint32_t*, std::int32_t) override { return !FRefuseSuppression; }
  void* InitTrans() override { return nullptr; }
  void Rollback(void*) override {}
  void Commit(void*) override {}
};
}  // namespace

TEST_F(XiDeuxCles, CleUniqueRefuseUnDoublonSansRienAjouter)
{
  // Numbers start at 1, which leaves 0 free to mean that the add was refused.
  EXPECT_EQ(FTable.Ajouter(L(5, 1, "a")), 1u);
  EXPECT_EQ(FTable.Ajouter(L(5, 2, "b")), 0u);
  EXPECT_EQ(FTable.DernierResultat(), TCustomXi::RES_AJOUT_REFUSE);
  // An index takes part as a hook, so the refusing hook reported is the index itself. The other
  // index must hold no trace of the refused row.
  EXPECT_EQ(FTable.DernierHookRefusant(), &FUnique);
  EXPECT_EQ(FTable.NombreArticles(), 1);
  EXPECT_EQ(FGroupe.Nombre(), 1);
  // The number is not spent by the refused row.
  EXPECT_EQ(FTable.Ajouter(L(6, 1, "c")), 2u);
}

TEST_F(XiDeuxCles, RecherchePartielleParPremierChampEtOrdreDesCles)
{
  FTable.Ajouter(L(30, 2, "x"));
  FTable.Ajouter(L(10, 1, "y"));
  FTable.Ajouter(L(20, 2, "z"));
  // The key 0 matches no row, but with one field compared only group 2 counts.
  const TLigne cle = L(0, 2);
  const auto articles = FGroupe.ArticlesPourCle(cle, 1);
  ASSERT_EQ(articles.size(), 2u);
  // Within the group the second field decides: 20 comes before 30 although it was added later.
  EXPECT_EQ(articles[0]->Valeur().Cle, 20);
  EXPECT_EQ(articles[1]->Valeur().Cle, 30);
  EXPECT_TRUE(FGroupe.NumerosPourCle(cle, 0).empty());  // no row has key 0
  EXPECT_EQ(FUnique.PremierNumeroPourCle(L(10), 0), 2u);
  // Rows 1, 2 and 3 have keys 30, 10 and 20, so the walk gives 2, 3, 1.
  EXPECT_EQ(Parcours(FUnique), (std::vector<std::uint32_t>{2, 3, 1}));
  TIterateurIndexXi it;
  ASSERT_TRUE(it.InitialiserSurCle(FGroupe, &cle, 1));
  ASSERT_TRUE(it.Suivant());
  EXPECT_EQ(it.Numero(), 3u);
}

TEST_F(XiDeuxCles, ModifierReindexeEtSupprimerRetireDeToutesLesCles)
{
  const auto n = FTable.Ajouter(L(1, 1, "a"));
  FTable.Ajouter(L(2, 1, "b"));
  // The change would give this row the key 2, which the other row holds.
  EXPECT_FALSE(FTable.Modifier(n, L(2, 1, "a")));
  EXPECT_EQ(FTable.DernierResultat(), TCustomXi::RES_MODIFICATION_REFUSEE);
  TLigne lue;
  ASSERT_TRUE(FTable.Lire(n, lue));
  EXPECT_EQ(lue.Cle, 1);  // a refused change leaves the row
  ASSERT_TRUE(FTable.Modifier(n, L(3, 9, "a")));
  EXPECT_EQ(FGroupe.PremierNumeroPourCle(L(0, 9), 1), n);
  EXPECT_TRUE(FTable.SupprimerArticle(n));
  EXPECT_FALSE(FTable.SupprimerArticle(n));
  EXPECT_EQ(FGroupe.PremierNumeroPourCle(L(0, 9), 1), 0u);
  EXPECT_FALSE(FTable.Lire(n, lue));
  // A failed read empties the caller's row, so values from an earlier read do not linger in it.
  EXPECT_EQ(lue.Nom, "");
  EXPECT_EQ(TCustomXi::NombreArticles(nullptr), 0);
}

// Numbers: reuse of the deleted ones, and what a deletion of several does to the range.
TEST(Xi, NumerotationEtReutilisation)
{
  struct Cas
  {
    const char* Nom;
    std::vector<std::vector<std::uint32_t>> Suppressions;  // one call each
    std::vector<std::uint32_t> AjoutsAttendus;
    std::int32_t NombreApres;
  };
  // Free numbers are given out smallest first, then numbering goes on past the last: with 3 freed
  // out of five, the adds give 3 and then 6. Whether 4 and 5 go in one call or two, and in either
  // order, the next adds take 4 and 5.
  const Cas cas[] = {
      {"trou au milieu", {{3}}, {3, 6}, 4},
      {"haut en deux appels", {{4}, {5}}, {4, 5}, 3},
      {"haut en un appel", {{4, 5}}, {4, 5, 6}, 3},
      {"haut en un appel, ordre inverse", {{5, 4}}, {4, 5, 6}, 3},
      {"tout", {{1, 2, 3, 4, 5}}, {1, 2}, 0},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    TXi<TLigne> t;
    for (int i = 1; i <= 5; ++i) ASSERT_EQ(t.Ajouter(L(i)), static_cast<std::uint32_t>(i));
    // The second argument is the index of the last number, not the count: {4, 5} passes 1.
    for (const auto& s : c.Suppressions) ASSERT_TRUE(t.Supprimer(s.data(), static_cast<std::int32_t>(s.size()) - 1));
    EXPECT_EQ(t.NombreArticles(), c.NombreApres);
    for (std::uint32_t attendu : c.AjoutsAttendus)
    {
      // ProchainNumero must announce the number that the add then takes.
      EXPECT_EQ(t.ProchainNumero(), attendu);
      EXPECT_EQ(t.Ajouter(L(0)), attendu);
    }
  }
}

TEST(Xi, SuppressionRefuseeOuIncompleteNeSupprimeRien)
{
  TXi<TLigne> t;
  for (int i = 1; i <= 3; ++i) t.Ajouter(L(i));
  // Row 2 exists and 99 does not. The call has to check the whole list before it deletes anything,
  // so 2 stays.
  const std::uint32_t avec99[] = {2, 99};
  EXPECT_FALSE(t.Supprimer(avec99, 1));
  EXPECT_EQ(t.DernierResultat(), TCustomXi::RES_SUPPRESSION_INEXISTANT);
  EXPECT_TRUE(t.ArticleExiste(2));

  // Not deleted here: once given to AjouterHook, the hook is left to the table.
  auto* h = new THookRefus(t);
  t.AjouterHook(h);
  h->FRefuseSuppression = true;
  EXPECT_FALSE(t.SupprimerArticle(2));  // a refusal is not a success
  EXPECT_EQ(t.DernierResultat(), TCustomXi::RES_SUPPRESSION_REFUSEE);
  EXPECT_EQ(t.DernierHookRefusant(), h);
  EXPECT_TRUE(t.ArticleExiste(2));
  h->FRefuseSuppression = false;
  h->FRefuseAjout = true;
  EXPECT_EQ(t.Ajouter(L(9)), 0u);
  // This hook does not look at the content and the table has no index, so any address will do.
  EXPECT_EQ(t.HooksRefusantAjout(&t), (std::vector<THookXi*>{h}));
  EXPECT_EQ(t.ProchainNumero(), 4u);
}

namespace
{
// Counts what it is told; refuses additions on demand.
class THookCompteur : public THookRefus
{
public:
  using THookRefus::THookRefus;
  // These count calls, not rows: one deletion of several numbers adds one.
  std::int32_t Ajouts = 0, Modifications = 0, Suppressions = 0;
  void ApresAjout(std::uint32_t) override { ++Ajouts; }
  void ApresModification(std::uint32_t) override { ++Modifications; }
  void ApresSuppression(const std::uint32_t*, std::int32_t) override { ++Suppressions; }
};
}  // namespace

// Every hook is told of each change, however many the table holds, and a refusal by the
// last one leaves nothing done.
TEST(Xi, TousLesHooksAppelesQuelQueSoitLeurNombre)
{
  for (const int nombre : {1, 8, 9, 20})
  {
    TXi<TLigne> t;
    std::vector<THookCompteur*> hooks;
    for (int i = 0; i < nombre; ++i)
    {
      hooks.push_back(new THookCompteur(t));
      t.AjouterHook(hooks.back());
    }
    const std::uint32_t n = t.Ajouter(L(1));
    ASSERT_NE(n, 0u);
    EXPECT_TRUE(t.Modifier(n, L(2)));
    // The last hook refuses after the others have accepted. The counts below stay at 1 because
    // ApresAjout is called once the whole row of hooks has agreed.
    hooks.back()->FRefuseAjout = true;
    EXPECT_EQ(t.Ajouter(L(3)), 0u) << nombre;
    EXPECT_EQ(t.DernierHookRefusant(), hooks.back()) << nombre;
    EXPECT_TRUE(t.SupprimerArticle(n));
    for (const THookCompteur* h : hooks)
    {
      EXPECT_EQ(h->Ajouts, 1) << nombre;
      EXPECT_EQ(h->Modifications, 1) << nombre;
      EXPECT_EQ(h->Suppressions, 1) << nombre;
    }
    EXPECT_EQ(t.NombreArticles(), 0) << nombre;
  }
}

namespace
{
// A field whose copy fails on demand, after the fields before it were copied.
struct TCopieQuiEchoue
{
  // Both copy operations throw when the source carries the flag, and otherwise copy it.
  bool Echoue = false;
  TCopieQuiEchoue() = default;
  TCopieQuiEchoue(const TCopieQuiEchoue& A) : Echoue(A.Echoue)
  {
    if (A.Echoue) throw std::runtime_error("copie");
  }
  TCopieQuiEchoue& operator=(const TCopieQuiEchoue& A)
  {
    if (A.Echoue) throw std::runtime_error("copie");
    Echoue = A.Echoue;
    return *this;
  }
};
// Members are copied in declaration order, so Nom has already been copied when Copie throws. That
// half-built string has to be destroyed.
struct TLigneFragile
{
  std::int32_t Cle = 0;
  std::string Nom;
  TCopieQuiEchoue Copie;
};
TLigneFragile F(std::int32_t ACle, bool AEchoue = false)
{
  TLigneFragile l;
  l.Cle = ACle;
  // Long enough to need heap memory, so a copy that was not cleaned up would leak.
  l.Nom = "un nom plus long que la chaîne courte " + std::to_string(ACle);
  l.Copie.Echoue = AEchoue;
  return l;
}
}  // namespace

// An add whose copy of the content fails leaves the table as it was: its number stays
// free (a reused one too), the index keeps no entry, nothing leaks; inside a
// transaction as well.
TEST(Xi, AjoutDontLaCopieEchoueNeLaisseRien)
{
  for (const bool transaction : {false, true})
  {
    SCOPED_TRACE(transaction ? "en transaction" : "hors transaction");
    TXi<TLigneFragile> t;
    auto& index = t.CreerIndex(true, [](const TLigneFragile& A, const TLigneFragile& B, std::int32_t) { return Cmp(A.Cle, B.Cle); });
    const std::uint32_t a = t.Ajouter(F(1)), b = t.Ajouter(F(2)), c = t.Ajouter(F(3));
    // Frees the lowest number, so the first round below reuses a number and the second takes a new
    // one, c + 1.
    ASSERT_TRUE(t.SupprimerArticle(a));
    if (transaction) t.InitTrans();
    // The free number first, then past the last one.
    std::vector<std::uint32_t> indexes{b, c};
    for (int i = 0; i < 2; ++i)
    {
      const std::uint32_t prochain = t.ProchainNumero();
      // The key 10 + i is not in the index yet, so the unique key accepts the row and the failure
      // comes from the copy.
      EXPECT_THROW(t.Ajouter(F(10 + i, true)), std::runtime_error);
      EXPECT_EQ(t.ProchainNumero(), prochain);
      EXPECT_FALSE(t.ArticleExiste(prochain));
      EXPECT_EQ(t.NombreArticles(), static_cast<std::int32_t>(indexes.size()));
      EXPECT_EQ(index.ListeNumeros(), indexes);
      // The same key and the same number must now work; an index entry left by the failed add
      // would make this one a duplicate.
      EXPECT_EQ(t.Ajouter(F(10 + i)), prochain);
      EXPECT_EQ(t.Ligne(prochain)->Nom, F(10 + i).Nom);
      indexes.push_back(prochain);
    }
    // In key order: b has 2, c has 3, the reused number has 10 and the new one 11.
    EXPECT_EQ(index.ListeNumeros(), (std::vector<std::uint32_t>{b, c, a, c + 1}));
    if (transaction)
    {
      // Fails once more just before the rollback, which must undo the two successful adds without
      // tripping on this one.
      EXPECT_THROW(t.Ajouter(F(20, true)), std::runtime_error);
      t.Rollback();
      EXPECT_EQ(t.ListeNumeros(), (std::vector<std::uint32_t>{b, c}));
      EXPECT_EQ(index.ListeNumeros(), (std::vector<std::uint32_t>{b, c}));
      EXPECT_EQ(t.ProchainNumero(), a);
    }
  }
}

TEST(Xi, ArticlesAbsentsEtArticleVide)
{
  TXi<TLigne> t;
  t.Ajouter(L(7, 0, "x"));
  // The second argument chooses what an absent number gives: 0 a null pointer, 1 an exception, 2
  // an empty article whose number is 0.
  EXPECT_EQ(t.GetArticle(0, 0), nullptr);
  EXPECT_EQ(t.GetArticle(2, 0), nullptr);
  EXPECT_EQ(t.GetArticle(2, 2)->Numero, 0u);
  EXPECT_THROW(t.GetArticle(2, 1), EExceptionArticleInexistant);
  TLigne l = L(3, 3, "rempli");
  EXPECT_FALSE(t.Lire(2, l));
  EXPECT_EQ(l.Nom, "");
  EXPECT_EQ(l.Cle, 0);
  // A copy: changing it leaves the article.
  ASSERT_TRUE(t.Lire(1, l));
  l.Nom = "autre";
  EXPECT_EQ(t.Ligne(1)->Nom, "x");
}

namespace
{
// Reads every number the table may answer for during a deletion and the rollback
// of its transaction, against what the table should hold at that moment.
class THookLecteur : public THookXi
{
public:
  using THookXi::THookXi;
  // What the table should hold. The class has no ApresAjout, so the test itself must insert the
  // numbers it adds.
  std::set<std::uint32_t> Attendus;
  std::int32_t Erreurs = 0;
  void Verifier()
  {
    // Goes from 0 to past the highest number used, so that live, freed and out-of-range numbers
    // are read. Keys equal their number in this test, which also shows when the wrong row is
    // found. Differences are counted, and the test checks the count.
    for (std::uint32_t n = 0; n <= 70; ++n)
      if (FTable.ArticleExiste(n) != (Attendus.count(n) > 0) ||
          (FTable.ArticleExiste(n) && static_cast<const TLigne*>(FTable.Contenu(n))->Cle != static_cast<std::int32_t>(n)))
        ++Erreurs;
  }
  void ApresSuppression(const std::uint32_t* ANumeros, std::int32_t AHigh) override
  {
    // AHigh is the last valid index, so the loop includes it.
    for (std::int32_t i = 0; i <= AHigh; ++i) Attendus.erase(ANumeros[i]);
    Verifier();
  }
  // The copy made here comes back through either Rollback or Commit, and whichever is called must
  // delete it.
  void* InitTrans() override { return new std::set<std::uint32_t>(Attendus); }
  void Rollback(void* ASauvegarde) override
  {
    std::unique_ptr<std::set<std::uint32_t>> s(static_cast<std::set<std::uint32_t>*>(ASauvegarde));
    // The expected set is restored before the check: by the time hooks are told of the rollback,
    // the table must already answer with its former rows.
    Attendus = *s;
    Verifier();
  }
  void Commit(void* ASauvegarde) override { delete static_cast<std::set<std::uint32_t>*>(ASauvegarde); }
};
}  // namespace

// Articles stay in place while the table grows, and a read by number sees exactly the
// live articles around the free numbers, from hooks too.
TEST(Xi, LectureParNumeroAutourDesNumerosLibres)
{
  TOptionsXi options;
  // Set before the table is created, so that numbers start at 1 and can equal the keys.
  OptionsLibrairies.xi.decalagenumeros = cDecalageAucun;
  TXi<TLigne> t;
  auto* h = new THookLecteur(t);
  t.AjouterHook(h);
  ASSERT_EQ(t.Ajouter(L(1, 0, "premier")), 1u);
  // This pointer is kept across 1999 adds; growth must not move the article it points to.
  const TArticle<TLigne>* premier = t.Article(1, 1);
  for (std::int32_t i = 2; i <= 2000; ++i) ASSERT_EQ(t.Ajouter(L(i)), static_cast<std::uint32_t>(i));
  EXPECT_EQ(t.Article(1, 1), premier);
  EXPECT_EQ(premier->Valeur().Nom, "premier");
  // Finds the number again from the address of the row's content.
  EXPECT_EQ(t.NumeroDeContenu(t.Ligne(1999)), 1999u);
  for (std::uint32_t n = 1; n <= 2000; ++n) h->Attendus.insert(n);
  // Deletes from the top down and leaves 1 to 60. The hook rereads the table after each of these
  // calls.
  for (std::uint32_t n = 2000; n > 60; --n) ASSERT_TRUE(t.SupprimerArticle(n));

  struct Cas
  {
    const char* Nom;
    std::vector<std::uint32_t> Suppression;
    bool Rollback;
  };
  const Cas cas[] = {
      {"le premier", {1}, false},
      {"au milieu et en haut", {30, 60, 31}, false},
      {"dans une transaction annulee", {2, 45, 59}, true},
      {"le dernier restant", {58}, true},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    if (c.Rollback) t.InitTrans();
    ASSERT_TRUE(t.Supprimer(c.Suppression.data(), static_cast<std::int32_t>(c.Suppression.size()) - 1));
    h->Verifier();
    if (c.Rollback) t.Rollback();
    EXPECT_EQ(h->Erreurs, 0);
  }
  // The free numbers are taken back smallest first, and reads see them again.
  for (std::uint32_t n : {1u, 30u, 31u}) ASSERT_EQ(t.Ajouter(L(static_cast<std::int32_t>(n))), n);
  h->Attendus.insert({1, 30, 31});
  h->Verifier();
  EXPECT_EQ(h->Erreurs, 0);
  EXPECT_EQ(t.Ligne(61), nullptr);
  // Adds past the last number, undone: the hooks' rollback no longer finds them.
  t.InitTrans();
  // The highest live number is 59, so the adds take 60 and 61. The hook does not expect them, and
  // they must be gone by the time its rollback runs.
  ASSERT_EQ(t.Ajouter(L(60)), 60u);
  ASSERT_EQ(t.Ajouter(L(61)), 61u);
  t.Rollback();
  EXPECT_EQ(h->Erreurs, 0);
  EXPECT_EQ(t.Ligne(60), nullptr);
}

// The stamp tells an article created outside a transaction (0) from one whose creating
// transaction committed (-2); a change committed or undone leaves it as it was.
TEST(Xi, TamponsDesArticles)
{
  TXi<TLigne> t;
  const std::uint32_t dehors = t.Ajouter(L(1));
  t.InitTrans();
  const std::uint32_t dedans = t.Ajouter(L(2));
  t.InitTrans();
  // Changed at the inner level and committed twice, the row created outside still has the stamp 0.
  ASSERT_TRUE(t.Modifier(dehors, L(10)));
  t.Commit();
  t.Commit();
  EXPECT_EQ(t.Article(dehors, 1)->Tampon, 0);
  EXPECT_EQ(t.Article(dedans, 1)->Tampon, -2);
  t.InitTrans();
  ASSERT_TRUE(t.Modifier(dedans, L(20)));
  ASSERT_TRUE(t.SupprimerArticle(dehors));
  t.Rollback();
  EXPECT_EQ(t.Article(dehors, 1)->Tampon, 0);
  EXPECT_EQ(t.Article(dedans, 1)->Tampon, -2);
  EXPECT_EQ(t.Ligne(dehors)->Cle, 10);
  EXPECT_EQ(t.Ligne(dedans)->Cle, 2);
  ASSERT_TRUE(t.SupprimerArticle(dehors));
  // The number is reused outside a transaction, so its stamp is 0 again.
  EXPECT_EQ(t.Ajouter(L(3)), dehors);
  EXPECT_EQ(t.Article(dehors, 1)->Tampon, 0);
}

// An emptied content is the empty record, every field; its string keeps its memory, so a
// buffer reused for one article after another allocates no new string for the next.
TEST(Xi, ContenuVideGardeLaMemoireDeSesChaines)
{
  TXi<TLigne> t;
  TLigne l = L(5, 6, "un nom plus long que le tampon interne d'une chaîne", true);
  l.Ordre = 7;
  l.Parent = 8;
  // The address of the string's buffer. It should be the same after the emptying and a new
  // assignment whose text is no longer than the first.
  const char* memoire = l.Nom.data();
  t.FinaliserContenu(&l);
  const TLigne vide;
  EXPECT_EQ(l.Cle, vide.Cle);
  EXPECT_EQ(l.Groupe, vide.Groupe);
  EXPECT_TRUE(l.Nom.empty());
  EXPECT_EQ(l.Actif, vide.Actif);
  EXPECT_EQ(l.Ordre, vide.Ordre);
  EXPECT_EQ(l.Parent, vide.Parent);
  l.Nom = "un autre nom, de la même longueur à peu près";
  EXPECT_EQ(l.Nom.data(), memoire);
}

TEST(Xi, DecalageDiagnosticDesNumeros)
{
  TOptionsXi o;
  OptionsLibrairies.xi.decalagenumeros = cDecalageFixe;
  TXi<TLigne> a, b;
  // With this option each new table starts 1000 higher than the one before, so a number used with
  // the wrong table finds nothing.
  EXPECT_EQ(b.Decalage(), a.Decalage() + 1000);
  EXPECT_EQ(a.Decalage() % 1000, 0u);
  EXPECT_EQ(a.Ajouter(L(1)), a.Decalage() + 1);
  EXPECT_EQ(b.Ajouter(L(1)), b.Decalage() + 1);
  EXPECT_FALSE(a.ArticleExiste(b.Decalage() + 1));  // a number of the wrong table is missing
  EXPECT_EQ(a.GetArticle(a.Decalage(), 0), nullptr);
  // Takes effect for tables created from now on: c starts at 1.
  OptionsLibrairies.xi.decalagenumeros = cDecalageAucun;
  TXi<TLigne> c;
  EXPECT_EQ(c.Ajouter(L(1)), 1u);
}

TEST(Xi, Transactions)
{
  struct Cas
  {
    const char* Nom;
    // Must close each level it opens, since the loop below checks that no transaction remains.
    std::function<void(TXi<TLigne>&)> Action;
    std::vector<std::int32_t> ClesAttendues;  // by number 1..
  };
  auto modifier = [](TXi<TLigne>& t, std::uint32_t n, std::int32_t v) { ASSERT_TRUE(t.Modifier(n, L(v))); };
  const Cas cas[] = {
      {"commit interne puis rollback externe",
       [&](TXi<TLigne>& t) {
         t.InitTrans();
         t.InitTrans();
         modifier(t, 1, 100);
         // The inner commit hands its changes to the outer level, so the outer rollback undoes
         // them as well.
         t.Commit();
         t.Rollback();
       },
       {10, 20, 30}},
      {"deux modifications, une sauvegarde",
       [&](TXi<TLigne>& t) {
         t.InitTrans();
         modifier(t, 1, 100);
         // The second change must not save the row again: the rollback goes back to 10, not to
         // 100.
         modifier(t, 1, 200);
         t.Rollback();
       },
       {10, 20, 30}},
      {"vider puis rollback",
       [](TXi<TLigne>& t) {
         t.InitTrans();
         t.Vider();
         EXPECT_EQ(t.NombreArticles(), 0);
         t.Rollback();
       },
       {10, 20, 30}},
      {"ajout externe supprime en interne",
       [](TXi<TLigne>& t) {
         t.InitTrans();
         const std::uint32_t n = t.Ajouter(L(40));
         t.InitTrans();
         // Row 4 is created outside and deleted inside. After both commits its number must be
         // available again.
         t.SupprimerArticle(n);
         t.Commit();
         t.Commit();
         EXPECT_EQ(t.ProchainNumero(), 4u);
       },
       {10, 20, 30}},
      {"commits imbriques gardent tout",
       [&](TXi<TLigne>& t) {
         t.InitTrans();
         modifier(t, 2, 21);
         t.InitTrans();
         modifier(t, 2, 22);
         t.SupprimerArticle(3);
         t.Commit();
         t.Commit();
       },
       {10, 22}},
      // A deleted number taken again in the same transaction: the rollback gives the
      // former article back in its place.
      {"numero supprime repris puis rollback",
       [](TXi<TLigne>& t) {
         t.InitTrans();
         ASSERT_TRUE(t.SupprimerArticle(2));
         ASSERT_EQ(t.Ajouter(L(40, 0, "nouveau")), 2u);
         t.Rollback();
         EXPECT_EQ(t.Ligne(2)->Nom, "n20");
       },
       {10, 20, 30}},
      {"numero supprime dehors, repris dedans, rollback interne",
       [](TXi<TLigne>& t) {
         t.InitTrans();
         ASSERT_TRUE(t.SupprimerArticle(2));
         t.InitTrans();
         ASSERT_EQ(t.Ajouter(L(40)), 2u);
         t.Rollback();
         // The inner rollback removes the new row but not the outer deletion, so number 2 is still
         // free and can be taken again.
         EXPECT_FALSE(t.ArticleExiste(2));
         ASSERT_EQ(t.Ajouter(L(50)), 2u);
         t.Commit();
       },
       {10, 50, 30}},
      {"numero repris dedans, commit interne, rollback externe",
       [](TXi<TLigne>& t) {
         t.InitTrans();
         ASSERT_TRUE(t.SupprimerArticle(1));
         t.InitTrans();
         ASSERT_EQ(t.Ajouter(L(40)), 1u);
         ASSERT_TRUE(t.Modifier(3, L(33)));
         // After this commit the outer level holds both the deletion of row 1 and the reuse of its
         // number; its rollback has to bring back the first row.
         t.Commit();
         t.Rollback();
         EXPECT_EQ(t.Ligne(1)->Nom, "n10");
       },
       {10, 20, 30}},
      {"vider, ajouts aux memes numeros, rollback",
       [](TXi<TLigne>& t) {
         t.InitTrans();
         t.Vider();
         // Vider restarts the numbering, so these adds take numbers whose former rows are still
         // waiting for a possible rollback.
         ASSERT_EQ(t.Ajouter(L(1)), 1u);
         ASSERT_EQ(t.Ajouter(L(2)), 2u);
         t.Rollback();
       },
       {10, 20, 30}},
      {"vider, ajout, commit",
       [](TXi<TLigne>& t) {
         t.InitTrans();
         t.Vider();
         ASSERT_EQ(t.Ajouter(L(5)), 1u);
         t.Commit();
         EXPECT_FALSE(t.ArticleExiste(2));
       },
       {5}},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    TXi<TLigne> t;
    auto& index = t.CreerIndex(true, std::vector<std::string>{"Cle"});
    // Rows 1, 2 and 3 get keys 10, 20 and 30, the starting point of each case.
    for (int v : {10, 20, 30}) t.Ajouter(L(v, 0, "n" + std::to_string(v)));
    c.Action(t);
    EXPECT_FALSE(t.EnTransaction());
    std::vector<std::int32_t> cles;
    for (std::uint32_t n : t.ListeNumeros()) cles.push_back(t.Ligne(n)->Cle);
    EXPECT_EQ(cles, c.ClesAttendues);
    // The index must follow the table through commits and rollbacks, without stray or lost
    // entries.
    EXPECT_EQ(index.Nombre(), static_cast<std::int32_t>(c.ClesAttendues.size()));
  }
  // Opening and closing levels without a change costs nothing but the counter.
  TXi<TLigne> t;
  t.InitTrans();
  EXPECT_TRUE(t.EnTransaction());
  t.Commit();
  EXPECT_FALSE(t.EnTransaction());
}

TEST(Xi, IndexFiltresParBooleen)
{
  struct Cas
  {
    const char* Filtre;
    bool DeuxiemeAccepte;
    std::int32_t Nombre;
  };
  // Two articles of the same name: one active, one not.
  for (const Cas& c : {Cas{"Actif", true, 1}, Cas{"!Actif", true, 1}, Cas{nullptr, false, 1}})
  {
    SCOPED_TRACE(c.Filtre ? c.Filtre : "(aucun)");
    TXi<TLigne> t;
    // A filter names a boolean field, and a leading "!" inverts it. Rows that fail it stay out of
    // the index, so the unique name applies just among those that pass. Without a filter, the
    // second "dupont" is a duplicate.
    auto& index = t.CreerIndex(true, std::vector<std::string>{"Nom"}, c.Filtre);
    const std::uint32_t a = t.Ajouter(L(1, 0, "dupont", true));
    const std::uint32_t b = t.Ajouter(L(2, 0, "dupont", false));
    EXPECT_EQ(b != 0, c.DeuxiemeAccepte);
    EXPECT_EQ(index.Nombre(), c.Nombre);
    if (c.Filtre && c.Filtre[0] == '!')
    {
      // Ranks start at 1; 0 means that the row is not in the index.
      EXPECT_EQ(index.RangDeNumero(a), 0);
      EXPECT_EQ(index.RangDeNumero(b), 1);
    }
    else if (c.Filtre)
    {
      EXPECT_EQ(index.RangDeNumero(a), 1);
      EXPECT_EQ(index.RangDeNumero(b), 0);
    }
  }
  TXi<TLigne> t;
  EXPECT_THROW(t.CreerIndex(true, std::vector<std::string>{"Nom"}, "Inconnu"), EExceptionErreurCreationIndex);
  // The field exists but is not a boolean, so it is rejected like an unknown name.
  EXPECT_THROW(t.CreerIndex(true, std::vector<std::string>{"Nom"}, "Cle"), EExceptionErreurCreationIndex);
}

TEST(Xi, MilleAjoutsNonUniquesPlacesALaPremiereLecture)
{
  TOptionsXi o;
  OptionsLibrairies.xi.verifindexes = true;
  TXi<TLigne> t;
  auto& index = t.CreerIndex(false, std::vector<std::string>{"Groupe"});
  // Spreads the rows evenly, a hundred to each of ten groups.
  for (int i = 0; i < 1000; ++i) t.Ajouter(L(i, (i * 7) % 10));
  // Adds to a non-unique index wait in a list. Reading the count places them, and nothing is
  // pending afterwards.
  EXPECT_EQ(index.NombrePendants(), 1000);
  EXPECT_EQ(index.Nombre(), 1000);
  EXPECT_EQ(index.NombrePendants(), 0);
  const auto v = index.ListeNumeros();
  for (std::size_t i = 1; i < v.size(); ++i)
  {
    const TLigne& a = *t.Ligne(v[i - 1]);
    const TLigne& b = *t.Ligne(v[i]);
    // Rows of the same group follow each other by number.
    ASSERT_TRUE(a.Groupe < b.Groupe || (a.Groupe == b.Groupe && v[i - 1] < v[i]));
  }
  // A rollback of ten additions brings the count back.
  t.InitTrans();
  for (int i = 0; i < 10; ++i) t.Ajouter(L(2000 + i, 3));
  // This read places the ten new entries, so the rollback has to take them out of the index
  // itself, not just off the waiting list.
  EXPECT_EQ(index.Nombre(), 1010);
  t.Rollback();
  EXPECT_EQ(index.Nombre(), 1000);
}

TEST(Xi, IndexDeCreationAvecNumerosLibres)
{
  TXi<TLigne> t;
  for (int i = 1; i <= 7; ++i) t.Ajouter(L(i));
  const std::uint32_t libres[] = {2, 5};
  for (std::uint32_t n : libres) t.SupprimerArticle(n);
  TIndexCreation_& c = t.IndexCreation();
  std::vector<std::uint32_t> rangs;
  for (int p = 1; p <= 5; ++p) rangs.push_back(c.NumeroDeRang(p));
  // The creation index follows the numbers and skips the free ones: with 2 and 5 freed, rank 2 is
  // number 3 and rank 4 is number 6.
  EXPECT_EQ(rangs, (std::vector<std::uint32_t>{1, 3, 4, 6, 7}));
  EXPECT_EQ(c.NumeroDeRang(6), 0u);
  // A free number has rank 0, just as a rank past the end gives number 0.
  EXPECT_EQ(c.RangDeNumero(5), 0);
  EXPECT_EQ(c.RangDeNumero(6), 4);
  EXPECT_EQ(Parcours(c), rangs);
  // More than seven free numbers: the binary search gives the same answers.
  TXi<TLigne> g;
  for (int i = 1; i <= 40; ++i) g.Ajouter(L(i));
  std::vector<std::uint32_t> restants;
  // Frees 3, 6, and so on up to 36. These twelve numbers are below the last row, 40, so they stay
  // as holes in the range.
  for (std::uint32_t n = 1; n <= 40; ++n)
    if (n % 3 == 0 && n < 39)
      g.SupprimerArticle(n);
    else
      restants.push_back(n);
  for (std::size_t p = 0; p < restants.size(); ++p)
  {
    EXPECT_EQ(g.IndexCreation().NumeroDeRang(static_cast<std::int32_t>(p + 1)), restants[p]);
    EXPECT_EQ(g.IndexCreation().RangDeNumero(restants[p]), static_cast<std::int32_t>(p + 1));
  }
}

TEST(Xi, CleADeuxChampsChercheeSurLePremier)
{
  TXi<TLigne> t;
  auto& index = t.CreerIndex(true, std::vector<std::string>{"Nom", "Groupe"});
  t.Ajouter(L(1, 2, "martin"));
  t.Ajouter(L(2, 1, "martin"));
  t.Ajouter(L(3, 1, "durand"));
  // One field is compared, so group 99 does not matter. Row 2 comes first because its group, 1, is
  // below row 1's group, 2.
  EXPECT_EQ(index.PremierNumeroPourCle(L(0, 99, "martin"), 1), 2u);
  EXPECT_EQ(index.NumerosPourCle(L(0, 99, "martin"), 1), (std::vector<std::uint32_t>{2, 1}));
  // With the whole key compared, no "martin" of group 99 exists.
  EXPECT_EQ(index.PremierNumeroPourCle(L(0, 99, "martin"), 0), 0u);
  LeafNodeRef r;
  const TLigne martin = L(0, 0, "martin");
  EXPECT_EQ(index.CompterPourCle(&martin, 1, r), 2);
  TLigne cle = L(0, 0, "durand");
  // Fills the key with the row it found, as the check on Cle shows.
  EXPECT_EQ(index.LirePremierPourCle(cle, 1), 3u);
  EXPECT_EQ(cle.Cle, 3);
}

TEST(Xi, CleDeplaceeDuPremierAuDernierRang)
{
  TXi<TLigne> t;
  auto& index = t.CreerIndex(true, std::vector<std::string>{"Cle"});
  for (int i = 1; i <= 50; ++i) t.Ajouter(L(i));
  // The number stays 1 while the entry goes from the first rank to the fiftieth.
  ASSERT_TRUE(t.Modifier(1, L(1000)));
  EXPECT_EQ(index.RangDeNumero(1), 50);
  const auto p = Parcours(index);
  EXPECT_EQ(p.front(), 2u);
  EXPECT_EQ(p.back(), 1u);
}

// A walk whose current article moves further on resumes right after it: the entry
// that follows is visited, not skipped.
TEST(Xi, ParcoursRepriseApresDeplacement)
{
  TXi<TLigne> t;
  auto& index = t.CreerIndex(true, std::vector<std::string>{"Cle"});
  for (int v : {10, 20, 30, 40, 50}) t.Ajouter(L(v));
  TIterateurIndexXi it;
  it.Initialiser(index);
  std::vector<std::int32_t> vus;
  while (it.Suivant())
  {
    vus.push_back(t.Ligne(it.Numero())->Cle);
    if (t.Ligne(it.Numero())->Cle == 20)
    {
      // The keys become 10, 30, 35, 40, 50 while the walk stands on the row that moved. It goes on
      // from the new place, so 40 comes next, and 30, now behind it, is not visited.
      ASSERT_TRUE(t.Modifier(it.Numero(), L(35)));
    }
  }
  EXPECT_EQ(vus, (std::vector<std::int32_t>{10, 20, 40, 50}));
}

TEST(Xi, ChampsDeTri)
{
  TXi<TLigne> t;
  // The comparison receives the raw contents of two rows, hence the casts.
  auto parNom = [](const void* A, const void* B, std::int32_t) {
    return static_cast<const TLigne*>(A)->Nom.compare(static_cast<const TLigne*>(B)->Nom);
  };
  for (auto [nom, ordre] : {std::pair{"c", 5}, {"a", 2}, {"b", 9}})
  {
    TLigne l = L(0, 0, nom);
    l.Ordre = ordre;
    t.Ajouter(l);
  }
  TRef<IChampTri> tri = t.CreerChampTri("Ordre", parNom);
  tri->Actualiser();
  // The names c, a, b had orders 5, 2 and 9. They are replaced by consecutive ranks from 1 in name
  // order.
  EXPECT_EQ(t.Ligne(2)->Ordre, 1);
  EXPECT_EQ(t.Ligne(3)->Ordre, 2);
  EXPECT_EQ(t.Ligne(1)->Ordre, 3);
  t.InitTrans();
  tri->Actualiser();  // in order already: nothing changes, so no transaction is made
  t.Commit();

  // A tree: every child after its parent and before the parent's next sibling.
  TXi<TLigne> a;
  // Returns the new row's number, which the children then use as their parent.
  auto ajouter = [&a](const char* ANom, std::uint32_t AParent) {
    TLigne l = L(0, 0, ANom);
    l.Parent = AParent;
    return a.Ajouter(l);
  };
  const auto r2 = ajouter("r2", 0);
  const auto r1 = ajouter("r1", 0);
  ajouter("r2b", r2);
  const auto r1a = ajouter("r1a", r1);
  ajouter("r1a1", r1a);
  ajouter("r2a", r2);
  TRef<IChampTri> arbre = a.CreerChampTriAvecParente("Ordre", "Parent", parNom);
  arbre->Actualiser();
  std::vector<std::string> ordre(6);
  // Ranks run from 1 to 6 without repeats, so rank - 1 is the index. A repeated rank would leave
  // an empty name in the list.
  for (std::uint32_t n : a.ListeNumeros()) ordre[static_cast<std::size_t>(a.Ligne(n)->Ordre - 1)] = a.Ligne(n)->Nom;
  EXPECT_EQ(ordre, (std::vector<std::string>{"r1", "r1a", "r1a1", "r2", "r2a", "r2b"}));
}

// Rows whose parents loop (two rows naming each other, a row its own parent) sort as
// roots: the sort ends, and the other rows keep their tree order.
TEST(Xi, ChampsDeTriBoucleDeParente)
{
  auto parNom = [](const void* A, const void* B, std::int32_t) {
    return static_cast<const TLigne*>(A)->Nom.compare(static_cast<const TLigne*>(B)->Nom);
  };
  TXi<TLigne> a;
  auto ajouter = [&a](const char* ANom, std::uint32_t AParent) {
    TLigne l = L(0, 0, ANom);
    l.Parent = AParent;
    return a.Ajouter(l);
  };
  const auto b1 = ajouter("b1", 0);
  const auto b2 = ajouter("b2", b1);
  ajouter("c", 0);
  const auto d = ajouter("d", 0);
  ajouter("d1", d);
  const auto e = ajouter("e", 0);
  ajouter("b2x", b2);
  // Modifier replaces the whole row, so the change starts from a copy of the present one.
  TLigne l = *a.Ligne(b1);
  l.Parent = b2;  // b1 and b2 now name each other
  ASSERT_TRUE(a.Modifier(b1, l));
  l = *a.Ligne(e);
  l.Parent = e;  // e is its own parent
  ASSERT_TRUE(a.Modifier(e, l));
  TRef<IChampTri> arbre = a.CreerChampTriAvecParente("Ordre", "Parent", parNom);
  arbre->Actualiser();
  std::vector<std::string> ordre(7);
  for (std::uint32_t n : a.ListeNumeros()) ordre[static_cast<std::size_t>(a.Ligne(n)->Ordre - 1)] = a.Ligne(n)->Nom;
  // b1 and b2 take their places among the roots by name, and b2x still follows its parent b2
  // although b2 is in the loop.
  EXPECT_EQ(ordre, (std::vector<std::string>{"b1", "b2", "b2x", "c", "d", "d1", "e"}));
}

TEST(Xi, RendreUniqueParSuffixe)
{
  TXi<TLigne> t;
  auto& index = t.CreerIndex(true, std::vector<std::string>{"Nom"});
  t.Ajouter(L(1, 0, "rapport.txt"));
  TLigne l = L(2, 0, "rapport.txt");
  // Asks which hooks would refuse the row, without adding it: here the unique name index.
  EXPECT_EQ(t.HooksRefusantAjout(&l).size(), 1u);
  // Changes the name directly in the row, putting the suffix before the extension.
  ASSERT_TRUE(index.RendreUnique(&l));
  EXPECT_EQ(l.Nom, "rapport_dupl.txt");
  EXPECT_NE(t.Ajouter(l), 0u);
}

// ---------------------------------------------------------------------------
// Model test: random changes, lookups and walks, in nested transactions, against
// std containers.

namespace
{
// Predicts which number comes next: the rows by number, and the free numbers within the range.
// Copying the whole model is how a test saves a level.
struct TModele
{
  std::map<std::uint32_t, TLigne> Articles;
  std::set<std::uint32_t> Libres;

  std::uint32_t Prochain() const
  {
    // Without free numbers the rows run from 1 to the count with no gap, so the next is the count
    // plus one. With rows 1, 2, 4 and 3 free, it is 3.
    return Libres.empty() ? static_cast<std::uint32_t>(Articles.size()) + 1 : *Libres.begin();
  }
  // The k-th positive integer that is not free.
  std::uint32_t KiemeNonLibre(std::size_t k) const
  {
    // Counts up from 0 and skips the free numbers: with 2 free, the third is 4. For k = 0 the loop
    // does not run and the result is 0.
    std::uint32_t x = 0;
    for (std::size_t vus = 0; vus < k;)
      if (!Libres.count(++x)) ++vus;
    return x;
  }
  void Supprimer(const std::vector<std::uint32_t>& ANumeros)
  {
    // Taken once for the whole call, not after each deletion, so several numbers in one call leave
    // other free numbers than one by one. From five rows, deleting 4 then 5 in one call leaves
    // both free; in two calls, the second deletion shortens the range and leaves none.
    const std::size_t k = Articles.size();
    for (std::uint32_t c : ANumeros)
    {
      const std::uint32_t t = KiemeNonLibre(k);
      if (c < t)
        Libres.insert(c);
      else if (c == t)
      {
        // The highest number goes: the range now ends at the previous one not free, and the free
        // numbers above it are forgotten. With rows 1, 2, 5 and 3, 4 free, deleting 5 gives s = 2
        // and clears both.
        const std::uint32_t s = k == 1 ? 0 : KiemeNonLibre(k - 1);
        Libres.erase(Libres.upper_bound(s), Libres.end());
      }
      Articles.erase(c);
    }
  }
};

// Uses the library's own text comparison, so the model sorts and detects equal names by the same
// rule as the name index.
int ComparerNoms(const std::string& A, const std::string& B) { return TBaseComparer::ComparerTexte(&A, &B); }
}  // namespace

TEST(Xi, ModeleAleatoireAvecTransactionsImbriquees)
{
  TOptionsXi o;
  OptionsLibrairies.xi.verifindexes = true;
  const std::uint64_t graine = GraineTest();
  SCOPED_TRACE(TexteGraine(graine));
  std::mt19937_64 g(graine);
  auto hasard = [&g](int n) { return static_cast<int>(g() % static_cast<std::uint64_t>(n)); };

  TXi<TLigne> t;
  // The three indexes differ in what they must do: a unique key, a group with repeats, and a name
  // that is unique among active rows.
  auto& parCle = t.CreerIndex(true, [](const TLigne& A, const TLigne& B, std::int32_t) { return Cmp(A.Cle, B.Cle); });
  auto& parGroupe = t.CreerIndex(false, std::vector<std::string>{"Groupe"});
  auto& parNomActif = t.CreerIndex(true, std::vector<std::string>{"Nom"}, "Actif");

  TModele m;
  std::vector<TModele> pile;

  // Numbers of the rows that pass ADans, sorted by ACompare. The map gives them in number order
  // and the stable sort keeps that order between equals, which is what the group index must show.
  auto attendu = [&m](auto ADans, auto ACompare) {
    std::vector<std::uint32_t> v;
    for (const auto& [n, l] : m.Articles)
      if (ADans(l)) v.push_back(n);
    std::stable_sort(v.begin(), v.end(), [&](std::uint32_t a, std::uint32_t b) {
      return ACompare(m.Articles.at(a), m.Articles.at(b)) < 0;
    });
    return v;
  };
  auto tous = [](const TLigne&) { return true; };
  // True if a unique index would refuse the row. AIgnore is the row's own number for a change, and
  // 0, which no row has, for an add. Names clash only when both rows are active.
  auto conflit = [&m](const TLigne& l, std::uint32_t AIgnore) {
    for (const auto& [n, x] : m.Articles)
      if (n != AIgnore && (x.Cle == l.Cle || (l.Actif && x.Actif && ComparerNoms(x.Nom, l.Nom) == 0))) return true;
    return false;
  };
  // An ASSERT in here leaves just this lambda, which is why the loop wraps the call in
  // ASSERT_NO_FATAL_FAILURE.
  auto verifier = [&](int AEtape) {
    SCOPED_TRACE("étape " + std::to_string(AEtape));
    std::vector<std::uint32_t> numeros;
    for (const auto& [n, l] : m.Articles) numeros.push_back(n);
    ASSERT_EQ(t.ListeNumeros(), numeros);
    ASSERT_EQ(t.NombreArticles(), static_cast<std::int32_t>(numeros.size()));
    ASSERT_EQ(t.ProchainNumero(), m.Prochain());
    for (const auto& [n, l] : m.Articles)
    {
      const TLigne* x = t.Ligne(n);
      ASSERT_TRUE(x);
      ASSERT_TRUE(x->Cle == l.Cle && x->Groupe == l.Groupe && x->Nom == l.Nom && x->Actif == l.Actif) << n;
    }
    // Reads by number past the last article and across the free numbers find nothing.
    const std::uint32_t fin = (m.Articles.empty() ? t.Decalage() : m.Articles.rbegin()->first) + 2;
    // Starts at the offset itself, a number that no row has, and ends two past the last one.
    for (std::uint32_t n = t.Decalage(); n <= fin; ++n)
      ASSERT_EQ(t.Ligne(n) != nullptr, m.Articles.count(n) > 0) << n;
    const std::vector<std::uint32_t> a1 = attendu(tous, [](const TLigne& a, const TLigne& b) { return Cmp(a.Cle, b.Cle); });
    const std::vector<std::uint32_t> a2 = attendu(tous, [](const TLigne& a, const TLigne& b) { return Cmp(a.Groupe, b.Groupe); });
    const std::vector<std::uint32_t> a3 =
        attendu([](const TLigne& l) { return l.Actif; }, [](const TLigne& a, const TLigne& b) { return ComparerNoms(a.Nom, b.Nom); });
    ASSERT_EQ(parCle.ListeNumeros(), a1);
    ASSERT_EQ(parGroupe.ListeNumeros(), a2);
    ASSERT_EQ(parNomActif.ListeNumeros(), a3);
    for (std::size_t i = 0; i < a2.size(); ++i) ASSERT_EQ(parGroupe.RangDeNumero(a2[i]), static_cast<std::int32_t>(i + 1));
    for (const auto& [n, l] : m.Articles)
      if (!l.Actif)
      {
        ASSERT_EQ(parNomActif.RangDeNumero(n), 0);
      }
  };

  const int etapes = 100000;
  auto nouvelle = [&] {
    // The small ranges are there to provoke refusals: 400 keys and 60 names for a table of some 90
    // rows at most.
    TLigne l = L(hasard(400), hasard(12), "n" + std::to_string(hasard(60)), hasard(2) == 0);
    if (hasard(4) == 0) l.Nom[0] = 'N';  // the name index ignores case
    return l;
  };
  for (int e = 0; e < etapes; ++e)
  {
    // As in the guards below, a draw that cannot apply falls to a later branch: on an empty table,
    // draws from 35 to 69 empty it once more.
    const int op = hasard(100);
    if (op < 35)
    {
      const TLigne l = nouvelle();
      const bool refus = conflit(l, 0);
      // Read before the add, since the model changes once the add has succeeded.
      const std::uint32_t prevu = m.Prochain();
      const std::uint32_t n = t.Ajouter(l);
      ASSERT_EQ(n, refus ? 0u : prevu) << TexteGraine(graine);
      if (!refus)
      {
        m.Libres.erase(n);
        m.Articles[n] = l;
      }
      else
        ASSERT_EQ(t.DernierResultat(), TCustomXi::RES_AJOUT_REFUSE);
    }
    else if (op < 55 && !m.Articles.empty())
    {
      // Picks one of the rows at random by walking that many steps into the map.
      auto it = std::next(m.Articles.begin(), hasard(static_cast<int>(m.Articles.size())));
      TLigne l = it->second;
      switch (hasard(3))
      {
        case 0: l.Cle = hasard(400); break;
        case 1: l.Groupe = hasard(12); break;
        // Changes the activity and the name together, so the row can enter or leave the filtered
        // index under another name.
        default: l.Actif = !l.Actif; l.Nom = "n" + std::to_string(hasard(60)); break;
      }
      const bool refus = conflit(l, it->first);
      ASSERT_EQ(t.Modifier(it->first, l), !refus) << TexteGraine(graine);
      if (!refus) it->second = l;
    }
    else if (op < 70 && !m.Articles.empty())
    {
      std::vector<std::uint32_t> choix;
      // From one to four rows, but no more than there are.
      const int k = 1 + hasard(std::min<int>(4, static_cast<int>(m.Articles.size())));
      std::vector<std::uint32_t> tousNumeros;
      for (const auto& [n, l] : m.Articles) tousNumeros.push_back(n);
      // Shuffled because the order of the numbers within one call affects which of them are kept
      // as free.
      std::shuffle(tousNumeros.begin(), tousNumeros.end(), g);
      choix.assign(tousNumeros.begin(), tousNumeros.begin() + k);
      ASSERT_TRUE(t.Supprimer(choix.data(), k - 1));
      m.Supprimer(choix);
    }
    else if (op < 71 || m.Articles.size() > 90)
    {
      t.Vider();
      m.Articles.clear();
      m.Libres.clear();
    }
    else if (op < 80)
    {
      const TLigne cle = L(hasard(400), hasard(12));
      std::uint32_t attenduCle = 0;
      std::vector<std::uint32_t> attenduGroupe;
      for (const auto& [n, l] : m.Articles)
      {
        // At most one row can have this key, and 0 stands for none, as in the index's own answer.
        if (l.Cle == cle.Cle) attenduCle = n;
        if (l.Groupe == cle.Groupe) attenduGroupe.push_back(n);
      }
      ASSERT_EQ(parCle.PremierNumeroPourCle(cle, 0), attenduCle);
      ASSERT_EQ(parGroupe.NumerosPourCle(cle, 0), attenduGroupe);
      // The iterator must give the same sequence as the index's list.
      ASSERT_EQ(Parcours(parGroupe), parGroupe.ListeNumeros());
    }
    else if (op < 90 && pile.size() < 4)
    {
      t.InitTrans();
      pile.push_back(m);
    }
    else if (op < 95 && !pile.empty())
    {
      t.Commit();
      pile.pop_back();
    }
    else if (!pile.empty())
    {
      t.Rollback();
      m = pile.back();
      pile.pop_back();
    }
    ASSERT_NO_FATAL_FAILURE(verifier(e));
  }
  // Ends by undoing the levels still open, then checks the table against the oldest saved model.
  while (!pile.empty())
  {
    t.Rollback();
    m = pile.back();
    pile.pop_back();
  }
  verifier(etapes);
}

TEST(TypeListe, RetraitLineaireOuDichotomiqueEtAbsent)
{
  // Filled in increasing order, so the default binary search applies: 8 is at index 4.
  TypeListe<int> triee;
  for (int i = 0; i < 10; ++i) triee.Append(i * 2);
  EXPECT_EQ(triee.RemoveOnce(8), 4);
  // Absent values give minus the count plus one. Nine elements are left, hence -10, whatever the
  // place where 7 would go.
  EXPECT_EQ(triee.RemoveOnce(7), -(9 + 1));
  TypeListe<int> desordre;
  for (int v : {5, 3, 5, 1}) desordre.Append(v);
  // With the second argument true the list need not be sorted. The search goes from the end, so
  // the 5 at index 2 is removed and the first one stays.
  EXPECT_EQ(desordre.RemoveOnce(5, true), 2);
  EXPECT_EQ(desordre.Items(), (std::vector<int>{5, 3, 1}));
}

}  // namespace xi_test
