// One blocking TCP connection of a simulated peer: sends whole frames and reads
// decoded orders with a deadline. Used by the main-server and client-program
// simulators; loopback only in tests.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/transport/BufferDynamique.h"
#include "framework/transport/TrameTCP.h"

class TLiaisonSimulee
{
public:
  explicit TLiaisonSimulee(int ADescripteur = -1) : FSocket(ADescripteur) {}
  ~TLiaisonSimulee() { Fermer(); }
  TLiaisonSimulee(const TLiaisonSimulee&) = delete;
  TLiaisonSimulee& operator=(const TLiaisonSimulee&) = delete;

  // Connects to AAdresse:APort (IPv4 or IPv6 text), from ASource when given (a local
  // address of the same family, such as 127.0.0.2); false on failure.
  bool Connecter(const std::string& AAdresse, std::uint16_t APort, const std::string& ASource = {});
  bool Ouverte() const { return FSocket >= 0; }
  void Fermer();
  int Descripteur() const { return FSocket; }

  bool Envoyer(std::span<const std::uint8_t> ATrame);
  bool EnvoyerOrdre(std::int32_t AIdent, std::uint32_t AOrdre, std::span<const std::uint8_t> AParametres = {});
  // AAutorisations: the envelope's; the frame carries them with the network-order bit set.
  bool EnvoyerOrdreReseau(std::int32_t AIdent, std::int32_t AAutorisations, std::span<const std::uint8_t> APayload);
  // The next order, waiting at most ADelaiMs; nothing on time-out; the connection
  // closes (Ouverte false) when the peer closes it or sends a malformed frame.
  std::optional<TOrdreRecu> Lire(int ADelaiMs);

private:
  int FSocket;
  TBufferDynamique FReception;
};

// Listening socket on an address (port 0: the system's choice, read back).
int EcouterTcp(const std::string& AAdresse, std::uint16_t& APort);

// A port free on every address at the time of the call (SOCK_STREAM or SOCK_DGRAM), kept
// from the other test programs (tools/PortLibre.h).
std::uint16_t PortLibre(int AType);
