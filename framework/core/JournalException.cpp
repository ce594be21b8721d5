#include "framework/core/JournalException.h"

#include "framework/core/DictionnaireExtensions.h"

bool TryGetJournalException(TRef<IJournalException>& AJournal)
{
  return TSingletonDictionnaireExtensions::TryGetExtension<IJournalException>(AJournal);
}

void JournaliserException(const std::exception& AException, const std::string& AContexte)
{
  TRef<IJournalException> j;
  if (TryGetJournalException(j)) j->EnregistrerException(AException, AContexte);
}
