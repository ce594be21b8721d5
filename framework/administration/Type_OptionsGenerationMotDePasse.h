// The character classes a password policy may require, as servers publish them and the
// console checks them.
#pragma once

#include <cstdint>

#include "framework/core/TypeInfo.h"

KV_ENUM(TypeOptionGenerationMotDePasse, std::uint8_t, OGMDP_AvecAuMoinsUneLettre, OGMDP_AvecAuMoinsUnChiffre,
        OGMDP_AvecAuMoinsUnCaractereSpecial, OGMDP_AvecMelangeMinusculeMajuscule, OGMDP_AvecControleIdentifiantDifferent)
using TypeOptionsGenerationMotDePasse = TEnsemble<TypeOptionGenerationMotDePasse>;
