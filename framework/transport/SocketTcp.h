// The non-blocking TCP socket the endpoints drive on the main loop: it reports
// connect, readable, writable, close and errors to its observer, and never reads
// or writes by itself (the endpoints read and write on its descriptor).
// Include only from units that drive sockets: it brings Asio in.
#pragma once

#include <asio.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "framework/transport/EvenementsClientServeurTcp.h"

class TSocketTcp;

class ISocketTcpObservateur
{
public:
  virtual ~ISocketTcpObservateur() = default;
  virtual void SocketConnecte(TSocketTcp& ASocket) = 0;
  // False: stop the readable notifications (the bytes stay in the socket).
  virtual bool SocketLisible(TSocketTcp& ASocket) = 0;
  virtual void SocketInscriptible(TSocketTcp& ASocket) = 0;
  // The socket is closed (by the peer, after an error, or by Fermer(true)).
  virtual void SocketFerme(TSocketTcp& ASocket) = 0;
  // ACode may be cleared by the observer; the socket then closes regardless.
  virtual void SocketErreur(TSocketTcp& ASocket, TErrorEvent AEvenement, std::int32_t& ACode) = 0;
};

class TSocketTcp : public std::enable_shared_from_this<TSocketTcp>
{
public:
  TSocketTcp(asio::io_context& AContexte, ISocketTcpObservateur& AObservateur);
  TSocketTcp(asio::ip::tcp::socket&& ASocket, ISocketTcpObservateur& AObservateur);
  ~TSocketTcp();

  // Resolves (without blocking the loop) and connects; reports SocketConnecte or an error.
  void Connecter(const std::string& AHote, bool AEstAdresse, std::uint16_t APort);
  // Starts the readable notifications (level-triggered: re-armed after each report).
  void DemarrerLecture();
  // Reports SocketInscriptible once, when the socket can take more bytes.
  void DemanderEcriture();
  // Closes; SocketFerme follows when ANotifier and the socket was open.
  void Fermer(bool ANotifier);

  bool Ouvert() const { return FOuvert; }
  bool Connecte() const { return FConnecte; }
  int Descripteur() { return FSocket.native_handle(); }
  asio::ip::tcp::socket& Socket() { return FSocket; }

  std::string AdresseLocale() const { return FAdresseLocale; }
  std::uint16_t PortLocal() const { return FPortLocal; }
  std::string AdresseDistante() const { return FAdresseDistante; }
  std::uint16_t PortDistant() const { return FPortDistant; }
  TAdresseSocketIPv4 AdresseSocketDistante() const { return FAdresseSocketDistante; }

private:
  void NoterAdresses();
  void ArmerLecture();
  void Erreur(TErrorEvent AEvenement, std::int32_t ACode);

  asio::ip::tcp::socket FSocket;
  asio::ip::tcp::resolver FResolveur;
  ISocketTcpObservateur& FObservateur;
  bool FOuvert = false;
  bool FConnecte = false;
  bool FLectureArmee = false;
  bool FEcritureArmee = false;
  std::string FAdresseLocale, FAdresseDistante;
  std::uint16_t FPortLocal = 0, FPortDistant = 0;
  TAdresseSocketIPv4 FAdresseSocketDistante;
};
