// MD5 digests of texts, and the GUID text of a digest: names that must be stable
// for one path or one context (lock files, context identifiers, service identifiers).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

std::array<std::uint8_t, 16> EmpreinteMd5(std::string_view AOctets);
// 32 upper-case hexadecimal digits.
std::string EmpreinteMd5Hexa(std::string_view AOctets);
// The 16 bytes taken as a GUID in memory order, as "{XXXXXXXX-XXXX-…}".
std::string EmpreinteMd5EnGuid(std::string_view AOctets);
