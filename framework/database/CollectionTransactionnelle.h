// Arrays of 32-bit values or pointers whose changes nested transactions undo: each
// insertion, deletion, move and replacement records its inverse in a journal that
// exists only while a transaction is open; a Clear inside a transaction hands the
// whole array to the journal instead. TEnsemble_Transactionnel keeps its values
// strictly increasing (unsigned order).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "framework/database/JournalRollback.h"

// Elements are shifted with memmove and the array is resized with realloc, hence trivially
// copyable types only. Positions are 0-based and not checked: the caller keeps them in range. A
// change is applied first, then its inverse is journaled.
template <class T>
class TCollection_Transactionnelle
{
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 8);

public:
  TCollection_Transactionnelle() = default;
  virtual ~TCollection_Transactionnelle() { std::free(FItems); }
  TCollection_Transactionnelle(const TCollection_Transactionnelle&) = delete;
  TCollection_Transactionnelle& operator=(const TCollection_Transactionnelle&) = delete;

  std::int32_t Count() const { return FCount; }
  std::int32_t Capacity() const { return FCapacity; }
  T GetItem(std::int32_t APos) const { return FItems[APos]; }
  const T* Items() const { return FItems; }
  bool EnTransaction() const { return FJournal != nullptr; }
  const TJournalRollbackCollection* Journal() const { return FJournal.get(); }

  void Insert(std::int32_t APos, T AValeur)
  {
    if (!FItems)
    {
      // An empty collection has no array: the value goes first whatever the position.
      FItems = Allouer(20);
      FCapacity = 20;
      FItems[0] = AValeur;
      FCount = 1;
      // The journal must hold the real place, or the undo would delete at the position asked for.
      APos = 0;
    }
    else
    {
      if (FCount == FCapacity)
      {
        // Grows by half plus one: 20, 31, 47. The + 1 lets a restored empty array, whose capacity
        // is 0, grow at all. If realloc fails the old array is still valid and no field has
        // changed.
        const std::int32_t c = FCount + FCount / 2 + 1;
        T* n = static_cast<T*>(std::realloc(FItems, static_cast<std::size_t>(c) * sizeof(T)));
        if (!n) throw std::bad_alloc();
        FItems = n;
        FCapacity = c;
      }
      std::memmove(FItems + APos + 1, FItems + APos, static_cast<std::size_t>(FCount - APos) * sizeof(T));
      FItems[APos] = AValeur;
      ++FCount;
    }
    if (FJournal) FJournal->AjouterOperation(opDel, APos, AValeur);
  }

  T Delete(std::int32_t APos)
  {
    T v = FItems[APos];
    std::memmove(FItems + APos, FItems + APos + 1, static_cast<std::size_t>(FCount - APos - 1) * sizeof(T));
    --FCount;
    // Clears the vacated slot, so that no stale value or pointer stays behind the count.
    FItems[FCount] = T{};
    if (FJournal) FJournal->AjouterOperation(opInsert, APos, v);
    return v;
  }

  // AVers is the place once the value has been taken out. Move(0, 2) turns a, b, c, d into b, c,
  // a, d and journals a move from 2 to 0, which restores it.
  void Move(std::int32_t ADe, std::int32_t AVers)
  {
    if (ADe == AVers) return;
    T v = FItems[ADe];
    if (ADe < AVers)
      std::memmove(FItems + ADe, FItems + ADe + 1, static_cast<std::size_t>(AVers - ADe) * sizeof(T));
    else
      std::memmove(FItems + AVers + 1, FItems + AVers, static_cast<std::size_t>(ADe - AVers) * sizeof(T));
    FItems[AVers] = v;
    if (FJournal) FJournal->AjouterOperation(opMove, AVers, static_cast<std::int32_t>(ADe));
  }

  T SetItem(std::int32_t APos, T AValeur)
  {
    T v = FItems[APos];
    FItems[APos] = AValeur;
    if (FJournal) FJournal->AjouterOperation(opSet, APos, v);
    return v;
  }

  // Outside a transaction the array and its capacity stay for reuse and only the count drops.
  // Inside one, d is read back because FItems must take the pointer that AddRestore leaves there.
  void Clear()
  {
    if (FJournal)
    {
      void* d = FItems;
      FJournal->AddRestore(FCount, FCapacity, d, 0);
      FItems = static_cast<T*>(d);
    }
    else
      FCount = 0;
  }

  // The first call creates the journal; nested calls open further levels in the same one.
  void InitTrans()
  {
    if (!FJournal) FJournal = std::make_unique<TJournalRollbackCollection>(16);
    FJournal->InitNewTrans();
  }
  void Commit()
  {
    // Needs an open transaction. Once the journal answers true it is dropped, which ends the
    // recording and makes EnTransaction false.
    if (FJournal->Commit()) FJournal.reset();
  }
  void Rollback()
  {
    // Undo steps must not journal themselves.
    std::unique_ptr<TJournalRollbackCollection> j = std::move(FJournal);
    const bool dernier = j->Rollback([this](TOpRollback AOp) {
      if (AOp->Genre == opRestore)
      {
        if (AOp->NbSauve() < 0) return;
        std::free(FItems);
        FItems = static_cast<T*>(AOp->DataSauvee());
        // The saved count also serves as capacity, so the next Insert reallocates, from 5 to 8 for
        // instance.
        FCount = FCapacity = AOp->NbSauve();
      }
      else
        UndoOp(AOp->Genre, AOp);
    });
    // An outer level is still open: its entries must go back into FJournal for a later Commit or
    // Rollback.
    if (!dernier) FJournal = std::move(j);
  }

