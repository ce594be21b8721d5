/*
 * Raises a failed certificate-name lookup through LeverErreurCrypto, with false as last argument.
 */
#include "framework/transport/KVWinCryptExcept.h"

#include "framework/transport/KVBCryptExcept.h"

void LeverNomCertificatInaccessible(const char* AFonction)
{
  LeverErreurCrypto(KVWinCryptExcept_RS_NomCertificatInaccessible_DSS, AFonction, false);
}
