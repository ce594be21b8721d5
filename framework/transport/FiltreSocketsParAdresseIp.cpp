/*
 * Decides whether a peer may connect by masking its address to each allowed block's prefix length
 * and comparing the result with the block's first address. One method replaces the blocks and the
 * other scans them, both under the same lock.
 */
#include "framework/transport/FiltreSocketsParAdresseIp.h"

#include <netinet/in.h>

#include <cstring>

#include "framework/core/Exceptions.h"
#include "framework/transport/UtilitairesWinsock.h"

KV_CLASSE_IMPL(TFiltreSocketsParAdresseIp)

namespace
{
sockaddr_storage MasquerAdresse(const sockaddr_storage& AAdresse, std::int32_t ANombreBits)
{
  return AAdresse.ss_family == AF_INET6 ? MasquerAdresseIPv6(AAdresse, ANombreBits)
                                        : MasquerAdresseIPv4(AAdresse, ANombreBits);
}

// Limits the comparison to the family's own structure, leaving out the unused rest of
// sockaddr_storage.
std::size_t TailleComparee(int AFamille) { return AFamille == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in); }
}  // namespace

TFiltreSocketsParAdresseIp::TFiltreSocketsParAdresseIp(int AFamilleSockets) : FFamilleSockets(AFamilleSockets) {}

void TFiltreSocketsParAdresseIp::DefinirAdressesAutorisees(const std::vector<TypeAdresseIP>& AAdresses)
{
  // The new list is built apart and without the lock, so an exception leaves the current list
  // untouched and peer checks wait only for the final move.
  std::vector<TypeBlocAdresseAutorise> blocs;
  blocs.reserve(AAdresses.size());
  for (const TypeAdresseIP& a : AAdresses)
  {
    TypeBlocAdresseAutorise b;
    b.NombreBits = 0;
    a.ConvertirEnMasque(b.Adresse, b.NombreBits);
    if (b.Adresse.ss_family != FFamilleSockets) throw Exception(UtilitairesWinsock_RS_MauvaisProtocole);
    // Blocks are kept by their first address: a block written with any of its
    // addresses (an interval's blocks hold their last one) matches its whole range.
    b.Adresse = MasquerAdresse(b.Adresse, b.NombreBits);
    blocs.push_back(b);
  }
  std::lock_guard<std::mutex> verrou(FSectionCritique);
  FBlocsAdressesAutorisees = std::move(blocs);
}

bool TFiltreSocketsParAdresseIp::AccepterSocket(int, const sockaddr_storage& AAdresseDistante)
{
  if (AAdresseDistante.ss_family != FFamilleSockets) throw Exception(UtilitairesWinsock_RS_MauvaisProtocole);
  std::lock_guard<std::mutex> verrou(FSectionCritique);
  for (const TypeBlocAdresseAutorise& b : FBlocsAdressesAutorisees)
  {
    // With 24 bits, an IPv4 peer ending in .57 is reduced to .0, the form in which the block was
    // stored. Both sides must go through the same masking, because whole structures are compared.
    sockaddr_storage masquee = MasquerAdresse(AAdresseDistante, b.NombreBits);
    if (std::memcmp(&masquee, &b.Adresse, TailleComparee(FFamilleSockets)) == 0) return true;
  }
  return false;
}
