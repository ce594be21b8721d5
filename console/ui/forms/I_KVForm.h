// What the library asks of any of its forms.
#pragma once

#include "framework/core/Interfaces.h"

class IKVForm : public virtual IInterface
{
public:
  KV_INTERFACE("{03E9A891-8013-42E0-913E-59E69AA3D2CE}")
  // Set, the next close request is granted without asking the form.
  virtual void SetForcerFermeture(bool AValeur) = 0;
  virtual bool GetForcerFermeture() = 0;
  // Taken as the modal form in front (shown modally, for the forms that count as such).
  virtual bool EstModale() = 0;

protected:
  ~IKVForm() = default;
};
