/*
 * Runs the event loop step by step while a wait lasts, and keeps the program's windows disabled
 * during modal waits. The two are counted apart: Attendre counts the running waits,
 * DesactiverFenetres and ReactiverFenetres the pending disablings, and only the step from 0 to 1
 * and the one back to 0 touch the windows. The wait cursor depends on a timer of the loop, so a
 * short wait ends without showing it.
 */
#include "framework/application/AttenteBoucleApplication.h"

#include <chrono>
#include <thread>
#include <utility>

#include "framework/application/I_FenetresAttenteModale.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/ServicesApplication.h"
#include "platform/core/BoucleEvenements.h"

KV_CLASSE_IMPL(TAttenteBoucleApplication)

TAttenteBoucleApplication::TAttenteBoucleApplication(IBoucleEvenements* ABoucle) : FBoucle(ABoucle) {}

TAttenteBoucleApplication::~TAttenteBoucleApplication()
{
  if (FDesactivations > 0)
  {
    // With 3 disablings pending, the count is cut to 1 so that this single call reaches 0, cancels
    // the timer whose task uses this object, and enables the windows.
    FDesactivations = 1;
    ReactiverFenetres(this);
  }
}

IBoucleEvenements* TAttenteBoucleApplication::Boucle() const { return FBoucle ? FBoucle : BouclePrincipale(); }

void TAttenteBoucleApplication::Reveiller(TObject*)
{
  if (IBoucleEvenements* b = Boucle()) b->Poster([] {});
}

void TAttenteBoucleApplication::Attendre(IConditionFinDAttente* ACondition, std::int64_t ADelai)
{
  IBoucleEvenements* b = Boucle();
  const auto arretee = [b] { return !b || b->EstArretee(); };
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
    TAttenteBoucleApplication& a;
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
  Fin fin{*this, ancien, change, b};
  while (!ACondition->FinDAttente(arretee(), false))
  {
    if (b && b->ExecuterUnPas(0)) continue;
    // Idle: the idle services run, then the loop sleeps until a task or the timer.
    TServicesApplication::Invoquer(dsiIdle);
    // An idle service may have met the condition; without this second test the loop could go to
    // sleep on a finished wait.
    if (ACondition->FinDAttente(arretee(), true)) break;
    if (b && !arretee())
      b->ExecuterUnPas(FIntervalle > 0 ? FIntervalle : -1);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(FIntervalle > 0 ? FIntervalle : 10));
  }
}

void* TAttenteBoucleApplication::DesactiverFenetres()
{
  if (FDesactivations++ > 0) return this;
  ++FAttentesModales;
  TSingletonDictionnaireExtensions::TryGetExtension(FFenetres);
  if (!FFenetres) return this;
  FFenetres->Desactiver();
  // The cursor only for a wait the user can notice; the timer's task runs in whichever
  // nested loop is then running.
  FBoucleSablier = Boucle();
  if (FBoucleSablier)
    FMinuterieSablier = FBoucleSablier->ProgrammerMinuterie(IFenetresAttenteModale::DELAI_SABLIER_MS, [this] {
      // Cancelled at its first tick; the number set to 0 keeps ReactiverFenetres from cancelling
      // it again.
      FBoucleSablier->AnnulerMinuterie(std::exchange(FMinuterieSablier, 0));
      if (FSablier || !FFenetres) return;
      FSablier = true;
      FFenetres->Sablier(true);
    });
  return this;
}

void TAttenteBoucleApplication::ReactiverFenetres(void* AFenetres)
{
  // A null token or a call with nothing pending does nothing; from 2 the count falls to 1 and the
  // windows stay disabled.
  if (!AFenetres || FDesactivations <= 0 || --FDesactivations > 0) return;
  if (FMinuterieSablier != 0) FBoucleSablier->AnnulerMinuterie(std::exchange(FMinuterieSablier, 0));
  FBoucleSablier = nullptr;
  // The field is emptied before the calls below, so a modal wait begun from one of them takes its
  // own reference.
  TRef<IFenetresAttenteModale> fenetres = std::move(FFenetres);
  FFenetres = nullptr;
  if (!fenetres) return;
  if (std::exchange(FSablier, false)) fenetres->Sablier(false);
  fenetres->Reactiver();
}
