#include "framework/core/JournalException.h"

#include <syslog.h>

#include <cerrno>

#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/Exceptions.h"
#include "platform/core/JournalSysteme.h"

bool TryGetJournalException(TRef<IJournalException>& AJournal)
{
  return TSingletonDictionnaireExtensions::TryGetExtension<IJournalException>(AJournal);
}

void JournaliserException(const std::exception& AException, const std::string& AContexte)
{
  // Looked up without binding: a worker's report must neither raise nor take the dictionary
  // from the thread that owns it.
  if (TDictionnaireExtensions* d = TSingletonDictionnaireExtensions::DictionnaireSiAccessible())
  {
    TRef<IJournalException> j;
    if (d->TryGetExtension<IJournalException>(j)) j->EnregistrerException(AException, AContexte);
    return;
  }
  try
  {
    EcrireJournalSysteme(program_invocation_short_name, LOG_ERR,
                         AContexte + " : " + NomClasseException(AException) + " : " + AException.what());
  }
  catch (...)
  {
    // Out of memory: nowhere left to say it.
  }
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
