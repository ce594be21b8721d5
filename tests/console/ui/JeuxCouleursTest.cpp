/*
 * Checks the colour functions in light and dark mode, the defined colour sets, the naming of
 * colours, the choice of a colour by states and the fonts. The dark mode is a global option read
 * at the time of each call, so a scope guard sets it and puts it back. Expected colours are
 * written in the web order, red first, and CouleurHex turns them into the stored order.
 */
#include <gtest/gtest.h>

#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/OptionsKovalin.h"
#include "platform/gui/Graphiques.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// Puts the dark-mode option for the scope and restores it.
class TModeSombre
{
public:
  // The previous value is saved before the option is changed, so nested guards unwind correctly.
  explicit TModeSombre(bool ASombre) : FAvant(OptionsLibrairies.GestionThemesVCL.ModeSombre)
  {
    OptionsLibrairies.GestionThemesVCL.ModeSombre = ASombre;
  }
  ~TModeSombre() { OptionsLibrairies.GestionThemesVCL.ModeSombre = FAvant; }

private:
  bool FAvant;
};
}  // namespace

TEST(JeuxCouleurs, CouleursClairesEtSombres)
{
  struct
  {
    const char* Nom;
    // A plain function pointer: the lambdas in the table capture nothing and convert to it. The
    // colour is therefore read when the loop calls it, under the mode set there, and not when the
    // table is built.
    TColor (*Lire)();
    TColor Clair, Sombre;
  } cas[] = {
      {"CouleurFondNeutre", [] { return CouleurFondNeutre(); }, CouleurHex(0xF8F8F8), CouleurHex(0x000000)},
      {"CouleurFondSecondaire", [] { return CouleurFondSecondaire(); }, CouleurHex(0xE2E2E2), CouleurHex(0x4B4B4B)},
      {"CouleurFondClair", [] { return CouleurFondClair(); }, CouleurHex(0xFFFFFF), CouleurHex(0x6B6E77)},
      {"CouleurFondEdition(false)", [] { return CouleurFondEdition(false); }, CouleurHex(0xFFFFFF), CouleurHex(0x000000)},
      {"CouleurFondEdition(true)", [] { return CouleurFondEdition(true); }, CouleurHex(0xEDEDED), CouleurHex(0x2B2D31)},
      {"CouleurTexte(true)", [] { return CouleurTexte(true); }, clWindowText, CouleurHex(0xFFFFFF)},
      {"CouleurTexte(false)", [] { return CouleurTexte(false); }, CouleurHex(0x6B6E77), CouleurHex(0x808080)},
      {"CouleurTexteSecondaire", [] { return CouleurTexteSecondaire(); }, CouleurHex(0x6B6E77), CouleurHex(0xF6F6F6)},
      {"CouleurPictogrammeNeutre(true)", [] { return CouleurPictogrammeNeutre(true); }, CouleurHex(0x4B4B4B), CouleurHex(0xFFFFFF)},
      {"CouleurPictogrammeNeutre(false)", [] { return CouleurPictogrammeNeutre(false); }, CouleurHex(0xC5C5C5), CouleurHex(0x6B6E77)},
      {"CouleurTrait", [] { return CouleurTrait(); }, CouleurHex(0xC5C5C5), CouleurHex(0xFFFFFF)},
      {"CouleurPremierPlan", [] { return CouleurPremierPlan(); }, CouleurHex(0x000000), CouleurHex(0xFFFFFF)},
      {"CouleurArrierePlan", [] { return CouleurArrierePlan(); }, CouleurHex(0xFFFFFF), CouleurHex(0x000000)},
      {"CouleurLien", [] { return CouleurLien(); }, CouleurHex(0x1452D2), CouleurHex(0x5889EF)},
      {"CouleurGrise(false)", [] { return CouleurGrise(false); }, CouleurHex(0x6B6E77), CouleurHex(0xD9DBDC)},
      {"CouleurGrise(true)", [] { return CouleurGrise(true); }, CouleurHex(0xD9DBDC), CouleurHex(0xD9DBDC)},
      {"CouleurRouge(false)", [] { return CouleurRouge(false); }, CouleurHex(0xDC001E), CouleurHex(0xF58B91)},
      {"CouleurRouge(true)", [] { return CouleurRouge(true); }, CouleurHex(0xF58B91), CouleurHex(0xF58B91)},
      {"CouleurVerte(false)", [] { return CouleurVerte(false); }, CouleurHex(0x008000), CouleurHex(0xC0DCC0)},
      {"CouleurVerte(true)", [] { return CouleurVerte(true); }, CouleurHex(0xC0DCC0), CouleurHex(0xC0DCC0)},
      {"CouleurBleue(false)", [] { return CouleurBleue(false); }, CouleurHex(0x0000FF), CouleurHex(0x87CEFA)},
      {"CouleurBleue(true)", [] { return CouleurBleue(true); }, CouleurHex(0x87CEFA), CouleurHex(0x87CEFA)},
      {"CouleurOrange(false)", [] { return CouleurOrange(false); }, CouleurHex(0xFFA500), CouleurHex(0xFF7F50)},
      {"CouleurOrange(true)", [] { return CouleurOrange(true); }, CouleurHex(0xFF7F50), CouleurHex(0xFF7F50)},
      {"CouleurGrisClair", [] { return CouleurGrisClair(); }, CouleurHex(0xEFEFEF), CouleurHex(0xEFEFEF)},
      {"CouleurSelection", [] { return CouleurSelection(); }, clHighlight, clHighlight},
      {"CouleurTexteSelection", [] { return CouleurTexteSelection(); }, clHighlightText, clHighlightText},
      {"CouleurMenu", [] { return CouleurMenu(); }, clMenu, clMenu},
  };
  // The light guard has its own block and is gone before the dark one is made, so each saves and
  // restores the value that was there at the start.
  for (const auto& c : cas)
  {
    {
      TModeSombre m(false);
      EXPECT_EQ(c.Lire(), c.Clair) << c.Nom << " clair";
    }
    TModeSombre m(true);
    EXPECT_EQ(c.Lire(), c.Sombre) << c.Nom << " sombre";
  }
}

