// The Asio side of a TCP connection: readiness waits on a non-blocking socket of the
// main loop. The connection reads and writes the descriptor itself. Include only from
// units that drive sockets: it brings Asio in.
#pragma once

#include <asio.hpp>

#include <memory>

#include "framework/transport/ConnexionTcp.h"

class TSocketTcp
{
public:
  TSocketTcp(asio::io_context& AContexte, TConnexionTcp& AConnexion);
  TSocketTcp(asio::ip::tcp::socket&& ASocket, TConnexionTcp& AConnexion);
  ~TSocketTcp();

  // An accepted socket becomes a connection reporting to AObservateur.
  static std::shared_ptr<TConnexionTcp> Adopter(asio::ip::tcp::socket&& ASocket, IObservateurConnexionTcp& AObservateur);

private:
  friend class TConnexionTcp;
  void ArmerLecture();
  void Erreur(TErrorEvent AEvenement, std::int32_t ACode);

  TConnexionTcp& FConnexion;
  asio::ip::tcp::socket FSocket;
  asio::ip::tcp::resolver FResolveur;
  bool FOuvert = false;
  bool FConnecte = false;
  bool FLectureArmee = false;
  bool FEcritureArmee = false;
};
