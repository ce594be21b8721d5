// The strict text conversions of the update settings and journal: a text that is not
// a value raises the conversion error instead of reading as a default.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(ConversionsStrictes_RS_PasUnEntier_S, "'%s' n'est pas une valeur entière correcte")
KV_RESOURCESTRING(ConversionsStrictes_RS_PasUnBooleen_S, "'%s' n'est pas une valeur booléenne correcte")

// A signed 32-bit decimal, with an optional sign. EConvertError otherwise.
std::int32_t EntierStrict(const std::string& ATexte);
// "True"/"False" in any case, or a number: 0 false, anything else true. EConvertError
// otherwise.
bool BooleenStrict(const std::string& ATexte);
