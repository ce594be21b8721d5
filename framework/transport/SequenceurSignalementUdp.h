// The completion loop of the UDP announce thread: its sockets, their receptions and
// the answers. Runs on the announce thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "framework/core/ResourceStrings.h"
#include "framework/transport/SequenceurOperationsOverlapped.h"

class TParamSignalementUdp;

KV_RESOURCESTRING(SequenceurSignalementUdp_RS_EchecInitialisation_DSS,
                  "Échec du signalement sur le réseau en UDP (%2:s, %0:d) : %1:s")
KV_RESOURCESTRING(SequenceurSignalementUdp_RS_PortOccupe_DS,
                  "Échec du signalement sur le réseau en UDP sur le port %0:d car l'application %1:s utilise ce port.")

inline constexpr std::size_t TAILLE_TAMPON_SIGNALEMENT = 2048;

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
  // Answers every datagram waiting on the socket with the announce.
  void Repondre(int ASocket);

  const TParamSignalementUdp* FParam;
  std::vector<std::uint8_t> FMessage;
  int FSocketV4 = -1;
  int FSocketV6 = -1;
  std::atomic<std::uint16_t> FPortLieV4{0}, FPortLieV6{0};
  bool FArret = false;
};
