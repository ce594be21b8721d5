/*
 * Runs SMTP sendings on a worker thread and brings their results back to the asking thread, in one
 * of two ways. EnvoyerAvecCallBack blocks in the wait service, whose condition empties the
 * worker's queue at idle moments and ends the wait once the worker is finished.
 * EnvoyerAvecCallBackPuis returns at once: a self-holding object empties the same kind of queue
 * from tasks posted to the main loop, then tells the completion. Both read the worker's finished
 * state before they empty the queue, so that its last results are not left behind.
 */
#include "console/mail/ImplMethodeEnvoiEMailSmtpAsync.h"

#include "platform/core/BoucleEvenements.h"

KV_CLASSE_IMPL(TMethodeSmtpAsync)
KV_CLASSE_IMPL(TConstructeurMethodeSmtpAsync)
KV_CLASSE_IMPL(TConditionAttenteThreadClientSmtp)

TMethodeSmtpAsync::TMethodeSmtpAsync(const TypeParametresSmtp& AParametresSmtp, IAttente* AAttente)
    : TMethodeSmtp(AParametresSmtp), FAttente(AAttente)
{
}

// FAttente is declared after FThread and would be destroyed first; the explicit reset ends the
// worker while the wait service it was given is still held.
TMethodeSmtpAsync::~TMethodeSmtpAsync() { FThread.reset(); }

void TMethodeSmtpAsync::DemanderInterruption(const std::string& ARaison)
{
  // FThread is set only while EnvoyerAvecCallBack runs, so this call comes from code the event
  // loop runs during its wait.
  if (FThread) FThread->DemanderInterruption(ARaison);
}

void TMethodeSmtpAsync::EnvoyerAvecCallBack(ICallBackClientSmtp* ACallBack)
{
  const TypeParametresSmtp parametres = FParametresSmtp;
  FThread = std::make_unique<TThreadClientSmtp>(FAttente.get(), parametres.ConfigSmtp);
  // Empties FThread on every way out, a raise from the wait or from AttendreArret included.
  struct Fin
  {
    std::unique_ptr<TThreadClientSmtp>& t;
    // The worker's destruction waits for its end.
    ~Fin() { t.reset(); }
  } fin{FThread};
  FThread->Approvisionner(ACallBack);
  FThread->Start();
  // The condition keeps a plain pointer to the worker. Declared after fin, this reference is
  // released before the worker is destroyed.
  const auto condition = NouveauRef<TConditionAttenteThreadClientSmtp>(FThread.get(), ACallBack);
  FAttente->Attendre(condition.get(), 0);
  // Comes after the wait, so an exception that ended the worker reaches the caller once the queued
  // results are delivered.
  FThread->AttendreArret();
}

namespace
{
// One sending completed later: it holds itself until the worker has ended and its last
// results are delivered.
class TEnvoiSmtpPlusTard : public std::enable_shared_from_this<TEnvoiSmtpPlusTard>
{
public:
  TEnvoiSmtpPlusTard(ICallBackClientSmtp* ACallBack, std::function<void(std::exception_ptr)> AFin)
      : FCallBack(ACallBack), FFin(std::move(AFin))
  {
  }
  void Demarrer(IBoucleEvenements* ABoucle, const TypeConfigSmtp& AConfig)
  {
    // The worker's wakes post a delivery; a wake after the end finds nothing.
    const auto reveil = NouveauRef<TReveil>(ABoucle, weak_from_this());
    FThread = std::make_unique<TThreadClientSmtp>(reveil.get(), AConfig);
    FThread->Approvisionner(FCallBack.get());
    FThread->Start();
    // Set last: if the start raises, nothing holds the object and it goes with the caller's
    // reference. Deliveries are tasks of the loop, so none runs before this line when the call is
    // made on the loop's thread.
    FSoi = shared_from_this();
  }

private:
  class TReveil : public TObjetInterfacable, public virtual IReveilThread
  {
    KV_INTERFACES(IReveilThread)
  public:
    using Heritee = TObjetInterfacable;
    TReveil(IBoucleEvenements* ABoucle, std::weak_ptr<TEnvoiSmtpPlusTard> AEnvoi)
        : TObjetInterfacable(true), FBoucle(ABoucle), FEnvoi(std::move(AEnvoi))
    {
    }
    void Reveiller(TObject*) override
    {
      // The task carries only the weak reference, so a pending wake does not prolong the sending.
      FBoucle->Poster([e = FEnvoi] {
        if (const auto envoi = e.lock()) envoi->Distribuer();
      });
    }

