/*
 * Checks the raw base from its construction to the replay of commands during a read, using small
 * witness classes that record what the base calls on them. Each test sets up a base, acts on it,
 * then compares a journal, a counter or the tables' contents. Table, request and parameter block
 * pointers are filled while Construire runs, so it comes before their use. Some tests also put a
 * net table over the groups, which reports changes to a witness base and lets sections and
 * commands travel through memory streams.
 */
#include <gtest/gtest.h>

#include "framework/database/ExceptionsNet.h"
#include "framework/database/net/BaseXi.h"
#include "framework/database/net/Commandes.h"
#include "framework/database/net/NetXi.h"
#include "framework/database/net/ParametresBase.h"
#include "framework/database/net/RequetesXi.h"
#include "framework/transport/Chiffrement.h"
#include "tests/framework/database/net/ChiffreurBaseFixe.h"
#include "framework/database/net/BaseXiAvecSession.h"
#include "tests/framework/database/net/TablesCS.h"
#include "tests/framework/database/net/TransactionsTemoins.h"

using namespace tcs;

TEST(BaseXi, TablesParClasseEtReferencesDeclarees)
{
  TBaseXiEcole base;
  base.Construire();
  ASSERT_EQ(base.NombreTables(), 2);
  EXPECT_EQ(base.Table<TTableGroupes>(), base.Groupes);
  EXPECT_EQ(base.Table<TTableMembres>(), base.Membres);
  // A class of table that this base did not create gives null, not an exception.
  EXPECT_EQ(base.Table<TTableLiens>(), nullptr);
  // The members' references were declared: a member needs an existing group.
  TMembre m;
  m.Nom = "Sans groupe";
  // No group has been created yet, so no number can be valid here.
  m.Groupe = 42;
  EXPECT_THROW(base.Membres->CreerArticle(m), EExceptionReferencementInvalide);
  // Every table enciphers through the base's cipher holder, which has no secret yet.
  try
  {
    base.Groupes->ChiffrerChaine("x", SD_Normale);
    // Reached only if no exception came. The try form is used because the message is compared too,
    // which EXPECT_THROW alone would not do.
    ADD_FAILURE() << "chiffrée";
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "Chiffreur non assigné");
  }
}

TEST(BaseXi, EvenementsDeTables)
{
  TBaseXiEcole base;
  base.Construire();
  std::vector<std::string> recus;
  // Only the addresses of these two integers matter: they identify the subscribers, and their
  // values are never read.
  int cle1 = 0, cle2 = 0;
  // Makes a subscriber that records its name, the kind of operation and how many numbers came with
  // it, such as "groupes:6:2" for the deletion of two groups.
  auto rappel = [&](const char* ANom) {
    return [&recus, ANom](const TypeOperationXi& AOp) {
      recus.push_back(std::string(ANom) + ":" + std::to_string(AOp.Genre) + ":" + std::to_string(AOp.Numeros.size()));
      // Thrown after the entry is recorded, so the journal shows both that this subscriber was
      // called and that its failure did not keep "toutes" from being called.
      if (std::string(ANom) == "groupes") throw Exception("abonné en échec");
    };
  };
  TPublisherBaseXi& p = base.Publisher();
  EXPECT_TRUE(p.Abonner(&cle1, rappel("groupes"), base.Groupes));
  EXPECT_FALSE(p.Abonner(&cle1, rappel("groupes"), base.Groupes));  // once
  // A null table subscribes to the operations of every table.
  EXPECT_TRUE(p.Abonner(&cle2, rappel("toutes"), nullptr));
  p.NotifierOperationXi(base.Groupes, opApresSuppression, {1, 2}, {});
  p.NotifierOperationXi(base.Membres, opApresCreation, {3}, {});
  // The deletion of two groups reaches both subscribers, in order of subscription. The creation of
  // one member reaches only "toutes", since the other is bound to the groups.
  EXPECT_EQ(recus, (std::vector<std::string>{"groupes:6:2", "toutes:6:2", "toutes:2:1"}));

  recus.clear();
  // Inhibitions are counted: after two of them, a single re-enable still leaves the base silent.
  // Events notified meanwhile are dropped, as the journal is still empty after the second
  // re-enable.
  p.InhiberEvenementsBase();
  p.InhiberEvenementsBase();
  p.NotifierOperationXi(base.Groupes, opApresCreation, {1}, {});
  p.DesinhiberEvenementsBase();
  p.NotifierOperationXi(base.Groupes, opApresCreation, {1}, {});
  EXPECT_TRUE(recus.empty());
  p.DesinhiberEvenementsBase();
  base.DefinirSimulation(true);
  p.NotifierOperationXi(base.Groupes, opApresCreation, {1}, {});
  EXPECT_TRUE(recus.empty());
  base.DefinirSimulation(false);
  // The first call removes the subscription and the second finds none, which is why the results
  // differ; the next event then reaches "toutes" alone.
  EXPECT_TRUE(p.Desabonner(&cle1, base.Groupes));
  EXPECT_FALSE(p.Desabonner(&cle1, base.Groupes));
  p.NotifierOperationXi(base.Groupes, opApresCreation, {1}, {});
  EXPECT_EQ(recus, (std::vector<std::string>{"toutes:2:1"}));
}

