/*
 * Implementation side of the INotifCSDeconnexion service declared with KV_SERVICE.
 */
#include "framework/peers/I_FournisseurEvenementDeconnexion.h"

KV_SERVICE_IMPL(INotifCSDeconnexion)
