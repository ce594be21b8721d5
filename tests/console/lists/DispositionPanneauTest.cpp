// The layout the panel owns (TDispositionPanneau): a panel given the total width and height
// it asks for shows every column and every row whole, fixed bottom rows and a right
// column included, without scrolling.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>

#include "console/lists/KVSkinListe.h"

namespace
{
TEST(DispositionPanneau, LaTailleTotaleMontreToutSansDefiler)
{
  struct TCas
  {
    const char* Nom;
    std::int32_t Lignes;
    std::int32_t LignesBas;
    bool ColonneDroite;
  };
  const TCas cas[] = {
      {"trois lignes", 3, 0, false},
      {"huit lignes", 8, 0, false},
      {"avec deux lignes du bas", 5, 2, false},
      {"avec une colonne à droite", 5, 0, true},
      {"les deux", 6, 1, true},
  };
  for (const TCas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    QWidget fenetre;
    auto* l = new TKVCustomSkinListe(&fenetre);
    for (const char* n : {"a", "b", "c"}) l->AjouterColonne(TInfoColonne::CreateNom(n, 70, ""));
    auto droite = TInfoColonne::CreateNom("m", 50, "");
    TKovalinListe& g = l->Grille();
    g.SetFixedCols(0);
    g.SetRowCount(c.Lignes + 1);
    g.ReinitialiserPosition();
    l->ZonesFixes().SetNombreFixedBottomRows(c.LignesBas);
    if (c.ColonneDroite) l->ZonesFixes().AjouterFixedRightCol(droite.get());
    fenetre.resize(600, 500);
    l->setGeometry(0, 0, 300, 120);
    fenetre.show();
    QApplication::processEvents();
    TDispositionPanneau& d = l->Disposition();
    l->setGeometry(0, 0, d.GetLargeurTotale(), d.GetHauteurTotale());
    QApplication::processEvents();
    l->Disposer();
    TKovalinListe::TInfosDessin info;
    g.CalculerInfosDessin(info);
    EXPECT_EQ(info.Horz.DerniereEntiere, g.ColCount() - 1);
    EXPECT_EQ(info.Vert.DerniereEntiere, g.RowCount() - 1);
    EXPECT_EQ(g.CelluleHautGauche().Y, g.FixedRows());
    l->ViderColonnes();
  }
}
}  // namespace
