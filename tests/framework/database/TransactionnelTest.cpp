/*
 * Checks collections, sets and objects that can undo their changes through nested transactions.
 * The random tests apply each operation both to the subject and to a plain model, and keep a stack
 * with one snapshot of the model per open level. A commit drops the top snapshot, a rollback
 * restores it, and the two sides are compared after each step. The seed is put in the trace so
 * that a failing run can be repeated. The fixed scenarios cover when a saved copy is made, handed
 * to the outer level and freed.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "framework/database/CollectionTransactionnelle.h"
#include "framework/database/ObjetTransactionnel.h"
#include "tests/framework/database/Graine.h"

namespace
{
// Adds removal by value to the collection of numbers: a linear scan that takes out the first
// match. It goes through Delete, so an open transaction handles it like any other deletion.
class TCollectionCardinal : public TCollection_Transactionnelle_Cardinal
{
public:
  bool RemoveValeur(std::uint32_t AVal) override
  {
    for (std::int32_t i = 0; i < Count(); ++i)
      if (GetItem(i) == AVal)
      {
        Delete(i);
        return true;
      }
    return false;
  }
};

// An emptied collection can have a null Items with a count of 0, which still makes a valid empty
// range.
std::vector<std::uint32_t> Contenu(const TCollection_Transactionnelle<std::uint32_t>& C)
{
  return std::vector<std::uint32_t>(C.Items(), C.Items() + C.Count());
}

TEST(CollectionTransactionnelle, ModeleAleatoireAvecTransactionsImbriquees)
{
  const std::uint64_t graine = GraineTest();
  SCOPED_TRACE(TexteGraine(graine));
  std::mt19937_64 alea(graine);
  // The argument must not be 0. The branches ensure it with their n > 0 guard, or pass n + 1.
  auto tirer = [&](std::uint32_t n) { return static_cast<std::uint32_t>(alea() % n); };
  TCollectionCardinal col;
  std::vector<std::uint32_t> modele;
  std::vector<std::vector<std::uint32_t>> instantanes;
  for (int pas = 0; pas < 100000; ++pas)
  {
    const std::uint32_t choix = tirer(1000);
    const auto n = static_cast<std::uint32_t>(modele.size());
    const std::uint32_t v = static_cast<std::uint32_t>(alea());
    // A draw turned away by its guard falls to a later branch. At 400 elements an insertion
    // becomes a deletion; on an empty collection the draws from 350 to 949 become a Clear.
    if (choix < 350 && n < 400)
    {
      // One more place than there are elements, so an insertion at the very end is drawn too.
      const std::uint32_t p = tirer(n + 1);
      col.Insert(static_cast<std::int32_t>(p), v);
      modele.insert(modele.begin() + (modele.empty() ? 0 : p), v);
    }
    else if (choix < 600 && n > 0)
    {
      const std::uint32_t p = tirer(n);
      // Delete returns the value it took out, and SetItem further down the value it replaced.
      ASSERT_EQ(col.Delete(static_cast<std::int32_t>(p)), modele[p]);
      modele.erase(modele.begin() + p);
    }
    else if (choix < 750 && n > 0)
    {
      const std::uint32_t de = tirer(n), vers = tirer(n);
      // The target position counts after the element is taken out, as the model's erase followed
      // by insert shows.
      col.Move(static_cast<std::int32_t>(de), static_cast<std::int32_t>(vers));
      const std::uint32_t x = modele[de];
      modele.erase(modele.begin() + de);
      modele.insert(modele.begin() + vers, x);
    }
    else if (choix < 950 && n > 0)
    {
      const std::uint32_t p = tirer(n);
      ASSERT_EQ(col.SetItem(static_cast<std::int32_t>(p), v), modele[p]);
      modele[p] = v;
    }
    else if (choix < 956)
    {
      col.Clear();
      modele.clear();
    }
    else if (choix < 972)
    {
      if (instantanes.size() < 4)
      {
        col.InitTrans();
        instantanes.push_back(modele);
      }
    }
    else if (choix < 986)
    {
      if (!instantanes.empty())
      {
        col.Commit();
        // The current model stays and just its snapshot goes: a later rollback of the outer level
        // must also undo what this level did.
        instantanes.pop_back();
      }
    }
    else if (!instantanes.empty())
    {
      col.Rollback();
      modele = instantanes.back();
      instantanes.pop_back();
    }
    ASSERT_EQ(Contenu(col), modele) << "pas " << pas;
    ASSERT_EQ(col.EnTransaction(), !instantanes.empty()) << "pas " << pas;
  }
  while (!instantanes.empty())
  {
    col.Commit();
    instantanes.pop_back();
  }
  EXPECT_EQ(Contenu(col), modele);
  // The journal exists only while a transaction is open.
  EXPECT_EQ(col.Journal(), nullptr);
}

TEST(EnsembleTransactionnel, ModeleAvecClearDansUnNiveauInterne)
{
  const std::uint64_t graine = GraineTest();
  SCOPED_TRACE(TexteGraine(graine));
  std::mt19937_64 alea(graine);
  auto tirer = [&](std::uint32_t n) { return static_cast<std::uint32_t>(alea() % n); };
  TEnsemble_Transactionnel ens;
  std::set<std::uint32_t> modele;
  std::vector<std::set<std::uint32_t>> instantanes;
  int clearsInternes = 0;
  for (int pas = 0; pas < 100000; ++pas)
  {
    const std::uint32_t choix = tirer(1000);
    // Values on both sides of 2^31 check the unsigned order.
    const std::uint32_t v = tirer(2) ? tirer(500) : 0x7FFFFF00u + tirer(500);
    // std::set reports an insertion only when the value was absent, which is what Add must return.
    // Values come from two ranges of 500, so repeats are frequent.
    if (choix < 450)
      ASSERT_EQ(ens.Add(v), modele.insert(v).second) << "pas " << pas;
    else if (choix < 900)
      ASSERT_EQ(ens.Remove(v), modele.erase(v) > 0) << "pas " << pas;
    else if (choix < 950)
      ASSERT_EQ(ens.Contains(v), modele.count(v) > 0) << "pas " << pas;
    else if (choix < 957)
    {
      // Counts the clears made with at least two levels open. The check at the end makes sure that
      // the random run really went through that case.
      clearsInternes += instantanes.size() > 1;
      ens.Clear();
      modele.clear();
    }
    else if (choix < 973)
    {
      if (instantanes.size() < 4)
      {
        ens.InitTrans();
        instantanes.push_back(modele);
      }
    }
    else if (choix < 986)
    {
      if (!instantanes.empty())
      {
        ens.Commit();
        instantanes.pop_back();
      }
    }
    else if (!instantanes.empty())
    {
      ens.Rollback();
      modele = instantanes.back();
      instantanes.pop_back();
    }
    // The set's items must come out in increasing unsigned order, the order in which std::set
    // walks them.
    ASSERT_EQ(Contenu(ens), std::vector<std::uint32_t>(modele.begin(), modele.end())) << "pas " << pas;
  }
  while (!instantanes.empty())
  {
    ens.Rollback();
    modele = instantanes.back();
    instantanes.pop_back();
  }
  EXPECT_EQ(Contenu(ens), std::vector<std::uint32_t>(modele.begin(), modele.end()));
  EXPECT_GT(clearsInternes, 0);
  EXPECT_EQ(ens.Journal(), nullptr);
}

TEST(CollectionTransactionnelle, ClearInterneValideDansUnNiveauSansBackup)
{
  TCollectionCardinal col;
  for (std::uint32_t v : {1u, 2u, 3u}) col.Insert(col.Count(), v);
  col.InitTrans();
  col.Insert(0, 9);  // outer level: 9 1 2 3
  col.InitTrans();
  col.SetItem(1, 7);  // 9 7 2 3
  col.Clear();
  col.Insert(0, 42);
  col.Clear();  // second Clear: frees the refilled array, records nothing
  // The first Clear handed its array to the journal. The second one, on the refilled array, did
  // not add another.
  EXPECT_EQ(col.Journal()->NbBackups(), 1);
  col.Insert(0, 5);
  col.Commit();  // the backup goes to the outer level
  EXPECT_TRUE(col.Journal()->NiveauAvecBackup());
  col.Insert(1, 6);  // not recorded: the backup covers the level
  // Undoing starts from the saved array, 9 7 2 3, then goes back through the entries made before
  // it: the 7 becomes 1 again and the 9 is taken out. The 5 and the 6 need no undoing, since the
  // saved array replaces theirs.
  col.Rollback();
  EXPECT_EQ(Contenu(col), (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(col.Journal(), nullptr);
}

TEST(CollectionTransactionnelle, ClearHorsTransactionGardeLaCapacite)
{
  TCollectionCardinal col;
  for (std::uint32_t v = 0; v < 30; ++v) col.Insert(col.Count(), v);
  const std::int32_t capacite = col.Capacity();
  EXPECT_EQ(capacite, 31);  // 20, then 20 + 10 + 1
  col.Clear();
  EXPECT_EQ(col.Count(), 0);
  // Outside a transaction there is nothing to save, so Clear keeps the array for reuse. In the
  // transaction below the array goes to the journal, and the collection is left with a capacity of
  // 0.
  EXPECT_EQ(col.Capacity(), capacite);
  col.InitTrans();
  col.Clear();
  EXPECT_EQ(col.Capacity(), 0);
  col.Commit();  // the outermost commit drops the saved array
  EXPECT_EQ(col.Items(), nullptr);
  EXPECT_EQ(col.Journal(), nullptr);
}

TEST(EnsembleTransactionnel, AjoutPresentEtRetraitAbsentNeJournalisentRien)
{
  TEnsemble_Transactionnel ens;
  ens.Add(0x80000001u);
  ens.Add(5);
  EXPECT_EQ(ens.GetVal(0), 5u);  // unsigned: above 2^31 sorts last
  ens.InitTrans();
  // Opening a level may write to the journal by itself, so the test compares with the count taken
  // just after.
  const std::int32_t avant = ens.Journal()->Count();
  EXPECT_FALSE(ens.Add(5));
  EXPECT_FALSE(ens.Remove(6));
  EXPECT_EQ(ens.Journal()->Count(), avant);
  ens.Rollback();
  TEnsemble_Transactionnel vide;
  EXPECT_FALSE(vide.Remove(1));
}

// ---------------------------------------------------------------------------

// A transactional object with a plain and a managed field.
class TObjetTest : public TObjetTransactionnel
{
  // The tests see this class through counters: how many copies were freed, and how many rollbacks
  // found nothing to go back to.
  KV_CLASSE(TObjetTest, TObjetTransactionnel)
  explicit TObjetTest(bool ACompte = false) : TObjetTransactionnel(ACompte) {}

  void Modifier(int AValeur, std::string ATexte)
  {
    // Must come before the fields are written: this is where the current state is copied if the
    // level has no copy yet. Called later, it would save the new values.
    PreparerModification();
    FValeur = AValeur;
    FTexte = std::move(ATexte);
  }
  std::pair<int, std::string> Etat() const { return {FValeur, FTexte}; }
  // Copies the base part first, then the fields. The cast relies on the source being of this same
  // class, as the instances made by CreerInstanceVide are. A new field has to be added here, or a
  // rollback will not restore it.
  void CopierDepuis(const TObjetTransactionnel& ASource) override
  {
    TObjetTransactionnel::CopierDepuis(ASource);
    const auto& s = static_cast<const TObjetTest&>(ASource);
    FValeur = s.FValeur;
    FTexte = s.FTexte;
  }
  void LibererCopie() override { ++FCopiesLiberees; }
  void RollbackSansCopie() override { ++FRollbacksSansCopie; }
  // Shared by the objects of all the tests and not reset, so a test notes its value first and
  // checks the difference.
  static inline int FCopiesLiberees = 0;
  int FRollbacksSansCopie = 0;

protected:
  TObjetTransactionnel* CreerInstanceVide() const override { return Nouveau<TObjetTest>(false); }

private:
  int FValeur = 0;
  std::string FTexte;
};
KV_CLASSE_IMPL(TObjetTest)

TEST(ObjetTransactionnel, ModeleAleatoireSurTroisNiveaux)
{
  const std::uint64_t graine = GraineTest();
  SCOPED_TRACE(TexteGraine(graine));
  std::mt19937_64 alea(graine);
  TPossede<TObjetTest> o(Nouveau<TObjetTest>());
  std::pair<int, std::string> modele = o->Etat();
  std::vector<std::pair<int, std::string>> instantanes;
  for (int pas = 0; pas < 20000; ++pas)
  {
    const auto choix = alea() % 100;
    if (choix < 50)
    {
      const int v = static_cast<int>(alea() % 1000);
      // The run of up to 39 extra characters gives both short strings and strings long enough to
      // need their own memory.
      o->Modifier(v, "texte " + std::to_string(v) + std::string(v % 40, 'x'));
      // The model takes the state just written, so what is under test is how the levels save and
      // restore it.
      modele = o->Etat();
    }
    else if (choix < 70 && instantanes.size() < 3)
    {
      o->InitTransaction();
      instantanes.push_back(modele);
    }
    else if (choix < 85 && !instantanes.empty())
    {
      o->Commit();
      instantanes.pop_back();
    }
    else if (!instantanes.empty())
    {
      o->Rollback();
      modele = instantanes.back();
      instantanes.pop_back();
    }
    ASSERT_EQ(o->Etat(), modele) << "pas " << pas;
    ASSERT_EQ(o->EstEnTransaction(), !instantanes.empty()) << "pas " << pas;
  }
}

TEST(ObjetTransactionnel, CopieAuDeuxiemeDeTroisNiveaux)
{
  TPossede<TObjetTest> o(Nouveau<TObjetTest>());
  o->Modifier(1, "un");
  // The first level changes nothing, so it has no copy. The second saves (1, "un") before the
  // change to 2, and the third has no copy again.
  o->InitTransaction();
  o->InitTransaction();
  o->Modifier(2, "deux");
  o->InitTransaction();
  const int liberees = TObjetTest::FCopiesLiberees;
  o->Rollback();
  EXPECT_EQ(o->Etat(), (std::pair<int, std::string>{2, "deux"}));
  o->Rollback();
  EXPECT_EQ(o->Etat(), (std::pair<int, std::string>{1, "un"}));
  // One copy was made over the three levels, and the rollback of the level that made it freed it.
  EXPECT_EQ(TObjetTest::FCopiesLiberees, liberees + 1);
  o->Rollback();
  EXPECT_EQ(o->Etat(), (std::pair<int, std::string>{1, "un"}));
  EXPECT_FALSE(o->EstEnTransaction());
  o->Rollback();  // neither level nor copy
  // One call over the four rollbacks: closing a level that merely has no copy of its own does not
  // count.
  EXPECT_EQ(o->FRollbacksSansCopie, 1);
}

TEST(ObjetTransactionnel, DestructionEnTransactionLibereLesCopies)
{
  const int liberees = TObjetTest::FCopiesLiberees;
  {
    TPossede<TObjetTest> o(Nouveau<TObjetTest>());
    for (int i = 0; i < 3; ++i)
    {
      o->InitTransaction();
      // Each of the three levels changes the object and so saves a copy. The long strings need
      // heap memory, which a copy left behind would lose.
      o->Modifier(i, std::string(100, 'a' + static_cast<char>(i)));
    }
  }
  EXPECT_EQ(TObjetTest::FCopiesLiberees, liberees + 3);
}

TEST(ListeObjetsTransactionnels, PiloteChaqueObjetSansLePosseder)
{
  TPossede<TObjetTest> a(Nouveau<TObjetTest>()), b(Nouveau<TObjetTest>());
  {
    TListeObjetsTransactionnels liste;
    liste.Add(a.get());
    // A null entry must not disturb the operations run over the whole list.
    liste.Add(nullptr);
    liste.Add(b.get());
    liste.InitTransaction();
    a->Modifier(1, "a");
    b->Modifier(2, "b");
    liste.Rollback();
  }
  // The list has ended by now and the objects can still be read: it drove their transactions
  // without owning them.
  EXPECT_EQ(a->Etat().first, 0);
  EXPECT_EQ(b->Etat().first, 0);
  EXPECT_FALSE(a->EstEnTransaction());
}
}  // namespace
