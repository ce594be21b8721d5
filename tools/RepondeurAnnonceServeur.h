// A server's answer to the console's presence requests, spoken from the wire: every UDP
// datagram that reaches its port is answered to its sender with the announce datagram
// holding the server's host record. It keeps the requests it received, so that a test
// reads what the console sent. Its own thread; every accessor may be called from
// another thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/transport/EnvoiHost.h"

class TRepondeurAnnonceServeur
{
public:
  TRepondeurAnnonceServeur();
  ~TRepondeurAnnonceServeur();
  TRepondeurAnnonceServeur(const TRepondeurAnnonceServeur&) = delete;
  TRepondeurAnnonceServeur& operator=(const TRepondeurAnnonceServeur&) = delete;

  // Listens on AAdresse (IPv4; port 0: the system's choice); false when it cannot.
  bool Demarrer(const std::string& AAdresse = "127.0.0.1", std::uint16_t APort = 0);
  void Arreter();
  std::uint16_t Port() const { return FPort; }

  // The record the next answers carry.
  void DefinirHost(const TEnvoiHostServeur& AHost);
  // Answers nothing while off (a server that went silent).
  void DefinirActif(bool AActif) { FActif = AActif; }
  // Raw bytes sent in place of the announce (a damaged or foreign answer); empty: the
  // announce.
  void DefinirReponseBrute(std::vector<std::uint8_t> AOctets);

  std::vector<std::vector<std::uint8_t>> Demandes() const;
  std::size_t NombreDemandes() const;

private:
  void Boucle();

  int FSocket = -1;
  int FReveil[2] = {-1, -1};
  std::uint16_t FPort = 0;
  std::atomic<bool> FActif{true};
  mutable std::mutex FVerrou;
  std::vector<std::uint8_t> FReponse;
  std::vector<std::uint8_t> FReponseBrute;
  std::vector<std::vector<std::uint8_t>> FDemandes;
  std::thread FThread;
};

// The host record of a main server as the simulator announces it.
TEnvoiHostServeur HostServeurPrincipalSimule(TypeProduitKovalin AProduit, const TypeVersion& AVersion,
                                             const std::string& AHote, std::uint16_t APortTCP,
                                             const std::string& ANomBase);
