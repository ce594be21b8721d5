// The automatic close of a message box after a delay. The countdown starts at SetDelai,
// whether the box is shown or not; no button is recorded when it runs out.
#pragma once

#include <cstdint>

#include "framework/core/Interfaces.h"

class IDelai : public virtual IInterface
{
public:
  KV_INTERFACE("{DB79A92D-6C78-4E8C-AA51-07D518D650BC}")
  // The countdown's length in milliseconds, 0 without one.
  virtual std::int32_t GetDelai() = 0;
  // Starts the countdown again from zero; 0 cancels the automatic close.
  virtual void SetDelai(std::int32_t ADelai) = 0;
  // What the end of the countdown does: the box closes with modal result 1.
  virtual void DelaiEcoule() = 0;

protected:
  ~IDelai() = default;
};
