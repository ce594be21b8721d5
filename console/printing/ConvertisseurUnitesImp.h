// The unit converter of print jobs, for the callers that only need it (the list controls'
// print design).
#pragma once

#include "console/printing/ImpressionDessin.h"
