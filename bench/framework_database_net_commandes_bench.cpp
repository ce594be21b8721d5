// Replaying a packet of "MA" commands on a copy of a base beside making the same changes
// through the table's persistence (IPersistanceXi), in the same run.
//   build/bench/bench_framework_database_net_commandes --benchmark_min_time=0.5
// Ratio to read: Commandes/Rejouer ÷ Persistance/Creer (creations) and
// Commandes/RejouerModifications ÷ Persistance/Modifier, at 10^4 articles. The packet is
// decoded from its bytes on each run, as a copy receives it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include "tests/framework/database/net/BaseTransTemoin.h"

KV_CLASSE_IMPL(bft::TAsymFixe)
KV_CLASSE_IMPL(bft::TPersonnalisationFichier)
KV_CLASSE_IMPL(bft::TInstanciateurFichier)
namespace btt
{
KV_CLASSE_IMPL(TParametresEcole)
}

namespace
{
using namespace btt;

std::string Nom(std::int64_t i) { return "Groupe numéro " + std::to_string(i); }

// A base on its file, and a packet of AN commands (creations, or modifications of
// those articles) made by a source base.
struct TBanc
{
  TDossier Dossier{"bench_commandes"};
  TBaseEcole Source{Dossier.Fichier("source.kvb")};
  TBaseEcole Copie{Dossier.Fichier("copie.kvb")};
  TBytes Creations;
  TBytes Modifications;

  explicit TBanc(std::int64_t AN)
  {
    Source.Creer();
    Copie.Creer();
    std::vector<std::uint32_t> numeros;
    for (std::int64_t i = 0; i < AN; ++i)
    {
      TGroupe g;
      g.Nom = Nom(i);
      numeros.push_back(Source.BaseXi.Groupes->CreerArticle(g));
    }
    for (std::uint32_t n : numeros)
    {
      const TBytes c = Source.CommandeArticle(*Source.Base->NetGroupes(), 0, n).Flux;
      Creations.insert(Creations.end(), c.begin(), c.end());
    }
    for (std::uint32_t n : numeros)
    {
      TGroupe g = *Source.BaseXi.Groupes->Ligne(n);
      g.Nom += " bis";
      Source.BaseXi.Groupes->ModifierArticle(n, g);
      const TBytes c = Source.CommandeArticle(*Source.Base->NetGroupes(), 1, n).Flux;
      Modifications.insert(Modifications.end(), c.begin(), c.end());
    }
  }
};

void BM_Persistance_Creer(benchmark::State& s)
{
  TBanc b(s.range(0));
  auto& groupes = *b.Copie.BaseXi.Groupes;
  for (auto _ : s)
  {
    s.PauseTiming();
    b.Copie.BaseXi.ViderTables();
    s.ResumeTiming();
    for (std::int64_t i = 0; i < s.range(0); ++i)
    {
      TGroupe g;
      g.Nom = Nom(i);
      groupes.CreerArticle(g);
    }
  }
  if (groupes.NombreArticles() != s.range(0)) s.SkipWithError("articles manquants");
}

void BM_Commandes_Rejouer(benchmark::State& s)
{
  TBanc b(s.range(0));
  for (auto _ : s)
  {
    s.PauseTiming();
    b.Copie.BaseXi.ViderTables();
    s.ResumeTiming();
    b.Copie.Base->RecevoirCommandes(b.Creations, false);
  }
  if (b.Copie.BaseXi.Groupes->NombreArticles() != s.range(0)) s.SkipWithError("articles manquants");
}

void BM_Persistance_Modifier(benchmark::State& s)
{
  TBanc b(s.range(0));
  b.Copie.Base->RecevoirCommandes(b.Creations, false);
  auto& groupes = *b.Copie.BaseXi.Groupes;
  const std::vector<std::uint32_t> numeros = groupes.ListeNumerosParIdent();
  int tour = 0;
  for (auto _ : s)
  {
    const std::string suffixe = (++tour % 2) ? " bis" : " ter";
    for (std::uint32_t n : numeros)
    {
      TGroupe g = *groupes.Ligne(n);
      g.Nom = Nom(static_cast<std::int64_t>(n)) + suffixe;
      groupes.ModifierArticle(n, g);
    }
  }
}

void BM_Commandes_RejouerModifications(benchmark::State& s)
{
  TBanc b(s.range(0));
  b.Copie.Base->RecevoirCommandes(b.Creations, false);
  for (auto _ : s) b.Copie.Base->RecevoirCommandes(b.Modifications, false);
  if (b.Copie.BaseXi.Groupes->NombreArticles() != s.range(0)) s.SkipWithError("articles manquants");
}
}  // namespace

BENCHMARK(BM_Persistance_Creer)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Commandes_Rejouer)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Persistance_Modifier)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Commandes_RejouerModifications)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
