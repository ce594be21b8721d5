// The names of the distribution countries, as messages show them.
#pragma once

#include <string>

#include "framework/application/GenreApplication.h"

// Empty outside the enumeration.
std::string NomPaysDistribution(TypePaysDistribution APays);
