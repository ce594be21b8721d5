// The verdict on a client program's channel, asked by the TCP server: the program's
// blacklisting answers it (the relay's), the server acts on the answer. One checker per
// server, borrowed: it unsets itself before it goes. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What a connection keeps from one read's verdict to the next: the checker's own mark of
// its channel, which only that checker reads and which holds while it says so.
struct TJetonCanalBlacklistage
{
  const void* Canal = nullptr;
  std::uint64_t Version = 0;
};

class IControleurBlacklistage
{
public:
  virtual ~IControleurBlacklistage() = default;
  // Before a connection from AAdresseIp gets a row; false refuses it.
  virtual bool BlacklistageSurOuvertureCanal(const std::string& AAdresseIp) = 0;
  // When data arrives on the channel ANomCanal; false refuses it, and the program is told
  // to wait ADureeRefusMs before it comes back.
  virtual bool BlacklistageSurLectureDonnees(const std::string& ANomCanal, std::int64_t& ADureeRefusMs) = 0;
  // The same verdict for a connection that keeps AJeton between its reads (its own, never
  // copied from another connection's): the channel is found by ANomCanal only when AJeton
  // no longer holds (the first read, or channels forgotten since). Both are read before the
  // verdict is given, never after it.
  virtual bool BlacklistageSurLectureDonneesCanalGarde(std::string_view ANomCanal, TJetonCanalBlacklistage& AJeton,
                                                       std::int64_t& ADureeRefusMs)
  {
    AJeton = {};
    return BlacklistageSurLectureDonnees(std::string(ANomCanal), ADureeRefusMs);
  }
};
