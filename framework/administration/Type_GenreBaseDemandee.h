// Which base a client asks for at login: the relay's login and the consoles' list of
// connected users both read it.
#pragma once

#include <cstdint>

#include "framework/core/TypeInfo.h"

KV_ENUM(TypeGenreBaseDemandee, std::uint8_t, GBD_Nul, GBD_BasePubliee, GBD_BaseAnneePrecedente, GBD_BaseArchive,
        GBD_BaseSauvegarde, GBD_BaseLocaleClient, GBD_BaseSnapshot)
