// The channels' framing on stream channels and the texts of their reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(Canaux_RS_CanalInvalide, "Impossible d'accéder à un canal de communication fermé.")
KV_RESOURCESTRING(Canaux_RS_ErreurConnexion_DS, "Erreur de connexion (0x%0:.8x) : %1:s")
KV_RESOURCESTRING(Canaux_RS_EchecReadFile_DS, "Erreur de lecture (ReadFile, 0x%0:.8x) : %1:s")
KV_RESOURCESTRING(Canaux_RS_ErreurEncapsulation, "En-tête de message incorrect.")
KV_RESOURCESTRING(Canaux_RS_EchecWriteFile_DS, "Erreur d'écriture (WriteFile, 0x%0:.8x) : %1:s")
KV_RESOURCESTRING(Canaux_RS_ErreurDeconnexion_DS, "Erreur de déconnexion (0x%0:.8x) : %1:s")
KV_RESOURCESTRING(Canaux_RS_PointDAttacheVerrouille,
                  "Impossible d'accéder aux mêmes canaux de communication depuis plusieurs threads.")
KV_RESOURCESTRING(Canaux_RS_EchecInitialisation_DS, "Communication impossible (0x%0:.8x) : %1:s")
KV_RESOURCESTRING(Canaux_RS_EchecFinalisation_DS,
                  "La communication ne s'est pas terminée correctement (0x%0:.8x) : %1:s")
KV_RESOURCESTRING(Canaux_RS_MessageRefuseAvantAuthentification_D,
                  "Message refusé : au plus %0:d octets avant l'authentification.")
KV_RESOURCESTRING(Canaux_RS_EnvoiAnnule, "La communication a dû être interrompue.")
KV_RESOURCESTRING(Canaux_RS_TropDOctetsRetenus_D,
                  "Canal fermé : les canaux non authentifiés retiennent au plus %0:d octets en tout.")
KV_RESOURCESTRING(Canaux_RS_DelaiMessageDepasse,
                  "Canal fermé : message incomplet ou absent à l'échéance donnée avant l'authentification.")

// Message framing on stream channels: 0xA0, "Kovalin", then the payload length times
// the integrity multiplier as an unsigned 64-bit little-endian value, then the payload.
inline constexpr std::size_t TailleEnTeteMessage = 16;
inline constexpr std::uint64_t MultiplicateurIntegriteMessage = 0x2E5BF271;
inline constexpr std::size_t TailleLectureCanal = 16384;
// A declared length only grows the next read up to this; memory then grows with the
// bytes that really arrive, not with what a header claims.
inline constexpr std::size_t TailleLectureMaxCanal = 1024 * 1024;

// Puts the header in front of the payload.
void EncapsulerMessage(std::vector<std::uint8_t>& ADonnees);
// The longest message the framing can announce.
inline constexpr std::uint64_t TailleMaxMessageCanal = 0x7FFFFFFF;

// Takes the complete messages out of the front of AOctetsRecus into AMessages; sets
// ATailleLecture to the size of the next read when it knows better. False on a bad
// header, or one announcing more than ATailleMax bytes (then ATropLong is set); the
// messages before it are extracted.
bool ExtraireMessages(std::vector<std::uint8_t>& AOctetsRecus, std::vector<std::vector<std::uint8_t>>& AMessages,
                      std::size_t& ATailleLecture, std::uint64_t ATailleMax = TailleMaxMessageCanal,
                      bool* ATropLong = nullptr);
