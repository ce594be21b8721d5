// What the console says it is, and the comparison of two programs' descriptions that
// decides whether an administered server suits the console.
#pragma once

#include <cstdint>

#include "framework/core/Interfaces.h"

class IInformationApplication;

// The console's information: its product and genre, the country of the ".distrib"
// file beside the program (FRANCE when the file gives none).
TRef<IInformationApplication> CreerInformationApplicationConsole();

// Same product (text and value), genre, version cut or padded to ANiveau numbers, and
// distribution country.
bool EstApplicationCompatible(IInformationApplication* AA, IInformationApplication* AB, std::int32_t ANiveau);
