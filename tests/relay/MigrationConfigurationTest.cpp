// The settings the versioned level's old file held, taken over once by the main file.
#include <gtest/gtest.h>

#include <filesystem>

#include <pugixml.hpp>

#include "framework/application/PersistanceParametresApplicatif.h"
#include "relay/MigrationConfiguration.h"
#include "tests/framework/application/EnvironnementIsole.h"

namespace
{
class MigrationConfiguration : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    std::filesystem::create_directories(Chemin("versionne"));
    Ecrire(Chemin("principal/config.xcfg"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ROOT VERSION=\"1.0\">"
                                            "<PARAMETRESSERVICENT VERSION=\"1\"><ADRESSEIPSERVEUR>principal.exemple.fr"
                                            "</ADRESSEIPSERVEUR></PARAMETRESSERVICENT></ROOT>");
    Principal = TPersistanceParametresApplicatif::CreateFichier(Chemin("principal/config.xcfg"), nullptr, "1.0");
  }
  std::string Ancien() const { return Chemin("versionne/config.xcfg"); }
  TRef<TPersistanceParametresApplicatif> Principal;
};
}  // namespace

// A node only the old file holds moves to the main file; one both hold keeps the main
// file's value; the old file is renamed beside itself and not read again.
TEST_F(MigrationConfiguration, LesNoeudsAbsentsSontReprisUneFois)
{
  Ecrire(Ancien(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ROOT VERSION=\"1.0\">"
                   "<TypeParamClientSvcMajV1 HeureMaj=\"75\"/>"
                   "<PARAMETRESSERVICENT VERSION=\"1\"><ADRESSEIPSERVEUR>ancien.exemple.fr</ADRESSEIPSERVEUR></PARAMETRESSERVICENT>"
                   "</ROOT>");
  EXPECT_TRUE(MigrerConfigurationVersionnee(Ancien(), Principal.get()));
  const std::string texte = Lire(Chemin("principal/config.xcfg"));
  EXPECT_NE(texte.find("HeureMaj=\"75\""), std::string::npos) << texte;
  EXPECT_NE(texte.find("principal.exemple.fr"), std::string::npos) << texte;
  EXPECT_EQ(texte.find("ancien.exemple.fr"), std::string::npos) << texte;
  EXPECT_FALSE(std::filesystem::exists(Ancien()));
  EXPECT_TRUE(std::filesystem::exists(Chemin(std::string("versionne/") + NomConfigurationMigree)));

  // Once only: the renamed file is not read again, the main file's later value stays.
  Principal->GetNodeRoot().child("TypeParamClientSvcMajV1").attribute("HeureMaj") = "90";
  Principal->EcrireFichier();
  EXPECT_FALSE(MigrerConfigurationVersionnee(Ancien(), Principal.get()));
  EXPECT_NE(Lire(Chemin("principal/config.xcfg")).find("HeureMaj=\"90\""), std::string::npos);
}

// A damaged old file is set aside all the same; the main file is left as it was.
TEST_F(MigrationConfiguration, UnAncienFichierIllisibleEstEcarte)
{
  const std::string avant = Lire(Chemin("principal/config.xcfg"));
  Ecrire(Ancien(), "<ROOT><nonferme");
  EXPECT_TRUE(MigrerConfigurationVersionnee(Ancien(), Principal.get()));
  EXPECT_FALSE(std::filesystem::exists(Ancien()));
  EXPECT_EQ(Lire(Chemin("principal/config.xcfg")), avant);
}
