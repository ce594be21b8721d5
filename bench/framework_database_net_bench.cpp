// A table's DATA section beside the binary formatter alone, measured in the same run.
//   build/bench/bench_framework_database_net --benchmark_min_time=0.5
// Ratios to read: Section/Ecrire ÷ Formateur/Ecrire and Section/Lire ÷ Formateur/Lire,
// plain and enciphered (AES-256-CBC per record), at 10^5 articles. The formatter
// baseline writes and reads the same records (Ident, name) with nothing around them;
// the section's reading also adds each article to its table (ident index). Table/Ajouter
// and Chiffreur/* give what the insertion and the cipher cost alone. Rapport/* time the
// formatter and the section alternately in each iteration and give their ratio.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "framework/database/net/NetXi.h"
#include "framework/database/net/XiCS.h"
#include "framework/transport/Chiffrement.h"
#include "framework/transport/ExceptionChiffrement.h"

namespace
{
// Serves as both the table's article and its form in the stream, since TNetEleves takes it for
// both template parameters.
struct TEleve
{
  std::uint32_t Ident = 0;
  std::string Nom;
};
KV_RECORD(TEleve, KV_CHAMP(TEleve, Ident), KV_CHAMP(TEleve, Nom))

class TTableEleves : public TXiClientServeur<TEleve>
{
};

// Article and stream types are the same, so both conversions are plain copies and a section timing
// carries almost no conversion work of its own.
class TNetEleves : public TNetXiType<TEleve, TEleve>
{
public:
  using TNetXiType::TNetXiType;

protected:
  TRef<IResultat> VersArticle(const TEleve& ANet, TEleve& AArticle, std::int32_t) override
  {
    AArticle = ANet;
    // The copy has no failure to report, so the returned reference is empty here and in VersNet.
    return {};
  }
  TRef<IResultat> VersNet(const TEleve& AArticle, TEleve& ANet, std::int32_t, std::uint32_t) override
  {
    ANet = AArticle;
    return {};
  }
};

// Gives the section a single cipher, created with the object and used for all records in both
// directions. The integers passed to the methods are ignored, so no key lookup or change enters
// the timings. Data written through one instance has to be read back through that same instance.
class TChiffreurBench : public TInterfacedObject, public virtual IChiffreurBase
{
  KV_CLASSE(TChiffreurBench, TInterfacedObject)
  KV_INTERFACES(IChiffreurBase)
  TChiffreurBench() : FChiffreur(CreerChiffreurAesAleatoire()) {}
  void SetGestionSecret(TRef<IGestionSecretChiffrementSymetrique>) override {}
  TRef<IGestionSecretChiffrementSymetrique> GetGestionSecret() override { return {}; }
  // Constant false: the one cipher held here never changes, so nothing written with it needs
  // enciphering again.
  bool NecessiteRechiffrement() override { return false; }
  TRef<IChiffreur> GetChiffreur(std::int32_t, std::int32_t) override { return FChiffreur; }
  void OublierChiffreursLecture() override {}
  void Dechiffrer(TBytes& AResultat, std::span<const std::uint8_t> ADonnees, std::int32_t, std::int32_t) override
  {
    // The Tenter call reports failure by returning false; it becomes an exception here because
    // this method returns nothing through which the caller could learn of it.
    if (!FChiffreur->TenterDechiffrerTampon(ADonnees.data(), ADonnees.size(), AResultat)) throw EExceptionChiffrement();
  }
  std::size_t DechiffrerVers(std::uint8_t* ADestination, std::span<const std::uint8_t> ADonnees, std::int32_t, std::int32_t) override
  {
    // Receives the number of bytes written to ADestination, which is what the caller gets back; on
    // failure the exception leaves before any count is returned.
    std::size_t n = 0;
    if (!FChiffreur->TenterDechiffrerVers(ADonnees.data(), ADonnees.size(), ADestination, n)) throw EExceptionChiffrement();
    return n;
  }
  void Chiffrer(TBytes& AResultat, std::span<const std::uint8_t> ADonnees, std::int32_t) override
  {
    FChiffreur->ChiffrerVers(ADonnees.data(), ADonnees.size(), AResultat);
  }

private:
  TRef<IChiffreur> FChiffreur;
};

// Builds the same N rows on every call, so benchmarks that call it separately still work on equal
// data. Idents run from 1 to N. The name's number is scattered: i = 1 gives 7919, and i = 13 gives
// 102947 % 100003 = 2944. Names stay distinct up to N = 100003, beyond which they repeat.
std::vector<TEleve> Eleves(std::int64_t N)
{
  std::vector<TEleve> v(static_cast<std::size_t>(N));
  for (std::size_t i = 0; i < v.size(); ++i)
  {
    v[i].Ident = static_cast<std::uint32_t>(i + 1);
    v[i].Nom = "Élève numéro " + std::to_string(i * 7919 % 100003);
  }
  return v;
}

void Remplir(TTableEleves& ATable, const std::vector<TEleve>& AEleves)
{
  // The loop variable is a copy, so whatever CreerArticle does to its argument leaves AEleves as
  // it was.
  for (TEleve e : AEleves) ATable.CreerArticle(e);
}

// Default infos mean a plain section. Otherwise each call makes a new TChiffreurBench with its own
// cipher, so a benchmark that writes and then reads must call this once and pass the same value to
// both net tables.
TypeInfosArticle Infos(bool AChiffre)
{
  if (!AChiffre) return {};
  return {NouveauRef<TChiffreurBench>(), true, SD_Sensible};
}

void BM_Formateur_Ecrire(benchmark::State& s)
{
  const auto eleves = Eleves(s.range(0));
  TMemoryStream flux;
  for (auto _ : s)
  {
    // Without this the stream would grow by a full set of records at each iteration. The formatter
    // is also made and destroyed inside the loop, as in BM_Section_Ecrire, so both sides of the
    // ratio bear that cost.
    flux.Clear();
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    for (const TEleve& e : eleves)
    {
      f->WriteCardinal(e.Ident);
      f->WriteString(e.Nom);
    }
  }
  s.SetItemsProcessed(s.iterations() * s.range(0));
}

void BM_Formateur_Lire(benchmark::State& s)
{
  const auto eleves = Eleves(s.range(0));
  TMemoryStream flux;
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    for (const TEleve& e : eleves)
    {
      f->WriteCardinal(e.Ident);
      f->WriteString(e.Nom);
    }
  }
  // Sized once, outside the timed loop, so that growing the vector is not counted; later
  // iterations overwrite the same elements.
  std::vector<TEleve> lus(eleves.size());
  for (auto _ : s)
  {
    // The previous pass left the position at the end of the records, so each iteration has to
    // rewind before reading.
    flux.SetPosition(0);
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    for (TEleve& e : lus)
    {
      // Fields carry no mark in the stream: they must be read in the order they were written,
      // Ident and then Nom.
      e.Ident = f->ReadCardinal();
      e.Nom = f->ReadString();
    }
    benchmark::DoNotOptimize(lus.data());
  }
  s.SetItemsProcessed(s.iterations() * s.range(0));
}

