/*
 * Expands KV_SERVICE_IMPL for the user management service its header declares.
 */
#include "framework/administration/I_ServiceASGestionUtilisateurs.h"

KV_SERVICE_IMPL(IServiceASGestionUtilisateurs)
