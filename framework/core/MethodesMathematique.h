// Checksums.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class TMethodesMathematique
{
public:
  // zlib's CRC-32, continued from AValeurInitiale (0 for a fresh checksum).
  static std::uint32_t Crc32(const void* ABuffer, std::size_t ALongueur, std::uint32_t AValeurInitiale);
  static std::uint32_t Crc32(const std::vector<std::uint8_t>& AOctets, std::uint32_t AValeurInitiale);
  // The complement of Crc32 over the text's UTF-16LE bytes from FFFFFFFF; names the service.
  static std::uint32_t Crc32_Old(std::string_view ATexte);
};
