#include <gtest/gtest.h>

#include "relay/users/Geographie.h"

TEST(Geographie, CodePartageNationaliteUnique)
{
  TXiPaysBU pays;
  TypePaysBU p{0, "FR", "France", "française"};
  EXPECT_NE(pays.CreerArticle(p), 0u);
}
