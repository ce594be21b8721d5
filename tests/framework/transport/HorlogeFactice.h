// A loop whose timers run on a clock the test advances; other tasks go to the real loop.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "platform/core/BoucleEvenements.h"

// Lets a test trigger periodic timers without waiting: ProgrammerMinuterie records them against a
// virtual time that moves only in Avancer, while posted tasks and loop control go to the wrapped
// loop, which must outlive this object.
class THorlogeFactice final : public IBoucleEvenements
{
public:
  explicit THorlogeFactice(IBoucleEvenements& AReelle) : FReelle(AReelle) {}

  void Poster(std::function<void()> ATache) override { FReelle.Poster(std::move(ATache)); }
  bool ExecuterUnPas(std::int64_t ADelaiMs) override { return FReelle.ExecuterUnPas(ADelaiMs); }
  void Executer() override { FReelle.Executer(); }
  void Arreter() override { FReelle.Arreter(); }
  bool EstArretee() const override { return FReelle.EstArretee(); }
  void Relancer() override { FReelle.Relancer(); }
  std::uint64_t ProgrammerMinuterie(std::int64_t AIntervalleMs, std::function<void()> ATache) override
  {
    // Identifiers start at 1, so 0 is never returned for a timer.
    FMinuteries[++FDernier] = {FMaintenant + AIntervalleMs, AIntervalleMs, std::move(ATache)};
    return FDernier;
  }
  void AnnulerMinuterie(std::uint64_t AId) override { FMinuteries.erase(AId); }

  // Fires every tick due up to now + ADureeMs, in time order.
  void Avancer(std::int64_t ADureeMs)
  {
    const std::int64_t fin = FMaintenant + ADureeMs;
    for (;;)
    {
      auto prochain = FMinuteries.end();
      // The search restarts after every tick because a tick may add or cancel timers. With an
      // interval of 10, advancing by 25 from 0 fires at 10 and 20, then stops at 25. On equal due
      // times the lowest identifier goes first.
      for (auto it = FMinuteries.begin(); it != FMinuteries.end(); ++it)
        if (it->second.Echeance <= fin && (prochain == FMinuteries.end() || it->second.Echeance < prochain->second.Echeance))
          prochain = it;
      if (prochain == FMinuteries.end()) break;
      FMaintenant = prochain->second.Echeance;
      // Rearmed before the call, since the entry may be gone afterwards; intervals must be
      // positive for the loop to end.
      prochain->second.Echeance += prochain->second.Intervalle;
      auto tache = prochain->second.Tache;  // the tick may cancel its own timer
      tache();
    }
    FMaintenant = fin;
  }
  std::size_t NombreMinuteries() const { return FMinuteries.size(); }

private:
  struct TMinuterie
  {
    std::int64_t Echeance;
    std::int64_t Intervalle;
    std::function<void()> Tache;
  };
  IBoucleEvenements& FReelle;
  std::int64_t FMaintenant = 0;
  std::uint64_t FDernier = 0;
  std::map<std::uint64_t, TMinuterie> FMinuteries;
};
