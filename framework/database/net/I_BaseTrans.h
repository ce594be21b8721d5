// What a transactional base gives the objects that take part in its transactions:
// the transaction open now, its parent, and named extra information each level keeps
// (snapshots restored on rollback). The transactional base implements them.
#pragma once

#include <memory>
#include <string>

#include "framework/core/Interfaces.h"

// Extra information a transaction level keeps until it ends.
class TInfosTransactionSupplementaire
{
public:
  explicit TInfosTransactionSupplementaire(std::string ANom) : FNom(std::move(ANom)) {}
  virtual ~TInfosTransactionSupplementaire() = default;
  TInfosTransactionSupplementaire(const TInfosTransactionSupplementaire&) = delete;
  TInfosTransactionSupplementaire& operator=(const TInfosTransactionSupplementaire&) = delete;
  const std::string& Nom() const { return FNom; }
  virtual void Rollback(bool AEtaitSimulation) = 0;
  virtual void Commit() = 0;

private:
  std::string FNom;
};

class ITransactionBase : public virtual IInterface
{
public:
  KV_INTERFACE("{7A0E5C93-1B4D-4E62-9F38-C25D8E61A4B7}")
  // nullptr for the outermost level.
  virtual ITransactionBase* Parent() = 0;
  virtual TInfosTransactionSupplementaire* InfoSupplementaire(const std::string& ANom) = 0;
  // The level owns the information from here on.
  virtual void AjouterInfoSupplementaire(std::unique_ptr<TInfosTransactionSupplementaire> AInfo) = 0;
};

class IBaseTrans : public virtual IInterface
{
public:
  KV_INTERFACE("{C4E1B0A7-5D29-4F83-A6E2-9B7F13D0C582}")
  // The innermost open transaction, nullptr when none is open.
  virtual ITransactionBase* TransactionCourante() = 0;
};