TEST(JeuxCouleurs, OrdreInverseDesOctets)
{
  // #6B6E77 is stored as 0x776E6B.
  EXPECT_EQ(CouleurHex(0x6B6E77), 0x776E6B);
  // The palette table already holds stored values, so it is compared without CouleurHex.
  EXPECT_EQ(CouleursNeutres[7], 0x776E6B);
}

TEST(JeuxCouleurs, DixSeptJeuxDefinisGrisEnTete)
{
  const TKVJeuxCouleursArr jeux = JeuxCouleursDefinis();
  // An ASSERT, since the lines below index up to 16 and the name table has exactly 17 entries.
  ASSERT_EQ(jeux.size(), 17u);
  const char* noms[] = {"GRIS",    "NEUTRE",   "Framboise", "Fraise",      "Citrouille", "Mandarine",
                        "Mûre",    "Lavande",  "Prune",     "Bleu",        "Bleu océan", "Bleu canard",
                        "Emeraude", "Feuille", "Taupe",     "Chocolat",    "ORB"};
  // The order counts as much as the names, because the sets are also reached by index.
  for (std::size_t i = 0; i < jeux.size(); ++i) EXPECT_EQ(jeux[i].Nom, noms[i]) << i;
  // The last set uses one colour for both shades.
  EXPECT_EQ(jeux[16].CouleurFoncee, jeux[16].CouleurSombre);
  EXPECT_EQ(jeux[2].GetCouleur(fcClaire), CouleurHex(0xEDD5DB));
  EXPECT_EQ(jeux[2].GetCouleur(fcMoyen), CouleurHex(0xF8C2CD));
  EXPECT_EQ(jeux[2].GetCouleur(fcFoncee), CouleurHex(0xB9335F));
  // The identity set exists apart from this list and must not turn up in it.
  for (const auto& j : jeux) EXPECT_NE(j.Nom, JeuCouleursIdentite.Nom);
}

