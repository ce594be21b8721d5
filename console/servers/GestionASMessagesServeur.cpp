#include "console/servers/GestionASMessagesServeur.h"

KV_CLASSE_IMPL(TGestionASMessages)
KV_CLASSE_IMPL(TGestionASMessagesServeur)
KV_CLASSE_IMPL(TAfficheurMessagesServeurAS)
