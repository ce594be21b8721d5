// The verdict on a client program's channel, asked by the TCP server: the program's
// blacklisting answers it (the relay's), the server acts on the answer. One checker per
// server, borrowed: it unsets itself before it goes. Main thread only.
#pragma once

#include <cstdint>
#include <string>

class IControleurBlacklistage
{
public:
  virtual ~IControleurBlacklistage() = default;
  // Before a connection from AAdresseIp gets a row; false refuses it.
  virtual bool BlacklistageSurOuvertureCanal(const std::string& AAdresseIp) = 0;
  // When data arrives on the channel ANomCanal; false refuses it, and the program is told
  // to wait ADureeRefusMs before it comes back.
  virtual bool BlacklistageSurLectureDonnees(const std::string& ANomCanal, std::int64_t& ADureeRefusMs) = 0;
};
