// The update administration service is shared with the consoles.
#pragma once

#include "framework/administration/I_ServiceASConfigMaj.h"
