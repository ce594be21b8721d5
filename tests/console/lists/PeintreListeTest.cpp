// The grid's painter read back in pixels on a list of 30 lines whose colour columns paint
// each line in a colour of its own: a table of situations (selected line, lines and
// title, hidden column, scrolled page, input frame, sizing feedback, disabled veil), each
// with its probes; then the copy without a cycle and the feedback that lasts one copy.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/lists/KVSkinListe.h"
#include "platform/gui/CouleursQt.h"
#include "tests/console/lists/ListesExemples.h"

namespace peintre_liste
{
using exemples::TColonneExemple;

QColor Q(TColor C) { return EnQColor(C); }

// The colour of line ANumero in colour column AColonne (0 or 1): distinct for every pair.
TColor CouleurLigne(std::int32_t AColonne, std::uint32_t ANumero)
{
  const auto n = static_cast<std::int32_t>(ANumero);
  return RGB(40 + 6 * n, AColonne == 0 ? 200 : 90, 30 + 100 * AColonne);
}

// A column that paints its cells itself, in the colour of their line.
class TColonneCouleur : public TInfoColonne
{
public:
  TColonneCouleur(const std::string& ANom, std::int32_t AIndex, TKovalinListe*& AGrille)
      : TInfoColonne(ANom, ANom, ANom, 50, "", false, nullptr), FIndex(AIndex), FGrille(AGrille)
  {
  }
  void DessinerCellule(std::int32_t, std::int32_t ARow, const TRect& ARect, TListORBDrawState) override
  {
    TCanvas& canvas = FGrille->GetCanvasCourant();
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = CouleurLigne(FIndex, FGrille->LigneEnNumero(ARow));
    canvas.FillRect(ARect);
  }

private:
  std::int32_t FIndex;
  TKovalinListe*& FGrille;
};

// Fixed level column 0, "texte" (plain cells), colour columns "a" and "b", a title row,
// 30 lines; the window shows about 10.
struct TListeCouleurs
{
  QWidget Fenetre;
  TKVCustomSkinListe* Liste;
  TKovalinListe* Grille = nullptr;
  exemples::TTableExemple Table;
  std::vector<std::uint32_t> Numeros;

  TListeCouleurs()
  {
    Liste = new TKVCustomSkinListe(&Fenetre);
    Grille = &Liste->Grille();
    TKovalinListe& g = *Grille;
    g.SetCouleurLignes(RGB(0xC5, 0xC5, 0xC5));
    g.AjouterColonne(std::make_unique<TColonneExemple>("niveau", "", 16, nullptr));
    g.AjouterColonne(std::make_unique<TColonneExemple>("texte", "Texte", 60, [](std::uint32_t, TypeInfosCell& C) {
      C = TypeInfosCell::CreateStd("x", taLeftJustify, "");
      return true;
    }));
    g.AjouterColonne(std::make_unique<TColonneCouleur>("a", 0, Grille));
    g.AjouterColonne(std::make_unique<TColonneCouleur>("b", 1, Grille));
    g.SetFixedRows(1);
    g.SetFixedCols(1);
    g.SetDefaultRowHeight(g.ExtentZero().cy + 2 * g.Echelle(3));
    Numeros = Table.Remplir(30);
    g.LierInterfaceur(Table.Interfaceur());
    g.SetRowCount(30 + g.FixedRows());
    g.ReinitialiserPosition();
    std::int32_t largeur = 140;
    for (std::int32_t c = 0; c < g.ColCount(); ++c) largeur += g.ColWidth(c) + 1;
    Fenetre.resize(largeur, 11 * (g.DefaultRowHeight() + 1) + 20);
    Liste->setGeometry(0, 0, Fenetre.width(), Fenetre.height());
    Fenetre.show();
    QApplication::processEvents();
  }
  ~TListeCouleurs() { Grille->DelierInterfaceur(); }
  TListeCouleurs(const TListeCouleurs&) = delete;
  TListeCouleurs& operator=(const TListeCouleurs&) = delete;

