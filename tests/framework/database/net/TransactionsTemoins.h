// Stand-ins of a transaction level and of a transactional base that answer every
// operation emptily; a test overrides what it watches.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/core/ObjetInterfacable.h"
#include "framework/database/net/I_BaseTrans.h"

namespace ttm
{
// Inherits the interface virtually, so a test class can also derive from another class that does
// the same and still hold a single interface subobject.
class TTransactionNeutre : public TInterfacedObject, public virtual ITransactionNetBase
{
public:
  std::int32_t GetNiveau() override { return 0; }
  void Rollback() override {}
  void Commit() override {}
  // The empty reference means a caller under test gets no sub-transaction object to call methods
  // on.
  TRef<ITransactionBase> DemarrerSousTransaction(bool) override { return {}; }
  // The vector arrives by value and is dropped, so the objects its unique_ptrs own are destroyed
  // with it: keep no raw pointer to them.
  void AjouterInfosSupplementaires(std::vector<std::unique_ptr<TInfosTransactionSupplementaire>>) override {}
  TInfosTransactionSupplementaire* GetInfosSupplementaires(const std::string&) override { return nullptr; }
  void AjouterTraitementPostCommit(std::unique_ptr<TTraitementPostCommit>) override {}
  // Stays nullptr even after AjouterTraitementPostCommit, which stores nothing.
  TTraitementPostCommit* GetTraitementPostCommit(const std::string&) override { return nullptr; }
  ITransactionBase* GetTransactionParente() override { return nullptr; }
  bool EstSimulation() override { return false; }
  void AjouterCommandes(const std::vector<TypeCommandeSerialisee>&) override {}
  void MarquerPourTraitementCommandes() override {}
};

class TBaseTransNeutre : public virtual IBaseTrans
{
public:
  TRef<ITransactionBase> DemarrerTransaction(bool) override { return {}; }
  void SetTransactionCourante(ITransactionBase*) override {}
  bool EnSimulation() override { return false; }
  TGestionnaireInvocateursMultiples* GetGestionnaireEvenements() override { return nullptr; }
};
}  // namespace ttm
