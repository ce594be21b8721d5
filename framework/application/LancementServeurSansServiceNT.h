// The relay runs only as a service, unless a debugger runs it or an option allows it.
#pragma once

#include "framework/core/Exceptions.h"

KV_RESOURCESTRING(LancementServeurSansServiceNT_RS_MessageExplicationServiceWindows,
                  "Cette application doit fonctionner en tant que service Windows.\r\nPour la piloter, utilisez "
                  "l'application d'administration accessible depuis votre menu « Démarrer ».")

void VerifierLancementServeurSansServiceNT();
// A tracer (debugger) is attached to the process.
bool DebogueurPresent();
