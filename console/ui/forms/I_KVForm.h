// What the library asks of any of its forms.
#pragma once

#include "framework/core/Interfaces.h"

class TKVControle;

class IKVForm : public virtual IInterface
{
public:
  KV_INTERFACE("{03E9A891-8013-42E0-913E-59E69AA3D2CE}")
  virtual TKVControle* Forme() = 0;
  virtual bool EstVisible() = 0;
  // Shown modally (inside ShowModal).
  virtual bool EstModale() = 0;

protected:
  ~IKVForm() = default;
};
