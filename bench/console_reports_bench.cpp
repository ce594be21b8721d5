// 500 pages of text laid out by the report engine and written to a PDF document (the
// pages recorded once, then played onto the PDF writer), against the same lines of the
// same font drawn straight into a QPdfWriter at the same resolution. The engine should
// stay within twice the direct drawing. Offscreen platform, one process.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdlib>
#include <memory>
#include <string>

#include "console/printing/ImpressionDessin.h"
#include "console/reports/ImpressionCibleImage.h"
#include "console/reports/ImpressionDocument.h"
#include "console/reports/ImpressionMecanisme.h"
#include "tools/rapport_test/RapportTest.h"

namespace
{
constexpr std::int32_t PAGES = 500;

// Lines of one page of the sample printable: what the engine fits on an A4 portrait page
// at 10 points with half a line of leading, measured once.
std::int32_t LignesParPage()
{
  static std::int32_t n = 0;
  if (n == 0)
  {
    auto rapport = rapport_test::CreerRapportTexte(1, 1000);
    rapport->LancerApercu();
    n = 1000 / rapport->NombrePagesApercu();
    rapport->LibererApercu();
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
    if (rapport->NombrePagesApercu() < PAGES)
    {
      AEtat.SkipWithError("trop peu de pages");
      break;
    }
    auto* cible = rapport->GetCibleRapport();
    TDocument& document = cible->Documents()->DocumentUnique();
    std::unique_ptr<QBuffer> flux = rapport->GenererStreamPDFDocument(&document, false);
    octets = flux ? flux->size() : 0;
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
