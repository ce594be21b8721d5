/*
 * Frames messages for a byte stream and cuts received bytes back into messages. Sending prefixes a
 * 16-byte header in place. Receiving removes whole messages from the front of the held bytes,
 * keeps an incomplete tail for the next call and suggests how much to read next.
 */
#include "framework/transport/EncapsulationMessage.h"

#include <algorithm>
#include <cstring>

#include "framework/core/OctetsLE.h"

namespace
{
constexpr std::uint8_t MagiqueMessage[8] = {0xA0, 'K', 'o', 'v', 'a', 'l', 'i', 'n'};
}  // namespace

void EncapsulerMessage(std::vector<std::uint8_t>& ADonnees)
{
  const std::uint64_t champ = static_cast<std::uint64_t>(ADonnees.size()) * MultiplicateurIntegriteMessage;
  ADonnees.insert(ADonnees.begin(), TailleEnTeteMessage, 0);
  std::memcpy(ADonnees.data(), MagiqueMessage, 8);
  EcrireU64LE(ADonnees.data() + 8, champ);
}

bool ExtraireMessages(std::vector<std::uint8_t>& AOctetsRecus, std::vector<std::vector<std::uint8_t>>& AMessages,
                      std::size_t& ATailleLecture, std::uint64_t ATailleMax, bool* ATropLong)
{
  std::size_t debut = 0;
  bool ok = true;
  // A message of 0 bytes alone in the held bytes waits for more, as the peers expect.
  while (AOctetsRecus.size() - debut > TailleEnTeteMessage)
  {
    const std::uint8_t* p = AOctetsRecus.data() + debut;
    const std::uint64_t champ = LireU64LE(p + 8);
    // A true length divides without remainder: 2 bytes give 0x5CB7E4E2, which divides back to 2,
    // while 0x5CB7E4E3 fails the product test below.
    const std::uint64_t l = champ / MultiplicateurIntegriteMessage;
    if (std::memcmp(p, MagiqueMessage, 8) != 0 || l > TailleMaxMessageCanal || l * MultiplicateurIntegriteMessage != champ)
    {
      ok = false;
      break;
    }
    // Refused before a byte of it is kept.
    if (l > ATailleMax)
    {
      // Only ever set to true, so the caller clears it beforehand.
      if (ATropLong) *ATropLong = true;
      ok = false;
      break;
    }
    const std::size_t disponibles = AOctetsRecus.size() - debut - TailleEnTeteMessage;
    if (disponibles < l)
    {
      const std::size_t manquants = static_cast<std::size_t>(l) - disponibles;
      // Rounded up to whole read blocks: 20000 missing bytes give 2 blocks, so 32768; the cap
      // applies afterwards.
      const std::size_t taille = (manquants + TailleLectureCanal - 1) / TailleLectureCanal * TailleLectureCanal;
      ATailleLecture = std::min(taille, TailleLectureMaxCanal);
      break;
    }
    AMessages.emplace_back(p + TailleEnTeteMessage, p + TailleEnTeteMessage + l);
    debut += TailleEnTeteMessage + static_cast<std::size_t>(l);
    ATailleLecture = TailleLectureCanal;
  }
  // One erase for all the messages taken; after an error the refused header stays at the front of
  // the buffer.
  AOctetsRecus.erase(AOctetsRecus.begin(), AOctetsRecus.begin() + static_cast<std::ptrdiff_t>(debut));
  return ok;
}
