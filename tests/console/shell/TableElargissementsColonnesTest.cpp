// Sharing a list's spare width among columns: shares, caps served first whatever the
// declaration order, columns absent from the list, narrowing and repeated calls.
#include <gtest/gtest.h>

#include <QWidget>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "console/lists/KVSkinListe.h"
#include "console/shell/TableElargissementsColonnes.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace table_elargissements_test
{
struct TRegle
{
  const char* Nom;
  std::int32_t Coeff, Maximum;
};

struct TCasElargir
{
  const char* Titre;
  std::vector<TRegle> Regles;
  std::int32_t Espace;
  std::int32_t Rendu;
  std::map<std::string, std::int32_t> Largeurs;  // every column starts at 50
};

class ListeColonnes
{
public:
  ListeColonnes()
  {
    G = new TKovalinListe(&Fenetre);
    for (const char* nom : {"A", "B", "Message"}) G->AjouterColonne(TInfoColonne::CreateNom(nom, 50, ""));
  }
  std::int32_t Largeur(const std::string& ANom) const { return G->LargeurColonne(G->NumeroColonne(ANom)); }

  QWidget Fenetre;
  TKovalinListe* G;
};
}  // namespace table_elargissements_test

using namespace table_elargissements_test;

TEST(TableElargissementsColonnes, PartageLaLargeurSelonLesRegles)
{
  const TCasElargir cas[] = {
      {"une règle prend tout", {{"Message", 1, 0}}, 100, 100, {{"Message", 150}, {"A", 50}}},
      {"colonnes absentes ignorées", {{"Absente", 1, 0}, {"Autre", 2, 5}}, 100, 0, {{"A", 50}, {"Message", 50}}},
      {"absente à côté d'une présente", {{"Absente", 5, 0}, {"B", 1, 0}}, 80, 80, {{"B", 130}}},
      {"1 et 3", {{"A", 1, 0}, {"B", 3, 0}}, 100, 100, {{"A", 75}, {"B", 125}}},
      {"plafond d'abord", {{"A", 1, 10}, {"B", 1, 0}}, 100, 100, {{"A", 60}, {"B", 140}}},
      {"plafond déclaré après", {{"B", 1, 0}, {"A", 1, 10}}, 100, 100, {{"A", 60}, {"B", 140}}},
      {"tout plafonné", {{"A", 1, 10}, {"B", 1, 20}}, 100, 30, {{"A", 60}, {"B", 70}}},
      {"division tronquée", {{"A", 1, 0}, {"B", 1, 0}, {"Message", 1, 0}}, 100, 100,
       {{"A", 83}, {"B", 83}, {"Message", 84}}},
      {"largeur négative", {{"A", 1, 0}, {"B", 3, 0}}, -40, -40, {{"A", 40}, {"B", 20}}},
      {"coefficient nul sans effet", {{"A", 0, 0}}, 100, 0, {{"A", 50}}},
  };
  for (const auto& c : cas)
  {
    SCOPED_TRACE(c.Titre);
    ListeColonnes l;
    TTableElargissementsColonnes table;
    for (const auto& r : c.Regles) table.DefinirElargissement(r.Nom, r.Coeff, r.Maximum);
    EXPECT_EQ(table.Elargir(*l.G, c.Espace), c.Rendu);
    for (const auto& [nom, largeur] : c.Largeurs) EXPECT_EQ(l.Largeur(nom), largeur) << nom;
  }
}

TEST(TableElargissementsColonnes, ReglesEtAppelsRepetes)
{
  ListeColonnes l;
  TTableElargissementsColonnes table;
  table.DefinirElargissement("Message", 1, 0);
  table.DefinirElargissement("Message", 1, 0);  // twice: two rules
  table.DefinirElargissement("A", 0, 10);       // nothing
  ASSERT_EQ(table.Regles().size(), 2u);
  EXPECT_EQ(table.Regles()[0].Priorite, std::numeric_limits<double>::infinity());
  // Each call adds its widening: the caller passes the space still free.
  EXPECT_EQ(table.Elargir(*l.G, 30), 30);
  EXPECT_EQ(table.Elargir(*l.G, 30), 30);
  EXPECT_EQ(l.Largeur("Message"), 110);
  // A list that narrows takes the width back.
  EXPECT_EQ(table.Elargir(*l.G, -60), -60);
  EXPECT_EQ(l.Largeur("Message"), 50);
  table.Clear();
  EXPECT_EQ(table.Elargir(*l.G, 30), 0);
  EXPECT_EQ(l.Largeur("Message"), 50);

  table.DefinirElargissement("A", 4, 10);
  EXPECT_DOUBLE_EQ(table.Regles()[0].Priorite, 2.5);
}
