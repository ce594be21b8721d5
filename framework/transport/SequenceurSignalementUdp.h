// The completion loop of the UDP announce thread: its sockets, their receptions and
// the answers. Runs on the announce thread only.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/core/ResourceStrings.h"
#include "framework/transport/AdmissionTcp.h"
#include "framework/transport/SequenceurOperationsOverlapped.h"

class TParamSignalementUdp;

KV_RESOURCESTRING(SequenceurSignalementUdp_RS_EchecInitialisation_DSS,
                  "Échec du signalement sur le réseau en UDP (%2:s, %0:d) : %1:s")
KV_RESOURCESTRING(SequenceurSignalementUdp_RS_PortOccupe_DS,
                  "Échec du signalement sur le réseau en UDP sur le port %0:d car l'application %1:s utilise ce port.")

inline constexpr std::size_t TAILLE_TAMPON_SIGNALEMENT = 2048;
// A request is answered only when the announce is at most this many times its size: the
// announce cannot serve to multiply a forged sender's traffic.
inline constexpr std::size_t FACTEUR_REPONSE_SIGNALEMENT = 16;
// Answers per second to one address past a burst, and to all addresses together.
inline constexpr std::int32_t REPONSES_SIGNALEMENT_PAR_SECONDE = 5;
inline constexpr std::int32_t REPONSES_SIGNALEMENT_RAFALE = 10;
inline constexpr std::int32_t REPONSES_SIGNALEMENT_PAR_SECONDE_TOTAL = 1000;

// A discovery request worth an answer: the header of this system's datagrams (0x50,
// "Kovalin") and some text after it, and small enough an announce beside it.
bool DemandeSignalementValide(const std::uint8_t* ADatagramme, std::size_t ATaille, std::size_t ATailleAnnonce);

class TSequenceurSignalementUdp : public TSequenceurOperationsOverlapped
{
  KV_CLASSE(TSequenceurSignalementUdp, TSequenceurOperationsOverlapped)
  TSequenceurSignalementUdp(const TParamSignalementUdp* AParam, std::vector<std::uint8_t> AMessage);
  ~TSequenceurSignalementUdp() override;

  // Opens, binds and joins the sockets, and starts their receptions; raises on failure.
  void Initialiser();
  void Finaliser();
  // Cancels every reception; the loop ends once they have completed.
  void DemanderArret();

  std::uint16_t PortLieV4() const { return FPortLieV4; }
  std::uint16_t PortLieV6() const { return FPortLieV6; }

private:
  friend class TParamWSARecvFrom;
  int OuvrirSocket(int AFamille);
  void DemarrerReception(int ASocket);
  // Answers every well-formed request waiting on the socket with the announce, within
  // the rates.
  void Repondre(int ASocket);
  // Whether AEmetteur may have an answer now (one token of its bucket and of the total).
  bool ReponseAutorisee(const sockaddr_storage& AEmetteur);

  const TParamSignalementUdp* FParam;
  std::vector<std::uint8_t> FMessage;
  int FSocketV4 = -1;
  int FSocketV6 = -1;
  std::atomic<std::uint16_t> FPortLieV4{0}, FPortLieV6{0};
  bool FArret = false;
  // Keyed by the sender's address bytes; forgotten once full again.
  std::unordered_map<std::string, TSeauJetons> FSeauxEmetteurs;
  TSeauJetons FSeauTotal;
  std::int64_t FDernierElagage = -1;
};
