/*
 * Supplies the class registration for a manager whose methods are inline.
 */
#include "framework/database/GestionnaireArticlesInitiaux.h"

KV_CLASSE_IMPL(TGestionnaireArticlesInitiaux)
