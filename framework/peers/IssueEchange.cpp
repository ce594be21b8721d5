/*
 * Reads the message of a stored exception, and stores a given one, by throwing and catching it.
 */
#include "framework/peers/IssueEchange.h"

#include "framework/core/Exceptions.h"

std::string TIssueEchange::MessageErreur() const
{
  if (!Erreur) return {};
  try
  {
    std::rethrow_exception(Erreur);
  }
  catch (const std::exception& e)
  {
    return e.what();
  }
  catch (...)
  {
    // Not a std::exception: the message is empty as on success, so test Reussi instead.
    return {};
  }
}

std::exception_ptr ExceptionDe(const Exception& AException)
{
  try
  {
    AException.Lever();
  }
  catch (...)
  {
    return std::current_exception();
  }
  return {};
}
