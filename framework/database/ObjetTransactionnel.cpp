/*
 * Gives objects nested transactions by keeping a chain of whole copies of themselves.
 * FNbNiveauxSansCopie counts the open levels that have no copy yet, and FCopie leads to the newest
 * copy, which holds the same two fields for the levels further out. InitTransaction only raises
 * the counter, so a level costs a copy only when PreparerModification runs in it. Each
 * InitTransaction needs one Commit or Rollback to close it.
 */
#include "framework/database/ObjetTransactionnel.h"

KV_CLASSE_IMPL(TObjetTransactionnel)

TObjetTransactionnel::~TObjetTransactionnel()
{
  while (FCopie)
  {
    TObjetTransactionnel* c = FCopie;
    FCopie = c->FCopie;
    c->FCopie = nullptr;
    LibererInstanceCopie(c);
  }
}

void TObjetTransactionnel::LibererInstanceCopie(TObjetTransactionnel* ACopie)
{
  ACopie->LibererCopie();
  // The copy is out of every level: its destructor has nothing to undo.
  ACopie->FNbNiveauxSansCopie = 0;
  ACopie->FCopie = nullptr;
  ACopie->Detruire();
}

void TObjetTransactionnel::InitTransaction() { ++FNbNiveauxSansCopie; }

void TObjetTransactionnel::PreparerModification()
{
  if (FNbNiveauxSansCopie <= 0) return;  // outside a transaction, or already copied in this level
  TObjetTransactionnel* c = CreerInstanceVide();
  c->CopierDepuis(*this);
  // With two levels open and no copy, the counter is 2: the copy takes 1 for the outer level and
  // this object drops to 0.
  c->FNbNiveauxSansCopie = FNbNiveauxSansCopie - 1;
  c->FCopie = FCopie;
  FCopie = c;
  FNbNiveauxSansCopie = 0;
}

void TObjetTransactionnel::Commit()
{
  if (FNbNiveauxSansCopie > 0)
  {
    --FNbNiveauxSansCopie;
    return;
  }
  TObjetTransactionnel* c = FCopie;
  if (!c) return;
  // When that copy holds 1, the first Commit lowers it to 0 and keeps it for the outer level's
  // rollback; the second Commit frees it.
  if (c->FNbNiveauxSansCopie <= 0)
  {
    // The enclosing level has its own copy (or there is none): this one is dropped.
    FCopie = c->FCopie;
    c->FCopie = nullptr;
    LibererInstanceCopie(c);
  }
  else
    --c->FNbNiveauxSansCopie;
}

void TObjetTransactionnel::Rollback()
{
  if (FNbNiveauxSansCopie > 0)
  {
    --FNbNiveauxSansCopie;
    return;
  }
  TObjetTransactionnel* c = FCopie;
  if (!c)
  {
    RollbackSansCopie();
    return;
  }
  CopierDepuis(*c);
  // Taking back the copy's counter leaves the outer levels open, so a new change there makes a new
  // copy.
  FNbNiveauxSansCopie = c->FNbNiveauxSansCopie;
  FCopie = c->FCopie;
  c->FCopie = nullptr;
  LibererInstanceCopie(c);
}

void TListeObjetsTransactionnels::Initialiser()
{
  for (auto* o : FObjets)
    if (o) o->Initialiser();
}

void TListeObjetsTransactionnels::InitTransaction()
{
  for (auto* o : FObjets)
    if (o) o->InitTransaction();
}

void TListeObjetsTransactionnels::Commit()
{
  for (auto* o : FObjets)
    if (o) o->Commit();
}

void TListeObjetsTransactionnels::Rollback()
{
  for (auto* o : FObjets)
    if (o) o->Rollback();
}
