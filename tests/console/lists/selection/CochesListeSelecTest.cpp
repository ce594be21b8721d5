// The check model the selection list owns (TCochesListeSelec), read after clicks as a user
// makes them: the title box's state and the lines of given states follow the clicked
// boxes, lines without a box staying out.
#include <gtest/gtest.h>

#include <QTest>

#include <vector>

#include "tests/console/lists/selection/ContenuEssai.h"

namespace
{
using namespace contenu_essai;

void ClicCase(TFenetreSelec& F, std::int32_t ALigne)
{
  const TRect r = F.G().CellRect(0, F.Liste->GetRangDansListe(ALigne));
  QTest::mouseClick(&F.G(), Qt::LeftButton, Qt::NoModifier, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
}

TEST(ModeleCochesSelec, EtatDuTitreEtLignesSelonLesClics)
{
  struct TCas
  {
    const char* Nom;
    std::vector<std::int32_t> Clics;
    bool LigneQuatreSansCase;
    TypeEtatCoche Titre;
    std::vector<std::int32_t> Cochees;
  };
  const TCas cas[] = {
      {"aucun clic", {}, false, cEtatDecoche, {}},
      {"une ligne", {1}, false, cEtatMixte, {1}},
      {"toutes", {0, 1, 2, 3, 4}, false, cEtatCoche, {0, 1, 2, 3, 4}},
      {"toutes celles qui ont une case", {0, 1, 2, 3}, true, cEtatCoche, {0, 1, 2, 3}},
      {"cochée puis décochée", {2, 2}, false, cEtatDecoche, {}},
  };
  for (const TCas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    TFenetreSelec f(5);
    if (c.LigneQuatreSansCase) f.Contenu->Cochable = [](std::int32_t L) { return L != 4; };
    ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche));
    for (const std::int32_t l : c.Clics) ClicCase(f, l);
    TCochesListeSelec& m = f.Liste->ModeleCoches();
    EXPECT_EQ(m.CalculerEtatCocheTitre(), c.Titre);
    EXPECT_EQ(m.GetLignesDEtatsCoches(TypeEtatsCoche{cEtatCoche}), c.Cochees);
    EXPECT_EQ(m.GetLignesAvecCoche().size(), c.LigneQuatreSansCase ? 4u : 5u);
    EXPECT_EQ(f.Liste->GetLignesCochees(), c.Cochees);
  }
}
}  // namespace
