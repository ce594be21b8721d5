#include <gtest/gtest.h>

#include "framework/core/ObjetInterfacable.h"

TEST(ObjetInterfacable, Placeholder) { SUCCEED(); }
