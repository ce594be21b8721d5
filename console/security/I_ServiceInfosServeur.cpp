/*
 * Expands KV_SERVICE_IMPL for IServiceInfosServeur in a single translation unit.
 */
#include "console/security/I_ServiceInfosServeur.h"

KV_SERVICE_IMPL(IServiceInfosServeur)
