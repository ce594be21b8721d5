// Many idle client programs on one thread, for load runs: each connects, takes its
// identifiers, sends its host record (and, when asked, answers the relay's declaration
// with that of its own endpoint, as a client program's peer stack does), then stays
// silent but for a heartbeat a minute as a real client program does; what the peer sends afterwards (server host record,
// heartbeats) is read and dropped. Non-blocking sockets under epoll, a bounded
// number of handshakes at a time; the thread sleeps until a socket, the next heartbeat or
// Fermer wakes it. Loopback only.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// The host record every load client program sends.
std::vector<std::uint8_t> HostClientCharge();

class TClientsInactifs
{
public:
  TClientsInactifs();
  ~TClientsInactifs();
  TClientsInactifs(const TClientsInactifs&) = delete;
  TClientsInactifs& operator=(const TClientsInactifs&) = delete;

  // Starts opening ANombre connections to 127.0.0.1:APort; false when the thread's
  // epoll cannot be made. With ADeclarer each one declares an endpoint of its own.
  bool Ouvrir(std::uint16_t APort, int ANombre, bool ADeclarer = false);
  // Closes every connection and ends the thread.
  void Fermer();
  // Called on the clients' thread after a batch of events that moved a count below (a
  // waiter's wake-up). Set before Ouvrir.
  std::function<void()> SurChangement;

  int Identifies() const { return FIdentifies; }    // direct identifier received, host record sent
  int HostsServeur() const { return FHostsServeur; } // a server host record came back (connections)
  int Heartbeats() const { return FHeartbeats; }     // heartbeats received from the peer
  int Perdus() const { return FPerdus; }             // refused, closed by the peer, or failed
  int Declares() const { return FDeclares; }         // endpoint declared (ADeclarer)

private:
  static constexpr std::size_t CONNEXIONS_PAR_SOURCE = 1000;
  struct TConnexion;
  void Boucle();
  bool Lancer(std::size_t AIndice);
  void Lire(TConnexion& AConnexion);
  void Perdre(TConnexion& AConnexion);

  std::uint16_t FPort = 0;
  bool FDeclarer = false;
  int FEpoll = -1;
  int FReveil = -1;  // eventfd: Fermer wakes the thread
  std::vector<std::unique_ptr<TConnexion>> FConnexions;
  std::thread FThread;
  int FEnCours = 0;  // connecting or waiting for identifiers; the thread's own
  std::atomic<bool> FArret{false};
  std::atomic<int> FIdentifies{0}, FHostsServeur{0}, FHeartbeats{0}, FPerdus{0}, FDeclares{0};
};
