// Column descriptions of the screens: sorting, super-columns, titles.
#include <gtest/gtest.h>

#include "console/lists/TypeInfoColonne.h"
#include "console/shell/interfaces/Type_DescriptifColonne.h"

namespace
{
// FixedRight outweighs the rank: droite has rank 1, yet ends after two columns of rank 3. Between
// those equal ranks, the displayed column goes before the hidden one, although it came later in
// the vector.
TEST(DescriptifColonne, TriEtSurcolonnes)
{
  std::vector<TypeDescriptifColonne> d{TypeDescriptifColonne::Create("droite", "", "", "", true, false, false, 1, 0),
                                       TypeDescriptifColonne::Create("cachee", "", "", "", false, false, false, 3, 0),
                                       TypeDescriptifColonne::Create("visible", "", "", "", true, false, false, 3, 0)};
  d[0].FixedRight = true;
  TUtilitaireDescriptifColonne::Trier(d);
  EXPECT_EQ(d[0].Nom, "visible");
  EXPECT_EQ(d[1].Nom, "cachee");
  EXPECT_EQ(d[2].Nom, "droite");
  EXPECT_EQ(d[0].Couleur, clNone);

  TypeDescriptifColonne a = TypeDescriptifColonne::Create("a", "A", "Aa", "ha", false, false, false, 4, 7);
  a.Cumulable = true;
  // The super-column takes its name from the last argument of a, 7, and also copies its rank 4 and
  // its Cumulable flag.
  TypeDescriptifColonne s = TypeDescriptifColonne::CreateSurcol("Groupe", a);
  EXPECT_EQ(s.Nom, "Surcol_7");
  EXPECT_EQ(s.LibelleCourt, "Groupe");
  EXPECT_EQ(s.Rang, 4);
  EXPECT_TRUE(s.Cumulable);
  ASSERT_EQ(s.Souscolonnes.size(), 1u);
  // Adding a sub-column joins the hints even when the name and titles stay put, and a visible
  // sub-column leaves the group visible although a is hidden.
  s.AjouterSouscolonne(TypeDescriptifColonne::Create("b", "B", "Bb", "hb", true, false, false, 5, 7));
  EXPECT_EQ(s.Nom, "Surcol_7") << "non automatique : nom et titres gardés";
  EXPECT_EQ(s.LibelleLong, "Groupe");
  EXPECT_EQ(s.Hint, "ha / hb");
  EXPECT_TRUE(s.Visible);
  s.EstAutogen = true;
  // With EstAutogen set, the new sub-column's name and titles are appended after " / ", so
  // Surcol_7 becomes "Surcol_7 / c".
  s.AjouterSouscolonne(TypeDescriptifColonne::Create("c", "C", "Cc", "hc", false, false, false, 6, 7));
  EXPECT_EQ(s.Nom, "Surcol_7 / c");
  EXPECT_EQ(s.LibelleCourt, "Groupe / C");
  EXPECT_EQ(s.Souscolonnes.size(), 3u);
}

TEST(DescriptifColonne, TitresDesColonnes)
{
  TAbstractInfoColonneBase seulLong("n", "", "Titre long", 40, "", false, nullptr);
  EXPECT_EQ(seulLong.TitreCourt, "Titre long");
  TAbstractInfoColonneBase sansTitre("n", 40, "aide");
  EXPECT_EQ(sansTitre.TitreCourt, "");
  EXPECT_EQ(sansTitre.HintCelluleTitre(), "aide");
  EXPECT_TRUE(sansTitre.Autorisee);
  EXPECT_TRUE(sansTitre.GetEditable());
  EXPECT_EQ(sansTitre.Borders, (TColonneBorders{cbLeft, cbRight}));
  sansTitre.ToujoursVisible = true;
  // Fixing a column clears ToujoursVisible, so the order of these two calls matters.
  sansTitre.SetFixed(true);
  EXPECT_FALSE(sansTitre.ToujoursVisible);
  // A text as fourth argument gives no width in pixels: Largeur stays 0 and the sample text is
  // kept instead.
  TAbstractInfoColonneBase parTexte("n", "Court", "Long", "exemple", "", false, nullptr);
  EXPECT_EQ(parTexte.Largeur, 0);
  EXPECT_EQ(parTexte.ChaineLargeurInitialeUC, "exemple");
}
}  // namespace
