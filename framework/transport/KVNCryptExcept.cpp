/*
 * Raises a failed signature through LeverErreurCrypto, with true as last argument.
 */
#include "framework/transport/KVNCryptExcept.h"

#include "framework/transport/KVBCryptExcept.h"

void LeverEchecSignature(const char* AFonction) { LeverErreurCrypto(KVNCryptExcept_RS_EchecSignature_DSS, AFonction, true); }
