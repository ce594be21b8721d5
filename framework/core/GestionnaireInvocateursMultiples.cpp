#include "framework/core/GestionnaireInvocateursMultiples.h"

#include <syslog.h>

#include <cerrno>
#include <typeinfo>

#include "platform/core/JournalSysteme.h"

void TInvocateurMultipleBase::JournaliserEchecAbonne()
{
  std::string texte;
  try
  {
    throw;
  }
  catch (const std::exception& e)
  {
    texte = std::string(typeid(e).name()) + " : " + e.what();
  }
  catch (...)
  {
    texte = "exception inconnue";
  }
  EcrireJournalSysteme(program_invocation_short_name, LOG_WARNING, "Échec d'un abonné d'un évènement multiple, ignoré : " + texte);
}
