// The one bounded wait of the tests: a condition polled until it holds or a delay has gone
// by, the caller's own work (its loop, its stand-ins) done between two polls. A wait that
// runs out fails with how long it waited rather than hanging the test. A condition that held
// is not asked again (a probe may consume what it checks).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/core/BoucleEvenements.h"

// framework/core/I_Attente.h's, declared only: the platform's tests, below that layer, use
// the other waits.
class IAttente;
void AttendreAvecDelai(IAttente* AAttente, std::int64_t ADelai);

namespace essai
{
// ATour runs between two polls (it must let time pass: a loop's turn, a short sleep).
inline ::testing::AssertionResult AttendreQue(const std::function<bool()>& ACondition, std::int64_t ADelaiMs,
                                              const std::function<void()>& ATour)
{
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ADelaiMs);
  while (!ACondition())
  {
    // Read once more at the end: the last turn may have brought it.
    if (std::chrono::steady_clock::now() >= fin)
      return ACondition() ? ::testing::AssertionSuccess()
                          : ::testing::AssertionFailure() << "not met within " << ADelaiMs << " ms";
    ATour();
  }
  return ::testing::AssertionSuccess();
}

// Sleeping APasMs between two polls (no loop of the test's own to run).
inline ::testing::AssertionResult AttendreQue(const std::function<bool()>& ACondition, std::int64_t ADelaiMs, int APasMs = 10)
{
  return AttendreQue(ACondition, ADelaiMs, [APasMs] { std::this_thread::sleep_for(std::chrono::milliseconds(APasMs)); });
}

// The thread's loop running APasMs at a time through AAttente, then AApres (a deferred
// work queue, a stand-in to serve) after each turn.
inline ::testing::AssertionResult AttendreQue(IAttente* AAttente, const std::function<bool()>& ACondition,
                                              std::int64_t ADelaiMs, int APasMs = 10,
                                              const std::function<void()>& AApres = {})
{
  return AttendreQue(ACondition, ADelaiMs, [&] {
    AttendreAvecDelai(AAttente, APasMs);
    if (AApres) AApres();
  });
}

// ABoucle running one step of at most APasMs between two polls (a loop the test drives itself).
inline ::testing::AssertionResult AttendreQue(IBoucleEvenements& ABoucle, const std::function<bool()>& ACondition,
                                              std::int64_t ADelaiMs, int APasMs = 10)
{
  return AttendreQue(ACondition, ADelaiMs, [&] { ABoucle.ExecuterUnPas(APasMs); });
}
}  // namespace essai
