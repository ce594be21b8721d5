// The relay's fixed configuration (default ports, accepted products, client kind): the
// program's constant, never read from a file, handed by the program to the application
// object and by the application to the transport.
#pragma once

#include <cstdint>

#include "framework/core/ProduitKovalin.h"

struct TypeConfigZororo
{
  // The main server's port when the link's settings give none.
  std::uint16_t PortTcpServeur;
  // Where the relay answers discovery datagrams by default.
  std::uint16_t PortUdpZororo;
  // Where the relay listens for client programs by default.
  std::uint16_t PortTcpZororo;
  // The products whose client programs the relay's server accepts.
  TypeProduitsKovalin ProduitsCompatibles;
  // The kind of client the relay is to the peers it calls.
  std::uint32_t TypeClientServiceInvocable;
};

// The relay program's own: the main product's client programs and the relay's own kind.
inline const TypeConfigZororo CONFIG_ZORORO_PONTERAL{49300, 55100, 49400, TypeProduitsKovalin{PKV_MIRELTO, PKV_ORB}, 8};
