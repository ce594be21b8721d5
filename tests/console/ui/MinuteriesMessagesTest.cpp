/*
 * Checks the timers and posted messages a control gets from TKVControle, through a small widget
 * that counts the ticks of two timer identifiers and logs its messages. Both arrive through the Qt
 * event loop, so the tests start timers or post first, run the loop, then read the result. The
 * last one deletes the control in between.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <vector>

#include "console/ui/controls/KVControle.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/support/Attendre.h"

namespace
{
// QWidget is the first base, so it is already built when its address goes to TKVControle.
class TControleNotifie : public QWidget, public TKVControle
{
  KV_CLASSE(TControleNotifie, TKVControle)
  explicit TControleNotifie(std::vector<std::uint32_t>* AJournal = nullptr) : TKVControle(this), FJournal(AJournal) {}
  // Runs before FJournal and Messages are destroyed, while the overrides below still apply.
  ~TControleNotifie() override { CommencerDestruction(); }

  int Minuterie7 = 0, Minuterie9 = 0;
  std::vector<std::pair<std::uint32_t, std::intptr_t>> Messages;

protected:
  void SurMinuterie(std::uint32_t AIdent) override
  {
    if (AIdent == 7) ++Minuterie7;
    if (AIdent == 9) ++Minuterie9;
  }
  void SurMessage(std::uint32_t AMessage, std::intptr_t AParametre) override
  {
    Messages.emplace_back(AMessage, AParametre);
    if (FJournal) FJournal->push_back(AMessage);
  }

private:
  // Borrowed, may be null. It belongs to the test, so it can still be read after the control is
  // deleted.
  std::vector<std::uint32_t>* FJournal;
};
KV_CLASSE_IMPL(TControleNotifie)

void Tourner(int AMs)
{
  QElapsedTimer t;
  t.start();
  // Not a wait: the loop runs for AMs, whatever the timers do meanwhile.
  while (t.elapsed() < AMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
}  // namespace

TEST(MinuteriesControle, ParIdentifiant)
{
  TControleNotifie c;
  c.DemarrerMinuterie(7, 5);
  c.DemarrerMinuterie(9, 5);
  EXPECT_TRUE(c.MinuterieActive(7));
  EXPECT_FALSE(c.MinuterieActive(8));
  // 5 ms timers: a loaded machine may take far longer to serve them.
  EXPECT_TRUE(essai::AttendreQue([&] { return c.Minuterie7 > 0 && c.Minuterie9 > 0; }, 5000,
                                 [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }));
  EXPECT_GT(c.Minuterie7, 0);
  EXPECT_GT(c.Minuterie9, 0);
  c.ArreterMinuterie(7);
  c.ArreterMinuterie(8);  // never started: nothing happens
  EXPECT_FALSE(c.MinuterieActive(7));
  const int avant = c.Minuterie7;
  // Six periods of the stopped 5 ms timer: a tick still coming would show in the counter.
  Tourner(30);
  EXPECT_EQ(c.Minuterie7, avant);
  EXPECT_TRUE(c.MinuterieActive(9));
}

TEST(MessagesControle, DifferesEtDansLOrdre)
{
  TControleNotifie c;
  c.PosterMessage(1, 10);
  c.PosterMessage(2, 20);
  // Nothing runs inside the call.
  EXPECT_TRUE(c.Messages.empty());
  QCoreApplication::processEvents();
  ASSERT_EQ(c.Messages.size(), 2u);
  EXPECT_EQ(c.Messages[0], (std::pair<std::uint32_t, std::intptr_t>(1, 10)));
  EXPECT_EQ(c.Messages[1], (std::pair<std::uint32_t, std::intptr_t>(2, 20)));
}

TEST(MessagesControle, PerdusAvecLeControle)
{
  std::vector<std::uint32_t> journal;
  auto* c = new TControleNotifie(&journal);
  c->PosterMessage(3);
  c->DemarrerMinuterie(7, 1);
  delete c;
  Tourner(20);
  EXPECT_TRUE(journal.empty());
}
