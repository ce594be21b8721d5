#include "console/servers/FormePrincipaleAdminServeur.h"

KV_CLASSE_IMPL(TFormePrincipaleAdminServeur)
