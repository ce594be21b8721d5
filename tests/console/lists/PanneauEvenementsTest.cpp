// What a screen hears from its list: each grid notification reaches the panel's event
// once; requests granted without a handler, creation refused while the search shows;
// OnSelectKind switching cell and row selection per column; files dragged over the rows
// (a real temporary file); double clicks and cursors over the fixed areas.
#include <gtest/gtest.h>

#include <QDir>
#include <QDragMoveEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "console/html/KVDrawHTML.h"
#include "console/lists/grid/KVDragControlKovalin.h"
#include "console/lists/grid/KVLibellesCurseursTri.h"
#include "console/ui/controls/KVLabel.h"
#include "tests/console/AttenteQt.h"
#include "tests/console/lists/PanneauEssai.h"

namespace
{
using panneau_essai::TLigneEssai;
using panneau_essai::TPanneauEssai;
using TJournal = std::vector<std::string>;

// A screen that writes down every event it is told.
struct TEcranEnregistreur
{
  // Entries stay in call order, duplicates included, so comparing the whole journal also catches
  // an event raised twice or in the wrong place.
  TJournal Journal;
  // The handlers keep this object's address, so they write to the recorder they were installed by.
  // Installing it on a panel that is already built keeps the construction events out of the
  // journal.
  explicit TEcranEnregistreur(TKVCustomSkinListe& L)
  {
    // The handlers below capture note by value because this local ends with the constructor, while
    // the lambdas live on inside the panel.
    auto note = [this](std::string ATexte) { Journal.push_back(std::move(ATexte)); };
    L.SetOnColumnMoved([note](TObject*, std::int32_t A, std::int32_t B) { note("OnColumnMoved " + std::to_string(A) + " " + std::to_string(B)); });
    L.SetOnColWidthsChanged([note](TObject*) { note("OnColWidthsChanged"); });
    L.SetOnPreTopLeftChanged([note](TObject*, TListCoord, TListCoord) { note("OnPreTopLeftChanged"); });
    L.SetOnTopLeftChanged([note](TObject*) { note("OnTopLeftChanged"); });
    L.SetOnSizeChanged([note](TObject*) { note("OnSizeChanged"); });
    L.SetOnRowCountChanged([note](TObject*) { note("OnRowCountChanged"); });
    L.SetOnRowHeightsChanged([note](TObject*) { note("OnRowHeightsChanged"); });
    L.SetOnRowMoved([note](TObject*, std::int32_t A, std::int32_t B) { note("OnRowMoved " + std::to_string(A) + " " + std::to_string(B)); });
    L.SetSurSelection([note](TObject*) { note("SurSelection"); });
    L.SetSurAfficherInfos([note](TObject*) { note("SurAfficherInfos"); });
    L.SetSurModification([note](TObject*) { note("SurModification"); });
    L.SetSurSuppression([note](TObject*) { note("SurSuppression"); });
    // The four request handlers also give the screen's answer. Three grant and the move request
    // refuses, so a caller can check that both true and false travel back through the panel to the
    // grid.
    L.SetSurRequeteSuppression([note](TObject*, TListCoord) { note("SurRequeteSuppression"); return true; });
    L.SetSurRequeteModification([note](TObject*, TListCoord) { note("SurRequeteModification"); return true; });
    L.SetSurRequeteDeplacement([note](TObject*, TListCoord) { note("SurRequeteDeplacement"); return false; });
    L.SetSurRequeteCreation([note](TObject*, TListCoord) { note("SurRequeteCreation"); return true; });
    L.SetSurDeploiement([note](TObject*, bool D) { note(D ? "SurDeploiement 1" : "SurDeploiement 0"); });
    // Qt::Key_Q has the same value as the character 'Q', hence the direct comparison. K is a
    // reference that the handler could change; here it is left as it came, and other keys are not
    // noted.
    L.SetOnKeyDown([note](TObject*, std::int32_t& K, Qt::KeyboardModifiers) {
      if (K == 'Q') note("OnKeyDown Q");
    });
  }
};

// The cases run in order on one panel and each leaves its effects to the next: the scrolled
// position and the lowered row count are still there when the mouse click is made.
TEST(PanneauEvenements, ChaqueNotificationDeLaGrilleUneFois)
{
  // Thirty lines of 20 pixels need 600 pixels in a panel 300 high, so the grid has somewhere to
  // scroll when the top row is set to 5.
  std::vector<TLigneEssai> lignes;
  for (std::int32_t i = 0; i < 30; ++i) lignes.push_back({"ligne " + std::to_string(i)});
  // With two fixed rows and AvecCreation, row 1 is the creation line and the data starts at row 2.
  // This is why the creation request below names row 1 and the other requests row 3.
  TPanneauEssai p(lignes, TORBOptions{AvecMultiSelec, AvecCreation, AvecSuppression, AvecModification}, 2);
  // The second column gives ColumnMoved(0, 1) a real destination. It is added before the recorder
  // exists, so its own events are not noted.
  p.G().AjouterColonne(std::make_unique<panneau_essai::TColonnePanneau>("autre", &p.Textes));
  TKVCustomSkinListe& l = *p.Liste;
  TKovalinListe& g = p.G();
  TEcranEnregistreur e(l);
  struct TCas
  {
    const char* Nom;
    std::function<void()> Action;
    TJournal Attendu;
  };
  const TCas cas[] = {
      {"colonne déplacée", [&] { g.ColumnMoved(0, 1); }, {"OnColumnMoved 0 1"}},
      {"défilement", [&] { g.SetTopRow(5); }, {"OnPreTopLeftChanged", "OnTopLeftChanged"}},
      {"nombre de lignes", [&] { g.SetRowCount(g.RowCount() - 1); }, {"OnSizeChanged", "SurAfficherInfos", "OnRowCountChanged"}},
      {"hauteur de ligne", [&] { g.SetRowHeight(4, 33); }, {"OnRowHeightsChanged"}},
      {"ligne déplacée", [&] { g.RowMoved(3, 4); }, {"OnRowMoved 3 4"}},
      {"sélection", [&] {
         // The row is taken relative to the top of the view because an earlier case scrolled the
         // grid: from a top row of 5 this clicks row 6, where a constant such as row 2 would be
         // out of sight.
         const TRect r = g.CellRect(0, g.CelluleHautGauche().Y + 1, true);
         QTest::mouseClick(&g, Qt::LeftButton, Qt::NoModifier, QPoint(r.Left + 3, r.Top + 3));
       }, {"SurSelection", "SurAfficherInfos"}},
      {"modification", [&] { g.Modifier(); }, {"SurModification"}},
      {"suppression faite", [&] { g.Supprimer(); }, {"SurSuppression"}},
      {"requête de suppression", [&] { EXPECT_TRUE(g.RequeteSuppression(TListCoord{0, 3})); }, {"SurRequeteSuppression"}},
      {"requête de modification", [&] { EXPECT_TRUE(g.RequeteModification(TListCoord{0, 3})); }, {"SurRequeteModification"}},
      {"requête de déplacement refusée", [&] { EXPECT_FALSE(g.RequeteDeplacement(TListCoord{0, 3})); }, {"SurRequeteDeplacement"}},
      {"requête de création", [&] { EXPECT_TRUE(g.RequeteCreation(TListCoord{0, 1})); }, {"SurRequeteCreation"}},
      {"touche", [&] {
         // The focus is given before the journal is compared, so this case also shows that
         // focusing the grid adds no entry of its own.
         g.setFocus();
         QTest::keyClick(&g, Qt::Key_Q);
       }, {"OnKeyDown Q"}},
  };
  for (const TCas& c : cas)
  {
    // Clearing right before the action limits the comparison to what this one action raised.
    e.Journal.clear();
    c.Action();
    EXPECT_EQ(e.Journal, c.Attendu) << c.Nom;
  }
  // The follow-up of a column width change: the panel's own event after the grid's.
  e.Journal.clear();
  g.SetColWidth(0, 90);
  // Counts one name instead of comparing the whole journal, so other notifications that a width
  // change may raise do not matter; a second OnColWidthsChanged would.
  EXPECT_EQ(std::count(e.Journal.begin(), e.Journal.end(), "OnColWidthsChanged"), 1);
}

// Unassigned requests allow the action; a creation is refused while the search shows,
// without asking the screen.
TEST(PanneauEvenements, RequetesSansGestionnaireEtCreationPendantLaRecherche)
{
  // Two fixed rows put the creation line at row 1 and Ana and Léo at rows 2 and 3, the rows named
  // in the requests below.
  TPanneauEssai p({{"Ana"}, {"Léo"}}, TORBOptions{AvecMultiSelec, AvecCreation, AvecSuppression, AvecModification}, 2);
  TKovalinListe& g = p.G();
  EXPECT_TRUE(g.RequeteCreation(TListCoord{0, 1}));
  EXPECT_TRUE(g.RequeteSuppression(TListCoord{0, 2}));
  EXPECT_TRUE(g.RequeteModification(TListCoord{0, 2}));
  EXPECT_TRUE(g.RequeteDeplacement(TListCoord{0, 2}));
  std::int32_t demandes = 0;
  // The counter starts at 0, so ++demandes > 0 is true from the first call: the handler grants
  // what it is asked. A refusal below can therefore not come from it.
  p.Liste->SetSurRequeteCreation([&](TObject*, TListCoord) { return ++demandes > 0; });
  p.Liste->Recherche().OuvrirRecherche();
  ASSERT_TRUE(p.Liste->Recherche().RechercheVisible());
  EXPECT_FALSE(g.RequeteCreation(TListCoord{0, 1}));
  // The count still at 0 shows the refusal was decided before the screen's handler was reached.
  EXPECT_EQ(demandes, 0);
  p.Liste->Recherche().FermerRecherche(false);
  EXPECT_TRUE(g.RequeteCreation(TListCoord{0, 1}));
  EXPECT_EQ(demandes, 1);
}

// The screen picks cell selection in column "autre" and row selection elsewhere; the
// switch clears the other kind of selection. Without a handler nothing switches.
TEST(PanneauEvenements, OnSelectKindChoisitCellulesOuLignesParColonne)
{
  // One fixed row by default, so Ana, Léo and Inès are rows 1, 2 and 3.
  TPanneauEssai p({{"Ana"}, {"Léo"}, {"Inès"}});
  p.G().AjouterColonne(std::make_unique<panneau_essai::TColonnePanneau>("autre", &p.Textes));
  TKVCustomSkinListe& l = *p.Liste;
  TKovalinListe& g = p.G();
  // Clicks the middle of the cell, away from its borders, going through the grid's real mouse
  // handling so that the choice of selection kind is part of what runs.
  auto clic = [&](std::int32_t ACol, std::int32_t ARow) {
    const TRect r = g.CellRect(ACol, ARow, true);
    QTest::mouseClick(&g, Qt::LeftButton, Qt::NoModifier, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  };
  clic(0, 2);
  EXPECT_FALSE(l.Options().Contient(goCellSelect)) << "sans gestionnaire, rien ne change";
  EXPECT_EQ(g.LignesSelectionnees(), std::set<std::uint32_t>{2});
  // K is passed by reference and the handler sets it for both outcomes: column 1 gives cells, any
  // other column gives rows.
  l.SetOnSelectKind([](TKVCustomSkinListe*, std::int32_t ACol, std::int32_t, TypeCellSelectKind& K) {
    K = ACol == 1 ? ctkCell : ctkRow;
  });
  clic(1, 3);
  EXPECT_TRUE(l.Options().Contient(goCellSelect));
  EXPECT_TRUE(g.LignesSelectionnees().empty()) << "les lignes sélectionnées s'effacent";
  EXPECT_EQ(g.CellulesSelectionnees(), std::vector<TListCoord>{TListCoord(1, 3)});
  // Back in column 0 the handler answers ctkRow, so the switch is exercised in the other
  // direction, starting from a selected cell.
  clic(0, 1);
  EXPECT_FALSE(l.Options().Contient(goCellSelect));
  EXPECT_TRUE(g.CellulesSelectionnees().empty()) << "les cellules sélectionnées s'effacent";
  EXPECT_EQ(g.LignesSelectionnees(), std::set<std::uint32_t>{1});
}

// A real file dragged over the rows: the creation line lights up as a whole, a fixed row
// above it not at all; without a creation line the title cell lights up.
TEST(PanneauEvenements, FichierGlisseSurLesLignes)
{
  // The process id in the name keeps two runs at the same time from writing or removing each
  // other's file.
  const QString chemin = QDir::temp().filePath(QStringLiteral("kv_panneau_depot_%1.txt").arg(QCoreApplication::applicationPid()));
  {
    // The inner block ends the QFile before the drag starts: its destructor flushes and closes the
    // file, and an open file could not be removed at the end on Windows.
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }
  // The drag events hold only a pointer to this object, so it is declared outside the lambda and
  // lives through all the drags.
  QMimeData donnees;
  donnees.setUrls({QUrl::fromLocalFile(chemin)});
  // Sends an enter followed by a move, the order Qt uses for a real drag, and returns whether the
  // move was accepted. The events go to the panel, although the callers take their points from the
  // grid's cells; the 2-pixel inset from a cell's edge leaves room for the grid's small offset
  // inside the panel.
  auto glisser = [&](TKVCustomSkinListe& L, TPoint APoint) {
    const QPointF p(APoint.X, APoint.Y);
    QDragEnterEvent entree(p.toPoint(), Qt::CopyAction | Qt::LinkAction, &donnees, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&L, &entree);
    QDragMoveEvent mouvement(p.toPoint(), Qt::CopyAction | Qt::LinkAction, &donnees, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&L, &mouvement);
    return mouvement.isAccepted();
  };
  {
    // Three fixed rows with AvecCreation: the creation line is the last of them, row 2, with rows
    // 0 and 1 above it and Ana at row 3.
    TPanneauEssai p({{"Ana"}, {"Léo"}}, TORBOptions{AvecMultiSelec, AvecCreation}, 3);
    p.G().AjouterColonne(std::make_unique<panneau_essai::TColonnePanneau>("autre", &p.Textes));
    QApplication::processEvents();
    TKovalinListe& g = p.G();
    const TRect creation = g.CellRect(1, 2, true);
    EXPECT_TRUE(glisser(*p.Liste, TPoint{(creation.Left + creation.Right) / 2, creation.Top + 2}));
    TKovalinListe::TInfosDessin info;
    g.CalculerInfosDessin(info);
    // The pointer is in column 1, yet the expected rectangle starts at 0 and runs to the end of
    // the columns, or to the grid's right edge if that comes first.
    EXPECT_EQ(p.Liste->DernierRectDepot(),
              (TRect{0, creation.Top, std::min(info.Horz.LimiteGrille, g.width()), creation.Bottom}));
    // The feedback is drawn over the line.
    const QImage image = g.grab().toImage();
    const QColor teinte = image.pixelColor(creation.Left + 3, (creation.Top + creation.Bottom) / 2);
    // White and grey have equal green and red, so a lead of more than 20 can only come from a
    // coloured tint, not from the plain background.
    EXPECT_GT(teinte.green(), teinte.red() + 20) << "vert de la copie";
    const TRect titre = g.CellRect(1, 1, true);
    glisser(*p.Liste, TPoint{(titre.Left + titre.Right) / 2, titre.Top + 2});
    EXPECT_TRUE(p.Liste->DernierRectDepot().IsEmpty()) << "une ligne fixe au-dessus de la ligne de création";
    // On a data row the feedback is the single cell under the pointer, unlike the creation line,
    // which lights up over its full width.
    const TRect donnee = g.CellRect(0, 3, true);
    glisser(*p.Liste, TPoint{donnee.Left + 2, donnee.Top + 2});
    EXPECT_EQ(p.Liste->DernierRectDepot(), donnee);
    QDragLeaveEvent sortie;
    QApplication::sendEvent(p.Liste, &sortie);
    // Leaving must empty the rectangle; the previous step left it on a data cell, so this does not
    // pass by starting out empty.
    EXPECT_TRUE(p.Liste->DernierRectDepot().IsEmpty());
  }
  {
    // The default options have no AvecCreation and there is one fixed row, so row 0 is a title and
    // Ana is row 1.
    TPanneauEssai p({{"Ana"}});
    const TRect titre = p.G().CellRect(0, 0, true);
    glisser(*p.Liste, TPoint{titre.Left + 2, titre.Top + 2});
    EXPECT_EQ(p.Liste->DernierRectDepot(), titre) << "une ligne de titre sans ligne de création";
    // The screen may change the rectangle.
    p.Liste->SetOnFileCustomDrag([](TObject*, const TPoint&, std::int32_t, std::int32_t, TRect& R) { R.Right = R.Left + 5; });
    const TRect donnee = p.G().CellRect(0, 1, true);
    glisser(*p.Liste, TPoint{donnee.Left + 2, donnee.Top + 2});
    // The handler moved only the right edge, to Left + 5; the other three sides must still be
    // those of the cell, which shows the panel keeps the handler's change without recomputing the
    // rectangle.
    EXPECT_EQ(p.Liste->DernierRectDepot(), (TRect{donnee.Left, donnee.Top, donnee.Left + 5, donnee.Bottom}));
  }
  ASSERT_TRUE(QFile::remove(chemin));
}

// The descriptors of the fixed areas: a double click on a bottom-row cell and on a right
// column's cell, and the cursor each asks for when the pointer enters its cell.
class TColonneSourisFixe : public TInfoColonne
{
public:
  using TInfoColonne::TInfoColonne;
  // Both overrides write here, with a prefix for the area, so one list shows which area called and
  // in what order.
  std::vector<std::string> Appels;
  void DoubleClickFixedBottomRow(std::int32_t ACol, std::int32_t ARow) override
  {
    Appels.push_back("bas " + std::to_string(ACol) + " " + std::to_string(ARow));
  }
  void DoubleClickFixedRightCol(std::int32_t ACol, std::int32_t ARow) override
  {
    Appels.push_back("droite " + std::to_string(ACol) + " " + std::to_string(ARow));
  }
  // The two areas return different values, and the panel's normal cursor is set to a third, -2, so
  // each value read back names the area that supplied it.
  std::int16_t GetFixedBottomCursor(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { return -21; }
  std::int16_t GetFixedRightCursor(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { return -22; }
};

TEST(PanneauEvenements, DoubleClicsEtCurseursDesZonesFixes)
{
  QWidget fenetre;
  auto* l = new TKVCustomSkinListe(&fenetre);
  // Plain pointers for reading the call lists: ownership goes to the panel in AjouterColonne, so
  // they are good only until ViderColonnes.
  std::vector<TColonneSourisFixe*> colonnes;
  for (const char* n : {"a", "b"})
  {
    auto c = std::make_unique<TColonneSourisFixe>(n, n, n, 60, "", false, nullptr);
    colonnes.push_back(c.get());
    l->AjouterColonne(std::move(c));
  }
  // Unlike a and b, this column stays owned by the test; the fixed zone is given just a plain
  // pointer to it.
  auto moyenne = std::make_unique<TColonneSourisFixe>("m", "m", "m", 50, "", false, nullptr);
  l->Grille().SetRowCount(4);
  l->Grille().SetFixedCols(0);
  l->ZonesFixes().SetNombreFixedBottomRows(1);
  l->ZonesFixes().AjouterFixedRightCol(moyenne.get());
  l->SetNormalCursor(-2);
  l->Grille().ReinitialiserPosition();
  fenetre.resize(400, 220);
  l->setGeometry(0, 0, 400, 220);
  fenetre.show();
  QApplication::processEvents();
  l->Disposer();
  // Painting comes before the cells' rectangles are read, and the two asserts stop the test if a
  // rectangle is still empty, since the centre of an empty one would aim the mouse at nothing
  // useful.
  l->grab();
  const TRect bas = l->ZonesFixes().FixedBottomRow(0).Cells[1].Rect;
  ASSERT_FALSE(bas.IsEmpty());
  const TRect droite = l->ZonesFixes().FixedRightCol(0).Cells[2].Rect;
  ASSERT_FALSE(droite.IsEmpty());
  auto centre = [](const TRect& R) { return QPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); };

  // A move without a button held is a hover. It is sent straight to the panel in the panel's own
  // coordinates, so the real pointer's place does not matter.
  QMouseEvent survolBas(QEvent::MouseMove, QPointF(centre(bas)), l->mapToGlobal(QPointF(centre(bas))), Qt::NoButton,
                        Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(l, &survolBas);
  EXPECT_EQ(l->CurseurZonesFixes(), -21);
  // Column first, then the index within the bottom rows: Cells[1] of bottom row 0 gives (1, 0),
  // not a row number of the grid.
  EXPECT_EQ(l->CelluleFixeSurvolee(), TListCoord(1, 0));
  // The same event a second time stays in one cell, where no new cell is entered; the cursor must
  // not fall back to the normal one.
  QApplication::sendEvent(l, &survolBas);
  EXPECT_EQ(l->CurseurZonesFixes(), -21) << "gardé dans la même cellule";
  QMouseEvent survolDroite(QEvent::MouseMove, QPointF(centre(droite)), l->mapToGlobal(QPointF(centre(droite))),
                           Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(l, &survolDroite);
  EXPECT_EQ(l->CurseurZonesFixes(), -22);
  // Outside any cell: the normal cursor.
  QMouseEvent ailleurs(QEvent::MouseMove, QPointF(l->width() - 2, l->height() - 2),
                       l->mapToGlobal(QPointF(l->width() - 2, l->height() - 2)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(l, &ailleurs);
  EXPECT_EQ(l->CurseurZonesFixes(), -2);

  // Qt Test's double click leaves its button down for the tests after: each released, as a
  // user's is.
  QTest::mouseDClick(l, Qt::LeftButton, Qt::NoModifier, centre(bas));
  QTest::mouseRelease(l, Qt::LeftButton, Qt::NoModifier, centre(bas));
  EXPECT_EQ(colonnes[1]->Appels, std::vector<std::string>{"bas 1 0"});
  QTest::mouseDClick(l, Qt::LeftButton, Qt::NoModifier, centre(droite));
  QTest::mouseRelease(l, Qt::LeftButton, Qt::NoModifier, centre(droite));
  // First the index among the right columns, 0, then the grid row, 2, which is the index used in
  // Cells[2] above.
  EXPECT_EQ(moyenne->Appels, std::vector<std::string>{"droite 0 2"});
  EXPECT_TRUE(colonnes[0]->Appels.empty());
  // The panel is emptied while moyenne is still alive: moyenne is declared after fenetre, so it is
  // destroyed before the window and the panel in it.
  l->ViderColonnes();
}
// Ctrl+C goes through the export button, only while it is shown; Ctrl+F opens the search
// while its button is shown.
TEST(PanneauEvenements, CtrlCEtCtrlF)
{
  TPanneauEssai p({{"Ana"}, {"Léo"}});
  TKVCustomSkinListe& l = *p.Liste;
  TKovalinListe& g = p.G();
  std::int32_t copies = 0;
  // Ctrl+C is observed through the export button's own event, so the count tells whether the
  // shortcut took the same way as a click.
  l.SetOnBoutonCSVClick([&](TObject*) { ++copies; });
  g.setFocus();
  l.SetAvecBouton(bExport, false);
  QTest::keyClick(&g, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(copies, 0) << "bouton d'export caché";
  l.SetAvecBouton(bExport, true);
  QTest::keyClick(&g, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(copies, 1);
  QTest::keyClick(&g, Qt::Key_F, Qt::ControlModifier);
  EXPECT_FALSE(l.Recherche().RechercheVisible()) << "sans bouton de recherche";
  l.SetAvecBouton(bRecherche, true);
  QTest::keyClick(&g, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(l.Recherche().RechercheVisible());
}

// OnEnter once the focus comes into the panel from another control, OnExit once it goes
// to one; moves inside the panel (the grid, the search field) and a menu opened over it
// are neither.
TEST(PanneauEvenements, EntreeEtSortieDuFocus)
{
  // The journal starts empty with the focus outside the panel, and the test then moves it in,
  // around inside, out and in again, comparing the whole journal at each stage.
  TPanneauEssai p({{"Ana"}, {"Léo"}});
  TKVCustomSkinListe& l = *p.Liste;
  TKovalinListe& g = p.G();
  // A child of the window and not of the panel, so giving it the focus really leaves the panel. It
  // sits right below the 300-pixel panel, and the window is made taller to show it.
  auto* dehors = new QLineEdit(&p.Fenetre);
  dehors->setGeometry(0, 300, 320, 24);
  dehors->show();
  p.Fenetre.resize(320, 330);
  p.Fenetre.activateWindow();
  // A Qt widget reports hasFocus only in the active window, so without this wait the focus checks
  // below could not succeed.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&p.Fenetre));
  // The focus is settled outside before the handlers are installed. The click that follows is then
  // a true entry, and whatever focus the panel received when shown is not recorded.
  dehors->setFocus(Qt::OtherFocusReason);
  KV_ATTENDRE_VRAI(dehors->hasFocus(), 5000);
  TJournal journal;
  // Comparing the sender with the panel catches an event forwarded with the grid or the search
  // field as its source.
  l.SetOnEnter([&](TObject* S) { journal.push_back(S == &l ? "OnEnter" : "OnEnter d'un autre"); });
  l.SetOnExit([&](TObject* S) { journal.push_back(S == &l ? "OnExit" : "OnExit d'un autre"); });
  const TRect r = g.CellRect(0, g.FixedRows(), true);
  QTest::mouseClick(&g, Qt::LeftButton, Qt::NoModifier, QPoint(r.Left + 3, r.Top + 3));
  KV_ATTENDRE_VRAI(g.hasFocus(), 5000);
  EXPECT_EQ(journal, TJournal{"OnEnter"});
  l.SetAvecBouton(bRecherche, true);
  QTest::keyClick(&g, Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(l.Recherche().RechercheVisible());
  // The focus must have left the grid for a widget below the panel, here the search, which makes
  // it a move inside the panel.
  KV_ATTENDRE_VRAI(QApplication::focusWidget() != &g && l.isAncestorOf(QApplication::focusWidget()), 5000);
  g.setFocus(Qt::OtherFocusReason);
  QMenu menu(&g);
  menu.addAction(QStringLiteral("Copier"));
  menu.popup(g.mapToGlobal(QPoint(10, 10)));
  KV_ATTENDRE_VRAI(menu.isVisible(), 5000);
  menu.close();
  KV_ATTENDRE_VRAI(g.hasFocus(), 5000);
  EXPECT_EQ(journal, TJournal{"OnEnter"}) << "déplacements dans le panneau et menu";
  dehors->setFocus(Qt::TabFocusReason);
  KV_ATTENDRE_VRAI(dehors->hasFocus(), 5000);
  EXPECT_EQ(journal, (TJournal{"OnEnter", "OnExit"}));
  g.setFocus(Qt::TabFocusReason);
  KV_ATTENDRE_VRAI(g.hasFocus(), 5000);
  EXPECT_EQ(journal, (TJournal{"OnEnter", "OnExit", "OnEnter"}));
  // The handlers capture journal by reference, and journal is destroyed before p. Removing them
  // prevents a focus change during the panel's destruction from writing to a dead vector.
  l.SetOnEnter(nullptr);
  l.SetOnExit(nullptr);
}

// The captions follow the grid: a click selection and rows added by the screen.
TEST(PanneauEvenements, LibellesSuiventLaSelectionEtLesLignes)
{
  TPanneauEssai p({{"Ana"}, {"Léo"}, {"Inès"}});
  TKVCustomSkinListe& l = *p.Liste;
  TKovalinListe& g = p.G();
  auto clic = [&](std::int32_t ARow, Qt::KeyboardModifiers AMods) {
    const TRect r = g.CellRect(0, ARow, true);
    QTest::mouseClick(&g, Qt::LeftButton, AMods, QPoint(r.Left + 3, (r.Top + r.Bottom) / 2));
  };
  clic(1, Qt::NoModifier);
  EXPECT_EQ(l.LibelleSelection()->Caption(), "1");
  EXPECT_EQ(l.LibelleSelection()->Label()->Color(), g.CouleurSelectionCycle());
  // Ctrl adds row 3 to the selection of row 1, hence a caption of 2; a plain click would have
  // replaced it.
  clic(3, Qt::ControlModifier);
  EXPECT_EQ(l.LibelleSelection()->Caption(), "2");
  for (const char* t : {"Hugo", "Paul"})
  {
    panneau_essai::TLignePanneau ligne;
    // Existing keys are 0, 1 and 2, so the new lines get 3 and 4 and sort after them. The value is
    // read before the number is appended to Numeros.
    ligne.Cle = static_cast<std::int32_t>(p.Numeros.size());
    const std::uint32_t n = p.Table.Ajouter(ligne);
    p.Numeros.push_back(n);
    p.Textes[n] = t;
  }
  // The new lines need their sort value and visibility worked out, in the same order as when the
  // panel was built, before the grid is given rows to show them.
  p.Table.GetMajValeurTri()->Actualiser();
  p.Table.GetMajVisibilite()->MettreAJour();
  g.SetRowCount(g.RowCount() + 2);
  // The caption counts data lines, not grid rows: the grid now has 6 rows, one of them fixed.
  EXPECT_EQ(l.LibelleExtraction()->Caption(), "5");
  EXPECT_EQ(l.LibelleSelection()->Caption(), "2");
  l.ViderSelection();
  EXPECT_EQ(l.LibelleSelection()->Caption(), "0");
  EXPECT_EQ(l.LibelleSelection()->Label()->Color(), TColor{0x808080});
}

// A column whose cells show one HTML document.
class TColonneHtmlPanneau : public TInfoColonne
{
public:
  // The document is kept as a plain pointer and is not owned, so it must outlive the grid that
  // holds this column.
  explicit TColonneHtmlPanneau(THtmlDocument* ADoc) : TInfoColonne("html", "html", "html", 220, "", false, nullptr), FDoc(ADoc) {}
  bool GetInfosCell(std::uint32_t, TListORBDrawState, TypeInfosCell& C) override
  {
    C = TypeInfosCell::CreateHtmlCache(FDoc);
    return true;
  }

private:
  THtmlDocument* FDoc;
};

// The grid's HTML nodes under the pointer reach the panel's events (the grid as sender),
// once per move and per release; a creation asked reaches SurCreation.
TEST(PanneauEvenements, NoeudsHtmlEtCreationDemandee)
{
  // Declared before the panel, so it is destroyed after the column that points to it.
  THtmlDocument doc;
  doc.SetHTMLString("<b>grasgrasgras</b>");
  TPanneauEssai p({{"Ana"}, {"Léo"}});
  TKVCustomSkinListe& l = *p.Liste;
  TKovalinListe& g = p.G();
  g.AjouterColonne(std::make_unique<TColonneHtmlPanneau>(&doc));
  l.Disposer();
  // The document knows where its text lies only once it has been painted, so the search for the
  // text below depends on this grab.
  g.grab();
  // The document holds the places of the last row it was painted in.
  const TRect r = g.CellRect(1, g.RowCount() - 1, true);
  const std::int32_t y = (r.Top + r.Bottom) / 2;
  std::int32_t xTexte = -1;
  // Walks the middle of the last row from left to right until the document reports an inline
  // element, then steps 2 pixels further to be inside it, not on its edge. If nothing is found
  // xTexte stays -1 and the assert below stops the test.
  for (std::int32_t x = r.Left; x < r.Right && xTexte < 0; ++x)
  {
    std::vector<THtmlBlock*> b;
    std::vector<THtmlInLine*> i;
    doc.GetContentsAt(TPoint{x, y}, b, i);
    if (!i.empty()) xTexte = x + 2;
  }
  ASSERT_GE(xTexte, 0);
  struct TAppel
  {
    TObject* Sender;
    std::int32_t Col, Row;
  };
  std::vector<TAppel> mouvements, relachements;
  // Makes a handler that writes to the chosen list, so moves and releases share the same code. It
  // refers to the vector itself, not to a copy, so both vectors must live as long as the handlers
  // are in use.
  auto noter = [](std::vector<TAppel>& AOu) {
    return [&AOu](TObject* ASender, std::int32_t ACol, std::int32_t ARow, TAbstractInfoColonne*,
                  const std::vector<THtmlBlock*>&, const std::vector<THtmlInLine*>&) {
      AOu.push_back(TAppel{ASender, ACol, ARow});
    };
  };
  l.SetOnHtmlNodeMouseMove(noter(mouvements));
  l.SetOnHtmlNodeMouseUp(noter(relachements));
  QTest::mouseMove(&g, QPoint(2, 2));
  ASSERT_TRUE(mouvements.empty()) << "hors du document";
  QTest::mouseMove(&g, QPoint(xTexte, y));
  ASSERT_EQ(mouvements.size(), 1u);
  EXPECT_EQ(mouvements[0].Sender, &g);
  EXPECT_EQ(mouvements[0].Col, 1);
  EXPECT_EQ(mouvements[0].Row, g.RowCount() - 1);
  QTest::mouseClick(&g, Qt::RightButton, Qt::NoModifier, QPoint(xTexte, y));
  ASSERT_EQ(relachements.size(), 1u);
  EXPECT_EQ(relachements[0].Sender, &g);
  // Unassigned, the grid hears nothing more.
  l.SetOnHtmlNodeMouseMove(nullptr);
  // Repeats the path that raised one call before, away and back onto the text, so an unchanged
  // count is due to the removed handler and not to a pointer that did not move.
  QTest::mouseMove(&g, QPoint(2, 2));
  QTest::mouseMove(&g, QPoint(xTexte, y));
  EXPECT_EQ(mouvements.size(), 1u);

  // A missing handler means refusal here, the opposite of the RequeteCreation family, which allows
  // the action when the screen has set nothing.
  EXPECT_FALSE(g.Creer()) << "sans gestionnaire, refusée";
  std::vector<TObject*> creations;
  l.SetSurCreation([&](TObject* ASender) {
    creations.push_back(ASender);
    return true;
  });
  EXPECT_TRUE(g.Creer());
  // The panel is the sender of a creation, whereas the HTML node events above name the grid.
  EXPECT_EQ(creations, std::vector<TObject*>{&l});
}

// A panel that writes down what its drag relays tell it.
class TPanneauGlisse : public TKVCustomSkinListe
{
public:
  using TKVCustomSkinListe::TKVCustomSkinListe;
  // Autre changes meaning with Genre: the source of the drag for entree, survol, sortie and depot,
  // and the target for fin.
  struct TAppel
  {
    std::string Genre;
    QWidget* Autre;
    TPoint Point;
    TDragState Etat;
  };
  std::vector<TAppel> Appels;
  // Runs of the same kind are merged, so survol, survol, sortie, fin reads as survol, sortie, fin.
  // The number of mouse steps then has no effect on the comparisons.
  std::vector<std::string> Genres() const
  {
    std::vector<std::string> v;
    for (const TAppel& a : Appels)
      if (v.empty() || v.back() != a.Genre) v.push_back(a.Genre);
    return v;
  }

protected:
  void DoDragOver(QWidget* ASource, TPoint APoint, TDragState AEtat, bool&) override
  {
    // The state is used as an index, so this order must match the values of TDragState: enter 0,
    // leave 1, move 2. Acceptance is left untouched, for the OnDragInfos handler to decide.
    const char* genres[] = {"entree", "sortie", "survol"};
    Appels.push_back(TAppel{genres[AEtat], ASource, APoint, AEtat});
  }
  // A drop and an end carry no state of their own; the state stored in these two records only
  // fills the field, and Genre tells them apart.
  void DoDragDrop(QWidget* ASource, TPoint APoint) override { Appels.push_back(TAppel{"depot", ASource, APoint, dsDragMove}); }
  void DoEndDrag(QWidget* ACible, TPoint APoint) override { Appels.push_back(TAppel{"fin", ACible, APoint, dsDragLeave}); }
};

// Rows dragged with the mouse from one panel to another: each panel hears the drag as its
// own, in its coordinates, the source being the panel itself when the rows are its own.
TEST(PanneauEvenements, GlisserEntreDeuxPanneauxPasseParLesPanneaux)
{
  // The tables outlive the panels bound to them.
  std::map<std::uint32_t, std::string> textes;
  panneau_essai::TTablePanneau tables[2];
  QWidget fenetre;
  TPanneauGlisse* panneaux[2];
  for (std::int32_t k = 0; k < 2; ++k)
  {
    TPanneauGlisse* l = panneaux[k] = new TPanneauGlisse(&fenetre);
    panneau_essai::TTablePanneau& t = tables[k];
    t.Textes = &textes;
    t.DefinirChampsArbre("Pere", "Deployable", "Deploye", "ValeurTri", "Visible");
    for (std::int32_t i = 0; i < 4; ++i)
    {
      panneau_essai::TLignePanneau ligne;
      ligne.Cle = i;
      textes[t.Ajouter(ligne)] = "ligne " + std::to_string(i);
    }
    t.GetMajValeurTri()->Actualiser();
    t.GetMajVisibilite()->MettreAJour();
    l->SetORBOptions(TORBOptions{AvecDragDrop});
    TKovalinListe& g = l->Grille();
    g.AjouterColonne(std::make_unique<panneau_essai::TColonnePanneau>("texte", &textes));
    g.SetFixedCols(0);
    g.LierInterfaceur(t.Interfaceur());
    g.SetDefaultRowHeight(20);
    g.SetRowCount(5);
    g.ReinitialiserPosition();
    // The panels take x 0 to 300 and 320 to 620, so the pointer crosses a 20-pixel gap that
    // belongs to neither.
    l->setGeometry(k * 320, 0, 300, 240);
  }
  // The target takes the rows.
  panneaux[1]->SetOnDragInfos([](TObject*, TDragControlKovalin& D, TDragState, TListCoord, TListCoord) {
    D.SetLookDragAction(dlaDeplacement);
    D.SetAcceptDrag(true);
  });
  fenetre.resize(640, 260);
  fenetre.show();
  QApplication::processEvents();
  TKovalinListe& ga = panneaux[0]->Grille();
  TKovalinListe& gb = panneaux[1]->Grille();
  const TRect ra = ga.CellRect(0, 2, true), rb = gb.CellRect(0, 3, true);
  const QPoint depart((ra.Left + ra.Right) / 2, (ra.Top + ra.Bottom) / 2);
  const QPoint ecran = gb.mapToGlobal(QPoint((rb.Left + rb.Right) / 2, (rb.Top + rb.Bottom) / 2));
  // If another widget covered this point the drag would end elsewhere, so the test stops here
  // instead of failing later on confusing journals.
  ASSERT_EQ(QApplication::widgetAt(ecran), &gb) << "la liste sous le pointeur";
  // The source grid receives the mouse moves through to the release, even over the other panel, so
  // the arrival is expressed in its coordinates and lies outside its bounds.
  const QPoint arrivee = ga.mapFromGlobal(ecran);
  QTest::mousePress(&ga, Qt::LeftButton, Qt::NoModifier, depart);
  // The way is cut into six parts. For a distance of 320 across and 20 down, the first step lands
  // about 53 and 3 pixels from the start, and i = 6 gives exactly the arrival point.
  for (int i = 1; i <= 6; ++i)
  {
    const QPoint pt = depart + (arrivee - depart) * i / 6;
    // In a move event no button causes the event, while the left one is listed as held; without
    // that second value it would be a hover, not a drag.
    QMouseEvent e(QEvent::MouseMove, pt, ga.mapToGlobal(pt), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&ga, &e);
  }
  ASSERT_TRUE(ga.EnGlisser());
  QTest::mouseRelease(&ga, Qt::LeftButton, Qt::NoModifier, arrivee);
  EXPECT_FALSE(ga.EnGlisser());

  TPanneauGlisse& a = *panneaux[0];
  TPanneauGlisse& b = *panneaux[1];
  // The way out may cross the panel's bars (its children too) before it leaves.
  const std::vector<std::string> genresA = a.Genres();
  // Guards the end() - 2 below and makes sure the opening survol is distinct from the two closing
  // entries.
  ASSERT_GE(genresA.size(), 3u);
  EXPECT_EQ(genresA.front(), "survol");
  EXPECT_EQ(std::vector<std::string>(genresA.end() - 2, genresA.end()), (std::vector<std::string>{"sortie", "fin"}));
  // The target hears no fin: the end of the drag is told to the panel the rows came from.
  EXPECT_EQ(b.Genres(), (std::vector<std::string>{"entree", "survol", "depot"}));
  for (const auto& x : a.Appels)
  {
    // For fin, Autre is the target and not the source; it is compared with the target grid further
    // down.
    if (x.Genre != "fin")
    {
      EXPECT_EQ(x.Autre, &a) << "la source est le panneau lui-même";
    }
  }
  for (const auto& x : b.Appels) EXPECT_EQ(x.Autre, &ga) << x.Genre << ": une source d'ailleurs reste elle-même";
  // One screen point mapped into each panel, because the drop is reported in the target's
  // coordinates and the end in the source's.
  const QPoint dansB = b.mapFromGlobal(ecran), dansA = a.mapFromGlobal(ecran);
  ASSERT_FALSE(b.Appels.empty());
  EXPECT_EQ(b.Appels.back().Point, (TPoint{dansB.x(), dansB.y()})) << "le point dans le panneau cible";
  ASSERT_FALSE(a.Appels.empty());
  EXPECT_EQ(a.Appels.back().Autre, &gb) << "la fin nomme la liste d'arrivée";
  EXPECT_EQ(a.Appels.back().Point, (TPoint{dansA.x(), dansA.y()}));
  // Each grid is unbound from its table before the window and its panels are destroyed, as the
  // TPanneauEssai destructor does.
  ga.DelierInterfaceur();
  gb.DelierInterfaceur();
}
}  // namespace
