// Parsing HTML texts of 1,000 and 10,000 paragraphs: the time per node must stay flat
// (the parser's search for the open nodes must not grow with the text), beside a plain
// scan of the same text for its "<" as the baseline.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <string>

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
