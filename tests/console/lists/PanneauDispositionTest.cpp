// The panel's layout read back from its children's places and its pixels: where the
// vertical bar goes (right edge, or right after the last column), the free zone (its
// height, a line centred, wrapped lines left-aligned), the spreading of the width over
// the columns with their limits and the truncation leftovers, the width that fills the
// panel, the frame and the corner where the bars meet.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "console/lists/KVSkinListe.h"
#include "console/lists/grid/KVAscenseursListe.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/CouleursQt.h"

namespace
{
// A panel of ANombre columns of ALargeur and 30 data lines, shown in a window.
struct TPanneauDispose
{
  QWidget Fenetre;
  TKVCustomSkinListe* Liste;
  std::vector<TInfoColonne*> Colonnes;

  TPanneauDispose(std::int32_t ANombre, std::int32_t ALargeur, std::int32_t W = 400, std::int32_t H = 300)
  {
    Liste = new TKVCustomSkinListe(&Fenetre);
    TKovalinListe& g = Liste->Grille();
    for (std::int32_t i = 0; i < ANombre; ++i)
    {
      auto c = TInfoColonne::CreateNom("c" + std::to_string(i), ALargeur, "");
      Colonnes.push_back(c.get());
      Liste->AjouterColonne(std::move(c));
    }
    g.SetFixedCols(0);
    g.SetRowCount(31);
    g.ReinitialiserPosition();
    Fenetre.resize(W, H);
    Liste->setGeometry(0, 0, W, H);
    Fenetre.show();
    QApplication::processEvents();
    Liste->Disposer();
  }
  TKovalinListe& G() { return Liste->Grille(); }
  QRect Grille() { return G().geometry(); }
  QRect BarreV() { return Liste->AscenseurV()->geometry(); }
  QRect BarreH() { return Liste->AscenseurH()->geometry(); }
  QImage Image()
  {
    Liste->repaint();
    return Liste->grab().toImage();
  }
  static QColor Pixel(const QImage& AImage, std::int32_t X, std::int32_t Y)
  {
    const qreal r = AImage.devicePixelRatio();
    return AImage.pixelColor(int(X * r), int(Y * r));
  }
  // The x of the first and last columns of pixels darker than mid-grey in a band.
  static std::pair<std::int32_t, std::int32_t> EtendueTexte(const QImage& AImage, std::int32_t Y0, std::int32_t Y1,
                                                             std::int32_t X1)
  {
    std::int32_t premier = -1, dernier = -1;
    for (std::int32_t x = 0; x < X1; ++x)
      for (std::int32_t y = Y0; y < Y1; ++y)
        if (Pixel(AImage, x, y).lightness() < 110)
        {
          if (premier < 0) premier = x;
          dernier = x;
          break;
        }
    return {premier, dernier};
  }
};

TEST(PanneauDisposition, BarreVerticaleAuBordOuApresLaDerniereColonne)
{
  struct TCas
  {
    const char* Nom;
    std::int32_t Largeur;     // of each of the 4 columns
    std::int32_t Droite;      // width of a fixed right column (0: none)
    std::int32_t Bas;         // fixed bottom rows
    bool AuBord;
  };
  for (const TCas cas : {TCas{"larges, sans zone fixe", 150, 0, 0, true}, TCas{"étroites", 40, 0, 0, false},
                         TCas{"étroites, colonne de droite", 40, 50, 0, false},
                         TCas{"étroites, lignes du bas", 40, 0, 2, false}})
  {
    TPanneauDispose p(4, cas.Largeur);
    TKVCustomSkinListe& l = *p.Liste;
    std::unique_ptr<TInfoColonne> droite;
    if (cas.Droite > 0)
    {
      droite = TInfoColonne::CreateNom("droite", cas.Droite, "");
      l.ZonesFixes().AjouterFixedRightCol(droite.get()).SetColWidth(cas.Droite);
    }
    l.ZonesFixes().SetNombreFixedBottomRows(cas.Bas);
    l.Disposer();
    ASSERT_TRUE(l.Disposition().AscenseurVerticalVisible()) << cas.Nom;
    EXPECT_EQ(p.BarreV().width(), l.GetVerticalBarThickness()) << cas.Nom;
    EXPECT_EQ(p.Grille().topLeft(), QPoint(1, 1)) << cas.Nom;
    if (cas.AuBord)
      EXPECT_EQ(p.BarreV().x() + p.BarreV().width(), l.width()) << cas.Nom;
    else
    {
      // Right after the last column (its line excepted): then the fixed right columns.
      TKovalinListe& g = p.G();
      EXPECT_EQ(p.Grille().width(), g.ColWidth(0) + g.ColWidth(1) + g.ColWidth(2) + g.ColWidth(3) + 3 * 1) << cas.Nom;
      EXPECT_EQ(p.BarreV().x(), p.Grille().x() + p.Grille().width() + cas.Droite) << cas.Nom;
      EXPECT_LT(p.BarreV().x() + p.BarreV().width(), l.width()) << cas.Nom;
    }
    if (cas.Bas > 0)
    {
      // The horizontal bar right under the bottom rows, which sit under the last row.
      const QRect rg = p.Grille();
      p.Image();
      EXPECT_EQ(p.BarreH().y(), rg.y() + rg.height() + l.ZonesFixes().GetHauteurFixedBottomRows()) << cas.Nom;
      EXPECT_EQ(l.ZonesFixes().ZoneFixe(0).Top, rg.y() + rg.height()) << cas.Nom;
    }
    else
      EXPECT_EQ(p.BarreH().y() + p.BarreH().height(), l.height()) << cas.Nom;
    if (droite) l.ViderColonnes();
  }
}

TEST(PanneauDisposition, ZoneLibre)
{
  TPanneauDispose p(3, 80, 400, 300);
  TKVCustomSkinListe& l = *p.Liste;
  TInfosZoneLibre& zone = l.GetZoneLibre();
  const std::int32_t hauteurSans = p.Grille().height();
  // Empty, or hidden: no zone.
  zone.SetVisible(true);
  l.Disposer();
  EXPECT_EQ(l.Disposition().HauteurZoneLibre(), 0) << "vide";
  zone.SetVisible(false);
  zone.SetCaption("  Trois élèves absents  ");
  EXPECT_EQ(zone.Caption(), "Trois élèves absents") << "sans les blancs autour";
  l.Disposer();
  EXPECT_EQ(l.Disposition().HauteurZoneLibre(), 0) << "cachée";

  // One line: centred, one and a half rows high at least.
  zone.SetVisible(true);
  l.Disposer();
  ASSERT_EQ(l.DefaultRowHeight(), 18);
  EXPECT_EQ(l.Disposition().HauteurZoneLibre(), 27);
  EXPECT_EQ(p.Grille().height(), hauteurSans - 27) << "la grille laisse la place";
  QImage image = p.Image();
  const std::int32_t y0 = p.Grille().y() + p.Grille().height() + 1;
  auto [gauche, droite] = TPanneauDispose::EtendueTexte(image, y0, y0 + l.Disposition().HauteurZoneLibre(), p.Grille().width());
  ASSERT_GE(gauche, 0) << "le texte est peint";
  const std::int32_t milieu = (p.Grille().x() + p.Grille().width()) / 2;
  EXPECT_NEAR((gauche + droite) / 2, milieu, 4) << "centré";

  // Wrapped: left-aligned at the cell margin, taller.
  zone.SetCaption("Les absences de la semaine sont saisies par les professeurs principaux avant vendredi midi, "
                  "puis validées par la vie scolaire.");
  l.Disposer();
  EXPECT_GT(l.Disposition().HauteurZoneLibre(), 27);
  image = p.Image();
  const std::int32_t y1 = p.Grille().y() + p.Grille().height() + 1;
  std::tie(gauche, droite) = TPanneauDispose::EtendueTexte(image, y1, y1 + l.Disposition().HauteurZoneLibre(), p.Grille().width());
  EXPECT_GE(gauche, p.G().MargeCellule()) << "à gauche";
  EXPECT_LE(gauche, p.G().MargeCellule() + 3) << "à gauche";
}

TEST(PanneauDisposition, AjusterLargeursColonnes)
{
  TPanneauDispose p(3, 60, 500, 200);
  TKVCustomSkinListe& l = *p.Liste;
  TKovalinListe& g = p.G();
  // Natural widths given by the list: column 0 narrow, with a minimum of 10 characters.
  std::vector<std::int32_t> naturelles{10, 400, 400};
  g.SetOnCalcColWidth([&](TObject*, std::int32_t ACol, std::int32_t& AWidth, bool&) {
    AWidth = naturelles[static_cast<std::size_t>(ACol)];
  });
  p.Colonnes[0]->NombreMinChar = 10;
  l.Disposition().AjusterLargeursColonnes();
  const std::int32_t a = l.width() - l.Disposition().GetLargeurHorsColonnes();
  const std::int32_t mini = g.LimiterLargeurColonne(0, 0);
  EXPECT_EQ(g.ColWidth(0) + g.ColWidth(1) + g.ColWidth(2), a) << "la largeur est toute répartie";
  EXPECT_EQ(g.ColWidth(1), (a - mini) / 2) << "les autres se partagent le reste";
  EXPECT_EQ(g.ColWidth(2), (a - mini) / 2);
  EXPECT_EQ(g.ColWidth(0), a - 2 * ((a - mini) / 2)) << "son minimum, plus le pixel perdu à la troncature";

  // Equal weights, a width that does not divide: the leftover goes to the first column;
  // a first column at its maximum passes it on to the next.
  p.Colonnes[0]->NombreMinChar = 3;
  naturelles = {200, 200, 200};
  l.Disposition().ViderLargeursNaturelles();
  l.Disposition().AjusterLargeursColonnes();
  const std::int32_t part = a / 3;
  EXPECT_EQ(g.ColWidth(1), part);
  EXPECT_EQ(g.ColWidth(2), part);
  EXPECT_EQ(g.ColWidth(0), a - 2 * part);
  p.Colonnes[0]->NombreMaxChar = 4;
  l.Disposition().AjusterLargeursColonnes();
  const std::int32_t maxi = g.LimiterLargeurColonne(0, 100000);
  EXPECT_EQ(g.ColWidth(0), maxi);
  EXPECT_EQ(g.ColWidth(2), part);
  EXPECT_EQ(g.ColWidth(1), a - maxi - part) << "le reste à la colonne suivante";
}

TEST(PanneauDisposition, LargeurPourRemplir)
{
  TPanneauDispose p(3, 60, 400, 200);
  TKVCustomSkinListe& l = *p.Liste;
  EXPECT_EQ(l.Disposition().GetLargeurPourRemplirParNom("inconnue"), 0);
  const std::int32_t w = l.Disposition().GetLargeurPourRemplirParNom("c1");
  EXPECT_EQ(w, l.width() + l.GetLargeurColonne("c1") - l.Disposition().GetLargeurTotale());
  l.SetLargeurColonne("c1", w);
  EXPECT_EQ(l.Disposition().GetLargeurTotale(), l.width()) << "les colonnes remplissent le panneau";
}

TEST(PanneauDisposition, CadreEtCoinDesBarres)
{
  // Fixed right column and bottom rows: the horizontal bar stops under the grid, the
  // vertical bar is shorter than the horizontal bar's top.
  TPanneauDispose p(4, 50, 400, 300);
  TKVCustomSkinListe& l = *p.Liste;
  auto droite = TInfoColonne::CreateNom("droite", 40, "");
  l.ZonesFixes().AjouterFixedRightCol(droite.get()).SetColWidth(40);
  l.ZonesFixes().SetNombreFixedBottomRows(2);
  l.Disposer();
  ASSERT_TRUE(l.Disposition().AscenseurVerticalVisible());
  ASSERT_TRUE(l.Disposition().AscenseurHorizontalVisible());
  const QImage image = p.Image();
  const QColor trait = EnQColor(p.G().CouleurLignes());
  const QRect v = p.BarreV(), h = p.BarreH();
  // The frame: the left column and the top row of pixels.
  EXPECT_EQ(TPanneauDispose::Pixel(image, 0, p.Grille().y() + 10), trait);
  EXPECT_EQ(TPanneauDispose::Pixel(image, p.Grille().x() + 10, 0), trait);
  // Beside the horizontal bar, under the right column: filled with the bar's colour,
  // outlined in the line colour.
  ASSERT_LT(h.x() + h.width(), v.x());
  const std::int32_t ym = h.y() + h.height() / 2;
  EXPECT_EQ(TPanneauDispose::Pixel(image, (h.x() + h.width() + v.x()) / 2, ym), EnQColor(l.AscenseurH()->Color()));
  EXPECT_EQ(TPanneauDispose::Pixel(image, (h.x() + h.width() + v.x()) / 2, h.y()), trait);
  // Under the vertical bar down to the horizontal bar's top: the vertical bar's colour.
  ASSERT_LT(v.y() + v.height() + 1, h.y());
  EXPECT_EQ(TPanneauDispose::Pixel(image, v.x() + v.width() / 2, (v.y() + v.height() + h.y()) / 2),
            EnQColor(l.AscenseurV()->Color()));
  EXPECT_EQ(TPanneauDispose::Pixel(image, v.x(), (v.y() + v.height() + h.y()) / 2), trait);
  l.ViderColonnes();
}
}  // namespace
