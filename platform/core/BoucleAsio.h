// Access to the io_context behind a loop made by CreerBoucleAsio, for the layers
// that put sockets, signals or timers of their own on it, and to the loop's TCP reactor.
#pragma once

#include <memory>

namespace asio
{
class io_context;
}
class IBoucleEvenements;
class TReacteurTcp;

// A loop that keeps an io_context on its own thread (the Asio loop, the console's Qt
// loop): sockets, signals and timers of the layers above go there.
class IBoucleAvecContexteAsio
{
public:
  virtual asio::io_context& ContexteAsioBoucle() = 0;
  // The loop's TCP reactor, made at the first call; it goes before the io_context.
  virtual TReacteurTcp& ReacteurTcpBoucle() = 0;
  // A reactor of its own for one owner (a communication service and its channels), apart
  // from the loop's and from the other owners': code that runs inside a batch of one still
  // gets the others' readiness and sends. The owner lets it go before the io_context goes.
  virtual std::unique_ptr<TReacteurTcp> NouveauReacteurTcp() = 0;

protected:
  ~IBoucleAvecContexteAsio() = default;
};

// nullptr when the loop keeps no io_context.
asio::io_context* ContexteAsio(IBoucleEvenements& ABoucle);
TReacteurTcp* ReacteurTcp(IBoucleEvenements& ABoucle);
// nullptr when the loop keeps no io_context.
std::unique_ptr<TReacteurTcp> NouveauReacteurTcp(IBoucleEvenements& ABoucle);
