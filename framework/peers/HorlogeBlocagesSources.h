// The clock that the peers' blocks of sources are measured on.
#pragma once

#include <cstdint>
#include <functional>

// The tick count in milliseconds used for every block's end: the system's, or the one a
// test gives (an empty function gives the system's back). Main thread, like the peers.
void DefinirHorlogeBlocagesSources(std::function<std::int64_t()> AHorloge);
