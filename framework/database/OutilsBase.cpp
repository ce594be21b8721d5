/*
 * Marks a name as a duplicate by rewriting the caller's string in place, and logs formatted text
 * under the running program's short name.
 */
#include "framework/database/OutilsBase.h"

#include <syslog.h>

#include <cerrno>

#include "platform/core/JournalSysteme.h"

void AjouterSuffixeDoublon(std::string& ANom)
{
  const std::size_t p = ANom.rfind('.');
  if (p == std::string::npos)
    ANom += "_dupl";
  else
    ANom.insert(p, "_dupl");
}

void TracerDebogueur(std::string_view AFormat, TArgs AArguments)
{
  EcrireJournalSysteme(program_invocation_short_name, LOG_DEBUG, Format(AFormat, AArguments));
}
