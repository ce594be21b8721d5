/*
 * Guards the binary contract of the update-service interfaces: the order and number of their
 * methods, and the one-byte layout of the option set. Moving, inserting or removing a method in a
 * declaration shifts the positions callers use, and fails here.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "framework/administration/I_ServiceSvcMaj.h"

// Methods are invoked by position (declaration index + 3): the tables are the format.
TEST(InterfacesSvcMaj, PositionsDesMethodes)
{
  struct Cas
  {
    PTypeInfo info;
    std::vector<const char*> noms;
  };
  const Cas cas[] = {
      {TypeInfo<IServiceSvcMaj>(),
       {"ChangerOptionsMaj", "ChercherDerniereVersion", "VersionDisponible", "TelechargerVersion",
        "NombreAutresClientsDeMemeExecutable", "InstallerVersion", "ValiderParametresWinhttp",
        "ServiceTelechargementAccessible", "DroitDEcrireDans", "GetJournal", "InstallerVersionAEchoue",
        "ChercherDerniereVersionEx"}},
      {TypeInfo<IServiceSvcMajMajeure>(), {"LaVersionEstInstallee", "InstallerVersionMajeure"}},
      {TypeInfo<IServiceClientSvcMaj>(), {"GetInfoMaj", "ArretPossiblePourMaj", "ArretPourMaj"}},
      {TypeInfo<INotifClientSvcMaj>(), {"PretAServir", "NouvelleVersionDisponible", "ProgressionTelechargement"}},
      {TypeInfo<IAbonneClientSvcMaj>(), {"SurArretPourMaj", "SurMajProgrammee", "SurMajAnnulee"}},
  };
  for (const Cas& c : cas)
  {
    ASSERT_EQ(c.info->Kind, tkInterface);
    const TInterfaceInfo* i = c.info->Interface;
    // Checked before the loop, so a method appended at the end is noticed too and Methode is not
    // asked for a position past the last.
    ASSERT_EQ(i->NombreTotalMethodes(), c.noms.size()) << c.info->Nom;
    for (std::size_t k = 0; k < c.noms.size(); ++k)
      EXPECT_STREQ(i->Methode(k + 3)->Nom, c.noms[k]) << c.info->Nom << " position " << k + 3;
  }
}

TEST(InterfacesSvcMaj, OptionsSurUnOctet)
{
  // The two options set bits 0 and 2, giving 5; reordering the enumeration would change this byte.
  TypeOptionsSvcMaj o{osmMajAutomatique, osmDerniereVersion};
  EXPECT_EQ(sizeof(TypeOptionsSvcMaj), 1u);
  EXPECT_EQ(o.Octets()[0], 0b101);
}
