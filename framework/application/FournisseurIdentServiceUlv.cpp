/*
 * Derives a stable GUID text from the execution context's identifier and the host name; if
 * gethostname fails, the identifier alone counts.
 */
#include "framework/application/FournisseurIdentServiceUlv.h"

#include <unistd.h>

#include "framework/application/EmpreinteMd5.h"

KV_CLASSE_IMPL(TFournisseurIdentServiceUlv)

std::string TFournisseurIdentServiceUlv::IdentService()
{
  char hote[256] = {};
  if (::gethostname(hote, sizeof hote - 1) != 0) hote[0] = '\0';
  return EmpreinteMd5EnGuid(FContexte->Identifiant() + hote);
}