TEST(BaseXi, TransactionSurToutesLesTables)
{
  TBaseXiEcole base;
  base.Construire();
  TGroupe g;
  g.Nom = "avant";
  const std::uint32_t n = base.Groupes->CreerArticle(g);
  // The same record serves both transactions below: once a rollback has ended the first, it can
  // start another.
  TypeTransactionBaseXi t;
  base.DemarrerTransactionTables(t);
  g.Nom = "pendant";
  base.Groupes->CreerArticle(g);
  TMembre m;
  m.Nom = "Élève";
  m.Groupe = n;
  base.Membres->CreerArticle(m);
  // Undoes the changes of both tables together: the group "pendant" and the member disappear,
  // while "avant", created before the start, stays.
  base.RollbackTransactionTables(t);
  EXPECT_EQ(base.Groupes->NombreArticles(), 1);
  EXPECT_EQ(base.Membres->NombreArticles(), 0);

  base.DemarrerTransactionTables(t);
  // The member refers to group n, which came before the rolled back transaction, so its reference
  // is still valid.
  base.Membres->CreerArticle(m);
  base.CommitTransactionTables(t);
  EXPECT_EQ(base.Membres->NombreArticles(), 1);
  // The member still refers to the group at this point, yet the reference does not keep the group
  // table from being emptied.
  base.ViderTables();
  EXPECT_EQ(base.Groupes->NombreArticles(), 0);
}

namespace
{
// A transactional object a request brings: a counter restored on rollback.
class TCompteurRequetes : public TObjetTransactionnel
{
  KV_CLASSE(TCompteurRequetes, TObjetTransactionnel)
  TCompteurRequetes() : TObjetTransactionnel(false) {}
  void Fixer(int AValeur)
  {
    // Must come before the assignment: the value to restore on rollback is the one held at this
    // moment, and a later call would find it already overwritten.
    PreparerModification();
    FValeur = AValeur;
  }
  int Valeur() const { return FValeur; }
  // Differs from the 0 a new counter starts with, so a test can tell a reset counter from a fresh
  // one.
  void Initialiser() override { FValeur = -1; }
  void CopierDepuis(const TObjetTransactionnel& ASource) override
  {
    TObjetTransactionnel::CopierDepuis(ASource);
    // The cast is unchecked and relies on the source being a counter too, as are the instances
    // CreerInstanceVide makes.
    FValeur = static_cast<const TCompteurRequetes&>(ASource).FValeur;
  }

protected:
  TObjetTransactionnel* CreerInstanceVide() const override { return Nouveau<TCompteurRequetes>(); }

private:
  int FValeur = 0;
};

class TRequetesEcole : public TRequetesXi
{
public:
  TRequetesEcole() : Compteur(Nouveau<TCompteurRequetes>()) {}
  // Lends the base a plain pointer; the counter still belongs to these requests, through Compteur.
  std::vector<TObjetTransactionnel*> ObjetsTransactionnels() override { return {Compteur.get()}; }
  void DefinirExtensions(TDictionnaireExtensions* ADictionnaire) override
  {
    // Counted so that the test can prove the hook ran exactly once; the inherited work still has
    // to be done afterwards.
    ++ExtensionsDefinies;
    TRequetesXi::DefinirExtensions(ADictionnaire);
  }
  TPossede<TCompteurRequetes> Compteur;
  int ExtensionsDefinies = 0;
};

class TBaseAvecRequetes : public TBaseXiEcole
{
public:
  void CreerRequetes() override
  {
    auto r = std::make_unique<TRequetesEcole>();
    // Taken before the move below, which empties r; the test reaches the requests through this
    // pointer.
    Requetes = r.get();
    // Not yet finalised: the associations come with the tables' references.
    AssociationsAvantFinalisation = r->Associations();
    AjouterRequetes(std::move(r));
  }
  // Records whether the requests already existed when this hook ran, so a single true means that
  // it was called once, after CreerRequetes.
  void CreerRequetesVisu() override { OrdreHooks.push_back(Requetes != nullptr); }
  TRequetesEcole* Requetes = nullptr;
  const TAssocParGenreValeurEtTable* AssociationsAvantFinalisation = nullptr;
  std::vector<bool> OrdreHooks;
};
}  // namespace

