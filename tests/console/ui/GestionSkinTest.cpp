/*
 * Checks the skin manager: its two sorted catalogues of colour sets, the skin data it hands to
 * forms, and the theme it chooses when built. Each test creates its own manager, and the theme is
 * decided in the constructor from global options, so options must be set before it. The fixture
 * saves those options and resets the theme around each test. Colour sets live in separate places,
 * the skin data, a dictionary by key and a current set, and the tests pin down which of them a
 * call changes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <unistd.h>

#include "console/ui/forms/KVSkinForm.h"
#include "console/ui/skin/ImplGestionSkin.h"
#include "console/ui/skin/KVSkinData.h"
#include "console/ui/skin/Type_CouleurFenetreEvents.h"
#include "framework/core/OptionsKovalin.h"
#include "platform/gui/Theme.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// The theme options for one test, and the system's look back afterwards.
class GestionSkin : public ::testing::Test
{
protected:
  // Keeps a copy of the global options before a test alters them, and starts from no theme.
  void SetUp() override
  {
    FAvant = OptionsLibrairies.GestionThemesVCL;
    Theme::Reinitialiser();
  }
  // GoogleTest also runs this after a failed assertion, so changed options do not leak into the
  // next test.
  void TearDown() override
  {
    OptionsLibrairies.GestionThemesVCL = FAvant;
    Theme::Reinitialiser();
  }
  // Returns a reference to the live global options: writing through it changes what the next
  // manager reads.
  static auto& Options() { return OptionsLibrairies.GestionThemesVCL; }

private:
  decltype(OptionsLibrairies.GestionThemesVCL) FAvant;
};

// Reads a whole catalogue through its count and its access by position, so the order returned is
// the one callers see.
std::vector<std::string> Noms(IGestionSkin& AGestion, bool AContrastes)
{
  std::vector<std::string> r;
  const std::int32_t n = AContrastes ? AGestion.NombreJeuxCouleursContrastes() : AGestion.NombreJeuxCouleurs();
  for (std::int32_t i = 0; i < n; ++i)
    r.push_back(AContrastes ? AGestion.NomJeuxCouleursContrastes(i) : AGestion.NomJeuxCouleurs(i));
  return r;
}
}  // namespace

TEST_F(GestionSkin, OrdreFrancaisDesJeux)
{
  // Fourteen ordinary sets and six contrasted ones. The names are in alphabetical order, and
  // "Bleu" is found in both catalogues with separate entries.
  TRef<IGestionSkin> g = NouveauRef<TGestionSkin>(nullptr);
  EXPECT_EQ(Noms(*g, false),
            (std::vector<std::string>{"Bleu", "Bleu canard", "Bleu océan", "Chocolat", "Citrouille", "Emeraude",
                                      "Feuille", "Fraise", "Framboise", "Lavande", "Mandarine", "Mûre", "Prune",
                                      "Taupe"}));
  EXPECT_EQ(Noms(*g, true),
            (std::vector<std::string>{"Bleu", "Bordeaux", "Jaune", "Turquoise", "Vert", "Violet"}));
}

// The lists' comparer: the user's locale (accents sort with their letter, not after "z"),
// and case counts.
TEST_F(GestionSkin, ComparateurDesJeux)
{
  // Signe is the expected sign of Compare(A, B). An accent decides between words that are
  // otherwise equal, so "Mûre" comes after "Mure", yet still before "Prune"; lower case comes
  // before upper case.
  struct
  {
    const char* A;
    const char* B;
    int Signe;
  } cas[] = {{"Émeraude", "Fraise", -1}, {"Mûre", "Mure", 1},         {"Mûre", "Prune", -1},
             {"Bleu", "Bleu canard", -1}, {"Bleu canard", "Bleu océan", -1}, {"Bleu", "Bleu", 0},
             {"bleu", "Bleu", -1},        {"Taupe", "Chocolat", 1}};
  const TComparerJeuxCouleurs comparer;
  for (const auto& c : cas)
  {
    TJeuxCouleurs a, b;
    a.Nom = c.A;
    b.Nom = c.B;
    const std::int32_t r = comparer.Compare(a, b);
    // Compare is held to its sign and not to its size, so the result is reduced to -1, 0 or 1. The
    // call operator must agree as a strict "less than", false for equal names, as sorted
    // containers require.
    EXPECT_EQ((r > 0) - (r < 0), c.Signe) << c.A << " / " << c.B;
    EXPECT_EQ(comparer(a, b), c.Signe < 0) << c.A << " / " << c.B;
  }
}

TEST_F(GestionSkin, PositionsAuDelaDeLaFin)
{
  // Positions start at 0, so 14 and 6 are the first ones past each end. Names answer with an empty
  // text there, the ordinary sets fall back to the neutral one, and the contrasted sets fall back
  // to their first entry, "Bleu".
  TRef<IGestionSkin> g = NouveauRef<TGestionSkin>(nullptr);
  EXPECT_EQ(g->NomJeuxCouleurs(14), "");
  EXPECT_EQ(g->NomJeuxCouleurs(-1), "");
  EXPECT_EQ(g->JeuxCouleursParIndice(14), JeuCouleursNeutre);
  EXPECT_EQ(g->NomJeuxCouleursContrastes(6), "");
  EXPECT_EQ(g->JeuxCouleursContrastesParIndice(6).Nom, "Bleu");
  EXPECT_EQ(g->JeuxCouleursContrastesParIndice(6).CouleurMoyen, CouleurHex(0x0E78D5));
  EXPECT_EQ(g->JeuxCouleursParIndice(0).Nom, "Bleu");
  // Skin data has no fallback: there are two, 0 and 1, and other positions raise.
  EXPECT_THROW(g->GetSkinData(2), EListError);
  EXPECT_THROW(g->GetSkinData(-1), EListError);
  EXPECT_THROW(g->GetJeuxCouleursSkinData(2), EListError);
}

TEST_F(GestionSkin, RechercheSansDistinctionDeCasse)
{
  TRef<IGestionSkin> g = NouveauRef<TGestionSkin>(nullptr);
  TJeuxCouleurs jeu;
  // The set found carries the catalogue's spelling, not the one searched for. "MÛRE" shows that
  // case is ignored on accented letters too.
  ASSERT_TRUE(g->ChercherJeuxCouleurs("bleu canard", jeu));
  EXPECT_EQ(jeu.Nom, "Bleu canard");
  EXPECT_EQ(jeu.CouleurFoncee, CouleurHex(0x158786));
  ASSERT_TRUE(g->ChercherJeuxCouleurs("MÛRE", jeu));
  EXPECT_EQ(jeu.Nom, "Mûre");
  // "Bordeaux" exists among the contrasted sets alone. A failed search also clears the output,
  // which still held "Mûre" from the line before.
  EXPECT_FALSE(g->ChercherJeuxCouleurs("Bordeaux", jeu));
  EXPECT_EQ(jeu, TJeuxCouleurs{});
  ASSERT_TRUE(g->ChercherJeuxCouleursContrastes("turquoise", jeu));
  EXPECT_EQ(jeu.CouleurSombre, CouleurHex(0x062F32));
}

TEST_F(GestionSkin, EtatInitialEtDictionnaire)
{
  TRef<IGestionSkin> g = NouveauRef<TGestionSkin>(nullptr);
  // At the start skin data 0 has the Citrouille set and skin data 1 the neutral one; the
  // dictionary has the same set under key 0, and the current set is empty.
  EXPECT_EQ(g->GetJeuxCouleursSkinData(0), JeuCouleursCitrouille());
  EXPECT_EQ(g->GetJeuxCouleursSkinData(1), JeuCouleursNeutre);
  EXPECT_EQ(g->GetJeuxCouleurs(0), JeuCouleursCitrouille());
  EXPECT_EQ(g->GetJeuxCouleursCourant(), TJeuxCouleurs{});
  EXPECT_THROW(g->GetJeuxCouleurs(7), EListError);
  // A key without skin data is recorded, then refused.
  EXPECT_THROW(g->DefinirJeuxCouleurs(5, JeuCouleursGris), EListError);
  // The dictionary keeps the set although the call raised, so a caller catching the error must not
  // assume that nothing changed.
  EXPECT_EQ(g->GetJeuxCouleurs(5), JeuCouleursGris);
  g->DefinirJeuxCouleurs(0, JeuCouleursIdentite);
  // With a key that has skin data, the same call also updates that skin data.
  EXPECT_EQ(g->GetSkinData(0)->JeuxCouleurs(), JeuCouleursIdentite);
  g->SetJeuxCouleursCourant(JeuCouleursIdentite);
  EXPECT_EQ(g->GetJeuxCouleursCourant(), JeuCouleursIdentite);
}

TEST_F(GestionSkin, EvenementChangeLesDonnees1PasLeDictionnaire)
{
  // Outlives the manager created in the inner block, so the event can be raised once more after
  // the manager is destroyed.
  TGestionnaireInvocateursMultiples gestionnaire(geiPoursuivre);
  {
    TRef<IGestionSkin> g = NouveauRef<TGestionSkin>(&gestionnaire);
    gestionnaire.GetInvocateur<TJeuCouleursFenetreChangeEvent>().Invoquer(JeuCouleursFraise());
    // The event reaches skin data 1 directly: the dictionary still gives the neutral set for key
    // 1, and skin data 0 is untouched.
    EXPECT_EQ(g->GetJeuxCouleursSkinData(1), JeuCouleursFraise());
    EXPECT_EQ(g->GetJeuxCouleurs(1), JeuCouleursNeutre);
    EXPECT_EQ(g->GetJeuxCouleursSkinData(0), JeuCouleursCitrouille());
  }
  // Gone with the manager: the event reaches nobody.
  gestionnaire.GetInvocateur<TJeuCouleursFenetreChangeEvent>().Invoquer(JeuCouleursFraise());
}

TEST_F(GestionSkin, AppliquerSkinData)
{
  TRef<IGestionSkin> g = NouveauRef<TGestionSkin>(nullptr);
  // Declared after the manager, so it is destroyed first, while the skin data it points to still
  // exists.
  TKVSkinForm forme;
  g->AppliquerSkinData(&forme, 1);
  EXPECT_EQ(forme.GetKVSkinData(), g->GetSkinData(1));
  QWidget brut;
  // A plain control that cannot take skin data: the call raises instead of ignoring it.
  TKVControle nonSkinnable(&brut);
  EXPECT_THROW(g->AppliquerSkinData(&nonSkinnable, 0), EInvalidCast);
}

TEST_F(GestionSkin, ChoixDuTheme)
{
  // Names of this process: the same tests run at two DPIs side by side.
  const std::string suffixe = std::to_string(::getpid());
  const std::string fichier = ::testing::TempDir() + "theme_test_" + suffixe + ".qss";
  // The temporary stream closes at the end of this statement, so the style sheet is fully on disk
  // before a manager reads it.
  std::ofstream(fichier) << "QToolTip { color: #123456; }";
  const std::string absent = ::testing::TempDir() + "absent_" + suffixe + ".qss";
  // Removes a possible leftover, as the last case needs a file that does not exist.
  std::remove(absent.c_str());
  // The cases fix the priority of the options: themes turned off win over everything else, then a
  // file wins over the built-in resources, and ModeSombre chooses between the two resources.
  struct
  {
    const char* Nom;
    bool Actif, DepuisFichier, Sombre;
    std::string Fichier;
    std::string Attendu;  // the theme in use; "!" : the construction raises
  } cas[] = {
      {"thèmes désactivés", false, true, true, fichier, ""},
      {"clair", true, false, false, "", "THEME_KV"},
      {"sombre", true, false, true, "", "THEME_KVSOMBRE"},
      {"fichier avant la ressource sombre", true, true, true, fichier, fichier},
      {"fichier absent", true, true, false, absent, "!"},
  };
  for (const auto& c : cas)
  {
    // Clears the theme of the previous case; without it, a case that sets none could still read
    // the old name.
    Theme::Reinitialiser();
    Options().themeactif = c.Actif;
    Options().chargementdepuisfichier = c.DepuisFichier;
    Options().ModeSombre = c.Sombre;
    Options().fichier = c.Fichier;
    if (c.Attendu == "!")
    {
      // A missing file makes the constructor raise, with no fallback to a built-in theme: the
      // active name stays empty.
      EXPECT_THROW(NouveauRef<TGestionSkin>(nullptr), EExceptionStyle) << c.Nom;
      EXPECT_EQ(Theme::ThemeActif(), "") << c.Nom;
      continue;
    }
    TRef<IGestionSkin> g = NouveauRef<TGestionSkin>(nullptr);
    // For a theme loaded from a file, the active name is the file's path.
    EXPECT_EQ(Theme::ThemeActif(), c.Attendu) << c.Nom;
    // The catalogue is built whatever the theme.
    EXPECT_EQ(g->NombreJeuxCouleurs(), 14) << c.Nom;
    EXPECT_EQ(g->NombreJeuxCouleursContrastes(), 6) << c.Nom;
  }
  std::remove(fichier.c_str());
}
