// What a screen hears from its list: each grid notification reaches the panel's event
// once; requests granted without a handler, creation refused while the search shows;
// OnSelectKind switching cell and row selection per column; files dragged over the rows
// (a real temporary file); double clicks and cursors over the fixed areas.
#include <gtest/gtest.h>

#include <QDir>
#include <QDragMoveEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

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
  TJournal Journal;
  explicit TEcranEnregistreur(TKVCustomSkinListe& L)
  {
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
    L.SetSurRequeteSuppression([note](TObject*, TListCoord) { note("SurRequeteSuppression"); return true; });
    L.SetSurRequeteModification([note](TObject*, TListCoord) { note("SurRequeteModification"); return true; });
    L.SetSurRequeteDeplacement([note](TObject*, TListCoord) { note("SurRequeteDeplacement"); return false; });
    L.SetSurRequeteCreation([note](TObject*, TListCoord) { note("SurRequeteCreation"); return true; });
    L.SetSurDeploiement([note](TObject*, bool D) { note(D ? "SurDeploiement 1" : "SurDeploiement 0"); });
    L.SetOnKeyDown([note](TObject*, std::int32_t& K, Qt::KeyboardModifiers) {
      if (K == 'Q') note("OnKeyDown Q");
    });
  }
};

TEST(PanneauEvenements, ChaqueNotificationDeLaGrilleUneFois)
{
  std::vector<TLigneEssai> lignes;
  for (std::int32_t i = 0; i < 30; ++i) lignes.push_back({"ligne " + std::to_string(i)});
  TPanneauEssai p(lignes, TORBOptions{AvecMultiSelec, AvecCreation, AvecSuppression, AvecModification}, 2);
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
      {"nombre de lignes", [&] { g.SetRowCount(g.RowCount() - 1); }, {"OnSizeChanged", "OnRowCountChanged"}},
      {"hauteur de ligne", [&] { g.SetRowHeight(4, 33); }, {"OnRowHeightsChanged"}},
      {"ligne déplacée", [&] { g.RowMoved(3, 4); }, {"OnRowMoved 3 4"}},
      {"sélection", [&] {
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
         g.setFocus();
         QTest::keyClick(&g, Qt::Key_Q);
       }, {"OnKeyDown Q"}},
  };
  for (const TCas& c : cas)
  {
    e.Journal.clear();
    c.Action();
    EXPECT_EQ(e.Journal, c.Attendu) << c.Nom;
  }
  // The follow-up of a column width change: the panel's own event after the grid's.
  e.Journal.clear();
  g.SetColWidth(0, 90);
  EXPECT_EQ(std::count(e.Journal.begin(), e.Journal.end(), "OnColWidthsChanged"), 1);
}

// Unassigned requests allow the action; a creation is refused while the search shows,
// without asking the screen.
TEST(PanneauEvenements, RequetesSansGestionnaireEtCreationPendantLaRecherche)
{
  TPanneauEssai p({{"Ana"}, {"Léo"}}, TORBOptions{AvecMultiSelec, AvecCreation, AvecSuppression, AvecModification}, 2);
  TKovalinListe& g = p.G();
  EXPECT_TRUE(g.RequeteCreation(TListCoord{0, 1}));
  EXPECT_TRUE(g.RequeteSuppression(TListCoord{0, 2}));
  EXPECT_TRUE(g.RequeteModification(TListCoord{0, 2}));
  EXPECT_TRUE(g.RequeteDeplacement(TListCoord{0, 2}));
  std::int32_t demandes = 0;
  p.Liste->SetSurRequeteCreation([&](TObject*, TListCoord) { return ++demandes > 0; });
  p.Liste->OuvrirRecherche();
  ASSERT_TRUE(p.Liste->RechercheVisible());
  EXPECT_FALSE(g.RequeteCreation(TListCoord{0, 1}));
  EXPECT_EQ(demandes, 0);
  p.Liste->FermerRecherche(false);
  EXPECT_TRUE(g.RequeteCreation(TListCoord{0, 1}));
  EXPECT_EQ(demandes, 1);
}

