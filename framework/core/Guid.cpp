/*
 * Converts TGUID values to and from text and bytes, and draws new random ones. Text input goes
 * through Valide and Parse from the header, while bytes are handled in a fixed order whatever the
 * host's own. A new GUID starts as 16 random bytes, read by DepuisOctets and then stamped with its
 * version and variant bits.
 */
#include "framework/core/Guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>

#include "framework/core/Exceptions.h"

void TGUID::LeverFormatInvalide(std::string_view ATexte)
{
  throw EConvertError(Format("GUID invalide : '%s'", {ATexte}));
}

bool TGUID::TryParse(std::string_view ATexte, TGUID& AResultat)
{
  // Checked first so that Parse cannot throw; on failure AResultat keeps its old value.
  if (!Valide(ATexte)) return false;
  AResultat = Parse(ATexte);
  return true;
}

TGUID TGUID::Depuis(std::string_view ATexte) { return Parse(ATexte); }

std::string TGUID::ToString() const
{
  // 38 characters of text plus the terminating zero.
  char tampon[39];
  std::snprintf(tampon, sizeof tampon, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", D1, D2, D3, D4[0], D4[1],
                D4[2], D4[3], D4[4], D4[5], D4[6], D4[7]);
  return tampon;
}

void TGUID::VersOctets(std::uint8_t d[16]) const
{
  // Low byte first: D1 = 0x11223344 gives 44 33 22 11.
  d[0] = static_cast<std::uint8_t>(D1);
  d[1] = static_cast<std::uint8_t>(D1 >> 8);
  d[2] = static_cast<std::uint8_t>(D1 >> 16);
  d[3] = static_cast<std::uint8_t>(D1 >> 24);
  d[4] = static_cast<std::uint8_t>(D2);
  d[5] = static_cast<std::uint8_t>(D2 >> 8);
  d[6] = static_cast<std::uint8_t>(D3);
  d[7] = static_cast<std::uint8_t>(D3 >> 8);
  for (int i = 0; i < 8; ++i) d[8 + i] = D4[i];
}

TGUID TGUID::DepuisOctets(const std::uint8_t s[16])
{
  TGUID g;
  g.D1 = static_cast<std::uint32_t>(s[0]) | static_cast<std::uint32_t>(s[1]) << 8 |
         static_cast<std::uint32_t>(s[2]) << 16 | static_cast<std::uint32_t>(s[3]) << 24;
  g.D2 = static_cast<std::uint16_t>(s[4] | s[5] << 8);
  g.D3 = static_cast<std::uint16_t>(s[6] | s[7] << 8);
  for (int i = 0; i < 8; ++i) g.D4[i] = s[8 + i];
  return g;
}

TGUID TKVFactoryGUID::NouveauGUID()
{
  std::uint8_t o[16];
  std::size_t lus = 0;
  // getrandom may return fewer bytes than asked, so each turn resumes after those already
  // received.
  while (lus < sizeof o)
  {
    ssize_t n = getrandom(o + lus, sizeof o - lus, 0);
    if (n < 0)
    {
      if (errno == EINTR) continue;
      throw EOSError(Format("Erreur interne (getrandom, 0x%.8x)", {errno}), static_cast<std::uint32_t>(errno));
    }
    lus += static_cast<std::size_t>(n);
  }
  TGUID g = TGUID::DepuisOctets(o);
  // 0xABCD becomes 0x4BCD.
  g.D3 = static_cast<std::uint16_t>((g.D3 & 0x0FFF) | 0x4000);  // version 4
  g.D4[0] = static_cast<std::uint8_t>((g.D4[0] & 0x3F) | 0x80);  // variant
  return g;
}

std::string TKVFactoryGUID::CreateGUID() { return NouveauGUID().ToString(); }
