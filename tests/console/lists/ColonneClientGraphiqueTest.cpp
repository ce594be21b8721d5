// The console screens' column base: what each creation sets, that three of them add the
// column to their list's grid and the one from a column utility does not, and that a
// list named in the objects dictionary is the grid the column draws for.
#include <gtest/gtest.h>

#include <stdexcept>

#include "console/lists/grid/KVInfoColonneClientGraphique.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// A column utility that describes every column by its name.
class TUtilitaireDescriptif : public IUtilitaireAffichageColonneStr
{
public:
  bool EstEditable(const std::string&) override { return true; }
  std::int32_t GetLargeurMM(const std::string&) override { return 0; }
  IPersistanceColonnes* GetPersistance() override { return nullptr; }
  std::vector<std::string> GetNomsColonnes() override { return {}; }
  void Detacher() override {}
  // Each text carries its own prefix, so a title or hint stored in the wrong field shows up:
  // "date" gives "Long date", "Cdate" and "Aide date".
  std::string GetTitreLong(const std::string& ANom) override { return "Long " + ANom; }
  std::string GetTitreCourt(const std::string& ANom) override { return "C" + ANom; }
  TGraphic* GetImageTitre(const std::string&) override { return Image; }
  std::int32_t GetLargeur(const std::string&) override { return 77; }
  std::string GetChaineLargeurInitiale(const std::string&) override { return "00/00/0000"; }
  std::string GetHintTitre(const std::string& ANom) override { return "Aide " + ANom; }
  bool GetToujoursVisible(const std::string&) override { return true; }
  // A non-null address with no object behind it: tests may compare the pointer but must not
  // dereference it.
  TGraphic* Image = reinterpret_cast<TGraphic*>(0x10);  // never drawn here
};

// Takes its collaborators after the grid took it; may fail there.
class TColonneQuiEchoue : public TKVInfoColonneClientGraphique
{
  KV_CLASSE(TColonneQuiEchoue, TKVInfoColonneClientGraphique)
  using TKVInfoColonneClientGraphique::TKVInfoColonneClientGraphique;
  // The base class runs first, so the column has already been given its grid when the exception
  // leaves.
  void RecupererObjets(const TDictionnaireObjets* AObjets) override
  {
    TKVInfoColonneClientGraphique::RecupererObjets(AObjets);
    // Fails only for a dictionary with an entry under the grid's class; with a null dictionary, or
    // one without that key, the column is created normally.
    if (AObjets && AObjets->count(TKovalinListe::ClasseStatique())) throw std::runtime_error("collaborateur refusé");
  }
};
KV_CLASSE_IMPL(TColonneQuiEchoue)

TEST(ColonneClientGraphique, LesQuatreCreations)
{
  TKVSkinListe liste;
  TKovalinListe& g = liste.Grille();
  g.SetColCount(0);
  // Read after the reset, so the numbers and counts below are relative to whatever the grid still
  // holds.
  const std::int32_t avant = g.NombreColonnes();

  // The creation returns a reference to a column the grid owns, so it must not be used once the
  // list is gone.
  auto& nom = TKVInfoColonneClientGraphique::CreateNom(liste, nullptr, "nom", 90, "Le nom");
  EXPECT_EQ(nom.Grille(), &g);
  // Numbers start at 1: the first column added to an empty grid gets 1, the next 2.
  EXPECT_EQ(nom.Numero, avant + 1);
  EXPECT_EQ(g.ColonneParNumero(nom.Numero), &nom) << "ajoutée, la grille la possède";
  // This creation takes a name and a hint but no titles, so both stay empty.
  EXPECT_TRUE(nom.TitreCourt.empty() && nom.TitreLong.empty());
  EXPECT_EQ(nom.LargeurDefautDPI96(), 90);
  EXPECT_EQ(nom.HintCelluleTitre(), "Le nom");
  EXPECT_TRUE(nom.Autorisee && nom.GetEditable());

  auto& titre = TKVInfoColonneClientGraphique::CreateTitre(liste, nullptr, "classe", "Cl.", "Classe", 60, "", true, nullptr);
  EXPECT_EQ(titre.Numero, avant + 2);
  EXPECT_EQ(titre.TitreCourt, "Cl.");
  EXPECT_EQ(titre.TitreLong, "Classe");
  EXPECT_TRUE(titre.ToujoursVisible);
  EXPECT_EQ(titre.LargeurDefautDPI96(), 60);

  // The template argument chooses the class built, which ClassType confirms below. The width is
  // given as 6 characters instead of pixels, so it has to be computed.
  auto& car = TKVInfoColonneClientGraphique::CreateNbChr<TKVInfoColonneSuppressionDefinirColonnesAEradiquer>(
      liste, nullptr, "code", "", "Code", "", 6, false, nullptr);
  EXPECT_EQ(car.ClassType(), TKVInfoColonneSuppressionDefinirColonnesAEradiquer::ClasseStatique());
  EXPECT_EQ(car.NombreDefaultChar(), 6);
  EXPECT_EQ(car.Largeur, car.GetLargeurDefaultAuDPI()) << "la largeur de six caractères en rejoignant la grille";
  // Without this check, the comparison above would also pass with both widths at 0.
  EXPECT_GT(car.Largeur, 0);
  EXPECT_EQ(g.NombreColonnes(), avant + 3);

  TUtilitaireDescriptif utilitaire;
  std::unique_ptr<TKVInfoColonneClientGraphique> util =
      TKVInfoColonneClientGraphique::CreateUtil(g, "date", utilitaire, nullptr);
  EXPECT_EQ(g.NombreColonnes(), avant + 3) << "CreateUtil n'ajoute pas la colonne";
  EXPECT_EQ(util->Grille(), &g);
  // The column knows its grid before joining it; 0 marks it as not yet numbered, since the grid's
  // numbers start at 1.
  EXPECT_EQ(util->Numero, 0);
  EXPECT_EQ(util->TitreCourt, "Cdate");
  EXPECT_EQ(util->TitreLong, "Long date");
  EXPECT_EQ(util->LargeurDefautDPI96(), 77);
  EXPECT_EQ(util->HintCelluleTitre(), "Aide date");
  EXPECT_TRUE(util->ToujoursVisible);
  EXPECT_EQ(util->Image(), utilitaire.Image);
  EXPECT_EQ(util->ChaineLargeurInitialeUC, "00/00/0000");
  // Ownership passes to the grid here and leaves util null, so the checks that read it all come
  // before.
  g.AjouterColonne(std::move(util));
  EXPECT_EQ(g.NombreColonnes(), avant + 4) << "l'appelant l'ajoute";
}

