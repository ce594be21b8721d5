/*
 * Maps the callers' algorithm numbers to OpenSSL digests and ciphers with stateless switches; an
 * unknown number raises an exception, while an unsuitable key length gives nullptr.
 */
#include "framework/transport/PseudoHandlesBCrypt.h"

#include <openssl/evp.h>

#include "framework/core/Exceptions.h"

namespace
{
// Being noreturn lets the default branches below end without a return value.
[[noreturn]] void LeverNonGere(TypeAlgoCrypto AAlgo)
{
  throw Exception(PseudoHandlesBCrypt_RS_PseudoHandleNonGere_X, {static_cast<unsigned long long>(AAlgo)});
}
}  // namespace

bool EstAlgoHachage(TypeAlgoCrypto AAlgo)
{
  return AAlgo == ALGO_MD5 || AAlgo == ALGO_SHA1 || AAlgo == ALGO_SHA256 || AAlgo == ALGO_SHA384;
}

const evp_md_st* SubstituerPseudoHandleHachage(TypeAlgoCrypto AAlgo)
{
  switch (AAlgo)
  {
    case ALGO_MD5: return EVP_md5();
    case ALGO_SHA1: return EVP_sha1();
    case ALGO_SHA256: return EVP_sha256();
    case ALGO_SHA384: return EVP_sha384();
    default: LeverNonGere(AAlgo);
  }
}

const evp_cipher_st* SubstituerPseudoHandleChiffrement(TypeAlgoCrypto AAlgo, std::size_t ALongueurCle)
{
  switch (AAlgo)
  {
    case ALGO_AES_CBC:
      // The length is in bytes: 16 selects AES-128, 20 gives nullptr.
      return ALongueurCle == 16   ? EVP_aes_128_cbc()
             : ALongueurCle == 24 ? EVP_aes_192_cbc()
             : ALongueurCle == 32 ? EVP_aes_256_cbc()
                                  : nullptr;
    case ALGO_3DES_CBC: return ALongueurCle == 24 ? EVP_des_ede3_cbc() : nullptr;
    default: LeverNonGere(AAlgo);
  }
}

TypeAlgoCrypto SubstituerPseudoHandle(TypeAlgoCrypto AAlgo)
{
  // Must accept the same identifiers as the two switches above, or a value passed here would fail
  // later at use.
  if (!EstAlgoHachage(AAlgo) && AAlgo != ALGO_AES_CBC && AAlgo != ALGO_3DES_CBC) LeverNonGere(AAlgo);
  return AAlgo;
}