  private:
    IBoucleEvenements* FBoucle;
    std::weak_ptr<TEnvoiSmtpPlusTard> FEnvoi;
  };

  void Distribuer()
  {
    // FSoi is empty once the end has been handled; a late wake stops here, before FThread, which
    // is null by then.
    if (!FSoi) return;
    // Read first: what the worker queued before it ended is delivered in this same run.
    const bool terminee = FThread->Finished();
    TPileObjetsEmpilables pile;
    FThread->RecupererParam(pile);
    TObjetEmpilable* o = nullptr;
    while (pile.TryDepiler(o))
    {
      std::unique_ptr<TParamThreadClientSmtp> p(static_cast<TParamThreadClientSmtp*>(o));
      p->InvoquerCallBack(FCallBack.get());
    }
    if (!terminee) return;
    // Breaks the self-reference, yet keeps the object alive until this function returns.
    const auto garde = std::move(FSoi);
    std::exception_ptr erreur;
    try
    {
      FThread->AttendreArret();
    }
    catch (...)
    {
      erreur = std::current_exception();
    }
    FThread.reset();
    // Moved to a local so that the completion and what it captured are let go when this run ends.
    const auto fin = std::move(FFin);
    fin(erreur);
  }

  TRef<ICallBackClientSmtp> FCallBack;
  std::function<void(std::exception_ptr)> FFin;
  std::unique_ptr<TThreadClientSmtp> FThread;
  std::shared_ptr<TEnvoiSmtpPlusTard> FSoi;
};
}  // namespace

bool TMethodeSmtpAsync::EnvoyerAvecCallBackPuis(ICallBackClientSmtp* ACallBack, std::function<void(std::exception_ptr)> AFin)
{
  IBoucleEvenements* boucle = BouclePrincipale();
  // False leaves the sending unstarted, and the caller can fall back on the waiting form.
  if (!boucle || boucle->EstArretee()) return false;
  const auto envoi = std::make_shared<TEnvoiSmtpPlusTard>(ACallBack, std::move(AFin));
  envoi->Demarrer(boucle, FParametresSmtp.ConfigSmtp);
  return true;
}

TRef<IMethodeEnvoiEMail> TConstructeurMethodeSmtpAsync::Construire(const TypeParametresSmtp& AParametres)
{
  // The new reference is taken before the temporary one is released at the end of the statement.
  return TRef<IMethodeEnvoiEMail>(NouveauRef<TMethodeSmtpAsync>(AParametres, FAttente.get()).get());
}

bool TConditionAttenteThreadClientSmtp::FinDAttente(bool AArretApplication, bool AAuRepos)
{
  if (AAuRepos && !FTerminee)
  {
    // Read first: what the worker queued before it ended is delivered in this same call.
    FTerminee = FThread->Finished();
    FThread->RecupererParam(FPileParam);
    TObjetEmpilable* o = nullptr;
    while (FPileParam.TryDepiler(o))
    {
      std::unique_ptr<TParamThreadClientSmtp> p(static_cast<TParamThreadClientSmtp*>(o));
      p->InvoquerCallBack(FCallBack.get());
    }
    // A stopping application does not cut the wait short: the worker is asked to stop, and the
    // wait lasts until a later idle call finds it finished.
    if (AArretApplication && !FTerminee) FThread->DemanderInterruption(LoadResString(I_Attente_RS_ArretApplication));
  }
  return FTerminee;
}
