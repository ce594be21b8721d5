// IChiffreur: a symmetric cipher of byte arrays. Enciphering the same input twice
// with one object gives the same output (each call starts from the initial vector).
// One object is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>

#include "framework/core/Flux.h"
#include "framework/core/Interfaces.h"

class IChiffreur : public virtual IInterface
{
public:
  KV_INTERFACE("{6B1E3C52-8A44-4F0D-9E2B-3D7A51C0F8E4}")
  virtual TBytes ChiffrerTampon(const void* ASource, std::size_t ALongueur) = 0;
  virtual TBytes Chiffrer(std::span<const std::uint8_t> AOctets) = 0;
  virtual bool EstDisponible() = 0;
  // AResultat's memory is reused where the cipher can.
  virtual bool TenterDechiffrerTampon(const void* ASource, std::size_t ALongueur, TBytes& AResultat) = 0;
  // The same into ADestination, ALongueur bytes of room not overlapping ASource; ALongueurClair
  // receives the clear length. Many small messages into one buffer, never resized.
  virtual bool TenterDechiffrerVers(const void* ASource, std::size_t ALongueur, std::uint8_t* ADestination,
                                    std::size_t& ALongueurClair)
  {
    TBytes r;
    ALongueurClair = 0;
    if (!TenterDechiffrerTampon(ASource, ALongueur, r) || r.size() > ALongueur) return false;
    if (!r.empty()) std::memcpy(ADestination, r.data(), r.size());
    ALongueurClair = r.size();
    return true;
  }
  virtual bool TenterDechiffrer(std::span<const std::uint8_t> AOctets, TBytes& AResultat) = 0;
  // Raise EExceptionChiffrement where the trying forms answer false.
  virtual TBytes DechiffrerTampon(const void* ASource, std::size_t ALongueur) = 0;
  virtual TBytes Dechiffrer(std::span<const std::uint8_t> AOctets) = 0;
  // True when deciphering AChiffre gives exactly AClair.
  virtual bool Verifier(std::span<const std::uint8_t> AClair, std::span<const std::uint8_t> AChiffre) = 0;
  virtual void Controler(std::span<const std::uint8_t> AClair, std::span<const std::uint8_t> AChiffre) = 0;
  // ChiffrerTampon into AResultat (not holding ASource), its memory reused: many small messages.
  virtual void ChiffrerVers(const void* ASource, std::size_t ALongueur, TBytes& AResultat)
  {
    AResultat = ChiffrerTampon(ASource, ALongueur);
  }
};
