// One TCP connection of an endpoint: its socket, its receive queue and its send queue,
// and the identifier of the program it serves. Shared ownership: the endpoint keeps it,
// and every pending socket operation holds it weakly, so a connection closed inside one
// of its own notifications lives until that notification returns.
// Main thread only; this header does not bring Asio in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/transport/BufferDynamique.h"
#include "framework/transport/EvenementsClientServeurTcp.h"
#include "framework/transport/TrameTCP.h"

class IBoucleEvenements;
class TConnexionTcp;
class TReacteurTcp;
class TSocketTcp;

// What a connection reports to the endpoint that owns it.
class IObservateurConnexionTcp
{
public:
  virtual ~IObservateurConnexionTcp() = default;
  virtual void ConnexionEtablie(TConnexionTcp& AConnexion) = 0;
  // Bytes wait: read them until the socket would block. False stops the readable
  // notifications (the bytes stay in the socket).
  virtual bool ConnexionLisible(TConnexionTcp& AConnexion) = 0;
  virtual void ConnexionInscriptible(TConnexionTcp& AConnexion) = 0;
  // The connection is closed (by the peer, after an error, or by Fermer(true)).
  virtual void ConnexionFermee(TConnexionTcp& AConnexion) = 0;
  // ACode may be cleared by the observer; the connection closes regardless.
  virtual void ConnexionErreur(TConnexionTcp& AConnexion, TErrorEvent AEvenement, std::int32_t& ACode) = 0;
};

// How a read ended: the socket would block, or the peer closed, or it failed.
enum class TResultatLecture : std::uint8_t { Attente, Fermee, Erreur };

class TConnexionTcp : public std::enable_shared_from_this<TConnexionTcp>
{
public:
  // An outgoing connection, not yet connected; nullptr when the loop is not an Asio loop.
  static std::shared_ptr<TConnexionTcp> Creer(IBoucleEvenements& ABoucle, IObservateurConnexionTcp& AObservateur);
  // Builds the socket part; only the factories above and in SocketTcp.h call it.
  explicit TConnexionTcp(IObservateurConnexionTcp& AObservateur);
  ~TConnexionTcp();
  TConnexionTcp(const TConnexionTcp&) = delete;
  TConnexionTcp& operator=(const TConnexionTcp&) = delete;

  // Resolves (without blocking the loop) and connects; reports ConnexionEtablie or an error.
  void Connecter(const std::string& AHote, bool AEstAdresse, std::uint16_t APort);
  // Starts the readable notifications.
  void DemarrerLecture();
  // Reports ConnexionInscriptible once, when the socket can take more bytes.
  void DemanderEcriture();
  // Closes; ConnexionFermee follows when ANotifier and the connection was open.
  void Fermer(bool ANotifier);

  // Reads what the socket holds into the receive queue; ADonnees tells whether bytes
  // came (they may come before a close).
  TResultatLecture Lire(bool& ADonnees, std::int32_t& ACodeErreur);
  // Queues ATrame behind the bytes already queued; they leave together at the end of
  // the current batch of notifications, in order. A failed send reports an error and
  // closes the connection. Dropped when the connection is not connected.
  void Envoyer(TBytes&& ATrame);
  // Sends what the queue holds and the socket takes; the rest waits for room.
  void EnvoyerFile();

  bool Ouvert() const;
  bool Connecte() const;
  int Descripteur() const;
  const std::string& AdresseLocale() const { return FAdresseLocale; }
  std::uint16_t PortLocal() const { return FPortLocal; }
  const std::string& AdresseDistante() const { return FAdresseDistante; }
  std::uint16_t PortDistant() const { return FPortDistant; }
  const TAdresseSocketIPv4& AdresseSocketDistante() const { return FAdresseSocketDistante; }

  TBufferDynamique& FileReception() { return FReception; }
  TBufferDynamique& FileEnvoi() { return FEnvoi; }

  // The program this connection serves, and its row in the endpoint's table (0: none).
  std::int32_t Ident() const { return FIdent; }
  std::uint32_t NumeroLigne() const { return FNumeroLigne; }
  void SetLigne(std::int32_t AIdent, std::uint32_t ANumero)
  {
    FIdent = AIdent;
    FNumeroLigne = ANumero;
  }

private:
  friend class TSocketTcp;
  friend class TReacteurTcp;
  void NoterAdresses();
  // The reactor's readiness report (epoll events), and its end of a batch.
  void Pret(std::uint32_t AEvenements);
  void EnvoiPlanifie();

  IObservateurConnexionTcp& FObservateur;
  std::unique_ptr<TSocketTcp> FSocket;
  TBufferDynamique FReception;
  TBufferDynamique FEnvoi;
  std::int32_t FIdent = 0;
  std::uint32_t FNumeroLigne = 0;
  std::string FAdresseLocale, FAdresseDistante;
  std::uint16_t FPortLocal = 0, FPortDistant = 0;
  TAdresseSocketIPv4 FAdresseSocketDistante;
};
