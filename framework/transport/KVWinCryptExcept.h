// Failed conversions of certificate names.
#pragma once

#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(KVWinCryptExcept_RS_NomCertificatInaccessible_DSS,
                  "Impossible d'obtenir le nom du certificat (%2:s, 0x%0:.8x) : %1:s")

// General exception "Impossible d'obtenir le nom du certificat …".
[[noreturn]] void LeverNomCertificatInaccessible(const char* AFonction);
