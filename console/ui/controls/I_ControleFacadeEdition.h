// A control that looks like an edit without being one: an in-place editor opens exactly
// over the rectangle where its text stands.
#pragma once

#include "framework/core/Interfaces.h"
#include "platform/gui/Geometrie.h"

class IControleFacadeEdition : public virtual IInterface
{
public:
  KV_INTERFACE("{331FC059-5A73-43ED-A37E-DB928F064646}")
  virtual TRect GetRectTexte() = 0;

protected:
  ~IControleFacadeEdition() = default;
};
