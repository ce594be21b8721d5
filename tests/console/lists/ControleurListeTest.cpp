// The grid's mouse-and-key controller as a user drives it: clicks with and without
// modifiers, keys, hover and leaving, a row drag; each case checks the selection, the
// current cell, the hover and the drag state the grid then shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/lists/KVSkinListe.h"
#include "tests/console/lists/ListesExemples.h"

namespace
{

// Makes its text from the row number it is asked for ("ligne 3") and does not read the table, so
// the gestures can be tested whatever the sample rows contain.
class TColonneControleur : public TInfoColonne
{
public:
  explicit TColonneControleur(const std::string& ANom) : TInfoColonne(ANom, ANom, ANom, 60, "", false, nullptr) {}
  bool GetInfosCell(std::uint32_t ANumero, TListORBDrawState, TypeInfosCell& ACell) override
  {
    ACell = TypeInfosCell::CreateStd("ligne " + std::to_string(ANumero), taLeftJustify, "");
    return true;
  }
};

// Four columns of 60 pixels (column 0 fixed), a title row and 8 lines, all visible.
struct TListeControleur
{
  QWidget Fenetre;
  // Owned by Fenetre through Qt's parent link, so it is not deleted here.
  TKVCustomSkinListe* Liste;
  exemples::TTableExemple Table;
  explicit TListeControleur(TORBOptions AOptions)
  {
    Liste = new TKVCustomSkinListe(&Fenetre);
    TKovalinListe& g = G();
    for (const char* n : {"f", "a", "b", "c"}) g.AjouterColonne(std::make_unique<TColonneControleur>(n));
    g.SetFixedRows(1);
    g.SetFixedCols(1);
    Table.Remplir(8);
    g.LierInterfaceur(Table.Interfaceur());
    // The eight lines plus the title row. With a single title row, the line of rank 3 is also grid
    // row 3, which is why ranks and grid rows agree in the cases.
    g.SetRowCount(9);
    g.SetDefaultRowHeight(20);
    g.SetORBOptions(AOptions);
    g.ReinitialiserPosition();
    // Leaves room for all columns, one more pixel for each, a margin and the scroll bar: four
    // columns of 60 need 4 * 61 + 40 = 284 plus the bar. Nothing has to scroll, so the centre of
    // any cell can be clicked.
    std::int32_t largeur = 40 + Liste->GetVerticalBarThickness();
    for (std::int32_t c = 0; c < g.ColCount(); ++c) largeur += g.ColWidth(c) + 1;
    Fenetre.resize(largeur + 100, 9 * (g.RowHeight(1) + 1) + 120 + Liste->GetHorizontalBarThickness());
    Liste->setGeometry(0, 0, largeur, 9 * (g.RowHeight(1) + 1) + 20 + Liste->GetHorizontalBarThickness());
    Fenetre.show();
    // Handles the pending show and resize events, then grab forces a first painting, so the cell
    // rectangles are settled before the first gesture.
    QApplication::processEvents();
    g.grab();
  }
  // Table is destroyed before Fenetre, which deletes the list, so the grid has to let go of the
  // data source first.
  ~TListeControleur() { G().DelierInterfaceur(); }
  TKovalinListe& G() { return Liste->Grille(); }
  // The point is in the grid's own coordinates, so the events built from it must be sent to the
  // grid and not to the list or the window.
  QPoint Centre(std::int32_t ACol, std::int32_t ARow)
  {
    const TRect r = G().CellRect(ACol, ARow, true);
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
};

enum class TGeste : std::uint8_t { Clic, Bouge, Touche, Tire, Quitte };
// One user action. The helpers below fill what their gesture needs and leave the rest at its
// default; Tire(2, 3, 6) presses on column 2, row 3, and ends over row 6 with the button still
// down.
struct TEtape
{
  TGeste Geste;
  std::int32_t Col = 0, Ligne = 0;  // the cell (Tire: where the press starts)
  Qt::KeyboardModifiers Mods = Qt::NoModifier;
  Qt::Key Touche = Qt::Key_unknown;
  std::int32_t VersLigne = 0;  // Tire: the row the button is held over at the end
};
TEtape Clic(std::int32_t C, std::int32_t L, Qt::KeyboardModifiers M = Qt::NoModifier) { return {TGeste::Clic, C, L, M}; }
TEtape Bouge(std::int32_t C, std::int32_t L, Qt::KeyboardModifiers M = Qt::NoModifier) { return {TGeste::Bouge, C, L, M}; }
TEtape Touche(Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier) { return {TGeste::Touche, 0, 0, M, K}; }
TEtape Tire(std::int32_t C, std::int32_t De, std::int32_t Vers) { return {TGeste::Tire, C, De, Qt::NoModifier, Qt::Key_unknown, Vers}; }
TEtape Quitte() { return {TGeste::Quitte}; }

// The options and steps of one case, then the state expected after the last step. Intermediate
// states are not checked.
struct TCas
{
  const char* Nom;
  TORBOptions Options;
  std::vector<TEtape> Etapes;
  std::set<std::uint32_t> Lignes;   // ranks from 1
  std::int32_t LigneCourante;       // grid row
  TListCoord Survolee;              // {-1, -1}: no hovered cell
  bool Teinte;                      // the hover tint shows
  bool EnGlisser;                   // a row drag runs (the button still held)
};

const TListCoord cAucune{-1, -1};

// In the Ctrl case the selection goes {2}, {2, 4}, {2, 4, 6}, then {4, 6}, yet the current row is
// 2, since it follows the last click even when that click deselects. A click alone leaves no
// hovered cell; the hover cases need a Bouge. The last two cases make the same pull, and the
// option alone decides whether a drag starts.
const std::vector<TCas> cCas = {
    {"un clic choisit la ligne", {AvecMultiSelec}, {Clic(2, 3)}, {3}, 3, cAucune, false, false},
    {"Shift étend depuis l'ancre", {AvecMultiSelec}, {Clic(2, 2), Clic(2, 5, Qt::ShiftModifier)}, {2, 3, 4, 5}, 5,
     cAucune, false, false},
    {"Shift sans multi-sélection ne garde qu'une ligne", {}, {Clic(2, 2), Clic(2, 5, Qt::ShiftModifier)}, {5}, 5,
     cAucune, false, false},
    {"Ctrl ajoute puis retire", {AvecMultiSelec},
     {Clic(2, 2), Clic(2, 4, Qt::ControlModifier), Clic(2, 6, Qt::ControlModifier), Clic(2, 2, Qt::ControlModifier)},
     {4, 6}, 2, cAucune, false, false},
    {"Bas puis Haut déplacent la ligne", {AvecMultiSelec},
     {Clic(2, 2), Touche(Qt::Key_Down), Touche(Qt::Key_Down), Touche(Qt::Key_Up)}, {3}, 3, cAucune, false, false},
    {"Shift+Bas étend au clavier", {AvecMultiSelec},
     {Clic(2, 2), Touche(Qt::Key_Down, Qt::ShiftModifier), Touche(Qt::Key_Down, Qt::ShiftModifier)}, {2, 3, 4}, 4,
     cAucune, false, false},
    {"Ctrl+Fin va à la dernière ligne", {AvecMultiSelec}, {Clic(2, 2), Touche(Qt::Key_End, Qt::ControlModifier)}, {8},
     8, cAucune, false, false},
    {"le survol teinte la cellule sous le pointeur", {AvecMultiSelec}, {Clic(2, 2), Bouge(3, 6)}, {2}, 2, {3, 6},
     true, false},
    {"quitter la liste efface le survol", {AvecMultiSelec}, {Bouge(3, 6), Quitte()}, {}, 1, cAucune, false, false},
    {"une touche qui déplace la sélection repeint sans le survol", {AvecMultiSelec},
     {Clic(2, 2), Bouge(3, 6), Touche(Qt::Key_Down)}, {3}, 3, cAucune, false, false},
    {"tirer une ligne supprimable démarre un glisser", {AvecSuppression}, {Tire(2, 3, 6)}, {3}, 3, cAucune, false,
     true},
    {"tirer sans suppression ni déplacement n'en démarre pas", {AvecMultiSelec}, {Tire(2, 3, 6)}, {3}, 3, cAucune,
     false, false},
};

void Jouer(TListeControleur& L, const TEtape& E)
{
  TKovalinListe& g = L.G();
  switch (E.Geste)
  {
    case TGeste::Clic: QTest::mouseClick(&g, Qt::LeftButton, E.Mods, L.Centre(E.Col, E.Ligne)); break;
    case TGeste::Bouge: QTest::mouseMove(&g, L.Centre(E.Col, E.Ligne)); break;
    case TGeste::Touche: QTest::keyClick(&g, E.Touche, E.Mods); break;
    case TGeste::Tire:
    {
      const QPoint de = L.Centre(E.Col, E.Ligne), vers = L.Centre(E.Col, E.VersLigne);
      // The button is not released here, so that the running drag can be examined; the test
      // releases it afterwards.
      QTest::mousePress(&g, Qt::LeftButton, Qt::NoModifier, de);
      // A move with the button held (QTest's own move carries no button).
      for (int i = 1; i <= 4; ++i)
      {
        // Four steps along the line between the two cells; at i = 4 the point is exactly vers.
        const QPoint p = de + (vers - de) * i / 4;
        // A move is caused by no button, hence NoButton, while the held left button goes in the
        // set of pressed ones. Without it the grid would see a plain hover.
        QMouseEvent e(QEvent::MouseMove, p, g.mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&g, &e);
      }
      break;
    }
    case TGeste::Quitte:
    {
      // Sent by hand because the real pointer does not move in the test.
      QEvent quitter(QEvent::Leave);
      QApplication::sendEvent(&g, &quitter);
      break;
    }
  }
  // Lets queued work finish, so the next step and the checks see the settled state.
  QApplication::processEvents();
}

TEST(ControleurListe, GestesDeLUtilisateur)
{
  for (const TCas& c : cCas)
  {
    SCOPED_TRACE(c.Nom);
    // A new list for each case, so selection, anchor and hover start afresh.
    TListeControleur l(c.Options);
    TKovalinListe& g = l.G();
    g.setFocus();
    for (const TEtape& e : c.Etapes) Jouer(l, e);
    EXPECT_EQ(g.LignesSelectionnees(), c.Lignes);
    EXPECT_EQ(g.CelluleCourante().Y, c.LigneCourante);
    EXPECT_EQ(g.CelluleSurvolee(), c.Survolee);
    // DrapeauxSurvol is a set of bits, so the tint bit is isolated before it is compared with the
    // expected flag.
    EXPECT_EQ((g.DrapeauxSurvol() & TKovalinListe::cSurvolTeinte) != 0, c.Teinte);
    EXPECT_EQ(g.EnGlisser(), c.EnGlisser);
    EXPECT_EQ(g.ObjetGlisser() != nullptr, c.EnGlisser);
    // Applies to the pull cases, whose button is still down. The last step's VersLigne gives the
    // row to release on, and column 2 is the one these cases use.
    if (g.EnGlisser())
    {
      // The release ends the drag whatever happened; the state goes with it.
      QTest::mouseRelease(&g, Qt::LeftButton, Qt::NoModifier, l.Centre(2, c.Etapes.back().VersLigne));
      EXPECT_FALSE(g.EnGlisser());
      EXPECT_EQ(g.ObjetGlisser(), nullptr);
      EXPECT_EQ(g.EtatGeste(), 0);
    }
  }
}

}  // namespace
