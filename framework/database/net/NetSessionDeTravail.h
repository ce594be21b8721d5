// The work session of a base: active while the base holds changes not saved yet.
// Tables start it after each change, a read starts it when the base must be
// re-enciphered, a save to the base's own file ends it. Each change of the flag is
// fired to the base's subscribers.
#pragma once

#include "framework/database/net/I_NetBase.h"

class TNetSessionDeTravail : public TObjetInterfacable, public virtual ISessionDeTravail
{
  KV_CLASSE(TNetSessionDeTravail, TObjetInterfacable)
  KV_INTERFACES(ISessionDeTravail)
  // All borrowed: the base owns the session and outlives it.
  TNetSessionDeTravail(TBaseXi* ABaseXi, TGestionnaireInvocateursMultiples* AGestionnaire, IControleBase* AControle)
      : TObjetInterfacable(true), FBaseXi(ABaseXi), FGestionnaire(AGestionnaire), FControle(AControle)
  {
  }

  // ISessionDeTravail
  void Terminer() override;
  // Nothing while active or while the base of tables simulates.
  void Commencer() override;
  bool EstActive() override { return FActive; }

  IControleBase* Controle() const { return FControle; }

private:
  void Notifier();

  TBaseXi* FBaseXi;
  TGestionnaireInvocateursMultiples* FGestionnaire;
  IControleBase* FControle;
  bool FActive = false;
};
