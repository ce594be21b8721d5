// The relay runs only as a service, unless a debugger runs it or an option allows it.
#pragma once

#include "framework/core/Exceptions.h"

KV_RESOURCESTRING(LancementServeurSansServiceNT_RS_MessageExplicationServiceWindows,
                  "Ce programme fonctionne en service : lancez-le avec l'option -svc, sous systemd "
                  "(systemctl start ponteral) ou au premier plan (scripts/run).\nVoir docs/operations.md, "
                  "« Starting and stopping » et « As a Debian system service » ; --help donne ses options.")

// A program started outside the service it must be.
KV_EXCEPTION_SIMPLE(ELancementHorsService, Exception)

// Raises ELancementHorsService.
void VerifierLancementServeurSansServiceNT();
// A tracer (debugger) is attached to the process.
bool DebogueurPresent();
