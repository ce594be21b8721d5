// The UDP announce datagram: 0x50, "Kovalin", a check field (CRC-32 of the payload
// continued from 0xFFFFFFFF, exclusive-or MASQUE_SIGNALEMENT, little-endian), then
// the payload (a server host record). Written by the relay, read by the console's
// discovery through the same reader (LireDatagrammeAnnonce).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

inline constexpr std::uint8_t ENTETE_SIGNALEMENT = 0x50;
inline constexpr std::size_t TAILLE_ENTETE_SIGNALEMENT = 12;
// Marks the datagram as this system's own; every reader uses the same value.
inline constexpr std::uint32_t MASQUE_SIGNALEMENT = 0x5A3C96E1;

std::vector<std::uint8_t> EnvelopperMessageSignalement(std::span<const std::uint8_t> ACharge);
// The payload of a valid announce; nothing for a datagram shorter than 13 bytes, with
// another header, or whose check field does not match.
std::optional<std::vector<std::uint8_t>> LireMessageSignalement(std::span<const std::uint8_t> ADatagramme);
// The same reading as the console's discovery uses it: the payload, or an empty array
// for a rejected datagram (12 bytes or fewer, another header, a wrong check field).
std::vector<std::uint8_t> LireDatagrammeAnnonce(std::span<const std::uint8_t> ADatagramme);
