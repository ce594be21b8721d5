// One typed character over a searched text column of 100,000 lines, the search cache
// filled, against a plain linear scan comparing the same normalised strings the same way
// (prefix, else the first differing character, its position and code difference). The typed text matches the last line
// only, so both walk the whole column. Offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/lists/KVSkinListe.h"
#include "tests/console/lists/ListesExemples.h"

namespace
{
constexpr std::int32_t LIGNES = 100000;

// Sorted texts: "Élève 000000" … "Élève 099999".
std::string TexteRecherche(std::int32_t ALigne)
{
  char b[32];
  std::snprintf(b, sizeof b, "Élève %06d", ALigne);
  return b;
}

using exemples::TTableExemple;

void CaractereTape(benchmark::State& AEtat)
{
  TTableExemple table;
  table.Remplir(LIGNES, 0);
  TKVCustomSkinListe liste;
  TKovalinListe& g = liste.Grille();
  g.AjouterColonne(std::make_unique<exemples::TColonneExemple>(
      "nom", "Nom", 120, [&table](std::uint32_t ANumero, TypeInfosCell& C) {
        const exemples::TLigneExemple* l = table.Ligne(ANumero);
        C = TypeInfosCell::CreateStd(l ? TexteRecherche(l->ValeurTri) : std::string(), taLeftJustify, "");
        return true;
      }));
  g.SetFixedCols(0);
  g.SetFixedRows(1);
  g.LierInterfaceur(table.Interfaceur());
  g.SetRowCount(LIGNES + 1);
  liste.resize(300, 400);
  liste.SetNombreTris(1);
  liste.SetColonneTri(1, "nom");
  g.RemplirCacheRecherche(0);
  const std::string cible = "eleve 099999";
  for (auto _ : AEtat)
  {
    // The text but its last character typed first, not measured.
    AEtat.PauseTiming();
    g.AnnulerRecherche();
    g.SelectionnerLigneSeule(TListCoord{0, 1});
    for (std::size_t i = 0; i + 1 < cible.size(); ++i)
    {
      char16_t c = static_cast<char16_t>(cible[i]);
      g.KeyPress(c, Qt::NoModifier);
    }
    AEtat.ResumeTiming();
    char16_t c = static_cast<char16_t>(cible.back());
    g.KeyPress(c, Qt::NoModifier);
  }
  if (g.CelluleCourante().Y != LIGNES) AEtat.SkipWithError("la dernière ligne n'est pas atteinte");
  g.DelierInterfaceur();
}
BENCHMARK(CaractereTape)->Name("BM_CaractereTape")->Unit(benchmark::kMicrosecond);

// One UTF-8 code point at I.
char32_t Point(const std::string& S, std::size_t I)
{
  const auto b = static_cast<unsigned char>(S[I]);
  if (b < 0x80) return b;
  const std::size_t n = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
  char32_t c = b & (0x3F >> n);
  for (std::size_t k = 1; k <= n && I + k < S.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(S[I + k]) & 0x3F);
  return c;
}

// The same comparisons over the same normalised strings, nothing else: a prefix, else the
// first differing character (its position and code difference), the nearest kept.
void ParcoursLineaire(benchmark::State& AEtat)
{
  std::vector<std::string> textes;
  textes.reserve(LIGNES);
  for (std::int32_t i = 0; i < LIGNES; ++i)
  {
    char b[32];
    std::snprintf(b, sizeof b, "eleve %06d", i);  // lower case, without accents
    textes.emplace_back(b);
  }
  const std::string cible = "eleve 099999";
  for (auto _ : AEtat)
  {
    std::int64_t trouve = -1, proche = -1;
    std::int32_t profondeur = 0;
    double distance = 0;
    for (std::size_t i = 0; i < textes.size(); ++i)
    {
      const std::string& s = textes[i];
      std::size_t j = 0;
      const std::size_t n = std::min(s.size(), cible.size());
      while (j < n && s[j] == cible[j]) ++j;
      if (j == cible.size())
      {
        trouve = static_cast<std::int64_t>(i);
        break;
      }
      if (j == s.size()) continue;
      while (j > 0 && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) --j;
      std::int32_t position = 1;
      for (std::size_t k = 0; k < j; ++k)
        if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) ++position;
      const double d = std::fabs(double(Point(s, j)) - double(Point(cible, j)));
      if (position > profondeur || (position == profondeur && d < distance))
      {
        profondeur = position;
        distance = d;
        proche = static_cast<std::int64_t>(i);
      }
    }
    benchmark::DoNotOptimize(trouve);
    benchmark::DoNotOptimize(proche);
  }
}
BENCHMARK(ParcoursLineaire)->Name("BM_ParcoursLineaire")->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv)
{
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
