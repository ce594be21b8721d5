// Parsing HTML texts of 1,000 and 10,000 paragraphs: the time per node must stay flat
// (the parser's search for the open nodes must not grow with the text), beside a plain
// scan of the same text for its "<" as the baseline. Then the layout: the same documents
// laid out (time per node flat again), and 1,000 list-cell texts parsed, measured and
// painted on one image beside Qt's rich text doing the same.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <memory>
#include <string>
#include <vector>

#include "console/html/KVDrawHTML.h"
#include "platform/gui/ApplicationGui.h"

namespace
{
std::string Source(int AParagraphes)
{
  std::string s = "<div style=\"font-family: Arial; margin: 2px\">";
  for (int i = 0; i < AParagraphes; ++i)
    s += "<p style=\"color: #336699; padding-left: 4px\">Ligne " + std::to_string(i) +
         " avec <b>du gras</b> &amp; <a href=\"#n\">un lien</a></p>";
  return s + "</div>";
}

void BM_ParcoursSource(benchmark::State& AEtat)
{
  const std::string s = Source(static_cast<int>(AEtat.range(0)));
  for (auto _ : AEtat)
  {
    std::size_t n = 0;
    for (char c : s) n += c == '<';
    benchmark::DoNotOptimize(n);
  }
  AEtat.counters["octets"] = static_cast<double>(s.size());
}
BENCHMARK(BM_ParcoursSource)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_PrepareDocument(benchmark::State& AEtat)
{
  const std::string s = Source(static_cast<int>(AEtat.range(0)));
  std::size_t noeuds = 0;
  for (auto _ : AEtat)
  {
    THtmlDocument d;
    d.SetHTMLString(s);
    d.PrepareDocument();
    noeuds = d.FlatChildNodes().size();
  }
  AEtat.counters["noeuds"] = static_cast<double>(noeuds);
  AEtat.counters["par_noeud"] =
      benchmark::Counter(static_cast<double>(noeuds), benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_PrepareDocument)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A calculation pass over a parsed document of one line per entry, 800 pixels wide. A
// calculation stops at 65535 pixels: the text is zoomed down so that 10,000 lines fit.
void BM_MiseEnPage(benchmark::State& AEtat)
{
  std::string s;
  for (int i = 0; i < AEtat.range(0); ++i)
    s += "<span style=\"color: #336699\">Ligne " + std::to_string(i) + "</span> avec <b>du gras</b> &amp; "
         "<a href=\"#n\">un lien</a><br>";
  THtmlDocument d;
  d.SetHTMLString(s);
  d.PrepareDocument();
  d.SetZoomFactor(0.25f);
  d.SetLineSpacing(TypeLineSpacing::lsMemo);
  TBitmap page(800, 300);
  TypeDrawErrors e = 0;
  for (auto _ : AEtat)
  {
    const TRect r = d.Draw(page.Canvas(), Rect(0, 0, 800, 300), DrawOpt(doCalcSize), e);
    if (r.Height() >= 65535) AEtat.SkipWithError("la mise en page a atteint la hauteur maximale");
  }
  const auto noeuds = static_cast<double>(d.FlatChildNodes().size());
  AEtat.counters["noeuds"] = noeuds;
  AEtat.counters["par_noeud"] =
      benchmark::Counter(noeuds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MiseEnPage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Typical list-cell texts: a coloured span, bold, a link, a pictogram.
std::vector<std::string> TextesDeCellules()
{
  std::vector<std::string> r;
  for (int i = 0; i < 1000; ++i)
    r.push_back("<span style=\"color: #C0392B\">Élève " + std::to_string(i) + "</span> <b>classe " +
                std::to_string(i % 30) + "</b> <a href=\"#e\">fiche</a> <vantorfont vantorcode=\"\xEE\xA4\x81\"/>");
  return r;
}

void BM_CellulesMesureesEtPeintes(benchmark::State& AEtat)
{
  const auto textes = TextesDeCellules();
  TBitmap image(220, 40);
  TypeDrawErrors e = 0;
  for (auto _ : AEtat)
    for (const std::string& t : textes)
    {
      THtmlDocument d;
      d.SetHTMLString(t);
      const TRect r = d.Draw(image.Canvas(), Rect(0, 0, 220, 400), DrawOpt(doCalcSize), e);
      d.Draw(image.Canvas(), Rect(0, 0, 220, r.Bottom), 0, e);
    }
}
BENCHMARK(BM_CellulesMesureesEtPeintes)->Unit(benchmark::kMillisecond);

void BM_CellulesQTextDocument(benchmark::State& AEtat)
{
  const auto textes = TextesDeCellules();
  QImage image(220, 40, QImage::Format_ARGB32);
  QPainter p(&image);
  for (auto _ : AEtat)
    for (const std::string& t : textes)
    {
      QTextDocument d;
      d.setHtml(QString::fromStdString(t));
      d.setTextWidth(220);
      benchmark::DoNotOptimize(d.size());
      d.drawContents(&p);
    }
}
BENCHMARK(BM_CellulesQTextDocument)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
  int qtArgc = 1;
  char nom[] = "bench";
  char* qtArgv[] = {nom, nullptr};
  std::unique_ptr<QApplication> application = CreerApplicationGui(qtArgc, qtArgv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
