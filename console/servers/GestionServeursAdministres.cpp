#include "console/servers/GestionServeursAdministres.h"

#include "console/servers/GestionServeurAdministreSignale.h"
#include "framework/application/PersistanceInfosServeursAdministres.h"
#include "framework/core/InvocateurMultipleInterface.h"

KV_CLASSE_IMPL(TAbonneListeServeursAdministresADistance)
KV_CLASSE_IMPL(TTraitementDiffereAjoutServeurADistance)
KV_CLASSE_IMPL(TGestionServeursAdministres)
