// The disconnection notices of the simulators, spoken from the wire: the body a server
// sends its clients' images, what a client reads of one, and the declaration by which
// a client holds an image of the relay's endpoint (where the relay sends them).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "framework/core/Guid.h"
#include "framework/transport/EvenementsClientServeurTcp.h"
#include "tools/PairSimule.h"

struct TNoticeDeconnexionSimulee
{
  bool Imminente = false;  // else a connection was cut
  std::int32_t IdentConnexion = 0;
  std::int32_t IdentConnexionServeur = 0;
  TypeModeDeconnexionApplicatif Mode = MDA_Aucun;
  std::int64_t DelaiAvantReconnexionMs = 0;
};

// The flags of a notice (a one-way request under the default key).
std::int32_t AutorisationsNotice();
TBytesPair CorpsNoticeDeconnexionImminente(TypeModeDeconnexionApplicatif AMode);
TBytesPair CorpsNoticeDeconnecteClient(std::int32_t AIdentConnexion, std::int32_t AIdentConnexionServeur,
                                       TypeModeDeconnexionApplicatif AMode, std::int64_t ADelaiAvantReconnexionMs);
// Nothing for a message that is no such notice.
std::optional<TNoticeDeconnexionSimulee> LireNoticeDeconnexion(const TMessagePair& AMessage);

// An endpoint another declared: its own identifier, its origin and its mask.
struct TEntreeDeclareeSimulee
{
  TGUID Identifiant, Origine;
  std::int32_t Fonctions = 0;
};
std::vector<TEntreeDeclareeSimulee> EntreesDeclarees(std::span<const std::uint8_t> ACorps);
// AId's declaration of itself (mask AFonctions) and of its image AIdImage of the endpoint
// AOrigine (mask AFonctionsOrigine).
TBytesPair CorpsDeclarationAvecImage(const TGUID& AId, std::int32_t AFonctions, const TGUID& AIdImage, const TGUID& AOrigine,
                                     std::int32_t AFonctionsOrigine);
