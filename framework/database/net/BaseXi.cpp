#include "framework/database/net/BaseXi.h"

#include "framework/core/JournalException.h"
#include "framework/database/net/ParametresBase.h"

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
      if (liste.empty()) FAbonnes.erase(it);
      return true;
    }
  return false;
}

void TPublisherBaseXi::NotifierOperationXi(TXiClientServeur_* ATable, TypeOperation AGenre, std::vector<std::uint32_t> ANumeros,
                                           std::vector<const void*> AArticles)
{
  if (FBase.EnSimulation() || FInhibition != 0) return;
  const TypeOperationXi operation{AGenre, ATable, std::move(ANumeros), std::move(AArticles)};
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
    if (!ATable) break;
  }
}

// ---------------------------------------------------------------------------

TBaseXi::TBaseXi(std::int32_t AOptionCreation) : FOptionCreation(AOptionCreation), FChiffreurBase(NouveauRef<TChiffreurBase>()) {}

TBaseXi::~TBaseXi()
{
  FTablesParClasse.clear();
  // References between tables are released before any table goes.
  for (auto& t : FTables) t->LibererValeursInterditesReferences();
  while (!FTables.empty()) FTables.pop_back();
}

void TBaseXi::Construire()
{
  if (FConstruite) return;
  FConstruite = true;
  CreerParametres();
  CreerTables();
  DeclarerAssociations();
  FinaliserTables();
}

void TBaseXi::AjouterParametresBase(std::unique_ptr<TParametresBase> AParametres)
{
  AParametres->DefinirChiffreurBase(FChiffreurBase);
  FParametresBase.push_back(std::move(AParametres));
}

void TBaseXi::AjouterTable(std::unique_ptr<TXiClientServeur_> ATable)
{
  TXiClientServeur_* t = ATable.get();
  FTablesParClasse[typeid(*t)] = t;
  t->SetChiffreurBase(FChiffreurBase);
  FTables.push_back(std::move(ATable));
}

TXiClientServeur_* TBaseXi::TableParClasse(std::type_index AClasse) const
{
  auto it = FTablesParClasse.find(AClasse);
  return it == FTablesParClasse.end() ? nullptr : it->second;
}

void TBaseXi::FinaliserTables()
{
  for (auto& t : FTables) t->SetAssociationGenres(&FAssociations);
  for (std::size_t i = 0; i < FTables.size(); ++i) FTables[i]->DeclarerReferencements(static_cast<std::int32_t>(i));
}

void TBaseXi::LibererValeursInterditesTables()
{
  for (auto& t : FTables) t->LibererValeursInterditesReferences();
}

void TBaseXi::ViderTables()
{
  for (auto& t : FTables) t->Vider();
}

void TBaseXi::DemarrerTransactionTables(TypeTransactionBaseXi& ATransaction)
{
  ATransaction.Transactions.clear();
  for (auto& t : FTables) ATransaction.Transactions.push_back(t->InitTrans());
}

void TBaseXi::CommitTransactionTables(TypeTransactionBaseXi& ATransaction)
{
  for (TCustomXi* t : ATransaction.Transactions)
    if (t) t->Commit();
  ATransaction.Transactions.clear();
}

void TBaseXi::RollbackTransactionTables(TypeTransactionBaseXi& ATransaction)
{
  for (TCustomXi* t : ATransaction.Transactions)
    if (t) t->Rollback();
  ATransaction.Transactions.clear();
}
