/*
 * Instantiates the service support code for the user-base import interface declared in the header.
 */
#include "relay/users/I_GestionBaseUtilisateurs.h"

KV_SERVICE_IMPL(IServiceImportBaseUtilisateurs)
