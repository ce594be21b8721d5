/*
 * Instantiates the service support through which report information providers are called.
 */
#include "framework/errors/I_GestionRapportErreur.h"

KV_SERVICE_IMPL(IFournisseurInformationsRapportErreur)
