#include "framework/database/net/CallbackFinFabricationFlux.h"

KV_CLASSE_IMPL(TCallbackFinFabricationFluxNetBase)