KV_CLASSE_IMPL(TCompteurRequetes)

TEST(BaseXi, RequetesRecoiventLeurContexteEtSuiventLesTransactions)
{
  TBaseAvecRequetes base;
  base.Construire();
  ASSERT_NE(base.Requetes, nullptr);
  // The qualified name is needed because the member Requetes of the derived class hides the base's
  // method of the same name.
  ASSERT_EQ(base.TBaseXi::Requetes().size(), 1u);
  EXPECT_EQ(base.OrdreHooks, std::vector<bool>{true});
  EXPECT_EQ(base.Requetes->ExtensionsDefinies, 1);
  EXPECT_EQ(base.Requetes->Extensions(), &base.Extensions());
  EXPECT_EQ(base.Requetes->ChiffreurBase(), base.ChiffreurBase());
  // Null inside CreerRequetes, then set by the time Construire has ended: requests must not count
  // on the associations while they are being created.
  EXPECT_EQ(base.AssociationsAvantFinalisation, nullptr);
  EXPECT_EQ(base.Requetes->Associations(), &base.Associations());
  ASSERT_EQ(base.ObjetsTransactionnels().Count(), 1u);

  TCompteurRequetes& c = *base.Requetes->Compteur;
  c.Fixer(1);
  TypeTransactionBaseXi t;
  base.DemarrerTransactionTables(t);
  // The record points to the base's list of objects while the transaction is open, and goes back
  // to null once it is closed.
  EXPECT_EQ(t.ListeObjets, &base.ObjetsTransactionnels());
  c.Fixer(2);
  base.RollbackTransactionTables(t);
  EXPECT_EQ(t.ListeObjets, nullptr);
  // The value was 1 when the transaction started, so the rollback drops the 2 set inside it.
  EXPECT_EQ(c.Valeur(), 1);
  base.DemarrerTransactionTables(t);
  c.Fixer(3);
  base.CommitTransactionTables(t);
  EXPECT_EQ(c.Valeur(), 3);
  EXPECT_FALSE(c.EstEnTransaction());
  // Abandoned: nothing closed, the record forgets it.
  base.DemarrerTransactionTables(t);
  TBaseXi::AbandonnerTransactionTables(t);
  EXPECT_EQ(t.ListeObjets, nullptr);
  EXPECT_TRUE(t.Transactions.empty());
  EXPECT_TRUE(c.EstEnTransaction());
  // The record can no longer close what it started, so the objects and then each table are
  // committed by hand before the base is emptied.
  base.ObjetsTransactionnels().Commit();
  for (std::int32_t i = 0; i < base.NombreTables(); ++i) base.TableParIndice(i)->Commit();
  // Emptying the base brings the objects back to their start.
  base.ViderTables();
  // This is the value set by the counter's Initialiser, not the 3 committed earlier.
  EXPECT_EQ(c.Valeur(), -1);
}

TEST(BaseXi, RequetesDechiffrentSousLeChiffreurDEcriture)
{
  // These requests stand outside any base and were given no cipher holder, so decryption has to
  // fail with a message instead of reading a null holder.
  TRequetesXi sans;
  try
  {
    sans.DechiffrerChaine(TypeChaineChiffree{}, SD_Normale);
    ADD_FAILURE() << "déchiffrée";
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "Chiffreur non assigné");
  }
  const TRef<IChiffreur> chiffreur = CreerChiffreurAesAleatoire();
  auto holder = NouveauRef<TChiffreurBaseFixe>(chiffreur);
  TRequetesXi r;
  r.DefinirChiffreurBase(holder);
  const TypeChaineChiffree valeur = TypeChaineChiffree::Create("Dossier médical", chiffreur.get());
  EXPECT_EQ(r.DechiffrerChaine(valeur, SD_Sensible), "Dossier médical");
  // One decryption leaves one entry: the requests asked the holder for its cipher once instead of
  // using one of their own.
  EXPECT_EQ(holder->Demandes, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 1}}));
}

