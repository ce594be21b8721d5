// A sequencer of channels: opens channels on an endpoint, keeps one read pending on
// each, writes, frames messages on stream channels, closes channels, and reports
// everything to one subscriber. All its calls run on the loop's thread.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/core/ObjetInterfacable.h"
#include "framework/transport/I_SequenceurCommunication.h"
#include "framework/transport/SequenceurOperationsOverlapped.h"

KV_RESOURCESTRING(SequenceurCommunication_RS_CanalInvalide, "Impossible d'accéder à un canal de communication fermé.")
KV_RESOURCESTRING(SequenceurCommunication_RS_ErreurConnexion_DS, "Erreur de connexion (0x%0:.8x) : %1:s")
KV_RESOURCESTRING(SequenceurCommunication_RS_EchecReadFile_DS, "Erreur de lecture (ReadFile, 0x%0:.8x) : %1:s")
KV_RESOURCESTRING(SequenceurCommunication_RS_TailleIncorrecte, "Le nombre d'octets reçus n'est pas correct.")
KV_RESOURCESTRING(SequenceurCommunication_RS_ErreurEncapsulation, "En-tête de message incorrect.")
KV_RESOURCESTRING(SequenceurCommunication_RS_EchecWriteFile_DS, "Erreur d'écriture (WriteFile, 0x%0:.8x) : %1:s")
KV_RESOURCESTRING(SequenceurCommunication_RS_ErreurDeconnexion_DS, "Erreur de déconnexion (0x%0:.8x) : %1:s")
KV_RESOURCESTRING(SequenceurCommunication_RS_PointDAttacheVerrouille,
                  "Impossible d'accéder aux mêmes canaux de communication depuis plusieurs threads.")
KV_RESOURCESTRING(SequenceurCommunication_RS_EchecInitialisation_DS, "Communication impossible (0x%0:.8x) : %1:s")
KV_RESOURCESTRING(SequenceurCommunication_RS_EchecFinalisation_DS,
                  "La communication ne s'est pas terminée correctement (0x%0:.8x) : %1:s")
KV_RESOURCESTRING(SequenceurCommunication_RS_FinInattendue, "Signalement inattendu de fin d'opération overlapped")
KV_RESOURCESTRING(SequenceurCommunication_RS_MessageRefuseAvantAuthentification_D,
                  "Message refusé : au plus %0:d octets avant l'authentification.")
KV_RESOURCESTRING(SequenceurCommunication_RS_EnvoiAnnule, "La communication a dû être interrompue.")
KV_RESOURCESTRING(SequenceurCommunication_RS_TropDOctetsRetenus_D,
                  "Canal fermé : les canaux non authentifiés retiennent au plus %0:d octets en tout.")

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

class TParamOuvertureCanal;
class TParamReadFile;
class TParamWriteFile;

class TSequenceurCommunication : public TSequenceurOperationsOverlapped
{
  KV_CLASSE(TSequenceurCommunication, TSequenceurOperationsOverlapped)
  // Raises when another sequencer already uses the endpoint.
  TSequenceurCommunication(IPointDAttacheCanauxCommunication* APointDAttache, IAbonneSequenceurCommunication* AAbonne,
                           bool AEncapsulerMessagesEnModeFlux);
  ~TSequenceurCommunication() override;

  void Initialiser();
  void Finaliser();
  void DemanderEnvoiDonnees(TypeCanal ACanal, const std::vector<std::uint8_t>& ADonnees, std::int32_t AIdEchange);
  void DemanderDiffusionParametre(TypeCanal ACanal, IInterface* AParametre);
  void DemanderFermetureCanal(TypeCanal ACanal, const std::string& ARaison);
  void DemanderArret(bool AForcerFermeture);
  // The channel's peer has logged in (or out): its messages are bounded by the framing
  // only (or again by the endpoint's bounds).
  void AuthentifierCanal(TypeCanal ACanal, bool AAuthentifie);
  std::uint64_t OctetsRetenusAvantAuthentification() const { return FRetenusAvantAuthentification; }

  bool EncapsulerMessages() const { return FEncapsulerMessages; }
  IPointDAttacheCanauxCommunication* PointDAttache() const { return FPointDAttache.get(); }
  const std::vector<TypeCanal>& Canaux() const { return FCanaux; }

  // Completions of the channel operations.
  void TerminerOuverture(TParamOuvertureCanal* AParam, std::uint32_t ACode);
  void TerminerLecture(TParamReadFile* AParam, std::uint32_t ACode, std::uint32_t ANbOctets);
  void TerminerEcriture(TParamWriteFile* AParam, std::uint32_t ACode);

protected:
  void TraiterFinInattendue(const void* APtrOverlapped, std::uint32_t ACodeErreur, std::uint32_t ANbOctets) override;

private:
  void DemarrerOuverture();
  void DemarrerLecture(TypeCanal ACanal, std::vector<std::uint8_t> ADejaRecues, std::size_t ATaille);
  void FermerCanal(TypeCanal ACanal, bool AForcer);
  bool ContientCanal(TypeCanal ACanal) const;
  // After a read of a channel not authenticated: what it holds counts in the total; false
  // when the total is past its bound (the channel is to be closed).
  bool CompterRetenus(TypeCanal ACanal, std::size_t ARetenus);

  TRef<IAbonneSequenceurCommunication> FAbonne;
  TRef<IPointDAttacheCanauxCommunication> FPointDAttache;
  bool FEncapsulerMessages;
  bool FEnModeMessage;
  std::vector<TypeCanal> FCanaux;
  bool FArretDemande = false;
  // The endpoint's bounds before login (none when it has no such interface).
  std::uint64_t FTailleMaxAvantAuthentification = TailleMaxMessageCanal;
  std::uint64_t FOctetsMaxAvantAuthentification = UINT64_MAX;
  std::uint64_t FRetenusAvantAuthentification = 0;
  struct TEtatCanal
  {
    bool Authentifie = false;
    std::size_t Retenus = 0;
  };
  std::unordered_map<TypeCanal, TEtatCanal> FEtatsCanaux;
  // When the heap was last given back to the system (steady clock, ms).
  std::int64_t FDerniereMemoireRendue = 0;
};