  QImage Image() { return Grille->grab().toImage(); }
  // The row of line rank ARang (from 1).
  std::int32_t Rangee(std::int32_t ARang) const { return ARang + Grille->FixedRows() - 1; }
  // The displayed column of a named column.
  std::int32_t Colonne(const std::string& ANom) const { return Grille->PositionAffichage(Grille->NumeroColonne(ANom)) - 1; }
  // A point inside a cell, near its right edge, away from texts.
  TPoint DansCellule(std::int32_t ACol, std::int32_t ARow) const
  {
    const TRect c = Grille->CellRect(ACol, ARow, true);
    return TPoint{c.Right - 3, (c.Top + c.Bottom) / 2};
  }
  static std::int32_t Compter(const QImage& AImage, const QColor& ACouleur)
  {
    std::int32_t n = 0;
    for (int y = 0; y < AImage.height(); ++y)
      for (int x = 0; x < AImage.width(); ++x)
        if (AImage.pixelColor(x, y) == ACouleur) ++n;
    return n;
  }
};

bool Proche(const QColor& A, const QColor& B, int ATolerance)
{
  return std::abs(A.red() - B.red()) <= ATolerance && std::abs(A.green() - B.green()) <= ATolerance &&
         std::abs(A.blue() - B.blue()) <= ATolerance;
}

// One probe: a point of the picture and the colour it must have (AEcart: tolerance).
struct TSonde
{
  const char* Quoi;
  std::function<TPoint(TListeCouleurs&)> Ou;
  std::function<QColor(TListeCouleurs&)> Attendu;
  int Ecart = 0;
};
// A colour that must not show anywhere.
struct TAbsente
{
  const char* Quoi;
  std::function<QColor(TListeCouleurs&)> Couleur;
};
struct TSituation
{
  const char* Nom;
  std::function<void(TListeCouleurs&)> Preparer;
  std::vector<TSonde> Sondes;
  std::vector<TAbsente> Absentes = {};
};

QColor Ligne(TListeCouleurs& L, std::int32_t AColonne, std::int32_t ARang)
{
  return Q(CouleurLigne(AColonne, L.Numeros[static_cast<std::size_t>(ARang - 1)]));
}

TEST(PeintreListe, SituationsEnPixels)
{
  const std::vector<TSituation> situations = {
      {"ligne choisie",
       [](TListeCouleurs& L) { L.Grille->DefinirSelection({2}); },
       {{"fond de la ligne choisie", [](TListeCouleurs& L) { return L.DansCellule(1, L.Rangee(2)); },
         [](TListeCouleurs& L) { return Q(L.Grille->GetCouleurSelection()); }},
        {"la ligne voisine garde son fond", [](TListeCouleurs& L) { return L.DansCellule(1, L.Rangee(3)); },
         [](TListeCouleurs& L) { return Q(L.Grille->CouleurFondCellule(TListORBDrawState{})); }},
        {"une colonne qui se peint elle-même garde sa couleur",
         [](TListeCouleurs& L) { return L.DansCellule(L.Colonne("a"), L.Rangee(2)); },
         [](TListeCouleurs& L) { return Ligne(L, 0, 2); }}}},
      {"lignes, titre et fond",
       [](TListeCouleurs&) {},
       {{"fond du titre", [](TListeCouleurs& L) { return L.DansCellule(1, 0); },
         [](TListeCouleurs& L) { return Q(L.Grille->CouleurFondTitre()); }},
        {"barre sous le titre",
         [](TListeCouleurs& L) {
           const TRect t = L.Grille->CellRect(1, 0, true);
           return TPoint{t.Left + 5, t.Bottom};
         },
         [](TListeCouleurs& L) { return Q(L.Grille->CouleurMarqueTitre()); }},
        {"ligne verticale entre deux colonnes",
         [](TListeCouleurs& L) {
           const TRect c = L.Grille->CellRect(1, L.Rangee(1), true);
           return TPoint{c.Right, c.Top + 3};
         },
         [](TListeCouleurs& L) { return Q(L.Grille->CouleurLignes()); }},
        {"ligne horizontale sous une ligne",
         [](TListeCouleurs& L) {
           const TRect c = L.Grille->CellRect(1, L.Rangee(1), true);
           return TPoint{c.Left + 5, c.Bottom};
         },
         [](TListeCouleurs& L) { return Q(L.Grille->CouleurLignes()); }}}},
      {"colonne cachée",
       [](TListeCouleurs& L) { L.Grille->AfficherColonne("a", false); },
       {{"la colonne suivante prend sa place", [](TListeCouleurs& L) { return L.DansCellule(2, L.Rangee(1)); },
         [](TListeCouleurs& L) { return Ligne(L, 1, 1); }}},
       {{"rien de la colonne cachée", [](TListeCouleurs& L) { return Ligne(L, 0, 1); }}}},
      {"page défilée",
       [](TListeCouleurs& L) { L.Grille->SetTopRow(L.Rangee(15)); },
       {{"la première ligne montrée est la 15e",
         [](TListeCouleurs& L) { return L.DansCellule(L.Colonne("a"), L.Rangee(15)); },
         [](TListeCouleurs& L) { return Ligne(L, 0, 15); }},
        {"juste sous le titre",
         [](TListeCouleurs& L) {
           const TRect t = L.Grille->CellRect(L.Colonne("a"), 0, true);
           return TPoint{t.Left + 5, t.Bottom + 4};
         },
         [](TListeCouleurs& L) { return Ligne(L, 0, 15); }}},
       {{"plus la 1re ligne", [](TListeCouleurs& L) { return Ligne(L, 0, 1); }},
        {"ni la 14e", [](TListeCouleurs& L) { return Ligne(L, 0, 14); }}}},
      {"cadre de saisie",
       [](TListeCouleurs& L) {
         L.Grille->DefinirSelection({3});
         L.Grille->DebuterSaisieCellule(TListCoord{1, L.Rangee(3)});
         L.Grille->Invalider();
       },
       {{"le cadre autour de la cellule",
         [](TListeCouleurs& L) {
           const TRect c = L.Grille->CellRect(1, L.Rangee(3), true);
           return TPoint{(c.Left + c.Right) / 2, c.Bottom + 1};
         },
         [](TListeCouleurs& L) { return Q(L.Grille->CouleurCadreSaisie()); }},
        {"la cellule saisie n'est pas teintée", [](TListeCouleurs& L) { return L.DansCellule(1, L.Rangee(3)); },
         [](TListeCouleurs& L) { return Q(L.Grille->CouleurFondCellule(TListORBDrawState{})); }}}},
      {"retour de taille de ligne",
       [](TListeCouleurs& L) { L.Grille->MontrerTailleLigne(L.Grille->CellRect(1, L.Rangee(4), true).Top + 2); },
       {{"le trait de la bordure tirée",
         [](TListeCouleurs& L) { return TPoint{L.Grille->width() / 2, L.Grille->CellRect(1, L.Rangee(4), true).Top + 2}; },
         [](TListeCouleurs& L) { return Q(L.Grille->CouleurCadreSaisie()); }}}},
      {"liste inactive",
       [](TListeCouleurs& L) { L.Grille->setEnabled(false); },
       {{"le voile gris sur les cellules", [](TListeCouleurs& L) { return L.DansCellule(1, L.Rangee(1)); },
         [](TListeCouleurs& L) {
           const QColor f = Q(L.Grille->CouleurFondCellule(TListORBDrawState{}));
           auto m = [](int F) { return F + (0xC0 - F) * 80 / 255; };
           return QColor(m(f.red()), m(f.green()), m(f.blue()));
         },
         2}}},
  };
  for (const TSituation& s : situations)
  {
    SCOPED_TRACE(s.Nom);
    TListeCouleurs l;
    s.Preparer(l);
    const QImage image = l.Image();
    for (const TSonde& sonde : s.Sondes)
    {
      const TPoint p = sonde.Ou(l);
      const QColor vu = exemples::PixelLogique(image, p.X, p.Y), attendu = sonde.Attendu(l);
      EXPECT_TRUE(Proche(vu, attendu, sonde.Ecart))
          << sonde.Quoi << " : " << vu.name().toStdString() << " au lieu de " << attendu.name().toStdString();
    }
    for (const TAbsente& a : s.Absentes) EXPECT_EQ(TListeCouleurs::Compter(image, a.Couleur(l)), 0) << a.Quoi;
  }
}

TEST(PeintreListe, CopieSansCycleEtRetourDUneSeuleCopie)
{
  TListeCouleurs l;
  TKovalinListe& g = *l.Grille;
  l.Image();
  const std::int32_t cycles = g.NombreCyclesPeinture(), copies = g.NombrePresentations();
  // Feedback over an unchanged picture: copied again, not painted again.
  const std::int32_t y = g.CellRect(1, l.Rangee(4), true).Top + 2;
  g.MontrerTailleLigne(y);
  const QImage avec = l.Image();
  EXPECT_EQ(g.NombreCyclesPeinture(), cycles);
  EXPECT_GT(g.NombrePresentations(), copies);
  EXPECT_EQ(exemples::PixelLogique(avec, g.width() / 2, y), Q(g.CouleurCadreSaisie()));
  // The next copy is without it; a column being sized shows its tint and arrows once.
  EXPECT_NE(exemples::PixelLogique(l.Image(), g.width() / 2, y), Q(g.CouleurCadreSaisie()));
  const TRect a = g.CellRect(l.Colonne("a"), l.Rangee(2), true);
  const QColor cellule = Ligne(l, 0, 2);
  g.MontrerTailleColonne(l.Colonne("a"), a.Right - 5);
  EXPECT_FALSE(Proche(exemples::PixelLogique(l.Image(), a.Left + 5, a.Top + 3), cellule, 2)) << "la teinte de la largeur à venir";
  EXPECT_EQ(exemples::PixelLogique(l.Image(), a.Left + 5, a.Top + 3), cellule);
  EXPECT_EQ(g.NombreCyclesPeinture(), cycles);
  // Invalider asks for one cycle at the next copy.
  g.Invalider();
  l.Image();
  EXPECT_EQ(g.NombreCyclesPeinture(), cycles + 1);
}

// The input frame goes around the input rectangle the container gives: asked with the
// edited cell, it may move the frame away from the cell's own edges.
TEST(PeintreListe, CadreDeSaisieSurLeRectangleDuConteneur)
{
  TListeCouleurs l;
  TKovalinListe& g = *l.Grille;
  const std::int32_t col = l.Colonne("texte"), row = l.Rangee(3);
  const TRect cellule = g.CellRect(col, row, true);
  std::vector<TListCoord> demandes;
  const std::int32_t decalage = g.Echelle(40);
  l.Liste->SetOnEditCustomRect([&](TKVCustomSkinListe* ASender, std::int32_t ACol, std::int32_t ARow, TRect& ARect) {
    EXPECT_EQ(ASender, l.Liste);
    demandes.push_back(TListCoord{ACol, ARow});
    ARect.Right += decalage;
  });
  g.DebuterSaisieCellule(TListCoord{col, row});
  ASSERT_EQ(demandes.size(), 1u);
  EXPECT_EQ(demandes[0], (TListCoord{col, row}));
  EXPECT_EQ(g.RectSaisie().Right, cellule.Right + decalage);
  const QImage image = l.Image();
  const QColor cadre = Q(g.CouleurCadreSaisie());
  const std::int32_t milieu = (cellule.Top + cellule.Bottom) / 2;
  // The frame's right side is past the cell's, by as much as the container moved it.
  EXPECT_EQ(exemples::PixelLogique(image, cellule.Right + decalage + 1, milieu), cadre);
  EXPECT_NE(exemples::PixelLogique(image, cellule.Right + 1, milieu), cadre);
  EXPECT_EQ(exemples::PixelLogique(image, cellule.Left - 1, milieu), cadre);
  g.TerminerSaisieCellule();
}
}  // namespace peintre_liste
