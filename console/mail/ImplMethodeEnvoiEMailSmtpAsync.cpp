#include "console/mail/ImplMethodeEnvoiEMailSmtpAsync.h"

KV_CLASSE_IMPL(TMethodeSmtpAsync)
KV_CLASSE_IMPL(TConstructeurMethodeSmtpAsync)
KV_CLASSE_IMPL(TConditionAttenteThreadClientSmtp)

TMethodeSmtpAsync::TMethodeSmtpAsync(const TypeParametresSmtp& AParametresSmtp, IAttente* AAttente)
    : TMethodeSmtp(AParametresSmtp), FAttente(AAttente)
{
}

TMethodeSmtpAsync::~TMethodeSmtpAsync() { FThread.reset(); }

void TMethodeSmtpAsync::DemanderInterruption(const std::string& ARaison)
{
  if (FThread) FThread->DemanderInterruption(ARaison);
}

void TMethodeSmtpAsync::EnvoyerAvecCallBack(ICallBackClientSmtp* ACallBack)
{
  const TypeParametresSmtp parametres = FParametresSmtp;
  FThread = std::make_unique<TThreadClientSmtp>(FAttente.get(), parametres.ConfigSmtp);
  struct Fin
  {
    std::unique_ptr<TThreadClientSmtp>& t;
    // The worker's destruction waits for its end.
    ~Fin() { t.reset(); }
  } fin{FThread};
  FThread->Approvisionner(ACallBack);
  FThread->Start();
  const auto condition = NouveauRef<TConditionAttenteThreadClientSmtp>(FThread.get(), ACallBack);
  FAttente->Attendre(condition.get(), 0);
  FThread->AttendreArret();
}

TRef<IMethodeEnvoiEMail> TConstructeurMethodeSmtpAsync::Construire(const TypeParametresSmtp& AParametres)
{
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
    if (AArretApplication && !FTerminee) FThread->DemanderInterruption(LoadResString(I_Attente_RS_ArretApplication));
  }
  return FTerminee;
}
