/*
 * Builds, feeds, queries and tears down an in-memory base, and sends its table events to
 * subscribers. Construire must come before normal use: its hooks hand over tables, parameter
 * blocks and requests, which receive the shared cipher holder, and the tables are then linked by
 * their references. Lookups by class and by position lead to the same table objects. A transaction
 * is carried in a caller's structure that the start fills and the commit, rollback or abandon
 * empties.
 */
#include "framework/database/net/BaseXi.h"

#include "framework/core/JournalException.h"
#include "framework/database/net/ParametresBase.h"

// An identity is unique per key, not overall: the same AIdent may be registered under one table
// and under nullptr, and is then called twice for that table's events.
bool TPublisherBaseXi::Abonner(const void* AIdent, TypeCallbackNotificationXi ACallback, TXiClientServeur_* ATable)
{
  auto& liste = FAbonnes[ATable];
  for (const TAbonne& a : liste)
    if (a.Ident == AIdent) return false;
  liste.push_back({AIdent, std::move(ACallback)});
  return true;
}

bool TPublisherBaseXi::Desabonner(const void* AIdent, TXiClientServeur_* ATable)
{
  auto it = FAbonnes.find(ATable);
  if (it == FAbonnes.end()) return false;
  auto& liste = it->second;
  for (auto a = liste.begin(); a != liste.end(); ++a)
    if (a->Ident == AIdent)
    {
      liste.erase(a);
      // The emptied entry goes too, so no key stays behind for a table without subscribers.
      if (liste.empty()) FAbonnes.erase(it);
      return true;
    }
  return false;
}

void TPublisherBaseXi::NotifierOperationXi(TXiClientServeur_* ATable, TypeOperation AGenre, std::vector<std::uint32_t> ANumeros,
                                           std::vector<const void*> AArticles)
{
  // Events raised here are dropped, not queued: nothing is replayed when simulation or inhibition
  // ends.
  if (FBase.EnSimulation() || FInhibition != 0) return;
  const TypeOperationXi operation{AGenre, ATable, std::move(ANumeros), std::move(AArticles)};
  // The table's own subscribers are called first, then those registered under nullptr for every
  // table.
  for (TXiClientServeur_* cle : {ATable, static_cast<TXiClientServeur_*>(nullptr)})
  {
    auto it = FAbonnes.find(cle);
    if (it == FAbonnes.end()) continue;
    // A copy: a callback may subscribe or unsubscribe.
    const std::vector<TAbonne> abonnes = it->second;
    for (const TAbonne& a : abonnes)
    {
      try
      {
        a.Callback(operation);
      }
      catch (const Exception&)
      {
        JournaliserExceptionCourante("TPublisherBaseXi.NotifierOperationXi");
      }
    }
    // With a null ATable both keys are the same, and a second turn would call each subscriber
    // twice.
    if (!ATable) break;
  }
}

// ---------------------------------------------------------------------------

TBaseXi::TBaseXi(std::int32_t AOptionCreation) : FOptionCreation(AOptionCreation), FChiffreurBase(NouveauRef<TChiffreurBase>()) {}

void TPublisherBaseXi::NotifierParametreBase(TParametresBase& AParametres, std::int32_t AOperation, const std::string& ANomParametre,
                                             void* AArg)
{
  if (FBase.EnSimulation()) return;
  try
  {
    TPublisherParametresBase::NotifierParametreBase(AParametres, AOperation, ANomParametre, AArg);
  }
  catch (const Exception&)
  {
    JournaliserExceptionCourante("TPublisherBaseXi.NotifierParametreBase");
  }
}

void TPublisherBaseXi::InhiberEvenementsBase()
{
  TPublisherParametresBase::InhiberEvenementsBase();
  ++FInhibition;
}

void TPublisherBaseXi::DesinhiberEvenementsBase()
{
  // The floor at zero matters because the event test is "not zero": a surplus call reaching -1
  // would silence table events. Two inhibitions need two calls here before events flow again.
  if (FInhibition > 0) --FInhibition;
  TPublisherParametresBase::DesinhiberEvenementsBase();
}

KV_CLASSE_IMPL(TGestionArticlesInitiauxEtCommandes)

std::vector<std::int32_t> TGestionArticlesInitiauxEtCommandes::CompterArticles() const
{
  std::vector<std::int32_t> r;
  for (std::int32_t i = 0; i < FBase.NombreTables(); ++i) r.push_back(FBase.TableParIndice(i)->NombreArticles());
  return r;
}

