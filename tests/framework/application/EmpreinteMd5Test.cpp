#include <gtest/gtest.h>

#include <string>

#include "framework/application/EmpreinteMd5.h"

namespace
{
// The bytes (i * 7 + 3) mod 256, i from 0: no repeated pattern within a block.
std::string Octets(std::size_t ATaille)
{
  std::string s(ATaille, '\0');
  for (std::size_t i = 0; i < ATaille; ++i) s[i] = static_cast<char>((i * 7 + 3) % 256);
  return s;
}
}  // namespace

// The digest of reference (RFC 1321's own suite), and lengths on each side of where the
// padding needs a second block (55 / 56 bytes) and of the block's end (63 / 64 / 65).
TEST(EmpreinteMd5, ValeursDeReference)
{
  const struct
  {
    std::string Texte;
    const char* Attendue;
  } cas[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890", "57EDF4A22BE3C955AC49DA2E2107B67A"},
      {Octets(55), "52C0E574E1198DE5FE3F8F11440DCB1B"},
      {Octets(56), "46C9907FC908EE68B1E7B8E71286A518"},
      {Octets(57), "1C805DD236C35CAB25FCB1BC73802C51"},
      {Octets(63), "A62F6D59E837867693F042F5B8F5A236"},
      {Octets(64), "7160B8FB5E9E4023D549C3971FBAEEAD"},
      {Octets(65), "70BD662E7AEFBDA85A0F7244167B7897"},
      {Octets(119), "E84905D4214F4D1CA56C2CDCC152B143"},
      {Octets(120), "E3EB5A6C8669EA01A8C185B8ABC8A5DC"},
      {Octets(128), "10B2DA1A82F16D99A81A7203FE9F02CB"},
      {Octets(1000), "10046F077F2082AC19676B8079F1CB1A"},
  };
  for (const auto& c : cas) EXPECT_EQ(EmpreinteMd5Hexa(c.Texte), c.Attendue) << c.Texte.size() << " octets";
}

// The GUID text takes the digest's bytes in memory order (the first three fields little-endian).
TEST(EmpreinteMd5, EnGuid)
{
  // MD5("abc") = 90 01 50 98 3C D2 4F B0 D6 96 3F 7D 28 E1 7F 72
  EXPECT_EQ(EmpreinteMd5EnGuid("abc"), "{98500190-D23C-B04F-D696-3F7D28E17F72}");
}
