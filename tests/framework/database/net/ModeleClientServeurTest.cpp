// Model test: a client copy of a base whose checked changes go to the server's base
// through a delegate and come back as applied changes, in nested transactions,
// against a model kept by Ident (numbers are local to each copy).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "tests/framework/database/Graine.h"
#include "tests/framework/database/net/TablesCS.h"

using namespace tcs;

namespace
{
using TCorrespondance = std::map<TXiClientServeur_*, TXiClientServeur_*>;

// Owns one temporary article buffer of a table and gives it back on every exit, including when a
// checked operation raises. Copying is disabled because two owners would release the same buffer.
// The table must outlive it.
class TTampon
{
public:
  explicit TTampon(TCustomXi& ATable) : FTable(ATable), FP(ATable.AllouerBufferTemporaire(true)) {}
  ~TTampon() { FTable.LibererBufferTemporaire(FP, true); }
  TTampon(const TTampon&) = delete;
  TTampon& operator=(const TTampon&) = delete;
  void* Get() const { return FP; }

private:
  TCustomXi& FTable;
  void* FP;
};

// The references of ATable in AContenu designate articles of the other copy.
void Traduire(TXiClientServeur_& ATable, void* AContenu, const TCorrespondance& AAutreCopie)
{
  // Rewrites in place each reference the table declares, going from a local number to the Ident
  // shared by both copies, then to the number in the other copy.
  for (const auto& r : ATable.Referencements())
    r->Transformer(AContenu, [&](TXiClientServeur_* ADest, std::uint32_t ANumero, bool AParIdent, bool,
                                 const TFonctionCorrespondClasse&) -> std::uint32_t {
      // Zero means no reference and stays zero in either copy.
      if (ANumero == 0) return 0;
      const std::uint32_t ident = ADest->IdentDeNumero(ANumero);
      // A reference held by Ident needs no second step, since Idents are the same on both sides.
      // For the others, at() raises if the target table is missing from the map.
      return AParIdent ? ident : AAutreCopie.at(ADest)->NumeroDeIdent(ident);
    });
}

// Stands for the remote server: applies the change there with the checked
// operations, then to the client copy as the server's answer.
class TDelegueVersServeur : public TInterfacedObject, public virtual IDelegueModificationsXi
{
  KV_CLASSE(TDelegueVersServeur, TInterfacedObject)
  KV_INTERFACES(IDelegueModificationsXi)
  TDelegueVersServeur(TXiClientServeur_& AClient, TXiClientServeur_& AServeur, const TCorrespondance& AVersServeur,
                      const TCorrespondance& AVersClient)
      : FClient(AClient), FServeur(AServeur), FVersServeur(AVersServeur), FVersClient(AVersClient)
  {
  }

