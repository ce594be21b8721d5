#pragma once
// Waiting on the event loop inside a GoogleTest body. Qt Test's QTRY_* macros report to Qt
// Test's own log, which GoogleTest never reads: a wait that timed out returned quietly and
// the test passed. These fail the test instead.
#include <QDeadlineTimer>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/Attendre.h"

namespace attente_qt
{
// As soon as ACondition holds, the event loop running meanwhile; a failure once AMs went by.
inline ::testing::AssertionResult AttendreQue(const std::function<bool()>& ACondition, int AMs)
{
  return essai::AttendreQue(ACondition, AMs, [] { QTest::qWait(10); });
}
}  // namespace attente_qt

// Like QTRY_VERIFY_WITH_TIMEOUT / QTRY_COMPARE_WITH_TIMEOUT: the test stops on failure.
#define KV_ATTENDRE_VRAI(AExpr, AMs) \
  ASSERT_TRUE(::attente_qt::AttendreQue([&] { return static_cast<bool>(AExpr); }, (AMs))) << #AExpr
#define KV_ATTENDRE_EGAL(AValeur, AAttendu, AMs)                                        \
  do                                                                                    \
  {                                                                                     \
    ::attente_qt::AttendreQue([&] { return (AValeur) == (AAttendu); }, (AMs));          \
    ASSERT_EQ((AValeur), (AAttendu)) << #AValeur;                                       \
  } while (false)
