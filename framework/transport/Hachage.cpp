/*
 * Computes MD5, SHA-256 and HMAC-SHA-256 values with OpenSSL and converts digests to or from
 * hexadecimal. The MD5 and SHA-256 helpers take the output size from their result type and call
 * CalculerEmpreinte for memory or CalculerEmpreinteFlux for streams. Both check that size against
 * the algorithm before any hashing, and OpenSSL failures go to LeverEchecHachage.
 */
#include "framework/transport/Hachage.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <memory>

#include "framework/core/Chaines.h"
#include "framework/core/Exceptions.h"
#include "framework/transport/KVBCryptExcept.h"

namespace
{
constexpr std::int64_t TAILLE_MORCEAU_FLUX = 16384;


const EVP_MD* Algo(TypeAlgoCrypto AAlgo, std::size_t ATailleSortie)
{
  const EVP_MD* md = SubstituerPseudoHandleHachage(AAlgo);
  // OpenSSL writes the whole digest without knowing the buffer's size, so the sizes must match
  // first: 16 bytes for MD5, 32 for SHA-256.
  if (static_cast<std::size_t>(EVP_MD_get_size(md)) != ATailleSortie) throw Exception(Hachage_RS_MauvaiseTaille);
  return md;
}

struct TLibereMdCtxHachage
{
  // Frees the context on every way out of CalculerEmpreinteFlux, exceptions included.
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
}  // namespace

void CalculerEmpreinte(TypeAlgoCrypto AAlgo, std::span<const std::uint8_t> AOctets, void* ASortie, std::size_t ATailleSortie)
{
  const EVP_MD* md = Algo(AAlgo, ATailleSortie);
  unsigned int n = 0;
  // An empty span may carry a null pointer; a valid address with length 0 gives the digest of no
  // bytes.
  static const std::uint8_t s_vide = 0;
  if (EVP_Digest(AOctets.empty() ? &s_vide : AOctets.data(), AOctets.size(), static_cast<unsigned char*>(ASortie), &n, md,
                 nullptr) != 1)
    LeverEchecHachage("EVP_Digest");
}

void CalculerEmpreinteFlux(TypeAlgoCrypto AAlgo, TStream& AFlux, void* ASortie, std::size_t ATailleSortie)
{
  // A memory stream is hashed in one call from its bytes, with no copy through the chunk buffer
  // and no change of position here.
  if (auto* m = dynamic_cast<TMemoryStream*>(&AFlux))
  {
    CalculerEmpreinte(AAlgo, m->Octets(), ASortie, ATailleSortie);
    return;
  }
  const EVP_MD* md = Algo(AAlgo, ATailleSortie);
  std::unique_ptr<EVP_MD_CTX, TLibereMdCtxHachage> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) LeverEchecHachage("EVP_DigestInit_ex");
  // Saved before the first Seek, so that both the normal and the failing path can put the caller's
  // position back.
  const std::int64_t position = AFlux.Position();
  try
  {
    // Hashing starts at the beginning, wherever the caller had left the stream.
    AFlux.Seek(0, soBeginning);
    TBytes tampon(TAILLE_MORCEAU_FLUX);
    for (;;)
    {
      const std::int64_t lu = AFlux.Read(tampon.data(), TAILLE_MORCEAU_FLUX);
      if (lu <= 0) break;
      // Only the bytes just read are added, so short reads do no harm: 40000 bytes can arrive as
      // 16384, 16384 and 7232.
      if (EVP_DigestUpdate(ctx.get(), tampon.data(), static_cast<std::size_t>(lu)) != 1) LeverEchecHachage("EVP_DigestUpdate");
    }
    unsigned int n = 0;
    if (EVP_DigestFinal_ex(ctx.get(), static_cast<unsigned char*>(ASortie), &n) != 1) LeverEchecHachage("EVP_DigestFinal_ex");
  }
  catch (...)
  {
    AFlux.Seek(position, soBeginning);
    throw;
  }
  AFlux.Seek(position, soBeginning);
}

TValeurEmpreinteMd5 EmpreinteMd5DeOctets(std::span<const std::uint8_t> AOctets)
{
  TValeurEmpreinteMd5 r;
  CalculerEmpreinte(ALGO_MD5, AOctets, r.data(), r.size());
  return r;
}

TValeurEmpreinteMd5 EmpreinteMd5DeChaine(std::string_view ATexte)
{
  // The text's bytes are hashed as they are, without a terminator or character conversion.
  return EmpreinteMd5DeOctets({reinterpret_cast<const std::uint8_t*>(ATexte.data()), ATexte.size()});
}

TValeurEmpreinteMd5 EmpreinteMd5DeFlux(TStream& AFlux)
{
  TValeurEmpreinteMd5 r;
  CalculerEmpreinteFlux(ALGO_MD5, AFlux, r.data(), r.size());
  return r;
}

TypeEmpreinteSha256 EmpreinteSha256DeChaine(std::string_view ATexte)
{
  TypeEmpreinteSha256 r;
  CalculerEmpreinte(ALGO_SHA256, {reinterpret_cast<const std::uint8_t*>(ATexte.data()), ATexte.size()}, r.Valeur.data(),
                    r.Valeur.size());
  return r;
}

TypeEmpreinteSha256 EmpreinteSha256DeFlux(TStream& AFlux)
{
  TypeEmpreinteSha256 r;
  CalculerEmpreinteFlux(ALGO_SHA256, AFlux, r.Valeur.data(), r.Valeur.size());
  return r;
}

std::string EmpreinteMd5EnHexa(const TValeurEmpreinteMd5& AEmpreinte) { return OctetsEnHexa(AEmpreinte.data(), AEmpreinte.size()); }
std::string EmpreinteSha256EnHexa(const TypeEmpreinteSha256& AEmpreinte)
{
  return OctetsEnHexa(AEmpreinte.Valeur.data(), AEmpreinte.Valeur.size());
}
std::string EmpreinteSha1EnHexa(const TypeEmpreinteSha1& AEmpreinte)
{
  return OctetsEnHexa(AEmpreinte.Valeur.data(), AEmpreinte.Valeur.size());
}

TypeEmpreinteSha1 EmpreinteSha1DepuisHexa(std::string_view AHexa)
{
  TypeEmpreinteSha1 r;
  HexaEnOctets(AHexa, r.Valeur.data(), r.Valeur.size());
  return r;
}

TypeEmpreinteSha256 HmacSha256(std::span<const std::uint8_t> ACle, std::span<const std::uint8_t> AOctets)
{
  TypeEmpreinteSha256 r;
  unsigned int n = 0;
  // Lets an empty key or message be passed as a valid pointer with length 0.
  static const std::uint8_t s_vide = 0;
  // HMAC returns null on failure; the length check also requires that exactly 32 bytes were
  // produced.
  if (!HMAC(EVP_sha256(), ACle.empty() ? &s_vide : ACle.data(), static_cast<int>(ACle.size()),
            AOctets.empty() ? &s_vide : AOctets.data(), AOctets.size(), r.Valeur.data(), &n) ||
      n != r.Valeur.size())
    LeverEchecHachage("HMAC");
  return r;
}