namespace
{
// A net table whose net record is the table's own TGroupe. Both conversions are therefore plain
// assignments, and the record size passed to the parent is that of TGroupe.
class TNetGroupesTrans : public TNetXiTrans
{
public:
  TNetGroupesTrans(IInterface* ABase, TBaseXi* ABaseXi, TXiClientServeur_* ATable)
      : TNetXiTrans(ABase, ABaseXi, ATable, "groupes", {1}, sizeof(TGroupe), {})
  {
    // Called from this constructor because, during the parent's, virtual calls would not yet reach
    // the overrides below.
    Initialiser();
  }
  TRef<ISerialisateurParametre> CreerSerialisateurArticle(const TypeInfosArticle&) override
  {
    return CreerSerialisateurRecord(TypeInfo<TGroupe>());
  }
  TRef<IResultat> ConvertirNetVersArticle(const void* ANet, void* AArticle, std::int32_t) override
  {
    *static_cast<TGroupe*>(AArticle) = *static_cast<const TGroupe*>(ANet);
    // An empty result means that the conversion met no error.
    return {};
  }
  TRef<IResultat> ConvertirArticleVersNet(const void* AArticle, void* ANet, std::int32_t, std::uint32_t) override
  {
    *static_cast<TGroupe*>(ANet) = *static_cast<const TGroupe*>(AArticle);
    return {};
  }
};

// Adds nothing to the neutral transaction; the test only needs one to be present.
class TTransactionVide : public ttm::TTransactionNeutre
{
  KV_CLASSE(TTransactionVide, TInterfacedObject)
  KV_INTERFACES(ITransactionBase, ITransactionNetBase)
};

// Stands in for the persisted base behind a net table: it reports the current transaction and
// counts the modifications notified to it.
class TBaseTemoinTrans : public TInterfacedObject, public ttm::TBaseTransNeutre, public virtual INotifieurModificationBase
{
  KV_CLASSE(TBaseTemoinTrans, TInterfacedObject)
  KV_INTERFACES(IBaseTrans, INotifieurModificationBase)
  ITransactionNetBase* GetTransactionCourante() override { return Transaction.get(); }
  void NotifierModification() override { ++Modifications; }
  // Null at first, which means no transaction; the test fills it when it wants commands to be
  // refused.
  TRef<TTransactionVide> Transaction;
  int Modifications = 0;
};
}  // namespace

KV_CLASSE_IMPL(TTransactionVide)
KV_CLASSE_IMPL(TBaseTemoinTrans)

TEST(BaseXi, LaTableNetEstLaPersistanceDeSaTable)
{
  TBaseXiEcole base;
  base.Construire();
  auto temoin = NouveauRef<TBaseTemoinTrans>();
  base.DefinirGestionTransactions(temoin.get());
  TNetGroupesTrans net(temoin.get(), &base, base.Groupes);
  std::vector<int> genres;
  int cle = 0;
  // Bound to no table, it collects the bare kinds of operation in the order they happen.
  base.Publisher().Abonner(&cle, [&](const TypeOperationXi& AOp) { genres.push_back(AOp.Genre); }, nullptr);

  TGroupe g;
  g.Nom = "Seconde";
  const std::uint32_t n = base.Groupes->CreerArticle(g);
  EXPECT_EQ(g.Ident, 1u);  // written back into the caller's record
  g.Nom = "Seconde B";
  base.Groupes->ModifierArticle(n, g);
  TGroupe doublon;
  // The first group was renamed to this just before, so the creation fails on a name already
  // taken.
  doublon.Nom = "Seconde B";
  try
  {
    base.Groupes->CreerArticle(doublon);
    ADD_FAILURE() << "créé";
  }
  catch (const EExceptionResultatBase& e)
  {
    // Searching from position 0 and expecting 0 tests for a prefix; the rest of the message is
    // left free, and is printed if the check fails.
    EXPECT_EQ(e.Message().rfind("Création impossible dans groupes", 0), 0u) << e.Message();
  }
  // The refused creation used up no ident: the counter stays at the 1 given to the first group.
  EXPECT_EQ(base.Groupes->CompteurIdent(), 1u);
  base.Groupes->SupprimerArticles(&n, 0);
  // Creation gives 1 then 2, modification 3 then 4, deletion 5 then 6. The lone 1 between them is
  // the refused duplicate, announced before but never after.
  EXPECT_EQ(genres, (std::vector<int>{1, 2, 3, 4, 1, 5, 6}));
  // Creation, modification and deletion count once each; the refused creation is not notified.
  EXPECT_EQ(temoin->Modifications, 3);

  // A command reaching the base inside a transaction is refused.
  temoin->Transaction = NouveauRef<TTransactionVide>();
  // The command names no article, so the refusal comes from the open transaction and not from what
  // it would delete.
  auto sb = NouveauRef<TCommandeSuppressionArticles>(net, std::vector<std::uint32_t>{});
  try
  {
    sb->Appliquer();
    ADD_FAILURE() << "appliquée";
  }
  catch (const EExceptionTraitementCommandeSousTransaction& e)
  {
    EXPECT_EQ(e.Message(), "Tentative de modification de la base pendant une transaction.");
  }
}