TEST(ColonneClientGraphique, DessinepourLaListeDuDictionnaire)
{
  TKVSkinListe premiere, autre;
  premiere.Grille().SetColCount(0);
  // The entry is keyed by the panel's class and points to the panel, not to its grid; the column
  // gets the grid from it.
  const TDictionnaireObjets objets{{TKVSkinListe::ClasseStatique(), &autre}};
  auto& c = TKVInfoColonneClientGraphique::CreateNom(premiere, &objets, "x", 50, "");
  EXPECT_EQ(premiere.Grille().ColonneParNumero(c.Numero), &c) << "ajoutée à la première liste";
  EXPECT_EQ(autre.Grille().NombreColonnes(), 0);
  // Owner and drawing target differ here: premiere holds the column, while its Grille() and the
  // current canvas reached through it belong to autre.
  EXPECT_EQ(c.Grille(), &autre.Grille()) << "mais dessine pour l'autre";
  EXPECT_EQ(&c.Grille()->GetCanvasCourant(), &autre.Grille().GetCanvasCourant());

  // A dictionary without a list, or none: the first list's grid.
  const TDictionnaireObjets sans{{TKovalinListe::ClasseStatique(), &autre.Grille()}};
  // This dictionary does hold the other list's grid, but under the grid's class; only an entry
  // under the panel's class redirects the column.
  EXPECT_EQ(TKVInfoColonneClientGraphique::CreateNom(premiere, &sans, "y", 50, "").Grille(), &premiere.Grille());
  EXPECT_EQ(TKVInfoColonneClientGraphique::CreateNom(premiere, nullptr, "z", 50, "").Grille(), &premiere.Grille());
}

TEST(ColonneClientGraphique, EchecApresAjoutLaGrilleLaGarde)
{
  TKVSkinListe liste;
  liste.Grille().SetColCount(0);
  // The key that makes TColonneQuiEchoue throw.
  const TDictionnaireObjets objets{{TKovalinListe::ClasseStatique(), &liste.Grille()}};
  // The column is added to the grid first and asks for its collaborators next, so the exception
  // comes when the grid already owns it. The caller gets no reference and has nothing to free.
  EXPECT_THROW(TKVInfoColonneClientGraphique::CreateNom<TColonneQuiEchoue>(liste, &objets, "w", 40, ""),
               std::runtime_error);
  // The grid took it before it failed: still there, still whole.
  ASSERT_EQ(liste.Grille().NombreColonnes(), 1);
  // Reached only when the grid holds exactly one column, because the ASSERT above ends the test
  // otherwise; the returned pointer can then be dereferenced.
  EXPECT_EQ(liste.Grille().ColonneParNumero(1)->Nom, "w");
}
}  // namespace
