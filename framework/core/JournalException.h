// Hands an exception to the exception journal when one is registered.
#pragma once

#include <exception>
#include <string>
#include <string_view>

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
// To the exception journal when one is registered on the dictionary's thread; does nothing
// when none is. From another thread, to the system journal. Never raises for the lookup.
void JournaliserException(const std::exception& AException, const std::string& AContexte);
// Journals the exception being handled under AContexte: to the exception journal when one is
// registered and reachable from this thread, otherwise to the system journal. Never raises.
// Not for the journals' own writers (see SignalerExceptionCouranteJournalSysteme).
// REQUIRES: called inside a catch block.
void JournaliserExceptionCourante(std::string_view AContexte) noexcept;
