#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/GestionnaireInvocateursMultiples.h"

namespace
{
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
      EXPECT_EQ(appels, 1) << "abandon stops the round";
    }
    else
    {
      EXPECT_NO_THROW(inv.Invoquer());
      EXPECT_EQ(appels, 2) << "failures are dropped";
    }
  }
}
