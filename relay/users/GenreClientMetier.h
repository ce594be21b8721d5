// The kinds of business client a user connects with; groups give rights per kind.
#pragma once

#include <cstdint>

#include "framework/core/TypeInfo.h"

KV_ENUM(TypeGenreClientMetier, std::uint8_t, GCM_ORB, GCM_VIESCOLAIRE)
using TypeGenresClientMetier = TEnsemble<TypeGenreClientMetier>;
