/*
 * Expands the service and class implementation macros for the callback's interface and class.
 */
#include "framework/database/net/CallbackFinFabricationFlux.h"

KV_SERVICE_IMPL(ICallbackFinFabricationFlux)

KV_CLASSE_IMPL(TCallbackFinFabricationFluxNetBase)
