// Algorithm identifiers, kept as the pseudo-handle values the callers pass and
// store, and their resolution to the cryptographic library's algorithms.
#pragma once

#include <cstdint>

#include "framework/core/ResourceStrings.h"

using TypeAlgoCrypto = std::uintptr_t;

inline constexpr TypeAlgoCrypto ALGO_MD5 = 0x21;
inline constexpr TypeAlgoCrypto ALGO_SHA1 = 0x31;
inline constexpr TypeAlgoCrypto ALGO_SHA256 = 0x41;
inline constexpr TypeAlgoCrypto ALGO_SHA384 = 0x51;
inline constexpr TypeAlgoCrypto ALGO_3DES_CBC = 0x141;
inline constexpr TypeAlgoCrypto ALGO_AES_CBC = 0x1A1;

KV_RESOURCESTRING(PseudoHandlesBCrypt_RS_PseudoHandleNonGere_X,
                  "Le pseudo-handle cryptographique %x n'est pas géré sur ce système")

struct evp_md_st;
struct evp_cipher_st;

// Checks that an identifier names an algorithm handled here and gives it back
// (identifiers are resolved to the library's algorithms when used); raises the
// unsupported pseudo-handle message otherwise.
TypeAlgoCrypto SubstituerPseudoHandle(TypeAlgoCrypto AAlgo);
// The digest of a hash identifier; raises the unsupported pseudo-handle message otherwise.
const evp_md_st* SubstituerPseudoHandleHachage(TypeAlgoCrypto AAlgo);
// The cipher of a cipher identifier and key length; nullptr for an unsupported key length;
// raises the unsupported pseudo-handle message for an unknown identifier.
const evp_cipher_st* SubstituerPseudoHandleChiffrement(TypeAlgoCrypto AAlgo, std::size_t ALongueurCle);
bool EstAlgoHachage(TypeAlgoCrypto AAlgo);
