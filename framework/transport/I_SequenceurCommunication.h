// The two sides of an endpoint's channels on the loop's reactor: the endpoint that gives
// the channels (local sockets, a listening TCP socket) and the subscriber that hears
// everything they do.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/Interfaces.h"

// A channel is a descriptor number; all bits set means none.
using TypeCanal = std::uint64_t;
inline constexpr TypeCanal CanalAucun = ~TypeCanal(0);

class IAbonneSequenceurCommunication : public virtual IInterface
{
public:
  KV_INTERFACE("{0BB182BD-AF95-47E5-8BDC-2413E9C9DD7E}")
  virtual void TraiterFinInitialisation() = 0;
  // ANomCanal: the endpoint's JSON description of the channel.
  virtual void TraiterOuvertureCanal(TypeCanal ACanal, const std::string& ANomCanal) = 0;
  virtual void TraiterFermetureCanal(TypeCanal ACanal) = 0;
  // One message; bytes left in ADonnees stay held for the next read (unframed streams).
  virtual void TraiterReceptionDonnees(TypeCanal ACanal, std::vector<std::uint8_t>& ADonnees) = 0;
  virtual void TraiterEnvoiDonnees(TypeCanal ACanal, std::int32_t AIdEchange) = 0;
  virtual void TraiterDiffusionParametre(TypeCanal ACanal, IInterface* AParametre) = 0;
  virtual void TraiterTrace(const std::string& ATrace) = 0;
  // ACanal is CanalAucun for an error of no channel.
  virtual void TraiterErreur(TypeCanal ACanal, const std::string& AErreur) = 0;
};

// Results are errno codes, 0 = success. Called on the loop's thread only.
class IPointDAttacheCanauxCommunication : public virtual IInterface
{
public:
  KV_INTERFACE("{6633BA11-4591-4C5F-B57F-59551E666192}")
  virtual bool Verrouille() = 0;
  virtual void DefinirVerrouille(bool AValeur) = 0;
  virtual std::uint32_t Finaliser() = 0;
  // An open completed: finish it, describe the channel, say whether it is accepted.
  virtual bool ValiderOuvertureCanal(TypeCanal ACanal, std::string& ANomCanal) = 0;
  virtual std::uint32_t FermerCanal(TypeCanal ACanal) = 0;
  virtual bool EstEnModeMessage() = 0;

  // Starts the endpoint on the loop's reactor. A server listens and gives its non-blocking
  // listening descriptor in AEcoute; a client gives -1.
  virtual std::uint32_t InitialiserSurReacteur(int& AEcoute) = 0;
  // A server accepts one waiting client (none waiting: CanalAucun and 0). A client opens
  // its one channel of the initialisation, connected, or still connecting (AEnCours);
  // later calls open nothing.
  virtual std::uint32_t OuvrirCanalSurReacteur(TypeCanal& ACanal, bool& AEnCours) = 0;
  // Where it listens or connects (a local socket's path), for the message of a failure.
  virtual std::string Emplacement() { return {}; }
};

// A serving endpoint's accept on the reactor: one waiting client taken from the listening
// descriptor AEcoute, non-blocking (none waiting, or one gone before its accept: CanalAucun and 0).
std::uint32_t AccepterCanal(int AEcoute, TypeCanal& ACanal);

// The administration listener's own share of the descriptor limit: it holds at most that
// many consoles, and the client programs' port never counts on those descriptors, so that
// neither can take the last ones the other needs to accept.
inline constexpr std::int32_t DESCRIPTEURS_ADMINISTRATION = 64;

// The bounds on the channels of an endpoint whose peers have not logged in (0: none).
struct TLimitesCanaux
{
  // The longest message such a channel may announce, and the bytes they hold together.
  std::uint64_t TailleMaxMessage = UINT64_MAX;
  std::uint64_t OctetsMax = UINT64_MAX;
  // Channels open at once (logged in or not), and from one address; at the first cap
  // the silent channel (no whole message yet) open the longest gives its place to the
  // newcomer, and without one the newcomer is refused.
  std::int32_t CanauxMax = 0;
  std::int32_t CanauxMaxParAdresse = 0;
  // Seconds from the open to the first whole message, and from a message's first byte
  // to its last, before a login.
  std::int32_t DelaiPremierMessageS = 0;
  std::int32_t DelaiMessageS = 0;
};

// An endpoint whose channels are bounded until their peer has logged in (a listener open
// to the network). Their owner reads the bounds once, when it is created.
class ILimitesCanauxAvantAuthentification : public virtual IInterface
{
public:
  KV_INTERFACE("{5AE5FAA0-CB5F-4B81-9A1F-8D55024F8BFC}")
  virtual TLimitesCanaux LimitesAvantAuthentification() = 0;
};
