// The exception journal: monthly files under "JournalExceptions", 5 MiB in all.
#pragma once

#include "framework/application/JournalCommun.h"
#include "framework/core/JournalException.h"

// Sends exceptions and free messages to one journal, which the constructor creates and the object
// holds until it is destroyed.
class TJournalException : public TObjetInterfacable, public virtual IJournalException
{
  KV_CLASSE(TJournalException, TObjetInterfacable)
  KV_INTERFACES(IJournalException)
  explicit TJournalException(const std::string& ADossier);

  // IJournalException
  void EnregistrerException(const std::exception& AException, const std::string& AContexte) override;
  void Enregistrer(const std::string& AContexte, const std::string& AMessage) override;

  // The pointer is borrowed: FJournal keeps the ownership, so a caller that outlives this object
  // must hold its own reference.
  TJournalHttpPeriodiqueSimple* Journal() { return FJournal.get(); }

private:
  TRef<TJournalHttpPeriodiqueSimple> FJournal;
};
