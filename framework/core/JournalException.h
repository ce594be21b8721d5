// Hands an exception to the exception journal when one is registered.
#pragma once

#include <exception>
#include <string>

#include "framework/core/Interfaces.h"

class IJournalException : public virtual IInterface
{
public:
  KV_INTERFACE("{AA009529-7876-4650-8E30-83E513151E9A}")
  // One line: context, exception class, where it was raised, message.
  virtual void EnregistrerException(const std::exception& AException, const std::string& AContexte) = 0;
  virtual void Enregistrer(const std::string& AContexte, const std::string& AMessage) = 0;
};

bool TryGetJournalException(TRef<IJournalException>& AJournal);
// Does nothing (and never raises for it) when no journal is registered.
void JournaliserException(const std::exception& AException, const std::string& AContexte);
