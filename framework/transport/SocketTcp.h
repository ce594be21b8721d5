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

  // An accepted socket becomes a connection on AReacteur reporting to AObservateur.
  static std::shared_ptr<TConnexionTcp> Adopter(asio::ip::tcp::socket&& ASocket, TReacteurTcp& AReacteur,
                                                IObservateurConnexionTcp& AObservateur);

private:
  friend class TConnexionTcp;
  asio::ip::tcp::socket FSocketAsio;  // until connected
  asio::ip::tcp::resolver FResolveur;
};