// Tables are compared by position. With {3, 0} before and 3 and 2 articles now, only the second
// table is recorded; a position missing from ACompte counts as 0.
void TGestionArticlesInitiauxEtCommandes::NoterTablesCompletees(const std::vector<std::int32_t>& ACompte)
{
  for (std::int32_t i = 0; i < FBase.NombreTables(); ++i)
  {
    TXiClientServeur_* t = FBase.TableParIndice(i);
    const std::int32_t avant = static_cast<std::size_t>(i) < ACompte.size() ? ACompte[static_cast<std::size_t>(i)] : 0;
    if (t->NombreArticles() > avant) FCompletees.insert(typeid(*t));
  }
}

// ---------------------------------------------------------------------------

TBaseXi::~TBaseXi()
{
  // Emptied before the reset, which nulls the pointer: whatever is released meanwhile can still
  // reach the dictionary through the base.
  FExtensions->Vider();
  FExtensions.reset();
  FObjetsParClasse->Vider();
  FObjetsParClasse.reset();
  FGestionnairesArticlesInitiaux.clear();
  // Requests read the tables: they go first.
  FRequetes.clear();
  // These are plain pointers to the tables, dropped before their owners. The tables themselves
  // then go from last to first.
  FTablesParClasse.clear();
  // References between tables are released before any table goes.
  for (auto& t : FTables) t->LibererValeursInterditesReferences();
  while (!FTables.empty()) FTables.pop_back();
}

void TBaseXi::Construire()
{
  if (FConstruite) return;
  // Set before the hooks run, so a hook calling Construire again returns at once; after a hook
  // throws, a later call does nothing either.
  FConstruite = true;
  CreerParametres();
  CreerTables();
  DeclarerAssociations();
  CreerRequetes();
  CreerRequetesVisu();
  FinaliserTables();
}

void TBaseXi::AjouterParametresBase(std::unique_ptr<TParametresBase> AParametres)
{
  AParametres->DefinirChiffreurBase(FChiffreurBase);
  AParametres->DefinirPublisher(&FPublisher);
  FParametresBase.push_back(std::move(AParametres));
}

void TBaseXi::AjouterTable(std::unique_ptr<TXiClientServeur_> ATable)
{
  TXiClientServeur_* t = ATable.get();
  // The key is the table's dynamic class. A second table of the same class takes over the lookup,
  // while both stay in FTables.
  FTablesParClasse[typeid(*t)] = t;
  t->SetChiffreurBase(FChiffreurBase);
  t->DefinirExtensions(FExtensions.get());
  FTables.push_back(std::move(ATable));
}

void TBaseXi::AjouterRequetes(std::unique_ptr<TRequetesXi> ARequetes)
{
  TRequetesXi* r = ARequetes.get();
  FRequetes.push_back(std::move(ARequetes));
  r->DefinirExtensions(FExtensions.get());
  r->DefinirChiffreurBase(FChiffreurBase);
  AjouterObjetsTransactionnels(r->ObjetsTransactionnels());
}

void TBaseXi::AjouterObjetsTransactionnels(const std::vector<TObjetTransactionnel*>& AObjets)
{
  for (TObjetTransactionnel* o : AObjets) FObjetsTransactionnels.Add(o);
}

void TBaseXi::AjouterGestionnaireArticlesInitiaux(std::type_index AClasse, TRef<IGestionnaireArticlesInitiaux> AGestionnaire)
{
  // The context may still be null here; DefinirContexteArticlesInitiaux later passes it to the
  // managers already registered, so either order works.
  AGestionnaire->DefinirContexte(FContexteArticlesInitiaux.get());
  FGestionnairesArticlesInitiaux[AClasse] = std::move(AGestionnaire);
}

void TBaseXi::DefinirContexteArticlesInitiaux(TRef<IInterface> AContexte)
{
  for (auto& [classe, g] : FGestionnairesArticlesInitiaux) g->DefinirContexte(AContexte.get());
  // Moved last, because the loop above still reads AContexte.
  FContexteArticlesInitiaux = std::move(AContexte);
}