// The screen picks cell selection in column "autre" and row selection elsewhere; the
// switch clears the other kind of selection. Without a handler nothing switches.
TEST(PanneauEvenements, OnSelectKindChoisitCellulesOuLignesParColonne)
{
  TPanneauEssai p({{"Ana"}, {"Léo"}, {"Inès"}});
  p.G().AjouterColonne(std::make_unique<panneau_essai::TColonnePanneau>("autre", &p.Textes));
  TKVCustomSkinListe& l = *p.Liste;
  TKovalinListe& g = p.G();
  auto clic = [&](std::int32_t ACol, std::int32_t ARow) {
    const TRect r = g.CellRect(ACol, ARow, true);
    QTest::mouseClick(&g, Qt::LeftButton, Qt::NoModifier, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  };
  clic(0, 2);
  EXPECT_FALSE(l.Options().Contient(goCellSelect)) << "sans gestionnaire, rien ne change";
  EXPECT_EQ(g.LignesSelectionnees(), std::set<std::uint32_t>{2});
  l.SetOnSelectKind([](TKVCustomSkinListe*, std::int32_t ACol, std::int32_t, TypeCellSelectKind& K) {
    K = ACol == 1 ? ctkCell : ctkRow;
  });
  clic(1, 3);
  EXPECT_TRUE(l.Options().Contient(goCellSelect));
  EXPECT_TRUE(g.LignesSelectionnees().empty()) << "les lignes sélectionnées s'effacent";
  EXPECT_EQ(g.CellulesSelectionnees(), std::vector<TListCoord>{TListCoord(1, 3)});
  clic(0, 1);
  EXPECT_FALSE(l.Options().Contient(goCellSelect));
  EXPECT_TRUE(g.CellulesSelectionnees().empty()) << "les cellules sélectionnées s'effacent";
  EXPECT_EQ(g.LignesSelectionnees(), std::set<std::uint32_t>{1});
}

// A real file dragged over the rows: the creation line lights up as a whole, a fixed row
// above it not at all; without a creation line the title cell lights up.
TEST(PanneauEvenements, FichierGlisseSurLesLignes)
{
  const QString chemin = QDir::temp().filePath(QStringLiteral("kv_panneau_depot_%1.txt").arg(QCoreApplication::applicationPid()));
  {
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }
  QMimeData donnees;
  donnees.setUrls({QUrl::fromLocalFile(chemin)});
  auto glisser = [&](TKVCustomSkinListe& L, TPoint APoint) {
    const QPointF p(APoint.X, APoint.Y);
    QDragEnterEvent entree(p.toPoint(), Qt::CopyAction | Qt::LinkAction, &donnees, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&L, &entree);
    QDragMoveEvent mouvement(p.toPoint(), Qt::CopyAction | Qt::LinkAction, &donnees, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&L, &mouvement);
    return mouvement.isAccepted();
  };
  {
    TPanneauEssai p({{"Ana"}, {"Léo"}}, TORBOptions{AvecMultiSelec, AvecCreation}, 3);
    p.G().AjouterColonne(std::make_unique<panneau_essai::TColonnePanneau>("autre", &p.Textes));
    QApplication::processEvents();
    TKovalinListe& g = p.G();
    const TRect creation = g.CellRect(1, 2, true);
    EXPECT_TRUE(glisser(*p.Liste, TPoint{(creation.Left + creation.Right) / 2, creation.Top + 2}));
    TKovalinListe::TInfosDessin info;
    g.CalculerInfosDessin(info);
    EXPECT_EQ(p.Liste->DernierRectDepot(),
              (TRect{0, creation.Top, std::min(info.Horz.LimiteGrille, g.width()), creation.Bottom}));
    // The feedback is drawn over the line.
    const QImage image = g.grab().toImage();
    const QColor teinte = image.pixelColor(creation.Left + 3, (creation.Top + creation.Bottom) / 2);
    EXPECT_GT(teinte.green(), teinte.red() + 20) << "vert de la copie";
    const TRect titre = g.CellRect(1, 1, true);
    glisser(*p.Liste, TPoint{(titre.Left + titre.Right) / 2, titre.Top + 2});
    EXPECT_TRUE(p.Liste->DernierRectDepot().IsEmpty()) << "une ligne fixe au-dessus de la ligne de création";
    const TRect donnee = g.CellRect(0, 3, true);
    glisser(*p.Liste, TPoint{donnee.Left + 2, donnee.Top + 2});
    EXPECT_EQ(p.Liste->DernierRectDepot(), donnee);
    QDragLeaveEvent sortie;
    QApplication::sendEvent(p.Liste, &sortie);
    EXPECT_TRUE(p.Liste->DernierRectDepot().IsEmpty());
  }
  {
    TPanneauEssai p({{"Ana"}});
    const TRect titre = p.G().CellRect(0, 0, true);
    glisser(*p.Liste, TPoint{titre.Left + 2, titre.Top + 2});
    EXPECT_EQ(p.Liste->DernierRectDepot(), titre) << "une ligne de titre sans ligne de création";
    // The screen may change the rectangle.
    p.Liste->SetOnFileCustomDrag([](TObject*, const TPoint&, std::int32_t, std::int32_t, TRect& R) { R.Right = R.Left + 5; });
    const TRect donnee = p.G().CellRect(0, 1, true);
    glisser(*p.Liste, TPoint{donnee.Left + 2, donnee.Top + 2});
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
  std::vector<std::string> Appels;
  void DoubleClickFixedBottomRow(std::int32_t ACol, std::int32_t ARow) override
  {
    Appels.push_back("bas " + std::to_string(ACol) + " " + std::to_string(ARow));
  }
  void DoubleClickFixedRightCol(std::int32_t ACol, std::int32_t ARow) override
  {
    Appels.push_back("droite " + std::to_string(ACol) + " " + std::to_string(ARow));
  }
  std::int16_t GetFixedBottomCursor(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { return -21; }
  std::int16_t GetFixedRightCursor(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { return -22; }
};

TEST(PanneauEvenements, DoubleClicsEtCurseursDesZonesFixes)
{
  QWidget fenetre;
  auto* l = new TKVCustomSkinListe(&fenetre);
  std::vector<TColonneSourisFixe*> colonnes;
  for (const char* n : {"a", "b"})
  {
    auto c = std::make_unique<TColonneSourisFixe>(n, n, n, 60, "", false, nullptr);
    colonnes.push_back(c.get());
    l->AjouterColonne(std::move(c));
  }
  auto moyenne = std::make_unique<TColonneSourisFixe>("m", "m", "m", 50, "", false, nullptr);
  l->Grille().SetRowCount(4);
  l->Grille().SetFixedCols(0);
  l->SetNombreFixedBottomRows(1);
  l->AjouterFixedRightCol(moyenne.get());
  l->SetNormalCursor(-2);
  l->Grille().ReinitialiserPosition();
  fenetre.resize(400, 220);
  l->setGeometry(0, 0, 400, 220);
  fenetre.show();
  QApplication::processEvents();
  l->Disposer();
  l->grab();
  const TRect bas = l->FixedBottomRow(0).Cells[1].Rect;
  ASSERT_FALSE(bas.IsEmpty());
  const TRect droite = l->FixedRightCol(0).Cells[2].Rect;
  ASSERT_FALSE(droite.IsEmpty());
  auto centre = [](const TRect& R) { return QPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); };

  QMouseEvent survolBas(QEvent::MouseMove, QPointF(centre(bas)), l->mapToGlobal(QPointF(centre(bas))), Qt::NoButton,
                        Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(l, &survolBas);
  EXPECT_EQ(l->CurseurZonesFixes(), -21);
  EXPECT_EQ(l->CelluleFixeSurvolee(), TListCoord(1, 0));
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

  QTest::mouseDClick(l, Qt::LeftButton, Qt::NoModifier, centre(bas));
  EXPECT_EQ(colonnes[1]->Appels, std::vector<std::string>{"bas 1 0"});
  QTest::mouseDClick(l, Qt::LeftButton, Qt::NoModifier, centre(droite));
  EXPECT_EQ(moyenne->Appels, std::vector<std::string>{"droite 0 2"});
  EXPECT_TRUE(colonnes[0]->Appels.empty());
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
  l.SetOnBoutonCSVClick([&](TObject*) { ++copies; });
  g.setFocus();
  l.SetAvecBouton(bExport, false);
  QTest::keyClick(&g, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(copies, 0) << "bouton d'export caché";
  l.SetAvecBouton(bExport, true);
  QTest::keyClick(&g, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(copies, 1);
  QTest::keyClick(&g, Qt::Key_F, Qt::ControlModifier);
  EXPECT_FALSE(l.RechercheVisible()) << "sans bouton de recherche";
  l.SetAvecBouton(bRecherche, true);
  QTest::keyClick(&g, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(l.RechercheVisible());
}
}  // namespace
