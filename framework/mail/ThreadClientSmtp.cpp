/*
 * Runs an SMTP client on a worker thread and brings its reports back to the asking thread. The
 * client calls the proxy, which wraps copies of the arguments in objects and queues them with
 * Empiler. The asking thread collects them with RecupererParam and invokes each on the real
 * callback; a request for mails thus ends in Approvisionner, which refills FCourriers. That list
 * and the queue are shared under FSectionCritique.
 */
#include "framework/mail/ThreadClientSmtp.h"

KV_CLASSE_IMPL(TParamThreadClientSmtp)
KV_CLASSE_IMPL(TParamDemanderApprovisionement)
KV_CLASSE_IMPL(TParamTraiterTrace)
KV_CLASSE_IMPL(TParamTraiterErreur)
KV_CLASSE_IMPL(TParamTraiterEchecCourrierEnvoye)
KV_CLASSE_IMPL(TParamTraiterSuccesCourrierEnvoye)
KV_CLASSE_IMPL(TThreadClientSmtp)
KV_CLASSE_IMPL(TProxyCallBackClientSmtp)

namespace
{
// Deep copies: the two threads never share a buffer.
std::string Copie(const std::string& ATexte) { return std::string(ATexte.data(), ATexte.size()); }

TypeCourrierSmtp Copie(const TypeCourrierSmtp& ACourrier) { return ACourrier.Dupliquer(); }
}  // namespace

// FThread is a plain pointer, so the thread object must outlive this request even after
// RecupererParam has moved it elsewhere.
void TParamDemanderApprovisionement::InvoquerCallBack(ICallBackClientSmtp* ACallBack) { FThread->Approvisionner(ACallBack); }

TThreadClientSmtp::TThreadClientSmtp(IReveilThread* AReveilThreadControle, const TypeConfigSmtp& AConfigSmtp)
    : TKVThread(AReveilThreadControle, false), FReveil(AReveilThreadControle)
{
  const auto proxy = NouveauRef<TProxyCallBackClientSmtp>(this);
  FClientSmtp = std::make_unique<TClientSmtp>(AConfigSmtp.Dupliquer(), proxy.get(), false);
}

TThreadClientSmtp::~TThreadClientSmtp()
{
  // The worker uses the client until it ends.
  Joindre();
  FClientSmtp.reset();
}

void TThreadClientSmtp::Execute() { FClientSmtp->EnvoyerTout(); }

void TThreadClientSmtp::Approvisionner(ICallBackClientSmtp* ACallBack)
{
  TypeCourriersSmtp courriers;
  // The callback and the copying run outside the lock, so a slow callback does not hold up the
  // worker.
  ACallBack->DemanderApprovisionement(courriers);
  if (courriers.empty()) return;
  TypeCourriersSmtp copies;
  copies.reserve(courriers.size());
  for (const auto& c : courriers) copies.push_back(Copie(c));
  std::lock_guard<std::mutex> v(FSectionCritique);
  for (auto& c : copies) FCourriers.push_back(std::move(c));
}

void TThreadClientSmtp::RecupererParam(TPileObjetsEmpilables& APileParam)
{
  std::lock_guard<std::mutex> v(FSectionCritique);
  APileParam.TransfererDepuis(FPileParam);
}

void TThreadClientSmtp::DemanderInterruption(const std::string& ARaison)
{
  if (FInterruptionDemandee) return;
  FInterruptionDemandee = true;
  FClientSmtp->DemanderInterruption(ARaison);
}

TypeCourriersSmtp TThreadClientSmtp::RecupererCourriersNonSoumis()
{
  std::lock_guard<std::mutex> v(FSectionCritique);
  return std::exchange(FCourriers, TypeCourriersSmtp());
}

void TThreadClientSmtp::Empiler(TParamThreadClientSmtp* AParam)
{
  bool etaitVide;
  {
    std::lock_guard<std::mutex> v(FSectionCritique);
    // Tested under the same lock as the addition: three reports queued before a collection cause
    // one wake-up, so the asking thread must take them all. The wake-up itself comes after the
    // lock is released.
    etaitVide = FPileParam.EstVide();
    FPileParam.Empiler(AParam);
  }
  if (etaitVide && FReveil) FReveil->Reveiller(this);
}

void TProxyCallBackClientSmtp::DemanderApprovisionement(TypeCourriersSmtp& ACourriers)
{
  ACourriers = FThread->RecupererCourriersNonSoumis();
  // Only a non-empty answer asks for a refill, so the first mails must come from a direct call to
  // Approvisionner.
  if (!ACourriers.empty()) FThread->Empiler(new TParamDemanderApprovisionement(FThread));
}

void TProxyCallBackClientSmtp::TraiterTrace(const std::string& ATrace) { FThread->Empiler(new TParamTraiterTrace(Copie(ATrace))); }

void TProxyCallBackClientSmtp::TraiterErreur(const std::string& AErreur)
{
  FThread->Empiler(new TParamTraiterErreur(Copie(AErreur)));
}

void TProxyCallBackClientSmtp::TraiterEchecCourrierEnvoye(const std::string& AErreur, const TypeCourrierSmtp& ACourrier)
{
  FThread->Empiler(new TParamTraiterEchecCourrierEnvoye(Copie(AErreur), Copie(ACourrier)));
}

void TProxyCallBackClientSmtp::TraiterSuccesCourrierEnvoye(const TypeCourrierSmtp& ACourrier)
{
  FThread->Empiler(new TParamTraiterSuccesCourrierEnvoye(Copie(ACourrier)));
}
