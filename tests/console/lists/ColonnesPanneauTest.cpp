// The panel's columns and sizes by name, number and position: displayed and ordered
// positions of shown, hidden and moved columns, unknown names and numbers, widths by
// name and number, the level column's width, and the checked widths and heights by index.
#include <gtest/gtest.h>

#include <QApplication>

#include <map>
#include <string>

#include "console/lists/panel/KVCustomSkinListe.h"

namespace
{
// Four columns "a" .. "d" (numbers in creation order); "b" hidden, "d" moved to the
// front of the order: order d a b c, displayed d a c.
struct TPanneauColonnes
{
  TKVCustomSkinListe Liste;
  std::map<std::string, std::int32_t> Numeros;
  TPanneauColonnes()
  {
    for (const char* n : {"a", "b", "c", "d"}) Liste.AjouterColonne(TInfoColonne::CreateNom(n, 60, ""));
    for (const char* n : {"a", "b", "c", "d"}) Numeros[n] = Liste.Grille().NumeroColonne(n);
    Liste.SetFixedCols(0);
    Liste.SetColonneVisible("b", false);
    Liste.SetPositionColonne("d", 1);
  }
};

TEST(ColonnesPanneau, PositionsAfficheesEtOrdonnees)
{
  TPanneauColonnes p;
  const TColonnesPanneau& c = p.Liste.Colonnes();
  struct TCas
  {
    const char* Nom;
    std::int32_t PositionAffichee;  // -1 hidden
    std::int32_t PositionOrdonnee;
  };
  const TCas cas[] = {{"d", 1, 1}, {"a", 2, 2}, {"b", -1, 3}, {"c", 3, 4}};
  for (const TCas& k : cas)
  {
    SCOPED_TRACE(k.Nom);
    const std::int32_t numero = p.Numeros.at(k.Nom);
    EXPECT_EQ(c.GetNomColonne(numero), k.Nom);
    EXPECT_EQ(c.GetPositionParNumero(numero), k.PositionAffichee);
    EXPECT_EQ(c.GetPositionOrdonneeParNumero(numero), k.PositionOrdonnee);
    EXPECT_EQ(c.GetPositionColonne(k.Nom), k.PositionOrdonnee);
    EXPECT_EQ(c.GetNumeroColonneAPositionOrdonnee(k.PositionOrdonnee), numero);
    EXPECT_EQ(c.ColonneAffichee(k.Nom), k.PositionAffichee > 0);
    if (k.PositionAffichee > 0)
    {
      EXPECT_EQ(c.GetNumeroColonneAPosition(k.PositionAffichee), numero);
      EXPECT_EQ(c.GetNomColonneAPosition(k.PositionAffichee), k.Nom);
    }
  }
  // Outside, unknown.
  for (const std::int32_t pos : {0, 4, -2}) EXPECT_EQ(c.GetNumeroColonneAPosition(pos), -1) << pos;
  for (const std::int32_t pos : {0, 5}) EXPECT_EQ(c.GetNumeroColonneAPositionOrdonnee(pos), -1) << pos;
  EXPECT_EQ(c.GetNomColonneAPosition(4), "");
  EXPECT_EQ(c.GetPositionColonne("z"), -1);
  EXPECT_EQ(c.GetNomColonne(99), "");
  EXPECT_FALSE(c.ColonneAffichee("z"));
  // Shown again, "b" takes its place in the order.
  p.Liste.SetColonneVisible("b", true);
  EXPECT_EQ(c.GetNomColonneAPosition(3), "b");
}

TEST(ColonnesPanneau, LargeursParNomEtParNumero)
{
  TPanneauColonnes p;
  TColonnesPanneau& c = p.Liste.Colonnes();
  c.SetLargeurColonne("c", 90);
  EXPECT_EQ(c.GetLargeurColonne("c"), 90);
  EXPECT_EQ(c.GetLargeurParNumero(p.Numeros.at("c")), 90);
  c.SetLargeurParNumero(p.Numeros.at("a"), 75);
  EXPECT_EQ(c.GetLargeurColonne("a"), 75);
  // The displayed index of "c" is 2 (d a c).
  EXPECT_EQ(c.GetColWidths(2), 90);
  EXPECT_EQ(c.GetLargeurColonne("z"), 0);
  c.SetLargeurColonne("z", 50);  // nothing
  EXPECT_EQ(c.GetLargeurColonne("a"), 75);
  // The level column: its width and the line after it, 0 without one.
  EXPECT_EQ(c.GetLargeurColonneNiveau(), 0);
  p.Liste.SetAvecColonneNiveau(true);
  EXPECT_EQ(c.GetLargeurColonneNiveau(), p.Liste.Grille().ColWidth(0) + p.Liste.Grille().ListLineWidth());
}

TEST(ColonnesPanneau, LargeursEtHauteursHorsLimites)
{
  TKVCustomSkinListe l;
  for (std::int32_t i : {-1, 5})
  {
    EXPECT_THROW(l.GetColWidths(i), EInvalidListOperation) << i;
    EXPECT_THROW(l.SetColWidths(i, 10), EInvalidListOperation) << i;
    EXPECT_THROW(l.GetRowHeights(i), EInvalidListOperation) << i;
    EXPECT_THROW(l.SetRowHeights(i, 10), EInvalidListOperation) << i;
  }
  try
  {
    l.GetColWidths(9);
  }
  catch (const EInvalidListOperation& e)
  {
    EXPECT_EQ(std::string(e.what()), "Index de grille hors limites");
  }
  l.SetColWidths(4, 30);
  EXPECT_EQ(l.GetColWidths(4), 30);
}
}  // namespace