// What the read adds besides the bytes: each article added to an empty table.
void BM_Table_Ajouter(benchmark::State& s)
{
  const auto eleves = Eleves(s.range(0));
  for (auto _ : s)
  {
    // Building the table, and destroying it further down, happen with the timer stopped, so only
    // the insertions count.
    s.PauseTiming();
    auto table = std::make_unique<TTableEleves>();
    s.ResumeTiming();
    for (const TEleve& e : eleves) table->Ajouter(e);
    s.PauseTiming();
    table.reset();
    s.ResumeTiming();
  }
  s.SetItemsProcessed(s.iterations() * s.range(0));
}

// What an enciphered section adds: each article's on-disk record (as the section holds
// it) enciphered, or deciphered, alone through the same cipher, nothing around it.
std::vector<TBytes> RecordsClairs(std::int64_t N)
{
  std::vector<TBytes> r;
  TMemoryStream flux;
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  for (const TEleve& e : Eleves(N))
  {
    flux.Clear();
    f->WriteCardinal(e.Ident);
    f->WriteString(e.Nom);
    // Copies the bytes out before the next Clear. The one formatter stays alive across all
    // records, so this relies on its writes having reached the stream by the time Memory is read.
    r.emplace_back(flux.Memory(), flux.Memory() + flux.GetSize());
  }
  return r;
}

void BM_Chiffreur_Chiffrer(benchmark::State& s)
{
  const auto clairs = RecordsClairs(s.range(0));
  const TRef<IChiffreur> chiffreur = CreerChiffreurAesAleatoire();
  // ChiffrerTampon returns a new buffer for each record, so that allocation is part of this
  // timing; BM_Rapport_Ecrire reuses one buffer through ChiffrerVers instead.
  for (auto _ : s)
    for (const TBytes& c : clairs) benchmark::DoNotOptimize(chiffreur->ChiffrerTampon(c.data(), c.size()));
  s.SetItemsProcessed(s.iterations() * s.range(0));
}

