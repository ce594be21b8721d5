// Objects that undo by keeping whole copies of themselves: one copy per open level
// that changed them, chained from the newest to the oldest. A derived class calls
// PreparerModification before changing a field inside a transaction; the copy is
// made through CreerInstanceVide and CopierDepuis, which derived classes implement.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/ObjetInterfacable.h"

class TObjetTransactionnel : public TObjetInterfacable
{
  KV_CLASSE(TObjetTransactionnel, TObjetInterfacable)
  explicit TObjetTransactionnel(bool ACompteReferences) : TObjetInterfacable(ACompteReferences) {}

  virtual void RollbackSansCopie() {}
  // Called on a copy just before it is released.
  virtual void LibererCopie() {}
  // Copies the fields that the derived classes declare; each override calls its parent's.
  virtual void CopierDepuis(const TObjetTransactionnel& ASource) { (void)ASource; }
  virtual void Initialiser() {}
  virtual void InitTransaction();
  virtual void Commit();
  virtual void Rollback();

  bool EstEnTransaction() const { return FNbNiveauxSansCopie > 0 || FCopie; }
  std::int32_t NbNiveauxSansCopie() const { return FNbNiveauxSansCopie; }
  const TObjetTransactionnel* Copie() const { return FCopie; }

protected:
  // The copies (and the enclosing levels' ones) are freed, not restored: the
  // object's own fields are going away.
  ~TObjetTransactionnel() override;
  // Before the first change in the innermost level: keeps a copy for its rollback.
  void PreparerModification();
  // A new object of the same class, not counted, on which CopierDepuis is called.
  virtual TObjetTransactionnel* CreerInstanceVide() const = 0;

private:
  static void LibererInstanceCopie(TObjetTransactionnel* ACopie);

  std::int32_t FNbNiveauxSansCopie = 0;
  TObjetTransactionnel* FCopie = nullptr;
};

// Drives a set of objects through the levels of a base; owns none of them.
class TListeObjetsTransactionnels
{
public:
  void Add(TObjetTransactionnel* AObjet) { FObjets.push_back(AObjet); }
  std::size_t Count() const { return FObjets.size(); }
  TObjetTransactionnel* operator[](std::size_t AIndex) const { return FObjets[AIndex]; }
  void Initialiser();
  void InitTransaction();
  void Commit();
  void Rollback();

private:
  std::vector<TObjetTransactionnel*> FObjets;
};
