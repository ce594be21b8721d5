/*
 * Expands the service implementation macro for IIntermediaireReseau, declared in the header.
 */
#include "framework/transport/I_KvClientServeur.h"

KV_SERVICE_IMPL(IIntermediaireReseau)
