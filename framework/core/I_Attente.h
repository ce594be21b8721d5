// The main thread's blocking wait and the conditions that end it.
#pragma once

#include <cstdint>

#include "framework/core/Exceptions.h"
#include "framework/core/ReveilThread.h"

KV_RESOURCESTRING(I_Attente_RS_ArretApplication, "Arrêt de l'application en cours...")

class IConditionFinDAttente : public virtual IInterface
{
public:
  KV_INTERFACE("{3A396640-40FE-44EA-BF9E-1BBC07562A9B}")
  // True ends the wait. AAuRepos: the caller is the main loop at idle time.
  virtual bool FinDAttente(bool AArretApplication, bool AAuRepos) = 0;
};

class IAttente : public virtual IReveilThread
{
public:
  KV_INTERFACE("{6D833844-7B19-415A-8A8E-41181CDF1B18}")
  // ADelai bounds each sleep (milliseconds; 0 or less: until woken), not the whole wait.
  virtual void Attendre(IConditionFinDAttente* ACondition, std::int64_t ADelai) = 0;
  virtual bool EstEnAttente() = 0;
  // Windows of a graphical program disabled around a modal wait (nullptr here).
  virtual void* DesactiverFenetres() = 0;
  virtual void ReactiverFenetres(void* AFenetres) = 0;
};

// Waits ADelai milliseconds on AAttente (at once when 0).
void AttendreAvecDelai(IAttente* AAttente, std::int64_t ADelai);
// The exception that a wait raises when it gives up because the application stops.
EAbort CreerExceptionArretApplication();
TRef<IConditionFinDAttente> CreerConditionAttenteBouclePrincipale();
