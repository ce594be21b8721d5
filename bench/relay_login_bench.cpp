// One accepted connection's decision and count by the TCP clients' blacklisting, its
// table at the record limit of level 3 (1000 entities), against a std::map keyed by
// (address, machine) doing the same find and update.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/application/ImplInformationApplication.h"
#include "framework/core/Dates.h"
#include "relay/login/BlackListageServeurTCP.h"

namespace
{
// The header comment's record limit; the set-up below checks that the table really holds this many
// entities before anything is timed.
constexpr int ENTITES = 1000;

std::vector<std::string> Adresses()
{
  std::vector<std::string> a;
  for (int i = 0; i < ENTITES; ++i) a.push_back("10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1));
  return a;
}

void BM_SurOuvertureCanal(benchmark::State& AEtat)
{
  const std::vector<std::string> adresses = Adresses();
  TRef<TBlackListageServeurTCP> suivi = NouveauRef<TBlackListageServeurTCP>(
      NouveauRef<TInformationApplication>("MIRELTO", PKV_MIRELTO, GAI_Zororo, TypeVersion{26, 1, 0, 0}, win64, FRANCE,
                                          SEN_Aucune)
          .get(),
      nullptr, nullptr, TypeGenresApplicationKovalin{GAI_ServeurHttp}, TypeGenresApplicationKovalin{GAI_Client}, std::string(),
      std::string());
  // Fills the table outside the timed loop, so that the loop meets only addresses already
  // presented once.
  for (const std::string& a : adresses)
  {
    bool acceptee = true;
    suivi->SurOuvertureCanal(a, acceptee);
  }
  // A table of another size would make the comparison meaningless; SkipWithError, called before
  // the loop, keeps its body from running.
  if (suivi->Moteur().NombreEntites() != ENTITES) AEtat.SkipWithError("table not at its limit");
  std::size_t i = 0;
  for (auto _ : AEtat)
  {
    bool acceptee = true;
    suivi->SurOuvertureCanal(adresses[i], acceptee);
    benchmark::DoNotOptimize(acceptee);
    // Moves to another address at each turn, wrapping from 999 to 0, so that no single entry stays
    // hot.
    i = (i + 1) % adresses.size();
  }
}
BENCHMARK(BM_SurOuvertureCanal);

struct TEntite
{
  bool Suspendue = false;
  std::uint32_t Points = 0;
  std::int64_t Tick = 0;
};

void BM_MapReference(benchmark::State& AEtat)
{
  const std::vector<std::string> adresses = Adresses();
  std::map<std::pair<std::string, std::string>, TEntite> table;
  for (const std::string& a : adresses) table[{a, std::string()}] = TEntite{false, 2, TickCountActuel()};
  std::size_t i = 0;
  for (auto _ : AEtat)
  {
    // The decision: found and not suspended; the count: 2 points, tick now.
    auto it = table.find({adresses[i], std::string()});
    bool acceptee = it == table.end() || !it->second.Suspendue;
    if (acceptee && it != table.end())
    {
      it->second.Points += 2;
      // An entry starts at 2 points and gains 2 per visit, so its 1499th visit reaches 3000; from
      // then on only the find is done.
      it->second.Suspendue = it->second.Points >= 3000;
      it->second.Tick = TickCountActuel();
    }
    benchmark::DoNotOptimize(acceptee);
    i = (i + 1) % adresses.size();
  }
}
BENCHMARK(BM_MapReference);
}  // namespace

BENCHMARK_MAIN();
