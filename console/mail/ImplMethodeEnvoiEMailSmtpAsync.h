// The SMTP method the console uses: the client runs on a worker thread while the asking
// (GUI) thread waits through the application's wait service, its event loop still
// running; the results are delivered on the asking thread, in order, when it is idle.
// A sending told to a callback waits for nothing: the results are delivered from tasks
// of the main loop as the worker queues them, the callback told after the worker's end.
#pragma once

#include <memory>
#include <string>

#include "console/mail/MethodeSmtp.h"
#include "framework/core/I_Attente.h"
#include "framework/mail/ThreadClientSmtp.h"

class TMethodeSmtpAsync : public TMethodeSmtp
{
  KV_CLASSE(TMethodeSmtpAsync, TMethodeSmtp)
  TMethodeSmtpAsync(const TypeParametresSmtp& AParametresSmtp, IAttente* AAttente);
  ~TMethodeSmtpAsync() override;

  // Nothing when no sending runs.
  void DemanderInterruption(const std::string& ARaison) override;
  // Incomplete settings and an unknown server name raise before any worker starts; an
  // exception that ended the worker is raised again after its results are delivered.
  void EnvoyerAvecCallBack(ICallBackClientSmtp* ACallBack) override;
  // Without a main loop, false. The sending keeps itself until the worker's end.
  bool EnvoyerAvecCallBackPuis(ICallBackClientSmtp* ACallBack, std::function<void(std::exception_ptr)> AFin) override;

private:
  std::unique_ptr<TThreadClientSmtp> FThread;
  TRef<IAttente> FAttente;
};

// Sending over SMTP on a worker thread, the GUI waiting through AAttente.
class TConstructeurMethodeSmtpAsync : public TConstructeurMethodeEnvoiEMail
{
  KV_CLASSE(TConstructeurMethodeSmtpAsync, TConstructeurMethodeEnvoiEMail)
  explicit TConstructeurMethodeSmtpAsync(IAttente* AAttente) : FAttente(AAttente) {}

  // IConstructeurMethodeEnvoiEMail
  bool Accepte(const TypeParametresSmtp&) override { return true; }
  TRef<IMethodeEnvoiEMail> Construire(const TypeParametresSmtp& AParametres) override;

private:
  TRef<IAttente> FAttente;
};

// Ends the wait once the worker has finished, after delivering what it queued; asks the
// worker once to stop when the application stops.
class TConditionAttenteThreadClientSmtp : public TObjetInterfacable, public virtual IConditionFinDAttente
{
  KV_CLASSE(TConditionAttenteThreadClientSmtp, TObjetInterfacable)
  KV_INTERFACES(IConditionFinDAttente)
  TConditionAttenteThreadClientSmtp(TThreadClientSmtp* AThread, ICallBackClientSmtp* ACallBack)
      : TObjetInterfacable(true), FThread(AThread), FCallBack(ACallBack)
  {
  }

  // AAuRepos: the loop is idle, the results are delivered.
  bool FinDAttente(bool AArretApplication, bool AAuRepos) override;

private:
  TThreadClientSmtp* FThread;
  TRef<ICallBackClientSmtp> FCallBack;
  TPileObjetsEmpilables FPileParam;
  bool FTerminee = false;
};
