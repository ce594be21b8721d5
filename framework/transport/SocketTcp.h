// The Asio side of a TCP connection: resolving and connecting, and adopting an accepted
// socket. Once connected (or accepted) the descriptor leaves Asio for the loop's TCP
// reactor, and the connection reads and writes it itself.
// Include only from units that drive sockets: it brings Asio in.
#pragma once

#include <asio.hpp>

#include <memory>

#include "framework/transport/ConnexionTcp.h"

class TSocketTcp
{
public:
  explicit TSocketTcp(asio::io_context& AContexte) : FSocketAsio(AContexte), FResolveur(AContexte) {}
  ~TSocketTcp()
  {
    asio::error_code ec;
    FResolveur.cancel();
    FSocketAsio.close(ec);
  }

  // A descriptor accepted non-blocking becomes a connection on AReacteur reporting to
  // AObservateur, with the peer's address the accept gave; it never enters Asio's own
  // reactor. The descriptor is the connection's from the call, closed with it if it fails.
  // Not AInscrire: the connection is made for another loop, whose thread registers it.
  static std::shared_ptr<TConnexionTcp> Adopter(int ADescripteur, const asio::ip::tcp::endpoint& ADistant,
                                                TReacteurTcp& AReacteur, IObservateurConnexionTcp& AObservateur,
                                                bool AInscrire = true);

private:
  friend class TConnexionTcp;
  asio::ip::tcp::socket FSocketAsio;  // until connected
  asio::ip::tcp::resolver FResolveur;
};