void TBaseXi::CreerArticlesInitiaux(const std::type_index* AClasse, bool ARechercheSeule)
{
  if (!AClasse)
  {
    for (std::size_t i = 0; i < FTables.size(); ++i)
    {
      const std::type_index classe = typeid(*FTables[i]);
      CreerArticlesInitiaux(&classe, ARechercheSeule);
    }
    return;
  }
  auto it = FGestionnairesArticlesInitiaux.find(*AClasse);
  // A class without a manager or without a table is skipped silently.
  if (it == FGestionnairesArticlesInitiaux.end() || !TableParClasse(*AClasse)) return;
  const std::int32_t nombre = TableParClasse(*AClasse)->NombreArticles();
  auto* gi = dynamic_cast<TGestionArticlesInitiauxEtCommandes*>(ObjetParClasse(TGestionArticlesInitiauxEtCommandes::ClasseStatique()));
  // Every table is counted, not just this one, so articles a manager adds elsewhere are noticed
  // too.
  const std::vector<std::int32_t> compte = gi ? gi->CompterArticles() : std::vector<std::int32_t>{};
  // The managers' hooks, in the order they are declared.
  TRef<IGestionnaireArticlesInitiaux> g = it->second;
  try
  {
    g->CreerArticlesInitiaux(ARechercheSeule);
    g->AvantCreationArticlesInitiaux(ARechercheSeule);
    if (!ARechercheSeule) g->ApresCreationArticlesInitiaux(nombre);
  }
  catch (const Exception&)
  {
    JournaliserExceptionCourante("TBaseXi.CreerArticlesInitiaux");
  }
  // Reached even after a journaled exception, so a table filled before the failure is still
  // recorded.
  if (gi) gi->NoterTablesCompletees(compte);
}

void TBaseXi::PurgerArticlesNonReferences()
{
  for (const std::type_index& classe : ClassesAPurger())
  {
    TXiClientServeur_* t = TableParClasse(classe);
    if (!t) continue;
    for (std::uint32_t n : t->ListeNumeros())
    {
      try
      {
        // The reference test is made just before each deletion, so an article freed by an earlier
        // one can go in the same walk; there is no second pass for articles already visited.
        if (!t->EstReference(n)) t->SupprimerArticles(&n, 0);
      }
      catch (const Exception&)
      {
        JournaliserExceptionCourante("TBaseXi.PurgerArticlesNonReferences");
      }
    }
  }
}

TXiClientServeur_* TBaseXi::TableParClasse(std::type_index AClasse) const
{
  auto it = FTablesParClasse.find(AClasse);
  return it == FTablesParClasse.end() ? nullptr : it->second;
}

void TBaseXi::FinaliserTables()
{
  for (auto& t : FTables) t->SetAssociationGenres(&FAssociations);
  // The index given is the table's position, the same one TableParIndice takes.
  for (std::size_t i = 0; i < FTables.size(); ++i) FTables[i]->DeclarerReferencements(static_cast<std::int32_t>(i));
  for (auto& r : FRequetes) r->DefinirAssociations(&FAssociations);
}

void TBaseXi::LibererValeursInterditesTables()
{
  for (auto& t : FTables) t->LibererValeursInterditesReferences();
}

void TBaseXi::ViderTables()
{
  for (auto& t : FTables) t->Vider();
  FObjetsTransactionnels.Initialiser();
}

void TBaseXi::DemarrerTransactionTables(TypeTransactionBaseXi& ATransaction)
{
  ATransaction.Transactions.clear();
  // One entry per table, in table order; the commit and rollback skip null entries.
  for (auto& t : FTables) ATransaction.Transactions.push_back(t->InitTrans());
  ATransaction.ListeObjets = &FObjetsTransactionnels;
  FObjetsTransactionnels.InitTransaction();
}

void TBaseXi::CommitTransactionTables(TypeTransactionBaseXi& ATransaction)
{
  for (TCustomXi* t : ATransaction.Transactions)
    if (t) t->Commit();
  // Once emptied, the structure is inert: a second commit, or a rollback after it, finds no table
  // and no object list.
  ATransaction.Transactions.clear();
  if (ATransaction.ListeObjets) ATransaction.ListeObjets->Commit();
  ATransaction.ListeObjets = nullptr;
}

void TBaseXi::RollbackTransactionTables(TypeTransactionBaseXi& ATransaction)
{
  for (TCustomXi* t : ATransaction.Transactions)
    if (t) t->Rollback();
  ATransaction.Transactions.clear();
  if (ATransaction.ListeObjets) ATransaction.ListeObjets->Rollback();
  ATransaction.ListeObjets = nullptr;
}

void TBaseXi::AbandonnerTransactionTables(TypeTransactionBaseXi& ATransaction)
{
  // The object list and table transactions stay as they were; only this structure lets go of them,
  // so a later commit or rollback through it does nothing.
  ATransaction.ListeObjets = nullptr;
  ATransaction.Transactions.clear();
}
