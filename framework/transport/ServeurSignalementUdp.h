// The relay's UDP announce: on its own thread, which runs a loop of its own with the
// sockets on its reactor, IPv4 and IPv6 datagram sockets on one port, joined to the multicast groups, answer every datagram they receive with the
// fixed announce datagram (MessageSignalement.h). What a request holds is never read.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/KVThread.h"
#include "framework/core/ResourceStrings.h"

namespace pugi
{
class xml_node;
}
class IBoucleEvenements;
class TSequenceurSignalementUdp;

KV_RESOURCESTRING(ServeurSignalementUdp_RS_ParamSignalementUdpIncoherents,
                  "Les paramètres de signalement sur le réseau sont incorrects")

inline constexpr std::uint16_t PORT_SIGNALEMENT_UDP_DEFAUT = 55100;

class TParamSignalementUdp
{
public:
  TParamSignalementUdp() = default;
  // Both protocols on unless APortUdp is 0; the groups 239.192.0.48 and ff88::30.
  static TParamSignalementUdp CreateStd(std::uint16_t APortUdp);

  bool EcouterIpV4 = false;
  bool JoindreGroupeMulticastV4 = false;
  bool EcouterIpV6 = false;
  sockaddr_storage AdresseGroupeMulticastV4{};
  sockaddr_storage AdresseGroupeMulticastV6{};
  std::uint16_t PortUdp = 0;

  bool AuMoinsUnProtocoleActif() const { return EcouterIpV4 || EcouterIpV6; }
  bool ParamCoherents() const;
  void SerialiserDansXml(pugi::xml_node ANoeud) const;
  // Missing elements leave their field unchanged; raises on a bad Boolean or address.
  void DeserialiserDepuisXml(pugi::xml_node ANoeud);
};

class TThreadSignalementUdp : public TKVThread
{
  KV_CLASSE(TThreadSignalementUdp, TKVThread)
  TThreadSignalementUdp(const TParamSignalementUdp* AParam, std::vector<std::uint8_t> AMessageSignalement);
  ~TThreadSignalementUdp() override;
  // Stops the thread's loop; callable from any thread, before the loop runs too.
  void DemanderArret();
  TSequenceurSignalementUdp& Sequenceur() { return *FSequenceur; }

protected:
  void Execute() override;

private:
  // Made with the thread, so that a stop asked before the loop runs is kept.
  std::unique_ptr<IBoucleEvenements> FBoucle;
  std::unique_ptr<TSequenceurSignalementUdp> FSequenceur;
};

class TServeurSignalementUdp
{
public:
  // AParam must outlive Desactiver; raises unless a protocol is on, the groups'
  // families match and the message is not empty.
  TServeurSignalementUdp(const TParamSignalementUdp* AParam, std::vector<std::uint8_t> AMessageSignalement);
  ~TServeurSignalementUdp();
  TServeurSignalementUdp(const TServeurSignalementUdp&) = delete;
  TServeurSignalementUdp& operator=(const TServeurSignalementUdp&) = delete;

  // Starts the thread and waits for its sockets; raises its initialisation failure.
  void Activer();
  // Stops the thread and waits for its end; raises the failure that ended it.
  void Desactiver();
  // The ports actually bound (tests ask for port 0); 0 for a family not listened on.
  std::uint16_t PortLieV4() const;
  std::uint16_t PortLieV6() const;
  // After Activer: one message per multicast group that could not be joined.
  std::vector<std::string> GroupesNonJoints() const;

private:
  std::unique_ptr<TThreadSignalementUdp> FThread;
  bool FActif = false;
};