TEST(JeuxCouleurs, NomCouleurJeu)
{
  // The number in the text shows the stored order, blue first: 0xB9335F is written $005F33B9.
  // After it come the set and the shade, or nothing but a space when the colour has no
  // description. A system colour shows its own name instead of a number.
  struct
  {
    TColor Couleur;
    const char* Attendu;
  } cas[] = {
      {CouleurHex(0xB9335F), "$005F33B9 [JCFramboise] Fonce"},
      // GRIS has no such shade; NEUTRE does, and the palette is then not consulted.
      {CouleurHex(0xE2E2E2), "$00E2E2E2 [JCNEUTRE] Claire"},
      {CouleurHex(0xF8F8F8), "$00F8F8F8 [JCNeutre] Light"},
      {CouleurHex(0xEDEDED), "$00EDEDED [JCNeutre] Legere2"},
      {CouleurHex(0xC5C5C5), "$00C5C5C5 [JCNeutre] Moyen2"},
      // Palette entries without a name, and unknown colours: the description is empty.
      {CouleurHex(0x949494), "$00949494 "},
      {clBlack, "clBlack "},
      {CouleurHex(0x7A5C0D), "$000D5C7A [JCORB] Fonce"},
  };
  for (const auto& c : cas) EXPECT_EQ(NomCouleurJeu(c.Couleur), c.Attendu);
}

TEST(JeuxCouleurs, CouleurSelonEtats)
{
  // Each colour equals its index, so the result shows directly which entry was chosen.
  const TypeCouleursEtats couleurs = {0, 1, 2, 3, 4, 5, 6, 7};
  // State 4 selects the first half of the table, entries 0 to 3, and its absence the second half.
  // Within a half, the entry depends on which of 2, 3 and 1 are also set: {4, 3, 1} gives 1 and
  // {3, 1} gives 1 + 4 = 5.
  struct
  {
    std::initializer_list<int> Etats;
    TColor Attendu;
  } cas[] = {
      {{4, 2, 3, 1}, 0}, {{4, 3, 1}, 1}, {{4, 1}, 2}, {{4}, 3},
      {{2, 3, 1}, 4},    {{3, 1}, 5},    {{1}, 6},    {{}, 7},
  };
  for (const auto& c : cas)
  {
    // The states are combined as bits, so the order in which a case lists them makes no
    // difference.
    TypeEtatsCouleur e = 0;
    for (int n : c.Etats) e |= EtatCouleur(n);
    EXPECT_EQ(CouleurSelonEtats(e, couleurs), c.Attendu) << static_cast<int>(e);
  }
}

TEST(JeuxCouleurs, Polices)
{
  TFont f;
  // The same font object is used all along, so each call has to overwrite what the previous one
  // left.
  InitialiserPoliceGras(&f, clWindowText);
  EXPECT_EQ(f.Name(), "Arial");
  EXPECT_EQ(f.Size(), 8);
  EXPECT_EQ(f.Style(), fsBold);
  EXPECT_EQ(f.Charset(), DEFAULT_CHARSET);
  EXPECT_EQ(f.Color(), clWindowText);
  {
    TModeSombre m(true);
    InitialiserPoliceGras(&f, clWindowText);
    // Dark mode replaces clWindowText by white, while an explicit colour, as in the next call, is
    // kept.
    EXPECT_EQ(f.Color(), CouleurHex(0xFFFFFF));
    InitialiserPoliceGras(&f, CouleurHex(0x123456));
    EXPECT_EQ(f.Color(), CouleurHex(0x123456));
    InitialiserPoliceStandard(&f);
    // The standard font has to clear the bold left by the calls above.
    EXPECT_EQ(f.Style(), 0);
    EXPECT_EQ(f.Color(), CouleurHex(0xFFFFFF));
  }
  // The dark guard has ended, so the white still in the font must go back to clWindowText.
  InitialiserPoliceTaille9(&f);
  EXPECT_EQ(f.Size(), 9);
  EXPECT_EQ(f.Color(), clWindowText);
  InitialiserPoliceListe(&f);
  EXPECT_EQ(f.Size(), 8);
  // Nil fonts are ignored.
  InitialiserPoliceStandard(nullptr);
  InitialiserPolice(nullptr, 0, 8, clBlack);

  EXPECT_EQ(GetNiveauTaillePolice(), 0);
  // The size grows by one point a level and stops at 11 from level 3 on.
  const std::int32_t tailles[] = {8, 9, 10, 11, 11, 11};
  // The int conversion matters for the message: a uint8_t would be printed as a character.
  for (std::uint8_t n = 0; n < 6; ++n) EXPECT_EQ(TaillePoliceDuNiveau(n), tailles[n]) << int(n);
}
