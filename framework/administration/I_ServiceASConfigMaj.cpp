/*
 * Holds the KV_SERVICE_IMPL expansion for the service declared in its header.
 */
#include "framework/administration/I_ServiceASConfigMaj.h"

KV_SERVICE_IMPL(IServiceASConfigMaj)
