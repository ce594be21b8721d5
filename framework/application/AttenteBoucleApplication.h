// The main thread's wait of an event-loop program: it keeps running the loop's
// tasks and the idle services until its condition holds. A timer period (the
// shortest of the nested waits) bounds each sleep so that the condition is asked
// again at least that often.
// Disabling the windows is counted: the first DesactiverFenetres disables them through the
// program's IFenetresAttenteModale and arms the wait cursor, the matching last
// ReactiverFenetres gives both back, so nested modal waits make one for the user.
#pragma once

#include <cstdint>

#include "framework/core/AttenteSurBoucle.h"
#include "framework/core/I_Attente.h"
#include "framework/core/ObjetInterfacable.h"

class IBoucleEvenements;
class IFenetresAttenteModale;

class TAttenteBoucleApplication : public TInterfacedObject, public virtual IAttente, public IAttenteSurBoucle
{
  KV_CLASSE(TAttenteBoucleApplication, TInterfacedObject)
  KV_INTERFACES(IAttente, IReveilThread)
  // ABoucle nullptr: the main loop.
  explicit TAttenteBoucleApplication(IBoucleEvenements* ABoucle = nullptr);
  ~TAttenteBoucleApplication() override;

  // IReveilThread
  void Reveiller(TObject* ASender) override;
  // IAttente
  void Attendre(IConditionFinDAttente* ACondition, std::int64_t ADelai) override;
  bool EstEnAttente() override { return FCompteurAttentesEnCours > 0; }
  // Never nullptr; each result is given back once to ReactiverFenetres.
  void* DesactiverFenetres() override;
  void ReactiverFenetres(void* AFenetres) override;
  IBoucleEvenements* BoucleAttente() override { return Boucle(); }

  // The timer's period in milliseconds (0: off).
  std::int64_t Intervalle() const { return FIntervalle; }
  // The modal waits in progress (nested ones included), and the outermost ones begun so far.
  std::int32_t FenetresDesactivees() const { return FDesactivations; }
  std::int32_t AttentesModales() const { return FAttentesModales; }

private:
  IBoucleEvenements* Boucle() const;

  IBoucleEvenements* FBoucle;
  std::int32_t FCompteurAttentesEnCours = 0;
  std::int64_t FIntervalle = 0;
  std::int32_t FDesactivations = 0;
  std::int32_t FAttentesModales = 0;
  // Held from the outermost modal wait's start to its end (nil: no program windows).
  TRef<IFenetresAttenteModale> FFenetres;
  IBoucleEvenements* FBoucleSablier = nullptr;
  std::uint64_t FMinuterieSablier = 0;
  bool FSablier = false;
};
