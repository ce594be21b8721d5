// The grid's editing loop with a test column whose edit procedure plays a script of final
// keys: Return down over hidden rows, Tab to the next column with an edit procedure,
// Shift+Tab from the first one, the creation line and its new lines, the input state
// cleared after an exception.
#include <gtest/gtest.h>

#include <QApplication>

#include <deque>
#include <memory>
#include <stdexcept>

#include "console/lists/KVSkinListe.h"

namespace
{
struct TScriptEdition
{
  std::deque<TypeToucheDeValidation> Touches;  // one per input; empty: the loop stops
  std::vector<TListCoord> Editees;
  bool Lever = false;
};

class TColonneEditee : public TInfoColonne
{
public:
  TColonneEditee(const std::string& ANom, bool AAvecProcedure, TScriptEdition& AScript)
      : TInfoColonne(ANom, ANom, ANom, 8, "", false, nullptr), FAvecProcedure(AAvecProcedure), FScript(AScript)
  {
  }
  bool EditableAvecProcedureEdition() override { return FAvecProcedure; }
  void AppliquerProcedureEdition(std::int32_t ACol, std::int32_t ARow, TypeToucheDeValidation& AKind,
                                 bool& AContinue) override
  {
    FScript.Editees.push_back(TListCoord{ACol, ARow});
    if (FScript.Lever) throw std::runtime_error("saisie");
    if (FScript.Touches.empty())
    {
      AKind = tvAucune;
      AContinue = false;
      return;
    }
    AKind = FScript.Touches.front();
    FScript.Touches.pop_front();
    AContinue = true;
  }

private:
  bool FAvecProcedure;
  TScriptEdition& FScript;
};

// Columns: 0 fixed (no procedure), 1 and 2 with one, 3 without, 4 with one; a title
// row and 6 lines.
struct TListeEditee
{
  QWidget Fenetre;
  TKVCustomSkinListe* Liste;
  TScriptEdition Script;
  TListeEditee()
  {
    Liste = new TKVCustomSkinListe(&Fenetre);
    TKovalinListe& g = G();
    const bool procedures[] = {false, true, true, false, true};
    for (std::int32_t i = 0; i < 5; ++i)
      g.AjouterColonne(std::make_unique<TColonneEditee>("c" + std::to_string(i), procedures[i], Script));
    g.SetFixedRows(1);
    g.SetFixedCols(1);
    g.SetRowCount(7);
    g.SetORBOptions(TORBOptions{AvecModification, AvecCreation});
    g.ReinitialiserPosition();
    Fenetre.resize(500, 200);
    Liste->setGeometry(0, 0, 500, 200);
    Fenetre.show();
    QApplication::processEvents();
  }
  TKovalinListe& G() { return Liste->Grille(); }
};

TEST(GrilleEdition, TableDesDecalages)
{
  struct TCas
  {
    TypeToucheDeValidation Touche;
    TListCoord Defaut, Creation;
  } const cas[] = {
      {tvRetour, {0, 1}, {1, 0}},           {tvFlecheBas, {0, 1}, {0, 0}},        {tvPageBas, {0, 1}, {0, 0}},
      {tvTabulationAvant, {1, 0}, {1, 0}},  {tvFin, {1, 0}, {0, 0}},              {tvFlecheDroite, {1, 0}, {0, 0}},
      {tvFlecheHaut, {0, -1}, {0, 0}},      {tvPageHaut, {0, -1}, {0, 0}},        {tvTabulationArriere, {-1, 0}, {0, 0}},
      {tvDebut, {-1, 0}, {0, 0}},           {tvFlecheGauche, {-1, 0}, {0, 0}},    {tvAucune, {0, 0}, {0, 0}},
  };
  for (const TCas& c : cas)
  {
    TListCoord o{9, 9};
    TKovalinListe::DecalageSuivantParDefaut({1, 1}, c.Touche, o);
    EXPECT_EQ(o, c.Defaut) << "touche " << int(c.Touche);
    TKovalinListe::DecalageSuivantCreation({1, 1}, c.Touche, o);
    EXPECT_EQ(o, c.Creation) << "touche " << int(c.Touche);
  }
}

TEST(GrilleEdition, RetourDescendEnSautantLesLignesCachees)
{
  TListeEditee l;
  l.G().SetRowHeight(3, 0);
  l.Script.Touches = {tvRetour, tvRetour};
  std::int32_t fins = 0;
  l.G().SetSurTerminerEdition([&] { ++fins; });
  EXPECT_FALSE(l.G().LancerEdition({1, 1})) << "la dernière saisie finit sans Entrée";
  EXPECT_EQ(l.Script.Editees, (std::vector<TListCoord>{{1, 1}, {1, 2}, {1, 4}}));
  EXPECT_EQ(fins, 1);
  EXPECT_EQ(l.G().LignesSelectionnees(), (std::set<std::uint32_t>{4})) << "la sélection suit";
  EXPECT_EQ(l.G().ActionPointeur(), 0);
  EXPECT_FALSE(l.G().EnSaisie());
}

TEST(GrilleEdition, TabulationsEtFinDeBoucle)
{
  struct TCas
  {
    const char* Nom;
    TListCoord Depart;
    std::deque<TypeToucheDeValidation> Touches;
    std::vector<TListCoord> Editees;
  } const cas[] = {
      // Tab skips column 3 (no procedure), then beyond the last column ends.
      {"tab", {1, 2}, {tvTabulationAvant, tvTabulationAvant, tvTabulationAvant}, {{1, 2}, {2, 2}, {4, 2}}},
      // Shift+Tab from the first column with a procedure: nothing to the left.
      {"maj+tab", {1, 2}, {tvTabulationArriere}, {{1, 2}}},
      {"aucune", {2, 2}, {tvAucune}, {{2, 2}}},
      // Up from the first line: no row above.
      {"haut", {1, 1}, {tvFlecheHaut}, {{1, 1}}},
  };
  for (const TCas& c : cas)
  {
    TListeEditee l;
    l.Script.Touches = c.Touches;
    l.G().LancerEdition(c.Depart);
    EXPECT_EQ(l.Script.Editees, c.Editees) << c.Nom;
  }
}

TEST(GrilleEdition, RequeteDeModificationRefusee)
{
  TListeEditee l;
  l.G().SetSurRequeteModification([](TListCoord) { return false; });
  EXPECT_FALSE(l.G().LancerEdition({1, 1}));
  EXPECT_TRUE(l.Script.Editees.empty());
}

TEST(GrilleEdition, EtatDeSaisieEffaceApresUneException)
{
  TListeEditee l;
  l.Script.Lever = true;
  EXPECT_THROW(l.G().LancerEdition({1, 1}), std::runtime_error);
  EXPECT_FALSE(l.G().EnSaisie());
  EXPECT_FALSE(l.G().EnEdition());
}

TEST(GrilleEdition, LigneDeCreation)
{
  // Creation columns 2 then 5 (numbers from 1: display columns 1 and 4).
  TListeEditee l;
  TKovalinListe& g = l.G();
  g.SetColonnesCreation({2, 5});
  const std::int32_t r = g.FixedRows() - 1;
  // Return to the next creation column, an arrow edits the same again, then the line
  // is complete; SurTerminerCreation unassigned starts a new one.
  l.Script.Touches = {tvRetour, tvFlecheBas, tvRetour, tvTabulationAvant};
  g.LancerEditionCreation(1);
  EXPECT_EQ(l.Script.Editees, (std::vector<TListCoord>{{1, r}, {4, r}, {4, r}, {1, r}, {4, r}}))
      << "une seconde ligne commence, que l'absence de touche arrête";
  EXPECT_EQ(g.ActionPointeur(), 0);
  // SurTerminerCreation false: one line only.
  TListeEditee l2;
  l2.G().SetColonnesCreation({2, 5});
  l2.G().SetSurTerminerCreation([] { return false; });
  l2.Script.Touches = {tvRetour, tvRetour, tvRetour};
  l2.G().LancerEditionCreation(1);
  EXPECT_EQ(l2.Script.Editees, (std::vector<TListCoord>{{1, r}, {4, r}}));
  // Creation columns without edit procedure: one pass, nothing edited.
  TListeEditee l3;
  l3.G().SetColonnesCreation({1, 4});
  bool fin = false;
  l3.G().SetSurTerminerEdition([&] { fin = true; });
  l3.G().LancerEditionCreation(1);
  EXPECT_TRUE(l3.Script.Editees.empty());
  EXPECT_TRUE(fin);
}
}  // namespace
