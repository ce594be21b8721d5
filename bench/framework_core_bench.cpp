// The binary formatter beside plain memory copies of the same bytes.
//   build/bench/bench_framework_core --benchmark_counters_tabular=true
// Compare the large-block rows with BM_Memcpy of the same size; the small-field rows
// report fields per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "framework/core/BinaryFormatter.h"
#include "framework/core/Flux.h"

namespace
{
constexpr int kChamps = 1000;  // per iteration, in groups of four

void EcrireChamps(TBinaryFormatter& f)
{
  for (int i = 0; i < kChamps / 4; ++i)
  {
    f.WriteInteger(i);
    f.WriteString("abc");
    f.WriteBoolean(true);
    f.WriteDouble(1.5);
  }
}

void BM_EcrireChampsPetits(benchmark::State& state)
{
  TMemoryStream flux;
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  for (auto _ : state)
  {
    flux.SetPosition(0);
    EcrireChamps(*f);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kChamps);
  state.SetBytesProcessed(state.iterations() * flux.GetSize());
}
BENCHMARK(BM_EcrireChampsPetits);

void BM_LireChampsPetits(benchmark::State& state)
{
  TMemoryStream flux;
  {
    TPossede<TBinaryFormatter> e(Nouveau<TBinaryFormatter>(&flux, false));
    EcrireChamps(*e);
  }
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  for (auto _ : state)
  {
    flux.SetPosition(0);
    for (int i = 0; i < kChamps / 4; ++i)
    {
      benchmark::DoNotOptimize(f->ReadInteger());
      benchmark::DoNotOptimize(f->ReadString());
      benchmark::DoNotOptimize(f->ReadBoolean());
      benchmark::DoNotOptimize(f->ReadDouble());
    }
  }
  state.SetItemsProcessed(state.iterations() * kChamps);
  state.SetBytesProcessed(state.iterations() * flux.GetSize());
}
BENCHMARK(BM_LireChampsPetits);

void BM_EcrireGrosBloc(benchmark::State& state)
{
  std::vector<std::uint8_t> bloc(static_cast<std::size_t>(state.range(0)), 0x5A);
  TMemoryStream flux;
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  for (auto _ : state)
  {
    flux.SetPosition(0);
    f->WriteBytes(bloc);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EcrireGrosBloc)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20);

void BM_LireGrosBloc(benchmark::State& state)
{
  std::vector<std::uint8_t> bloc(static_cast<std::size_t>(state.range(0)), 0x5A);
  TMemoryStream flux;
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  f->WriteBytes(bloc);
  for (auto _ : state)
  {
    flux.SetPosition(0);
    TBytes lu = f->ReadBytes();
    benchmark::DoNotOptimize(lu.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LireGrosBloc)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20);

// The baseline: the same bytes copied into memory that already exists (as the
// writer's reused stream) and into a fresh buffer (as the reader's result).
void BM_Memcpy(benchmark::State& state)
{
  std::vector<std::uint8_t> source(static_cast<std::size_t>(state.range(0)), 0x5A);
  std::vector<std::uint8_t> cible(source.size());
  for (auto _ : state)
  {
    std::memcpy(cible.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Memcpy)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20);

// The reader's case exactly: a fresh array filled from a source 4 bytes past an
// allocation's start (the length prefix comes first).
void BM_MemcpyNouveauTampon(benchmark::State& state)
{
  std::vector<std::uint8_t> source(static_cast<std::size_t>(state.range(0)) + 4, 0x5A);
  for (auto _ : state)
  {
    std::vector<std::uint8_t> cible(source.begin() + 4, source.end());
    benchmark::DoNotOptimize(cible.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MemcpyNouveauTampon)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20);
}  // namespace

BENCHMARK_MAIN();
