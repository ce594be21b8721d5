// Per-user customisation files kept beside a base file: one "util" stream per user and
// client kind, plus an optional "imp" stream that the next save of "util" makes
// obsolete. The streams are opaque bytes; nothing here looks inside them.
//
// Layout: <folder of the base>/UTILISATEURS/GG_IIIIIIII_CC.util (and .imp), with the
// user genre, user identifier and client genre in upper-case hexadecimal.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Flux.h"

// The 32-bit little-endian value that announces the "imp" block after the "util" bytes.
inline constexpr std::uint32_t SignatureFluxImp = 0x506D6946u;  // "FimP"

// The folder of a base: the base file's folder, then its name without extension, trimmed.
std::string DossierBase(const std::string& ANomBase);
// The search mask of every user file of a base.
std::string MasqueFichiersUtilisateurs(const std::string& ANomBase);

class TGestionnaireFluxPersonnalisationsUtilisateur
{
public:
  TGestionnaireFluxPersonnalisationsUtilisateur() = default;

  // The file of one user for an extension ("util" or "imp").
  static std::string NomFichier(const std::string& ANomBase, std::int32_t AGenreUtilisateur, std::int32_t AIdentUtilisateur,
                                std::uint8_t AGenreClient, const std::string& AExtension);

  // The "util" bytes, followed, when an "imp" file exists too, by "FimP" and the "imp"
  // bytes as a block (UInt32 length, then the bytes). Empty without a "util" file.
  // A file that exists but cannot be read raises EFOpenError.
  TBytes RecupererFlux(const std::string& ANomBase, std::int32_t AGenreUtilisateur, std::int32_t AIdentUtilisateur,
                       std::uint8_t AGenreClient);
  // Replaces the "util" file at once (a failure leaves the old one), then removes the
  // obsolete "imp" file. Folders are created as needed; failures raise EFCreateError.
  void SauverFlux(const TBytes& AFlux, const std::string& ANomBase, std::int32_t AGenreUtilisateur,
                  std::int32_t AIdentUtilisateur, std::uint8_t AGenreClient);
  // Removes both files of the user; absent files are not an error.
  void EffacerFlux(const std::string& ANomBase, std::int32_t AGenreUtilisateur, std::int32_t AIdentUtilisateur,
                   std::uint8_t AGenreClient);
};
