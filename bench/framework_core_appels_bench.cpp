// A call through a typed proxy and its dispatcher, marshalled through the bytes of a
// request and a response in the same process, beside the same values written and read
// by hand with the binary formatter.
//   build/bench/bench_framework_core_appels --benchmark_min_time=0.3
#include <benchmark/benchmark.h>

#include "framework/core/BinaryFormatter.h"
#include "framework/core/Flux.h"
#include "framework/core/InfoServiceInvocableAuto.h"
#include "framework/core/ServiceDeclare.h"

namespace
{
// The two shapes of call the benches compare: several small values with a result, and one large
// block with no result.
class IBanc : public virtual IInterface
{
public:
  KV_INTERFACE("{3C2A1B0D-5E4F-4A6B-8C7D-9E0F1A2B3C4D}")
  virtual std::int32_t Petit(std::int32_t A, const std::string& B, bool C) = 0;
  virtual void Gros(const TBytes& A) = 0;
};
KV_SERVICE(IBanc, IInterface, (Petit, "A", "B", "C"), (Gros, "A"))
KV_SERVICE_IMPL(IBanc)

class TBanc : public TObjetInterfacable, public virtual IBanc
{
public:
  TBanc() : TObjetInterfacable(true) {}
  KV_INTERFACES(IBanc)
  using Heritee = TObjetInterfacable;
  std::int32_t Petit(std::int32_t A, const std::string& B, bool C) override
  {
    // C counts as 0 or 1, so the benches' call with 7, "abc" and true returns 7 + 3 + 1 = 11.
    return A + static_cast<std::int32_t>(B.size()) + C;
  }
  // Only the pointer is consumed, the bytes are not read, so the bench times the transport of the
  // block and not its use.
  void Gros(const TBytes& A) override { benchmark::DoNotOptimize(A.data()); }
};

// Proxy side and served side in one: the request and the response go through one stream
// each, with formatters kept across calls.
class TConcentrateurBanc : public TConcentrateurDInterface
{
public:
  TConcentrateurBanc(IInfoServiceInvocable* ADescription, IInterface* ACible)
      : TConcentrateurDInterface(ADescription), FCible(ACible),
        FFormateurRequete(Nouveau<TBinaryFormatter>(&FRequete, false)),
        FFormateurReponse(Nouveau<TBinaryFormatter>(&FReponse, false))
  {
  }

  std::int32_t TraiterAppel(std::int32_t AIndice, TAppel& AAppel) override
  {
    // The first three indices are left to the base class; only calls from index 3 on go through
    // the two streams.
    if (AIndice < 3) return TConcentrateurDInterface::TraiterAppel(AIndice, AAppel);
    TInfoMethodeServiceInvocable* m = DescriptionLocale()->GetMethode(AIndice);
    // The caller's containers must outlive the inner block: the response is read back through them
    // at the end.
    TConteneursAppel appelant(m, false);
    // The streams are rewound, not recreated: each call writes over the bytes of the call before,
    // then rewinds again to read what it has just written.
    FRequete.SetPosition(0);
    m->EcrireRequete(AAppel, appelant.Conteneurs(), FFormateurRequete.get(), TFSTout::Classe());
    {
      // The served side has containers of its own, filled only from the request's bytes, so
      // nothing passes from caller to target except through the stream.
      TConteneursAppel appele(m, true);
      FRequete.SetPosition(0);
      m->LireRequete(appele.Conteneurs(), FFormateurRequete.get(), TFSTout::Classe(), appele.Adresses());
      // The target is called with the addresses of the decoded arguments, which belong to appele;
      // the response has to be written before this block ends and takes them away.
      TAppel appel{appele.Adresses().data(), static_cast<std::int32_t>(appele.Adresses().size())};
      TransmettreAppel(FCible.get(), AIndice, appel);
      FReponse.SetPosition(0);
      m->EcrireReponse(appele.Conteneurs(), FFormateurReponse.get(), TFSTout::Classe());
    }
    FReponse.SetPosition(0);
    m->LireReponse(AAppel, appelant.Conteneurs(), FFormateurReponse.get(), TFSTout::Classe());
    return 0;
  }

private:
  TRef<IInterface> FCible;
  // Declared before the formatters, which take their addresses in the constructor; members are
  // destroyed in reverse, so the formatters go before the streams they point to.
  TMemoryStream FRequete, FReponse;
  TPossede<TBinaryFormatter> FFormateurRequete, FFormateurReponse;
};

// The members are built in the order they are declared and each one uses those above it: service
// and description make the concentrator, which gives the proxy. Reordering them would use
// references not yet set.
struct TMontage
{
  TRef<TBanc> Service = NouveauRef<TBanc>();
  TRef<IInfoServiceInvocable> Description = NouveauRef<TInfoServiceInvocableAuto>(TypeInfo<IBanc>());
  TRef<TConcentrateurBanc> Concentrateur =
      NouveauRef<TConcentrateurBanc>(Description.get(), static_cast<IBanc*>(Service.get()));
  TRef<IBanc> Proxy = Concentrateur->GetInterfaceConcentree<IBanc>();
};

void BM_AppelTroisParametres(benchmark::State& state)
{
  TMontage m;
  std::string b = "abc";
  for (auto _ : state) benchmark::DoNotOptimize(m.Proxy->Petit(7, b, true));
}
BENCHMARK(BM_AppelTroisParametres);

// The same bytes by hand: the request written and read, the result written and read.
void BM_TroisParametresALaMain(benchmark::State& state)
{
  TMemoryStream requete, reponse;
  TPossede<TBinaryFormatter> fq(Nouveau<TBinaryFormatter>(&requete, false));
  TPossede<TBinaryFormatter> fr(Nouveau<TBinaryFormatter>(&reponse, false));
  std::string b = "abc";
  for (auto _ : state)
  {
    requete.SetPosition(0);
    fq->WriteInteger(7);
    fq->WriteString(b);
    fq->WriteBoolean(true);
    requete.SetPosition(0);
    std::int32_t a = fq->ReadInteger();
    std::string lu = fq->ReadString();
    bool c = fq->ReadBoolean();
    reponse.SetPosition(0);
    // Computed from the values read back (7 + 3 + 1 = 11), as the service does, so that the reads
    // are part of the work.
    fr->WriteInteger(a + static_cast<std::int32_t>(lu.size()) + c);
    reponse.SetPosition(0);
    benchmark::DoNotOptimize(fr->ReadInteger());
  }
}
BENCHMARK(BM_TroisParametresALaMain);

void BM_AppelTBytes(benchmark::State& state)
{
  TMontage m;
  TBytes bloc(static_cast<std::size_t>(state.range(0)), 0x5A);
  for (auto _ : state) m.Proxy->Gros(bloc);
  // The block counts once per call, though it is both written to the request and read from it; the
  // bench by hand counts the same way.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppelTBytes)->Arg(1 << 20);

void BM_TBytesALaMain(benchmark::State& state)
{
  TMemoryStream flux;
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  TBytes bloc(static_cast<std::size_t>(state.range(0)), 0x5A);
  for (auto _ : state)
  {
    flux.SetPosition(0);
    f->WriteBytes(bloc);
    flux.SetPosition(0);
    // A new array is returned in each iteration, so its allocation and release are part of the
    // time.
    TBytes lu = f->ReadBytes();
    benchmark::DoNotOptimize(lu.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TBytesALaMain)->Arg(1 << 20);
}  // namespace

BENCHMARK_MAIN();