  // The server creates first, so a refusal raises before the client copy is touched. The row is
  // then read back from the server, not taken from s, so the client stores what the server really
  // holds. The result is the client's number; ns has no meaning there.
  std::uint32_t Creer(const void* AContenu) override
  {
    TTampon s(FServeur);
    // Works on a copy: AContenu is const and its references carry client numbers, which the server
    // must not see.
    FServeur.Description().Copier(AContenu, s.Get());
    Traduire(FClient, s.Get(), FVersServeur);
    const std::uint32_t ns = FServeur.CreerArticle(s.Get());
    TTampon c(FClient);
    FServeur.LireArticle(ns, c.Get());
    Traduire(FServeur, c.Get(), FVersClient);
    // Applied directly with Ajouter; CreerArticle would be a checked change again and would go
    // back to the delegate.
    return FClient.Ajouter(c.Get());
  }
  // ANumero is a client number, so the server's article is found through the Ident. As in Creer,
  // the server is changed first and its stored row is translated back before the client copy is
  // updated.
  bool Modifier(std::uint32_t ANumero, const void* AContenu) override
  {
    const std::uint32_t ns = FServeur.NumeroDeIdentObligatoire(FClient.IdentDeNumero(ANumero));
    TTampon s(FServeur);
    FServeur.Description().Copier(AContenu, s.Get());
    Traduire(FClient, s.Get(), FVersServeur);
    FServeur.ModifierArticle(ns, s.Get());
    TTampon c(FClient);
    FServeur.LireArticle(ns, c.Get());
    Traduire(FServeur, c.Get(), FVersClient);
    return FClient.ModifierAvecControle(ANumero, c.Get(), TXiClientServeur_::cmReferencesValides);
  }
  // AHigh is the last index, not a count: three articles arrive with AHigh = 2, and -1 means none.
  // The same value is passed on to both copies. The client deletes only after the server has
  // accepted, and a false result from either side becomes an exception, because this method
  // returns nothing.
  void Supprimer(const std::uint32_t* ANumeros, std::int32_t AHigh) override
  {
    std::vector<std::uint32_t> ns;
    for (std::int32_t i = 0; i <= AHigh; ++i) ns.push_back(FServeur.NumeroDeIdentObligatoire(FClient.IdentDeNumero(ANumeros[i])));
    if (!FServeur.SupprimerArticles(ns.data(), AHigh)) throw Exception("suppression refusée par le serveur");
    if (!FClient.Supprimer(ANumeros, AHigh)) throw Exception("suppression refusée par la copie");
  }

private:
  // The tables and both maps are held by reference, so they must still exist whenever the delegate
  // is called.
  TXiClientServeur_& FClient;
  TXiClientServeur_& FServeur;
  const TCorrespondance& FVersServeur;
  const TCorrespondance& FVersClient;
};

// A member as both copies must agree on it: references are Idents, never local numbers, and 0
// stands for none.
struct TModeleMembre
{
  std::string Nom;
  std::uint32_t Groupe = 0;   // Idents
  std::uint32_t Parrain = 0;
  bool operator==(const TModeleMembre&) const = default;
};

struct TModeleLien
{
  TypeGenreCible Genre = GC_Groupe;
  std::uint32_t Cible = 0;
  bool operator==(const TModeleLien&) const = default;
};

// Expected state of the base, held by value so that copying it takes a full snapshot for a
// transaction. The counters are part of it, so a rollback restores them along with the rows.
struct TModele
{
  std::map<std::uint32_t, std::string> Groupes;
  std::map<std::uint32_t, TModeleMembre> Membres;
  std::map<std::uint32_t, TModeleLien> Liens;
  // Last Ident given in each table. A creation uses ++counter, so Idents start at 1, and a
  // deletion does not lower it, so a deleted Ident is not given again.
  std::uint32_t CompteurGroupes = 0, CompteurMembres = 0, CompteurLiens = 0;

  // Uses the library's own text comparison, so the model treats names such as g7 and G7 as the
  // name index does. AIgnore leaves out the group being renamed; 0 leaves out none, as no Ident is
  // 0.
  bool NomGroupePris(const std::string& ANom, std::uint32_t AIgnore) const
  {
    for (const auto& [i, n] : Groupes)
      if (i != AIgnore && TBaseComparer::ComparerTexte(&n, &ANom) == 0) return true;
    return false;
  }
  // The kind is compared as well as the Ident, because group 4 and member 4 are different
  // articles.
  bool LienVers(TypeGenreCible AGenre, std::uint32_t AIdent) const
  {
    for (const auto& [i, l] : Liens)
      if (l.Genre == AGenre && l.Cible == AIdent) return true;
    return false;
  }
  // Counts members in the group plus links of kind GC_Groupe to it. With two members in group 3,
  // one group link to 3 and one member link to 3, the result is 3.
  std::int32_t ReferencesGroupe(std::uint32_t AIdent) const
  {
    std::int32_t n = 0;
    for (const auto& [i, m] : Membres) n += m.Groupe == AIdent;
    for (const auto& [i, l] : Liens) n += l.Genre == GC_Groupe && l.Cible == AIdent;
    return n;
  }
};

// Picks a random key, or 0 when the map is empty, in which case nothing is drawn from AG. With
// keys 2, 5, 9 and a draw of 10, 10 % 3 = 1 gives 5.
template <class M>
std::uint32_t AuHasard(const M& AMap, std::mt19937_64& AG)
{
  if (AMap.empty()) return 0;
  return std::next(AMap.begin(), static_cast<std::ptrdiff_t>(AG() % AMap.size()))->first;
}
}  // namespace

