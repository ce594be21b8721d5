// The system side of a TCP connection. Connecting and resolving go through Asio; once
// connected (or accepted) the descriptor leaves Asio for the loop's TCP reactor: one
// epoll set per loop, level-triggered, whose own readiness is the only wait Asio keeps.
// So a read costs no re-arming call, and the frames that a batch of readiness leaves
// for one connection go out in one send at the end of the batch.
// Include only from units that drive sockets: it brings Asio in.
#pragma once

#include <asio.hpp>

#include <memory>

#include "framework/transport/ConnexionTcp.h"

class TReacteurTcp;

class TSocketTcp
{
public:
  TSocketTcp(asio::io_context& AContexte, TConnexionTcp& AConnexion);
  ~TSocketTcp();

  // An accepted socket becomes a connection reporting to AObservateur.
  static std::shared_ptr<TConnexionTcp> Adopter(asio::ip::tcp::socket&& ASocket, IObservateurConnexionTcp& AObservateur);

private:
  friend class TConnexionTcp;
  friend class TReacteurTcp;
  // The descriptor leaves Asio for the reactor.
  void Confier();
  void Interet(bool ALecture, bool AEcriture);
  void Erreur(TErrorEvent AEvenement, std::int32_t ACode);

  TConnexionTcp& FConnexion;
  asio::io_context& FContexte;
  asio::ip::tcp::socket FSocketAsio;  // until connected
  asio::ip::tcp::resolver FResolveur;
  std::shared_ptr<TReacteurTcp> FReacteur;
  int FDescripteur = -1;
  std::uint64_t FInscription = 0;
  bool FOuvert = false;
  bool FConnecte = false;
  bool FLecture = false;
  bool FEcriture = false;
  bool FEnvoiPlanifie = false;
};
