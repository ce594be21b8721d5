/*
 * Supplies the service implementation of the subscriber interface declared in the header.
 */
#include "framework/http/I_SessionsClientsHttp.h"

KV_SERVICE_IMPL(IAbonneChangementConfigClientsHttp)
