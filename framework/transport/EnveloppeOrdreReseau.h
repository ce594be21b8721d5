// The 44-byte envelope of a peer's network order: source and target GUIDs, exchange,
// authorisations, data length, then the data.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/core/Guid.h"
#include "framework/core/ResourceStrings.h"

using TBytes = std::vector<std::uint8_t>;

KV_RESOURCESTRING(KvClientServeur_RS_FormatFluxIncorrect, "Format de flux incorrect")

// Bytes before the data in a network-order envelope.
inline constexpr std::size_t TAILLE_ENTETE_ENVELOPPE = 44;

struct TEnveloppeOrdreReseau
{
  TGUID IdSource{};
  TGUID IdCible{};
  std::int32_t IdEchange = 0;
  std::int32_t Autorisations = 0;
  TBytes Donnees;
};
// The same fields, the data left where they were read (valid while those bytes are).
struct TVueEnveloppeOrdreReseau
{
  TGUID IdSource{};
  TGUID IdCible{};
  std::int32_t IdEchange = 0;
  std::int32_t Autorisations = 0;
  std::span<const std::uint8_t> Donnees;
};

TBytes EcrireEnveloppeOrdreReseau(const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange,
                                  std::int32_t AAutorisations, std::span<const std::uint8_t> ADonnees);
// The envelope's 44 bytes before data of ATailleDonnees bytes: queued before the data
// where they lie, they make the bytes EcrireEnveloppeOrdreReseau writes.
std::array<std::uint8_t, TAILLE_ENTETE_ENVELOPPE> EcrireEnteteEnveloppeOrdreReseau(const TGUID& AIdSource, const TGUID& AIdCible,
                                                                                  std::int32_t AIdEchange,
                                                                                  std::int32_t AAutorisations,
                                                                                  std::size_t ATailleDonnees);
// Raise "Format de flux incorrect" unless the length field matches the bytes present.
TEnveloppeOrdreReseau LireEnveloppeOrdreReseau(std::span<const std::uint8_t> AOctets);
TVueEnveloppeOrdreReseau LireVueEnveloppeOrdreReseau(std::span<const std::uint8_t> AOctets);
