// The administration channel's frame, built and read in one place. Version 14:
//   | 14 | authorisations | exchange | length | cipher(data | source GUID | target GUID) |
// (four little-endian Int32, then the enciphered payload). Version 3, the older peers':
//   | 3 | authorisations | exchange | length | answer? | 0 0 0 | frame mark GUID | cipher(body) |
// whose body is a request (request mark GUID, data) or an answer ([length][status][0 0 0]
// [payload] where the peers write [status][length][payload]), always under the default
// cipher, and without routing identifiers. The cipher is the channel's key, or the default
// cipher when the authorisations carry AUT_ChiffrementParDefaut.
#pragma once

#include <cstdint>
#include <optional>

#include "framework/core/Flux.h"
#include "framework/core/Guid.h"
#include "framework/core/ResourceStrings.h"

class IChiffreur;

KV_RESOURCESTRING(InterlocuteurServiceCommunication_RS_FormatIncorrect, "Les données reçues ont un format incorrect")
KV_RESOURCESTRING(InterlocuteurServiceCommunication_RS_ErreurInterne, "Erreur interne")

inline constexpr std::int32_t VERSION_TRAME_CANAL = 14;
inline constexpr std::int32_t VERSION_TRAME_CANAL_ANCIENNE = 3;
inline constexpr std::size_t ENTETE_TRAME_CANAL = 16;
inline constexpr std::size_t ENTETE_TRAME_CANAL_ANCIENNE = 36;

// The two ciphers of a channel: its key's (none before a login) and the default one.
struct TChiffreursCanal
{
  IChiffreur* Canal = nullptr;
  IChiffreur* Defaut = nullptr;
};

// One message of a frame. A frame of version 3 carries no identifiers: read, Source and
// Cible stay null, and the authorisations say whether it is a request or an answer.
struct TMessageTrameCanal
{
  TGUID Source;
  TGUID Cible;
  std::int32_t IdEchange = 0;
  std::int32_t Autorisations = 0;
  TBytes Donnees;
};

// Raises "Clé de chiffrement non définie." when the cipher the authorisations ask is
// missing; for version 3, an internal error for a message neither request nor answer.
TBytes EcrireTrameCanal(std::int32_t AVersion, const TMessageTrameCanal& AMessage, const TChiffreursCanal& AChiffreurs);
// Raises the format error on a wrong version, length or payload. Nothing: a notification
// under a channel key not given yet, or a version 14 payload that deciphers to nothing
// (dropped).
std::optional<TMessageTrameCanal> LireTrameCanal(std::int32_t AVersion, const TBytes& ATrame, const TChiffreursCanal& AChiffreurs);
