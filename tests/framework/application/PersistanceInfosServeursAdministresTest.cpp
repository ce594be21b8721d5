// The administrable-servers list: declarations, versions, removal, pruning of missing
// executables, names that XPath would have trouble with, rights, and two processes
// writing the list at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "EnvironnementIsole.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "framework/application/PersistanceInfosServeursAdministres.h"

namespace
{
class ServeursAdministrables : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    FInfo = TRef<IInformationApplication>(NouveauRef<TInformationApplicationCommuneKovalin>(
        PKV_MIRELTO, GAI_Zororo, TypeVersion{2024, 0, 3, 1}, win64, FRANCE));
  }
  // An entry whose executable exists.
  TypeInfosServeurAdministre Serveur(const std::string& AIdentifiant, const std::string& AExe)
  {
    Ecrire(AExe, "exe");
    TypeInfosServeurAdministre s;
    s.NomTubeNomme = "\\\\.\\pipe\\Kovalin\\" + AIdentifiant;
    s.Nom = "Relais";
    s.Descriptif = "Relais de l'établissement";
    s.IdentifiantServiceWindows = AIdentifiant;
    s.CheminCompletExe = AExe;
    s.Version = TypeVersion{2024, 0, 3, 1};
    s.Plateforme = win64;
    s.PaysDistribution = FRANCE;
    s.GUID = "{00000000-0000-0000-0000-000000000001}";
    return s;
  }
  TPersistanceInfosServeursAdministres Liste() { return TPersistanceInfosServeursAdministres(FInfo.get(), Chemin("liste")); }

  TRef<IInformationApplication> FInfo;
};
}  // namespace

// Identical declaration answers false; a version change answers the old version and
// keeps one entry; an identifier differing in case replaces the entry.
TEST_F(ServeursAdministrables, DeclarationsEtVersions)
{
  auto liste = Liste();
  TypeInfosServeurAdministre s = Serveur("PonteralSvc", Chemin("bin/ponteral"));
  TypeVersion ancienne{9};
  EXPECT_TRUE(liste.AjouterInfosServeur(s, ancienne));
  EXPECT_TRUE(ancienne.Numeros.empty());
  EXPECT_FALSE(liste.AjouterInfosServeur(s, ancienne));

  s.Version = TypeVersion{2024, 0, 4, 0};
  EXPECT_TRUE(liste.AjouterInfosServeur(s, ancienne));
  EXPECT_EQ(ancienne, (TypeVersion{2024, 0, 3, 1}));

  s.IdentifiantServiceWindows = "PONTERALSVC";
  s.Descriptif = "autre";
  EXPECT_TRUE(liste.AjouterInfosServeur(s, ancienne));
  EXPECT_TRUE(ancienne.Numeros.empty());  // same version

  const TypeInfosServeurs lus = liste.GetInfosServeursAdministres();
  ASSERT_EQ(lus.InfosServeursSignales.size(), 1u);
  EXPECT_EQ(lus.InfosServeursSignales[0].IdentifiantServiceWindows, "PONTERALSVC");
  EXPECT_EQ(lus.InfosServeursSignales[0].Version, (TypeVersion{2024, 0, 4, 0}));
  EXPECT_EQ(lus.InfosServeursSignales[0].Plateforme, win64);
  EXPECT_EQ(lus.InfosServeursSignales[0].GUID, s.GUID);

  const std::string xml = Lire(liste.NomFichier());
  const char* ordre[] = {"<NOMTUBENOMME>", "<NOM>", "<DESCRIPTIF>", "<IDENTIFIANTSERVICEWINDOWS>", "<CHEMINCOMPLETEXE>",
                         "<TypeVersion>", "<PLATEFORME>win64<", "<PAYSDISTRIBUTION>FRANCE<", "<GUID>"};
  std::size_t p = 0;
  for (const char* e : ordre)
  {
    const std::size_t q = xml.find(e, p);
    ASSERT_NE(q, std::string::npos) << e << "\n" << xml;
    p = q;
  }
  EXPECT_NE(xml.find("<ROOT VERSION="), std::string::npos) << xml;
}

// A path with capitals is kept as given; a quote in a name or identifier neither fails
// nor widens a removal; unknown identifiers answer false.
TEST_F(ServeursAdministrables, NomsEtCheminsTelsQuels)
{
  auto liste = Liste();
  TypeInfosServeurAdministre a = Serveur("Svc\"A", Chemin("Bin/Ponteral"));
  a.Nom = "Relais \"Nord\" & <Sud>";
  TypeInfosServeurAdministre b = Serveur("Svc\"B\" or \"1\"=\"1", Chemin("Bin/Autre"));
  TypeVersion ancienne;
  ASSERT_TRUE(liste.AjouterInfosServeur(a, ancienne));
  ASSERT_TRUE(liste.AjouterInfosServeur(b, ancienne));

  TypeInfosServeurs lus = liste.GetInfosServeursAdministres();
  ASSERT_EQ(lus.InfosServeursSignales.size(), 2u);
  EXPECT_EQ(lus.InfosServeursSignales[0].CheminCompletExe, Chemin("Bin/Ponteral"));
  EXPECT_EQ(lus.InfosServeursSignales[0].Nom, "Relais \"Nord\" & <Sud>");
  EXPECT_FALSE(liste.AjouterInfosServeur(a, ancienne));

  EXPECT_FALSE(liste.SupprimerServeur("svc\"a"));  // exact comparison
  EXPECT_FALSE(liste.SupprimerServeur("Svc\"B"));
  EXPECT_TRUE(liste.SupprimerServeur("Svc\"B\" or \"1\"=\"1"));
  lus = liste.GetInfosServeursAdministres();
  ASSERT_EQ(lus.InfosServeursSignales.size(), 1u);
  EXPECT_EQ(lus.InfosServeursSignales[0].IdentifiantServiceWindows, "Svc\"A");
}

