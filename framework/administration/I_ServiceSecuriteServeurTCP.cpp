/*
 * Stores forbidden (client, server) pairs as bits of FValeur. Position turns each kind into an
 * index, Bit looks up the pair's mask, and EstInterdit and AffecterInterdiction test or change it.
 * A pair without a bit gives 0: it reads as not forbidden, and setting it changes nothing.
 */
#include "framework/administration/I_ServiceSecuriteServeurTCP.h"

KV_SERVICE_IMPL(IServiceSecuriteServeurTCP)

namespace
{
// The bit of each pair of positions (client, server); positions come from the kinds.
std::int32_t Position(TypeParametreSecuriteClientServeur A)
{
  switch (A)
  {
    case ParametreSecurite_AdresseServeurHttp: return 1;
    case ParametreSecurite_AdresseZororo: return 2;
    case ParametreSecurite_AdresseServiceWeb: return 3;
    case ParametreSecurite_AdresseClientEchangeData: return 4;
    case ParametreSecurite_AdresseClient: return 5;
    // Every other kind shares 0: no bit as a client, but column 0 as a server.
    default: return 0;
  }
}
}  // namespace

std::uint32_t TypeParametreInterdictionApplication::Bit(TypeParametreSecuriteClientServeur AClient,
                                                       TypeParametreSecuriteClientServeur AServeur)
{
  // [client][server]
  static constexpr std::uint32_t bits[6][6] = {
      {0, 0, 0, 0, 0, 0},
      {0x001, 0, 0, 0, 0, 0},
      {0x002, 0, 0, 0, 0, 0},
      {0x004, 0, 0, 0, 0, 0},
      {0x080, 0, 0, 0, 0, 0},
      {0x008, 0x010, 0x020, 0x040, 0x100, 0},
  };
  // Position stays within 0 to 5, so the lookup is in bounds: AdresseClient (5) with AdresseZororo
  // (2) gives 0x020.
  return bits[Position(AClient)][Position(AServeur)];
}

bool TypeParametreInterdictionApplication::EstInterdit(TypeParametreSecuriteClientServeur AClient,
                                                       TypeParametreSecuriteClientServeur AServeur) const
{
  const std::uint32_t b = Bit(AClient, AServeur);
  return b != 0 && (FValeur & b) != 0;
}

void TypeParametreInterdictionApplication::AffecterInterdiction(TypeParametreSecuriteClientServeur AClient,
                                                                TypeParametreSecuriteClientServeur AServeur, bool AInterdit)
{
  const std::uint32_t b = Bit(AClient, AServeur);
  // Other pairs keep their bits: clearing 0x020 in 0x021 leaves 0x001.
  FValeur = AInterdit ? (FValeur | b) : (FValeur & ~b);
}