namespace
{
// Records its hooks; creates the group a table without groups lacks, unless it only
// searches; may fail.
class TGestionnaireEssai : public TGestionnaireArticlesInitiaux
{
public:
  TGestionnaireEssai(std::vector<std::string>& AJournal, std::string ANom, TTableGroupes* AGroupes, bool AEchoue)
      : FJournal(AJournal), FNom(std::move(ANom)), FGroupes(AGroupes), FEchoue(AEchoue)
  {
  }
  void CreerArticlesInitiaux(bool ARechercheSeule) override
  {
    // Written before the possible failure, so a failing manager still leaves a trace of its first
    // hook.
    FJournal.push_back(FNom + (ARechercheSeule ? " recherche" : " creation"));
    if (FEchoue) throw Exception("gestionnaire en échec");
    // The test on the count keeps a second call from adding another "Initial" to a table that
    // already has one.
    if (FGroupes && !ARechercheSeule && FGroupes->NombreArticles() == 0)
    {
      TGroupe g;
      g.Nom = "Initial";
      FGroupes->CreerArticle(g);
    }
  }
  void AvantCreationArticlesInitiaux(bool ARechercheSeule) override
  {
    FJournal.push_back(FNom + " 2" + (ARechercheSeule ? " recherche" : " creation"));
  }
  void ApresCreationArticlesInitiaux(std::int32_t ANombre) override
  {
    FJournal.push_back(FNom + " 3 (" + std::to_string(ANombre) + ")");
  }

private:
  // Held by reference and shared between managers, so that the order of their calls shows; the
  // test's vector must exist whenever a hook runs.
  std::vector<std::string>& FJournal;
  std::string FNom;
  TTableGroupes* FGroupes;
  bool FEchoue;
};

class TBaseEcolePurgee : public TBaseXiEcole
{
public:
  // Only groups may be purged, so members stay even though nothing refers to them.
  std::vector<std::type_index> ClassesAPurger() override { return {typeid(TTableGroupes)}; }
};
}  // namespace

TEST(BaseXi, ArticlesInitiauxEtObjetsParClasse)
{
  TBaseXiEcole base;
  base.Construire();
  std::vector<std::string> journal;
  // This manager is added before the context and the one for members after it, to cover both
  // orders.
  auto groupes = NouveauRef<TGestionnaireEssai>(journal, "groupes", base.Groupes, false);
  auto contexte = NouveauRef<TGestionnaireArticlesInitiaux>();
  base.AjouterGestionnaireArticlesInitiaux(typeid(TTableGroupes), groupes);
  base.DefinirContexteArticlesInitiaux(contexte);
  auto membres = NouveauRef<TGestionnaireEssai>(journal, "membres", nullptr, true);
  base.AjouterGestionnaireArticlesInitiaux(typeid(TTableMembres), membres);
  // Every manager holds the same context, whether it came before or after it.
  EXPECT_EQ(groupes->Contexte().get(), static_cast<IInterface*>(contexte.get()));
  EXPECT_EQ(membres->Contexte().get(), static_cast<IInterface*>(contexte.get()));

  // During a read: the tables that received articles are recorded.
  base.EnregistrerObjet(TGestionArticlesInitiauxEtCommandes::ClasseStatique(), new TGestionArticlesInitiauxEtCommandes(base), true);
  auto* gi = dynamic_cast<TGestionArticlesInitiauxEtCommandes*>(base.ObjetParClasse(TGestionArticlesInitiauxEtCommandes::ClasseStatique()));
  ASSERT_TRUE(gi);
  // A null class asks for all managed tables. The groups go through three hooks and gain
  // "Initial", while the members' manager throws in its first hook and so never reaches the other
  // two.
  base.CreerArticlesInitiaux(nullptr, false);
  // The failing manager stops neither its caller nor the other tables.
  // The second hook has the flag; the third the count from before the first hook.
  EXPECT_EQ(journal, (std::vector<std::string>{"groupes creation", "groupes 2 creation", "groupes 3 (0)", "membres creation"}));
  EXPECT_EQ(base.Groupes->NombreArticles(), 1);
  // False for the groups, which received an article, and true for the members, whose manager
  // failed before creating one.
  EXPECT_FALSE(gi->TableSansArticlesInitiaux(typeid(TTableGroupes)));
  EXPECT_TRUE(gi->TableSansArticlesInitiaux(typeid(TTableMembres)));

  // A search alone: no third hook, nothing created.
  journal.clear();
  // Kept in a variable because the call takes the address of the class; it limits the work to the
  // groups, so the failing manager is not called again.
  const std::type_index classe = typeid(TTableGroupes);
  base.CreerArticlesInitiaux(&classe, true);
  EXPECT_EQ(journal, (std::vector<std::string>{"groupes recherche", "groupes 2 recherche"}));
  EXPECT_EQ(base.Groupes->NombreArticles(), 1);
  // Again with creation allowed: the table already holds its article.
  journal.clear();
  base.CreerArticlesInitiaux(&classe, false);
  EXPECT_EQ(journal, (std::vector<std::string>{"groupes creation", "groupes 2 creation", "groupes 3 (1)"}));
  EXPECT_EQ(base.Groupes->NombreArticles(), 1);
  base.DeEnregistrerObjet(TGestionArticlesInitiauxEtCommandes::ClasseStatique(), true);
  EXPECT_EQ(base.ObjetParClasse(TGestionArticlesInitiauxEtCommandes::ClasseStatique()), nullptr);
}

