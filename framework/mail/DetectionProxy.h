// Before the HTTP configuration form opens: the searches that offer proxy settings,
// queued on the configuration thread of the console's HTTP sessions.
#pragma once

#include <vector>

#include "framework/http/SessionsClientsHttp.h"

// The browsers' search, then WPAD detection by DHCP, then by DNS (the detections start at once).
std::vector<TRef<ITraitementConfigClientsHttp>> CreerTraitementsDetectionProxy(TThreadConfigClientsHttp* AThreadConfig);
// Queues them, in that order, on the sessions' configuration thread.
void RelancerDetectionProxy(TSessionsClientsHttp& ASessions);
