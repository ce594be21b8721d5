/*
 * Provides the service definitions for the two session notifiers declared in the header.
 */
#include "framework/security/I_SessionUtilisateur.h"

KV_SERVICE_IMPL(INotifSession)
KV_SERVICE_IMPL(INotifImpactSessionsUtilisateur)
