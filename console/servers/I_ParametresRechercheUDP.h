// The persisted parameters of the search for servers on the local network: the servers'
// UDP port and the IPv4 multicast group the request goes to.
#pragma once

#include <sys/socket.h>

#include <cstdint>

#include "framework/core/Interfaces.h"

struct TypeParametresRechercheUDP
{
  std::uint16_t PortUDPServeur = 0;
  // An IPv4 address, port part 0; all zero: no group.
  sockaddr_storage AdresseGroupeMulticastV4{};
};

class IParametresRechercheUDP : public virtual IInterface
{
public:
  KV_INTERFACE("{51342C3F-467A-4CB2-8A75-69018AF6CE6D}")
  // Each setter saves the section when the value changes.
  virtual void SetPortUDPServeur(std::uint16_t APort) = 0;
  virtual void SetAdresseGroupeMulticastV4(const sockaddr_storage& AAdresse) = 0;
  virtual TypeParametresRechercheUDP GetParametres() = 0;
  virtual TypeParametresRechercheUDP GetParametresParDefaut() = 0;
};
