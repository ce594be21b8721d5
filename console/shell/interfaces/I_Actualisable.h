// What the console refreshes periodically or on demand (a window, a screen's cache).
#pragma once

#include "framework/core/Interfaces.h"

class IActualisable : public virtual IInterface
{
public:
  KV_INTERFACE("{4A9C3747-3532-4017-B1C4-A976183B9E78}")
  virtual void Actualiser() = 0;

protected:
  ~IActualisable() = default;
};
