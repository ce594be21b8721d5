/*
 * Checks the invokers that pass one call to several subscribers, each subscriber being a function.
 * A manager hands out one invoker per event type and sets what happens when a subscriber throws;
 * invokers are also built alone here. The tests cover the order of calls, keys, changes made to
 * the list during a round, suspension and nested calls on a shared queue. Subscribers record what
 * they receive in local variables, so the expected lists show the order as well as the calls.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "platform/core/JournalSysteme.h"

namespace
{
// An event is a plain type whose Invocateur alias fixes the signature. The bool is passed by
// reference, so subscribers can change the caller's value.
struct TEvenementTest
{
  using Invocateur = TInvocateurMultiple<int, bool&>;
};
struct TEvenementAutre
{
  using Invocateur = TInvocateurMultiple<>;
};
}  // namespace

TEST(GestionnaireInvocateursMultiples, UnInvocateurParTypeEtParametreEntreeSortiePartage)
{
  TGestionnaireInvocateursMultiples g(geiAbandonner);
  auto& inv = g.GetInvocateur<TEvenementTest>();
  // The type is the key: asking again returns the same object, and another event type gets its
  // own.
  EXPECT_EQ(&inv, &g.GetInvocateur<TEvenementTest>());
  EXPECT_NE(static_cast<void*>(&inv), static_cast<void*>(&g.GetInvocateur<TEvenementAutre>()));
  bool accepte = true;
  inv.Invoquer(1, accepte);  // nobody subscribed: untouched
  EXPECT_TRUE(accepte);
  std::vector<std::string> vus;
  inv.Abonner([&](int, bool& A) { vus.push_back(A ? "1:oui" : "1:non"); A = false; });
  inv.Abonner([&](int, bool& A) { vus.push_back(A ? "2:oui" : "2:non"); });
  inv.Invoquer(7, accepte);
  EXPECT_FALSE(accepte);
  // The first subscriber sets the value to false, so the second already sees "non" in the same
  // round.
  EXPECT_EQ(vus, (std::vector<std::string>{"1:oui", "2:non"}));
}

TEST(GestionnaireInvocateursMultiples, EchecSelonLeModeEtDesabonnementPendantLeTour)
{
  for (auto mode : {geiAbandonner, geiPoursuivre})
  {
    TGestionnaireInvocateursMultiples g(mode);
    auto& inv = g.GetInvocateur<TEvenementAutre>();
    int appels = 0;
    std::uint64_t second = 0;
    // The lambda captures second by reference because the identifier is known only after the next
    // subscription; it is read when the round runs.
    inv.Abonner([&] {
      ++appels;
      inv.Desabonner(second);  // removed during the round: not called
    });
    second = inv.Abonner([&] { ++appels; });
    inv.Abonner([&] { throw std::runtime_error("refus"); });
    inv.Abonner([&] { ++appels; });
    if (mode == geiAbandonner)
    {
      EXPECT_THROW(inv.Invoquer(), std::runtime_error);
      // The first subscriber counts 1, the second has been removed and the third throws.
      // Abandoning stops there; going on also reaches the fourth, which gives 2.
      EXPECT_EQ(appels, 1) << "abandon stops the round";
    }
    else
    {
      EXPECT_NO_THROW(inv.Invoquer());
      EXPECT_EQ(appels, 2) << "failures are dropped";
    }
  }
}

TEST(GestionnaireInvocateursMultiples, AbonnesParCleDansLOrdreDAbonnement)
{
  TInvocateurMultiple<int> inv;
  std::vector<std::string> vus;
  inv.Abonner([&](int) { vus.push_back("tous-1"); });
  inv.AbonnerPourCle(7, [&](int) { vus.push_back("7-a"); });
  inv.AbonnerPourCle(8, [&](int) { vus.push_back("8"); });
  const auto tous2 = inv.Abonner([&](int) { vus.push_back("tous-2"); });
  inv.AbonnerPourCle(7, [&](int) { vus.push_back("7-b"); });

  // A key reaches its own subscribers and those of every key, in subscription order.
  inv.InvoquerPour(7, 0);
  EXPECT_EQ(vus, (std::vector<std::string>{"tous-1", "7-a", "tous-2", "7-b"}));
  vus.clear();
  inv.InvoquerPour(9, 0);
  EXPECT_EQ(vus, (std::vector<std::string>{"tous-1", "tous-2"}));
  vus.clear();
  inv.Invoquer(0);
  EXPECT_EQ(vus, (std::vector<std::string>{"tous-1", "7-a", "8", "tous-2", "7-b"}));

  // Without the subscribers for every key, only the key's own are walked.
  vus.clear();
  inv.Desabonner(tous2);
  // Identifiers start at 1, so this removes "tous-1", the first subscription.
  inv.Desabonner(1);
  inv.InvoquerPour(8, 0);
  EXPECT_EQ(vus, (std::vector<std::string>{"8"}));
  EXPECT_FALSE(inv.EstVide());
}

TEST(GestionnaireInvocateursMultiples, AbonnementsPendantLeTourAttendentLeSuivant)
{
  TInvocateurMultiple<> inv;
  int nouveaux = 0, premiers = 0;
  std::uint64_t lui = 0;
  // The handler removes itself through lui, which is assigned only when the subscription returns,
  // hence the capture by reference.
  lui = inv.AbonnerPourCle(3, [&] {
    ++premiers;
    // Many subscriptions grow the lists under the running handler.
    for (int i = 0; i < 100; ++i) inv.AbonnerPourCle(3, [&] { ++nouveaux; });
    inv.Desabonner(lui);  // itself, while running
  });
  inv.InvoquerPour(3);
  EXPECT_EQ(premiers, 1);
  EXPECT_EQ(nouveaux, 0) << "subscribed during the round: next round only";
  // The second round no longer finds the first handler, but reaches the 100 added during the first
  // one.
  inv.InvoquerPour(3);
  EXPECT_EQ(premiers, 1);
  EXPECT_EQ(nouveaux, 100);
}

TEST(GestionnaireInvocateursMultiples, EchecIgnoreLaisseUneLigneAuJournalSysteme)
{
  std::vector<std::string> lignes;
  DefinirEcrivainJournalSysteme([&](const std::string&, int, const std::string& M) { lignes.push_back(M); });
  TInvocateurMultiple<> inv;
  inv.SetGestionException(geiPoursuivre);
  int apres = 0;
  inv.Abonner([] { throw std::runtime_error("refus"); });
  inv.Abonner([&] { ++apres; });
  inv.Invoquer();
  // The writer holds a reference to lignes, so it must be removed before that vector goes away.
  DefinirEcrivainJournalSysteme(nullptr);
  EXPECT_EQ(apres, 1);
  ASSERT_EQ(lignes.size(), 1u);
  EXPECT_NE(lignes[0].find("refus"), std::string::npos) << lignes[0];
}

// ---------------------------------------------------------------------------
// Delivery queue, suspension and head subscription of method events.

TEST(GestionnaireInvocateursMultiples, TeteSuspensionEtAppelsImbriquesSurFilePartagee)
{
  std::vector<std::string> vus;
  {
    TInvocateurMultiple<int> inv;
    inv.Abonner([&](int) { vus.push_back("a"); });
    inv.Abonner([&](int) { vus.push_back("t"); }, true);
    // Suspensions are counted: two calls to Suspendre need two to Reprendre. Calls made meanwhile
    // are lost, not kept for later, so only the last Invoquer leaves a trace.
    inv.Suspendre();
    inv.Suspendre();
    inv.Invoquer(0);
    inv.Reprendre();
    inv.Invoquer(0);
    EXPECT_TRUE(vus.empty()) << "still suspended once";
    inv.Reprendre();
    inv.Invoquer(0);
    EXPECT_EQ(vus, (std::vector<std::string>{"t", "a"}));
  }

  // Two invokers on one queue: a call made by a subscriber runs after the outer call's
  // remaining deliveries, and every delivery has run when the outer call returns.
  vus.clear();
  // Both invokers keep a pointer to the queue, so it is declared before them and destroyed after
  // them.
  TPileInvocationsMultiples pile;
  TInvocateurMultiple<int> externe(&pile), interne(&pile);
  interne.Abonner([&](int N) { vus.push_back("i" + std::to_string(N)); });
  externe.Abonner([&](int N) {
    vus.push_back("e1-" + std::to_string(N));
    // When e1 makes this call, e2-3 is already waiting, so i30 is queued behind it. The inner call
    // empties the queue before returning, which is why both appear before "e1-fin".
    interne.Invoquer(N * 10);
    vus.push_back("e1-fin");
  });
  externe.Abonner([&](int N) { vus.push_back("e2-" + std::to_string(N)); });
  externe.Invoquer(3);
  EXPECT_EQ(vus, (std::vector<std::string>{"e1-3", "e2-3", "i30", "e1-fin"}));
  EXPECT_TRUE(pile.EstVide());
}
