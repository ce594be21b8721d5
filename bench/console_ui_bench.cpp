// Recolouring of a 512 × 512 picture of 16 colours against a plain pass that copies the
// same pixels.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdint>
#include <cstring>

#include "console/ui/skin/BitmapChangeColor.h"
#include "platform/gui/Graphiques.h"

namespace
{
constexpr int COTE = 512;

// 16 colours in 8 × 8 tiles, as an icon sheet would have them.
void Remplir(TBitmap& B)
{
  B.SetSize(COTE, COTE);
  for (int y = 0; y < COTE; ++y)
  {
    auto* ligne = reinterpret_cast<std::uint32_t*>(B.Image().scanLine(y));
    for (int x = 0; x < COTE; ++x)
    {
      const std::uint32_t i = static_cast<std::uint32_t>((x / 8 + y / 8) % 16);
      ligne[x] = 0xFF000000u | ((i * 15) << 16) | ((40 + i * 9) << 8) | (200 - i * 7);
    }
  }
}

void BM_CopiePixels(benchmark::State& AEtat)
{
  TBitmap source, cible;
  Remplir(source);
  cible.SetSize(COTE, COTE);
  for (auto _ : AEtat)
  {
    for (int y = 0; y < COTE; ++y)
    {
      const auto* s = reinterpret_cast<const std::uint32_t*>(source.Image().constScanLine(y));
      auto* c = reinterpret_cast<std::uint32_t*>(cible.Image().scanLine(y));
      for (int x = 0; x < COTE; ++x) c[x] = s[x];
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopiePixels);

void BM_ChangeImage(benchmark::State& AEtat)
{
  TBitmap source, cible;
  Remplir(source);
  TBitmapChangeColor changeur;
  changeur.AjouterCouleursEnCorrespondance(RGB(0, 40, 200), RGB(200, 30, 30));
  for (auto _ : AEtat)
  {
    AEtat.PauseTiming();
    cible.Image() = source.Image().copy();
    AEtat.ResumeTiming();
    benchmark::DoNotOptimize(changeur.ChangeImage(cible));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ChangeImage);
}  // namespace

BENCHMARK_MAIN();