void BM_Chiffreur_Dechiffrer(benchmark::State& s)
{
  const TRef<IChiffreur> chiffreur = CreerChiffreurAesAleatoire();
  std::vector<TBytes> chiffres;
  // The records are enciphered before the loop, by the same object that will decipher them, so
  // only deciphering is timed.
  for (const TBytes& c : RecordsClairs(s.range(0))) chiffres.push_back(chiffreur->ChiffrerTampon(c.data(), c.size()));
  for (auto _ : s)
    for (const TBytes& c : chiffres) benchmark::DoNotOptimize(chiffreur->DechiffrerTampon(c.data(), c.size()));
  s.SetItemsProcessed(s.iterations() * s.range(0));
}

// The first argument is the number of articles; the second selects a plain (0) or enciphered (1)
// section.
void BM_Section_Ecrire(benchmark::State& s)
{
  TTableEleves table;
  Remplir(table, Eleves(s.range(0)));
  // Holds a pointer to the table, which is declared first and so outlives it.
  TNetEleves net(nullptr, &table, "eleves", {1}, Infos(s.range(1) != 0));
  TMemoryStream flux;
  for (auto _ : s)
  {
    flux.Clear();
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    net.Serialiser(f.get(), TFSTout::Classe());
  }
  s.SetItemsProcessed(s.iterations() * s.range(0));
  // The stream is cleared at each pass, so its size is that of the last section alone: 3,000,000
  // bytes for 100,000 articles would give 30. Anything the section writes around the records is
  // spread over them.
  s.counters["octets_par_article"] = static_cast<double>(flux.GetSize()) / static_cast<double>(s.range(0));
}

void BM_Section_Lire(benchmark::State& s)
{
  // Shared by the writing net table and all the reading ones, because it holds the cipher that the
  // stream was written with.
  const TypeInfosArticle infos = Infos(s.range(1) != 0);
  TMemoryStream flux;
  {
    TTableEleves table;
    Remplir(table, Eleves(s.range(0)));
    TNetEleves net(nullptr, &table, "eleves", {1}, infos);
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    net.Serialiser(f.get(), TFSTout::Classe());
  }
  for (auto _ : s)
  {
    s.PauseTiming();
    // A new table at each iteration, so that every pass inserts into an empty one instead of
    // meeting articles already read.
    auto table = std::make_unique<TTableEleves>();
    auto net = std::make_unique<TNetEleves>(nullptr, table.get(), "eleves", std::vector<std::uint32_t>{1}, infos);
    flux.SetPosition(0);
    s.ResumeTiming();
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    net->Deserialiser(f.get(), TFSTout::Classe());
    s.PauseTiming();
    // The net table lets go of its table first.
    net.reset();
    table.reset();
    s.ResumeTiming();
  }
  s.SetItemsProcessed(s.iterations() * s.range(0));
}
// The two sides of a ratio timed alternately within each iteration, on the thread's CPU
// clock: a machine whose load drifts during a run moves both alike. Counter "rapport":
// section time ÷ formatter time over the whole run; "plancher": the same ratio for the
// work the section cannot do without, each part timed alone in the same iteration.
double SecondesCpu()
{
  // Only differences between two readings are used. Seconds and nanoseconds are joined into one
  // number: 2 s and 500,000,000 ns give 2.5.
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The library's own time covers the cipher pass, the formatter and the section together, so the
// result to read is in the counters, not in the reported time.
void BM_Rapport_Ecrire(benchmark::State& s)
{
  const auto eleves = Eleves(s.range(0));
  TTableEleves table;
  Remplir(table, eleves);
  TNetEleves net(nullptr, &table, "eleves", {1}, Infos(s.range(1) != 0));
  TMemoryStream fluxFormateur, fluxSection;
  // Left empty for a plain section: the cipher loop then does nothing and "plancher" comes out
  // close to 1.
  const auto clairs = s.range(1) != 0 ? RecordsClairs(s.range(0)) : std::vector<TBytes>();
  // Not the cipher held by the section's infos. Only its cost is wanted, and its output is never
  // read back.
  const TRef<IChiffreur> chiffreur = CreerChiffreurAesAleatoire();
  TBytes chiffre;
  double formateur = 0, section = 0, chiffrement = 0;
  for (auto _ : s)
  {
    double tc = SecondesCpu();
    for (const TBytes& c : clairs) chiffreur->ChiffrerVers(c.data(), c.size(), chiffre);
    // Each reading closes one part and opens the next. The braces around the parts destroy each
    // formatter before the following reading, so its destruction is charged to its own side.
    double t0 = SecondesCpu();
    chiffrement += t0 - tc;
    {
      fluxFormateur.Clear();
      TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&fluxFormateur, false));
      for (const TEleve& e : eleves)
      {
        f->WriteCardinal(e.Ident);
        f->WriteString(e.Nom);
      }
    }
    double t1 = SecondesCpu();
    {
      fluxSection.Clear();
      TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&fluxSection, false));
      net.Serialiser(f.get(), TFSTout::Classe());
    }
    double t2 = SecondesCpu();
    formateur += t1 - t0;
    section += t2 - t1;
  }
  // A ratio of sums, not a mean of the iterations' ratios. With 2 s for the formatter, 5 s for the
  // section and 1 s for the cipher, "rapport" is 2.5 and "plancher" 1.5.
  s.counters["rapport"] = section / formateur;
  // What the section cannot go below: the formatter plus the cipher alone.
  s.counters["plancher"] = (formateur + chiffrement) / formateur;
}

