// Small helpers of the base layer: the duplicate-name suffix and the debugger trace.
#pragma once

#include <string>
#include <string_view>

#include "framework/core/Format.h"

// "nom.ext" becomes "nom_dupl.ext" (before the last "."), "nom" becomes "nom_dupl".
void AjouterSuffixeDoublon(std::string& ANom);

// Formats the text and writes it to the system journal at debug level, nothing else.
void TracerDebogueur(std::string_view AFormat, TArgs AArguments);
