/*
 * Enciphers and deciphers byte strings with a block cipher, through two OpenSSL contexts kept in
 * each cipher object, one per direction. A kept context goes on chaining from the previous
 * message, so the first block of each message is corrected with the remembered chain value; each
 * message then starts from the initial vector and can be deciphered alone, in any order. The
 * raising and verifying calls are built on the try-to-decipher ones, and factories make ciphers
 * from a key, a secret or random bytes.
 */
#include "framework/transport/Chiffrement.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <limits>
#include <memory>

#include "framework/transport/ExceptionChiffrement.h"
#include "framework/transport/KVBCryptExcept.h"

KV_CLASSE_IMPL(TChiffreur)
KV_CLASSE_IMPL(TChiffreurSymetriqueCng)

namespace
{
struct TLibereCtx
{
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using TCtx = std::unique_ptr<EVP_CIPHER_CTX, TLibereCtx>;

TCtx NouveauContexte()
{
  TCtx c(EVP_CIPHER_CTX_new());
  if (!c) LeverErreurInterneCrypto("EVP_CIPHER_CTX_new");
  return c;
}

void Effacer(TBytes& AOctets)
{
  if (!AOctets.empty()) OPENSSL_cleanse(AOctets.data(), AOctets.size());
}

// The first block of a message xor the chain value xor the initial vector, eight bytes
// at a time (the blocks here are 8 or 16 bytes).
void CorrigerPremierBloc(std::uint8_t* ABloc, const std::uint8_t* AChaine, const std::uint8_t* AVecteur, std::size_t ALongueur)
{
  std::size_t i = 0;
  for (; i + 8 <= ALongueur; i += 8)
  {
    std::uint64_t o, c, v;
    std::memcpy(&o, ABloc + i, 8);
    std::memcpy(&c, AChaine + i, 8);
    std::memcpy(&v, AVecteur + i, 8);
    o ^= c ^ v;
    std::memcpy(ABloc + i, &o, 8);
  }
  for (; i < ALongueur; ++i) ABloc[i] ^= static_cast<std::uint8_t>(AChaine[i] ^ AVecteur[i]);
}
}  // namespace

// ---------------------------------------------------------------------------
// TChiffreur

TBytes TChiffreur::Chiffrer(std::span<const std::uint8_t> AOctets) { return ChiffrerTampon(AOctets.data(), AOctets.size()); }

bool TChiffreur::TenterDechiffrer(std::span<const std::uint8_t> AOctets, TBytes& AResultat)
{
  return TenterDechiffrerTampon(AOctets.data(), AOctets.size(), AResultat);
}

TBytes TChiffreur::DechiffrerTampon(const void* ASource, std::size_t ALongueur)
{
  TBytes r;
  if (!TenterDechiffrerTampon(ASource, ALongueur, r)) throw EExceptionChiffrement();
  return r;
}

TBytes TChiffreur::Dechiffrer(std::span<const std::uint8_t> AOctets) { return DechiffrerTampon(AOctets.data(), AOctets.size()); }

bool TChiffreur::Verifier(std::span<const std::uint8_t> AClair, std::span<const std::uint8_t> AChiffre)
{
  TBytes r;
  // The sizes are compared first because std::equal gets only the start of AClair and would read
  // past its end if r were longer.
  return TenterDechiffrer(AChiffre, r) && r.size() == AClair.size() && std::equal(r.begin(), r.end(), AClair.begin());
}

void TChiffreur::Controler(std::span<const std::uint8_t> AClair, std::span<const std::uint8_t> AChiffre)
{
  if (!Verifier(AClair, AChiffre)) throw EExceptionChiffrement();
}

// ---------------------------------------------------------------------------
// TChiffreurSymetriqueCng

TChiffreurSymetriqueCng::TChiffreurSymetriqueCng(TypeAlgoCrypto AAlgo, std::span<const std::uint8_t> ACle,
                                                 std::optional<std::span<const std::uint8_t>> AVecteur)
    : FAlgo(SubstituerPseudoHandleChiffrement(AAlgo, ACle.size()))
{
  if (!FAlgo) throw EExceptionChiffrement();
  FLongueurBloc = static_cast<std::size_t>(EVP_CIPHER_get_block_size(FAlgo));
  // Without a vector, messages start from zeros; a given one must be exactly one block, 16 bytes
  // for AES.
  FVecteurInitial.assign(FLongueurBloc, 0);
  if (AVecteur)
  {
    if (AVecteur->size() != FLongueurBloc) throw EExceptionChiffrement();
    FVecteurInitial.assign(AVecteur->begin(), AVecteur->end());
  }
  // Kept for the object's life, because contexts are created on first use and again after
  // Abandonner.
  FCle.assign(ACle.begin(), ACle.end());
}

TChiffreurSymetriqueCng::~TChiffreurSymetriqueCng()
{
  for (auto* c : FContextes) EVP_CIPHER_CTX_free(c);  // clears the key schedule too
  Effacer(FCle);
  Effacer(FVecteurInitial);
}

// Returns the kept context of one direction, building it on first use, or null when OpenSSL
// refuses the setup. Callers hold FVerrou, since this changes FContextes and FChaine.
evp_cipher_ctx_st* TChiffreurSymetriqueCng::Contexte(bool AChiffrer)
{
  evp_cipher_ctx_st*& c = FContextes[AChiffrer ? 1 : 0];
  if (c) return c;
  TCtx nouveau = NouveauContexte();
  // With OpenSSL's own padding off, one update call returns all the blocks it is given, so no
  // final call is needed and the context stays open for the next message.
  if (EVP_CipherInit_ex2(nouveau.get(), FAlgo, FCle.data(), FVecteurInitial.data(), AChiffrer ? 1 : 0, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(nouveau.get(), 0) != 1)
    return nullptr;
  // A new context chains from the vector, so the first message's correction xors to zero.
  FChaine[AChiffrer ? 1 : 0] = FVecteurInitial;
  c = nouveau.release();
  return c;
}

void TChiffreurSymetriqueCng::Abandonner(bool AChiffrer)
{
  // The chain value is no longer known: the next message starts a new context.
  evp_cipher_ctx_st*& c = FContextes[AChiffrer ? 1 : 0];
  EVP_CIPHER_CTX_free(c);
  c = nullptr;
}

TBytes TChiffreurSymetriqueCng::ChiffrerTampon(const void* ASource, std::size_t ALongueur)
{
  TBytes r;
  ChiffrerVers(ASource, ALongueur, r);
  return r;
}

void TChiffreurSymetriqueCng::ChiffrerVers(const void* ASource, std::size_t ALongueur, TBytes& AResultat)
{
  const std::size_t b = FLongueurBloc;
  // Padding is added even when the length already fits: with b = 16, 24 bytes become 32 with eight
  // bytes of value 8, and 16 bytes become 32 with sixteen bytes of value 16.
  const std::size_t total = b * (ALongueur / b + 1);
  if (total > static_cast<std::size_t>(std::numeric_limits<int>::max())) throw EExceptionChiffrement();
  AResultat.resize(total);
  std::uint8_t* o = AResultat.data();
  if (ALongueur) std::memmove(o, ASource, ALongueur);
  std::memset(o + ALongueur, static_cast<int>(total - ALongueur), total - ALongueur);
  // Padding touched only the caller's buffer; from here the context and its chain value must move
  // together.
  std::lock_guard verrou(FVerrou);
  evp_cipher_ctx_st* ctx = Contexte(true);
  if (!ctx) LeverEchecChiffrement("EVP_EncryptInit_ex2");
  // The context will xor this block with its chain value. Feeding it P xor chain xor IV makes the
  // chain cancel out, so the cipher sees P xor IV, as a fresh context would.
  CorrigerPremierBloc(o, FChaine[1].data(), FVecteurInitial.data(), b);
  int n = 0;
  if (EVP_EncryptUpdate(ctx, o, &n, o, static_cast<int>(total)) != 1 || static_cast<std::size_t>(n) != total)
  {
    Abandonner(true);
    Effacer(AResultat);
    LeverEchecChiffrement("EVP_EncryptUpdate");
  }
  // The context chains its next message from this last ciphertext block, so FChaine must follow it
  // after every success.
  std::memcpy(FChaine[1].data(), o + total - b, b);
}

bool TChiffreurSymetriqueCng::LongueurChiffreValide(std::size_t ALongueur) const
{
  // Even an empty message is padded to one block, so zero length is invalid: with b = 16, 32
  // passes while 0 and 24 are refused. The upper bound is OpenSSL's int length.
  return ALongueur != 0 && ALongueur % FLongueurBloc == 0 && ALongueur <= static_cast<std::size_t>(std::numeric_limits<int>::max());
}

bool TChiffreurSymetriqueCng::TenterDechiffrerTampon(const void* ASource, std::size_t ALongueur, TBytes& AResultat)
{
  if (!LongueurChiffreValide(ALongueur))
  {
    AResultat.clear();
    return false;
  }
  // Overwritten whole below: a kept buffer is only grown, its old bytes not zeroed first.
  AResultat.resize(ALongueur);
  std::size_t clair = 0;
  if (!TenterDechiffrerVers(ASource, ALongueur, AResultat.data(), clair))
  {
    AResultat.clear();
    return false;
  }
  AResultat.resize(clair);
  return true;
}

// Writes ALongueur bytes to ADestination, padding included, so the buffer must hold the full
// enciphered length. The source must stay intact during the call, because its last block is read
// after the deciphering. Bad input returns false, but failing to set up a context raises.
bool TChiffreurSymetriqueCng::TenterDechiffrerVers(const void* ASource, std::size_t ALongueur, std::uint8_t* ADestination,
                                                   std::size_t& ALongueurClair)
{
  ALongueurClair = 0;
  if (!LongueurChiffreValide(ALongueur)) return false;
  const std::size_t b = FLongueurBloc;
  const auto* src = static_cast<const std::uint8_t*>(ASource);
  std::uint8_t* o = ADestination;
  {
    std::lock_guard verrou(FVerrou);
    evp_cipher_ctx_st* ctx = Contexte(false);
    if (!ctx) LeverErreurInterneCrypto("EVP_DecryptInit_ex2");
    int n = 0;
    if (EVP_DecryptUpdate(ctx, o, &n, src, static_cast<int>(ALongueur)) != 1 || static_cast<std::size_t>(n) != ALongueur)
    {
      Abandonner(false);
      ViderErreursCrypto();
      OPENSSL_cleanse(o, ALongueur);
      return false;
    }
    // Here the correction comes after the cipher: the context gave D(C) xor chain, and xoring in
    // chain and IV leaves D(C) xor IV, the plaintext.
    CorrigerPremierBloc(o, FChaine[0].data(), FVecteurInitial.data(), b);
    std::memcpy(FChaine[0].data(), src + ALongueur - b, b);
  }
  // Standard padding: 1 to b bytes, each holding the count.
  const std::size_t bourrage = o[ALongueur - 1];
  // With b = 16, a last byte of 0 or 17 is refused at once, and 3 requires the last three bytes to
  // be 3. The bound keeps the loop inside the last block.
  bool correct = bourrage != 0 && bourrage <= b;
  for (std::size_t i = 0; correct && i < bourrage; ++i) correct = o[ALongueur - 1 - i] == bourrage;
  // The context is kept in this case: FChaine already holds this message's last block, so the next
  // message deciphers normally.
  if (!correct)
  {
    OPENSSL_cleanse(o, ALongueur);
    return false;
  }
  ALongueurClair = ALongueur - bourrage;
  return true;
}

// ---------------------------------------------------------------------------
// Factory

TRef<IChiffreur> CreerChiffreurSymetrique(TypeAlgoCrypto AAlgo, std::span<const std::uint8_t> ACle,
                                          std::optional<std::span<const std::uint8_t>> AVecteur)
{
  return TRef<IChiffreur>(Nouveau<TChiffreurSymetriqueCng>(AAlgo, ACle, AVecteur));
}

TRef<IChiffreur> CreerChiffreurAesCbc(std::span<const std::uint8_t> ACle, std::optional<std::span<const std::uint8_t>> AVecteur)
{
  return CreerChiffreurSymetrique(ALGO_AES_CBC, ACle, AVecteur);
}

TRef<IChiffreur> InitialiserChiffreurDepuisSecret(std::span<const std::uint8_t> ASecret)
{
  // SHA-384 gives exactly the 48 bytes needed: the first 32 become the AES-256 key and the next 16
  // the vector, so the same secret makes the same cipher again.
  TBytes d(48);
  unsigned int n = 0;
  if (EVP_Digest(ASecret.data(), ASecret.size(), d.data(), &n, EVP_sha384(), nullptr) != 1 || n != 48)
    LeverEchecHachage("EVP_Digest");
  TRef<IChiffreur> r = CreerChiffreurAesCbc(std::span(d).first(32), std::span(d).subspan(32, 16));
  Effacer(d);
  return r;
}

TRef<IChiffreur> InitialiserChiffreurDepuisSecret(std::string_view ASecret)
{
  return InitialiserChiffreurDepuisSecret(std::span(reinterpret_cast<const std::uint8_t*>(ASecret.data()), ASecret.size()));
}

// The key is not handed out, so what the returned object enciphers has to be deciphered by that
// same object.
TRef<IChiffreur> CreerChiffreurAesAleatoire()
{
  TBytes cle = TableauAleatoire(32);
  const TBytes vecteur = TableauAleatoire(16);
  TRef<IChiffreur> r = CreerChiffreurAesCbc(cle, std::span<const std::uint8_t>(vecteur));
  Effacer(cle);
  return r;
}

void GenererOctetsAleatoires(void* ATampon, std::size_t ANombre)
{
  if (ANombre && RAND_bytes(static_cast<unsigned char*>(ATampon), static_cast<int>(ANombre)) != 1)
    LeverErreurInterneCrypto("RAND_bytes");
}

TBytes TableauAleatoire(std::size_t ANombre)
{
  TBytes r(ANombre);
  GenererOctetsAleatoires(r.data(), ANombre);
  return r;
}

void AutoTestChiffrement()
{
  static const std::uint8_t s_cle[16] = {0x4B, 0x6F, 0x76, 0x61, 0x6C, 0x69, 0x6E, 0x20,
                                         0x61, 0x75, 0x74, 0x6F, 0x74, 0x65, 0x73, 0x74};
  static const std::uint8_t s_bloc[24] = {'B', 'l', 'o', 'c', ' ', 'd', 'e', ' ', 't', 'e', 's', 't',
                                          ' ', 'A', 'E', 'S', '-', 'C', 'B', 'C', ' ', '2', '4', '.'};
  TRef<IChiffreur> c = CreerChiffreurAesCbc(s_cle);
  const TBytes chiffre = c->ChiffrerTampon(s_bloc, sizeof s_bloc);
  // The second check is not redundant: the first deciphering uses a new context, whose correction
  // is zero, while the second chains from the previous message and fails if the correction is
  // wrong. The 24-byte text grows to 32 bytes, so padding is exercised too.
  if (!c->Verifier(s_bloc, chiffre) || !c->Verifier(s_bloc, chiffre)) throw EExceptionChiffrement();
}
