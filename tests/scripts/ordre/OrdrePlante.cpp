// A planted order dependence, for the shuffled run's own test (melange_essai.py): the first
// case relies on a global that the second leaves changed. In the declared order it passes; in
// an order that runs the second case first it fails. Not a test of the product: no CTest entry
// runs it on its own.
#include <gtest/gtest.h>

namespace
{
int g_reglage = 0;
}  // namespace

TEST(OrdrePlante, SupposeLeReglageParDefaut) { EXPECT_EQ(g_reglage, 0) << "a case before this one left it changed"; }

TEST(OrdrePlante, LaisseLeReglageChange)
{
  g_reglage = 1;
  SUCCEED();
}
