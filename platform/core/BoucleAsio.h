// Access to the io_context behind a loop made by CreerBoucleAsio, for the layers
// that put sockets, signals or timers of their own on it.
#pragma once

namespace asio
{
class io_context;
}
class IBoucleEvenements;

// nullptr when the loop is not an Asio loop.
asio::io_context* ContexteAsio(IBoucleEvenements& ABoucle);
