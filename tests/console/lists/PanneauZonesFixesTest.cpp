// The panel's fixed bottom rows and fixed right columns: how many there are and how big
// their pictures are, their heights and widths at the grid's zoom and the screen's
// density, their cells following the grid, the hit tests on the title part and on the
// cells (cells not painted answer none), the right columns' footer cells under the grid,
// the pictures copied next to the grid (pixel probes) and the text export reading them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "console/lists/KVSkinListe.h"
#include "console/ui/draw/KVDPI.h"
#include "platform/gui/CouleursQt.h"

namespace
{
// Each fixed cell filled with a colour of its own, its text written on it.
constexpr TColor cFondBas = RGB(0x30, 0x90, 0x50);
constexpr TColor cFondTitreBas = RGB(0x90, 0x30, 0x50);
constexpr TColor cFondDroite = RGB(0x30, 0x50, 0x90);
constexpr TColor cFondPied = RGB(0x90, 0x90, 0x20);

class TColonneZonesFixes : public TInfoColonne
{
public:
  TColonneZonesFixes(const std::string& ANom, std::int32_t ALargeur) : TInfoColonne(ANom, ANom, ANom, ALargeur, "", false, nullptr) {}
  struct TAppel
  {
    std::string Quoi;
    std::int32_t Col, Row;
    TRect Rect;
  };
  std::vector<TAppel> Appels;
  void DessinerFixedBottomRowTitre(std::int32_t ACol, std::int32_t ARow, const TRect& R, TListORBDrawState) override
  {
    Ecrire("titre bas", ACol, ARow, R, cFondTitreBas, "Total");
  }
  void DessinerFixedBottomRow(std::int32_t ACol, std::int32_t ARow, const TRect& R, TListORBDrawState) override
  {
    Ecrire("bas", ACol, ARow, R, cFondBas, Nom + std::to_string(ARow));
  }
  void DessinerFixedRightColTitre(std::int32_t ACol, std::int32_t ARow, const TRect& R, TListORBDrawState) override
  {
    Ecrire("titre droite", ACol, ARow, R, clNone, "Moy.");
  }
  void DessinerFixedRightCol(std::int32_t ACol, std::int32_t ARow, const TRect& R, TListORBDrawState) override
  {
    const bool pied = Grille() && ARow >= Grille()->RowCount();
    Ecrire(pied ? "pied" : "droite", ACol, ARow, R, pied ? cFondPied : cFondDroite, "m" + std::to_string(ARow));
  }

private:
  void Ecrire(const char* AQuoi, std::int32_t ACol, std::int32_t ARow, const TRect& R, TColor AFond, const std::string& ATexte)
  {
    Appels.push_back(TAppel{AQuoi, ACol, ARow, R});
    TCanvas& c = Grille()->GetCanvasCourant();
    if (AFond != clNone && c.AvecSupport())
    {
      c.Brush().Style = bsSolid;
      c.Brush().Color = AFond;
      c.FillRect(R);
    }
    c.Brush().Style = bsClear;
    c.TextOut(R.Left + 2, R.Top + 1, ATexte);
  }
};

// A panel of five columns of 60 and 5 data lines, shown in a window.
struct TPanneauFixe
{
  QWidget Fenetre;
  TKVCustomSkinListe* Liste;
  std::vector<TColonneZonesFixes*> Colonnes;
  std::unique_ptr<TColonneZonesFixes> Moyenne = std::make_unique<TColonneZonesFixes>("moyenne", 50);

