// The context of one served call, handed down with it (and kept with a call served later).
#pragma once

#include <cstdint>

#include "framework/core/Guid.h"

// Who sent the call and with which bits. A nil source is a call raised in this process.
struct TContexteAppel
{
  TGUID IdSource;
  std::int32_t Autorisations = 0;
};
