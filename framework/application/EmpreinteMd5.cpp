/*
 * Computes the MD5 digest of a byte string held in memory and gives it raw, as hexadecimal text or
 * as GUID text. EmpreinteMd5 passes the whole 64-byte blocks to Bloc, then one or two padded
 * blocks built on the stack. Bloc folds each block into a four-word state, so blocks must go in
 * order. Both text forms start from the same sixteen bytes, and no state outlives a call.
 */
#include "framework/application/EmpreinteMd5.h"

#include <cstring>

#include "framework/core/Chaines.h"
#include "framework/core/Guid.h"

// MD5 of its own (RFC 1321): these names are asked for from the programs' first moments (the
// settings' and instances' locks), and OpenSSL's digest would load and set up its whole
// library there (its configuration file, its providers) before any window. No secret goes
// through it.
namespace
{
// Indexed by the step number in Bloc, like R; altering an entry would change the digests and so
// the names already derived from them.
constexpr std::uint32_t K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int R[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,
                       14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                       4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// N must stay between 1 and 31, since N = 0 would shift by 32, which is undefined; R holds 4 to
// 23.
std::uint32_t Rotation(std::uint32_t A, int N) { return (A << N) | (A >> (32 - N)); }

void Bloc(std::uint32_t (&AEtat)[4], const std::uint8_t* ABloc)
{
  std::uint32_t m[16];
  // Words are assembled byte by byte, low byte first, so neither the host's byte order nor the
  // alignment of ABloc matters: 01 02 03 04 gives 0x04030201.
  for (int i = 0; i < 16; ++i)
    m[i] = static_cast<std::uint32_t>(ABloc[i * 4]) | static_cast<std::uint32_t>(ABloc[i * 4 + 1]) << 8 |
           static_cast<std::uint32_t>(ABloc[i * 4 + 2]) << 16 | static_cast<std::uint32_t>(ABloc[i * 4 + 3]) << 24;
  std::uint32_t a = AEtat[0], b = AEtat[1], c = AEtat[2], d = AEtat[3];
  for (int i = 0; i < 64; ++i)
  {
    std::uint32_t f;
    int g;
    // Each group of 16 steps has its own mixing function and its own order of message words: step
    // 17 reads word (5 * 17 + 1) % 16 = 6.
    if (i < 16)
      f = (b & c) | (~b & d), g = i;
    else if (i < 32)
      f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
    else if (i < 48)
      f = b ^ c ^ d, g = (3 * i + 5) % 16;
    else
      f = c ^ (b | ~d), g = (7 * i) % 16;
    const std::uint32_t t = d;
    d = c;
    c = b;
    b = b + Rotation(a + f + K[i] + m[g], R[i]);
    a = t;
  }
  AEtat[0] += a;
  AEtat[1] += b;
  AEtat[2] += c;
  AEtat[3] += d;
}
}  // namespace

std::array<std::uint8_t, 16> EmpreinteMd5(std::string_view AOctets)
{
  std::uint32_t etat[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  const auto* octets = reinterpret_cast<const std::uint8_t*>(AOctets.data());
  const std::size_t taille = AOctets.size();
  std::size_t i = 0;
  for (; i + 64 <= taille; i += 64) Bloc(etat, octets + i);
  // The tail, the 0x80 byte, zeros, and the length in bits (little-endian) over one or two blocks.
  std::uint8_t fin[128] = {};
  const std::size_t reste = taille - i;
  // An empty view may carry a null pointer, which memcpy must not receive even for zero bytes.
  if (reste) std::memcpy(fin, octets + i, reste);
  fin[reste] = 0x80;
  // The 0x80 byte and the 8-byte length must fit after the tail: 55 bytes fill one block exactly
  // (55 + 1 + 8 = 64), 56 need a second.
  const std::size_t blocs = reste < 56 ? 1 : 2;
  const std::uint64_t bits = static_cast<std::uint64_t>(taille) * 8;
  for (int k = 0; k < 8; ++k) fin[blocs * 64 - 8 + k] = static_cast<std::uint8_t>(bits >> (8 * k));
  for (std::size_t b = 0; b < blocs; ++b) Bloc(etat, fin + b * 64);
  std::array<std::uint8_t, 16> r{};
  for (int k = 0; k < 16; ++k) r[k] = static_cast<std::uint8_t>(etat[k / 4] >> (8 * (k % 4)));
  return r;
}

std::string EmpreinteMd5Hexa(std::string_view AOctets)
{
  const auto e = EmpreinteMd5(AOctets);
  return OctetsEnHexa(e.data(), e.size());
}

std::string EmpreinteMd5EnGuid(std::string_view AOctets)
{
  const auto e = EmpreinteMd5(AOctets);
  TGUID g;
  // The first three fields are read low byte first: digest bytes 00 11 22 33 give D1 = 0x33221100.
  g.D1 = static_cast<std::uint32_t>(e[0]) | static_cast<std::uint32_t>(e[1]) << 8 |
         static_cast<std::uint32_t>(e[2]) << 16 | static_cast<std::uint32_t>(e[3]) << 24;
  g.D2 = static_cast<std::uint16_t>(e[4] | e[5] << 8);
  g.D3 = static_cast<std::uint16_t>(e[6] | e[7] << 8);
  for (int i = 0; i < 8; ++i) g.D4[i] = e[8 + i];
  return g.ToString();
}
