// The context of one served call, handed down with it (and kept with a call served later).
#pragma once

#include <cstdint>

#include "framework/core/Guid.h"

class IInterlocuteur;

// Who sent the call, with which bits, and the endpoint serving it. A nil source is a call
// raised in this process. The endpoint is borrowed for the time the call is served: a copy
// kept past it (SansInterlocuteur) leaves it out.
struct TContexteAppel
{
  TGUID IdSource;
  std::int32_t Autorisations = 0;
  IInterlocuteur* Interlocuteur = nullptr;

  TContexteAppel SansInterlocuteur() const { return {IdSource, Autorisations, nullptr}; }
};
