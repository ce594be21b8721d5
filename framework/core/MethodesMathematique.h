// Checksums, and the clamped conversion of a Double to an integer.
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

  // Rounding modes of DoubleEnEntier.
  enum TypeArrondi : std::uint8_t { arPlusProche = 0, arInferieur = 1, arSuperieur = 2, arVersZero = 3 };
  // The value clamped to [-2147483647, 2147483647] and rounded with a margin of 1E-12 that
  // absorbs binary representation (2.9999999999999 rounds down to 3); nearest rounds half
  // up (-2.5 gives -2); NaN gives 0.
  static std::int32_t DoubleEnEntier(double AValeur, TypeArrondi AMode);
};
