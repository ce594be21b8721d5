// Recolouring of a 512 × 512 picture of 16 colours against a plain pass that copies the
// same pixels; the cubic enlargement of a 256 × 256 picture to 384 × 384 against Qt's
// smooth scaling of the same picture.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdint>
#include <cstring>

#include "console/ui/draw/KVWicImage.h"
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
  // The bitmap's logical size, not its image's, is what the recolouring walks.
  cible.SetSize(COTE, COTE);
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

// A 256 × 256 picture with alpha: a gradient and a transparent corner, like an icon.
QImage ImageAAgrandir()
{
  QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      image.setPixel(x, y, x + y < 64 ? 0u : qPremultiply(qRgba(x, y, (x * y) & 0xFF, 128 + (x & 0x7F))));
  return image;
}

void BM_AgrandirQt(benchmark::State& AEtat)
{
  const QImage source = ImageAAgrandir();
  for (auto _ : AEtat)
    benchmark::DoNotOptimize(source.scaled(384, 384, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
BENCHMARK(BM_AgrandirQt);

void BM_AgrandirCubique(benchmark::State& AEtat)
{
  const QImage source = ImageAAgrandir();
  for (auto _ : AEtat) benchmark::DoNotOptimize(ImageRedimensionnee(source, 384, 384));
}
BENCHMARK(BM_AgrandirCubique);
}  // namespace

BENCHMARK_MAIN();
