/*
 * Keeps the books of nested undo levels. NouvelleOp pushes each record at the head of one shared
 * list, and a level knows its own part by the head it found when it was opened. FNbBackups counts
 * the backups still held, so it must fall once for each one released.
 */
#include "framework/database/JournalRollback.h"

#include <cstdlib>
#include <new>

bool TypeOpRollback::ReleaseBackup(const TMemFree& AMemFree)
{
  // A count of -1 marks a released record, so a second call returns false and the caller does not
  // lower FNbBackups twice.
  if (NbSauve() < 0) return false;
  if (void* d = DataSauvee())
  {
    if (AMemFree)
      AMemFree.Fonction(AMemFree.Objet, d);
    else
      std::free(d);
  }
  DefinirSauvegarde(-1, nullptr);
  return true;
}

TJournalRollback::TJournalRollback(std::int32_t ATailleMaxAuxData)
    : TAllocateurParBloc(static_cast<std::int32_t>(sizeof(TypeOpRollback)) + ATailleMaxAuxData, 3)
{
}

TJournalRollback::~TJournalRollback()
{
  while (FTransactionCourante) TerminerTransaction();
  // Backups moved to a level that was then closed without release.
  for (TOpRollback op = FOp; op && FNbBackups > 0; op = op->Next)
    if (op->Genre == opRestore && op->ReleaseBackup(FBackupMemFree)) --FNbBackups;
}

void TJournalRollback::InitNewTrans()
{
  FTransactionCourante = new TTransaction{FTransactionCourante, FOp, nullptr};
  ++FNbTrans;
}

TOpRollback TJournalRollback::NouvelleOp(TypeGenreRollback AGenre)
{
  auto* op = static_cast<TOpRollback>(Allouer());
  op->Genre = AGenre;
  op->Next = FOp;
  FOp = op;
  return op;
}

// Needs an open level, since the record is attached to it.
void TJournalRollback::AjouterBackup(std::int32_t ACount, void* AData)
{
  TOpRollback op = NouvelleOp(opRestore);
  op->DefinirSauvegarde(ACount, AData);
  FTransactionCourante->FullBackup = op;
  ++FNbBackups;
}

// The level's records stay in the list and pass to the enclosing level.
void TJournalRollback::TerminerTransaction()
{
  TTransaction* t = FTransactionCourante;
  if (t->FullBackup && t->FullBackup->ReleaseBackup(FBackupMemFree)) --FNbBackups;
  FTransactionCourante = t->Next;
  delete t;
  --FNbTrans;
}

bool TJournalRollback::Commit()
{
  if (FNbTrans == 1) return true;
  TTransaction* t = FTransactionCourante;
  if (TOpRollback b = t->FullBackup)
  {
    // An older backup in the enclosing level already covers this one; otherwise it moves up.
    if (t->Next->FullBackup)
    {
      if (b->ReleaseBackup(FBackupMemFree)) --FNbBackups;
    }
    else
      t->Next->FullBackup = b;
    // Cleared so that TerminerTransaction does not release a backup that has moved.
    t->FullBackup = nullptr;
  }
  TerminerTransaction();
  return false;
}

void TJournalRollbackCollection::AddRestore(std::int32_t& ACount, std::int32_t& ACapacity, void*& AData,
                                            std::int32_t AItemSize)
{
  if (!NiveauAvecBackup())
  {
    void* d = AData;
    if (AItemSize != 0)
    {
      const std::size_t n = static_cast<std::size_t>(ACount) * static_cast<std::size_t>(AItemSize);
      // Asking for at least one byte makes null mean failure, even for an empty collection.
      d = std::malloc(n ? n : 1);
      if (!d) throw std::bad_alloc();
      if (n) std::memcpy(d, AData, n);
    }
    AjouterBackup(ACount, d);
  }
  else if (AItemSize == 0)
    std::free(AData);
  if (AItemSize == 0)
  {
    ACount = 0;
    ACapacity = 0;
    AData = nullptr;
  }
}
