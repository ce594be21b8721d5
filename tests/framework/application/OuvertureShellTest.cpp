#include <gtest/gtest.h>
#include <sys/stat.h>

#include "EnvironnementIsole.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/application/Traduction.h"
#include "framework/core/Registre.h"

namespace
{
// An opener that writes each address it is given on a line of its journal and fails
// (status 1) for the addresses that contain "echec".
class OuvreurFactice : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    const std::string script = Chemin("ouvreur.sh");
    Ecrire(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + Chemin("journal") +
                       "'\ncase \"$1\" in *echec*) exit 1;; esac\nexit 0\n");
    ::chmod(script.c_str(), 0755);
    DefinirProgrammeOuverture(script);
  }
  void TearDown() override
  {
    DefinirProgrammeOuverture({});
    EnvironnementIsole::TearDown();
  }
  std::string Journal() const { return Lire(Chemin("journal")); }
};
}  // namespace

TEST_F(OuvreurFactice, OuvrirAvecShellSelonLeStatutDeLOuvreur)
{
  EXPECT_TRUE(OuvrirAvecShell("/srv/doc.pdf", {}));
  EXPECT_FALSE(OuvrirAvecShell("/srv/echec.pdf", "open"));
  EXPECT_EQ(Journal(), "/srv/doc.pdf\n/srv/echec.pdf\n");
  DefinirProgrammeOuverture(Chemin("absent"));
  EXPECT_FALSE(OuvrirAvecShell("/srv/doc.pdf", {}));
  DefinirProgrammeOuverture({});
  EXPECT_EQ(ProgrammeOuverture(), "xdg-open");
}

TEST_F(OuvreurFactice, OuvrirUrl)
{
  struct Cas
  {
    std::string Adresse;
    std::string Journal;  // what the opener received
  } cas[] = {
      {"", ""},
      {" \t\r\n\x01", ""},
      {"https://www.exemple.fr/page?a=1", "https://www.exemple.fr/page?a=1\n"},
      {"  mailto:contact@exemple.fr ", "mailto:contact@exemple.fr\n"},
      {"HTTP://www.exemple.fr", "HTTP://www.exemple.fr\n"},
      // A failing address is not tried again under another form ("http://https://…").
      {"https://echec.exemple.fr", "https://echec.exemple.fr\n"},
  };
  for (const auto& c : cas)
  {
    std::filesystem::remove(Chemin("journal"));
    OuvrirUrl(c.Adresse);
    EXPECT_EQ(Journal(), c.Journal) << "'" << c.Adresse << "'";
  }
}

TEST_F(OuvreurFactice, OuvrirUrlRefuseLesAutresSchemasEtLesChemins)
{
  // Without a scheme, an address is not given "http://" either: the opener never sees it.
  for (const char* adresse : {"file:///etc/passwd", "/etc/passwd", "./script.sh", "~/.bashrc", "javascript:alert(1)",
                              "FILE:///etc/passwd", "smb://serveur/partage", "www.exemple.fr", "localhost:8080/x",
                              "#ancre", "aide/page.html"})
  {
    try
    {
      OuvrirUrl(adresse);
      ADD_FAILURE() << adresse;
    }
    catch (const Exception& e)
    {
      EXPECT_NE(e.Message().find(adresse), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find("seules les adresses http, https et mailto"), std::string::npos) << e.Message();
    }
  }
  EXPECT_EQ(Journal(), "") << "the opener was never called";
}

TEST_F(OuvreurFactice, ExecuterShellLanceEtSignaleLEchec)
{
  TDetenteurProcessus p;
  EXPECT_TRUE(ExecuterShell("/bin/sh", "-c \"exit 3\"", {}, "open", true, 1, true, nullptr, &p));
  ASSERT_TRUE(p.Attendre(5000));
  EXPECT_EQ(p.CodeSortie(), 3u);
  EXPECT_FALSE(ExecuterShell(Chemin("absent"), {}, {}, "open", false, 1, false, nullptr));
  try
  {
    ExecuterShell(Chemin("absent"), {}, {}, "open", false, 1, true, nullptr);
    ADD_FAILURE();
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message().rfind("Impossible de lancer " + Chemin("absent") + " (2 - ", 0), 0u) << e.Message();
  }
}

TEST_F(EnvironnementIsole, ValeurDeLangueDansLeRegistre)
{
  EXPECT_TRUE(EcrireValeurLocales(false, "/usr/bin/consoral", 1036));
  EXPECT_TRUE(EcrireValeurLocales(true, "/usr/bin/ponteral", 1033));
  TValeursRegistre valeurs;
  ASSERT_TRUE(TRegistreXml::LireCle("Software\\Kovalin\\Locales", valeurs));
  EXPECT_EQ(valeurs, (TValeursRegistre{{"/usr/bin/consoral", "1036"}, {"/usr/bin/ponteral", "1033"}}));
  EXPECT_TRUE(GetDefinitionsLangues().empty()) << "no translation loaded in this process";
  // The registry's replacement file cannot be made (a folder holds its name): the write
  // fails, is said to, and the values stay.
  const std::string fichier = TRegistreXml::CheminFichier();
  const std::string sauve = Lire(fichier);
  std::filesystem::create_directories(fichier + ".tmp/occupe");
  EXPECT_FALSE(EcrireValeurLocales(false, "/usr/bin/consoral", 1033));
  EXPECT_EQ(Lire(fichier), sauve);
}

TEST_F(EnvironnementIsole, RegistreIllisibleNiEcraseNiLuCommeVide)
{
  // A registry file that cannot be read whole (damaged, or a folder in its place) is never
  // replaced by one holding only the new value: the other programs' values would be lost.
  const std::string fichier = TRegistreXml::CheminFichier();
  std::filesystem::create_directories(std::filesystem::path(fichier).parent_path());
  const std::string abime = "<?xml version=\"1.0\"?><Registre><Cle Nom=\"Software\\Kovalin\\Locales\"><Valeur Nom=\"/usr/bin/ponteral\">1033</Val";
  {
    std::ofstream f(fichier, std::ios::binary);
    f << abime;
  }
  EXPECT_FALSE(EcrireValeurLocales(false, "/usr/bin/consoral", 1036));
  EXPECT_EQ(Lire(fichier), abime);
  TValeursRegistre valeurs;
  EXPECT_FALSE(TRegistreXml::LireCle("Software\\Kovalin\\Locales", valeurs));

  std::filesystem::remove(fichier);
  std::filesystem::create_directories(fichier + "/occupe");
  EXPECT_FALSE(TRegistreXml::LireCle("Software\\Kovalin\\Locales", valeurs));
  EXPECT_FALSE(EcrireValeurLocales(false, "/usr/bin/consoral", 1036));
  EXPECT_TRUE(std::filesystem::is_directory(fichier + "/occupe"));
}
