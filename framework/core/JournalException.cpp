#include "framework/core/JournalException.h"

#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/ExceptionCourante.h"

bool TryGetJournalException(TRef<IJournalException>& AJournal)
{
  return TSingletonDictionnaireExtensions::TryGetExtension<IJournalException>(AJournal);
}

void JournaliserException(const std::exception& AException, const std::string& AContexte)
{
  TRef<IJournalException> j;
  if (TryGetJournalException(j)) j->EnregistrerException(AException, AContexte);
}

void JournaliserExceptionCourante(std::string_view AContexte) noexcept
{
  const std::exception_ptr courante = std::current_exception();
  try
  {
    TDictionnaireExtensions* d = TSingletonDictionnaireExtensions::DictionnaireSiAccessible();
    TRef<IJournalException> j;
    if (courante && d && d->TryGetExtension<IJournalException>(j))
    {
      const std::string contexte(AContexte);
      try
      {
        std::rethrow_exception(courante);
      }
      catch (const std::exception& e)
      {
        j->EnregistrerException(e, contexte);
      }
      catch (...)
      {
        j->Enregistrer(contexte, DecrireException(courante));
      }
      return;
    }
  }
  catch (...)
  {
    // The journal itself failed: the system journal below still gets the line.
  }
  SignalerExceptionJournalSysteme(courante, AContexte);
}
