// The main thread's wait of an event-loop program: it keeps running the loop's
// tasks and the idle services until its condition holds. A timer period (the
// shortest of the nested waits) bounds each sleep so that the condition is asked
// again at least that often.
#pragma once

#include <cstdint>

#include "framework/core/I_Attente.h"
#include "framework/core/ObjetInterfacable.h"

class IBoucleEvenements;

class TAttenteApplicationVcl : public TInterfacedObject, public virtual IAttente
{
  KV_CLASSE(TAttenteApplicationVcl, TInterfacedObject)
  KV_INTERFACES(IAttente, IReveilThread)
  // ABoucle nullptr: the main loop.
  explicit TAttenteApplicationVcl(IBoucleEvenements* ABoucle = nullptr);

  // IReveilThread
  void Reveiller(TObject* ASender) override;
  // IAttente
  void Attendre(IConditionFinDAttente* ACondition, std::int64_t ADelai) override;
  bool EstEnAttente() override { return FCompteurAttentesEnCours > 0; }
  void* DesactiverFenetres() override { return nullptr; }
  void ReactiverFenetres(void*) override {}

  // The timer's period in milliseconds (0: off).
  std::int64_t Intervalle() const { return FIntervalle; }

private:
  IBoucleEvenements* Boucle() const;

  IBoucleEvenements* FBoucle;
  std::int32_t FCompteurAttentesEnCours = 0;
  std::int64_t FIntervalle = 0;
};
