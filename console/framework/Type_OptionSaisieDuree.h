// Options of a duration input field.
#pragma once

#include <cstdint>

#include "framework/core/TypeInfo.h"

// SD_EnCentieme: the text is decimal hours; SD_TraitementHeure: the value is a time of
// day; SD_AutoriserValeurVide / SD_AutoriserValeurIndefinie: an empty text / an undefined
// value is accepted; SD_EnSequence: the text is a decimal number of sequences.
KV_ENUM(TypeOptionSaisieDuree, std::uint8_t, SD_EnCentieme, SD_TraitementHeure, SD_AutoriserValeurVide,
        SD_AutoriserValeurIndefinie, SD_EnSequence)
using TypeOptionsSaisieDuree = TEnsemble<TypeOptionSaisieDuree>;
