// A page of list cells painted through the grid's cell procedures: 400 text cells
// (DrawStdCell) against the same 400 texts as cached HTML documents (DrawStdHTMLCache),
// each document parsed once before the runs as a list keeps it. Target: the cached HTML
// cells within 3× of the text cells.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "console/html/KVDrawHTML.h"
#include "console/lists/KVSkinListe.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "platform/gui/ApplicationGui.h"

namespace
{
constexpr int LIGNES = 40, COLONNES = 10, LARGEUR = 90;

std::string TexteCellule(int ALigne, int AColonne)
{
  return "Élève " + std::to_string(ALigne * COLONNES + AColonne) + " & 6e B";
}

struct TPageCellules
{
  TKovalinListe Grille;
  std::vector<std::unique_ptr<THtmlDocument>> Documents;
  TPageCellules()
  {
    Grille.resize(COLONNES * LARGEUR, LIGNES * Grille.DefaultRowHeight());
    Grille.Paint();
    Grille.PreparerPoliceCellule();
    for (int r = 0; r < LIGNES; ++r)
      for (int c = 0; c < COLONNES; ++c)
      {
        auto d = std::make_unique<THtmlDocument>();
        d->SetHTMLString(HtmlEscape(TexteCellule(r, c)));
        d->PrepareDocument();
        Documents.push_back(std::move(d));
      }
  }
  TRect Cellule(int ALigne, int AColonne)
  {
    const int h = Grille.DefaultRowHeight();
    return TRect{AColonne * LARGEUR, ALigne * h, (AColonne + 1) * LARGEUR, (ALigne + 1) * h};
  }
};

// Made once the application exists, gone before it goes.
TPageCellules* g_page = nullptr;
TPageCellules& Page() { return *g_page; }

void BM_CellulesTexte(benchmark::State& AEtat)
{
  TPageCellules& p = Page();
  std::vector<std::string> textes;
  for (int r = 0; r < LIGNES; ++r)
    for (int c = 0; c < COLONNES; ++c) textes.push_back(TexteCellule(r, c));
  for (auto _ : AEtat)
    for (int r = 0; r < LIGNES; ++r)
      for (int c = 0; c < COLONNES; ++c)
        benchmark::DoNotOptimize(p.Grille.DrawStdCell(p.Cellule(r, c), textes[r * COLONNES + c], TListORBDrawState{}));
  AEtat.counters["cellules"] = LIGNES * COLONNES;
}
BENCHMARK(BM_CellulesTexte)->Unit(benchmark::kMillisecond);

void BM_CellulesHtmlEnCache(benchmark::State& AEtat)
{
  TPageCellules& p = Page();
  for (auto _ : AEtat)
    for (int r = 0; r < LIGNES; ++r)
      for (int c = 0; c < COLONNES; ++c)
        benchmark::DoNotOptimize(
            p.Grille.DrawStdHTMLCache(p.Cellule(r, c), p.Documents[r * COLONNES + c].get(), TListORBDrawState{}));
  AEtat.counters["cellules"] = LIGNES * COLONNES;
}
BENCHMARK(BM_CellulesHtmlEnCache)->Unit(benchmark::kMillisecond);

// The HTML layout's own share: the same documents drawn straight on the grid's canvas.
void BM_DocumentsSeuls(benchmark::State& AEtat)
{
  TPageCellules& p = Page();
  TCanvas& c = p.Grille.GetCanvasCourant();
  const TypeDrawOptions options = DrawOpt(doForceFontSize) | DrawOpt(doCompactMode);
  for (auto _ : AEtat)
    for (int r = 0; r < LIGNES; ++r)
      for (int col = 0; col < COLONNES; ++col)
      {
        TypeDrawErrors erreurs = 0;
        benchmark::DoNotOptimize(p.Documents[r * COLONNES + col]->Draw(c, p.Cellule(r, col), options, erreurs));
      }
  AEtat.counters["cellules"] = LIGNES * COLONNES;
}
BENCHMARK(BM_DocumentsSeuls)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
  int qtArgc = 1;
  char nom[] = "bench_console_lists_cellules";
  char* qtArgv[] = {nom, nullptr};
  std::unique_ptr<QApplication> application = CreerApplicationGui(qtArgc, qtArgv);
  auto page = std::make_unique<TPageCellules>();
  g_page = page.get();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_page = nullptr;
  return 0;
}
