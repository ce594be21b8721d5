// The fixed areas the panel owns (TZonesFixesListe), double-clicked as a user does: a
// bottom row's cell, its title part and a right column's cell each reach their column's
// descriptor with the cell's coordinates; the grid and the empty panel reach none.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/lists/KVSkinListe.h"

namespace
{
class TColonneDoubleClic : public TInfoColonne
{
public:
  explicit TColonneDoubleClic(const std::string& ANom) : TInfoColonne(ANom, ANom, ANom, 60, "", false, nullptr) {}
  void DoubleClickFixedBottomRow(std::int32_t ACol, std::int32_t ARow) override
  {
    Journal().push_back(Nom + " bas " + std::to_string(ACol) + "," + std::to_string(ARow));
  }
  void DoubleClickFixedRightCol(std::int32_t ACol, std::int32_t ARow) override
  {
    Journal().push_back(Nom + " droite " + std::to_string(ACol) + "," + std::to_string(ARow));
  }
  // Every column's double clicks, in order.
  static std::vector<std::string>& Journal()
  {
    static std::vector<std::string> j;
    return j;
  }
};

TEST(ZonesFixesListe, DoubleClicSurLesCellulesFixes)
{
  QWidget fenetre;
  auto* l = new TKVCustomSkinListe(&fenetre);
  for (const char* n : {"a", "b", "c", "d"}) l->AjouterColonne(std::make_unique<TColonneDoubleClic>(n));
  auto droite = std::make_unique<TColonneDoubleClic>("m");
  l->Grille().SetRowCount(5);
  l->Grille().ReinitialiserPosition();
  TZonesFixesListe& z = l->ZonesFixes();
  z.SetNombreFixedBottomRows(2);
  z.SetColonnesTitreFixedBottomRows(2);  // columns a and b make the title part
  z.AjouterFixedRightCol(droite.get());
  fenetre.resize(520, 300);
  l->setGeometry(0, 0, 520, 300);
  fenetre.show();
  QApplication::processEvents();
  (void)l->grab();  // the cells have their places once painted

  // Each point is read from the last paint: a double click may move the areas.
  auto centre = [](const TRect& R) { return QPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); };
  struct TCas
  {
    const char* Nom;
    std::function<QPoint()> Point;
    std::vector<std::string> Attendu;
  };
  const TCas cas[] = {
      {"cellule c de la ligne 1", [&] { return centre(z.FixedBottomRow(1).Cells[2].Rect); }, {"c bas 0,1"}},
      {"cellule d de la ligne 0", [&] { return centre(z.FixedBottomRow(0).Cells[3].Rect); }, {"d bas 1,0"}},
      {"titre de la ligne 0", [&] { return centre(z.FixedBottomRow(0).Cells[2].TitleRect); }, {"b bas 1,0"}},
      {"colonne de droite, rangée 2", [&] { return centre(z.FixedRightCol(0).Cells[2].Rect); }, {"m droite 0,2"}},
      {"hors des zones", [&] { return QPoint(l->width() - 2, l->height() - 2); }, {}},
  };
  for (const TCas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    (void)l->grab();
    TColonneDoubleClic::Journal().clear();
    const QPoint p = c.Point();
    QTest::mouseDClick(l, Qt::LeftButton, Qt::NoModifier, p);
    // Qt Test's double click leaves its button down for the tests after: released, as a user's is.
    QTest::mouseRelease(l, Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_EQ(TColonneDoubleClic::Journal(), c.Attendu);
  }
  l->ViderColonnes();
}
}  // namespace
