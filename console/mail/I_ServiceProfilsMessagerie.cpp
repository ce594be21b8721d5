/*
 * Provides the implementation part of the mail profile service that the header declares.
 */
#include "console/mail/I_ServiceProfilsMessagerie.h"

KV_SERVICE_IMPL(IServiceProfilsMessagerie)
