// What a transactional base gives the objects that take part in its transactions:
// nested transactions across all its tables, the transaction open now and its parents,
// named extra information each level keeps (snapshots restored on rollback), the
// treatments run after a commit, and the commands an outermost commit hands to the
// base. TNetBaseTrans implements them (NetBaseTrans.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/core/Interfaces.h"
#include "framework/core/TypeInfo.h"

struct TypeCommandeSerialisee;

// How a level's rollback stands to simulation: not one, inside one, or starting one.
KV_ENUM(TypeCasSimuRollback, std::uint8_t, cRollbackHorsSimu, cRollbackRestantSimu, cRollBackSortieSimu)
KV_ENUM(TypeEvenementTransaction, std::uint8_t, evtTransactionDebut, evtTransactionCommit, evtTransactionRollback)

class ITransactionBase;

// Raised through the base's event dispatcher at each start, commit and rollback.
struct TEvenementTransaction
{
  using Invocateur = TInvocateurMultiple<ITransactionBase*, TypeEvenementTransaction>;
};

// Extra information a transaction level keeps until it ends; the level owns it.
class TInfosTransactionSupplementaire
{
public:
  explicit TInfosTransactionSupplementaire(std::string ANom) : FNom(std::move(ANom)) {}
  virtual ~TInfosTransactionSupplementaire() = default;
  TInfosTransactionSupplementaire(const TInfosTransactionSupplementaire&) = delete;
  TInfosTransactionSupplementaire& operator=(const TInfosTransactionSupplementaire&) = delete;
  const std::string& Nom() const { return FNom; }
  virtual void Rollback(TypeCasSimuRollback /*AEtaitSimulation*/) {}
  virtual void Commit() {}

private:
  std::string FNom;
};

// Work a level runs once it committed; the level owns it.
class TTraitementPostCommit
{
public:
  explicit TTraitementPostCommit(std::string ANom) : FNom(std::move(ANom)) {}
  virtual ~TTraitementPostCommit() = default;
  TTraitementPostCommit(const TTraitementPostCommit&) = delete;
  TTraitementPostCommit& operator=(const TTraitementPostCommit&) = delete;
  const std::string& Nom() const { return FNom; }
  virtual void Traiter() {}

private:
  std::string FNom;
};

class ITransactionBase : public virtual IInterface
{
public:
  KV_INTERFACE("{74971933-46B2-426F-8A67-2ADF27A9B759}")
  // 0 for the outermost level.
  virtual std::int32_t GetNiveau() = 0;
  // Both end the level whatever happens, making its parent current. Closing a level
  // that is not the innermost open one rolls back the inner ones and this one, and
  // raises "GestionOubliFinTransaction".
  virtual void Rollback() = 0;
  virtual void Commit() = 0;
  virtual TRef<ITransactionBase> DemarrerSousTransaction(bool ASimulation) = 0;
  virtual void AjouterInfosSupplementaires(std::vector<std::unique_ptr<TInfosTransactionSupplementaire>> AInfos) = 0;
  // The first with that name, or nullptr.
  virtual TInfosTransactionSupplementaire* GetInfosSupplementaires(const std::string& ANom) = 0;
  virtual void AjouterTraitementPostCommit(std::unique_ptr<TTraitementPostCommit> ATraitement) = 0;
  virtual TTraitementPostCommit* GetTraitementPostCommit(const std::string& ANom) = 0;
  // nullptr for the outermost level.
  virtual ITransactionBase* GetTransactionParente() = 0;
  virtual bool EstSimulation() = 0;
};

class ITransactionNetBase : public virtual ITransactionBase
{
public:
  KV_INTERFACE("{4EFC033F-B288-4A2A-9452-AB8150493605}")
  // Appended after the level's own; they reach the base at the outermost commit.
  virtual void AjouterCommandes(const std::vector<TypeCommandeSerialisee>& ACommandes) = 0;
  // The base's waiting commands are processed once this level ends.
  virtual void MarquerPourTraitementCommandes() = 0;
};

class IBaseTrans : public virtual IInterface
{
public:
  KV_INTERFACE("{12C7EE41-6AF1-4B83-9EF8-69E560D0F7FF}")
  virtual TRef<ITransactionBase> DemarrerTransaction(bool ASimulation) = 0;
  // The innermost open transaction, nullptr when none is open.
  virtual ITransactionNetBase* GetTransactionCourante() = 0;
  // An object without ITransactionNetBase, or nullptr, leaves none current.
  virtual void SetTransactionCourante(ITransactionBase* ATransaction) = 0;
  virtual bool EnSimulation() = 0;
  virtual TGestionnaireInvocateursMultiples* GetGestionnaireEvenements() = 0;
};

class INetBaseTrans : public virtual IBaseTrans
{
public:
  KV_INTERFACE("{4BED4A90-2294-434F-B03A-3D1026A57E8B}")
  virtual void EntrerSimulation() = 0;
  // Never below zero.
  virtual void SortirSimulation() = 0;
  // AForcer: to the writer even when the base keeps no journal.
  virtual void EnregistrerCommandes(const std::vector<TypeCommandeSerialisee>& ACommandes, bool AForcer) = 0;
  virtual void EnregistrerBase() = 0;
  virtual void TraiterCommandesEnAttente() = 0;
};
