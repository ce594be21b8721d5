// The UDP announce's sockets on the reactor of the loop that runs them (the announce
// thread's): their receptions and the answers. That loop's thread only, but for the bound
// ports.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/core/ResourceStrings.h"
#include "framework/transport/AdmissionTcp.h"

class IBoucleEvenements;
class TParamSignalementUdp;
class TReacteurTcp;

KV_RESOURCESTRING(SequenceurSignalementUdp_RS_EchecInitialisation_DSS,
                  "Échec du signalement sur le réseau en UDP (%2:s, %0:d) : %1:s")
KV_RESOURCESTRING(SequenceurSignalementUdp_RS_PortOccupe_DS,
                  "Échec du signalement sur le réseau en UDP sur le port %0:d car l'application %1:s utilise ce port.")
KV_RESOURCESTRING(SequenceurSignalementUdp_RS_GroupeNonJoint_SS,
                  "Groupe multicast %s non joint (%s) : l'annonce répond aux demandes adressées au relais et à celles diffusées")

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

class TSequenceurSignalementUdp
{
public:
  TSequenceurSignalementUdp(const TParamSignalementUdp* AParam, std::vector<std::uint8_t> AMessage);
  ~TSequenceurSignalementUdp();
  TSequenceurSignalementUdp(const TSequenceurSignalementUdp&) = delete;
  TSequenceurSignalementUdp& operator=(const TSequenceurSignalementUdp&) = delete;

  // Opens, binds and joins the sockets and puts them on ABoucle's reactor, which then
  // answers their requests; raises when a socket cannot be made or bound (a group that
  // cannot be joined is only noted, below). ABoucle outlives Finaliser.
  void Initialiser(IBoucleEvenements& ABoucle);
  // Takes the sockets off the reactor and closes them.
  void Finaliser();

  std::uint16_t PortLieV4() const { return FPortLieV4; }
  std::uint16_t PortLieV6() const { return FPortLieV6; }
  // The groups Initialiser could not join (a host without a multicast route), one message
  // each; the sockets answer what reaches them all the same. Read once Initialiser is over.
  const std::vector<std::string>& GroupesNonJoints() const { return FGroupesNonJoints; }

  // Answers every well-formed request waiting on the socket with the announce, within
  // the rates.
  void Repondre(int ASocket);

private:
  struct TInscription;
  int OuvrirSocket(int AFamille);
  void Inscrire(int ASocket);
  // Whether AEmetteur may have an answer now (one token of its bucket and of the total).
  bool ReponseAutorisee(const sockaddr_storage& AEmetteur);

  const TParamSignalementUdp* FParam;
  std::vector<std::uint8_t> FMessage;
  int FSocketV4 = -1;
  int FSocketV6 = -1;
  std::atomic<std::uint16_t> FPortLieV4{0}, FPortLieV6{0};
  TReacteurTcp* FReacteur = nullptr;
  std::vector<std::shared_ptr<TInscription>> FInscriptions;
  std::vector<std::string> FGroupesNonJoints;
  // Keyed by the sender's address bytes; forgotten once full again.
  std::unordered_map<std::string, TSeauJetons> FSeauxEmetteurs;
  TSeauJetons FSeauTotal;
  std::int64_t FDernierElagage = -1;
};
