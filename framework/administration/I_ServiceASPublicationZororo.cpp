/*
 * Expands KV_SERVICE_IMPL once for the publication service its header declares.
 */
#include "framework/administration/I_ServiceASPublicationZororo.h"

KV_SERVICE_IMPL(IServiceASPublicationZororo)
