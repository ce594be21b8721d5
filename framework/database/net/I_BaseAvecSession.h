// What a base with sessions tells the session layer, which implements it (kept apart
// from the base so that the session layer's headers stay light).
#pragma once

#include "framework/core/Interfaces.h"

// What the session layer hears from a base with sessions.
class INotifieurChargementBaseAvecSession : public virtual IInterface
{
public:
  KV_INTERFACE("{E3A41F0C-5B82-4D67-9C1E-7F24B8D60A93}")
  // The base's data are loaded: the sessions' caches that depend on it are stale.
  virtual void SurChargementBase() = 0;
};