void BM_Rapport_Lire(benchmark::State& s)
{
  const auto eleves = Eleves(s.range(0));
  const TypeInfosArticle infos = Infos(s.range(1) != 0);
  TMemoryStream fluxFormateur, fluxSection;
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&fluxFormateur, false));
    for (const TEleve& e : eleves)
    {
      f->WriteCardinal(e.Ident);
      f->WriteString(e.Nom);
    }
    TTableEleves table;
    Remplir(table, eleves);
    TNetEleves net(nullptr, &table, "eleves", {1}, infos);
    TPossede<TBinaryFormatter> g(Nouveau<TBinaryFormatter>(&fluxSection, false));
    net.Serialiser(g.get(), TFSTout::Classe());
  }
  std::vector<TEleve> lus(eleves.size());
  const TRef<IChiffreur> chiffreur = CreerChiffreurAesAleatoire();
  std::vector<TBytes> chiffres;
  // In the plain case the list stays empty, so deciphering adds practically nothing to "plancher"
  // while the insertion still counts.
  if (s.range(1) != 0)
    for (const TBytes& c : RecordsClairs(s.range(0))) chiffres.push_back(chiffreur->ChiffrerTampon(c.data(), c.size()));
  TBytes clair;
  double formateur = 0, section = 0, dechiffrement = 0, ajout = 0;
  for (auto _ : s)
  {
    // A table apart from the section's, used to time insertion alone. The timer is not paused
    // around its creation, since the counters depend only on the explicit clock readings.
    auto seule = std::make_unique<TTableEleves>();
    double ta = SecondesCpu();
    for (const TEleve& e : eleves) seule->Ajouter(e);
    double tc = SecondesCpu();
    for (const TBytes& c : chiffres) chiffreur->TenterDechiffrerTampon(c.data(), c.size(), clair);
    double td = SecondesCpu();
    ajout += tc - ta;
    dechiffrement += td - tc;
    // Released after the last reading of this group and before t0, so its destruction falls in
    // none of the sums.
    seule.reset();
    auto table = std::make_unique<TTableEleves>();
    auto net = std::make_unique<TNetEleves>(nullptr, table.get(), "eleves", std::vector<std::uint32_t>{1}, infos);
    // Both streams were written once before the loop and are read again at each pass, hence the
    // two rewinds, done before the clock reading.
    fluxFormateur.SetPosition(0);
    fluxSection.SetPosition(0);
    double t0 = SecondesCpu();
    {
      TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&fluxFormateur, false));
      for (TEleve& e : lus)
      {
        e.Ident = f->ReadCardinal();
        e.Nom = f->ReadString();
      }
      benchmark::DoNotOptimize(lus.data());
    }
    double t1 = SecondesCpu();
    {
      TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&fluxSection, false));
      net->Deserialiser(f.get(), TFSTout::Classe());
    }
    double t2 = SecondesCpu();
    formateur += t1 - t0;
    section += t2 - t1;
    // Comes after t2, so the teardown is not counted, and keeps the order net table first, then
    // the table it points to.
    net.reset();
    table.reset();
  }
  s.counters["rapport"] = section / formateur;
  // What the section cannot go below: the formatter plus the decipher and the insertion alone.
  s.counters["plancher"] = (formateur + dechiffrement + ajout) / formateur;
}
}  // namespace

KV_CLASSE_IMPL(TChiffreurBench)

BENCHMARK(BM_Formateur_Ecrire)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Formateur_Lire)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Table_Ajouter)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chiffreur_Chiffrer)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chiffreur_Dechiffrer)->Arg(100000)->Unit(benchmark::kMillisecond);
// The second value of each pair is the enciphering switch read through range(1), so each of these
// benchmarks runs once plain and once enciphered.
BENCHMARK(BM_Section_Ecrire)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Section_Lire)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rapport_Ecrire)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rapport_Lire)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
