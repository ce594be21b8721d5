// A result and its descendants as one text.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Exceptions.h"

class IResultat;

KV_RESOURCESTRING(FormatageResultat_RS_Detail, "Détail :")

// Option bit 1: on one line.
inline constexpr std::uint8_t OFR_SurUneLigne = 1;

std::string TexteResultat(IResultat* AResultat, std::uint8_t AOptions);
