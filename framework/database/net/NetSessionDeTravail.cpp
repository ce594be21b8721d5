/*
 * Holds the active flag of a base's work session and notifies on real transitions only; the flag
 * changes before Notifier, so subscribers read the new state.
 */
#include "framework/database/net/NetSessionDeTravail.h"

#include "framework/database/net/BaseXi.h"

KV_CLASSE_IMPL(TNetSessionDeTravail)

void TNetSessionDeTravail::Commencer()
{
  if (FActive || (FBaseXi && FBaseXi->EnSimulation())) return;
  FActive = true;
  Notifier();
}

void TNetSessionDeTravail::Terminer()
{
  if (!FActive) return;
  FActive = false;
  Notifier();
}

void TNetSessionDeTravail::Notifier()
{
  if (FGestionnaire) FGestionnaire->GetInvocateur<TSessionDeTravailChangeEvent>().Invoquer(this);
}
