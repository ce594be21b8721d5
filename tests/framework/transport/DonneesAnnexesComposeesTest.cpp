/*
 * Exercises the helpers that merge several transaction or side-data members into one, using a fake
 * member that logs its calls. The members of a test share one journal, so a single vector
 * comparison checks both which calls were made and their order across members. The last test is
 * separate and checks that the session and token holders give back what they were given.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/BinaryFormatter.h"
#include "framework/core/Flux.h"
#include "framework/transport/DonneesAnnexesComposees.h"

namespace
{
class TMembre : public TObjetInterfacable, public virtual ITransactionBackendServices, public virtual IGestionDonneesAnnexes
{
public:
  KV_INTERFACES(ITransactionBackendServices, IGestionDonneesAnnexes)
  using Heritee = TObjetInterfacable;
  // AJournal is kept by reference, so the vector must outlive the member; the tests declare it
  // first for that reason.
  TMembre(std::string ANom, std::vector<std::string>& AJournal, bool ALever = false)
      : TObjetInterfacable(true), FNom(std::move(ANom)), FJournal(AJournal), FLever(ALever)
  {
  }
  std::int32_t Debut(IJournalInvocationsServices*) override
  {
    // Throws before logging, so a member whose start failed leaves no "debut" entry.
    if (FLever) throw std::runtime_error("debut " + FNom);
    FJournal.push_back("debut " + FNom);
    // One per member, which lets the composite's result be checked as a sum: three members give 3.
    return 1;
  }
  void Fin(bool ASucces) override { FJournal.push_back("fin " + FNom + (ASucces ? "" : " (0)")); }
  void EcrireDonneesAnnexes(IFormatter* AFormateur, std::int32_t) override { AFormateur->WriteString(FNom); }
  TRef<ITransactionBackendServices> LireDonneesAnnexes(IFormatter* AFormateur, const TContexteAppel&) override
  {
    FJournal.push_back("lu " + AFormateur->ReadString());
    return TRef<ITransactionBackendServices>(this);
  }

private:
  std::string FNom;
  std::vector<std::string>& FJournal;
  bool FLever;
};
}  // namespace

TEST(DonneesAnnexesComposees, CompositionEtOrdre)
{
  std::vector<std::string> j;
  TRef<TMembre> a = NouveauRef<TMembre>("A", j), b = NouveauRef<TMembre>("B", j), c = NouveauRef<TMembre>("C", j);
  // Null entries are dropped, and a sole survivor comes back as itself, without a wrapper, hence
  // the pointer comparison.
  EXPECT_EQ(ComposerGestionsDonneesAnnexes({nullptr, a.get(), nullptr}).get(), static_cast<IGestionDonneesAnnexes*>(a.get()));
  EXPECT_FALSE(ComposerGestionsDonneesAnnexes({nullptr}));
  EXPECT_FALSE(ComposerTransactionsBackendServices({}));

  // A then B written, read back in the same order.
  TRef<IGestionDonneesAnnexes> g = ComposerGestionsDonneesAnnexes({a.get(), b.get()});
  TMemoryStream flux;
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    g->EcrireDonneesAnnexes(f.get(), 0);
    // The same formatter writes and then reads, so the stream must be rewound first.
    flux.SetPosition(0);
    TRef<ITransactionBackendServices> t = g->LireDonneesAnnexes(f.get(), {});
    // Writing logs nothing, so only the two reads appear.
    EXPECT_EQ(j, (std::vector<std::string>{"lu A", "lu B"}));
  }

  j.clear();
  TRef<ITransactionBackendServices> t3 = ComposerTransactionsBackendServices({a.get(), b.get(), c.get()});
  EXPECT_EQ(t3->Debut(nullptr), 3);
  t3->Fin(true);
  // Starts run in list order and ends in reverse, like nested scopes.
  EXPECT_EQ(j, (std::vector<std::string>{"debut A", "debut B", "debut C", "fin C", "fin B", "fin A"}));
}

TEST(DonneesAnnexesComposees, EchecDuDebutFermeLesPremiers)
{
  std::vector<std::string> j;
  TRef<TMembre> a = NouveauRef<TMembre>("A", j), b = NouveauRef<TMembre>("B", j, true), c = NouveauRef<TMembre>("C", j);
  TRef<ITransactionBackendServices> t = ComposerTransactionsBackendServices({a.get(), b.get(), c.get()});
  // EXPECT_THROW checks only the type, so the inner catch checks the message and rethrows.
  EXPECT_THROW(
      {
        try
        {
          t->Debut(nullptr);
        }
        catch (const std::runtime_error& E)
        {
          EXPECT_STREQ(E.what(), "debut B");
          throw;
        }
      },
      std::runtime_error);
  // A, already started, is ended with false; B, which threw, gets no end, and C is never started.
  EXPECT_EQ(j, (std::vector<std::string>{"debut A", "fin A (0)"}));
}

TEST(DonneesAnnexesComposees, SessionsEtJeton)
{
  TRef<IInformationsSessionApi> api = NouveauRef<TInformationsSessionApi>(-7);
  EXPECT_EQ(api->GetIdentifiant(), -7);
  TRef<IInformationsSessionClientHttp> http = NouveauRef<TInformationsSessionClientHttp>("navigateur");
  EXPECT_EQ(http->GetIdentifiant(), "navigateur");
  TRef<IMemorisationJetonLogin> m = NouveauRef<TMemorisationJetonLogin>(0);
  EXPECT_EQ(m->GetJeton(), TGUID{});
  const TGUID g = TGUID::Parse("{690DE134-E4B5-423C-9150-6E3A5312E08A}");
  m->AffecterJeton(g);
  EXPECT_EQ(m->GetJeton(), g);
  // Erasing returns to the all-zero GUID, the same state as a holder built with 0.
  m->EffacerJeton();
  EXPECT_EQ(m->GetJeton(), TGUID{});
}