protected:
  // Applies one undo operation (opInsert, opDel, opMove, opSet).
  virtual void UndoOp(TypeGenreRollback AGenre, TOpRollback AOp) = 0;
  // A recorded position fits the array as it stood just after that change, so the steps are right
  // only when replayed newest first. For opMove the value is the former position.
  void UndoOpStandard(TypeGenreRollback AGenre, TOpRollback AOp)
  {
    switch (AGenre)
    {
      case opInsert: Insert(AOp->Position(), AOp->template Valeur<T>()); break;
      case opDel: Delete(AOp->Position()); break;
      case opMove: Move(AOp->Position(), AOp->template Valeur<std::int32_t>()); break;
      case opSet: FItems[AOp->Position()] = AOp->template Valeur<T>(); break;
      default: break;
    }
  }

private:
  static T* Allouer(std::int32_t ACapacite)
  {
    T* p = static_cast<T*>(std::calloc(static_cast<std::size_t>(ACapacite), sizeof(T)));
    if (!p) throw std::bad_alloc();
    return p;
  }

  T* FItems = nullptr;
  std::int32_t FCount = 0;
  std::int32_t FCapacity = 0;
  std::unique_ptr<TJournalRollbackCollection> FJournal;
};

class TCollection_Transactionnelle_Cardinal : public TCollection_Transactionnelle<std::uint32_t>
{
public:
  virtual bool RemoveValeur(std::uint32_t AVal) = 0;

protected:
  void UndoOp(TypeGenreRollback AGenre, TOpRollback AOp) override { UndoOpStandard(AGenre, AOp); }
};

// Values must enter through Add: the inherited Insert, Move and SetItem do not check the order
// that FindPos relies on.
class TEnsemble_Transactionnel : public TCollection_Transactionnelle_Cardinal
{
public:
  // True with the position of AVal, or false with its insertion position.
  bool FindPos(std::uint32_t AVal, std::int32_t& APos) const
  {
    // An empty set gives hi = -1, so the array, perhaps null, is not read and the position is 0.
    // Searching 6 in 2, 5, 9 moves lo to 2, then hi to 1, and gives insertion position 2.
    std::int32_t lo = 0, hi = Count() - 1;
    const std::uint32_t* t = Items();
    while (lo <= hi)
    {
      const std::int32_t m = (lo + hi) >> 1;
      if (t[m] < AVal)
        lo = m + 1;
      else if (t[m] > AVal)
        hi = m - 1;
      else
      {
        APos = m;
        return true;
      }
    }
    APos = lo;
    return false;
  }
  bool Add(std::uint32_t AVal)
  {
    std::int32_t p;
    if (FindPos(AVal, p)) return false;
    Insert(p, AVal);
    return true;
  }
  bool Remove(std::uint32_t AVal)
  {
    std::int32_t p;
    if (Count() == 0 || !FindPos(AVal, p)) return false;
    Delete(p);
    return true;
  }
  bool Contains(std::uint32_t AVal) const
  {
    std::int32_t p;
    return FindPos(AVal, p);
  }
  std::uint32_t GetVal(std::int32_t N) const { return GetItem(N); }
  bool RemoveValeur(std::uint32_t AVal) override { return Remove(AVal); }
};
