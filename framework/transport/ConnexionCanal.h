// One administration channel on the loop's reactor: a connected descriptor (a local
// socket or TCP), its reads and its writes. On a stream channel that frames its messages
// (0xA0 "Kovalin" + length, see EncapsulerMessage) it takes whole messages out of what
// arrives and frames what it sends; a SOCK_SEQPACKET channel reads one message per read.
// What it holds before its peer has logged in counts against bounds its endpoint shares
// with its other channels. Writes leave at the end of the reactor's batch, the rest when
// room comes back. Shared ownership: the owner keeps it, the reactor holds it weakly.
// Loop thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "framework/transport/I_SequenceurCommunication.h"
#include "platform/core/ReacteurTcp.h"

class TConnexionCanal;

// The bounds an endpoint puts on its channels not yet authenticated, and what they hold
// together. One per endpoint, outliving its channels.
struct TBornesCanaux
{
  // The longest message such a channel may announce.
  std::uint64_t TailleMaxMessage = UINT64_MAX;
  // The bytes such channels may hold together, and what they hold.
  std::uint64_t OctetsMax = UINT64_MAX;
  std::uint64_t Retenus = 0;
  // When the heap was last given back to the system (steady clock, ms).
  std::int64_t DerniereMemoireRendue = 0;
  // Seconds from the open to the first whole message and from a message's first byte
  // to its last (0: none), counted in the endpoint's ticks of one second.
  std::int32_t DelaiPremierMessageS = 0;
  std::int32_t DelaiMessageS = 0;
  std::int64_t Tic = 0;
  // Counts the opens and whole messages of the channels: the lowest mark is the longest idle.
  std::uint64_t Activites = 0;
};

// What a channel reports to its owner. After CanalErreur the channel closes, and
// CanalFerme follows; after CanalFerme nothing more comes.
class IObservateurConnexionCanal
{
public:
  // An outgoing channel finished connecting (AErreur 0) or failed (then it is closed,
  // without CanalFerme).
  virtual void CanalConnecte(TConnexionCanal& ACanal, int AErreur) = 0;
  // One whole message; the owner may take its bytes. On an unframed stream, what the
  // owner leaves in AMessage stays held for the next read.
  virtual void CanalMessage(TConnexionCanal& ACanal, std::vector<std::uint8_t>& AMessage) = 0;
  // The message sent with a non-zero exchange id has left whole.
  virtual void CanalEnvoye(TConnexionCanal& ACanal, std::int32_t AIdEchange) = 0;
  virtual void CanalErreur(TConnexionCanal& ACanal, const std::string& AErreur) = 0;
  // The descriptor is off the reactor; the owner closes it (through its endpoint).
  virtual void CanalFerme(TConnexionCanal& ACanal) = 0;

protected:
  ~IObservateurConnexionCanal() = default;
};

class TConnexionCanal : public std::enable_shared_from_this<TConnexionCanal>, public IAbonneReacteurTcp
{
public:
  enum class TMode : std::uint8_t { Flux, FluxEncapsule, Messages };

  // ADescripteur is made non-blocking and registered; AConnexionEnCours: a TCP connect
  // not finished yet (write readiness finishes it). ABornes: null when the endpoint sets
  // none; they must outlive the channel.
  static std::shared_ptr<TConnexionCanal> Creer(TReacteurTcp& AReacteur, IObservateurConnexionCanal& AObservateur,
                                                int ADescripteur, TMode AMode, TBornesCanaux* ABornes,
                                                bool AConnexionEnCours = false);
  TConnexionCanal(TReacteurTcp& AReacteur, IObservateurConnexionCanal& AObservateur, int ADescripteur, TMode AMode,
                  TBornesCanaux* ABornes);
  ~TConnexionCanal();
  TConnexionCanal(const TConnexionCanal&) = delete;
  TConnexionCanal& operator=(const TConnexionCanal&) = delete;

  // Starts the reads.
  void DemarrerLecture();
  // Queues a message (framed here when the mode asks); it leaves at the end of the batch.
  void Envoyer(std::vector<std::uint8_t> ADonnees, std::int32_t AIdEchange);
  // Takes the descriptor off the reactor and reports CanalFerme. Not forced, a channel
  // with a message still to write stays open (false).
  bool Fermer(bool AForcer);
  // The peer logged in (or out): its messages are bounded by the framing only (or again
  // by the endpoint's bounds).
  void Authentifier(bool AAuthentifie);

  TypeCanal Canal() const { return FCanal; }
  bool Ouvert() const { return FOuvert; }
  bool Authentifie() const { return FAuthentifie; }
  // Before a login: the tick by which a whole message must have come (0: none), and the
  // mark of its last whole message (or of its open) among the endpoint's channels.
  std::int64_t EcheanceTic() const { return FEcheanceTic; }
  std::uint64_t Activite() const { return FActivite; }
  // A whole message came before its login: its peer speaks the channel's framing.
  bool MessageRecu() const { return FMessageRecu; }
  // The source its owner counts it under (empty: none).
  const std::string& Source() const { return FSource; }
  void SetSource(std::string ASource) { FSource = std::move(ASource); }
  bool Connecte() const { return FConnecte; }
  bool EcritureEnCours() const { return !FEnvoi.empty(); }
  std::size_t Retenus() const { return FRecues.size(); }

  // The bytes a stream channel reads at most per readiness, so that one sender yields the loop.
  static constexpr std::size_t LECTURE_MAX_PAR_EVENEMENT = 1048576;

private:
  struct TMessageSortant
  {
    std::vector<std::uint8_t> Octets;
    std::int32_t IdEchange;
  };

  void Pret(std::uint32_t AEvenements) noexcept override;
  void FinDeLot() noexcept override;
  void Interet(bool ALecture, bool AEcriture);
  void FinirConnexion();
  void FermerSurException() noexcept;
  void LireMessage();
  void LireFlux();
  // AVideAvant: nothing was held before this read (a message begins with it).
  void TraiterFlux(bool AVideAvant);
  void Ecrire();
  void Echec(const std::string& AErreur);
  // What this channel holds counts in its endpoint's total while it is not authenticated;
  // false past the total's bound.
  bool Compter();

  TReacteurTcp& FReacteur;
  std::weak_ptr<void> FPresenceReacteur;
  IObservateurConnexionCanal& FObservateur;
  int FDescripteur;
  TypeCanal FCanal;
  TMode FMode;
  TBornesCanaux* FBornes;
  std::uint64_t FInscription = 0;
  bool FOuvert = true;
  bool FConnecte = true;
  bool FLecture = false;
  bool FEcriture = false;
  bool FEnvoiPlanifie = false;
  bool FAuthentifie = false;
  std::size_t FCompte = 0;
  bool FMessageRecu = false;
  std::int64_t FEcheanceTic = 0;
  std::uint64_t FActivite = 0;
  std::string FSource;
  std::vector<std::uint8_t> FRecues;
  std::deque<TMessageSortant> FEnvoi;
  std::size_t FDejaEcrits = 0;
};
