/*
 * Blocks the calling thread until a condition object reports its end, alternating tests of that
 * condition, idle services and sleeps. Attendre drives the cycle and Dormir does the sleeping, on
 * the event loop while it runs, otherwise on a private event. Reveiller cuts a sleep short by
 * setting the event's flag and posting to the loop. The condition alone decides the end: a wake-up
 * merely causes it to be tested again.
 */
#include "framework/core/AttenteBloquante.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "framework/core/Dates.h"
#include "framework/core/ServicesApplication.h"
#include "platform/core/BoucleEvenements.h"

KV_CLASSE_IMPL(TAttenteBloquante)
KV_CLASSE_IMPL(TAttenteApplicationConsole)
KV_CLASSE_IMPL(TConditionAttenteDelai)
KV_CLASSE_IMPL(TConditionAttenteBouclePrincipale)

// An auto-reset event: one wake-up releases one sleep.
struct TAttenteBloquante::TEvenement
{
  std::mutex Verrou;
  std::condition_variable Condition;
  // Read and written under Verrou; it keeps a wake-up that arrives while nobody is sleeping.
  bool Signale = false;
};

TAttenteBloquante::TAttenteBloquante(bool AExecuterServicesKovalin, IBoucleEvenements* ABoucle)
    : FExecuterServicesKovalin(AExecuterServicesKovalin), FBoucle(ABoucle), FEvenement(std::make_unique<TEvenement>())
{
}

TAttenteBloquante::~TAttenteBloquante() = default;

void TAttenteBloquante::Reveiller(TObject*)
{
  {
    std::lock_guard<std::mutex> v(FEvenement->Verrou);
    FEvenement->Signale = true;
  }
  FEvenement->Condition.notify_all();
  // An empty task cuts the loop's sleep short.
  if (FBoucle && !FBoucle->EstArretee()) FBoucle->Poster([] {});
}

bool TAttenteBloquante::EstEnAttente() { return FCompteurAttentesEnCours > 0; }

void TAttenteBloquante::Dormir(std::int64_t ATranche)
{
  TEvenement& e = *FEvenement;
  {
    std::lock_guard<std::mutex> v(e.Verrou);
    // A wake-up that came before the sleep is consumed here, so the caller retests its condition
    // at once.
    if (std::exchange(e.Signale, false)) return;
  }
  if (FBoucle && !FBoucle->EstArretee())
  {
    // Sleeps on the loop: its sockets and timers keep being served meanwhile.
    FBoucle->ExecuterUnPas(ATranche);
    std::lock_guard<std::mutex> v(e.Verrou);
    // The wake-up that ended this step may also have set the flag; left set, it would cancel the
    // next sleep.
    e.Signale = false;
    return;
  }
  std::unique_lock<std::mutex> v(e.Verrou);
  if (ATranche < 0)
    e.Condition.wait(v, [&] { return e.Signale; });
  else
    e.Condition.wait_for(v, std::chrono::milliseconds(ATranche), [&] { return e.Signale; });
  e.Signale = false;
}

void TAttenteBloquante::Attendre(IConditionFinDAttente* ACondition, std::int64_t ADelai)
{
  // A delay of 250 stays 250, while 0 or a negative one becomes -1, a sleep without limit.
  const std::int64_t tranche = ADelai > 0 ? static_cast<std::int64_t>(static_cast<std::uint32_t>(ADelai)) : -1;
  ++FCompteurAttentesEnCours;
  struct TSortie
  {
    // The destructor restores the counter on break, normal end and exception alike.
    std::int32_t& C;
    ~TSortie() { --C; }
  } sortie{FCompteurAttentesEnCours};
  while (!ACondition->FinDAttente(false, false))
  {
    bool fait = true;
    if (FExecuterServicesKovalin)
    {
      fait = TServicesApplication::Invoquer(dsiIdle);
      // The services may just have fulfilled the condition; without this test the sleep could last
      // until an unrelated wake-up.
      if (fait && ACondition->FinDAttente(false, false)) break;
    }
    if (fait)
      Dormir(tranche);
    else if (FBoucle && !FBoucle->EstArretee())
      // A service has more to do: no sleep, but the loop's ready sockets are served, or a
      // wait whose answer comes through them would spin for ever.
      FBoucle->ExecuterUnPas(0);
  }
}

TAttenteApplicationConsole::TAttenteApplicationConsole(IBoucleEvenements* ABoucle) : TAttenteBloquante(true, ABoucle)
{
  DefinirReveilThreadPrincipal(this);
}

TAttenteApplicationConsole::~TAttenteApplicationConsole() { RetirerReveilThreadPrincipal(this); }

// The deadline runs from construction, so time spent before Attendre counts too.
TConditionAttenteDelai::TConditionAttenteDelai(std::int64_t ADelai)
    : TObjetInterfacable(true), FEcheance(TickCountActuel() + ADelai)
{
}

bool TConditionAttenteDelai::FinDAttente(bool AArretApplication, bool)
{
  FAtteinte = AArretApplication || FAtteinte || TickCountActuel() > FEcheance;
  return FAtteinte;
}

bool TConditionAttenteBouclePrincipale::FinDAttente(bool, bool AAuRepos)
{
  if (!AAuRepos) return false;
  return !TServicesApplication::Invoquer(dsiBouclePrincApp);
}

void AttendreAvecDelai(IAttente* AAttente, std::int64_t ADelai)
{
  // A negative delay goes on, but its deadline is already past, so the first test ends the wait.
  if (ADelai == 0) return;
  TRef<IConditionFinDAttente> c = NouveauRef<TConditionAttenteDelai>(ADelai);
  AAttente->Attendre(c.get(), ADelai);
}

EAbort CreerExceptionArretApplication() { return EAbort(I_Attente_RS_ArretApplication); }

TRef<IConditionFinDAttente> CreerConditionAttenteBouclePrincipale()
{
  return NouveauRef<TConditionAttenteBouclePrincipale>();
}
