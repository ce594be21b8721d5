// The loop's TCP reactor over a socket pair: readiness, the end of a batch, what a
// subscriber that left or a reactor that went first must not see.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/BoucleAsio.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/core/ReacteurTcp.h"
#include "platform/core/TexteSysteme.h"
#include "tests/support/Attendre.h"

namespace
{
class TAbonneEssaiReacteur : public IAbonneReacteurTcp
{
public:
  void Pret(std::uint32_t AEvenements) noexcept override
  {
    Evenements.push_back(AEvenements);
    if (SurPret) SurPret();
  }
  void FinDeLot() noexcept override { ++FinsDeLot; }
  std::vector<std::uint32_t> Evenements;
  int FinsDeLot = 0;
  std::function<void()> SurPret;
};

struct TPaireSocketsReacteur
{
  TPaireSocketsReacteur()
  {
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, Fd), 0);
  }
  ~TPaireSocketsReacteur()
  {
    for (int f : Fd)
      if (f >= 0) ::close(f);
  }
  int Fd[2] = {-1, -1};
};

::testing::AssertionResult TournerReacteurJusqua(IBoucleEvenements& ABoucle, const std::function<bool()>& ACondition)
{
  return essai::AttendreQue(ABoucle, ACondition, 5000);
}
}  // namespace

TEST(ReacteurTcp, LaBouclePossedeSonReacteurEtLeSignalePretPuisEnFinDeLot)
{
  auto boucle = CreerBoucleAsio();
  TReacteurTcp* r = ReacteurTcp(*boucle);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r, ReacteurTcp(*boucle)) << "one reactor per loop";

  TPaireSocketsReacteur p;
  auto abonne = std::make_shared<TAbonneEssaiReacteur>();
  const std::uint64_t id = r->Inscrire(p.Fd[0], abonne);
  r->Modifier(id, p.Fd[0], true, false);
  // Asked during a batch: the subscriber is told at its end.
  abonne->SurPret = [&] {
    r->DemanderFinDeLot(abonne);
    char tampon[16];
    while (::read(p.Fd[0], tampon, sizeof tampon) > 0)
    {
    }
  };
  ASSERT_EQ(::write(p.Fd[1], "x", 1), 1);
  ASSERT_TRUE(TournerReacteurJusqua(*boucle, [&] { return abonne->FinsDeLot == 1; }));
  ASSERT_EQ(abonne->Evenements.size(), 1u);
  EXPECT_TRUE(abonne->Evenements[0] & EPOLLIN);

  // Outside a batch (a timer, a posted task), the end of that task.
  abonne->SurPret = nullptr;
  r->DemanderFinDeLot(abonne);
  EXPECT_EQ(abonne->FinsDeLot, 1);
  ASSERT_TRUE(TournerReacteurJusqua(*boucle, [&] { return abonne->FinsDeLot == 2; }));

  // Removed, it hears nothing more even with bytes waiting.
  r->Retirer(id, p.Fd[0]);
  EXPECT_EQ(r->NombreInscrits(), 0u);
  ASSERT_EQ(::write(p.Fd[1], "y", 1), 1);
  // Not a wait: ten turns, to see that nothing more comes.
  for (int i = 0; i < 10; ++i) boucle->ExecuterUnPas(5);
  EXPECT_EQ(abonne->Evenements.size(), 1u);
}

TEST(ReacteurTcp, AbonneDisparuOuReacteurPartiAvantLui)
{
  auto boucle = CreerBoucleAsio();
  TReacteurTcp& r = *ReacteurTcp(*boucle);
  TPaireSocketsReacteur p;
  std::weak_ptr<void> presence = r.Presence();
  {
    // A subscriber gone without leaving the reactor is skipped, its end of batch too.
    auto abonne = std::make_shared<TAbonneEssaiReacteur>();
    const std::uint64_t id = r.Inscrire(p.Fd[0], abonne);
    r.Modifier(id, p.Fd[0], true, false);
    r.DemanderFinDeLot(abonne);
    abonne.reset();
    ASSERT_EQ(::write(p.Fd[1], "x", 1), 1);
    // Not a wait: ten turns, to see that nothing more comes.
    for (int i = 0; i < 10; ++i) boucle->ExecuterUnPas(5);
  }
  EXPECT_FALSE(presence.expired());
  boucle.reset();
  EXPECT_TRUE(presence.expired()) << "the reactor goes with its loop";
}

// A descriptor the system refuses to watch: the system's text in French, as the programs'
// other messages.
TEST(ReacteurTcp, ErreurDuSystemeEnFrancais)
{
  auto boucle = CreerBoucleAsio();
  TReacteurTcp& reacteur = *ReacteurTcp(*boucle);
  auto abonne = std::make_shared<TAbonneEssaiReacteur>();
  const int ferme = ::dup(0);
  ::close(ferme);
  try
  {
    reacteur.Inscrire(ferme, abonne);
    ADD_FAILURE() << "a closed descriptor was watched";
  }
  catch (const std::exception& e)
  {
    EXPECT_EQ(std::string(e.what()), "epoll_ctl : " + MessageErreurSysteme(EBADF));
    EXPECT_EQ(std::string(e.what()).find("Bad file"), std::string::npos) << e.what();
  }
}