TEST(BaseXi, PurgeDesArticlesNonReferences)
{
  TBaseEcolePurgee base;
  base.Construire();
  TGroupe g;
  g.Nom = "Orphelin";
  base.Groupes->CreerArticle(g);
  g.Nom = "Garde";
  const std::uint32_t numero = base.Groupes->CreerArticle(g);
  // CreerArticle returns the number, which references use, and writes the ident back into g. The
  // ident is kept here to recognise the surviving group.
  const std::uint32_t garde = g.Ident;
  TMembre m;
  m.Nom = "Membre";
  m.Groupe = numero;
  base.Membres->CreerArticle(m);
  // "Orphelin" has no member and goes; "Garde" is held by the member's reference and stays.
  base.PurgerArticlesNonReferences();
  ASSERT_EQ(base.Groupes->NombreArticles(), 1);
  EXPECT_EQ(base.Groupes->IdentDeNumero(base.Groupes->ListeNumeros().at(0)), garde);
  EXPECT_EQ(base.Membres->NombreArticles(), 1);
}

namespace
{
// The smallest possible block: the test needs only its class name, which becomes the second part
// of the event paths.
class TParametresSeances : public TParametresBase
{
  KV_CLASSE(TParametresSeances, TParametresBase)
  void AppliquerModification(std::int32_t, const TDictionnaireParametres&) override {}
};

class TBaseAvecParametres : public TBaseXiEcole
{
public:
  void CreerParametres() override
  {
    auto p = std::make_unique<TParametresSeances>();
    Seances = p.get();
    AjouterParametresBase(std::move(p));
  }
  TParametresSeances* Seances = nullptr;
};
}  // namespace

KV_CLASSE_IMPL(TParametresSeances)

TEST(BaseXi, EvenementsDesBlocsDeParametres)
{
  TBaseAvecParametres base;
  base.Construire();
  ASSERT_EQ(base.Seances->Publisher(), &base.Publisher());
  // Keeps whole event paths, not only their number, as the cases compare each part.
  std::vector<TypeEvenement> recus;
  // At the root, the whole path is handed over.
  base.Publisher().Abonner({}, [&](TPublisher&, const TypeEvenement& AEvenement, void*) { recus.push_back(AEvenement); });
  struct TCas
  {
    std::int32_t Operation;
    const char* Parametre;
    TypeEvenement Attendu;
  };
  // A path is made of "PARAMBASE", the block's class, the operation and the parameter. The generic
  // notification leaves out the operation and an empty name leaves out the parameter, so the paths
  // run from two to four parts.
  const TCas cas[] = {
      {opApresModification, "Duree", {"PARAMBASE", "TParametresSeances", "ApresModification", "Duree"}},
      {opAvantCreation, "", {"PARAMBASE", "TParametresSeances", "AvantCreation"}},
      {cNotifGenerique, "", {"PARAMBASE", "TParametresSeances"}},
      {cNotifGenerique, "Duree", {"PARAMBASE", "TParametresSeances", "Duree"}},
  };
  for (const TCas& c : cas)
  {
    recus.clear();
    base.Publisher().NotifierParametreBase(*base.Seances, c.Operation, c.Parametre, nullptr);
    ASSERT_EQ(recus.size(), 1u) << c.Operation;
    EXPECT_EQ(recus[0], c.Attendu);
  }

  // Inhibited twice: two re-enables; nothing while simulating.
  recus.clear();
  // The count of inhibitions also covers parameter events: the call made after one re-enable is
  // still dropped.
  base.Publisher().InhiberEvenementsBase();
  base.Publisher().InhiberEvenementsBase();
  base.Publisher().NotifierParametreBase(*base.Seances, opApresModification, "Duree", nullptr);
  base.Publisher().DesinhiberEvenementsBase();
  base.Publisher().NotifierParametreBase(*base.Seances, opApresModification, "Duree", nullptr);
  EXPECT_TRUE(recus.empty());
  base.Publisher().DesinhiberEvenementsBase();
  base.DefinirSimulation(true);
  base.Publisher().NotifierParametreBase(*base.Seances, opApresModification, "Duree", nullptr);
  EXPECT_TRUE(recus.empty());
  base.DefinirSimulation(false);
  // A failing subscriber does not reach the notifier.
  base.Publisher().Abonner({"PARAMBASE"}, [](TPublisher&, const TypeEvenement&, void*) { throw Exception("abonné en échec"); });
  // The throwing subscriber is bound to "PARAMBASE", the first part of this event's path, so the
  // event does reach it.
  EXPECT_NO_THROW(base.Publisher().NotifierParametreBase(*base.Seances, opApresModification, "Duree", nullptr));
}

