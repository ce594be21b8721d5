// A wait that runs an event loop while it waits: what waits there for sockets puts them on
// that loop, so that the wait serves them.
#pragma once

class IBoucleEvenements;

class IAttenteSurBoucle
{
public:
  // nullptr: the wait sleeps without a loop.
  virtual IBoucleEvenements* BoucleAttente() = 0;

protected:
  ~IAttenteSurBoucle() = default;
};
