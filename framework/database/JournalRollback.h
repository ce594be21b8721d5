// Undo journal of nested transactions: a stack of levels over one list of undo
// operations (newest first), each recording the inverse of one change. A level may
// instead hold a full backup of the structure, after which it records nothing more.
// Operation records come from the journal's own block allocator, so journaling a
// change costs no heap allocation once warm. One thread.
#pragma once

#include <cstdint>
#include <cstring>

#include "framework/database/AllocateurParBloc.h"

enum TypeGenreRollback : std::uint8_t { opInsert, opDel, opMove, opRestore, opSet };

// Frees the data of a backup; a null function frees it as a plain memory block.
struct TMemFree
{
  void* Objet = nullptr;
  void (*Fonction)(void* AObjet, void* AData) = nullptr;
  explicit operator bool() const { return Fonction != nullptr; }
};

struct TypeOpRollback
{
  TypeGenreRollback Genre;
  TypeOpRollback* Next;  // the next older operation

  void* PData() { return this + 1; }
  std::int32_t Position() const { return Lire<std::int32_t>(0); }
  template <class V>
  V Valeur() const
  {
    return Lire<V>(8);
  }
  // opRestore: the saved count (-1 once released) and the saved data.
  std::int32_t NbSauve() const { return Lire<std::int32_t>(0); }
  void* DataSauvee() const { return Lire<void*>(8); }
  void DefinirSauvegarde(std::int32_t ACount, void* AData)
  {
    Ecrire(0, ACount);
    Ecrire(8, AData);
  }
  // False when the data was already released.
  bool ReleaseBackup(const TMemFree& AMemFree);

  template <class V>
  V Lire(std::size_t ADecalage) const
  {
    V v;
    std::memcpy(&v, reinterpret_cast<const std::byte*>(this + 1) + ADecalage, sizeof(V));
    return v;
  }
  template <class V>
  void Ecrire(std::size_t ADecalage, const V& AValeur)
  {
    std::memcpy(reinterpret_cast<std::byte*>(this + 1) + ADecalage, &AValeur, sizeof(V));
  }
};
using TOpRollback = TypeOpRollback*;

struct TTransaction
{
  TTransaction* Next;     // the enclosing level
  TOpRollback PrevOp;     // the head when the level was opened
  TOpRollback FullBackup; // the level's opRestore, or null
};

class TJournalRollback : public TAllocateurParBloc
{
public:
  // Every journal of the system uses 16 bytes of data per operation.
  explicit TJournalRollback(std::int32_t ATailleMaxAuxData = 16);
  // Closes every open level and frees every backup still held.
  ~TJournalRollback() override;

  void InitNewTrans();
  // Records one undo operation unless the current level has a full backup.
  template <class V>
  void AjouterOperation(TypeGenreRollback AGenre, std::int32_t APosition, const V& AValeur)
  {
    static_assert(sizeof(V) <= 8);
    if (FTransactionCourante && FTransactionCourante->FullBackup) return;
    TOpRollback op = NouvelleOp(AGenre);
    op->Ecrire(0, APosition);
    op->Ecrire(8, AValeur);
  }
  void ReleaseOp(TOpRollback AOp) { Liberer(AOp); }
  void TerminerTransaction();

  // Commit of the innermost level. True when it was the outermost one: the owner
  // then frees the journal.
  bool Commit();
  // Rollback of the innermost level: AAnnuler(op) applies each undo operation,
  // newest first; for opRestore it takes the saved data over. True when it was the
  // outermost level (the owner frees the journal); else the level is closed.
  template <class F>
  bool Rollback(F&& AAnnuler)
  {
    TTransaction* t = FTransactionCourante;
    if (t->FullBackup)
      while (FOp != t->FullBackup)
      {
        TOpRollback n = FOp->Next;
        ReleaseOp(FOp);
        FOp = n;
      }
    while (FOp != t->PrevOp)
    {
      TOpRollback op = FOp;
      FOp = op->Next;
      AAnnuler(op);
      if (op->Genre == opRestore)
      {
        if (t->FullBackup == op) t->FullBackup = nullptr;
        if (op->NbSauve() >= 0)
        {
          op->DefinirSauvegarde(-1, nullptr);
          --FNbBackups;
        }
      }
      ReleaseOp(op);
    }
    if (FNbTrans == 1) return true;
    TerminerTransaction();
    return false;
  }

  std::int32_t NbTrans() const { return FNbTrans; }
  std::int32_t NbBackups() const { return FNbBackups; }
  bool NiveauAvecBackup() const { return FTransactionCourante && FTransactionCourante->FullBackup; }
  void SetBackupMemFree(TMemFree AMemFree) { FBackupMemFree = AMemFree; }
  const TMemFree& BackupMemFree() const { return FBackupMemFree; }

protected:
  TOpRollback NouvelleOp(TypeGenreRollback AGenre);
  // Makes a new opRestore holding (ACount, AData) the current level's full backup.
  void AjouterBackup(std::int32_t ACount, void* AData);

  std::int32_t FNbBackups = 0;
  TOpRollback FOp = nullptr;
  TTransaction* FTransactionCourante = nullptr;
  std::int32_t FNbTrans = 0;
  TMemFree FBackupMemFree;
};

class TJournalRollbackCollection : public TJournalRollback
{
public:
  using TJournalRollback::TJournalRollback;
  // With AItemSize 0 the journal takes the array over (or frees it when the level is
  // already backed up) and the collection is left empty without an array; otherwise
  // a copy of ACount × AItemSize bytes is saved and the collection is not changed.
  void AddRestore(std::int32_t& ACount, std::int32_t& ACapacity, void*& AData, std::int32_t AItemSize);
};
