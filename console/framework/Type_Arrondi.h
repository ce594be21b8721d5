// Rounding kinds of marks: none, up to the next tenth, quarter, half or whole point,
// or to the nearest one.
#pragma once

#include <cstdint>

#include "framework/core/TypeInfo.h"

KV_ENUM(TypeArrondi, std::uint8_t, PasDArrondi, DixiemePointSuperieur, QuartPointSuperieur, DemiPointSuperieur,
        PointSuperieur, DixiemePointLePlusProche, QuartPointLePlusProche, DemiPointLePlusProche, PointLePlusProche)
