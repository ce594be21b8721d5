// What paces a repeated poll: the browser authorisation dialog's timer. Tests give their
// own, which records the period asked and ticks without waiting it.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/core/Interfaces.h"

class IHorlogeInterrogation : public virtual IInterface
{
public:
  KV_INTERFACE("{B41D7C2E-95A3-4F6B-8E10-3C7A2D58F94B}")
  // Calls ATic every AIntervalleMs milliseconds, on the main thread, until Arreter; the
  // first call one period after Demarrer. Demarrer again replaces the earlier period.
  virtual void Demarrer(std::int32_t AIntervalleMs, std::function<void()> ATic) = 0;
  virtual void Arreter() = 0;
};
