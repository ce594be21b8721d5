// Failed calls into the cryptographic library become exceptions whose message
// carries the library's error code ("0x" and 8 digits), its text and the
// function's name. The code and text are taken from the thread's error queue,
// which is emptied.
#pragma once

#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(KVBCryptExcept_RS_EchecChiffrement_DSS, "Chiffrement impossible (%2:s, 0x%0:.8x) : %1:s")
KV_RESOURCESTRING(KVBCryptExcept_RS_EchecVerificationSignature_DSS,
                  "La vérification de la signature a échoué (%2:s, 0x%0:.8x) : %1:s")
KV_RESOURCESTRING(KVBCryptExcept_RS_EchecHachage_DSS, "Échec de l'opération de hachage (%2:s, 0x%0:.8x) : %1:s")

// General exception "Erreur interne (%2:s, 0x%0:.8x) : %1:s".
[[noreturn]] void LeverErreurInterneCrypto(const char* AFonction);
// EExceptionChiffrement "Chiffrement impossible …".
[[noreturn]] void LeverEchecChiffrement(const char* AFonction);
// EExceptionChiffrement "La vérification de la signature a échoué …".
[[noreturn]] void LeverEchecVerificationSignature(const char* AFonction);
// General exception "Échec de l'opération de hachage …".
[[noreturn]] void LeverEchecHachage(const char* AFonction);

// Raises with ARessource (a "%0 code, %1 text, %2 function" pattern) as the given kind.
[[noreturn]] void LeverErreurCrypto(const TResourceString& ARessource, const char* AFonction, bool AChiffrement);
// Empties the thread's error queue (before a call whose failure is expected).
void ViderErreursCrypto();
