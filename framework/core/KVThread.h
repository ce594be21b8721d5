// The framework's threads: a thread object started by its creator, with an optional
// start-up handshake, the exception that ended it, and a wake-up of its controlling
// thread when it ends.
#pragma once

#include <memory>

#include "framework/core/Exceptions.h"
#include "framework/core/ReveilThread.h"

KV_RESOURCESTRING(System_Classes_RS_AucunMessage, "Aucun message")

class TThread : public TObject
{
  KV_CLASSE(TThread, TObject)
  TThread();
  // Waits for the end of a started thread.
  ~TThread() override;
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Start();
  void Terminate();
  bool Terminated() const;
  bool Finished() const;
  void WaitFor();

  // The exception that ended the thread (nullptr while it runs or when none). With
  // ADevenirProprietaire the caller owns it; with ACreerSiNecessaire a missing one
  // becomes "Aucun message".
  Exception* GetExceptionNonGeree(bool ADevenirProprietaire, bool ACreerSiNecessaire);
  // Waits for the end and raises the exception that ended the thread.
  void AttendreArret();

protected:
  virtual void Execute() = 0;
  // Called on the ending thread once it is marked finished; wakes the main thread.
  virtual void NotifierFinThread();
  // Waits for the system thread; a class overriding Execute calls it in its own
  // destructor, before its part of the object is gone.
  void Joindre();

  struct TEtat;
  std::shared_ptr<TEtat> FEtat;
};

class TKVThread : public TThread
{
  KV_CLASSE(TKVThread, TThread)
  // Created not started; the creator calls Start.
  TKVThread(IReveilThread* AReveilThreadControle, bool AAvecInitialisation);
  ~TKVThread() override;

  // On the thread itself, once its initialisation is complete.
  void SignalerFinInitialisation();
  // On the creator after Start: returns once initialised, or raises the exception
  // that ended the thread first ("Aucun message" when none).
  void AttendreFinInitialisation();

protected:
  void NotifierFinThread() override;

private:
  TRef<IReveilThread> FReveilThreadControle;
  bool FAvecInitialisation;
};
