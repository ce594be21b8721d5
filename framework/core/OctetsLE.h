// Little-endian integers as every wire format of the system lays them out, read and
// written byte by byte so alignment and the host's byte order never matter.
#pragma once

#include <cstdint>
#include <vector>

// Assembles 16-, 32- and 64-bit integers from consecutive bytes, lowest byte first, and writes the
// two wider sizes back the same way. The signed and 64-bit forms go through the 32-bit ones. No
// length is checked: the pointer must give access to 2, 4 or 8 bytes, except in the appending
// functions, which grow the vector first.
inline std::uint16_t LireU16LE(const std::uint8_t* P)
{
  return static_cast<std::uint16_t>(P[0] | (P[1] << 8));
}
inline std::uint32_t LireU32LE(const std::uint8_t* P)
{
  // Widened before shifting: a byte promotes to int, where 0x80 << 24 would not fit.
  return static_cast<std::uint32_t>(P[0]) | static_cast<std::uint32_t>(P[1]) << 8 |
         static_cast<std::uint32_t>(P[2]) << 16 | static_cast<std::uint32_t>(P[3]) << 24;
}
inline std::int32_t LireI32LE(const std::uint8_t* P) { return static_cast<std::int32_t>(LireU32LE(P)); }
inline std::uint64_t LireU64LE(const std::uint8_t* P)
{
  return static_cast<std::uint64_t>(LireU32LE(P)) | static_cast<std::uint64_t>(LireU32LE(P + 4)) << 32;
}

inline void EcrireU32LE(std::uint8_t* P, std::uint32_t V)
{
  P[0] = static_cast<std::uint8_t>(V);
  P[1] = static_cast<std::uint8_t>(V >> 8);
  P[2] = static_cast<std::uint8_t>(V >> 16);
  P[3] = static_cast<std::uint8_t>(V >> 24);
}
inline void EcrireI32LE(std::uint8_t* P, std::int32_t V) { EcrireU32LE(P, static_cast<std::uint32_t>(V)); }
inline void EcrireU64LE(std::uint8_t* P, std::uint64_t V)
{
  EcrireU32LE(P, static_cast<std::uint32_t>(V));
  EcrireU32LE(P + 4, static_cast<std::uint32_t>(V >> 32));
}

inline void AjouterU32LE(std::vector<std::uint8_t>& A, std::uint32_t V)
{
  // The old size is the new bytes' offset; data() is taken after resize, which may move the
  // buffer.
  const std::size_t n = A.size();
  A.resize(n + 4);
  EcrireU32LE(A.data() + n, V);
}
inline void AjouterU64LE(std::vector<std::uint8_t>& A, std::uint64_t V)
{
  const std::size_t n = A.size();
  A.resize(n + 8);
  EcrireU64LE(A.data() + n, V);
}
