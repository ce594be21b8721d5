// The display table of a tree list against plain work on the same table: folding and
// deploying a parent of 1,000 children against 1,000 modifications; adding 100,000 rows
// against adding them to a table without display hooks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "console/lists/XiTableAffListe.h"

namespace
{
struct TLigneBanc
{
  std::uint32_t Pere = 0;
  bool Deployable = true;
  bool Deploye = true;
  std::int32_t ValeurTri = 0;
  bool Visible = true;
  std::int32_t Cle = 0;
  std::int32_t Compteur = 0;
};
KV_RECORD(TLigneBanc, KV_CHAMP(TLigneBanc, Pere), KV_CHAMP(TLigneBanc, Deployable), KV_CHAMP(TLigneBanc, Deploye),
          KV_CHAMP(TLigneBanc, ValeurTri), KV_CHAMP(TLigneBanc, Visible), KV_CHAMP(TLigneBanc, Cle),
          KV_CHAMP(TLigneBanc, Compteur))

class TTableBanc : public TXiTableAffListe<TLigneBanc>
{
public:
  std::int32_t ComparerContenusPourTri(const TLigneBanc& A, const TLigneBanc& B) override { return (A.Cle > B.Cle) - (A.Cle < B.Cle); }
};

constexpr std::int32_t N = 100000;
constexpr std::int32_t FILS = 1000;

// 100 parents of 999 rows each, then one parent of 1,000 children: 100,000 rows.
std::uint32_t Remplir(TTableBanc& T)
{
  T.DefinirChampsArbre("Pere", "Deployable", "Deploye", "ValeurTri", "Visible");
  std::uint32_t parent = 0;
  TLigneBanc l;
  for (std::int32_t i = 0; i < N - FILS - 1; ++i)
  {
    l.Pere = i % 999 == 0 ? 0 : parent;
    l.Cle = i;
    const std::uint32_t n = T.Ajouter(l);
    if (l.Pere == 0) parent = n;
  }
  l.Pere = 0;
  const std::uint32_t grand = T.Ajouter(l);
  // Leaves: neither deployable nor deployed.
  l.Pere = grand;
  l.Deployable = l.Deploye = false;
  for (std::int32_t i = 0; i < FILS; ++i) T.Ajouter(l);
  T.GetMajValeurTri()->Actualiser();
  T.GetMajVisibilite()->MettreAJour();
  return grand;
}

// The same writes as a fold then a deploy (the children's visible field, off then on),
// made directly.
void BM_MilleModifications(benchmark::State& AEtat)
{
  TTableBanc t;
  const std::uint32_t grand = Remplir(t);
  const std::vector<std::uint32_t> fils = t.GetListeFils(grand, true, false);
  for (auto _ : AEtat)
    for (const bool visible : {false, true})
      for (std::uint32_t n : fils)
      {
        TLigneBanc l = *t.Ligne(n);
        l.Visible = visible;
        t.Modifier(n, l);
      }
}
BENCHMARK(BM_MilleModifications)->Unit(benchmark::kMillisecond);

void BM_ReplierPuisDeployer(benchmark::State& AEtat)
{
  TTableBanc t;
  const std::uint32_t grand = Remplir(t);
  bool fournie = false;
  std::vector<std::uint32_t> lignes;
  for (auto _ : AEtat)
  {
    t.Deployer(grand, false, fournie, lignes);
    t.Deployer(grand, true, fournie, lignes);
  }
  AEtat.counters["lignes"] = t.GetNombreLignes();
}
BENCHMARK(BM_ReplierPuisDeployer)->Unit(benchmark::kMillisecond);

void BM_AjoutTXi(benchmark::State& AEtat)
{
  // Making and freeing the table stay out of the measure.
  std::unique_ptr<TXi<TLigneBanc>> t;
  for (auto _ : AEtat)
  {
    AEtat.PauseTiming();
    t = std::make_unique<TXi<TLigneBanc>>();
    AEtat.ResumeTiming();
    TLigneBanc l;
    for (std::int32_t i = 0; i < N; ++i)
    {
      l.Cle = i;
      t->Ajouter(l);
    }
  }
}
BENCHMARK(BM_AjoutTXi)->Unit(benchmark::kMillisecond);

// AArbre: with the tree fields and the display index; else the change hook alone.
void AjoutTableAffichage(benchmark::State& AEtat, bool AArbre)
{
  std::unique_ptr<TTableBanc> t;
  std::int64_t notifs = 0;
  for (auto _ : AEtat)
  {
    AEtat.PauseTiming();
    t = std::make_unique<TTableBanc>();
    if (AArbre) t->DefinirChampsArbre("Pere", "Deployable", "Deploye", "ValeurTri", "Visible");
    t->Interfaceur()->SetSurModification([&notifs](const std::vector<std::uint32_t>&, std::uint8_t) { ++notifs; });
    AEtat.ResumeTiming();
    TLigneBanc l;
    for (std::int32_t i = 0; i < N; ++i)
    {
      l.Cle = i;
      l.ValeurTri = i + 1;
      t->Ajouter(l);
    }
  }
  benchmark::DoNotOptimize(notifs);
}
void BM_AjoutTableAffichage(benchmark::State& AEtat) { AjoutTableAffichage(AEtat, true); }
BENCHMARK(BM_AjoutTableAffichage)->Unit(benchmark::kMillisecond);
void BM_AjoutTableSansArbre(benchmark::State& AEtat) { AjoutTableAffichage(AEtat, false); }
BENCHMARK(BM_AjoutTableSansArbre)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
