// Access to the io_context behind a loop made by CreerBoucleAsio, for the layers
// that put sockets, signals or timers of their own on it, and to the loop's TCP reactor.
#pragma once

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
  // The reactor of the peers' channels, apart from the loop's: a wait begun inside a batch
  // of the loop's reactor still serves them. Made at the first call; it goes before the
  // io_context.
  virtual TReacteurTcp& ReacteurCanauxBoucle() = 0;

protected:
  ~IBoucleAvecContexteAsio() = default;
};

// nullptr when the loop keeps no io_context.
asio::io_context* ContexteAsio(IBoucleEvenements& ABoucle);
TReacteurTcp* ReacteurTcp(IBoucleEvenements& ABoucle);
TReacteurTcp* ReacteurCanaux(IBoucleEvenements& ABoucle);
