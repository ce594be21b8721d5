// 500 pages of text laid out by the report engine and written by the PDF engine (the
// pages recorded once, then played 1:1 onto its writer at 600 dpi), against the same lines
// of the same font drawn straight into a QPdfWriter at the same resolution. The engine should
// stay within twice the direct drawing. Offscreen platform, one process.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "console/printing/ImpressionDessin.h"
#include "console/reports/ImpressionCibleImage.h"
#include "console/reports/ImpressionDocument.h"
#include "console/reports/ImpressionMecanisme.h"
#include "console/reports/ImpressionPDF.h"
#include "tools/rapport_test/RapportTest.h"

namespace
{
constexpr std::int32_t PAGES = 500;

// Lines of one page of the sample printable: what the engine fits on an A4 portrait page
// at 10 points with half a line of leading, measured once.
std::int32_t PagesDe(std::int32_t ALignes)
{
  auto rapport = rapport_test::CreerRapportTexte(1, ALignes);
  rapport->LancerApercu();
  const std::int32_t n = rapport->NombrePagesApercu();
  rapport->LibererApercu();
  return n;
}

std::int32_t LignesParPage()
{
  static std::int32_t n = 0;
  if (n == 0)
  {
    // The largest count whose double fills exactly two pages.
    const std::int32_t pages = PagesDe(1000);
    n = (1000 + pages - 1) / std::max(pages - 1, 1);
    while (n > 1 && PagesDe(2 * n) > 2) --n;
  }
  return n;
}

void BM_MoteurVersPDF(benchmark::State& AEtat)
{
  const std::int32_t lignes = LignesParPage() * PAGES;
  std::int64_t octets = 0;
  for (auto _ : AEtat)
  {
    auto rapport = rapport_test::CreerRapportTexte(1, lignes);
    rapport->LancerApercu();
    if (rapport->NombrePagesApercu() != PAGES)
    {
      AEtat.SkipWithError(("pages : " + std::to_string(rapport->NombrePagesApercu())).c_str());
      break;
    }
    // The pages as the PDF targets write them: each recorded page played 1:1 onto the
    // PDF engine at the target's resolution, A4 paper.
    QBuffer tampon;
    tampon.open(QIODevice::ReadWrite);
    TPDFKovalin moteur;
    moteur.SetSortieFichier(false);
    moteur.SetFluxSortie(&tampon);
    moteur.BeginDoc();
    const QSizeF a4(std::floor(21000 * 72.0 / 2540.0), std::floor(29700 * 72.0 / 2540.0));
    for (const TMetafile* page : rapport->ListePages())
      moteur.DessinerPage(page->Picture(), QSize(page->TaillePixels().cx, page->TaillePixels().cy), a4,
                          ResolutionImpressionParDefaut);
    moteur.EndDoc();
    octets = tampon.size();
    rapport->LibererApercu();
    benchmark::DoNotOptimize(octets);
  }
  AEtat.counters["pages"] = PAGES;
  AEtat.counters["octets"] = static_cast<double>(octets);
}
BENCHMARK(BM_MoteurVersPDF)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QPdfWriterDirect(benchmark::State& AEtat)
{
  const std::int32_t parPage = LignesParPage();
  std::int64_t octets = 0;
  for (auto _ : AEtat)
  {
    QBuffer tampon;
    tampon.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&tampon);
    pdf.setResolution(ResolutionImpressionParDefaut);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&pdf);
    QFont police("Arial");
    police.setPixelSize(10 * ResolutionImpressionParDefaut / 72);
    p.setFont(police);
    const int hauteur = police.pixelSize() * 3 / 2;
    const int marge = ResolutionImpressionParDefaut / 2;
    std::int32_t ligne = 0;
    for (std::int32_t page = 0; page < PAGES; ++page)
    {
      if (page > 0) pdf.newPage();
      for (std::int32_t i = 0; i < parPage; ++i, ++ligne)
        p.drawText(marge, marge + i * hauteur + police.pixelSize(), QString::fromStdString(rapport_test::TImprimableTexteTest::TexteModele("Source 1", ligne + 1)));
    }
    p.end();
    octets = tampon.size();
    benchmark::DoNotOptimize(octets);
  }
  AEtat.counters["pages"] = PAGES;
  AEtat.counters["octets"] = static_cast<double>(octets);
}
BENCHMARK(BM_QPdfWriterDirect)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

int main(int argc, char** argv)
{
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
