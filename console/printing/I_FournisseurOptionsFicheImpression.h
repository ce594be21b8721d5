// The options provider of a print form: what a print form asks of the screen that opens
// it. The print design form only keeps it for the forms derived from it.
#pragma once

#include "framework/core/Interfaces.h"

class IFournisseurOptionsFicheImpression : public virtual IInterface
{
public:
  KV_INTERFACE("{8C0E2F4A-5B7D-4E61-9A3C-2D1F6B8E4A70}")

protected:
  ~IFournisseurOptionsFicheImpression() = default;
};
