// A container whose controls are laid out in another rectangle than its client area
// (a panel with a band of its own): layout computations start from that rectangle.
#pragma once

#include "framework/core/Interfaces.h"
#include "platform/gui/Graphiques.h"

class IClientRectAtypique : public virtual IInterface
{
public:
  KV_INTERFACE("{372238FB-8C02-49E3-AA96-402153D4F1B9}")
  virtual TRect GetClientRectAtypique() = 0;

protected:
  ~IClientRectAtypique() = default;
};
