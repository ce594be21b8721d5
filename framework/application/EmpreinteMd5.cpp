#include "framework/application/EmpreinteMd5.h"

#include <openssl/evp.h>

#include "framework/core/Chaines.h"
#include "framework/core/Guid.h"

std::array<std::uint8_t, 16> EmpreinteMd5(std::string_view AOctets)
{
  std::array<std::uint8_t, 16> r{};
  unsigned int n = 0;
  EVP_Digest(AOctets.data(), AOctets.size(), r.data(), &n, EVP_md5(), nullptr);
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
  g.D1 = static_cast<std::uint32_t>(e[0]) | static_cast<std::uint32_t>(e[1]) << 8 |
         static_cast<std::uint32_t>(e[2]) << 16 | static_cast<std::uint32_t>(e[3]) << 24;
  g.D2 = static_cast<std::uint16_t>(e[4] | e[5] << 8);
  g.D3 = static_cast<std::uint16_t>(e[6] | e[7] << 8);
  for (int i = 0; i < 8; ++i) g.D4[i] = e[8 + i];
  return g.ToString();
}
