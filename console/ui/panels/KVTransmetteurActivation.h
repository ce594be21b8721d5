// Carries a container's enabled state down to the controls below it, stopping at the
// containers that carry it by themselves. Qt's own setEnabled is the one spelling: a
// container applies the rule when its own state moved, not when an ancestor's reached it,
// and asks a nested transmitter too, since Qt tells no change to a child already disabled.
#pragma once

#include <initializer_list>

#include "console/ui/controls/KVEvenements.h"
#include "framework/core/Interfaces.h"

class QWidget;

class ITransmetteurActivable : public virtual IInterface
{
public:
  KV_INTERFACE("{FA3FC292-502A-49F1-B424-7FA518C6347D}")
  virtual TNotifyEvent GetSurActivation() = 0;
  virtual void SetSurActivation(TNotifyEvent AEvent) = 0;
  virtual void MAJActivationDesDescandants(bool AActivation) = 0;

protected:
  ~ITransmetteurActivable() = default;
};

class TKVTransmetteurActivation
{
public:
  // AParent: the container whose children it drives (not owned).
  explicit TKVTransmetteurActivation(QWidget* AParent) : FParent(AParent) {}

  TNotifyEvent GetSurActivationB() const { return FSurActivation; }
  void SetSurActivationB(TNotifyEvent AEvent) { FSurActivation = std::move(AEvent); }
  // Every control below takes the state; enabling then calls SurActivation.
  void MAJActivationDesDescandants(bool AActivation);
  // To call on the container's EnabledChange: when its own state changed (setEnabled on it,
  // not an ancestor's state reaching it) and AGestion is set, MAJActivationDesDescandants.
  void ChangementActivation(bool AGestion);
  // Each child not ignored takes the state; children that transmit by themselves are
  // not descended into (their own handling decides). The ignore list holds at this level only.
  static void TransmettreActivation(QWidget* AConteneur, bool AActivation,
                                    std::initializer_list<const QWidget*> AIgnores = {});

private:
  TNotifyEvent FSurActivation;
  QWidget* FParent;
  // The container's own disabling as last seen (Qt's WA_ForceDisabled).
  bool FDesactiveEnPropre = false;
};
