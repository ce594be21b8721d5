// The TCP frame decoder beside a plain copy of the same bytes.
//   build/bench/bench_framework_transport
// BM_DecoderOrdresReseau decodes a read of 64 network orders of 1 KiB each (sent
// uncompressed, as the relay forwards them); BM_Memcpy copies the same bytes once.
// BM_DecoderHostsCompresses decodes compressed host records. BM_TrameIncomplete is
// the cost of a frame whose last byte has not arrived.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "framework/transport/TrameTCP.h"

namespace
{
constexpr int kOrdres = 64;

TBytes FluxOrdresReseau()
{
  TBytes flux, payload(1024, 0x42);
  for (int i = 0; i < kOrdres; ++i)
  {
    TBytes t = EncoderTrameOrdreReseau(i + 1, 0, payload);
    flux.insert(flux.end(), t.begin(), t.end());
  }
  return flux;
}

void BM_DecoderOrdresReseau(benchmark::State& state)
{
  TBytes flux = FluxOrdresReseau();
  TOrdreRecu ordre;
  for (auto _ : state)
  {
    TBufferDynamique file;
    file.Put(flux.data(), static_cast<std::int64_t>(flux.size()));
    int n = 0;
    while (DecoderTrame(file, "c", ordre)) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(flux.size()));
  state.SetItemsProcessed(state.iterations() * kOrdres);
}
BENCHMARK(BM_DecoderOrdresReseau);

void BM_Memcpy(benchmark::State& state)
{
  TBytes flux = FluxOrdresReseau();
  TBytes cible(flux.size());
  for (auto _ : state)
  {
    // As the decoder's queue receives the read, then copies each frame out once.
    TBytes lu(flux.begin(), flux.end());
    std::memcpy(cible.data(), lu.data(), lu.size());
    benchmark::DoNotOptimize(cible.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(flux.size()));
}
BENCHMARK(BM_Memcpy);

void BM_DecoderHostsCompresses(benchmark::State& state)
{
  std::string hote = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><HOST PRODUIT=\"PKV_MIRELTO\" VERSION=\"2026.1.0.42\""
                     " PAYS=\"France\" APPLICATION=\"Client\" WINDOWS=\"Linux 6\" NOMHOTE=\"poste-17\" PORT=\"49400\"/>";
  TBytes flux;
  for (int i = 0; i < kOrdres; ++i)
  {
    TBytes t = EncoderTrame(i, CM_ENVOYER_HOST,
                            {std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(hote.data()), hote.size())});
    flux.insert(flux.end(), t.begin(), t.end());
  }
  TOrdreRecu ordre;
  for (auto _ : state)
  {
    TBufferDynamique file;
    file.Put(flux.data(), static_cast<std::int64_t>(flux.size()));
    while (DecoderTrame(file, "c", ordre))
    {
    }
  }
  state.SetItemsProcessed(state.iterations() * kOrdres);
}
BENCHMARK(BM_DecoderHostsCompresses);

void BM_TrameIncomplete(benchmark::State& state)
{
  TBytes t = EncoderTrameOrdreReseau(1, 0, TBytes(1024, 1));
  TBufferDynamique file;
  file.Put(t.data(), static_cast<std::int64_t>(t.size() - 1));
  TOrdreRecu ordre;
  for (auto _ : state) benchmark::DoNotOptimize(DecoderTrame(file, "c", ordre));
}
BENCHMARK(BM_TrameIncomplete);
}  // namespace

BENCHMARK_MAIN();
