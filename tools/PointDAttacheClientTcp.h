// The calling side of a TCP channel for the test peers (the test console, the peers' tests):
// one channel per initialisation, like the local-socket client.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

#include "framework/transport/I_SequenceurCommunication.h"
#include "framework/transport/PortTerminaison.h"

// Makes one outgoing IPv4 TCP connection and hands the connected socket to a communication port.
// Initialiser remembers the port and re-arms the object; the next OuvrirCanal connects, attaches
// the socket and gives its descriptor back as the channel; FermerCanal detaches and closes it. The
// port is held by plain pointer, so it must outlive the last FermerCanal. Failures come back as
// errno values, with 0 for success.
class TPointDAttacheClientTcp : public TInterfacedObject, public virtual IPointDAttacheCanauxCommunication
{
public:
  KV_INTERFACES(IPointDAttacheCanauxCommunication)
  using Heritee = TInterfacedObject;
  TPointDAttacheClientTcp(std::string AAdresse, std::uint16_t APort) : FAdresse(std::move(AAdresse)), FPort(APort) {}
  bool Verrouille() override { return FVerrouille; }
  void DefinirVerrouille(bool AValeur) override { FVerrouille = AValeur; }
  std::uint32_t Initialiser(TPortTerminaison& APortTerminaison) override
  {
    FPortTerminaison = &APortTerminaison;
    FOuvert = false;
    return 0;
  }
  std::uint32_t Finaliser() override { return 0; }
  std::uint32_t OuvrirCanal(TPortTerminaison& APortTerminaison, const void*, TypeCanal& ACanal) override
  {
    // The flag is set before the attempt, so a failed connection also uses up this initialisation:
    // later calls return 0 and leave ACanal untouched.
    if (std::exchange(FOuvert, true)) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(FPort);
    // Only a numeric IPv4 address is accepted; a host name gives EINVAL.
    if (::inet_pton(AF_INET, FAdresse.c_str(), &a.sin_addr) != 1) return EINVAL;
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return static_cast<std::uint32_t>(errno);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
    {
      // Saved first, since close may overwrite errno.
      const int e = errno;
      ::close(s);
      return static_cast<std::uint32_t>(e);
    }
    ACanal = static_cast<TypeCanal>(s);
    APortTerminaison.Attacher(s);
    return 0;
  }
  bool ValiderOuvertureCanal(TypeCanal, std::string& ANomCanal) override
  {
    ANomCanal = "{\"type\":\"tcp-client\"}";
    return true;
  }
  std::uint32_t FermerCanal(TypeCanal ACanal) override
  {
    if (ACanal == CanalAucun) return 0;
    // Detached while the descriptor is still open: once closed, its number can be given to another
    // file or socket.
    if (FPortTerminaison) FPortTerminaison->Detacher(static_cast<int>(ACanal));
    return ::close(static_cast<int>(ACanal)) == 0 ? 0 : static_cast<std::uint32_t>(errno);
  }
  bool EstEnModeMessage() override { return false; }
  void AnnulerOuvertures() override {}

private:
  bool FVerrouille = false, FOuvert = false;
  std::string FAdresse;
  std::uint16_t FPort;
  TPortTerminaison* FPortTerminaison = nullptr;
};
