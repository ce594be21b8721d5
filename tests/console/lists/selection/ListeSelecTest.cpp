// The selection list frame: its structure, options, loading and validation over a
// provider of 10 000 lines in a real display table.
#include <gtest/gtest.h>

#include "tests/console/lists/selection/ContenuEssai.h"

namespace
{
using namespace contenu_essai;

TEST(ListeSelec, ChargeLesLignesDuContenu)
{
  TFenetreSelec f;
  ASSERT_TRUE(f.Charger(0));
  EXPECT_EQ(f.Liste->NbLignes(), 10000);
  EXPECT_EQ(f.Liste->ListeChoix()->RowCount(), 10000);
}
}  // namespace