KV_CLASSE_IMPL(TDelegueVersServeur)

TEST(ModeleClientServeur, CopieClienteEtServeurAuPasAvecTransactionsImbriquees)
{
  TOptionsSauvees o;
  OptionsLibrairies.xi.verifindexes = true;
  // Every table numbers from its own offset: a number of the wrong copy is missing.
  OptionsLibrairies.xi.decalagenumeros = cDecalageFixe;
  const std::uint64_t graine = GraineTest();
  // Attaches the seed to every failure message, so the failing sequence can be run again.
  SCOPED_TRACE(TexteGraine(graine));
  std::mt19937_64 g(graine);
  auto hasard = [&g](int n) { return static_cast<int>(g() % static_cast<std::uint64_t>(n)); };

  TBase serveur, client;
  TCorrespondance versServeur, versClient;
  // Tables are paired by index, so both bases must list them in the same order.
  for (std::size_t i = 0; i < serveur.Tables().size(); ++i)
  {
    versServeur[client.Tables()[i]] = serveur.Tables()[i];
    versClient[serveur.Tables()[i]] = client.Tables()[i];
  }
  // Only the client's tables get a delegate; the server's apply their changes themselves.
  for (std::size_t i = 0; i < serveur.Tables().size(); ++i)
    client.Tables()[i]->SetDelegueModifications(
        NouveauRef<TDelegueVersServeur>(*client.Tables()[i], *serveur.Tables()[i], versServeur, versClient));
  // The test proves little without this: with equal offsets, an untranslated number could land on
  // a valid article of the other copy.
  ASSERT_NE(client.Groupes.Decalage(), serveur.Groupes.Decalage());

  TModele m;
  // One snapshot of the model per open transaction, the innermost last.
  std::vector<TModele> pile;

  // Compares one copy with the whole model. The counts come first: once they match, finding every
  // expected Ident also shows that there is no extra article.
  auto verifierCopie = [&](TBase& b, bool AServeur) {
    SCOPED_TRACE(AServeur ? "serveur" : "client");
    ASSERT_EQ(b.Groupes.NombreArticles(), static_cast<std::int32_t>(m.Groupes.size()));
    ASSERT_EQ(b.Membres.NombreArticles(), static_cast<std::int32_t>(m.Membres.size()));
    ASSERT_EQ(b.Liens.NombreArticles(), static_cast<std::int32_t>(m.Liens.size()));
    for (const auto& [ident, nom] : m.Groupes)
    {
      const TGroupe* x = b.Groupes.Ligne(b.Groupes.NumeroDeIdent(ident));
      ASSERT_TRUE(x) << ident;
      ASSERT_EQ(x->Nom, nom);
    }
    for (const auto& [ident, mm] : m.Membres)
    {
      const TMembre* x = b.Membres.Ligne(b.Membres.NumeroDeIdent(ident));
      ASSERT_TRUE(x) << ident;
      // Local numbers differ between the copies, so they are turned into Idents before comparing.
      const TModeleMembre lu{x->Nom, b.Groupes.IdentDeNumero(x->Groupe), b.Membres.IdentDeNumero(x->Parrain)};
      ASSERT_EQ(lu, mm) << ident;
      // Looks at the raw number too: a non-zero number that resolved to Ident 0 would pass the
      // comparison above.
      ASSERT_EQ(x->Parrain == 0, mm.Parrain == 0);
    }
    for (const auto& [ident, l] : m.Liens)
    {
      const TLien* x = b.Liens.Ligne(b.Liens.NumeroDeIdent(ident));
      ASSERT_TRUE(x) << ident;
      ASSERT_EQ((TModeleLien{x->Genre, x->Cible}), l) << ident;
    }
    // The ident index walks the Idents in order.
    std::vector<std::uint32_t> idents, attendus;
    // std::map iterates by ascending key, so the expected list is already in index order.
    for (std::uint32_t n : b.Membres.ListeNumerosParIdent()) idents.push_back(b.Membres.IdentDeNumero(n));
    for (const auto& [ident, mm] : m.Membres) attendus.push_back(ident);
    ASSERT_EQ(idents, attendus);
    // The name index: the groups' names in order, each at its rank.
    std::vector<std::string> noms, nomsAttendus;
    const std::vector<std::uint32_t> parNom = b.Groupes.FParNom.ListeNumeros();
    for (std::size_t i = 0; i < parNom.size(); ++i)
    {
      noms.push_back(b.Groupes.Ligne(parNom[i])->Nom);
      // Ranks start at 1, hence i + 1.
      ASSERT_EQ(b.Groupes.FParNom.RangDeNumero(parNom[i]), static_cast<std::int32_t>(i + 1));
    }
    for (const auto& [ident, nom] : m.Groupes) nomsAttendus.push_back(nom);
    // The model's map is ordered by Ident, so the names are sorted with the comparison that the
    // index order is checked against.
    std::sort(nomsAttendus.begin(), nomsAttendus.end(),
              [](const std::string& a, const std::string& c) { return TBaseComparer::ComparerTexte(&a, &c) < 0; });
    ASSERT_EQ(noms, nomsAttendus);
    // This sample draws from the same generator as the operations. Adding or removing a check here
    // changes the sequence a given seed produces.
    if (const std::uint32_t gi = AuHasard(m.Groupes, g))
    {
      ASSERT_EQ(b.Groupes.NombreReferences(b.Groupes.NumeroDeIdent(gi)), m.ReferencesGroupe(gi));
    }
  };
  auto verifier = [&](int AEtape) {
    SCOPED_TRACE("étape " + std::to_string(AEtape));
    // An ASSERT inside a lambda leaves only that lambda; the wrapper is what stops this one as
    // well.
    ASSERT_NO_FATAL_FAILURE(verifierCopie(serveur, true));
    ASSERT_NO_FATAL_FAILURE(verifierCopie(client, false));
    ASSERT_EQ(serveur.Groupes.CompteurIdent(), m.CompteurGroupes);
    ASSERT_EQ(serveur.Membres.CompteurIdent(), m.CompteurMembres);
    ASSERT_EQ(serveur.Liens.CompteurIdent(), m.CompteurLiens);
  };

  // Runs a checked operation on the client: it must raise exactly when the model refuses.
  auto attendre = [&](bool ARefus, auto AOperation, const char* AQuoi) -> bool {
    // The result is true only if the operation went through, and callers update the model on that
    // alone. Only the library's Exception counts as a refusal; any other type escapes and fails
    // the test.
    bool leve = false;
    try
    {
      AOperation();
    }
    catch (const Exception& e)
    {
      leve = true;
      EXPECT_TRUE(ARefus) << AQuoi << " : " << NomClasseException(e) << " " << e.Message();
    }
    EXPECT_EQ(leve, ARefus) << AQuoi;
    return !leve;
  };

  const int etapes = 100000;
  for (int e = 0; e < etapes; ++e)
  {
    // One draw from 0 to 99 picks the operation. When a branch's guard fails, the draw falls
    // through to a later one: 5 with 90 articles present skips the creations and modifies a
    // member, if there is one.
    const int op = hasard(100);
    const std::size_t taille = m.Groupes.size() + m.Membres.size() + m.Liens.size();
    if (op < 12 && taille < 90)
    {
      // Only 25 names, some with a capital, so that clashes are frequent.
      TGroupe x = G("g" + std::to_string(hasard(25)));
      if (hasard(3) == 0) x.Nom[0] = 'G';
      // The verdict is taken from the model before the operation runs, so it cannot depend on the
      // outcome.
      const bool refus = m.NomGroupePris(x.Nom, 0);
      if (attendre(refus, [&] { client.Groupes.CreerArticle(x); }, "création de groupe"))
        m.Groupes[++m.CompteurGroupes] = x.Nom;
    }
    else if (op < 24 && taille < 90)
    {
      // Braced initialisers are evaluated left to right, which fixes the order of the draws for a
      // given seed. Groupe is 0 on purpose one time in eight, and also whenever there is no group;
      // that alone must refuse the creation, as Parrain is optional.
      TModeleMembre mm{"m" + std::to_string(hasard(30)), hasard(8) == 0 ? 0 : AuHasard(m.Groupes, g),
                       hasard(2) ? AuHasard(m.Membres, g) : 0};
      TMembre x = M(mm.Nom, client.Groupes.NumeroDeIdent(mm.Groupe), client.Membres.NumeroDeIdent(mm.Parrain));
      if (attendre(mm.Groupe == 0, [&] { client.Membres.CreerArticle(x); }, "création de membre"))
        m.Membres[++m.CompteurMembres] = mm;
    }
    else if (op < 32 && taille < 90)
    {
      const TypeGenreCible genre = static_cast<TypeGenreCible>(hasard(3));
      std::uint32_t cible = genre == GC_Groupe ? AuHasard(m.Groupes, g) : genre == GC_Membre ? AuHasard(m.Membres, g) : 0;
      if (hasard(6) == 0) cible = 1000 + static_cast<std::uint32_t>(hasard(10));  // no such Ident
      TLien x = L(genre, cible);
      const bool refus = genre != GC_Externe && (cible == 0 || cible >= 1000);
      if (attendre(refus, [&] { client.Liens.CreerArticle(x); }, "création de lien"))
        m.Liens[++m.CompteurLiens] = TModeleLien{genre, cible};
    }
    else if (op < 42 && !m.Membres.empty())
    {
      const std::uint32_t ident = AuHasard(m.Membres, g);
      const std::uint32_t n = client.Membres.NumeroDeIdent(ident);
      TModeleMembre mm = m.Membres[ident];
      // Starts from the client's current row, so the fields left alone keep valid local numbers.
      TMembre x = *client.Membres.Ligne(n);
      const int genre = hasard(4);
      if (genre == 0)
        mm.Nom = x.Nom = "m" + std::to_string(hasard(30));
      else if (genre == 1)
      {
        mm.Groupe = hasard(8) == 0 ? 0 : AuHasard(m.Groupes, g);
        x.Groupe = client.Groupes.NumeroDeIdent(mm.Groupe);
      }
      else if (genre == 2)
      {
        mm.Parrain = AuHasard(m.Membres, g);
        // A member is not made its own sponsor; the draw becomes no sponsor instead.
        if (mm.Parrain == ident) mm.Parrain = 0;
        x.Parrain = client.Membres.NumeroDeIdent(mm.Parrain);
      }
      else
        x.Ident = ident + 5000;
      // Case 3 tries to change the Ident, which must be refused; so must a member without a group.
      const bool refus = mm.Groupe == 0 || genre == 3;
      if (attendre(refus, [&] { client.Membres.ModifierArticle(n, x); }, "modification de membre"))
        m.Membres[ident] = mm;
    }
    else if (op < 48 && !m.Groupes.empty())
    {
      const std::uint32_t ident = AuHasard(m.Groupes, g);
      TGroupe x = *client.Groupes.Ligne(client.Groupes.NumeroDeIdent(ident));
      x.Nom = "g" + std::to_string(hasard(25));
      // Passing ident lets a group be given the name it already has.
      const bool refus = m.NomGroupePris(x.Nom, ident);
      if (attendre(refus, [&] { client.Groupes.ModifierArticle(client.Groupes.NumeroDeIdent(ident), x); },
                   "modification de groupe"))
        m.Groupes[ident] = x.Nom;
    }
    else if (op < 62 && taille > 0)
    {
      // One to three articles of one table, deleted in one call.
      const int quelle = hasard(3);
      // The set drops repeated draws, so three draws may leave one or two articles.
      std::set<std::uint32_t> choix;
      const int k = 1 + hasard(3);
      for (int i = 0; i < k; ++i)
        if (const std::uint32_t x = quelle == 0 ? AuHasard(m.Groupes, g) : quelle == 1 ? AuHasard(m.Membres, g) : AuHasard(m.Liens, g))
          choix.insert(x);
      // The chosen table is empty: nothing was changed, so the step ends without a check.
      if (choix.empty()) continue;
      // One undeletable article refuses the whole call. A group is blocked by any member or link
      // pointing to it. A member is blocked by a link, or by a member it sponsors that is not
      // being deleted too: if 7 sponsors 9, {7} is refused while {7, 9} passes.
      bool refus = false;
      for (std::uint32_t c : choix)
      {
        if (quelle == 0) refus = refus || m.ReferencesGroupe(c) > 0;
        if (quelle == 1)
        {
          refus = refus || m.LienVers(GC_Membre, c);
          for (const auto& [i, mm] : m.Membres)
            if (mm.Parrain == c && i != c && !choix.count(i)) refus = true;
        }
      }
      TXiClientServeur_& t = *client.Tables()[static_cast<std::size_t>(quelle)];
      std::vector<std::uint32_t> numeros;
      for (std::uint32_t c : choix) numeros.push_back(t.NumeroDeIdent(c));
      // The set yields ascending Idents; shuffling checks that the outcome does not depend on the
      // order of the numbers.
      std::shuffle(numeros.begin(), numeros.end(), g);
      if (attendre(refus, [&] { t.SupprimerArticles(numeros.data(), static_cast<std::int32_t>(numeros.size()) - 1); },
                   "suppression"))
        for (std::uint32_t c : choix)
        {
          // Idents start at 1, so erasing key 0 does nothing and only the chosen table changes.
          m.Groupes.erase(quelle == 0 ? c : 0);
          m.Membres.erase(quelle == 1 ? c : 0);
          m.Liens.erase(quelle == 2 ? c : 0);
        }
    }
    else if (op < 64)
    {
      // Nothing references a link: the links go on both copies, as a replayed clear would.
      serveur.Liens.Vider();
      client.Liens.Vider();
      // CompteurLiens is kept, so the check that follows requires the server to go on numbering
      // after a clear.
      m.Liens.clear();
    }
    else if (op < 74)
    {
      // Lookups by Ident on the client copy.
      const std::uint32_t ident = static_cast<std::uint32_t>(hasard(static_cast<int>(m.CompteurMembres) + 2));
      const std::uint32_t n = client.Membres.NumeroDeIdent(ident);
      ASSERT_EQ(n != 0, m.Membres.count(ident) == 1);
      if (n != 0)
      {
        ASSERT_EQ(client.Membres.IdentDeNumeroObligatoire(n), ident);
      }
      else if (ident == 0)
      {
        // 0 is accepted as no article even by the mandatory lookup; only a non-zero unknown Ident
        // raises.
        ASSERT_EQ(client.Membres.NumeroDeIdentObligatoire(0), 0u);
      }
      else
      {
        ASSERT_THROW(client.Membres.NumeroDeIdentObligatoire(ident), EExceptionArticleInexistant);
      }
    }
    else if (op < 86 && pile.size() < 4)
    {
      // Both copies open their transaction together and the model is saved before any change made
      // inside it. Nesting stops at four levels.
      serveur.InitTrans();
      client.InitTrans();
      pile.push_back(m);
    }
    else if (op < 93 && !pile.empty())
    {
      serveur.Commit();
      client.Commit();
      // Drops the snapshot but keeps m, so the changes now belong to the enclosing transaction; a
      // later rollback of that one still undoes them.
      pile.pop_back();
    }
    else if (!pile.empty())
    {
      serveur.Rollback();
      client.Rollback();
      // Copied before pop_back destroys it. The counters go back too, so the server is expected to
      // give the same Idents again.
      m = pile.back();
      pile.pop_back();
    }
    ASSERT_NO_FATAL_FAILURE(verifier(e));
    // The EXPECT checks in attendre do not stop the test. Ending at the first failing step avoids
    // a flood of errors from a model that no longer matches.
    if (::testing::Test::HasFailure()) FAIL() << TexteGraine(graine);
  }
  // Undoes the transactions still open, innermost first, so m ends as the snapshot taken before
  // the outermost one and the final check runs with none open.
  while (!pile.empty())
  {
    serveur.Rollback();
    client.Rollback();
    m = pile.back();
    pile.pop_back();
  }
  verifier(etapes);
}
