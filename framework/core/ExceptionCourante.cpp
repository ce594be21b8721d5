#include "framework/core/ExceptionCourante.h"

#include <syslog.h>

#include <cerrno>

#include "framework/core/EchecsEcriture.h"
#include "framework/core/Exceptions.h"
#include "platform/core/JournalSysteme.h"

std::string DecrireException(std::exception_ptr AException)
{
  if (!AException) return "aucune exception";
  try
  {
    std::rethrow_exception(AException);
  }
  catch (const std::exception& e)
  {
    return NomClasseException(e) + " : " + e.what();
  }
  catch (...)
  {
    return "exception inconnue";
  }
}

std::string DecrireExceptionCourante() { return DecrireException(std::current_exception()); }

namespace
{
// The message of a file that could not be opened or written; empty for any other exception.
std::string EchecFichier(std::exception_ptr AException)
{
  if (!AException) return {};
  try
  {
    std::rethrow_exception(AException);
  }
  catch (const EFCreateError& e)
  {
    return e.what();
  }
  catch (const EFOpenError& e)
  {
    return e.what();
  }
  catch (const EWriteError& e)
  {
    return e.what();
  }
  catch (...)
  {
    return {};
  }
}
}  // namespace

void SignalerExceptionJournalSysteme(std::exception_ptr AException, std::string_view AContexte,
                                     std::string_view ANom) noexcept
{
  try
  {
    std::string ligne(AContexte);
    if (!ANom.empty()) ligne.append(" (").append(ANom).append(")");
    ligne += " : " + DecrireException(AException);
    EcrireJournalSysteme(program_invocation_short_name, LOG_ERR, ligne);
    // A file that could not be opened or written reaches the program's owner too, once per
    // cause whoever reports it (the message names the file and the system's error).
    if (const std::string cause = EchecFichier(AException); !cause.empty()) SignalerLigneEchecEcriture(cause, ligne, true);
  }
  catch (...)
  {
    // Out of memory or a failing writer: nowhere left to say it.
  }
}

void SignalerExceptionCouranteJournalSysteme(std::string_view AContexte, std::string_view ANom) noexcept
{
  SignalerExceptionJournalSysteme(std::current_exception(), AContexte, ANom);
}
