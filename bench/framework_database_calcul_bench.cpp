// The recomputation of a computed Boolean field beside the loop a caller would write by
// hand, on the same table in the same run.
//   build/bench/bench_framework_database_calcul --benchmark_min_time=0.5
// Ratio to read: MajChampBool/100000 ÷ BoucleSimple/100000 (1 % of the rows change at
// each pass; both read every row and modify the same rows through the table).
#include <benchmark/benchmark.h>

#include "framework/database/CalculChampBool.h"
#include "framework/database/InfosChamps.h"
#include "framework/database/Xi.h"

namespace
{
struct TLigneListe
{
  std::int32_t Valeur = 0;
  bool Coche = false;
  std::uint32_t Parent = 0;
  std::string Libelle;
};
KV_RECORD(TLigneListe, KV_CHAMP(TLigneListe, Valeur), KV_CHAMP(TLigneListe, Coche), KV_CHAMP(TLigneListe, Parent),
          KV_CHAMP(TLigneListe, Libelle))

void Remplir(TXi<TLigneListe>& ATable, std::int64_t N)
{
  for (std::int64_t i = 0; i < N; ++i)
  {
    TLigneListe l;
    l.Valeur = static_cast<std::int32_t>(i);
    l.Libelle = "ligne " + std::to_string(i);
    ATable.Ajouter(&l);
  }
}

// One row in a hundred takes the pass's parity; the others stay False.
bool Predicat(const TXi<TLigneListe>& ATable, std::uint32_t ANumero, bool AParite)
{
  return static_cast<const TLigneListe*>(ATable.Contenu(ANumero))->Valeur % 100 == 0 && AParite;
}

void BM_MajChampBool(benchmark::State& s)
{
  TXi<TLigneListe> t;
  Remplir(t, s.range(0));
  bool parite = false;
  auto maj = CreerMajChampBool(t, *t.GetInfosChamps()->GetInfoChamp("Coche"),
                               [&](std::uint32_t n) { return Predicat(t, n, parite); });
  for (auto _ : s)
  {
    parite = !parite;
    maj->MettreAJour();
  }
  s.SetItemsProcessed(s.iterations() * s.range(0));
}

void BM_BoucleSimple(benchmark::State& s)
{
  TXi<TLigneListe> t;
  Remplir(t, s.range(0));
  bool parite = false;
  TLigneListe tampon;
  for (auto _ : s)
  {
    parite = !parite;
    for (std::uint32_t n : t.ListeNumeros())
    {
      const auto* c = static_cast<const TLigneListe*>(t.Contenu(n));
      const bool v = Predicat(t, n, parite);
      if (c->Coche == v) continue;
      tampon = *c;
      tampon.Coche = v;
      t.Modifier(n, &tampon);
    }
  }
  s.SetItemsProcessed(s.iterations() * s.range(0));
}
}  // namespace

BENCHMARK(BM_MajChampBool)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoucleSimple)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
