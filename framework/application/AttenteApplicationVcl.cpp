/*
 * Builds a blocking wait from single steps of an event loop. A task or an idle service may call
 * Attendre again, so nested waits share FIntervalle and the counter behind EstEnAttente, and each
 * puts its own change back when it leaves. Reveiller posts an empty task, which gives a sleeping
 * loop something to run.
 */
#include "framework/application/AttenteApplicationVcl.h"

#include <chrono>
#include <thread>

#include "framework/core/ServicesApplication.h"
#include "platform/core/BoucleEvenements.h"

KV_CLASSE_IMPL(TAttenteApplicationVcl)

TAttenteApplicationVcl::TAttenteApplicationVcl(IBoucleEvenements* ABoucle) : FBoucle(ABoucle) {}

IBoucleEvenements* TAttenteApplicationVcl::Boucle() const { return FBoucle ? FBoucle : BouclePrincipale(); }

void TAttenteApplicationVcl::Reveiller(TObject*)
{
  if (IBoucleEvenements* b = Boucle()) b->Poster([] {});
}

void TAttenteApplicationVcl::Attendre(IConditionFinDAttente* ACondition, std::int64_t ADelai)
{
  IBoucleEvenements* b = Boucle();
  const auto arretee = [b] { return !b || b->EstArretee(); };
  // With 500 in force, a nested wait asking for 200 sets 200 and later restores 500; one asking
  // for 800 leaves 500.
  const std::int64_t ancien = FIntervalle;
  bool change = false;
  if (arretee())
    FIntervalle = 0;
  else if (ADelai != 0 && (FIntervalle == 0 || ADelai < FIntervalle))
  {
    FIntervalle = ADelai;
    change = true;
  }
  ++FCompteurAttentesEnCours;
  struct Fin
  {
    TAttenteApplicationVcl& a;
    std::int64_t ancien;
    bool change;
    IBoucleEvenements* b;
    ~Fin()
    {
      --a.FCompteurAttentesEnCours;
      if (!b || b->EstArretee())
        a.FIntervalle = 0;
      else if (change)
        a.FIntervalle = ancien;
    }
  };
  // The destructor restores the shared state even when a task or the condition throws.
  Fin fin{*this, ancien, change, b};
  while (!ACondition->FinDAttente(arretee(), false))
  {
    if (b && b->ExecuterUnPas(0)) continue;
    // Idle: the idle services run, then the loop sleeps until a task or the timer.
    TServicesApplication::Invoquer(dsiIdle);
    if (ACondition->FinDAttente(arretee(), true)) break;
    if (b && !arretee())
      b->ExecuterUnPas(FIntervalle > 0 ? FIntervalle : -1);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(FIntervalle > 0 ? FIntervalle : 10));
  }
}
