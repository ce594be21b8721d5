#include "framework/core/GestionnaireInvocateursMultiples.h"

#include "framework/core/ExceptionCourante.h"

void TInvocateurMultipleBase::JournaliserEchecAbonne()
{
  SignalerExceptionCouranteJournalSysteme("Échec d'un abonné d'un évènement multiple, ignoré");
}
