/*
 * Checks that string comparison gives the same orders whether ICU is loaded or the plain system
 * comparison is in use. A TGestionIcu object that loads ICU redirects CompareChaineLocale for as
 * long as it lives, so each test keeps one in a local variable and calls the shared VerifierOrdres
 * while it exists. The fixture at the end builds a temporary folder of links to the real
 * libraries, to test the search through several locations.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "framework/core/Comparateurs.h"
#include "framework/core/Exceptions.h"
#include "framework/core/GestionIcu.h"
#include "framework/core/Unicode.h"

namespace
{
namespace fs = std::filesystem;

// The folder of the ICU libraries this program is linked with, and their version.
std::string DossierBibliotheques()
{
  // dladdr tells which shared library holds u_strToUpper. The structure starts zeroed, so a failed
  // lookup leaves a null name and gives an empty folder.
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&u_strToUpper), &info);
  return info.dli_fname ? fs::path(info.dli_fname).parent_path().string() : std::string();
}
const std::string kVersion = std::to_string(U_ICU_VERSION_MAJOR_NUM);

std::vector<std::string> Trier(std::vector<std::string> AMots, std::uint32_t AOptions)
{
  // A stable sort keeps equal words in their input order, which makes the expected lists exact:
  // with case ignored, "ete" and "ETE" tie and stay as given.
  std::stable_sort(AMots.begin(), AMots.end(), [&](const std::string& a, const std::string& b) {
    return CompareChaineLocale({}, AOptions, a, b) < 0;
  });
  return AMots;
}

std::string Liste(const std::vector<std::string>& AMots)
{
  std::string r;
  for (const std::string& m : AMots) r += m + " ";
  return r;
}

// The orders expected from both ICU and the plain comparison.
void VerifierOrdres(const char* AContexte)
{
  // Accents weigh more than case, and the first accent difference from the left decides: "Cote"
  // precedes "coté", which precedes "côte".
  struct Cas
  {
    std::uint32_t options;
    std::vector<std::string> melange, attendu;
  } cas[] = {
      {0, {"côté", "Côte", "coté", "cote", "côte", "Cote"}, {"cote", "Cote", "coté", "côte", "Côte", "côté"}},
      {0, {"c", "B", "Äb", "a", "é", "f", "e"}, {"a", "Äb", "B", "c", "e", "é", "f"}},
      {NORM_IGNORECASE, {"Eté", "ete", "été", "ETE"}, {"ete", "ETE", "Eté", "été"}},
  };
  for (const Cas& c : cas) EXPECT_EQ(Liste(Trier(c.melange, c.options)), Liste(c.attendu)) << AContexte;

  struct Paire
  {
    const char* a;
    const char* b;
    std::uint32_t options;
    int attendu;
  } paires[] = {
      {"", "", 0, 0},
      {"", "a", 0, -1},
      {"a", "", NORM_IGNORECASE, 1},
      {"Été", "ete", NORM_IGNORECASE | NORM_IGNORENONSPACE, 0},
      {"Été", "ete", NORM_IGNORECASE, 1},
      {"ÉTÉ", "été", NORM_IGNORECASE, 0},
      {"ÉTÉ", "été", 0, 1},
      {"abc", "abd", NORM_IGNORENONSPACE, -1},
  };
  for (const Paire& p : paires)
    EXPECT_EQ(CompareChaineLocale({}, p.options, p.a, p.b), p.attendu) << AContexte << " " << p.a << "/" << p.b;

  std::string a = "abc", b = "ABD";
  EXPECT_EQ(TBaseComparer::ComparerTexte(&a, &b), -1) << AContexte;
  b = "ABC";
  EXPECT_EQ(TBaseComparer::ComparerTexte(&a, &b), 0) << AContexte;
}

TEST(GestionIcu, OptionDesactivee)
{
  TRef<IGestionIcu> g = NouveauRef<TGestionIcu>(false);
  EXPECT_FALSE(g->EstChargee());
  VerifierOrdres("comparaison du système");
  // A comparer can be created even when ICU is not loaded; it then relies on the plain comparison.
  TRef<IComparateurChaines> c = g->CreerComparateurLocale(FORCE_PRIMAIRE, "fr-FR");
  EXPECT_EQ(c->Compare("Été", "ete"), 0);
}

TEST(GestionIcu, ChargementDepuisLeSysteme)
{
  TRef<TGestionIcu> g = NouveauRef<TGestionIcu>(true);
  ASSERT_TRUE(g->EstChargee());
  // An empty folder means that the libraries were found by the system's own search.
  EXPECT_EQ(g->DossierCharge(), "");
  VerifierOrdres("ICU");

  TRef<IComparateurChaines> primaire = g->CreerComparateur(FORCE_PRIMAIRE, 0x040C);
  EXPECT_EQ(primaire->Compare("Côte", "cote"), 0);
  // Equal for ICU (the soft hyphen is ignorable) but of different lengths: the
  // plain comparison with case and accents ignored decides.
  std::u16string x = u"a\u00ADb", y = u"ab";
  // CompareStringSysteme answers 1, 2 or 3 for less, equal or greater, so subtracting 2 gives the
  // -1, 0 or 1 of the comparers.
  int attendu = CompareStringSysteme({}, NORM_IGNORECASE | NORM_IGNORENONSPACE, x.data(), 3, y.data(), 2) - 2;
  EXPECT_NE(attendu, 0);
  EXPECT_EQ(primaire->ComparerTampons(x.data(), 3, y.data(), 2), attendu);
  TRef<IComparateurChaines> identique = g->CreerComparateurLocale(FORCE_IDENTIQUE, "");
  // No sign is expected here, only that both operand orders agree on whether the texts differ.
  EXPECT_EQ(identique->ComparerTampons(x.data(), 3, y.data(), 2) != 0,
            identique->ComparerTampons(y.data(), 2, x.data(), 3) != 0);
  EXPECT_THROW(g->CreerComparateur(FORCE_PRIMAIRE, 0xFFFF), EOSError);
}

TEST(GestionIcu, AutreLocaleServieParCelleDeLUtilisateur)
{
  const char* ancien = std::getenv("LC_ALL");
  // The value is copied because the pointer from getenv may no longer be valid once setenv has
  // changed the variable.
  std::string sauvegarde = ancien ? ancien : "";
  setenv("LC_ALL", "sv_SE.UTF-8", 1);
  {
    TRef<IGestionIcu> g = NouveauRef<TGestionIcu>(true);
    ASSERT_TRUE(g->EstChargee());
    // Swedish puts ä after z; the root order puts it before.
    EXPECT_EQ(CompareChaineLocale("de-DE", 0, "ä", "z"), 1);
    // An empty locale is not replaced by the user's and keeps the root order.
    EXPECT_EQ(CompareChaineLocale("", 0, "ä", "z"), -1);
    std::u16string a = u"ä", z = u"z";
    // The system comparison keeps its own answer while ICU is loaded; 1 means less, so ä still
    // comes before z.
    EXPECT_EQ(CompareStringSysteme({}, 0, a.data(), -1, z.data(), -1), 1);
  }
  if (ancien)
    setenv("LC_ALL", sauvegarde.c_str(), 1);
  else
    unsetenv("LC_ALL");
  // Unloaded: the interceptor is gone.
  EXPECT_EQ(CompareChaineLocale("de-DE", 0, "ä", "z"), -1);
}

class DossierIcu : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp writes the final name over the X's, so this must be a modifiable array and not a
    // pointer to a literal.
    char modele[] = "/tmp/kvicuXXXXXX";
    FDossier = mkdtemp(modele);
    fs::create_directory(FDossier + "/icu");
  }
  // Removing the folder deletes the links, not the libraries they point to.
  void TearDown() override { fs::remove_all(FDossier); }
  void Lier(const std::string& ACible, const std::string& ANom)
  {
    fs::create_symlink(DossierBibliotheques() + "/" + ACible, FDossier + "/icu/" + ANom);
  }
  std::vector<TEmplacementIcu> Emplacements()
  {
    // The first location names libraries that do not exist, so the search has to go on to the
    // private folder.
    return {{"", "libicuuc-absente.so", "libicuin-absente.so", "_" + kVersion},
            {FDossier + "/icu", "libicuuc.so", "libicui18n.so", "_" + kVersion}};
  }
  std::string FDossier;
};

TEST_F(DossierIcu, CopiePriveeUtiliseeQuandLeSystemeEchoue)
{
  Lier("libicuuc.so." + kVersion, "libicuuc.so");
  Lier("libicui18n.so." + kVersion, "libicui18n.so");
  TRef<TGestionIcu> g = NouveauRef<TGestionIcu>(true, Emplacements());
  ASSERT_TRUE(g->EstChargee());
  EXPECT_EQ(g->DossierCharge(), FDossier + "/icu");
  VerifierOrdres("ICU privé");
}

TEST_F(DossierIcu, CopieIncompleteIgnoree)
{
  // Only one of the two libraries is linked. The location is then rejected as a whole, and the
  // orders must still hold with the plain comparison.
  Lier("libicuuc.so." + kVersion, "libicuuc.so");
  TRef<TGestionIcu> g = NouveauRef<TGestionIcu>(true, Emplacements());
  EXPECT_FALSE(g->EstChargee());
  VerifierOrdres("sans ICU");
}
}  // namespace
