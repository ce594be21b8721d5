/*
 * Checks the commands that carry article changes from one base to another: their exact bytes,
 * their replay on a second base, their refusals and their meta-information. Commands are built
 * from a net table and article numbers, written through the command filter, then read with the
 * context of another base, where the table is found by name. Idents travel in the bytes and
 * numbers do not, so each base resolves the idents to its own numbers. Applying a command returns
 * an empty result on success and an error object when the table refuses the change.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "framework/database/ExceptionsNet.h"
#include "framework/database/net/CommandeNotification.h"
#include "framework/database/net/Commandes.h"
#include "framework/database/net/ParametresBase.h"
#include "tests/framework/database/Graine.h"
#include "tests/framework/database/net/TablesCS.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace commandes_test
{

using namespace tcs;

namespace
{
// Net form and article are the same record here, so both conversions are plain copies, Ident
// included, and an empty result means that the conversion succeeded. The hooks leave a trace in
// call order, which lets a test see whether a command reached the table at all.
class TNetGroupesCmd : public TNetXiType<TGroupe, TGroupe>
{
public:
  using TNetXiType::TNetXiType;
  std::vector<std::string> Hooks;
  void AvantCreation(void*) override { Hooks.push_back("AvantCreation"); }
  bool ApresCreationEchoue = false;
  void ApresCreation(std::uint32_t) override
  {
    Hooks.push_back("ApresCreation");
    if (ApresCreationEchoue) throw Exception("un abonné a échoué");  // must not undo the applied command
  }
  void AvantSuppression(const std::uint32_t*, std::int32_t AHigh) override
  {
    // AHigh is the highest index, not a count: an empty list arrives as -1 and is logged as 0.
    Hooks.push_back("AvantSuppression " + std::to_string(AHigh + 1));
  }

protected:
  TRef<IResultat> VersArticle(const TGroupe& ANet, TGroupe& AArticle, std::int32_t) override
  {
    AArticle = ANet;
    return {};
  }
  TRef<IResultat> VersNet(const TGroupe& AArticle, TGroupe& ANet, std::int32_t, std::uint32_t) override
  {
    ANet = AArticle;
    return {};
  }
};

// One base: a table, its net table, a context where commands find it by name.
struct TBaseCmd
{
  TTableGroupes Table;
  // Takes the address of Table, so it has to stay declared after it.
  TNetGroupesCmd Net{nullptr, &Table, "groupes", {1}, {}};
  TRef<TContexteSerialisation> Contexte = NouveauRef<TContexteSerialisation>();
  TBaseCmd() { Contexte->SetObjet("groupes", &Net); }

  // Keyed by ident rather than by number, so that two bases holding the same articles compare
  // equal even if their numbers differ.
  std::map<std::uint32_t, std::string> Etat()
  {
    std::map<std::uint32_t, std::string> r;
    for (std::uint32_t n : Table.ListeNumerosParIdent()) r[Table.IdentDeNumero(n)] = Table.Ligne(n)->Nom;
    return r;
  }
};

void Le32(TBytes& A, std::uint32_t V)
{
  for (int i = 0; i < 4; ++i) A.push_back(static_cast<std::uint8_t>(V >> (8 * i)));
}
// The length counts bytes, not characters, so an accented letter in UTF-8 counts for more than
// one.
void Chaine(TBytes& A, const std::string& S)
{
  Le32(A, static_cast<std::uint32_t>(S.size()));
  A.insert(A.end(), S.begin(), S.end());
}

TBytes Ecrire(TCommandeModification& ACommande)
{
  TMemoryStream flux;
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  TFSFichierCommandes::Classe()->Ecrire(&ACommande, f.get());
  return TBytes(flux.Memory(), flux.Memory() + flux.GetSize());
}

// The bytes do not say which kind of command they hold, so the caller has to choose C to match
// them. ARestant, when given, receives the count of unread bytes, which is 0 if the command
// consumed exactly its own form.
template <class C>
TRef<C> Lire(const TBytes& AOctets, TBaseCmd& ABase, std::int64_t* ARestant = nullptr)
{
  TBytesStream flux(AOctets);
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  f->SetContexte(ABase.Contexte.get());
  TRef<C> c = NouveauRef<C>();
  TFSFichierCommandes::Classe()->Lire(c.get(), f.get());
  if (ARestant) *ARestant = flux.Restant();
  return c;
}

// Its only effect is to refuse deletions, which forces the error path of a deletion command. The
// transaction methods do nothing because there is no state to restore.
class THookRefusSuppression : public THookXi
{
public:
  using THookXi::THookXi;
  bool AutoriseSuppression(const std::uint32_t*, std::int32_t) override { return false; }
  void* InitTrans() override { return nullptr; }
  void Rollback(void*) override {}
  void Commit(void*) override {}
};

// Ident is left for the table to assign, so the first article of a new base gets 1 and the next
// one 2. The value returned is the number, not the ident.
std::uint32_t Creer(TTableGroupes& ATable, const std::string& ANom)
{
  TGroupe g;
  g.Nom = ANom;
  return ATable.CreerArticle(g);
}
}  // namespace

TEST(Commandes, FormesEcrites)
{
  TBaseCmd base;
  // Takes ident 1, so that the article under test has ident 2 and cannot be confused with the
  // kind, which is 1.
  Creer(base.Table, "x");
  const std::uint32_t n = Creer(base.Table, "Terminale S");
  // The string as the binary formatter writes it: Int32 length then UTF-8.
  TBytes attendu;
  Chaine(attendu, "groupes");
  Le32(attendu, 1);  // modification
  TBytes article;
  Le32(article, 2);  // ident of the article
  Le32(article, 2);  // the record: Ident
  Chaine(article, "Terminale S");
  // The article travels as a block preceded by its size, here 4 + 4 + 4 + 11 = 23 bytes: the
  // ident, the record's Ident, the length of the name and the name itself.
  Le32(attendu, static_cast<std::uint32_t>(article.size()));
  attendu.insert(attendu.end(), article.begin(), article.end());
  auto ma = NouveauRef<TCommandeModificationArticleElementaire>(base.Net, 1, n);
  EXPECT_EQ(Ecrire(*ma), attendu);
  EXPECT_STREQ(ma->Alias(), "MA");

  TBytes sb;
  Chaine(sb, "groupes");
  // The count of idents, then the idents themselves: 2 and 1, in the order of the numbers given to
  // the command and not sorted.
  Le32(sb, 2);
  Le32(sb, 2);
  Le32(sb, 1);
  auto suppression = NouveauRef<TCommandeSuppressionArticles>(base.Net, std::vector<std::uint32_t>{n, base.Table.NumeroDeIdent(1)});
  EXPECT_EQ(Ecrire(*suppression), sb);
  EXPECT_STREQ(suppression->Alias(), "SB");

  // A number without article cannot be written.
  auto perdue = NouveauRef<TCommandeSuppressionArticles>(base.Net, std::vector<std::uint32_t>{77});
  EXPECT_THROW(Ecrire(*perdue), EExceptionArticleInexistant);

  // Read back in the other base: the same fields, nothing left in the stream.
  TBaseCmd autre;
  // These two articles get idents 1 and 2, which the deletion read below needs in order to find
  // numbers in this base.
  Creer(autre.Table, "a");
  Creer(autre.Table, "b");
  std::int64_t restant = -1;
  auto relue = Lire<TCommandeModificationArticleElementaire>(attendu, autre, &restant);
  EXPECT_EQ(restant, 0);
  EXPECT_EQ(relue->Cible(), &autre.Net);
  EXPECT_EQ(relue->Genre(), 1);
  EXPECT_EQ(relue->Article().Ident(), 2u);
  auto sbLue = Lire<TCommandeSuppressionArticles>(sb, autre, &restant);
  EXPECT_EQ(restant, 0);
  // The idents 2 and 1 from the bytes have become this base's own numbers, in the same order.
  EXPECT_EQ(sbLue->Numeros(), (std::vector<std::uint32_t>{autre.Table.NumeroDeIdent(2), autre.Table.NumeroDeIdent(1)}));
}

// Makes 400 random changes directly on one base, recording a command for each, then replays the
// commands on an empty base and expects the same articles and the same ident counter. The seed is
// put in the trace so that a failing sequence can be run again.
TEST(Commandes, SuiteAleatoireRejoueeCommeLesChangementsDirects)
{
  const std::uint64_t graine = GraineTest();
  SCOPED_TRACE(TexteGraine(graine));
  std::mt19937_64 alea(graine);
  TBaseCmd directe, rejouee;
  std::vector<std::pair<bool, TBytes>> commandes;  // (is "MA", bytes)
  int compteur = 0;
  for (int i = 0; i < 400; ++i)
  {
    const auto numeros = directe.Table.ListeNumerosParIdent();
    // An empty table leaves nothing to modify or delete, so creation is forced.
    const int choix = numeros.empty() ? 0 : static_cast<int>(alea() % 3);
    if (choix == 0)
    {
      const std::uint32_t n = Creer(directe.Table, "g" + std::to_string(++compteur));
      // Kind 0 is a creation. The command is written after the table has changed, since the
      // article must exist under its number for its ident and content to be written.
      auto c = NouveauRef<TCommandeModificationArticleElementaire>(directe.Net, 0, n);
      commandes.emplace_back(true, Ecrire(*c));
    }
    else if (choix == 1)
    {
      const std::uint32_t n = numeros[alea() % numeros.size()];
      // Works on a copy, so that the change goes through ModifierArticle and not straight into the
      // table's row.
      TGroupe g = *directe.Table.Ligne(n);
      g.Nom = "m" + std::to_string(++compteur);
      ASSERT_TRUE(directe.Table.ModifierArticle(n, g));
      auto c = NouveauRef<TCommandeModificationArticleElementaire>(directe.Net, 1, n);
      commandes.emplace_back(true, Ecrire(*c));
    }
    else
    {
      std::vector<std::uint32_t> s;
      for (std::uint32_t n : numeros)
        if (alea() % 4 == 0) s.push_back(n);
      // About one article in four is drawn, which may give none; taking the first one keeps each
      // deletion non-empty.
      if (s.empty()) s.push_back(numeros.front());
      auto c = NouveauRef<TCommandeSuppressionArticles>(directe.Net, s);
      // Written before the deletion, unlike the other two kinds: once the articles are gone their
      // numbers no longer lead to idents and writing would throw.
      commandes.emplace_back(false, Ecrire(*c));
      // The last argument is the highest index, hence the size minus one.
      ASSERT_TRUE(directe.Table.SupprimerArticles(s.data(), static_cast<std::int32_t>(s.size()) - 1));
    }
  }
  // Replay keeps the recorded order, since a modification or a deletion has an effect only if the
  // creation of its article came before.
  for (const auto& [estMA, octets] : commandes)
  {
    TRef<TCommandeModification> c;
    if (estMA)
      c = Lire<TCommandeModificationArticleElementaire>(octets, rejouee);
    else
      c = Lire<TCommandeSuppressionArticles>(octets, rejouee);
    EXPECT_FALSE(c->Appliquer());
  }
  EXPECT_EQ(rejouee.Etat(), directe.Etat());
  // The last ident follows the articles the commands brought.
  EXPECT_EQ(rejouee.Table.CompteurIdent(), directe.Table.CompteurIdent());
}

TEST(Commandes, CasLimites)
{
  TBaseCmd source, cible;
  // Idents 1 and 2 in the source base. The three commands are turned into bytes while these
  // articles exist, and are then read against a target that starts empty.
  const std::uint32_t a = Creer(source.Table, "a");
  const std::uint32_t b = Creer(source.Table, "b");
  const TBytes sb = Ecrire(*NouveauRef<TCommandeSuppressionArticles>(source.Net, std::vector<std::uint32_t>{a, b}));
  const TBytes maModif = Ecrire(*NouveauRef<TCommandeModificationArticleElementaire>(source.Net, 1, a));
  const TBytes maCreation = Ecrire(*NouveauRef<TCommandeModificationArticleElementaire>(source.Net, 0, a));

  // Idents all unknown: an empty deletion, and nothing else happens.
  auto sbLue = Lire<TCommandeSuppressionArticles>(sb, cible);
  EXPECT_TRUE(sbLue->Numeros().empty());
  sbLue->Appliquer();
  // The hook is called even though no ident was found, and its 0 is the empty list, passed with a
  // high index of -1.
  EXPECT_EQ(cible.Net.Hooks, (std::vector<std::string>{"AvantSuppression 0"}));

  // A modification of an unknown ident changes and reports nothing.
  cible.Net.Hooks.clear();
  EXPECT_FALSE(Lire<TCommandeModificationArticleElementaire>(maModif, cible)->Appliquer());
  EXPECT_EQ(cible.Table.NombreArticles(), 0);
  EXPECT_TRUE(cible.Net.Hooks.empty());

  // A creation: hooks before and after, the after hook's failure ignored; a second one refused.
  cible.Net.ApresCreationEchoue = true;
  EXPECT_FALSE(Lire<TCommandeModificationArticleElementaire>(maCreation, cible)->Appliquer());
  EXPECT_EQ(cible.Net.Hooks, (std::vector<std::string>{"AvantCreation", "ApresCreation"}));
  // The creation kept the ident from the bytes and moved the target's counter up to it.
  EXPECT_EQ(cible.Table.CompteurIdent(), 1u);
  // Ident 1 is now taken, so the same bytes are refused, and the refusal comes back as a result,
  // not as an exception.
  TRef<IResultat> e = Lire<TCommandeModificationArticleElementaire>(maCreation, cible)->Appliquer();
  ASSERT_TRUE(e);
  // rfind from position 0 tests for a prefix only, so the error code that ends the message is left
  // unchecked.
  EXPECT_EQ(e->GetMessage().rfind("Impossible de créer un article (groupes) - Erreur = ", 0), 0u) << e->GetMessage();

  // A deletion refused: the singular text for one number.
  const std::uint32_t n = cible.Table.NumeroDeIdent(1);
  cible.Table.AjouterHook(new THookRefusSuppression(cible.Table));
  e = NouveauRef<TCommandeSuppressionArticles>(cible.Net, std::vector<std::uint32_t>{n})->Appliquer();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->GetMessage(), "Impossible de supprimer un article (groupes) - Erreur = 6");
  // For an empty list both outcomes are accepted, success or an error, but an error must use the
  // plural text.
  e = NouveauRef<TCommandeSuppressionArticles>(cible.Net, std::vector<std::uint32_t>{})->Appliquer();
  if (e) { EXPECT_EQ(e->GetMessage().rfind("Impossible de supprimer des articles (groupes)", 0), 0u); }
}

// Feeds hand-made bytes with impossible counts or an unknown target name. Reading has to raise the
// reading exception with the exact message; an exception of another type would leave the loop and
// fail the test.
TEST(Commandes, ComptesLusVerifiesEtCibleInconnue)
{
  TBaseCmd base;
  struct TCas
  {
    const char* Nom;
    std::function<TBytes()> Octets;
    bool EstMA;
    std::string Message;
  };
  const std::vector<TCas> cas = {
      {"SB, compte au-delà des octets",
       [] {
         TBytes o;
         Chaine(o, "groupes");
         // Announces a million idents although only the four bytes of one follow.
         Le32(o, 1000000);
         Le32(o, 1);
         return o;
       },
       false, "Commande tronquée"},
      {"SB, compte négatif",
       [] {
         TBytes o;
         Chaine(o, "groupes");
         // Read as a signed Int32 this is -1, which a check against the bytes left alone would let
         // through.
         Le32(o, 0xFFFFFFFFu);
         return o;
       },
       false, "Commande tronquée"},
      {"MA, bloc au-delà des octets",
       [] {
         TBytes o;
         Chaine(o, "groupes");
         Le32(o, 0);
         // Positive, but only 15 below the largest Int32, so adding even 16 to it in 32 bits would
         // overflow. Just four bytes follow, so the block must be refused by comparison with what
         // is left.
         Le32(o, 0x7FFFFFF0u);
         Le32(o, 1);
         return o;
       },
       true, "Commande tronquée"},
      {"cible inconnue",
       [] {
         TBytes o;
         Chaine(o, "ailleurs");
         Le32(o, 0);
         return o;
       },
       false, "Cible de commande inconnue : ailleurs"},
  };
  for (const TCas& c : cas)
  {
    try
    {
      if (c.EstMA)
        Lire<TCommandeModificationArticleElementaire>(c.Octets(), base);
      else
        Lire<TCommandeSuppressionArticles>(c.Octets(), base);
      // Reached only if the reading did not throw.
      ADD_FAILURE() << c.Nom;
    }
    catch (const EExceptionLectureFichier& e)
    {
      EXPECT_EQ(e.Message(), c.Message) << c.Nom;
    }
  }
}

// A command filter of its own: the article of an "MA" is written and read through the
// filter the command was, not through the plain command filter.
class TFSCommandesNotees : public TFSFichierCommandes
{
public:
  // Mutable because the filter's methods are const and still have to record their calls.
  mutable std::vector<std::string> Notes;
  TypeClasseFormatSerialisation Parent() const override { return TFSFichierCommandes::Classe(); }
  void EcrirePour(IInterface* AObjet, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) const override
  {
    // Noted before delegating, so a command comes ahead of the article that is written while it is
    // being processed.
    Noter("écrit", AObjet);
    TFSFichierCommandes::EcrirePour(AObjet, AFormateur, AFormat);
  }
  void LirePour(IInterface* AObjet, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) const override
  {
    Noter("lu", AObjet);
    TFSFichierCommandes::LirePour(AObjet, AFormateur, AFormat);
  }

private:
  void Noter(const char* AQuoi, IInterface* AObjet) const
  {
    if (dynamic_cast<TArticleNetXiSerialise*>(AObjet)) Notes.push_back(std::string(AQuoi) + " article");
    if (dynamic_cast<TCommandeModificationArticleElementaire*>(AObjet)) Notes.push_back(std::string(AQuoi) + " MA");
  }
};

// Writes and rereads a modification through the noting filter called directly, and follows from
// its notes which objects pass through it and when.
TEST(Commandes, ArticleParLeFiltreDeLaCommande)
{
  TBaseCmd base;
  const std::uint32_t n = Creer(base.Table, "Terminale S");
  const TFSCommandesNotees filtre;
  TMemoryStream flux;
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    auto ma = NouveauRef<TCommandeModificationArticleElementaire>(base.Net, 1, n);
    filtre.Ecrire(ma.get(), f.get());
  }
  EXPECT_EQ(filtre.Notes, (std::vector<std::string>{"écrit MA", "écrit article"}));
  const TBytes octets(flux.Memory(), flux.Memory() + flux.GetSize());
  // The same bytes as through the plain filter: the form does not change.
  EXPECT_EQ(octets, Ecrire(*NouveauRef<TCommandeModificationArticleElementaire>(base.Net, 1, n)));

  filtre.Notes.clear();
  // This base has no articles, yet the ident can be read below because it comes from the bytes and
  // not from the table.
  TBaseCmd autre;
  TBytesStream lecture(octets);
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&lecture, false));
  f->SetContexte(autre.Contexte.get());
  auto relue = NouveauRef<TCommandeModificationArticleElementaire>();
  filtre.Lire(relue.get(), f.get());
  EXPECT_EQ(filtre.Notes, std::vector<std::string>{"lu MA"}) << "the article is read when first needed";
  // This first access triggers the reading of the article, which again goes through the noting
  // filter, as the extra note shows.
  EXPECT_EQ(relue->Article().Ident(), 1u);
  EXPECT_EQ(filtre.Notes, (std::vector<std::string>{"lu MA", "lu article"}));
}

// Each command class's meta-information leads to its alias's and back.
TEST(Commandes, AliasDesClassesDeCommandes)
{
  struct TCas
  {
    TClass Classe;
    const char* Alias;
    const char* Guid;
  };
  const TCas cas[] = {
      {TCommandeModificationArticleElementaire::ClasseStatique(), "MA", "{51FE3DCF-49BA-482C-843B-55AB0950D83A}"},
      {TCommandeSuppressionArticles::ClasseStatique(), "SB", "{69DECF60-36C0-41A3-B2EF-A677B394C15C}"},
      {TCommandeModificationParametreBase::ClasseStatique(), "MP", "{D3580BD0-AD6B-4EFC-9406-D80C72135C16}"},
      {TCommandeNotification::ClasseStatique(), "NO", "{5F6D5B7A-1ABB-449E-8317-69ADDCC5DD77}"},
  };
  for (const TCas& c : cas)
  {
    // The path followed is class to alias, alias to name, name back to alias and alias back to
    // class. It fails if either direction of the link is not registered.
    TRef<IMetaInfoClasse> classe = TSingletonMetaInfo::GetMetaInfoClasse(c.Classe);
    TRef<IAvecAliasCommande> avec = Supports<IAvecAliasCommande>(classe);
    ASSERT_TRUE(avec) << c.Alias;
    TRef<IMetaInfo> alias = avec->GetMetaInfoAlias();
    ASSERT_TRUE(alias) << c.Alias;
    EXPECT_EQ(alias->GetNom(), c.Alias);
    EXPECT_EQ(Supports<ICacheGuid>(alias)->GetGuid(), TGUID::Parse(c.Guid));
    // Found by its name, the alias names its class; the class can be made from it.
    TRef<IMetaInfo> parNom = TSingletonMetaInfo::GetMetaInfoParNom(c.Alias);
    ASSERT_TRUE(parNom) << c.Alias;
    TRef<IAliasCommande> vers = Supports<IAliasCommande>(parNom);
    ASSERT_TRUE(vers) << c.Alias;
    // Compares addresses, so the alias must lead back to the very same meta-information object and
    // not to an equal one.
    EXPECT_EQ(vers->GetMetaInfoClasse().get(), static_cast<IMetaInfo*>(classe.get())) << c.Alias;
    EXPECT_TRUE(Supports<IInstanciateur>(classe)) << c.Alias;
  }
  // The two interfaces must be found by name as well, like the aliases.
  EXPECT_TRUE(TSingletonMetaInfo::GetMetaInfoParNom("IAvecAliasCommande"));
  EXPECT_TRUE(TSingletonMetaInfo::GetMetaInfoParNom("IAliasCommande"));
}
}  // namespace commandes_test
