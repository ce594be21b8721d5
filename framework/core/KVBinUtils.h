// Searches in raw bytes.
#pragma once

#include <cstdint>

// 0-based position of the first occurrence of the pattern in the buffer; -1 when the
// buffer is shorter than the pattern or does not hold it. An empty pattern is at 0.
std::int32_t ChercherOctets(const void* AMotif, std::int32_t ALongueurMotif, const void* ABuffer,
                            std::int32_t ALongueurBuffer);
