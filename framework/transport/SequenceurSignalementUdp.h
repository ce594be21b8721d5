// The UDP announce's sockets on the reactor of the loop that runs them (the announce
// thread's): their receptions and the answers. That loop's thread only, but for the bound
// ports.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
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
// A datagram of neither known form is answered only when the announce is at most this many
// times what it weighs on the wire (its IP and UDP headers counted): a forged sender draws
// little from a small datagram. The known forms are answered whatever the announce's size;
// the rates below bound what they draw.
inline constexpr std::size_t FACTEUR_REPONSE_SIGNALEMENT = 16;
// Answers per second past a burst: to one sender (its address), to one
// network (an IPv4 /24, an IPv6 /48: a flood of forged senders of one network leaves the
// rest to the others), and to all together.
inline constexpr std::int32_t REPONSES_SIGNALEMENT_PAR_SECONDE = 5;
inline constexpr std::int32_t REPONSES_SIGNALEMENT_RAFALE = 10;
inline constexpr std::int32_t REPONSES_SIGNALEMENT_PAR_SECONDE_RESEAU = 50;
inline constexpr std::int32_t REPONSES_SIGNALEMENT_PAR_SECONDE_TOTAL = 1000;
// Senders and networks remembered; past these, the one heard from the longest ago goes.
inline constexpr std::size_t EMETTEURS_SIGNALEMENT_MAX = 4096;
inline constexpr std::size_t RESEAUX_SIGNALEMENT_MAX = 1024;

// One of the two requests a discovering peer sends: the UTF-8 text "Demande présence
// serveur depuis " followed by its name, alone or behind this system's header (0x50,
// "Kovalin"). ADatagramme: the datagram's first ALus bytes.
bool EstDemandePresence(const std::uint8_t* ADatagramme, std::size_t ALus);
// Whether a datagram of ATaille bytes (its whole size, of which the first ALus were read)
// received over AFamille is worth the announce of ATailleAnnonce bytes, the rates aside:
// a known form always, any other content when the announce is small enough beside it.
bool DemandeSignalementValide(const std::uint8_t* ADatagramme, std::size_t ALus, std::size_t ATaille, int AFamille,
                              std::size_t ATailleAnnonce);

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

  // Answers each datagram waiting on the socket that is worth it (DemandeSignalementValide)
  // with the announce, within the rates.
  void Repondre(int ASocket);

private:
  struct TInscription;
  // Token buckets by key, the one used the longest ago forgotten past AMax.
  class TSeauxRecents
  {
  public:
    explicit TSeauxRecents(std::size_t AMax) : FMax(AMax) {}
    TSeauJetons& Seau(const std::string& ACle);
    std::size_t Taille() const { return FIndex.size(); }

  private:
    std::size_t FMax;
    std::list<std::pair<std::string, TSeauJetons>> FOrdre;  // the most recent first
    std::unordered_map<std::string, std::list<std::pair<std::string, TSeauJetons>>::iterator> FIndex;
  };
  int OuvrirSocket(int AFamille);
  void Inscrire(int ASocket);
  // Whether AEmetteur may have an answer now (one token of its bucket, of its network's and
  // of the total).
  bool ReponseAutorisee(const sockaddr_storage& AEmetteur);

  const TParamSignalementUdp* FParam;
  std::vector<std::uint8_t> FMessage;
  int FSocketV4 = -1;
  int FSocketV6 = -1;
  std::atomic<std::uint16_t> FPortLieV4{0}, FPortLieV6{0};
  TReacteurTcp* FReacteur = nullptr;
  std::vector<std::shared_ptr<TInscription>> FInscriptions;
  std::vector<std::string> FGroupesNonJoints;
  // Keyed by the sender's address bytes, and by its network's.
  TSeauxRecents FSeauxEmetteurs{EMETTEURS_SIGNALEMENT_MAX};
  TSeauxRecents FSeauxReseaux{RESEAUX_SIGNALEMENT_MAX};
  TSeauJetons FSeauTotal;
};
