// What the library asks of any of its forms.
#pragma once

#include "framework/core/Interfaces.h"

class TKVControle;

class IKVForm : public virtual IInterface
{
public:
  KV_INTERFACE("{F6698965-B38D-40D5-B88C-DE4354261F43}")
  virtual TKVControle* Forme() = 0;
  virtual bool EstVisible() = 0;
  // Shown modally (inside ShowModal).
  virtual bool EstModale() = 0;

protected:
  ~IKVForm() = default;
};
