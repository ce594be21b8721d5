// The SMTP client on a worker thread of its own. Each report of the client (trace,
// error, success or failure of a mail, request for more mails) becomes a small object
// queued under a lock; the asking thread, woken when the queue stops being empty,
// carries them out on its own callback in the order they came. The callback never
// runs on the worker.
#pragma once

#include <mutex>
#include <string>

#include "framework/core/KVThread.h"
#include "framework/core/ObjetEmpilable.h"
#include "framework/mail/ClientSmtp.h"

class TThreadClientSmtp;

class TParamThreadClientSmtp : public TObjetEmpilable
{
  KV_CLASSE(TParamThreadClientSmtp, TObjetEmpilable)
  TParamThreadClientSmtp() = default;
  virtual void InvoquerCallBack(ICallBackClientSmtp* ACallBack) = 0;
};

class TParamDemanderApprovisionement : public TParamThreadClientSmtp
{
  KV_CLASSE(TParamDemanderApprovisionement, TParamThreadClientSmtp)
  explicit TParamDemanderApprovisionement(TThreadClientSmtp* AThread) : FThread(AThread) {}
  void InvoquerCallBack(ICallBackClientSmtp* ACallBack) override;

private:
  TThreadClientSmtp* FThread;
};

class TParamTraiterTrace : public TParamThreadClientSmtp
{
  KV_CLASSE(TParamTraiterTrace, TParamThreadClientSmtp)
  explicit TParamTraiterTrace(std::string ATrace) : FTrace(std::move(ATrace)) {}
  void InvoquerCallBack(ICallBackClientSmtp* ACallBack) override { ACallBack->TraiterTrace(FTrace); }

private:
  std::string FTrace;
};

class TParamTraiterErreur : public TParamThreadClientSmtp
{
  KV_CLASSE(TParamTraiterErreur, TParamThreadClientSmtp)
  explicit TParamTraiterErreur(std::string AErreur) : FErreur(std::move(AErreur)) {}
  void InvoquerCallBack(ICallBackClientSmtp* ACallBack) override { ACallBack->TraiterErreur(FErreur); }

private:
  std::string FErreur;
};

class TParamTraiterEchecCourrierEnvoye : public TParamThreadClientSmtp
{
  KV_CLASSE(TParamTraiterEchecCourrierEnvoye, TParamThreadClientSmtp)
  TParamTraiterEchecCourrierEnvoye(std::string AErreur, TypeCourrierSmtp ACourrier)
      : FErreur(std::move(AErreur)), FCourrier(std::move(ACourrier))
  {
  }
  void InvoquerCallBack(ICallBackClientSmtp* ACallBack) override { ACallBack->TraiterEchecCourrierEnvoye(FErreur, FCourrier); }

private:
  std::string FErreur;
  TypeCourrierSmtp FCourrier;
};

class TParamTraiterSuccesCourrierEnvoye : public TParamThreadClientSmtp
{
  KV_CLASSE(TParamTraiterSuccesCourrierEnvoye, TParamThreadClientSmtp)
  explicit TParamTraiterSuccesCourrierEnvoye(TypeCourrierSmtp ACourrier) : FCourrier(std::move(ACourrier)) {}
  void InvoquerCallBack(ICallBackClientSmtp* ACallBack) override { ACallBack->TraiterSuccesCourrierEnvoye(FCourrier); }

private:
  TypeCourrierSmtp FCourrier;
};

class TThreadClientSmtp : public TKVThread
{
  KV_CLASSE(TThreadClientSmtp, TKVThread)
  // On the asking thread: incomplete settings and an unknown server name raise here.
  TThreadClientSmtp(IReveilThread* AReveilThreadControle, const TypeConfigSmtp& AConfigSmtp);
  ~TThreadClientSmtp() override;

  // On the asking thread: the callback's next mails join those waiting for the client.
  void Approvisionner(ICallBackClientSmtp* ACallBack);
  // Moves every queued result, in order, to the end of APileParam.
  void RecupererParam(TPileObjetsEmpilables& APileParam);
  // The first call reaches the client; later ones do nothing.
  void DemanderInterruption(const std::string& ARaison);
  // Takes the waiting mails.
  TypeCourriersSmtp RecupererCourriersNonSoumis();
  // From the worker: queues a result, waking the asking thread when the queue was empty.
  void Empiler(TParamThreadClientSmtp* AParam);

protected:
  void Execute() override;

private:
  std::unique_ptr<TClientSmtp> FClientSmtp;
  std::mutex FSectionCritique;
  TypeCourriersSmtp FCourriers;
  TPileObjetsEmpilables FPileParam;
  bool FInterruptionDemandee = false;
  TRef<IReveilThread> FReveil;
};

// The callback the worker's client sees: every report is queued for the asking thread.
class TProxyCallBackClientSmtp : public TInterfacedObject, public virtual ICallBackClientSmtp
{
  KV_CLASSE(TProxyCallBackClientSmtp, TInterfacedObject)
  KV_INTERFACES(ICallBackClientSmtp)
  explicit TProxyCallBackClientSmtp(TThreadClientSmtp* AThread) : FThread(AThread) {}

  void DemanderApprovisionement(TypeCourriersSmtp& ACourriers) override;
  void TraiterTrace(const std::string& ATrace) override;
  void TraiterErreur(const std::string& AErreur) override;
  void TraiterEchecCourrierEnvoye(const std::string& AErreur, const TypeCourrierSmtp& ACourrier) override;
  void TraiterSuccesCourrierEnvoye(const TypeCourrierSmtp& ACourrier) override;

private:
  TThreadClientSmtp* FThread;
};
