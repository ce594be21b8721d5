// Symmetric ciphers (AES-CBC, 3DES-CBC with block padding) behind IChiffreur, the
// factory that makes them, key derivation from a secret and random bytes.
#pragma once

#include <mutex>
#include <optional>
#include <string_view>

#include "framework/core/ObjetInterfacable.h"
#include "framework/transport/I_Chiffreur.h"
#include "framework/transport/PseudoHandlesBCrypt.h"

// Operations 2 and 5 to 9 of IChiffreur written once over the three primitives.
class TChiffreur : public TObjetInterfacable, public virtual IChiffreur
{
  KV_CLASSE(TChiffreur, TObjetInterfacable)
  KV_INTERFACES(IChiffreur)
  TChiffreur() : TObjetInterfacable(true) {}

  TBytes Chiffrer(std::span<const std::uint8_t> AOctets) override;
  bool TenterDechiffrer(std::span<const std::uint8_t> AOctets, TBytes& AResultat) override;
  TBytes DechiffrerTampon(const void* ASource, std::size_t ALongueur) override;
  TBytes Dechiffrer(std::span<const std::uint8_t> AOctets) override;
  bool Verifier(std::span<const std::uint8_t> AClair, std::span<const std::uint8_t> AChiffre) override;
  void Controler(std::span<const std::uint8_t> AClair, std::span<const std::uint8_t> AChiffre) override;
};

struct evp_cipher_st;
struct evp_cipher_ctx_st;

// Block cipher in CBC mode with standard padding; each call restarts from the initial vector.
class TChiffreurSymetriqueCng : public TChiffreur
{
  KV_CLASSE(TChiffreurSymetriqueCng, TChiffreur)
  // Raises EExceptionChiffrement for an unsupported algorithm, key or vector length.
  TChiffreurSymetriqueCng(TypeAlgoCrypto AAlgo, std::span<const std::uint8_t> ACle,
                          std::optional<std::span<const std::uint8_t>> AVecteur);
  ~TChiffreurSymetriqueCng() override;

  TBytes ChiffrerTampon(const void* ASource, std::size_t ALongueur) override;
  void ChiffrerVers(const void* ASource, std::size_t ALongueur, TBytes& AResultat) override;
  bool EstDisponible() override { return true; }
  bool TenterDechiffrerTampon(const void* ASource, std::size_t ALongueur, TBytes& AResultat) override;
  bool TenterDechiffrerVers(const void* ASource, std::size_t ALongueur, std::uint8_t* ADestination,
                            std::size_t& ALongueurClair) override;
  std::size_t LongueurBloc() const { return FLongueurBloc; }

private:
  // One context per direction, keyed once and never reset: resetting a context to the
  // initial vector costs more than a short message. Each message goes on from the chain
  // value the context holds (FChaine), its first block corrected by FChaine xor the
  // initial vector, so its bytes are those of a message started from the initial vector.
  // Padding is ours. A cipher may be shared between threads, hence the lock.
  evp_cipher_ctx_st* Contexte(bool AChiffrer);
  void Abandonner(bool AChiffrer);
  // Whole blocks, within what the library takes in one call.
  bool LongueurChiffreValide(std::size_t ALongueur) const;

  const evp_cipher_st* FAlgo;
  std::size_t FLongueurBloc;
  TBytes FCle;
  TBytes FVecteurInitial;
  std::mutex FVerrou;
  evp_cipher_ctx_st* FContextes[2] = {nullptr, nullptr};
  TBytes FChaine[2];
};

TRef<IChiffreur> CreerChiffreurSymetrique(TypeAlgoCrypto AAlgo, std::span<const std::uint8_t> ACle,
                                          std::optional<std::span<const std::uint8_t>> AVecteur = std::nullopt);
TRef<IChiffreur> CreerChiffreurAesCbc(std::span<const std::uint8_t> ACle,
                                      std::optional<std::span<const std::uint8_t>> AVecteur = std::nullopt);
// AES-256-CBC keyed by SHA-384 of the secret (key = first 32 bytes, vector = last 16).
TRef<IChiffreur> InitialiserChiffreurDepuisSecret(std::span<const std::uint8_t> ASecret);
TRef<IChiffreur> InitialiserChiffreurDepuisSecret(std::string_view ASecret);
TRef<IChiffreur> CreerChiffreurAesAleatoire();

void GenererOctetsAleatoires(void* ATampon, std::size_t ANombre);
TBytes TableauAleatoire(std::size_t ANombre);

// The start-up self-test: enciphers a fixed block with a fixed key and checks
// it deciphers back, twice. Raises EExceptionChiffrement when the library fails it
// (there is no second implementation to fall back to). Run during the
// application's build, before other threads create ciphers.
void AutoTestChiffrement();
