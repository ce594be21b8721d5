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
// Arguments of one DefinirElargissement call. A Maximum of 0 means no cap: the first case gives
// all 100 to Message.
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
  // What Elargir must return: the width really handed out, which caps or absent columns can leave
  // below Espace, as with 30 out of 100 when both rules are capped.
  std::int32_t Rendu;
  std::map<std::string, std::int32_t> Ajouts;  // width added to each column
};

class ListeColonnes
{
public:
  ListeColonnes()
  {
    G = new TKovalinListe(&Fenetre);
    for (const char* nom : {"A", "B", "Message"}) G->AjouterColonne(TInfoColonne::CreateNom(nom, 50, ""));
    // Read back because the list scales the 50. A's width serves as the baseline for B and Message
    // too, so the three columns must be created with the same width.
    Initiale = Largeur("A");  // 50 at the screen's DPI
  }
  std::int32_t Largeur(const std::string& ANom) const { return G->LargeurColonne(G->NumeroColonne(ANom)); }

  QWidget Fenetre;
  TKovalinListe* G;
  std::int32_t Initiale = 0;
};
}  // namespace table_elargissements_test

using namespace table_elargissements_test;

TEST(TableElargissementsColonnes, PartageLaLargeurSelonLesRegles)
{
  // Two rows fix the arithmetic. With A capped at 10 and equal coefficients, A stops at 10 instead
  // of 50 and B gets the other 90. Three equal shares of 100 give 33, 33 and 34: the last column
  // takes what truncation left, so nothing is lost.
  const TCasElargir cas[] = {
      {"une règle prend tout", {{"Message", 1, 0}}, 100, 100, {{"Message", 100}, {"A", 0}}},
      {"colonnes absentes ignorées", {{"Absente", 1, 0}, {"Autre", 2, 5}}, 100, 0, {{"A", 0}, {"Message", 0}}},
      {"absente à côté d'une présente", {{"Absente", 5, 0}, {"B", 1, 0}}, 80, 80, {{"B", 80}}},
      {"1 et 3", {{"A", 1, 0}, {"B", 3, 0}}, 100, 100, {{"A", 25}, {"B", 75}}},
      {"plafond d'abord", {{"A", 1, 10}, {"B", 1, 0}}, 100, 100, {{"A", 10}, {"B", 90}}},
      {"plafond déclaré après", {{"B", 1, 0}, {"A", 1, 10}}, 100, 100, {{"A", 10}, {"B", 90}}},
      {"tout plafonné", {{"A", 1, 10}, {"B", 1, 20}}, 100, 30, {{"A", 10}, {"B", 20}}},
      {"division tronquée", {{"A", 1, 0}, {"B", 1, 0}, {"Message", 1, 0}}, 100, 100,
       {{"A", 33}, {"B", 33}, {"Message", 34}}},
      {"largeur négative", {{"A", 1, 0}, {"B", 3, 0}}, -40, -40, {{"A", -10}, {"B", -30}}},
      {"coefficient nul sans effet", {{"A", 0, 0}}, 100, 0, {{"A", 0}}},
  };
  for (const auto& c : cas)
  {
    SCOPED_TRACE(c.Titre);
    // Elargir changes the columns in place, so each case needs its own list for Initiale to remain
    // the width before widening.
    ListeColonnes l;
    TTableElargissementsColonnes table;
    for (const auto& r : c.Regles) table.DefinirElargissement(r.Nom, r.Coeff, r.Maximum);
    EXPECT_EQ(table.Elargir(*l.G, c.Espace), c.Rendu);
    for (const auto& [nom, ajout] : c.Ajouts) EXPECT_EQ(l.Largeur(nom) - l.Initiale, ajout) << nom;
  }
}

TEST(TableElargissementsColonnes, ReglesEtAppelsRepetes)
{
  ListeColonnes l;
  TTableElargissementsColonnes table;
  table.DefinirElargissement("Message", 1, 0);
  table.DefinirElargissement("Message", 1, 0);  // twice: two rules
  table.DefinirElargissement("A", 0, 10);       // nothing
  // The rule for A is dropped because its coefficient is 0, in spite of its cap of 10.
  ASSERT_EQ(table.Regles().size(), 2u);
  EXPECT_EQ(table.Regles()[0].Priorite, std::numeric_limits<double>::infinity());
  // Each call adds its widening: the caller passes the space still free.
  EXPECT_EQ(table.Elargir(*l.G, 30), 30);
  EXPECT_EQ(table.Elargir(*l.G, 30), 30);
  EXPECT_EQ(l.Largeur("Message"), l.Initiale + 60);
  // A list that narrows takes the width back.
  EXPECT_EQ(table.Elargir(*l.G, -60), -60);
  // Both widenings of 30 are undone by the single call with -60.
  EXPECT_EQ(l.Largeur("Message"), l.Initiale);
  table.Clear();
  EXPECT_EQ(table.Elargir(*l.G, 30), 0);
  EXPECT_EQ(l.Largeur("Message"), l.Initiale);

  table.DefinirElargissement("A", 4, 10);
  // Maximum over Coeff, 10 / 4 = 2.5. An uncapped rule has an infinite priority, which ranks it
  // after every capped one.
  EXPECT_DOUBLE_EQ(table.Regles()[0].Priorite, 2.5);
}
