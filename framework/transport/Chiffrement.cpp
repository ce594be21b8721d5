#include "framework/transport/Chiffrement.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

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
  FVecteurInitial.assign(FLongueurBloc, 0);
  if (AVecteur)
  {
    if (AVecteur->size() != FLongueurBloc) throw EExceptionChiffrement();
    FVecteurInitial.assign(AVecteur->begin(), AVecteur->end());
  }
  FCle.assign(ACle.begin(), ACle.end());
}

TChiffreurSymetriqueCng::~TChiffreurSymetriqueCng()
{
  for (auto* c : FContextes) EVP_CIPHER_CTX_free(c);  // clears the key schedule too
  Effacer(FCle);
  Effacer(FVecteurInitial);
}

evp_cipher_ctx_st* TChiffreurSymetriqueCng::Contexte(bool AChiffrer)
{
  evp_cipher_ctx_st*& c = FContextes[AChiffrer ? 1 : 0];
  if (c)
  {
    // Same cipher and key: only the vector and the running state start again.
    if (EVP_CipherInit_ex2(c, nullptr, nullptr, FVecteurInitial.data(), AChiffrer ? 1 : 0, nullptr) == 1) return c;
    EVP_CIPHER_CTX_free(c);
    c = nullptr;
  }
  TCtx nouveau = NouveauContexte();
  if (EVP_CipherInit_ex2(nouveau.get(), FAlgo, FCle.data(), FVecteurInitial.data(), AChiffrer ? 1 : 0, nullptr) != 1)
    return nullptr;
  c = nouveau.release();
  return c;
}

TBytes TChiffreurSymetriqueCng::ChiffrerTampon(const void* ASource, std::size_t ALongueur)
{
  const std::size_t attendu = FLongueurBloc * (ALongueur / FLongueurBloc + 1);
  std::lock_guard verrou(FVerrou);
  evp_cipher_ctx_st* ctx = Contexte(true);
  if (!ctx) LeverEchecChiffrement("EVP_EncryptInit_ex2");
  TBytes r(attendu);
  int n1 = 0, n2 = 0;
  static const std::uint8_t s_vide = 0;  // a valid pointer even for an empty input
  const auto* src = ALongueur ? static_cast<const unsigned char*>(ASource) : &s_vide;
  if (EVP_EncryptUpdate(ctx, r.data(), &n1, src, static_cast<int>(ALongueur)) != 1)
    LeverEchecChiffrement("EVP_EncryptUpdate");
  if (EVP_EncryptFinal_ex(ctx, r.data() + n1, &n2) != 1) LeverEchecChiffrement("EVP_EncryptFinal_ex");
  if (static_cast<std::size_t>(n1 + n2) != attendu) throw EExceptionChiffrement();
  return r;
}

bool TChiffreurSymetriqueCng::TenterDechiffrerTampon(const void* ASource, std::size_t ALongueur, TBytes& AResultat)
{
  AResultat.clear();
  if (ALongueur == 0 || ALongueur % FLongueurBloc != 0) return false;
  std::lock_guard verrou(FVerrou);
  evp_cipher_ctx_st* ctx = Contexte(false);
  if (!ctx) LeverErreurInterneCrypto("EVP_DecryptInit_ex2");
  TBytes r(ALongueur + FLongueurBloc);
  int n1 = 0, n2 = 0;
  if (EVP_DecryptUpdate(ctx, r.data(), &n1, static_cast<const unsigned char*>(ASource), static_cast<int>(ALongueur)) != 1 ||
      EVP_DecryptFinal_ex(ctx, r.data() + n1, &n2) != 1)
  {
    ViderErreursCrypto();
    Effacer(r);
    return false;
  }
  r.resize(static_cast<std::size_t>(n1 + n2));
  AResultat = std::move(r);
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
  if (!c->Verifier(s_bloc, chiffre) || !c->Verifier(s_bloc, chiffre)) throw EExceptionChiffrement();
}
