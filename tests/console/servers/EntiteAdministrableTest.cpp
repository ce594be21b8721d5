#include <gtest/gtest.h>

#include "console/servers/GestionServeurAdministreSignale.h"
#include "console/servers/GestionASMessagesServeur.h"
#include "console/servers/I_VerrouillageAdminAS.h"

TEST(EntiteAdministrable, EnTetesCompilent)
{
  EXPECT_EQ(GEA_ServeurLocal, 3);
}
