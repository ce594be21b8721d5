/*
 * Wraps a payload in a datagram and checks and unwraps it again: a marker byte, the magic, a
 * little-endian checksum at offset 8, then the payload. Writer and reader share the constants and
 * Controle, so a change there affects both directions.
 */
#include "framework/transport/MessageSignalement.h"

#include <cstring>

#include "framework/core/MethodesMathematique.h"
#include "framework/core/OctetsLE.h"

namespace
{
// Seven characters without a terminator, so sizeof fills bytes 1 to 7 exactly.
constexpr char MAGIE[7] = {'K', 'o', 'v', 'a', 'l', 'i', 'n'};

std::uint32_t Controle(std::span<const std::uint8_t> ACharge)
{
  return TMethodesMathematique::Crc32(ACharge.data(), ACharge.size(), 0xFFFFFFFFu) ^ MASQUE_SIGNALEMENT;
}
}  // namespace

std::vector<std::uint8_t> EnvelopperMessageSignalement(std::span<const std::uint8_t> ACharge)
{
  std::vector<std::uint8_t> r(TAILLE_ENTETE_SIGNALEMENT + ACharge.size());
  r[0] = ENTETE_SIGNALEMENT;
  std::memcpy(r.data() + 1, MAGIE, sizeof MAGIE);
  const std::uint32_t c = Controle(ACharge);
  EcrireU32LE(r.data() + 8, c);
  if (!ACharge.empty()) std::memcpy(r.data() + TAILLE_ENTETE_SIGNALEMENT, ACharge.data(), ACharge.size());
  return r;
}

std::optional<std::vector<std::uint8_t>> LireMessageSignalement(std::span<const std::uint8_t> ADatagramme)
{
  // The size test comes first, as the other reads depend on it; a header without payload is
  // refused.
  if (ADatagramme.size() <= TAILLE_ENTETE_SIGNALEMENT || ADatagramme[0] != ENTETE_SIGNALEMENT ||
      std::memcmp(ADatagramme.data() + 1, MAGIE, sizeof MAGIE) != 0)
    return std::nullopt;
  const std::uint32_t lu = LireU32LE(ADatagramme.data() + 8);
  const auto charge = ADatagramme.subspan(TAILLE_ENTETE_SIGNALEMENT);
  if (lu != Controle(charge)) return std::nullopt;
  return std::vector<std::uint8_t>(charge.begin(), charge.end());
}

// Empty always means refused, since an accepted payload has at least one byte.
std::vector<std::uint8_t> LireDatagrammeAnnonce(std::span<const std::uint8_t> ADatagramme)
{
  auto charge = LireMessageSignalement(ADatagramme);
  return charge ? std::move(*charge) : std::vector<std::uint8_t>{};
}