// Recording an installed version updates the executable's entry and every server of
// that path; entries whose executable is gone disappear from the next reading.
TEST_F(ServeursAdministrables, VersionInstalleeEtElagage)
{
  auto liste = Liste();
  TypeVersion ancienne;
  ASSERT_TRUE(liste.AjouterInfosServeur(Serveur("A", Chemin("bin/a")), ancienne));
  ASSERT_TRUE(liste.AjouterInfosServeur(Serveur("B", Chemin("bin/b")), ancienne));
  liste.MettreAJourVersionInstallation(Chemin("bin/a"), TypeVersion{2025, 1});
  liste.MettreAJourVersionInstallation(Chemin("bin/a"), TypeVersion{2025, 2});

  TypeInfosServeurs lus = liste.GetInfosServeursAdministres();
  ASSERT_EQ(lus.InfosExecutables.size(), 1u);
  EXPECT_EQ(lus.InfosExecutables[0].Version, (TypeVersion{2025, 2}));
  ASSERT_EQ(lus.InfosServeursSignales.size(), 2u);
  EXPECT_EQ(lus.InfosServeursSignales[0].Version, (TypeVersion{2025, 2}));
  EXPECT_EQ(lus.InfosServeursSignales[1].Version, (TypeVersion{2024, 0, 3, 1}));

  std::filesystem::remove(Chemin("bin/a"));
  lus = liste.GetInfosServeursAdministres();
  ASSERT_EQ(lus.InfosServeursSignales.size(), 1u);
  EXPECT_EQ(lus.InfosServeursSignales[0].IdentifiantServiceWindows, "B");
  EXPECT_TRUE(lus.InfosExecutables.empty());
  EXPECT_EQ(Lire(liste.NomFichier()).find("bin/a"), std::string::npos);
}

// A damaged list is set aside and an empty one starts.
TEST_F(ServeursAdministrables, ListeEndommagee)
{
  auto liste = Liste();
  Ecrire(liste.NomFichier(), "<ROOT><SERVEURS><SERVEUR>");
  EXPECT_TRUE(liste.GetInfosServeursAdministres().InfosServeursSignales.empty());
  TypeVersion ancienne;
  EXPECT_TRUE(liste.AjouterInfosServeur(Serveur("A", Chemin("bin/a")), ancienne));
  EXPECT_EQ(liste.GetInfosServeursAdministres().InfosServeursSignales.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(Chemin("liste/ListeServeursAdministrables.corrompu.xml")));
}

// Neither the folder nor the lock file is writable by other accounts.
TEST_F(ServeursAdministrables, Droits)
{
  auto liste = Liste();
  TypeVersion ancienne;
  ASSERT_TRUE(liste.AjouterInfosServeur(Serveur("A", Chemin("bin/a")), ancienne));
  for (const std::string& f : {Chemin("liste"), liste.NomFichierVerrou()})
  {
    struct stat st{};
    ASSERT_EQ(::stat(f.c_str(), &st), 0) << f;
    EXPECT_EQ(st.st_mode & S_IWOTH, 0u) << f;
  }
}

// Two processes each declaring 100 servers of their own at the same time: no
// declaration of either is lost.
TEST_F(ServeursAdministrables, DeuxProcessusEnParallele)
{
  pid_t fils[2];
  for (int k = 0; k < 2; ++k)
  {
    const std::string prefixe = k == 0 ? "A" : "B";
    const TypeInfosServeurAdministre s = Serveur(prefixe, Chemin("bin/" + prefixe));
    fils[k] = ::fork();
    ASSERT_GE(fils[k], 0);
    if (fils[k] == 0)
    {
      int echecs = 0;
      try
      {
        auto liste = Liste();
        TypeInfosServeurAdministre d = s;
        for (int i = 0; i < 100; ++i)
        {
          d.IdentifiantServiceWindows = prefixe + std::to_string(i);
          TypeVersion ancienne;
          if (!liste.AjouterInfosServeur(d, ancienne)) ++echecs;
        }
      }
      catch (const std::exception& E)
      {
        std::fprintf(stderr, "%s\n", E.what());
        echecs = 100;
      }
      ::_exit(echecs == 0 ? 0 : 1);
    }
  }
  for (pid_t p : fils)
  {
    int statut = 0;
    ASSERT_EQ(::waitpid(p, &statut, 0), p);
    EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
  }
  const TypeInfosServeurs lus = Liste().GetInfosServeursAdministres();
  std::set<std::string> identifiants;
  for (const auto& s : lus.InfosServeursSignales) identifiants.insert(s.IdentifiantServiceWindows);
  EXPECT_EQ(lus.InfosServeursSignales.size(), 200u);
  EXPECT_EQ(identifiants.size(), 200u);
}
