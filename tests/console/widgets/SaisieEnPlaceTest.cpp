// In-place inputs over a list cell.
#include <gtest/gtest.h>

#include "console/widgets/KVSaisieEnPlace.h"

TEST(SaisieEnPlace, EnTeteSeul)
{
  SUCCEED();
}
