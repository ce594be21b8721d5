// Failed private-key signatures.
#pragma once

#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(KVNCryptExcept_RS_EchecSignature_DSS, "Signature impossible (%2:s, 0x%0:.8x) : %1:s")

// EExceptionChiffrement "Signature impossible …".
[[noreturn]] void LeverEchecSignature(const char* AFonction);
