/*
 * Runs Execute on a system thread and carries the way it ended back to those waiting. Start
 * launches a lambda that catches what Execute raises, stores it, marks the thread finished,
 * notifies, then marks it out. The flags and the stored exception sit in one shared TEtat, under
 * one mutex and one condition variable. TKVThread adds an initialisation flag there, so its
 * creator wakes on readiness or on an early end.
 */
#include "framework/core/KVThread.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

KV_CLASSE_IMPL(TThread)
KV_CLASSE_IMPL(TKVThread)

struct TThread::TEtat
{
  std::mutex Verrou;
  std::condition_variable Condition;
  std::thread Thread;
  bool Demarre = false;
  bool Fini = false;
  bool Initialise = false;
  bool Termine = false;
  bool Sorti = false;  // the end has been notified too
  std::unique_ptr<Exception> ExceptionFin;
};

TThread::TThread() : FEtat(std::make_shared<TEtat>()) {}

TThread::~TThread() { Joindre(); }

void TThread::Joindre()
{
  // A thread never started or already joined is not joinable, so both destructors may call this in
  // turn; a thread joining itself would wait forever.
  if (FEtat->Thread.joinable() && FEtat->Thread.get_id() != std::this_thread::get_id()) FEtat->Thread.join();
}

void TThread::Start()
{
  std::lock_guard<std::mutex> v(FEtat->Verrou);
  // A second Start does nothing, even after the end: Demarre is never cleared.
  if (FEtat->Demarre) return;
  FEtat->Demarre = true;
  FEtat->Thread = std::thread([this, etat = FEtat] {
    std::unique_ptr<Exception> e;
    try
    {
      Execute();
    }
    catch (const Exception& x)
    {
      // The caught object dies with this handler, so a copy is kept for the waiting side.
      e.reset(x.Cloner());
    }
    catch (const std::exception& x)
    {
      e = std::make_unique<Exception>(x.what());
    }
    catch (...)
    {
      e = std::make_unique<EInvalidCast>(RTLConsts_RS_SInvalidCast);
    }
    {
      std::lock_guard<std::mutex> v(FEtat->Verrou);
      FEtat->ExceptionFin = std::move(e);
      // Set before NotifierFinThread, so whoever it wakes can already fetch the exception.
      FEtat->Fini = true;
    }
    FEtat->Condition.notify_all();
    NotifierFinThread();
    // Like waiting for the thread handle, WaitFor returns once the end was notified.
    {
      std::lock_guard<std::mutex> v(etat->Verrou);
      etat->Sorti = true;
    }
    etat->Condition.notify_all();
  });
}

void TThread::Terminate()
{
  std::lock_guard<std::mutex> v(FEtat->Verrou);
  FEtat->Termine = true;
}

bool TThread::Terminated() const
{
  std::lock_guard<std::mutex> v(FEtat->Verrou);
  return FEtat->Termine;
}

bool TThread::Finished() const
{
  std::lock_guard<std::mutex> v(FEtat->Verrou);
  return FEtat->Fini;
}

void TThread::WaitFor()
{
  std::unique_lock<std::mutex> v(FEtat->Verrou);
  if (!FEtat->Demarre) return;
  FEtat->Condition.wait(v, [&] { return FEtat->Sorti; });
}

Exception* TThread::GetExceptionNonGeree(bool ADevenirProprietaire, bool ACreerSiNecessaire)
{
  std::lock_guard<std::mutex> v(FEtat->Verrou);
  if (!FEtat->Fini) return nullptr;
  Exception* e = ADevenirProprietaire ? FEtat->ExceptionFin.release() : FEtat->ExceptionFin.get();
  if (!e && ACreerSiNecessaire) e = new Exception(System_Classes_RS_AucunMessage);
  return e;
}

void TThread::AttendreArret()
{
  WaitFor();
  std::unique_ptr<Exception> e(GetExceptionNonGeree(true, false));
  if (e) e->Lever();
}

void TThread::NotifierFinThread() { ReveillerThreadPrincipal(this); }

TKVThread::TKVThread(IReveilThread* AReveilThreadControle, bool AAvecInitialisation)
    : FReveilThreadControle(AReveilThreadControle), FAvecInitialisation(AAvecInitialisation)
{
}

// Joined here because the ending thread still reads FReveilThreadControle, which is destroyed
// right after this body.
TKVThread::~TKVThread() { Joindre(); }

void TKVThread::SignalerFinInitialisation()
{
  if (!FAvecInitialisation) return;
  {
    std::lock_guard<std::mutex> v(FEtat->Verrou);
    FEtat->Initialise = true;
  }
  FEtat->Condition.notify_all();
}

void TKVThread::AttendreFinInitialisation()
{
  {
    std::unique_lock<std::mutex> v(FEtat->Verrou);
    // Fini is watched too: a thread that fails before signalling would otherwise leave its creator
    // blocked.
    FEtat->Condition.wait(v, [&] { return FEtat->Initialise || FEtat->Fini; });
    if (FEtat->Initialise) return;
  }
  std::unique_ptr<Exception> e(GetExceptionNonGeree(true, true));
  e->Lever();
}

void TKVThread::NotifierFinThread()
{
  if (FReveilThreadControle)
    FReveilThreadControle->Reveiller(this);
  else
    TThread::NotifierFinThread();
}
