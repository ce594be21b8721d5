/*
 * Exercises the client-server tables on small bases built inside each test: Idents given and taken
 * back, references checked on creation, modification and deletion, changes handed to a delegate,
 * rollback, enciphered keys and search indexes. Many tests start from a fresh TBase, whose
 * constructor associates the genres and declares the references. Articles are then created from
 * the referenced table towards the referencing one, because a member needs the number of an
 * existing group. An article's number and its Ident are separate values, and some tests move the
 * Ident counter so that one cannot pass for the other. Refusals are checked by the exception or
 * result, and often also by the state left in the table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "framework/transport/Chiffrement.h"
#include "tests/framework/database/net/ChiffreurBaseFixe.h"
#include "tests/framework/database/net/TablesCS.h"

using namespace tcs;

namespace
{
// A modification delegate that records what it is handed and answers fixed results.
class TDelegueEnregistreur : public TInterfacedObject, public virtual IDelegueModificationsXi
{
  KV_CLASSE(TDelegueEnregistreur, TInterfacedObject)
  KV_INTERFACES(IDelegueModificationsXi)
  std::uint32_t Creer(const void* AContenu) override
  {
    // The content comes untyped, so this cast holds only while the delegate is set on a table of
    // TGroupe. A copy is kept so that the test can read it after the call.
    Crees.push_back(*static_cast<const TGroupe*>(AContenu));
    // A fixed number that is easy to recognise: the delegate test expects CreerArticle to return
    // it unchanged.
    return 77;
  }
  bool Modifier(std::uint32_t ANumero, const void*) override
  {
    // Keeps the number and ignores the content, so a test can tell which article was handed over
    // but not with what values.
    Modifies.push_back(ANumero);
    return true;
  }
  void Supprimer(const std::uint32_t* ANumeros, std::int32_t AHigh) override
  {
    // AHigh is the last index, not a count: one article comes with AHigh 0 and gives the range
    // [ANumeros, ANumeros + 1), while -1 gives an empty range.
    Supprimes.assign(ANumeros, ANumeros + AHigh + 1);
  }
  std::vector<TGroupe> Crees;
  std::vector<std::uint32_t> Modifies;
  std::vector<std::uint32_t> Supprimes;
};

// Record with no Ident field at all, for tables that have to work without an ident index.
struct TSansIdent
{
  std::string Nom;
};
KV_RECORD(TSansIdent, KV_CHAMP(TSansIdent, Nom))

struct TIdentEntier
{
  // Signed, unlike the Ident of the other records; TablesSansIdent expects this type to give no
  // ident index.
  std::int32_t Ident = 0;
  std::string Nom;
};
KV_RECORD(TIdentEntier, KV_CHAMP(TIdentEntier, Ident), KV_CHAMP(TIdentEntier, Nom))

struct TContact
{
  std::uint32_t Ident = 0;
  TypeChaineChiffree Nom;
  // Has a type of its own, apart from the one of Nom, and is read back through a cipher instead of
  // the table's DechiffrerChaine.
  TypeChaineChiffreeSensible Note;
  bool Actif = false;
};
KV_RECORD(TContact, KV_CHAMP(TContact, Ident), KV_CHAMP(TContact, Nom), KV_CHAMP(TContact, Note), KV_CHAMP(TContact, Actif))

// A table whose default record is not the empty one.
class TTableGroupesNommes : public TXiClientServeur<TGroupe>
{
public:
  void Defaut(TGroupe& AContenu) override
  {
    // The base call comes first so that the name assigned next is not overwritten by the ordinary
    // default values.
    TXiClientServeur<TGroupe>::Defaut(AContenu);
    AContenu.Nom = "(sans nom)";
  }
};

}  // namespace

KV_CLASSE_IMPL(TDelegueEnregistreur)
KV_CLASSE_IMPL(tcs::TChiffreurBaseFixe)

TEST(XiCS, IdentsDonnesALaCreationEtCompteurRenduQuandLAjoutEstRefuse)
{
  TBase b;
  std::vector<std::uint32_t> numeros;
  // The counter starts at 0, so the three creations take Idents 1, 2 and 3, which equal the size
  // of numeros after each push.
  for (const char* nom : {"a", "b", "c"})
  {
    TGroupe g = G(nom);
    numeros.push_back(b.Groupes.CreerArticle(g));
    EXPECT_EQ(g.Ident, numeros.size());  // the caller's record receives its Ident
  }
  // The hook is handed to the table, and the test keeps only a raw pointer to switch the refusal
  // on and off; it must not delete it.
  auto* refus = new THookRefus(b.Groupes);
  b.Groupes.AjouterHook(refus);
  refus->FRefuseAjout = true;
  TGroupe quatrieme = G("d");
  EXPECT_THROW(b.Groupes.CreerArticle(quatrieme), EExceptionCreationImpossible);
  // The refused creation leaves the counter at 3, so the accepted retry of the same record below
  // gets Ident 4 with no gap.
  EXPECT_EQ(b.Groupes.CompteurIdent(), 3u);
  EXPECT_EQ(b.Groupes.NombreArticles(), 3);
  refus->FRefuseAjout = false;
  EXPECT_NE(b.Groupes.CreerArticle(quatrieme), 0u);
  EXPECT_EQ(quatrieme.Ident, 4u);

  // Ident 2 went to the second creation, whose number sits at index 1 of numeros.
  EXPECT_EQ(b.Groupes.NumeroDeIdent(2), numeros[1]);
  EXPECT_EQ(b.Groupes.IdentDeNumero(numeros[2]), 3u);
  EXPECT_EQ(b.Groupes.NumeroDeIdent(99), 0u);
  // The mandatory lookup lets 0 through as "no article" and throws only for a non-zero Ident that
  // is unknown, where the plain lookup answers 0.
  EXPECT_EQ(b.Groupes.NumeroDeIdentObligatoire(0), 0u);
  EXPECT_THROW(b.Groupes.NumeroDeIdentObligatoire(99), EExceptionArticleInexistant);
  EXPECT_THROW(b.Groupes.IdentDeNumeroObligatoire(99), EExceptionArticleInexistant);
  EXPECT_EQ(b.Groupes.ListeNumerosParIdent().size(), 4u);
  // A duplicate Ident is refused by the unique ident index, not overwritten.
  TGroupe doublon = G("e");
  // The name "e" is still free, so the unique name index cannot be the cause: only the Ident,
  // already held by "b", can bring the refusal.
  doublon.Ident = 2;
  // Ajouter reports a refusal by returning 0 instead of throwing, and DernierHookRefusant then
  // tells which index refused.
  EXPECT_EQ(b.Groupes.Ajouter(doublon), 0u);
  EXPECT_EQ(b.Groupes.DernierHookRefusant(), b.Groupes.IndexIdent());
}

// A hook that throws instead of answering: the Ident the creation took goes back, as on
// a refusal, inside a transaction or not.
TEST(XiCS, IdentRenduQuandUnHookLeveUneException)
{
  // Local hook that can be switched from throwing to accepting. Its transaction methods do nothing
  // because it keeps no state to restore.
  class THookQuiLeve : public THookXi
  {
  public:
    using THookXi::THookXi;
    bool Lever = true;
    bool AutoriseAjout(std::uint32_t, const void*) override
    {
      if (Lever) throw Exception("hook en échec");
      return true;
    }
    void* InitTrans() override { return nullptr; }
    void Rollback(void*) override {}
    void Commit(void*) override {}
  };
  for (const bool enTransaction : {false, true})
  {
    SCOPED_TRACE(enTransaction ? "en transaction" : "hors transaction");
    TBase b;
    TGroupe a = G("a");
    b.Groupes.CreerArticle(a);
    auto* hook = new THookQuiLeve(b.Groupes);
    b.Groupes.AjouterHook(hook);
    // Opened after "a" exists, so that only the failing creation and its retry take place inside
    // the transaction.
    if (enTransaction) b.InitTrans();
    TGroupe g = G("b");
    EXPECT_THROW(b.Groupes.CreerArticle(g), Exception);
    // Only "a" is counted: Ident 2, meant for "b", is free again and goes to the retry below.
    EXPECT_EQ(b.Groupes.CompteurIdent(), 1u);
    EXPECT_EQ(b.Groupes.NombreArticles(), 1);
    hook->Lever = false;
    EXPECT_NE(b.Groupes.CreerArticle(g), 0u);
    EXPECT_EQ(g.Ident, 2u);
    if (enTransaction) b.Commit();
    // The commit must leave the counter where the successful retry put it, so both passes of the
    // loop end at 2.
    EXPECT_EQ(b.Groupes.CompteurIdent(), 2u);
  }
}

// Covers three ways to have no ident index: a record without the field, a field of another type,
// and the modeNonIndexe mode. Creation still works, but Idents read as 0, the counter does not
// move and the list by Ident stays empty.
TEST(XiCS, TablesSansIdent)
{
  TXiClientServeur<TSansIdent> sans;
  TXiClientServeur<TIdentEntier> entier;  // "Ident" of another type than Cardinal
  TXiClientServeur<TGroupe> nonIndexe(modeNonIndexe);
  struct Cas
  {
    const char* Nom;
    // The common base and an untyped content let one loop drive tables of three record types. Each
    // Contenu must match the record type of its Table, which the compiler cannot check here.
    TXiClientServeur_& Table;
    void* Contenu;
  };
  TSansIdent s{"x"};
  TIdentEntier e{5, "y"};
  TGroupe g = G("z");
  g.Ident = 8;
  for (const Cas& c : {Cas{"sans champ", sans, &s}, Cas{"champ entier", entier, &e}, Cas{"non indexé", nonIndexe, &g}})
  {
    SCOPED_TRACE(c.Nom);
    EXPECT_EQ(c.Table.IndexIdent(), nullptr);
    const std::uint32_t n = c.Table.CreerArticle(c.Contenu);
    ASSERT_NE(n, 0u);
    EXPECT_EQ(c.Table.IdentDeNumero(n), 0u);
    // 5 and 8 are the Ident values held by the records e and g, so finding either would mean that
    // the field was used as an Ident after all.
    EXPECT_EQ(c.Table.NumeroDeIdent(5), 0u);
    EXPECT_EQ(c.Table.NumeroDeIdent(8), 0u);
    EXPECT_EQ(c.Table.CompteurIdent(), 0u);
    EXPECT_TRUE(c.Table.ListeNumerosParIdent().empty());
  }
  EXPECT_EQ(g.Ident, 8u);  // left as given
  TXiClientServeur<TGroupe> nonUnique(modeNonUnique);
  ASSERT_NE(nonUnique.IndexIdent(), nullptr);
  // This mode keeps an ident index but lets several articles share an Ident, unlike the default
  // mode checked in TableTypee.
  EXPECT_FALSE(nonUnique.IndexIdent()->EstUnique());
}

// Each row attempts one creation and gives the field expected to be reported. Groupe is declared
// without null allowed and Parrain with it, so a 0 is refused in the first and accepted in the
// second.
TEST(XiCS, ReferencesNullesInexistantesEtValides)
{
  TBase b;
  TGroupe g = G("g");
  const std::uint32_t ng = b.Groupes.CreerArticle(g);
  TMembre parrain = M("p", ng);
  const std::uint32_t np = b.Membres.CreerArticle(parrain);
  struct Cas
  {
    const char* Nom;
    TMembre Membre;
    const char* ChampInvalide;  // nullptr: accepted
  };
  // The rows run on the same base, and the accepted ones add members after the sponsor. The
  // distance of 10 from np keeps the last row's sponsor unknown even then.
  const Cas cas[] = {
      {"groupe nul, refusé", M("a", 0), "Groupe"},
      {"groupe inexistant", M("b", ng + 1), "Groupe"},
      {"parrain nul, accepté", M("c", ng, 0), nullptr},
      {"parrain existant", M("d", ng, np), nullptr},
      {"parrain inexistant", M("e", ng, np + 10), "Parrain"},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    // CreerArticle writes the Ident into the record it is given, so the constant row is copied
    // first.
    TMembre m = c.Membre;
    const std::int32_t avant = b.Membres.NombreArticles();
    const std::uint32_t compteur = b.Membres.CompteurIdent();
    if (!c.ChampInvalide)
    {
      EXPECT_NE(b.Membres.CreerArticle(m), 0u);
      continue;
    }
    try
    {
      b.Membres.CreerArticle(m);
      // Reached only when nothing was thrown; without it a missing check would go unnoticed.
      ADD_FAILURE() << "aucune exception";
    }
    catch (const EExceptionReferencementInvalide& e)
    {
      // The table declares two references, but the exception must list only the broken one.
      ASSERT_EQ(e.Referencements().size(), 1u);
      EXPECT_EQ(e.Referencements()[0]->Champ()->NomChamp(), c.ChampInvalide);
      EXPECT_EQ(e.Message(), "Erreur de référencement");
    }
    EXPECT_EQ(b.Membres.NombreArticles(), avant);
    EXPECT_EQ(b.Membres.CompteurIdent(), compteur);  // no Ident spent by a refused creation
  }
}

TEST(XiCS, TextesDesReferencesEtDesExceptionsEnDebug)
{
  // The options are global. Saving them in an object restores them on every way out, including an
  // early return from a failed ASSERT.
  TOptionsSauvees o;
  OptionsLibrairies.debug = true;
  TBase b;
  TGroupe g = G("g");
  const std::uint32_t ng = b.Groupes.CreerArticle(g);
  TMembre m1 = M("m1", ng), m2 = M("m2", ng);
  const std::uint32_t n1 = b.Membres.CreerArticle(m1);
  const std::uint32_t n2 = b.Membres.CreerArticle(m2);
  const auto& refs = b.Membres.Referencements();
  // References keep the order of DeclarerReferencements: position 0 is Groupe and position 1 is
  // Parrain. Other tests index the list on this basis.
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0]->ToString(), "TTableMembres : Groupe -> TTableGroupes");
  // The prefix in brackets shows how the reference was declared: null_ok when a 0 is allowed,
  // par_ident when the field holds an Ident instead of a number.
  EXPECT_EQ(refs[1]->ToString(), "TTableMembres : (null_ok) Parrain -> TTableMembres");
  EXPECT_EQ(b.Liens.Referencements()[0]->ToString(), "TTableLiens : (par_ident) Cible -> Table du genre Genre");

  TMembre sansGroupe = M("x", 0);
  try
  {
    b.Membres.CreerArticle(sansGroupe);
    ADD_FAILURE();
  }
  catch (const EExceptionReferencementInvalide& e)
  {
    EXPECT_EQ(e.Message(), "Erreur de référencement : TTableMembres : Groupe -> TTableGroupes");
  }
  try
  {
    // The second argument is the last index of the list, so 0 means one article.
    b.Groupes.SupprimerArticles(&ng, 0);
    ADD_FAILURE();
  }
  catch (const EExceptionReferencementArticleSurSuppression& e)
  {
    // With debug on, the text names the reference and then the numbers of the articles that hold
    // it, here the two members of the group.
    EXPECT_EQ(e.Message(), "Tentative de suppression d'un article référencé : TTableMembres : Groupe -> TTableGroupes[" +
                               std::to_string(n1) + ", " + std::to_string(n2) + "]");
    EXPECT_EQ(e.Table(), &b.Groupes);
    EXPECT_EQ(e.NumeroArticle(), ng);
    EXPECT_EQ(e.Referencements().size(), 1u);
  }
  OptionsLibrairies.debug = false;
  try
  {
    b.Groupes.SupprimerArticles(&ng, 0);
    ADD_FAILURE();
  }
  catch (const EExceptionReferencementArticleSurSuppression& e)
  {
    EXPECT_EQ(e.Message(), "Tentative de suppression d'un article référencé");
    // With debug off the deletion is refused just the same, but the exception carries no list, so
    // code that handles it cannot count on one.
    EXPECT_TRUE(e.Referencements().empty());
  }
}

// A deletion passes when the articles that refer to the deleted ones are deleted in the same call,
// whatever their order: {b, c} and {c, b} are accepted. {a, b} is refused because c stays and
// still has b as its sponsor.
TEST(XiCS, SuppressionDArticlesReferences)
{
  struct Cas
  {
    const char* Nom;
    bool Groupe;                      // delete in the groups, else in the members
    std::vector<const char*> Noms;    // the articles deleted in one call
    bool Accepte;
  };
  // Groups g1 (members a, b) and g2 (none); b's sponsor is a, c's sponsor is b.
  const Cas cas[] = {
      {"groupe référencé", true, {"g1"}, false},
      {"groupe non référencé", true, {"g2"}, true},
      {"deux groupes dont un référencé", true, {"g2", "g1"}, false},
      {"parrain seul", false, {"a"}, false},
      {"membre non référencé", false, {"c"}, true},
      {"parrain avec son seul filleul", false, {"b", "c"}, true},
      {"filleul avant parrain", false, {"c", "b"}, true},
      {"parrain dont le filleul reste parrain", false, {"a", "b"}, false},
      {"toute la chaîne", false, {"a", "b", "c"}, true},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    // Accepted rows delete articles, so each row gets a base of its own.
    TBase b;
    std::map<std::string, std::uint32_t> n;
    TGroupe g1 = G("g1"), g2 = G("g2");
    n["g1"] = b.Groupes.CreerArticle(g1);
    n["g2"] = b.Groupes.CreerArticle(g2);
    TMembre a = M("a", n["g1"]);
    n["a"] = b.Membres.CreerArticle(a);
    TMembre mb = M("b", n["g1"], n["a"]);
    n["b"] = b.Membres.CreerArticle(mb);
    TMembre mc = M("c", n["g2"], n["b"]);
    n["c"] = b.Membres.CreerArticle(mc);
    // The std::string makes this a comparison of texts; two char pointers would be compared by
    // address.
    if (c.Nom == std::string("groupe non référencé"))
    {
      // c moves to g1 so that g2 is free.
      mc.Groupe = n["g1"];
      ASSERT_TRUE(b.Membres.ModifierArticle(n["c"], mc));
    }
    // The cast gives both branches a common type, so the deletion below is written once for either
    // table.
    TXiClientServeur_& t = c.Groupe ? static_cast<TXiClientServeur_&>(b.Groupes) : b.Membres;
    std::vector<std::uint32_t> numeros;
    for (const char* x : c.Noms) numeros.push_back(n[x]);
    const std::int32_t avant = t.NombreArticles();
    if (c.Accepte)
    {
      EXPECT_TRUE(t.SupprimerArticles(numeros.data(), static_cast<std::int32_t>(numeros.size()) - 1));
      EXPECT_EQ(t.NombreArticles(), avant - static_cast<std::int32_t>(numeros.size()));
    }
    else
    {
      EXPECT_THROW(t.SupprimerArticles(numeros.data(), static_cast<std::int32_t>(numeros.size()) - 1),
                   EExceptionReferencementArticleSurSuppression);
      // A refusal covers the whole call: for {a, b} both members must still be there, with none
      // deleted before the blocking reference was met.
      EXPECT_EQ(t.NombreArticles(), avant);
    }
  }
  // Counting: self references of an article are not counted.
  TBase b;
  TGroupe g = G("g");
  const std::uint32_t ng = b.Groupes.CreerArticle(g);
  TMembre a = M("a", ng);
  const std::uint32_t na = b.Membres.CreerArticle(a);
  // An article's number is known only after its creation, so making it its own sponsor takes a
  // modification.
  a.Parrain = na;
  ASSERT_TRUE(b.Membres.ModifierArticle(na, a));
  EXPECT_EQ(b.Membres.NombreReferences(na), 0);
  EXPECT_FALSE(b.Membres.EstReference(na));
  EXPECT_TRUE(b.Membres.SupprimerArticles(&na, 0));
  // The group's only member is gone, and its reference no longer counts.
  EXPECT_EQ(b.Groupes.NombreReferences(ng), 0);
  // An empty list, with last index -1 and no array, counts as a success.
  EXPECT_TRUE(b.Groupes.SupprimerArticles(nullptr, -1));
}

TEST(XiCS, ModificationsControlees)
{
  TBase b;
  TGroupe g1 = G("g1"), g2 = G("g2");
  const std::uint32_t n1 = b.Groupes.CreerArticle(g1);
  const std::uint32_t n2 = b.Groupes.CreerArticle(g2);
  TMembre m = M("m", n1);
  const std::uint32_t nm = b.Membres.CreerArticle(m);

  TMembre autreIdent = m;
  // m received another Ident at its creation, so this copy differs from the stored article by its
  // Ident alone.
  autreIdent.Ident = 40;
  EXPECT_THROW(b.Membres.ModifierArticle(nm, autreIdent), EExceptionModificationIdent);
  TMembre groupeInexistant = m;
  groupeInexistant.Groupe = 999;
  EXPECT_THROW(b.Membres.ModifierArticle(nm, groupeInexistant), EExceptionReferencementInvalide);
  // A missing article makes ModifierArticle throw, whereas Modifier, further down, returns false
  // and sets a result code.
  EXPECT_THROW(b.Membres.ModifierArticle(nm + 5, m), EExceptionArticleInexistant);

  // The plain modification refuses a change of reference, and says so.
  TMembre autreGroupe = m;
  autreGroupe.Groupe = n2;
  // An addition that succeeds comes in between, so the refusal code read below can only come from
  // the Modifier call that follows.
  b.Membres.Ajouter(M("pour le résultat", n1));
  EXPECT_FALSE(b.Membres.Modifier(nm, autreGroupe));
  EXPECT_EQ(b.Membres.DernierResultat(), TCustomXi::RES_MODIFICATION_REFUSEE);
  // The table itself turned the change down, not a hook, so there is no hook to report.
  EXPECT_EQ(b.Membres.DernierHookRefusant(), nullptr);
  EXPECT_EQ(b.Membres.Ligne(nm)->Groupe, n1);
  EXPECT_FALSE(b.Membres.Modifier(nm, autreIdent));
  EXPECT_FALSE(b.Membres.Modifier(nm + 5, m));
  EXPECT_EQ(b.Membres.DernierResultat(), TCustomXi::RES_MODIFICATION_INEXISTANT);
  // The same change, checked, goes through; a change of name alone needs no check.
  EXPECT_TRUE(b.Membres.ModifierArticle(nm, autreGroupe));
  EXPECT_EQ(b.Membres.Ligne(nm)->Groupe, n2);
  autreGroupe.Nom = "renommé";
  // Groupe already equals n2 in the stored article, so only the name differs and the plain
  // modification accepts it.
  EXPECT_TRUE(b.Membres.Modifier(nm, autreGroupe));
  // With these flags the Ident change that ModifierArticle refused goes through. autreIdent is a
  // copy of the first m, so the same call also brings back group n1 and the name "m".
  EXPECT_TRUE(b.Membres.ModifierAvecControle(nm, &autreIdent, TXiClientServeur_::cmIdent | TXiClientServeur_::cmReferencesValides));
  EXPECT_EQ(b.Membres.IdentDeNumero(nm), 40u);
  // A refused modification (unique name) raises.
  TGroupe doublon = g2;
  doublon.Nom = "g1";
  EXPECT_THROW(b.Groupes.ModifierArticle(n2, doublon), EExceptionModificationImpossible);
}

TEST(XiCS, ReferencesParGenreEtParIdent)
{
  TBase b;
  TGroupe g = G("g");
  const std::uint32_t ng = b.Groupes.CreerArticle(g);
  TMembre m = M("m", ng);
  const std::uint32_t nm = b.Membres.CreerArticle(m);
  // Offsets so that Idents and numbers differ.
  b.Groupes.SetCompteurIdent(100);
  TGroupe h = G("h");
  const std::uint32_t nh = b.Groupes.CreerArticle(h);
  // The creation adds one to the counter and uses the result, so 100 gives 101, well away from the
  // article's number nh.
  ASSERT_EQ(h.Ident, 101u);

  struct Cas
  {
    const char* Nom;
    TLien Lien;
    bool Valide;
  };
  // Where the genre has a table, Cible is looked up among the Idents of that table: 101 finds h
  // among the groups but nothing among the members. GC_Externe and the value 9 have no table
  // associated, so their targets are accepted without a lookup.
  const Cas cas[] = {
      {"groupe par ident", L(GC_Groupe, 101), true},
      {"groupe par numéro (refusé)", L(GC_Groupe, nh), false},
      {"membre par ident", L(GC_Membre, m.Ident), true},
      {"ident d'un groupe sous le genre membre", L(GC_Membre, 101), false},
      {"nul refusé", L(GC_Groupe, 0), false},
      {"genre sans table", L(GC_Externe, 123456), true},
      {"genre hors énumération", L(static_cast<TypeGenreCible>(9), 5), true},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    TLien l = c.Lien;
    if (c.Valide)
      EXPECT_NE(b.Liens.CreerArticle(l), 0u);
    else
      EXPECT_THROW(b.Liens.CreerArticle(l), EExceptionReferencementInvalide);
  }
  // The group h is referenced by its Ident: it cannot go; the member neither.
  EXPECT_EQ(b.Groupes.NombreReferences(nh), 1);
  EXPECT_THROW(b.Groupes.SupprimerArticles(&nh, 0), EExceptionReferencementArticleSurSuppression);
  EXPECT_THROW(b.Membres.SupprimerArticles(&nm, 0), EExceptionReferencementArticleSurSuppression);
  EXPECT_EQ(b.Groupes.ReferencementsReferencant().size(), 2u);  // members' group, links
  EXPECT_EQ(b.Liens.ReferencementsReferencant().size(), 0u);
}

// The number a by-Ident reference designates is found in the destination table,
// not in the table that holds the field.
TEST(XiCS, NumeroReferenceParIdentChercheDansLaDestination)
{
  TBase b;
  b.Groupes.SetCompteurIdent(50);
  TGroupe a = G("a"), c = G("c");
  b.Groupes.CreerArticle(a);
  const std::uint32_t nc = b.Groupes.CreerArticle(c);  // Ident 52
  // This link is never added to the table: NumeroReference works on a record passed to it, stored
  // or not.
  TLien l = L(GC_Groupe, 52);
  TImplReferencement& ref = *b.Liens.Referencements()[0];
  EXPECT_EQ(ref.NumeroReference(&l), nc);
  // The links table has its own article of Ident 52: it must not answer for the group.
  b.Liens.SetCompteurIdent(51);
  // GC_Externe has no table, so the 0 passes although the reference does not allow null.
  TLien propre = L(GC_Externe, 0);
  b.Liens.CreerArticle(propre);
  ASSERT_EQ(propre.Ident, 52u);
  EXPECT_EQ(ref.NumeroReference(&l), nc);
  TLien absent = L(GC_Groupe, 60);
  // An Ident that finds no group gives number 0, the same answer as for no article.
  EXPECT_EQ(ref.NumeroReference(&absent), 0u);
  // A search mask with an unknown Ident passes as a zero would; a valid one passes.
  TOptionsSauvees o;
  OptionsLibrairies.xi.autoriseZeroDansMasqueRecherche = false;
  const std::vector<TInfoChamp*> champs{ref.Champ()};
  EXPECT_TRUE(b.Liens.VerifierValeurs(&l, champs, 0, 0));
  // Ident 60 matches no group, so it is refused here, while l with Ident 52 passes under the same
  // option.
  EXPECT_FALSE(b.Liens.VerifierValeurs(&absent, champs, 0, 0));
  OptionsLibrairies.xi.autoriseZeroDansMasqueRecherche = true;
  TLien zero = L(GC_Groupe, 0);
  EXPECT_TRUE(b.Liens.VerifierValeurs(&zero, champs, 0, 0));
}

// With zero allowed in search masks, only the field's own zero passes: an Ident or a
// number that designates nothing is refused, by Ident as by number.
TEST(XiCS, MasqueDeRechercheAvecValeurInconnueRefuse)
{
  TBase b;
  b.Groupes.SetCompteurIdent(50);
  TGroupe g = G("g");
  const std::uint32_t ng = b.Groupes.CreerArticle(g);  // Ident 51
  TOptionsSauvees o;
  struct Cas
  {
    const char* Nom;
    bool ZeroAutorise;
    bool ParIdent;
    std::uint32_t Valeur;
    bool Attendu;
  };
  // 51 is the Ident of g and ng its number. The values 60 and ng + 9 designate nothing, so they
  // must fail even where a plain 0 is allowed.
  const Cas cas[] = {
      {"ident connu", true, true, 51, true},
      {"ident inconnu", true, true, 60, false},
      {"ident zéro", true, true, 0, true},
      {"ident zéro sans l'option", false, true, 0, false},
      {"numéro connu", true, false, ng, true},
      {"numéro inconnu", true, false, ng + 9, false},
      {"numéro zéro", true, false, 0, true},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    // The option is global and differs between rows, so it is set before each check; the saved
    // options come back at the end of the test.
    OptionsLibrairies.xi.autoriseZeroDansMasqueRecherche = c.ZeroAutorise;
    // Cible of a link is a reference by Ident and Groupe of a member one by number, so the two
    // tables cover both kinds.
    if (c.ParIdent)
    {
      TLien l = L(GC_Groupe, c.Valeur);
      EXPECT_EQ(b.Liens.VerifierValeurs(&l, {b.Liens.Referencements()[0]->Champ()}, 0, 0), c.Attendu);
    }
    else
    {
      TMembre m = M("m", c.Valeur);
      EXPECT_EQ(b.Membres.VerifierValeurs(&m, {b.Membres.Referencements()[0]->Champ()}, 0, 0), c.Attendu);
    }
  }
}

TEST(XiCS, TransformerChangeLaCibleEtLeGenre)
{
  TBase b;
  TGroupe g = G("g");
  const std::uint32_t ng = b.Groupes.CreerArticle(g);
  TMembre m = M("m", ng);
  const std::uint32_t nm = b.Membres.CreerArticle(m);
  TLien l = L(GC_Groupe, g.Ident);
  TImplReferencement& ref = *b.Liens.Referencements()[0];
  std::uint32_t vu = 0;
  // Redirects a reference to the member table: the genre follows.
  ref.Transformer(&l, [&](TXiClientServeur_* ADest, std::uint32_t ANumero, bool AParIdent, bool ANull,
                          const TFonctionCorrespondClasse& ACorrespond) {
    // The callback receives the present destination and the number of the article designated
    // there, already found from the Ident held in the record.
    EXPECT_EQ(ADest, &b.Groupes);
    EXPECT_TRUE(AParIdent);
    EXPECT_FALSE(ANull);
    vu = ANumero;
    // Naming the old and new table classes is what tells the reference to change its genre; the
    // returned value alone changes only Cible.
    EXPECT_TRUE(ACorrespond(typeid(TTableGroupes), typeid(TTableMembres)));
    // The reference is by Ident, so the callback must return the Ident of the new target, not its
    // number.
    return b.Membres.IdentDeNumero(nm);
  });
  EXPECT_EQ(vu, ng);
  EXPECT_EQ(l.Genre, GC_Membre);
  EXPECT_EQ(l.Cible, m.Ident);
  // A function that keeps the class keeps the genre.
  ref.Transformer(&l, [](TXiClientServeur_*, std::uint32_t, bool, bool, const TFonctionCorrespondClasse& ACorrespond) {
    EXPECT_TRUE(ACorrespond(typeid(TTableMembres), typeid(TTableMembres)));
    // No genre is associated with the links table in TBase, so this replacement is turned down and
    // the genre stays as it was.
    EXPECT_FALSE(ACorrespond(typeid(TTableMembres), typeid(TTableLiens)));
    return 0u;
  });
  EXPECT_EQ(l.Genre, GC_Membre);
  // The 0 returned by the callback is written as it is: Transformer does not apply the rule that
  // this reference refuses null.
  EXPECT_EQ(l.Cible, 0u);
}

TEST(XiCS, DelegueRecoitLesModificationsControlees)
{
  TBase b;
  TGroupe g = G("g");
  const std::uint32_t ng = b.Groupes.CreerArticle(g);
  TMembre m = M("m", ng);
  b.Membres.CreerArticle(m);
  TRef<TDelegueEnregistreur> d = NouveauRef<TDelegueEnregistreur>();
  // Set only now, so that g is an ordinary local article and the later changes go to the delegate.
  b.Groupes.SetDelegueModifications(TRef<IDelegueModificationsXi>(d.get()));
  void* cs = nullptr;
  ASSERT_EQ(b.Groupes.QueryInterface(IXiClientServeur::IID, &cs), 0);
  // Both sides are brought to the same interface type, because the recorder has several bases and
  // their addresses may differ.
  EXPECT_EQ(static_cast<IXiClientServeur*>(cs)->GetDelegueModifications().get(), static_cast<IDelegueModificationsXi*>(d.get()));

  TGroupe nouveau = G("n");
  EXPECT_EQ(b.Groupes.CreerArticle(nouveau), 77u);
  // A delegated creation adds nothing locally: the table still holds only g, and the counter does
  // not move either.
  EXPECT_EQ(b.Groupes.NombreArticles(), 1);
  EXPECT_EQ(b.Groupes.CompteurIdent(), 1u);  // the server gives the Ident
  ASSERT_EQ(d->Crees.size(), 1u);
  EXPECT_EQ(d->Crees[0].Nom, "n");
  EXPECT_EQ(d->Crees[0].Ident, 0u);

  TGroupe renomme = g;
  renomme.Nom = "r";
  EXPECT_TRUE(b.Groupes.ModifierArticle(ng, renomme));
  EXPECT_EQ(d->Modifies, std::vector<std::uint32_t>{ng});
  // The delegate answered true, yet the local article keeps its old name: the table hands the
  // change over and does not apply it.
  EXPECT_EQ(b.Groupes.Ligne(ng)->Nom, "g");
  // The local checks come first: a referenced article is not handed over.
  EXPECT_THROW(b.Groupes.SupprimerArticles(&ng, 0), EExceptionReferencementArticleSurSuppression);
  EXPECT_TRUE(d->Supprimes.empty());
  // The delegate is taken off for one creation, to get a local article that nothing references,
  // and then put back so that its deletion passes the checks and is handed over.
  b.Groupes.SetDelegueModifications(nullptr);
  TGroupe libre = G("libre");
  const std::uint32_t nl = b.Groupes.CreerArticle(libre);
  b.Groupes.SetDelegueModifications(TRef<IDelegueModificationsXi>(d.get()));
  EXPECT_TRUE(b.Groupes.SupprimerArticles(&nl, 0));
  EXPECT_EQ(d->Supprimes, std::vector<std::uint32_t>{nl});
  // As for a modification, the deletion was only passed on, so the article is still in the local
  // table.
  EXPECT_TRUE(b.Groupes.ArticleExiste(nl));
}

TEST(XiCS, RollbackRendLeCompteurDIdents)
{
  TBase b;
  TGroupe a = G("a");
  b.Groupes.CreerArticle(a);
  b.Groupes.InitTrans();
  // A second level inside the first, so that the inner commit below is still subject to the outer
  // rollback.
  b.Groupes.InitTrans();
  TGroupe x = G("x"), y = G("y");
  b.Groupes.CreerArticle(x);
  b.Groupes.Commit();
  b.Groupes.CreerArticle(y);
  EXPECT_EQ(b.Groupes.CompteurIdent(), 3u);
  // Undoes the outer level, including x, which the inner level had committed: the counter goes
  // from 3 back to 1 and Ident 2 is free for z.
  b.Groupes.Rollback();
  EXPECT_EQ(b.Groupes.CompteurIdent(), 1u);
  EXPECT_EQ(b.Groupes.NombreArticles(), 1);
  EXPECT_EQ(b.Groupes.NumeroDeIdent(2), 0u);
  TGroupe z = G("z");
  b.Groupes.CreerArticle(z);
  EXPECT_EQ(z.Ident, 2u);
}

TEST(XiCS, ChainesChiffreesOrdonneesParLeChiffreurDeLaBase)
{
  TXiClientServeur<TContact> t;
  const std::vector<std::uint8_t> cle(16, 7), iv(16, 3);
  TRef<TChiffreurBaseFixe> base = NouveauRef<TChiffreurBaseFixe>(CreerChiffreurAesCbc(cle, iv));
  // Without a cipher holder nothing can be enciphered.
  EXPECT_THROW(t.ChiffrerChaine("x", SD_Normale), Exception);
  // Must come before the strings are enciphered, since ChiffrerChaine throws without it.
  t.SetChiffreurBase(TRef<IChiffreurBase>(base.get()));
  auto& parNom = t.CreerIndex(true, {"Nom"}, 0);
  auto& parNote = t.CreerIndex(false, {"Note"}, 0);
  // The rows are in order neither by name nor by note, so the sorted lists read below must come
  // from the indexes and not from the order of insertion.
  for (auto [nom, note] : {std::pair{"bernard", "z"}, {"Alice", "b"}, {"claude", "a"}})
  {
    TContact c;
    c.Nom = t.ChiffrerChaine(nom, SD_Normale);
    // ChiffrerChaine returns the ordinary enciphered type, so only its enciphered value is moved
    // into the sensitive field.
    c.Note.FValeurChiffree = t.ChiffrerChaine(note, SD_Sensible).FValeurChiffree;
    t.CreerArticle(c);
  }
  std::vector<std::string> noms, notes;
  // Follows the index and deciphers each name; the sorted result shows that the index orders
  // articles by clear text.
  for (std::uint32_t n : parNom.ListeNumeros()) noms.push_back(t.DechiffrerChaine(t.Ligne(n)->Nom, SD_Normale));
  for (std::uint32_t n : parNote.ListeNumeros()) notes.push_back(t.Ligne(n)->Note.Valeur(base->GetChiffreur(1, 1).get()));
  EXPECT_EQ(noms, (std::vector<std::string>{"Alice", "bernard", "claude"}));
  EXPECT_EQ(notes, (std::vector<std::string>{"a", "b", "z"}));
  // Case does not separate two names under the unique index.
  TContact doublon;
  doublon.Nom = t.ChiffrerChaine("ALICE", SD_Normale);
  EXPECT_THROW(t.CreerArticle(doublon), EExceptionCreationImpossible);
  // Write ciphers only, of the field's sensitivity.
  const auto& d = base->Demandes;
  EXPECT_TRUE(std::all_of(d.begin(), d.end(), [](auto p) { return p.first == 1; }));
  // Also makes sure that requests were recorded at all, since all_of on an empty list would be
  // true.
  EXPECT_TRUE(std::any_of(d.begin(), d.end(), [](auto p) { return p.second == 1; }));
}

TEST(XiCS, TableTypee)
{
  TTableGroupesNommes t;
  TGroupe d;
  t.ContenuParDefaut(&d);
  EXPECT_EQ(d.Nom, "(sans nom)");
  TXiClientServeur<TGroupe> brute;
  // d still holds the name from the other table and now an Ident; both must be cleared, so the
  // default replaces the whole record.
  d.Ident = 3;
  brute.ContenuParDefaut(&d);
  EXPECT_EQ(d.Nom, "");
  EXPECT_EQ(d.Ident, 0u);
  ASSERT_NE(t.IndexIdent(), nullptr);
  EXPECT_TRUE(t.IndexIdent()->EstUnique());

  TGroupe a = G("a"), b = G("b");
  const std::uint32_t na = t.CreerArticle(a);
  t.CreerArticle(b);
  TGroupe lu;
  ASSERT_TRUE(t.Lire(na, lu));
  lu.Nom = "changé";
  // Lire fills a copy, so changing lu does not touch the stored article.
  EXPECT_EQ(t.Ligne(na)->Nom, "a");
  EXPECT_FALSE(t.Lire(99, lu));
  // A failed read also resets the record, so the "changé" left from before cannot be taken for
  // data that was read.
  EXPECT_EQ(lu.Nom, "");
  EXPECT_EQ(t.Article(na, 1)->Valeur().Nom, "a");
  std::vector<std::uint32_t> parcours;
  // Suivant moves to the first article as well as to the next ones, so it must be called before
  // Numero; hence the loop has no increment.
  for (TIterateurIndexXi it = t.GetEnumerator(); it.Suivant();) parcours.push_back(it.Numero());
  EXPECT_EQ(parcours, t.ListeNumeros());
  // The "!" reverses the order on Nom: "b", at number na + 1, comes before "a". The index is made
  // after the articles and must include them.
  auto& parNomIdent = t.CreerIndex(true, {"!Nom", "Ident"}, 1);
  EXPECT_EQ(parNomIdent.ListeNumeros(), (std::vector<std::uint32_t>{na + 1, na}));
  // Only the first key field is compared: the Ident of G("a") is 0 and that of the stored article
  // is 1, yet it is found by its name.
  EXPECT_EQ(parNomIdent.PremierNumeroPourCle(G("a"), 1), na);
  // The field exists and the names are distinct, so it is the unknown last argument that makes the
  // creation fail.
  EXPECT_THROW(t.CreerIndex(true, {"Nom"}, 0, "Inconnu"), EExceptionErreurCreationIndex);
}

TEST(XiCS, ReferenceSurUnChampInconnuOuNonEntier)
{
  TBase b;
  EXPECT_THROW(b.Membres.AjouterReferencementsSimples("Inconnu", &b.Groupes, false), EExceptionErreurCreationIndex);
  // Nom exists but is a string, and a reference needs an integer field to hold a number or an
  // Ident.
  EXPECT_THROW(b.Membres.AjouterReferencementsSimples("Nom", &b.Groupes, false), EExceptionErreurCreationIndex);
  // Ident is an integer, but it does not have the enumeration type that the genre field must have.
  EXPECT_THROW(b.Liens.AjouterReferencementsParGenre(TypeInfo<TypeGenreCible>(), true, "Cible", "Ident", false),
               EExceptionErreurCreationIndex);
  // The failed declarations leave nothing half added: only Groupe and Parrain, declared by TBase,
  // remain.
  EXPECT_EQ(b.Membres.Referencements().size(), 2u);
}

TEST(XiCS, TablesDetruitesDansNImporteQuelOrdre)
{
  auto groupes = std::make_unique<TTableGroupes>();
  auto membres = std::make_unique<TTableMembres>(*groupes);
  // These tables are built outside TBase, so their references have to be declared by hand.
  membres->DeclarerReferencements(1);
  EXPECT_EQ(groupes->ReferencementsReferencant().size(), 1u);
  // membres still holds a C++ reference to the destroyed table, so DeclarerReferencements must not
  // be called on it again.
  groupes.reset();
  // The member table's reference no longer reaches the group table.
  EXPECT_EQ(membres->Referencements()[0]->TableCible(nullptr), nullptr);
  TMembre m = M("m", 5);
  // With its target table gone, the reference to group 5 is no longer checked and the creation
  // passes.
  EXPECT_NE(membres->CreerArticle(m), 0u);
  auto g2 = std::make_unique<TTableGroupes>();
  auto m2 = std::make_unique<TTableMembres>(*g2);
  m2->DeclarerReferencements(1);
  m2.reset();
  // In the other order, the member table withdraws its reference from the group table as it is
  // destroyed, which leaves no dangling entry there.
  EXPECT_TRUE(g2->ReferencementsReferencant().empty());
}

// A reference looks articles up through an index of its owner on its field: an
// existing one (the unique one preferred), else one made for it.
TEST(XiCS, IndexDeRechercheDesReferences)
{
  class TMembresIndexes : public TXiClientServeur<TMembre>
  {
  public:
    // Created before the unique index, so that finding FUnique below shows a preference and not
    // just the first match. Groupe is the leading field of both.
    TIndexComparaison<TMembre>& FNonUnique = CreerIndex(false, {"Groupe"}, 0);
    TIndexComparaison<TMembre>& FUnique = CreerIndex(true, {"Groupe", "Nom"}, 1);
  };
  TTableGroupes groupes;
  TMembresIndexes avec;
  avec.AjouterReferencementsSimples("Groupe", &groupes, false);
  EXPECT_EQ(avec.Referencements()[0]->IndexRecherche(), &avec.FUnique);
  TTableMembres sans(groupes);
  sans.DeclarerReferencements(0);
  TIndexComparaison_* fait = sans.Referencements()[0]->IndexRecherche();
  // The only index TTableMembres declares itself is on Nom, which cannot serve a search by group,
  // so the reference made an internal one on Groupe alone.
  EXPECT_NE(dynamic_cast<TIndexComparaisonInterne_*>(fait), nullptr);
  EXPECT_EQ(fait->ChampsCles().size(), 1u);
  // The by-genre reference searches on the genre, then the field.
  TBase b;
  const auto cles = b.Liens.Referencements()[0]->IndexRecherche()->ChampsCles();
  ASSERT_EQ(cles.size(), 2u);
  EXPECT_EQ(cles[0]->NomChamp(), "Genre");
  EXPECT_EQ(cles[1]->NomChamp(), "Cible");
}

TEST(XiCS, ValeursInterditesDesReferences)
{
  TBase b;
  TGroupe g1 = G("g1"), g2 = G("g2");
  const std::uint32_t n1 = b.Groupes.CreerArticle(g1);
  const std::uint32_t n2 = b.Groupes.CreerArticle(g2);
  TImplReferencement& ref = *b.Membres.Referencements()[0];
  TMembre m = M("m", n1);
  // Two forbidden values chained together. n1, the one m uses, comes second, so the check has to
  // go past the head of the list.
  ref.ValeursInterdites(&m) = new TListeValInterdites{n2, new TListeValInterdites{n1, nullptr}};
  EXPECT_FALSE(ref.EstValide(&m, false));
  // The second argument makes the check ignore the forbidden values; the group itself exists, so
  // the reference is valid.
  EXPECT_TRUE(ref.EstValide(&m, true));
  EXPECT_THROW(b.Membres.CreerArticle(m), EExceptionReferencementInvalide);
  // A search mask does not look at them.
  EXPECT_TRUE(b.Membres.VerifierValeurs(&m, {ref.Champ()}, 0, 0));
  // Clears the list before the last creation, which then accepts the same record that was refused
  // above.
  b.Membres.LibererValeursInterditesReferences();
  EXPECT_EQ(ref.ValeursInterdites(&m), nullptr);
  EXPECT_NE(b.Membres.CreerArticle(m), 0u);
}

// A destination article without Ident is referenced by no Ident: the null references
// of the owner are not taken for references to it.
TEST(XiCS, ArticleSansIdentNonReferenceParLesReferencesNulles)
{
  // Like the links table of TBase, but with null allowed, since the test has to store a link whose
  // Cible is 0.
  class TLiensNulsPermis : public TXiClientServeur<TLien>
  {
  public:
    void DeclarerReferencements(std::int32_t) override
    {
      AjouterReferencementsParGenre(TypeInfo<TypeGenreCible>(), true, "Cible", "Genre", true);
    }
  };
  TXiClientServeur<TSansIdent> noms;
  TLiensNulsPermis liens;
  TAssocParGenreValeurEtTable genres;
  // Puts a table whose records have no Ident behind a reference that searches by Ident.
  genres.Associer(GC_Groupe, &noms);
  liens.SetAssociationGenres(&genres);
  liens.DeclarerReferencements(0);
  TSansIdent s{"x"};
  const std::uint32_t n = noms.CreerArticle(s);
  TLien nul = L(GC_Groupe, 0);
  ASSERT_NE(liens.CreerArticle(nul), 0u);
  // The article's Ident reads as 0, and so does Cible in the stored link. Comparing the two values
  // alone would count a reference and block the deletion below.
  EXPECT_EQ(noms.NombreReferences(n), 0);
  EXPECT_TRUE(noms.SupprimerArticles(&n, 0));
}
