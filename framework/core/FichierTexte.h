// Whole-content text streams: a file, a memory block or a compiled-in resource read
// as one string, its encoding recognised from the byte-order mark, and a file
// rewritten in one go in a chosen encoding preceded by that encoding's mark.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "framework/core/Flux.h"

class TEncoding;

// Standard encodings are shared and never freed; the variable is set to nullptr.
void LibererEncodage(const TEncoding*& AEncodage);
// The encoding whose mark starts ABuffer (UTF-8, UTF-16 LE or BE), else the default;
// returns the mark's length (0 without one).
std::int32_t DetecterEncodage(std::span<const std::uint8_t> ABuffer, const TEncoding*& AEncodage,
                              const TEncoding* AEncodageParDefaut);

// The reading operations shared by the three text streams, over any stream.
// AEncodageEffectif receives the detected encoding (left as it was for an empty
// stream); the result is the stream's size in bytes, mark included.
std::int64_t LireContenuTexte(TStream& AFlux, std::string& AContenu, const TEncoding* AEncodageParDefaut,
                              const TEncoding*& AEncodageEffectif);

// A file opened as a stream (raw descriptor, no buffering of its own).
class TFichierTexte : public TStream
{
  KV_CLASSE(TFichierTexte, TStream)
  enum TypeOuverture : std::uint8_t { oLecture, oLectureEcriture, oCreation };
  // oCreation creates or empties the file; the others require it to exist.
  // Failures raise EFOpenError / EFCreateError naming the file.
  TFichierTexte(const std::string& AFichier, TypeOuverture AOuverture);
  ~TFichierTexte() override;

  std::int64_t Read(void* ABuffer, std::int64_t ACount) override;
  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override;
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override;
  void SetSize(std::int64_t ASize) override;

  std::int64_t LireContenu(std::string& AContenu, const TEncoding* AEncodageParDefaut,
                           const TEncoding*& AEncodageEffectif)
  {
    return LireContenuTexte(*this, AContenu, AEncodageParDefaut, AEncodageEffectif);
  }
  std::int64_t LireContenu(std::string& AContenu, const TEncoding* AEncodageParDefaut);
  // Replaces the whole content: mark then text in one write; an empty text leaves an
  // empty file without mark. Returns the byte count written.
  std::int64_t EcrireContenu(std::string_view AContenu, const TEncoding* AEncodage);

private:
  int FDescripteur = -1;
};

class TFluxMemoireTexte : public TBytesStream
{
  KV_CLASSE(TFluxMemoireTexte, TBytesStream)
  using TBytesStream::TBytesStream;
  std::int64_t LireContenu(std::string& AContenu, const TEncoding* AEncodageParDefaut,
                           const TEncoding*& AEncodageEffectif)
  {
    return LireContenuTexte(*this, AContenu, AEncodageParDefaut, AEncodageEffectif);
  }
  std::int64_t LireContenu(std::string& AContenu, const TEncoding* AEncodageParDefaut);
};

// A resource compiled into the program: a block of bytes that outlives the stream.
class TRessourceTexte : public TPointerStream
{
  KV_CLASSE(TRessourceTexte, TPointerStream)
  explicit TRessourceTexte(std::span<const std::uint8_t> ARessource) : TPointerStream(ARessource) {}
  std::int64_t LireContenu(std::string& AContenu, const TEncoding* AEncodageParDefaut,
                           const TEncoding*& AEncodageEffectif)
  {
    return LireContenuTexte(*this, AContenu, AEncodageParDefaut, AEncodageEffectif);
  }
  std::int64_t LireContenu(std::string& AContenu, const TEncoding* AEncodageParDefaut);
};