  explicit TPanneauFixe(std::int32_t ALargeur = 500, std::int32_t AHauteur = 260)
  {
    Liste = new TKVCustomSkinListe(&Fenetre);
    TKovalinListe& g = Liste->Grille();
    for (const char* n : {"a", "b", "c", "d", "e"})
    {
      auto c = std::make_unique<TColonneZonesFixes>(n, 60);
      Colonnes.push_back(c.get());
      Liste->AjouterColonne(std::move(c));
    }
    g.SetRowCount(6);
    g.SetFixedCols(1);
    g.ReinitialiserPosition();
    Fenetre.resize(ALargeur, AHauteur);
    Liste->setGeometry(0, 0, ALargeur, AHauteur);
    Fenetre.show();
    QApplication::processEvents();
  }
  ~TPanneauFixe() { Liste->ViderColonnes(); }
  TKovalinListe& G() { return Liste->Grille(); }
  // The panel painted (the fixed areas are drawn by the paint).
  QImage Image() { return Liste->grab().toImage(); }
  static QColor Pixel(const QImage& AImage, std::int32_t X, std::int32_t Y)
  {
    const qreal r = AImage.devicePixelRatio();
    return AImage.pixelColor(int(X * r), int(Y * r));
  }
  static TPoint Centre(const TRect& R) { return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }
};

TEST(PanneauZonesFixes, LignesDuBasCreeesPuisRetirees)
{
  TPanneauFixe p;
  TKVCustomSkinListe& l = *p.Liste;
  l.ZonesFixes().SetNombreFixedBottomRows(2);
  ASSERT_EQ(l.ZonesFixes().NombreFixedBottomRows(), 2);
  for (std::int32_t i = 0; i < 2; ++i) EXPECT_EQ(static_cast<std::int32_t>(l.ZonesFixes().FixedBottomRow(i).Cells.size()), 5);
  QImage image = p.Image();
  const TBitmap& bas = l.ZonesFixes().BitmapZoneFixe(0);
  EXPECT_EQ(bas.Height(), 2 * l.DefaultRowHeight()) << "deux lignes de la hauteur par défaut";
  TKovalinListe::TInfosDessin info;
  p.G().CalculerInfosDessin(info);
  EXPECT_EQ(bas.Width(), info.Horz.LimiteGrille + info.Horz.EpaisseurLigne) << "les colonnes tiennent: pas de pixel de plus";
  EXPECT_EQ(l.ZonesFixes().GetHauteurFixedBottomRows(), 2 * l.DefaultRowHeight());
  // Row 1 of column "c", under the grid.
  const TRect c = l.ZonesFixes().FixedBottomRow(1).Cells[2].Rect;
  ASSERT_FALSE(c.IsEmpty());
  EXPECT_GT(c.Top, p.G().geometry().bottom()) << "sous la grille";
  EXPECT_EQ(TPanneauFixe::Pixel(image, c.Right - 3, TPanneauFixe::Centre(c).Y), EnQColor(cFondBas));

  l.ZonesFixes().SetNombreFixedBottomRows(0);
  EXPECT_EQ(l.ZonesFixes().NombreFixedBottomRows(), 0);
  image = p.Image();
  EXPECT_EQ(l.ZonesFixes().BitmapZoneFixe(0).Width(), 0);
  EXPECT_EQ(l.ZonesFixes().BitmapZoneFixe(0).Height(), 0);
  EXPECT_EQ(l.ZonesFixes().GetHauteurFixedBottomRows(), 0);
  // Nothing painted under the grid any more.
  for (std::int32_t y = p.G().geometry().bottom() + 2; y < p.G().geometry().bottom() + 2 * l.DefaultRowHeight(); ++y)
    ASSERT_NE(TPanneauFixe::Pixel(image, c.Right - 3, y), EnQColor(cFondBas)) << y;
}

TEST(PanneauZonesFixes, HauteurParDefautSuitLaGrilleHauteurFixeeALEchelle)
{
  TPanneauFixe p;
  TKVCustomSkinListe& l = *p.Liste;
  TKovalinListe& g = p.G();
  l.ZonesFixes().SetNombreFixedBottomRows(2);
  TKVCustomSkinListe::TypeFixedBottomRow& r0 = l.ZonesFixes().FixedBottomRow(0);
  TKVCustomSkinListe::TypeFixedBottomRow& r1 = l.ZonesFixes().FixedBottomRow(1);
  EXPECT_TRUE(r0.HauteurParDefaut());
  EXPECT_EQ(r0.RowHeight(), 18);
  l.SetDefaultRowHeight(24);
  EXPECT_EQ(r0.RowHeight(), 24) << "suit DefaultRowHeight";

  r1.SetRowHeight(20);
  EXPECT_FALSE(r1.HauteurParDefaut());
  EXPECT_EQ(r1.RowHeight(), ScaleToGivenDPI(20, g.PPI())) << "fixée à 96 DPI, lue à la densité de l'écran";
  l.SetDefaultRowHeight(30);
  EXPECT_EQ(r1.RowHeight(), ScaleToGivenDPI(20, g.PPI())) << "une hauteur fixée ne suit plus";
  const bool ouvert = l.BeginUpdate();
  if (ouvert) l.EndUpdate();
  EXPECT_TRUE(r0.HauteurParDefaut()) << "la fin d'un lot garde la hauteur par défaut";
  EXPECT_EQ(r0.RowHeight(), 30);

  // Zoomed, the default row is as high as a data row of the default height.
  g.Zoomer(+2);
  ASSERT_GT(g.NiveauZoom(), 1);
  EXPECT_EQ(r0.RowHeight(), g.RowHeight(g.FixedRows()));
  EXPECT_GT(r0.RowHeight(), 30);
  EXPECT_GT(r1.RowHeight(), ScaleToGivenDPI(20, g.PPI())) << "une hauteur fixée suit le zoom";
  g.AnnulerZoom();
  EXPECT_EQ(r0.RowHeight(), 30);
  EXPECT_EQ(r1.RowHeight(), ScaleToGivenDPI(20, g.PPI()));
}

TEST(PanneauZonesFixes, CellulesSuiventColCount)
{
  TPanneauFixe p;
  TKVCustomSkinListe& l = *p.Liste;
  l.ZonesFixes().SetNombreFixedBottomRows(2);
  l.SetColCount(3);
  l.ZonesFixes().AjusterCellulesFixedBottomRows();
  for (std::int32_t i = 0; i < 2; ++i) EXPECT_EQ(static_cast<std::int32_t>(l.ZonesFixes().FixedBottomRow(i).Cells.size()), 3);
  l.SetColCount(7);
  l.ZonesFixes().AjusterCellulesFixedBottomRows();
  for (std::int32_t i = 0; i < 2; ++i) EXPECT_EQ(static_cast<std::int32_t>(l.ZonesFixes().FixedBottomRow(i).Cells.size()), 7);
}

TEST(PanneauZonesFixes, TestsDePointSurLeTitreEtLesCellules)
{
  TPanneauFixe p;
  TKVCustomSkinListe& l = *p.Liste;
  l.ZonesFixes().SetNombreFixedBottomRows(2);
  l.ZonesFixes().SetColonnesTitreFixedBottomRows(2);  // columns a and b make the title part
  const QImage image = p.Image();
  TListCoord coord;
  // The title part of row 1: drawn on cell 2, it covers columns a and b.
  const TRect t = l.ZonesFixes().FixedBottomRow(1).Cells[2].TitleRect;
  ASSERT_FALSE(t.IsEmpty());
  EXPECT_EQ(TPanneauFixe::Pixel(image, TPanneauFixe::Centre(t).X, TPanneauFixe::Centre(t).Y + 3), EnQColor(cFondTitreBas));
  EXPECT_EQ(l.ZonesFixes().FixedBottomRowEn(TPanneauFixe::Centre(t), coord), p.Colonnes[1]) << "le descripteur en F - 1";
  EXPECT_EQ(coord, (TListCoord{1, 1}));
  // Cell j: the descriptor at display index j, coordinate (j - F, row).
  struct TCas
  {
    std::int32_t Ligne, Cellule;
  };
  for (const TCas cas : {TCas{0, 2}, TCas{0, 4}, TCas{1, 3}})
  {
    const TRect c = l.ZonesFixes().FixedBottomRow(cas.Ligne).Cells[static_cast<std::size_t>(cas.Cellule)].Rect;
    ASSERT_FALSE(c.IsEmpty()) << cas.Cellule;
    EXPECT_EQ(l.ZonesFixes().FixedBottomRowEn(TPanneauFixe::Centre(c), coord), p.Colonnes[static_cast<std::size_t>(cas.Cellule)]);
    EXPECT_EQ(coord, (TListCoord{cas.Cellule - 2, cas.Ligne})) << cas.Cellule;
  }
  // Cells 0 and 1 carry no rectangle of their own.
  EXPECT_TRUE(l.ZonesFixes().FixedBottomRow(0).Cells[0].Rect.IsEmpty());
  // Outside every cell.
  EXPECT_EQ(l.ZonesFixes().FixedBottomRowEn(TPoint{2, 2}, coord), nullptr);
  EXPECT_EQ(coord, (TListCoord{-1, -1}));
}

TEST(PanneauZonesFixes, CelluleNonPeinteSansTestDePoint)
{
  // Narrow: the last columns are beyond the last fully visible one.
  TPanneauFixe p(220, 260);
  TKVCustomSkinListe& l = *p.Liste;
  l.ZonesFixes().SetNombreFixedBottomRows(1);
  p.Image();
  TKovalinListe::TInfosDessin info;
  p.G().CalculerInfosDessin(info);
  ASSERT_LT(info.Horz.DerniereEntiere, 4);
  for (std::int32_t j = info.Horz.DerniereEntiere + 1; j < 5; ++j)
    EXPECT_TRUE(l.ZonesFixes().FixedBottomRow(0).Cells[static_cast<std::size_t>(j)].Rect.IsEmpty()) << j;
  const TRect vue = l.ZonesFixes().FixedBottomRow(0).Cells[1].Rect;
  ASSERT_FALSE(vue.IsEmpty());
  // Scrolled by one column: column 1 is no longer shown, its old place is column 2's.
  p.G().SetLeftCol(2);
  l.Invalidate();
  p.Image();
  EXPECT_TRUE(l.ZonesFixes().FixedBottomRow(0).Cells[1].Rect.IsEmpty());
  TListCoord coord;
  EXPECT_EQ(l.ZonesFixes().FixedBottomRowEn(TPanneauFixe::Centre(vue), coord), p.Colonnes[2]);
  EXPECT_EQ(coord, (TListCoord{2, 0}));
}

TEST(PanneauZonesFixes, ColonnesDeDroiteEtCellulesDePied)
{
  TPanneauFixe p;
  TKVCustomSkinListe& l = *p.Liste;
  EXPECT_EQ(l.ZonesFixes().GetLargeurFixedRightCols(), 0);
  TColonneZonesFixes* moyenne = p.Moyenne.get();
  l.AjouterColonne(std::move(p.Moyenne));
  l.SetColonneVisible("moyenne", false);
  TKVCustomSkinListe::TypeFixedRightCol& droite = l.ZonesFixes().AjouterFixedRightCol(moyenne);
  EXPECT_TRUE(l.ZonesFixes().EstFixedRightCol(moyenne));
  EXPECT_FALSE(l.ZonesFixes().EstFixedRightCol(p.Colonnes[0]));
  EXPECT_TRUE(droite.LargeurParDefaut());
  EXPECT_EQ(droite.ColWidth(), l.DefaultColWidth());
  droite.SetColWidth(50);
  EXPECT_EQ(l.ZonesFixes().GetLargeurFixedRightCols(), 50);
  // A change of density scales a set width; the default one follows DefaultColWidth.
  l.ZonesFixes().ChangeScale(144, 96);
  EXPECT_EQ(droite.ColWidth(), 75);
  l.ZonesFixes().ChangeScale(96, 144);
  EXPECT_EQ(droite.ColWidth(), 50);
  l.ZonesFixes().SetNombreFixedBottomRows(2);
  droite.SetFooterCellCnt(1);
  EXPECT_EQ(static_cast<std::int32_t>(droite.Cells.size()), l.RowCount() + 1);

  const QImage image = p.Image();
  const QRect rg = p.G().geometry();
  EXPECT_EQ(l.ZonesFixes().BitmapZoneFixe(1).Width(), 50);
  EXPECT_EQ(l.ZonesFixes().BitmapZoneFixe(1).Height(), l.height() - 1);
  // The title beside the title row, a data cell beside each row, right of the grid.
  const TRect titre = droite.Cells[0].Rect;
  ASSERT_FALSE(titre.IsEmpty());
  EXPECT_EQ(titre.Left, rg.x() + rg.width() + 1);
  const TRect ligne2 = droite.Cells[2].Rect;
  ASSERT_FALSE(ligne2.IsEmpty());
  EXPECT_EQ(ligne2.Top, p.G().CellRect(1, 2, true).Top + rg.y()) << "à la hauteur de la ligne 2 de la grille";
  EXPECT_EQ(TPanneauFixe::Pixel(image, ligne2.Right - 3, TPanneauFixe::Centre(ligne2).Y), EnQColor(cFondDroite));
  // The footer cell: row RowCount, under the grid beside the first bottom row.
  const TRect pied = droite.Cells[static_cast<std::size_t>(l.RowCount())].Rect;
  ASSERT_FALSE(pied.IsEmpty());
  EXPECT_GT(pied.Top, rg.y() + rg.height() - 1);
  EXPECT_EQ(pied.Top, l.ZonesFixes().FixedBottomRow(0).Cells[0].Rect.Top) << "à la hauteur de la première ligne du bas";
  EXPECT_EQ(TPanneauFixe::Pixel(image, pied.Right - 3, TPanneauFixe::Centre(pied).Y), EnQColor(cFondPied));
  TListCoord coord;
  EXPECT_EQ(l.ZonesFixes().FixedRightColEn(TPanneauFixe::Centre(pied), coord), moyenne);
  EXPECT_EQ(coord, (TListCoord{0, l.RowCount()}));
  EXPECT_EQ(l.ZonesFixes().FixedRightColEn(TPanneauFixe::Centre(ligne2), coord), moyenne);
  EXPECT_EQ(coord, (TListCoord{0, 2}));
  EXPECT_EQ(l.ZonesFixes().FixedRightColEn(TPoint{2, 2}, coord), nullptr);
  EXPECT_EQ(coord, (TListCoord{-1, -1}));
  // Two footer cells asked, one given: no more than bottom rows... and not beyond them.
  droite.SetFooterCellCnt(3);
  p.Image();
  EXPECT_FALSE(droite.Cells[static_cast<std::size_t>(l.RowCount() + 1)].Rect.IsEmpty());
  EXPECT_TRUE(droite.Cells[static_cast<std::size_t>(l.RowCount() + 2)].Rect.IsEmpty());
}

TEST(PanneauZonesFixes, ExportLitLesLignesDuBasEtLesColonnesDeDroite)
{
  TPanneauFixe p;
  TKVCustomSkinListe& l = *p.Liste;
  TColonneZonesFixes* moyenne = p.Moyenne.get();
  l.AjouterColonne(std::move(p.Moyenne));
  l.SetColonneVisible("moyenne", false);
  l.ZonesFixes().AjouterFixedRightCol(moyenne);
  l.ZonesFixes().SetNombreFixedBottomRows(1);
  l.ZonesFixes().SetColonnesTitreFixedBottomRows(1);
  std::vector<std::string> lignes;
  std::int32_t colonnes = 0;
  p.G().ConstruireLignesTexte(lignes, '\t', nullptr, {}, colonnes, nullptr);
  ASSERT_FALSE(lignes.empty());
  // The bottom row after the grid's lines: the title, then cells b to e.
  EXPECT_EQ(lignes.back(), "Total\tb0\tc0\td0\te0");
  // The right column appended to the lines beside it.
  EXPECT_NE(lignes[0].find("\tMoy."), std::string::npos) << lignes[0];
  EXPECT_NE(lignes[1].find("\tm1"), std::string::npos) << lignes[1];
}
}  // namespace