namespace
{
// The base as its net tables see it: a client copy or not, taking commands or not.
class TInfosBaseTemoin : public TInterfacedObject, public virtual IInfosNetBase
{
  KV_CLASSE(TInfosBaseTemoin, TInterfacedObject)
  KV_INTERFACES(IInfosNetBase)
  bool EtatPresent(std::int32_t) override { return false; }
  void AjouterEtat(std::int32_t) override {}
  void RetirerEtat(std::int32_t) override {}
  std::uint8_t OptionsCreation() override { return 0; }
  bool CommandesAutorisees() override { return Commandes; }
  bool FlagBaseClient0() override { return Client; }
  bool Commandes = false;
  bool Client = true;
};

// Writes an empty table of groups and returns its bytes, to serve as the file section that the
// test reads.
TBytes SectionVide()
{
  TTableGroupes vide;
  // Writing the section needs neither a base nor its information, so both are null.
  TNetGroupesTrans net(nullptr, nullptr, &vide);
  TMemoryStream flux;
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  net.Serialiser(f.get(), TFSTout::Classe());
  // Copied out because the stream's memory goes away with the stream at the end of the function.
  return TBytes(flux.Memory(), flux.Memory() + flux.GetSize());
}

// An "MA" command written by another base for its group of ident 7, read for ANet.
TRef<TCommandeModificationArticleElementaire> CommandeGroupe(std::int32_t AGenre, TNetXi& ANet)
{
  TTableGroupes table;
  TNetGroupesTrans net(nullptr, nullptr, &table);
  // The next article takes the following ident, 7, which the target base does not use.
  table.SetCompteurIdent(6);
  TGroupe g;
  g.Nom = "Par commande";
  const std::uint32_t n = table.CreerArticle(g);
  TMemoryStream flux;
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    TFSFichierCommandes::Classe()->Ecrire(NouveauRef<TCommandeModificationArticleElementaire>(net, AGenre, n).get(), f.get());
  }
  flux.SetPosition(0);
  auto contexte = NouveauRef<TContexteSerialisation>();
  // The command finds its table by name when it is read. Binding "groupes" to ANet makes it act on
  // the target table and not on the local one that wrote it.
  contexte->SetObjet("groupes", &ANet);
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  f->SetContexte(contexte.get());
  auto c = NouveauRef<TCommandeModificationArticleElementaire>();
  TFSFichierCommandes::Classe()->Lire(c.get(), f.get());
  c->Article();  // decoded while the context is there
  return c;
}
}  // namespace

KV_CLASSE_IMPL(TInfosBaseTemoin)

