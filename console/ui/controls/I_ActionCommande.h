// What a command object drives on the control that carries it (a flat button, a list
// cell's drawn control): state, click, hint, destruction and its drop-down.
#pragma once

#include <string>

#include "console/ui/controls/KVEvenements.h"
#include "framework/core/Interfaces.h"
#include "platform/gui/Geometrie.h"

class IActionCmd : public virtual IInterface
{
public:
  KV_INTERFACE("{0B0893A5-B718-4E91-983F-B18492B4D209}")
  virtual void SetEnabled(bool AValeur) = 0;
  virtual void SetVisible(bool AValeur) = 0;
  virtual void SetOnClick(TNotifyEvent AEvent) = 0;
  virtual void SetHint(const std::string& ATexte) = 0;
  virtual void SetShowHint(bool AValeur) = 0;
  virtual void SetOnDestroy(TNotifyEvent AEvent) = 0;
  virtual void BeginDropDown() = 0;
  virtual void EndDropDown() = 0;
  virtual TRect GetScreenRect() = 0;
  // Where a drop-down opens: under the control, on the screen.
  virtual TPoint GetDropDownPoint() = 0;

protected:
  ~IActionCmd() = default;
};
