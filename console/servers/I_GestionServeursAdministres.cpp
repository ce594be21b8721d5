/*
 * Expands the implementation half of the subscriber service that the header declares.
 */
#include "console/servers/I_GestionServeursAdministres.h"

KV_SERVICE_IMPL(IAbonneGestionServeursAdministres)