TEST(BaseXi, LectureCreeLesArticlesInitiauxEtRefuseLaCreationRejouee)
{
  const struct
  {
    // The two flags make up the case, journal lists the hooks expected during the read, and
    // conflit tells whether a replayed creation must be refused.
    bool client, commandes;
    std::vector<std::string> journal;
    bool conflit;
  } cas[] = {
      // A client copy reading its file: the manager created the table's initial articles,
      // so a creation command replayed in that read would make them twice.
      {true, false, {"groupes creation", "groupes 2 creation", "groupes 3 (0)"}, true},
      // A base taking its changes by commands only finds its initial articles.
      {true, true, {"groupes recherche", "groupes 2 recherche"}, false},
      // Not a client: the check does not apply.
      {false, false, {"groupes creation", "groupes 2 creation", "groupes 3 (0)"}, false},
  };
  // Written once and read again in each case, always through a new stream.
  const TBytes section = SectionVide();
  for (const auto& c : cas)
  {
    SCOPED_TRACE(std::to_string(c.client) + std::to_string(c.commandes));
    TBaseXiEcole base;
    base.Construire();
    std::vector<std::string> journal;
    base.AjouterGestionnaireArticlesInitiaux(typeid(TTableGroupes),
                                             NouveauRef<TGestionnaireEssai>(journal, "groupes", base.Groupes, false));
    // Filled in before the net table is built on it, so the read sees the flags of the case.
    auto infos = NouveauRef<TInfosBaseTemoin>();
    infos->Client = c.client;
    infos->Commandes = c.commandes;
    TNetGroupesTrans net(infos.get(), &base, base.Groupes);
    // What the persisted base does around a read of its file.
    base.EnregistrerObjet(TGestionArticlesInitiauxEtCommandes::ClasseStatique(), new TGestionArticlesInitiauxEtCommandes(base), true);
    TBytesStream flux(section);
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    // The section brings no groups, so the table is still empty when the manager's hooks run; in
    // the two cases that allow creation, "Initial" is added.
    net.Deserialiser(f.get(), TFSTout::Classe());
    EXPECT_EQ(journal, c.journal);

    // Kind 1, a modification, is accepted in all three cases: only a creation could make an
    // initial article twice.
    auto modification = CommandeGroupe(1, net);
    EXPECT_NO_THROW(modification->Appliquer());
    auto creation = CommandeGroupe(0, net);
    if (c.conflit)
    {
      EXPECT_THROW(creation->Appliquer(), EExceptionLectureConflitCommandeCreationArticleInitial);
      // Ident 7 is still unknown, so neither the refused creation nor the modification before it
      // added the group.
      EXPECT_EQ(base.Groupes->NumeroDeIdent(7), 0u);
    }
    else
    {
      // False means an empty result, that is, no error.
      EXPECT_FALSE(creation->Appliquer());
      EXPECT_NE(base.Groupes->NumeroDeIdent(7), 0u);
    }
    // Once the read is over, the same creation goes through.
    base.DeEnregistrerObjet(TGestionArticlesInitiauxEtCommandes::ClasseStatique(), true);
    if (c.conflit)
    {
      // A new command is built for this second try; the read object being gone, the refusal no
      // longer applies.
      EXPECT_FALSE(CommandeGroupe(0, net)->Appliquer());
      EXPECT_NE(base.Groupes->NumeroDeIdent(7), 0u);
    }
  }
}

namespace
{
class TNotifieurChargementEssai : public TInterfacedObject, public virtual INotifieurChargementBaseAvecSession
{
  KV_CLASSE(TNotifieurChargementEssai, TInterfacedObject)
  KV_INTERFACES(INotifieurChargementBaseAvecSession)
  void SurChargementBase() override { ++Chargements; }
  // Counts the calls received, which lets the test tell one notification per load from a single
  // one overall.
  int Chargements = 0;
};

class TBaseXiEcoleAvecSession : public TBaseXiAvecSession
{
public:
  using TBaseXiAvecSession::TBaseXiAvecSession;
  // Sessions and loading are tested without any table.
  void CreerTables() override {}
};
}  // namespace

KV_CLASSE_IMPL(TNotifieurChargementEssai)

TEST(BaseXi, UneBaseAvecSessionsSignaleChaqueChargement)
{
  auto notifieur = NouveauRef<TNotifieurChargementEssai>();
  // Of the same class as the notifier but a separate object, so swapping the two arguments would
  // leave the notifier's count at 0.
  auto accesseur = NouveauRef<TNotifieurChargementEssai>();
  TBaseXiEcoleAvecSession base(0, accesseur, notifieur);
  base.Construire();
  EXPECT_EQ(base.AccesseurSessionCourante(), static_cast<IInterface*>(accesseur.get()));
  // Three of the four calls pass true, hence 3: the false is not notified, and the repeated true
  // at the end counts again although the data was already loaded.
  for (bool charge : {true, false, true, true}) base.DefinirDonneesChargees(charge);
  EXPECT_EQ(notifieur->Chargements, 3);
  EXPECT_TRUE(base.DonneesChargees());
  // Both references may be null: the loaded state is still recorded, and nobody is told.
  TBaseXiEcoleAvecSession sansNotifieur(0, nullptr, nullptr);
  sansNotifieur.DefinirDonneesChargees(true);
  EXPECT_TRUE(sansNotifieur.DonneesChargees());
}
