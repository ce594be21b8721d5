/*
 * Takes a 0 from the total order's comparer as identity.
 */
#include "framework/core/KVDouble.h"

#include "framework/core/Comparateurs.h"

bool DoublesIdentiques(std::int64_t A, std::int64_t B) { return TBaseComparer::ComparerDouble(&A, &B) == 0; }
