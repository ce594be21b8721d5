#include "console/mail/SessionsClientsHttpAppGraphique.h"

KV_CLASSE_IMPL(TSessionsClientsHttpAppGraphique)

TSessionsClientsHttpAppGraphique::TSessionsClientsHttpAppGraphique(IInformationApplication* AInformationApplication,
                                                                   IDossierSpecial* ADossierSpecial)
    : TSessionsClientsHttp(AInformationApplication, ADossierSpecial, true)
{
}
